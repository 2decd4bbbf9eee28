// One, two or four charts chosen in the system settings leave that many
// charts on the page, also once the page's first chart gave its pane to a
// quote window.
#include "driver/PageSteps.h"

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
