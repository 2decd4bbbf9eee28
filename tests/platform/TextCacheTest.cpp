// DrawText keeps the layouts of the texts it draws: what it draws from a kept
// layout must be what it draws without one, pixel for pixel.
#include "win/GdiImpl.h"
#include "win/SysColors.h"
#include "support/TestSupport.h"

#include <QImage>
#include <gtest/gtest.h>

#include <string>

namespace {

struct TextCase
{
    const char* name;
    const char16_t* face;
    int height;
    BYTE underline;
    const char16_t* text;
    UINT format;
    CRect rect;
    int bkMode;
};

// Texts that take each path of the layout: plain, cut with an ellipsis,
// wrapped, prefixes, CJK through the fallback font, aligned, opaque,
// decorated fonts and tabs (drawn by the painter itself).
const TextCase kCases[] = {
    {"plain", u"Arial", -12, 0, u"1801.05", DT_RIGHT | DT_VCENTER | DT_SINGLELINE, {2, 2, 80, 24}, TRANSPARENT},
    {"ellipsis", u"Arial", -12, 0, u"A long product name that does not fit",
     DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS, {2, 2, 90, 24}, TRANSPARENT},
    {"cjk", u"宋体", -14, 0, u"黄金延期 Au(T+D)", DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS,
     {0, 0, 150, 30}, TRANSPARENT},
    {"wrapped", u"Tahoma", -12, 0, u"Orders are sent after the configured delay\r\nsecond paragraph",
     DT_LEFT | DT_WORDBREAK, {4, 4, 120, 90}, TRANSPARENT},
    {"prefix", u"Arial", -13, 0, u"&File && more", DT_LEFT | DT_SINGLELINE, {0, 0, 150, 20}, OPAQUE},
    {"underlined", u"Arial", -12, 1, u"underlined text", DT_LEFT | DT_SINGLELINE, {0, 0, 150, 20}, TRANSPARENT},
    {"tab", u"Arial", -12, 0, u"a\tb", DT_LEFT | DT_SINGLELINE | DT_NOPREFIX, {0, 0, 150, 20}, TRANSPARENT},
    {"empty", u"Arial", -12, 0, u"", DT_CENTER | DT_VCENTER | DT_SINGLELINE, {0, 0, 150, 20}, OPAQUE},
    // Numbers are composed from their glyphs without shaping: every sign of
    // the set, in fonts and sizes whose advances are not whole pixels.
    {"number signs", u"Arial", -13, 0, u"-1,234.50%+6:789", DT_RIGHT | DT_VCENTER | DT_SINGLELINE, {0, 0, 150, 24},
     TRANSPARENT},
    {"number cjk face", u"宋体", -15, 0, u"+0.0375", DT_CENTER | DT_VCENTER | DT_SINGLELINE, {0, 0, 150, 30},
     TRANSPARENT},
    {"number opaque", u"Tahoma", -17, 0, u"11:11", DT_LEFT | DT_SINGLELINE, {3, 3, 150, 40}, OPAQUE},
    {"number cut", u"Arial", -12, 0, u"123456789.123456", DT_LEFT | DT_SINGLELINE | DT_END_ELLIPSIS,
     {0, 0, 60, 20}, TRANSPARENT},
};

// Draws the case into a fresh 160 x 100 picture and returns it with the
// DrawText result and the DT_CALCRECT rectangle.
struct Drawn
{
    QImage image;
    int result = 0;
    CRect calc;
};

Drawn Draw(const TextCase& c)
{
    Drawn out;
    CDC dc;
    CBitmap bmp;
    EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
    EXPECT_TRUE(bmp.CreateCompatibleBitmap(&dc, 160, 100));
    dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, 160, 100, RGB(255, 255, 255));
    CFont font;
    font.CreateFont(c.height, 0, 0, 0, FW_NORMAL, 0, c.underline, 0, DEFAULT_CHARSET, 0, 0, 0, 0, c.face);
    CFont* old = dc.SelectObject(&font);
    dc.SetTextColor(RGB(20, 40, 200));
    dc.SetBkColor(RGB(250, 230, 0));
    dc.SetBkMode(c.bkMode);
    CRect r = c.rect;
    out.result = dc.DrawText(c.text, -1, &r, c.format);
    out.calc = c.rect;
    dc.DrawText(c.text, -1, &out.calc, c.format | DT_CALCRECT);
    dc.SelectObject(old);
    out.image = bmp.GetImage()->copy();
    return out;
}

