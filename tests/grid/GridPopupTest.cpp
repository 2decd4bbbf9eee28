// The grid's pop-ups and the combo cell: the title tip over a clipped text,
// the header drag image, and the drop-down list editor.
#include "GridTestUtil.h"
#include "grid/GridCellCombo.h"
#include "grid/InPlaceList.h"
#include "support/TestSupport.h"
#include "win/PopupWindow.h"
#include "win/SysColors.h"

#include <QApplication>
#include <QClipboard>
#include <QGuiApplication>

#include <gtest/gtest.h>

using namespace gridtest;

namespace {

// Drives a real grid in an owner window through synthetic messages and direct calls, then reads
// back visibility, position, text and pixels. PopupGrid lays out three 60-pixel columns and four
// 20-pixel rows, so a client point maps to a cell by plain division. ComboGrid runs that setup
// first and then puts a combo cell at row 1, column 1. Its editing tests open the list through the
// grid, act on the open editor, and wait for it to close before reading the cell. The drag image
// is tested alone, without a grid.
struct PopupGrid : ::testing::Test
{
    Owner owner;
    CGridCtrl grid;
    void SetUp() override
    {
        owner.CreateWnd(nullptr, CRect(0, 0, 320, 200), u"owner", true);
        QApplication::setActiveWindow(owner.GetWidget());
        grid.Create(CRect(0, 0, 320, 200), &owner, 3);
        grid.SetColumnCount(3);
        grid.SetRowCount(4);
        grid.SetFixedRowCount(1);
        for (int c = 0; c < 3; ++c) grid.SetColumnWidth(c, 60);
        for (int r = 0; r < 4; ++r) grid.SetRowHeight(r, 20);
        grid.SetFocus();
    }
};

TEST_F(PopupGrid, TitleTipShowsOnlyAClippedTextAndGoesWhenThePointerLeaves)
{
    // The tip depends on the grid having the focus, so a platform that grants no active window
    // skips the test instead of failing it.
    if (::GetFocus() != &grid) GTEST_SKIP() << "no active window on this platform";
    grid.SetItemText(1, 0, u"a text far too long for its narrow cell");
    grid.SetItemText(2, 0, u"ok");
    CTitleTip& tip = grid.GetTitleTip();

    // y = 50 falls in row 2 (40..59), whose "ok" fits its cell; y = 30 below falls in row 1
    // (20..39) with the long text.
    grid.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(30, 50));
    EXPECT_FALSE(tip.IsWindowVisible());
    grid.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(30, 30));
    ASSERT_TRUE(tip.IsWindowVisible());
    CRect placed;
    tip.GetWindowRect(&placed);
    EXPECT_GT(placed.Width(), 60);

    // The tip holds the mouse: moves arrive in its coordinates. The cell
    // spans 0..59; one pixel beyond its right edge keeps the tip, two hide it.
    CRect cell;
    grid.GetCellRect(1, 0, &cell);
    CRect text = cell;
    grid.GetCell(1, 0)->GetTipTextRect(&text);
    // GetTipTextRect turned the copied cell rectangle into the text's, and subtracting its left
    // edge converts a grid x into a tip x.
    tip.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(cell.right + 1 - text.left, 5));
    EXPECT_TRUE(tip.IsWindowVisible());
    tip.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(cell.right + 2 - text.left, 5));
    EXPECT_FALSE(tip.IsWindowVisible());

    // A key on the tip hides it and reaches the grid.
    grid.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(31, 30));
    ASSERT_TRUE(tip.IsWindowVisible());
    // SendMessage would bypass PreTranslateMessage, which normally runs from the message loop, so
    // the message is built and passed by hand.
    MSG key{tip.GetSafeHwnd(), WM_KEYDOWN, VK_DOWN, 0, 0, {0, 0}};
    EXPECT_TRUE(tip.PreTranslateMessage(&key));
    EXPECT_FALSE(tip.IsWindowVisible());

    // Title tips off, or an application in the background: no tip.
    grid.EnableTitleTips(FALSE);
    grid.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(30, 31));
    EXPECT_FALSE(tip.IsWindowVisible());
    grid.EnableTitleTips(TRUE);
    QApplication::setActiveWindow(nullptr);
    owner.GetWidget()->clearFocus();
    grid.GetWidget()->clearFocus();
    // Checked only where the focus has really gone; otherwise the tip could rightly appear.
    if (::GetFocus() == nullptr) {
        grid.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(32, 30));
        EXPECT_FALSE(tip.IsWindowVisible());
    }
}

TEST(GridDragImage, ShowsOnlyAfterLeavingTheStartZoneAndOneMoveLater)
{
    CDragShowWnd image;
    ASSERT_TRUE(image.Create(nullptr));
    EXPECT_EQ(178, GetLayeredWindowAlpha(&image));
    image.Place(CRect(100, 100, 160, 120));
    EXPECT_FALSE(image.DragTo(110, 100)); // not armed
    // The grab point (10, 5) inside the image matches the press at (110, 105), since the image was
    // placed at (100, 100).
    image.Arm(CPoint(10, 5), CPoint(110, 105));
    EXPECT_FALSE(image.DragTo(115, 110)); // within 5 pixels each way
    EXPECT_FALSE(image.IsWindowVisible());
    // Six pixels sideways is enough, even with no vertical movement. This move only starts the
    // drag; the next one shows the image.
    EXPECT_TRUE(image.DragTo(116, 105));
    EXPECT_TRUE(image.JustStarted());
    EXPECT_FALSE(image.IsWindowVisible());
    EXPECT_TRUE(image.DragTo(150, 105));
    EXPECT_FALSE(image.JustStarted());
    EXPECT_TRUE(image.IsWindowVisible());
    CRect at;
    image.GetWindowRect(&at);
    // The pointer less the grab point gives the corner: 150 - 10 = 140 and 105 - 5 = 100, with the
    // 60 by 20 size kept.
    EXPECT_EQ(CRect(140, 100, 200, 120), at);
    image.EndDrag();
    EXPECT_FALSE(image.IsWindowVisible());
    EXPECT_FALSE(image.IsArmed());
}

