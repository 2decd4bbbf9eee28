// Pane heights, bar slots, value and pixel in every scale, range rounding,
// grids and the date helpers.
#include "KLineTestUtil.h"

#include "marketdata/MarketFormat.h"

#include <cfloat>

using namespace klinetest;

namespace {

// A chart without a host: only its model.
class ModelTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CKLineWnd::ClearLastLayoutBlob();
        chart.m_pSource = &source;
        chart.OnCreate(nullptr, 768, 400);
    }
    // One visible bar window over bars with the given extremes.
    void SetWindow(float low, float high, float open = 0)
    {
        chart.m_bData = TRUE;
        chart.m_bars.buffer = MakeBars(4);
        chart.m_bars.buffer[0].open = open != 0 ? open : low;
        chart.m_bars.nWindowStart = 0;
        chart.m_bars.nWindowCount = 4;
        chart.m_bars.fLow = low;
        chart.m_bars.fHigh = high;
    }
    testsupport::TempAppFolder folder;
    FakeSource source;
    CKLineWnd chart;
};

} // namespace

TEST_F(ModelTest, PaneHeightsTakeTheirShareOfWhatIsLeftAndKeepTheMinimum)
{
    struct Case
    {
        int height;
        int visible; // panes 0 .. visible-1
        std::vector<int> heights;
    };
    const Case cases[] = {
        // 100 - 16 - 4 = 80: main trunc(80 * 3 / 6.2) = 38, the rest their minimum.
        {100, 5, {38, 34, 34, 34, 34}},
        // 400 - 16 - 1 = 383: main trunc(383 * 3 / 3.8) = 302, sub 383 - 302 - 15.
        {400, 2, {302, 66}},
        // One pane takes everything but the margin and the strip.
        {300, 1, {269}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        for (int i = 0; i < 5; ++i) {
            chart.Pane(i).nVisible = i < c.visible;
            chart.Pane(i).dWeight = i == 0 ? 3.0 : 0.8;
        }
        chart.OnSize(768, c.height);
        for (int i = 0; i < c.visible; ++i) EXPECT_EQ(chart.Pane(i).nHeight, c.heights[size_t(i)]) << i;
        EXPECT_EQ(chart.m_nStripTop, chart.Pane(0).nHeight + 1);
        if (c.visible > 1) {
            // The first splitter sits under the strip; each sub-pane starts below its splitter.
            EXPECT_EQ(chart.Pane(1).nSplitterTop, chart.Pane(0).nHeight + 15);
            EXPECT_EQ(chart.GetPaneTop(1), chart.Pane(1).nSplitterTop + 1);
        }
    }
    // Weights of zero (a damaged layout) still give finite minimum heights.
    for (int i = 0; i < 5; ++i) chart.Pane(i).dWeight = 0;
    chart.OnSize(768, 300);
    for (int i = 0; i < 5; ++i) EXPECT_GE(chart.Pane(i).nHeight, 34);
}

TEST_F(ModelTest, BarSlotsAndIndexesFollowTheAxisSide)
{
    EXPECT_EQ(chart.GetBarSlotCount(), (768 - 61 + 2) / 7); // 101
    chart.m_bars.nWindowStart = 40;
    EXPECT_EQ(chart.IndexToX(40), 0);
    EXPECT_EQ(chart.IndexToX(43), 21);
    EXPECT_EQ(chart.XToIndex(20), 42);
    chart.m_bAxisRight = false;
    chart.m_bAxisLabelsOnSide = false;
    // The division truncates towards zero left of the plot as well.
    for (int x = 55; x <= 60; ++x) EXPECT_EQ(chart.XToIndex(x), 40) << x;
    EXPECT_EQ(chart.XToIndex(3), 32);
    EXPECT_EQ(chart.IndexToX(40), 61);
    chart.OnSize(30, 400);
    EXPECT_EQ(chart.GetBarSlotCount(), 1);
}

TEST_F(ModelTest, ValueAndPixelInEveryScale)
{
    chart.OnSize(768, 400);
    SetWindow(50, 150, 100);
    struct Case
    {
        const char* name;
        int type;
        int reverse;
        float low, high; // prices at the pane's minimum and maximum
    };
    const Case cases[] = {
        {"linear", 0, 0, 50, 150},
        {"percent", 1, 0, 50, 150},
        {"logarithmic", 2, 0, 50, 150},
        {"linear reversed", 0, 1, 50, 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        chart.CoordinateType = c.type;
        chart.CoordinateReverse = c.reverse;
        tagKLinePane& p = chart.Pane(0);
        p.dMin = chart.PriceToScale(c.low, FALSE, -1);
        p.dMax = chart.PriceToScale(c.high, FALSE, -1);
        const double PT = chart.GetPanePlotTop(0), PB = chart.GetPanePlotBottom(0) - 1;
        const double yLow = chart.ScaleToY(float(p.dMin), 0), yHigh = chart.ScaleToY(float(p.dMax), 0);
        // (The scaled values pass as floats.)
        EXPECT_NEAR(yLow, c.reverse ? PT : PB, 1e-3);
        EXPECT_NEAR(yHigh, c.reverse ? PB : PT, 1e-3);
        for (float price : {60.0f, 99.5f, 140.0f}) {
            const double y = chart.ScaleToY(float(chart.PriceToScale(price, FALSE, -1)), 0);
            EXPECT_GT(y, std::min(PT, PB) - 1e-9);
            EXPECT_NEAR(chart.YToPrice(y, 0), price, 1e-3 * price);
        }
    }
    // Percent against the first visible bar's open of 100.
    chart.CoordinateType = 1;
    EXPECT_FLOAT_EQ(float(chart.PriceToScale(110, FALSE, -1)), 10.0f);
    EXPECT_DOUBLE_EQ(chart.PriceToScale(110, TRUE, -1), 110);
    // The raw flag and sub-panes keep values as they are; an unknown type maps to 0.
    chart.CoordinateType = 7;
    EXPECT_EQ(chart.PriceToScale(110, FALSE, -1), 0);
}

TEST_F(ModelTest, ScalesStayFiniteOnFlatRangesLowPanesAndNonPositivePrices)
{
    SetWindow(100, 100);
    tagKLinePane& p = chart.Pane(0);
    p.dMin = p.dMax = 100;
    const double PT = chart.GetPanePlotTop(0), PB = chart.GetPanePlotBottom(0) - 1;
    EXPECT_EQ(chart.ScaleToY(100, 0), PB);
    EXPECT_EQ(chart.ScaleToY(250, 0), PB);
    chart.CoordinateReverse = 1;
    EXPECT_EQ(chart.ScaleToY(100, 0), PT);
    chart.CoordinateReverse = 0;
    // Logarithms of zero and negative prices, percent against a zero open.
    chart.CoordinateType = 2;
    for (float v : {0.0f, -5.0f, FLT_MIN}) EXPECT_TRUE(std::isfinite(chart.PriceToScale(v, FALSE, -1))) << v;
    chart.m_bars.buffer[0].open = 0;
    chart.CoordinateType = 1;
    EXPECT_TRUE(std::isfinite(chart.PriceToScale(5, FALSE, -1)));
    // A zero low in the logarithmic scale gives a finite range and grid.
    chart.CoordinateType = 2;
    chart.m_bars.fLow = 0;
    chart.m_bars.fHigh = 120;
    chart.ComputePaneRange(0);
    EXPECT_TRUE(std::isfinite(p.dMin) && std::isfinite(p.dMax) && std::isfinite(p.dGridStep));
    // A pane lower than its plot margins: no grid row, no division by its height.
    chart.CoordinateType = 0;
    p.nHeight = 20;
    chart.ComputePaneRange(0);
    EXPECT_EQ(p.nGridRows, 0);
    EXPECT_TRUE(std::isfinite(chart.ScaleToPrice(5, 0)));
    EXPECT_TRUE(std::isfinite(chart.YToPrice(5, 0)));
    // A flat window: no grid either.
    p.nHeight = 300;
    chart.m_bars.fLow = chart.m_bars.fHigh = 100;
    chart.ComputePaneRange(0);
    EXPECT_EQ(p.dMin, 100);
    EXPECT_EQ(p.dMax, 100);
    EXPECT_EQ(p.nGridRows, 0);
}

TEST_F(ModelTest, RangesGrowOutwardToWholeUnitsAndTheGridFollows)
{
    struct Case
    {
        float low, high;
        int digits;
        double min, max;
    };
    const Case cases[] = {
        {1.23449f, 1.23511f, 4, 1.2344, 1.2352},
        {1.2349996f, 1.23511f, 4, 1.2350, 1.2352}, // within a hundredth of a unit
        {-2.5f, 7.25f, 0, -3, 8},
        {100, 100, 2, 100, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.low);
        SetWindow(c.low, c.high);
        chart.m_nDigits = c.digits;
        chart.ComputePaneRange(0);
        EXPECT_NEAR(chart.Pane(0).dMin, c.min, 1e-12);
        EXPECT_NEAR(chart.Pane(0).dMax, c.max, 1e-12);
    }
    // A 150-pixel main pane has (150 - 31) / 30 = 3 grid rows, stored as 4.
    SetWindow(0, 90);
    chart.m_nDigits = 0;
    chart.Pane(0).nHeight = 150;
    chart.ComputePaneRange(0);
    EXPECT_EQ(chart.Pane(0).nGridRows, 4);
    EXPECT_DOUBLE_EQ(chart.Pane(0).dGridStep, 30);
    EXPECT_DOUBLE_EQ(chart.Pane(0).dGridFirst, 0);
}

TEST_F(ModelTest, SubPaneRangesComeFromTheIndicatorOrTheVolume)
{
    SetWindow(50, 60);
    chart.Pane(1).nVisible = 1;
    chart.m_nDigits = 2;
    auto& ind = *chart.m_subIndicators[0];
    ind.strName = u"VOL";
    ind.ClearLines();
    chart.m_bars.fMaxVolume = 1234.5f;
    chart.ComputePaneRange(1);
    EXPECT_EQ(chart.Pane(1).dMin, 0);
    EXPECT_GE(chart.Pane(1).dMax, 1234.5);
    EXPECT_LT(chart.Pane(1).dMax, 1236);
    // A computed indicator with a stick line reaches down to 0.
    ind.strName = u"MYIND";
    ind.result.lineCount = 1;
    ind.result.rangeFlag = 1;
    ind.result.rangeMin = 2.5;
    ind.result.rangeMax = 7.5;
    ind.result.lines[0].style = 6;
    chart.ComputePaneRange(1);
    EXPECT_EQ(chart.Pane(1).dMin, 0);
    EXPECT_NEAR(chart.Pane(1).dMax, 7.5, 1e-9);
}

TEST(KLineDates, SameWeekSnapAndPeriodOrder)
{
    auto parts = [](int y, int m, int d) {
        tagDateTimeParts p{};
        std::tm t{};
        t.tm_year = y - 1900;
        t.tm_mon = m - 1;
        t.tm_mday = d;
        t.tm_hour = 12;
        const time_t s = timegm(&t);
        gmtime_r(&s, &t);
        p.nYear = y;
        p.nMonth = m;
        p.nDay = d;
        p.nDayOfYear = t.tm_yday;
        p.nWeekday = t.tm_wday;
        return p;
    };
    struct Case
    {
        tagDateTimeParts a, b;
        bool same;
    };
    const Case cases[] = {
        {parts(2025, 12, 31), parts(2026, 1, 2), true}, // Wednesday and Friday
        {parts(2027, 12, 31), parts(2028, 1, 3), false}, // Friday and Monday
        {parts(2024, 3, 4), parts(2024, 3, 8), true}, // Monday and Friday
        {parts(2024, 3, 8), parts(2024, 3, 11), false}, // Friday and Monday
        {parts(2024, 3, 4), parts(2026, 3, 4), false},
    };
    for (const Case& c : cases) EXPECT_EQ(IsSameWeek(c.a, c.b), c.same) << c.a.nYear << "-" << c.a.nMonth;

    EXPECT_EQ(SnapFloatToInt(2.995f), 3);
    EXPECT_EQ(SnapFloatToInt(-2.995f), -3);
    EXPECT_EQ(SnapFloatToInt(2.5f), 2);
    EXPECT_EQ(SnapFloatToInt(-2.5f), -2);

    // One period slot mapping for the chart and the formula records; a code
    // outside the list reads the same slot everywhere.
    const int codes[] = {35, 36, 1, 2, 3, 4, 37, 38, 5, 6, 7, 16, 17, 15, 8};
    for (int i = 0; i < 15; ++i) {
        EXPECT_EQ(KLinePeriodIndex(codes[i]), i);
        EXPECT_EQ(KLinePeriodIndex(codes[i]), FormulaPeriodSlot(codes[i]));
    }
    EXPECT_EQ(KLinePeriodIndex(999), FormulaPeriodSlot(999));
    EXPECT_EQ(KLineSecondsPerBar(KP_MONTH, 0), 2419200u);
    EXPECT_EQ(KLineSecondsPerBar(KP_NMIN, 7), 420u);
    EXPECT_TRUE(IsDailyKLinePeriod(KP_NDAY));
    EXPECT_FALSE(IsDailyKLinePeriod(KP_HOUR4));
}
