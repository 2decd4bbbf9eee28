// The mouse state machine driven by synthetic messages: selecting and
// extending, column sizing, header clicks and sorting, row drags, the right
// button, the wheel, auto-scrolling at the edge and moving a column.
#include "GridTestUtil.h"
#include "support/TestSupport.h"
#include "win/PopupWindow.h"

#include <QApplication>
#include <QCursor>

#include <gtest/gtest.h>

#include <algorithm>

using namespace gridtest;

namespace {

class DragOwner : public Owner
{
public:
    std::vector<std::pair<int, int>> drags;
    std::vector<int> wheels;
    LRESULT OnRowDrag(WPARAM w, LPARAM l)
    {
        drags.emplace_back(static_cast<int>(w), static_cast<int>(l));
        return 0;
    }
    LRESULT OnWheel(WPARAM w, LPARAM)
    {
        wheels.push_back(GET_WHEEL_DELTA_WPARAM(w));
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(DragOwner, Owner)
ON_MESSAGE(WM_GRID_ROWDRAGGED, OnRowDrag)
ON_MESSAGE(WM_MOUSEWHEEL, OnWheel)
END_MESSAGE_MAP()

// One header row of 20 pixels and 19 data rows of 20; six columns of 50.
// The window shows the header and nine data rows.
struct MouseGrid : ::testing::Test
{
    DragOwner owner;
    CGridCtrl grid;
    void SetUp() override
    {
        owner.CreateWnd(nullptr, CRect(0, 0, 320, 200), u"owner", true);
        grid.Create(CRect(0, 0, 320, 200), &owner, 3);
        grid.SetColumnCount(6);
        grid.SetRowCount(20);
        grid.SetFixedRowCount(1);
        for (int c = 0; c < 6; ++c) grid.SetColumnWidth(c, 50);
        for (int r = 0; r < 20; ++r) grid.SetRowHeight(r, 20);
        for (int r = 0; r < 20; ++r)
            for (int c = 0; c < 6; ++c) grid.SetItemText(r, c, CString(std::to_string(r * 10 + c)));
        grid.ResetScrollBars();
    }
    static LPARAM At(int x, int y) { return MAKELPARAM(x, y); }
    void Down(int x, int y, WPARAM keys = 0) { grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | keys, At(x, y)); }
    void Move(int x, int y, WPARAM keys = MK_LBUTTON) { grid.SendMessage(WM_MOUSEMOVE, keys, At(x, y)); }
    void Up(int x, int y) { grid.SendMessage(WM_LBUTTONUP, 0, At(x, y)); }
    void Click(int x, int y, WPARAM keys = 0)
    {
        Down(x, y, keys);
        Up(x, y);
    }
    // The centre of a cell on screen (no scrolling).
    static int X(int col) { return col * 50 + 25; }
    static int Y(int row) { return row * 20 + 10; }
    std::vector<UINT> Codes() const
    {
        std::vector<UINT> out;
        for (const auto& n : owner.notices) out.push_back(n.hdr.code);
        return out;
    }
};

TEST_F(MouseGrid, PressSelectsAndDragExtendsWithNotices)
{
    Down(X(1), Y(2));
    EXPECT_EQ(CGridCtrl::MOUSE_SELECT_CELLS, grid.GetMouseMode());
    Move(X(2), Y(4));
    Up(X(2), Y(4));
    EXPECT_EQ(CCellSpan(2, 1, 4, 2), grid.GetSelectedCellSpan());
    EXPECT_EQ(CGridCtrl::MOUSE_NOTHING, grid.GetMouseMode());
    const auto codes = Codes();
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(LVN_ITEMCHANGING, codes[0]);
    EXPECT_EQ(LVN_ITEMCHANGED, codes[1]);

    // Shift extends from the anchor of the last press.
    Click(X(3), Y(6), MK_SHIFT);
    EXPECT_EQ(CCellSpan(2, 1, 6, 3), grid.GetSelectedCellSpan());
}

TEST_F(MouseGrid, CtrlClickOnASelectedRowInListModeDeselectsIt)
{
    grid.SetListMode(TRUE);
    Down(X(1), Y(2));
    Move(X(1), Y(4));
    Up(X(1), Y(4));
    ASSERT_TRUE(grid.IsCellSelected(3, 2));
    Click(X(2), Y(3), MK_CONTROL);
    for (int c = 0; c < 6; ++c) EXPECT_FALSE(grid.IsCellSelected(3, c)) << c;
    EXPECT_TRUE(grid.IsCellSelected(2, 0));
    EXPECT_TRUE(grid.IsCellSelected(4, 5));
}

TEST_F(MouseGrid, DividerDragSizesTheColumnNoNarrowerThanOnePixel)
{
    // 2 pixels left of column 1's right edge (x = 100) in the header band.
    Down(98, 10);
    EXPECT_EQ(CGridCtrl::MOUSE_SIZING_COL, grid.GetMouseMode());
    Move(130, 10);
    EXPECT_EQ(CRect(130, 0, 132, 200), grid.GetOverlayLine());
    Up(130, 10);
    EXPECT_EQ(80, grid.GetColumnWidth(1));
    EXPECT_TRUE(grid.GetOverlayLine().IsRectEmpty());

    // As far left as it goes: one pixel.
    Down(128, 10);
    Move(0, 10);
    Up(0, 12);
    EXPECT_EQ(1, grid.GetColumnWidth(1));

    // Released where it was pressed: nothing changes.
    grid.SetColumnWidth(1, 50);
    Down(98, 10);
    Up(98, 10);
    EXPECT_EQ(50, grid.GetColumnWidth(1));

    // 4 pixels away the press is a header click, not sizing.
    Down(96, 10);
    EXPECT_NE(CGridCtrl::MOUSE_SIZING_COL, grid.GetMouseMode());
    Up(96, 10);
}

TEST_F(MouseGrid, HeaderClickNotifiesAndDoubleClickSortsBothWays)
{
    grid.SetHeaderSort(TRUE);
    grid.SetItemData(0, 2, 5);
    grid.SetItemData(0, 3, 26);
    grid.SetItemText(1, 2, u"b");
    grid.SetItemText(2, 2, u"c");
    grid.SetItemText(3, 2, u"a");
    for (int r = 4; r < 20; ++r) grid.SetItemText(r, 2, u"z");

    owner.notices.clear();
    Click(X(2), Y(0));
    EXPECT_EQ((std::vector<UINT>{LVN_ITEMCHANGING, NM_CLICK}), Codes());
    EXPECT_EQ(CString(u"b"), grid.GetItemText(1, 2));

    auto dbl = [&](int col) {
        Click(X(col), Y(0));
        grid.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, At(X(col), Y(0)));
        Up(X(col), Y(0));
    };
    // Each double click reverses the direction (ascending to begin with).
    dbl(2);
    EXPECT_EQ(CString(u"z"), grid.GetItemText(1, 2));
    EXPECT_FALSE(grid.GetSortAscending());
    dbl(2);
    EXPECT_EQ(CString(u"a"), grid.GetItemText(1, 2));
    EXPECT_TRUE(grid.GetSortAscending());

