/*
 * Draws through the device context classes and reads the result back, so that fills, lines, clips,
 * text and transfers are judged by their pixels. The fixture tests share a 120 by 60 memory bitmap
 * that starts out white, and compare single pixels or the box around all changed pixels with what
 * is expected. The bitmap has to be selected before drawing, as a memory DC without one draws
 * nothing. Transfer tests add a second, smaller DC as the source, and the window tests paint
 * through a real window and read its grabbed picture or its backing store. Rectangles are
 * half-open: left and top are inside, right and bottom outside.
 */
#include "win/Gdi.h"
#include "win/Window.h"
#include "support/TestSupport.h"

#include <QBackingStore>
#include <QFontInfo>
#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>

namespace {

constexpr COLORREF kWhite = RGB(255, 255, 255);
constexpr COLORREF kRed = RGB(255, 0, 0);
// 160 is 0xA0, so this colour shows up as 0x00A000 where a window pixel is read as a QRgb.
constexpr COLORREF kGreen = RGB(0, 160, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);

// A memory DC with a white bitmap selected.
class MemDC : public ::testing::Test
{
protected:
    // A fatal assertion inside Open also counts against SetUp, and GoogleTest then skips the test
    // body, so no test runs on a DC that is half set up.
    void SetUp() override { Open(dc, bmp, 120, 60); }

    // The order matters: the DC must exist before a bitmap can be selected, and the fill needs the
    // bitmap. The result is void because the ASSERT macros return without a value. It is static
    // and takes its objects as arguments so that a test can open a second DC. The fill also leaves
    // white as the background colour of the DC.
    static void Open(CDC& d, CBitmap& b, int w, int h)
    {
        ASSERT_TRUE(d.CreateCompatibleDC(nullptr));
        ASSERT_TRUE(b.CreateCompatibleBitmap(&d, w, h));
        ASSERT_NE(d.SelectObject(&b), nullptr);
        d.FillSolidRect(0, 0, w, h, kWhite);
    }

    // The box around every pixel that differs from the background; empty when none does.
    CRect Ink(const CRect& area, COLORREF background = kWhite) const
    {
        CRect box;
        bool any = false;
        for (int y = area.top; y < area.bottom; ++y)
            for (int x = area.left; x < area.right; ++x) {
                COLORREF c = dc.GetPixel(x, y);
                // A pixel outside the clip reads as CLR_INVALID. It differs from the background
                // too, so without this test it would count as ink.
                if (c == CLR_INVALID || c == background) continue;
                // The first hit sets the box and later hits widen it. Hits at (2,2) and (9,7) give
                // (2,2,10,8), since the far edges lie one past the last pixel.
                if (!any) box = CRect(x, y, x + 1, y + 1);
                box.UnionRect(box, CRect(x, y, x + 1, y + 1));
                any = true;
            }
        return any ? box : CRect();
    }
    CRect AllInk() const { return Ink(CRect(0, 0, 120, 60)); }

