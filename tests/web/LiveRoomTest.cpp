// The live-room panel as the program composes it, fed by the controller's
// schedule before, during and after a broadcast: where it sits, its two
// modes, the card of a starting broadcast and the live page of the large
// mode.
#include "app/AppTradeWindows.h"
#include "app/AppWebPages.h"
#include "core/LangPublic.h"
#include "platform/TextRes.h"
#include "support/DealerProcess.h"
#include "support/TestSupport.h"
#include "tradesession/LiveSchedule.h"
#include "web/LiveRoom.h"
#include "WebTestPages.h"
#include "win/AppFolder.h"

#include <QGuiApplication>
#include <QScreen>
#include <gtest/gtest.h>

#include <string>

using testsupport::WaitUntil;
using testsupport::WriteFile;

namespace {

// The controller's live room, answered by the program's provider.
struct ProgramLiveRoom : ILiveRoom
{
    // The calls below forward to this object, so a panel the schedule opens through the interface
    // is the one FindWebLiveRoom later finds.
    CAppTradeNotices notices;
    bool HasWindow() const override { return notices.HasLiveRoom(); }
    bool IsVisible() const override { return notices.IsLiveRoomVisible(); }
    void ShowLiveRoom() override { notices.ShowLiveRoom(); }
    void ShowProgramme(const tagLiveItem& item) override { notices.ShowLiveProgramme(item); }
};

// Quote-server seconds at a wall-clock minute of the schedule (UTC+8).
uint32_t At(int hour, int minute)
{
    // Cuts a fixed instant down to its UTC day and goes one day on: 1700000000 loses 80000 seconds
    // and gains 86400, giving 1700006400.
    const uint32_t midnightUtc = 1700000000u - 1700000000u % 86400u + 86400u;
    // Midnight at UTC+8 comes eight hours before midnight UTC, hence the subtraction. At(20, 0) is
    // 1700006400 - 28800 + 72000 = 1700049600. Every call lands on the same UTC+8 day, so times
    // compare within one schedule.
    return midnightUtc - 8u * 3600u + static_cast<uint32_t>((hour * 60 + minute) * 60);
}

// A test sets the clock through now, hands the schedule a list with Download and, where a start is
// due, calls OnTimer itself instead of waiting out the delay. The schedule then shows the panel
// through room, and the test looks it up with FindWebLiveRoom.
class LiveRoomTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dealer.Ready());
        // These singletons outlive a single test, so they are reset before the language is chosen.
        CTextRes::DestroyInstance();
        CLangPublic::GetInstance()->Release();
        ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(LANG_GB));
        const std::string web = "http://127.0.0.1:" + std::to_string(dealer.WebPort());
        // The demo and the real server file name the same page, so the tests do not depend on
        // which of the two is read.
        WriteFile(app.file("config/zqsvrDemo.ini"), "[URL]\nLiveRoom=" + web + "/live/room\n");
        WriteFile(app.file("config/zqsvrReal.ini"), "[URL]\nLiveRoom=" + web + "/live/room\n");
        // The lambda reads the member at each call, so assigning now is enough to move the
        // schedule's time.
        schedule.SetClock([this] { return now; });
        schedule.SetFolder(GetAppFolderUtf8());
        ComposeWebPages();
    }
    // The test framework calls this even after a fatal failure in SetUp, and before the fixture's
    // members are destroyed.
    void TearDown() override { DecomposeWebPages(); }
    void Download(const std::string& items)
    {
        // The file takes the place of a finished download: it must be written before OnDownloaded
        // is called. Each call overwrites the former list.
        WriteFile(app.file("livelist"), "{\"result\":0,\"data\":[" + items + "]}");
        delay = schedule.OnDownloaded(1, CLiveSchedule::kRequestId, room);
    }
    static std::string Item(const char* start, const char* end, const char* title)
    {
        // The values go in unescaped, so a title must hold no quote or backslash.
        return std::string("{\"startTime\":\"") + start + "\",\"endTime\":\"" + end + "\",\"title\":\"" + title +
               "\",\"lecturer\":\"Ms Wang\"}";
    }
    static CRect Screen(CDlgLiveRoom* panel)
    {
        CRect rc;
        panel->GetWindowRect(&rc);
        return rc;
    }

    // Members are built in this order and destroyed in reverse, so the folder outlasts the dealer
    // and the schedule.
    testsupport::TempAppFolder app;
    testsupport::DealerProcess dealer;
    CLiveSchedule schedule;
    ProgramLiveRoom room;
    uint32_t now = 0;
    UINT delay = 0;
};

} // namespace

