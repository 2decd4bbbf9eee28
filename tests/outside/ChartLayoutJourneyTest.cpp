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

// The two system pages taken in turn: the vertical page's chart is a new
// chart with no record of its own, so it starts from the settings the last
// changed chart wrote, and the horizontal page set its weekly chart last:
// the vertical page comes back as 周线, not as the 日线 it first showed.
TEST_F(ChartLayoutJourney, TheVerticalPageAfterTheHorizontalStartsFromTheWeeklyChartSetLast)
{
    ASSERT_TRUE(StartFirstTime());
    ASSERT_TRUE(WaitCharts(1));
    auto firstPeriod = [](const Census& c) {
        std::vector<CensusWindow> charts = PageViewsOf(c, kChartView);
        std::sort(charts.begin(), charts.end(), [](const CensusWindow& a, const CensusWindow& b) {
            return std::pair(a.rect.y, a.rect.x) < std::pair(b.rect.y, b.rect.x);
        });
        return charts.empty() ? std::string() : ChartTitle(c, charts.front(), kTitlePeriod);
    };
    ASSERT_EQ(firstPeriod(census), "日线") << census.Dump();
    ASSERT_TRUE(ChooseMenu({"图表(C)", "系统页面（横）"}));
    ASSERT_TRUE(WaitCharts(4));
    SavePicture("horizontal");
    ASSERT_TRUE(ChooseMenu({"图表(C)", "系统页面（竖）"}));
    ASSERT_TRUE(WaitCharts(1));
    SavePicture("vertical-again");
    EXPECT_TRUE(WaitUntil([&](const Census& c) { return firstPeriod(c) == "周线"; }))
        << "the vertical page's chart shows '" << firstPeriod(census) << "'";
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