    // The position column sorts only with its switch.
    dbl(3);
    EXPECT_EQ(2, grid.GetSortColumn());
    grid.SetSortPosition(TRUE);
    dbl(3);
    EXPECT_EQ(3, grid.GetSortColumn());
}

TEST_F(MouseGrid, RowDragReportsSourceAndTargetOnlyWhenTheyDiffer)
{
    grid.SetListMode(TRUE);
    grid.SetRowDrag(TRUE);
    Down(X(2), Y(2));
    Move(X(2), Y(5));
    EXPECT_FALSE(grid.GetOverlayLine().IsRectEmpty()); // the drop line
    Up(X(2), Y(5));
    ASSERT_EQ(1u, owner.drags.size());
    EXPECT_EQ(std::make_pair(2, 5), owner.drags[0]);
    EXPECT_TRUE(grid.GetOverlayLine().IsRectEmpty());

    Down(X(2), Y(3));
    Up(X(2), Y(3));
    EXPECT_EQ(1u, owner.drags.size());

    // The dragged row goes away before the drop: nothing names it.
    Down(X(2), Y(8));
    Move(X(2), Y(4));
    grid.SetRowCount(6);
    Up(X(2), Y(4));
    EXPECT_EQ(1u, owner.drags.size());
    EXPECT_EQ(CGridCtrl::MOUSE_NOTHING, grid.GetMouseMode());
}

TEST_F(MouseGrid, RightClickSelectsTheRowAndNotifiesWhereItWas)
{
    grid.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, At(X(2), Y(3)));
    grid.SendMessage(WM_RBUTTONUP, 0, At(X(2), Y(3)));
    EXPECT_TRUE(grid.IsCellSelected(3, 0));
    EXPECT_TRUE(grid.IsCellSelected(3, 5));
    ASSERT_FALSE(owner.notices.empty());
    EXPECT_EQ(NM_RCLICK, owner.notices.back().hdr.code);
    EXPECT_EQ(3, owner.notices.back().iRow);
    EXPECT_EQ(2, owner.notices.back().iColumn);

