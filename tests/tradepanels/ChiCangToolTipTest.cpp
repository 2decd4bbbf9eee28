// The positions grid's tool tip: one tip per grid, its text follows the
// trade setting, and updating or removing a tip that is not there changes
// nothing.
#include "tradepanels/ChiCangToolTip.h"
#include "tradepanels/GridCtrl2.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The panel's own kind of grid, created as the panel creates it: the tip
// finds it by the control id it was created with.
struct Dialog
{
    Dialog()
    {
        dlg.CreateWnd(nullptr, CRect(0, 0, 400, 300), u"", false);
        grid.Create(CRect(0, 0, 400, 200), &dlg, IDC_CHICANG_GRID, u"ChiCang", 0);
    }
    ~Dialog()
    {
        RemoveChiCangToolTip(&dlg, nullptr);
        dlg.DestroyWindow();
    }
    CWnd dlg;
    CGridCtrl2 grid;
};

} // namespace

TEST(ChiCangToolTip, CreatingTwiceLeavesOneTipWithTheNewText)
{
    Dialog d;
    ASSERT_EQ(FindChiCangToolTip(d.grid.GetSafeHwnd()), nullptr);
    EXPECT_EQ(CreateChiCangToolTip(&d.dlg, nullptr, u"普通平仓"), TRUE);
    const HWND first = FindChiCangToolTip(d.grid.GetSafeHwnd());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(CreateChiCangToolTip(&d.dlg, nullptr, u"快速平仓"), TRUE);
    const HWND second = FindChiCangToolTip(d.grid.GetSafeHwnd());
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    EXPECT_FALSE(IsWindow(first)); // the first tip is gone
    tagChiCangTipState state;
    ASSERT_TRUE(GetChiCangToolTipState(second, state));
    EXPECT_TRUE(state.bActive);
    EXPECT_TRUE(state.bHasTool);
    EXPECT_EQ(state.strText, CString(u"快速平仓"));
    EXPECT_EQ(state.nMaxWidth, 150);
    EXPECT_EQ(state.nInitialMs, 100);
    EXPECT_EQ(state.nReshowMs, 100);
    EXPECT_EQ(state.nAutoPopMs, 65534);
}

TEST(ChiCangToolTip, TheTextFollowsTheSettingAndTheTipSwitchesOnAndOff)
{
    Dialog d;
    CreateChiCangToolTip(&d.dlg, nullptr, u"普通平仓");
    const HWND tip = FindChiCangToolTip(d.grid.GetSafeHwnd());
    EXPECT_EQ(UpdateChiCangToolTip(&d.dlg, nullptr, u"双击平仓"), TRUE);
    tagChiCangTipState state;
    ASSERT_TRUE(GetChiCangToolTipState(tip, state));
    EXPECT_EQ(state.strText, CString(u"双击平仓"));
    ::SendMessage(tip, TTM_ACTIVATE, 0, 0);
    ASSERT_TRUE(GetChiCangToolTipState(tip, state));
    EXPECT_FALSE(state.bActive);
    EXPECT_EQ(RemoveChiCangToolTip(&d.dlg, nullptr), TRUE);
    EXPECT_EQ(FindChiCangToolTip(d.grid.GetSafeHwnd()), nullptr);
    EXPECT_FALSE(IsWindow(tip));
}

TEST(ChiCangToolTip, ADialogWithoutATipIsLeftAlone)
{
    Dialog d;
    EXPECT_EQ(UpdateChiCangToolTip(&d.dlg, nullptr, u"x"), TRUE);
    EXPECT_EQ(RemoveChiCangToolTip(&d.dlg, nullptr), TRUE);
    EXPECT_EQ(FindChiCangToolTip(d.grid.GetSafeHwnd()), nullptr);
    // A dialog without the grid gets no tip at all.
    CWnd bare;
    bare.CreateWnd(nullptr, CRect(0, 0, 10, 10), u"", false);
    EXPECT_EQ(CreateChiCangToolTip(&bare, nullptr, u"x"), TRUE);
    EXPECT_EQ(FindChiCangToolTip(nullptr), nullptr);
}

