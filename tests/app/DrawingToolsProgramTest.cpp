// The drawing tools of the composed program against the dealer: every tool
// of the palette, the text tool included, draws its object with the mouse
// on the K-line, time-sharing and tick charts of the chart page; and the
// main-pane indicator overlay command adds and removes indicators in both
// chart modes that have a main pane, and the page's stored layout keeps them.
#include "LoggedInProgram.h"

#include "drawtools/DrawTypes.h"
#include "intraday/ChartPanes.h"
#include "intraday/FenShiWnd.h"
#include "intraday/TickWnd.h"
#include "kline/ChartDialogs.h"
#include "kline/KLineView.h"
#include "shell/LayoutManager.h"
#include "shell/MainFrm.h"
#include "shell/MainView.h"
#include "shell/ToolDrawPalette.h"
#include "support/TestSupport.h"

#include "../widgets/WidgetTestUtil.h"

#include <algorithm>

using namespace testsupport;
using namespace widgettest;

namespace drawtoolsprogram {
namespace {

CKLineView* FirstChart(CMainView* view)
{
    for (auto& [key, v] : view->GetLayoutManager().m_registeredCharts)
        if (auto* chart = dynamic_cast<CKLineView*>(v); chart && chart->GetSafeHwnd()) return chart;
    return nullptr;
}

// The shown chart's main-pane objects as the page's managers hold them.
std::vector<IKLineDrawingManager::tagObject> MainPaneObjects(CKLineView& view)
{
    if (view.GetChartMode() == CHART_MODE_KLINE)
        return view.m_kline.m_pDrawMgr[0] ? view.m_kline.m_pDrawMgr[0]->GetObjects()
                                          : std::vector<IKLineDrawingManager::tagObject>{};
    auto* chart = dynamic_cast<CIntradayPaneChart*>(
        view.GetChartMode() == CHART_MODE_FENSHI ? view.m_pFenShi.get() : view.m_pTick.get());
    if (!chart || !chart->m_pDrawMgr[0]) return {};
    return chart->m_pDrawMgr[0]->GetObjects();
}

// Whether the shown chart has its data (a press needs positions to land on).
bool HasData(CKLineView& view)
{
    switch (view.GetChartMode()) {
    case CHART_MODE_KLINE: return view.m_kline.HasBars();
    case CHART_MODE_FENSHI: {
        auto* c = dynamic_cast<CFenShiWnd*>(view.m_pFenShi.get());
        return c && c->HasSeries();
    }
    case CHART_MODE_TICK: {
        auto* c = dynamic_cast<CTickWnd*>(view.m_pTick.get());
        return c && c->HasTicks();
    }
    default: return false;
    }
}

// The shown chart's widget and the top of its main pane's plot.
CVirtualWnd* ShownChart(CKLineView& view, int& plotTop)
{
    switch (view.GetChartMode()) {
    case CHART_MODE_KLINE: plotTop = view.m_kline.GetPanePlotTop(0); return &view.m_kline;
    case CHART_MODE_FENSHI: {
        auto* c = dynamic_cast<CIntradayPaneChart*>(view.m_pFenShi.get());
        plotTop = c ? c->m_panes[0].PlotTop() : 0;
        return c;
    }
    case CHART_MODE_TICK: {
        auto* c = dynamic_cast<CIntradayPaneChart*>(view.m_pTick.get());
        plotTop = c ? c->m_panes[0].PlotTop() : 0;
        return c;
    }
    default: return nullptr;
    }
}

} // namespace

TEST(DrawingToolsProgram, EveryToolOfThePaletteDrawsItsObjectOnEveryChartKind)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    program.Frame()->MoveWindow(0, 0, 1400, 900);
    CKLineView* view = FirstChart(program.Frame()->GetMainView());
    ASSERT_TRUE(view);
    // The text dialog is answered as a person types a text and confirms it.
    SetChartDialogRunner([](CDialog& d) -> INT_PTR {
        if (auto* text = dynamic_cast<CInputText*>(&d)) {
            text->m_strText = u"支撑位";
            return IDOK;
        }
        return IDCANCEL;
    });
    struct Cleanup
    {
        ~Cleanup() { SetChartDialogRunner(nullptr); }
    } cleanup;

