// Plain one-pixel lines drawn rightwards or downwards, and small solid fills,
// take a shorter way to the pixels; they must land on the pixels the general
// drawing gives.
#include "win/Gdi.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

QImage Lines(bool polyline, CPoint org, const CRect* clip)
{
    CDC dc;
    CBitmap bmp;
    EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
    EXPECT_TRUE(bmp.CreateCompatibleBitmap(&dc, 60, 40));
    dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, 60, 40, RGB(255, 255, 255));
    CRgn rgn;
    if (clip) {
        rgn.CreateRectRgnIndirect(clip);
        dc.SelectClipRgn(&rgn);
    }
    dc.SetViewportOrg(org.x, org.y);
    CPen pen(PS_SOLID, 0, RGB(200, 30, 90));
    dc.SelectObject(&pen);
    const POINT segments[][2] = {{{2, 3}, {40, 3}}, {{5, 1}, {5, 30}}, {{0, 39}, {59, 39}}, {{59, 0}, {59, 1}}};
    for (const auto& s : segments) {
        if (polyline) {
            dc.Polyline(s, 2);
        } else {
            dc.MoveTo(s[0].x, s[0].y);
            dc.LineTo(s[1].x, s[1].y);
        }
    }
    return bmp.GetImage()->copy();
}

TEST(PlainLines, LandOnThePixelsOfTheGeneralDrawing)
{
    const CRect clip(3, 2, 50, 35);
    struct Case
    {
        CPoint org;
        const CRect* clip;
    } cases[] = {{{0, 0}, nullptr}, {{4, -2}, nullptr}, {{0, 0}, &clip}, {{-3, 5}, &clip}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.org.x << "," << c.org.y << (c.clip ? " clipped" : ""));
        const QImage fast = Lines(false, c.org, c.clip);
        EXPECT_TRUE(fast == Lines(true, c.org, c.clip));
        EXPECT_NE(fast.pixel(10 + c.org.x, 3 + c.org.y), qRgb(255, 255, 255));
    }
}

// Dotted grid lines over a transparent background are written dot by dot;
// a polyline of the same segments goes through the painter's dashed pen.
QImage DottedLines(bool polyline, CPoint org, const CRect* clip)
{
    CDC dc;
    CBitmap bmp;
    EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
    EXPECT_TRUE(bmp.CreateCompatibleBitmap(&dc, 60, 40));
    dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, 60, 40, RGB(255, 255, 255));
    CRgn rgn;
    if (clip) {
        rgn.CreateRectRgnIndirect(clip);
        dc.SelectClipRgn(&rgn);
    }
    dc.SetViewportOrg(org.x, org.y);
    dc.SetBkMode(TRANSPARENT);
    CPen pen(PS_DOT, 1, RGB(200, 30, 90));
    dc.SelectObject(&pen);
    // Lengths that end within a dot and within a gap, starts on odd places.
    const POINT segments[][2] = {{{2, 3}, {40, 3}},  {{5, 1}, {5, 30}},  {{0, 39}, {59, 39}}, {{7, 8}, {8, 8}},
                                 {{9, 10}, {13, 10}}, {{11, 11}, {11, 15}}, {{1, 20}, {58, 20}}, {{30, 0}, {30, 39}}};
    for (const auto& s : segments) {
        if (polyline) {
            dc.Polyline(s, 2);
        } else {
            dc.MoveTo(s[0].x, s[0].y);
            dc.LineTo(s[1].x, s[1].y);
        }
    }
    return bmp.GetImage()->copy();
}

TEST(PlainLines, DottedLinesLandOnTheDotsOfThePainter)
{
    const CRect clip(3, 2, 50, 35);
    struct Case
    {
        CPoint org;
        const CRect* clip;
    } cases[] = {{{0, 0}, nullptr}, {{4, -2}, nullptr}, {{0, 0}, &clip}, {{-3, 5}, &clip}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.org.x << "," << c.org.y << (c.clip ? " clipped" : ""));
        const QImage direct = DottedLines(false, c.org, c.clip);
        const QImage painted = DottedLines(true, c.org, c.clip);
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
QImage Fills(bool solid, CPoint org, const CRect* clip)
{
    CDC dc;
    CBitmap bmp;
    EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
    EXPECT_TRUE(bmp.CreateCompatibleBitmap(&dc, 60, 40));
    dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, 60, 40, RGB(255, 255, 255));
    CRgn rgn;
    if (clip) {
        rgn.CreateRectRgnIndirect(clip);
        dc.SelectClipRgn(&rgn);
    }
    dc.SetViewportOrg(org.x, org.y);
    const CRect rects[] = {{2, 3, 40, 9}, {-5, -5, 4, 4}, {50, 30, 70, 50}, {10, 10, 10, 20}};
    const COLORREF colors[] = {RGB(200, 30, 90), RGB(0, 0, 0), RGB(10, 220, 40), RGB(1, 2, 3)};
    for (int i = 0; i < 4; ++i) {
        if (solid) {
            dc.FillSolidRect(&rects[i], colors[i]);
        } else {
            CBrush brush(colors[i]);
            dc.FillRect(&rects[i], &brush);
        }
    }
    return bmp.GetImage()->copy();
}

TEST(PlainLines, SmallFillsLandOnThePixelsOfThePainter)
{
    const CRect clip(3, 2, 50, 35);
    struct Case
    {
        CPoint org;
        const CRect* clip;
    } cases[] = {{{0, 0}, nullptr}, {{4, -2}, nullptr}, {{0, 0}, &clip}, {{-3, 5}, &clip}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.org.x << "," << c.org.y << (c.clip ? " clipped" : ""));
        const QImage direct = Fills(true, c.org, c.clip);
        EXPECT_TRUE(direct == Fills(false, c.org, c.clip));
        EXPECT_EQ(direct.pixel(10 + c.org.x, 5 + c.org.y), qRgb(200, 30, 90));
    }
}

} // namespace
