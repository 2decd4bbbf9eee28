// The chart's data: the bar fetch with its anchor and retry, the quote, the
// overlay's bars, indicator computation, change notifications with the
// least repainting, linked charts, the timers and the reference lines.
#include "kline/KLineWnd.h"
#include "kline/ReferenceLines.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/Log.h"
#include "marketdata/Dict.h"
#include "marketdata/MarketFormat.h"
#include "markup/Markup.h"
#include "widgets/GifPlayer.h"
#include "win/AppFolder.h"
#include "win/Files.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

namespace {

// Visible extremes of a window (after a bar was dropped from it).
void RecomputeExtremes(tagKLineBarSet& s)
{
    // An empty window skips the loop, so these seeds stay: high 0, low 1000000.
    s.fHigh = 0;
    s.fLow = 1000000.0f;
    s.fMaxVolume = 0;
    s.fMaxAmount = 0;
    for (int i = s.nWindowStart; i < s.nWindowStart + s.nWindowCount; ++i) {
        const tagKLineBar& b = s.buffer[size_t(i)];
        // The close is taken in with the high and the low, so a bar whose close lies outside its
        // own high and low still fits the range.
        s.fHigh = std::max(s.fHigh, std::max(b.high, b.close));
        s.fLow = std::min(s.fLow, std::min(b.low, b.close));
        s.fMaxVolume = std::max(s.fMaxVolume, b.volume);
        s.fMaxAmount = std::max(s.fMaxAmount, b.amount);
    }
    s.nFirstTime = s.nWindowCount > 0 ? s.buffer[size_t(s.nWindowStart)].time : 0;
}


} // namespace

// Fills ind.result for the visible window and colours its lines. False means that there were no
// bars, no formula name or a failed formula, and in each case the old lines are cleared, so no
// stale curve is left to paint.
bool CKLineWnd::ComputeIndicator(tagChartIndicator& ind)
{
    if (!HasBars() || ind.strName.IsEmpty()) {
        ind.ClearLines();
        return false;
    }
    // The formula reads every loaded bar from the first valid one, so a
    // value at a bar does not depend on where the visible window starts;
    // its lines cover the visible window.
    const int first = m_bars.nWindowStart;
    // One past the last visible bar.
    const int end = m_bars.nWindowStart + m_bars.nWindowCount;
    // The clamp keeps start at or before the window. With the window at bar 100 and the first
    // valid bar 40, the formula reads from 40; with the first valid bar 120 it reads from 100.
    const int start = std::clamp(m_bars.nFirstValid, 0, first);
    ind.ForgetLineNames();
    if (!Source()->ComputeFormula(ind.strName, m_bars.buffer.data(), m_nPeriod, first, end, start, ind.result)) {
        ind.ClearLines();
        return false;
    }
    // Every path that computes also colours: a line left at -1 would be
    // painted white.
    AssignDefaultLineColours(ind);
    return true;
}

// Touches just the lines still at -1, so a colour set by the formula is kept and a second call
// changes nothing.
void CKLineWnd::AssignDefaultLineColours(tagChartIndicator& ind)
{
    // Lines 1 to 6 take the skin's indicator colours, further lines its common one.
    const CColorManager* cm = CColorManager::GetInstance();
    for (int i = 0; i < ind.result.lineCount; ++i) {
        tagIndicatorLine& line = ind.result.lines[i];
        if (line.color == -1) line.color = int32_t(cm->GetIndicatorColor(i + 1));
    }
}

