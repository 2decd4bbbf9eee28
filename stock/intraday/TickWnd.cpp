// The tick chart: lifecycle, the tick window (loading, paging, zoom, right
// blank), the value ranges, the panes and their indicators.
#include "intraday/TickWnd.h"

#include "core/Config.h"
#include "core/GlobalConstants.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/UserUsageHabit.h"
#include "formula/FormulaRecord.h"
#include "kline/KLinePaintUtil.h"
#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/ProfitCalc.h"
#include "widgets/VirtualScreen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

CTickWnd::CTickWnd() : CIntradayPaneChart(kKind, CHART_TICK)
{
    m_nStripUnderPrice = kTimeStrip;
    m_bShownPaneKeepsIndicator = true;
    m_defaultIndicators.assign(std::begin(kDefaultIndicatorNames), std::end(kDefaultIndicatorNames));
    m_ticks.buffer.assign(2048, tagTick{});
    m_ticks.nCapacity = 2048;
    m_bAskLine = m_bBidLine = 1;
    m_nRightBlank = kInitialRightBlank;
}

CTickWnd::~CTickWnd() = default;

void CTickWnd::OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight)
{
    ResetForCreate(pScreen, nWidth, nHeight, 4);
    m_bLButtonDown = FALSE;
    m_bRubberBand = m_bStripDrag = FALSE;
    ApplyLayoutBlob(nullptr, 0);
    m_bReloadPending = FALSE;
    if (m_pScreen) m_pScreen->SetWndTimer(this, kReloadTimer, 500);
    MeasurePriceText();
}

void CTickWnd::MeasurePriceText()
{
    CDC& dc = klinepaint::MeasureDC();
    CFont* was = dc.SelectObject(AxisFont());
    m_nPriceTextWidth = int(dc.GetTextExtent(CString(u"8888.88")).cx);
    if (was) dc.SelectObject(was);
}

void CTickWnd::OnSize(int nWidth, int nHeight)
{
    const bool widthChanged = nWidth != m_nWidth;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    RecalcLayout();
    if (m_bData && widthChanged) m_bReloadPending = TRUE;
    const int cap = GetPlotTickCapacity();
    if (cap > 1 && cap <= m_nBlank) m_nBlank = cap - 2;
}

void CTickWnd::OnTimer(UINT nIdEvent)
{
    if (nIdEvent != kReloadTimer || !m_bReloadPending) return;
    m_bReloadPending = FALSE;
    if (LoadTicks(0, TRUE)) UpdateCursorInfoBox();
    Invalidate(0);
}

void CTickWnd::SetSymbol(DWORD nCodeId, BOOL bKeepDrawings)
{
    TakeSymbol(nCodeId);
    if (!bKeepDrawings) LoadDrawings(nCodeId);
    // The indicators compile afresh for the new product (its digits among them).
    ForgetCompiledFormulas();
    // The previous product's window never shows under the new one's name.
    m_nShown = -1;
    m_bIndicatorsComputed = 0;
    m_nAnchor = -1;
    m_bExclude = 0;
    m_nDirection = 0;
    if (LoadTicks(0, TRUE)) UpdateCursorInfoBox();
    Invalidate(0);
}

void CTickWnd::UpdateData(int nId, BOOL bRequest)
{
    WriteLog(5, u"CTickWnd::UpdateData  nID=%d, bActive=%d, m_bData=%d, m_nId=%d", nId, bRequest ? 1 : 0,
             m_bData ? 1 : 0, int(m_nId));
    // Ticks of another product (a page asked for before the product changed
    // among them) never reach this window.
    if (!m_bData || (nId != -1 && DWORD(nId) != m_nId)) return;
    if (LoadTicks(0, bRequest)) UpdateCursorInfoBox();
    if (!m_bIndicatorsComputed && HasTicks()) {
        m_bIndicatorsComputed = 1;
        for (int k = 1; k < kChartPaneCount; ++k)
            if (m_panes[k].nVisible) {
                ComputeIndicator(*m_subIndicators[k - 1]);
                BuildPaneTitleHotSpots(k, false);
            }
    }
    Invalidate(0);
}

