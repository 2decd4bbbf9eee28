// The positions grid's tool tip: one tip per grid, its text follows the
// trade setting, and updating or removing a tip that is not there changes
// nothing.
#include "tradepanels/ChiCangToolTip.h"

#include <gtest/gtest.h>

namespace {

struct Dialog
{
    Dialog()
    {
        dlg.CreateWnd(nullptr, CRect(0, 0, 400, 300), u"", false);
        grid.CreateWnd(&dlg, CRect(0, 0, 400, 200), u"", true, IDC_CHICANG_GRID);
    }
    ~Dialog()
    {
        RemoveChiCangToolTip(&dlg, nullptr);
        dlg.DestroyWindow();
    }
    CWnd dlg;
    CWnd grid;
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
