// Server lists and the first host, the trade-module start, the status line
// and the trade clock; no dealer needed.
#include "SessionFixture.h"

#include "win/AppFolder.h"
#include "core/Config.h"
#include "platform/TextRes.h"
#include "tradesession/DeviceReport.h"
#include "win/Profile.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace testsupport;

namespace {

// Runs the controller against ini files in a temporary folder and checks what it derives from
// them: host counts, the first host index, the status text, the clock and the panel's hit areas.
// Tests that need a list write it first and then call Make, because Create already loads the lists
// and picks a host. The configuration and the trade store are process-wide, so SetUp and TearDown
// put back what tests change. The test of the second start goes through StartTradeModule instead
// of Make, and the device report test needs no fixture.
class SessionServerListTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetAppFolderForTest();
        CTradeData::DestroyInstance();
        cfg = CConfig::GetInstance();
        cfg->SetDemo(true);
        // With both flags at 0 the lists come from the environment's own ini, which is
        // config/zqsvrDemo.ini here.
        cfg->m_nBackupList = 0;
        cfg->m_nServerListFlag = 0;
        cfg->m_strServerHost = CString();
        cfg->m_nTradePort = 0;
    }
    void TearDown() override
    {
        // The module and dlg go before the store is destroyed, so the controller ends while the
        // store still exists.
        ShutdownTradeModule();
        dlg.reset();
        // SetUp leaves the user name alone, so a name such as "alice" would carry over into the
        // next test without this.
        cfg->m_strUserName = CString();
        cfg->m_nServerListFlag = 0;
        CTradeData::DestroyInstance();
        ResetAppFolderForTest();
    }
    void WriteIni(const std::string& rel, const std::string& text)
    {
        std::filesystem::create_directories(std::filesystem::path(app.file(rel)).parent_path());
        WriteFile(app.file(rel), text);
    }
    // ASSERT_TRUE returns from Make only, so after a failed Create the calling test still goes on
    // with its next line.
    void Make()
    {
        dlg = std::make_unique<CGoldTraderDlg>(u"Demo");
        dlg->SetHooks(&hooks);
        dlg->SetRealTimers(false);
        ASSERT_TRUE(dlg->Create());
    }

    TempAppFolder app;
    CConfig* cfg = nullptr;
    RecordingHooks hooks;
    // Declared last, so it is destroyed first: the controller holds a pointer to hooks.
    std::unique_ptr<CGoldTraderDlg> dlg;
};

// The ini has neither a count key nor a [ZQMARKETSVR] section, yet both sessions get a count of 1,
// which keeps the 1-based index valid.
TEST_F(SessionServerListTest, MissingCountMeansOneHost)
{
    WriteIni("config/zqsvrDemo.ini", "[ZQGAMESVR]\nhost1=127.0.0.1\nport1=1\n");
    Make();
    EXPECT_EQ(dlg->GetHostRotation().GetHostCount(0), 1);
    EXPECT_EQ(dlg->GetHostRotation().GetHostCount(1), 1);
    EXPECT_EQ(dlg->GetHostRotation().GetHostIndex(0), 1);
    EXPECT_EQ(dlg->GetHostRotation().GetHostIndex(1), 1);
    EXPECT_EQ(dlg->GetSessionMachine().GetState(0), SESSION_IDLE);
    EXPECT_EQ(dlg->GetHostRotation().GetHostTries(0), 0);
}

TEST_F(SessionServerListTest, ConfiguredTradeHostIsFoundByNameAndPort)
{
    WriteIni("config/zqsvrDemo.ini",
             "[ZQGAMESVR]\ncount=5\nhost1=a.example\nport1=1\nhost2=b.example\nport2=2\nhost3=c.example\nport3=3\n"
             "host4=b.example\nport4=2\nhost5=B.example\nport5=2\n[ZQMARKETSVR]\ncount=3\n");
    // Host and port are set before Make because Create already picks the starting index from them.
    cfg->m_strServerHost = u"b.example";
    cfg->m_nTradePort = 2;
    Make();
    EXPECT_EQ(dlg->GetHostRotation().GetHostCount(0), 5);
    EXPECT_EQ(dlg->FindConfiguredTradeServer(), 2); // the first of the two matches
    EXPECT_EQ(dlg->GetHostRotation().GetHostIndex(0), 2);
    // Nothing names a host for session 1, so any of its three entries may come up and only the
    // range can be checked.
    EXPECT_GE(dlg->GetHostRotation().GetHostIndex(1), 1);
    EXPECT_LE(dlg->GetHostRotation().GetHostIndex(1), 3);
    // The right name with another port (or another letter case) is no match:
    // the index is then random within the list.
    cfg->m_nTradePort = 9;
    for (int i = 0; i < 20; ++i) {
        const int idx = dlg->FindConfiguredTradeServer();
        EXPECT_GE(idx, 1);
        EXPECT_LE(idx, 5);
    }
}