    // Members are destroyed in reverse order, so bmp goes first while it is still selected here.
    // That relies on the DC holding on to the pixels of a selected bitmap.
    CDC dc;
    CBitmap bmp;
};

// Each channel must be within tol by itself, so a large error in one is not hidden by the others.
// With a tolerance of 2, an expected 128 accepts 126 to 130.
bool Near(COLORREF a, COLORREF b, int tol)
{
    return std::abs(GetRValue(a) - GetRValue(b)) <= tol && std::abs(GetGValue(a) - GetGValue(b)) <= tol &&
        std::abs(GetBValue(a) - GetBValue(b)) <= tol;
}

// The sign of height matters: a negative value asks for a character height, a positive one for the
// height of the whole cell.
LOGFONTW MakeLogFont(LONG height, const char16_t* face, LONG weight = FW_NORMAL)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = GB2312_CHARSET;
    // Copying stops one short of the array, and the record starts zeroed, so the name stays
    // terminated even when face is too long.
    for (int i = 0; face[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = face[i];
    return lf;
}

} // namespace

// ---- fills, shapes, lines -----------------------------------------------------------

TEST_F(MemDC, FillsCoverExactlyTheRectangleAndLeaveTheBackgroundColour)
{
    // The fill covers x from 2 to 6 and y from 3 to 8, so (6,8) is its last pixel and (7,8) and
    // (6,9) are the first ones outside.
    const CRect fill(2, 3, 7, 9);
    dc.FillSolidRect(&fill, kGreen);
    EXPECT_EQ(dc.GetPixel(2, 3), kGreen);
    EXPECT_EQ(dc.GetPixel(6, 8), kGreen);
    EXPECT_EQ(dc.GetPixel(7, 8), kWhite); // right and bottom edges are outside
    EXPECT_EQ(dc.GetPixel(6, 9), kWhite);
    EXPECT_EQ(dc.GetPixel(1, 3), kWhite);
    EXPECT_EQ(dc.GetBkColor(), kGreen); // FillSolidRect sets the background colour

    CBrush blue(kBlue);
    CRect r(20, 20, 25, 22);
    dc.FillRect(&r, &blue);
    // The area searched starts at (15,15) to keep the green fill above out of the box.
    EXPECT_EQ(Ink(CRect(15, 15, 30, 30)), r);
    EXPECT_EQ(dc.GetPixel(20, 20), kBlue);
}

TEST_F(MemDC, RectangleOutlinesWithThePenAndFillsWithTheBrush)
{
    CPen red(PS_SOLID, 1, kRed);
    CBrush blue(kBlue);
    dc.SelectObject(&red);
    dc.SelectObject(&blue);
    // With a pen the outline lies inside the rectangle: its last column is 9 and its last row is
    // 7, and both are red.
    ASSERT_TRUE(dc.Rectangle(2, 2, 10, 8));
    EXPECT_EQ(AllInk(), CRect(2, 2, 10, 8));
    EXPECT_EQ(dc.GetPixel(2, 2), kRed);
    EXPECT_EQ(dc.GetPixel(9, 7), kRed);
    EXPECT_EQ(dc.GetPixel(5, 5), kBlue);

    // Without a pen the filled area is one pixel smaller each way.
    dc.FillSolidRect(0, 0, 120, 60, kWhite);
    dc.SelectStockObject(NULL_PEN);
    dc.Rectangle(2, 2, 10, 8);
    EXPECT_EQ(AllInk(), CRect(2, 2, 9, 7));

    // A hollow brush leaves the inside alone.
    dc.FillSolidRect(0, 0, 120, 60, kWhite);
    // The null pen is still selected at this point. With a hollow brush as well, the ellipse would
    // leave no pixels to check.
    dc.SelectObject(&red);
    dc.SelectStockObject(NULL_BRUSH);
    dc.Ellipse(30, 10, 50, 30);
    EXPECT_EQ(dc.GetPixel(40, 20), kWhite);
    EXPECT_EQ(AllInk(), CRect(30, 10, 50, 30));
}

TEST_F(MemDC, OnePixelLinesLeaveOutTheirEndPoint)
{
    dc.MoveTo(1, 5);
    ASSERT_TRUE(dc.LineTo(10, 5));
    // Pixels 1 to 9 are drawn and x 10 is not, which gives a right edge of 10. The current
    // position still moves on to the end point, so a following LineTo would start there.
    EXPECT_EQ(AllInk(), CRect(1, 5, 10, 6));
    EXPECT_EQ(dc.GetPixel(1, 5), RGB(0, 0, 0)); // the default pen is black
    EXPECT_EQ(dc.GetCurrentPosition(), CPoint(10, 5));

    dc.FillSolidRect(0, 0, 120, 60, kWhite);
    const POINT pts[] = {{20, 10}, {20, 20}, {30, 20}};
    dc.Polyline(pts, 3);
    // The corner at (20,20) is drawn, so the bottom edge is 21. Only the last point of the whole
    // polyline is left out, which puts the right edge at 30 rather than 31.
    EXPECT_EQ(AllInk(), CRect(20, 10, 30, 21));
    EXPECT_EQ(dc.GetPixel(30, 20), kWhite);
}

TEST_F(MemDC, WidePenIsCentredOnTheLine)
{
    CPen wide(PS_SOLID, 5, kBlue);
    dc.SelectObject(&wide);
    dc.MoveTo(20, 30);
    dc.LineTo(80, 30);
    // Five pixels around row 30 are rows 28 to 32: two above, the row itself and two below.
    EXPECT_EQ(dc.GetPixel(50, 28), kBlue);
    EXPECT_EQ(dc.GetPixel(50, 32), kBlue);
    EXPECT_EQ(dc.GetPixel(50, 27), kWhite);
    EXPECT_EQ(dc.GetPixel(50, 33), kWhite);
    EXPECT_EQ(Ink(CRect(0, 0, 120, 60)).Height(), 5);
}

TEST_F(MemDC, DottedPenFillsItsGapsOnlyInOpaqueMode)
{
    CPen dot(PS_DOT, 1, kRed);
    dc.SelectObject(&dot);
    dc.SetBkColor(kBlue);
    dc.SetBkMode(TRANSPARENT);
    dc.MoveTo(0, 10);
    dc.LineTo(60, 10);
    int red = 0, white = 0;
    // Whatever is not red is counted as white, so the two sums add up to 60. Asking for more than
    // 20 of each proves that there are gaps without fixing the exact dot pattern.
    for (int x = 0; x < 60; ++x) (dc.GetPixel(x, 10) == kRed ? red : white)++;
    EXPECT_GT(red, 20);
    EXPECT_GT(white, 20);

    dc.SetBkMode(OPAQUE);
    // A fresh row is used, so that a gap which is not filled would show white and fail the check
    // on each pixel.
    dc.MoveTo(0, 20);
    dc.LineTo(60, 20);
    int blue = 0;
    for (int x = 0; x < 60; ++x) {
        const COLORREF c = dc.GetPixel(x, 20);
        EXPECT_TRUE(c == kRed || c == kBlue) << x;
        blue += c == kBlue;
    }
    EXPECT_GT(blue, 20);
}

TEST_F(MemDC, ShapesFillTheirInside)
{
    CBrush green(kGreen);
    dc.SelectObject(&green);
    // Since y grows downwards, this triangle stands on its tip. At row 40 its left side has come
    // in to x 25, so (12,40) is outside although it lies within the bounding box.
    const POINT tri[] = {{10, 10}, {50, 10}, {30, 50}};
    ASSERT_TRUE(dc.Polygon(tri, 3));
    EXPECT_EQ(dc.GetPixel(30, 20), kGreen);
    EXPECT_EQ(dc.GetPixel(10, 10), RGB(0, 0, 0));
    EXPECT_EQ(dc.GetPixel(12, 40), kWhite);

    // The corner ellipse is 16 by 16, a radius of 8, so the corner pixel (60,10) is missed while
    // the middle of the top edge is still outlined.
    dc.RoundRect(60, 10, 100, 50, 16, 16);
    EXPECT_EQ(dc.GetPixel(80, 30), kGreen);
    EXPECT_EQ(dc.GetPixel(60, 10), kWhite); // the rounded corner is left out
    EXPECT_EQ(dc.GetPixel(80, 10), RGB(0, 0, 0));
}

TEST_F(MemDC, ArcRunsCounterClockwiseFromStartToEnd)
{
    // From the right end of the horizontal diameter to the left end: the upper half.
    ASSERT_TRUE(dc.Arc(10, 10, 51, 51, 60, 30, 0, 30));
    // The box spans 10 to 50 both ways, so its centre is (30,30). The start and end points lie
    // outside it and only give directions from that centre. The bands searched keep clear of row
    // 30, where both ends of the arc lie.
    EXPECT_FALSE(Ink(CRect(10, 10, 51, 20)).IsRectEmpty());
    EXPECT_TRUE(Ink(CRect(10, 35, 51, 51)).IsRectEmpty());

    dc.FillSolidRect(0, 0, 120, 60, kWhite);
    dc.Arc(10, 10, 51, 51, 0, 30, 60, 30); // the other way round: the lower half
    EXPECT_TRUE(Ink(CRect(10, 10, 51, 25)).IsRectEmpty());
    EXPECT_FALSE(Ink(CRect(10, 40, 51, 51)).IsRectEmpty());
}

TEST_F(MemDC, NotXorPenAndInvertingBlitUndoThemselves)
{
    dc.FillSolidRect(0, 0, 120, 60, RGB(0x1A, 0x1A, 0x1A));
    CPen magenta(PS_SOLID, 1, RGB(255, 0, 255));
    dc.SelectObject(&magenta);
    EXPECT_EQ(dc.SetROP2(R2_NOTXORPEN), R2_COPYPEN);
    dc.MoveTo(0, 5);
    dc.LineTo(50, 5);
    const COLORREF once = dc.GetPixel(10, 5);
    // For red and blue, 0xFF ^ 0x1A is 0xE5 and its inverse is 0x1A again; for green, 0x00 ^ 0x1A
    // inverts to 0xE5. The line thus reads (0x1A, 0xE5, 0x1A). The mask is needed because ~ works
    // on an int and sets the higher bits.
    EXPECT_EQ(once, RGB(~(0xFF ^ 0x1A) & 0xFF, ~(0x00 ^ 0x1A) & 0xFF, ~(0xFF ^ 0x1A) & 0xFF));
    // LineTo left the position at the far end, so the line has to be started again to cover the
    // same pixels. The second pass applies the same operation and cancels the first.
    dc.MoveTo(0, 5);
    dc.LineTo(50, 5);
    EXPECT_EQ(dc.GetPixel(10, 5), RGB(0x1A, 0x1A, 0x1A));
    dc.SetROP2(R2_COPYPEN);

    CDC src;
    CBitmap sb;
    Open(src, sb, 10, 10);
    src.FillSolidRect(0, 0, 10, 10, RGB(255, 0, 0));
    ASSERT_TRUE(dc.BitBlt(60, 20, 10, 10, &src, 0, 0, SRCINVERT));
    // Only the red channel of the source has bits set, so red becomes 0xE5 and green and blue keep
    // 0x1A.
    EXPECT_EQ(dc.GetPixel(65, 25), RGB(0xFF ^ 0x1A, 0x1A, 0x1A));
    dc.BitBlt(60, 20, 10, 10, &src, 0, 0, SRCINVERT);
    EXPECT_EQ(dc.GetPixel(65, 25), RGB(0x1A, 0x1A, 0x1A));
}

TEST_F(MemDC, ClipLimitsDrawingUntilRemoved)
{
    EXPECT_EQ(dc.IntersectClipRect(10, 10, 20, 20), SIMPLEREGION);
    dc.FillSolidRect(0, 0, 120, 60, kRed);
    EXPECT_EQ(AllInk(), CRect(10, 10, 20, 20));

    CRgn rgn;
    ASSERT_TRUE(rgn.CreateRectRgn(30, 30, 40, 35));
    // The region replaces the earlier clip rather than narrowing it. The two do not overlap, so an
    // intersection would be empty and (30,30) could not turn blue.
    dc.SelectClipRgn(&rgn);
    dc.FillSolidRect(0, 0, 120, 60, kBlue);
    EXPECT_EQ(dc.GetPixel(15, 15), CLR_INVALID); // outside the clip, as on the platform
    EXPECT_EQ(dc.GetPixel(30, 30), kBlue);

    dc.SelectClipRgn(nullptr);
    // Still red, which shows that the blue fill did not reach the pixel while it was clipped away.
    // The same pixel could not be read until the clip was removed.
    EXPECT_EQ(dc.GetPixel(15, 15), kRed);
    dc.FillSolidRect(0, 0, 120, 60, kGreen);
    EXPECT_EQ(dc.GetPixel(0, 0), kGreen);
}

// ---- objects and state -----------------------------------------------------------------

TEST_F(MemDC, SelectObjectReturnsThePreviousObjectAndRestoreDCRestoresState)
{
    CPen p1(PS_SOLID, 1, kRed), p2(PS_SOLID, 1, kBlue);
    // Selecting hands back the object of the same kind that was in use, here the pen the DC
    // started with. It is kept so that it can be selected again at the end.
    CPen* stock = dc.SelectObject(&p1);
    ASSERT_NE(stock, nullptr);
    EXPECT_EQ(dc.SelectObject(&p2), &p1);
    EXPECT_EQ(dc.SelectObject(stock), &p2);

    CFont font;
    LOGFONTW lf = MakeLogFont(-14, u"宋体");
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    CFont* oldFont = dc.SelectObject(&font);
    ASSERT_NE(oldFont, nullptr);
    EXPECT_EQ(dc.SelectObject(oldFont), &font);

    // An object that is not created is refused and nothing changes.
    CBrush none;
    EXPECT_EQ(dc.SelectObject(&none), nullptr);

    // What a stock selection returns goes back in through the general form.
    CBrush blue(kBlue);
    CGdiObject* oldBrush = dc.SelectStockObject(NULL_BRUSH);
    ASSERT_NE(oldBrush, nullptr);
    EXPECT_EQ(oldBrush->GetKind(), CGdiObject::Kind::Brush);
    // This returns the stock hollow brush, held through the general type. Selecting oldBrush and
    // then hollow shows that both can go back in without a cast to CBrush.
    CGdiObject* hollow = dc.SelectObject(&blue);
    EXPECT_EQ(dc.SelectObject(oldBrush), &blue);
    EXPECT_EQ(dc.SelectObject(hollow), oldBrush);

    dc.SetTextColor(kRed);
    dc.SetBkColor(kBlue);
    dc.SetBkMode(TRANSPARENT);
    dc.SelectObject(&p1);
    // Levels count from 1. Level 1 holds red text on blue with p1, and level 2 will hold green
    // text on white with p2. Restoring level 1 must therefore give red, not the green saved last.
    const int level = dc.SaveDC();
    EXPECT_EQ(level, 1);
    dc.SetTextColor(kGreen);
    dc.SetBkColor(kWhite);
    dc.SetBkMode(OPAQUE);
    dc.SelectObject(&p2);
    EXPECT_EQ(dc.SaveDC(), 2);
    dc.SetTextColor(RGB(1, 2, 3));
    ASSERT_TRUE(dc.RestoreDC(level)); // drops the level above it too
    EXPECT_EQ(dc.GetTextColor(), kRed);
    EXPECT_EQ(dc.GetBkColor(), kBlue);
    EXPECT_EQ(dc.GetBkMode(), TRANSPARENT);
    EXPECT_EQ(dc.SelectObject(stock), &p1);
    // The stack is empty after the restore, so both an absolute level and a relative one are
    // refused.
    EXPECT_FALSE(dc.RestoreDC(1));
    EXPECT_FALSE(dc.RestoreDC(-1));
}

TEST_F(MemDC, RestoreDCReselectsTheBitmap)
{
    CBitmap other;
    ASSERT_TRUE(other.CreateCompatibleBitmap(&dc, 4, 4));
    dc.SaveDC();
    EXPECT_EQ(dc.SelectObject(&other), &bmp);
    dc.FillSolidRect(0, 0, 4, 4, kRed);
    ASSERT_TRUE(dc.RestoreDC(-1));
    // This blue must land in the fixture's bitmap again. White at (3,3) shows that the red fill
    // went to the other bitmap, which keeps its own pixels after being replaced.
    dc.FillSolidRect(0, 0, 2, 2, kBlue);
    EXPECT_EQ(dc.GetPixel(0, 0), kBlue);
    EXPECT_EQ(dc.GetPixel(3, 3), kWhite);
    EXPECT_EQ(other.GetImage()->pixel(0, 0), qRgb(255, 0, 0));
}

TEST_F(MemDC, DeletedObjectsAreRefusedAndSelectedBitmapOutlivesItsObject)
{
    CPen* stale = nullptr;
    {
        CPen p(PS_SOLID, 1, kRed);
        // The first call returns the pen that was in use before. The second puts that one back and
        // returns p, so p is not selected any more when its scope ends.
        stale = dc.SelectObject(&p);
        stale = dc.SelectObject(stale); // the pen, about to die
    }
    EXPECT_EQ(dc.SelectObject(stale), nullptr);

    CDC mem;
    ASSERT_TRUE(mem.CreateCompatibleDC(&dc));
    // Kept on the heap so that the bitmap object can be destroyed while mem still has it selected.
    auto b = std::make_unique<CBitmap>();
    ASSERT_TRUE(b->CreateCompatibleBitmap(&mem, 8, 8));
    CBitmap* first = mem.SelectObject(b.get());
    ASSERT_NE(first, nullptr);
    b.reset();
    mem.FillSolidRect(0, 0, 8, 8, kRed); // still draws into the pixels the DC holds
    EXPECT_EQ(mem.GetPixel(1, 1), kRed);
    EXPECT_NE(mem.SelectObject(first), nullptr);
    EXPECT_EQ(mem.GetPixel(1, 1), CLR_INVALID); // the stock bitmap has nothing to read
}

TEST(Gdi, HandlesAndObjectDescriptions)
{
    CFont font;
    LOGFONTW lf = MakeLogFont(-13, u"微软雅黑", FW_BOLD);
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    HFONT h = font;
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(CFont::FromHandle(h), &font);
    LOGFONTW back{};
    // Five 4-byte numbers, eight single bytes and a face name of 32 two-byte characters: 20 + 8 +
    // 64 = 92. The number is written out because sizeof would follow the struct if its layout
    // changed.
    EXPECT_EQ(GetObject(h, sizeof(back), &back), 92);
    EXPECT_EQ(std::memcmp(&back, &lf, sizeof(lf)), 0);
    // Ten bytes cannot hold the record, so the call reports 0.
    EXPECT_EQ(font.GetObject(10, &back), 0);
    EXPECT_EQ(CBitmap::FromHandle(reinterpret_cast<HBITMAP>(h)), nullptr); // wrong kind

    CBitmap bmp;
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(nullptr, 33, 17));
    BITMAP bm{};
    EXPECT_EQ(bmp.GetObject(sizeof(bm), &bm), static_cast<int>(sizeof(BITMAP)));
    EXPECT_EQ(bm.bmWidth, 33);
    EXPECT_EQ(bm.bmHeight, 17);
    EXPECT_EQ(bm.bmBitsPixel, 32);
    // A row of 33 pixels at 4 bytes needs 132 bytes. A larger value is accepted because rows may
    // be padded.
    EXPECT_GE(bm.bmWidthBytes, 33 * 4);
    CBitmap huge;
    // At 4 bytes a pixel this would take 40,000,000,000 bytes, more than a 32-bit size can
    // express, so creation must fail.
    EXPECT_FALSE(huge.CreateCompatibleBitmap(nullptr, 100000, 100000));

