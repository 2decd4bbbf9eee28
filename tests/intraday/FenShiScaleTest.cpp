// The time-sharing chart's horizontal layout (slots across lunch breaks and
// overnight sessions, several days), its value scales and the conversions
// between minutes, values and pixels.
#include "FenShiTestUtil.h"

#include <cmath>

using namespace fenshitest;

namespace {

// Puts made-up minute prices into a chart, lays them out and compares the resulting step, ranges
// and pixels with values worked out by hand. The order matters: SetDay fills the days, then Layout
// gathers their highs and lows, computes the step, builds the point list and sets the pane ranges.
// A change to a pane's visibility after that needs RecalcLayout before positions are read. Most
// expectations rest on an 800 pixel wide chart with an axis column of 66 on each side, which
// leaves 668 for the slots.
const std::vector<tagTradingSpan> kLunchBreak = {{8, 0, 11, 30}, {13, 30, 15, 0}};
// Hours past 24 run into the next day: 23:00 to 46:00 ends at 22:00 the day after, 1380 minutes
// later.
const std::vector<tagTradingSpan> kOvernight = {{23, 0, 46, 0}};

class Scales : public ChartFixture
{};

} // namespace

TEST_F(Scales, SlotsCoverTheSessionsOfTheNewestDayAndThePointsOfTheOlderOnes)
{
    Start(800, 500);
    struct Case
    {
        std::vector<tagTradingSpan> spans;
        int days;
        int slots;
    };
    // One slot for the open plus one for each trading minute; the lunch break takes none. The
    // newest day gets its whole session although it has only 40 points. With three days that makes
    // 501 slots, a step of 668 / 501 = 1.333 pixels.
    const Case cases[] = {
        {kLunchBreak, 1, 1 + 210 + 90},
        {kOvernight, 1, 1 + 1380},
        {kLunchBreak, 3, 1 + 300 + 120 + 80}, // the older days: as many slots as points
    };
    for (const Case& c : cases) {
        SetDay(0, kDay, 3.0f, Wander(40));
        SetDay(1, kDay - 86400, 3.0f, Wander(120));
        SetDay(2, kDay - 2 * 86400, 3.0f, Wander(80));
        Layout(c.days, 3.0f, c.spans);
        EXPECT_NEAR(chart.m_dMinuteStep, (800.0 - 132) / c.slots, 1e-9) << c.slots;
        // Older days first in the point list, then the newest.
        EXPECT_EQ(chart.m_points.size(), size_t(40 + (c.days == 3 ? 200 : 0)));
        // Compares addresses: the list points into the series instead of holding copies, and
        // starts with the oldest day shown.
        EXPECT_EQ(chart.m_points.front(), &chart.m_pSeries->days[c.days - 1].points[0]);
    }
    // Narrower than the two axis columns: no step, every point on x = 66.
    chart.m_nWidth = 120;
    // 120 - 132 is negative, so the step has to become 0, and XToIndex must then answer 0 instead
    // of dividing by it.
    chart.CalcMinuteStep();
    EXPECT_EQ(chart.m_dMinuteStep, 0);
    EXPECT_EQ(chart.XToIndex(500), 0);
}

TEST_F(Scales, MinutesMapToPixelsAndBackAcrossTheLunchBreak)
{
    Start(800, 500);
    SetDay(0, kDay, 3.0f, Wander(300));
    Layout(1, 3.0f, kLunchBreak);
    const double step = chart.m_dMinuteStep;
    struct Case
    {
        int slot;
        const char* what;
    };
    // The step is 668 / 301 = 2.219, so slot 210 lies at 66 + 466.05 = 532.05. Slot 300 has no
    // point, as the day holds only 300 of them, yet it still maps both ways.
    for (const Case& c : {Case{0, "the open"}, {210, "11:30 and 13:30 share a slot"}, {211, "13:31"}, {300, "15:00"}}) {
        const double x = chart.IndexToX(c.slot);
        EXPECT_NEAR(x, 66 + c.slot * step, 1e-9) << c.what;
        EXPECT_EQ(chart.XToIndex(x), c.slot) << c.what;
        EXPECT_EQ(chart.XToIndex(x + step * 0.4), c.slot) << c.what;
    }
    // The average line is the running mean of the shown prices.
    double sum = 0;
    // A plain mean: SetDay varies the volumes from 10 to 16, so a mean weighted by volume would
    // fail here.
    for (size_t k = 0; k < chart.m_points.size(); ++k) {
        sum += chart.m_points[k]->price;
        ASSERT_NEAR(chart.m_points[k]->average, sum / double(k + 1), 1e-4);
    }
}

