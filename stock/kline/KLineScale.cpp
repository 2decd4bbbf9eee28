// Coordinates and scales: bar index and x, value and y, point regions, each
// pane's value range with its rounding and the main pane's grid. Every
// division and logarithm here is guarded: panes below their minimum, flat
// ranges and zero or negative prices give finite results.
#include "kline/KLineWnd.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/GlobalConstants.h"
#include "core/UserUsageHabit.h"
#include "formula/FormulaRecord.h"
#include "marketdata/Dict.h"
#include "marketdata/MarketFormat.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

namespace {

// The logarithmic scale maps a price at or below 0 (a damaged bar) to the
// logarithm of this floor instead of -infinity or NaN.
constexpr double kLogFloor = 1e-10;

// The bound is inclusive. Callers pass fractional parts, so 0.01 means a hundredth of a whole
// unit.
bool Near(double v, double target) { return std::fabs(v - target) <= 0.01; }

// Whole units of 10^-d, rounded outward: down for a minimum, up for a
// maximum, with a tolerance of a hundredth of a unit.
double RoundOutward(double v, int d, bool up)
{
    // 12.345 with 2 digits is 1234.5 units: 12.34 as a minimum, 12.35 as a maximum. -1.234 is
    // -123.4 units and gives -1.24 and -1.23. The tolerance absorbs binary error: 1233.9999999
    // units count as 1234 in both directions.
    const double F = std::pow(10.0, d);
    const double s = v * F;
    // An overflowed or NaN product is handed back unrounded; ComputePaneRange filters such values
    // before it calls.
    if (!std::isfinite(s)) return v;
    const double t = std::trunc(s);
    const double f = s - t;
    double r;
    if (Near(f - 1, 0))
        r = t + 1;
    else if (Near(f + 1, 0))
        r = t - 1;
    else if (Near(f, 0))
        r = t;
    else if (f < 0)
        r = up ? t : t - 1;
    else
        r = up ? t + 1 : t;
    return r / F;
}

// These two matter when the indicator has no range of its own: its pane then scales to the bars'
// largest volume or amount.
bool IsVolumeName(const CString& name) { return name == u"VOL"; }
bool IsAmountName(const CString& name) { return name == u"AMOUNT"; }

} // namespace

// Truncates, but takes a value within 0.01 of the next whole number away from zero as that number:
// 2.995 gives 3, 2.5 gives 2 and -2.995 gives -3.
int SnapFloatToInt(float v)
{
    const double t = std::trunc(double(v));
    const double f = double(v) - t;
    if (Near(f - 1, 0)) return int(t) + 1;
    if (Near(f + 1, 0)) return int(t) - 1;
    return int(t);
}

// Two dates share a week if they are under 7 days apart and the later weekday is not the smaller
// one. A Friday and the Monday 3 days later pass the first test and fail the second. The order of
// the arguments does not matter.
bool IsSameWeek(const tagDateTimeParts& a, const tagDateTimeParts& b)
{
    if (std::abs(a.nYear - b.nYear) >= 2) return false;
    if (a.nYear == b.nYear) {
        const tagDateTimeParts& early = a.nDayOfYear <= b.nDayOfYear ? a : b;
        const tagDateTimeParts& late = a.nDayOfYear <= b.nDayOfYear ? b : a;
        return late.nDayOfYear - early.nDayOfYear < 7 && late.nWeekday >= early.nWeekday;
    }
    const tagDateTimeParts& early = a.nYear < b.nYear ? a : b;
    const tagDateTimeParts& late = a.nYear < b.nYear ? b : a;
    // Across a year's end just December and January can share a week, and 31 is December's length:
    // from 30 December to 2 January is 2 + 31 - 30 = 3 days.
    if (early.nMonth != 12 || late.nMonth != 1) return false;
    return late.nDay + 31 - early.nDay < 7 && late.nWeekday >= early.nWeekday;
}

// IndexToX and XToIndex both measure from this edge, so they stay inverse when the axis changes
// sides.
int CKLineWnd::GetLeftAxisWidth() const { return m_bAxisRight ? 0 : kAxisWidth; }

