// The live-room schedule: the file's rules, the programme on now and next
// (over midnight too), the timer, and the dealer's schedule service.
#include "core/HttpFileDownload.h"
#include "marketdata/Data.h"
#include "support/DealerProcess.h"
#include "support/TestSupport.h"
#include "tradesession/ControllerTypes.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/LiveSchedule.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

namespace {

// Quote-server seconds whose schedule clock (UTC+8) reads hh:mm.
uint32_t LiveAt(int hh, int mm) { return 19700u * 86400u + static_cast<uint32_t>(hh * 3600 + mm * 60) - 8 * 3600; }

struct LiveRoomRecorder : ILiveRoom
{
    bool window = true;
    bool visible = false;
    int shown = 0;
    std::vector<std::string> programmes; // titles handed over
    bool HasWindow() const override { return window; }
    bool IsVisible() const override { return visible; }
    void ShowLiveRoom() override { ++shown; }
    void ShowProgramme(const tagLiveItem& item) override { programmes.push_back(item.strTitle); }
};

std::string LiveItemJson(const char* start, const char* end, const char* title, const char* lecturer = "L")
{
    return std::string("{\"startTime\":\"") + start + "\",\"endTime\":\"" + end + "\",\"title\":\"" + title +
        "\",\"lecturer\":\"" + lecturer + "\"}";
}

std::string LiveFile(const std::vector<std::string>& items)
{
    std::string s = "{\"result\":0,\"msg\":\"ok\",\"data\":[";
    for (size_t i = 0; i < items.size(); ++i) s += (i ? "," : "") + items[i];
    return s + "]}";
}

class LiveScheduleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        schedule.SetFolder(dir.path() + "/");
        schedule.SetClock([this] { return now; });
    }
    void WriteSchedule(const std::string& text) { testsupport::WriteFile(dir.file("livelist"), text); }

    testsupport::TempDir dir;
    CLiveSchedule schedule;
    uint32_t now = LiveAt(12, 0);
    LiveRoomRecorder room;
};

} // namespace

TEST(LiveScheduleParse, FileRules)
{
    const struct
    {
        const char* text;
        bool valid;
        size_t stored;
    } cases[] = {
        {"{\"data\":[{\"startTime\":\"20:00\",\"endTime\":\"21:30\",\"lecturer\":\"A\"}]}", true, 1}, // no result
        {"{\"result\":0}", false, 0}, // no data
        {"{\"result\":0,\"data\":null}", false, 0},
        {"{\"result\":3,\"data\":[]}", false, 0},
        {"{\"result\":0,\"data\":{}}", true, 0}, // data not an array
        {"not json", false, 0},
        {"{\"result\":0,\"data\":[null,{\"startTime\":\"09:00\",\"endTime\":\"10:00\",\"lecturer\":\"\"},"
         "{\"startTime\":\"09:00\",\"endTime\":\"10:00\"},{\"startTime\":\"11:00\",\"endTime\":\"12:00\",\"lecturer\":"
         "\"B\"}]}",
         true, 1}, // empty or missing lecturer is skipped
        {"{\"result\":18446744073709551615,\"data\":[]}", false, 0}, // past the signed range: not 0, no throw
    };
    for (const auto& c : cases) {
        CLiveSchedule s;
        EXPECT_EQ(s.ParseLiveList(c.text), c.valid) << c.text;
        EXPECT_EQ(s.GetSchedule().size(), c.stored) << c.text;
    }
}

TEST(LiveScheduleParse, ClockMinutes)
{
    EXPECT_EQ(CLiveSchedule::ParseClockMinutes("20:00"), 1200);
    EXPECT_EQ(CLiveSchedule::ParseClockMinutes("09.30"), 570); // separator not checked
    // One digit of hours: nine thirty and five past nine, not midnight.
    EXPECT_EQ(CLiveSchedule::ParseClockMinutes("9:30"), 570);
    EXPECT_EQ(CLiveSchedule::ParseClockMinutes("9:05"), 545);
    EXPECT_EQ(CLiveSchedule::ParseClockMinutes("9:5"), 0);
    EXPECT_EQ(CLiveSchedule::ParseClockMinutes(""), 0);
}

