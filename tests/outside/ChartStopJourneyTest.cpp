// A stop-loss moved on the chart as a person moves it: the chart's trade lines
// switched on from its menu, a position bought through the ticket, its stop set
// from the positions list, then the stop's line picked up with a click, carried
// down the chart and put down with a second click. The stop dialog opens with
// the price where it was put down; once confirmed the dealer holds that stop,
// and after a restart the list shows it.
#include "driver/OrderSteps.h"
#include "driver/Readings.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>

using namespace outside;

namespace {

// The chart's price scale as its axis shows it: the figures right of the main
// pane, each drawn at the height of its price.
struct PriceScale
{
    double pxPerUnit = 0; // rows per price unit (the price grows upwards)
    double topPrice = 0;
    int topY = 0;
    int Y(double price) const { return int(std::lround(topY + (topPrice - price) * pxPerUnit)); }
    double Price(int y) const { return topPrice - (y - topY) / pxPerUnit; }
};

bool IsPrice(const std::string& s)
{
    if (s.find('.') == std::string::npos) return false;
    char* end = nullptr;
    std::strtod(s.c_str(), &end);
    return end && *end == '\0' && end != s.c_str();
}

} // namespace

class ChartStop : public OrderJourney
{
protected:
    // The main pane's axis figures: the column right of the plot holding most
    // price figures, above the lower pane's title.
    std::optional<PriceScale> Scale(const Census& c, const Rect& host)
    {
        const auto lower = c.TextsContaining("MACD(", kChart);
        const int bottom = lower.empty() ? host.Bottom() : lower.front().rect.y;
        std::map<int, int> columns;
        for (const CensusText& t : c.TextsIn(host))
            if (IsPrice(t.text) && t.rect.y < bottom) ++columns[t.rect.x];
        int axisX = -1, most = 0;
        for (const auto& [x, n] : columns)
            if (n > most || (n == most && x > axisX)) axisX = x, most = n;
        if (most < 3) return std::nullopt;
        const CensusText* high = nullptr;
        const CensusText* low = nullptr;
        for (const CensusText& t : c.Texts())
            if (t.rect.x == axisX && IsPrice(t.text) && host.Contains(t.rect.x, t.rect.y) && t.rect.y < bottom) {
                if (!high || t.rect.y < high->rect.y) high = &t;
                if (!low || t.rect.y > low->rect.y) low = &t;
            }
        const double hp = std::stod(high->text), lp = std::stod(low->text);
        if (low->rect.y - high->rect.y < 50 || hp <= lp) return std::nullopt;
        PriceScale s;
        s.pxPerUnit = (low->rect.CenterY() - high->rect.CenterY()) / (hp - lp);
        s.topPrice = hp;
        s.topY = high->rect.CenterY();
        return s;
    }
};

