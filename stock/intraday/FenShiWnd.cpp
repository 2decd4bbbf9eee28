// The time-sharing chart: lifecycle, product and day selection, the minute
// series with its scales, the panes and their indicators.
#include "intraday/FenShiWnd.h"

#include "core/GlobalConstants.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "kline/KLinePaintUtil.h"
#include "core/UserUsageHabit.h"
#include "formula/FormulaRecord.h"
#include "marketdata/Data.h"
#include "marketdata/ProfitCalc.h"
#include "marketdata/TradingSessions.h"
#include "widgets/VirtualScreen.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Both bounds are exclusive, so e must be above 0: with e = 0 even an exact 0 fails the test.
bool NearZero(double v, double e) { return v > -e && v < e; }

} // namespace

CFenShiWnd::CFenShiWnd() : CIntradayPaneChart(kKind, CHART_FENSHI), m_pSeries(std::make_unique<tagUptrendSeries>())
{
    m_defaultIndicators.assign(std::begin(kDefaultIndicatorNames), std::end(kDefaultIndicatorNames));
    // Every day gets its full storage here. BuildPointList later hands out raw pointers into these
    // vectors, so a resize of one makes m_points stale until the list is built again.
    for (tagUptrendDay& d : m_pSeries->days) {
        d.points.assign(tagUptrendDay::kStoreCapacity, tagUptrendPoint{0, 0, 0, 0, 0});
        d.nCapacity = tagUptrendDay::kStoreCapacity;
    }
    // A day count of -1 stands for "no series"; HasSeries() tests for a count above 0, and
    // LoadData returns to -1 whenever it fails.
    m_pSeries->nDayCount = -1;
    m_bAskLine = m_bBidLine = 1;
}

CFenShiWnd::~CFenShiWnd() = default;

void CFenShiWnd::OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight)
{
    ResetForCreate(pScreen, nWidth, nHeight, 5);
    m_nDayTime = 0;
    m_nDays = 1;
    ApplyLayoutBlob(nullptr, 0);
    if (m_pScreen) m_pScreen->SetWndTimer(this, kRefreshTimer, 60000);
}

void CFenShiWnd::OnSize(int nWidth, int nHeight)
{
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    // The minute step of the new width comes before the layout, whose drawn
    // objects take their places from it.
    if (HasSeries()) CalcMinuteStep();
    RecalcLayout();
    // The list itself does not depend on the width, but building it also empties the cache of
    // points that were reduced for the old column positions.
    if (HasSeries()) BuildPointList();
}

void CFenShiWnd::SetSymbol(DWORD nCodeId, BOOL bKeepDrawings)
{
    // Compared before TakeSymbol runs, since afterwards the old id may no longer be there to
    // compare with.
    const bool changed = !m_bData || nCodeId != m_nId;
    TakeSymbol(nCodeId);
    // The old product's series never shows under the new one's name.
    if (changed) {
        m_pSeries->nDayCount = -1;
        m_points.clear();
        // With the flag cleared, the first UpdateData that finds a series recalculates the pane
        // indicators once more and repaints the whole chart.
        m_bFirstData = 0;
    }
    if (!bKeepDrawings) LoadDrawings(nCodeId);
    if (LoadData(TRUE, TRUE)) UpdateCursorInfoBox();
    Invalidate(0);
}