TEST_F(LiveScheduleTest, NextProgrammeArmsTheTimerWithoutShowingTheRoom)
{
    WriteSchedule(LiveFile({LiveItemJson("20:00", "21:30", "evening")}));
    now = LiveAt(19, 58);
    EXPECT_EQ(schedule.OnDownloaded(1, CLiveSchedule::kRequestId, room), 120000u);
    EXPECT_EQ(room.shown, 0);
    EXPECT_EQ(schedule.GetPending().strTitle, "evening");

    // At 20:00 the room (hidden) gets the programme that starts; none follows.
    now = LiveAt(20, 0);
    EXPECT_EQ(schedule.OnTimer(room), 0u);
    EXPECT_EQ(room.programmes, std::vector<std::string>{"evening"});
}

// The schedule comes right after the trade login, maybe before the quote
// server has told its time: it is read against the computer's clock then,
// and against the quote server's once that is known.
TEST(LiveScheduleClock, BeforeTheQuoteServerToldItsTimeTheComputersClockStandsIn)
{
    testsupport::TempDir dir;
    CLiveSchedule schedule;
    schedule.SetFolder(dir.path() + "/");
    LiveRoomRecorder room;
    auto hhmm = [](uint32_t utc) {
        const time_t t = time_t(utc) + 8 * 3600;
        std::tm tm{};
        gmtime_r(&t, &tm);
        char text[8];
        std::snprintf(text, sizeof(text), "%02d:%02d", tm.tm_hour, tm.tm_min);
        return std::string(text);
    };
    const uint32_t clock = uint32_t(std::time(nullptr));
    // Five minutes ahead of the computer: in the schedule's last minutes of
    // the day such a programme falls on the next day, not the next one today.
    if ((clock + 8 * 3600) % 86400 > 86400 - 600) GTEST_SKIP() << "the schedule's day is ending";
    testsupport::WriteFile(dir.file("livelist"),
                           LiveFile({LiveItemJson(hhmm(clock + 300).c_str(), hhmm(clock + 3600).c_str(), "soon")}));

    SetQuoteServerTime(0);
    const UINT before = schedule.OnDownloaded(1, CLiveSchedule::kRequestId, room);
    EXPECT_EQ(room.shown, 0) << "the room showed as if the day's programmes were over";
    EXPECT_GE(before, 4u * 60000u);
    EXPECT_LE(before, 5u * 60000u);

    // The quote server's time, an hour behind the computer, counts once known.
    SetQuoteServerTime(clock - 3600);
    EXPECT_GE(schedule.OnDownloaded(1, CLiveSchedule::kRequestId, room), 64u * 60000u);
    SetQuoteServerTime(0);
}

TEST_F(LiveScheduleTest, AllEndedShowsTheRoomAtOnce)
{
    WriteSchedule(LiveFile({LiveItemJson("08:00", "09:00", "morning")}));
    now = LiveAt(10, 0);
    EXPECT_EQ(schedule.OnDownloaded(1, CLiveSchedule::kRequestId, room), 0u);
    EXPECT_EQ(room.shown, 1);
}

TEST_F(LiveScheduleTest, VisibleRoomIsNotGivenTheProgrammeButTheTimerIsArmedAgain)
{
    WriteSchedule(LiveFile({LiveItemJson("10:00", "11:00", "a"), LiveItemJson("13:00", "14:00", "b")}));
    now = LiveAt(9, 0);
    EXPECT_EQ(schedule.OnDownloaded(1, CLiveSchedule::kRequestId, room), 60u * 60000u);
    room.visible = true;
    now = LiveAt(10, 0);
    EXPECT_EQ(schedule.OnTimer(room), 180u * 60000u);
    EXPECT_TRUE(room.programmes.empty());
    EXPECT_EQ(schedule.GetPending().strTitle, "b");
}