// ---- the tick window ----------------------------------------------------------------

int CTickWnd::GetPlotTickCapacity() const
{
    const CConfig* cfg = CConfig::GetInstance();
    // Labels right of a left axis stand inside the plot: their room holds no ticks.
    const int reserved = !cfg->IsPriceAxisRight() && !cfg->IsChartAxisLabelsOnSide() ? m_nPriceTextWidth : 0;
    if (m_nWidth < kAxisColumn + reserved || !(m_dTickStep > 0)) return 1;
    const double cap = (m_nWidth - kAxisColumn - reserved) / m_dTickStep;
    const int n = cap >= 1e7 ? 10000000 : int(cap);
    return n == 0 ? 1 : n;
}

int CTickWnd::RequestedTickCount() const
{
    return std::max(GetPlotTickCapacity() - m_nBlank, 2) + (m_bExclude ? 1 : 0);
}

const tagTick* CTickWnd::LoadedTick(int i) const
{
    if (!m_bData || m_nShown <= 0) return nullptr;
    const int from = std::max(0, m_ticks.nFirstValid);
    const int to = std::min(int(m_ticks.buffer.size()), m_ticks.nFirstValid + m_ticks.nTotal);
    if (i < from || i >= to) return nullptr;
    return &m_ticks.buffer[size_t(i)];
}

bool CTickWnd::LoadTicks(int pass, BOOL bRequest)
{
    if (!m_bActive || !m_bData) {
        m_nShown = -1;
        m_bHasSeries = false;
        return false;
    }
    const int n = RequestedTickCount();
    tagKLineRequestIds ids;
    if (bRequest) {
        ids.nReqId = m_nRequestId;
        ids.nNextId = NextRequestId();
        m_nRequestId = ids.nNextId;
    }
    const int count = m_nDirection == 1 ? n : -n;
    ++m_nLoads;
    const bool ok = CData::GetInstance()->m_detail.GetOneDetail(m_nId, m_nAnchor, count, m_ticks,
                                                                bRequest ? &ids : nullptr, bRequest != 0);
    if (ok) m_nShown = std::min(m_ticks.nWindowCount, n);
    if (!ok || m_nShown <= 0) {
        m_nShown = -1;
        m_bHasSeries = false;
        return false;
    }
    if (!GetStoreChartSource()->GetQuote(m_nId, m_quote)) m_quote.nFilled = 0;
    if (pass == 0) {
        if (m_nShown < n && m_nAnchor != -1) {
            // The window ran into the end of the data: a full window from the other end.
            m_nSavedAnchor = m_nAnchor;
            m_nSavedExclude = m_bExclude;
            m_nAnchor = m_nDirection == 1 ? SequenceOf(LastShown()) : SequenceOf(FirstShown());
            m_bExclude = 0;
            m_nDirection = 1 - m_nDirection;
            return LoadTicks(1, FALSE);
        }
        if (m_bExclude) {
            if (m_nDirection == 1) ++m_ticks.nWindowStart;
            if (--m_nShown <= 0) {
                m_nShown = -1;
                m_bHasSeries = false;
                return false;
            }
        }
    } else {
        m_nAnchor = m_nSavedAnchor;
        m_bExclude = m_nSavedExclude;
        m_nDirection = 1 - m_nDirection;
    }
    if (uint32_t(SequenceOf(LastShown())) == m_ticks.nNewestIndex) {
        m_nAnchor = -1;
        m_bExclude = 0;
        m_nDirection = 0;
    }
    const int first = FirstShown(), last = LastShown();
    m_fHigh = m_fLow = ShownTick(first).price;
    const int kind = MarketKind();
    m_fMaxVolume = kind == 4 || kind == 8 ? 0 : ShownTick(first).volume;
    for (int i = first; i <= last; ++i) {
        const tagTick& t = ShownTick(i);
        m_fHigh = std::max(m_fHigh, t.price);
        m_fLow = std::min(m_fLow, t.price);
        if (kind >= 1 && kind <= 3) m_fMaxVolume = std::max(m_fMaxVolume, t.volume);
    }
    if (IsFollowing() && m_quote.nFilled && IsMarkablePrice(m_quote.F(5)) &&
        std::fabs(RoundValueToDigits(m_quote.F(5), 4, 0)) > 0.00001) {
        m_fHigh = std::max(m_fHigh, m_quote.F(5));
        m_fLow = std::min(m_fLow, m_quote.F(5));
    }
    m_fReference = m_quote.nFilled ? m_quote.F(1) : 0.0f;
    for (int k = 1; k < kChartPaneCount; ++k)
        if (m_panes[k].nVisible) {
            ComputeIndicator(*m_subIndicators[k - 1]);
            // The title's entries are as wide as the values they show, and a
            // load changes those at the newest tick without moving the tick
            // shown: measured again at every load, or a value grown longer
            // (a restored chart's first ticks may give "k:0") runs under the
            // next entry's check box until the cross-hair moves.
            BuildPaneTitleHotSpots(k, true);
        }
    for (int k = 0; k < kChartPaneCount; ++k) ComputePaneRange(k);
    m_bHasSeries = true;
    return true;
}

