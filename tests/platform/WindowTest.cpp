#include "win/Window.h"
#include "win/Dialog.h"
#include "win/PlatformLog.h"
#include "win/Sync.h"
#include "support/TestSupport.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr UINT WM_TEST = WM_USER + 1;
constexpr UINT WM_ECHO = WM_USER + 2;

class Receiver : public CWnd
{
public:
    std::vector<std::pair<WPARAM, LPARAM>> got;
    std::vector<UINT_PTR> ticks;
    std::vector<UINT> commands;
    LRESULT OnTest(WPARAM w, LPARAM l)
    {
        got.emplace_back(w, l);
        return 0;
    }
    LRESULT OnEcho(WPARAM w, LPARAM)
    {
        EXPECT_TRUE(IsGuiThread());
        return static_cast<LRESULT>(w * 2);
    }
    void OnTimer(UINT_PTR id)
    {
        ticks.push_back(id);
        if (ticks.size() >= 3) KillTimer(id);
    }
    void OnCmd(UINT id) { commands.push_back(id); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Receiver, CWnd)
ON_MESSAGE(WM_TEST, OnTest)
ON_MESSAGE(WM_ECHO, OnEcho)
ON_WM_TIMER()
ON_COMMAND_RANGE(100, 110, OnCmd)
END_MESSAGE_MAP()

class Painter : public CWnd
{
public:
    int paints = 0;
    std::vector<CPoint> clicks;
    std::vector<UINT> keys;
    void OnPaint()
    {
        ++paints;
        QPainter* p = GetPaintPainter();
        ASSERT_NE(p, nullptr);
        p->fillRect(0, 0, 20, 10, QColor(255, 0, 0));
    }
    void OnLButtonDown(UINT, CPoint pt) { clicks.push_back(pt); }
    void OnLButtonDblClk(UINT, CPoint pt) { doubles.push_back(pt); }
    std::vector<CPoint> doubles;
    void OnKeyDown(UINT ch, UINT, UINT) { keys.push_back(ch); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Painter, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_WM_KEYDOWN()
END_MESSAGE_MAP()

TEST(Window, OnlyTheToolkitsOwnModalDialogsAreEndedAsCancelled)
{
    Painter own;
    ASSERT_TRUE(own.CreateWnd(nullptr, CRect(0, 0, 100, 50), u"own"));
    own.ShowWindow(SW_SHOW);
    QDialog print;
    print.setModal(true);
    print.show();
    QDialog modeless;
    modeless.show();
    EXPECT_EQ(EndForeignModalDialogs(), 1);
    EXPECT_FALSE(print.isVisible());
    EXPECT_EQ(print.result(), QDialog::Rejected);
    EXPECT_TRUE(modeless.isVisible());
    EXPECT_TRUE(own.GetWidget()->isVisible());
    EXPECT_EQ(EndForeignModalDialogs(), 0);
    own.DestroyWindow();
}

} // namespace

TEST(Window, PostedMessagesFromWorkersArriveInOrderOnTheGuiThread)
{
    Receiver r;
    ASSERT_TRUE(r.CreateMessageWindow());
    HWND h = r.m_hWnd;
    std::vector<std::thread> workers;
    for (int t = 0; t < 4; ++t)
        workers.emplace_back([h, t] {
            for (int i = 0; i < 100; ++i) ::PostMessage(h, WM_TEST, static_cast<WPARAM>(t), i);
        });
    for (auto& w : workers) w.join();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return r.got.size() == 400; }));
    // Each thread's messages keep their order.
    std::vector<LPARAM> last(4, -1);
    for (auto& [w, l] : r.got) {
        EXPECT_GT(l, last[w]);
        last[w] = l;
    }
    r.DestroyWindow();
}

TEST(Window, SendMessageFromWorkerWaitsForTheGuiThread)
{
    Receiver r;
    ASSERT_TRUE(r.CreateMessageWindow());
    HWND h = r.m_hWnd;
    std::atomic<LRESULT> result{0};
    std::atomic<bool> done{false};
    std::thread t([&] {
        result = ::SendMessage(h, WM_ECHO, 21, 0);
        done = true;
    });
    ASSERT_TRUE(testsupport::WaitUntil([&] { return done.load(); }));
    t.join();
    EXPECT_EQ(result.load(), 42);
    EXPECT_EQ(r.SendMessage(WM_ECHO, 5), 10); // direct on the GUI thread
}

