// A person who finds the connection slow clicks the status bar's connection
// picture, reads the speed test of the quote and the trading servers, picks
// one of each and connects again with them. The board stays on the tab the
// person chose, though the trading side's products go and come back while the
// quotes' dictionary arrives again.
#include "driver/BoardSteps.h"
#include "driver/Readings.h"

using namespace outside;

class SpeedTestJourney : public BoardJourney
{};

TEST_F(SpeedTestJourney, ServersChosenInTheSpeedTestConnectAgainAndTheBoardKeepsItsTab)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_TRUE(WaitText("欧元日元", kTileBoard)) << census.Dump();
    // The person turns the board to the precious metals, which hold more than
    // the favourites' one product.
    ASSERT_TRUE(ClickText("贵金属", kBlockBar));
    ASSERT_TRUE(WaitText("人民币白银", kTileBoard)) << "the metals tab shows no yuan silver: " << census.Dump();

    ASSERT_TRUE(WaitUntil([](const Census& c) { return ConnectionPicture(c).has_value(); })) << census.Dump();
    ClickAt(*ConnectionPicture(census));
    ASSERT_TRUE(WaitWindow(kSpeedTest)) << "a click on the connection picture opens no speed test";
    // Both tests end with a rating; the servers can be chosen then.
    ASSERT_TRUE(WaitUntil([](const Census& c) { return c.TextsContaining("推荐", kSpeedTest).size() >= 2; }))
        << "the speed test rates no server: " << census.Dump();
    SavePicture("speed-test");
    ASSERT_TRUE(ClickText("行情服务器1", kSpeedTest));
    ASSERT_TRUE(ClickText("交易服务器1", kSpeedTest));
    ASSERT_TRUE(ClickButton("使用所选重连"));
    ASSERT_TRUE(WaitGone(kSpeedTest)) << "the speed test stays after connecting again: " << census.Dump();

    // The trading side logs in again and its products come back; the last
    // of the demo's products is the dollar index.
    ASSERT_TRUE(program->WaitLog("logininfo : account=demo01", kWaitMs, 2)) << "no second trade login";
    ASSERT_TRUE(program->WaitLog("AddProduct source=151", kWaitMs, 2)) << "the products did not come back";
    ASSERT_TRUE(WaitText("伦敦金", kTileBoard)) << census.Dump();
    EXPECT_TRUE(WaitText("人民币白银", kTileBoard)) << "the board left the tab the person chose: " << Listed([&] {
        std::vector<std::string> names;
        for (const CensusText& t : census.TextsIn(census.Find(kTileBoard)->rect)) names.push_back(t.text);
        return names;
    }());
    SavePicture("board-after");
}
