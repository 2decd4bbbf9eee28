// A dropped connection as a person meets it: the dealer goes away, the
// program says so in its login window, the dealer comes back and the person
// logs in again in the same program. Nothing the person had is lost or
// doubled: the favourites block keeps its product, the day's trade events are
// the same ones with their own times, and the deal is listed once.
#include "driver/Journey.h"
#include "driver/Readings.h"

#include <string>

using namespace outside;

TEST_F(Journey, ADroppedConnectionAndALoginAgainKeepFavouritesEventsAndDeals)
{
    ASSERT_TRUE(Launch({kDemoUrlLogin}));
    ASSERT_TRUE(AnswerFirstUse(true));
    ASSERT_TRUE(WaitMainFrame());

    // The first tile's product goes into the favourites block (right click, 加入自选板块).
    std::optional<Rect> tile;
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        const CensusWindow* tiles = c.Find("CTradeVirtualWnd");
        if (tiles) tile = tiles->rect;
        return tiles != nullptr;
    }));
    const auto names = census.TextsIn({tile->x, tile->y, tile->w, 24});
    ASSERT_FALSE(names.empty()) << census.Dump();
    const std::string product = names.front().text;
    RightClickAt(names.front().rect);
    ASSERT_TRUE(ChoosePopup("加入自选板块"));
    ASSERT_TRUE(ClickText("自选板块", "CPageWnd"));
    ASSERT_TRUE(WaitText(product, "CTradeVirtualWnd")) << census.Dump();
    const size_t favourites = census.TextsEqual(product, "CTradeVirtualWnd").size();

    // A deal of today: a market order through the ticket.
    screen.Key("F4");
    ASSERT_TRUE(WaitWindow("CDlgOdd"));
    const CensusWindow* ok = census.Control(*census.Find("CDlgOdd"), 1362);
    ASSERT_TRUE(ok);
    ClickAt(ok->rect);
    ASSERT_TRUE(WaitText("市价单已成交", "CDlgOdd"));
    const std::string dealId = dealer->Value("SELECT MAX(id) FROM deals");
    ASSERT_FALSE(dealId.empty());
    ClickAt(census.Control(*census.Find("CDlgOdd"), 1363)->rect);
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        return StatusBarEvent(c).find("#" + dealId) != std::string::npos;
    })) << census.Dump();
    const std::string event = StatusBarEvent(census);
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return PanelTab(c, "当日成交") == "当日成交(1)"; }));

    // The dealer goes away: the program says so in its login window.
    dealer->Kill();
    ASSERT_TRUE(WaitUntil([](const Census& c) {
        return c.Find("CDlgLogin") && !c.TextsContaining("连接已断开", "CDlgLogin").empty();
    })) << census.Dump();
    SavePicture("connection-lost");

    // It comes back; the person logs in again in the same program.
    ASSERT_TRUE(dealer->StartAgain()) << dealer->Stderr();
    ASSERT_TRUE(LogIn("demo01", "Demo#2024"));
    ASSERT_TRUE(WaitMainFrame()) << census.Dump();

    ASSERT_TRUE(ClickText("自选板块", "CPageWnd"));
    EXPECT_TRUE(WaitUntil([&](const Census& c) {
        return c.TextsEqual(product, "CTradeVirtualWnd").size() == favourites;
    })) << "the favourites block lost " << product << ": " << census.Dump();
    EXPECT_TRUE(WaitUntil([&](const Census& c) { return PanelTab(c, "当日成交") == "当日成交(1)"; }))
        << PanelTab(census, "当日成交");
    // The newest event is one of before, at its own time, not the deal again as made at the login.
    const std::string after = StatusBarEvent(census);
    EXPECT_TRUE(after.empty() || after.substr(0, 19) <= event.substr(0, 19))
        << "before the drop: " << event << "; after the login: " << after;
}