// Fetches the window, then rebuilds all that depends on it in order: indicators, pane ranges,
// overlays, titles, linked charts. Callers pass mode 0; mode 1 is the second pass this method
// starts itself when the first came back short. Returns 1 with bars loaded, and 0 with
// nWindowCount at -1.
int CKLineWnd::Refresh(int mode, BOOL bNewRequest, BOOL bNewOverlayRequests, BOOL bKeepNewest)
{
    if (!m_bActive || !m_bData) {
        m_bars.nWindowCount = -1;
        return 0;
    }
    // 100 slots with 5 blank on the right ask for 95 bars. An excluded anchor asks for 96, because
    // the anchor's own bar is dropped again below.
    int n = std::max(1, GetBarSlotCount() - m_nRightBlank);
    if (m_nExcludeAnchor) n += 1;
    tagKLineRequestIds* ids = nullptr;
    if (bNewRequest) {
        m_ids.nNextId = Source()->NextRequestId();
        ids = &m_ids;
    }
    // The sign of the count carries the direction: n bars forward from the anchor, or -n for bars
    // back from it.
    const bool ok = Source()->GetBars(m_nId, m_nPeriod, m_nAnchorTime, m_nForward ? n : -n, m_bars, ids,
                                      bNewRequest != 0, CustomMultiple(), bKeepNewest ? 1 : 0, m_nApproximate != 0);
    // Set after the fetch has been handed the new number; SetActive later cancels by nReqId.
    if (bNewRequest) m_ids.nReqId = m_ids.nNextId;
    if (!ok || m_bars.nWindowCount <= 0) {
        m_bars.nWindowCount = -1;
        PlayLoading();
        return 0;
    }
    // An unfilled quote keeps an old price from widening the range further down.
    if (!Source()->GetQuote(m_nId, m_quote)) m_quote.nFilled = 0;

    if (mode == 0) {
        if (m_bars.nWindowCount < n && m_nAnchorTime != 0) {
            // The window ran into the end of the cached data: fetch the other
            // way from the bar that came back, then keep the user's anchor.
            m_nSavedApproximate = m_nApproximate;
            // Saved before being overwritten; the mode 1 pass puts them back. The direction needs
            // no copy, since it is flipped here and flipped back there.
            m_nSavedAnchorTime = m_nAnchorTime;
            m_nSavedExcludeAnchor = m_nExcludeAnchor;
            m_nApproximate = 0;
            // Example: 95 bars back from the anchor yield 40. The next pass starts at the oldest
            // of those 40 and asks for 95 forward, which fills the window.
            m_nAnchorTime = m_nForward ? m_bars.buffer[size_t(m_bars.nWindowStart + m_bars.nWindowCount - 1)].time
                                       : m_bars.buffer[size_t(m_bars.nWindowStart)].time;
            m_nExcludeAnchor = 0;
            m_nForward = m_nForward ? 0 : 1;
            // Mode 1 skips this branch, so the retry happens once even if it comes back short too.
            // It takes no new request number.
            return Refresh(1, FALSE, TRUE, bKeepNewest);
        }
        // Going forward the anchor is the window's first bar, so the start moves on; going back it
        // is the last, so a smaller count is enough. The extremes still include the dropped bar
        // and are computed anew. A window of one bar is kept whole.
        if (m_nExcludeAnchor && m_bars.nWindowCount > 1) {
            if (m_nForward) m_bars.nWindowStart += 1;
            m_bars.nTotal -= 1;
            m_bars.nWindowCount -= 1;
            RecomputeExtremes(m_bars);
        }
    } else {
        m_nApproximate = m_nSavedApproximate;
        m_nAnchorTime = m_nSavedAnchorTime;
        m_nExcludeAnchor = m_nSavedExcludeAnchor;
        m_nForward = m_nForward ? 0 : 1;
    }

    // At the newest bar the anchor is let go, so later refreshes follow new bars instead of
    // staying at a fixed time.
    if (m_bars.bAtNewest) {
        m_nApproximate = 0;
        m_nAnchorTime = 0;
        m_nExcludeAnchor = 0;
        m_nForward = 0;
        if (m_quote.nFilled) {
            const float price = m_quote.F(5);
            if (IsMarkablePrice(price)) {
                // The extremes must take in the quote's price before ComputePaneRange reads them,
                // or the price could fall outside the main pane's scale.
                m_bars.fLow = std::min(m_bars.fLow, price);
                m_bars.fHigh = std::max(m_bars.fHigh, price);
            }
        }
    }

    // Pane 0 is the main pane. Pane i keeps its indicator at m_subIndicators[i - 1].
    for (int i = 1; i < kPaneCount; ++i) {
        if (!m_panes[i].nVisible) continue;
        ComputeIndicator(*m_subIndicators[size_t(i - 1)]);
        AssignDefaultLineColours(*m_subIndicators[size_t(i - 1)]);
    }
    for (auto& m : m_mainIndicators) {
        ComputeIndicator(*m);
        AssignDefaultLineColours(*m);
    }

    for (int i = 0; i < kPaneCount; ++i) ComputePaneRange(i);
    // An overlay of the chart's own code makes no request of its own.
    for (auto& o : m_overlays) RefreshOverlay(o->nCodeId, (o->nCodeId != m_nId && bNewOverlayRequests) ? TRUE : FALSE);
    // The main pane is ranged a second time because the overlays' lows and highs, which widen it,
    // have just changed.
    ComputePaneRange(0);
    // The title items follow the lines just computed (hover and toggles kept).
    RebuildTitleItems(TRUE);
    StopLoading();

    // Moves the linked charts of the same code to this chart's first bar. PrepareLink cleared
    // their pending flags, so their nested Refresh does not push back here.
    if (m_bLink && m_bLinkPending) {
        const uint32_t first = m_bars.nFirstTime;
        for (CKLineWnd* other : GetLiveCharts()) {
            if (other == this || !other->m_bLink || !other->m_bData || other->m_nId != m_nId) continue;
            if (other->m_nAnchorTime == first || IsDailyKLinePeriod(other->m_nPeriod)) continue;
            // The multiple counts just for the two custom periods. At a different period the first
            // bar's time need not be the time of a bar there, so the match is made approximate.
            const bool same = other->m_nPeriod == m_nPeriod &&
                ((m_nPeriod != KP_NMIN && m_nPeriod != KP_NHOUR) || other->CustomMultiple() == CustomMultiple());
            other->m_nApproximate = same ? 0 : 1;
            other->m_nAnchorTime = first;
            other->m_nExcludeAnchor = 0;
            other->m_nForward = 1;
            if (other->Refresh(0, TRUE, TRUE, FALSE)) other->BuildInfoBox();
            other->InvalidateChart();
        }
        m_bLinkPending = 0;
    }
    return 1;
}

