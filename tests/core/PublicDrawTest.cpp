/*
 * Checks the shared fonts, colours, bitmaps and cell text drawing, and the two routines that style
 * a grid. Resources are looked up by index, and an index without one gives back the caller's
 * fallback, which the tests recognise by its address. Text and lines are drawn on a small canvas
 * and checked pixel by pixel, while grid styling runs against a fake grid that records the calls
 * it gets. Language and theme are global settings, so the tests that change them set them again at
 * the end.
 */
#include "core/ColorManager.h"
#include "core/UserUsageHabit.h"
#include "core/Config.h"
#include "DrawingTestUtil.h"
#include "core/GridPublic.h"
#include "core/LangPublic.h"
#include "core/PublicDraw.h"

#include <gtest/gtest.h>

#include <map>

using drawingtest::Canvas;

namespace {

TEST(PublicDrawTest, FontsFollowTheLanguageAndIndex3KeepsItsFirstFace)
{
    drawingtest::RuntimeFolder runtime;
    const int saved = g_nLanguage;
    g_nLanguage = LANG_GB;
    CPublicDraw* kit = CPublicDraw::GetInstance();
    CFont fallback;
    LOGFONTW lf{};
    ASSERT_TRUE(kit->GetFont(&fallback, 3)->GetLogFont(&lf));
    // Copied out because lf is filled again by the later calls. This face was first asked for
    // under LANG_GB and must stay the same once the language is English.
    const std::u16string face3(lf.lfFaceName);

    g_nLanguage = LANG_EN;
    ASSERT_TRUE(kit->GetFont(&fallback, 1)->GetLogFont(&lf));
    EXPECT_EQ(lf.lfHeight, 14);
    EXPECT_EQ(std::u16string(lf.lfFaceName), u"Microsoft Sans Serif");
    kit->GetFont(&fallback, 3)->GetLogFont(&lf);
    EXPECT_EQ(std::u16string(lf.lfFaceName), face3);

    g_nLanguage = LANG_GB;
    kit->GetFont(&fallback, 1)->GetLogFont(&lf);
    // The same index now gives another font: height 12 in place of 14, with its own weight and
    // character set.
    EXPECT_EQ(lf.lfHeight, 12);
    EXPECT_EQ(lf.lfWeight, 600);
    EXPECT_EQ(lf.lfCharSet, CHINESEBIG5_CHARSET);
    kit->GetFont(&fallback, 7)->GetLogFont(&lf);
    EXPECT_EQ(lf.lfUnderline, 1);
    // Both indices lead to one shared CFont object, not to two equal ones.
    EXPECT_EQ(kit->GetFont(&fallback, 0), kit->GetFont(&fallback, 21));
    // Gaps inside the index range and a negative index both end at the fallback.
    for (int i : {11, 14, 24, -1}) EXPECT_EQ(kit->GetFont(&fallback, i), &fallback) << i;
    g_nLanguage = saved;
}

TEST(PublicDrawTest, ColoursAndBitmapsByIndex)
{
    drawingtest::RuntimeFolder runtime;
    CPublicDraw* kit = CPublicDraw::GetInstance();
    EXPECT_EQ(kit->GetColor(0), 0x494949u);
    EXPECT_EQ(kit->GetColor(38), 0x7D7D7Du);
    // This entry is taken from the current colours in the configuration, unlike the fixed values
    // above.
    EXPECT_EQ(kit->GetColor(12), CConfig::GetInstance()->m_curColors[35]);
    // 38 is the last valid colour; one past it gives 0.
    EXPECT_EQ(kit->GetColor(39), 0u);

    CBitmap fallback;
    EXPECT_EQ(kit->GetBitmap(&fallback, 16), &fallback);
    EXPECT_EQ(kit->GetBitmap(&fallback, 91), &fallback);
    EXPECT_EQ(kit->GetBitmap(&fallback, 99), &fallback);
    // This index has a bitmap object of its own but no image in it, so a caller gets a valid
    // pointer with a null handle and not the fallback.
    CBitmap* empty = kit->GetBitmap(&fallback, 50);
    EXPECT_NE(empty, &fallback);
    EXPECT_EQ(empty->GetSafeHandle(), nullptr);
    BITMAP bm{};
    ASSERT_TRUE(kit->GetBitmap(&fallback, 73)->GetBitmap(&bm));
    EXPECT_EQ(bm.bmHeight, 26);
    EXPECT_EQ(kit->GetImageList().GetImageCount(), 8);
}

TEST(PublicDrawTest, CellTextFormatsAndFonts)
{
    // The flag swaps 0x20 for 0x10. The alignment touches only the two lowest bits: 0 sets 2, 2
    // sets 1, and other values set neither.
    EXPECT_EQ(CellTextFormat(0, false), 0x8026u);
    EXPECT_EQ(CellTextFormat(0, true), 0x8016u);
    EXPECT_EQ(CellTextFormat(2, false), 0x8025u);
    EXPECT_EQ(CellTextFormat(2, true), 0x8015u);
    EXPECT_EQ(CellTextFormat(7, false), 0x8024u); // any other alignment: left
    EXPECT_EQ(CellTextFormat(1, true), 0x8014u);
    // Kinds 0 to 5 map to 16 plus the kind. Any other kind, such as 9, shares index 18 with kind
    // 2.
    const std::map<int, int> fonts = {{0, 16}, {1, 17}, {2, 18}, {3, 19}, {4, 20}, {5, 21}, {9, 18}};
    for (auto [kind, index] : fonts) EXPECT_EQ(CellTextFontIndex(kind), index) << kind;
}

TEST(PublicDrawTest, CellTextDrawsOnTheAlignedSideInItsColour)
{
    drawingtest::RuntimeFolder runtime;
    // Finds the leftmost and rightmost columns holding a pixel that is not white. The start values
    // lie beyond both edges, so the first such pixel replaces them both.
    auto inkColumns = [](Canvas& c, int& first, int& last) {
        first = 1000;
        last = -1;
        for (int x = 0; x < 300; ++x)
            for (int y = 0; y < 30; ++y)
                if (c.At(x, y) != RGB(255, 255, 255)) {
                    first = std::min(first, x);
                    last = std::max(last, x);
                }
    };
    tagCellText cell;
    cell.strText = u"ABC";
    cell.rect[0] = 0;
    cell.rect[1] = 0;
    cell.rect[2] = 300;
    cell.rect[3] = 30;
    int first = 0, last = 0;
    // 7 is not a known alignment and falls back to the left side, so the ink must begin near
    // column 0.
    cell.nAlign = 7;
    Canvas left(300, 30);
    DrawCellText(&cell, RGB(0, 0, 255), &left.dc);
    inkColumns(left, first, last);
    EXPECT_LT(first, 10);
    EXPECT_LT(last, 100);
    // Alignment 0 puts the same text against the right edge of the 300 pixel cell.
    cell.nAlign = 0;
    Canvas right(300, 30);
    DrawCellText(&cell, RGB(0, 0, 255), &right.dc);
    inkColumns(right, first, last);
    EXPECT_GT(first, 200);
    EXPECT_EQ(right.dc.GetBkMode(), OPAQUE); // restored
}

TEST(PublicDrawTest, SolidLineLeavesOutItsEndPoint)
{
    Canvas c(20, 5);
    // From 2 to 10 colours columns 2 to 9, eight pixels. A caller that wants column 10 painted has
    // to pass 11.
    DrawSolidLine(&c.dc, RGB(255, 0, 0), 2, 2, 10, 2);
    EXPECT_EQ(c.At(2, 2), RGB(255, 0, 0));
    EXPECT_EQ(c.At(9, 2), RGB(255, 0, 0));
    EXPECT_EQ(c.At(10, 2), RGB(255, 255, 255));
}

// A grid that records what the shared resources ask of it.
class FakeGrid : public IPublicGrid
{
public:
    // Null until a test assigns a real window, which FillGrid requires before it changes anything.
    HWND hwnd = nullptr;
    // These sizes differ on purpose from what FillGrid must produce, so a size it fails to set
    // shows up in the checks.
    int rows = 5, cols = 2, fixedRows = 0, fixedCols = 1;
    // Cell records are keyed by row, then column. Reading a cell that was never set through []
    // adds an empty or zero entry.
    std::map<std::pair<int, int>, CString> text;
    std::map<std::pair<int, int>, UINT> format;
    std::map<std::pair<int, int>, COLORREF> back, fore;
    std::map<int, int> heights;
    // Each method that changes the grid adds one, while the three getters do not, so 0 proves that
    // the grid was left alone.
    int calls = 0;
    bool listMode = false, expanded = false;
    // Borrowed pointers, kept only to compare addresses; the grid never deletes them.
    CBitmap *skin1 = nullptr, *skin2 = nullptr, *itemBitmap = nullptr;
    COLORREF fixedBack = 0;
    int gridLines = 0;
    CFont* font = nullptr;

