// Hit testing of each tool type against its tolerance, the anchor squares,
// moving a shape and the line extension to the plot edges.
#include "drawtools/DrawPainter.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

// The chart's data points for the regression fit; nothing else is asked.
class PointsChart : public IDrawChart
{
public:
    int GetChartKind() const override { return 0; }
    CVirtualWnd* GetWidget() override { return nullptr; }
    CVirtualScreen* GetScreen() override { return nullptr; }
    CRect GetPlotRect(int) const override { return CRect(); }
    int GetLastX() const override { return 0; }
    int GetFirstPositionX() const override { return 0; }
    int GetLastPositionX() const override { return 0; }
    bool HasPositions() const override { return false; }
    int SnapX(int x) const override { return x; }
    tagDrawAnchor AnchorAt(int, int, int) const override { return {}; }
    bool PointOf(const tagDrawAnchor&, int, int&, int&) const override { return false; }
    float PriceAtY(int, int) const override { return 0; }
    int GetPriceDigits() const override { return 2; }
    // The fibonacci cycle cases depend on this step: the fibonacci number 8 times 8 px puts a line
    // at 100 + 64 = 164. Another value here moves those lines and breaks the expected hits.
    double GetXStep() const override { return 8; }
    // Appends to the list without clearing it, and takes x1 but not x2. The regression test relies
    // on this half-open range.
    void GetPointsInRange(int x1, int x2, int, std::vector<CPoint>& list) const override
    {
        for (const CPoint& p : points)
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
    std::vector<CPoint> points;
};

// Sets the type and the two points only; every other field stays as default construction leaves
// it, so callers must not depend on the colour, for example.
tagDrawShape Shape(int type, int x1, int y1, int x2, int y2)
{
    tagDrawShape s;
    s.nType = type;
    s.begin = {x1, y1};
    s.end = {x2, y2};
    return s;
}

class HitTestFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Coordinates in the tests are plot pixels with y growing downwards; the plot spans 400 by
        // 300 from the origin, so an x of 450 lies outside it.
        painter.m_rcPlot = CRect(0, 0, 400, 300);
        painter.m_pChart = &chart;
        // A hit is copied through this pointer, which lets a test read the found shape from the
        // fixture.
        painter.m_pSelected = &selected;
    }
    PointsChart chart;
    tagDrawShape selected;
    // Declared last so that it is destroyed first, while the chart and the selection it points to
    // still exist.
    CDrawLinePainter painter;
};

} // namespace