    // The palette's commands and the tool each one chooses.
    std::vector<std::pair<UINT, int>> tools;
    for (UINT cmd = 699; cmd <= 725; ++cmd)
        for (int type = 0; type < 33; ++type)
            if (cmd != 719 && GetToolCommand(type) == cmd) tools.push_back({cmd, type});
    ASSERT_EQ(tools.size(), 26u);

    for (int mode : {CHART_MODE_KLINE, CHART_MODE_FENSHI, CHART_MODE_TICK}) {
        view->SetChartMode(mode);
        // The tip of the object hovered on the chart shown before goes with it.
        EXPECT_TRUE(view->m_host.GetTipText().IsEmpty()) << mode;
        // Two days, so that the objects are drawn over the day before's
        // minutes: between a day's close and the next day's open today's
        // day has none yet.
        if (auto* fenShi = dynamic_cast<CFenShiWnd*>(view->m_pFenShi.get()); fenShi && mode == CHART_MODE_FENSHI)
            fenShi->SetDayCount(2);
        int plotTop = 0;
        CVirtualWnd* chart = nullptr;
        ASSERT_TRUE(WaitUntil(
            [&] {
                LoggedInProgram::Settle();
                chart = ShownChart(*view, plotTop);
                return view->GetChartMode() == mode && chart && view->m_host.IsWndVisible(chart) &&
                       chart->m_nWidth > 500 && plotTop > 0 && HasData(*view);
            },
            kEventWaitMs))
            << mode;
        const CRect rc = view->m_host.GetWndRect(chart);
        QWidget* host = view->m_host.GetWidget();
        // The data's left part, clear of the axes; the manager keeps a press
        // right of the last point on that point.
        const QPoint a(rc.left + 110, rc.top + plotTop + 40), b(rc.left + 190, rc.top + plotTop + 90);
        view->SendMessage(WM_COMMAND, 729, 0);
        ASSERT_TRUE(MainPaneObjects(*view).empty()) << mode;
        for (const auto& [cmd, type] : tools) {
            view->SendMessage(WM_COMMAND, cmd, 0);
            Move(host, a);
            Press(host, a);
            Release(host, a);
            // The text dialog opens from a posted message.
            LoggedInProgram::Settle(2);
            if (!IsOneClickTool(type)) {
                Move(host, b);
                Press(host, b);
                Release(host, b);
            }
            const auto objects = MainPaneObjects(*view);
            ASSERT_EQ(objects.size(), 1u) << "mode " << mode << " command " << cmd;
            EXPECT_EQ(objects[0].head.nType, type) << "mode " << mode << " command " << cmd;
            if (type == 22) {
                EXPECT_EQ(objects[0].strText, u"支撑位") << mode;
            }
            // The page's delete-all leaves the pane empty for the next tool.
            view->SendMessage(WM_COMMAND, 729, 0);
            Move(host, QPoint(rc.left + 5, rc.top + 5));
        }
        // A horizontal line left under the mouse shows its tip.
        view->SendMessage(WM_COMMAND, 702, 0);
        Move(host, a);
        Press(host, a);
        Release(host, a);
        int step = 0;
        EXPECT_TRUE(WaitUntil(
            [&] {
                Move(host, a + QPoint(20 + (++step % 2), 0));
                LoggedInProgram::Settle();
                return !view->m_host.GetTipText().IsEmpty();
            },
            kEventWaitMs))
            << mode;
    }
}

} // namespace drawtoolsprogram

