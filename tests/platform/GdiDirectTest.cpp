// Fills, plain lines and plain rectangles written straight into a memory
// DC's pixels must land on the pixels the painter gives for the same calls.
#include "win/Gdi.h"

#include <QImage>
#include <QPainter>
#include <gtest/gtest.h>

namespace {

struct Canvas
{
    CDC dc;
    CBitmap bmp;
    CRgn rgn;
    Canvas(CPoint org, bool clipped, QImage::Format format = QImage::Format_ARGB32_Premultiplied)
    {
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        EXPECT_TRUE(bmp.CreateCompatibleBitmap(&dc, 60, 40));
        *bmp.GetImage() = bmp.GetImage()->convertToFormat(format);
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

namespace {

// What the painter gives for a block transfer: the part of the source drawn
// with Source composition at the destination's device point, within the
// destination's clip (device terms).
QImage PainterBlt(QImage dst, const QRegion* clip, QPoint at, const QImage& src, const QRect& part)
{
    QPainter p(&dst);
    if (clip) p.setClipRegion(*clip);
    p.setCompositionMode(QPainter::CompositionMode_Source);
    p.drawImage(at, src.copy(part));
    p.end();
    return dst;
}

QImage Pattern(QImage::Format format, bool translucent)
{
    QImage img(40, 30, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            const int a = translucent && (x + y) % 3 == 0 ? 90 : 255;
            img.setPixel(x, y, qPremultiply(qRgba(x * 6, y * 8, (x * y) % 256, a)));
        }
    return img.convertToFormat(format);
}

} // namespace

// BitBlt's plain copy lands on the pixels the painter gives, whatever the
// formats of both pictures (a translucent premultiplied source onto an
// opaque picture is the painter's own conversion), the viewport origins and
// the destination's clip.
TEST(DirectPixels, BlockTransfersMatchThePainter)
{
    struct Case
    {
        QImage::Format src, dst;
        bool translucent;
    };
    const Case cases[] = {
        {QImage::Format_RGB32, QImage::Format_RGB32, false},
        {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied, false},
        {QImage::Format_ARGB32_Premultiplied, QImage::Format_ARGB32_Premultiplied, true},
        {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32, true},
        {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32, false},
    };
    for (const Case& c : cases)
        for (const CPoint org : kOrigins)
            for (bool clipped : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.src << " onto " << c.dst << " " << org.x << "," << org.y
                                                << (clipped ? " clipped" : ""));
                const QImage pattern = Pattern(c.src, c.translucent);
                CBitmap from;
                ASSERT_TRUE(from.CreateFromImage(pattern));
                *from.GetImage() = pattern;
                CDC src;
                ASSERT_TRUE(src.CreateCompatibleDC(nullptr));
                src.SelectObject(&from);
                src.SetViewportOrg(2, 1); // logical (3, 4) of the source is its pixel (5, 5)
                Canvas a(org, clipped, c.dst);
                const QImage before = a.Picture();
                // Reaching past the source's right edge: only what it has is copied.
                ASSERT_TRUE(a.dc.BitBlt(6, 3, 45, 20, &src, 3, 4, SRCCOPY));
                QRegion clip;
                if (clipped) clip = QRegion(3, 2, 27, 33) + QRegion(35, 10, 23, 10);
                const QImage want =
                    PainterBlt(before, clipped ? &clip : nullptr, QPoint(6, 3) + QPoint(org.x, org.y), pattern, QRect(5, 5, 35, 20));
                EXPECT_TRUE(a.Picture() == want);
            }
}

// A transfer reads the source's pixels as they are now: drawing on the
// source after a first copy shows in the next one, and a transfer of a DC
// onto itself (a scroll, overlapping) moves its rows as the painter does.
TEST(DirectPixels, BlockTransfersSeeTheSourceAsItIsNow)
{
    CDC src;
    CBitmap from;
    ASSERT_TRUE(src.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(from.CreateCompatibleBitmap(&src, 20, 10));
    *from.GetImage() = from.GetImage()->convertToFormat(QImage::Format_RGB32);
    src.SelectObject(&from);
    src.FillSolidRect(0, 0, 20, 10, RGB(10, 20, 30));
    Canvas a(CPoint(0, 0), false);
    ASSERT_TRUE(a.dc.BitBlt(5, 5, 20, 10, &src, 0, 0, SRCCOPY));
    EXPECT_EQ(a.Picture().pixel(10, 8) & 0xFFFFFFu, 0x0A141Eu);
    src.FillSolidRect(0, 0, 20, 10, RGB(200, 100, 0));
    ASSERT_TRUE(a.dc.BitBlt(5, 5, 20, 10, &src, 0, 0, SRCCOPY));
    EXPECT_EQ(a.Picture().pixel(10, 8) & 0xFFFFFFu, 0xC86400u);

    // The same rows, moved down by three within one picture.
    Canvas b(CPoint(0, 0), false);
    for (int y = 0; y < 40; ++y) b.dc.FillSolidRect(0, y, 60, 1, RGB(y * 6, 255 - y * 6, 40));
    const QImage before = b.Picture();
    ASSERT_TRUE(b.dc.BitBlt(0, 3, 60, 30, &b.dc, 0, 0, SRCCOPY));
    EXPECT_TRUE(b.Picture() == PainterBlt(before, nullptr, QPoint(0, 3), before, QRect(0, 0, 60, 30)));
}

// A kept picture copied at a point lands as a block transfer of it would.
TEST(DirectPixels, PictureAtAPointMatchesABlockTransfer)
{
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied})
        for (const CPoint org : kOrigins)
            for (bool clipped : {false, true}) {
                SCOPED_TRACE(testing::Message() << format << " " << org.x << "," << org.y << (clipped ? " clipped" : ""));
                const QImage pattern = Pattern(format, format != QImage::Format_RGB32);
                CBitmap from;
                ASSERT_TRUE(from.CreateFromImage(pattern));
                *from.GetImage() = pattern;
                CDC src;
                ASSERT_TRUE(src.CreateCompatibleDC(nullptr));
                src.SelectObject(&from);
                Canvas a(org, clipped), b(org, clipped);
                CopyPictureAt(&a.dc, 25, 12, &from);
                b.dc.BitBlt(25, 12, 40, 30, &src, 0, 0, SRCCOPY);
                EXPECT_TRUE(a.Picture() == b.Picture());
                EXPECT_NE(a.Picture(), Canvas(org, clipped).Picture()) << "something was copied";
            }
}

// A kept picture with clear and part-clear pixels (a text, a row of dashes)
// drawn over what is there lands as the painter's source-over drawing of it,
// every alpha and background value included, onto either picture format,
// at any origin, within any clip, and for a part of the picture.
TEST(DirectPixels, PictureBlendedAtAPointMatchesThePainter)
{
    QImage pic(40, 30, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < pic.height(); ++y)
        for (int x = 0; x < pic.width(); ++x) {
            const int a = (x * 7 + y * 13) % 256; // 0 (clear) to 255 (opaque)
            pic.setPixel(x, y, qPremultiply(qRgba((x * 37) % 256, (y * 53) % 256, (x * y * 11) % 256, a)));
        }
    auto background = [](Canvas& c) {
        QImage& img = *c.bmp.GetImage();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) img.setPixel(x, y, qRgb((x * 9) % 256, (y * 17) % 256, (x + y) % 256));
    };
    for (const QImage::Format format : {QImage::Format_RGB32, QImage::Format_ARGB32_Premultiplied})
        for (const CPoint org : kOrigins)
            for (bool clipped : {false, true})
                for (const RECT part : {RECT{0, 0, 40, 30}, RECT{5, 3, 29, 4}}) {
                    SCOPED_TRACE(testing::Message() << format << " " << org.x << "," << org.y
                                                    << (clipped ? " clipped" : "") << " part " << part.left);
                    Canvas a(org, clipped, format), b(org, clipped, format);
                    background(a);
                    background(b);
                    const QImage before = a.Picture();
                    BlendPictureAt(&a.dc, 21, 7, pic, part);
                    QPainter* p = b.dc.GetPainter();
                    ASSERT_NE(p, nullptr);
                    p->drawImage(QPoint(21, 7), pic,
                                 QRect(part.left, part.top, part.right - part.left, part.bottom - part.top));
                    const QImage got = a.Picture(), want = b.Picture();
                    for (int y = 0; y < got.height(); ++y)
                        for (int x = 0; x < got.width(); ++x)
                            ASSERT_EQ(got.pixel(x, y), want.pixel(x, y)) << x << "," << y;
                    EXPECT_NE(got, before) << "something was drawn";
                }
}

// A row of dashes written straight into the pixels is the row a kept strip
// of those dashes (clear between them) gives when drawn over the picture.
TEST(DirectPixels, ADashedRowIsTheRowOfItsDashStrip)
{
    QImage strip(80, 1, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    for (int x = 0; x < strip.width(); ++x)
        if (x % 11 < 7) strip.setPixel(x, 0, qRgb(200, 30, 90));
    for (const CPoint org : kOrigins)
        for (bool clipped : {false, true})
            for (const auto& [x1, x2] : {std::pair{2, 58}, std::pair{-7, 30}, std::pair{33, 36}, std::pair{40, 51}}) {
                SCOPED_TRACE(testing::Message() << org.x << "," << org.y << (clipped ? " clipped" : "") << " " << x1);
                Canvas a(org, clipped, QImage::Format_RGB32), b(org, clipped, QImage::Format_RGB32);
                for (int y : {3, 12}) {
                    ASSERT_TRUE(DashedRowAt(&a.dc, x1, x2, y, 7, 4, RGB(200, 30, 90)));
                    BlendPictureAt(&b.dc, x1, y, strip, RECT{0, 0, x2 - x1, 1});
                }
                EXPECT_TRUE(a.Picture() == b.Picture());
            }
}
