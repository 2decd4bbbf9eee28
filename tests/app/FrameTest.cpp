// The main frame offscreen: created hidden in its order with its bars, the
// quote flush of timer 208, the 04:05 clock check, the logged-out gate and
// the supervision messages.
#include "FakeLoginWindow.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "marketdata/Data.h"
#include "marketdata/State.h"
#include "platform/ClientStore.h"
#include "shell/MainFrm.h"
#include "shell/MainView.h"
#include "support/TestSupport.h"
#include "win/Dialog.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <cstdlib>

using namespace testsupport;

namespace {

FakeLoginWindow* g_pFake = nullptr;
ILoginWindow* MakeFake()
{
    g_pFake = new FakeLoginWindow;
    return g_pFake;
}

class FrameTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLoginDialogManager::ResetForTest();
        SetLoginWindowFactory(&MakeFake);
        ASSERT_TRUE(SetLogFileName(u"frame.txt"));
        g_nLogLevel = 5;
        CConfig::GetInstance()->Init();
        CLangPublic::GetInstance()->Init(); // the frame's texts
        frame = std::make_unique<CMainFrame>();
        ASSERT_TRUE(frame->LoadFrame());
        login = static_cast<FakeLoginWindow*>(CLoginDialogManager::GetInstance()->GetLoginDlg());
    }
    void TearDown() override
    {
        frame.reset();
        CLoginDialogManager::ResetForTest();
        g_pFake = nullptr;
        CData::DestroyInstance();
        CState::DestroyInstance();
        CConfig::DestroyInstance();
        g_nLogLevel = 1;
    }
    std::string Log() const { return ReadFile(app.file("log/frame.txt")); }

    TempAppFolder app;
    std::unique_ptr<CMainFrame> frame;
    FakeLoginWindow* login = nullptr;
};

constexpr uint32_t kDay = 20000u * 86400u;
constexpr uint32_t At(int h, int m, int s = 0) { return kDay + static_cast<uint32_t>(h * 3600 + m * 60 + s); }

} // namespace

TEST_F(FrameTest, CreatedHiddenInOrderWithBarsAroundTheView)
{
    EXPECT_FALSE(frame->IsWindowVisible());
    EXPECT_FALSE(frame->IsCaptionVisible());
    EXPECT_EQ(frame->GetMinTrackSize().cx, 1024);
    EXPECT_EQ(frame->GetMinTrackSize().cy, 580);
    EXPECT_EQ(CMainView::GetMainView(), frame->GetMainView());

    const std::string log = Log();
    size_t at = 0;
    for (const char* line : {"cmainframe construct...", "cmainframe construct end...", "cmainframe oncreate 1...",
                             "zqstatusbar::init", "cmainframe oncreate 4...", "cmainframe oncreate 7...",
                             "cmainframe oncreate 13...", "cmainframe oncreate 18...", "cmainframe oncreate 23...",
                             "cmainframe oncreate end..."}) {
        const size_t found = log.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " missing or out of order";
        at = found;
    }

    // The menu bar lives inside the title bar, docking and gripper removed.
    CCommandBars* bars = frame->GetCommandBars();
    ASSERT_TRUE(bars && bars->GetMenuBar());
    EXPECT_EQ(bars->GetMenuBar()->GetParentWnd(), &frame->GetTitleBar());
    EXPECT_EQ(bars->GetMenuBar()->GetFlags() & xtpFlagAlignAny, 0u);
    EXPECT_FALSE(bars->GetMenuBar()->IsGripperShown());
    EXPECT_EQ(bars->GetShortcutManager()->FindCommand(FCONTROL | FALT, 'X'), ID_APP_EXIT);
    EXPECT_EQ(bars->GetShortcutManager()->FindCommand(FSHIFT, VK_INSERT), 57637);
    EXPECT_EQ(bars->GetShortcutManager()->FindCommand(FCONTROL, VK_F1 + 3), 33210);
    EXPECT_EQ(GetPaintTheme(), 3);

    // Shown, the bars take their places around the view and paint their background.
    frame->MoveWindow(0, 0, 1200, 700);
    frame->ShowWindow(SW_SHOW);
    CRect title, tool, status, view;
    frame->GetTitleBar().GetWindowRect(&title);
    frame->GetToolBar().GetWindowRect(&tool);
    frame->GetStatusBar().GetWindowRect(&status);
    frame->GetMainView()->GetWindowRect(&view);
    EXPECT_EQ(tool.top, title.bottom);
    EXPECT_EQ(view.top, tool.bottom);
    EXPECT_EQ(view.bottom, status.top);
    EXPECT_EQ(status.Width(), 1200);
    const QImage shot = frame->GetWidget()->grab().toImage();
    CRect client;
    frame->GetClientRect(&client);
    // The status bar is painted with the scheme's skin background.
    const QRgb px = shot.pixel(600, client.bottom - 5);
    const QImage* skin = CColorManager::GetInstance()->GetSkinBitmap(0)->GetImage();
    ASSERT_TRUE(skin && !skin->isNull());
    const QRgb s = skin->pixel(skin->width() / 2, skin->height() - 5 * skin->height() / kStatusBarHeight);
    const COLORREF want = RGB(qRed(s), qGreen(s), qBlue(s));
    EXPECT_EQ(qRed(px), GetRValue(want));
    EXPECT_EQ(qGreen(px), GetGValue(want));
    EXPECT_EQ(qBlue(px), GetBValue(want));
}

