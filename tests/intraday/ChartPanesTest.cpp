// What both intraday charts share: the height distribution and splitter
// drags, pixel snapping, value rounding and the distance to a segment.
#include "intraday/ChartPanes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

void Panes(tagChartPane (&p)[kChartPaneCount], std::initializer_list<int> visible)
{
    for (int i = 0; i < kChartPaneCount; ++i) {
        p[i].nHasSplitter = i == 0 ? 0 : 1;
        p[i].dWeight = i == 0 ? 3.0 : 0.8;
        p[i].nVisible = 0;
    }
    for (int i : visible) p[i].nVisible = 1;
}

// A white picture with its DC, clipped to `clip` when one is given and drawn
// from the origin `org`: what a painter and its direct twin draw on.
struct WhitePicture
{
    WhitePicture(int cx, int cy, CPoint org, const CRect* clip) : width(cx), height(cy)
    {
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        EXPECT_TRUE(bmp.CreateCompatibleBitmap(&dc, cx, cy));
        dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, cx, cy, RGB(255, 255, 255));
        if (clip) {
            rgn.CreateRectRgnIndirect(clip);
            dc.SelectClipRgn(&rgn);
        }
        dc.SetViewportOrg(org.x, org.y);
    }
    std::vector<COLORREF> Pixels()
    {
        std::vector<COLORREF> px;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) px.push_back(dc.GetPixel(x, y));
        return px;
    }
    CDC dc;
    CBitmap bmp;
    CRgn rgn;
    int width, height;
};

} // namespace

TEST(ChartPanes, HeightsFollowTheWeightsWithALeastHeightAndTheStripBelow)
{
    struct Case
    {
        int height;
        std::initializer_list<int> visible;
        std::vector<int> heights; // of the visible panes in order
    };
    const Case cases[] = {
        {300, {0, 1}, {223, 60}}, // 283 px shared 3.0 : 0.8
        {300, {0}, {284}},
        {100, {0, 1, 2}, {53, 34, 34}}, // too small: the sub-panes keep 34 px
        {500, {0, 1, 2, 3, 4}, {0, 0, 0, 0, 0}}, // sums checked below
    };
    for (const Case& c : cases) {
        tagChartPane p[kChartPaneCount];
        Panes(p, c.visible);
        const int strip = LayoutChartPanes(p, 800, c.height, nullptr);
        int sum = 0, last = 0, k = 0;
        for (int i = 0; i < kChartPaneCount; ++i) {
            if (!p[i].nVisible) continue;
            EXPECT_GE(p[i].nHeight, kMinChartPaneHeight);
            if (c.heights[0] != 0) {
                EXPECT_EQ(p[i].nHeight, c.heights[size_t(k)]) << c.height << " pane " << i;
            }
            sum += p[i].nHeight + (p[i].nHasSplitter ? 1 : 0);
            last = i;
            ++k;
        }
        EXPECT_EQ(strip, p[last].Top() + p[last].nHeight + 1);
        if (c.height >= 200) {
            EXPECT_EQ(sum, c.height - kTimeStripReserve) << c.height;
        }
    }
}

TEST(ChartPanes, ASplitterDragKeepsBothPanesAtLeast34AndTheirWeightsFollow)
{
    tagChartPane p[kChartPaneCount];
    Panes(p, {0, 1});
    LayoutChartPanes(p, 800, 300, nullptr);
    const int top = p[1].nSplitterTop;
    EXPECT_EQ(p[1].splitter.m_nLowerLimit, -(223 - 34));
    EXPECT_EQ(p[1].splitter.m_nUpperLimit, 60 - 34);

    // Dragged far down: the lower pane stops at 34 px.
    EXPECT_EQ(ApplySplitterMove(p, 1, top + 500), 0);
    EXPECT_EQ(p[1].nHeight, 34);
    EXPECT_EQ(p[0].nHeight, 223 + 26);
    // The new weights keep the ratio of the new heights on the next layout.
    LayoutChartPanes(p, 800, 300, nullptr);
    EXPECT_NEAR(double(p[0].nHeight) / p[1].nHeight, 249.0 / 34.0, 0.2);
    // No pane above: nothing to trade with.
    Panes(p, {1});
    LayoutChartPanes(p, 800, 300, nullptr);
    EXPECT_EQ(ApplySplitterMove(p, 1, 40), -1);
}

