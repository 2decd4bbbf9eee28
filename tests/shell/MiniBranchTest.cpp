// The frame's mini-mode branches against a recording mini-mode host: the top
// logo's mini button, hiding to the tray and coming back from it, and the
// activation by a second start, each with the mini mode on and off.
#include "core/Config.h"
#include "core/LangPublic.h"
#include "marketdata/Data.h"
#include "marketdata/State.h"
#include "platform/ClientStore.h"
#include "shell/ExitMarket.h"
#include "shell/MainFrm.h"
#include "shell/MiniModeHost.h"
#include "shell/SorvandApp.h"
#include "shell/TitleBar.h"
#include "support/TestSupport.h"
#include "tradesession/GoldTraderDlg.h"

#include <gtest/gtest.h>

#include <QWidget>

#include <string>
#include <vector>

namespace {

// Answers the frame in place of the real mini-mode window and turns the show, hide, update and
// destroy calls into texts in `calls`, so a test can compare their exact order and number. The two
// getters leave no entry, so a mere query does not disturb a comparison.
struct RecordingMiniHost : IMiniModeHost
{
    // Independent of `miniWindow`: by default the host says a window exists while GetMiniWindow
    // still returns null.
    bool window = true;
    std::vector<std::string> calls;
    bool HasMiniWindow() const override { return window; }
    void ShowMiniModeWindow(bool enter) override { calls.push_back(enter ? "enter" : "leave"); }
    void HideMiniWindow() override { calls.push_back("hide"); }
    void PostDataUpdate(WPARAM code, LPARAM) override { calls.push_back("update " + std::to_string(code)); }
    void DestroyMiniWindow() override { calls.push_back("destroy"); }
    CWnd* GetMiniWindow() const override { return miniWindow; }
    CWnd* miniWindow = nullptr;
};

int g_nMiniBranchAsks = 0;
// Answers Cancel and counts, so a close that gets as far as the exit question shows up in the
// counter.
int MiniBranchExitHook()
{
    ++g_nMiniBranchAsks;
    return IDCANCEL;
}
// Reports a tray whatever desktop the tests run on.
bool MiniBranchTray() { return true; }

class MiniBranch : public ::testing::Test
{
protected:
    // The hooks and the host are in place before the frame is loaded. A failed ASSERT here skips
    // the test body but not TearDown, which therefore has to cope with a null frame.
    void SetUp() override
    {
        CConfig::GetInstance()->Init();
        CLangPublic::GetInstance()->Init();
        CClientStore::GetInstance()->OpenDb(u"tester");
        g_nMiniBranchAsks = 0;
        SetExitConfirmHook(&MiniBranchExitHook);
        SetTrayAvailabilityProbe(&MiniBranchTray);
        SetMiniModeHost(&host);
        ASSERT_TRUE(controller.CreateMessageWindow());
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->LoadFrame());
        sorvand.m_bLoginSucceeded = 1;
        sorvand.m_bLoginHandedOver = 1;
    }
    void TearDown() override
    {
        // The mini-mode flag is not part of the fixture and would carry over into the next test,
        // so it is switched back while the host and the frame still exist.
        if (GetMiniModeFlag()) controller.SwitchMiniMode(0);
        // The frame goes first, while the host, the hooks and the singletons it may use are still
        // there.
        frame.reset();
        SetMiniModeHost(nullptr);
        SetExitConfirmHook(nullptr);
        SetTrayAvailabilityProbe(nullptr);
        CData::DestroyInstance();
        CState::DestroyInstance();
        CConfig::DestroyInstance();
        CClientStore::ReleaseInstance();
    }
    void SetTrayIni(int tray)
    {
        const std::string path = CConfig::GetInstance()->GetEnvServerIniPath().ToUtf8();
        // Keeps what the file holds and appends the section, so SetTrayIni(1) adds "[system]" and
        // "tray=1" at the end.
        testsupport::WriteFile(path, testsupport::ReadFile(path) + "\n[system]\ntray=" + std::to_string(tray) + "\n");
    }
    // Declared first and so destroyed last: the folder outlives the other members.
    testsupport::TempAppFolder app;
    RecordingMiniHost host;
    CGoldTraderDlg controller;
    CSorvandApp sorvand;
    std::unique_ptr<CMainFrame> frame;
};

