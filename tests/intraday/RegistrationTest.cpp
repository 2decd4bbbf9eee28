// The chart page's time-sharing and tick modes get the real charts once the
// intraday library has registered them.
#include "intraday/FenShiWnd.h"
#include "intraday/TickWnd.h"

#include <gtest/gtest.h>

TEST(IntradayRegistration, BothKindsAreTheRealCharts)
{
    RegisterIntradayChartKind<CFenShiWnd>();
    RegisterIntradayChartKind<CTickWnd>();
    const auto fenshi = NewIntradayChart(INTRADAY_FENSHI);
    EXPECT_NE(dynamic_cast<CFenShiWnd*>(fenshi.get()), nullptr);
    const auto tick = NewIntradayChart(INTRADAY_TICK);
    ASSERT_NE(tick, nullptr);
    EXPECT_NE(dynamic_cast<CTickWnd*>(tick.get()), nullptr);
    EXPECT_EQ(tick->GetKind(), INTRADAY_TICK);
    RegisterIntradayChart(INTRADAY_FENSHI, nullptr);
    RegisterIntradayChart(INTRADAY_TICK, nullptr);
}