// Loads bars of an overlay code to span the main window. On failure nWindowCount is -1, which
// makes ComputePaneRange and BaseOpenFor pass over the overlay.
int CKLineWnd::RefreshOverlay(DWORD codeId, BOOL bNewRequest)
{
    tagOverlaySeries* o = nullptr;
    for (auto& p : m_overlays)
        if (p->nCodeId == codeId) {
            o = p.get();
            break;
        }
    if (!o) return 0;
    if (!m_bActive || !HasBars()) {
        o->bars.nWindowCount = -1;
        return 0;
    }
    // At least 1, because it divides below.
    const uint32_t d = std::max<uint32_t>(1, KLineSecondsPerBar(m_nPeriod, CustomMultiple()));
    const uint32_t firstTime = m_bars.buffer[size_t(m_bars.nWindowStart)].time;
    const uint32_t lastTime = m_bars.buffer[size_t(m_bars.nWindowStart + m_bars.nWindowCount - 1)].time;
    // With 60 seconds a bar and times from 600 to 1200, this is 20 - 10 + 2 = 12: the 11 bars of
    // the span and one to spare.
    int n = int(lastTime / d - firstTime / d + 2);
    tagKLineRequestIds* ids = nullptr;
    if (bNewRequest) {
        o->ids.nNextId = Source()->NextRequestId();
        ids = &o->ids;
    }
    bool ok = false;
    // Anchors on the last visible bar first. Each refused fetch steps one bar back and asks for
    // one bar fewer, so the left end of the span stays about the same.
    for (int k = m_bars.nWindowCount - 1; k >= 0 && n > 0; --k, --n) {
        const uint32_t anchor = m_bars.buffer[size_t(m_bars.nWindowStart + k)].time;
        if (Source()->GetBars(codeId, m_nPeriod, anchor, -n, o->bars, ids, bNewRequest != 0, CustomMultiple(), 0,
                              false)) {
            ok = o->bars.nWindowCount > 0;
            break;
        }
    }
    if (bNewRequest) o->ids.nReqId = o->ids.nNextId;
    if (!ok) {
        o->bars.nWindowCount = -1;
        return 0;
    }
    return 1;
}

