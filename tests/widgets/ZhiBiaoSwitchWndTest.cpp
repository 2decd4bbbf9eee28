/*
 * Drives a CZhiBiaoSwitchWnd with mouse clicks and checks its tab layout, its colours and the
 * calls it makes on its owner and charts. The fixture puts the bar in a host window and gives it
 * two fake charts and a fake owner, which answer from plain fields and record what they are asked.
 * Each test fills those fields, calls RebuildTabs so that the bar takes them in, then clicks or
 * inspects the result. Click points are host coordinates: the bar starts at x 0, y 70, so y 80 is
 * ten rows into it.
 */
#include "widgets/ZhiBiaoSwitchWnd.h"
#include "core/ColorManager.h"
#include "core/UserUsageHabit.h"
#include "support/TestSupport.h"
#include "WidgetTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>

using namespace widgettest;

namespace {

class FakeChart : public IZhiBiaoGroupChart
{
public:
    std::vector<CString> overlays;
    CString selected;
    int panes = 3;
    BOOL second = FALSE;
    int repaints = 0;
    void GetMainOverlayNames(std::vector<CString>& names) override { names = overlays; }
    CString GetSelectedIndicatorName() override { return selected; }
    void RemoveMainOverlay(const CString& name) override
    {
        overlays.erase(std::remove(overlays.begin(), overlays.end(), name), overlays.end());
    }
    void SetIndicator(const CString& name) override { selected = name; }
    int GetVisiblePaneCount() override { return panes; }
    bool SetSecondGroup(BOOL b) override
    {
        // Compared before the assignment, because the answer is whether the group changed: FALSE
        // to TRUE gives true, a second TRUE gives false.
        const bool changed = b != second;
        second = b;
        return changed;
    }
    void InvalidateChart() override { ++repaints; }
};

class FakeOwner : public IZhiBiaoSwitchOwner
{
public:
    int mode = 0;
    std::vector<tagZhiBiaoFormula> formulas;
    std::vector<CString> fenShiUsable;
    bool dialogOk = true;
    int dialogs = 0, notices = 0;
    bool dialogSecond = false;
    std::vector<tagMenuItem> menu;
    UINT menuChoice = 0;
    int GetChartMode() override { return mode; }
    // This is the 2 in the m_nViewCount index that the overflow test reads.
    int GetViewNumber() override { return 2; }
    void GetFormulas(std::vector<tagZhiBiaoFormula>& out) override { out = formulas; }
    bool IsUsableOnFenShi(const CString& n) override
    {
        return std::find(fenShiUsable.begin(), fenShiUsable.end(), n) != fenShiUsable.end();
    }
    bool IsUsableOnTick(const CString&) override { return false; }
    bool RunSettingsDialog(bool second) override
    {
        ++dialogs;
        dialogSecond = second;
        return dialogOk;
    }
    void NotifyFormulasChanged() override { ++notices; }
    // Keeps the items and answers at once with the preset choice, so a test needs no popup to open
    // or dismiss.
    UINT TrackOverflowMenu(const std::vector<tagMenuItem>& items, CPoint) override
    {
        menu = items;
        return menuChoice;
    }
};

// The zero padding keeps text order equal to number order from 0 to 99: F09 sorts before F10.
CString Name(int i)
{
    char buf[8];
    std::snprintf(buf, sizeof buf, "F%02d", i);
    return CString(buf);
}

class SwitchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.CreateWnd(nullptr, CRect(0, 0, 600, 100), u"", true));
        host.AddLayer(0);
        // The pointers are set before AddWnd, so the bar already has its owner and charts when it
        // is given its place in the host.
        bar.m_pOwner = &owner;
        bar.m_pKLine = &kline;
        bar.m_pFenShi = &fenshi;
        // 137 + 8 x 51 = 545: eight slots.
        host.AddWnd(&bar, nullptr, TRUE, CRect(0, 70, 545, 94));
    }
    void AddFormulas(int n)
    {
        // These values make a sub-chart formula that belongs to both groups and carries chart mark
        // 0, so no filter drops it.
        for (int i = 0; i < n; ++i) owner.formulas.push_back({Name(i), 0, 1, 1, 0});
    }
    std::vector<std::string> Tabs()
    {
        std::vector<std::string> t;
        for (const auto& tab : bar.m_tabs) t.push_back(tab.strName.ToUtf8());
        return t;
    }
    // Declared first, so it is built before the windows and destroyed after them.
    testsupport::TempAppFolder folder;
    CVirtualScreen host;
    CZhiBiaoSwitchWnd bar;
    FakeOwner owner;
    FakeChart kline, fenshi;
};

