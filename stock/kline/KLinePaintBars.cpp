// The price bars of the main pane: candles, open-high-low-close bars, tower
// bars and lines through one price, for the main product and an overlaid
// one; the arrows under marked bars, the high and low labels, the marks of a
// selected overlay and the bar points the drawing tools read.
#include "kline/KLinePaintUtil.h"
#include "kline/KLineWnd.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/ImageHelpers.h"
#include "core/UserUsageHabit.h"
#include "marketdata/MarketFormat.h"

#include <algorithm>

using klinepaint::CDcScope;

namespace {

// A filled block of a bar slot between two rows (bottom row included).
CRect SlotBlock(int x, int w, int y1, int y2) { return CRect(x, std::min(y1, y2), x + w, std::max(y1, y2) + 1); }

} // namespace

// Series -1 is the main product, 0 and up an index into m_overlays. Rounding in this one place
// puts bodies, wicks, labels and marks of the same price on the same row.
int CKLineWnd::BarY(float value, int series) const
{
    return SnapFloatToInt(float(ScaleToY(float(PriceToScale(value, FALSE, series)), 0)));
}

int CKLineWnd::PriceY(float price) const { return BarY(price, -1); }

// Draws the main product for a negative series and otherwise the overlay of that index. The main
// bars come from m_bars; an overlay's bars come from set and are placed in the slot of the main
// bar with the same time.
void CKLineWnd::DrawBars(CDC* pDC, const tagKLineBarSet& set, int series)
{
    if (!m_bData || !m_panes[0].nVisible || !HasBars() || set.nWindowCount <= 0) return;
    const CConfig* cfg = CConfig::GetInstance();
    const CColorManager* cm = CColorManager::GetInstance();
    const int mode = CUserUsageHabit::GetInstance()->GetUpDownColorMode();
    const bool main = series < 0;
    // Overlay 0 takes colour slot 12, overlay 1 slot 13, and those beyond the table share its last
    // slot. The same colour then serves for rising, falling and flat.
    const COLORREF own = main ? 0 : cfg->m_curColors[std::clamp(12 + series, 0, kColorSetSlots - 1)];
    const COLORREF up = main ? cm->GetUpColor(mode) : own;
    const COLORREF down = main ? cm->GetDownColor(mode) : own;
    const COLORREF flat = main ? cfg->m_curColors[36] : own;
    const COLORREF lineColour = main ? cm->GetColor(70) : own;
    const bool solidRise = cfg->IsRisingCandleSolid();
    const bool hollowFall = cfg->IsFallingCandleHollow();

    CDcScope scope(pDC);
    CPen upPen(PS_SOLID, 1, up), downPen(PS_SOLID, 1, down), flatPen(PS_SOLID, 1, flat), linePen(PS_SOLID, 1, lineColour);
    scope.Pen(&upPen);
    // Rectangle fills with the selected brush; the null brush is what keeps hollow candles hollow.
    scope.NullBrush();

    const int w = m_nBarWidth, half = m_nBarWidth / 2;
    const int first = m_bars.nWindowStart, count = m_bars.nWindowCount;
    const int end = first + count;
    const int mark = m_panes[0].nPaintMark;
    // A mark of 1 or more skips that many leading bars, so a partial paint redraws just the rest
    // of the window.
    const int start = first + (mark >= 1 ? mark : 0);
    // The main product uses slot 0 and overlay k slot k + 1. The list is grown before the
    // reference is taken, since growing it could move the elements.
    const size_t stateSlot = size_t(series + 1);
    if (m_towerStates.size() <= stateSlot) m_towerStates.resize(stateSlot + 1);
    tagTowerState& saved = m_towerStates[stateSlot];
    tagTowerState tower;
    bool towerFirst = true;
    // A tower bar depends on the bars before it, so a partial paint takes up the saved state.
    // Without one, the bar at start is treated as the first.
    if (KlineType == 2 && mark >= 1 && saved.bSaved) {
        tower = saved;
        towerFirst = false;
    }
    std::vector<POINT> line;
    CPen* current = &upPen;
    auto pen = [&](CPen* p) {
        // Starts in step with the pen selected above, so a run of bars in one colour causes no
        // further selects.
        if (p != current) pDC->SelectObject(p);
        current = p;
    };
    auto vline = [&](int x, int y1, int y2) {
        pDC->MoveTo(x, y1);
        pDC->LineTo(x, y2);
    };
    // Two-coloured tower bar p -> k -> q; the block named by f loses the
    // row where they meet (f 1: the up block, 0: the down block).
    auto towerPair = [&](int x, double p, double k, double q, bool upFirst, int f) {
        const int yk = BarY(float(k), series);
        CRect a = SlotBlock(x, w, BarY(float(p), series), yk);
        CRect b = SlotBlock(x, w, yk, BarY(float(q), series));
        CRect& upBlock = upFirst ? a : b;
        CRect& downBlock = upFirst ? b : a;
        CRect& shorten = f == 1 ? upBlock : downBlock;
        // SlotBlock includes both end rows, so both blocks hold row yk. With p, k, q on rows 20,
        // 40, 60 and the up block first, f 0 gives up 20 to 40 and down 41 to 60; f 1 gives up 20
        // to 39 and down 40 to 60. The top test finds out which side of the block touches yk,
        // which also covers a reversed axis.
        if (shorten.top == yk)
            shorten.top += 1;
        else
            shorten.bottom -= 1;
        pDC->FillSolidRect(&upBlock, up);
        pDC->FillSolidRect(&downBlock, down);
    };

    // The overlay position moves forward through the whole loop and is not reset, so both series
    // must be in ascending time order.
    int o = set.nWindowStart;
    const int oEnd = set.nWindowStart + set.nWindowCount;
    for (int i = start; i < end; ++i) {
        const tagKLineBar* bar = &m_bars.buffer[size_t(i)];
        if (!main) {
            const uint32_t t = bar->time;
            while (o < oEnd && CompareBarTimes(set.buffer[size_t(o)].time, t) < 0) ++o;
            if (o >= oEnd) break;
            // The overlay has no bar for this time: the slot stays empty and the overlay bar waits
            // for a later main bar.
            if (CompareBarTimes(set.buffer[size_t(o)].time, t) > 0) continue;
            bar = &set.buffer[size_t(o)];
        }
        const int x = IndexToX(i), c = x + half;
        // The close is included, so a wick still reaches it when it lies outside the bar's high
        // and low.
        const float top = std::max(bar->high, bar->close), bottom = std::min(bar->low, bar->close);
        switch (KlineType) {
        case 0: {
            const int yo = BarY(bar->open, series), yc = BarY(bar->close, series);
            const int yt = BarY(top, series), yb = BarY(bottom, series);
            // Prices are compared, not rows: a small rise whose open and close fall on one row
            // still gets the rising colour.
            if (bar->close > bar->open) {
                pen(&upPen);
                const CRect body = SlotBlock(x, w, yc, yo);
                if (solidRise)
                    pDC->FillSolidRect(&body, up);
                else
                    pDC->Rectangle(&body);
                // The wick is drawn in two parts around the body, otherwise it would show through
                // a hollow one.
                vline(c, yt, yc);
                vline(c, yo, yb);
            } else if (bar->close < bar->open) {
                pen(&downPen);
                const CRect body = SlotBlock(x, w, yo, yc);
                if (hollowFall)
                    pDC->Rectangle(&body);
                else
                    pDC->FillSolidRect(&body, down);
                vline(c, yt, yo);
                vline(c, yc, yb);
            } else {
                // Open equals close: a dash as wide as the slot takes the place of the body.
                pen(&flatPen);
                pDC->MoveTo(x, yc);
                pDC->LineTo(x + w, yc);
                vline(c, yt, yc);
                vline(c, yo, yb);
            }
            break;
        }
        case 1: {
            pen(bar->close > bar->open ? &upPen : bar->close < bar->open ? &downPen : &flatPen);
            const int yo = BarY(bar->open, series), yc = BarY(bar->close, series);
            vline(c, BarY(top, series), BarY(bottom, series));
            pDC->MoveTo(x, yo);
            // LineTo leaves out its end pixel. With a width of 5 at x 100 the middle is 102, the
            // open tick covers 100 and 101, and the close tick covers 102 and 103.
            pDC->LineTo(c, yo);
            pDC->MoveTo(c, yc);
            pDC->LineTo(x + w - 1, yc);
            break;
        }
        case 2: {
            // Saved before bar end - 2 is drawn, so the state is that after the bar before it. In
            // a window of 100 bars from 0 it is saved at bar 98 and fits a later partial paint
            // with mark 98.
            if (i == end - 2) {
                saved = tower;
                saved.bSaved = true;
            }
            const double op = bar->open, cl = bar->close;
            const int cf = cl < op ? 1 : 0;
            auto block = [&](double p, double q, bool rising) {
                pDC->FillSolidRect(SlotBlock(x, w, BarY(float(p), series), BarY(float(q), series)), rising ? up : down);
            };
            if (towerFirst) {
                // The first bar has no predecessor and runs from its open to its close; later
                // blocks start from the previous state instead of their own open.
                block(op, cl, cl >= op);
                tower.s = cl >= op ? 0 : 1;
                tower.A = op;
                tower.B = cl;
                tower.C = op;
                tower.F = cf;
                towerFirst = false;
                break;
            }
            const double A = tower.A, B = tower.B, C = tower.C;
            switch (tower.s) {
            case 0: {
                // Rising. The new block starts at the upper end X of the last one and turns only
                // when the close falls below the lower end m. After a block from 10 to 12, a close
                // of 11 draws 12 to 11 still as rising; a close of 9 draws 12 to 10 rising and 10
                // to 9 falling, and C keeps the turning price 10 for state 2.
                const double X = std::max(A, B), m = std::min(A, B);
                if (cl >= m) {
                    block(X, cl, true);
                    tower = {X, cl, op, 0, cf, false};
                } else {
                    towerPair(x, X, m, cl, true, 0);
                    tower = {X, cl, m, 2, 0, false};
                }
                break;
            }
            case 1: {
                // The mirror case, falling. After a block from 12 to 10, a close of 13 draws 10 to
                // 12 falling and 12 to 13 rising, with C = 12 for state 3.
                const double X = std::min(A, B), M = std::max(A, B);
                if (cl <= M) {
                    block(X, cl, false);
                    tower = {X, cl, op, 1, cf, false};
                } else {
                    towerPair(x, X, M, cl, false, 1);
                    tower = {X, cl, M, 3, 1, false};
                }
                break;
            }
            case 3: {
                // The last bar turned upward through C. A close above C confirms the rise and
                // returns to state 0; one below it makes another two-coloured bar and goes to
                // state 2 with C and F unchanged. For a close equal to C, F decides: 0 confirms, 1
                // turns.
                const double X = B;
                if ((tower.F == 0 && cl >= C) || (tower.F == 1 && cl > C)) {
                    block(X, cl, true);
                    tower = {B, cl, op, 0, cf, false};
                } else {
                    towerPair(x, X, C, cl, true, tower.F);
                    tower.A = B;
                    tower.B = cl;
                    tower.s = 2;
                }
                break;
            }
            default: { // 2
                // The last bar turned downward through C. With B = 9, C = 10 and F = 0, a close of
                // 8 draws 9 to 8 falling and goes to state 1, while a close of 11 draws 9 to 10
                // falling and 10 to 11 rising and goes to state 3. A close of exactly 10 also
                // takes the second way here, but confirms the fall when F is 1.
                const double X = B;
                if ((tower.F == 1 && cl <= C) || (tower.F == 0 && cl < C)) {
                    block(X, cl, false);
                    tower = {B, cl, op, 1, cf, false};
                } else {
                    towerPair(x, X, C, cl, false, tower.F);
                    tower.A = B;
                    tower.B = cl;
                    tower.s = 3;
                }
                break;
            }
            }
            break;
        }
        // The line types just gather a point per bar here; the line is drawn in one go after the
        // loop.
        case 3: line.push_back({c, BarY(bar->open, series)}); break;
        case 4: line.push_back({c, BarY(bar->close, series)}); break;
        case 5: line.push_back({c, BarY(top, series)}); break;
        case 6: line.push_back({c, BarY(bottom, series)}); break;
        default: break;
        }
    }
    // A polyline needs two points. A single bar shows as the one pixel set below.
    if (line.size() >= 2) {
        pen(&linePen);
        pDC->Polyline(line.data(), int(line.size()));
    }
    if (!line.empty()) pDC->SetPixel(line.back().x, line.back().y, lineColour); // the polyline leaves it out
}