// Returns 0 when the anchor is unchanged as well as when the refresh got no bars. PrepareLink has
// to come first, since Refresh reads and clears the pending flag.
int CKLineWnd::SetRequestAnchor(uint32_t anchorTime, int excludeAnchor, int forward)
{
    if (anchorTime == m_nAnchorTime && excludeAnchor == m_nExcludeAnchor && forward == m_nForward) return 0;
    PrepareLink();
    m_nApproximate = 0;
    m_nAnchorTime = anchorTime;
    m_nExcludeAnchor = excludeAnchor;
    m_nForward = forward;
    return Refresh(0, TRUE, TRUE, FALSE);
}

// Resets the fields without fetching. The pending flag is dropped so that the next Refresh does
// not move the linked charts.
void CKLineWnd::ClearRequestAnchor()
{
    if (m_bLink) m_bLinkPending = 0;
    m_nApproximate = 0;
    m_nAnchorTime = 0;
    m_nExcludeAnchor = 0;
    m_nForward = 0;
}

// Makes this chart the one that leads: its flag is set and those of the linked charts on the same
// code are cleared. Charts of daily periods do not lead.
void CKLineWnd::PrepareLink()
{
    if (!m_bLink || IsDailyKLinePeriod(m_nPeriod)) return;
    m_bLinkPending = 1;
    for (CKLineWnd* other : GetLiveCharts())
        if (other != this && other->m_bLink && other->m_bData && other->m_nId == m_nId) other->m_bLinkPending = 0;
}

