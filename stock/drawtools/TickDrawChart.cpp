/*
 * Places drawing objects on a tick chart by tying each anchor to a tick's sequence number and a
 * price. AnchorAt writes that number, and ShownIndexOf finds the tick again for both PointOf and
 * AnchorTime. An anchor whose tick is not among the shown ones has no position and no time. While
 * the chart has no ticks, the x queries answer with the left edge of the plot.
 */
#include "drawtools/TickDrawChart.h"

#include "drawtools/DrawFile.h"
#include "intraday/TickWnd.h"
#include "kline/KLineView.h"
#include "widgets/VirtualScreen.h"

#include <algorithm>
#include <cmath>

namespace {
// Used by both the path function and the base class constructor, so the two name the same folder.
constexpr const char16_t* kTickDrawingFolder = u"TickDrawLineData";
} // namespace

CString GetTickDrawingFilePath(DWORD codeId, int nPane) { return PaneDrawingFilePath(kTickDrawingFolder, codeId, nPane); }

// ---- the chart ----

CTickDrawChart::CTickDrawChart(CTickWnd& chart) : CIntradayDrawChart(chart, 2, kTickDrawingFolder), m_chart(chart) {}

CRect CTickDrawChart::GetPlotRect(int nPane) const
{
    return CRect(m_chart.GetLeftAxisWidth(), m_chart.GetPanePlotTop(nPane), m_chart.GetPlotRight() - 1,
                 m_chart.GetPanePlotBottom(nPane));
}

bool CTickDrawChart::HasPositions() const { return m_chart.HasTicks(); }

int CTickDrawChart::GetFirstPositionX() const
{
    return HasPositions() ? int(m_chart.IndexToX(m_chart.FirstShown())) : m_chart.GetLeftAxisWidth();
}

int CTickDrawChart::GetLastPositionX() const
{
    return HasPositions() ? int(m_chart.IndexToX(m_chart.LastShown())) : m_chart.GetLeftAxisWidth();
}

int CTickDrawChart::GetLastX() const
{
    // Asks for the slot one past the last shown tick, so the result lies beyond GetLastPositionX.
    return HasPositions() ? int(m_chart.IndexToX(m_chart.LastShown() + 1)) : m_chart.GetLeftAxisWidth();
}

int CTickDrawChart::SnapX(int x) const
{
    if (!HasPositions()) return m_chart.GetLeftAxisWidth();
    // With ticks 40 to 90 shown, a pointer that maps to index 95 snaps to tick 90.
    const int i = std::clamp(m_chart.XToIndex(double(x)), m_chart.FirstShown(), m_chart.LastShown());
    return int(m_chart.IndexToX(i));
}

tagDrawAnchor CTickDrawChart::AnchorAt(int x, int y, int nPane) const
{
    tagDrawAnchor a;
    if (!HasPositions()) return a;
    const int i = std::clamp(m_chart.XToIndex(double(x)), m_chart.FirstShown(), m_chart.LastShown());
    // Cut to 32 bits here and again in ShownIndexOf, so the two values compare equal.
    a.nTime = uint32_t(m_chart.SequenceOf(i));
    // The anchor names the tick under the pointer itself, so no offset is needed.
    a.dOffset = 0;
    a.fPrice = m_chart.YToPrice(double(y), nPane);
    return a;
}

int CTickDrawChart::ShownIndexOf(const tagDrawAnchor& a) const
{
    if (!HasPositions() || !std::isfinite(a.dOffset) || std::fabs(a.dOffset) > kMaxAnchorOffset) return -1;
    const int first = m_chart.FirstShown(), last = m_chart.LastShown();
    auto seq = [this](int i) { return uint32_t(m_chart.SequenceOf(i)); };
    // The window holds the ticks in store order: a binary search finds the
    // tick, and a window out of order falls back to a walk through it.
    int lo = first, hi = last + 1;
    // Ends with lo on the first tick whose number is not below the anchor's, or on last + 1 if
    // there is none.
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        if (seq(mid) < a.nTime) lo = mid + 1;
        else hi = mid;
    }
    // The bound is tested first so that seq is not called past the window.
    int index = lo <= last && seq(lo) == a.nTime ? lo : -1;
    for (int i = first; index < 0 && i <= last; ++i)
        if (seq(i) == a.nTime) index = i;
    if (index < 0) return -1;
    // The fraction is dropped: index 50 with offset 2.7 gives 52, or -1 if the last shown tick is
    // 51.
    const long long j = index + (long long)std::trunc(a.dOffset);
    return j >= first && j <= last ? int(j) : -1;
}

bool CTickDrawChart::PointOf(const tagDrawAnchor& a, int nPane, int& x, int& y) const
{
    if (!std::isfinite(a.fPrice)) return false;
    const int i = ShownIndexOf(a);
    if (i < 0) return false;
    const double py = m_chart.PriceToY(double(a.fPrice), nPane);
    if (!std::isfinite(py) || std::fabs(py) > kMaxAnchorPixel) return false;
    // Uses the whole tick's x, so a fractional offset does not shift the point.
    x = int(m_chart.IndexToX(i));
    y = SnapFloatToIntStrict(py);
    return true;
}

double CTickDrawChart::GetXStep() const { return m_chart.m_dTickStep; }

void CTickDrawChart::GetPointsInRange(int x1, int x2, int nKind, std::vector<CPoint>& list) const
{
    m_chart.GetPricePointsInRange(x1, x2, nKind, list);
}

bool CTickDrawChart::AnchorTime(const tagDrawAnchor& a, int64_t& t) const
{
    const int i = ShownIndexOf(a);
    if (i < 0) return false;
    t = m_chart.ShownTick(i).time;
    return true;
}

int64_t CTickDrawChart::ClampTimeToData(int64_t t) const
{
    if (!HasPositions()) return t;
    const int first = m_chart.FirstShown(), last = m_chart.LastShown();
    // Takes the first shown tick at or after t, so among ticks sharing a second the earliest wins.
    // Times 100, 100 and 101 with numbers 7, 8 and 9 give 7 for t = 100 and 9 for t = 105.
    for (int i = first; i <= last; ++i)
        if (int64_t(m_chart.ShownTick(i).time) >= t) return m_chart.SequenceOf(i);
    return m_chart.SequenceOf(last);
}