TEST_F(Scales, ThePricePaneIsSymmetricAroundTheReferenceInFivesOfSteps)
{
    Start(800, 500);
    struct Case
    {
        float reference, high, low;
        double min, max;
        const char* what;
    };
    // A step is 0.01. The larger distance from the reference counts, raised to a multiple of five:
    // 3.07 is 7 steps up and 2.98 only 2 down, so both sides get 10.
    const Case cases[] = {
        {3.0f, 3.07f, 2.98f, 2.90, 3.10, "7 steps raised to 10"},
        {3.0f, 3.10f, 2.95f, 2.90, 3.10, "exactly 10 steps"},
        {3.0f, 3.0f, 3.0f, 2.95, 3.05, "a flat day keeps five steps each side"},
        {0.0f, 3.07f, 2.98f, 2.98, 3.07, "no reference: the day's own range"},
    };
    for (const Case& c : cases) {
        SetDay(0, kDay, c.reference, {c.low, c.high, 3.0f});
        // SetDay starts the high and low from the close, so a reference of 0 would leave a low of
        // 0. Both must be set before Layout, which copies them into the series.
        chart.m_pSeries->days[0].fHigh = c.high;
        chart.m_pSeries->days[0].fLow = c.low;
        Layout(1, c.reference, kLunchBreak);
        EXPECT_NEAR(chart.m_panes[0].dMin, c.min, 1e-6) << c.what;
        EXPECT_NEAR(chart.m_panes[0].dMax, c.max, 1e-6) << c.what;
    }
}

TEST_F(Scales, ValuesMapToPixelsWithinThePlotAndBack)
{
    Start(800, 500);
    SetDay(0, kDay, 3.0f, Wander(100));
    Layout(1, 3.0f, kLunchBreak);
    const tagChartPane& p = chart.m_panes[0];
    EXPECT_NEAR(chart.PriceToY(p.dMax, 0), p.PlotTop(), 1e-9);
    EXPECT_NEAR(chart.PriceToY(p.dMin, 0), p.PlotBottom(), 1e-9);
    EXPECT_NEAR(chart.PriceToY(3.0, 0), (p.PlotTop() + p.PlotBottom()) / 2.0, 1e-9) << "the reference in the middle";
    // 2.93 is below every price of the day, so the two conversions must undo each other beyond the
    // drawn line too.
    for (double v : {2.93, 3.0, 3.04})
        EXPECT_NEAR(chart.YToPrice(chart.PriceToY(v, 0), 0), v, 1e-5);
    // A pane without a range puts every value on its plot bottom.
    chart.m_panes[1].nVisible = 1;
    chart.RecalcLayout();
    chart.m_panes[1].dMin = chart.m_panes[1].dMax = 5;
    // Equal ends would mean dividing by zero, so the value itself no longer matters.
    EXPECT_EQ(chart.PriceToY(123, 1), chart.m_panes[1].PlotBottom());
}

TEST_F(Scales, HitTestsFindThePaneAndItsArea)
{
    Start(800, 500);
    SetDay(0, kDay, 3.0f, Wander(100));
    Layout(1, 3.0f, kLunchBreak);
    chart.m_panes[1].nVisible = 1;
    chart.RecalcLayout();
    const int t1 = chart.GetPaneTop(1);
    struct Case
    {
        int x, y;
        bool hit;
        int pane, area;
    };
    // Area 0 is an axis column, 1 the strip at a pane's top and 2 the plot below it. Columns 65
    // and 734 are borders and belong to no area.
    const Case cases[] = {
        {10, 100, true, 0, 0},       {64, 100, true, 0, 0},       {65, 100, false, 0, 0}, // the border column
        {734, 100, false, 0, 0},     {735, 100, true, 0, 0},      {300, 5, true, 0, 1},
        {300, 100, true, 0, 2},      {300, t1 + 5, true, 1, 1},   {300, t1 + 20, true, 1, 2},
        {300, 499, false, 0, 0},     {-1, 100, false, 0, 0},      {800, 100, false, 0, 0},
    };
    for (const Case& c : cases) {
        int pane = -1, area = -1;
        EXPECT_EQ(chart.HitTestArea(c.x, c.y, pane, area), c.hit) << c.x << "," << c.y;
        // On a miss the pane and area in the table are only fillers and are not compared.
        if (c.hit) {
            EXPECT_EQ(pane, c.pane) << c.x << "," << c.y;
            EXPECT_EQ(area, c.area) << c.x << "," << c.y;
        }
    }
}

TEST_F(Scales, TheNewestDayNeverRunsPastItsSessionSlots)
{
    Start(800, 500);
    // More points than the day has slots: the surplus is not drawn.
    SetDay(0, kDay, 3.0f, Wander(400));
    // The session has 301 slots. Unlimited, point 399 would lie near x = 951, outside the 800
    // pixel chart.
    Layout(1, 3.0f, kLunchBreak);
    EXPECT_EQ(chart.m_points.size(), 301u);
    EXPECT_LE(chart.IndexToX(int(chart.m_points.size()) - 1), 800 - 66);
}
