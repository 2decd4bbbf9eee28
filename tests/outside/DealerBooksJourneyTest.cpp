// The dealer's books as a person reads them in the positions panel: a yen
// product closed at a loss is booked in the account's dollars, the account
// line's margin, equity and floating profit while it is open are the
// dealer's, the panel's balance and closed profit are the dealer's, and the product's summary row
// goes with its last position; the dealer's settlement empties the day lists
// and nothing else; a stop the dealer triggers while the program logs in is
// listed once among the day's deals and closed positions.
#include "driver/Readings.h"
#include "driver/TradeModeSteps.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

using namespace outside;

class DealerBooks : public TradeModeJourney
{
protected:
    static constexpr const char* kEurJpy = "欧元日元";
    static bool SummaryShows(const Census& c, const std::string& product)
    {
        return RowIn(c, true, product).has_value();
    }
    // The summary shows beside the list (its button opens it).
    bool OpenSummary()
    {
        if (PanelGrid(Look(), true)) return true;
        return ClickControl(kSummaryButton) && WaitUntil([](const Census& n) { return PanelGrid(n, true) != nullptr; });
    }
    // The current price the list of open positions shows for the product.
    static std::optional<double> CurrentPrice(const Census& c, const std::string& product)
    {
        return PositionCell(c, product, "当前价");
    }
    // A figure of the panel's account line by its label; none while it shows no number.
    static std::optional<double> Figure(const Census& c, const std::string& label)
    {
        const std::string text = ValueRightOf(c, label, kPositionsPanel);
        char* end = nullptr;
        const double v = std::strtod(text.c_str(), &end);
        if (text.empty() || end != text.c_str() + text.size()) return std::nullopt;
        return v;
    }
    bool MovePrice(const std::string& symbol, double bid) { return dealer->MovePrice(symbol, bid); }
};

TEST_F(DealerBooks, AYenLossIsBookedInDollarsTheSummaryRowGoesAndTheSettlementEmptiesTheDayLists)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_TRUE(BuyProductThroughTicket(kEurJpy)) << census.Dump();
    ASSERT_EQ(dealer->Value("SELECT symbol FROM positions WHERE status = 1"), "EURJPY");
    const std::string posId = dealer->Value("SELECT id FROM positions WHERE status = 1");
    ASSERT_TRUE(OpenSummary()) << census.Dump();
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return SummaryShows(c, kEurJpy); })) << census.Dump();

    // The account line against the dealer's books, the position open. In a
    // look where the line and the list show the same quote, moved a few
    // points from the opening: the margin in use is the dealer's, the equity
    // the dealer's balance with the floating profit, and the floating profit
    // the position's at the price shown, the opening price and the lots
    // being the dealer's (yen, in dollars at 100 to 300 yen).
    const double open = std::stod(dealer->Value("SELECT price FROM positions WHERE id = " + posId));
    const double volume = std::stod(dealer->Value("SELECT volume FROM positions WHERE id = " + posId));
    std::optional<double> floating, equity, price;
    std::optional<double> lastFloating, lastPrice;
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        lastFloating = floating;
        lastPrice = price;
        floating = Figure(c, "浮动盈亏");
        equity = Figure(c, "净值");
        price = CurrentPrice(c, kEurJpy);
        return floating && equity && price && floating == lastFloating && price == lastPrice &&
            std::fabs(*price - open) >= 0.02;
    })) << "the floating profit reads "
        << ValueRightOf(census, "浮动盈亏", kPositionsPanel);
    SavePicture("account-line");
    EXPECT_EQ(ValueRightOf(census, "占用保证金", kPositionsPanel),
              Money(std::stod(dealer->Value("SELECT margin FROM balances LIMIT 1"))));
    EXPECT_NEAR(*equity, DealerBalance() + *floating, 0.011)
        << "the equity is not the dealer's balance with the floating profit " << *floating;
    const double yenNow = (*price - open) * 100000 * volume;
    EXPECT_EQ(*floating < 0, yenNow < 0) << "floating " << *floating << " at " << *price << ", opened at " << open;
    EXPECT_GE(std::fabs(*floating), std::fabs(yenNow) / 300 - 0.01) << "yen " << yenNow;
    EXPECT_LE(std::fabs(*floating), std::fabs(yenNow) / 100 + 0.01) << "yen " << yenNow;

    // The yen falls by half a percent.
    ASSERT_TRUE(MovePrice("EURJPY", open * 0.995));
    // The position is closed through the close window.
    const auto row = PositionRow(kEurJpy);
    ASSERT_TRUE(row) << census.Dump();
    DoubleClickAt(*row);
    ASSERT_TRUE(ClickControl(kCloseSend));
    ASSERT_TRUE(WaitText("平仓成功", kCloseDialog)) << census.Dump();
    ASSERT_TRUE(ClickControl(kCloseDone));
    ASSERT_TRUE(WaitGone(kCloseDialog));
    const auto closing =
        dealer->Query("SELECT profit, price, volume FROM deals WHERE posid = " + posId + " ORDER BY id DESC LIMIT 1");
    ASSERT_EQ(closing.size(), 1u);
    const double loss = std::stod(closing[0][0]);
    const double yen = (std::stod(closing[0][1]) - open) * 100000 * std::stod(closing[0][2]);
    ASSERT_LT(loss, 0);
    // The yen lost at the dollar's yen price (about 155), never the yen amount itself.
    EXPECT_GT(loss, yen / 100) << "yen " << yen;
    EXPECT_LT(loss, yen / 300) << "yen " << yen;

    const std::string balance = Money(DealerBalance());
    EXPECT_TRUE(WaitUntil([&](const Census& c) {
        return ValueRightOf(c, "余额", kPositionsPanel) == balance && PanelTab(c, "当日平仓") == "当日平仓(1)" &&
            !SummaryShows(c, kEurJpy);
    })) << "balance "
        << ValueRightOf(census, "余额", kPositionsPanel) << " against the dealer's " << balance
        << ", the summary still naming the product: " << SummaryShows(census, kEurJpy);
    ASSERT_TRUE(ClickText("当日平仓(1)", kPositionsPanel));
    EXPECT_TRUE(WaitText(Money(loss), kPanelGrid)) << "the closed loss is not the dealer's " << Money(loss);
    SavePicture("closed-at-a-loss");

    // The dealer settles the day: the day lists start empty, the balance stays.
    std::string body;
    ASSERT_EQ(dealer->Http("POST", "/demo/settlement", &body), 200);
    ASSERT_NE(body.find("\"success\""), std::string::npos) << body;
    EXPECT_TRUE(WaitUntil([&](const Census& c) {
        return PanelTab(c, "当日成交") == "当日成交" && PanelTab(c, "当日平仓") == "当日平仓" &&
            ValueRightOf(c, "余额", kPositionsPanel) == balance;
    })) << PanelTab(census, "当日成交")
        << " " << PanelTab(census, "当日平仓");
    SavePicture("settled");
    // And after a restart, as the dealer's new day holds no deal.
    ASSERT_TRUE(RestartAndLogIn());
    EXPECT_TRUE(WaitUntil([&](const Census& c) {
        return ValueRightOf(c, "余额", kPositionsPanel) == balance && PanelTab(c, "当日成交") == "当日成交" &&
            PanelTab(c, "当日平仓") == "当日平仓";
    })) << PanelTab(census, "当日成交")
        << " " << PanelTab(census, "当日平仓");
}

