// Editing in place: the typing rules of the numeric editor, ending with the
// keys, the grid's value range (0/0 is none), and the spin control.
#include "GridTestUtil.h"
#include "grid/InPlaceEdit.h"
#include "support/TestSupport.h"
#include "win/NumSpinCtrl.h"

#include <QApplication>

#include <gtest/gtest.h>

using namespace gridtest;

namespace {

struct EditGrid : ::testing::Test
{
    Owner owner;
    CGridCtrl grid;
    GV_EDITSETTINGS lots;
    void SetUp() override
    {
        owner.CreateWnd(nullptr, CRect(0, 0, 320, 200), u"owner", true);
        QApplication::setActiveWindow(owner.GetWidget());
        grid.Create(CRect(0, 0, 320, 200), &owner, 3);
        grid.SetColumnCount(4);
        grid.SetRowCount(5);
        grid.SetFixedRowCount(1);
        for (int c = 0; c < 4; ++c) grid.SetColumnWidth(c, 70);
        for (int r = 0; r < 5; ++r) grid.SetRowHeight(r, 20);
        lots.bNumeric = 1;
        lots.bDecimalPoint = 1;
        lots.nDecimals = 2;
        lots.dMax = 100;
        for (int r = 1; r < 5; ++r) {
            grid.GetCell(r, 1)->SetEditable(TRUE, FALSE, &lots);
            grid.GetCell(r, 2)->SetEditable(TRUE);
            grid.GetCell(r, 3)->SetEditable(TRUE, FALSE, &lots);
        }
        // Window activation settles before the editors take the focus.
        PumpMessages(30);
        QApplication::setActiveWindow(owner.GetWidget());
        grid.SetFocus();
        PumpMessages(0);
    }
    CInPlaceEdit* Open(int row, int col, UINT first = VK_RETURN)
    {
        grid.SetFocusCell(row, col);
        grid.OnEditCell(row, col, CPoint(-1, -1), first);
        PumpMessages(0); // the first character is posted
        return dynamic_cast<CInPlaceEdit*>(grid.GetCell(row, col)->GetEditWnd());
    }
    static void Type(CWnd* edit, const char16_t* text)
    {
        for (const char16_t* p = text; *p; ++p) edit->SendMessage(WM_CHAR, *p, 1);
    }
    bool Closed(int row, int col)
    {
        return testsupport::WaitUntil([&] { return !grid.GetCell(row, col)->IsEditing(); }, testsupport::kEventWaitMs);
    }
};

TEST_F(EditGrid, NumericTypingFollowsTheRules)
{
    const struct
    {
        const char16_t* typed;
        const char16_t* shown;
    } cases[] = {
        {u"05", u"5"},        // a leading zero goes
        {u"00", u"0"},        // "00" is refused
        {u".", u"0."},        // a point alone becomes "0."
        {u"1.234", u"1.23"},  // the third decimal is cut
        {u"1.2.", u"1.2"},    // a second point is refused
        {u"150", u"15"},      // above the maximum: refused, not replaced by the minimum
        {u"7a-+", u"7"},      // letters and signs are not typed
    };
    for (const auto& c : cases) {
        grid.SetItemText(1, 1, u"");
        CInPlaceEdit* edit = Open(1, 1);
        ASSERT_NE(nullptr, edit) << CString(c.typed).ToUtf8();
        Type(edit, c.typed);
        EXPECT_EQ(CString(c.shown), edit->GetWindowTextString()) << CString(c.typed).ToUtf8();
        edit->SendMessage(WM_CHAR, VK_ESCAPE, 1);
        ASSERT_TRUE(Closed(1, 1));
    }
}

TEST_F(EditGrid, TypingADigitReplacesAndAClickKeepsTheText)
{
    grid.SetItemText(2, 1, u"42");
    CInPlaceEdit* edit = Open(2, 1, '7');
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ(CString(u"7"), edit->GetWindowTextString());
    edit->SendMessage(WM_CHAR, VK_ESCAPE, 1);
    ASSERT_TRUE(Closed(2, 1));
    EXPECT_EQ(CString(u"42"), grid.GetItemText(2, 1));

    edit = Open(2, 1, 1);
    ASSERT_NE(nullptr, edit);
    int start = -1, end = -1;
    edit->GetSel(start, end);
    EXPECT_EQ(CString(u"42"), edit->GetWindowTextString());
    EXPECT_EQ(2, start);
    EXPECT_EQ(2, end);
    Type(edit, u".5");
    edit->SendMessage(WM_CHAR, VK_RETURN, 1);
    ASSERT_TRUE(Closed(2, 1));
    EXPECT_EQ(CString(u"42.5"), grid.GetItemText(2, 1));
}

TEST_F(EditGrid, ANoRangeGridTakesTextAndARealRangeKeepsTheEditOpen)
{
    // The default 0/0 range is no range: a text cell takes any text.
    CInPlaceEdit* edit = Open(1, 2);
    ASSERT_NE(nullptr, edit);
    Type(edit, u"abc");
    edit->SendMessage(WM_CHAR, VK_RETURN, 1);
    ASSERT_TRUE(Closed(1, 2));
    EXPECT_EQ(CString(u"abc"), grid.GetItemText(1, 2));
    EXPECT_TRUE(grid.GetItemState(1, 2) & GVIS_MODIFIED);
    // ... and a numeric cell any number.
    edit = Open(1, 1);
    Type(edit, u"99");
    edit->SendMessage(WM_CHAR, VK_RETURN, 1);
    ASSERT_TRUE(Closed(1, 1));
    EXPECT_EQ(CString(u"99"), grid.GetItemText(1, 1));

    // A real range refuses 50 and keeps the edit open to put it right.
    grid.SetEditRange(1.0f, 10.0f);
    grid.SetItemText(3, 1, u"2");
    edit = Open(3, 1);
    Type(edit, u"0"); // "20"
    edit->SendMessage(WM_CHAR, VK_RETURN, 1);
    PumpMessages(20);
    EXPECT_TRUE(grid.GetCell(3, 1)->IsEditing());
    EXPECT_EQ(edit, grid.GetCell(3, 1)->GetEditWnd());
    EXPECT_EQ(CString(u"2"), grid.GetItemText(3, 1));
    edit->SetSel(0, -1);
    Type(edit, u"9");
    edit->SendMessage(WM_CHAR, VK_RETURN, 1);
    ASSERT_TRUE(Closed(3, 1));
    EXPECT_EQ(CString(u"9"), grid.GetItemText(3, 1));
    // The text cell now refuses what is not a number.
    edit = Open(3, 2);
    Type(edit, u"x");
    edit->SendMessage(WM_CHAR, VK_RETURN, 1);
    PumpMessages(20);
    EXPECT_TRUE(grid.GetCell(3, 2)->IsEditing());
    edit->SendMessage(WM_CHAR, VK_ESCAPE, 1);
    ASSERT_TRUE(Closed(3, 2));
}

TEST_F(EditGrid, TabMovesOnAndOpensTheNextCellWholeTextSelected)
{
    grid.SetItemText(1, 3, u"12");
    CInPlaceEdit* edit = Open(1, 1);
    Type(edit, u"3");
    edit->SendMessage(WM_CHAR, VK_TAB, 1);
    ASSERT_TRUE(Closed(1, 1));
    EXPECT_EQ(CString(u"3"), grid.GetItemText(1, 1));
    EXPECT_EQ(CCellID(1, 2), grid.GetFocusCell());
    auto* next = dynamic_cast<CInPlaceEdit*>(grid.GetCell(1, 2)->GetEditWnd());
    ASSERT_NE(nullptr, next);
    next->SendMessage(WM_CHAR, VK_ESCAPE, 1);
    ASSERT_TRUE(Closed(1, 2));
}

TEST_F(EditGrid, TheSpinStepsWithinTheCellsRangeWithoutEndingTheEdit)
{
    GV_SPINRANGE range;
    range.dMin = 1;
    range.dMax = 5;
    range.dStep = 1;
    grid.GetCell(4, 1)->SetEditable(TRUE, TRUE, &lots, &range);
    grid.SetItemText(4, 1, u"4");
    CInPlaceEdit* edit = Open(4, 1);
    ASSERT_NE(nullptr, edit);
    ASSERT_NE(nullptr, edit->GetSpin());
    EXPECT_EQ(4.0, edit->GetSpin()->GetPos());
    edit->GetSpin()->Step(1);
    edit->GetSpin()->Step(1); // held at the maximum
    EXPECT_EQ(CString(u"5"), edit->GetWindowTextString());
    EXPECT_TRUE(grid.GetCell(4, 1)->IsEditing());
    edit->SendMessage(WM_CHAR, VK_RETURN, 1);
    ASSERT_TRUE(Closed(4, 1));
    EXPECT_EQ(CString(u"5"), grid.GetItemText(4, 1));
}

} // namespace