TEST(ChartPanes, SnappingAndRounding)
{
    struct Snap
    {
        double in;
        int out;
    };
    for (const Snap& s : {Snap{1.995, 2}, {1.98, 1}, {-1.995, -2}, {-1.5, -1}, {0.0, 0}, {NAN, 0}, {INFINITY, 0},
                          {-INFINITY, 0}, {3e9, 1000000000}, {-3e9, -1000000000}, {1e9, 1000000000}})
        EXPECT_EQ(SnapFloatToIntStrict(s.in), s.out) << s.in;

    struct Round
    {
        double value;
        int digits, mode;
        double out;
    };
    const Round rounds[] = {
        {2.987, 2, -1, 2.98}, {2.981, 2, 1, 2.99},  {2.987, 2, 0, 2.98},  {3.0799, 2, 0, 3.08}, // within 0.02 of a step
        {-2.981, 2, -1, -2.99}, {-2.981, 2, 1, -2.98}, {1234.5, -2, 0, 1200}, {7.0, 0, 1, 7.0},
    };
    for (const Round& r : rounds)
        EXPECT_NEAR(RoundValueToDigits(r.value, r.digits, r.mode), r.out, 1e-9)
            << r.value << " " << r.digits << " " << r.mode;
}

TEST(ChartPanes, DistanceToASegmentUsesTheFootOrTheNearerEnd)
{
    struct Case
    {
        CPoint p, a, b;
        double d;
    };
    const Case cases[] = {
        {{5, 5}, {0, 0}, {10, 0}, 5},   // foot between the ends
        {{-3, 4}, {0, 0}, {10, 0}, 5},  // before a
        {{13, 4}, {0, 0}, {10, 0}, 5},  // beyond b
        {{3, 4}, {0, 0}, {0, 0}, 5},    // degenerate: to a
        {{0, 10}, {0, 0}, {10, 10}, std::sqrt(50.0)},
    };
    for (const Case& c : cases) EXPECT_NEAR(DistanceToSegment(c.p, c.a, c.b), c.d, 1e-9);
    EXPECT_NEAR(PointDistance({0, 0}, {3, 4}), 5, 1e-12);
}

// Dense series are reduced to each column's first, lowest, highest and last
// point before they reach the canvas: the pixels must be those of drawing
// every point, for lines and sticks, with gaps (values that are not numbers),
// several densities and a flat range.
TEST(ChartPanes, AReducedDenseSeriesDrawsThePixelsOfEveryPoint)
{
    constexpr int W = 120, H = 80;
    struct Case
    {
        int slots;
        double step;
        bool flat;
    } cases[] = {{480, 0.23, false}, {1000, 0.11, false}, {130, 0.9, false}, {300, 0.37, true}};
    for (const Case& c : cases) {
        for (bool sticks : {false, true}) {
            SCOPED_TRACE(testing::Message() << c.slots << " slots, " << (sticks ? "sticks" : "line"));
            std::vector<double> v(size_t(c.slots));
            for (int i = 0; i < c.slots; ++i)
                v[size_t(i)] = i % 37 == 5 ? std::nan("") : std::sin(i * 0.07) * 40 + std::cos(i * 0.61) * 9;
            std::vector<int> xs(size_t(c.slots));
            for (int i = 0; i < c.slots; ++i) xs[size_t(i)] = SnapFloatToIntStrict(3 + i * c.step);
            tagPaneYMap map;
            map.bottom = 70;
            map.min = -50;
            map.rows = 61;
            map.range = c.flat ? 0 : 100;
            map.flat = c.flat;
            auto draw = [&](bool reduced) {
                std::vector<uint32_t> pixels(size_t(W * H), 0);
                const tagColumnCanvas canvas{pixels.data(), W, 0, 0, RECT{2, 4, W - 5, H - 3}};
                std::vector<POINT> pts;
                if (reduced) {
                    ColumnPoints(xs.data(), 0, c.slots, [&](int i) { return v[size_t(i)]; }, map, sticks, pts);
                } else {
                    for (int i = 0; i < c.slots; ++i)
                        if (std::isfinite(v[size_t(i)]))
                            pts.push_back({xs[size_t(i)], SnapFloatToIntStrict(map(v[size_t(i)]))});
                }
                if (sticks)
                    CanvasSticks(canvas, pts, 40, RGB(10, 20, 30));
                else
                    CanvasPolyline(canvas, pts, RGB(10, 20, 30));
                return pixels;
            };
            const std::vector<uint32_t> every = draw(false);
            EXPECT_GT(std::count(every.begin(), every.end(), 0xFF0A141Eu), 50);
            EXPECT_TRUE(draw(true) == every);
        }
    }
}