void CKLineWnd::DrawBarMarkers(CDC* pDC)
{
    if (!m_bData || !m_panes[0].nVisible || !HasBars()) return;
    const int mode = CConfig::GetInstance()->GetBarMarkerMode();
    if (mode != 1 && mode != 2) return;
    std::vector<uint32_t> times;
    if (!Source()->GetMarkedBarTimes(m_nId, m_nPeriod, times) || times.empty()) return;
    CBitmap bmp;
    if (!LoadBitmapResource(bmp, mode == 1 ? 269 : 268)) return;
    CDC mem;
    mem.CreateCompatibleDC(pDC);
    CBitmap* old = mem.SelectObject(&bmp);
    // The binary search below needs the times in ascending order. A bar is marked when its time is
    // found exactly.
    std::sort(times.begin(), times.end());
    const int bottom = GetPanePlotBottom(0);
    for (int i = m_bars.nWindowStart; i < m_bars.nWindowStart + m_bars.nWindowCount; ++i)
        if (std::binary_search(times.begin(), times.end(), m_bars.buffer[size_t(i)].time))
            pDC->BitBlt(IndexToX(i), bottom, 16, 13, &mem, 0, 0, SRCCOPY);
    // The bitmap has to be out of the memory context before it is destroyed at the end of the
    // method.
    mem.SelectObject(old);
}

