// One, two or four charts chosen in the system settings leave that many
// charts on the page, also once the page's first chart gave its pane to a
// quote window.
#include "driver/PageSteps.h"

#include <algorithm>

using namespace outside;

using ChartLayoutJourney = PageJourney;

TEST_F(ChartLayoutJourney, ChoosingALayoutAfterTheFirstChartWasReplacedLeavesThatManyCharts)
{
    ASSERT_TRUE(StartFirstTime());
    ASSERT_TRUE(WaitCharts(1));
    // The page's one chart gives its pane to a quote window.
    ClickInto(PageViewsOf(census, kChartView).front());
    ASSERT_TRUE(ChooseMenu({"图表(C)", "报价窗口"}));
    ASSERT_TRUE(WaitCharts(0));

    const std::pair<ControlName, size_t> layouts[] = {
        {kTwoCharts, 2}, {kFourCharts, 4}, {kOneChart, 1}, {kTwoCharts, 2}};
    for (const auto& [box, count] : layouts) {
        ASSERT_TRUE(ChooseChartLayout(box)) << census.Dump();
        EXPECT_TRUE(WaitCharts(count)) << "the layout of " << count << " charts left "
                                       << PageViewsOf(census, kChartView).size();
        SavePicture("charts-" + std::to_string(count));
        // Each chart shows a product.
        for (const CensusWindow& chart : PageViewsOf(census, kChartView))
            EXPECT_FALSE(ChartTitle(census, chart, kTitleProduct).empty());
    }
}

// The two system pages taken in turn: the first chart of the vertical page
// comes back with the period it had, whatever the horizontal page's charts
// showed in between.
// Disabled: it walks a fault still open. The vertical page's chart has no
// layout of its own and starts from the last layout any chart wrote, here
// the horizontal page's week chart, so it comes back as 周线.
TEST_F(ChartLayoutJourney, DISABLED_TheSystemPagesTakenInTurnLeaveTheFirstChartsPeriod)
{
    ASSERT_TRUE(StartFirstTime());
    ASSERT_TRUE(WaitCharts(1));
    auto firstPeriod = [&] {
        std::vector<CensusWindow> charts = PageViewsOf(census, kChartView);
        std::sort(charts.begin(), charts.end(), [](const CensusWindow& a, const CensusWindow& b) {
            return std::pair(a.rect.y, a.rect.x) < std::pair(b.rect.y, b.rect.x);
        });
        return charts.empty() ? std::string() : ChartTitle(census, charts.front(), kTitlePeriod);
    };
    const std::string before = firstPeriod();
    ASSERT_FALSE(before.empty()) << census.Dump();
    ASSERT_TRUE(ChooseMenu({"图表(C)", "系统页面（横）"}));
    ASSERT_TRUE(WaitCharts(4));
    SavePicture("horizontal");
    ASSERT_TRUE(ChooseMenu({"图表(C)", "系统页面（竖）"}));
    ASSERT_TRUE(WaitCharts(1));
    SavePicture("vertical-again");
    EXPECT_EQ(firstPeriod(), before);
}

// A new window along the right edge of a four-chart page takes three tenths
// of the room beside the quote board and the trade-detail column (which keep
// their widths): each chart keeps about seven tenths of its width.
TEST_F(ChartLayoutJourney, ANewWindowOnTheRightLeavesTheChartsTheirShare)
{
    ASSERT_TRUE(StartFirstTime());
    ASSERT_TRUE(WaitCharts(1));
    ASSERT_TRUE(ChooseChartLayout(kFourCharts)) << census.Dump();
    ASSERT_TRUE(WaitCharts(4));
    auto narrowest = [](const Census& c) {
        int w = 1 << 30;
        for (const CensusWindow& chart : PageViewsOf(c, kChartView)) w = std::min(w, chart.rect.w);
        return w;
    };
    const int before = narrowest(census);
    ASSERT_TRUE(ChooseMenu({"图表(C)", "新建窗口", "右(R)"})) << census.Dump();
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return narrowest(c) < before; })) << census.Dump();
    SavePicture("new-window-right");
    EXPECT_GE(narrowest(census), before * 6 / 10)
        << "a chart squeezed from " << before << " px to " << narrowest(census);
}