class TextCache : public ::testing::Test
{
protected:
    void SetUp() override { gdi::SetTextCacheEnabled(true); }
    void TearDown() override { gdi::SetTextCacheEnabled(true); }
};

TEST_F(TextCache, KeptLayoutsDrawWhatAFreshLayoutDraws)
{
    for (const TextCase& c : kCases) {
        SCOPED_TRACE(c.name);
        gdi::SetTextCacheEnabled(false);
        const Drawn fresh = Draw(c);
        gdi::SetTextCacheEnabled(true);
        const Drawn first = Draw(c); // laid out and kept
        const Drawn again = Draw(c); // from the kept layout
        for (const Drawn* d : {&first, &again}) {
            EXPECT_EQ(d->result, fresh.result);
            EXPECT_EQ(d->calc, fresh.calc);
            EXPECT_TRUE(d->image == fresh.image);
        }
    }
    // Something was drawn at all for the non-empty texts.
    const Drawn plain = Draw(kCases[0]);
    EXPECT_GT(plain.calc.Width(), 0);
    EXPECT_FALSE(plain.image.pixel(70, 12) == plain.image.pixel(150, 90) &&
                 plain.image.pixel(60, 12) == plain.image.pixel(150, 90) &&
                 plain.image.pixel(50, 12) == plain.image.pixel(150, 90));
}

// The same text in the same rectangle but another width or another font
// gets a layout of its own.
TEST_F(TextCache, WidthAndFontAreKeptApart)
{
    TextCase wide = kCases[1];
    wide.rect = CRect(2, 2, 158, 24);
    TextCase narrow = kCases[1];
    narrow.rect = CRect(2, 2, 60, 24);
    const Drawn w1 = Draw(wide), n1 = Draw(narrow);
    EXPECT_GT(w1.calc.Width(), n1.calc.Width());
    EXPECT_LE(n1.calc.Width(), 58);

    TextCase big = kCases[0];
    big.height = -20;
    const Drawn small = Draw(kCases[0]), large = Draw(big);
    EXPECT_GT(large.calc.Height(), small.calc.Height());
}

// Text extents are kept per font and text: what a kept one answers is what
// the font measures afresh, and a font made where a deleted one was gets
// its own.
TEST_F(TextCache, KeptExtentsMeasureWhatTheFontMeasures)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    for (const TextCase& c : kCases) {
        SCOPED_TRACE(c.name);
        CFont font;
        font.CreateFont(c.height, 0, 0, 0, FW_NORMAL, 0, c.underline, 0, DEFAULT_CHARSET, 0, 0, 0, 0, c.face);
        CFont* old = dc.SelectObject(&font);
        gdi::SetTextCacheEnabled(false);
        const CSize fresh = dc.GetTextExtent(c.text, -1);
        gdi::SetTextCacheEnabled(true);
        EXPECT_EQ(fresh, dc.GetTextExtent(c.text, -1));
        EXPECT_EQ(fresh, dc.GetTextExtent(CString(c.text)));
        dc.SelectObject(old);
    }
    int widths[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        CFont font;
        font.CreateFont(i == 0 ? -10 : -24, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
        CFont* old = dc.SelectObject(&font);
        widths[i] = dc.GetTextExtent(u"Measured text", -1).cx;
        dc.SelectObject(old);
    }
    EXPECT_GT(widths[1], widths[0] * 3 / 2);
}

