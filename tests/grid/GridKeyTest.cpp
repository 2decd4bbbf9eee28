// Keys move the focus cell, and a vertical scroll re-arms the page request.
#include "GridTestUtil.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdlib>

using namespace gridtest;

namespace {

// 20 rows (one fixed) of 5 columns 50 wide and rows 20 high in a window that
// shows the header and five data rows.
struct KeyGrid : ::testing::Test
{
    Owner owner;
    TestGrid grid;
    void SetUp() override
    {
        owner.CreateWnd(nullptr, CRect(0, 0, 300, 120), u"owner", true);
        grid.Create(CRect(0, 0, 300, 120), &owner, 77);
        grid.SetColumnCount(5);
        grid.SetRowCount(20);
        grid.SetFixedRowCount(1);
        for (int c = 0; c < 5; ++c) grid.SetColumnWidth(c, 50);
        for (int r = 0; r < 20; ++r) grid.SetRowHeight(r, 20);
        grid.ResetScrollBars();
        grid.SetFocus();
    }
    void From(int r, int c)
    {
        grid.SetFocusCell(r, c);
        grid.EnsureVisible(r, c);
    }
};

TEST_F(KeyGrid, TabWrapsRowsAndStopsAtTheLastCell)
{
    From(2, 4);
    Key(&grid, Qt::Key_Tab);
    EXPECT_EQ(CCellID(3, 0), grid.GetFocusCell());
    Key(&grid, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(CCellID(2, 4), grid.GetFocusCell());
    Key(&grid, Qt::Key_Tab, Qt::NoModifier);
    Key(&grid, Qt::Key_Tab);
    EXPECT_EQ(CCellID(3, 1), grid.GetFocusCell());

    From(19, 4);
    Key(&grid, Qt::Key_Tab);
    EXPECT_EQ(CCellID(19, 4), grid.GetFocusCell());
    Key(&grid, Qt::Key_Right);
    EXPECT_EQ(CCellID(19, 4), grid.GetFocusCell());
}

TEST_F(KeyGrid, TabWrapScrollsTheNewRowIntoView)
{
    From(5, 4); // the last row on screen
    Key(&grid, Qt::Key_Tab);
    EXPECT_EQ(CCellID(6, 0), grid.GetFocusCell());
    EXPECT_TRUE(grid.IsCellFullyVisible(6, 0));
    EXPECT_EQ(0, grid.GetScrollPos32(SB_HORZ));
    EXPECT_GT(grid.GetScrollPos32(SB_VERT), 0);
}

TEST_F(KeyGrid, ArrowsSkipHiddenRowsAndNeverEnterTheHeader)
{
    grid.SetRowHeight(3, 0);
    From(2, 1);
    Key(&grid, Qt::Key_Down);
    EXPECT_EQ(CCellID(4, 1), grid.GetFocusCell());
    Key(&grid, Qt::Key_Up);
    EXPECT_EQ(CCellID(2, 1), grid.GetFocusCell());
    From(1, 1);
    Key(&grid, Qt::Key_Up);
    EXPECT_EQ(CCellID(1, 1), grid.GetFocusCell());
    grid.SetColumnWidth(2, 0);
    Key(&grid, Qt::Key_Right);
    EXPECT_EQ(CCellID(1, 3), grid.GetFocusCell());
}

TEST_F(KeyGrid, HomeEndAndPaging)
{
    From(4, 3);
    Key(&grid, Qt::Key_Home); // keeps the row
    EXPECT_EQ(CCellID(4, 0), grid.GetFocusCell());
    Key(&grid, Qt::Key_End);
    EXPECT_EQ(CCellID(4, 4), grid.GetFocusCell());
    Key(&grid, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(CCellID(19, 4), grid.GetFocusCell());
    EXPECT_EQ(grid.GetScrollMax(SB_VERT) - 100 + 1, grid.GetScrollPos32(SB_VERT));
    Key(&grid, Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(CCellID(1, 0), grid.GetFocusCell());
    EXPECT_EQ(0, grid.GetScrollPos32(SB_VERT));

    Key(&grid, Qt::Key_PageDown); // a page of five rows
    EXPECT_EQ(CCellID(6, 0), grid.GetFocusCell());
    for (int i = 0; i < 6; ++i) Key(&grid, Qt::Key_PageDown);
    EXPECT_EQ(CCellID(19, 0), grid.GetFocusCell()); // cannot scroll further: the last row
    Key(&grid, Qt::Key_PageUp);
    EXPECT_EQ(CCellID(14, 0), grid.GetFocusCell());
    Key(&grid, Qt::Key_Home, Qt::ControlModifier);
    Key(&grid, Qt::Key_PageUp); // at the top: the first data row
    EXPECT_EQ(CCellID(1, 0), grid.GetFocusCell());
}

TEST_F(KeyGrid, F2OpensTheEditorWithTheCaretAtTheEnd)
{
    From(3, 2);
    Key(&grid, Qt::Key_F2);
    ASSERT_EQ(1u, grid.edits.size());
    EXPECT_EQ(3, grid.edits[0].row);
    EXPECT_EQ(2, grid.edits[0].col);
    EXPECT_EQ(CPoint(-1, -1), grid.edits[0].pt);
    EXPECT_EQ(1u, grid.edits[0].ch);
    EXPECT_EQ(CCellID(3, 2), grid.GetFocusCell());
}

TEST_F(KeyGrid, KeyMovesNotifyAndSelect)
{
    From(2, 1);
    owner.notices.clear();
    Key(&grid, Qt::Key_Down);
    ASSERT_EQ(2u, owner.notices.size());
    EXPECT_EQ(LVN_ITEMCHANGING, owner.notices[0].hdr.code);
    EXPECT_EQ(LVN_ITEMCHANGED, owner.notices[1].hdr.code);
    EXPECT_EQ(3, owner.notices[1].iRow);
    EXPECT_EQ(1, owner.notices[1].iColumn);
    EXPECT_EQ(77u, owner.notices[1].hdr.idFrom);
    EXPECT_TRUE(grid.IsCellSelected(3, 1));
    Key(&grid, Qt::Key_Down, Qt::ShiftModifier); // extends from the unchanged start
    EXPECT_TRUE(grid.IsCellSelected(3, 1));
    EXPECT_TRUE(grid.IsCellSelected(4, 1));
    Key(&grid, Qt::Key_Down); // a new selection at the new cell
    EXPECT_FALSE(grid.IsCellSelected(3, 1));
    EXPECT_EQ(1, grid.GetSelectedCount());

    grid.SetListMode(TRUE); // whole rows
    Key(&grid, Qt::Key_Down);
    EXPECT_EQ(5, grid.GetSelectedCount());
}

TEST_F(KeyGrid, VerticalScrollArmsOnePageRequestASecondLater)
{
    owner.pages.clear();
    const LPARAM bar = reinterpret_cast<LPARAM>(grid.GetVScrollBar()->GetSafeHwnd());
    for (int i = 0; i < 3; ++i) grid.SendMessage(WM_VSCROLL, SB_LINEDOWN, bar);
    EXPECT_EQ(60, grid.GetScrollPos32(SB_VERT));
    EXPECT_EQ(CCellID(4, 0), grid.GetFirstVisibleDataCell());
    EXPECT_EQ(60, grid.GetVScrollBar()->GetScrollPos()); // both positions in step
    EXPECT_TRUE(owner.pages.empty()); // not at once
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !owner.pages.empty(); }, testsupport::kEventWaitMs));
    PumpMessages(1300);
    ASSERT_EQ(1u, owner.pages.size()); // one for the burst
    EXPECT_EQ(19, owner.pages[0].nCount);
    EXPECT_EQ(1, owner.pages[0].nSortDirection);

    // A bar that is not the grid's own scrolls nothing.
    CScrollBar other;
    other.Create(SBS_VERT, CRect(0, 0, 10, 50), &owner, 9);
    grid.SendMessage(WM_VSCROLL, SB_LINEDOWN, reinterpret_cast<LPARAM>(other.GetSafeHwnd()));
    EXPECT_EQ(60, grid.GetScrollPos32(SB_VERT));
    grid.SendMessage(WM_VSCROLL, SB_BOTTOM, bar);
    EXPECT_EQ(grid.GetScrollMax(SB_VERT) - 100 + 1, grid.GetScrollPos32(SB_VERT));
    grid.SendMessage(WM_VSCROLL, SB_PAGEDOWN, bar); // never past the end
    EXPECT_EQ(grid.GetScrollMax(SB_VERT) - 100 + 1, grid.GetScrollPos32(SB_VERT));
}

} // namespace