TEST_F(FrameTest, Timer208PostsQuoteAndDetailOncePerMarkedSymbol)
{
    MessageRecorder rec;
    CMarketData& md = CData::GetInstance()->m_marketData;
    md.AddObserver(rec.GetSafeHwnd());
    md.MarkChanged(101);
    md.MarkChanged(202);
    md.MarkChanged(101);
    ASSERT_TRUE(WaitUntil([&] { return rec.got.size() >= 4; }, kEventWaitMs));
    std::vector<std::pair<WPARAM, LPARAM>> got = rec.got;
    std::sort(got.begin(), got.end());
    const std::vector<std::pair<WPARAM, LPARAM>> want = {{1, 101}, {1, 202}, {11, 101}, {11, 202}};
    EXPECT_EQ(got, want);
    // Nothing marked since: a further flush posts nothing.
    frame->OnTimer(TIMER_QUOTE_FLUSH);
    PumpMessages(50);
    EXPECT_EQ(rec.got.size(), 4u);
}

TEST_F(FrameTest, DailyResetWhenTheClockPasses0405)
{
    struct Case
    {
        uint32_t first, second;
        bool reset;
    };
    const Case cases[] = {
        {At(4, 4, 30), At(4, 5, 30), true}, // a tick in the minute
        {At(4, 4, 59), At(4, 6, 10), true}, // the minute skipped by a late tick
        {At(4, 5, 10), At(4, 6, 10), false}, // already past at the first check
        {At(4, 6, 0), At(4, 7, 0), false},
        {At(23, 59) - 86400, At(4, 10), true}, // a long gap over the mark
        {At(4, 7, 0), At(4, 6, 0), false}, // the clock went back
    };
    MessageRecorder rec;
    CData::GetInstance()->m_marketData.AddObserver(rec.GetSafeHwnd());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.first << " -> " << c.second);
        frame->CheckServerClock(0);
        frame->CheckServerClock(c.first);
        const int before = frame->GetDailyResetCount();
        EXPECT_EQ(frame->CheckServerClock(c.second), c.reset);
        EXPECT_EQ(frame->GetDailyResetCount() - before, c.reset ? 1 : 0);
    }
    // The first check of the table landed inside 04:05: that reset too.
    EXPECT_TRUE(WaitUntil([&] {
        return std::count_if(rec.got.begin(), rec.got.end(), [](auto& p) { return p.first == DC_MARKET_RESET; }) ==
            frame->GetDailyResetCount();
    }));
}

// The reset as the program reaches it: the clock timer reads the quote
// server's time, which runs on with the installed clock. The test clock
// crosses 04:05 a minute at a time; the reset comes with the tick after the
// mark, not before it, and once.
TEST_F(FrameTest, DailyResetComesWhenTheDrivenClockCrosses0405)
{
    TestClock clock;
    MessageRecorder rec;
    CData::GetInstance()->m_marketData.AddObserver(rec.GetSafeHwnd());
    auto resetsSeen = [&] {
        return std::count_if(rec.got.begin(), rec.got.end(), [](auto& p) { return p.first == DC_MARKET_RESET; });
    };
    SetQuoteServerTime(At(4, 3, 30));
    const int before = frame->GetDailyResetCount();
    frame->OnTimer(TIMER_SERVER_CLOCK); // the first check, outside the minute
    for (const uint64_t step : {60000u, 29000u}) { // 04:04:30, 04:04:59
        clock.Advance(step);
        frame->OnTimer(TIMER_SERVER_CLOCK);
        EXPECT_EQ(frame->GetDailyResetCount(), before) << "reset early, at " << GetQuoteServerTime() - At(0, 0) << " s";
    }
    clock.Advance(31000);
    ASSERT_EQ(GetQuoteServerTime(), At(4, 5, 30));
    frame->OnTimer(TIMER_SERVER_CLOCK);
    EXPECT_EQ(frame->GetDailyResetCount(), before + 1);
    ASSERT_TRUE(WaitUntil([&] { return resetsSeen() == 1; }));
    // The next minutes pass without another.
    for (int minute = 0; minute < 3; ++minute) {
        clock.Advance(60000);
        frame->OnTimer(TIMER_SERVER_CLOCK);
    }
    EXPECT_EQ(frame->GetDailyResetCount(), before + 1);
}