    grid.SetColumnCount(2); // leaves empty space at the right
    grid.SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, At(300, Y(3)));
    grid.SendMessage(WM_RBUTTONUP, 0, At(300, Y(3)));
    EXPECT_EQ(-1, owner.notices.back().iRow);
    EXPECT_EQ(-1, owner.notices.back().iColumn);
}

TEST_F(MouseGrid, WheelScrollsByLinesOrByPages)
{
    grid.SetWheelScrollLines(3);
    grid.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return grid.GetScrollPos32(SB_VERT) == 60; }));
    grid.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, 120), 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return grid.GetScrollPos32(SB_VERT) == 0; }));
    grid.SetWheelScrollLines(-1);
    grid.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, -120), 0);
    // One page: the client height less the header.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return grid.GetScrollPos32(SB_VERT) == 180; }));
    // Each turn also reaches the window the grid lies in (a board steps its row by it).
    EXPECT_EQ((std::vector<int>{-120, 120, -120}), owner.wheels);
}

TEST_F(MouseGrid, HoldingBelowTheGridScrollsAndExtendsTheSelection)
{
    Down(X(1), Y(2));
    Move(X(1), Y(9)); // the last row on screen
    CPoint below(X(1), 260);
    grid.ClientToScreen(&below);
    QCursor::setPos(below.x, below.y);
    CPoint check;
    ::GetCursorPos(&check);
    if (check != below) GTEST_SKIP() << "the platform does not move the pointer";
    grid.SendMessage(WM_TIMER, GRID_TIMER_AUTOSCROLL, 0);
    grid.SendMessage(WM_TIMER, GRID_TIMER_AUTOSCROLL, 0);
    EXPECT_EQ(40, grid.GetScrollPos32(SB_VERT));
    const CCellSpan sel = grid.GetSelectedCellSpan();
    EXPECT_EQ(2, sel.GetMinRow());
    EXPECT_GE(sel.GetMaxRow(), 10);
    Up(X(1), 260);
}

TEST_F(MouseGrid, HeaderDragMovesTheColumnWithItsWidth)
{
    grid.SetColumnMove(TRUE);
    grid.SetColumnWidth(1, 60); // column 1 now spans 50..109
    grid.SetItemText(0, 1, u"moved");
    Down(70, 10);
    Move(73, 10); // within 5 pixels: no drag yet
    EXPECT_FALSE(grid.GetDragImage().IsDragging());
    Move(90, 14);
    EXPECT_TRUE(grid.GetDragImage().IsDragging());
    EXPECT_FALSE(grid.GetDragImage().IsWindowVisible()); // shown from the next move on
    Move(150, 30);
    EXPECT_TRUE(grid.GetDragImage().IsWindowVisible());
    // The image follows only sideways: its top stays at the press's height.
    CRect placed;
    grid.GetDragImage().GetWindowRect(&placed);
    CPoint cellTop(0, 0);
    grid.ClientToScreen(&cellTop);
    EXPECT_EQ(cellTop.y, placed.top);
    Up(185, 10); // over column 3 (160..209 after the wider column 1)
    EXPECT_FALSE(grid.GetDragImage().IsWindowVisible());
    EXPECT_EQ(CString(u"moved"), grid.GetItemText(0, 3));
    EXPECT_EQ(60, grid.GetColumnWidth(3));
    EXPECT_EQ(CString(u"2"), grid.GetItemText(0, 1));
}

} // namespace