namespace drawtoolsprogram {
namespace {

// The names of two main-chart formulas the chart mode offers.
std::vector<CString> TwoMainFormulas(CKLineView& view, int mode)
{
    std::vector<tagZhiBiaoFormula> all;
    view.GetFormulas(all);
    std::vector<CString> names;
    for (const tagZhiBiaoFormula& f : all) {
        if (!f.nMainChart || std::find(names.begin(), names.end(), f.strName) != names.end()) continue;
        if (mode == CHART_MODE_FENSHI && f.nChartMark != 0 && !view.IsUsableOnFenShi(f.strName)) continue;
        names.push_back(f.strName);
        if (names.size() == 2) break;
    }
    return names;
}

std::vector<CString> MainIndicators(CKLineView& view)
{
    std::vector<CString> names;
    if (view.GetChartMode() == CHART_MODE_KLINE)
        view.m_kline.GetMainOverlayNames(names);
    else
        view.m_pFenShi->GetMainOverlayNames(names);
    return names;
}

// What a click on the switch bar's tab of that formula does.
void PutOn(CKLineView& view, const CString& name)
{
    if (view.GetChartMode() == CHART_MODE_KLINE)
        view.m_kline.SetIndicator(name);
    else
        view.m_pFenShi->SetIndicator(name);
    view.m_switch.RebuildTabs();
}

bool TabTicked(CKLineView& view, const CString& name)
{
    for (const tagIndicatorTab& t : view.m_switch.m_tabs)
        if (t.strName == name) return t.nSelected != 0;
    return false;
}

} // namespace

TEST(DrawingToolsProgram, TheOverlayCommandAddsAndTrimsMainPaneIndicatorsInBothModesAndThePageKeepsThem)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    program.Frame()->MoveWindow(0, 0, 1400, 900);
    CKLineView* view = FirstChart(program.Frame()->GetMainView());
    ASSERT_TRUE(view);
    for (int mode : {CHART_MODE_KLINE, CHART_MODE_FENSHI}) {
        view->SetChartMode(mode);
        ASSERT_TRUE(WaitUntil(
            [&] {
                LoggedInProgram::Settle();
                return view->GetChartMode() == mode && HasData(*view);
            },
            kEventWaitMs))
            << mode;
        const std::vector<CString> two = TwoMainFormulas(*view, mode);
        ASSERT_EQ(two.size(), 2u) << mode;
        if (view->IsSeveralMainOn()) view->SendMessage(WM_COMMAND, 33267, 0);
        ASSERT_FALSE(view->IsSeveralMainOn()) << mode;
        // Off: a second main-chart formula replaces the first.
        PutOn(*view, two[0]);
        PutOn(*view, two[1]);
        EXPECT_EQ(MainIndicators(*view), std::vector<CString>{two[1]}) << mode;
        // On: both stay, and the switch bar ticks both.
        view->SendMessage(WM_COMMAND, 33267, 0);
        EXPECT_TRUE(view->IsSeveralMainOn()) << mode;
        PutOn(*view, two[0]);
        EXPECT_EQ(MainIndicators(*view).size(), 2u) << mode;
        for (const CString& name : two) {
            const bool shown = std::any_of(view->m_switch.m_tabs.begin(), view->m_switch.m_tabs.end(),
                                           [&](const tagIndicatorTab& t) { return t.strName == name; });
            EXPECT_TRUE(!shown || TabTicked(*view, name)) << mode << " " << name.ToUtf8();
        }
        // Off again: the first one is kept.
        view->SendMessage(WM_COMMAND, 33267, 0);
        EXPECT_FALSE(view->IsSeveralMainOn()) << mode;
        EXPECT_EQ(MainIndicators(*view), std::vector<CString>{two[1]}) << mode;
        // And on, with both, for the restart.
        view->SendMessage(WM_COMMAND, 33267, 0);
        PutOn(*view, two[0]);
        ASSERT_EQ(MainIndicators(*view).size(), 2u) << mode;
    }