    ASSERT_TRUE(font.DeleteObject());
    EXPECT_EQ(CFont::FromHandle(h), nullptr);
    EXPECT_EQ(GetObject(h, sizeof(back), &back), 0); // a stale handle reads nothing
    EXPECT_FALSE(font.DeleteObject());
    EXPECT_TRUE(font.CreateFontIndirect(&lf)); // can be created again
}

TEST(Gdi, FontRecordsMapToInstalledFontsWithPlatformHeights)
{
    struct Case
    {
        const char16_t* face;
        const char* family;
    };
    // These cases need the named family to be installed on the machine that runs them. An empty
    // face name has to lead to the same family as the named ones.
    for (const Case& c : {Case{u"宋体", "WenQuanYi Micro Hei"}, Case{u"微软雅黑", "WenQuanYi Micro Hei"},
                          Case{u"黑体", "WenQuanYi Micro Hei"}, Case{u"", "WenQuanYi Micro Hei"}}) {
        CFont f;
        LOGFONTW lf = MakeLogFont(-12, c.face);
        ASSERT_TRUE(f.CreateFontIndirect(&lf));
        // QFontInfo reports the font that was really matched, while QFont itself would only repeat
        // the family asked for.
        EXPECT_EQ(QFontInfo(f.GetQFont()).family().toStdString(), c.family);
    }
    CFont arial;
    LOGFONTW lf = MakeLogFont(-12, u"Arial");
    ASSERT_TRUE(arial.CreateFontIndirect(&lf));
    EXPECT_NE(QFontInfo(arial.GetQFont()).family().toStdString(), "Arial"); // an installed sans stands in

    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    TEXTMETRIC tm{};
    // Negative: the character height; positive: the whole cell.
    CFont em, cell;
    LOGFONTW lfEm = MakeLogFont(-20, u"宋体"), lfCell = MakeLogFont(20, u"宋体");
    ASSERT_TRUE(em.CreateFontIndirect(&lfEm));
    ASSERT_TRUE(cell.CreateFontIndirect(&lfCell));
    EXPECT_EQ(em.GetQFont().pixelSize(), 20);
    dc.SelectObject(&cell);
    ASSERT_TRUE(dc.GetTextMetrics(&tm));
    EXPECT_NEAR(tm.tmHeight, 20, 1);
    EXPECT_EQ(tm.tmHeight, tm.tmAscent + tm.tmDescent);
    EXPECT_GT(tm.tmAveCharWidth, 0);
    dc.SelectObject(&em);
    dc.GetTextMetrics(&tm);
    EXPECT_GE(tm.tmHeight, 20);

    // A record read from a file may hold anything: the size stays sane.
    LOGFONTW bad{};
    // INT_MIN has no positive counterpart in an int, so the size cannot be found by just changing
    // the sign. The result must lie between 1 and 1000.
    bad.lfHeight = INT_MIN;
    bad.lfWeight = -5;
    // With all places filled, whoever reads the name has to stop at the end of the array and not
    // at a zero.
    std::fill(std::begin(bad.lfFaceName), std::end(bad.lfFaceName), u'x'); // no terminator
    CFont wild;
    ASSERT_TRUE(wild.CreateFontIndirect(&bad));
    EXPECT_GT(wild.GetQFont().pixelSize(), 0);
    EXPECT_LE(wild.GetQFont().pixelSize(), 1000);
}