int CKLineWnd::GetPlotRight() const { return m_bAxisRight ? m_nWidth - kAxisWidth : m_nWidth; }

// With GetAxisRight, bounds the strip that HitTestRegion reports as region 0.
int CKLineWnd::GetAxisLeft() const { return m_bAxisRight ? m_nWidth - 60 : 0; }

int CKLineWnd::GetAxisRight() const { return m_bAxisRight ? m_nWidth : 60; }

// The number of bar slots that fit, at least 1 even in a window narrower than its axis. Refresh
// derives its request from it.
int CKLineWnd::GetBarSlotCount() const
{
    const int e = (!m_bAxisRight && m_bAxisLabelsOnSide) ? m_nAxisLabelWidth : 0;
    if (m_nWidth < e + kAxisWidth) return 1;
    const int pitch = std::max(1, GetBarPitch());
    // The last bar needs no gap after it, so one gap is added back. With 798 pixels free, a pitch
    // of 8 and a gap of 2, 800 / 8 gives 100 bars; without it there would be 99.
    return std::max(1, (m_nWidth - e - kAxisWidth + m_nBarGap) / pitch);
}

// The panes below the main one start one pixel under the top of their splitter.
int CKLineWnd::GetPaneTop(int pane) const { return pane == 0 ? 0 : m_panes[pane].nSplitterTop + 1; }

int CKLineWnd::GetPaneBottom(int pane) const { return GetPaneTop(pane) + m_panes[pane].nHeight; }

// The plot's top, bottom and height must change together. A main pane 200 high has its plot from
// 22 to 191, the bottom being exclusive, and 200 - 31 = 169 is that difference. For other panes
// the offsets are 13 and 5, together 18.
int CKLineWnd::GetPanePlotTop(int pane) const { return GetPaneTop(pane) + (pane == 0 ? 22 : 13); }

int CKLineWnd::GetPanePlotBottom(int pane) const
{
    return GetPaneTop(pane) + m_panes[pane].nHeight - (pane == 0 ? 10 : 6) + 1;
}

int CKLineWnd::GetPanePlotHeight(int pane) const { return m_panes[pane].nHeight - (pane == 0 ? 31 : 18); }

// Gives the left edge of the bar's slot. The index counts in the buffer, not from the window, so a
// bar before the window gets an x left of the plot.
int CKLineWnd::IndexToX(int index) const
{
    return GetLeftAxisWidth() + GetBarPitch() * (index - m_bars.nWindowStart);
}

// The result is a buffer index and is not checked against the window. With a pitch of 8, an x 5
// pixels left of the plot still gives the first visible bar.
int CKLineWnd::XToIndex(int x) const
{
    // Integer division truncates towards zero, also left of the plot.
    return (x - GetLeftAxisWidth()) / std::max(1, GetBarPitch()) + m_bars.nWindowStart;
}

// The position counts from the window's first bar. Null is returned outside the window and also
// where the window would reach past the buffer.
const tagKLineBar* CKLineWnd::VisibleBar(int position) const
{
    if (!HasBars() || position < 0 || position >= m_bars.nWindowCount) return nullptr;
    const size_t i = size_t(m_bars.nWindowStart + position);
    return i < m_bars.buffer.size() ? &m_bars.buffer[i] : nullptr;
}

// The open that counts as 0 percent. An overlay index that does not exist, such as -1, means the
// chart's own first visible bar.
double CKLineWnd::BaseOpenFor(int overlay) const
{
    const tagKLineBar* first = VisibleBar(0);
    if (!first) return 0;
    if (overlay < 0 || size_t(overlay) >= m_overlays.size()) return first->open;
    const tagKLineBarSet& o = m_overlays[size_t(overlay)]->bars;
    if (o.nWindowCount <= 0) return 0;
    int k = o.nWindowStart;
    const int end = o.nWindowStart + o.nWindowCount;
    // Both series run forward in time, so k does not go back. With chart times 10, 20, 30 and
    // overlay times 20, 30, the first common time is 20 and that overlay bar's open is the base.
    // Without a match the search ends on the overlay's last bar or with the chart's last.
    for (int m = 0; m < m_bars.nWindowCount; ++m) {
        const uint32_t t = m_bars.buffer[size_t(m_bars.nWindowStart + m)].time;
        while (k < end - 1 && CompareBarTimes(o.buffer[size_t(k)].time, t) < 0) ++k;
        if (CompareBarTimes(o.buffer[size_t(k)].time, t) == 0 || k == end - 1) break;
    }
    return o.buffer[size_t(k)].open;
}

