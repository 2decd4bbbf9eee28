#include "win/Window.h"
#include "win/Dialog.h"
#include "win/Sync.h"
#include "support/TestSupport.h"

#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWidget>
#include <gtest/gtest.h>

#include <atomic>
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
    void OnKeyDown(UINT ch, UINT, UINT) { keys.push_back(ch); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Painter, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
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