// Eight slots hold six formula tabs, the ">>" tab and the settings tab, which leaves tabs 6 to 19
// for the menu.
TEST_F(SwitchTest, TwentyFormulasOverflowIntoTheMenu)
{
    AddFormulas(20);
    kline.selected = Name(9);
    bar.RebuildTabs();
    EXPECT_EQ(bar.GetSlotCount(), 8);
    EXPECT_EQ(bar.GetShownTabCount(), 6);
    EXPECT_EQ(bar.GetOverflowRect(), CRect(137 + 6 * 51, 0, 137 + 6 * 51 + 50, 24));
    EXPECT_EQ(bar.GetSettingsRect().left, bar.GetOverflowRect().right + 1);
    // The ">>" tab lists the other fourteen, with the selected one checked.
    owner.menuChoice = 10; // tab 9
    Click(host.GetWidget(), QPoint(137 + 6 * 51 + 10, 80));
    ASSERT_EQ(owner.menu.size(), 14u);
    // A menu id is the tab index plus one: the first hidden tab, 6, has id 7, and entry 3 is tab
    // 9.
    EXPECT_EQ(owner.menu[0].nId, 7u);
    EXPECT_TRUE(owner.menu[3].bChecked);
    EXPECT_FALSE(owner.menu[4].bChecked);
    // Tab 9 was selected and is not a main-chart formula: nothing changes.
    EXPECT_EQ(kline.selected, Name(9));
    owner.menuChoice = 12;
    Click(host.GetWidget(), QPoint(137 + 6 * 51 + 10, 80));
    EXPECT_EQ(kline.selected, Name(11));
    // The chart's pane count becomes the view's preference (kept in memory
    // here: the test has no user folder to write it to).
    EXPECT_EQ(CUserUsageHabit::GetInstance()->m_nViewCount[CHART_KLINE * 4 + 2], 3);
    // The pixel between ">>" and the settings tab reaches no hidden tab.
    kline.selected = u"";
    bar.RebuildTabs();
    // A rectangle's right edge is exclusive: ">>" covers x 443 to 492 and settings starts at 494,
    // so this click lands on 493.
    Click(host.GetWidget(), QPoint(bar.GetOverflowRect().right, 80));
    EXPECT_TRUE(kline.selected.IsEmpty());
}

// Seven tabs and the settings tab fill the eight slots exactly, so settings starts at 137 + 7 x 51
// = 494.
TEST_F(SwitchTest, OneFreeSlotShowsEveryTabAndNoOverflow)
{
    AddFormulas(7);
    bar.RebuildTabs();
    EXPECT_EQ(bar.GetShownTabCount(), 7);
    EXPECT_FALSE(bar.HasOverflow());
    EXPECT_EQ(bar.GetSettingsRect().left, 137 + 6 * 51 + 50 + 1);
    // 230 - 137 leaves 93 pixels, enough for one slot of 51 but not for two.
    host.MoveWnd(&bar, CRect(0, 70, 230, 94)); // one slot: only the group tabs
    EXPECT_TRUE(bar.GetSettingsRect().IsRectEmpty());
}