// ---- text ----------------------------------------------------------------------------------

TEST_F(MemDC, ChineseTextInksInsideItsExtentOnly)
{
    CFont font;
    LOGFONTW lf = MakeLogFont(-16, u"宋体");
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(0, 0, 0));
    const CString text(u"交易价格");
    const CSize ext = dc.GetTextExtent(text);
    EXPECT_GT(ext.cx, 4 * 12);
    EXPECT_GE(ext.cy, 16);
    ASSERT_TRUE(dc.TextOut(10, 8, text));
    const CRect ink = AllInk();
    // An empty ink box has to fail here, or a text that draws nothing could slip through the
    // comparison of boxes below.
    ASSERT_FALSE(ink.IsRectEmpty());
    CRect box(CPoint(10, 8), ext);
    box.InflateRect(1, 1);
    CRect both;
    both.IntersectRect(ink, box);
    // The intersection equals the ink only when the ink lies wholly inside the box, which was
    // widened by one pixel on each side.
    EXPECT_EQ(both, ink) << "ink " << ink.left << "," << ink.top << "," << ink.right << "," << ink.bottom;
    // If the extent were 64, the ink would have to be wider than 48, so a missing first or last
    // character would be noticed.
    EXPECT_GT(ink.Width(), ext.cx * 3 / 4);

    // Opaque mode fills the text's cell with the background colour.
    dc.FillSolidRect(0, 0, 120, 60, kWhite);
    dc.SetBkMode(OPAQUE);
    dc.SetBkColor(kBlue);
    dc.TextOut(10, 8, text);
    EXPECT_EQ(dc.GetPixel(10, 8), kBlue);
    EXPECT_EQ(dc.GetPixel(10 + ext.cx - 1, 8 + ext.cy - 1), kBlue);
    EXPECT_EQ(dc.GetPixel(10 + ext.cx, 8), kWhite);
}