TEST(Window, MessagesToADestroyedWindowAreDropped)
{
    auto* r = new Receiver;
    ASSERT_TRUE(r->CreateMessageWindow());
    HWND h = r->m_hWnd;
    // Queued while alive, then the window goes away before the queue runs.
    uint64_t droppedBefore = DroppedMessageCount();
    std::thread([h] {
        for (int i = 0; i < 10; ++i) ::PostMessage(h, WM_TEST, 0, i);
    }).join();
    r->DestroyWindow();
    delete r;
    PumpMessages(20);
    EXPECT_EQ(DroppedMessageCount() - droppedBefore, 10u);
    EXPECT_FALSE(IsWindow(h));
    EXPECT_FALSE(::PostMessage(h, WM_TEST, 0, 0));
    EXPECT_EQ(::SendMessage(h, WM_ECHO, 1, 0), 0);
    // A sender on another thread is not left hanging.
    std::thread([h] { EXPECT_EQ(::SendMessage(h, WM_ECHO, 1, 0), 0); }).join();
}

TEST(Window, TimersKeepTheirIdsAndStop)
{
    Receiver r;
    ASSERT_TRUE(r.CreateMessageWindow());
    EXPECT_EQ(r.SetTimer(208, 10), 208u);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return r.ticks.size() >= 3; }));
    PumpMessages(50);
    EXPECT_EQ(r.ticks.size(), 3u); // killed from its own handler
    for (auto id : r.ticks) EXPECT_EQ(id, 208u);
    EXPECT_FALSE(r.KillTimer(208));
    r.SendMessage(WM_COMMAND, 105, 0);
    r.SendMessage(WM_COMMAND, 111, 0);
    EXPECT_EQ(r.commands, std::vector<UINT>{105});
}

TEST(Window, RealWindowPaintsAndReceivesInput)
{
    Painter w;
    ASSERT_TRUE(w.CreateWnd(nullptr, CRect(0, 0, 100, 50), u"test"));
    CRect rc;
    w.GetClientRect(&rc);
    EXPECT_EQ(rc.Width(), 100);
    QImage img = w.GetWidget()->grab().toImage();
    EXPECT_GE(w.paints, 1);
    EXPECT_EQ(img.pixelColor(5, 5), QColor(255, 0, 0));

    QMouseEvent press(QEvent::MouseButtonPress, QPointF(30, 20), QPointF(30, 20), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QCoreApplication::sendEvent(w.GetWidget(), &press);
    ASSERT_EQ(w.clicks.size(), 1u);
    EXPECT_EQ(w.clicks[0], CPoint(30, 20));
    QKeyEvent key(QEvent::KeyPress, Qt::Key_F5, Qt::NoModifier);
    QCoreApplication::sendEvent(w.GetWidget(), &key);
    ASSERT_EQ(w.keys.size(), 1u);
    EXPECT_EQ(w.keys[0], VK_F1 + 4);
    w.DestroyWindow();
    EXPECT_EQ(w.GetWidget(), nullptr);
}

// Two quick presses at one place are a double click only for the window
// that took both: a box that opened where another closed takes the second
// as its own press.
TEST(Window, ADoubleClickWhoseFirstPressWentToAnotherWindowIsAPress)
{
    Painter first, second;
    ASSERT_TRUE(first.CreateWnd(nullptr, CRect(0, 0, 100, 50), u"first"));
    ASSERT_TRUE(second.CreateWnd(nullptr, CRect(0, 0, 100, 50), u"second"));
    auto send = [](Painter& w, QEvent::Type type) {
        QMouseEvent e(type, QPointF(30, 20), QPointF(30, 20), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(w.GetWidget(), &e);
    };
    send(first, QEvent::MouseButtonPress);
    send(second, QEvent::MouseButtonDblClick);
    EXPECT_EQ(second.clicks.size(), 1u);
    EXPECT_TRUE(second.doubles.empty());
    // Both presses on one window stay its double click.
    send(second, QEvent::MouseButtonDblClick);
    EXPECT_EQ(second.clicks.size(), 1u);
    EXPECT_EQ(second.doubles.size(), 1u);
}

TEST(Window, OwnedPayloadsAreFreedWhenTheReceiverIsGone)
{
    static int freed = 0;
    freed = 0;
    const PostedPayloadDeleter del = [](WPARAM, LPARAM l) {
        delete reinterpret_cast<int*>(l);
        ++freed;
    };

    // Delivered: the receiver owns it, the deleter is not called.
    Receiver alive;
    ASSERT_TRUE(alive.CreateMessageWindow());
    auto* kept = new int(7);
    EXPECT_TRUE(PostMessageOwned(alive.m_hWnd, WM_TEST, 0, reinterpret_cast<LPARAM>(kept), del));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return alive.got.size() == 1; }));
    EXPECT_EQ(freed, 0);
    delete kept;

    // Queued, then the window goes: freed when the queue reaches it.
    auto* r = new Receiver;
    ASSERT_TRUE(r->CreateMessageWindow());
    HWND h = r->m_hWnd;
    EXPECT_TRUE(PostMessageOwned(h, WM_TEST, 0, reinterpret_cast<LPARAM>(new int(1)), del));
    r->DestroyWindow();
    delete r;
    PumpMessages(20);
    EXPECT_EQ(freed, 1);

    // Already gone: refused and freed at once.
    EXPECT_FALSE(PostMessageOwned(h, WM_TEST, 0, reinterpret_cast<LPARAM>(new int(2)), del));
    EXPECT_EQ(freed, 2);
}

