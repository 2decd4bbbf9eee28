// The analysis tools' derived figures: the levels of the level tools, the
// fans, the cycle columns, the regression band against a least-squares fit
// computed here, and the snail calendar's dates.
#include "drawtools/DrawAnalysis.h"
#include "drawtools/DrawPainter.h"
#include "marketdata/MarketFormat.h"
#include "win/Gdi.h"

#include <QImage>
#include <gtest/gtest.h>

#include <cmath>

namespace {

// A chart that answers the regression fit's question with fixed points
// (kind 1 closes, 2 highs, 3 lows), each list in x order.
class RegressionPointsChart : public IDrawChart
{
public:
    int GetChartKind() const override { return 0; }
    CVirtualWnd* GetWidget() override { return nullptr; }
    CVirtualScreen* GetScreen() override { return nullptr; }
    CRect GetPlotRect(int) const override { return CRect(0, 0, 400, 300); }
    int GetLastX() const override { return 400; }
    int GetFirstPositionX() const override { return 0; }
    int GetLastPositionX() const override { return 400; }
    bool HasPositions() const override { return true; }
    int SnapX(int x) const override { return x; }
    tagDrawAnchor AnchorAt(int, int, int) const override { return {}; }
    bool PointOf(const tagDrawAnchor&, int, int&, int&) const override { return false; }
    float PriceAtY(int y, int) const override { return float(1000 - y); }
    int GetPriceDigits() const override { return 2; }
    double GetXStep() const override { return 8; }
    void GetPointsInRange(int x1, int x2, int nKind, std::vector<CPoint>& list) const override
    {
        // Like the charts: from the position under the first x up to, not
        // including, the one under the second; nothing when they are reversed.
        const std::vector<CPoint>& src = nKind == 1 ? closes : nKind == 2 ? highs : lows;
        for (const CPoint& p : src)
            if (p.x >= x1 && p.x < x2) list.push_back(p);
    }
    COLORREF GetBackgroundColour() const override { return 0; }
    bool TextXorsBackground() const override { return false; }
    void PostToPage(UINT, WPARAM, LPARAM) override {}
    CString GetDrawingFilePath(int) const override { return CString(); }
    bool AnchorTime(const tagDrawAnchor&, int64_t&) const override { return false; }
    int64_t ClampTimeToData(int64_t t) const override { return t; }
    int GetPeriodCode() const override { return 0; }
    int GetTool() const override { return 34; }
    void SetTool(int) override {}
    std::vector<CPoint> closes, highs, lows;
};

class AnalysisToolsFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        painter.m_rcPlot = CRect(0, 0, 400, 300);
        painter.m_pChart = &chart;
    }
    RegressionPointsChart chart;
    CDrawLinePainter painter;
};

struct tagLevelCase
{
    int type, y1, y2;
    std::vector<std::pair<int, const char16_t*>> levels;
    const char* what;
};

} // namespace

TEST(AnalysisLevels, EachLevelToolPlacesAndLabelsItsLevelsFromTheAnchors)
{
    const tagLevelCase cases[] = {
        {8, 100, 200, {{162, u"38.2%"}, {150, u"50%"}, {139, u"61.8%"}, {39, u"161.8%"}, {-61, u"261.8%"}},
         "retracement, begin 100 px above the end: levels above the end (reverse order)"},
        {8, 200, 100, {{138, u"38.2%"}, {150, u"50%"}, {161, u"61.8%"}, {261, u"161.8%"}, {361, u"261.8%"}},
         "retracement, begin below the end"},
        {10, 200, 100, {{125, u"75%"}, {150, u"50%"}, {175, u"25%"}},
         "percentage from a low to a high: 25% a quarter up from the low"},
        {28, 300, 0, {{37, u"87.5%"}, {75, u"75%"}, {99, u"66.7%"}, {112, u"62.5%"}, {150, u"50%"},
                      {187, u"37.5%"}, {200, u"33.3%"}, {225, u"25%"}, {262, u"12.5%"}},
         "complex percentage: the level two thirds of the way is labelled 66.7%"},
        {8, 120, 120, {}, "both anchors on one row: no levels"},
        {0, 100, 200, {}, "a type that is no level tool"},
    };
    for (const tagLevelCase& c : cases) {
        const std::vector<tagDrawLevel> got = GetLevelLines(c.type, c.y1, c.y2);
        ASSERT_EQ(got.size(), c.levels.size()) << c.what;
        // Read in either order: the table lists them as drawn from y1 > y2.
        for (size_t i = 0; i < got.size(); ++i) {
            const size_t j = c.y1 > c.y2 ? i : got.size() - 1 - i;
            EXPECT_EQ(got[i].y, c.levels[j].first) << c.what << " level " << i;
            EXPECT_EQ(got[i].strLabel, CString(c.levels[j].second)) << c.what << " level " << i;
        }
    }
}