// Turns a price into the unit the main pane's range is kept in: the price itself, percent from the
// base open, or the base 10 logarithm. With a base of 10, a price of 10.5 becomes 5 percent.
// YToPrice undoes it for the chart's own series.
double CKLineWnd::PriceToScale(float value, BOOL bRaw, int overlay) const
{
    if (bRaw) return value;
    switch (CoordinateType) {
    case 0: return value;
    case 1: {
        const float base = float(BaseOpenFor(overlay));
        if (!(base != 0) || !std::isfinite(base)) return 0; // no base: no change
        return double((value / base - 1.0f) * 100.0f);
    }
    case 2: return std::log10(std::max(double(value), kLogFloor));
    default: return 0;
    }
}

// The other panes turn over just when both settings are on.
bool CKLineWnd::IsPaneReversed(int pane) const
{
    return pane == 0 ? CoordinateReverse != 0 : (CoordinateReverse != 0 && FuTuCoordinateReverse != 0);
}

// The range's ends land on the first and last pixel rows of the plot, hence the 1 taken off the
// exclusive bottom. Values outside the range are not clamped and give a y outside the plot.
double CKLineWnd::ScaleToY(float scaled, int pane) const
{
    const tagKLinePane& p = m_panes[pane];
    const double PT = GetPanePlotTop(pane);
    const double PB = GetPanePlotBottom(pane) - 1;
    const double H = PB - PT;
    const double r = p.dMax - p.dMin;
    const bool rev = IsPaneReversed(pane);
    // A flat range would divide by zero, so every value is put on the minimum's edge.
    if (std::fabs(r) < 1e-8 || !std::isfinite(r)) return rev ? PT : PB;
    const double k = (double(scaled) - p.dMin) / r;
    return rev ? PT + H * k : PB - H * k;
}

// The inverse of ScaleToY. The result is in the pane's scale unit, so in the main pane it can be a
// percentage or a logarithm.
float CKLineWnd::ScaleToPrice(double y, int pane) const
{
    const tagKLinePane& p = m_panes[pane];
    const double PT = GetPanePlotTop(pane);
    const double PB = GetPanePlotBottom(pane) - 1;
    const double H = PB - PT;
    if (H <= 0) return float(p.dMin); // a pane below its minimum height
    const double r = p.dMax - p.dMin;
    return float((IsPaneReversed(pane) ? (y - PT) : (PB - y)) / H * r + p.dMin);
}

// Other panes hold plain values and need no conversion. In percent mode the base is the chart's
// own first open, not an overlay's: 5 percent over an open of 10 gives 10.5.
float CKLineWnd::YToPrice(double y, int pane) const
{
    const float s = ScaleToPrice(y, pane);
    if (pane != 0) return s;
    switch (CoordinateType) {
    case 0: return s;
    case 1: {
        const tagKLineBar* first = VisibleBar(0);
        return first ? (s / 100.0f + 1.0f) * first->open : 0.0f;
    }
    case 2: return float(std::pow(10.0, double(s)));
    default: return 0;
    }
}

