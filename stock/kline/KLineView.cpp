/*
 * Runs one chart page: a host window carries the K-line, intraday and tick charts, the full trade
 * list, the title and the switch bar as widgets, and the chart mode decides which chart is on
 * show. OnCreateView wires the widgets together, adds the charts hidden and posts a message to
 * restore habits. SetChartMode then swaps widgets and remembers the previous mode for the ways
 * back, while RecalcLayout places them from the title, switch bar and trade strip flags.
 * WindowProc routes keys, title messages, commands and data notices to these methods.
 */
#include "kline/KLineView.h"
#include "kline/ChartSettingsDialogs.h"
#include "shell/DialogCommands.h"

#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/UserUsageHabit.h"
#include "kline/ChartViewHooks.h"
#include "formula/FormulaCompute.h"
#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/State.h"
#include "shell/LayoutManager.h"
#include "shell/MainView.h"
#include "win/Input.h"

#include <algorithm>

namespace {

constexpr int kViewTitleHeight = 24;
constexpr int kViewSwitchHeight = 17;
// In milliseconds, the unit of GetTickCount.
constexpr DWORD kViewRefreshInterval = 5000;


} // namespace

// The product and period the next chart view of the default page starts
// from: those of the last chart view closed.
int CKLineView::s_nLastClosedCode = 0;
int CKLineView::s_nLastClosedPeriod = 0;

CKLineView::CKLineView()
    : m_pFenShi(NewIntradayChart(INTRADAY_FENSHI)), m_pTick(NewIntradayChart(INTRADAY_TICK)),
      m_pDetailList(NewFullDetailList()), m_pTradeStrip(NewChartTradeStrip())
{
    // The interval counts from construction, so a Refresh within the first five seconds does
    // nothing.
    m_dwLastRefresh = GetTickCount();
}

CKLineView::~CKLineView()
{
    if (m_nSubscribedCode != 0) {
        if (CDataInterface* di = CDataInterface::GetInstance()) {
            di->UnsubscribeCode(DWORD(m_nSubscribedCode), false);
            di->SendSubscription(true);
        }
    }
    s_nLastClosedCode = m_nCode;
    s_nLastClosedPeriod = m_kline.m_nPeriod;
    CLayoutManager::SetLinkedEverywhere(this, false);
    // The chart holds a bare pointer to the layer this view owns, so it is cleared before the
    // layer is destroyed.
    m_kline.m_pDealLines = nullptr;
    m_pDealLines.reset();
}

void CKLineView::ResetLastClosed()
{
    s_nLastClosedCode = 0;
    s_nLastClosedPeriod = 0;
}

// The caller's array must have room for three bytes.
void CKLineView::GetClassKey(uint8_t cls[3]) const { std::copy(m_cls, m_cls + 3, cls); }

// ---- creation --------------------------------------------------------------