TEST_F(AnalysisToolsFixture, FansOpenFromTheLeftAnchorTowardsTheOtherAndEndAtThePlotEdge)
{
    // Speed lines from (100, 200) to (200, 100): three lines, the third the
    // line through both anchors, solid; the others dotted.
    const auto speed = painter.GetFanLines(5, 100, 200, 200, 100);
    ASSERT_EQ(speed.size(), 3u);
    EXPECT_EQ(speed[2].nStyle, PS_SOLID);
    EXPECT_EQ(speed[0].nStyle, PS_DOT);
    for (const auto& l : speed) {
        EXPECT_EQ(l.a.x, 100);
        EXPECT_EQ(l.a.y, 200);
        const bool onEdge = l.b.x == 0 || l.b.x == 400 || l.b.y == 0 || l.b.y == 300;
        EXPECT_TRUE(onEdge) << l.b.x << "," << l.b.y;
    }
    // The solid line passes through the second anchor (slope -1 in pixels).
    EXPECT_NEAR(double(speed[2].b.y - 200) / double(speed[2].b.x - 100), -1.0, 0.02);
    // Drawn right to left the fan is the same.
    const auto reversed = painter.GetFanLines(5, 200, 100, 100, 200);
    ASSERT_EQ(reversed.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(reversed[i].a.x, speed[i].a.x);
        EXPECT_EQ(reversed[i].b.x, speed[i].b.x);
        EXPECT_EQ(reversed[i].b.y, speed[i].b.y);
    }
    // Gann fan: nine lines, the fifth (ratio 1) solid; the ratio-8 line is the steepest.
    const auto gann = painter.GetFanLines(7, 100, 250, 150, 200);
    ASSERT_EQ(gann.size(), 9u);
    for (size_t i = 0; i < gann.size(); ++i) EXPECT_EQ(gann[i].nStyle, i == 4 ? PS_SOLID : PS_DOT) << i;
    EXPECT_LT(gann[8].b.x, gann[0].b.x);
    // Both anchors in one column: nothing.
    EXPECT_TRUE(painter.GetFanLines(7, 100, 250, 100, 200).empty());
    // The first anchor outside the plot: every line crosses the whole plot.
    for (const auto& l : painter.GetFanLines(7, -50, 250, 50, 200)) {
        EXPECT_NE(l.a.x, -50);
        EXPECT_FALSE(l.a.x == l.b.x && l.a.y == l.b.y);
    }
}

TEST(AnalysisCycles, CycleLinesAndFibonacciCyclesFallOnTheirColumns)
{
    const CRect plot(0, 0, 400, 300);
    const std::vector<int> cycle = GetCycleLineColumns(plot, 100, 130);
    EXPECT_EQ(cycle, (std::vector<int>{100, 130, 160, 190, 220, 250, 280, 310, 340, 370}));
    // Drawn from right to left: the same lines (not nothing).
    EXPECT_EQ(GetCycleLineColumns(plot, 130, 100), cycle);
    EXPECT_EQ(GetCycleLineColumns(plot, 100, 100), std::vector<int>{100});
    EXPECT_EQ(GetCycleLineColumns(plot, 395, 396).size(), 5u); // spacing 1: every column up to the edge

    CDrawLinePainter painter;
    std::vector<int> xs, numbers;
    for (const tagFibColumn& c : GetFibCycleColumns(plot, 100, 8, painter.m_nFib)) {
        xs.push_back(c.x);
        numbers.push_back(c.nNumber);
    }
    EXPECT_EQ(xs, (std::vector<int>{100, 108, 116, 124, 140, 164, 204, 268, 372}));
    EXPECT_EQ(numbers, (std::vector<int>{0, 1, 2, 3, 5, 8, 13, 21, 34}));
    // An anchor left of the plot: the lines inside, without the "0" line;
    // right of the plot: nothing; a fractional minute step is kept exact.
    const auto left = GetFibCycleColumns(plot, -20, 8, painter.m_nFib);
    ASSERT_FALSE(left.empty());
    EXPECT_NE(left.front().nNumber, 0);
    EXPECT_EQ(left.front().x, -20 + 8 * 3);
    EXPECT_TRUE(GetFibCycleColumns(plot, 420, 8, painter.m_nFib).empty());
    const auto fine = GetFibCycleColumns(plot, 10, 2.5, painter.m_nFib);
    ASSERT_GE(fine.size(), 8u);
    EXPECT_EQ(fine[7].x, 10 + int(2.5 * 21));
}

