// The chart page of one product: the business view (kind 2) that the main
// view's pane tree lays out, saves and restores. A windowless host covers it;
// on the host sit the title bar, the K-line chart, the time-sharing and tick
// charts, the indicator switch bar and the full trade-detail list, one chart
// shown at a time by the chart mode. The view routes data changes to its
// charts, changes their product, runs the page's commands and menus and
// writes its layout record.
#pragma once

#include "kline/ChartDrawPalette.h"
#include "kline/IntradayCharts.h"
#include "kline/KLineWnd.h"
#include "kline/TitleWnd.h"
#include "shell/BusinessViews.h"
#include "widgets/StockWidgets.h"
#include "widgets/VirtualScreen.h"
#include "widgets/ZhiBiaoSwitchWnd.h"

#include <functional>
#include <memory>
#include <vector>

class CPngMenu;

// Chart modes of the page.
enum EChartPageMode : int
{
    CHART_MODE_NONE = -1,
    CHART_MODE_KLINE = 0,
    CHART_MODE_FENSHI = 1,
    CHART_MODE_TICK = 2,
    CHART_MODE_DETAIL_LIST = 4,
};

// Messages of the page.
constexpr UINT WM_CHART_RESTORE_HABITS = 0x1103;
constexpr UINT WM_CHART_DRAW_MESSAGE = 0x5F4;
constexpr UINT WM_CHART_DRAW_EDIT_TEXT = 0x5F5;
constexpr UINT WM_CHART_PANE_COUNT_MENU = 0x5F6;
constexpr UINT WM_CHART_DRAW_ATTRIBUTE = 0x5F7;
constexpr UINT WM_CHART_PALETTE = 0x659;
constexpr UINT WM_MAINVIEW_PERIOD_COMMAND = 1324;
constexpr UINT WM_SIDE_TOOLBAR = 0x465;
constexpr UINT WM_CHART_TOGGLE_BOARD = 0x798;
constexpr UINT WM_CHART_TOGGLE_DETAIL = 0x799;

// Commands of the page that other windows send too.
constexpr UINT ID_CHART_BACK = 33337;
constexpr UINT ID_CHART_LINKAGE = 33349;

// The current drawing tool of a chart kind (0 K-line, 1 time-sharing, 2
// tick): -1 selection, 0 to 32 a tool, 33 erase, 34 none.
int GetChartDrawTool(int nChartKind);
// The one owner of each kind's current tool: the page's commands choose it,
// the drawing managers set it back to 34 when a tool is done.
void SetChartDrawTool(int nChartKind, int nTool);

// The chart part of the layout record.
constexpr int32_t kChartViewHeadSize = 124;
constexpr int kChartListNameUnits = 30; // 29 characters and the terminator