TEST_F(MemDC, DrawTextPlacesTheTextByItsFormat)
{
    CFont font;
    LOGFONTW lf = MakeLogFont(-14, u"宋体");
    ASSERT_TRUE(font.CreateFontIndirect(&lf));
    dc.SelectObject(&font);
    dc.SetBkMode(TRANSPARENT);
    const CString text(u"价格");
    const CSize ext = dc.GetTextExtent(text);
    const CRect area(10, 5, 110, 55);
    struct Case
    {
        UINT format;
        int wantX;
        int wantY;
    };
    const int cx = (area.left + area.right) / 2, cy = (area.top + area.bottom) / 2;
    // The wanted point is the centre of the ink. Text against the left edge has its centre half an
    // extent in from x 10, and text against the right edge half an extent back from x 110.
    const Case cases[] = {
        {DT_LEFT | DT_TOP | DT_SINGLELINE, area.left + ext.cx / 2, area.top + ext.cy / 2},
        {DT_CENTER | DT_VCENTER | DT_SINGLELINE, cx, cy},
        {DT_RIGHT | DT_BOTTOM | DT_SINGLELINE, area.right - ext.cx / 2, area.bottom - ext.cy / 2},
        {DT_CENTER | DT_VCENTER, cx, area.top + ext.cy / 2}, // without a single line, no vertical centring
    };
    for (const Case& c : cases) {
        dc.FillSolidRect(0, 0, 120, 60, kWhite);
        // Each case gets its own copy, because DrawText takes the rectangle by pointer and the
        // check below compares it with the original.
        CRect r = area;
        const int h = dc.DrawText(text, &r, c.format);
        EXPECT_GT(h, 0);
        const CRect ink = AllInk();
        ASSERT_FALSE(ink.IsRectEmpty()) << c.format;
        // Some play is allowed because glyphs do not fill their cell evenly, and a little more of
        // it vertically.
        EXPECT_NEAR(ink.CenterPoint().x, c.wantX, 3) << c.format;
        EXPECT_NEAR(ink.CenterPoint().y, c.wantY, 4) << c.format;
        EXPECT_EQ(r, area); // the rectangle is only changed by DT_CALCRECT
    }
}