LRESULT CKLineView::OnCreateView(WPARAM, LPARAM)
{
    const CConfig* cfg = CConfig::GetInstance();
    // Both start at none, so the first SetChartMode to a real chart sees a change and does its
    // full work, and there is no earlier mode to go back to.
    m_nChartMode = m_nPrevChartMode = CHART_MODE_NONE;
    m_bTradePanel = cfg->m_bChartTradePanel;
    m_bSwitchBar = cfg->m_bChartSwitchBar;
    m_bTitle = cfg->m_bChartTitleBar;

    m_title.SetCharts(&m_kline, m_pFenShi.get(), m_pTick.get());
    m_kline.m_pOwner = this;
    m_kline.m_nViewNumber = m_nChartNumber;
    for (int i = 0; i < CKLineWnd::kPaneCount; ++i) {
        // The view owns the managers and the chart borrows bare pointers. Without a registered
        // factory they are null, so users of m_pDrawMgr must test them.
        m_klineDrawMgrs[i] = NewKLineDrawingManager(m_kline, i);
        m_kline.m_pDrawMgr[i] = m_klineDrawMgrs[i].get();
    }
    m_pDealLines = NewKLineDealLines(m_kline);
    m_kline.m_pDealLines = m_pDealLines.get();
    // The layer is null when the drawing tools registered no factory; the chart's two flags then
    // keep their own values.
    if (m_pDealLines) {
        m_pDealLines->LoadChartFlag(m_nChartNumber);
        // The price-line menu's checks show the layer's switches.
        m_kline.m_bAverageLine = m_pDealLines->GetAverageLineFlag();
        m_kline.m_bPendingLines = m_pDealLines->GetConsignLineFlag();
    }
    m_switch.m_pOwner = this;
    m_switch.m_pKLine = &m_kline;
    m_switch.m_pFenShi = m_pFenShi.get();
    m_pFenShi->m_pOwner = this;
    m_pTick->m_pOwner = this;
    m_switch.m_pTick = m_pTick.get();

    // The host starts with an empty rectangle and gets its real size in RecalcLayout. Returning -1
    // from WM_CREATE makes Windows abandon the window.
    if (!m_host.CreateWnd(this, CRect(1, 1, 1, 1), u"", true)) return -1;
    m_host.SetKeyOwner(this);
    for (int layer : {0, 1, 2}) m_host.AddLayer(layer);

    // Widgets are added with an empty rectangle too; the charts, the list, the switch bar and the
    // strip also start hidden, so no chart appears before SetChartMode.
    const CRect none;
    m_host.AddWnd(&m_title, nullptr, m_bTitle, none);
    m_host.AddWnd(&m_titleBorder, nullptr, m_bTitle, none);
    m_host.AddWnd(&m_kline, nullptr, FALSE, none);
    m_pFenShi->m_nViewNumber = m_pTick->m_nViewNumber = m_nChartNumber;
    m_host.AddWnd(m_pFenShi.get(), nullptr, FALSE, none);
    m_host.AddWnd(m_pTick.get(), nullptr, FALSE, none);
    ApplyStoredPaneSettings();
    m_host.AddWnd(&m_switch, nullptr, FALSE, none);
    m_host.AddWnd(m_pDetailList.get(), nullptr, FALSE, none);
    if (m_pTradeStrip) m_host.AddWnd(m_pTradeStrip.get(), nullptr, FALSE, none);
    UpdateTitleButtons();

    SetFormulaTimeZone(g_nDisplayTimeZone);

    const HWND me = GetSafeHwnd();
    CData* data = CData::GetInstance();
    // Observers are registered by window handle, so the window must already exist here.
    data->m_marketData.AddObserver(me);
    data->m_uptrend.AddObserver(me);
    data->m_kline.AddObserver(me);
    data->m_detail.AddObserver(me);
    data->m_buySell.AddObserver(me);
    CState::GetInstance()->AddObserver(me);
    CLangPublic::GetInstance()->AddObserver(me);
    CConfig::GetInstance()->AddObserver(me);
    CUserUsageHabit::GetInstance()->AddObserver(me);
    data->AddObserver(me);
    // Posted rather than called, so the habits are restored after WM_CREATE has returned.
    PostMessage(WM_CHART_RESTORE_HABITS, 0, 0);
    return 0;
}

void CKLineView::ApplyStoredPaneSettings()
{
    // A pane count is applied only if one is stored for this view's number; otherwise the chart
    // keeps the count it has. The sub-indicators are loaded in either case.
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    if (HasChartViewCount(CHART_KLINE, m_nChartNumber))
        m_kline.SetVisiblePaneCount(habit->GetKLineViewCount(m_nChartNumber));
    m_kline.LoadSubIndicatorsFromPrefs();
    if (HasChartViewCount(CHART_FENSHI, m_nChartNumber))
        m_pFenShi->SetVisiblePaneCount(habit->GetFenShiViewCount(m_nChartNumber));
    m_pFenShi->LoadDefaultSubIndicators();
    if (HasChartViewCount(CHART_TICK, m_nChartNumber))
        m_pTick->SetVisiblePaneCount(habit->GetTickViewCount(m_nChartNumber));
    m_pTick->LoadDefaultSubIndicators();
}

// ---- geometry --------------------------------------------------------------

void CKLineView::OnSizeView(int, int) { RecalcLayout(); }