bool CTickWnd::SetAnchor(int anchor, int exclude, int direction)
{
    if (anchor == m_nAnchor && exclude == m_bExclude && direction == m_nDirection) return false;
    m_nAnchor = anchor;
    m_bExclude = exclude;
    m_nDirection = direction;
    return LoadTicks(0, TRUE);
}

void CTickWnd::AfterMove(bool loaded)
{
    if (loaded) UpdateCursorInfoBox();
    Invalidate(0);
}

void CTickWnd::PageBack()
{
    if (!HasTicks() || m_nAnchor == 0) return;
    AfterMove(SetAnchor(SequenceOf(FirstShown()), 1, 0));
}

void CTickWnd::PageForward()
{
    if (!HasTicks() || IsFollowing()) return;
    AfterMove(SetAnchor(SequenceOf(LastShown()), 1, 1));
}

void CTickWnd::ZoomIn()
{
    if (!HasTicks() || GetPlotTickCapacity() - m_nBlank <= 30 || m_dTickStep * 2.0 > kMaxTickStep) return;
    const bool followed = IsFollowing();
    m_dTickStep *= 2.0;
    StoreLastLayout();
    m_nAnchor = SequenceOf(LastShown());
    m_bExclude = 0;
    m_nDirection = 0;
    bool loaded = LoadTicks(0, TRUE);
    if (followed && !IsFollowing()) loaded = SetAnchor(-1, 0, 0);
    AfterMove(loaded);
}

void CTickWnd::ZoomOut()
{
    if (!HasTicks() || GetPlotTickCapacity() - m_nBlank >= 8000 || m_dTickStep * 0.5 < kMinTickStep) return;
    const bool followed = IsFollowing();
    m_dTickStep *= 0.5;
    StoreLastLayout();
    // The last shown tick stays at the right end.
    m_nAnchor = SequenceOf(LastShown());
    m_bExclude = 0;
    m_nDirection = 0;
    bool loaded = LoadTicks(0, TRUE);
    if (followed && !IsFollowing()) loaded = SetAnchor(-1, 0, 0);
    AfterMove(loaded);
}

