// The chart titles' drop-downs in four charts with English labels: a narrow
// title shows each of its buttons whole or not at all, never a label cut by
// the chart's edge ("Indic").
#include "driver/PageSteps.h"

using namespace outside;

using ChartTitleJourney = PageJourney;

TEST_F(ChartTitleJourney, FourChartsInEnglishShowNoCutTitleButton)
{
    ASSERT_TRUE(StartFirstTime());
    ASSERT_TRUE(ChooseChartLayout(kFourCharts));
    ASSERT_TRUE(WaitCharts(4));
    // The first chart in the tick mode, whose title lays its buttons out its own way.
    ClickInto(PageViewsOf(census, kChartView).front());
    ASSERT_TRUE(ChooseMenu({"图表(C)", "分笔图\t0+ENTER"}));
    ASSERT_TRUE(ChooseMenu({"系统(S)", "语言", "English"}));

    const ControlName buttons[] = {kTitleProduct, kTitlePeriod, kTitleBarStyle, kTitleIndicator, kTitlePriceLine};
    std::string cut;
    int shown = 0;
    const bool whole = WaitUntil([&](const Census& c) {
        const std::vector<CensusWindow> charts = PageViewsOf(c, kChartView);
        if (charts.size() != 4 || ChartTitle(c, charts.front(), kTitlePeriod) != "Tick") return false;
        cut.clear();
        shown = 0;
        for (const CensusWindow& chart : charts)
            for (const ControlName& name : buttons) {
                const CensusWindow* b = c.Control(chart, name);
                if (!b) continue;
                ++shown;
                if (b->rect.Right() > chart.rect.Right())
                    cut += " '" + b->text + "' " + Box(b->rect) + " in " + Box(chart.rect);
            }
        return cut.empty();
    });
    SavePicture("four-charts-english");
    EXPECT_TRUE(whole) << "cut by their chart's edge:" << cut;
    // Every chart keeps at least its product and period buttons.
    EXPECT_GE(shown, 8);
}