void CKLineView::RecalcLayout()
{
    // WM_SIZE can arrive before the host exists; there is nothing to place then.
    if (!GetSafeHwnd() || !m_host.GetSafeHwnd()) return;
    CRect client;
    GetClientRect(&client);
    // One pixel is left free on each side: a client area of 802 by 602 gives W = 800 and H = 600.
    // The max keeps a tiny window from giving negative sizes.
    const int W = std::max(0, client.Width() - 2), H = std::max(0, client.Height() - 2);
    m_host.MoveWindow(CRect(1, 1, 1 + W, 1 + H));
    // Read again at each layout, so a changed setting shows at the next one. The title and trade
    // panel flags are not reread here.
    m_bSwitchBar = CConfig::GetInstance()->m_bChartSwitchBar;
    ShowSwitchBarForMode();
    const int T = m_bTitle ? kViewTitleHeight + 1 : 0;
    // With H = 600, the title on and the switch bar on, T is 25 and the charts end at 583. The max
    // with T keeps the rectangle from turning over in a very low window.
    const int chartBottom = m_bSwitchBar ? std::max(T, H - kViewSwitchHeight) : H;
    m_host.MoveWnd(&m_title, CRect(0, 0, W, kViewTitleHeight));
    m_host.MoveWnd(&m_titleBorder, CRect(0, kViewTitleHeight, W, kViewTitleHeight + 1));
    // The trade strip takes the right edge beside the charts (not in mode 4).
    const bool strip = m_pTradeStrip && m_bTradePanel && m_nChartMode != CHART_MODE_DETAIL_LIST;
    // The strip may take at most half the width: one of 200 in W = 300 is cut to 150.
    const int SW = strip ? std::min(m_pTradeStrip->GetStripWidth(), W / 2) : 0;
    const CRect chart(0, T, W - SW, chartBottom);
    // The three charts get the same rectangle even while hidden, so a switch between K-line and
    // tick needs no new layout.
    m_host.MoveWnd(&m_kline, chart);
    m_host.MoveWnd(m_pFenShi.get(), chart);
    m_host.MoveWnd(m_pTick.get(), chart);
    m_host.MoveWnd(&m_switch, CRect(0, std::max(0, H - kViewSwitchHeight), W - SW, H));
    // The trade list runs the full width and down to H, because neither the strip nor the switch
    // bar is shown in its mode.
    m_host.MoveWnd(m_pDetailList.get(), CRect(0, T, W, H));
    PlaceTradeStrip(W, T, H);
}

void CKLineView::PlaceTradeStrip(int W, int top, int bottom)
{
    if (!m_pTradeStrip) return;
    const bool show = m_bTradePanel && m_nChartMode != CHART_MODE_DETAIL_LIST;
    const bool wasShown = m_host.IsWndVisible(m_pTradeStrip.get()) != FALSE;
    if (show) {
        // This must stay the same formula as in RecalcLayout, or the strip would overlap the chart
        // or leave a gap beside it.
        const int SW = std::min(m_pTradeStrip->GetStripWidth(), W / 2);
        m_host.MoveWnd(m_pTradeStrip.get(), CRect(W - SW, top, W, std::max(top, bottom)));
    }
    m_host.ShowWnd(m_pTradeStrip.get(), show ? TRUE : FALSE);
    // Activated only on the change from hidden to shown and once the data is ready, so a mere
    // resize does not activate it again.
    if (show && !wasShown && CState::GetInstance()->m_bDataReady.load()) m_pTradeStrip->SetActive(TRUE);
}

void CKLineView::ShowSwitchBarForMode()
{
    // The range test relies on the K-line, intraday and tick modes having neighbouring values; for
    // modes outside it the bar is hidden whatever the setting.
    if (m_nChartMode >= CHART_MODE_KLINE && m_nChartMode <= CHART_MODE_TICK)
        m_host.ShowWnd(&m_switch, m_bSwitchBar ? TRUE : FALSE);
    else
        m_host.ShowWnd(&m_switch, FALSE);
}

bool CKLineView::IsSeveralMainOn()
{
    if (m_nChartMode == CHART_MODE_KLINE) return m_kline.ZhiBiaoOverlay != 0;
    if (m_nChartMode == CHART_MODE_FENSHI) return m_pFenShi->m_bSeveralMain != 0;
    return false;
}

int CKLineView::GetActivePaneCount()
{
    switch (m_nChartMode) {
    case CHART_MODE_KLINE: return m_kline.GetVisiblePaneCount();
    case CHART_MODE_FENSHI: return m_pFenShi->GetVisiblePaneCount();
    case CHART_MODE_TICK: return m_pTick->GetVisiblePaneCount();
    default: return 0;
    }
}