TEST_F(MiniBranch, TopLogoMiniButtonSwitchesWhenTheWindowExists)
{
    CTopLogoWnd& logo = frame->GetTitleBar().m_wndTopLogo;
    logo.SendMessage(WM_TOPLOGO_MINIMODE, 0, 0);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"enter"}));
    EXPECT_EQ(frame->m_bMiniModeFlag, 1);
    EXPECT_EQ(frame->m_bMainShownFlag, 0);

    // Without a mini-mode window only the flags change.
    host.window = false;
    host.calls.clear();
    // Put back by hand; otherwise the 1 left by the first click would satisfy the check below.
    frame->m_bMiniModeFlag = 0;
    logo.SendMessage(WM_TOPLOGO_MINIMODE, 0, 0);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_EQ(frame->m_bMiniModeFlag, 1);
}

TEST_F(MiniBranch, HidingToTheTrayInMiniModeHidesTheMiniWindowAndTheTrayBringsItBack)
{
    SetTrayIni(1);
    // The switch itself makes no host call: `calls` is not cleared before the close, and still
    // holds just "hide" afterwards.
    ASSERT_TRUE(controller.SwitchMiniMode(1));
    ASSERT_TRUE(IsMiniModeActive());
    frame->ShowWindow(SW_HIDE); // the mini window stands in for it
    frame->SendMessage(WM_CLOSE, 0, 0);
    EXPECT_EQ(g_nMiniBranchAsks, 0);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"hide"})) << "mini mode counts as shown: hidden to the tray";
    EXPECT_TRUE(frame->HasTrayIcon());

    host.calls.clear();
    // What a left click on the tray icon sends: the icon's id in wParam, the mouse message in
    // lParam.
    frame->SendMessage(WM_TRAY_NOTIFY, ID_TRAY_ICON, WM_LBUTTONUP);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"enter"}));
    EXPECT_FALSE(frame->IsWindowVisible()) << "the mini window comes back, not the frame";

    // Out of mini mode the tray brings the frame back.
    controller.SwitchMiniMode(0);
    host.calls.clear();
    frame->SendMessage(WM_TRAY_NOTIFY, ID_TRAY_ICON, WM_LBUTTONUP);
    EXPECT_TRUE(host.calls.empty());
    EXPECT_TRUE(frame->IsWindowVisible());
}

TEST_F(MiniBranch, ASecondStartShowsWhatTheMiniModeShows)
{
    ASSERT_TRUE(controller.SwitchMiniMode(1));
    frame->SendMessage(WM_ACTIVE_SHOW, 100, 0);
    EXPECT_EQ(host.calls, (std::vector<std::string>{"enter"}));
    EXPECT_FALSE(frame->IsWindowVisible());

    controller.SwitchMiniMode(0);
    host.calls.clear();
    frame->SendMessage(WM_ACTIVE_SHOW, 100, 0);
    // Outside the mini mode a second start still calls the host, with enter false, whereas the
    // tray click makes no host call at all.
    EXPECT_EQ(host.calls, (std::vector<std::string>{"leave"}));
}

TEST_F(MiniBranch, EnteringTheMiniModeDismissesPopupsButNotTheMiniWindow)
{
    CWnd mini, other;
    ASSERT_TRUE(mini.CreateWnd(nullptr, CRect(0, 0, 240, 560), u"mini", false));
    ASSERT_TRUE(other.CreateWnd(nullptr, CRect(0, 0, 100, 100), u"popup", false));
    for (CWnd* w : {&mini, &other}) {
        // Set before showing, because Qt hides a widget whose window flags change.
        w->GetWidget()->setWindowFlag(Qt::Tool, true);
        w->ShowWindow(SW_SHOW);
    }
    // The one thing that tells the two tool windows apart for the frame.
    host.miniWindow = &mini;
    frame->SendMessage(WM_MINI_MODE_SWITCH, 0, 0);
    EXPECT_TRUE(mini.IsWindowVisible());
    EXPECT_FALSE(other.IsWindowVisible());
    // `mini` dies with this test body, before TearDown runs, so the host must not keep its
    // address.
    host.miniWindow = nullptr;
}

} // namespace