// Finds the highest high and lowest low of the window and places a label at each. Returns false,
// with the outputs untouched, when there is nothing to show. Painting and CollectHighLowLabelRects
// both use it, so the two work with the same rectangles.
bool CKLineWnd::HighLowLabelRects(CDC* pDC, CRect& high, CRect& low, CString& highText, CString& lowText) const
{
    if (!m_bData || !m_panes[0].nVisible || !HasBars()) return false;
    const int first = m_bars.nWindowStart, end = first + m_bars.nWindowCount;
    int h = first, l = first;
    for (int i = first + 1; i < end; ++i) {
        // The strict comparison keeps the leftmost bar when several share the extreme.
        if (m_bars.buffer[size_t(i)].high > m_bars.buffer[size_t(h)].high) h = i;
        if (m_bars.buffer[size_t(i)].low < m_bars.buffer[size_t(l)].low) l = i;
    }
    const float hv = m_bars.buffer[size_t(h)].high, lv = m_bars.buffer[size_t(l)].low;
    FormatFloatPrice(highText, m_nDigits, hv, false);
    FormatFloatPrice(lowText, m_nDigits, lv, false);
    const int R = GetPlotRight();
    auto place = [&](int index, float v, const CString& text, bool above) {
        const int x = IndexToX(index), y = PriceY(v);
        const int tw = TextSize(0, text).cx;
        // A label for row 50 covers rows 41 to 49 when above and 50 to 58 when below. Near the
        // right edge it is moved left to end at the plot's limit.
        CRect rc(x, above ? y - 9 : y, x + tw, above ? y : y + 9);
        if (rc.right > R) rc.OffsetRect(R - rc.right, 0);
        return rc;
    };
    // On a reversed axis high prices are at the bottom, so the labels change sides to stay outside
    // the bars.
    high = place(h, hv, highText, !CoordinateReverse);
    low = place(l, lv, lowText, CoordinateReverse != 0);
    return true;
}

