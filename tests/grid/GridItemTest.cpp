// The item interface: values round-trip, the text rule, the modified marks,
// whole-row setters, the selection map and the row stripes.
#include "GridTestUtil.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace gridtest;

namespace {

// Sets values on small grids through the item calls and reads them back, from the grid or from the
// cell itself. Each test builds its own grid, so nothing carries over between them, but the steps
// inside a test build on each other and their order matters. The constructor takes rows, columns,
// fixed rows and fixed columns. The grids need no window until the last test, which sends font
// messages and so creates one under an owner.
TEST(GridItems, ItemTextReplacesZqOnlyThroughSetItemText)
{
    CGridCtrl g(1, 1, 0, 0);
    const struct
    {
        // One case-sensitive pass from left to right: in "ZZQQ" only the middle pair matches,
        // giving Z + IVRO + Q, and the letters around it stay.
        const char16_t* in;
        const char16_t* out;
    } cases[] = {{u"ZQ ZQ zq", u"IVRO IVRO zq"}, {u"ZZQQ", u"ZIVROQ"}, {u"ZQQ", u"IVROQ"}, {u"", u""}, {u"QZ", u"QZ"}};
    for (const auto& c : cases) {
        ASSERT_TRUE(g.SetItemText(0, 0, c.in));
        EXPECT_EQ(CString(c.out), g.GetItemText(0, 0));
    }
    // SetItem stores the text as given. The item's row and column are left at their defaults,
    // which address cell (0, 0).
    GV_ITEM item;
    item.mask = GVIF_TEXT;
    item.strText = u"ZQ";
    ASSERT_TRUE(g.SetItem(&item));
    EXPECT_EQ(CString(u"ZQ"), g.GetItemText(0, 0));
    EXPECT_FALSE(g.SetItem(nullptr));
}

TEST(GridItems, SetItemRoundTripsEveryField)
{
    CGridCtrl g(2, 2, 1, 0);
    GV_ITEM item;
    // With one fixed row and no fixed column, (1, 1) is a data cell, so its fallback is
    // GetDefaultCell(FALSE, FALSE).
    item.row = 1;
    item.col = 1;
    item.mask = GVIF_TEXT | GVIF_PARAM | GVIF_IMAGE | GVIF_STATE | GVIF_FORMAT | GVIF_BKCLR | GVIF_FGCLR | GVIF_FONT |
        GVIF_MARGIN;
    item.strText = u"1923.45";
    item.lParam = 42;
    item.iImage = 3;
    item.nState = GVIS_READONLY;
    item.nFormat = DT_RIGHT | DT_SINGLELINE;
    item.crBkClr = RGB(1, 2, 3);
    item.crFgClr = RGB(4, 5, 6);
    item.lfFont.lfHeight = -13;
    // Twelve bytes are five UTF-16 letters plus the terminator, two bytes each.
    std::memcpy(item.lfFont.lfFaceName, u"Arial", 12);
    item.nMargin = 7;
    ASSERT_TRUE(g.SetItem(&item));
    const CGridCellBase* cell = g.GetCell(1, 1);
    EXPECT_EQ(CString(u"1923.45"), g.GetItemText(1, 1));
    EXPECT_EQ(42, g.GetItemData(1, 1));
    EXPECT_EQ(3, cell->GetImage());
    // The state field replaces the modified bit that SetItem set first.
    EXPECT_EQ(GVIS_READONLY, g.GetItemState(1, 1));
    EXPECT_EQ(UINT(DT_RIGHT | DT_SINGLELINE), cell->GetFormat());
    EXPECT_EQ(RGB(1, 2, 3), g.GetItemBkColour(1, 1));
    EXPECT_EQ(RGB(4, 5, 6), cell->GetTextClr());
    ASSERT_NE(nullptr, cell->GetOwnFont());
    EXPECT_EQ(-13, cell->GetFont()->lfHeight);
    EXPECT_EQ(7u, cell->GetMargin());

    // -1 and the default colour follow the default cell again.
    g.SetItemFormat(1, 1, static_cast<UINT>(-1));
    EXPECT_EQ(g.GetDefaultCell(FALSE, FALSE)->GetFormat(), cell->GetFormat());
    g.GetCell(1, 1)->SetMargin(static_cast<UINT>(-1));
    EXPECT_EQ(g.GetDefaultCell(FALSE, FALSE)->GetMargin(), cell->GetMargin());
    // A null font drops the cell's own one.
    g.SetItemFont(1, 1, nullptr);
    EXPECT_TRUE(cell->IsDefaultFont());
}

TEST(GridItems, TextAndDataMarkModifiedColoursDoNot)
{
    CGridCtrl g(2, 2, 0, 0);
    g.SetItemBkColour(1, 1, RGB(9, 9, 9));
    g.SetItemFgColour(1, 1, RGB(9, 9, 9));
    EXPECT_FALSE(g.GetCell(1, 1)->IsModified());
    g.SetItemText(1, 1, u"x");
    EXPECT_TRUE(g.GetCell(1, 1)->IsModified());
    // A different cell from the one above, which is already marked, so this mark can only come
    // from the data.
    g.SetItemData(0, 0, 5);
    EXPECT_TRUE(g.GetCell(0, 0)->IsModified());
    EXPECT_FALSE(g.SetModified(-1, 0)); // a row of -1 marks nothing
}

TEST(GridItems, WholeRowSettersIncludeFixedColumns)
{
    CGridCtrl g(3, 3, 1, 1);
    // Column -1 stands for the whole row.
    ASSERT_TRUE(g.SetItemBkColour(1, -1, RGB(10, 20, 30)));
    for (int c = 0; c < 3; ++c) EXPECT_EQ(RGB(10, 20, 30), g.GetItemBkColour(1, c));
    // Row 3 is one past the end and is refused.
    EXPECT_FALSE(g.SetItemBkColour(3, -1, RGB(1, 1, 1)));
    EXPECT_EQ(CLR_DEFAULT, g.GetItemBkColour(2, 0));
    // A valid row without columns still succeeds, though there is no cell to colour.
    CGridCtrl empty(2, 0, 0, 0);
    EXPECT_TRUE(empty.SetItemBkColour(0, -1, 0));
}

TEST(GridItems, StateKeepsTheSelectionMapInStep)
{
    CGridCtrl g(4, 4, 1, 0);
    ASSERT_TRUE(g.SetItemState(2, 1, GVIS_SELECTED));
    EXPECT_TRUE(g.IsCellSelected(2, 1));
    EXPECT_EQ(1, g.GetSelectedCount());
    ASSERT_TRUE(g.SetItemState(2, 1, 0));
    EXPECT_FALSE(g.IsCellSelected(2, 1));
    EXPECT_EQ(0, g.GetSelectedCount());

    // Rows 1 to 3 by columns 1 to 2 make six cells.
    g.SetSelectedCellSpan(1, 1, 3, 2);
    EXPECT_EQ(6, g.GetSelectedCount());
    // A new span replaces the old one: the count falls to 2, where adding to the selection would
    // have left 6.
    g.SetSelectedCellSpan(2, 1, 2, 2);
    EXPECT_EQ(2, g.GetSelectedCount());
    EXPECT_EQ(CCellSpan(2, 1, 2, 2), g.GetSelectedCellSpan());
    g.ClearSelectedCells();
    // With nothing selected the span is inverted: its minimums are the row and column counts, its
    // maximums -1.
    EXPECT_EQ(CCellSpan(4, 4, -1, -1), g.GetSelectedCellSpan());
}

TEST(GridItems, RowStripesColourDataRowsByParity)
{
    CGridCtrl g(5, 2, 1, 0);
    const COLORREF odd = RGB(200, 0, 0), even = RGB(0, 200, 0);
    g.SetRowStripes(FALSE, odd, even);
    g.ApplyRowStripes();
    EXPECT_EQ(CLR_DEFAULT, g.GetItemBkColour(1, 0)); // switched off: nothing
    g.SetRowStripes(TRUE, odd, even);
    g.ApplyRowStripes();
    // The fixed row gets no stripe.
    EXPECT_EQ(CLR_DEFAULT, g.GetItemBkColour(0, 0));
    for (int r = 1; r < 5; ++r) EXPECT_EQ(r % 2 ? odd : even, g.GetItemBkColour(r, 1)) << r;
    // Deleting a row re-applies them.
    g.DeleteRow(1);
    EXPECT_EQ(odd, g.GetItemBkColour(1, 0));
    EXPECT_EQ(even, g.GetItemBkColour(2, 0));
}

TEST(GridItems, EditableNeedsCellGridAndNoReadOnly)
{
    CGridCtrl g(2, 2, 0, 0);
    EXPECT_FALSE(g.IsCellEditable(1, 1));
    g.GetCell(1, 1)->SetEditable(TRUE);
    EXPECT_TRUE(g.IsCellEditable(1, 1));
    g.SetItemState(1, 1, GVIS_READONLY);
    EXPECT_FALSE(g.IsCellEditable(1, 1));
    // Read-only is lifted first, so the refusal below comes from the grid's own switch alone.
    g.SetItemState(1, 1, 0);
    g.SetEditable(FALSE);
    EXPECT_FALSE(g.IsCellEditable(CCellID(1, 1)));
}

TEST(GridItems, SetFontMessageReachesTheDefaultCells)
{
    // Declared before the grid, so the grid is destroyed first, while its parent still exists.
    Owner owner;
    owner.CreateWnd(nullptr, CRect(0, 0, 200, 100), u"owner", true);
    CGridCtrl g;
    g.Create(CRect(0, 0, 200, 100), &owner, 1);
    CFont big;
    big.CreateFont(-30, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Arial");
    const int before = g.GetDefaultCell(FALSE, FALSE)->GetDefaultHeight();
    g.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(big.GetSafeHandle()), TRUE);
    EXPECT_GT(g.GetDefaultCell(FALSE, FALSE)->GetDefaultHeight(), before);
    EXPECT_EQ(-30, g.GetDefaultCell(TRUE, TRUE)->GetFont()->lfHeight);
    // WM_GETFONT answers with the handle of the default cell's font object.
    EXPECT_EQ(reinterpret_cast<LRESULT>(g.GetDefaultCell(FALSE, FALSE)->GetFontObject()->GetSafeHandle()),
              g.SendMessage(WM_GETFONT));
    // A valid handle of another GDI kind must be ignored, leaving the height at -30.
    CPen notAFont(PS_SOLID, 1, 0);
    g.SendMessage(WM_SETFONT, reinterpret_cast<WPARAM>(notAFont.GetSafeHandle()), TRUE);
    EXPECT_EQ(-30, g.GetDefaultCell(FALSE, FALSE)->GetFont()->lfHeight);
}

} // namespace