TEST(ChiCangToolTip, ATipWhoseGridIsGoneGoesWithTheNextRemoval)
{
    CWnd dlg, grid;
    dlg.CreateWnd(nullptr, CRect(0, 0, 400, 300), u"", false);
    grid.CreateWnd(&dlg, CRect(0, 0, 400, 200), u"", true, IDC_CHICANG_GRID);
    CreateChiCangToolTip(&dlg, nullptr, u"普通平仓");
    const HWND hGrid = grid.GetSafeHwnd();
    const HWND tip = FindChiCangToolTip(hGrid);
    ASSERT_NE(tip, nullptr);
    // The panel's parent took its windows down before the panel removed its tip.
    dlg.DestroyWindow();
    EXPECT_EQ(RemoveChiCangToolTip(&dlg, nullptr), TRUE);
    EXPECT_FALSE(IsWindow(tip));
    EXPECT_EQ(FindChiCangToolTip(hGrid), nullptr);
}

namespace {

// A panel that notes what its grid tells it about the tip's cells.
class TipPanel : public CWnd
{
public:
    std::vector<UINT> told;
    LRESULT OnEnter(WPARAM, LPARAM)
    {
        told.push_back(WM_GRID2_TIP_ENTER);
        return 0;
    }
    LRESULT OnLeave(WPARAM, LPARAM)
    {
        told.push_back(WM_GRID2_TIP_LEAVE);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(TipPanel, CWnd)
ON_MESSAGE(WM_GRID2_TIP_ENTER, OnEnter)
ON_MESSAGE(WM_GRID2_TIP_LEAVE, OnLeave)
END_MESSAGE_MAP()

} // namespace

// The positions grid's record: data rows 1 to the last, the current price
// column 4 only. The panel hears of each way in and out, once.
TEST(ChiCangToolTip, TheGridTellsItsPanelWhenThePointerEntersAndLeavesTheTipCells)
{
    TipPanel panel;
    panel.CreateWnd(nullptr, CRect(0, 0, 400, 300), u"", false);
    CGridCtrl2 grid;
    grid.Create(CRect(0, 0, 300, 100), &panel, IDC_CHICANG_GRID, u"ChiCang", 0);
    grid.SetColumnCount(6);
    grid.SetRowCount(4);
    grid.SetFixedRowCount(1);
    for (int c = 0; c < 6; ++c) grid.SetColumnWidth(c, 50);
    for (int r = 0; r < 4; ++r) grid.SetRowHeight(r, 20);
    tagGridTipRecord tip;
    tip.bEnable = 1;
    tip.n[0] = 1;
    tip.n[1] = 4;
    tip.n[2] = -1;
    tip.n[3] = 4;
    grid.m_listTips.push_back(tip);
    auto moveTo = [&](int col, int row) { grid.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(col * 50 + 25, row * 20 + 10)); };

    struct Case
    {
        int col, row;
        std::vector<UINT> told; // what the panel has heard after the move
    } cases[] = {
        {1, 1, {WM_GRID2_TIP_LEAVE}},                     // a data row's other cell
        {4, 0, {WM_GRID2_TIP_LEAVE}},                     // the price column's title
        {4, 1, {WM_GRID2_TIP_LEAVE, WM_GRID2_TIP_ENTER}}, // a position's price
        {4, 3, {WM_GRID2_TIP_LEAVE, WM_GRID2_TIP_ENTER}}, // the last position's price
        {5, 3, {WM_GRID2_TIP_LEAVE, WM_GRID2_TIP_ENTER, WM_GRID2_TIP_LEAVE}},
    };
    for (const Case& c : cases) {
        moveTo(c.col, c.row);
        EXPECT_EQ(panel.told, c.told) << c.col << "," << c.row;
    }
    // Leaving the grid from the price cell tells the panel too.
    moveTo(4, 2);
    grid.SendMessage(WM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(panel.told.back(), WM_GRID2_TIP_LEAVE);
    EXPECT_EQ(panel.told.size(), 5u);
    grid.DestroyWindow();
    panel.DestroyWindow();
}