void CKLineWnd::DrawHighLowLabels(CDC* pDC)
{
    CDcScope scope(pDC);
    scope.Font(ConfigFont(0));
    CRect high, low;
    CString ht, lt;
    if (!HighLowLabelRects(pDC, high, low, ht, lt)) return;
    pDC->SetTextColor(CColorManager::GetInstance()->GetColor(51));
    const UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_RIGHT | DT_NOCLIP;
    // The text may stand out of its 9 rows: what reaches the repainted area.
    CRect h = high, l = low;
    h.InflateRect(0, 6);
    l.InflateRect(0, 6);
    if (pDC->RectVisible(&h)) pDC->DrawText(ht, &high, fmt);
    if (pDC->RectVisible(&l)) pDC->DrawText(lt, &low, fmt);
}

// Adds the label rectangles without painting, using a measuring context with the same font as
// DrawHighLowLabels. Appends to the list, and adds nothing when there are no labels.
void CKLineWnd::CollectHighLowLabelRects(std::vector<CRect>& list)
{
    CDC& dc = klinepaint::MeasureDC();
    CDcScope scope(&dc);
    scope.Font(ConfigFont(0));
    CRect high, low;
    CString ht, lt;
    if (!HighLowLabelRects(&dc, high, low, ht, lt)) return;
    list.push_back(high);
    list.push_back(low);
}

