// The indicator curves of every pane: the frame of the current sub-pane, the
// volume bars of "VOL" and "AMOUNT", and each output line by its draw style
// and, for plain lines, by the kind of its series; the marks of the selected
// indicator; anti-aliased thin curves straight into the layer's pixels.
#include "kline/KLineGraphics.h"
#include "kline/KLinePaintUtil.h"
#include "kline/KLineWnd.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/ImageHelpers.h"
#include "core/UserUsageHabit.h"
#include "marketdata/Dict.h"
#include "widgets/VirtualScreen.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using klinepaint::CDcScope;

namespace {

// Shifts a window position by the canvas origin and returns null outside the canvas. Rows are
// taken as nWidth pixels of 32 bits without padding, top row first: with an origin of (100, 50)
// and a width of 800, window point (5, 2) is pixel 52 * 800 + 105 = 41705.
uint32_t* CanvasPixel(const tagPixelCanvas& c, int x, int y)
{
    const int px = x + c.nOriginX, py = y + c.nOriginY;
    if (px < 0 || py < 0 || px >= c.nWidth || py >= c.nHeight) return nullptr;
    return static_cast<uint32_t*>(c.pBits) + size_t(py) * size_t(c.nWidth) + size_t(px);
}

// A COLORREF holds red in its lowest byte and the canvas holds blue there, so the channels are put
// in reverse order: RGB(255, 0, 0) is stored as 0xFFFF0000, fully opaque.
void PutPixel(const tagPixelCanvas& c, int x, int y, COLORREF colour)
{
    if (uint32_t* p = CanvasPixel(c, x, y))
        *p = 0xFF000000u | uint32_t(GetRValue(colour)) << 16 | uint32_t(GetGValue(colour)) << 8 | GetBValue(colour);
}

// old * keep + colour * (1 - keep), per channel, each part truncated.
void BlendPixel(const tagPixelCanvas& c, int x, int y, COLORREF colour, float keep)
{
    uint32_t* p = CanvasPixel(c, x, y);
    if (!p) return;
    // The old pixel is read once, before the write, since all three channels are mixed from it.
    const uint32_t old = *p;
    auto mix = [&](int shift, int channel) {
        const int o = int((old >> shift) & 0xFF);
        // With an old value of 200, a colour of 100 and a keep of 0.25 the result is 50 + 75 =
        // 125. A keep of 0 gives the colour, 1 leaves the old value.
        return uint32_t(int(float(o) * keep) + int(float(channel) * (1.0f - keep))) & 0xFF;
    };
    *p = 0xFF000000u | mix(16, GetRValue(colour)) << 16 | mix(8, GetGValue(colour)) << 8 | mix(0, GetBValue(colour));
}

// For these DrawIndicator paints the bars itself from m_bars, and skips a volstick line that would
// paint them again.
bool IsVolumeIndicator(const CString& name) { return name == u"VOL" || name == u"AMOUNT"; }

} // namespace

// Inside tests the clip first and CanvasPixel then tests the canvas bounds. Both are needed,
// because a direct write to memory does not pass through the DC's clipping.
void CTGraphics::Put(const tagPixelCanvas& c, int x, int y, COLORREF colour) const
{
    if (Inside(x, y)) PutPixel(c, x, y, colour);
}

void CTGraphics::Blend(const tagPixelCanvas& c, int x, int y, COLORREF colour, float keep) const
{
    if (Inside(x, y)) BlendPixel(c, x, y, colour, keep);
}

