// Fills, plain lines and plain rectangles written straight into a memory
// DC's pixels must land on the pixels the painter gives for the same calls.
#include "win/Gdi.h"

#include <QImage>
#include <gtest/gtest.h>

namespace {

struct Canvas
{
    CDC dc;
    CBitmap bmp;
    CRgn rgn;
    Canvas(CPoint org, bool clipped)
    {
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        EXPECT_TRUE(bmp.CreateCompatibleBitmap(&dc, 60, 40));
        dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, 60, 40, RGB(255, 255, 255));
        if (clipped) {
            // Two rectangles: a region of more than one part.
            rgn.CreateRectRgn(3, 2, 30, 35);
            CRgn more;
            more.CreateRectRgn(35, 10, 58, 20);
            rgn.CombineRgn(&rgn, &more, RGN_OR);
            dc.SelectClipRgn(&rgn);
        }
        dc.SetViewportOrg(org.x, org.y);
    }
    QImage Picture() const { return bmp.GetImage()->copy(); }
};

const CPoint kOrigins[] = {{0, 0}, {4, -2}, {-3, 5}};

TEST(DirectPixels, LinesInEveryDirectionMatchPolylines)
{
    const POINT segments[][2] = {{{2, 3}, {40, 3}}, {{40, 8}, {2, 8}}, {{5, 1}, {5, 30}}, {{9, 30}, {9, 1}}, {{59, 39}, {0, 39}}};
    for (const CPoint org : kOrigins)
        for (bool clipped : {false, true}) {
            SCOPED_TRACE(testing::Message() << org.x << "," << org.y << (clipped ? " clipped" : ""));
            Canvas a(org, clipped), b(org, clipped);
            CPen pen(PS_SOLID, 1, RGB(200, 30, 90));
            a.dc.SelectObject(&pen);
            b.dc.SelectObject(&pen);
            for (const auto& s : segments) {
                a.dc.MoveTo(s[0].x, s[0].y);
                a.dc.LineTo(s[1].x, s[1].y);
                b.dc.Polyline(s, 2);
            }
            EXPECT_TRUE(a.Picture() == b.Picture());
        }
}

TEST(DirectPixels, FillsAndRectanglesMatchThePainter)
{
    for (const CPoint org : kOrigins)
        for (bool clipped : {false, true}) {
            SCOPED_TRACE(testing::Message() << org.x << "," << org.y << (clipped ? " clipped" : ""));
            Canvas a(org, clipped), b(org, clipped);
            CPen pen(PS_SOLID, 1, RGB(10, 120, 30));
            CBrush brush(RGB(240, 200, 0));
            // Fills: FillSolidRect against the brush fill of the painter.
            a.dc.FillSolidRect(4, 4, 30, 12, RGB(0, 0, 255));
            CRect rc(4, 4, 34, 16);
            CBrush blue(RGB(0, 0, 255));
            b.dc.FillRect(&rc, &blue);
            // Rectangles, filled and hollow, against an outline of lines and a fill.
            for (Canvas* c : {&a, &b}) c->dc.SelectObject(&pen);
            a.dc.SelectObject(&brush);
            a.dc.Rectangle(6, 20, 40, 32);
            a.dc.SelectStockObject(NULL_BRUSH);
            a.dc.Rectangle(44, 5, 50, 38);
            b.dc.FillSolidRect(7, 21, 32, 10, RGB(240, 200, 0));
            const POINT filled[] = {{6, 20}, {39, 20}, {39, 31}, {6, 31}, {6, 20}};
            const POINT hollow[] = {{44, 5}, {49, 5}, {49, 37}, {44, 37}, {44, 5}};
            b.dc.Polyline(filled, 5);
            b.dc.Polyline(hollow, 5);
            const QImage got = a.Picture();
            EXPECT_TRUE(got == b.Picture());
            EXPECT_EQ(got.pixel(8 + org.x, 25 + org.y) & 0xFFFFFFu, 0xF0C800u); // inside the clip in every case
        }
}

// A picture copied onto a DC by areas lands exactly where block transfers
// of each rectangle put it, within the DC's clip, for an opaque picture (its
// fourth byte meaningless) and a premultiplied one.
TEST(DirectPixels, PictureAreasMatchBlockTransfers)
{
    QImage source(60, 40, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 60; ++x) source.setPixel(x, y, qRgba(x * 4, y * 6, (x * y) % 256, 255));
    QImage opaque = source.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < 40; ++y) reinterpret_cast<QRgb*>(opaque.scanLine(y))[y % 60] &= 0x00FFFFFFu; // stray fourth bytes
    QRegion area(QRect(0, 0, 1, 40)); // a one-pixel column, as a cross-hair's line
    area += QRect(10, 5, 30, 3);
    area += QRect(50, 30, 20, 20); // reaching past the picture
    for (const QImage& picture : {source, opaque})
        for (const CPoint org : kOrigins)
            for (bool clipped : {false, true}) {
                SCOPED_TRACE(testing::Message() << picture.format() << " " << org.x << "," << org.y << (clipped ? " clipped" : ""));
                CBitmap from;
                ASSERT_TRUE(from.CreateFromImage(picture));
                *from.GetImage() = picture; // in its own format
                CDC src;
                ASSERT_TRUE(src.CreateCompatibleDC(nullptr));
                src.SelectObject(&from);
                Canvas a(org, clipped), b(org, clipped);
                CopyPictureArea(&a.dc, &from, area);
                for (const QRect& r : area) b.dc.BitBlt(r.x(), r.y(), r.width(), r.height(), &src, r.x(), r.y(), SRCCOPY);
                const QImage got = a.Picture(), want = b.Picture();
                EXPECT_TRUE(got == want);
                EXPECT_NE(got, Canvas(org, clipped).Picture()) << "something was copied";
            }
}

} // namespace