TEST_F(MemDC, DrawTextWrapsMeasuresAndEllipsizes)
{
    dc.SetBkMode(TRANSPARENT);
    const CString text(u"沪深 行情 交易 委托 撤单 持仓 资金 查询");
    TEXTMETRIC tm{};
    dc.GetTextMetrics(&tm);

    CRect one(0, 0, 1000, 0);
    // The rectangle starts with no height. Measuring returns the height of one line, and the width
    // in the rectangle must agree with GetTextExtent.
    EXPECT_EQ(dc.DrawText(text, &one, DT_SINGLELINE | DT_CALCRECT), tm.tmHeight);
    EXPECT_EQ(one.Width(), dc.GetTextExtent(text).cx);
    EXPECT_TRUE(AllInk().IsRectEmpty()); // measuring draws nothing

    CRect wrapped(0, 0, 60, 0);
    const int h = dc.DrawText(text, &wrapped, DT_WORDBREAK | DT_CALCRECT);
    EXPECT_GE(h, 3 * tm.tmHeight);
    EXPECT_EQ(wrapped.Height(), h);
    EXPECT_LE(wrapped.Width(), 60);

    CRect lines(0, 0, 1000, 0);
    // The pair \r\n counts as one break, so this makes three lines and not four.
    EXPECT_EQ(dc.DrawText(CString(u"a\r\nb\nc"), &lines, DT_CALCRECT), 3 * tm.tmHeight);

    // The end is replaced by an ellipsis so that the text fits, and nothing passes the rectangle.
    CRect narrow(0, 0, 50, 0);
    dc.DrawText(text, &narrow, DT_SINGLELINE | DT_END_ELLIPSIS | DT_CALCRECT);
    EXPECT_LE(narrow.Width(), 50);
    // The lower limit makes sure that some text is kept, since an empty result would also fit into
    // 50.
    EXPECT_GT(narrow.Width(), 20);
    CRect box(5, 5, 55, 30);
    dc.DrawText(text, &box, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS);
    const CRect ink = AllInk();
    ASSERT_FALSE(ink.IsRectEmpty());
    EXPECT_GE(ink.left, 5);
    EXPECT_LE(ink.right, 55);

    // Without DT_NOPREFIX "&&" is one ampersand and "&x" draws x.
    CRect a(0, 0, 1000, 0), b(0, 0, 1000, 0);
    dc.DrawText(CString(u"A&&B"), &a, DT_SINGLELINE | DT_CALCRECT);
    dc.DrawText(CString(u"A&B"), &b, DT_SINGLELINE | DT_CALCRECT | DT_NOPREFIX);
    EXPECT_EQ(a.Width(), b.Width());
}

// ---- transfers ---------------------------------------------------------------------------

