// Full-screen mode of the main frame: the hint dialog's stored flag, entering
// and leaving with the frame's place restored, the menu marks, and the
// floating toolbar's slide and buttons.
#include "core/Config.h"
#include "core/LangPublic.h"
#include "marketdata/Data.h"
#include "marketdata/State.h"
#include "platform/ClientStore.h"
#include "shell/AppHotKeys.h"
#include "shell/BusinessWnd.h"
#include "shell/FullScreen.h"
#include "shell/MainFrm.h"
#include "shell/MainView.h"
#include "support/TestSupport.h"
#include "toolkit/MenuItems.h"
#include "win/QtString.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cstring>

namespace {

int g_fsHintRuns = 0;
bool g_fsHintUncheck = false;
bool g_fsHintCancel = false;

// Runs the hint dialog modeless and answers it as the user would.
INT_PTR FsAnswerHint(CFullScreenTishi& dlg)
{
    ++g_fsHintRuns;
    if (!dlg.Create(IDD_FULLSCREEN_TISHI, nullptr)) return -1;
    EXPECT_EQ(dlg.m_strKey, CString(u"F11"));
    if (g_fsHintUncheck)
        if (CWnd* box = dlg.GetDlgItem(IDC_TISHI_ALWAYS)) static_cast<QCheckBox*>(box->GetWidget())->setChecked(false);
    if (g_fsHintCancel)
        dlg.OnCancel();
    else
        dlg.OnOK();
    const INT_PTR r = dlg.GetModalResult();
    dlg.DestroyWindow();
    return r;
}

std::string FsStoredFlag()
{
    char buf[129] = {};
    int size = 0;
    CClientStore* store = CClientStore::GetInstance();
    if (!store->LoadUserLayoutBlobInfo(DB_CONFIG_FULLSCREEN, u"fullscreen", nullptr, size)) return "<none>";
    EXPECT_EQ(size, 128);
    store->LoadUserLayoutBlobInfo(DB_CONFIG_FULLSCREEN, u"fullscreen", buf, size);
    return buf;
}

class FullScreenFixture
{
public:
    FullScreenFixture()
    {
        CConfig::GetInstance()->Init();
        CLangPublic::GetInstance()->Init();
        CClientStore::GetInstance()->OpenDb(u"fullscreen");
        CConfig::GetInstance()->LoadHotKeys();
        frame = std::make_unique<CMainFrame>();
        ok = frame->LoadFrame();
        if (!ok) return;
        frame->ShowWindow(SW_SHOWNORMAL);
        frame->MoveWindow(40, 30, 1100, 700);
        SetHotKeyMainWindow(frame.get());
        SetFullScreenHintRunner(&FsAnswerHint);
        g_fsHintRuns = 0;
        g_fsHintUncheck = g_fsHintCancel = false;
    }
    ~FullScreenFixture()
    {
        SetFullScreenHintRunner(nullptr);
        SetHotKeyMainWindow(nullptr);
        frame.reset();
        CClientStore::ReleaseInstance();
        CData::DestroyInstance();
        CState::DestroyInstance();
        CConfig::DestroyInstance();
    }
    bool Checked(UINT id)
    {
        const tagMenuItem* item = FindMenuCommand(frame->GetMainView()->GetMainMenu(), id);
        return item && item->bChecked;
    }
    bool Enabled(UINT id)
    {
        const tagMenuItem* item = FindMenuCommand(frame->GetMainView()->GetMainMenu(), id);
        return item && item->bEnabled;
    }
    testsupport::TempAppFolder app;
    std::unique_ptr<CMainFrame> frame;
    bool ok = false;
};

// Counts the times a window is hidden.
class HideCount : public QObject
{
public:
    int count = 0;

protected:
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Hide) ++count;
        return false;
    }
};