// Steps along the longer axis one pixel at a time and shares the colour between the two pixels
// that the exact line passes between. The start is set in full colour first. A line of no length
// skips both branches and sets just its one pixel.
void CTGraphics::DrawAntialiasedLine(const tagPixelCanvas& canvas, int x1, int y1, int x2, int y2,
                                     COLORREF colour) const
{
    if (!canvas.pBits) return;
    Put(canvas, x1, y1, colour);
    const int dx = x2 - x1, dy = y2 - y1;
    int ex = x2, ey = y2;
    if (std::abs(dx) > std::abs(dy)) {
        int xa = x1, ya = y1, xb = x2, yb = y2;
        // The loop runs towards larger x, so a line going left has its ends exchanged. The branch
        // is taken only when dx is not 0, so the slope never divides by zero.
        if (dx < 0) {
            std::swap(xa, xb);
            std::swap(ya, yb);
        }
        const float slope = float(yb - ya) / float(xb - xa);
        int from = xa + 1;
        const int leftEdge = -canvas.nOriginX;
        // Columns left of the canvas are skipped rather than walked through, and y is then worked
        // out for the new first column so that the line keeps its place.
        if (from < leftEdge) from = leftEdge;
        const int to = std::min(xb, canvas.nWidth - canvas.nOriginX);
        float y = float(ya) + slope * float(from - xa);
        for (int x = from; x < to; ++x, y += slope) {
            // At y = 10.25 row 10 keeps a quarter of what was there and takes three quarters of
            // the colour, and row 11 the reverse.
            const int t = int(y);
            const float f = y - float(t);
            Blend(canvas, x, t, colour, f);
            Blend(canvas, x, t + 1, colour, 1.0f - f);
        }
        // When the right edge of the canvas cuts the line, this column lies just past the last one
        // and CanvasPixel drops the closing pixel.
        ex = to;
        ey = yb;
    } else if (dy != 0) {
        // The same walk with the axes exchanged. An exact diagonal comes here too, as the first
        // branch wants dx strictly larger.
        int xa = x1, ya = y1, xb = x2, yb = y2;
        if (dy < 0) {
            std::swap(xa, xb);
            std::swap(ya, yb);
        }
        const float slope = float(xb - xa) / float(yb - ya);
        int from = ya + 1;
        const int topEdge = -canvas.nOriginY;
        if (from < topEdge) from = topEdge;
        const int to = std::min(yb, canvas.nHeight - canvas.nOriginY);
        float x = float(xa) + slope * float(from - ya);
        for (int y = from; y < to; ++y, x += slope) {
            const int t = int(x);
            const float f = x - float(t);
            Blend(canvas, t, y, colour, f);
            Blend(canvas, t + 1, y, colour, 1.0f - f);
        }
        ex = xb;
        ey = to;
    }
    Put(canvas, ex, ey, colour);
}

// Tells which lines count when curves are matched to title items: those with a draw style, and
// plain ones of kind 0. Plain lines of other kinds have no place in that count.
bool CKLineWnd::IsCurveTypeLine(const tagIndicatorLine& line)
{
    return line.style != 0 || line.series.kind == 0;
}

// Curve k belongs to title item k + 1, as item 0 is not a curve's: the third curve, k = 2, reads
// item 3. Without a list, or with too short a one, the curve is shown.
bool CKLineWnd::IsCurveLineShown(const std::vector<tagPaneTitleItem>* items, int k) const
{
    if (!items || items->size() <= size_t(k + 1)) return true;
    return (*items)[size_t(k + 1)].bToggled != 0;
}

