// Sorting: each compare kind on a table of rows, the refusals, owner sorting
// with its page request, and what moves with a row.
#include "GridTestUtil.h"

#include <gtest/gtest.h>

using namespace gridtest;

namespace {

// One header row and the given texts in column 0 (column 1 keeps each row's
// original index as text and data).
struct SortGrid : ::testing::Test
{
    Owner owner;
    TestGrid grid;
    void SetUp() override
    {
        owner.CreateWnd(nullptr, CRect(0, 0, 300, 300), u"owner", true);
        grid.Create(CRect(0, 0, 300, 300), &owner, 5);
        grid.SetColumnCount(2);
        grid.SetFixedRowCount(1);
    }
    void Fill(std::initializer_list<const char16_t*> texts)
    {
        grid.SetRowCount(1 + static_cast<int>(texts.size()));
        int r = 1;
        for (const char16_t* t : texts) {
            grid.SetItemText(r, 0, t);
            grid.SetItemText(r, 1, CString(std::to_string(r)));
            ++r;
        }
    }
    std::vector<CString> Column(int c)
    {
        std::vector<CString> out;
        for (int r = 1; r < grid.GetRowCount(); ++r) out.push_back(grid.GetItemText(r, c));
        return out;
    }
};

TEST_F(SortGrid, EachKindOrdersItsTable)
{
    Fill({u"b", u"B", u"a", u""});
    ASSERT_TRUE(grid.SortItems(0, TRUE));
    EXPECT_EQ((std::vector<CString>{u"", u"B", u"a", u"b"}), Column(0));
    ASSERT_TRUE(grid.SortItems(0, FALSE));
    EXPECT_EQ((std::vector<CString>{u"b", u"a", u"B", u""}), Column(0));

    // Whole numbers: hyphens and an empty text count as 0, 1.9 as 1.
    Fill({u"12", u"9", u"---", u"", u"1.9"});
    grid.SetColumnKind(0, 2);
    ASSERT_TRUE(grid.SortItems(0, TRUE));
    const auto nums = Column(0);
    EXPECT_EQ((std::vector<CString>{u"1.9", u"9", u"12"}), std::vector<CString>(nums.begin() + 2, nums.end()));

    // Decimals within 0.0001 compare equal.
    EXPECT_EQ(0, CGridCtrl::pfnCellDecimalCompare(nullptr, nullptr, 0));
    CGridCell a, b;
    a.SetText(u"1.00001");
    b.SetText(u"1.00009");
    EXPECT_EQ(0, CGridCtrl::pfnCellDecimalCompare(&a, &b, 0));
    a.SetText(u"1.0002");
    b.SetText(u"1.0");
    EXPECT_EQ(1, CGridCtrl::pfnCellDecimalCompare(&a, &b, 0));

    // Data compares unsigned: -1 sorts after 5.
    Fill({u"x", u"y", u"z"});
    grid.SetItemData(1, 0, -1);
    grid.SetItemData(2, 0, 5);
    grid.SetItemData(3, 0, 7);
    grid.SetColumnKind(0, 4);
    ASSERT_TRUE(grid.SortItems(0, TRUE));
    EXPECT_EQ((std::vector<CString>{u"y", u"z", u"x"}), Column(0));
}

TEST_F(SortGrid, RefusalsLeaveRowsAndMarkAsTheyWere)
{
    Fill({u"c", u"a", u"b"});
    grid.SetSortColumn(1);
    // An unknown kind: FALSE, no row moved, the mark stays.
    for (int kind : {0, 5}) {
        grid.SetColumnKind(0, kind);
        EXPECT_FALSE(grid.SortItems(0, TRUE));
        EXPECT_EQ((std::vector<CString>{u"c", u"a", u"b"}), Column(0));
        EXPECT_EQ(1, grid.GetSortColumn());
    }
    // A header marked not sortable.
    grid.SetColumnKind(0, 1);
    dynamic_cast<CGridCell*>(grid.GetCell(0, 0))->SetNotSortable(TRUE);
    EXPECT_FALSE(grid.SortItems(0, TRUE));
    EXPECT_EQ(1, grid.GetSortColumn());
    // One data row: the mark moves but nothing is sorted.
    Fill({u"only"});
    grid.SetSortColumn(0);
    EXPECT_FALSE(grid.SortItems(1, TRUE));
    EXPECT_EQ(1, grid.GetSortColumn());
}

TEST_F(SortGrid, HeightsAndStripesMoveWithTheirRowsAndTheHeaderStays)
{
    Fill({u"b", u"c", u"a"});
    grid.SetItemText(0, 0, u"head");
    grid.SetRowHeight(1, 31); // row "b"
    grid.SetRowHeight(3, 17); // row "a"
    ASSERT_TRUE(grid.SortItems(0, TRUE));
    EXPECT_EQ(CString(u"head"), grid.GetItemText(0, 0));
    EXPECT_EQ(17, grid.GetRowHeight(1));
    EXPECT_EQ(31, grid.GetRowHeight(2));
    // Cells know their new rows.
    EXPECT_EQ(1, grid.GetCell(1, 1)->GetRow());
    EXPECT_EQ(CString(u"3"), grid.GetItemText(1, 1));
}

TEST_F(SortGrid, OwnerSortingHandsTheRequestOnUnlessTheIdIsLocal)
{
    Fill({u"c", u"a", u"b"});
    grid.SetColumnCount(4);
    grid.SetItemData(0, 3, 7);
    grid.SetItemData(0, 2, 30);
    grid.SetOwnerSort(TRUE);
    grid.AddLocalSortId(30);
    grid.SetFocusCell(2, 1);

    ASSERT_TRUE(grid.SortItems(3, FALSE, 0, TRUE));
    ASSERT_EQ(1u, owner.pages.size());
    EXPECT_EQ(3, owner.pages[0].nCount);
    EXPECT_EQ(7, owner.pages[0].nSortColumnId);
    EXPECT_EQ(2, owner.pages[0].nSortDirection);
    EXPECT_FALSE(grid.GetFocusCell().IsValid());
    EXPECT_EQ((std::vector<CString>{u"c", u"a", u"b"}), Column(0));

    // A header without an id keeps the previous id in the request.
    grid.SetItemData(0, 1, -1);
    ASSERT_TRUE(grid.SortItems(1, TRUE, 0, TRUE));
    ASSERT_EQ(2u, owner.pages.size());
    EXPECT_EQ(7, owner.pages[1].nSortColumnId);

    // The locally sorted id: the grid sorts by that column itself, quietly.
    grid.SetItemText(1, 2, u"z");
    grid.SetItemText(2, 2, u"x");
    grid.SetItemText(3, 2, u"y");
    ASSERT_TRUE(grid.SortItems(2, TRUE, 0, TRUE));
    EXPECT_EQ(2u, owner.pages.size());
    EXPECT_EQ((std::vector<CString>{u"a", u"b", u"c"}), Column(0));
    EXPECT_EQ(2, grid.GetSortColumn());
}

TEST_F(SortGrid, SortsAfterRowsWentDuringASelectionDrag)
{
    Fill({u"d", u"c", u"b", u"a", u"e"});
    grid.SetColumnWidth(0, 60);
    grid.SetColumnWidth(1, 60);
    for (int r = 0; r < grid.GetRowCount(); ++r) grid.SetRowHeight(r, 20);
    // A selection drag from the last row, which then goes away.
    grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(10, 5 * 20 + 5));
    grid.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 3 * 20 + 5));
    ASSERT_TRUE(grid.DeleteRow(5));
    ASSERT_TRUE(grid.DeleteRow(4));
    EXPECT_TRUE(grid.SortItems(0, TRUE));
    EXPECT_EQ((std::vector<CString>{u"b", u"c", u"d"}), Column(0));
    grid.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(10, 1 * 20 + 5));
    grid.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(10, 1 * 20 + 5));
    EXPECT_EQ(0, grid.GetMouseMode());
    const CCellSpan sel = grid.GetSelectedCellSpan();
    EXPECT_TRUE(!sel.IsValid() || sel.GetMaxRow() < grid.GetRowCount());
}

} // namespace