TEST(FullScreen, EnterAndLeaveRestoreThePlaceAndTheMarks)
{
    FullScreenFixture f;
    ASSERT_TRUE(f.ok);
    QWidget* w = f.frame->GetWidget();
    const QRect before = w->geometry();
    ASSERT_TRUE(FindMenuCommand(f.frame->GetMainView()->GetMainMenu(), ID_VIEW_FULLSCREEN));
    // The frame stays shown throughout: a window taken off the screen and
    // shown again has lost the keyboard, and the key that leaves the mode
    // would go nowhere.
    ASSERT_TRUE(w->windowHandle());
    HideCount hides;
    w->installEventFilter(&hides);
    auto onTop = [w] { return w->windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint); };

    f.frame->SendMessage(WM_COMMAND, ID_FULLSCREEN_TOGGLE, 0);
    EXPECT_EQ(g_fsHintRuns, 1);
    ASSERT_EQ(f.frame->m_bFullScreen, 1);
    EXPECT_TRUE(onTop());
    EXPECT_EQ(hides.count, 0) << "the frame was hidden to enter full screen";
    EXPECT_FALSE(f.frame->IsBarShown(f.frame->GetTitleBar()));
    EXPECT_FALSE(f.frame->IsBarShown(f.frame->GetToolBar()));
    // The screen is covered (a small test screen stays below the frame's
    // minimum size, so the frame may reach past it).
    EXPECT_EQ(w->geometry().topLeft(), w->screen()->geometry().topLeft());
    EXPECT_TRUE(w->geometry().contains(w->screen()->geometry()));
    EXPECT_TRUE(f.Checked(ID_VIEW_FULLSCREEN));
    EXPECT_FALSE(f.Enabled(ID_VIEW_TOOLBAR));
    // The view takes the whole client area without the bars above it.
    CRect view;
    f.frame->GetMainView()->GetWindowRect(&view);
    EXPECT_EQ(view.top, w->screen()->geometry().top());

    f.frame->SendMessage(WM_COMMAND, ID_FULLSCREEN_TOGGLE, 0);
    EXPECT_EQ(f.frame->m_bFullScreen, 0);
    EXPECT_FALSE(onTop());
    EXPECT_EQ(hides.count, 0) << "the frame was hidden to leave full screen";
    EXPECT_EQ(w->geometry(), before);
    EXPECT_TRUE(f.frame->IsBarShown(f.frame->GetTitleBar()));
    EXPECT_TRUE(f.frame->IsBarShown(f.frame->GetToolBar()));
    EXPECT_FALSE(f.Checked(ID_VIEW_FULLSCREEN));
    EXPECT_TRUE(f.Enabled(ID_VIEW_TOOLBAR));
    ASSERT_NE(GetFloatingToolbar(), nullptr);
    EXPECT_FALSE(GetFloatingToolbar()->IsWindowVisible());
    // The hint was confirmed with the box checked: it comes again.
    EXPECT_EQ(FsStoredFlag(), "1");
    f.frame->SendMessage(WM_COMMAND, ID_FULLSCREEN_TOGGLE, 0);
    EXPECT_EQ(g_fsHintRuns, 2);
    f.frame->SendMessage(WM_COMMAND, ID_FULLSCREEN_TOGGLE, 0);
}

TEST(FullScreen, HintUncheckedStoresZeroCancelStoresNothing)
{
    FullScreenFixture f;
    ASSERT_TRUE(f.ok);
    g_fsHintCancel = true;
    f.frame->SendMessage(WM_COMMAND, ID_FULLSCREEN_TOGGLE, 0);
    EXPECT_EQ(f.frame->m_bFullScreen, 0);
    EXPECT_EQ(FsStoredFlag(), "<none>");
    g_fsHintCancel = false;
    g_fsHintUncheck = true;
    f.frame->SendMessage(WM_COMMAND, ID_FULLSCREEN_TOGGLE, 0);
    EXPECT_EQ(f.frame->m_bFullScreen, 1);
    EXPECT_EQ(FsStoredFlag(), "0");
    f.frame->SendMessage(WM_COMMAND, ID_FULLSCREEN_TOGGLE, 0);
    // Later entries go to full-screen mode at once.
    f.frame->SendMessage(WM_COMMAND, ID_FULLSCREEN_TOGGLE, 0);
    EXPECT_EQ(f.frame->m_bFullScreen, 1);
    EXPECT_EQ(g_fsHintRuns, 2);
}