void CTickWnd::SetRightBlank(int blank)
{
    blank = std::max(0, blank);
    const int old = m_nBlank;
    bool loaded = false;
    if (old == 0 && !IsFollowing()) {
        m_nAnchor = -1;
        m_bExclude = 0;
        m_nDirection = 0;
        loaded = LoadTicks(0, TRUE);
    } else if (old == 0) {
        m_nBlank = blank;
        const int m = std::max(GetPlotTickCapacity() - blank, 1);
        if (!HasTicks() || m_nShown < m) {
            m_nBlank = 0;
            m_nRightBlank = m_nRightBlankSeen = 0;
            return;
        }
        loaded = SetAnchor(SequenceOf(LastShown() - m + 1), 0, 1);
        loaded = SetAnchor(-1, 0, 0) || loaded;
    } else if (blank == 0) {
        m_nBlank = m_nRightBlank = m_nRightBlankSeen = 0;
        if (!HasTicks()) return;
        // Near the start of the day there may be fewer older ticks than the
        // blank was wide: the window then starts at the oldest one loaded.
        const tagTick* t = LoadedTick(FirstShown() - old);
        const int seq = t ? t->field5 : SequenceOf(std::max(FirstShown() - old, std::max(0, m_ticks.nFirstValid)));
        loaded = SetAnchor(seq, 0, 1);
        loaded = SetAnchor(-1, 0, 0) || loaded;
    } else {
        m_nBlank = m_nRightBlank = m_nRightBlankSeen = blank;
        if (!HasTicks()) return;
        if (old > blank) {
            loaded = SetAnchor(SequenceOf(LastShown()), 0, 0);
        } else {
            const tagTick* t = LoadedTick(FirstShown() + 2 * blank - (old - blank));
            loaded = t ? SetAnchor(t->field5, 0, 1) : SetAnchor(-1, 0, 0);
        }
    }
    if (loaded) UpdateCursorInfoBox();
    // The page's switch reads what the chart took.
    m_nRightBlank = m_nRightBlankSeen = m_nBlank;
}

double CTickWnd::RoundValueToDigits(double value, int digits, int direction)
{
    return ::RoundValueToDigits(value, digits, direction, 0.01);
}

void CTickWnd::ComputePaneRange(int pane)
{
    if (pane < 0 || pane >= kChartPaneCount || !m_panes[pane].nVisible || !HasTicks()) return;
    tagChartPane& p = m_panes[pane];
    double lo = 0, hi = 0;
    if (pane == 0) {
        const int d = std::clamp(m_nDigits, 0, 8);
        lo = RoundValueToDigits(m_fLow, d, -1);
        hi = RoundValueToDigits(m_fHigh, d, 1);
        const double r = RoundValueToDigits(hi - lo, d, 1);
        const double scale = std::pow(10.0, d);
        // The price range is a whole multiple of three price units.
        long long w = std::llround(std::clamp(RoundValueToDigits(r * scale, 0, 0), 0.0, 1e15));
        if (w % 3 != 0) w = w - w % 3 + 3;
        hi = double(w) / scale + lo;
    } else {
        const tagChartIndicator& ind = *m_subIndicators[pane - 1];
        // A volume pane without lines plots its sticks (volume x price per
        // tick for AMOUNT) from 0.
        if (!SubPaneIndicatorRange(ind, lo, hi)) {
            if (ind.strName == u"VOL")
                hi = m_fMaxVolume;
            else if (ind.strName == u"AMOUNT")
                for (int i = FirstShown(); i <= LastShown(); ++i)
                    hi = std::max(hi, double(ShownTick(i).volume) * ShownTick(i).price);
        }
    }
    const int d = GetPaneDigits(pane);
    p.dMin = RoundValueToDigits(lo, d, -1);
    p.dMax = RoundValueToDigits(hi, d, 1);
    if (m_pDrawMgr[pane]) m_pDrawMgr[pane]->RecalcPositions();
}

int CTickWnd::GetPaneDigits(int pane) const
{
    if (pane <= 0 || pane >= kChartPaneCount) return m_nDigits;
    const CString& name = m_subIndicators[pane - 1]->strName;
    const CFormularContent* f = GetStoreChartSource()->FindFormula(name);
    if (!f) return m_nDigits;
    if (name == u"AD") return 0;
    if (!f->m_category.IsEmpty() && (f->m_category == LoadLangText(6132) || f->m_category == LoadLangText(6133)))
        return 0;
    return m_nDigits;
}

// ---- panes and indicators ---------------------------------------------------------------


void CTickWnd::RecalcLayout()
{
    // The page sets its right blank (the toolbar switch) and asks for a layout.
    if (m_nRightBlank != m_nRightBlankSeen) {
        m_nRightBlankSeen = m_nRightBlank;
        SetRightBlank(m_nRightBlank);
    }
    CIntradayPaneChart::RecalcLayout();
}

