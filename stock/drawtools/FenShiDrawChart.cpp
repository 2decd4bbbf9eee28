/*
 * Converts between pixels of the time-sharing chart and anchors that survive a change of scale. A
 * point's column is its index times the minute step, truncated, plus the axis column. AnchorAt
 * stores the first point's time with an index offset, and PointOf finds that time again, adds the
 * offset and applies the current step and price scale. Nothing is cached here, so each answer
 * follows the chart's present points and size.
 */
#include "drawtools/FenShiDrawChart.h"

#include "drawtools/DrawFile.h"
#include "intraday/FenShiWnd.h"
#include "kline/KLineView.h"
#include "widgets/VirtualScreen.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr const char16_t* kFenShiDrawingFolder = u"FenShi_DrawLineData";
} // namespace

CString GetFenShiDrawingFilePath(DWORD codeId, int nPane) { return PaneDrawingFilePath(kFenShiDrawingFolder, codeId, nPane); }

// ---- the chart ----

CFenShiDrawChart::CFenShiDrawChart(CFenShiWnd& chart) : CIntradayDrawChart(chart, 1, kFenShiDrawingFolder), m_chart(chart) {}

// Zero without a series; the readers of the first and last point check this before touching the
// list.
int CFenShiDrawChart::PointCount() const { return m_chart.HasSeries() ? int(m_chart.m_points.size()) : 0; }

CRect CFenShiDrawChart::GetPlotRect(int nPane) const
{
    const int top = m_chart.GetPanePlotTop(nPane);
    return CRect(kAxisColumn, top, m_chart.m_nWidth - kAxisColumn, top + m_chart.m_panes[nPane].nHeight - 19);
}

// One step past the last point: with 10 points and a step of 2 this is the axis column plus 20,
// while GetLastPositionX gives plus 18.
int CFenShiDrawChart::GetLastX() const { return int(PointCount() * m_chart.m_dMinuteStep + kAxisColumn); }

int CFenShiDrawChart::GetFirstPositionX() const { return kAxisColumn; }

int CFenShiDrawChart::GetLastPositionX() const
{
    return int(std::max(0, PointCount() - 1) * m_chart.m_dMinuteStep + kAxisColumn);
}

bool CFenShiDrawChart::HasPositions() const { return PointCount() > 0; }

int CFenShiDrawChart::ColumnOf(int index) const { return int(index * m_chart.m_dMinuteStep + kAxisColumn); }

int CFenShiDrawChart::IndexAtX(int x) const
{
    const double step = m_chart.m_dMinuteStep;
    // Written this way round so that a NaN step is refused as well as zero and negative ones.
    if (!(step > 0)) return 0;
    // The last point whose column is at or left of x, so that the column of
    // a point snaps to that point itself (the columns are truncated, and a
    // plain quotient would fall one point short of them).
    int c = int(std::clamp(std::floor((x - kAxisColumn) / step), -1e7, 1e7));
    while (ColumnOf(c + 1) <= x) ++c;
    // With a step of 1.5, point 1 sits at axis + 1. For that x the quotient floors to 0, and the
    // loop moves on to 1 because point 2 is at axis + 3. The result is not limited to existing
    // points.
    return c;
}

int CFenShiDrawChart::SnapX(int x) const
{
    if (!(m_chart.m_dMinuteStep > 0)) return kAxisColumn;
    return ColumnOf(IndexAtX(x));
}

tagDrawAnchor CFenShiDrawChart::AnchorAt(int x, int y, int nPane) const
{
    tagDrawAnchor a;
    if (!HasPositions() || m_chart.m_dMinuteStep == 0) return a;
    a.nTime = m_chart.m_points.front()->time;
    // Counted from the first point, so an x beyond the last point gives an offset that PointOf
    // refuses until enough points exist.
    a.dOffset = IndexAtX(x);
    a.fPrice = m_chart.YToPrice(double(y), nPane);
    return a;
}

bool CFenShiDrawChart::PointOf(const tagDrawAnchor& a, int nPane, int& x, int& y) const
{
    const int n = PointCount();
    // Must come before the cast below, since converting NaN or a huge double to an integer is
    // undefined.
    if (n <= 0 || !std::isfinite(a.dOffset) || std::fabs(a.dOffset) > kMaxAnchorOffset || !std::isfinite(a.fPrice))
        return false;
    int index = -1;
    for (int i = 0; i < n; ++i)
        if (m_chart.m_points[size_t(i)]->time == a.nTime) {
            index = i;
            break;
        }
    if (index < 0) return false;
    // The fraction is dropped: a match at index 2 with offset 3.9 gives point 5.
    const long long j = index + (long long)std::trunc(a.dOffset);
    if (j < 0 || j >= n) return false;
    const double py = m_chart.PriceToY(double(a.fPrice), nPane);
    // Checked before rounding to int; x and y are written only on success.
    if (!std::isfinite(py) || std::fabs(py) > kMaxAnchorPixel) return false;
    x = ColumnOf(int(j));
    y = SnapFloatToIntStrict(py);
    return true;
}

double CFenShiDrawChart::GetXStep() const { return m_chart.m_dMinuteStep; }

void CFenShiDrawChart::GetPointsInRange(int x1, int x2, int nKind, std::vector<CPoint>& list) const
{
    m_chart.GetPricePointsInRange(x1, x2, nKind, list);
}

bool CFenShiDrawChart::AnchorTime(const tagDrawAnchor& a, int64_t& t) const
{
    const int n = PointCount();
    if (n <= 0 || !std::isfinite(a.dOffset) || std::fabs(a.dOffset) > kMaxAnchorOffset) return false;
    for (int i = 0; i < n; ++i)
        if (m_chart.m_points[size_t(i)]->time == a.nTime) {
            // Same index rule as PointOf, without the price, so an anchor with a bad price still
            // has a time.
            const long long j = i + (long long)std::trunc(a.dOffset);
            if (j < 0 || j >= n) return false;
            t = m_chart.m_points[size_t(j)]->time;
            return true;
        }
    return false;
}

int64_t CFenShiDrawChart::ClampTimeToData(int64_t t) const
{
    const int n = PointCount();
    if (n <= 0) return t;
    const int64_t first = m_chart.m_points.front()->time, last = m_chart.m_points.back()->time;
    if (t <= first) return first;
    if (t >= last) return last;
    // Takes the first point at or after t, which needs points in ascending time: between points at
    // 100 and 105, 102 becomes 105.
    for (int i = 0; i < n; ++i)
        if (int64_t(m_chart.m_points[size_t(i)]->time) >= t) return m_chart.m_points[size_t(i)]->time;
    return last;
}

int CFenShiDrawChart::GetPeriodCode() const { return 16; }