// A font made where a deleted one was (the allocator often gives the same
// address) must not draw with the deleted font's layouts; and a deleted
// font's layouts are let go.
TEST_F(TextCache, DeletedFontsLeaveNoLayoutsBehind)
{
    gdi::ClearTextCache();
    CDC dc;
    CBitmap bmp;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(&dc, 200, 60));
    dc.SelectObject(&bmp);
    CRect calc;
    int widths[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        CFont font;
        font.CreateFont(i == 0 ? -10 : -24, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
        CFont* old = dc.SelectObject(&font);
        calc = CRect(0, 0, 200, 60);
        dc.DrawText(u"Cached text", -1, &calc, DT_SINGLELINE | DT_CALCRECT);
        widths[i] = calc.Width();
        EXPECT_GE(gdi::TextCacheSize(), 1u);
        dc.SelectObject(old);
        font.DeleteObject();
        EXPECT_EQ(gdi::TextCacheSize(), 0u);
    }
    EXPECT_GT(widths[1], widths[0] * 3 / 2);
}

// DrawTextOver: over a background the caller vouches for, a text drawn
// again is copied from a picture; the pixels are DrawText's own, whatever the
// text, colours, viewport origin and clip.
struct OverCase
{
    COLORREF under;
    COLORREF text;
    CPoint origin;
    CRect clip; // empty: none
};

QImage DrawOverIn(CFont& font, const TextCase& c, const OverCase& o, bool over, const CRect* vouched = nullptr)
{
    CDC dc;
    CBitmap bmp;
    EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
    EXPECT_TRUE(bmp.CreateCompatibleBitmap(&dc, 160, 100));
    dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, 160, 100, RGB(255, 255, 255));
    dc.SetViewportOrg(o.origin);
    dc.FillSolidRect(&c.rect, o.under);
    if (!o.clip.IsRectEmpty()) dc.IntersectClipRect(&o.clip);
    CFont* old = dc.SelectObject(&font);
    dc.SetTextColor(o.text);
    dc.SetBkMode(TRANSPARENT);
    CRect r = c.rect;
    if (over)
        dc.DrawTextOver(c.text, -1, &r, c.format, o.under, vouched ? *vouched : c.rect);
    else
        dc.DrawText(c.text, -1, &r, c.format);
    dc.SelectObject(old);
    return bmp.GetImage()->copy();
}

QImage DrawOver(const TextCase& c, const OverCase& o, bool over, const CRect* vouched = nullptr)
{
    CFont font;
    font.CreateFont(c.height, 0, 0, 0, FW_NORMAL, 0, c.underline, 0, DEFAULT_CHARSET, 0, 0, 0, 0, c.face);
    return DrawOverIn(font, c, o, over, vouched);
}

TEST_F(TextCache, TextOverAKnownBackgroundDrawsWhatDrawTextDraws)
{
    const OverCase overs[] = {
        {RGB(255, 255, 255), RGB(20, 40, 200), {0, 0}, {}},
        {RGB(0, 0, 0), RGB(255, 60, 60), {3, 5}, {}},
        {RGB(30, 30, 60), RGB(250, 250, 0), {0, 0}, {10, 4, 50, 14}},
    };
    for (const TextCase& c : kCases) {
        for (const OverCase& o : overs) {
            SCOPED_TRACE(std::string(c.name) + " under " + std::to_string(o.under));
            gdi::SetTextCacheEnabled(false);
            const QImage fresh = DrawOver(c, o, false);
            gdi::SetTextCacheEnabled(true);
            // The first time drawn, the second time drawn on a picture and
            // copied, then copied.
            for (int time = 1; time <= 3; ++time) EXPECT_TRUE(DrawOver(c, o, true) == fresh) << time;
        }
    }
}