TEST_F(LiveScheduleTest, OtherRequestsAndFailedDownloadsLeaveTheScheduleAlone)
{
    WriteSchedule(LiveFile({LiveItemJson("13:00", "14:00", "old")}));
    ASSERT_GT(schedule.OnDownloaded(1, CLiveSchedule::kRequestId, room), 0u);
    // A newer file lies there now, but this report is for another request.
    WriteSchedule(LiveFile({LiveItemJson("15:00", "16:00", "new")}));
    EXPECT_EQ(schedule.OnDownloaded(1, 202, room), 0u);
    // The download of request 201 failed: the file there is not this
    // download's and is not read.
    EXPECT_EQ(schedule.OnDownloaded(0, CLiveSchedule::kRequestId, room), 0u);
    ASSERT_EQ(schedule.GetSchedule().size(), 1u);
    EXPECT_EQ(schedule.GetSchedule()[0].strTitle, "old");

    // An invalid file empties the schedule and arms nothing.
    WriteSchedule("{\"result\":1,\"data\":[]}");
    EXPECT_EQ(schedule.OnDownloaded(1, CLiveSchedule::kRequestId, room), 0u);
    EXPECT_TRUE(schedule.GetSchedule().empty());
    EXPECT_EQ(room.shown, 0);
}

TEST_F(LiveScheduleTest, ControllerArmsTimer300FromTheDownloadReport)
{
    WriteSchedule(LiveFile({LiveItemJson("20:00", "21:30", "evening")}));
    now = LiveAt(19, 0);
    CGoldTraderDlg dlg;
    dlg.SetRealTimers(false);
    dlg.GetLiveSchedule().SetFolder(dir.path() + "/");
    dlg.GetLiveSchedule().SetClock([this] { return now; });
    EXPECT_EQ(dlg.OnLiveListDownloaded(1, 7), 0);
    EXPECT_FALSE(dlg.IsTimerActive(TIMER_LIVE_SCHEDULE));
    EXPECT_EQ(dlg.OnLiveListDownloaded(1, CLiveSchedule::kRequestId), 0);
    EXPECT_TRUE(dlg.IsTimerActive(TIMER_LIVE_SCHEDULE));
    now = LiveAt(20, 0);
    dlg.OnTimer(TIMER_LIVE_SCHEDULE);
    EXPECT_FALSE(dlg.IsTimerActive(TIMER_LIVE_SCHEDULE));
}

// The dealer's schedule, read at times before, during and after programmes
// and over midnight.
TEST_F(LiveScheduleTest, DealerScheduleAcrossTheDay)
{
    testsupport::DealerProcess dealer;
    ASSERT_TRUE(dealer.Ready()) << dealer.Stderr();
    const std::string url = "http://127.0.0.1:" + std::to_string(dealer.WebPort()) + "/live/list";
    ASSERT_TRUE(DownloadUrlToFile(url, dir.file("livelist"), false, "", CLiveSchedule::kMaxLiveListBytes, "live list"));
    ASSERT_TRUE(schedule.LoadLiveList());
    ASSERT_EQ(schedule.GetSchedule().size(), 4u);
    EXPECT_EQ(schedule.GetSchedule()[3].strTitle, "夜盘直播");

    const struct
    {
        int hh, mm;
        const char* current; // start of the programme on, "" none
        const char* next; // start of the next one, "" none
    } cases[] = {
        {8, 0, "", "09:30"},       {9, 30, "09:30", "14:00"}, {10, 30, "09:30", "14:00"}, {19, 58, "", "20:00"},
        {21, 31, "", "23:00"},     {23, 0, "23:00", ""},      {23, 59, "23:00", ""},      {0, 0, "23:00", "09:30"},
        {0, 59, "23:00", "09:30"}, {1, 1, "", "09:30"},
    };
    for (const auto& c : cases) {
        now = LiveAt(c.hh, c.mm);
        tagLiveItem item;
        const bool on = schedule.FindCurrentProgramme(item);
        EXPECT_EQ(on ? item.strStart : std::string(), c.current) << c.hh << ":" << c.mm;
        const bool next = schedule.FindNextProgramme(item);
        EXPECT_EQ(next ? item.strStart : std::string(), c.next) << c.hh << ":" << c.mm;
    }
}
