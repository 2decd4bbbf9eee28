// The gateway's checks of a market order's accepted deviation and of a
// read-only account.
#include "dealer/Accounts.h"
#include "dealer/OrderChecks.h"

#include <gtest/gtest.h>

using namespace tradeproto;
using dealer::CheckPriceDeviation;

namespace {

// A configured account whose password is "Guest#2024".
Json::Value GuestAccount()
{
    Json::Value a(Json::objectValue);
    a["name"] = "guest";
    a["salt"] = "5e1d0c3b9a7f24e8c16b0d93aa4f7e21";
    a["hash"] = "e64d2f03d25254ad5b332be9ef4a182b07c6133defffc66722e67f527c70d21b";
    a["userId"] = 1900;
    a["accountId"] = 59000;
    return a;
}

} // namespace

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
    Json::Value g = GuestAccount();
    g["readOnly"] = true;
    list.append(g);
    std::string error;
    ASSERT_TRUE(accounts.Load(list, error)) << error;
    ASSERT_TRUE(accounts.Find("guest"));
    EXPECT_TRUE(accounts.Find("guest")->readOnly);
    EXPECT_TRUE(accounts.CheckPassword("guest", "Guest#2024"));
}

// A configured account whose optional values are of another type is refused
// with its place in the list; read as that type, the values ended the dealer.
TEST(OrderChecks, AccountValuesOfAnotherTypeAreRefused)
{
    const auto account = [] {
        Json::Value a = GuestAccount();
        a["group"] = Json::Value(Json::objectValue);
        return a;
    };
    const struct
    {
        const char* key;
        bool inGroup;
        Json::Value value;
    } cases[] = {
        {"balance", false, "10000"},
        {"enabled", false, Json::Value(Json::arrayValue)},
        {"readOnly", false, "yes"},
        {"id", true, -1},
        {"id", true, Json::Value(Json::UInt64(1) << 40)},
        {"name", true, Json::Value(Json::objectValue)},
        {"currency", true, 840},
    };
    for (const auto& c : cases) {
        Json::Value a = account();
        (c.inGroup ? a["group"] : a)[c.key] = c.value;
        Json::Value list(Json::arrayValue);
        list.append(account());
        list[0]["name"] = "first";
        list.append(a);
        dealer::Accounts accounts;
        std::string error;
        bool loaded = true;
        EXPECT_NO_THROW(loaded = accounts.Load(list, error)) << c.key;
        EXPECT_FALSE(loaded) << c.key;
        EXPECT_EQ(error.rfind("accounts[1]: ", 0), 0u) << error;
    }
    // The same values of their own types load.
    Json::Value a = account();
    a["balance"] = 250.5;
    a["enabled"] = false;
    a["group"]["id"] = 7;
    a["group"]["currency"] = "EUR";
    Json::Value list(Json::arrayValue);
    list.append(a);
    dealer::Accounts accounts;
    std::string error;
    ASSERT_TRUE(accounts.Load(list, error)) << error;
    EXPECT_EQ(accounts.Find("guest")->balance, 250.5);
    EXPECT_FALSE(accounts.Find("guest")->enabled);
    EXPECT_EQ(accounts.Find("guest")->groupId, 7u);
    EXPECT_EQ(accounts.Find("guest")->currency, "EUR");
}
