// Rows and columns: inserting and deleting keeps the data and the fixed rows,
// indexes outside the grid are refused, and auto-size and fit give the sizes
// of their rules.
#include "GridTestUtil.h"

#include <gtest/gtest.h>

using namespace gridtest;

namespace {

// Gives each cell, fixed ones included, a text that names the row and column it started in.
// Finding r2c1 in row 3 later therefore proves that the cell moved down by one.
void Fill(CGridCtrl& g)
{
    for (int r = 0; r < g.GetRowCount(); ++r)
        for (int c = 0; c < g.GetColumnCount(); ++c) {
            CString t;
            t.Format(u"r%dc%d", r, c);
            g.SetItemText(r, c, t.GetString());
        }
}

TEST(GridStructure, InsertAndDeleteRowsKeepDataFixedRowsAndFocus)
{
    CGridCtrl g(5, 3, 1, 0);
    Fill(g);
    g.SetFocusCell(3, 1);

    // The insert at 2 pushes old rows 2 to 4 down to 3 to 5, so r4c2 is looked for in row 5. The
    // call returns the new row's index, and the heading goes into column 0.
    ASSERT_EQ(2, g.InsertRow(u"new", 2));
    EXPECT_EQ(6, g.GetRowCount());
    EXPECT_EQ(1, g.GetFixedRowCount());
    EXPECT_EQ(CString(u"r0c1"), g.GetItemText(0, 1));
    EXPECT_EQ(CString(u"new"), g.GetItemText(2, 0));
    EXPECT_EQ(CString(u"r2c1"), g.GetItemText(3, 1));
    EXPECT_EQ(CString(u"r4c2"), g.GetItemText(5, 2));
    EXPECT_EQ(5, g.GetCell(5, 2)->GetRow()); // moved cells know their new row
    EXPECT_TRUE(g.GetItemState(0, 2) & GVIS_FIXEDROW);
    EXPECT_FALSE(g.GetItemState(2, 2) & GVIS_FIXED);
    EXPECT_EQ(CCellID(4, 1), g.GetFocusCell()); // the focus stays on its row

    // Appending, and the places a row may not go.
    EXPECT_EQ(6, g.InsertRow(u"tail"));
    // Place 0 is refused as long as row 0 is fixed. The same call succeeds further down, once the
    // fixed row is deleted.
    EXPECT_EQ(-1, g.InsertRow(u"x", 0)); // among the fixed rows
    EXPECT_EQ(-1, g.InsertRow(u"x", 99));
    EXPECT_EQ(-1, g.InsertRow(u"x", -2));

    // Takes out the inserted row, which undoes the shift: r2c1 is back in row 2 and the focus goes
    // from row 4 back to 3.
    ASSERT_TRUE(g.DeleteRow(2));
    EXPECT_EQ(CString(u"r2c1"), g.GetItemText(2, 1));
    EXPECT_EQ(CCellID(3, 1), g.GetFocusCell());
    // Losing the focus row leaves no focus cell at all. The focus does not pass to the row that
    // moves up into its place.
    ASSERT_TRUE(g.DeleteRow(3)); // the focus row
    EXPECT_FALSE(g.GetFocusCell().IsValid());
    // The fixed count must fall along with the row, or r1, an ordinary row until now, would become
    // the heading.
    ASSERT_TRUE(g.DeleteRow(0)); // a fixed row
    EXPECT_EQ(0, g.GetFixedRowCount());
    EXPECT_EQ(CString(u"r1c0"), g.GetItemText(0, 0));
    EXPECT_FALSE(g.DeleteRow(-1));
    EXPECT_FALSE(g.DeleteRow(g.GetRowCount()));

    // A list filled from the top, then thinned: every cell answers the row
    // it is in now.
    for (int i = 0; i < 3; ++i) ASSERT_EQ(0, g.InsertRow(u"top", 0));
    // Four rows were left and three came on top, so this removes the middle one of the new rows
    // and six remain to be checked.
    ASSERT_TRUE(g.DeleteRow(1));
    for (int r = 0; r < g.GetRowCount(); ++r)
        for (int c = 0; c < g.GetColumnCount(); ++c) ASSERT_EQ(r, g.GetCell(r, c)->GetRow()) << r << "," << c;
}

TEST(GridStructure, ColumnsGrowWithDefaultsAndHeadingsAreMeasured)
{
    CGridCtrl g(2, 3, 0, 0);
    Fill(g);
    ASSERT_TRUE(g.SetColumnCount(5));
    // This grid has no fixed cells, yet new columns take their width from the default cell fetched
    // with (FALSE, TRUE). Row heights below use the one fetched with (TRUE, FALSE).
    const int def = g.GetDefaultCell(FALSE, TRUE)->GetDefaultWidth();
    EXPECT_EQ(def, g.GetColumnWidth(3));
    EXPECT_EQ(def, g.GetColumnWidth(4));
    for (int c = 0; c < 5; ++c) EXPECT_EQ(c, g.GetColumnOrder(c));
    ASSERT_NE(nullptr, g.GetCell(1, 4));
    EXPECT_EQ(CString(u"r1c2"), g.GetItemText(1, 2));
    // Shrinking drops the cells of the columns cut off, so an address that was valid before now
    // gives null.
    ASSERT_TRUE(g.SetColumnCount(2));
    EXPECT_EQ(nullptr, g.GetCell(0, 2));
    EXPECT_TRUE(g.SetRowCount(2)); // the present count changes nothing

    // A heading goes through the text rule and sets the row's height.
    const int row = g.InsertRow(u"aZQb");
    ASSERT_GE(row, 0);
    // The stored text differs from the one passed in: ZQ became IVRO. The expected height is
    // therefore measured from the cell's own text.
    EXPECT_EQ(CString(u"aIVROb"), g.GetItemText(row, 0));
    CGridCellBase* cell = g.GetCell(row, 0);
    EXPECT_EQ(cell->MeasureTextSize(nullptr, cell->GetText()).cy, g.GetRowHeight(row));
    // With an empty heading there is nothing to measure, and the row keeps the default height.
    const int plain = g.InsertRow(u"");
    EXPECT_EQ(g.GetDefaultCell(TRUE, FALSE)->GetDefaultHeight(), g.GetRowHeight(plain));
}

TEST(GridStructure, FixedRowsFollowTheirCount)
{
    CGridCtrl g(4, 2, 0, 0);
    // Gives the cell a colour of its own first, to show that becoming fixed resets it to
    // CLR_DEFAULT.
    g.SetItemBkColour(1, 0, RGB(1, 2, 3));
    ASSERT_TRUE(g.SetFixedRowCount(2));
    EXPECT_TRUE(g.GetItemState(1, 0) & GVIS_FIXEDROW);
    EXPECT_EQ(CLR_DEFAULT, g.GetItemBkColour(1, 0));
    // Row 1 is now past the fixed count and must lose both flags, while row 0 stays fixed.
    ASSERT_TRUE(g.SetFixedRowCount(1));
    EXPECT_FALSE(g.GetItemState(1, 1) & (GVIS_FIXED | GVIS_FIXEDROW));
    ASSERT_TRUE(g.SetFixedRowCount(6)); // grows the rows first
    EXPECT_EQ(6, g.GetRowCount());
}

// Every index from a caller is checked; nothing outside the grid is written.
TEST(GridStructure, OutOfRangeIndexesAreRefused)
{
    CGridCtrl g(3, 3, 1, 0);
    // In a 3 by 3 grid, 3 is the first index past the end. The first four pairs have one bad
    // coordinate each, so a check of the row alone or the column alone would not pass.
    const int bad[][2] = {{-1, 0}, {0, -1}, {3, 0}, {0, 3}, {-5, -5}, {1000, 1000}};
    for (const auto& rc : bad) {
        SCOPED_TRACE(testing::Message() << rc[0] << "," << rc[1]);
        EXPECT_EQ(nullptr, g.GetCell(rc[0], rc[1]));
        EXPECT_FALSE(g.SetItemText(rc[0], rc[1], u"x"));
        EXPECT_EQ(CString(), g.GetItemText(rc[0], rc[1]));
        EXPECT_FALSE(g.SetItemData(rc[0], rc[1], 7));
        EXPECT_FALSE(g.SetItemState(rc[0], rc[1], GVIS_SELECTED));
        EXPECT_EQ(0u, g.GetItemState(rc[0], rc[1]));
        EXPECT_EQ(0u, g.GetItemBkColour(rc[0], rc[1]));
        // Of the pairs above, this skips just {0, -1}.
        if (rc[1] != -1 || rc[0] < 0 || rc[0] >= 3) { // column -1 of a real row is the whole row
            EXPECT_FALSE(g.SetItemFgColour(rc[0], rc[1], 0));
            EXPECT_FALSE(g.SetItemFont(rc[0], rc[1], nullptr));
            EXPECT_FALSE(g.HideItemSelection(rc[0], rc[1]));
        }
        EXPECT_FALSE(g.IsCellEditable(rc[0], rc[1]));
        EXPECT_FALSE(g.RedrawCell(rc[0], rc[1]));
        EXPECT_FALSE(g.InvalidateCellRect(rc[0], rc[1]));
        // The cell is handed over by unique_ptr. A refusal gives it back, and it is freed when
        // back goes out of scope at the end of the turn.
        auto back = g.SetCell(rc[0], rc[1], std::unique_ptr<CGridCellBase>(CGridCell::CreateObject()));
        EXPECT_NE(nullptr, back); // handed back, not stored
    }
    // No selection entry for an address outside the grid.
    EXPECT_EQ(0, g.GetSelectedCount());
    EXPECT_FALSE(g.SetRowHeight(-1, 10));
    EXPECT_FALSE(g.SetRowHeight(3, 10));
    EXPECT_FALSE(g.SetRowHeight(1, -1));
    EXPECT_FALSE(g.SetColumnWidth(3, 10));
    EXPECT_EQ(-1, g.GetRowHeight(3));
    EXPECT_EQ(-1, g.GetColumnWidth(-1));
    // The whole-row form still needs a real row, and -1 is the one negative column it takes: -2 is
    // refused.
    EXPECT_FALSE(g.SetItemBkColour(3, -1, 0));
    EXPECT_FALSE(g.SetItemBkColour(0, -2, 0));
    EXPECT_FALSE(g.SetRowCount(-1));
    EXPECT_FALSE(g.SetColumnCount(-1));
    EXPECT_FALSE(g.AutoSizeColumn(3));
    EXPECT_FALSE(g.AutoSizeRow(-1));
    EXPECT_EQ(3, g.GetRowCount());
    EXPECT_EQ(3, g.GetColumnCount());
}

// A cell whose extent is its data, so that the size rules show plainly.
class ExtentCell : public CGridCell
{
public:
    static CGridCellBase* Make() { return new ExtentCell; }
    // Width comes from the item data and height is a constant, so the expected sizes below do not
    // depend on a font.
    CSize MeasureCellSize(CDC*) override { return CSize(static_cast<int>(GetData()), 10); }
};

struct SizedGrid : ::testing::Test
{
    // Declared before the grid, so that it is destroyed after it.
    Owner owner;
    CGridCtrl grid;
    void SetUp() override
    {
        owner.CreateWnd(nullptr, CRect(0, 0, 400, 300), u"owner", true);
        // Set before the tests add rows and columns, so that their cells are made as ExtentCell.
        grid.SetDefaultCellType(&ExtentCell::Make);
        grid.Create(CRect(0, 0, 400, 300), &owner, 100);
    }
};

TEST_F(SizedGrid, AutoSizeColumnAddsFiveOnlyOverTheWidthSoFar)
{
    grid.SetColumnCount(2);
    grid.SetRowCount(2);
    // A cell wider than the width so far sets it to its own extent plus 5. With 40 the width
    // becomes 45: 43 fits and leaves 45, but 46 does not and makes it 51. With 46 first it is 51
    // at once, and 40 changes nothing.
    const int cases[][3] = {{40, 43, 45}, {40, 46, 51}, {46, 40, 51}};
    for (const auto& c : cases) {
        grid.SetItemData(0, 0, c[0]);
        grid.SetItemData(1, 0, c[1]);
        ASSERT_TRUE(grid.AutoSizeColumn(0));
        EXPECT_EQ(c[2], grid.GetColumnWidth(0)) << c[0] << "," << c[1];
    }
    grid.SetColumnWidth(1, 0);
    EXPECT_FALSE(grid.AutoSizeColumn(1)); // hidden
    EXPECT_EQ(0, grid.GetColumnWidth(1));
}

TEST_F(SizedGrid, ExpandColumnsToFitSharesTheRoomLeft)
{
    grid.SetColumnCount(3);
    grid.SetRowCount(1);
    for (int c = 0; c < 3; ++c) grid.SetItemData(0, c, 95); // auto-size gives 100
    grid.ExpandColumnsToFit();
    // Three columns of 100 leave 400 - 300 - 20 = 80, a third of that is 26 in whole numbers, and
    // 1 more makes 127 each.
    for (int c = 0; c < 3; ++c) EXPECT_EQ(100 + (400 - 300 - 20) / 3 + 1, grid.GetColumnWidth(c));
    for (int c = 0; c < 3; ++c) grid.SetItemData(0, c, 195);
    // The columns go from 127 to 200 without a call to AutoSizeColumn, so the fit measures them
    // anew. Their 600 exceed the client's 400.
    grid.ExpandColumnsToFit();
    for (int c = 0; c < 3; ++c) EXPECT_EQ(200, grid.GetColumnWidth(c)); // wider than the client: no growth
}

TEST(GridSizes, AutoSizeMeasuresTheTextInTheCellFont)
{
    Owner owner;
    owner.CreateWnd(nullptr, CRect(0, 0, 400, 300), u"owner", true);
    CGridCtrl g;
    g.Create(CRect(0, 0, 400, 300), &owner, 100);
    g.SetColumnCount(1);
    g.SetRowCount(2);
    g.SetItemText(0, 0, u"Bid");
    g.SetItemText(1, 0, u"XAUUSD 1923.45");

    CClientDC dc(&g);
    CGridDefaultCell* def = g.GetDefaultCell(FALSE, FALSE);
    // The expected extents must be taken in the cell's own font, or they would not match what the
    // grid measures.
    dc.SelectObject(def->GetFontObject());
    const int margin = static_cast<int>(def->GetMargin());
    const int wide = dc.GetTextExtent(CString(u"XAUUSD 1923.45")).cx;
    const int textH = dc.GetTextExtent(CString(u"X")).cy;
    ASSERT_TRUE(g.AutoSizeColumn(0));
    // The margin counts on both sides of the text, plus 1, and the 5 is what auto-size adds.
    EXPECT_EQ(wide + 2 * margin + 1 + 5, g.GetColumnWidth(0));
    ASSERT_TRUE(g.AutoSizeRow(1));
    // In the height the margin counts once, and auto-size of a row adds no 5.
    EXPECT_EQ(textH + margin + 1, g.GetRowHeight(1));
}

TEST(GridSizes, OwnerIsToldTheHorizontalRange)
{
    Owner owner;
    owner.CreateWnd(nullptr, CRect(0, 0, 300, 200), u"owner", true);
    CGridCtrl g;
    g.Create(CRect(0, 0, 300, 200), &owner, 100);
    g.SetRowCount(2);
    g.SetColumnCount(2);
    g.SetColumnWidth(0, 150);
    // Forgets the reports caused by the setup, so the check for a report below is about the next
    // width change.
    owner.hranges.clear();
    g.SetColumnWidth(1, 200); // 50 wider than the client
    ASSERT_FALSE(owner.hranges.empty());
    EXPECT_EQ(49 + 180, owner.hranges.back().nMax);
    EXPECT_EQ(100u, owner.hranges.back().nPage);
    // The columns now take 150 + 50 = 200 and fit into the 300 of the client, so the range drops
    // to 0.
    g.SetColumnWidth(1, 50);
    EXPECT_EQ(0, owner.hranges.back().nMax); // 180 - 300 < 0
}

TEST(GridGeometry, CellsAndPointsMapBothWays)
{
    Owner owner;
    owner.CreateWnd(nullptr, CRect(0, 0, 300, 200), u"owner", true);
    CGridCtrl g;
    g.Create(CRect(0, 0, 300, 200), &owner, 100);
    g.SetRowCount(5);
    g.SetColumnCount(4);
    g.SetFixedRowCount(1);
    g.SetFixedColumnCount(0);
    for (int c = 0; c < 4; ++c) g.SetColumnWidth(c, 50);
    for (int r = 0; r < 5; ++r) g.SetRowHeight(r, 20);
    g.SetColumnWidth(1, 0); // hidden
    CRect rc;
    ASSERT_TRUE(g.GetCellRect(2, 2, &rc));
    // Column 0 covers x 0 to 49 and column 2 starts right after it at 50. Right and bottom are the
    // last pixels inside: 99 and 59, not 100 and 60.
    EXPECT_EQ(CRect(50, 40, 99, 59), rc); // the hidden column takes no room
    EXPECT_EQ(CCellID(2, 2), g.CellAtPoint(CPoint(50, 40)));
    EXPECT_EQ(CCellID(2, 3), g.CellAtPoint(CPoint(100, 40)));
    EXPECT_EQ(-1, g.CellAtPoint(CPoint(-1, 40)).col);
    EXPECT_EQ(-1, g.CellAtPoint(CPoint(250, 40)).col); // beyond the columns
    EXPECT_FALSE(g.MouseOverColumnResizeArea(CPoint(49, 0)));
    EXPECT_TRUE(g.MouseOverColumnResizeArea(CPoint(48, 10)));
}

} // namespace