// Reloads without sending a request, then repaints as little as it can. An nId of -1 is accepted
// for whatever product is shown; another product's id is ignored. The state before the load is
// kept and compared with the state after it, and a difference the narrow repaint could not cover
// leads to a full one.
void CFenShiWnd::UpdateData(int nId, BOOL)
{
    WriteLog(5, u"CFenShiWnd::UpdateData  nID=%d, bActive=%d, m_bData=%d, m_nId=%d", nId, 0, m_bData ? 1 : 0,
             int(m_nId));
    if (!m_bData || (nId != -1 && DWORD(nId) != m_nId)) return;
    // What the picture shows now, so that a quote that only moved the newest
    // minutes repaints those and the rows of the quote lines.
    const bool had = HasSeries();
    const int oldCount = int(m_points.size()), oldDays = ShownDays();
    const uint32_t oldDay = had ? m_pSeries->days[0].nDay : 0;
    const double oldStep = m_dMinuteStep;
    double oldRange[kChartPaneCount][2];
    for (int k = 0; k < kChartPaneCount; ++k) {
        oldRange[k][0] = m_panes[k].dMin;
        oldRange[k][1] = m_panes[k].dMax;
    }
    // Taken before the load, these rows cover where the old quote lines and title texts stand. The
    // rows collected after the load cover the new places, so both are repainted and no old text is
    // left behind.
    std::vector<CRect> rows;
    CollectQuoteLineRects(rows);
    CollectTitleStripRects(rows, true);
    const bool loaded = LoadData(FALSE, FALSE);
    if (loaded) UpdateCursorInfoBox();
    bool first = false;
    if (!m_bFirstData && m_pSeries->nDayCount >= 1) {
        m_bFirstData = 1;
        RecalcSubIndicatorsOnce();
        first = true;
    }
    const int count = int(m_points.size());
    // Up to two new points still count as a small change: with 120 points before, 120 to 122 pass
    // and 123 repaints everything. The minute step must match exactly, because a new step moves
    // every slot.
    bool same = had && loaded && !first && ShownDays() == oldDays && m_pSeries->days[0].nDay == oldDay &&
                m_dMinuteStep == oldStep && count >= oldCount && count <= oldCount + 2;
    // Exact comparison of doubles works here because CalcPaneRange rounds the limits outwards to
    // whole digits, so a price moving inside its range gives the same limits again. Hidden panes
    // do not matter.
    for (int k = 0; same && k < kChartPaneCount; ++k)
        same = !m_panes[k].nVisible || (m_panes[k].dMin == oldRange[k][0] && m_panes[k].dMax == oldRange[k][1]);
    if (!same) {
        Invalidate(0);
        return;
    }
    // The strip starts one point before the last old one, since that last minute may have changed
    // and the line leading to it with it. With 120 old points it starts at slot 118, less one
    // pixel, and so covers the segment from 118 to 119.
    const CRect strip(SnapFloatToIntStrict(IndexToX(std::max(0, oldCount - 2))) - 1, 0, m_nWidth - kAxisColumn + 1,
                      m_nHeight);
    Invalidate(0, &strip);
    CollectQuoteLineRects(rows);
    CollectTitleStripRects(rows, false);
    for (const CRect& rc : rows) Invalidate(2, &rc);
}

void CFenShiWnd::OnTimer(UINT nIdEvent)
{
    if (nIdEvent == kRefreshTimer) UpdateData(int(m_nId), FALSE);
}

void CFenShiWnd::SetDayCount(int n)
{
    m_nDays = std::clamp(n, 1, kMaxShownDays);
    if (LoadData(TRUE, FALSE)) UpdateCursorInfoBox();
    Invalidate(0);
}

bool CFenShiWnd::IsPastDayShown() const
{
    return HasSeries() && m_pSeries->days[0].nValues[2] != 0;
}

// Shows one single day, the neighbour of the newest day shown. A negative direction goes back,
// anything else forward. At either end the neighbour is 0 and the chart stays as it is.
void CFenShiWnd::StepDay(int nDirection)
{
    if (!HasSeries()) return;
    // The newest day shown names the trading days on either side (0: none).
    const int32_t day = m_pSeries->days[0].nValues[nDirection < 0 ? 1 : 2];
    if (day == 0) return;
    m_nDayTime = day;
    m_nDays = 1;
    if (LoadData(TRUE, TRUE)) UpdateCursorInfoBox();
    Invalidate(0);
}

