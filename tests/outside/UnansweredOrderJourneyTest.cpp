// A person trading with a company that holds orders back and a dealer whose
// answers come late or not at all: the company's order delay keeps a market
// order in the ticket's 提交中 progress before it leaves; an order whose
// answer does not come ends, after its minute, in the ticket's time-out page,
// and closing that page fetches the lists again, so that the position the
// dealer did open shows (once, when the late answer follows); a stop-loss
// whose answer comes after the minute ends in the stop dialog's time-out
// page, which the late answer then replaces with its success page.
#include "driver/OrderSteps.h"
#include "driver/Readings.h"

#include <cmath>
#include <cstdio>
#include <ctime>
#include <string>

using namespace outside;

class UnansweredOrder : public OrderJourney
{
protected:
    // Waits for a painted text of the window that holds the words ("提交中"
    // is followed by its moving dots).
    bool WaitWords(const std::string& words, const std::string& cls, int timeoutMs = kWaitMs)
    {
        return WaitUntil([&](const Census& c) { return !c.TextsContaining(words, cls).empty(); }, timeoutMs);
    }
    // Waits for the time-out page of the window: its heading and the advice
    // to look at the lists, after the minute the window waits for an answer.
    bool TimeoutPage(const std::string& cls)
    {
        return WaitWords("下单超时", cls, kLongWaitMs) && WaitWords("订单可能已经成交", cls) &&
            WaitWords("列表将自动重新获取", cls);
    }
};

TEST_F(UnansweredOrder, ADelayedOrderWaitsAndUnansweredOnesEndInTheirTimeOutPages)
{
    // The company makes its clients' orders wait five seconds before they leave.
    ASSERT_TRUE(dealer->Desk("/demo/orderDelay?seconds=5"));
    ASSERT_TRUE(StartFromDemoLink());

    // ---- a market order held by the order delay ----
    ASSERT_TRUE(ChooseMenu({"交易(T)", "新建订单"}));
    ASSERT_TRUE(WaitWindow(kOrderTicket));
    const std::string product = TicketProduct(census);
    ASSERT_FALSE(product.empty());
    const int64_t submitted = static_cast<int64_t>(std::time(nullptr));
    ASSERT_TRUE(ClickControl(kTicketSend));
    // While the delay runs the ticket shows its progress.
    ASSERT_TRUE(WaitWords("提交中", kOrderTicket)) << census.Dump();
    ASSERT_TRUE(WaitText("市价单已成交", kOrderTicket)) << census.Dump();
    const std::string posId = dealer->Value("SELECT id FROM positions WHERE status = 1 ORDER BY id DESC LIMIT 1");
    ASSERT_FALSE(posId.empty());
    // The order reached the dealer no sooner than the delay after the click.
    EXPECT_GE(std::stoll(dealer->Value("SELECT time FROM positions WHERE id = " + posId)), submitted + 5);
    ASSERT_TRUE(ClickControl(kTicketToPositions));
    ASSERT_TRUE(WaitGone(kOrderTicket));
    ASSERT_TRUE(PositionRow(product));
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return PanelTab(c, "持仓") == "持仓(1)"; }))
        << PanelTab(census, "持仓");

    // ---- a market order the dealer carries out without a word back ----
    ASSERT_TRUE(dealer->Desk("/demo/holdAnswers?requests=1"));
    ASSERT_TRUE(ChooseMenu({"交易(T)", "新建订单"}));
    ASSERT_TRUE(WaitWindow(kOrderTicket));
    ASSERT_TRUE(ClickControl(kTicketSend));
    ASSERT_TRUE(WaitUntil([&](const Census&) { return OpenPositionCount() == "2"; })) << "the dealer opened nothing";
    ASSERT_TRUE(TimeoutPage(kOrderTicket)) << census.Dump();
    // The program has not heard of the second position yet.
    EXPECT_EQ(PanelTab(census, "持仓"), "持仓(1)");
    // Its one button closes the page, and the lists come again with it.
    ASSERT_TRUE(ClickControl(kTicketTimeoutClose));
    ASSERT_TRUE(WaitGone(kOrderTicket));
    EXPECT_TRUE(WaitUntil([&](const Census& c) { return PanelTab(c, "持仓") == "持仓(2)"; }))
        << "after the time-out the positions tab says " << PanelTab(census, "持仓");

    // The order's answer and its pushes come late now, after the lists: its
    // position must not be listed twice (checked once the stop-loss's late
    // answer, sent after them, has arrived).
    ASSERT_TRUE(dealer->Desk("/demo/releaseAnswers"));

    // ---- a stop-loss the dealer sets without a word back, then answers late ----
    ASSERT_TRUE(dealer->Desk("/demo/holdAnswers?requests=1"));
    ASSERT_TRUE(OpenStopDialog(product));
    const double open = std::stod(dealer->Value("SELECT price FROM positions WHERE id = " + posId));
    char stopText[32];
    std::snprintf(stopText, sizeof(stopText), "%.3f", std::floor(open * 0.95));
    const std::string stopsBefore = dealer->Value("SELECT COUNT(*) FROM positions WHERE sl > 0");
    ASSERT_TRUE(SendStopLoss(stopText, true));
    ASSERT_TRUE(TimeoutPage(kStopDialog)) << census.Dump();
    // The page's heading stands 110 pixels in, like its other pages'
    // headings, near the top; the advice starts at the left column below it.
    {
        const CensusWindow* d = census.Find(kStopDialog);
        ASSERT_TRUE(d);
        const Rect heading = census.TextsContaining("下单超时", kStopDialog).at(0).rect;
        const Rect advice = census.TextsContaining("订单可能已经成交", kStopDialog).at(0).rect;
        EXPECT_NEAR(heading.x - d->rect.x, 180, 3) << census.Dump();
        EXPECT_LT(heading.y - d->rect.y, 45);
        EXPECT_NEAR(advice.x - d->rect.x, 30, 3);
        EXPECT_GT(advice.y, heading.Bottom() - 2);
    }
    EXPECT_EQ(dealer->Value("SELECT COUNT(*) FROM positions WHERE sl > 0"), std::to_string(std::stoi(stopsBefore) + 1))
        << "the dealer did not set the stop";
    // The answer that comes after the minute replaces the time-out page.
    ASSERT_TRUE(dealer->Desk("/demo/releaseAnswers"));
    ASSERT_TRUE(WaitWords("止损止盈设置成功", kStopDialog)) << census.Dump();
    EXPECT_EQ(PanelTab(census, "持仓"), "持仓(2)");
    ASSERT_TRUE(CloseStopDialog());
}

