// A trading day as a person has it: a market order through the ticket, a
// stop-loss set from the positions list, the position closed through the
// close dialog, a pending order placed and cancelled, and the account's
// figures checked against the dealer's books; then a restart, after which the
// day's deals and the balance are shown as the dealer holds them.
#include "driver/OrderSteps.h"
#include "driver/Readings.h"

#include <cmath>
#include <cstdio>
#include <string>

using namespace outside;

class TradingDay : public OrderJourney
{};

TEST_F(TradingDay, OrderStopCloseAndPendingOrderAgreeWithTheDealerAcrossARestart)
{
    ASSERT_TRUE(StartFromDemoLink());

    // ---- a market order through the ticket ----
    std::string product;
    const std::string posId = BuyThroughTicket(product);
    ASSERT_FALSE(posId.empty()) << census.Dump();
    ASSERT_EQ(dealer->Value("SELECT COUNT(*) FROM positions WHERE status = 1"), "1");
    const std::string symbol = dealer->Value("SELECT symbol FROM positions WHERE status = 1");
    ASSERT_TRUE(PositionRow(product)) << "the position is not listed: " << census.Dump();

    // ---- a stop-loss from the list: right click, 止损止盈 ----
    ASSERT_TRUE(OpenStopDialog(product));
    const double open = std::stod(dealer->Value("SELECT price FROM positions WHERE id = " + posId));
    const double stop = std::floor(open * 0.95);
    char stopText[32];
    std::snprintf(stopText, sizeof(stopText), "%.3f", stop);
    ASSERT_TRUE(SendStopLoss(stopText, true));
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return !c.TextsContaining("止损止盈设置成功", kStopDialog).empty(); }))
        << census.Dump();
    EXPECT_NEAR(std::stod(dealer->Value("SELECT sl FROM positions WHERE id = " + posId)), stop, 1e-6);
    ASSERT_TRUE(CloseStopDialog());

    // ---- the position closed through the close dialog (double click) ----
    DoubleClickAt(*PositionRow(product));
    ASSERT_TRUE(WaitWindow(kCloseDialog));
    ASSERT_TRUE(ClickControl(kCloseSend));
    ASSERT_TRUE(WaitText("平仓成功", kCloseDialog)) << census.Dump();
    EXPECT_EQ(dealer->Value("SELECT COUNT(*) FROM positions WHERE status = 1 AND id = " + posId), "0");
    EXPECT_EQ(dealer->Value("SELECT COUNT(*) FROM deals WHERE posid = " + posId), "2");
    ASSERT_TRUE(ClickControl(kCloseDone));
    ASSERT_TRUE(WaitGone(kCloseDialog));

    // The panel's balance is the dealer's, and the day lists count the deals.
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        return ValueRightOf(c, "余额", kPositionsPanel) == Money(DealerBalance()) &&
            PanelTab(c, "当日成交") == "当日成交(2)" && PanelTab(c, "当日平仓") == "当日平仓(1)";
    })) << "balance "
        << ValueRightOf(census, "余额", kPositionsPanel) << " against the dealer's " << Money(DealerBalance())
        << ", tabs " << PanelTab(census, "当日成交") << " " << PanelTab(census, "当日平仓");

    // ---- a pending order placed and cancelled ----
    const double ask = std::stod(dealer->Value("SELECT price FROM deals ORDER BY id LIMIT 1"));
    char limitText[32];
    std::snprintf(limitText, sizeof(limitText), "%.3f", std::floor(ask * 0.9));
    std::string offered;
    ASSERT_TRUE(PlaceBuyLimitAt(limitText, offered)) << census.Dump();
    EXPECT_EQ(offered, product);
    ASSERT_EQ(dealer->Value("SELECT COUNT(*) FROM orders WHERE symbol = '" + symbol + "'"), "1");
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return PanelTab(c, "挂单") == "挂单(1)"; }));
    ASSERT_TRUE(CancelPendingOrder(product)) << census.Dump();

    // The day's two deals are news of this session: the events list names
    // each once.
    const auto deals = dealer->Query("SELECT id FROM deals");
    ASSERT_EQ(deals.size(), 2u);
    ASSERT_TRUE(ClickText("实时信息", kPositionsPanel));
    for (const auto& deal : deals)
        EXPECT_TRUE(WaitUntil([&](const Census& c) { return EventLinesNaming(c, deal[0]) == 1; }))
            << "the events list names deal #" << deal[0] << " " << EventLinesNaming(census, deal[0]) << " times";

    // ---- a restart: what came back is what the dealer holds ----
    const std::string balance = Money(DealerBalance());
    ASSERT_TRUE(QuitThroughMenu());
    ASSERT_TRUE(StartFromDemoLink(false));
    EXPECT_TRUE(WaitUntil([&](const Census& c) {
        return ValueRightOf(c, "余额", kPositionsPanel) == balance && PanelTab(c, "当日成交") == "当日成交(2)" &&
            PanelTab(c, "当日平仓") == "当日平仓(1)" && PanelTab(c, "持仓") == "持仓";
    })) << "balance "
        << ValueRightOf(census, "余额", kPositionsPanel) << " against " << balance << ", tabs "
        << PanelTab(census, "当日成交") << " " << PanelTab(census, "当日平仓") << " " << PanelTab(census, "持仓");
    // No trade happened since: the day's deals are the day's business, and
    // no line of the events list names one of them as news.
    ASSERT_TRUE(ClickText("实时信息", kPositionsPanel));
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return EventLinesNaming(c, "0") >= 0; }));
    ASSERT_EQ(dealer->Query("SELECT id FROM deals"), deals);
    for (const auto& deal : deals)
        EXPECT_EQ(EventLinesNaming(census, deal[0]), 0) << "deal #" << deal[0] << " came back as news";
    SavePicture("events-after-the-restart");
}