namespace {
std::vector<CString>& LoggedLines()
{
    static std::vector<CString> lines;
    return lines;
}
} // namespace

// A command arrives as the low 16 bits of wParam: a button whose id does not
// fit would post a number no handler matches, so the layer refuses to make
// such a control at all, whichever way it is made.
TEST(Window, ControlIdsAboveSixteenBitsAreRefusedWhileAFittingOneClicks)
{
    LoggedLines().clear();
    SetPlatformLogSink([](int, const char16_t* text) { LoggedLines().emplace_back(text); });
    Receiver parent;
    ASSERT_TRUE(parent.CreateWnd(nullptr, CRect(0, 0, 200, 100), u"parent", false));

    CButton wide;
    EXPECT_FALSE(wide.Create(u"wide", 0, CRect(0, 0, 50, 20), &parent, 0x10000 + 105));
    EXPECT_EQ(wide.GetSafeHwnd(), nullptr);
    CWnd plain;
    EXPECT_FALSE(plain.CreateWnd(&parent, CRect(0, 0, 10, 10), u"", true, 100001));
    EXPECT_EQ(plain.GetSafeHwnd(), nullptr);
    ASSERT_EQ(LoggedLines().size(), 2u);
    EXPECT_GE(LoggedLines()[1].Find(u"100001"), 0) << LoggedLines()[1].ToUtf8();

    // A window made without an id cannot be given a wide one later either.
    CWnd later;
    ASSERT_TRUE(later.CreateWnd(&parent, CRect(0, 0, 10, 10), u"", true, 107));
    EXPECT_FALSE(later.SetDlgCtrlID(0x1FFFF));
    EXPECT_EQ(later.GetDlgCtrlID(), 107);
    EXPECT_EQ(parent.GetDlgItem(107), &later);

    CButton ok;
    ASSERT_TRUE(ok.Create(u"ok", 0, CRect(0, 20, 50, 40), &parent, 105));
    ok.Click();
    EXPECT_EQ(parent.commands, std::vector<UINT>{105});
    SetPlatformLogSink(nullptr);
    parent.DestroyWindow();
}