TEST_F(SessionServerListTest, ALongListIsSearchedInOneVisitToTheFile)
{
    std::string text = "[ZQGAMESVR]\ncount=1000\n";
    for (int i = 1; i <= 1000; ++i) {
        const std::string n = std::to_string(i);
        text += "host" + n + "=h" + n + ".example\nport" + n + "=" + n + "\n";
    }
    WriteIni("config/zqsvrDemo.ini", text);
    cfg->m_strServerHost = u"h1000.example";
    cfg->m_nTradePort = 1000;
    Make();
    // Create has already read the file, so only the difference counts. The match is the last of
    // 1000 entries, so opening the file once per entry would show up clearly.
    const uint64_t visits = GetProfileFileVisits();
    EXPECT_EQ(dlg->FindConfiguredTradeServer(), 1000);
    EXPECT_EQ(GetProfileFileVisits() - visits, 1u);
}

TEST_F(SessionServerListTest, DownloadedListFeedsOnlyTheTradeSession)
{
    WriteIni("config/zqsvrDemo.ini", "[ZQGAMESVR]\ncount=1\n[ZQMARKETSVR]\ncount=2\n");
    WriteIni("config/alice/zqsvr.ini", "[ZQGAMESVR]\ncount=4\n[ZQMARKETSVR]\ncount=7\n");
    cfg->m_strUserName = u"alice";
    cfg->m_nServerListFlag = 1;
    Make();
    EXPECT_EQ(dlg->GetHostRotation().GetHostCount(0), 4);
    // The downloaded file says 7 for this section, but session 1 keeps the 2 from the
    // environment's ini.
    EXPECT_EQ(dlg->GetHostRotation().GetHostCount(1), 2);
    // With the built-in flag set the environment's list wins again.
    cfg->m_nBackupList = 1;
    dlg->LoadServerLists();
    EXPECT_EQ(dlg->GetHostRotation().GetHostCount(0), 1);
    // A user name that could leave "config" is never a path.
    cfg->m_nBackupList = 0;
    cfg->m_strUserName = u"../x";
    // The list flag is still 1, so it is the user name alone that sends the choice back to the
    // environment's ini.
    EXPECT_EQ(dlg->GetHostRotation().ChooseServerIni(), cfg->GetEnvServerIniPath());
}

TEST_F(SessionServerListTest, SecondStartReusesTheControllerAndConnectsAgain)
{
    WriteIni("config/zqsvrDemo.ini", "[ZQGAMESVR]\ncount=1\n");
    RecordingHooks h;
    CGoldTraderDlg* first = StartTradeModule(&h, "demo01", "pw", 1, 0, u"Demo");
    ASSERT_TRUE(first);
    // Language 1, the fourth argument, maps to selector 3.
    EXPECT_EQ(g_nWebLangSelector, 3);
    EXPECT_EQ(GetGoldTraderDlg(), first);
    first->SetRealTimers(false);
    // Forces a state that the second start has to undo, so the idle state checked below comes from
    // that call.
    first->GetSessionMachine().SetState(0, SESSION_LOGGED_IN);
    CGoldTraderDlg* second = StartTradeModule(&h, "demo02", "pw2", 5, 1, u"Demo");
    EXPECT_EQ(second, first);
    EXPECT_EQ(g_nWebLangSelector, 3); // language 5 leaves the selector
    EXPECT_EQ(first->GetSessionMachine().GetState(0), SESSION_IDLE);
    EXPECT_EQ(h.account, CString(u"demo02"));
    EXPECT_EQ(h.password, CString(u"pw2"));
    // The posted connect runs: the empty host list fails the round.
    EXPECT_TRUE(WaitUntil([&] { return h.Saw(PROGRESS_CONNECT_FAILED); }));
    // h is local to this test and is gone when TearDown runs, so the module must let go of it
    // here.
    ShutdownTradeModule();
    EXPECT_EQ(GetGoldTraderDlg(), nullptr);
}