void CTickWnd::FitPane(int pane)
{
    m_panes[pane].nGridLines = std::max(0, (m_panes[pane].nHeight - 19) / 30);
    if (pane > 0 && HasTicks()) BuildPaneTitleHotSpots(pane, true);
}

bool CTickWnd::ComputeIndicator(tagChartIndicator& ind)
{
    if (ind.strName.IsEmpty() || !HasTicks() || !GetStoreChartSource()->FindFormula(ind.strName)) {
        ind.ClearLines();
        return false;
    }
    for (tagIndicatorLine& line : ind.result.lines) line.color = -1;
    ind.ForgetLineNames();
    // The result keeps the compiled formula from one load to the next (a
    // scroll, a new tick): a load then only computes the values again.
    if (!ind.result.run) ind.result.run = std::make_shared<tagFormulaRun>();
    if (!CData::GetInstance()->m_detail.ComputeFormula(ind.strName, m_ticks, FirstShown(), LastShown() + 1,
                                                        ind.result)) {
        ind.ClearLines();
        return false;
    }
    AssignIndicatorLineColours(ind);
    return true;
}

void CTickWnd::ForgetCompiledFormulas()
{
    for (auto& ind : m_subIndicators) ind->result.run.reset();
}

void CTickWnd::RecomputeSubPane(int pane, bool keepFlags)
{
    ComputeIndicator(*m_subIndicators[pane - 1]);
    BuildPaneTitleHotSpots(pane, keepFlags);
    ComputePaneRange(pane);
}

void CTickWnd::BuildPaneTitleHotSpots(int pane, bool keepFlags)
{
    // A line's spot holds the check box and its text at the shown tick: the
    // value, or "---" while the line is switched off, whichever is wider, so
    // that a click on the box never moves the entries after it.
    const int index = ValueIndex();
    m_nTitleSpotIndex[pane] = index;
    BuildTitleHotSpots(pane, keepFlags, GetLeftAxisWidth(), GetPaneTop(pane), HasTicks(),
                       [&](CDC& dc, const tagChartIndicator& ind, const tagIndicatorLine& line) {
                           const int value = int(dc.GetTextExtent(LineValueText(ind, line, index)).cx);
                           const int off = int(dc.GetTextExtent(line.name + u":---").cx);
                           return std::max(value, off) + 24;
                       });
}

void CTickWnd::SetIndicator(const CString& name)
{
    CFormularContent* f = GetStoreChartSource()->FindFormula(name);
    if (!f || IsMainChartFormula(f)) return;
    PutSubPaneIndicator(name);
    if (HasTicks()) ForgetCursorPoint();
    Invalidate(0);
}

void CTickWnd::RecalcMainIndicator()
{
    if (!m_pSelectedIndicator) return;
    // Its parameters changed: compiled again with them.
    m_pSelectedIndicator->result.run.reset();
    if (HasTicks()) {
        ComputeIndicator(*m_pSelectedIndicator);
        if (m_nSelectedPane > 0) {
            BuildPaneTitleHotSpots(m_nSelectedPane, false);
            ComputePaneRange(m_nSelectedPane);
        }
    }
    Invalidate(0);
}

void CTickWnd::DeleteSelectedIndicator()
{
    if (m_pSelectedIndicator && m_nSelectedPane >= 1 && m_nSelectedPane < kChartPaneCount)
        ShowPane(m_nSelectedPane, FALSE);
    Invalidate(0);
}

void CTickWnd::OnFormulasChanged()
{
    ForgetCompiledFormulas();
    if (HasTicks()) {
        RecheckSubPaneFormulas();
        for (int k = 0; k < kChartPaneCount; ++k) ComputePaneRange(k);
    }
    Invalidate(0);
}

void CTickWnd::OnColoursChanged()
{
    MeasurePriceText();
    UpdateCursorInfoBox();
    RecolourSubIndicators();
    Invalidate(0);
}