// A dialog made without a parent is told to the window system as belonging
// to its owner (so it opens in front of it), yet stays a window of its own:
// the owner going away neither takes the dialog with it nor breaks it.
TEST(Window, ADialogWithATransientOwnerBelongsToItWithoutBeingItsChild)
{
    static const DialogTemplate kTemplate = {48101, 100, 60, u"owned", 8, false, {}};
    RegisterDialogTemplate(&kTemplate);
    auto frame = std::make_unique<Painter>();
    ASSERT_TRUE(frame->CreateWnd(nullptr, CRect(100, 100, 500, 400), u"frame"));
    CDialog early(48101);
    early.SetTransientOwner(frame.get()); // before it exists: applied at creation
    ASSERT_TRUE(early.Create(48101));
    CDialog late(48101);
    ASSERT_TRUE(late.Create(48101));
    late.SetTransientOwner(frame.get());
    for (CDialog* d : {&early, &late}) {
        ASSERT_NE(d->GetWidget()->windowHandle(), nullptr);
        EXPECT_EQ(d->GetWidget()->windowHandle()->transientParent(), frame->GetWidget()->windowHandle());
        EXPECT_EQ(d->GetWidget()->parentWidget(), nullptr);
        EXPECT_EQ(d->GetTransientOwner(), frame.get());
    }
    frame->DestroyWindow();
    frame.reset();
    EXPECT_EQ(early.GetTransientOwner(), nullptr);
    ASSERT_NE(early.GetWidget(), nullptr);
    early.ShowWindow(SW_SHOW);
    EXPECT_TRUE(early.IsWindowVisible());
}

// A modeless dialog whose template is hidden (no WS_VISIBLE) is made and
// initialised without being shown, until it is asked to show; one whose
// template is visible shows when made.
TEST(Window, AModelessDialogShowsWhenMadeOnlyWhenItsTemplateIsVisible)
{
    class Counted : public CDialog
    {
    public:
        using CDialog::CDialog;
        BOOL OnInitDialog() override
        {
            ++inits;
            return CDialog::OnInitDialog();
        }
        int inits = 0;
    };
    static const DialogTemplate kHidden = {48105, 100, 60, u"hidden", 8, false, {}, false};
    static const DialogTemplate kShown = {48106, 100, 60, u"shown", 8, false, {}};
    for (const DialogTemplate* t : {&kHidden, &kShown}) {
        SCOPED_TRACE(t->nId);
        RegisterDialogTemplate(t);
        Counted dialog(t->nId);
        ASSERT_TRUE(dialog.Create(t->nId));
        EXPECT_EQ(dialog.inits, 1);
        EXPECT_EQ(dialog.IsWindowVisible(), t->bVisible);
        dialog.ShowWindow(SW_SHOW);
        EXPECT_TRUE(dialog.IsWindowVisible());
    }
}

// A dialog made with an owner is ended with it, before it: its window is
// gone (its handle with it) and its object, deleted later, ends nothing a
// second time. Its controls go with it, and so does a dialog placed into it
// as a child widget.
TEST(Window, ADialogMadeWithAnOwnerEndsBeforeItsOwner)
{
    static const DialogTemplate kTemplate = {48103, 100, 60, u"owned", 8, false, {}};
    RegisterDialogTemplate(&kTemplate);
    auto owner = std::make_unique<Receiver>();
    ASSERT_TRUE(owner->CreateWnd(nullptr, CRect(100, 100, 500, 400), u"owner"));
    auto dialog = std::make_unique<CDialog>(48103);
    ASSERT_TRUE(dialog->Create(48103, owner.get()));
    Receiver control;
    ASSERT_TRUE(control.CreateWnd(dialog.get(), CRect(0, 0, 20, 20), u"", true, 7));
    // A page placed into the dialog as a child widget (a settings page).
    auto page = std::make_unique<CDialog>(48103);
    ASSERT_TRUE(page->Create(48103, dialog.get()));
    page->GetWidget()->setParent(dialog->GetWidget(), Qt::Widget);
    const HWND dialogHandle = dialog->GetSafeHwnd(), controlHandle = control.GetSafeHwnd();
    owner->DestroyWindow();
    for (CWnd* ended : {static_cast<CWnd*>(dialog.get()), static_cast<CWnd*>(page.get())}) {
        EXPECT_EQ(ended->GetSafeHwnd(), nullptr);
        EXPECT_EQ(ended->GetWidget(), nullptr);
    }
    EXPECT_EQ(CWnd::FromHandle(dialogHandle), nullptr);
    EXPECT_EQ(CWnd::FromHandle(controlHandle), nullptr);
    // The deferred deletions of the widgets run; the objects go afterwards.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    page->DestroyWindow();
    page.reset();
    dialog.reset();
    owner.reset();
}

