// A person trading on the day the dealer closes one product for a holiday:
// gold bought in the morning, then the desk's holiday for gold reaches the
// program; a second gold order is refused with the holiday's own words, and
// nothing opens, while euro against dollar still trades.
#include "driver/OrderSteps.h"

#include <string>

using namespace outside;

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
}