// A number over a known background is copied glyph by glyph, each glyph
// drawn once at its fraction of a pixel: the pixels are still DrawText's, in
// every font, size, weight, slant, alignment, colour, origin and clip, and
// prices no longer fill the layout cache.
TEST_F(TextCache, NumbersCopiedGlyphByGlyphAreDrawTextsPixels)
{
    struct Face
    {
        const char16_t* name;
        int height;
        int weight;
        BYTE italic;
    };
    const Face faces[] = {
        {u"Arial", -12, FW_NORMAL, 0}, {u"Arial", -13, FW_BOLD, 0}, {u"Tahoma", -17, FW_NORMAL, 1},
        {u"宋体", -15, FW_NORMAL, 0},   {u"Arial", -9, FW_NORMAL, 0},  {u"Arial", -30, FW_BOLD, 1},
    };
    const char16_t* numbers[] = {u"1801.05", u"-0.0375", u"+12.5%", u"1,234,567", u"09:30:00", u"8"};
    const UINT places[] = {DT_RIGHT | DT_VCENTER, DT_LEFT | DT_BOTTOM, DT_CENTER | DT_VCENTER,
                           DT_RIGHT | DT_VCENTER | DT_END_ELLIPSIS};
    const OverCase overs[] = {
        {RGB(255, 255, 255), RGB(20, 40, 200), {0, 0}, {}},
        {RGB(0, 0, 0), RGB(255, 60, 60), {3, 5}, {}},
        {RGB(30, 30, 60), RGB(250, 250, 0), {-2, 1}, {20, 4, 61, 17}},
    };
    gdi::ClearTextCache();
    for (const Face& f : faces) {
        CFont font;
        font.CreateFont(f.height, 0, 0, 0, f.weight, f.italic, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, f.name);
        for (const char16_t* n : numbers)
            for (UINT place : places)
                for (const OverCase& o : overs) {
                    // Narrow enough that the longer numbers are cut or clipped.
                    const TextCase c{"number", f.name, f.height, 0, n, place | DT_SINGLELINE, {4, 2, 70, 34},
                                     TRANSPARENT};
                    SCOPED_TRACE(CString(n).ToUtf8() + " in " + CString(f.name).ToUtf8() + " " +
                                 std::to_string(f.height) + " place " + std::to_string(place));
                    gdi::SetTextCacheEnabled(false);
                    const QImage fresh = DrawOverIn(font, c, o, false);
                    gdi::SetTextCacheEnabled(true);
                    for (int time = 1; time <= 2; ++time) EXPECT_TRUE(DrawOverIn(font, c, o, true) == fresh) << time;
                }
    }
    // Prices whose digits' inks meet in the board's own font ("4" reaches
    // back into the digit before it): copied as the painter blends them, and
    // still without a layout.
    {
        const LOGFONTW lf = GetMessageLogFont();
        CFont font;
        font.CreateFontIndirect(&lf);
        const OverCase o{RGB(255, 255, 255), RGB(255, 60, 60), {0, 0}, {}};
        for (const char16_t* n : {u"1904.49", u"1944.44", u"1974.07", u"1994.40", u"1804.14", u"444"}) {
            const TextCase c{"meeting", lf.lfFaceName, int(lf.lfHeight), 0, n, DT_RIGHT | DT_VCENTER | DT_SINGLELINE,
                             {4, 2, 70, 24}, TRANSPARENT};
            SCOPED_TRACE(CString(n).ToUtf8());
            gdi::SetTextCacheEnabled(false);
            const QImage fresh = DrawOverIn(font, c, o, false);
            gdi::SetTextCacheEnabled(true);
            gdi::ClearTextCache();
            for (int time = 1; time <= 2; ++time) EXPECT_TRUE(DrawOverIn(font, c, o, true) == fresh) << time;
            EXPECT_EQ(gdi::TextCacheSize(), 0u) << "laid out";
        }
    }
    // A price that fits, drawn over its background, needs no layout.
    gdi::ClearTextCache();
    const OverCase plain{RGB(255, 255, 255), RGB(20, 40, 200), {0, 0}, {}};
    const QImage drawn = DrawOver(kCases[0], plain, true);
    EXPECT_EQ(gdi::TextCacheSize(), 0u);
    EXPECT_FALSE(drawn == DrawOver(kCases[7], plain, true)); // it drew something
}