// Region 0 is the axis strip, 1 the top 13 rows of the pane, 3 the plot from row 22 down, and 2
// the rows between and below. On FALSE the region is untouched, but pane may already have been
// changed.
BOOL CKLineWnd::HitTestRegion(int x, int y, int& pane, int& region) const
{
    if (x < 0 || x >= m_nWidth) return FALSE;
    pane = -1;
    for (int i = 0; i < kPaneCount; ++i) {
        if (!m_panes[i].nVisible) continue;
        const int T0 = GetPaneTop(i);
        if (y >= T0 && y < T0 + m_panes[i].nHeight) {
            pane = i;
            break;
        }
    }
    if (pane < 0) return FALSE;
    // Tested before the plot, so a point in the axis strip counts as axis whatever its row.
    if (x >= GetAxisLeft() && x < GetAxisRight()) {
        region = 0;
        return TRUE;
    }
    if (x < GetLeftAxisWidth() || x >= GetPlotRight()) return FALSE;
    const int T0 = GetPaneTop(pane);
    if (y < T0 + 13)
        region = 1;
    else if (y >= T0 + 22 && y < GetPanePlotBottom(pane))
        region = 3;
    else
        region = 2;
    return TRUE;
}

int CKLineWnd::GetIndicatorDigits(int pane, BOOL bAxis) const
{
    if (pane == 0) return CoordinateType == 1 ? 2 : m_nDigits;
    if (pane < 1 || pane >= kPaneCount) return m_nDigits;
    const tagIndicatorScaleInfo* info = FindIndicatorScaleInfo(m_subIndicators[size_t(pane - 1)]->strName.GetString());
    if (!info) return m_nDigits;
    const int f = bAxis ? info->axisFormat : info->valueFormat;
    // In the format fields -2 and -3 mean no decimals and -1 the code's own digits.
    // ComputePaneRange applies the same rule when it rounds.
    if (f == -2 || f == -3) return 0;
    if (f == -1) return m_nDigits;
    return f;
}

// Yearly bars match by year and monthly ones by year and month, so bars of two codes stamped on
// different days still pair up. Other periods need equal times. A time of 0 counts as year 0.
int CKLineWnd::CompareBarTimes(uint32_t a, uint32_t b) const
{
    auto cmp = [](int64_t x, int64_t y) { return x < y ? -1 : x > y ? 1 : 0; };
    auto year = [](uint32_t t) { return t == 0 ? 0 : GetYearWithOffset(t); };
    auto month = [](uint32_t t) { return t == 0 ? 0 : GetMonthWithOffset(t); };
    if (m_nPeriod == KP_YEAR) return cmp(year(a), year(b));
    if (m_nPeriod == KP_MONTH) {
        const int c = cmp(year(a), year(b));
        return c != 0 ? c : cmp(month(a), month(b));
    }
    return cmp(a, b);
}

COLORREF CKLineWnd::GetChangeColour(double value, double reference) const
{
    tagDictItem item;
    const int d = Source()->GetDictItem(m_nId, item) ? item.nDigits : 3;
    // A tenth of the last digit: with 2 digits the tolerance is 0.001, so a move of 0.01 is
    // coloured and rounding noise is not. A code without a dictionary entry uses 3 digits.
    const double tol = std::pow(10.0, -(d + 1));
    const CColorManager* cm = CColorManager::GetInstance();
    const int mode = CUserUsageHabit::GetInstance()->GetUpDownColorMode();
    if (value - reference > tol) return cm->GetUpColor(mode);
    if (reference - value > tol) return cm->GetDownColor(mode);
    return cm->GetColor(51);
}