class Blits : public MemDC
{
protected:
    // The base class has to run first, as it opens the target that the tests draw on. The source
    // is then opened the same way, with its own bitmap.
    void SetUp() override
    {
        MemDC::SetUp();
        Open(src, srcBmp, 10, 10);
        // Left half red, right half magenta (the key colour), one green pixel.
        src.FillSolidRect(0, 0, 5, 10, kRed);
        src.FillSolidRect(5, 0, 5, 10, RGB(255, 0, 255));
        src.SetPixel(2, 2, kGreen);
    }
    CDC src;
    CBitmap srcBmp;
};

TEST_F(Blits, BitBltCopiesOnlyWhatTheSourceHas)
{
    ASSERT_TRUE(dc.BitBlt(20, 20, 10, 10, &src, 0, 0, SRCCOPY));
    EXPECT_EQ(dc.GetPixel(22, 22), kGreen);
    EXPECT_EQ(dc.GetPixel(20, 20), kRed);
    EXPECT_EQ(dc.GetPixel(29, 29), RGB(255, 0, 255));
    EXPECT_EQ(AllInk(), CRect(20, 20, 30, 30));

    // A source rectangle hanging over the edge copies the part that exists.
    dc.FillSolidRect(0, 0, 120, 60, kWhite);
    ASSERT_TRUE(dc.BitBlt(50, 20, 10, 10, &src, 5, 5, SRCCOPY));
    // Of the ten columns and rows asked for from (5,5), the source has only 5 to 9, so a 5 by 5
    // piece arrives and the rest of the target stays white.
    EXPECT_EQ(AllInk(), CRect(50, 20, 55, 25));
    EXPECT_FALSE(dc.BitBlt(0, 0, 10, 10, &src, 0, 0, 0x00BB0226)); // not supported: refused
}

TEST_F(Blits, StretchBltScalesToNearestPixels)
{
    ASSERT_TRUE(dc.StretchBlt(0, 0, 100, 20, &src, 4, 0, 1, 10, SRCCOPY)); // one red column
    // Source column 4 is red and its neighbour 5 is magenta. Averaging neighbouring pixels would
    // mix the two, whereas taking the nearest pixel gives clean red up to x 99.
    EXPECT_EQ(AllInk(), CRect(0, 0, 100, 20));
    EXPECT_EQ(dc.GetPixel(99, 19), kRed);
    ASSERT_TRUE(dc.StretchBlt(0, 30, 20, 20, &src, 0, 0, 10, 10, SRCCOPY));
    // At twice the size, source pixel (2,2) covers x 4 to 5 and y 34 to 35, and both of its
    // corners are checked.
    EXPECT_EQ(dc.GetPixel(4, 34), kGreen);
    EXPECT_EQ(dc.GetPixel(5, 35), kGreen);
}

TEST_F(Blits, TransparentBltLeavesOutTheKeyColour)
{
    dc.FillSolidRect(0, 0, 120, 60, kBlue);
    ASSERT_TRUE(dc.TransparentBlt(10, 10, 10, 10, &src, 0, 0, 10, 10, RGB(255, 0, 255)));
    EXPECT_EQ(dc.GetPixel(10, 10), kRed);
    EXPECT_EQ(dc.GetPixel(12, 12), kGreen);
    EXPECT_EQ(dc.GetPixel(15, 10), kBlue);
    EXPECT_EQ(dc.GetPixel(19, 19), kBlue);
    // Stretched.
    ASSERT_TRUE(dc.TransparentBlt(40, 10, 40, 20, &src, 0, 0, 10, 10, RGB(255, 0, 255)));
    // The scale is 4 across and 2 down, so (45,15) comes from source pixel (1,2), which is red.
    // The pixel at (70,15) comes from column 7, which has the key colour, so the blue stays.
    EXPECT_EQ(dc.GetPixel(45, 15), kRed);
    EXPECT_EQ(dc.GetPixel(70, 15), kBlue);
}

TEST_F(Blits, AlphaBlendMixesByConstantAndPixelAlpha)
{
    dc.FillSolidRect(0, 0, 120, 60, RGB(0, 0, 200));
    BLENDFUNCTION half{AC_SRC_OVER, 0, 128, 0};
    ASSERT_TRUE(dc.AlphaBlend(0, 0, 5, 10, &src, 0, 0, 5, 10, half));
    // Red is 255 * 128 / 255 = 128, and blue keeps 200 * 127 / 255, about 100. The tolerance of 2
    // allows for rounding.
    EXPECT_TRUE(Near(dc.GetPixel(0, 0), RGB(128, 0, 100), 2)) << std::hex << dc.GetPixel(0, 0);

    // Per-pixel alpha: a transparent source pixel leaves the target alone, an opaque one covers it.
    QImage* px = srcBmp.GetImage();
    // Premultiplying makes a fully transparent red all zero, so no red can be added to the target.
    px->setPixel(0, 0, qPremultiply(qRgba(255, 0, 0, 0)));
    px->setPixel(1, 0, qRgba(255, 0, 0, 255));
    dc.FillSolidRect(0, 0, 120, 60, RGB(0, 0, 200));
    // A constant alpha of 255 takes nothing away, which leaves the mix to the alpha of each pixel.
    BLENDFUNCTION perPixel{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    ASSERT_TRUE(dc.AlphaBlend(0, 0, 2, 1, &src, 0, 0, 2, 1, perPixel));
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(0, 0, 200));
    EXPECT_EQ(dc.GetPixel(1, 0), kRed);

    // As on the platform, a source rectangle outside the source fails (callers fall back to a copy).
    EXPECT_FALSE(dc.AlphaBlend(0, 0, 10, 10, &src, 5, 5, 10, 10, half));
}