// The picture is what is copied (a caller that vouches wrongly gets the
// picture's background around the glyphs), and only where the caller
// vouched for every pixel it covers.
TEST_F(TextCache, PicturesAreCopiedOnlyWithinTheVouchedArea)
{
    const TextCase& c = kCases[0]; // right-aligned "1801.05" in (2, 2, 80, 24)
    const OverCase o{RGB(255, 255, 255), RGB(20, 40, 200), {0, 0}, {}};

    // Drawn twice over yellow but vouched as white: the second time the
    // picture is made over white and copied, white around the glyphs.
    auto overYellow = [&](const CRect& vouched) {
        CDC dc;
        CBitmap bmp;
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        EXPECT_TRUE(bmp.CreateCompatibleBitmap(&dc, 160, 100));
        dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, 160, 100, RGB(255, 255, 0));
        CFont font;
        font.CreateFont(c.height, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, c.face);
        CFont* old = dc.SelectObject(&font);
        dc.SetTextColor(o.text);
        dc.SetBkMode(TRANSPARENT);
        for (int time = 0; time < 2; ++time) {
            CRect r = c.rect;
            dc.DrawTextOver(c.text, -1, &r, c.format, o.under, vouched);
        }
        dc.SelectObject(old);
        int white = 0;
        const QImage img = bmp.GetImage()->copy();
        for (int y = 0; y < img.height(); ++y)
            for (int x = 0; x < img.width(); ++x) white += img.pixel(x, y) == qRgb(255, 255, 255);
        return white;
    };
    EXPECT_GT(overYellow(c.rect), 10);
    // Vouched for the left half only: the right-aligned ink lies outside, so
    // the glyphs are drawn on what is there.
    EXPECT_EQ(overYellow(CRect(2, 2, 40, 24)), 0);
}

// A caller's hold follows what it draws: another text, font or width, or a
// cleared cache, is laid out afresh, never drawn from the held layout.
TEST_F(TextCache, AHeldLayoutIsUsedOnlyForItsOwnText)
{
    const OverCase o{RGB(255, 255, 255), RGB(20, 40, 200), {0, 0}, {}};
    CTextLayoutHold hold;
    // The fonts live through the test, as a grid's cell fonts do.
    CFont small, large;
    small.CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
    large.CreateFont(-16, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
    auto drawn = [&](const TextCase& c, bool withHold) {
        CDC dc;
        CBitmap bmp;
        EXPECT_TRUE(dc.CreateCompatibleDC(nullptr));
        EXPECT_TRUE(bmp.CreateCompatibleBitmap(&dc, 160, 100));
        dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, 160, 100, o.under);
        CFont* old = dc.SelectObject(c.height == -16 ? &large : &small);
        dc.SetTextColor(o.text);
        dc.SetBkMode(TRANSPARENT);
        CRect r = c.rect;
        if (withHold)
            dc.DrawTextOver(c.text, -1, &r, c.format, o.under, CRect(0, 0, 160, 100), &hold);
        else
            dc.DrawText(c.text, -1, &r, c.format);
        dc.SelectObject(old);
        return bmp.GetImage()->copy();
    };
    TextCase other = kCases[0];
    other.text = u"1802.15";
    TextCase bigger = kCases[0];
    bigger.height = -16;
    TextCase narrower = kCases[1];
    narrower.rect = CRect(2, 2, 50, 24);
    const TextCase* sequence[] = {&kCases[0], &kCases[0], &other, &bigger, &kCases[1], &narrower, &kCases[0]};
    for (const TextCase* c : sequence) {
        SCOPED_TRACE(CString(c->text).ToUtf8());
        EXPECT_TRUE(drawn(*c, true) == drawn(*c, false));
    }
    drawn(kCases[0], true);
    gdi::ClearTextCache();
    EXPECT_TRUE(drawn(kCases[0], true) == drawn(kCases[0], false));
    gdi::SetTextCacheEnabled(false);
    EXPECT_TRUE(drawn(other, true) == drawn(other, false));
}

TEST_F(TextCache, StaysWithinItsBound)
{
    gdi::ClearTextCache();
    CDC dc;
    CBitmap bmp;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(&dc, 100, 20));
    dc.SelectObject(&bmp);
    const size_t n = gdi::kTextCacheCapacity + 500;
    for (size_t i = 0; i < n; ++i) {
        const std::u16string t = u"row " + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
            std::u16string(1, static_cast<char16_t>(0x4E00 + i));
        CRect r(0, 0, 100, 20);
        dc.DrawText(t.c_str(), -1, &r, DT_SINGLELINE | DT_CALCRECT);
    }
    EXPECT_LE(gdi::TextCacheSize(), gdi::kTextCacheCapacity);
    EXPECT_GE(gdi::TextCacheSize(), gdi::kTextCacheCapacity / 2);
}

} // namespace