// Paints one indicator into its pane, back to front: the frame, the volume bars from the bar data,
// then the output lines in order. The position matters only in pane 0, where it picks the
// indicator's title items.
void CKLineWnd::DrawIndicator(CDC* pDC, tagChartIndicator* ind, int pane, int position)
{
    if (!m_pScreen || !ind || pane < 0 || pane >= kPaneCount || !m_panes[pane].nVisible || !HasBars()) return;
    const CConfig* cfg = CConfig::GetInstance();
    const CColorManager* cm = CColorManager::GetInstance();
    const int mode = CUserUsageHabit::GetInstance()->GetUpDownColorMode();
    const COLORREF rise = cm->GetUpColor(mode), fall = cm->GetDownColor(mode);
    CDcScope scope(pDC);
    // Without a brush Rectangle paints an outline only, so the frame does not cover the pane and
    // the bars of rising prices stay hollow.
    scope.NullBrush();
    const tagKLinePane& p = m_panes[pane];
    const int T = GetPaneTop(pane);
    if (pane == m_nCurrentSubPane && m_panes[2].nVisible) {
        CPen frame(PS_SOLID, 1, cfg->m_curColors[4]);
        scope.Pen(&frame);
        pDC->Rectangle(0, T, m_nWidth, T + p.nHeight);
    }
    const bool raw = pane != 0;
    // Turns a value into a pixel row. DrawIndicatorSelectionMarks repeats this conversion, and the
    // two must stay alike for the marks to sit on the curves.
    auto yp = [&](double v) { return SnapFloatToInt(float(ScaleToY(float(PriceToScale(float(v), raw, -1)), pane))); };
    const int w = m_nBarWidth, half = m_nBarWidth / 2;
    const int first = m_bars.nWindowStart, end = first + m_bars.nWindowCount;
    // A mark of 1 or more limits the repaint to the bars from that offset on: a window starting at
    // 100 with a mark of 40 begins at bar 140. Otherwise the whole window is painted.
    const int s = first + (p.nPaintMark >= 1 ? p.nPaintMark : 0);
    const int y0 = yp(0);
    CPen risePen(PS_SOLID, 1, rise), flatPen(PS_SOLID, 1, cm->GetColor(174));
    // Paints a bar whose price rose or stood still and returns true. For a falling one it paints
    // nothing and returns false, because the two callers fill it with different colours. It leaves
    // its own pen selected.
    auto volumeBar = [&](int i, int yTop, int yBottom) {
        const tagKLineBar& bar = m_bars.buffer[size_t(i)];
        const CRect rc(IndexToX(i), std::min(yTop, yBottom), IndexToX(i) + w, std::max(yTop, yBottom) + 1);
        if (bar.close > bar.open) {
            pDC->SelectObject(&risePen);
            pDC->Rectangle(&rc);
        } else if (bar.close < bar.open) {
            return false;
        } else {
            pDC->SelectObject(&flatPen);
            pDC->Rectangle(&rc);
        }
        return true;
    };
    const bool volume = IsVolumeIndicator(ind->strName);
    // These bars come from m_bars and not from the indicator's series, so they appear even when
    // the result holds no lines.
    if (volume) {
        scope.Pen(&risePen);
        const bool isVol = ind->strName == u"VOL";
        for (int i = s; i < end; ++i) {
            const tagKLineBar& bar = m_bars.buffer[size_t(i)];
            const int yv = yp(isVol ? bar.volume : bar.amount);
            if (!volumeBar(i, yv, y0)) {
                const CRect rc(IndexToX(i), std::min(yv, y0), IndexToX(i) + w, std::max(yv, y0) + 1);
                pDC->FillSolidRect(&rc, fall);
            }
        }
    }
    // Stays null when the position has no title items, and IsCurveLineShown then shows all curves.
    const std::vector<tagPaneTitleItem>* items = nullptr;
    if (pane == 0) {
        if (position >= 0 && size_t(position) < m_mainTitleItems.size()) items = &m_mainTitleItems[size_t(position)];
    } else {
        items = &p.titleItems;
    }
    // While m_bStripDrag is set the curves go through Polyline instead.
    const bool antiAlias = cfg->IsAntiAliasCurves() && !m_bStripDrag;
    int curve = -1;
    for (int li = 0; li < ind->result.lineCount; ++li) {
        tagIndicatorLine& line = ind->result.lines[li];
        const bool curveType = IsCurveTypeLine(line);
        // Counted before any line is skipped: a curve that is empty or switched off still holds
        // its title item, and the ones after it would otherwise read the wrong toggle.
        if (curveType) ++curve;
        // The series' end index is the last bar it holds.
        // A partial repaint starts a curve one bar earlier: the segment that
        // enters the repainted strip is drawn again, clipped to the strip.
        const int from = std::max(s > first ? s - 1 : s, line.series.b);
        // One past the last bar to draw, the least of four limits, so that v[i] stays within the
        // values. With a window end of 150, a series ending at 147 and 148 values it is 148.
        const int to = std::min({end, line.series.e + 1, line.capacity, int(line.values.size())});
        // Beyond this test there is at least one bar, which pts.back() below relies on.
        if (from >= to || from < 0) continue;
        if (curveType && !IsCurveLineShown(items, curve)) continue;
        const COLORREF colour = COLORREF(line.color);
        // "linedot" adds 100 to the thickness: a dotted pen one pixel wide.
        const bool dotted = line.thick >= 100;
        // A thickness of 102 gives a dotted pen of 1, 9 is held at 7 and 0 is raised to 1.
        const int thick = dotted ? 1 : std::clamp(int(line.thick), 1, 7);
        // This pen lives only for one pass of the loop and is deselected at its end. A continue
        // added at this level after this line would leave a destroyed pen selected.
        CPen pen(dotted ? PS_DOT : PS_SOLID, thick, colour);
        scope.Pen(&pen);
        const double* v = line.values.data();
        auto c = [&](int i) { return IndexToX(i) + half; };
        auto inRange = [&](int j) { return j >= from && j < to; };
        const ARRAY_BE& series = line.series;
        switch (line.style) {
        case 0:
            switch (series.kind) {
            case 0: {
                // Only an undotted line exactly one pixel thick, with at least two bars, is
                // smoothed; the rest use the pen.
                if (antiAlias && line.thick == 1 && to - from >= 2) {
                    const tagLayerBits bits = m_pScreen->GetLayerBits(0);
                    const CPoint o = m_pScreen->WndToHost(this, CPoint(0, 0));
                    const tagPixelCanvas canvas{bits.pBits, bits.nWidth, bits.nHeight, o.x, o.y};
                    CTGraphics g;
                    CRect box;
                    // The smoothed line bypasses the DC, so the clip is handed over by hand.
                    // Without it a partial repaint would blend the segment before the strip a
                    // second time and darken or thicken it.
                    if (pDC->GetClipBox(&box) != RGN_ERROR) g.SetClip(box.left, box.top, box.right, box.bottom);
                    for (int i = from; i + 1 < to; ++i) g.DrawAntialiasedLine(canvas, c(i), yp(v[i]), c(i + 1), yp(v[i + 1]), colour);
                    break;
                }
                std::vector<POINT> pts;
                pts.reserve(size_t(to - from));
                for (int i = from; i < to; ++i) pts.push_back({c(i), yp(v[i])});
                // A polyline leaves out its last point: the newest bar's value
                // is set on its own.
                if (pts.size() >= 2) pDC->Polyline(pts.data(), int(pts.size()));
                // With a single bar there is no polyline and this pixel is all that is drawn.
                pDC->SetPixel(pts.back().x, pts.back().y, colour);
                break;
            }
            case 1:
            case 7: {
                const auto& lv = series.looseValues;
                // Loose values come in pairs, the start and end of a segment; an odd one left over
                // is ignored. A segment with either end out of range is left out whole.
                for (size_t k = 0; k + 1 < lv.size(); k += 2) {
                    const int j0 = lv[k].bar, j1 = lv[k + 1].bar;
                    if (!inRange(j0) || !inRange(j1)) continue;
                    int x0 = c(j0), x1 = c(j1);
                    const int ya = yp(lv[k].value), yb = yp(lv[k + 1].value);
                    int ys = ya, ye = yb;
                    // Equal columns would divide by zero in the extension.
                    if (series.kind == 1 && x0 != x1) {
                        // Extended to the window's ends along the segment.
                        if (series.text == u"10" || series.text == u"11") {
                            const int x = c(first);
                            // From (100, 50) to (200, 70), extended left to x = 20, the row is 50
                            // + (-20 * -80) / -100 = 34. Multiplying before dividing keeps the
                            // integer slope from being rounded to 0.
                            ys = ya + (ya - yb) * (x - x0) / (x0 - x1);
                            x0 = x;
                        }
                        if (series.text == u"1" || series.text == u"11") {
                            const int x = c(end - 1);
                            // Uses c(j0) and ya, not x0 and ys, because the extension to the left
                            // may already have moved those.
                            ye = ya + (ya - yb) * (x - c(j0)) / (c(j0) - x1);
                            x1 = x;
                        }
                    }
                    COLORREF segColour = colour;
                    // Each segment of kind 7 takes the colour stored for its end bar, or the
                    // line's own colour when there is none.
                    if (series.kind == 7 && size_t(j1) < series.kind7Values.size())
                        segColour = COLORREF(series.kind7Values[size_t(j1)]);
                    CPen segPen(PS_SOLID, 1, segColour);
                    if (series.kind == 7) pDC->SelectObject(&segPen);
                    pDC->MoveTo(x0, ys);
                    pDC->LineTo(x1, ye);
                    // Puts the line's pen back before segPen is destroyed at the end of this pass.
                    if (series.kind == 7) pDC->SelectObject(&pen);
                }
                break;
            }
            case 2: {
                std::vector<POINT> pts;
                // Values out of range are passed over and their neighbours are joined directly.
                for (const LooseValue& lv : series.looseValues)
                    if (inRange(lv.bar)) pts.push_back({c(lv.bar), yp(lv.value)});
                if (pts.size() >= 2) pDC->Polyline(pts.data(), int(pts.size()));
                break;
            }
            case 3: {
                CBrush fill(colour);
                for (const LooseValue& lv : series.looseValues) {
                    const int j = lv.bar;
                    if (!inRange(j)) continue;
                    const int sw = size_t(j) < series.kind3Values.size() ? std::max(1, int(series.kind3Values[size_t(j)])) : 1;
                    // Centres the stick on the bar: a bar 9 wide and a stick of 5 start 2 pixels
                    // in. A stick of 9 on a bar of 5 starts 2 pixels before it and sticks out on
                    // both sides.
                    const int left = IndexToX(j) + (w - sw) / 2;
                    const int ya = yp(lv.value), yb = yp(v[j]);
                    const CRect rc(left, std::min(ya, yb), left + sw, std::max(ya, yb) + 1);
                    // A nonzero extra1 asks for an outline, zero for a filled stick. An outline
                    // only one pixel wide or high has no separate sides and is drawn as a single
                    // line.
                    if (series.extra1 != 0) {
                        if (sw == 1) {
                            pDC->MoveTo(left, rc.top);
                            pDC->LineTo(left, rc.bottom);
                        } else if (rc.Height() == 1) {
                            pDC->MoveTo(rc.left, rc.top);
                            pDC->LineTo(rc.right, rc.top);
                        } else {
                            pDC->Rectangle(&rc);
                        }
                    } else {
                        pDC->FillSolidRect(&rc, colour);
                    }
                }
                break;
            }
            case 4: {
                const int n = series.text.IsEmpty() ? 0 : WToI(series.text);
                // The numbers 1 to 14 map to the bitmaps 468 to 481, so "3" loads 470. An empty
                // text or a number below 1 takes the first, one above 14 the last.
                const UINT id = n >= 1 && n <= 14 ? UINT(467 + n) : n < 1 ? 468u : 481u;
                CBitmap bmp;
                if (!LoadBitmapResource(bmp, id)) break;
                CDC mem;
                mem.CreateCompatibleDC(pDC);
                CBitmap* old = mem.SelectObject(&bmp);
                // The picture's top left corner goes to the bar's middle and the value's row, and
                // its magenta pixels are left transparent.
                for (const LooseValue& lv : series.looseValues)
                    if (inRange(lv.bar))
                        pDC->TransparentBlt(c(lv.bar), yp(lv.value), 15, 15, &mem, 0, 0, 15, 15, RGB(255, 0, 255));
                // The bitmap must leave the memory DC before it can be deleted.
                mem.SelectObject(old);
                break;
            }
            case 5: {
                // A scope of its own, so the font does not carry over to the next line.
                CDcScope text(pDC);
                text.Font(ConfigFont(0));
                pDC->SetTextColor(colour);
                const CSize ts = pDC->GetTextExtent(series.text);
                for (const LooseValue& lv : series.looseValues) {
                    if (!inRange(lv.bar)) continue;
                    CRect rc(c(lv.bar), yp(lv.value), c(lv.bar) + ts.cx, yp(lv.value) + ts.cy);
                    pDC->DrawText(series.text, &rc, DT_SINGLELINE | DT_VCENTER | DT_NOCLIP);
                }
                break;
            }
            default: break;
            }
            break;
        case 1: // volstick
            if (volume) break;
            for (int i = from; i < to; ++i) {
                const int yv = yp(v[i]);
                // These bars stand on the last row of the plot, not on the row of value zero as
                // the sticks below do.
                const int bottom = GetPanePlotBottom(pane);
                if (!volumeBar(i, yv, bottom - 1)) {
                    const CRect rc(IndexToX(i), std::min(yv, bottom - 1), IndexToX(i) + w, std::max(yv, bottom - 1) + 1);
                    pDC->FillSolidRect(&rc, cfg->m_curColors[37]);
                }
            }
            break;
        case 2: // stick
        case 4: // linestick
            for (int i = from; i < to; ++i) {
                pDC->MoveTo(c(i), yp(v[i]));
                pDC->LineTo(c(i), y0);
            }
            break;
        case 3: // circledot
            for (int i = from; i < to; ++i) {
                const int y = yp(v[i]);
                // Equal start and end points make Arc draw the full ellipse.
                pDC->Arc(c(i) - 2, y - 2, c(i) + 2, y + 2, c(i) + 2, y, c(i) + 2, y);
            }
            break;
        case 5: // crossdot
            for (int i = from; i < to; ++i) {
                const int y = yp(v[i]);
                pDC->MoveTo(c(i) - 2, y - 2);
                // LineTo leaves out its end point, so going to + 3 paints up to + 2 and the cross
                // is symmetrical, five pixels each way.
                pDC->LineTo(c(i) + 3, y + 3);
                pDC->MoveTo(c(i) + 2, y - 2);
                pDC->LineTo(c(i) - 3, y + 3);
            }
            break;
        case 6: // colorstick
            for (int i = from; i < to; ++i) {
                const int y = yp(v[i]);
                // The sign of the value picks the colour, not the bar's prices; zero counts as
                // falling.
                pDC->FillSolidRect(CRect(IndexToX(i), std::min(y, y0), IndexToX(i) + w, std::max(y, y0) + 1),
                                   v[i] > 0 ? rise : fall);
            }
            break;
        case 107: // buycase: an arrow up with its tip at the value
        case 108: { // sellcase: an arrow down
            CBrush fill(colour);
            // Gives the null brush back afterwards, or rectangles of later lines would be filled.
            CDcScope arrow(pDC);
            arrow.Brush(&fill);
            const int dir = line.style == 107 ? 1 : -1;
            const int r = std::max(2, half);
            for (int i = from; i < to; ++i) {
                // Zero means no signal at this bar, and a value that is not finite has no row.
                if (v[i] == 0 || !std::isfinite(v[i])) continue;
                const int y = yp(v[i]);
                // With r = 4 and the value at row 100, the buy arrow has its base at row 106 and
                // points up to the value; the sell arrow has its base at 94 and points down to it.
                const POINT tri[3] = {{c(i), y}, {c(i) - r, y + dir * (r + 2)}, {c(i) + r, y + dir * (r + 2)}};
                pDC->Polygon(tri, 3);
            }
            break;
        }
        default: break;
        }
        pDC->SelectObject(&risePen); // the line's pen goes with the line
    }
}