// While a past day is shown this moves one day forward instead of adding days. The next count
// comes from the days really loaded, not from m_nDays: if six were asked for and three came, the
// next request is for four.
void CFenShiWnd::ShowMoreDays()
{
    if (!HasSeries()) return;
    const int shown = m_pSeries->nDayCount;
    if (IsPastDayShown())
        StepDay(1);
    else if (shown < kMaxShownDays)
        SetDayCount(shown + 1);
}

void CFenShiWnd::ShowFewerDays()
{
    if (!HasSeries()) return;
    const int shown = m_pSeries->nDayCount;
    if (IsPastDayShown())
        StepDay(-1);
    else if (shown > 1)
        SetDayCount(shown - 1);
}

// ---- the series ---------------------------------------------------------------

bool CFenShiWnd::LoadData(BOOL bNewRequest, BOOL bExactDay)
{
    tagUptrendSeries& s = *m_pSeries;
    // Becomes true only at the very end, when points, indicators and ranges are all built.
    // HasSeries() looks at nDayCount instead, so it already holds for the steps in between, which
    // depend on it.
    m_bHasSeries = false;
    if (!m_bActive || !m_bData) {
        s.nDayCount = -1;
        m_points.clear();
        return false;
    }
    tagKLineRequestIds ids;
    // A new request passes on the previous request id together with the next one, which then
    // becomes the current id. A refresh passes no ids and leaves the counter alone.
    if (bNewRequest) {
        ids.nReqId = m_nRequestId;
        ids.nNextId = NextRequestId();
        m_nRequestId = ids.nNextId;
        ++m_nSentRequests;
    }
    const int days = std::clamp(int(m_nDays), 1, kMaxShownDays);
    const bool ok = CData::GetInstance()->m_uptrend.GetUptrend(m_nId, uint32_t(m_nDayTime), -days, s,
                                                                bNewRequest ? &ids : nullptr, bNewRequest != 0,
                                                                bExactDay != 0);
    if (!ok || s.nDayCount <= 0) {
        s.nDayCount = -1;
        m_points.clear();
        return false;
    }
    s.nDayCount = std::min(s.nDayCount, days);
    for (int i = 0; i < s.nDayCount; ++i) {
        tagUptrendDay& d = s.days[i];
        // The count is held within the storage, because BuildPointList indexes the points by it
        // without a further check.
        d.nCount = std::clamp(d.nCount, 0, std::min(int(d.points.size()), tagUptrendDay::kStoreCapacity));
    }
    // On failure the quote is marked empty, so that GetLatestPrice reports no price instead of one
    // left from an earlier load.
    if (!GetStoreChartSource()->GetQuote(m_nId, m_quote)) m_quote.nFilled = 0;
    float last = 0;
    // The quote can be ahead of the minute series, so the latest price widens the day's range
    // before CalcPaneRange reads it. A past day keeps its own high and low.
    if (!IsPastDayShown() && m_quote.nFilled && GetLatestPrice(last)) {
        s.fLow = std::min(s.fLow, last);
        s.fHigh = std::max(s.fHigh, last);
    }
    s.fClose = float(RoundValueToDigits(s.fClose, GetPaneDigits(0), 0));
    // The order matters. The spans give the number of slots, which both the minute step and the
    // point list need; the point list writes the averages into the series before the formulas run
    // on it; the pane ranges come last because they take in the indicator lines.
    LoadTradingSpans();
    CalcMinuteStep();
    BuildPointList();
    for (int k = 1; k < kChartPaneCount; ++k)
        if (m_panes[k].nVisible) {
            const tagChartIndicator& ind = *m_subIndicators[k - 1];
            ComputeIndicator(*m_subIndicators[k - 1]);
            // The title's hot spots follow the lines: rebuilt only when their
            // number changed (measuring the title text costs more than a refresh).
            size_t titled = 1;
            for (int l = 0; l < std::clamp(int(ind.result.lineCount), 0, tagPaneIndicator::kMaxLines); ++l)
                titled += IsTitledIndicatorLine(ind.result.lines[l]) ? 1 : 0;
            if (m_panes[k].hotSpots.size() != titled) BuildPaneHotSpots(k, true);
        }
    for (auto& ind : m_mainIndicators) ComputeIndicator(*ind);
    for (int k = 0; k < kChartPaneCount; ++k) CalcPaneRange(k);
    m_bHasSeries = true;
    return true;
}