    HWND GetSafeHwnd() const override { return hwnd; }
    int GetRowCount() const override { return rows; }
    int GetColumnCount() const override { return cols; }
    void DeleteAllItems() override
    {
        ++calls;
        // Clearing takes the row and column counts to zero but leaves the fixed counts, so whoever
        // fills the grid must set its size afresh.
        rows = cols = 0;
        text.clear();
    }
    void SetSkinBitmaps(CBitmap* a, CBitmap* b, BOOL) override
    {
        ++calls;
        skin1 = a;
        skin2 = b;
    }
    void SetFixedBkColor(COLORREF c) override
    {
        ++calls;
        fixedBack = c;
    }
    void ResetScrollBars() override { ++calls; }
    void Invalidate() override { ++calls; }
    void ClearFocusAndSelection() override { ++calls; }
    void SetListMode(BOOL on) override
    {
        ++calls;
        listMode = on != 0;
    }
    void SetReadOnlyHeaderSwitches() override { ++calls; }
    bool SetRowCount(int n) override
    {
        ++calls;
        rows = n;
        return true;
    }
    bool SetColumnCount(int n) override
    {
        ++calls;
        cols = n;
        return true;
    }
    bool SetFixedRowCount(int n) override
    {
        ++calls;
        fixedRows = n;
        // Fixed rows are part of the total, so the total grows when it is too small to hold them.
        rows = std::max(rows, n);
        return true;
    }
    bool SetFixedColumnCount(int n) override
    {
        ++calls;
        fixedCols = n;
        return true;
    }
    void SetItemText(int r, int c, const CString& t) override
    {
        ++calls;
        text[{r, c}] = t;
    }
    void SetItemFormat(int r, int c, UINT f) override
    {
        ++calls;
        format[{r, c}] = f;
    }
    void SetItemBkColour(int r, int c, COLORREF v) override
    {
        ++calls;
        back[{r, c}] = v;
    }
    void SetItemFgColour(int r, int c, COLORREF v) override
    {
        ++calls;
        fore[{r, c}] = v;
    }
    void SetRowHeight(int r, int h) override
    {
        ++calls;
        heights[r] = h;
    }
    void ExpandColumnsToFit() override
    {
        ++calls;
        expanded = true;
    }
    void SetItemBitmap(int, int, CBitmap* b) override
    {
        ++calls;
        itemBitmap = b;
    }
    void SetFixedRowColors(COLORREF, COLORREF, BOOL) override { ++calls; }
    void SetGridFont(CFont* f) override
    {
        ++calls;
        font = f;
    }
    void SetGridLines(int m) override
    {
        ++calls;
        gridLines = m;
    }
    void SetGridColors(COLORREF, COLORREF, COLORREF) override { ++calls; }
    void SetDefCellColor(COLORREF) override { ++calls; }
};

TEST(GridPublicTest, FillGridMakesAHeaderRowInTheSkinsColours)
{
    drawingtest::RuntimeFolder runtime;
    // A message window supplies a real handle without showing anything on screen.
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateMessageWindow());
    CGridPublic* gp = CGridPublic::GetInstance();
    // The grid bitmaps have a handle only after Init, so it runs before they are checked or handed
    // out.
    gp->Init();
    ASSERT_NE(gp->m_bmpGrid1.GetSafeHandle(), nullptr);
    // Theme 0 expects light text on a dark header, theme 1 dark text on a white one.
    for (int skin : {0, 1}) {
        CUserUsageHabit::GetInstance()->SetTheme(skin);
        FakeGrid g;
        g.hwnd = wnd.GetSafeHwnd();
        gp->FillGrid({u"Symbol", u"Bid", u"Ask"}, &g);
        // The 5 by 2 grid shrinks to a single header row with one column for each title.
        EXPECT_EQ(g.rows, 1);
        EXPECT_EQ(g.cols, 3);
        EXPECT_EQ(g.fixedRows, 1);
        EXPECT_EQ(g.fixedCols, 0);
        EXPECT_EQ(g.heights[0], 25);
        EXPECT_TRUE(g.listMode);
        EXPECT_TRUE(g.expanded);
        EXPECT_EQ(g.skin1, &gp->m_bmpGrid1);
        EXPECT_EQ((g.text[{0, 2}]), CString(u"Ask"));
        EXPECT_EQ((g.format[{0, 1}]), 0x8025u);
        EXPECT_EQ((g.back[{0, 0}]), skin ? RGB(255, 255, 255) : RGB(26, 26, 26));
        EXPECT_EQ((g.fore[{0, 0}]), skin ? RGB(51, 51, 51) : RGB(204, 204, 204));
        // The fixed background must match the header cells, or the two would differ in colour.
        EXPECT_EQ(g.fixedBack, (g.back[{0, 0}]));
    }
    CUserUsageHabit::GetInstance()->SetTheme(0);