TEST_F(SwitchTest, ClicksPutRemoveAndKeepIndicators)
{
    owner.formulas = {{u"MA", 1, 1, 1, 0}, {u"KDJ", 0, 1, 1, 0}, {u"RSI", 0, 1, 1, 0}};
    kline.overlays = {u"MA"};
    kline.selected = u"KDJ";
    bar.RebuildTabs();
    // The tabs do not follow the order of the formula list, and the pixel and click positions
    // below rely on this order.
    ASSERT_EQ(Tabs(), (std::vector<std::string>{"KDJ", "MA", "RSI"}));
    PumpMessages(5);
    const QImage img = Grab(host.GetWidget());
    CColorManager* c = CColorManager::GetInstance();
    EXPECT_EQ(Pixel(img, 140, 72), c->GetColor(63)); // KDJ selected
    EXPECT_EQ(Pixel(img, 137 + 2 * 51 + 2, 72), c->GetColor(61)); // RSI not
    EXPECT_EQ(Pixel(img, 2, 72), c->GetColor(63)); // the first group chosen

    QWidget* w = host.GetWidget();
    Click(w, QPoint(140, 80)); // the selected sub-chart indicator: nothing
    EXPECT_EQ(kline.selected, CString(u"KDJ"));
    Click(w, QPoint(137 + 51 + 5, 80)); // the selected overlay goes
    EXPECT_TRUE(kline.overlays.empty());
    Click(w, QPoint(137 + 102 + 5, 80)); // RSI goes on
    EXPECT_EQ(kline.selected, CString(u"RSI"));
    // Taking MA off the chart leaves its tab in the bar.
    EXPECT_EQ(Tabs().size(), 3u);
    EXPECT_TRUE(bar.m_tabs[2].nSelected);
}

// The third and fourth formula fields admit it to the first and second group: A is only in the
// first, B only in the second. C has both set, but its last field is 1, which bars it from the
// second.
TEST_F(SwitchTest, GroupTabsSplitAt62AndTheSecondGroupFilters)
{
    owner.formulas = {{u"A", 0, 1, 0, 0}, {u"B", 0, 0, 1, 0}, {u"C", 0, 1, 1, 1}};
    bar.RebuildTabs();
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"A", "C"}));
    QWidget* w = host.GetWidget();
    Click(w, QPoint(63, 80));
    EXPECT_FALSE(bar.m_bFirstGroup);
    EXPECT_TRUE(kline.second);
    EXPECT_EQ(kline.repaints, 1);
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"B"})); // chart mark 1 stays out
    Click(w, QPoint(62, 80));
    EXPECT_TRUE(bar.m_bFirstGroup);
    EXPECT_EQ(kline.repaints, 2);
}

// A and B carry mark 2, so the owner is decisive: it lists only B, and A drops out. C has mark 0
// and appears without being listed.
TEST_F(SwitchTest, TimeSharingOffersMarkedFormulasOnlyWhenUsable)
{
    owner.mode = 1;
    owner.formulas = {{u"A", 0, 1, 1, 2}, {u"B", 0, 1, 1, 2}, {u"C", 0, 1, 1, 0}};
    owner.fenShiUsable = {u"B"};
    bar.RebuildTabs();
    EXPECT_EQ(Tabs(), (std::vector<std::string>{"B", "C"}));
}

TEST_F(SwitchTest, SettingsTabRunsTheDialogAndTellsTheOtherViews)
{
    AddFormulas(2);
    bar.RebuildTabs();
    const CRect s = bar.GetSettingsRect();
    Click(host.GetWidget(), QPoint(s.left + 5, 80));
    EXPECT_EQ(owner.dialogs, 1);
    EXPECT_FALSE(owner.dialogSecond);
    EXPECT_EQ(owner.notices, 1);
    owner.dialogOk = false;
    Click(host.GetWidget(), QPoint(s.left + 5, 80));
    // The refused dialog still ran, which the final count of 2 confirms, but the other views are
    // told only after an accepted one.
    EXPECT_EQ(owner.notices, 1);
    Click(host.GetWidget(), QPoint(s.right + 5, 80)); // right of it: nothing
    EXPECT_EQ(owner.dialogs, 2);
}

} // namespace