struct ComboGrid : PopupGrid
{
    CGridCellCombo* combo = nullptr;
    void SetUp() override
    {
        PopupGrid::SetUp();
        grid.SetCell(1, 1, std::unique_ptr<CGridCellBase>(CGridCellCombo::CreateObject()));
        grid.GetCell(1, 1)->SetGrid(&grid);
        // A borrowed pointer: the cell was handed over in a unique_ptr, so this is valid only
        // while that cell stays in the grid.
        combo = dynamic_cast<CGridCellCombo*>(grid.GetCell(1, 1));
        combo->SetOptions({u"0.01", u"0.1", u"1"});
        combo->SetEditable(TRUE);
        grid.SetFocusCell(1, 1);
    }
    // Passing 1 opens the editor on the existing text, while a typed character replaces it. The
    // result can be null, so callers assert it first.
    CInPlaceList* Open(UINT first)
    {
        grid.OnEditCell(1, 1, CPoint(-1, -1), first);
        return combo->GetList();
    }
    bool Closed()
    {
        // Polls with a time limit, because the editor need not be gone as soon as the closing key
        // returns.
        return testsupport::WaitUntil([&] { return !combo->IsEditing(); }, testsupport::kEventWaitMs);
    }
};

TEST_F(ComboGrid, TypingReplacesTheTextAndEnterStoresIt)
{
    combo->SetText(u"0.1");
    CInPlaceList* list = Open('5');
    ASSERT_NE(nullptr, list);
    ASSERT_NE(nullptr, combo->GetEditWnd());
    EXPECT_EQ(CString(u"5"), list->GetWindowTextString());
    EXPECT_EQ(CString(u"5"), combo->GetEditWnd()->GetWindowTextString());
    combo->GetEditWnd()->SendMessage(WM_CHAR, '.', 1);
    combo->GetEditWnd()->SendMessage(WM_CHAR, '2', 1);
    combo->GetEditWnd()->SendMessage(WM_CHAR, '5', 1);
    combo->GetEditWnd()->SendMessage(WM_CHAR, '9', 1); // a third decimal is refused
    EXPECT_EQ(CString(u"5.25"), combo->GetEditWnd()->GetWindowTextString());
    combo->GetEditWnd()->SendMessage(WM_KEYUP, VK_RETURN, 0);
    ASSERT_TRUE(Closed());
    EXPECT_EQ(CString(u"5.25"), grid.GetItemText(1, 1));
}

TEST_F(ComboGrid, AnOptionIsSelectedAndEscapeKeepsTheOldText)
{
    combo->SetText(u"0.1");
    CInPlaceList* list = Open(1);
    ASSERT_NE(nullptr, list);
    // "0.1" is the second option, hence index 1; the Down key then moves to index 2, "1".
    EXPECT_EQ(1, list->GetCurSel());
    EXPECT_TRUE(list->GetDroppedState());
    list->SendMessage(WM_KEYDOWN, VK_DOWN, 0);
    EXPECT_EQ(CString(u"1"), combo->GetEditWnd()->GetWindowTextString());
    // The edit field already shows "1", but the cell is written only on acceptance, so Escape
    // leaves "0.1".
    combo->GetEditWnd()->SendMessage(WM_KEYUP, VK_ESCAPE, 0);
    ASSERT_TRUE(Closed());
    EXPECT_EQ(CString(u"0.1"), grid.GetItemText(1, 1));
}

TEST_F(ComboGrid, PasteGoesToTheOpenEditField)
{
    grid.MakeColumnEditable(1);
    combo->SetText(u"");
    ASSERT_NE(nullptr, Open(1));
    QGuiApplication::clipboard()->setText("0.5");
    // The paste is called on the grid, yet the text lands in the open editor and reaches the cell
    // with Enter.
    grid.OnEditPaste();
    EXPECT_EQ(CString(u"0.5"), combo->GetList()->GetWindowTextString());
    combo->GetEditWnd()->SendMessage(WM_KEYUP, VK_RETURN, 0);
    ASSERT_TRUE(Closed());
    EXPECT_EQ(CString(u"0.5"), grid.GetItemText(1, 1));
}

TEST_F(ComboGrid, TheDropArrowShowsOnlyWhereItFits)
{
    grid.SetItemText(1, 1, u"1");
    QImage img = Grab(&grid);
    CRect cell;
    grid.GetCellRect(1, 1, &cell);
    EXPECT_TRUE(HasColour(img, CRect(cell.right - 12, cell.top + 2, cell.right - 2, cell.bottom - 2), 0x2B2A2A, 2));
    grid.SetColumnWidth(1, GetSystemMetrics(SM_CYHSCROLL));
    // The image is a snapshot and the cell rectangle depends on the column width, so both are
    // taken again after narrowing.
    img = Grab(&grid);
    grid.GetCellRect(1, 1, &cell);
    EXPECT_FALSE(HasColour(img, cell, 0x2B2A2A, 2));
}

} // namespace