    // The program ended with its exit command and started again on the same
    // folder: the restored page's chart has the overlay and both indicators
    // in both modes.
    std::vector<CString> before[2];
    for (int mode : {CHART_MODE_KLINE, CHART_MODE_FENSHI}) {
        view->SetChartMode(mode);
        before[mode == CHART_MODE_KLINE ? 0 : 1] = MainIndicators(*view);
    }
    program.Frame()->SendMessage(WM_COMMAND, 57665, 0); // exit
    ASSERT_TRUE(program.Restart());
    LoggedInProgram::Settle();
    view = FirstChart(program.Frame()->GetMainView());
    ASSERT_TRUE(view);
    for (int mode : {CHART_MODE_KLINE, CHART_MODE_FENSHI}) {
        view->SetChartMode(mode);
        LoggedInProgram::Settle();
        EXPECT_TRUE(view->IsSeveralMainOn()) << mode;
        EXPECT_EQ(MainIndicators(*view), before[mode == CHART_MODE_KLINE ? 0 : 1]) << mode;
    }

    // The overlay off again in both modes: the charts made later in this
    // process start from the last layout stored.
    for (int mode : {CHART_MODE_FENSHI, CHART_MODE_KLINE}) {
        view->SetChartMode(mode);
        if (view->IsSeveralMainOn()) view->SendMessage(WM_COMMAND, 33267, 0);
    }
}

// The frame's palette of all the tools: a chosen tool brings it, each of its
// buttons shows its tool's picture and chooses that tool on the active chart
// page, and hiding the frame takes it and the page's own palette away.
TEST(DrawingToolsProgram, TheFramesPaletteShowsEveryToolAndChoosesItOnTheActiveChart)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    CMainFrame* frame = program.Frame();
    frame->MoveWindow(0, 0, 1400, 900);
    CKLineView* view = FirstChart(frame->GetMainView());
    ASSERT_TRUE(view);
    view->SetChartMode(CHART_MODE_KLINE);
    CBusinessWnd::SetActive(view);
    auto* palette = dynamic_cast<CToolDrawPalette*>(frame->m_pToolDrawLine);
    ASSERT_NE(palette, nullptr);
    EXPECT_FALSE(palette->IsWindowVisible());

    // A tool chosen through the frame (as the chart's menu and the palette do).
    frame->SendMessage(WM_COMMAND, 701, 0);
    ASSERT_TRUE(WaitUntil(
        [&] {
            LoggedInProgram::Settle();
            return palette->IsWindowVisible() && GetToolCommand(GetChartDrawTool(CHART_MODE_KLINE)) == 701;
        },
        kEventWaitMs));

    // Every button carries ink of its own picture on the palette's ground.
    const QImage picture = Grab(palette->GetWidget());
    const QRgb ground = picture.pixel(CToolDrawPalette::kWidth / 2, CToolDrawPalette::kHeight - 2);
    for (int i = 0; i < CToolDrawPalette::kButtons; ++i) {
        const CRect rc = palette->ButtonRect(i);
        int ink = 0;
        for (int y = rc.top + 3; y < rc.top + 19; ++y)
            for (int x = rc.left + 3; x < rc.left + 19; ++x) ink += picture.pixel(x, y) != ground ? 1 : 0;
        EXPECT_GT(ink, 4) << "button " << i << " (command " << CToolDrawPalette::CommandOf(i) << ")";
    }

    // A button chooses its tool on the active chart: the vertical line's.
    const UINT vertical = 703;
    palette->PressButton(int(vertical - 699));
    ASSERT_TRUE(WaitUntil(
        [&] {
            LoggedInProgram::Settle();
            return GetToolCommand(GetChartDrawTool(CHART_MODE_KLINE)) == vertical;
        },
        kEventWaitMs));

    // The frame hidden (to the tray, for a re-login): both palettes go with it.
    view->ShowDrawPalette();
    ASSERT_TRUE(view->m_pPalette && view->m_pPalette->IsShown());
    frame->ShowWindow(SW_HIDE);
    EXPECT_FALSE(palette->IsWindowVisible());
    EXPECT_FALSE(view->m_pPalette->IsShown());
    EXPECT_EQ(frame->m_bMainShownFlag, 0);
    frame->ShowWindow(SW_SHOW);
    EXPECT_EQ(frame->m_bMainShownFlag, 1);
}

} // namespace drawtoolsprogram