// Handles a change notice. An id of -1 refreshes the chart whatever it shows, the chart's own code
// tries a partial repaint, an overlay's code reloads that overlay, and other codes are ignored.
void CKLineWnd::UpdateData(int nId, BOOL bActive)
{
    WriteLog(5, u"CKLineWnd::UpdateData  nID=%d, bActive=%d, m_bData=%d, m_nId=%d", nId, int(bActive), int(m_bData),
             int(m_nId));
    if (nId == -1) {
        if (Refresh(0, bActive, FALSE, FALSE)) BuildInfoBox();
        InvalidateChart();
        return;
    }
    if (m_bData && DWORD(nId) == m_nId) {
        // With overlays present the partial repaint is not tried and the whole chart is
        // invalidated.
        const bool watch = m_overlays.empty();
        const int K = m_bars.nWindowCount;
        // Kept to see after the refresh whether the window still starts at the same bar; if it
        // moved, every bar has shifted.
        const uint32_t T = K >= 2 ? m_bars.buffer[size_t(m_bars.nWindowStart)].time : 0;
        double oldMin[kPaneCount], oldMax[kPaneCount];
        for (int i = 0; i < kPaneCount; ++i) {
            // Copied now because Refresh overwrites the ranges.
            oldMin[i] = m_panes[i].dMin;
            oldMax[i] = m_panes[i].dMax;
        }
        // The labels, titles and cross-hair that follow the data move with
        // the quote: their old places are repainted as well as their new.
        std::vector<std::pair<int, CRect>> queued;
        auto collectLabels = [&]() {
            std::vector<CRect> layer1, layer2;
            CollectDataLabelRects(layer1, layer2);
            for (const CRect& rc : layer1) queued.push_back({1, rc});
            for (const CRect& rc : layer2) queued.push_back({2, rc});
        };
        if (watch) collectLabels();
        if (Refresh(0, bActive, TRUE, FALSE)) BuildInfoBox();
        // The first time bars arrive, the indicators are computed once more and the whole chart is
        // painted; the queued rectangles are not needed.
        if (!m_bFirstComputationDone && HasBars()) {
            m_bFirstComputationDone = TRUE;
            RecalcIndicators();
            InvalidateChart();
            return;
        }
        if (watch && K >= 2 && HasBars() && m_bars.buffer[size_t(m_bars.nWindowStart)].time == T) {
            const int d = CoordinateType == 1 ? 2 : m_nDigits;
            // Ranges are rounded to d digits, so with 2 digits a real change is at least 0.01,
            // well above the tolerance of 0.0001, while floating-point noise stays below it.
            const double tol = std::pow(10.0, -(d + 2));
            for (int i = 0; i < kPaneCount; ++i) {
                tagKLinePane& p = m_panes[i];
                if (!p.nVisible) continue;
                bool whole = false;
                if (i == 0) {
                    for (const auto& m : m_mainIndicators) whole = whole || m->IsWholeSeries();
                } else {
                    whole = m_subIndicators[size_t(i - 1)]->IsWholeSeries();
                }
                // A moved range shifts the y of everything in the pane, so the last bars alone
                // would not do.
                if (whole || std::fabs(oldMin[i] - p.dMin) > tol || std::fabs(oldMax[i] - p.dMax) > tol) {
                    queued.push_back({0, CRect(0, GetPaneTop(i), m_nWidth, GetPaneBottom(i))});
                    p.nPaintMark = -1;
                } else {
                    // From the left edge of the second-last bar's slot: the
                    // join of a curve at that bar's centre follows the new
                    // last segment, so its pixels left of the centre change too.
                    const int xFrom = IndexToX(m_bars.nWindowStart + K - 2);
                    // Uses the new count: if the window grew from 50 to 51 bars, the strip runs
                    // from the 49th slot to the end of the 51st.
                    const int xTo = IndexToX(m_bars.nWindowStart + m_bars.nWindowCount);
                    const int top = GetPanePlotTop(i);
                    queued.push_back({0, CRect(xFrom, top, xTo, top + GetPanePlotHeight(i))});
                    // A mark of -1 from an earlier whole-pane repaint is left alone, so it is not
                    // narrowed to the last bars.
                    if (p.nPaintMark == -2) p.nPaintMark = K - 2;
                }
            }
            collectLabels();
            for (const auto& [layer, rc] : queued) InvalidateRectOnLayer(layer, rc);
            return;
        }
        InvalidateChart();
        return;
    }
    for (const auto& o : m_overlays)
        if (DWORD(nId) == o->nCodeId) {
            RefreshOverlay(DWORD(nId), bActive);
            // Overlays are drawn to the main pane's scale, so no other range changes.
            if (HasBars()) ComputePaneRange(0);
            InvalidateChart();
            return;
        }
}

// Recomputes lines and titles but not the pane ranges. Without bars, ComputeIndicator clears the
// main indicators' lines.
void CKLineWnd::RecalcIndicators()
{
    for (int i = 1; i < kPaneCount; ++i)
        if (m_panes[i].nVisible && HasBars()) ComputeIndicator(*m_subIndicators[size_t(i - 1)]);
    for (auto& m : m_mainIndicators) ComputeIndicator(*m);
    RebuildTitleItems(FALSE);
}

void CKLineWnd::RecalcSelectedIndicator()
{
    if (!m_pSelectedIndicator) return;
    if (HasBars()) {
        ComputeIndicator(*m_pSelectedIndicator);
        AssignDefaultLineColours(*m_pSelectedIndicator);
        if (m_nSelectedPane >= 0) {
            RebuildTitleItems(FALSE);
            ComputePaneRange(m_nSelectedPane);
        }
    }
    InvalidateChart();
}

void CKLineWnd::OnConfigChanged()
{
    // A skin switch arrives here too: the pane splitters take its colour.
    ApplySplitterSkin();
    SyncAxisSettings();
    // Must precede Refresh: GetBarSlotCount, which sets how many bars are fetched, can subtract
    // this width.
    MeasureAxisLabelWidth();
    if (!m_bData) return;
    Refresh(0, TRUE, TRUE, FALSE);
    BuildInfoBox();
    InvalidateChart();
}