TEST_F(HitTestFixture, EachToolTypeIsFoundOnItNearItAndNotBeyondItsTolerance)
{
    struct tagCase
    {
        tagDrawShape shape;
        int x, y;
        bool hit;
        const char* what;
    };
    // The expected values follow from the points. The segment has y = 150 at x = 150, so 153 is 3
    // px below it and 154 is 4. Cycle lines repeat the distance of the two points: 100 + 3 * 30 =
    // 190, and 191 is still near enough. Golden section levels count from the end point: 200 -
    // 0.382 * 100 = 161.8, about row 162. The arc whose points share one x has no width and must
    // miss even on its own end point.
    const tagCase cases[] = {
        {Shape(0, 100, 200, 200, 100), 150, 150, true, "segment: on"},
        {Shape(0, 100, 200, 200, 100), 150, 153, true, "segment: 3 px beside"},
        {Shape(0, 100, 200, 200, 100), 150, 154, false, "segment: 4 px beside"},
        {Shape(0, 100, 200, 200, 100), 250, 50, false, "segment: on its line beyond its end"},
        {Shape(0, 100, 50, 100, 60), 103, 250, true, "vertical segment: anywhere on its column"},
        {Shape(24, 100, 200, 200, 100), 250, 50, true, "straight line: beyond the points"},
        {Shape(1, 10, 120, 0, 0), 300, 120, true, "horizontal line: its row"},
        {Shape(1, 10, 120, 0, 0), 300, 121, false, "horizontal line: one row off"},
        {Shape(2, 80, 10, 0, 0), 80, 250, true, "vertical line: its column"},
        {Shape(2, 80, 10, 0, 0), 81, 250, false, "vertical line: one column off"},
        {Shape(3, 100, 200, 0, 0), 150, 150, true, "up 45: on the ray"},
        {Shape(3, 100, 200, 0, 0), 50, 250, false, "up 45: left of the begin point"},
        {Shape(25, 100, 100, 0, 0), 150, 152, true, "down 45: near"},
        {Shape(4, 100, 200, 200, 180), 150, 190 - 20, true, "parallel: the upper parallel"},
        {Shape(21, 100, 100, 200, 150), 150, 101, true, "rectangle: 1 px from the border"},
        {Shape(21, 200, 150, 100, 100), 150, 98, false, "rectangle: 2 px outside"},
        {Shape(21, 100, 100, 200, 150), 150, 125, false, "rectangle: inside"},
        {Shape(19, 100, 100, 0, 0), 108, 108, true, "arrow: inside its cell"},
        {Shape(19, 100, 100, 0, 0), 100, 108, false, "arrow: on its cell's edge"},
        {Shape(26, 100, 150, 200, 100), 200, 100, true, "sine: through its second point"},
        {Shape(26, 100, 150, 200, 100), 100, 155, false, "sine: 5 px off"},
        {Shape(27, 100, 200, 150, 150), 150, 150, true, "arc: its second point"},
        {Shape(27, 100, 200, 100, 150), 100, 150, false, "arc of no width: nothing"},
        {Shape(14, 100, 10, 130, 10), 191, 250, true, "cycle lines: the fourth line"},
        {Shape(15, 100, 10, 0, 0), 164, 250, true, "fibonacci cycle: x1 + 8 * 8"},
        {Shape(15, 100, 10, 0, 0), 160, 250, false, "fibonacci cycle: between lines"},
        {Shape(8, 10, 100, 10, 200), 300, 162, true, "golden section: the 0.382 level"},
        {Shape(10, 10, 100, 10, 200), 300, 150, true, "percentage: the half level"},
        {Shape(6, 100, 100, 200, 200), 150, 150, false, "a type without a painter"},
        {Shape(99, 100, 100, 200, 200), 150, 150, false, "a type outside the table"},
        {Shape(0, 100, 200, 200, 100), 450, 50, false, "outside the plot"},
    };
    for (const tagCase& c : cases) {
        // Each case needs the list to itself, or a shape left from an earlier row could answer the
        // hit.
        painter.ClearShapes();
        painter.m_shapes.push_back(c.shape);
        EXPECT_EQ(painter.HitTest(c.x, c.y), c.hit ? 1 : 0) << c.what;
    }
}

// The two segments share x 150 to 200 on row 100, so 180 lies on both, and the colours 1 and 2
// tell which was found. The one added first must win.
TEST_F(HitTestFixture, TheLowestOfOverlappingShapesIsFoundAndAMissKeepsTheLastHit)
{
    painter.AddShape({100, 100}, {200, 100}, 0, 1, false, nullptr, nullptr);
    painter.AddShape({150, 100}, {250, 100}, 0, 2, false, nullptr, nullptr);
    ASSERT_EQ(painter.HitTest(180, 100), 1);
    EXPECT_EQ(painter.m_curShape.crColour, 1u);
    EXPECT_EQ(selected.crColour, 1u);
    EXPECT_EQ(painter.HitTest(180, 250), 0);
    // The miss returned 0 but did not clear the selection, so callers must go by the return value
    // and not by the selected shape.
    EXPECT_EQ(selected.begin.x, 100);
    // The shape passed in carries no colour, so type and points are enough to match. The second
    // call finds nothing, as the remaining segment starts at 150.
    EXPECT_EQ(painter.RemoveShape(Shape(0, 100, 100, 200, 100)), 1);
    EXPECT_EQ(painter.RemoveShape(Shape(0, 100, 100, 200, 100)), 0);
}

