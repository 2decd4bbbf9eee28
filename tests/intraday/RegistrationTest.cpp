// The chart page's time-sharing mode gets the real chart once the intraday
// library has registered it; the tick kind is not this library's yet.
#include "intraday/FenShiWnd.h"

#include <gtest/gtest.h>

TEST(IntradayRegistration, TheTimeSharingKindIsTheRealChart)
{
    RegisterFenShiChart();
    const auto fenshi = NewIntradayChart(INTRADAY_FENSHI);
    EXPECT_NE(dynamic_cast<CFenShiWnd*>(fenshi.get()), nullptr);
    const auto tick = NewIntradayChart(INTRADAY_TICK);
    ASSERT_NE(tick, nullptr);
    EXPECT_EQ(dynamic_cast<CFenShiWnd*>(tick.get()), nullptr);
    EXPECT_EQ(tick->GetKind(), INTRADAY_TICK);
    RegisterIntradayCharts(nullptr, nullptr);
}
