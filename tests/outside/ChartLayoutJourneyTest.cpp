// One, two or four charts chosen in the system settings leave that many
// charts on the page, also once the page's first chart gave its pane to a
// quote window.
#include "driver/PageSteps.h"

using namespace outside;

class ChartLayoutJourney : public PageJourney
{
protected:
    // The toolbar's settings, the chart layout's box, confirmed.
    bool ChooseLayout(const ControlName& box)
    {
        if (!ClickText("设置", kToolBar)) return false;
        if (!WaitWindow(kSystemSettings)) return false;
        const CensusWindow dialog = *census.Find(kSystemSettings);
        const CensusWindow* choice = census.Control(dialog, box);
        if (!choice) return false;
        ClickAt(choice->rect);
        const CensusWindow* ok = nullptr;
        for (const CensusWindow& w : census.Windows())
            if (w.ctrl == kSettingsOk.id && w.cls == kPictureButton && census.Within(w, dialog)) ok = &w;
        if (!ok) return false;
        ClickAt(ok->rect);
        return WaitGone(kSystemSettings);
    }
};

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
        ASSERT_TRUE(ChooseLayout(box)) << census.Dump();
        EXPECT_TRUE(WaitCharts(count)) << "the layout of " << count << " charts left "
                                       << PageViewsOf(census, kChartView).size();
        SavePicture("charts-" + std::to_string(count));
        // Each chart shows a product.
        for (const CensusWindow& chart : PageViewsOf(census, kChartView))
            EXPECT_FALSE(ChartTitle(census, chart, kTitleProduct).empty());
    }
}