TEST_F(AnalysisToolsFixture, TheRegressionBandIsTheLeastSquaresLineWithParallelsThroughTheExtremes)
{
    // Closes around a rising line with noise; highs and lows 5..9 px off.
    const int ys[] = {200, 195, 199, 185, 180, 182, 170, 168, 160, 163};
    for (int i = 0; i < 10; ++i) {
        const int x = 50 + 20 * i;
        chart.closes.push_back({x, ys[i]});
        chart.highs.push_back({x, ys[i] - 5 - (i % 3 == 0 ? 4 : 0)});
        chart.lows.push_back({x, ys[i] + 6 + (i == 7 ? 3 : 0)});
    }
    // The fit computed here, independently: over the closes from x 50 up to
    // but not including 230 (the bar under the right anchor is left out).
    double sx = 0, sy = 0, n = 0;
    for (const CPoint& p : chart.closes)
        if (p.x < 230) sx += p.x, sy += p.y, n += 1;
    double sxy = 0, sxx = 0;
    for (const CPoint& p : chart.closes)
        if (p.x < 230) sxy += (p.x - sx / n) * (p.y - sy / n), sxx += (p.x - sx / n) * (p.x - sx / n);
    const double b = sxy / sxx, a = sy / n - b * sx / n;
    double hi = a, lo = a;
    for (const CPoint& p : chart.highs)
        if (p.x < 230) hi = std::min(hi, p.y - b * p.x);
    for (const CPoint& p : chart.lows)
        if (p.x < 230) lo = std::max(lo, p.y - b * p.x);

    for (const bool reversed : {false, true}) {
        POINT p1{50, 10}, p2{230, 20};
        if (reversed) std::swap(p1, p2);
        const auto lines = painter.GetRegressionLines(11, p1, p2);
        ASSERT_EQ(lines.size(), 3u) << reversed;
        EXPECT_EQ(p1.x, 50);
        EXPECT_EQ(p1.y, int(std::trunc(50 * b + a)));
        EXPECT_EQ(p2.y, int(std::trunc(230 * b + a)));
        const double cs[] = {a, hi, lo};
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(lines[i].a.y, int(std::trunc(50 * b + cs[i]))) << i << " reversed " << reversed;
            EXPECT_EQ(lines[i].b.y, int(std::trunc(230 * b + cs[i]))) << i << " reversed " << reversed;
        }
    }
    // The channel continues each line dotted to the plot's right edge.
    POINT c1{50, 0}, c2{230, 0};
    const auto channel = painter.GetRegressionLines(12, c1, c2);
    ASSERT_EQ(channel.size(), 6u);
    EXPECT_EQ(channel[1].nStyle, PS_DOT);
    EXPECT_EQ(channel[1].b.x, 400);
    EXPECT_EQ(channel[1].a.x, 230);
}

