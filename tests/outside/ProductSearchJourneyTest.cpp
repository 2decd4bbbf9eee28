// Finding a product with the keyboard wizard on a chart: the pinyin initials
// of its Chinese name, or digits of its code, list it, and Enter shows it.
#include "driver/PageSteps.h"

using namespace outside;

TEST_F(PageJourney, PinyinInitialsOrDigitsOfTheCodeFindTheProductForTheChart)
{
    ASSERT_TRUE(StartFirstTime());
    ASSERT_TRUE(WaitCharts(1)) << census.Dump();
    const CensusWindow chart = PageViewsOf(census, kChartView).front();

    // 人民币白银 (XAGCNH) by its initials R-M-B-B-Y, then 伦敦金 (XAUUSD) by
    // L-D-J (the wizard's line shows what is typed in capitals), then
    // 日经225指数 (JP225) by the digits of its code: each in turn replaces the
    // chart's product.
    const std::pair<const char*, const char*> searches[] = {
        {"RMBBY", "人民币白银"}, {"LDJ", "伦敦金"}, {"225", "日经225指数"}};
    for (const auto& [keys, name] : searches) {
        SCOPED_TRACE(keys);
        EXPECT_TRUE(TypeProduct(chart, keys, name)) << census.Dump();
    }
}
JOURNEY_UNDER_WINDOW_MANAGER(PageJourney, PinyinInitialsOrDigitsOfTheCodeFindTheProductForTheChart);
