// The gateway's checks of a market order's accepted deviation and of a
// read-only account.
#include "dealer/Accounts.h"
#include "dealer/OrderChecks.h"

#include <gtest/gtest.h>

using namespace tradeproto;
using dealer::CheckPriceDeviation;

TEST(OrderChecks, AMarketOrderIsFilledOnlyWithinItsDeviation)
{
    struct Case
    {
        uint8_t dr;
        double price;
        uint16_t range;
        uint8_t expected;
    } cases[] = {
        {1, 2350.50, 5, kRetOk}, // at the ask
        {1, 2350.45, 5, kRetOk}, // exactly 5 points
        {1, 2350.44, 5, kRetPriceChanged}, // 6 points
        {2, 2350.05, 5, kRetOk}, // a sell against the bid
        {2, 2350.50, 5, kRetPriceChanged},
        {1, 100.00, 0, kRetOk}, // no deviation given: the market price
        {1, 0.0, 5, kRetOk}, // no price given
    };
    for (const Case& c : cases) {
        Order o;
        o.dr = c.dr;
        o.price = c.price;
        o.range = c.range;
        EXPECT_EQ(CheckPriceDeviation(o, 2350.00, 2350.50, 2), c.expected) << c.price << " range " << c.range;
    }
}

TEST(OrderChecks, AReadOnlyAccountMayNotTrade)
{
    dealer::TradeAccount a;
    EXPECT_EQ(dealer::CheckAccountMayTrade(a), kRetOk);
    a.readOnly = true;
    EXPECT_EQ(dealer::CheckAccountMayTrade(a), kRetNoRights);
    // The configuration's flag reaches the account.
    dealer::Accounts accounts;
    Json::Value list(Json::arrayValue);
    Json::Value g(Json::objectValue);
    g["name"] = "guest";
    g["salt"] = "5e1d0c3b9a7f24e8c16b0d93aa4f7e21";
    g["hash"] = "e64d2f03d25254ad5b332be9ef4a182b07c6133defffc66722e67f527c70d21b";
    g["userId"] = 1900;
    g["accountId"] = 59000;
    g["readOnly"] = true;
    list.append(g);
    std::string error;
    ASSERT_TRUE(accounts.Load(list, error)) << error;
    ASSERT_TRUE(accounts.Find("guest"));
    EXPECT_TRUE(accounts.Find("guest")->readOnly);
    EXPECT_TRUE(accounts.CheckPassword("guest", "Guest#2024"));
}