TEST(ChartPanes, ACanvasFillCoversItsClipAndNothingElse)
{
    constexpr int W = 40, H = 30;
    for (RECT clip : {RECT{0, 0, W, H}, RECT{3, 5, 17, 9}, RECT{0, 10, W, 12}}) {
        std::vector<uint32_t> pixels(size_t(W * H), 7);
        tagColumnCanvas{pixels.data(), W, 0, 0, clip}.Fill(RGB(1, 2, 3));
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const bool in = x >= clip.left && x < clip.right && y >= clip.top && y < clip.bottom;
                ASSERT_EQ(pixels[size_t(y * W + x)], in ? 0xFF010203u : 7u) << x << "," << y;
            }
    }
}

// A text drawn over a known ground relies on IsPlain: any other pixel in the
// box, on any row or column (a box wider than the row compared at a time
// included), makes it false, as does a box outside the clip or a clip of
// several pieces.
TEST(ChartPanes, APlainBoxIsTheColourInEveryPixelAndWithinTheClip)
{
    constexpr int W = 300, H = 40;
    const COLORREF ground = RGB(0x1a, 0x1a, 0x1a);
    const uint32_t px = 0xFF1A1A1Au;
    const RECT clip{2, 3, W - 2, H - 3};
    const RECT boxes[] = {{10, 5, 60, 21}, {2, 3, W - 2, H - 3}, {100, 10, 101, 11}};
    for (const RECT& box : boxes) {
        std::vector<uint32_t> pixels(size_t(W * H), px);
        // A picture larger than the widget: the widget at (5, 2) in it.
        std::vector<uint32_t> picture(size_t((W + 10) * (H + 4)), px);
        const tagColumnCanvas canvas{pixels.data(), W, 0, 0, clip};
        const tagColumnCanvas moved{picture.data(), W + 10, 5, 2, clip};
        EXPECT_TRUE(canvas.IsPlain(box, ground));
        EXPECT_TRUE(moved.IsPlain(box, ground));
        EXPECT_FALSE(canvas.IsPlain(box, RGB(0x1a, 0x1a, 0x1b)));
        // One pixel of another colour at each corner, and just outside.
        const int corners[4][2] = {{int(box.left), int(box.top)},
                                   {int(box.right) - 1, int(box.top)},
                                   {int(box.left), int(box.bottom) - 1},
                                   {int(box.right) - 1, int(box.bottom) - 1}};
        for (const auto& c : corners) {
            uint32_t& p = pixels[size_t(c[1] * W + c[0])];
            uint32_t& q = picture[size_t((c[1] + 2) * (W + 10) + c[0] + 5)];
            p = q = 0xFF000000u;
            EXPECT_FALSE(canvas.IsPlain(box, ground)) << c[0] << "," << c[1];
            EXPECT_FALSE(moved.IsPlain(box, ground)) << c[0] << "," << c[1];
            p = q = px;
        }
        if (box.right < clip.right) pixels[size_t(box.top * W + box.right)] = 0xFF000000u;
        if (box.top > clip.top) pixels[size_t((box.top - 1) * W + box.left)] = 0xFF000000u;
        EXPECT_TRUE(canvas.IsPlain(box, ground)) << "pixels beside the box do not count";
    }
    std::vector<uint32_t> pixels(size_t(W * H), px);
    const tagColumnCanvas canvas{pixels.data(), W, 0, 0, clip};
    EXPECT_FALSE(canvas.IsPlain(RECT{0, 5, 20, 10}, ground)) << "past the clip";
    EXPECT_FALSE(canvas.IsPlain(RECT{20, 5, 20, 10}, ground)) << "empty";
    tagCanvasArea area;
    area.Build({CRect(2, 3, 50, 20), CRect(60, 3, 100, 20)}, clip);
    tagColumnCanvas pieces = canvas;
    pieces.pArea = &area;
    EXPECT_FALSE(pieces.IsPlain(RECT{10, 5, 20, 10}, ground)) << "a clip of several pieces";
}

// A sub-pane title's check box: its tick is set pixel by pixel from a table
// the painter's strokes gave once; at any place and clip it must be the
// strokes' pixels.
struct CheckBoxProbe : CIntradayPaneChart
{
    using CIntradayPaneChart::PaintTitleCheckBox;
};