TEST(Gdi, MemoryDCWithoutBitmapMeasuresButDrawsNothing)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    EXPECT_FALSE(dc.Rectangle(0, 0, 10, 10));
    EXPECT_EQ(dc.GetPixel(0, 0), CLR_INVALID);
    EXPECT_GT(dc.GetTextExtent(CString(u"价格")).cx, 0);
    CDC other;
    EXPECT_FALSE(other.SelectObject(static_cast<CBitmap*>(nullptr)));
    CBitmap b;
    ASSERT_TRUE(b.CreateCompatibleBitmap(nullptr, 2, 2));
    EXPECT_EQ(other.SelectObject(&b), nullptr); // only memory DCs take bitmaps
}

// ---- windows --------------------------------------------------------------------------------

namespace {

// Paints a fixed picture that the tests can probe: white ground, a red square from (10,10) to
// (29,29) and a blue line on row 40 from x 0 to 49. The counter tells a test when a paint has
// really happened.
class PaintWnd : public CWnd
{
public:
    int paints = 0;
    void OnPaint()
    {
        ++paints;
        CPaintDC dc(this);
        EXPECT_FALSE(CRect(dc.m_ps.rcPaint).IsRectEmpty());
        CRect rc;
        GetClientRect(&rc);
        dc.FillSolidRect(&rc, kWhite);
        dc.FillSolidRect(10, 10, 20, 20, kRed);
        CPen blue(PS_SOLID, 1, kBlue);
        CPen* old = dc.SelectObject(&blue);
        dc.MoveTo(0, 40);
        dc.LineTo(50, 40);
        // The pen is declared after the DC and so is destroyed before it. Putting the old one back
        // first keeps the DC from holding a pen that is gone.
        dc.SelectObject(old);
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(PaintWnd, CWnd)
ON_WM_PAINT()
END_MESSAGE_MAP()

QRgb StorePixel(QWidget* w, int x, int y)
{
    // Reads what is in the window now, without causing a paint as grab() would. The result is 0
    // when there is no image to read, which looks the same as black, so the callers expect other
    // colours. The mask drops the alpha byte.
    QBackingStore* store = w->backingStore();
    if (!store || !store->paintDevice() || store->paintDevice()->devType() != QInternal::Image) return 0;
    return static_cast<QImage*>(store->paintDevice())->pixel(x, y) & 0x00FFFFFFu;
}

} // namespace

TEST(GdiWindow, PaintDCDrawsThroughTheWindowPainter)
{
    PaintWnd wnd;
    ASSERT_TRUE(wnd.CreateWnd(nullptr, CRect(0, 0, 80, 60), u"paint"));
    const QImage shot = wnd.GetWidget()->grab().toImage();
    EXPECT_GT(wnd.paints, 0);
    EXPECT_EQ(shot.pixel(15, 15) & 0x00FFFFFFu, 0xFF0000u);
    EXPECT_EQ(shot.pixel(5, 5) & 0x00FFFFFFu, 0xFFFFFFu);
    // A QRgb has red in the high byte and a COLORREF has it in the low one, so the blue line reads
    // as 0x0000FF here.
    EXPECT_EQ(shot.pixel(20, 40) & 0x00FFFFFFu, 0x0000FFu);
    wnd.DestroyWindow();
}

TEST(GdiWindow, ClientDCDrawsOnTheWindowUntilItsNextRepaint)
{
    PaintWnd wnd;
    ASSERT_TRUE(wnd.CreateWnd(nullptr, CRect(0, 0, 80, 60), u"client"));
    QWidget* w = wnd.GetWidget();
    // The first paint arrives through the event loop, so it is awaited before the window's picture
    // is relied on.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return wnd.paints > 0; }));
    wnd.UpdateWindow();
    ASSERT_EQ(StorePixel(w, 50, 20), 0xFFFFFFu);
    {
        // The block ends the life of this DC before the backing store is read.
        CClientDC dc(&wnd);
        EXPECT_EQ(dc.GetPixel(15, 15), kRed); // reads the window's picture
        dc.FillSolidRect(45, 15, 10, 10, kGreen);
        // Exclusive-or feedback drawn twice leaves the picture as it was.
        dc.SetROP2(R2_NOTXORPEN);
        dc.MoveTo(0, 50);
        dc.LineTo(70, 50);
        EXPECT_NE(dc.GetPixel(20, 50), kWhite);
        dc.MoveTo(0, 50);
        dc.LineTo(70, 50);
        EXPECT_EQ(dc.GetPixel(20, 50), kWhite);
        EXPECT_GT(dc.GetTextExtent(CString(u"提示")).cx, 0);
    }
    EXPECT_EQ(StorePixel(w, 50, 20), 0x00A000u);
    wnd.UpdateWindow(); // the window's own painting covers it again
    EXPECT_EQ(StorePixel(w, 50, 20), 0xFFFFFFu);

    // Outside a shown window the DC still measures and draws into a picture nobody sees.
    PaintWnd hidden;
    ASSERT_TRUE(hidden.CreateWnd(nullptr, CRect(0, 0, 40, 30), u"hidden", false));
    CClientDC hdc(&hidden);
    hdc.FillSolidRect(0, 0, 5, 5, kRed);
    EXPECT_EQ(hdc.GetPixel(1, 1), kRed);
    // With no window at all the DC must still be able to measure text.
    CClientDC none(nullptr);
    EXPECT_GT(none.GetTextExtent(CString(u"x")).cy, 0);
    hidden.DestroyWindow();
    wnd.DestroyWindow();
}