// The hint's sentence ("press F11 to return ...") runs on one line in each
// language, each piece as wide as its text, one after the other, inside the
// dialog; the English pieces were cut by the template's boxes.
TEST(FullScreen, HintSentenceShowsWholeInEachLanguage)
{
    FullScreenFixture f;
    ASSERT_TRUE(f.ok);
    for (int language : {2, 1, 0}) {
        ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(language));
        CFullScreenTishi dlg;
        ASSERT_TRUE(dlg.Create(IDD_FULLSCREEN_TISHI, nullptr));
        CRect client;
        dlg.GetClientRect(&client);
        int lastRight = 0;
        for (UINT id : {IDC_TISHI_TEXT1, IDC_TISHI_KEY, IDC_TISHI_TEXT2}) {
            CWnd* part = dlg.GetDlgItem(id);
            ASSERT_NE(part, nullptr);
            const CString text = part->GetWindowTextString();
            EXPECT_FALSE(text.IsEmpty()) << language << " " << id;
            const QRect g = part->GetWidget()->geometry(); // in the dialog's client area
            const CRect r(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
            EXPECT_GE(r.Width(), part->GetWidget()->fontMetrics().horizontalAdvance(ToQString(text)))
                << language << " " << text.ToUtf8();
            EXPECT_GE(r.left, lastRight) << language << " " << text.ToUtf8();
            EXPECT_LE(r.right, client.right) << language << " " << text.ToUtf8();
            lastRight = r.right;
        }
        dlg.DestroyWindow();
    }
    CLangPublic::GetInstance()->SetLanguage(0);
}

TEST(FullScreen, MaximisedFrameComesBackMaximised)
{
    FullScreenFixture f;
    ASSERT_TRUE(f.ok);
    g_fsHintUncheck = true;
    f.frame->GetWidget()->showMaximized();
    f.frame->SendMessage(WM_COMMAND, ID_FULLSCREEN_TOGGLE, 0);
    f.frame->SendMessage(WM_COMMAND, ID_FULLSCREEN_TOGGLE, 0);
    EXPECT_TRUE(f.frame->GetWidget()->isMaximized());
}

TEST(FullScreen, FloatingToolbarSlidesAndPostsItsCommands)
{
    FullScreenFixture f;
    ASSERT_TRUE(f.ok);
    g_fsHintUncheck = true;
    f.frame->SendMessage(WM_COMMAND, ID_FULLSCREEN_TOGGLE, 0);
    CFloatingToolbar* bar = GetFloatingToolbar();
    ASSERT_NE(bar, nullptr);
    EXPECT_TRUE(bar->IsWindowVisible());
    auto rect = [bar] {
        CRect rc;
        bar->GetWindowRect(&rc);
        return rc;
    };
    // It slides up until a 5-pixel strip is left, and down again on the mouse.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return rect().bottom == FLOATING_TOOLBAR_STRIP; }));
    EXPECT_EQ(rect().Width(), FLOATING_TOOLBAR_WIDTH);
    bar->SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(300, 48));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return rect().top == 0; }));
    bar->SendMessage(WM_MOUSELEAVE, 0, 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return rect().bottom == FLOATING_TOOLBAR_STRIP; }));

    // Its picture: a yellow frame round white, and no text items without an
    // active view.
    CBusinessWnd::SetActive(nullptr);
    const QImage shot = bar->GetWidget()->grab().toImage();
    EXPECT_EQ(QColor(shot.pixel(0, 0)), QColor(255, 255, 0));
    EXPECT_EQ(QColor(shot.pixel(300, 15)), QColor(255, 255, 255));

    // A real environment has twelve buttons; the second opens the positions pane.
    ASSERT_EQ(bar->m_buttons.size(), 12u);
    ASSERT_EQ(bar->m_rcItems.size(), 17u);
    const CRect second = bar->m_rcItems[6];
    EXPECT_EQ(second.left, 90 + 32);
    EXPECT_EQ(bar->HitItem(second.CenterPoint()), 6);
    EXPECT_EQ(bar->m_buttons[1].nCommand, 51054u);
    // The first button (and a double-click on the logo) leave the mode.
    const CRect first = bar->m_rcItems[5];
    bar->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(first.CenterPoint().x, first.CenterPoint().y));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return f.frame->m_bFullScreen == 0; }));
    f.frame->SendMessage(WM_COMMAND, ID_FULLSCREEN_TOGGLE, 0);
    ASSERT_EQ(f.frame->m_bFullScreen, 1);
    bar->SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(20, 25));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return f.frame->m_bFullScreen == 0; }));

    // A demo environment: eleven buttons, the last opens a real account.
    CConfig::GetInstance()->m_bDemo = 1;
    bar->SendMessage(WM_USER + 1, 26, 0);
    ASSERT_EQ(bar->m_buttons.size(), 11u);
    EXPECT_EQ(bar->m_buttons.back().nCommand, 51064u);
    EXPECT_EQ(bar->m_rcItems.size(), 16u);
}

} // namespace
