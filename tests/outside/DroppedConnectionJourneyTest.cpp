// A dropped connection as a person meets it: the dealer goes away, the
// program says so in its login window, the dealer comes back and the person
// logs in again in the same program. Nothing the person had is lost or
// doubled: the favourites block keeps its product, the deal is listed once
// among the day's deals, and no event tells it again as news.
#include "driver/Journey.h"
#include "driver/Readings.h"

#include <string>

using namespace outside;

TEST_F(Journey, ADroppedConnectionAndALoginAgainKeepFavouritesEventsAndDeals)
{
    ASSERT_TRUE(StartFromDemoLink());

    // The first tile's product goes into the favourites block (right click, 加入自选板块).
    std::optional<Rect> tile;
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        const CensusWindow* tiles = c.Find(kTileBoard);
        if (tiles) tile = tiles->rect;
        return tiles != nullptr;
    }));
    const auto names = census.TextsIn({tile->x, tile->y, tile->w, 24});
    ASSERT_FALSE(names.empty()) << census.Dump();
    const std::string product = names.front().text;
    RightClickAt(names.front().rect);
    ASSERT_TRUE(ChoosePopup("加入自选板块"));
    ASSERT_TRUE(ClickText("自选板块", kBlockBar));
    ASSERT_TRUE(WaitText(product, kTileBoard)) << census.Dump();
    const size_t favourites = census.TextsEqual(product, kTileBoard).size();

    // A deal of today: a market order through the ticket.
    screen.Key("F4");
    ASSERT_TRUE(WaitWindow(kOrderTicket));
    const CensusWindow* ok = census.Control(kTicketSend);
    ASSERT_TRUE(ok);
    ClickAt(ok->rect);
    ASSERT_TRUE(WaitText("市价单已成交", kOrderTicket));
    const std::string dealId = dealer->Value("SELECT MAX(id) FROM deals");
    ASSERT_FALSE(dealId.empty());
    ClickAt(census.Control(kTicketToPositions)->rect);
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return StatusBarEvent(c).find("#" + dealId) != std::string::npos; }))
        << census.Dump();
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return PanelTab(c, "当日成交") == "当日成交(1)"; }));
    // The events list names the deal by its number, once.
    ASSERT_TRUE(ClickText("实时信息", kPositionsPanel));
    EXPECT_TRUE(WaitUntil([&](const Census& c) { return EventLinesNaming(c, dealId) == 1; }))
        << "the events list names deal #" << dealId << " " << EventLinesNaming(census, dealId) << " times";

    // The dealer goes away: the program says so in its login window.
    dealer->Kill();
    ASSERT_TRUE(WaitUntil([](const Census& c) {
        return c.Find(kLoginWindow) && !c.TextsContaining("连接已断开", kLoginWindow).empty();
    })) << census.Dump();
    SavePicture("connection-lost");

    // It comes back; the person logs in again in the same program.
    ASSERT_TRUE(dealer->StartAgain()) << dealer->Stderr();
    ASSERT_TRUE(LogIn(kDemoAccount, kDemoPassword));
    ASSERT_TRUE(WaitMainFrame()) << census.Dump();

    ASSERT_TRUE(ClickText("自选板块", kBlockBar));
    EXPECT_TRUE(WaitUntil([&](const Census& c) { return c.TextsEqual(product, kTileBoard).size() == favourites; }))
        << "the favourites block lost " << product << ": " << census.Dump();
    EXPECT_TRUE(WaitUntil([&](const Census& c) { return PanelTab(c, "当日成交") == "当日成交(1)"; }))
        << PanelTab(census, "当日成交");
    // The deal came before this login: it is today's business, not news. The
    // events list, shown again, names its number in no line, and the status
    // bar's newest event is not it.
    ASSERT_TRUE(ClickText("实时信息", kPositionsPanel));
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return EventLinesNaming(c, dealId) >= 0; }));
    EXPECT_EQ(EventLinesNaming(census, dealId), 0) << "deal #" << dealId << " came back as news: " << census.Dump();
    EXPECT_EQ(StatusBarEvent(census).find("#" + dealId), std::string::npos)
        << "the status bar tells deal #" << dealId << " again: " << StatusBarEvent(census);
    SavePicture("events-after-the-login");
}
