// Plain one-pixel lines drawn rightwards or downwards, dotted grid lines and
// small solid fills take a shorter way to the pixels; they must land on the
// pixels the general drawing gives.
#include "win/Gdi.h"

#include <QImage>
#include <gtest/gtest.h>

#include <span>

namespace plainlines {

// A white 60 x 40 picture in a memory DC, with a case's origin and clip.
struct Canvas
{
    Canvas(CPoint org, const CRect* clip)
    {
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        EXPECT_TRUE(bmp.CreateCompatibleBitmap(&dc, 60, 40));
        dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, 60, 40, RGB(255, 255, 255));
        if (clip) {
            rgn.CreateRectRgnIndirect(clip);
            dc.SelectClipRgn(&rgn);
        }
        dc.SetViewportOrg(org.x, org.y);
    }
    QImage Picture() { return bmp.GetImage()->copy(); }

    CDC dc;
    CBitmap bmp;
    CRgn rgn;
};

// Every comparison runs over these origins and clips.
struct Case
{
    CPoint org;
    const CRect* clip;
};
const CRect kClip(3, 2, 50, 35);
const Case kCases[] = {{{0, 0}, nullptr}, {{4, -2}, nullptr}, {{0, 0}, &kClip}, {{-3, 5}, &kClip}};

testing::Message Trace(const Case& c)
{
    return testing::Message() << c.org.x << "," << c.org.y << (c.clip ? " clipped" : "");
}

// Segments as a polyline each (the painter's way) or by MoveTo and LineTo.
QImage Segments(bool polyline, const Case& c, int style, std::span<const POINT[2]> segments)
{
    Canvas canvas(c.org, c.clip);
    CDC& dc = canvas.dc;
    if (style == PS_DOT) dc.SetBkMode(TRANSPARENT);
    CPen pen(style, style == PS_DOT ? 1 : 0, RGB(200, 30, 90));
    dc.SelectObject(&pen);
    for (const auto& s : segments) {
        if (polyline) {
            dc.Polyline(s, 2);
        } else {
            dc.MoveTo(s[0].x, s[0].y);
            dc.LineTo(s[1].x, s[1].y);
        }
    }
    return canvas.Picture();
}

TEST(PlainLines, LandOnThePixelsOfTheGeneralDrawing)
{
    const POINT segments[][2] = {{{2, 3}, {40, 3}}, {{5, 1}, {5, 30}}, {{0, 39}, {59, 39}}, {{59, 0}, {59, 1}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(Trace(c));
        const QImage fast = Segments(false, c, PS_SOLID, segments);
        EXPECT_TRUE(fast == Segments(true, c, PS_SOLID, segments));
        EXPECT_NE(fast.pixel(10 + c.org.x, 3 + c.org.y), qRgb(255, 255, 255));
    }
}

// Dotted grid lines over a transparent background are written dot by dot;
// a polyline of the same segments goes through the painter's dashed pen.
TEST(PlainLines, DottedLinesLandOnTheDotsOfThePainter)
{
    // Lengths that end within a dot and within a gap, starts on odd places.
    const POINT segments[][2] = {{{2, 3}, {40, 3}},  {{5, 1}, {5, 30}},  {{0, 39}, {59, 39}}, {{7, 8}, {8, 8}},
                                 {{9, 10}, {13, 10}}, {{11, 11}, {11, 15}}, {{1, 20}, {58, 20}}, {{30, 0}, {30, 39}}};
    for (const Case& c : kCases) {
        SCOPED_TRACE(Trace(c));
        const QImage direct = Segments(false, c, PS_DOT, segments);
        const QImage painted = Segments(true, c, PS_DOT, segments);
        for (int y = 0; y < direct.height(); ++y)
            for (int x = 0; x < direct.width(); ++x)
                ASSERT_EQ(direct.pixel(x, y), painted.pixel(x, y)) << x << "," << y;
        // The first dot and the first gap of the top line.
        EXPECT_EQ(direct.pixel(20 + c.org.x, 3 + c.org.y), qRgb(200, 30, 90));
        EXPECT_EQ(direct.pixel(23 + c.org.x, 3 + c.org.y), qRgb(255, 255, 255));
    }
}

// Small solid fills are written into a memory DC's pixels directly; a brush
// fill of the same rectangles goes through the painter.
QImage Fills(bool solid, const Case& c)
{
    Canvas canvas(c.org, c.clip);
    const CRect rects[] = {{2, 3, 40, 9}, {-5, -5, 4, 4}, {50, 30, 70, 50}, {10, 10, 10, 20}};
    const COLORREF colors[] = {RGB(200, 30, 90), RGB(0, 0, 0), RGB(10, 220, 40), RGB(1, 2, 3)};
    for (int i = 0; i < 4; ++i) {
        if (solid) {
            canvas.dc.FillSolidRect(&rects[i], colors[i]);
        } else {
            CBrush brush(colors[i]);
            canvas.dc.FillRect(&rects[i], &brush);
        }
    }
    return canvas.Picture();
}

TEST(PlainLines, SmallFillsLandOnThePixelsOfThePainter)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(Trace(c));
        const QImage direct = Fills(true, c);
        EXPECT_TRUE(direct == Fills(false, c));
        EXPECT_EQ(direct.pixel(10 + c.org.x, 5 + c.org.y), qRgb(200, 30, 90));
    }
}

} // namespace plainlines