namespace {

TEST_F(MouseGrid, ATitleDraggedBeyondFivePixelsIsNoClick)
{
    grid.SetColumnMove(TRUE);
    grid.SetHeaderSort(TRUE);
    struct Case
    {
        int dx; // the pointer's way from the press, along the title row
        bool click;
    } cases[] = {
        {5, true},   // a wobble within the start zone stays a click
        {8, false},  // dragged, let go on the same title
        {20, false}, // dragged until its picture shows, let go on the same title
        {60, false}, // dragged onto the next title: the column moves
    };
    for (const Case& c : cases) {
        owner.notices.clear();
        Down(X(1), Y(0));
        for (int x = 1; x <= c.dx; x += 4) Move(X(1) + std::min(x, c.dx), Y(0));
        Move(X(1) + c.dx, Y(0));
        Up(X(1) + c.dx, Y(0));
        const std::vector<UINT> codes = Codes();
        EXPECT_EQ(c.click, std::count(codes.begin(), codes.end(), UINT(NM_CLICK)) == 1) << c.dx;
        EXPECT_FALSE(grid.GetDragImage().IsWindowVisible()) << c.dx;
        EXPECT_FALSE(grid.GetDragImage().IsArmed()) << c.dx;
    }
    EXPECT_EQ(CString(u"1"), grid.GetItemText(0, 2)); // the last drag moved the column
}

TEST_F(MouseGrid, DoubleClickTogglesTheRowCheckBoxWithSingleChoice)
{
    grid.MakeCheckBoxColumn(0);
    grid.GetCell(0, 0)->SetCheckBox(TRUE);
    auto dbl = [&](int row) {
        Click(X(2), Y(row));
        grid.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, At(X(2), Y(row)));
        Up(X(2), Y(row));
    };
    dbl(2);
    EXPECT_TRUE(grid.IsItemChecked(2, 0));
    dbl(4); // single choice: row 2 goes
    EXPECT_TRUE(grid.IsItemChecked(4, 0));
    EXPECT_FALSE(grid.IsItemChecked(2, 0));
    EXPECT_FALSE(grid.GetItemState(0, 0) & GVIS_CHECKED);
    EXPECT_TRUE(std::any_of(owner.notices.begin(), owner.notices.end(), [](const NM_GRIDVIEW& n) {
        return n.hdr.code == NM_DBLCLK && n.iRow == 4 && n.iColumn == 2;
    }));

    // With every enabled box ticked the header box is ticked too.
    grid.SetSingleCheck(FALSE);
    for (int r = 1; r < 20; ++r)
        if (r != 3) grid.SetItemCheck(r, 0, TRUE);
    grid.GetCell(5, 0)->SetCheckDisabled(TRUE);
    grid.SetItemCheck(5, 0, FALSE);
    dbl(3);
    EXPECT_TRUE(grid.AreAllChecked());
    EXPECT_TRUE(grid.GetItemState(0, 0) & GVIS_CHECKED);
}

TEST_F(MouseGrid, TheFirstPageRequestIsTheDefaultAndLaterOnesShowTheView)
{
    GV_PAGEREQUEST* first = grid.GetPageRequest();
    EXPECT_EQ(1, first->nFirst);
    EXPECT_EQ(500, first->nCount);
    EXPECT_EQ(0, first->nSortColumnId);
    EXPECT_EQ(1, first->nSortDirection);
    grid.SetSortAscending(FALSE);
    const GV_PAGEREQUEST* next = grid.GetPageRequest();
    EXPECT_EQ(1, next->nFirst);
    EXPECT_GE(next->nCount, 9);
    EXPECT_EQ(2, next->nSortDirection);

    EXPECT_TRUE(grid.SelectDataRow(40)); // past the last: the first data row
    EXPECT_EQ(CCellID(1, 0), grid.GetFocusCell());
    EXPECT_TRUE(grid.IsCellSelected(1, 5));
    EXPECT_FALSE(grid.SelectDataRow(0));
}

} // namespace