TEST_F(SessionServerListTest, StatusLineFollowsTheSessionState)
{
    Make();
    CTextRes* tr = CTextRes::GetInstance();
    dlg->GetSessionMachine().SetState(0, SESSION_CONNECTING);
    EXPECT_EQ(dlg->GetStatusLine(), tr->LoadStringW(12015));
    dlg->GetSessionMachine().SetState(0, SESSION_LOGGED_IN);
    EXPECT_EQ(dlg->GetStatusLine(), tr->LoadStringW(8839));
    dlg->GetSessionMachine().SetState(0, SESSION_IDLE);
    // An idle session shows the countdown while auto-reconnect is on. It is switched off again
    // below before the kicked-out text is checked.
    dlg->GetSessionMachine().SetAutoReconnect(true);
    dlg->GetSessionMachine().SetReconnectCountdown(7);
    EXPECT_NE(dlg->GetStatusLine().ToUtf8().find('7'), std::string::npos);
    dlg->GetSessionMachine().SetAutoReconnect(false);
    dlg->GetSessionMachine().SetKickedOut(true, 2);
    EXPECT_EQ(dlg->GetStatusLine(), tr->LoadStringW(12012));
    // The comparison above would also hold if both texts were empty; this rules that out.
    EXPECT_FALSE(dlg->GetStatusLine().IsEmpty());
}

TEST_F(SessionServerListTest, TradeClockFollowsTheServerTime)
{
    Make();
    CTradeData::GetInstance()->SetSessionTime(1700000000);
    dlg->OnTimer(TIMER_TRADE_CLOCK);
    // Session time is in seconds and the clock in milliseconds, so 1700000000 becomes
    // 1700000000000. Two seconds of slack cover the time that passes between the two calls.
    EXPECT_GE(g_tradeClockMs, 1700000000LL * 1000);
    EXPECT_LE(g_tradeClockMs, 1700000002LL * 1000);
    EXPECT_EQ(g_tradeClockMs % 1000, 0);
}

TEST_F(SessionServerListTest, PanelCaptionIsTheTitleStripOutsideItsButtons)
{
    Make();
    dlg->LayoutPanel(501, 164);
    // For a width of 501 the button ends at 501 - 4 = 497 and is 15 wide, so it starts at 482.
    EXPECT_EQ(dlg->GetPanel().GetItemRect(0), CRect(482, 4, 497, 19));
    EXPECT_EQ(dlg->GetPanel().GetTradeWndRect(), CRect(1, 21, 498, 157));
    // A preset hover item shows the side effect of a hit test: a hit on the button leaves it at
    // 12, a hit on the caption clears it to -1.
    dlg->GetPanel().SetHover(12, false);
    EXPECT_EQ(dlg->HitTestPanel(CPoint(490, 10)), CGoldTraderDlg::kHitClient); // close button
    EXPECT_EQ(dlg->GetPanel().GetHoverItem(), 12);
    EXPECT_EQ(dlg->HitTestPanel(CPoint(50, 10)), CGoldTraderDlg::kHitCaption);
    EXPECT_EQ(dlg->GetPanel().GetHoverItem(), -1);
    EXPECT_EQ(dlg->HitTestPanel(CPoint(50, 60)), CGoldTraderDlg::kHitClient); // below the strip
}

TEST(DeviceReport, TextsStayInsideTheirJsonStrings)
{
    struct Case
    {
        const char16_t* name;
        const char* json;
    };
    const Case cases[] = {
        {u"demo01", "\"loginname\":\"demo01\""},
        {u"a\"b", "\"loginname\":\"a\\\"b\""}, // quote escaped
        {u"a\\b", "\"loginname\":\"a\\\\b\""}, // backslash escaped
        {u"a\nb\tc", "\"loginname\":\"abc\""}, // control characters left out
    };
    for (const Case& c : cases) {
        tagTradeUserInfo user;
        user.strTexts[0] = c.name;
        user.strTexts[1] = u"+86 1";
        const std::string body = CDeviceReport::BuildBody(user, "123");
        // The fragment includes the closing quote, so a text that ended early or kept extra
        // characters would not match.
        EXPECT_NE(body.find(c.json), std::string::npos) << body;
        EXPECT_NE(body.find("\"phone\":\"+86 1\""), std::string::npos) << body;
        EXPECT_NE(body.find("\"appVersion\" : \"123\""), std::string::npos) << body;
    }
}

} // namespace