// The charts' widget host: Escape never reaches a chart from inside the page
// (going back is a command of its own).
class CChartHost : public CVirtualScreen
{
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CKLineView : public CChartPageBase, public IKLineChartOwner, public IZhiBiaoSwitchOwner
{
public:
    CKLineView();
    ~CKLineView() override;

    // ---- the business view ----
    int GetViewType() override { return VIEW_KIND_CHART; }
    LayoutRecord SaveLayout() override;
    void RestoreLayout(const tagBusinessWndLayout* pRecord) override;
    int GetLayoutSize();
    int GetSerializedSize() override { return GetLayoutSize(); }
    // 0 when throttled (at most one reload per 5,000 ms), else 1.
    int Refresh();
    // The main view's chart refresh (menu, toolbar) reloads the current mode.
    int CanRefresh() override { return Refresh(); }
    void UpdateTitleButtons() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // ---- the chart page as the main view uses it ----
    void SetChartNumber(int nNumber) override { m_nChartNumber = nNumber; }
    int GetChartNumber() const override { return m_nChartNumber; }
    void ChangeSymbol(DWORD nCodeId, const uint8_t cls[3], int nMode) override;
    void SetChartMode(int nMode) override;
    int GetChartMode() const override { return m_nChartMode; }
    int GetPrevChartMode() const override { return m_nPrevChartMode; }
    DWORD GetProductCodeId() const override { return DWORD(m_nCode); }
    void GetClassKey(uint8_t cls[3]) const override;
    void SetShowBidLine(bool bShow) override;
    void SetShowAskLine(bool bShow) override;
    void SetKLinePeriod(int nPeriod) override;
    int GetKLinePeriod() const override;
    void OnTradeEvent(DWORD nCodeId, DWORD nId, int nGroup, int nChange) override;
    void RefreshTradeLines() override;

    // ---- modes and geometry ----
    void CycleChartMode() override;
    void LeaveChartMode() override;
    int GetActivePaneCount() override;
    void HideDrawPalette() override;
    bool IsSeveralMainOn() override;
    void RecalcLayout();
    void GoBack();
    // Collapses or expands the main view's quote board (or trade detail)
    // pane; with a maximised view, restores it instead.
    void ToggleMainViewPane(bool bBoard);

    // ---- products ----
    // keep is the charts' keep-drawings flag.
    void ChangeSymbol(int nCode, DWORD nClassKey, int nMode, int bKeep);
    void SetProduct(int nCode, DWORD nClassKey);
    void OpenInitialProduct(int nCode, DWORD nClassKey, int nMode);
    void StepSymbol(int bNext);
    void SetIndicatorByName(const CString& strName);
    LRESULT OnDataChanged(WPARAM nChange, LPARAM nId);
    LRESULT OnRestoreHabits();
    // The pane counts and sub-pane indicators stored for this chart number.
    void ApplyStoredPaneSettings();
    // Activates the shown chart when the data layer became ready after it was shown.
    void ActivateWhenReady();

    // ---- commands ----
    // True when the view handled the command.
    bool OnChartCommand(UINT nId);
    // The side toolbar's line switches for this view: trade lines (stored
    // for the view's chart number), average-price lines, pending-order lines.
    void SetDealLine(bool bOn);
    void ApplyDealAverageLine(bool bOn);
    void ApplyConsignLine(bool bOn);
    // The K-line chart's trade lines are shown (kept per chart number).
    bool IsTradeLinesOn() const { return m_pDealLines && m_pDealLines->GetDealLine() != 0; }
    void ApplyRightBlankBars(bool bOn);

    // ---- menus ----
    // The context menu of the current mode with its checks (null in mode 4).
    std::unique_ptr<CPngMenu> BuildChartContextMenu();
    void AddChartLayoutSubmenu(CPngMenu& menu);
    // The pane-count popup's items: text and checked flag per count 1 to 5.
    std::unique_ptr<CPngMenu> BuildPaneCountMenu();
    // The title bar's indicator drop-down of the current mode (null in mode 4).
    std::unique_ptr<CPngMenu> BuildIndicatorMenu();
    void ShowPaneCountMenu(int x, int y);
    void ApplyPaneCount(int n);

    // ---- the chart owner ----
    void PostViewCommand(UINT nCommand) override;
    void StepProduct(int nForward) override { StepSymbol(nForward); }
    void ShowChartContextMenu(CPoint ptWidget) override;
    // The chart's menu at a screen point (the keyboard's: the chart's middle).
    void TrackChartContextMenu(POINT screen);
    void RebuildSwitchTabs() override;
    void SetTitlePeriod(int period, int multiple) override;
    void SetTitleKlineType(int type) override;
    // The title bar's bar-style button shows the K-line chart's style.
    void SyncTitleBarStyle();

    // ---- the switch bar's owner ----
    int GetChartMode() override { return m_nChartMode; }
    int GetViewNumber() override { return m_nChartNumber; }
    void GetFormulas(std::vector<tagZhiBiaoFormula>& out) override;
    bool IsUsableOnFenShi(const CString& name) override;
    bool IsUsableOnTick(const CString& name) override;
    bool RunSettingsDialog(bool bSecondGroup) override;
    void NotifyFormulasChanged() override;
    UINT TrackOverflowMenu(const std::vector<tagMenuItem>& items, CPoint ptScreen) override;

    // The process-wide product and period of the last chart view closed.
    static void ResetLastClosed();
    static int s_nLastClosedCode;
    static int s_nLastClosedPeriod;

    // ---- parts and state (public for the page's tests) ----
    CChartHost m_host;
    CTitleWnd m_title;
    CVirtualBorderWnd m_titleBorder;
    // The drawing managers of the K-line chart's panes (they outlive the chart).
    std::unique_ptr<IKLineDrawingManager> m_klineDrawMgrs[CKLineWnd::kPaneCount];
    CKLineWnd m_kline;
    // The K-line chart's trade-line layer (null without the drawing tools).
    std::unique_ptr<IKLineDealLines> m_pDealLines;
    CZhiBiaoSwitchWnd m_switch;
    std::unique_ptr<IIntradayChart> m_pFenShi;
    std::unique_ptr<IIntradayChart> m_pTick;
    std::unique_ptr<IFullDetailList> m_pDetailList;
    // The trade strip beside the charts while the trade panel is on (null
    // when no strip is registered).
    std::unique_ptr<IChartTradeStrip> m_pTradeStrip;

    int m_nChartMode = CHART_MODE_NONE;
    int m_nPrevChartMode = CHART_MODE_NONE;
    int m_nCode = 0;
    uint8_t m_cls[3] = {0, 0, 0};
    int m_nSubscribedCode = 0;
    int m_nChartNumber = 1;
    int m_bTitle = 1;
    int m_bSwitchBar = 1;
    int m_bTradePanel = 0;
    int m_nStepSource = 0;
    CString m_strStepList;
    int m_bPalettePlaced = 0;
    // The floating drawing-tool palette, made when first shown.
    std::unique_ptr<IChartDrawPalette> m_pPalette;
    // Shows the palette (the first time beside the title strip's right end).
    void ShowDrawPalette();
    // The palette's colour for the objects drawn next, on every pane.
    void SetDrawColour(COLORREF colour);
    // The K-line chart's trade lines shown (kept per chart number).
    int m_bTradeLines = 1;
    bool m_bPaneMenuOpen = false;
    // The indicator parameters are open: a double click on a title name asks
    // for them twice (its press and its double click), the second time while
    // the first dialog runs.
    bool m_bParamsOpen = false;
    CPoint m_ptMenu;
    // The chart came back from a page record with its charts' layouts: its
    // period and overlay are the page's, not the chart number's last choice.
    bool m_bRestoredFromPage = false;

protected:
    LRESULT OnCreateView(WPARAM wParam, LPARAM lParam);
    void OnSizeView(int cx, int cy);
    void OnDestroyView();
    // Runs fn for the view and every linked chart view.
    void ForLinkedViews(const std::function<void(CKLineView&)>& fn);
    IIntradayChart* CurrentIntraday() const;
    // The chart widget of a mode (null for none).
    CVirtualWnd* ChartWndOfMode(int nMode);
    // Where a key of the view goes: the focused widget, or the chart shown.
    CVirtualWnd* KeyTargetWnd();
    void RepaintCurrentChart();
    void ShowSwitchBarForMode();
    // Shows, places and activates the trade strip by the trade panel flag.
    void PlaceTradeStrip(int W, int top, int bottom);
    void SetPeriodCommand(UINT nCommand, int nPeriod);
    void LoadFenShiDay(int64_t nDay, int nDays);
    void StepSubIndicator(bool bNext);
    void StepPeriodCycle(bool bNext);
    void ApplyIndicatorMenuCommand(UINT nId);
    void EditReferenceLines();
    void ApplyMenuChecks(CPngMenu& menu);
};

// Makes the chart page the main view's view of kind 2.
void RegisterKLineViews();