// ---- chart modes -----------------------------------------------------------

IIntradayChart* CKLineView::CurrentIntraday() const
{
    // Null outside the intraday and tick modes, so callers either test the result or call it where
    // the mode is already known.
    if (m_nChartMode == CHART_MODE_FENSHI) return m_pFenShi.get();
    if (m_nChartMode == CHART_MODE_TICK) return m_pTick.get();
    return nullptr;
}

CVirtualWnd* CKLineView::ChartWndOfMode(int nMode)
{
    switch (nMode) {
    case CHART_MODE_KLINE: return &m_kline;
    case CHART_MODE_FENSHI: return m_pFenShi.get();
    case CHART_MODE_TICK: return m_pTick.get();
    case CHART_MODE_DETAIL_LIST: return m_pDetailList.get();
    // With no mode set there is no widget, and callers must test for null.
    default: return nullptr;
    }
}

CVirtualWnd* CKLineView::KeyTargetWnd()
{
    // The focused widget while it is on the screen; a chart of another mode
    // that kept the focus when it was hidden gives the keys to the one shown.
    CVirtualWnd* w = m_host.GetFocusWnd();
    if (w && m_host.IsWndShown(w)) return w;
    return ChartWndOfMode(m_nChartMode);
}

void CKLineView::SetChartMode(int nMode)
{
    // Choosing the current mode again does nothing, not even activate its chart; Refresh therefore
    // calls SetActive on the chart itself.
    if (nMode == m_nChartMode) return;
    // A drawn object's tip belongs to the chart that showed it.
    m_host.SetTipText(CString());
    auto widgetOf = [this](int mode) { return ChartWndOfMode(mode); };
    // The old chart is deactivated before it is hidden, while m_nChartMode still names it.
    switch (m_nChartMode) {
    case CHART_MODE_KLINE: m_kline.SetActive(FALSE); break;
    case CHART_MODE_FENSHI: m_pFenShi->SetActive(FALSE); break;
    case CHART_MODE_TICK: m_pTick->SetActive(FALSE); break;
    case CHART_MODE_DETAIL_LIST: m_pDetailList->SetActive(FALSE); break;
    default: break;
    }
    if (CVirtualWnd* old = widgetOf(m_nChartMode)) m_host.ShowWnd(old, FALSE);
    if (m_nChartMode != CHART_MODE_DETAIL_LIST) m_host.ShowWnd(&m_switch, FALSE);

    m_nPrevChartMode = m_nChartMode;
    m_nChartMode = nMode;

    // Before the data is ready the new widget is shown and may take the focus, but it is not
    // activated.
    const bool ready = CState::GetInstance()->m_bDataReady.load();
    if (CVirtualWnd* w = widgetOf(nMode)) {
        m_host.ShowWnd(w, TRUE);
        // The tick chart takes the default focus each time. The K-line and intraday charts take it
        // only if no widget has it, and the trade list does not take it here.
        if (nMode == CHART_MODE_TICK || (nMode != CHART_MODE_DETAIL_LIST && !m_host.GetFocusWnd()))
            m_host.SetDefaultFocus(w);
    }
    switch (nMode) {
    case CHART_MODE_KLINE:
        if (ready) m_kline.SetActive(TRUE);
        break;
    case CHART_MODE_FENSHI:
    case CHART_MODE_TICK:
        if (ready) CurrentIntraday()->SetActive(TRUE);
        break;
    case CHART_MODE_DETAIL_LIST:
        if (ready) m_pDetailList->SetActive(TRUE);
        break;
    default: break;
    }
    // Has to follow the assignment of m_nChartMode, which it reads.
    ShowSwitchBarForMode();

    // The trade strip vanishes in the trade list mode and returns after it, which changes the
    // width left to the charts.
    if (m_nPrevChartMode == CHART_MODE_DETAIL_LIST || nMode == CHART_MODE_DETAIL_LIST || nMode == CHART_MODE_FENSHI)
        RecalcLayout();
    // The trade list is not kept as a mode to go back to. From K-line to the list and on to tick,
    // the previous mode ends as none, not as the list.
    if (m_nPrevChartMode == CHART_MODE_DETAIL_LIST) m_nPrevChartMode = CHART_MODE_NONE;

    m_title.RefreshButtons();
    m_title.SyncChartMode(nMode);
    m_switch.RebuildTabs();
    CBusinessWnd::SetActive(this);
}

