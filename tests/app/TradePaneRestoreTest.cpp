// The positions panel as the user left it: a panel that floated when the
// program ended floats again after the next login, in its floating window at
// the stored size, and that window shows on a screen even when the frame it
// centres on lies off every screen.
#include "LoggedInProgram.h"

#include "shell/MainView.h"
#include "shell/TradePaneContainer.h"
#include "support/TestSupport.h"
#include "tradepanels/DlgIndent.h"
#include "tradesession/ControllerTypes.h"
#include "tradesession/GoldTraderDlg.h"

#include <QGuiApplication>
#include <QScreen>

#include <string>

using testsupport::WaitUntil;

namespace {

// The user's settings as a floating panel of 1300 x 450 left them.
void StoreFloatingPane(LoggedInProgram& program)
{
    testsupport::WriteFile(program.env.app.file("UserData/demo01/setting.ini"),
                           "[MZSM]\nNotShowAgain=1\n[DefaultMode]\nLastTime=2026-01-01 00:00:00\n"
                           "[IndentInfo]\nFloatPane=1\nClosePane=0\nFloatWidth=1300\nFloatHeight=450\n");
}

bool Floats(CPaneManager* container, CDlgIndent* panel)
{
    CDragWnd* floatWnd = container ? container->GetFloatWnd() : nullptr;
    return floatWnd && panel && floatWnd->m_pPane == panel && floatWnd->IsWindowVisible() &&
           container->m_pDockPane == nullptr;
}

// Whether the window's rectangle meets the work area of some screen.
bool OnSomeScreen(CWnd* wnd)
{
    CRect rc;
    wnd->GetWindowRect(&rc);
    for (QScreen* s : QGuiApplication::screens()) {
        const QRect a = s->availableGeometry();
        CRect area(a.left(), a.top(), a.left() + a.width(), a.top() + a.height());
        CRect both;
        if (both.IntersectRect(rc, area)) return true;
    }
    return false;
}

} // namespace

TEST(TradePaneRestore, AFloatingPanelFloatsAgainAtItsStoredSizeAndOnAScreen)
{
    LoggedInProgram program;
    StoreFloatingPane(program);
    ASSERT_TRUE(program.LogIn());
    CPaneManager* container = CPaneManager::GetInstance();
    ASSERT_TRUE(container);
    ASSERT_TRUE(WaitUntil([&] { return Floats(container, GetPositionsPanel()); }, kEventWaitMs))
        << "the panel did not float again after the login";
    CDragWnd* floatWnd = container->GetFloatWnd();
    CRect fw;
    floatWnd->GetWindowRect(&fw);
    EXPECT_EQ(fw.Width(), 1300);
    EXPECT_EQ(fw.Height(), 450);
    EXPECT_TRUE(OnSomeScreen(floatWnd)) << fw.left << "," << fw.top;
    EXPECT_EQ(container->m_nState, 1);

    // The frame was left on a screen that is gone when the pane is restored:
    // the floating window, centred on the frame, still comes up on a screen.
    container->SendMessage(WM_TRADE_PANE_CONTAINER, TRADE_PANE_DOCK,
                           reinterpret_cast<LPARAM>(GetPositionsPanel()->GetSafeHwnd()));
    ASSERT_EQ(container->m_pDockPane, GetPositionsPanel());
    // Docking back stored the choice; the next start floats it again.
    testsupport::WriteFile(program.env.app.file("UserData/demo01/setting.ini"),
                           "[MZSM]\nNotShowAgain=1\n[IndentInfo]\nFloatPane=1\nClosePane=0\n"
                           "FloatWidth=1300\nFloatHeight=450\n");
    container->m_rcFloat.SetRectEmpty();
    program.Frame()->MoveWindow(-9000, -9000, 1200, 720);
    CGoldTraderDlg* controller = GetGoldTraderDlg();
    ASSERT_TRUE(controller);
    controller->SendMessage(WM_TRADE_RESTORE_PANE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return Floats(container, GetPositionsPanel()); }, kEventWaitMs));
    floatWnd->GetWindowRect(&fw);
    EXPECT_TRUE(OnSomeScreen(floatWnd)) << fw.left << "," << fw.top;
    EXPECT_EQ(fw.Width(), 1300);
}

// A panel the user closed stays closed after the next login; one that was
// docked comes back docked.
TEST(TradePaneRestore, AClosedPanelStaysClosedAndADockedOneComesBackDocked)
{
    for (const char* state : {"closed", "docked"}) {
        LoggedInProgram program;
        const bool closed = std::string(state) == "closed";
        testsupport::WriteFile(program.env.app.file("UserData/demo01/setting.ini"),
                               std::string("[MZSM]\nNotShowAgain=1\n[DefaultMode]\nLastTime=2026-01-01 00:00:00\n"
                                           "[IndentInfo]\nFloatPane=0\nClosePane=") +
                                   (closed ? "1" : "0") + "\n");
        ASSERT_TRUE(program.LogIn()) << state;
        CPaneManager* container = CPaneManager::GetInstance();
        ASSERT_TRUE(container) << state;
        CDragWnd* floatWnd = container->GetFloatWnd();
        if (closed) {
            // Nothing asks the container: the panel shows nowhere.
            ASSERT_TRUE(WaitUntil([] { return GetPositionsPanel() != nullptr; }, kEventWaitMs));
            EXPECT_FALSE(floatWnd && floatWnd->IsWindowVisible()) << state;
            EXPECT_NE(container->m_nState, 1) << state;
        } else {
            ASSERT_TRUE(WaitUntil([&] { return GetPositionsPanel() && container->m_pDockPane == GetPositionsPanel(); },
                                  kEventWaitMs))
                << state;
            EXPECT_FALSE(floatWnd && floatWnd->IsWindowVisible()) << state;
            EXPECT_EQ(container->m_nState, 2) << state;
        }
    }
}
