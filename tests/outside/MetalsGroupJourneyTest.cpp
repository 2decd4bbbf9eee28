// A person whose account is in a precious-metals group, which trades under
// the products' quote codes (gold is 101 there, not XAUUSD): gold picked on
// the board is offered by the ticket under its own name, bought, booked by
// the dealer for that account, and listed with its price among the positions.
#include "driver/OrderSteps.h"

#include <string>

using namespace outside;

class MetalsGroup : public OrderJourney
{};

TEST_F(MetalsGroup, GoldTradesUnderItsQuoteCodeAndIsListedUnderItsName)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(LogIn("pm01", "Demo#2026"));
    ASSERT_TRUE(AnswerFirstUse(true));
    ASSERT_TRUE(WaitMainFrame());

    const std::string gold = "伦敦金";
    ASSERT_TRUE(BuyProductThroughTicket(gold)) << census.Dump();
    EXPECT_EQ(dealer->Value("SELECT symbol FROM positions WHERE status = 1 AND account_id = 50004"), "XAUUSD");
    ASSERT_TRUE(PositionRow(gold)) << census.Dump();
    std::optional<double> price;
    EXPECT_TRUE(WaitUntil([&](const Census& c) { return (price = PositionCell(c, gold, "当前价")) && *price > 0; }))
        << "the position shows no price";
}