TEST_F(KeyGrid, TheScrollBarStandsOnTheGridsGroundInEitherSkin)
{
    CScrollBar* bar = grid.GetVScrollBar();
    ASSERT_NE(bar, nullptr);
    auto luma = [](COLORREF c) { return (GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114) / 1000; };
    for (const COLORREF ground : {RGB(255, 255, 255), RGB(30, 30, 30), RGB(240, 246, 250)}) {
        grid.SetGridBkColor(ground);
        grid.GetWidget()->grab(); // a paint of the grid
        const bool light = luma(ground) >= 128;
        // The track is near the ground, the thumb stands out from it, and a
        // painted bar shows them.
        EXPECT_EQ(luma(bar->GetTrackColor()) >= 128, light) << std::hex << ground;
        EXPECT_GE(std::abs(luma(bar->GetThumbColor()) - luma(bar->GetTrackColor())), 40) << std::hex << ground;
        const QImage face = bar->GetWidget()->grab().toImage();
        ASSERT_FALSE(face.isNull());
        EXPECT_EQ(face.pixel(0, face.height() - 1) & 0xFFFFFF,
                  static_cast<QRgb>((GetRValue(bar->GetTrackColor()) << 16) | (GetGValue(bar->GetTrackColor()) << 8) |
                                    GetBValue(bar->GetTrackColor())))
            << std::hex << ground;
    }
}

// Columns that grow while drawing is off (a list rewritten row by row) are
// measured when drawing comes back: the far end of the bar shows the last
// column whole.
TEST_F(KeyGrid, ColumnsWidenedWhileDrawingIsOffScrollToTheirEnd)
{
    grid.SetOwnHorzScrollBar(TRUE);
    grid.ResetScrollBars();
    grid.SetRedraw(FALSE);
    for (int c = 0; c < 5; ++c) grid.SetColumnWidth(c, 120);
    grid.SetRedraw(TRUE);
    grid.SendMessage(WM_HSCROLL, SB_RIGHT, 0);
    CRect client, last;
    grid.GetClientRect(&client);
    ASSERT_TRUE(grid.GetCellRect(1, 4, &last));
    EXPECT_GE(last.left, client.left);
    EXPECT_LE(last.right, client.right);
}