TEST_F(DealerBooks, AStopTheDealerTriggersDuringALoginIsListedOnce)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_TRUE(BuyProductThroughTicket(kEurJpy)) << census.Dump();
    const std::string posId = dealer->Value("SELECT id FROM positions WHERE status = 1");
    const double open = std::stod(dealer->Value("SELECT price FROM positions WHERE id = " + posId));

    // A stop-loss a percent under the opening price, from the list's menu.
    ASSERT_TRUE(OpenStopDialog(kEurJpy)) << census.Dump();
    char stop[32];
    std::snprintf(stop, sizeof stop, "%.3f", std::floor(open * 0.99));
    ASSERT_TRUE(SendStopLoss(stop, true));
    ASSERT_TRUE(WaitText("止损止盈设置成功", kStopDialog)) << census.Dump();
    ASSERT_TRUE(CloseStopDialog());

    // The program starts again; while it logs in the yen falls through the stop.
    ASSERT_TRUE(QuitThroughMenu());
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(LogIn(kDemoAccount, kDemoPassword));
    ASSERT_TRUE(MovePrice("EURJPY", std::floor(open * 0.99) - 1.0));
    ASSERT_TRUE(WaitMainFrame());
    ASSERT_TRUE(
        WaitFor([&] { return dealer->Value("SELECT COUNT(*) FROM positions WHERE status = 1") == "0"; }, kWaitMs));
    ASSERT_EQ(dealer->Value("SELECT COUNT(*) FROM deals WHERE posid = " + posId), "2");

    // The opening and the stop are today's deals once each, the stop today's close once.
    EXPECT_TRUE(WaitUntil([&](const Census& c) {
        return PanelTab(c, "当日成交") == "当日成交(2)" && PanelTab(c, "当日平仓") == "当日平仓(1)" &&
            PanelTab(c, "持仓") == "持仓";
    })) << PanelTab(census, "当日成交")
        << " " << PanelTab(census, "当日平仓") << " " << PanelTab(census, "持仓");
    ASSERT_TRUE(ClickText("当日成交(2)", kPositionsPanel));
    for (const auto& deal : dealer->Query("SELECT id FROM deals WHERE posid = " + posId))
        EXPECT_TRUE(WaitUntil([&](const Census& c) { return c.TextsEqual(deal[0], kPanelGrid).size() == 1; }))
            << "deal " << deal[0] << " is listed " << census.TextsEqual(deal[0], kPanelGrid).size() << " times";
    SavePicture("todays-deals");
}