// A past day answers with its last point, the current day with the quote. The result counts only
// when true is returned: on an unmarkable quote price the output has already been overwritten.
bool CFenShiWnd::GetLatestPrice(float& price) const
{
    if (!HasSeries()) return false;
    if (IsPastDayShown()) {
        if (m_points.empty()) return false;
        price = m_points.back()->price;
        return true;
    }
    if (!m_quote.nFilled) return false;
    price = m_quote.F(5);
    return IsMarkablePrice(price);
}

void CFenShiWnd::LoadTradingSpans()
{
    // The sessions of a product's day do not change between refreshes.
    const uint32_t day = HasSeries() ? m_pSeries->days[0].nDay : 0;
    // The spans are kept per product and day. Day 0 means no series was there, so that result is
    // never reused and the next call reads again.
    if (!m_spans.empty() && m_nSpansCode == m_nId && m_nSpansDay == day && day != 0) return;
    m_nSpansCode = m_nId;
    m_nSpansDay = day;
    m_spans.clear();
    if (HasSeries()) {
        tagTradingSession s;
        GetTradingSession(day, m_nId, s);
        if (s.IsValid()) {
            tagTradingSpan span{s.openHour, s.openMinute, s.closeHour, s.closeMinute};
            // An open at or after the close means the session runs past midnight. From 22:00 to
            // 21:00 the close becomes hour 45, and Minutes() gives 2700 - 1320 = 1380.
            if (s.OpenMinuteOfDay() >= s.CloseMinuteOfDay()) span.nCloseHour += 24;
            m_spans.push_back(span);
        }
    }
    // Without a valid session the day runs from 3:00 to 3:00 the next day, 1440 minutes, so the
    // slot count never depends on an empty list.
    if (m_spans.empty()) m_spans.push_back(tagTradingSpan{3, 0, 27, 0});
}

// The slots of the newest day: one for the open and one per session minute.
static int NewestDaySlots(const std::vector<tagTradingSpan>& spans)
{
    int slots = 1;
    for (const tagTradingSpan& s : spans) slots += std::max(0, s.Minutes());
    return slots;
}

// The newest day gets room for its whole session, so its line grows to the right as minutes
// arrive, while earlier days take only the points they have. A session of 1380 minutes gives 1381
// slots; one earlier day of 1381 points makes 2762, and a plot 1381 pixels wide then has a step of
// 0.5.
void CFenShiWnd::CalcMinuteStep()
{
    int slots = NewestDaySlots(m_spans);
    for (int i = 1; i < std::max(0, m_pSeries->nDayCount); ++i) slots += m_pSeries->days[i].nCount;
    // Too narrow a window gives step 0, and IndexToX then puts every slot on the left edge of the
    // plot.
    m_dMinuteStep = slots != 0 && m_nWidth >= 2 * kAxisColumn ? double(m_nWidth - 2 * kAxisColumn) / slots : 0;
}

// Strings the days together from oldest to newest (days[0] is the newest), so that a point's index
// in m_points is also its slot on the time axis. The entries point into the series' own storage.
void CFenShiWnd::BuildPointList()
{
    // The points are read afresh (and their averages written): what was
    // reduced of them is forgotten.
    m_pointCache.Forget();
    m_points.clear();
    if (!HasSeries()) return;
    double sum = 0;
    int count = 0;
    for (int i = m_pSeries->nDayCount - 1; i >= 0; --i) {
        tagUptrendDay& d = m_pSeries->days[i];
        // Slot k is the k-th point: the newest day never runs past its session.
        const int n = i == 0 ? std::min(d.nCount, NewestDaySlots(m_spans)) : d.nCount;
        for (int j = 0; j < n; ++j) {
            tagUptrendPoint& p = d.points[size_t(j)];
            sum += p.price;
            ++count;
            // The average is the plain mean of all prices so far, without volume, and it runs on
            // across the days shown. Prices 10, 12 and 14 give 10, 11 and 12.
            p.average = float(sum / count);
            m_points.push_back(&p);
        }
    }
}