// Marks the curves of the selected indicator with small squares. The indicator must belong to
// m_nSelectedPane, whose scale places them.
void CKLineWnd::DrawIndicatorSelectionMarks(CDC* pDC)
{
    if (!m_bData || !m_pSelectedIndicator || m_nSelectedPane < 0 || m_nSelectedPane >= kPaneCount ||
        !m_panes[m_nSelectedPane].nVisible || !HasBars())
        return;
    const int pane = m_nSelectedPane;
    const int first = m_bars.nWindowStart, end = first + m_bars.nWindowCount;
    // Rounded up, so a curve gets at most ten marks: 95 bars give a step of 10. An empty window
    // gives 0, but then the loop below has no bar to divide for.
    const int n = (m_bars.nWindowCount + 9) / 10;
    const COLORREF colour = CColorManager::GetInstance()->GetColor(70);
    const tagPaneIndicator& r = m_pSelectedIndicator->result;
    for (int li = 0; li < r.lineCount; ++li) {
        const tagIndicatorLine& line = r.lines[li];
        if (!IsCurveTypeLine(line)) continue;
        const int from = std::max(first, line.series.b);
        const int to = std::min({end, line.series.e + 1, line.capacity, int(line.values.size())});
        for (int i = std::max(from, 0); i < to; ++i) {
            // Counted from the window's first bar and not from the series' start, so the marks of
            // all curves share the same columns.
            if ((i - first) % n != 0) continue;
            const int c = IndexToX(i) + m_nBarWidth / 2;
            const int y = SnapFloatToInt(
                float(ScaleToY(float(PriceToScale(float(line.values[size_t(i)]), pane != 0, -1)), pane)));
            pDC->FillSolidRect(CRect(c - 2, y - 2, c + 2, y + 2), colour);
        }
    }
}