// Keeps the loaded bars and ranges; the info box is rebuilt and the chart repainted.
void CKLineWnd::OnSkinChanged()
{
    ApplySplitterSkin();
    if (!m_bData) return;
    BuildInfoBox();
    InvalidateChart();
}

// Recomputes after formulas were edited or deleted. A sub-pane whose formula is gone falls back or
// is hidden, and a main indicator whose formula is gone is removed. Ranges come last, as they read
// the new lines.
void CKLineWnd::OnIndicatorsChanged()
{
    if (HasBars()) {
        bool replaced = false;
        for (int i = 1; i < kPaneCount; ++i) {
            if (!m_panes[i].nVisible) continue;
            tagChartIndicator& ind = *m_subIndicators[size_t(i - 1)];
            if (!Source()->FindFormula(ind.strName)) {
                // A deleted formula leaves the pane on the chart's default
                // indicator, unless another pane shows that one already.
                const CString fallback = DefaultSubIndicatorName();
                // With no default indicator there is nothing to fall back to, so the pane is
                // hidden as well.
                bool shown = fallback.IsEmpty();
                for (int k = 1; k < kPaneCount && !shown; ++k)
                    shown = k != i && m_panes[k].nVisible && m_subIndicators[size_t(k - 1)]->strName == fallback;
                if (shown) {
                    SetPaneVisible(i, FALSE);
                    continue;
                }
                ind.strName = fallback;
                ind.ClearLines();
                replaced = true;
            }
            ComputeIndicator(ind);
            AssignDefaultLineColours(ind);
        }
        if (replaced) SaveLayout();
        bool removed = false;
        // Runs backwards so that removing entry k does not shift the entries still to be visited.
        for (size_t k = m_mainIndicators.size(); k-- > 0;) {
            if (Source()->FindFormula(m_mainIndicators[k]->strName)) {
                ComputeIndicator(*m_mainIndicators[k]);
                AssignDefaultLineColours(*m_mainIndicators[k]);
            } else {
                RemoveMainIndicatorAt(k);
                removed = true;
            }
        }
        if (removed) {
            SaveLayout();
            SaveMainIndicators();
        }
        RebuildTitleItems(FALSE);
        for (int i = 0; i < kPaneCount; ++i) ComputePaneRange(i);
    }
    InvalidateChart();
}

// Activating fetches afresh; deactivating stops the loading picture and cancels the outstanding
// request if the code is in the dictionary.
void CKLineWnd::SetActive(BOOL bActive)
{
    m_bActive = bActive ? TRUE : FALSE;
    if (!m_bActive) StopLoading();
    if (!m_bData) return;
    if (m_bActive) {
        if (Refresh(0, TRUE, TRUE, FALSE)) BuildInfoBox();
        InvalidateChart();
    } else {
        tagDictItem item;
        if (Source()->GetDictItem(m_nId, item)) Source()->CancelRequest(item.ClassKey(), m_nId, m_ids.nReqId);
    }
}

void CKLineWnd::LoadReferenceLines() { m_referencePrices = ReadReferenceLines(GetReferenceLinePath(m_nId)); }

// Resizing just sets a flag, so many size changes between two ticks cost one fetch. The loading
// timer repaints its own rectangle, and just while no bars are there.
void CKLineWnd::OnTimer(UINT nIdEvent)
{
    if (nIdEvent == kTimerRefresh) {
        if (!m_bSizeChanged) return;
        m_bSizeChanged = FALSE;
        Refresh(0, TRUE, TRUE, FALSE);
        BuildInfoBox();
        InvalidateChart();
    } else if (nIdEvent == kTimerLoading) {
        const CRect rc = LoadingRect();
        if (m_bData && !HasBars() && !rc.IsRectEmpty()) InvalidateRectOnLayer(2, rc);
    }
}