void CFenShiWnd::CalcPaneRange(int pane)
{
    if (pane < 0 || pane >= kChartPaneCount || !m_panes[pane].nVisible) return;
    tagChartPane& p = m_panes[pane];
    double lo = 0, hi = 0;
    if (pane == 0) {
        lo = m_pSeries->fLow;
        hi = m_pSeries->fHigh;
        for (const auto& ind : m_mainIndicators) WidenByIndicatorLines(*ind, lo, hi);
        const double ref = m_pSeries->fClose;
        const int d = GetPaneDigits(0);
        const double m = std::pow(10.0, d);
        // Without a reference price the range is the day's own; with one it
        // is symmetric around it, in whole fives of price steps, and never
        // narrower than five steps (a flat day keeps its grid apart).
        if (!NearZero(ref, std::pow(10.0, -(d + 2)))) {
            // Half the range is counted in price steps. With a reference of 100.00, two digits, a
            // high of 100.37 and a low of 99.90, half is 0.37 and x is 37, which goes up to 40:
            // the pane shows 99.60 to 100.40.
            const double half = std::max(std::fabs(hi - ref), std::fabs(lo - ref));
            double x = half * m;
            double n = std::floor(x);
            // A remainder of up to 0.02 of a step is taken as floating-point noise: 37.015 stays
            // 37, while 37.3 becomes 38.
            if (x - n > 0.02) n += 1;
            if (std::fabs(x - std::round(x)) < 0.01) n = std::round(x);
            // A value that is not finite falls back to five steps, and the cap keeps the
            // conversion to an integer within its range.
            long long k = std::isfinite(n) ? (long long)(std::min(n, 1e15)) : 5;
            if (k % 5 != 0) k += 5 - k % 5;
            // Zero is a multiple of five and passes the line above unchanged, so a day that never
            // left the reference gets its five steps here.
            k = std::max(k, 5LL);
            lo = ref - double(k) / m;
            hi = ref + double(k) / m;
        } else if (hi - lo < 1.0 / m) {
            lo -= 5.0 / m;
            hi += 5.0 / m;
        }
    } else {
        const tagChartIndicator& ind = *m_subIndicators[pane - 1];
        // A volume pane without lines plots its sticks from 0.
        if (!SubPaneIndicatorRange(ind, lo, hi)) {
            if (ind.strName == u"VOL")
                hi = m_pSeries->fMaxVolume;
            else if (ind.strName == u"AMOUNT")
                for (const tagUptrendPoint* pt : m_points) hi = std::max(hi, double(pt->volume) * pt->average);
        }
    }
    const int d = GetPaneDigits(pane);
    // The limits round outwards, the lower one down and the upper one up, so that no value falls
    // outside the pane. The drawings take their positions from these limits and are placed again
    // afterwards.
    p.dMin = RoundValueToDigits(lo, d, -1);
    p.dMax = RoundValueToDigits(hi, d, 1);
    if (m_pDrawMgr[pane]) m_pDrawMgr[pane]->RecalcPositions();
}

// The price pane uses the product's digits. An indicator pane uses them too, also when its formula
// is not found, unless it is AD or its category matches one of two language texts; those show
// whole numbers.
int CFenShiWnd::GetPaneDigits(int pane) const
{
    if (pane == 0) return m_nDigits;
    if (pane < 0 || pane >= kChartPaneCount) return 0;
    const CString& name = m_subIndicators[pane - 1]->strName;
    if (name == u"AD") return 0;
    if (const CFormularContent* f = GetStoreChartSource()->FindFormula(name)) {
        if (!f->m_category.IsEmpty() && (f->m_category == LoadLangText(6132) || f->m_category == LoadLangText(6133)))
            return 0;
    }
    return m_nDigits;
}