    FakeGrid untouched;
    untouched.hwnd = wnd.GetSafeHwnd();
    gp->FillGrid({}, &untouched);
    // With no titles the grid is not even cleared, so its old contents stay.
    EXPECT_EQ(untouched.calls, 0);
    FakeGrid noWindow;
    gp->FillGrid({u"A"}, &noWindow);
    EXPECT_EQ(noWindow.calls, 0);
    // A null grid must be ignored; the check is simply that the call returns.
    gp->FillGrid({u"A"}, nullptr);
}

TEST(GridPublicTest, StyleGridGivesTheHeaderItsBitmapAndFont)
{
    drawingtest::RuntimeFolder runtime;
    CPublicDraw* kit = CPublicDraw::GetInstance();
    // This grid has no window handle, and StyleGrid must still style it, unlike FillGrid.
    FakeGrid g;
    g.rows = 3;
    g.cols = 4;
    kit->StyleGrid(&g);
    CBitmap fallback;
    // The same index gives the same object each time, so comparing addresses shows which bitmap
    // was used.
    EXPECT_EQ(g.itemBitmap, kit->GetBitmap(&fallback, 73));
    // The header row is as tall as bitmap 73, whose height of 26 is checked above.
    EXPECT_EQ(g.heights[0], 26);
    EXPECT_EQ(g.gridLines, 7);
    EXPECT_EQ(g.font, kit->GetFont(nullptr, 10));
    EXPECT_EQ((g.fore[{0, 3}]), 0u);
}

} // namespace