void CKLineWnd::DrawOverlaySelectionMarks(CDC* pDC)
{
    if (!m_bData || !m_pSelectedOverlay || !m_panes[0].nVisible || !HasBars()) return;
    const int k = OverlayIndex(m_pSelectedOverlay);
    const tagKLineBarSet& set = m_pSelectedOverlay->bars;
    if (k < 0 || set.nWindowCount <= 0) return;
    // Rounded up so that at most ten marks appear: 95 bars give a step of 10 and marks at 0, 10,
    // up to 90. Below ten bars the step is 1.
    const int n = (m_bars.nWindowCount + 9) / 10;
    const COLORREF colour = CColorManager::GetInstance()->GetColor(51);
    int o = set.nWindowStart;
    const int oEnd = set.nWindowStart + set.nWindowCount;
    for (int m = 0; m < m_bars.nWindowCount; ++m) {
        const int i = m_bars.nWindowStart + m;
        const uint32_t t = m_bars.buffer[size_t(i)].time;
        while (o < oEnd && CompareBarTimes(set.buffer[size_t(o)].time, t) < 0) ++o;
        if (o >= oEnd) break;
        // A sampled slot for which the overlay has no bar gets no mark; it is not moved to a
        // neighbour.
        if (CompareBarTimes(set.buffer[size_t(o)].time, t) != 0 || m % n != 0) continue;
        const int c = IndexToX(i) + m_nBarWidth / 2, y = BarY(set.buffer[size_t(o)].close, k);
        pDC->FillSolidRect(CRect(c - 2, y - 2, c + 2, y + 2), colour);
    }
}

// Appends a point for each bar from the one at x1 up to, but not including, the one at x2. If
// either lies outside the window, or x2's bar is not to the right of x1's, nothing is added.
void CKLineWnd::GetBarPointsInRange(int x1, int x2, int kind, std::vector<CPoint>& list) const
{
    if (!m_bData || !m_panes[0].nVisible || !HasBars()) return;
    const int first = m_bars.nWindowStart, last = first + m_bars.nWindowCount - 1;
    const int i1 = XToIndex(x1), i2 = XToIndex(x2);
    if (i1 < first || i1 > last || i2 < first || i2 > last) return;
    for (int i = i1; i < i2; ++i) {
        const tagKLineBar& b = m_bars.buffer[size_t(i)];
        // Kinds 1, 2 and 3 pick close, high and low; another kind yields the row of price 0.
        const float v = kind == 1 ? b.close : kind == 2 ? b.high : kind == 3 ? b.low : 0.0f;
        list.emplace_back(IndexToX(i) + m_nBarWidth / 2, PriceY(v));
    }
}

// Compares addresses and does not read through o. The -1 for an unknown overlay would mean the
// main product to BarY, so it must be tested before being used as a series.
int CKLineWnd::OverlayIndex(const tagOverlaySeries* o) const
{
    for (size_t k = 0; k < m_overlays.size(); ++k)
        if (m_overlays[k].get() == o) return int(k);
    return -1;
}