void CKLineView::LeaveChartMode()
{
    if (m_nPrevChartMode == CHART_MODE_NONE) return;
    SetChartMode(m_nPrevChartMode);
    m_nPrevChartMode = -1;
}

// The round is K-line, intraday, tick and K-line again; from the trade list or with no mode set it
// does nothing.
void CKLineView::CycleChartMode()
{
    switch (m_nChartMode) {
    case CHART_MODE_KLINE:
        // The intraday chart opens on the day under the K-line's cross-hair, as a single day. Day
        // and count are set before LoadData, which runs before the chart is shown.
        m_pFenShi->m_nDayTime = m_kline.GetCrossHairDayTime();
        m_pFenShi->m_nDays = 1;
        if (m_pFenShi->LoadData(TRUE, FALSE)) m_pFenShi->UpdateCursorInfoBox();
        m_host.InvalidateWnd(0, m_pFenShi.get());
        SetChartMode(CHART_MODE_FENSHI);
        break;
    case CHART_MODE_FENSHI: SetChartMode(CHART_MODE_TICK); break;
    case CHART_MODE_TICK: SetChartMode(CHART_MODE_KLINE); break;
    default: break;
    }
}

void CKLineView::GoBack()
{
    // The full trade list always goes back to a chart, also when the mode it
    // came from is not known (a page restored in that mode).
    if (m_nChartMode == CHART_MODE_DETAIL_LIST && m_nPrevChartMode == CHART_MODE_NONE) {
        SetChartMode(CHART_MODE_KLINE);
        return;
    }
    if (m_nPrevChartMode == CHART_MODE_NONE) {
        // With no chart mode to return to, the step back is passed on as a pane request.
        PostPaneRequest(PANE_GO_BACK);
        return;
    }
    const int prev = m_nPrevChartMode;
    SetChartMode(prev);
    // SetChartMode has just stored the mode being left as the previous one. Were it kept, going
    // back from tick to K-line and then back again would return to tick; cleared, the second step
    // posts the pane request instead.
    m_nPrevChartMode = CHART_MODE_NONE;
}

// ---- refresh and skin -------------------------------------------------------

int CKLineView::Refresh()
{
    const DWORD now = GetTickCount();
    // The unsigned difference stays right when the tick count wraps: from 4294966296 to 4000 it is
    // 5000, so the refresh runs.
    if (now - m_dwLastRefresh < kViewRefreshInterval) return 0;
    m_dwLastRefresh = now;
    // A page without a product first takes the configured one.
    if (m_nCode == 0)
        SetProduct(CClientConfig::GetInstance()->GetConfigInt(CFG_FIRSTQUERYID), 0);
    switch (m_nChartMode) {
    case CHART_MODE_KLINE: {
        const int p = m_kline.m_nPeriod;
        // Only the three custom periods carry a multiple; the others pass 0.
        const int multiple = (p == KP_NMIN || p == KP_NDAY || p == KP_NHOUR) ? m_kline.CustomMultiple() : 0;
        // The stored bars are cleared before the chart is activated, so that it does not start
        // again from the old ones.
        CData::GetInstance()->m_kline.ClearData(DWORD(m_nCode), p, multiple);
        m_kline.ClearRequestAnchor();
        m_kline.SetActive(TRUE);
        break;
    }
    case CHART_MODE_FENSHI:
        CData::GetInstance()->m_uptrend.ClearData(DWORD(m_nCode));
        m_pFenShi->SetActive(TRUE);
        break;
    // Unlike the other two charts, tick is activated again without clearing a store here.
    case CHART_MODE_TICK: m_pTick->SetActive(TRUE); break;
    default: break;
    }
    return 1;
}

void CKLineView::UpdateTitleButtons()
{
    m_title.ApplySkinColors();
    m_titleBorder.m_crColor = CConfig::GetInstance()->IsWhiteSkin() ? RGB(185, 196, 203) : RGB(53, 70, 84);
    // The colour may be set before the host window exists, but a repaint needs it.
    if (m_host.GetSafeHwnd()) m_host.InvalidateWnd(0, &m_titleBorder);
    // Only colours change here: the bars the chart holds are painted again,
    // not asked for again.
    m_kline.OnSkinChanged();
    m_pFenShi->ReloadSkin();
    m_pTick->ReloadSkin();
    CBusinessWnd::UpdateTitleButtons();
}