TEST_F(FrameTest, LoggedOutFrameRefusesMaximiseMinimiseAndRestore)
{
    frame->m_bLoggedIn = 0;
    for (WPARAM cmd : {0xF030u, 0xF020u, 0xF120u}) EXPECT_TRUE(frame->FilterSysCommand(cmd));
    EXPECT_FALSE(frame->FilterSysCommand(0xF060));
    EXPECT_EQ(frame->SendMessage(WM_QUERYOPEN, 0, 0), 0);
    frame->m_bLoggedIn = 1;
    EXPECT_FALSE(frame->FilterSysCommand(0xF030));
    EXPECT_EQ(frame->SendMessage(WM_QUERYOPEN, 0, 0), 1);
}

TEST_F(FrameTest, ActivationAndNetworkBreakBringTheLoginBack)
{
    ASSERT_TRUE(login);
    // A second start before any login leaves everything as it is.
    frame->SendMessage(WM_ACTIVE_SHOW, 100, 0);
    EXPECT_FALSE(login->IsLoginVisible());
    // Any other activation with nothing visible shows the login with an empty tip.
    frame->SendMessage(WM_ACTIVE_SHOW, 0, 0);
    EXPECT_TRUE(login->IsLoginVisible());
    EXPECT_EQ(login->m_strTip, CString());
    EXPECT_EQ(login->m_nTipKind, 1);
    EXPECT_EQ(frame->m_bLoggedIn, 0);

    // A quote connection lost (state 4) while the login is visible: no break.
    CState::GetInstance()->m_nQuoteServerState = 4;
    const int tips = login->m_nTips;
    frame->SendMessage(WM_USER + 1, DC_SERVER_STATE, 0);
    PumpMessages(50);
    EXPECT_EQ(login->m_nTips, tips);

    // Logged in with the frame shown: the break hides the frame and shows
    // the login with the break's text.
    login->HideLogin();
    frame->ShowAfterLogin();
    ASSERT_TRUE(frame->IsWindowVisible());
    frame->SendMessage(WM_USER + 1, DC_SERVER_STATE, 0);
    ASSERT_TRUE(WaitUntil([&] { return login->m_nTips > tips; }));
    EXPECT_FALSE(frame->IsWindowVisible());
    EXPECT_TRUE(login->IsLoginVisible());
    EXPECT_EQ(login->m_strTip, LoadLangText(IDS_NET_BREAK));
    EXPECT_FALSE(login->m_strTip.IsEmpty());
    EXPECT_GE(login->m_nTimerKills, 1);
}

TEST_F(FrameTest, ColourSchemeSwitchTakesTheInstalledDefaultSets)
{
    CClientStore::ReleaseInstance();
    CConfig* cfg = CConfig::GetInstance();
    ASSERT_EQ(cfg->LoadDefaultLayouts(), 1);
    ASSERT_EQ(cfg->m_defaultColorSets.size(), 3u);
    EXPECT_EQ(cfg->m_defaultColorSets[2].nNumber1, 1);
    ASSERT_EQ(cfg->LoadDefaultFonts(), 1);
    EXPECT_EQ(CString(cfg->m_fonts[6].lfFaceName), CString(u"宋体"));

    // White: record 2, with the entries the colour roles override.
    CUserUsageHabit::GetInstance()->SetTheme(1);
    frame->ApplyUserTheme();
    EXPECT_EQ(cfg->m_curColors[1], cfg->m_defaultColorSets[2].colors[1]);
    EXPECT_EQ(cfg->m_curColors[0], CColorManager::GetInstance()->GetColor(48));
    EXPECT_TRUE(CColorManager::GetInstance()->IsWhiteSkin());
    CUserUsageHabit::GetInstance()->SetTheme(0);
    frame->ApplyUserTheme();
    EXPECT_EQ(cfg->m_curColors[1], cfg->m_defaultColorSets[0].colors[1]);
    EXPECT_FALSE(CColorManager::GetInstance()->IsWhiteSkin());
    CClientStore::ReleaseInstance();
}
