// A person trading on the day the dealer closes one product for a holiday:
// gold bought in the morning, then the desk's holiday for gold reaches the
// program; a second gold order is refused with the holiday's own words, and
// nothing opens, while euro against dollar still trades. A holiday does not
// change a product's trading week: the contract of euro against yen, closed
// next and opened from its tile, still lists whole days of trading hours, and
// its holiday margin; its tile still offers the trade, which the dealer refuses.
#include "driver/OrderSteps.h"

#include <algorithm>
#include <cstdio>
#include <string>

using namespace outside;

namespace {

// The minutes of a day's trading hours as the contract lists them
// ("周一:00:00-08:00. 08:00-24:00. ").
int TradingMinutes(const std::string& day)
{
    const size_t colon = day.find(':');
    if (colon == std::string::npos) return -1;
    int minutes = 0;
    for (size_t at = colon + 1; at < day.size();) {
        int h0 = 0, m0 = 0, h1 = 0, m1 = 0, used = 0;
        if (std::sscanf(day.c_str() + at, " %d:%d-%d:%d.%n", &h0, &m0, &h1, &m1, &used) != 4 || used == 0) break;
        minutes += h1 * 60 + m1 - (h0 * 60 + m0);
        at += static_cast<size_t>(used);
    }
    return minutes;
}

} // namespace

class HolidayOfOneProduct : public OrderJourney
{};

TEST_F(HolidayOfOneProduct, ItsOrdersAreRefusedWithTheHolidaysWordsWhileAnotherProductTrades)
{
    ASSERT_TRUE(StartFromDemoLink());
    const std::string gold = "伦敦金";
    ASSERT_TRUE(BuyProductThroughTicket(gold)) << census.Dump();
    ASSERT_EQ(OpenPositionCount(), "1");

    ASSERT_TRUE(dealer->Desk("/demo/holiday?symbols=XAUUSD"));
    ASSERT_FALSE(TicketLotsFor(gold).empty()) << census.Dump();
    ASSERT_TRUE(ClickControl(kTicketSend));
    // The dealer's reason, with its code after it.
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return !c.TextsContaining("节假日休市", kOrderTicket).empty(); }))
        << census.Dump();
    EXPECT_EQ(OpenPositionCount(), "1");
    ASSERT_TRUE(CloseTicket());

    ASSERT_TRUE(BuyProductThroughTicket("欧元美元")) << census.Dump();
    EXPECT_EQ(OpenPositionCount(), "2");

    // The desk closes euro against yen too, the board's first tile; its
    // contract from the tile's menu.
    const std::string yen = "欧元日元";
    ASSERT_TRUE(dealer->Desk("/demo/holiday?symbols=EURJPY"));
    const auto host = WaitWindow(kTileBoard);
    ASSERT_TRUE(host);
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return !c.TextsEqual(yen, kTileBoard).empty(); })) << census.Dump();
    RightClickAt(census.TextsEqual(yen, kTileBoard).front().rect);
    ASSERT_TRUE(ClickText("合约规格")) << census.Dump();
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        const CensusWindow* d = c.Find(kContractDialog);
        return d && c.TextIn(d->rect, "交易时间") &&
            std::any_of(c.Windows().begin(), c.Windows().end(),
                        [&](const CensusWindow& w) { return w.text == yen && c.Within(w, *d); });
    })) << census.Dump();
    // The dealer trades it round the clock every day; the holiday is a
    // record of its own and takes no day out of the week (in the display
    // time zone a day's hours may come in two pieces).
    // Every day the dialog shows without scrolling.
    int days = 0;
    for (const char* day : {"周日:", "周一:", "周二:", "周三:", "周四:", "周五:", "周六:"})
        for (const CensusText& row : census.TextsContaining(day, kContractDialog)) {
            EXPECT_EQ(TradingMinutes(row.text), 24 * 60) << row.text;
            ++days;
        }
    EXPECT_GE(days, 4) << census.Dump();
    EXPECT_FALSE(census.TextsContaining("假日保证金", kContractDialog).empty()) << census.Dump();
    ASSERT_TRUE(ClickButton("确定"));
    ASSERT_TRUE(WaitGone(kContractDialog));

    // Nor does it take the trade off its tile (the dealer is the one to
    // refuse): the tile's buy side opens the ticket for it, and the order is
    // refused with the holiday's words.
    std::optional<CensusText> buy;
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        for (const CensusText& t : c.TextsEqual("买入价", kTileBoard))
            if (!buy || t.rect.y < buy->rect.y) buy = t;
        return buy.has_value();
    })) << census.Dump();
    ClickAt(buy->rect);
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return TicketProduct(c) == yen; })) << census.Dump();
    ASSERT_TRUE(ClickControl(kTicketSend));
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return !c.TextsContaining("节假日休市", kOrderTicket).empty(); }))
        << census.Dump();
    EXPECT_EQ(OpenPositionCount(), "2");
    ASSERT_TRUE(CloseTicket());
}

JOURNEY_UNDER_WINDOW_MANAGER(HolidayOfOneProduct, ItsOrdersAreRefusedWithTheHolidaysWordsWhileAnotherProductTrades);