void CKLineView::RepaintCurrentChart()
{
    // The K-line chart is repainted on layer 2 and the intraday and tick charts on layer 0. In the
    // other modes nothing is repainted.
    if (m_nChartMode == CHART_MODE_KLINE)
        m_host.InvalidateWnd(2, &m_kline);
    else if (IIntradayChart* c = CurrentIntraday())
        m_host.InvalidateWnd(0, c);
}

// ---- messages ---------------------------------------------------------------

void CKLineView::OnDestroyView()
{
    // The active view must not go on pointing at a page whose window is going away.
    if (GetActive() == this) SetActive(nullptr);
    if (m_bLinkage) CLayoutManager::SetLinkedEverywhere(this, false);
}

LRESULT CKLineView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CREATE: {
        CBusinessWnd::WindowProc(message, wParam, lParam);
        // The base has handled the message first; its result is dropped, so that a -1 from
        // OnCreateView reaches Windows.
        return OnCreateView(wParam, lParam);
    }
    case WM_SIZE:
        CBusinessWnd::WindowProc(message, wParam, lParam);
        OnSizeView(LOWORD(lParam), HIWORD(lParam));
        return 0;
    case WM_DESTROY:
        OnDestroyView();
        break;
    // A nonzero answer tells Windows the background is done, which avoids a flash of it before the
    // charts paint.
    case WM_ERASEBKGND: return 1;
    case WM_SETFOCUS:
        CBusinessWnd::WindowProc(message, wParam, lParam);
        Invalidate(FALSE);
        // The page passes the keyboard focus on to its host window.
        if (m_host.GetSafeHwnd()) m_host.SetFocus();
        return 0;
    case WM_KEYDOWN:
        // Every key, Escape included, goes to the focused chart widget (the
        // cross-hair, then the previous mode); Escape never reaches the
        // base's step back to the main view.
        if (CVirtualWnd* w = KeyTargetWnd()) w->OnKeyDown(UINT(wParam));
        return 0;
    case WM_CHART_DRAW_MESSAGE: {
        // The text is the poster's heap copy: the page frees it.
        const std::unique_ptr<char16_t[]> text(reinterpret_cast<char16_t*>(wParam));
        // The pointer frees the text with delete[] on leaving this block, so the poster must
        // allocate it with new[] and not touch it after posting.
        if (text) GetChartViewHooks()->Ask(CString(text.get()), MB_OK, this);
        return 0;
    }
    case WM_CHART_DRAW_EDIT_TEXT:
        if (m_nChartMode == CHART_MODE_KLINE) {
            // wParam is the pane index. As it is unsigned, a negative index arrives as a huge
            // number and fails the bound.
            if (wParam < WPARAM(CKLineWnd::kPaneCount) && m_kline.m_pDrawMgr[wParam])
                m_kline.m_pDrawMgr[wParam]->OnTextInput();
        } else if (IIntradayChart* intraday = CurrentIntraday(); intraday && wParam < WPARAM(CKLineWnd::kPaneCount)) {
            intraday->RunDrawingTextInput(int(wParam));
        }
        return 0;
    case WM_CONTEXTMENU: TrackChartContextMenu(ContextMenuPoint(lParam)); return 0;
    case WM_CHART_PANE_COUNT_MENU: ShowPaneCountMenu(int(wParam), int(lParam)); return 0;
    case WM_CHART_PALETTE:
        if (m_pPalette) m_pPalette->ResetSelection();
        return 0;
    case WM_CHART_DRAW_ATTRIBUTE: SetDrawColour(COLORREF(lParam)); return 0;
    case WM_USER + 1:
        CBusinessWnd::WindowProc(message, wParam, lParam);
        return OnDataChanged(wParam, lParam);
    case WM_CHART_RESTORE_HABITS: return OnRestoreHabits();
    case WM_COMMAND:
        // A command not handled here goes on to the base class.
        if (OnChartCommand(LOWORD(wParam))) return 0;
        break;
    case 0x779: Refresh(); return 0;
    case 0x778: m_title.OnButtonDown(26); return 0;
    case 0x78E: m_title.OnButtonDown(5100); return 0;
    case 0x78F: OnChartCommand(ID_CHART_LINKAGE); return 0;
    case WM_TITLE_INDICATOR: m_title.ShowIndicatorMenu(); return 0;
    case WM_TITLE_PRODUCT: m_title.ShowProductMenu(false); return 0;
    case WM_TITLE_BARSTYLE: m_title.ShowBarStyleMenu(false); return 0;
    case WM_TITLE_PERIOD: m_title.ShowPeriodMenu(false); return 0;
    case WM_TITLE_PRICELINE: m_title.ShowPriceLineMenu(); return 0;
    case WM_CHART_TOGGLE_BOARD:
    case WM_CHART_TOGGLE_DETAIL: ToggleMainViewPane(message == WM_CHART_TOGGLE_BOARD); return 0;
    default: break;
    }
    return CBusinessWnd::WindowProc(message, wParam, lParam);
}