TEST_F(LiveRoomTest, BeforeABroadcastItsStartShowsTheCardAtTheLowerLeft)
{
    now = At(19, 58);
    Download(Item("20:00", "21:30", "Evening live"));
    // Milliseconds from 19:58 to the start at 20:00.
    EXPECT_EQ(delay, 2u * 60000u);
    EXPECT_FALSE(room.IsVisible());

    now = At(20, 0);
    schedule.OnTimer(room);
    CDlgLiveRoom* panel = FindWebLiveRoom();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->IsWindowVisible());
    EXPECT_EQ(panel->m_bSmall, 0);
    EXPECT_EQ(panel->m_bShowCard, 1);
    EXPECT_EQ(panel->m_strTitle, u"Evening live");
    EXPECT_EQ(panel->m_strStart, u"20:00");
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const CRect rc = Screen(panel);
    EXPECT_EQ(rc.left, area.x() + 5);
    EXPECT_EQ(rc.Width(), 820);
    EXPECT_EQ(rc.Height(), 420);
    // CRect's bottom is top plus height, while QRect::bottom() is one less, so the edge is
    // computed from y and height.
    EXPECT_EQ(rc.bottom, area.y() + area.height() - 25);
    // The live page stays hidden under the card until it is asked for.
    EXPECT_FALSE(panel->m_view.IsWindowVisible());
    // The button's rectangle is polled because its centre is no valid target until it has been
    // laid out.
    ASSERT_TRUE(WaitUntil([&] { return panel->m_rcCardButton1.Width() == 98; }, testsupport::kEventWaitMs));
    panel->Click(panel->m_rcCardButton1.CenterPoint());
    EXPECT_EQ(panel->m_bShowCard, 0);
    EXPECT_TRUE(panel->m_view.IsWindowVisible());
    ASSERT_TRUE(WaitUntil(
        [&] { return panel->m_view.GetBrowser()->GetLocationURL().ToUtf8().find("/live/room") != std::string::npos; },
        testsupport::kEventWaitMs));
}

TEST_F(LiveRoomTest, DuringABroadcastNothingPopsUpAndTheCardsSecondButtonHides)
{
    now = At(20, 30);
    Download(Item("20:00", "21:30", "Evening live"));
    // 20:30 lies inside 20:00 to 21:30: no delay is asked for and the start is not announced late.
    EXPECT_EQ(delay, 0u);
    EXPECT_FALSE(room.IsVisible());

    // A broadcast written "9:05" is announced at five past nine.
    now = At(9, 0);
    Download(Item("9:05", "9:45", "Morning"));
    EXPECT_EQ(delay, 5u * 60000u);
    now = At(9, 5);
    schedule.OnTimer(room);
    CDlgLiveRoom* panel = FindWebLiveRoom();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->IsWindowVisible());
    ASSERT_TRUE(WaitUntil([&] { return panel->m_rcCardButton2.Width() == 98; }, testsupport::kEventWaitMs));
    panel->Click(panel->m_rcCardButton2.CenterPoint());
    // Unlike the first button, which only uncovers the page, this one hides the whole panel.
    EXPECT_FALSE(panel->IsWindowVisible());
}

TEST_F(LiveRoomTest, AfterTheDaysBroadcastsThePanelOpensLargeAndSwitchesModes)
{
    now = At(22, 0);
    // No OnTimer call follows: with the last end, 21:30, already past, the download alone opens
    // the panel.
    Download(Item("20:00", "21:30", "Evening live"));
    CDlgLiveRoom* panel = FindWebLiveRoom();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->IsWindowVisible());
    EXPECT_EQ(panel->m_bSmall, 0);
    EXPECT_TRUE(panel->m_view.IsWindowVisible());
    ASSERT_TRUE(WaitUntil(
        [&] { return panel->m_view.GetBrowser()->GetLocationURL().ToUtf8().find("/live/room") != std::string::npos; },
        testsupport::kEventWaitMs));

    // The mode button: small and back.
    panel->SendMessage(WM_LIVE_MODE, 0, 0);
    EXPECT_EQ(panel->m_bSmall, 1);
    EXPECT_EQ(Screen(panel).Width(), 260);
    EXPECT_EQ(Screen(panel).Height(), 90);
    EXPECT_FALSE(panel->m_view.IsWindowVisible());
    panel->SendMessage(WM_LIVE_MODE, 0, 0);
    EXPECT_EQ(Screen(panel).Width(), 820);
    EXPECT_EQ(Screen(panel).Height(), 420);

    // In the small mode the title opens the large mode with the page.
    panel->SendMessage(WM_LIVE_MODE, 0, 0);
    // The small mode's title is 200 wide. Waiting for that exact width keeps the click off a
    // rectangle that may still belong to the large layout.
    ASSERT_TRUE(WaitUntil([&] { return panel->m_rcTitle.Width() == 260 - 60; }, testsupport::kEventWaitMs));
    panel->Click(panel->m_rcTitle.CenterPoint());
    EXPECT_EQ(panel->m_bSmall, 0);
    EXPECT_TRUE(panel->m_view.IsWindowVisible());
    // The close button hides it.
    panel->SendMessage(WM_LIVE_CLOSE, 0, 0);
    EXPECT_FALSE(panel->IsWindowVisible());
}