TEST_F(AnalysisToolsFixture, AOneBarOrFlatStretchGivesAFlatBandAndNoDataGivesNothing)
{
    struct tagCase
    {
        std::vector<CPoint> closes;
        const char* what;
    };
    const tagCase cases[] = {
        {{{100, 150}}, "a single bar"},
        {{{100, 150}, {100, 160}}, "bars in one column"},
        {{{100, 150}, {120, 150}, {140, 150}}, "equal prices"},
    };
    for (const tagCase& c : cases) {
        chart.closes = chart.highs = chart.lows = c.closes;
        POINT p1{100, 0}, p2{150, 0};
        const auto lines = painter.GetRegressionLines(11, p1, p2);
        ASSERT_EQ(lines.size(), 3u) << c.what;
        for (const auto& l : lines) {
            EXPECT_EQ(l.a.y, l.b.y) << c.what; // flat, and finite
            EXPECT_GE(l.a.y, 140) << c.what;
            EXPECT_LE(l.a.y, 160) << c.what;
        }
    }
    chart.closes.clear();
    POINT p1{100, 7}, p2{150, 9};
    EXPECT_TRUE(painter.GetRegressionLines(11, p1, p2).empty());
    EXPECT_EQ(p1.y, 7); // the points keep their rows when nothing is drawn
    POINT same1{100, 7}, same2{100, 7};
    EXPECT_TRUE(painter.GetRegressionLines(12, same1, same2).empty());
}

TEST(SnailCalendar, DatesAreCalendarDaysInTheChartsTimeZone)
{
    const int saved = g_nDisplayTimeZone;
    g_nDisplayTimeZone = 8;
    // 1 March 2023, noon in UTC+8.
    const int64_t base = 1677643200;
    EXPECT_EQ(SnailDateText(base), CString(u"23-03-01"));
    const std::vector<CString> sun = SnailColumnDates(base, 0);
    const char16_t* expected[] = {u"23-03-26", u"23-04-05", u"23-04-13", u"23-04-26", u"23-05-11",
                                  u"23-05-30", u"23-06-24", u"23-07-25", u"23-09-03"};
    ASSERT_EQ(sun.size(), 9u);
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(sun[i], CString(expected[i])) << i;
    // Five minutes before midnight in the chart's zone: still that day and
    // whole days after it, whatever the computer's zone.
    const int64_t late = base + 12 * 3600 - 300;
    EXPECT_EQ(SnailDateText(late), CString(u"23-03-01"));
    EXPECT_EQ(SnailColumnDates(late, 1).front(), CString(u"23-03-30"));
    EXPECT_EQ(SnailColumnDates(late, 2).back(), CString(u"24-12-12")); // 652 days, across a leap day
    // Another zone moves the base day, not the count of days.
    g_nDisplayTimeZone = -5;
    EXPECT_EQ(SnailDateText(late), CString(u"23-03-01"));
    EXPECT_EQ(SnailDateText(base - 8 * 3600), CString(u"23-02-28"));
    EXPECT_TRUE(SnailColumnDates(base, 4).empty());
    g_nDisplayTimeZone = saved;
}

// The dates of neighbouring columns never touch, whatever face stands in
// for the labels' font: a blank strip lies on each border between columns,
// and every column shows its dates.
TEST_F(AnalysisToolsFixture, TheSnailCalendarsColumnsKeepAGapBetweenTheirDates)
{
    CDC dc;
    CBitmap bmp;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(&dc, 400, 300));
    dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, 400, 300, RGB(0, 0, 0));
    painter.m_rcPlot = CRect(10, 20, 400, 300);
    painter.DrawSnailCalendar(&dc, 1677672000, RGB(255, 255, 0)); // 2023-03-01
    const QImage img = bmp.GetImage()->convertToFormat(QImage::Format_RGB32);
    const int L = 10, top = 20 + 2 * kSnailRow, bottom = 20 + kSnailHeight - 1;
    auto ink = [&](int xFrom, int xTo) {
        int n = 0;
        for (int x = xFrom; x <= xTo; ++x)
            for (int y = top; y < bottom; ++y) n += (img.pixel(x, y) & 0xFFFFFF) != 0;
        return n;
    };
    for (int c = 0; c < kSnailColumns; ++c) {
        EXPECT_GT(ink(L + kSnailCell * c + 2, L + kSnailCell * (c + 1) - 3), 100) << "column " << c;
        if (c > 0) {
            EXPECT_EQ(ink(L + kSnailCell * c - 2, L + kSnailCell * c + 1), 0) << "border before column " << c;
        }
    }
}