TEST_F(UnansweredOrder, ALateAnswerOnTheTimeOutPageShowsTheOrderOnceAndSendsNothingMore)
{
    ASSERT_TRUE(StartFromDemoLink());
    ASSERT_TRUE(dealer->Desk("/demo/holdAnswers?requests=1"));
    ASSERT_TRUE(ChooseMenu({"交易(T)", "新建订单"}));
    ASSERT_TRUE(WaitWindow(kOrderTicket));
    std::string product = TicketProduct(census);
    ASSERT_FALSE(product.empty());
    ASSERT_TRUE(ClickControl(kTicketSend));
    ASSERT_TRUE(WaitUntil([&](const Census&) { return OpenPositionCount() == "1"; })) << "the dealer opened nothing";
    ASSERT_TRUE(TimeoutPage(kOrderTicket)) << census.Dump();
    EXPECT_NE(PanelTab(census, "持仓"), "持仓(1)");

    // The answer comes while the person still reads the time-out page: the
    // page gives way to the order's own, and the position is listed once.
    ASSERT_TRUE(dealer->Desk("/demo/releaseAnswers"));
    ASSERT_TRUE(WaitText("市价单已成交", kOrderTicket)) << census.Dump();
    EXPECT_TRUE(census.TextsContaining("下单超时", kOrderTicket).empty()) << census.Dump();
    EXPECT_TRUE(census.TextsContaining("订单可能已经成交", kOrderTicket).empty()) << census.Dump();
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return PanelTab(c, "持仓") == "持仓(1)"; }))
        << PanelTab(census, "持仓");
    ASSERT_TRUE(PositionRow(product));

    // The page's buttons are the accepted order's: 继续下单 brings the form
    // back and sends nothing; the ticket closes without a word to the dealer.
    ASSERT_TRUE(WaitText("继续下单", kOrderTicket)) << census.Dump();
    ASSERT_TRUE(ClickControl(kTicketContinue));
    ASSERT_TRUE(WaitUntil([](const Census& c) { return TicketBox(c, "手数").has_value(); })) << census.Dump();
    ASSERT_TRUE(CloseTicket());
    // The next order the person does send is the dealer's second position:
    // nothing left between the two.
    std::string next;
    ASSERT_FALSE(BuyThroughTicket(next).empty()) << census.Dump();
    EXPECT_EQ(dealer->Value("SELECT COUNT(*) FROM positions"), "2");
    EXPECT_TRUE(WaitUntil([&](const Census& c) { return PanelTab(c, "持仓") == "持仓(2)"; }))
        << PanelTab(census, "持仓");
}

JOURNEY_UNDER_WINDOW_MANAGER(UnansweredOrder, ALateAnswerOnTheTimeOutPageShowsTheOrderOnceAndSendsNothingMore);