TEST(Window, ADialogEndedWithAnAnswerKeepsItWhenAllModalsAreEndedBeforeItsLoopReturns)
{
    static const DialogTemplate kTemplate = {48102, 100, 60, u"answered", 8, false, {}};
    RegisterDialogTemplate(&kTemplate);
    CDialog dialog(48102);
    int runningInside = -1, runningAfterAnswer = -1;
    // A click answers OK, and a watchdog's round comes before the loop returns.
    QTimer::singleShot(0, [&] {
        runningInside = GetRunningModalCount();
        dialog.EndDialog(IDOK);
        runningAfterAnswer = GetRunningModalCount();
        EndRunningModals(IDCANCEL);
    });
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(runningInside, 1);
    EXPECT_EQ(runningAfterAnswer, 0);
    EXPECT_EQ(GetRunningModalCount(), 0);
}

// A pop-up that took the keyboard from a window that has gone meanwhile (the
// login window closed while a notice was in front) hands it, when it closes,
// to the main window instead of leaving no window with the keyboard.
TEST(Window, AClosingDialogWhoseKeyboardCameFromAGoneWindowHandsItToTheMainWindow)
{
    static const DialogTemplate kTemplate = {48104, 100, 60, u"pop-up", 8, false, {}};
    RegisterDialogTemplate(&kTemplate);
    Receiver main;
    ASSERT_TRUE(main.CreateWnd(nullptr, CRect(50, 50, 650, 500), u"main"));
    main.ShowWindow(SW_SHOW);
    CDialog login(48104), popup(48104);
    ASSERT_TRUE(login.Create(48104));
    ASSERT_TRUE(popup.Create(48104));
    login.ShowWindow(SW_SHOW);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return QApplication::activeWindow() == login.GetWidget(); }));
    popup.ShowWindow(SW_SHOW);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return QApplication::activeWindow() == popup.GetWidget(); }));
    login.DestroyWindow();
    popup.ShowWindow(SW_HIDE);
    EXPECT_TRUE(testsupport::WaitUntil([&] { return QApplication::activeWindow() == main.GetWidget(); }));
    popup.DestroyWindow();
    main.DestroyWindow();
}

// A label of a dialog's template shows its text from its top, as a static
// control does, and as tall as a line of its font: one 8 units high, made
// for the system's dialog font, is lower than a line of ours, and its text
// centred in it lost the tails of its letters ("Page" read "Paqe").
TEST(Window, ATemplatesLabelShowsItsWholeLineFromItsTop)
{
    static const DialogItem kItems[] = {{1001, u"STATIC", 7, 7, 40, 8, 0, u"Page:"},
                                        {1002, u"STATIC", 7, 20, 40, 30, 0, u"Tall gap"}};
    static const DialogTemplate kTemplate = {48107, 100, 60, u"labels", 8, false, {kItems[0], kItems[1]}};
    RegisterDialogTemplate(&kTemplate);
    CDialog dialog(48107);
    ASSERT_TRUE(dialog.Create(48107));
    for (UINT id : {1001u, 1002u}) {
        auto* label = qobject_cast<QLabel*>(dialog.GetDlgItem(static_cast<int>(id))->GetWidget());
        ASSERT_NE(label, nullptr) << id;
        EXPECT_GE(label->height(), label->fontMetrics().height()) << id;
        EXPECT_EQ(label->alignment() & Qt::AlignVertical_Mask, Qt::AlignTop) << id;
    }
    // A label taller than a line keeps its height.
    EXPECT_EQ(dialog.GetDlgItem(1002)->GetWidget()->height(), MapDialogUnits(CRect(7, 20, 47, 50), 8).Height());
    dialog.DestroyWindow();
}