TEST(ChartPanes, ATitleCheckBoxTickLandsOnTheStrokesPixels)
{
    auto draw = [](bool strokes, CPoint spot, CPoint org, const CRect* clip, bool shown = true) {
        WhitePicture pic(40, 30, org, clip);
        CDC& dc = pic.dc;
        const RECT rc{spot.x, spot.y, spot.x + 30, spot.y + 13};
        if (!strokes) {
            CheckBoxProbe::PaintTitleCheckBox(&dc, rc, RGB(200, 30, 90), shown);
        } else {
            const int bx = rc.left + 3, by = (rc.top + rc.bottom) / 2 - 5;
            CPen pen(PS_SOLID, 1, RGB(200, 30, 90));
            dc.SelectObject(&pen);
            dc.SelectStockObject(NULL_BRUSH);
            dc.Rectangle(bx, by, bx + 10, by + 10);
            if (shown) {
                dc.MoveTo(bx + 2, by + 5);
                dc.LineTo(bx + 4, by + 7);
                dc.LineTo(bx + 8, by + 2);
            }
        }
        return pic.Pixels();
    };
    const CRect clip(2, 3, 19, 14);
    struct Case
    {
        CPoint spot, org;
        const CRect* clip;
    } cases[] = {{{1, 2}, {0, 0}, nullptr}, {{7, 9}, {3, -2}, nullptr}, {{4, 5}, {0, 0}, &clip}, {{-2, 0}, {1, 1}, nullptr}};
    for (const Case& c : cases) {
        const std::vector<COLORREF> table = draw(false, c.spot, c.org, c.clip);
        EXPECT_TRUE(table == draw(true, c.spot, c.org, c.clip));
        // A hidden line's box: the frame alone.
        EXPECT_TRUE(draw(false, c.spot, c.org, c.clip, false) == draw(true, c.spot, c.org, c.clip, false));
        // The tick's middle: a pixel the frame never has.
        // The tick: coloured pixels inside the frame.
        int tick = 0;
        const int bx = c.spot.x + c.org.x + 3, by = c.spot.y + c.org.y + 1;
        for (int y = by + 1; y < by + 9; ++y)
            for (int x = bx + 1; x < bx + 9; ++x) tick += table[size_t(y * 40 + x)] == RGB(200, 30, 90) ? 1 : 0;
        if (!c.clip) {
            EXPECT_GE(tick, 5);
        }
    }
}

TEST(ChartPanes, ALabelBoxWrittenByRunsIsTheRoundedFramesPicture)
{
    // The label box's frame is written pixel run by pixel run; its picture
    // is the one the painter's rounded rectangle gives, for every size and
    // place, clipped or not.
    auto draw = [](bool runs, const CRect& rc, CPoint org, const CRect* clip) {
        WhitePicture pic(60, 30, org, clip);
        CDC& dc = pic.dc;
        if (runs) {
            ChartLabelBox(&dc, rc, CString(), RGB(200, 30, 90), RGB(20, 40, 60), RGB(0, 0, 0), 0);
        } else {
            CPen pen(PS_SOLID, 1, RGB(200, 30, 90));
            CBrush brush(RGB(20, 40, 60));
            dc.SelectObject(&pen);
            dc.SelectObject(&brush);
            dc.RoundRect(rc.left, rc.top, rc.right, rc.bottom, 2, 2);
        }
        return pic.Pixels();
    };
    const CRect clip(5, 4, 30, 12);
    struct Case
    {
        CRect rc;
        CPoint org;
        const CRect* clip;
    } cases[] = {{{2, 3, 40, 17}, {0, 0}, nullptr}, {{7, 9, 10, 12}, {3, -2}, nullptr},
                 {{4, 2, 50, 20}, {0, 0}, &clip}, {{-2, -1, 20, 14}, {1, 1}, nullptr}, {{10, 5, 13, 25}, {0, 0}, nullptr}};
    for (const Case& c : cases) {
        const std::vector<COLORREF> painter = draw(false, c.rc, c.org, c.clip);
        const std::vector<COLORREF> runs = draw(true, c.rc, c.org, c.clip);
        int differ = 0;
        for (size_t i = 0; i < painter.size(); ++i)
            if (painter[i] != runs[i]) {
                if (++differ <= 8)
                    ADD_FAILURE() << "at " << i % 60 << "," << i / 60 << " painter " << std::hex << painter[i] << " runs "
                                  << runs[i];
            }
        EXPECT_EQ(differ, 0) << c.rc.left << "," << c.rc.top;
    }
}