// Writes straight into the layer's pixels, and just where the background colour still shows, so
// the line appears to run behind what is already drawn. x and y are in this window's coordinates,
// while the bits are the host's; o converts between them.
void CKLineWnd::DrawBackgroundHLine(int layer, int xFrom, int xTo, int y, COLORREF color, int style)
{
    if (!m_pScreen) return;
    const tagLayerBits bits = m_pScreen->GetLayerBits(layer);
    if (!bits.pBits) return;
    const CPoint o = m_pScreen->WndToHost(this, CPoint(0, 0));
    const int row = y + o.y;
    if (row < 0 || row >= bits.nHeight) return;
    CDC* dc = m_pPaintDC;
    if (dc) {
        CRect box;
        if (dc->GetClipBox(&box) != RGN_ERROR && !box.IsRectEmpty()) {
            xFrom = std::max(xFrom, int(box.left));
            xTo = std::min(xTo, int(box.right));
        }
    }
    auto toPixel = [](COLORREF c) {
        // COLORREF keeps red in the low byte, whereas the pixels want blue there and an opaque
        // alpha on top.
        return 0xFF000000u | uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | uint32_t(GetBValue(c));
    };
    // The alpha byte is masked off here and in the comparison, so a pixel matches by colour alone.
    const uint32_t background = toPixel(CConfig::GetInstance()->m_curColors[0]) & 0x00FFFFFFu;
    const uint32_t pixel = toPixel(color);
    uint32_t* line = static_cast<uint32_t*>(bits.pBits) + size_t(row) * size_t(bits.nWidth);
    auto walk = [&](int from, int to) {
        // Starting no lower than -o.x keeps x + o.x from going negative, and the loop's condition
        // stops at the layer's right edge.
        for (int x = std::max(from, -o.x); x < to && x + o.x < bits.nWidth; ++x) {
            // Dashes of 3 pixels on and 3 off, counted from x and not from the span's start, so
            // pieces painted separately join up.
            if (style == 2 && x % 6 >= 3) continue;
            uint32_t& px = line[x + o.x];
            if ((px & 0x00FFFFFFu) == background) px = pixel;
        }
    };
    // Only the parts of the row this paint repaints: halves that the clip
    // does not reach are skipped (a cross-hair move repaints a few thin
    // rectangles of a wide picture).
    auto visit = [&](auto&& self, int from, int to) -> void {
        // Clamping to a piece can leave an empty or reversed span.
        if (from >= to) return;
        if (dc) {
            const CRect part(from, y, to, y + 1);
            if (!dc->RectVisible(&part)) return;
        }
        // Short enough to walk pixel by pixel: a span of 1000 is halved four times, down to 62 or
        // 63.
        if (!dc || to - from <= 64) {
            walk(from, to);
            return;
        }
        const int mid = from + (to - from) / 2;
        self(self, from, mid);
        self(self, mid, to);
    };
    // In a layer's paint, the row's pieces of the area being repainted
    // bound the search: the clip test then runs on a few short spans, not
    // down a binary split of the whole row at every line.
    if (dc) {
        const std::vector<CRect> pieces = m_pScreen->GetLayerPaintRects(layer);
        if (!pieces.empty()) {
            // The pieces are in host coordinates, as row is, so their sides are moved back by o.x
            // before use.
            for (const CRect& piece : pieces)
                if (piece.top <= row && row < piece.bottom)
                    visit(visit, std::max(xFrom, int(piece.left) - o.x), std::min(xTo, int(piece.right) - o.x));
            // If no piece covers the row, nothing is drawn.
            return;
        }
    }
    visit(visit, xFrom, xTo);
}