TEST_F(HitTestFixture, AnchorSquaresAreFoundAndTheBeginSquareWinsWhereTheyOverlap)
{
    const tagDrawShape s = Shape(0, 100, 100, 104, 100);
    painter.DrawAnchorMarks(nullptr, s);
    // Starts at a value that is no anchor index, so the 0 below proves that the call wrote it.
    int which = -1;
    // With the points 4 px apart, x = 102 lies in both squares and the begin square, index 0, is
    // taken. At 106 only the end square is left.
    EXPECT_EQ(painter.HitAnchor(which, s, {102, 100}), 1);
    EXPECT_EQ(which, 0);
    EXPECT_EQ(painter.HitAnchor(which, s, {106, 101}), 1);
    EXPECT_EQ(which, 1);
    EXPECT_EQ(painter.HitAnchor(which, s, {107, 100}), 0); // right edge is outside
    const tagDrawShape arrow = Shape(19, 100, 100, 0, 0);
    // An arrow gives no anchor, even exactly on its begin point.
    EXPECT_EQ(painter.HitAnchor(which, arrow, {100, 100}), 0);
}

TEST_F(HitTestFixture, RegressionFitsOverThePointsAndOnePointGivesAFlatFit)
{
    chart.points = {{110, 200}, {120, 190}, {130, 180}};
    float k = 0;
    int up = 0, mid = 0, low = 0;
    ASSERT_TRUE(painter.FitRegression(100, 140, k, up, mid, low));
    EXPECT_FLOAT_EQ(k, -1.0f);
    // The middle value is the fitted line's height at x = 0, not at x1: slope -1 through (110,
    // 200) gives 200 + 110 = 310.
    EXPECT_EQ(mid, 310);
    EXPECT_TRUE(painter.HitTestShape(Shape(11, 100, 0, 140, 0), 120, 190));
    // The fit gives 310 - 140 = 170 here, so the point is on the line and misses only because x2
    // is excluded. Type 12 goes on past x2: 310 - 160 = 150 hits.
    EXPECT_FALSE(painter.HitTestShape(Shape(11, 100, 0, 140, 0), 140, 170)); // x2 itself
    EXPECT_TRUE(painter.HitTestShape(Shape(12, 100, 0, 140, 0), 160, 150)); // right of the channel's end

    // A single point has no spread in x, so a plain least squares slope would be 0 / 0. The fit
    // must give slope 0 at the point's own height instead.
    chart.points = {{120, 150}};
    ASSERT_TRUE(painter.FitRegression(100, 140, k, up, mid, low));
    EXPECT_EQ(k, 0.0f);
    EXPECT_EQ(mid, 150);
    chart.points.clear();
    EXPECT_FALSE(painter.FitRegression(100, 140, k, up, mid, low));
    EXPECT_FALSE(painter.HitTestShape(Shape(11, 100, 0, 140, 0), 120, 150));
}

TEST_F(HitTestFixture, MovingKeepsTheHeightInsideThePlotAndLinesReachItsEdges)
{
    painter.m_curShape = Shape(0, 0, 0, 0, 0);
    POINT b{100, 50}, e{150, 80};
    // A shift of -100 would put the upper point at -50. It is cut to -49, giving rows 1 and 31, so
    // the 30 px between the points survive; the x shift of 10 is applied in full.
    painter.OffsetShape(b, e, 0, 0, 10, -100);
    EXPECT_EQ(b.y, 1);
    EXPECT_EQ(e.y, 31);
    EXPECT_EQ(b.x, 110);

    POINT p{0, 300}, q{400, 0}; // through the corners
    painter.ExtendToPlot(p, q, 0);
    EXPECT_FALSE(p.x == q.x && p.y == q.y);
    // Equal x values leave no slope to divide by, so the vertical line is a case of its own and
    // runs from row 0 to row 300.
    POINT v1{50, 100}, v2{50, 120};
    painter.ExtendToPlot(v1, v2, 0);
    EXPECT_EQ(v1.y, 0);
    EXPECT_EQ(v2.y, 300);
    // In this mode the second point is not a direction: the input differs by 100 in x and -200 in
    // y, so the equality below holds only if the call rewrites the points.
    POINT u1{100, 200}, u2{0, 0};
    painter.ExtendToPlot(u1, u2, 1);
    EXPECT_EQ(u1.x - u2.x, u2.y - u1.y); // one pixel up per pixel right
}

TEST(DrawPainter, TheFibonacciTableEndsAt6765)
{
    CDrawLinePainter p;
    // Index 19 fixes the start of the sequence as 1, 1, 2: starting with 1, 2 would put 10946
    // here.
    EXPECT_EQ(p.m_nFib[19], 6765);
    EXPECT_EQ(p.m_nFib[0], 1);
}