LRESULT CChartHost::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A click anywhere on the chart makes its page the active view, so that
    // the keys (arrows, Enter) go to the chart and not to the board.
    if (message == WM_LBUTTONDOWN || message == WM_RBUTTONDOWN)
        if (auto* view = dynamic_cast<CBusinessWnd*>(GetParent())) CBusinessWnd::SetActive(view);
    // The title bar's buttons post to the host; the page handles them.
    const bool titleMessage = message == WM_TITLE_DRAWTOOLS || message == WM_TITLE_REFRESH ||
                              (message >= WM_TITLE_LIST && message <= WM_TITLE_PRICELINE) ||
                              message == WM_TITLE_COLLAPSE_LEFT || message == WM_TITLE_COLLAPSE_RIGHT;
    // Sent, not posted, so the page's result becomes the host's. The range test also forwards any
    // message numbered between the list and price-line ones.
    if (titleMessage && GetParent()) return GetParent()->SendMessage(message, wParam, lParam);
    return CVirtualScreen::WindowProc(message, wParam, lParam);
}

void CKLineView::ToggleMainViewPane(bool bBoard)
{
    CMainView* mv = CMainView::GetMainView();
    if (!mv) return;
    if (CBusinessWnd* maximised = mv->GetMaximisedView()) {
        // While a view is maximised the toggle only asks to restore the layout; the board or
        // detail pane keeps its state until the next toggle.
        mv->PostMessage(WM_PANE_REQUEST, PANE_RESTORE, reinterpret_cast<LPARAM>(maximised));
        return;
    }
    CLayoutManager& layout = mv->GetLayoutManager();
    CBusinessWnd* pane = bBoard ? static_cast<CBusinessWnd*>(layout.m_pBoard) : layout.m_pTradeDetail;
    if (!pane) return;
    // A collapsed pane is to be shown and an open one hidden. The new state is applied to the main
    // view and then recorded under 0 for the board or 1 for the trade detail.
    const bool show = pane->m_bCollapsed != 0;
    mv->ApplyVisibility(pane, show);
    SetMainGridViewShow(bBoard ? 0 : 1, show);
}

// Posted, so the chart's own handler finishes before the view acts on the command, such as
// deleting the indicator.
void CKLineView::PostViewCommand(UINT nCommand) { PostMessage(WM_COMMAND, nCommand, 0); }

void CKLineView::RebuildSwitchTabs() { m_switch.RebuildTabs(); }

void CKLineView::SetTitlePeriod(int period, int multiple)
{
    m_title.SetKLinePeriod(period, multiple);
    SyncTitleBarStyle();
}

void CKLineView::SetTitleKlineType(int type)
{
    // An unchanged style is not set again.
    if (m_title.GetBarStyle() != type) m_title.SetBarStyle(type);
}

void CKLineView::SyncTitleBarStyle()
{
    // The bar's own menu has already shown a choice it made.
    if (m_title.GetBarStyle() != m_kline.KlineType) m_title.SetBarStyle(m_kline.KlineType);
}

void RegisterKLineViews()
{
    RegisterBusinessView(VIEW_KIND_CHART, [] { return new CKLineView; });
    // The main menu's period cycle settings.
    RegisterDialogCommand(33364, [](CWnd* parent) {
        // The dialog is built anew for each command and lives until DoModal returns.
        CDlgZhouQiCiXu dlg(parent);
        dlg.DoModal();
    });
}