// Sets dMin and dMax, which ScaleToY and ScaleToPrice work from, and for the main pane the grid as
// well. A hidden pane keeps its old range.
void CKLineWnd::ComputePaneRange(int pane)
{
    if (pane < 0 || pane >= kPaneCount) return;
    tagKLinePane& p = m_panes[pane];
    if (!p.nVisible) return;
    double lo = 0, hi = 0;
    int d = m_nDigits;
    // Can just enlarge the range; infinities and NaN from a formula are ignored.
    auto widen = [&](double v) {
        if (!std::isfinite(v)) return;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
    };
    auto hasStickStyle = [](const tagChartIndicator& ind) {
        for (int i = 0; i < ind.result.lineCount; ++i) {
            const int s = ind.result.lines[i].style;
            // Lines of these styles bring the value 0 into the range.
            if (s == 1 || s == 4 || s == 6) return true;
        }
        return false;
    };
    if (pane == 0) {
        // The range is kept in scale units, so prices are converted before they are compared.
        lo = PriceToScale(m_bars.fLow, FALSE, -1);
        hi = PriceToScale(m_bars.fHigh, FALSE, -1);
        // With overlays on the chart, their extremes widen the range and the main indicators do
        // not.
        if (m_overlays.empty()) {
            for (const auto& ind : m_mainIndicators) {
                if (!ind->HasLines() || !ind->result.rangeFlag) continue;
                widen(PriceToScale(float(ind->result.rangeMin), FALSE, -1));
                widen(PriceToScale(float(ind->result.rangeMax), FALSE, -1));
                if (hasStickStyle(*ind)) widen(PriceToScale(0.0f, FALSE, -1));
            }
        } else {
            for (size_t k = 0; k < m_overlays.size(); ++k) {
                const tagKLineBarSet& o = m_overlays[k]->bars;
                if (o.nWindowCount <= 0) continue;
                // The index selects the overlay's own base, so in percent mode every series starts
                // from its own first open.
                widen(PriceToScale(o.fLow, FALSE, int(k)));
                widen(PriceToScale(o.fHigh, FALSE, int(k)));
            }
        }
        d = CoordinateType == 1 ? 2 : m_nDigits;
    } else {
        const tagChartIndicator& ind = *m_subIndicators[size_t(pane - 1)];
        const tagIndicatorScaleInfo* info = FindIndicatorScaleInfo(ind.strName.GetString());
        if (ind.HasLines() && ind.result.rangeFlag) {
            lo = ind.result.rangeMin;
            hi = ind.result.rangeMax;
            // The built-in level table goes before the formula's own levels. Just the first and
            // last are used, which relies on the levels being in order.
            if (info && info->levelCount > 0 && info->levels) {
                widen(info->levels[0]);
                widen(info->levels[info->levelCount - 1]);
            } else if (const CFormularContent* f = Source()->FindFormula(ind.strName)) {
                const float* lv = f->m_block.hLines;
                // A value below -1e20 ends the list, which holds at most 7 levels; if the first is
                // such a value there are none.
                if (lv[0] >= -1e20f) {
                    int last = 0;
                    while (last + 1 < 7 && lv[last + 1] >= -1e20f) ++last;
                    widen(lv[0]);
                    widen(lv[last]);
                }
            }
            if (hasStickStyle(ind)) widen(0);
        } else if (IsVolumeName(ind.strName)) {
            // lo stays at 0, so the sticks stand on the pane's bottom.
            hi = m_bars.fMaxVolume;
        } else if (IsAmountName(ind.strName)) {
            hi = m_bars.fMaxAmount;
        }
        if (info) {
            const int f = info->valueFormat;
            d = f == -1 ? m_nDigits : (f == -2 || f == -3) ? 0 : f;
        }
    }
    // A range that is not finite becomes flat at 0, which ScaleToY can handle.
    if (!std::isfinite(lo) || !std::isfinite(hi)) lo = hi = 0;
    d = std::clamp(d, 0, 10);
    p.dMin = RoundOutward(lo, d, false);
    p.dMax = RoundOutward(hi, d, true);
    if (pane == 0) {
        // One row for each 30 pixels of plot. A pane 211 high has 180 / 30 = 6 rows; a range from
        // 10 to 16 then gives a step of 1 and 7 lines, counting both ends.
        const int rows = (p.nHeight - 31) / 30;
        const double step = rows > 0 ? (p.dMax - p.dMin) / rows : 0;
        if (rows > 0 && step > 0 && std::isfinite(step)) {
            const float s = float(p.dMin / step);
            const double t = std::trunc(double(s));
            const double f = double(s) - t;
            // The first line is a whole multiple of the step, cut towards zero: with a step of 1 a
            // minimum of 10.5 starts at 10, and one of -2.5 at -2. The tolerance keeps a quotient
            // like 9.9999 from dropping to 9.
            const double first = Near(f - 1, 0) ? t + 1 : Near(f + 1, 0) ? t - 1 : t;
            p.dGridFirst = first * step;
            p.nGridRows = rows + 1;
            p.dGridStep = step;
        } else {
            // A pane too low for a grid row, or a flat range: no grid.
            p.dGridFirst = p.dMin;
            p.nGridRows = 0;
            p.dGridStep = 0;
        }
    }
    // Comes last so that the drawings are placed by the new range.
    if (m_pDrawMgr[pane]) m_pDrawMgr[pane]->RecalcPositions();
}