TEST_F(ChartStop, AStopLinePickedUpAndPutDownOnTheChartMovesTheDealersStop)
{
    ASSERT_TRUE(StartFromDemoLink());

    // ---- the chart's trade lines, from its own menu ----
    const auto host = WaitWindow(kChart);
    ASSERT_TRUE(host) << census.Dump();
    const CensusWindow* productButton = census.Control(*host, kTitleProduct);
    ASSERT_TRUE(productButton) << census.Dump();
    const std::string product = productButton->text;
    RightClickAt(Rect{host->rect.x + host->rect.w / 2, host->rect.y + host->rect.h / 3, 1, 1});
    ASSERT_TRUE(ChoosePopup("交易线")) << census.Dump();
    ASSERT_TRUE(WaitGone(kDrawnMenu));

    // ---- a position of the chart's product: the ticket offers it ----
    ASSERT_TRUE(BuyWithF4(product)) << census.Dump();
    const std::string posId = dealer->Value("SELECT id FROM positions WHERE status = 1");
    ASSERT_FALSE(posId.empty());
    ASSERT_TRUE(PositionRow(product)) << "the chart's product " << product
                                      << " is not the position's: " << census.Dump();

    // ---- its first stop, from the list, halfway down the chart below the price ----
    std::optional<PriceScale> scale;
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return (scale = Scale(c, host->rect)).has_value(); }))
        << census.Dump();
    const double open = std::stod(dealer->Value("SELECT price FROM positions WHERE id = " + posId));
    const int openY = scale->Y(open);
    // The lowest rows of the main pane, clear of its time axis.
    const auto lower = census.TextsContaining("MACD(", kChart);
    ASSERT_FALSE(lower.empty()) << census.Dump();
    const int paneBottom = lower.front().rect.y - 30;
    ASSERT_GT(paneBottom - openY, 80) << "the price stands too low on the chart to move a stop under it";
    const int firstY = openY + (paneBottom - openY) / 3;
    const int dropY = openY + 2 * (paneBottom - openY) / 3;
    char firstText[32];
    std::snprintf(firstText, sizeof(firstText), "%.2f", scale->Price(firstY));
    ASSERT_TRUE(OpenStopDialog(product));
    ASSERT_TRUE(SendStopLoss(firstText, true));
    ASSERT_TRUE(WaitText("止损止盈设置成功", kStopDialog)) << census.Dump();
    ASSERT_NEAR(std::stod(dealer->Value("SELECT sl FROM positions WHERE id = " + posId)), std::stod(firstText), 1e-6);
    ASSERT_TRUE(CloseStopDialog());
    std::optional<CensusWindow> box;

    // ---- the stop's line, found by its hint under the mouse ----
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return (scale = Scale(c, host->rect)).has_value(); }));
    const int x = host->rect.x + host->rect.w / 2;
    const int lineY = scale->Y(std::stod(firstText));
    bool armed = false;
    // Each place is asked in turn; only none of them failing counts.
    for (int dy : {0, 1, -1, 2, -2}) {
        const Question asking;
        screen.MoveTo(x, lineY + dy + 3);
        screen.MoveTo(x, lineY + dy);
        armed = WaitUntil(
            [&](const Census& c) {
                for (const CensusWindow& w : c.Windows())
                    if (w.cls == "QTipLabel" && w.text.find("单击拾取此线") != std::string::npos) return true;
                return false;
            },
            5000);
        if (armed) break;
    }
    ASSERT_TRUE(armed) << "no hint over the stop line at row " << lineY << ": " << census.Dump();

    // ---- picked up with a click, carried down, put down with a click ----
    screen.Click(x, lineY);
    for (int y = lineY; y < dropY; y += 6) screen.MoveTo(x, y);
    screen.MoveTo(x, dropY);
    screen.Click(x, dropY);
    ASSERT_TRUE(WaitWindow(kStopDialog)) << "putting the line down opened no stop dialog";
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        return (box = FirstBox(c, kStopDialog)).has_value() && IsPrice(box->text);
    })) << census.Dump();
    const double dropped = std::stod(box->text);
    // The price of the row where it was put down, as the axis tells it now.
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return (scale = Scale(c, host->rect)).has_value(); }));
    EXPECT_NEAR(dropped, scale->Price(dropY), 3 / scale->pxPerUnit)
        << "dropped at row " << dropY << ", the dialog offers " << box->text;
    EXPECT_LT(dropped, std::stod(firstText));
    ASSERT_TRUE(ClickControl(kStopSend));
    ASSERT_TRUE(WaitText("止损止盈设置成功", kStopDialog)) << census.Dump();
    EXPECT_NEAR(std::stod(dealer->Value("SELECT sl FROM positions WHERE id = " + posId)), dropped, 1e-6);
    ASSERT_TRUE(ClickControl(kStopClose));
    ASSERT_TRUE(WaitGone(kStopDialog));

    // ---- a restart: the list shows the stop the dealer holds ----
    ASSERT_TRUE(QuitThroughMenu());
    ASSERT_TRUE(StartFromDemoLink(false));
    EXPECT_TRUE(WaitText(box->text, kPanelGrid))
        << "the positions list does not show the stop " << box->text << ": " << census.Dump();
}

JOURNEY_UNDER_WINDOW_MANAGER(ChartStop, AStopLinePickedUpAndPutDownOnTheChartMovesTheDealersStop);