COLORREF CFenShiWnd::GetPriceColour(double value, double reference) const
{
    const tagFenShiColours c = Colours();
    // The tolerance is a tenth of the smallest price step: with two digits it is 0.001, so 10.0005
    // against 10 is still flat.
    const double e = std::pow(10.0, -(m_nDigits + 1));
    if (value - reference > e) return c.rise;
    if (value - reference < -e) return c.fall;
    return c.flat;
}

// ---- panes and indicators -------------------------------------------------------


void CFenShiWnd::FitPane(int pane)
{
    if (pane > 0 && HasSeries()) BuildPaneHotSpots(pane, true);
}

// The selection is a raw pointer to an indicator owned elsewhere, so this has to run before that
// indicator is destroyed.
void CFenShiWnd::ClearSelectionIf(const tagChartIndicator* ind)
{
    if (ind && m_pSelectedIndicator == ind) {
        m_pSelectedIndicator = nullptr;
        m_nSelectedPane = -1;
    }
}

bool CFenShiWnd::ComputeIndicator(tagChartIndicator& ind)
{
    // The lines' values may be written again in their own storage.
    m_pointCache.Forget();
    if (ind.strName.IsEmpty() || !HasSeries()) {
        ind.ClearLines();
        return false;
    }
    // Colours go back to -1 before the formula runs, so none from the previous calculation carries
    // over into AssignIndicatorLineColours.
    for (tagIndicatorLine& line : ind.result.lines) line.color = -1;
    ind.ForgetLineNames();
    if (!CData::GetInstance()->m_uptrend.ComputeFormula(ind.strName, *m_pSeries, ind.result)) {
        ind.ClearLines();
        return false;
    }
    AssignIndicatorLineColours(ind);
    return true;
}

// Only for panes from 1 up, as pane k uses m_subIndicators[k - 1]. The lines come first because
// the hot spots and the range are both derived from them.
void CFenShiWnd::RecomputeSubPane(int pane, bool keepFlags)
{
    ComputeIndicator(*m_subIndicators[pane - 1]);
    BuildPaneHotSpots(pane, keepFlags);
    CalcPaneRange(pane);
}

void CFenShiWnd::RecalcSubIndicatorsOnce()
{
    for (int k = 1; k < kChartPaneCount; ++k)
        if (m_panes[k].nVisible) {
            ComputeIndicator(*m_subIndicators[k - 1]);
            BuildPaneHotSpots(k, false);
        }
}

void CFenShiWnd::BuildPaneHotSpots(int pane, bool keepFlags)
{
    // The spots stand two pixels above the title's text; each line's is 100 wide.
    BuildTitleHotSpots(pane, keepFlags, kAxisColumn, GetPaneTop(pane) - 2, true,
                       [](CDC&, const tagChartIndicator&, const tagIndicatorLine&) { return 100; });
}

// A formula for the main chart is added to the list or, when only one is allowed, replaces what is
// there; any other goes to a pane below. Unknown names and main indicators already present change
// nothing.
void CFenShiWnd::SetIndicator(const CString& name)
{
    IKLineChartSource* src = GetStoreChartSource();
    CFormularContent* f = src->FindFormula(name);
    if (!f) return;
    if (IsMainChartFormula(f)) {
        for (const auto& ind : m_mainIndicators)
            if (ind->strName == name) return;
        if (!m_bSeveralMain) {
            for (const auto& ind : m_mainIndicators) ClearSelectionIf(ind.get());
            m_mainIndicators.clear();
        }
        auto ind = std::make_unique<tagChartIndicator>();
        ind->strName = name;
        // The raw pointer stays good after the move, since only the ownership changes hands and
        // the object keeps its place.
        tagChartIndicator* added = ind.get();
        m_mainIndicators.push_back(std::move(ind));
        StoreLastLayout();
        // Without a series the new indicator waits with no lines until the next successful
        // LoadData computes it.
        if (HasSeries()) {
            ComputeIndicator(*added);
            CalcPaneRange(0);
        }
    } else {
        PutSubPaneIndicator(name);
    }
    if (HasSeries()) ForgetCursorPoint();
    Invalidate(0);
}

