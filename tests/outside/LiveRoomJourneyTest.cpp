// The live room at the lower left of the screen, as the dealer's broadcast
// schedule brings it: with no programme today it shows at the login in its
// large look, its mode button turns it small and large again and its close
// button puts it away; a programme that starts while the person works brings
// it with the programme's card, whose first button leaves the card for the
// broadcast's page.
#include "driver/Journey.h"

#include <ctime>

using namespace outside;

namespace {

// The schedule's wall clock (UTC+8), `minutes` from now, as "hh:mm"; the
// seconds of the minute it falls in are given in `second`.
std::string ScheduleClock(int minutes, int* second = nullptr)
{
    const time_t t = std::time(nullptr) + 8 * 3600 + minutes * 60;
    std::tm tm{};
    gmtime_r(&t, &tm);
    if (second) *second = tm.tm_sec;
    char text[8];
    std::snprintf(text, sizeof(text), "%02d:%02d", tm.tm_hour, tm.tm_min);
    return text;
}

} // namespace

class LiveRoom : public Journey
{
protected:
    // The live room in a fresh look, once it shows at the size of its look.
    std::optional<CensusWindow> WaitRoom(int w, int h)
    {
        std::optional<CensusWindow> room;
        WaitUntil([&](const Census& c) {
            const CensusWindow* r = c.Find(kLiveRoom);
            if (r && r->rect.w == w && r->rect.h == h) room = *r;
            return room.has_value();
        });
        return room;
    }
};

TEST_F(LiveRoom, WithNoProgrammeTodayItShowsAtTheLoginAndItsButtonsTurnItSmallLargeAndAway)
{
    ASSERT_EQ(dealer->Http("POST", "/demo/liveSchedule"), 200);
    ASSERT_TRUE(StartAndLogIn());
    const auto large = WaitRoom(820, 420);
    ASSERT_TRUE(large) << "no live room in its large look after the login: " << census.Dump();
    // 5 px from the screen's left edge, 25 px above its bottom (no task bar).
    EXPECT_EQ(large->rect.x, 5);
    EXPECT_EQ(large->rect.Bottom(), screen.Height() - 25);
    EXPECT_TRUE(WaitText("直播室", kLiveRoom)) << census.Dump();
    SavePicture("large");

    ASSERT_TRUE(ClickControl(kLiveRoomMode));
    const auto small = WaitRoom(260, 90);
    ASSERT_TRUE(small) << "the mode button did not make it small: " << census.Dump();
    EXPECT_EQ(small->rect.x, 5);
    EXPECT_EQ(small->rect.Bottom(), screen.Height() - 25);
    EXPECT_TRUE(WaitText("开播时间：", kLiveRoom) && WaitText("主题：", kLiveRoom)) << census.Dump();
    SavePicture("small");

    ASSERT_TRUE(ClickControl(kLiveRoomMode));
    ASSERT_TRUE(WaitRoom(820, 420)) << "a second click did not bring the large look back: " << census.Dump();
    ASSERT_TRUE(ClickControl(kLiveRoomClose));
    EXPECT_TRUE(WaitGone(kLiveRoom)) << "the close button left the live room";
}

JOURNEY_UNDER_WINDOW_MANAGER(LiveRoom, WithNoProgrammeTodayItShowsAtTheLoginAndItsButtonsTurnItSmallLargeAndAway);

TEST_F(LiveRoom, AProgrammeThatStartsBringsItsCardAndTheCardLeadsToTheBroadcast)
{
    // A programme that starts at the next minute (the one after when this
    // one is nearly over, so that it has not begun by the login).
    int second = 0;
    ScheduleClock(0, &second);
    const std::string start = ScheduleClock(second < 30 ? 1 : 2), end = ScheduleClock(60);
    ASSERT_EQ(
        dealer->Http("POST",
                     "/demo/liveSchedule?start=" + start + "&end=" + end + "&title=RavnLiveTalk&lecturer=RavnHost"),
        200);
    ASSERT_TRUE(StartAndLogIn());
    // Nothing shows before the programme starts.
    Look();
    EXPECT_EQ(census.Find(kLiveRoom), nullptr) << "the live room showed before its programme";

    // At its start minute the card announces it, in the large look.
    std::optional<CensusWindow> room;
    ASSERT_TRUE(WaitUntil(
        [&](const Census& c) {
            const CensusWindow* r = c.Find(kLiveRoom);
            if (r && r->rect.w == 820 && c.TextIn(r->rect, "RavnLiveTalk")) room = *r;
            return room.has_value();
        },
        200000))
        << "no card for the programme starting at " << start << ": " << census.Dump();
    for (const char* text : {"直播预告", "直播主题：", "进入直播", "稍后再看"})
        EXPECT_TRUE(census.TextIn(room->rect, text)) << text << " is not on the card";
    SavePicture("card");

    // Its first button leaves the card for the broadcast's page.
    ASSERT_TRUE(ClickText("进入直播", kLiveRoom));
    EXPECT_TRUE(WaitUntil([&](const Census& c) {
        const CensusWindow* r = c.Find(kLiveRoom);
        return r && !c.TextIn(r->rect, "进入直播") && !c.TextIn(r->rect, "RavnLiveTalk");
    })) << "the card stayed: "
        << census.Dump();
    ASSERT_TRUE(ClickControl(kLiveRoomClose));
    EXPECT_TRUE(WaitGone(kLiveRoom));
}