void CFenShiWnd::GetMainOverlayNames(std::vector<CString>& names)
{
    names.clear();
    for (const auto& ind : m_mainIndicators) names.push_back(ind->strName);
}

void CFenShiWnd::RemoveMainIndicator(const CString& name)
{
    for (auto it = m_mainIndicators.begin(); it != m_mainIndicators.end(); ++it)
        if ((*it)->strName == name) {
            ClearSelectionIf(it->get());
            m_mainIndicators.erase(it);
            StoreLastLayout();
            if (HasSeries()) CalcPaneRange(0);
            Invalidate(0);
            // The erase has made the iterator invalid, so the loop must end here.
            return;
        }
}

void CFenShiWnd::SetMainIndicatorOverlay(BOOL bOn)
{
    const int v = bOn ? 1 : 0;
    if (m_bSeveralMain == v) return;
    m_bSeveralMain = v;
    // Switching to a single indicator drops from the back, so the one added first remains. Each is
    // deselected before it goes.
    if (!v)
        while (m_mainIndicators.size() > 1) {
            ClearSelectionIf(m_mainIndicators.back().get());
            m_mainIndicators.pop_back();
        }
    StoreLastLayout();
    if (HasSeries()) CalcPaneRange(0);
    Invalidate(0);
}

// In the main pane the indicator itself is removed; in a lower pane the whole pane is hidden
// instead.
void CFenShiWnd::DeleteSelectedIndicator()
{
    if (!m_pSelectedIndicator) return;
    if (m_nSelectedPane == 0) {
        for (auto it = m_mainIndicators.begin(); it != m_mainIndicators.end(); ++it)
            if (it->get() == m_pSelectedIndicator) {
                m_mainIndicators.erase(it);
                break;
            }
        m_pSelectedIndicator = nullptr;
        m_nSelectedPane = -1;
        StoreLastLayout();
        if (HasSeries()) CalcPaneRange(0);
    } else if (m_nSelectedPane > 0) {
        ShowPane(m_nSelectedPane, FALSE);
    }
    Invalidate(0);
}

// Works on the selected indicator, whichever pane it is in. Only a lower pane has hot spots to
// rebuild.
void CFenShiWnd::RecalcMainIndicator()
{
    if (!m_pSelectedIndicator) return;
    ComputeIndicator(*m_pSelectedIndicator);
    if (m_nSelectedPane > 0) BuildPaneHotSpots(m_nSelectedPane, false);
    if (m_nSelectedPane >= 0) CalcPaneRange(m_nSelectedPane);
    Invalidate(0);
}

void CFenShiWnd::OnFormulasChanged()
{
    IKLineChartSource* src = GetStoreChartSource();
    if (HasSeries()) {
        RecheckSubPaneFormulas();
        // Indicators whose formula is gone are dropped and the rest computed again. The iterator
        // advances by hand because erase already returns the next element.
        for (auto it = m_mainIndicators.begin(); it != m_mainIndicators.end();) {
            if (src->FindFormula((*it)->strName)) {
                ComputeIndicator(**it);
                ++it;
            } else {
                ClearSelectionIf(it->get());
                it = m_mainIndicators.erase(it);
                StoreLastLayout();
            }
        }
        for (int k = 0; k < kChartPaneCount; ++k) CalcPaneRange(k);
    }
    Invalidate(0);
}

// Only colours change, so the values are kept and no formula runs. The main lines are set back to
// -1 first to be assigned from the new scheme.
void CFenShiWnd::OnColoursChanged()
{
    UpdateCursorInfoBox();
    RecolourSubIndicators();
    for (auto& ind : m_mainIndicators) {
        for (tagIndicatorLine& line : ind->result.lines) line.color = -1;
        AssignIndicatorLineColours(*ind);
    }
    Invalidate(0);
}



