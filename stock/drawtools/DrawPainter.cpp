/*
 * Keeps the shapes drawn on a chart in m_shapes, paints them and finds the one under the pointer.
 * DrawLayer opens the layer's pixels through m_pCanvas for one pass, and DrawShape picks a routine
 * by type number that writes those pixels or goes through the DC. Sloped lines are worked out in
 * plot coordinates, from the plot's bottom left with y upwards, then turned back to screen points.
 * HitTestShape repeats the painting geometry, so both must change together. HitTest sets
 * m_curShape for OffsetShape, and DrawAnchorMarks sets the squares HitAnchor tests, so each pair
 * runs in that order.
 */
#include "drawtools/DrawPainter.h"

#include "drawtools/DrawAnalysis.h"
#include "intraday/ChartPanes.h"
#include "widgets/VirtualScreen.h"
#include "win/Gdi.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <limits>
#include <mutex>

namespace {

// Truncation towards zero, bounded so that no value turns into undefined
// behaviour (screen geometry never comes near the bounds).
int Trunc(double v)
{
    // NaN is the one value unequal to itself. std::clamp would hand it on unchanged, and
    // converting it to int is undefined.
    if (!(v == v)) return 0;
    constexpr double lo = -1e9, hi = 1e9;
    return int(std::trunc(std::clamp(v, lo, hi)));
}

// Where a line meets one edge of the plot, in plot coordinates. bCounts is true when the meeting
// point lies on the edge itself and not on its extension.
struct tagCandidate
{
    long x, y;
    bool bCounts;
};

// Factors on the slope from begin to end: one fan line through the begin point for each entry.
constexpr float kGannRatios[] = {0.125f, 0.25f, 0.33f, 0.5f, 1.0f, 2.0f, 3.03f, 4.0f, 8.0f};
constexpr float kSpeedRatios[] = {0.333f, 0.667f, 1.0f};

// Outlines inside a 16 by 16 cell, y downwards. The row order must stay in step with ArrowIndex.
const POINT kArrowCells[6][7] = {
    {{4, 6}, {8, 2}, {12, 6}, {10, 6}, {10, 14}, {6, 14}, {6, 6}},     // 19 up
    {{4, 10}, {6, 10}, {6, 2}, {10, 2}, {10, 10}, {12, 10}, {8, 14}},  // 20 down
    {{7, 2}, {14, 2}, {14, 9}, {12, 7}, {5, 14}, {2, 11}, {9, 4}},     // 29 upper right
    {{2, 9}, {2, 2}, {9, 2}, {7, 4}, {14, 11}, {11, 14}, {4, 7}},      // 30 upper left
    {{13, 7}, {13, 14}, {6, 14}, {8, 12}, {1, 5}, {4, 2}, {11, 9}},    // 31 lower right
    {{9, 14}, {2, 14}, {2, 7}, {4, 9}, {11, 2}, {14, 5}, {7, 12}},     // 32 lower left
};

// Gives the row of kArrowCells, or -1 for a type that is no arrow, which DrawArrow takes as
// nothing to paint.
int ArrowIndex(int type)
{
    switch (type) {
    case 19: return 0;
    case 20: return 1;
    case 29: return 2;
    case 30: return 3;
    case 31: return 4;
    case 32: return 5;
    default: return -1;
    }
}

// Both bounds count, and a and b may come in either order.
bool Between(int v, int a, int b) { return v >= std::min(a, b) && v <= std::max(a, b); }

// ---- the layer's pixels ----
// A paint of the objects' layer writes the plain shapes straight into the
// layer's pixels: the DC's general drawing costs far more per line than the
// pixels do. The pixels are the DC's: a line leaves out its end point and
// takes each step's pixel nearest to the exact line.

uint32_t LayerPixel(COLORREF c)
{
    // A COLORREF holds red in its low byte while the layer holds blue there, so red and blue
    // change places: RGB(255, 0, 0) is 0x000000FF and becomes 0xFFFF0000. The top byte is set to
    // full.
    return 0xFF000000u | uint32_t(GetRValue(c)) << 16 | uint32_t(GetGValue(c)) << 8 | uint32_t(GetBValue(c));
}

// Plain division rounds towards zero, which would shift lines that rise to negative offsets by one
// pixel. For a = -1 and b = 4 this gives -((1 + 3) / 4) = -1, not 0. b must be above zero.
int FloorDiv(int64_t a, int64_t b) { return int(a >= 0 ? a / b : -((-a + b - 1) / b)); }

// A one-pixel line from a to b without b.
void CanvasLine(const tagColumnCanvas& c, POINT a, POINT b, COLORREF colour)
{
    // 64 bits, because the products of two lengths further down can outgrow an int.
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    if (dx == 0 && dy == 0) return;
    const uint32_t px = LayerPixel(colour);
    // An exact diagonal counts as running along x, so major is never smaller than the absolute
    // value of minor. The single correction per step in the loop depends on that.
    const bool alongX = std::llabs(dx) >= std::llabs(dy);
    // Steps along the major axis; the minor coordinate of step i is the
    // start's plus i * minor / major, rounded half up.
    const int64_t major = alongX ? std::llabs(dx) : std::llabs(dy);
    const int64_t minor = alongX ? dy : dx;
    const int sMajor = (alongX ? dx : dy) > 0 ? 1 : -1;
    const int start = alongX ? a.x : a.y, startMinor = alongX ? a.y : a.x;
    // The steps whose major coordinate lies inside the clip.
    const int lo = alongX ? int(c.clip.left) : int(c.clip.top);
    const int hi = alongX ? int(c.clip.right) : int(c.clip.bottom); // exclusive
    // Stopping at major - 1 is what leaves out the end point b.
    int64_t first = 0, last = major - 1;
    // Clipping is done on step numbers, so the pixels kept are the same ones the unclipped line
    // would have. A line starting at -5 with the clip at 0 begins with step 5.
    if (sMajor > 0) {
        first = std::max<int64_t>(first, int64_t(lo) - start);
        last = std::min<int64_t>(last, int64_t(hi) - 1 - start);
    } else {
        // Walking backwards, step i sits at start - i, so the clip's far edge sets the first step
        // and its near edge the last.
        first = std::max<int64_t>(first, int64_t(start) - (hi - 1));
        last = std::min<int64_t>(last, int64_t(start) - lo);
    }
    if (first > last) return;
    const int mlo = alongX ? int(c.clip.top) : int(c.clip.left);
    const int mhi = alongX ? int(c.clip.bottom) : int(c.clip.right);
    // Position and remainder are kept in units of 1 / (2 * major), which makes "plus a half" the
    // whole number major. From (0,0) to (4,2): den = 8, num = 4, step = 4, so the exact rows 0,
    // 0.5, 1, 1.5 come out as 0, 1, 1, 2.
    const int64_t den = 2 * major;
    const int64_t num = 2 * first * minor + major;
    int n = startMinor + FloorDiv(num, den);
    // The remainder starts in 0 to den - 1, and the loop brings it back into that range after
    // every step.
    int64_t r = num - int64_t(n - startMinor) * den;
    const int64_t step = 2 * minor;
    // Walk the pixels: one along the major axis each step, one along the
    // minor axis where the rounded position moves on.
    const ptrdiff_t stride = ptrdiff_t(c.nStride);
    const ptrdiff_t majorStep = alongX ? sMajor : sMajor * stride;
    const ptrdiff_t minorStep = alongX ? stride : 1;
    const int m0 = start + int(first) * sMajor;
    // An index, not a pointer: it may point outside the picture while the
    // line runs outside the clip.
    ptrdiff_t at = alongX ? ptrdiff_t(n + c.nOriginY) * stride + (m0 + c.nOriginX)
                          : ptrdiff_t(m0 + c.nOriginY) * stride + (n + c.nOriginX);
    for (int64_t i = first; i <= last; ++i, at += majorStep) {
        // The minor axis is tested pixel by pixel, since a sloped line may enter and leave the
        // clip on that side part way along.
        if (n >= mlo && n < mhi) c.pBits[at] = px;
        r += step;
        // step is at most den in size, so one correction always brings r back into range and the
        // line moves at most one pixel sideways.
        if (r >= den) {
            r -= den;
            ++n;
            at += minorStep;
        } else if (r < 0) {
            r += den;
            --n;
            at -= minorStep;
        }
    }
}

// A one-pixel row from x1 up to x2 without x2.
void CanvasRow(const tagColumnCanvas& c, int x1, int x2, int y, COLORREF colour)
{
    // The clip lies inside the picture, so once y and both ends are held to it the index below
    // cannot be negative or run past a row.
    if (y < c.clip.top || y >= c.clip.bottom) return;
    x1 = std::max(x1, int(c.clip.left));
    x2 = std::min(x2, int(c.clip.right));
    if (x1 >= x2) return;
    uint32_t* p = c.pBits + size_t(y + c.nOriginY) * size_t(c.nStride) + size_t(x1 + c.nOriginX);
    std::fill(p, p + (x2 - x1), LayerPixel(colour));
}

// The cells an arrow covers, as the DC fills its outline and inside
// (kArrowCells): made once, the same for every colour. A table that never
// changes once made may stay process-wide.
using ArrowMask = std::array<uint16_t, 16>; // bit x of row y
// Gives the mask for a row of kArrowCells; index must be 0 to 5. std::call_once lets several
// threads ask at once while the drawing runs a single time.
const ArrowMask& ArrowMaskOf(int index)
{
    static std::array<ArrowMask, 6> masks{};
    static std::once_flag made;
    std::call_once(made, [] {
        for (int k = 0; k < 6; ++k) {
            CDC mem;
            CBitmap bmp;
            // A shape whose surface cannot be made keeps a mask of zeros, and DrawArrow passes
            // over its rows.
            if (!mem.CreateCompatibleDC(nullptr) || !bmp.CreateCompatibleBitmap(nullptr, 16, 16)) continue;
            CBitmap* oldBmp = mem.SelectObject(&bmp);
            mem.FillSolidRect(0, 0, 16, 16, RGB(0, 0, 0));
            CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
            CBrush brush(RGB(255, 255, 255));
            CPen* oldPen = mem.SelectObject(&pen);
            CBrush* oldBrush = mem.SelectObject(&brush);
            mem.Polygon(kArrowCells[k], 7);
            // Pen and brush are both white on black, so whatever is not black belongs to the
            // outline or the inside.
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    if (mem.GetPixel(x, y) != RGB(0, 0, 0)) masks[size_t(k)][size_t(y)] |= uint16_t(1u << x);
            // The old objects go back first because GDI does not delete a pen, brush or bitmap
            // that is still selected into a DC.
            mem.SelectObject(oldPen);
            mem.SelectObject(oldBrush);
            mem.SelectObject(oldBmp);
        }
    });
    return masks[size_t(index)];
}

} // namespace

CDrawLinePainter::CDrawLinePainter()
{
    // The series runs 1, 1, 2, 3, 5 and so on up to 6765 in the twentieth place. It spaces the
    // lines of type 15.
    m_nFib[0] = m_nFib[1] = 1;
    for (int i = 2; i < 20; ++i) m_nFib[i] = m_nFib[i - 1] + m_nFib[i - 2];
}

// ---- the shape list ----

void CDrawLinePainter::AddShape(POINT begin, POINT end, int nType, COLORREF colour, bool bHasText,
                                const CString* pText, const LOGFONTW* pFont)
{
    // Text and font are copied only when given; otherwise the shape keeps its defaults. bHasText
    // is stored as passed, independently of whether pText is null.
    tagDrawShape s;
    s.nType = nType;
    s.begin = begin;
    s.end = end;
    s.crColour = colour;
    s.bHasText = bHasText ? 1 : 0;
    if (pText) s.strText = *pText;
    if (pFont) s.font = *pFont;
    m_shapes.push_back(std::move(s));
}

// Removes the first shape that SameShape finds equal and returns 1, or 0 when there is none. With
// duplicates in the list, one call takes out one of them.
int CDrawLinePainter::RemoveShape(const tagDrawShape& shape)
{
    auto it = std::find_if(m_shapes.begin(), m_shapes.end(), [&](const tagDrawShape& s) { return SameShape(s, shape); });
    if (it == m_shapes.end()) return 0;
    m_shapes.erase(it);
    return 1;
}

// The right and bottom edges belong to the plot here, unlike in a Windows rectangle. That is why
// the clip rectangles elsewhere add 1 to both.
int CDrawLinePainter::PtInPlot(int x, int y) const
{
    return x >= m_rcPlot.left && x <= m_rcPlot.right && y >= m_rcPlot.top && y <= m_rcPlot.bottom ? 1 : 0;
}

// ---- painting ----

void CDrawLinePainter::Line(CDC* pDC, int nStyle, COLORREF colour, POINT a, POINT b)
{
    // Only solid lines can go straight into the pixels; other pen styles need the DC to make their
    // pattern.
    if (m_pCanvas && nStyle == PS_SOLID) {
        CanvasLine(*m_pCanvas, a, b, colour);
        return;
    }
    CPen pen(nStyle, 1, colour);
    CPen* old = pDC->SelectObject(&pen);
    pDC->MoveTo(a);
    pDC->LineTo(b);
    // The end pixel too, as the other end (a line is symmetric under XOR).
    pDC->SelectObject(old);
}

void CDrawLinePainter::DrawShape(CDC* pDC, const tagDrawShape& s)
{
    if (!pDC) return;
    // The kinds drawn wholly into the layer's pixels need no clip on the DC.
    if (m_pCanvas) {
        switch (s.nType) {
        case 0: DrawSegment(pDC, s.crColour, s.begin, s.end); return;
        case 1: DrawHorizontalLine(pDC, PS_SOLID, s.crColour, s.begin.x, s.begin.y); return;
        case 2: DrawVerticalLine(pDC, PS_SOLID, s.crColour, s.begin.x, s.begin.y); return;
        case 3: DrawUp45Line(pDC, s.crColour, s.begin, s.end); return;
        case 4: DrawParallelLines(pDC, s.begin, s.end, s.crColour); return;
        case 21: DrawRectangle(pDC, s.begin, s.end, s.crColour); return;
        case 24: DrawStraightLine(pDC, s.begin, s.end, s.crColour); return;
        case 25: DrawDown45Line(pDC, s.begin, s.end, s.crColour); return;
        case 26: DrawSineLine(pDC, s.begin, s.end, s.crColour); return;
        case 19: case 20: case 29: case 30: case 31: case 32: DrawArrow(pDC, s.nType, s.begin, s.crColour); return;
        // Text, arcs, fans, levels, cycle lines and regression bands have no case above, so they
        // are painted through the DC even while a canvas is set.
        default: break;
        }
    }
    const int saved = pDC->SaveDC();
    // IntersectClipRect leaves out the right and bottom edges, so 1 is added to keep the plot's
    // last column and row.
    pDC->IntersectClipRect(m_rcPlot.left, m_rcPlot.top, m_rcPlot.right + 1, m_rcPlot.bottom + 1);
    switch (s.nType) {
    case 0: DrawSegment(pDC, s.crColour, s.begin, s.end); break;
    case 1: DrawHorizontalLine(pDC, PS_SOLID, s.crColour, s.begin.x, s.begin.y); break;
    case 2: DrawVerticalLine(pDC, PS_SOLID, s.crColour, s.begin.x, s.begin.y); break;
    case 3: DrawUp45Line(pDC, s.crColour, s.begin, s.end); break;
    case 4: DrawParallelLines(pDC, s.begin, s.end, s.crColour); break;
    case 21: DrawRectangle(pDC, s.begin, s.end, s.crColour); break;
    case 22: DrawTextLabel(pDC, s.begin, s.strText, &s.font, s.crColour); break;
    case 24: DrawStraightLine(pDC, s.begin, s.end, s.crColour); break;
    case 25: DrawDown45Line(pDC, s.begin, s.end, s.crColour); break;
    case 26: DrawSineLine(pDC, s.begin, s.end, s.crColour); break;
    case 27: DrawArc(pDC, s.begin, s.end, s.crColour); break;
    case 19: case 20: case 29: case 30: case 31: case 32: DrawArrow(pDC, s.nType, s.begin, s.crColour); break;
    case 5: case 7: DrawFan(pDC, s.nType, s.crColour, s.begin.x, s.begin.y, s.end.x, s.end.y); break;
    case 8: case 10: case 28: DrawLevels(pDC, s.nType, s.begin, s.end, s.crColour); break;
    case 14: DrawCycleLines(pDC, s.begin, s.end, s.crColour); break;
    case 15: DrawFibCycle(pDC, s.crColour, s.begin.x, s.begin.y); break;
    case 11: case 12: {
        POINT a = s.begin, b = s.end;
        DrawRegression(pDC, s.nType, a, b, s.crColour);
        break;
    }
    default: break; // other types paint nothing
    }
    // Takes the clip off again, so the next shape starts from the caller's clip and not from one
    // that keeps narrowing.
    pDC->RestoreDC(saved);
}

void CDrawLinePainter::DrawAllShapes(CDC* pDC)
{
    // List order is paint order: where two plain lines cross, the one added later is on top.
    for (const tagDrawShape& s : m_shapes) DrawShape(pDC, s);
}

void CDrawLinePainter::DrawLayer(CDC* pDC, CVirtualScreen* pScreen, CVirtualWnd* pWidget, int nLayer)
{
    if (!pDC) return;
    tagColumnCanvas canvas;
    // Writing a pixel replaces what was there, which matches R2_COPYPEN alone. Under another
    // raster operation the DC has to do the drawing.
    if (pScreen && pWidget && pDC->GetROP2() == R2_COPYPEN) {
        // Only the layer's own DC, set on the widget, draws on these pixels.
        CDC* layerDC = pScreen->GetWndDC(nLayer, pWidget);
        // The DC is fetched only to compare its address with pDC, so it is given back at once.
        if (layerDC) pScreen->ReleaseWndDC(nLayer, layerDC);
        const tagLayerBits bits = pScreen->GetLayerBits(nLayer);
        const CPoint o = pScreen->WndToHost(pWidget, CPoint(0, 0));
        CRect box;
        // The pixel route needs the same DC, an origin that agrees with the widget's place in the
        // layer, and a clip of one plain rectangle, because a canvas can hold no other clip. If
        // one of these fails, the whole pass goes through the DC.
        if (layerDC == pDC && bits.pBits && pDC->GetViewportOrg() == o && pDC->GetClipBox(&box) == SIMPLEREGION) {
            box.IntersectRect(CRect(box), CRect(m_rcPlot.left, m_rcPlot.top, m_rcPlot.right + 1, m_rcPlot.bottom + 1));
            // The layer's bounds in the widget's coordinates: with o.x = 100 and a width of 800,
            // columns -100 to 699 exist. This keeps the pixel writers inside the buffer.
            box.IntersectRect(CRect(box), CRect(-o.x, -o.y, bits.nWidth - o.x, bits.nHeight - o.y));
            if (!box.IsRectEmpty()) canvas = tagColumnCanvas{static_cast<uint32_t*>(bits.pBits), bits.nWidth, o.x, o.y, box};
        }
    }
    // m_pCanvas points at a local variable, so it must be null again before this method returns.
    m_pCanvas = canvas.Valid() ? &canvas : nullptr;
    DrawAllShapes(pDC);
    m_pCanvas = nullptr;
}

// Places the squares round the two anchor points and draws them if there is a DC. With a null pDC
// it still updates the rectangles, so it can be called just to prepare HitAnchor.
void CDrawLinePainter::DrawAnchorMarks(CDC* pDC, const tagDrawShape& shape)
{
    const int t = shape.nType;
    // Arrows and text have no anchors. The two rectangles keep their earlier values here, and
    // HitAnchor leaves out the same types before it looks at them.
    if (t == 19 || t == 20 || t == 22 || (t >= 29 && t <= 32)) return;
    POINT a = shape.begin, b = shape.end;
    // The ends of a regression band sit on its middle line, not at the height of the stored
    // points. If no fit can be made, the stored points are used.
    if (t == 11 || t == 12) {
        float k = 0;
        int up = 0, mid = 0, low = 0;
        if (FitRegression(a.x, b.x, k, up, mid, low)) {
            a.y = Trunc(a.x * double(k)) + mid;
            b.y = Trunc(b.x * double(k)) + mid;
        }
    }
    // Three pixels to each side: an anchor at (100, 50) gives 97 to 103 across and 47 to 53 down.
    m_rcBeginAnchor.SetRect(a.x - 3, a.y - 3, a.x + 3, a.y + 3);
    m_rcEndAnchor.SetRect(b.x - 3, b.y - 3, b.x + 3, b.y + 3);
    if (!pDC) return;
    // The form of these types follows from the begin point alone, so a square at the end point
    // would mark nothing.
    const bool beginOnly = t == 1 || t == 2 || t == 3 || t == 15 || t == 25;
    DrawRectangle(pDC, {m_rcBeginAnchor.left, m_rcBeginAnchor.top}, {m_rcBeginAnchor.right, m_rcBeginAnchor.bottom},
                  kDefaultDrawColour);
    // Coinciding anchors are drawn once. Under the XOR mode a second square on the same pixels
    // would wipe out the first.
    if (!beginOnly && (a.x != b.x || a.y != b.y))
        DrawRectangle(pDC, {m_rcEndAnchor.left, m_rcEndAnchor.top}, {m_rcEndAnchor.right, m_rcEndAnchor.bottom},
                      kDefaultDrawColour);
}

// Drawing the same marks a second time restores what was beneath them. This works because
// m_pCanvas is null outside DrawLayer, so the squares go through the DC and obey its raster
// operation. The DC is left in R2_COPYPEN, whatever mode it had before.
void CDrawLinePainter::DrawAnchorMarksXor(CDC* pDC, const tagDrawShape& shape)
{
    if (pDC) pDC->SetROP2(R2_NOTXORPEN);
    DrawAnchorMarks(pDC, shape);
    if (pDC) pDC->SetROP2(R2_COPYPEN);
}

// ---- primitives ----

void CDrawLinePainter::ExtendLineToPlot(float k, POINT& a, POINT& b, int c) const
{
    // Cuts the line y = k * x + c with the plot's left, top, right and bottom edges, in that
    // order, and returns two meeting points in screen coordinates. With W = 200, H = 100, k = 1
    // and c = 20, the left edge is met at (0, 20) and the top at (80, 100); the other two fall
    // outside. The results come in edge order, so a need not be the end nearer to the a passed in.
    const long L = m_rcPlot.left, B = m_rcPlot.bottom;
    const long W = m_rcPlot.right - m_rcPlot.left, H = m_rcPlot.bottom - m_rcPlot.top;
    tagCandidate cand[4];
    cand[0] = {0, c, c >= 0 && c <= H};
    // A level line meets neither the top nor the bottom at a single point, and the division would
    // have no result.
    if (k != 0.0f) {
        const long x1 = Trunc((H - c) / double(k));
        cand[1] = {x1, H, x1 >= 0 && x1 <= W};
    } else {
        cand[1] = {0, 0, false};
    }
    const long y2 = Trunc(W * double(k)) + c;
    cand[2] = {W, y2, y2 >= 0 && y2 <= H};
    if (k != 0.0f) {
        const long x3 = Trunc(-c / double(k));
        cand[3] = {x3, 0, x3 >= 0 && x3 <= W};
    } else {
        cand[3] = {0, 0, false};
    }
    POINT counted[4];
    int n = 0;
    // A line through a corner counts on two edges at once. At the bottom left, entries 0 and 3 are
    // the same point, so the other end is the second one counted. For k = 1 and c = 0 the list is
    // (0,0), (100,100), (0,0).
    bool c3AtCorner = false;
    for (int i = 0; i < 4; ++i) {
        if (!cand[i].bCounts) continue;
        counted[n++] = POINT{int(L + cand[i].x), int(B - cand[i].y)};
        if (i == 3 && cand[i].x == 0) c3AtCorner = true;
    }
    // The line misses the plot. Equal ends make a line of no length, which paints nothing.
    if (n == 0) {
        b = a;
        return;
    }
    a = counted[0];
    if (n == 1) {
        b = a;
    } else if (n == 2 || c3AtCorner) {
        b = counted[1];
    } else {
        // Three or four points without the bottom left corner: at the top left the first two are
        // the same, so the third is the far end. At the top right the second and third are equal,
        // and either would do.
        b = counted[2];
    }
}

// Stretches the line through a and b to the plot's edges. Mode 0 takes the slope from the two
// points; modes 1 and -1 force 45 degrees up or down through a, and b's position is ignored.
void CDrawLinePainter::ExtendToPlot(POINT& a, POINT& b, int nSlopeMode) const
{
    // A vertical line has no slope to divide out, so its ends are set directly.
    if (nSlopeMode == 0 && a.x == b.x) {
        a.y = m_rcPlot.top;
        b.y = m_rcPlot.bottom;
        return;
    }
    if (nSlopeMode == 0 && a.y == b.y) {
        a.x = m_rcPlot.left;
        b.x = m_rcPlot.right;
        return;
    }
    const double xa = a.x - m_rcPlot.left, ya = m_rcPlot.bottom - a.y;
    const double xb = b.x - m_rcPlot.left, yb = m_rcPlot.bottom - b.y;
    float k = 1.0f;
    if (nSlopeMode == 1) k = 1.0f;
    else if (nSlopeMode == -1) k = -1.0f;
    else k = float((yb - ya) / (xb - xa));
    // The intercept that takes the line through a. With a at 50 across and 120 up and k = 1, c is
    // 70.
    const int c = Trunc(float(ya - float(xa * k)));
    ExtendLineToPlot(k, a, b, c);
}

void CDrawLinePainter::DrawSegment(CDC* pDC, COLORREF colour, POINT a, POINT b)
{
    if (a.x == b.x && a.y == b.y) return;
    const bool inA = PtInPlot(a.x, a.y) != 0, inB = PtInPlot(b.x, b.y) != 0;
    // Only a segment with at least one end in the plot is painted; one that merely passes across
    // it is left out.
    if (!inA && !inB) return;
    if (inA && inB) {
        Line(pDC, PS_SOLID, colour, a, b);
        return;
    }
    POINT e1 = a, e2 = b;
    ExtendToPlot(e1, e2, 0);
    // The extended line leaves the plot at two points, and the segment reaches the one lying
    // between its own ends. ExtendToPlot does not keep the order of a and b, so e1 has to be
    // tested.
    const POINT inside = inA ? a : b;
    auto between = [&](POINT p) { return Between(p.x, a.x, b.x) && Between(p.y, a.y, b.y); };
    const POINT cross = between(e1) ? e1 : e2;
    Line(pDC, PS_SOLID, colour, inside, cross);
}

void CDrawLinePainter::DrawStraightLine(CDC* pDC, POINT a, POINT b, COLORREF colour)
{
    // Without this a single point would look vertical to ExtendToPlot and become a line of the
    // plot's full height.
    if (a.x == b.x && a.y == b.y) return;
    ExtendToPlot(a, b, 0);
    Line(pDC, PS_SOLID, colour, a, b);
}

void CDrawLinePainter::DrawHorizontalLine(CDC* pDC, int nStyle, COLORREF colour, int, int y)
{
    // Only the height counts. A line above or below the plot is dropped and not moved to the edge.
    if (y < m_rcPlot.top || y > m_rcPlot.bottom) return;
    Line(pDC, nStyle, colour, {m_rcPlot.left, y}, {m_rcPlot.right, y});
}

void CDrawLinePainter::DrawVerticalLine(CDC* pDC, int nStyle, COLORREF colour, int x, int)
{
    if (x < m_rcPlot.left || x > m_rcPlot.right) return;
    Line(pDC, nStyle, colour, {x, m_rcPlot.top}, {x, m_rcPlot.bottom});
}

void CDrawLinePainter::DrawParallelLines(CDC* pDC, POINT a, POINT b, COLORREF colour)
{
    // Two points above one another give no slope, so nothing is painted.
    if (a.x == b.x) return;
    const double xa = a.x - m_rcPlot.left, ya = m_rcPlot.bottom - a.y;
    const double xb = b.x - m_rcPlot.left, yb = m_rcPlot.bottom - b.y;
    const float k = float((ya - yb) / (xa - xb));
    // The first line passes through both points, and the others lie above and below it by the
    // height between the points. For (10, 20) and (30, 40) in plot coordinates, k = 1 and the
    // intercepts are 10, 30 and -10.
    const int c[3] = {Trunc(ya) - Trunc(xa * double(k)), Trunc(yb) - Trunc(xa * double(k)),
                      Trunc(ya) - Trunc(xb * double(k))};
    for (int ci : c) {
        POINT p = a, q = b;
        ExtendLineToPlot(k, p, q, ci);
        // Equal ends mean this line misses the plot or only touches a corner.
        if (p.x == q.x && p.y == q.y) continue;
        Line(pDC, PS_SOLID, colour, p, q);
    }
}

// A ray from a upwards to the right. When a is outside the plot there is no start to keep, so the
// whole stretch across the plot is painted.
void CDrawLinePainter::DrawUp45Line(CDC* pDC, COLORREF colour, POINT a, POINT)
{
    POINT e1 = a, e2 = a;
    ExtendToPlot(e1, e2, 1);
    if (!PtInPlot(a.x, a.y)) {
        Line(pDC, PS_SOLID, colour, e1, e2);
        return;
    }
    // Screen y grows downwards, so the crossing with the smaller y is the upper one. If a lies on
    // the edge at e1's height, the two crossings are compared with each other.
    POINT to = e1.y < a.y ? e1 : e1.y > a.y ? e2 : (e1.y <= e2.y ? e1 : e2);
    Line(pDC, PS_SOLID, colour, a, to);
}

void CDrawLinePainter::DrawDown45Line(CDC* pDC, POINT a, POINT, COLORREF colour)
{
    POINT e1 = a, e2 = a;
    ExtendToPlot(e1, e2, -1);
    if (!PtInPlot(a.x, a.y)) {
        Line(pDC, PS_SOLID, colour, e1, e2);
        return;
    }
    // The mirror of DrawUp45Line: the ray falls to the right, so the crossing with the larger y is
    // wanted.
    POINT to = e1.y > a.y ? e1 : e1.y < a.y ? e2 : (e1.y >= e2.y ? e1 : e2);
    Line(pDC, PS_SOLID, colour, a, to);
}

void CDrawLinePainter::DrawRectangle(CDC* pDC, POINT a, POINT b, COLORREF colour)
{
    if (a.x == b.x && a.y == b.y) return;
    CRect rc(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y));
    // A corner outside pulls the sides in to the plot's edges, where they are still painted. If
    // nothing remains between them, the rectangle is dropped.
    if (!PtInPlot(a.x, a.y) || !PtInPlot(b.x, b.y)) {
        rc.left = std::max(rc.left, m_rcPlot.left);
        rc.top = std::max(rc.top, m_rcPlot.top);
        rc.right = std::min(rc.right, m_rcPlot.right);
        rc.bottom = std::min(rc.bottom, m_rcPlot.bottom);
        if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    }
    // Outlines thinner than two pixels are left to the DC.
    if (m_pCanvas && rc.Width() >= 2 && rc.Height() >= 2) {
        // The outline's pixels: the right and bottom edges one inside.
        const tagColumnCanvas& c = *m_pCanvas;
        CanvasRow(c, rc.left, rc.right, rc.top, colour);
        if (rc.bottom - 1 > rc.top) CanvasRow(c, rc.left, rc.right, rc.bottom - 1, colour);
        // The side columns cover only the rows between the top and bottom rows, so the corners are
        // written once.
        if (rc.bottom - rc.top > 2) {
            c.Run(rc.left, rc.top + 1, rc.bottom - 2, colour);
            if (rc.right - 1 > rc.left) c.Run(rc.right - 1, rc.top + 1, rc.bottom - 2, colour);
        }
        return;
    }
    CPen pen(PS_SOLID, 1, colour);
    CPen* oldPen = pDC->SelectObject(&pen);
    // A null brush leaves the inside as it is; the DC's own brush would fill it.
    CGdiObject* oldBrush = pDC->SelectStockObject(NULL_BRUSH);
    pDC->Rectangle(rc.left, rc.top, rc.right, rc.bottom);
    if (oldBrush) pDC->SelectObject(oldBrush);
    pDC->SelectObject(oldPen);
}

// Measures without a target DC, for the hit test. If no DC can be made the size is zero, and no
// pointer position then counts as on the text.
CSize CDrawLinePainter::MeasureText(const CString& text, const LOGFONTW& font) const
{
    CDC mem;
    if (!mem.CreateCompatibleDC(nullptr)) return CSize(0, 0);
    CFont f;
    CFont* old = nullptr;
    if (f.CreateFontIndirect(&font)) old = mem.SelectObject(&f);
    const CSize size = mem.GetTextExtent(text);
    if (old) mem.SelectObject(old);
    return size;
}

CSize CDrawLinePainter::MeasureLabel(CDC* pDC, const CString& text, const LOGFONTW* pFont)
{
    if (text.IsEmpty()) return CSize(0, 0);
    CDC mem;
    if (!mem.CreateCompatibleDC(pDC)) return CSize(0, 0);
    CFont f;
    if (pFont && f.CreateFontIndirect(pFont)) mem.SelectObject(&f);
    return mem.GetTextExtent(text);
}

// The text is written on a black bitmap of its own size, and only the part inside the plot is
// combined with the target.
void CDrawLinePainter::DrawTextLabel(CDC* pDC, POINT pt, const CString& text, const LOGFONTW* pFont, COLORREF colour)
{
    if (text.IsEmpty()) return;
    CDC mem;
    if (!mem.CreateCompatibleDC(pDC)) return;
    CFont f;
    if (pFont && f.CreateFontIndirect(pFont)) mem.SelectObject(&f);
    const CSize size = mem.GetTextExtent(text);
    if (size.cx <= 0 || size.cy <= 0) return;
    CBitmap bmp;
    if (!bmp.CreateCompatibleBitmap(pDC, size.cx, size.cy)) return;
    mem.SelectObject(&bmp);
    mem.FillSolidRect(0, 0, size.cx, size.cy, RGB(0, 0, 0));
    const CRect box(pt.x, pt.y, pt.x + size.cx, pt.y + size.cy);
    CRect vis(std::max(box.left, m_rcPlot.left), std::max(box.top, m_rcPlot.top),
              std::min(box.right, m_rcPlot.right + 1), std::min(box.bottom, m_rcPlot.bottom + 1));
    if (vis.IsRectEmpty()) return;
    // The chart's text keeps its colour on the background once combined.
    const COLORREF c = m_pChart && m_pChart->TextXorsBackground() ? ColourXor(colour, m_pChart->GetBackgroundColour())
                                                                  : colour;
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(c);
    mem.TextOut(0, 0, text);
    // XOR with black changes nothing, so only the letters show. The source offset skips what is
    // cut off: a label starting at 90 in a plot starting at 100 is copied from its column 10.
    // Painting it twice in the same place removes it.
    pDC->BitBlt(vis.left, vis.top, vis.Width(), vis.Height(), &mem, vis.left - box.left, vis.top - box.top, SRCINVERT);
}

void CDrawLinePainter::DrawArrow(CDC* pDC, int nType, POINT pt, COLORREF colour)
{
    const int index = ArrowIndex(nType);
    if (index < 0) return;
    // pt is the top left of the 16 by 16 cell and has to be inside the plot. Whatever part of the
    // cell hangs over the right or bottom edge is cut off by the clip.
    if (pt.x < m_rcPlot.left || pt.x >= m_rcPlot.right || pt.y < m_rcPlot.top || pt.y >= m_rcPlot.bottom) return;
    if (m_pCanvas) {
        // The arrow's cells combined with the layer by exclusive-or.
        const tagColumnCanvas& c = *m_pCanvas;
        const ArrowMask& mask = ArrowMaskOf(index);
        // The top byte is taken out, because XOR with 0xFF would turn a full top byte into zero.
        const uint32_t bits = LayerPixel(colour) & 0x00FFFFFFu;
        for (int row = 0; row < 16; ++row) {
            const int y = pt.y + row;
            if (y < c.clip.top || y >= c.clip.bottom || !mask[size_t(row)]) continue;
            uint32_t* line = c.pBits + size_t(y + c.nOriginY) * size_t(c.nStride);
            for (int col = 0; col < 16; ++col) {
                const int x = pt.x + col;
                if ((mask[size_t(row)] >> col & 1u) && x >= c.clip.left && x < c.clip.right) line[x + c.nOriginX] ^= bits;
            }
        }
        return;
    }
    CDC mem;
    if (!mem.CreateCompatibleDC(pDC)) return;
    CBitmap bmp;
    if (!bmp.CreateCompatibleBitmap(pDC, 16, 16)) return;
    mem.SelectObject(&bmp);
    // Black around the arrow leaves the target unchanged under SRCINVERT, the same result as the
    // mask gives above.
    mem.FillSolidRect(0, 0, 16, 16, RGB(0, 0, 0));
    CPen pen(PS_SOLID, 1, colour);
    CBrush brush(colour);
    mem.SelectObject(&pen);
    mem.SelectObject(&brush);
    mem.Polygon(kArrowCells[index], 7);
    pDC->BitBlt(pt.x, pt.y, 16, 16, &mem, 0, 0, SRCINVERT);
}

// A sine curve across the whole plot, at angle 0 in the begin point and 90 degrees in the end
// point. From (100, 200) to (200, 100), column 150 is at 45 degrees: 200 - 100 * 0.707 gives row
// 129.
void CDrawLinePainter::DrawSineLine(CDC* pDC, POINT a, POINT b, COLORREF colour)
{
    const int W = m_rcPlot.right - m_rcPlot.left;
    if (W < 1) return;
    if (m_pCanvas) {
        // One point per plot column the clip holds (and one beyond each end
        // for the joins); the sine of each column's angle follows from its
        // neighbour's by the addition formulas, one step of angle apart.
        const tagColumnCanvas& c = *m_pCanvas;
        const int from = std::max<int>(m_rcPlot.left, c.clip.left - 1);
        const int to = std::min<int>(m_rcPlot.right, c.clip.right + 1); // exclusive
        if (from >= to) return;
        // With both anchors in one column the angle stays 0, and the curve becomes a level line
        // through the begin point.
        const double step = a.x == b.x ? 0.0 : 3.14159 * 0.5 / double(b.x - a.x);
        const double sd = std::sin(step), cd = std::cos(step);
        double sn = std::sin(double(from - a.x) * step), cs = std::cos(double(from - a.x) * step);
        // Within the anchors' rows times one: no bound needed on the way to an integer.
        const double y0 = a.y, h = double(b.y - a.y);
        std::vector<int> ys(size_t(to - from));
        for (int& y : ys) {
            y = int(y0 + h * sn);
            // The new sine waits in next because the cosine line still needs the old one.
            const double next = sn * cd + cs * sd;
            cs = cs * cd - sn * sd;
            sn = next;
        }
        // Each column's run reaches half-way to its neighbours' points.
        const uint32_t px = LayerPixel(colour);
        const ptrdiff_t stride = ptrdiff_t(c.nStride);
        const int count = int(ys.size());
        for (int i = 0; i < count; ++i) {
            const int x = from + i;
            if (x < c.clip.left || x >= c.clip.right) continue;
            const int y = ys[size_t(i)];
            int lo = y, hi = y;
            // Steep parts are joined by filling each column towards its neighbours. With rows 10
            // and 16 side by side the middle is 13, so one column covers 10 to 13 and the other 13
            // to 16.
            if (i > 0) {
                const int down = (ys[size_t(i - 1)] + y) / 2;
                lo = std::min(lo, down);
                hi = std::max(hi, down);
            }
            if (i + 1 < count) {
                const int up = (y + ys[size_t(i + 1)]) / 2;
                lo = std::min(lo, up);
                hi = std::max(hi, up);
            }
            // A run wholly above or below the clip ends up with lo greater than hi, and the loop
            // below then writes nothing.
            lo = std::max(lo, int(c.clip.top));
            hi = std::min(hi, int(c.clip.bottom) - 1);
            uint32_t* p = c.pBits + ptrdiff_t(lo + c.nOriginY) * stride + (x + c.nOriginX);
            for (int row = lo; row <= hi; ++row, p += stride) *p = px;
        }
        return;
    }
    std::vector<POINT> pts(static_cast<size_t>(W));
    for (int i = 0; i < W; ++i) {
        const int x = m_rcPlot.left + i;
        const float t = a.x == b.x ? 0.0f : float(double(x - a.x) / double(b.x - a.x));
        const float arg = t * 3.14159f * 0.5f;
        pts[size_t(i)] = POINT{x, Trunc(a.y + float(b.y - a.y) * std::sin(arg))};
    }
    // Runs of columns that step by the same rows are one straight piece:
    // the same pixels with far fewer vertices.
    std::vector<POINT> poly;
    poly.reserve(pts.size());
    for (size_t i = 0; i < pts.size(); ++i) {
        if (poly.size() >= 2) {
            const POINT& a = poly[poly.size() - 2];
            const POINT& b = poly.back();
            const POINT& c = pts[i];
            // b is the end of a run from a when c continues it with the same step.
            if (b.x - a.x > 0 && c.x - b.x == 1 && (b.y - a.y) == (c.y - b.y) * (b.x - a.x)) {
                // The last vertex moves along instead of a new one being added: (0,5), (1,6),
                // (2,7) are kept as (0,5), (2,7). A following (3,9) breaks the step and starts a
                // new piece.
                poly.back() = c;
                continue;
            }
        }
        poly.push_back(pts[i]);
    }
    CPen pen(PS_SOLID, 1, colour);
    CPen* old = pDC->SelectObject(&pen);
    pDC->Polyline(poly.data(), int(poly.size()));
    pDC->SelectObject(old);
}

// Half an ellipse that starts at a and has b at its middle. From (100, 100) to (140, 80) the box
// is 60 to 140 by 60 to 100, and the arc runs from the bottom centre to the top centre through b
// on the right. The four branches choose the side, and they depend on the DC drawing arcs
// counterclockwise, which is its default.
void CDrawLinePainter::DrawArc(CDC* pDC, POINT a, POINT b, COLORREF colour)
{
    const int dx = std::abs(a.x - b.x), dy = std::abs(a.y - b.y);
    CRect box;
    POINT end;
    if (b.x >= a.x && b.y <= a.y) {
        box.SetRect(a.x - dx, a.y - 2 * dy, a.x + dx, a.y);
        end = {a.x, a.y - 2 * dy};
    } else if (b.x < a.x && b.y <= a.y) {
        box.SetRect(a.x - 2 * dx, a.y - dy, a.x, a.y + dy);
        end = {a.x - 2 * dx, a.y};
    } else if (b.x <= a.x) {
        box.SetRect(a.x - dx, a.y, a.x + dx, a.y + 2 * dy);
        end = {a.x, a.y + 2 * dy};
    } else {
        box.SetRect(a.x, a.y - dy, a.x + 2 * dx, a.y + dy);
        end = {a.x + 2 * dx, a.y};
    }
    CPen pen(PS_SOLID, 1, colour);
    CPen* old = pDC->SelectObject(&pen);
    pDC->Arc(box.left, box.top, box.right, box.bottom, a.x, a.y, end.x, end.y);
    pDC->SelectObject(old);
}

bool CDrawLinePainter::FitRegression(int xa, int xb, float& k, int& upper, int& middle, int& lower) const
{
    // The band's own fit, in the form the anchor squares and the hit test take.
    tagRegressionFit fit;
    // On failure the results are left untouched, so callers must check the return value before
    // using them.
    if (!FitRegressionAt(xa, xb, fit)) return false;
    // The fit is in screen pixels: callers put a screen x straight into k * x + c, without the
    // shift to plot coordinates used for other lines.
    k = float(fit.b);
    upper = Trunc(fit.cHigh);
    middle = Trunc(fit.a);
    lower = Trunc(fit.cLow);
    return true;
}

// ---- hit testing ----

float CDrawLinePainter::ToPlotCoords(POINT& a, POINT& b) const
{
    // Changes both points in place. A vertical pair gives slope 0, the same as a level one, so a
    // caller that must tell them apart compares the x values itself.
    a = {a.x - m_rcPlot.left, m_rcPlot.bottom - a.y};
    b = {b.x - m_rcPlot.left, m_rcPlot.bottom - b.y};
    if (a.x == b.x) return 0.0f;
    return float(double(b.y - a.y) / double(b.x - a.x));
}

// Takes the first hit in list order and copies it to m_curShape, and to *m_pSelected if that is
// set. While searching, *m_pSelected holds each shape tried in turn, so its earlier contents are
// lost.
int CDrawLinePainter::HitTest(int x, int y)
{
    if (!PtInPlot(x, y)) return 0;
    tagDrawShape scratch;
    tagDrawShape& work = m_pSelected ? *m_pSelected : scratch;
    for (const tagDrawShape& s : m_shapes) {
        work = s;
        if (HitTestShape(work, x, y)) {
            m_curShape = s;
            return 1;
        }
    }
    // After a miss the work copy goes back to the last shape found and does not stay on the last
    // one tried.
    work = m_curShape;
    return 0;
}

bool CDrawLinePainter::HitTestShape(const tagDrawShape& s, int tx, int ty) const
{
    const int x1 = s.begin.x, y1 = s.begin.y, x2 = s.end.x, y2 = s.end.y;
    // The names ending in p are plot coordinates; the others are screen positions.
    const int txp = tx - m_rcPlot.left, typ = m_rcPlot.bottom - ty;
    const int x1p = x1 - m_rcPlot.left, y1p = m_rcPlot.bottom - y1;
    const int x2p = x2 - m_rcPlot.left, y2p = m_rcPlot.bottom - y2;
    // Distance from the pointer to the line of slope sl through the begin point.
    auto distance = [&](float sl) {
        const int c = y1p - Trunc(x1p * double(sl));
        // The gap is measured along the axis where it is smaller. On a line of slope 10, a pointer
        // one column aside would be 10 rows away and be missed.
        if (std::fabs(sl) <= 1.0f) return std::abs(typ - (Trunc(txp * double(sl)) + c));
        return std::abs(txp - Trunc((typ - c) / double(sl)));
    };
    auto slope = [&]() {
        POINT a = s.begin, b = s.end;
        return ToPlotCoords(a, b);
    };
    auto levels = [&](const double* f, int n, bool fromEnd) {
        // Levels lie at fractions of the height between the anchors. With y1 = 100 and y2 = 200,
        // 0.25 from the begin gives row 125 and 0.382 from the end gives row 162. A factor above 1
        // goes past the other anchor: 1.618 from the end gives row 39.
        const int H = std::abs(y1 - y2);
        if (std::abs(ty - y1) < 4 || std::abs(ty - y2) < 4) return true;
        for (int i = 0; i < n; ++i) {
            const int d = Trunc(H * f[i]);
            const int level = fromEnd ? (y1 <= y2 ? y2 - d : y2 + d) : (y1 <= y2 ? y1 + d : y1 - d);
            if (std::abs(ty - level) < 4) return true;
        }
        return false;
    };
    switch (s.nType) {
    case 0:
        // slope() gives 0 for a vertical line, and distance would then measure to a level one.
        if (x1 == x2) return std::abs(tx - x1) < 4;
        // The column check holds the hit to the segment; type 24 runs on to the plot's edges and
        // does without it.
        return distance(slope()) < 4 && Between(txp, x1p, x2p);
    case 24:
        if (x1 == x2) return std::abs(tx - x1) < 4;
        return distance(slope()) < 4;
    // Types 1 and 2 need the exact row or column, while sloped lines allow up to 3 pixels.
    case 1: return ty == y1;
    case 2: return tx == x1;
    case 3: return std::abs(typ - (txp - x1p + y1p)) < 4 && txp > x1p;
    case 25: return std::abs(typ - (-(txp - x1p) + y1p)) < 4 && txp > x1p;
    case 4: {
        const float k = slope();
        // The same three intercepts as in DrawParallelLines; they have to change together.
        const int c[3] = {y1p - Trunc(x1p * double(k)), y2p - Trunc(x1p * double(k)), y1p - Trunc(x2p * double(k))};
        for (int ci : c)
            if (std::abs(typ - (Trunc(txp * double(k)) + ci)) < 4) return true;
        return false;
    }
    case 5:
    case 7: {
        if (x1 == x2) return std::abs(tx - x1) < 4;
        const float k = slope();
        const float* r = s.nType == 5 ? kSpeedRatios : kGannRatios;
        const int n = s.nType == 5 ? int(std::size(kSpeedRatios)) : int(std::size(kGannRatios));
        // Every fan line passes through the begin point with its own share of the slope: with k =
        // 0.8, the ratio 0.5 gives 0.4. Positions left of both anchors do not count.
        for (int i = 0; i < n; ++i)
            if (distance(r[i] * k) < 4 && txp > std::min(x1p, x2p)) return true;
        return false;
    }
    case 8: {
        static const double f[] = {0.382, 0.5, 0.618, 1.618, 2.618};
        return levels(f, 5, true);
    }
    case 10: {
        static const double f[] = {0.25, 0.5, 0.75};
        return levels(f, 3, false);
    }
    case 28: {
        static const double f[] = {0.125, 0.25, 0.333, 0.375, 0.5, 0.625, 0.667, 0.75, 0.875};
        return levels(f, 9, false);
    }
    case 11:
    case 12: {
        float k = 0;
        int c[3] = {};
        if (!FitRegression(x1, x2, k, c[0], c[1], c[2])) return false;
        // Type 11 ends at the end point's column, while type 12 carries on to the right.
        const bool inX = s.nType == 11 ? (tx > x1 && tx < x2) : tx > x1;
        if (!inX) return false;
        for (int ci : c)
            if (std::abs(ty - (Trunc(tx * double(k)) + ci)) < 4) return true;
        return false;
    }
    case 14: {
        const int D = std::abs(x1 - x2);
        // Anchors in one column give no period; the division below would fail, so only the single
        // line is tested.
        if (D == 0) return std::abs(tx - x1) < 4;
        // The number of lines that can fit: a plot 500 wide with D = 50 gives 11, at distances 0
        // to 500.
        const int limit = (m_rcPlot.right - m_rcPlot.left) / D + 1;
        for (int j = 0; x1 + j * D <= m_rcPlot.right && j < limit; ++j)
            if (std::abs(tx - (x1 + j * D)) < 4) return true;
        return false;
    }
    case 15: {
        if (std::abs(tx - x1) < 4) return true;
        // Starts at 1 because the first two numbers of the series are equal and would give the
        // same line twice. With a pitch of 10 the distances are 10, 20, 30, 50, 80 and so on.
        for (int i = 1; i < 20; ++i)
            if (std::abs(tx - (x1 + Trunc(m_nFib[i] * m_fibPitch))) < 4) return true;
        return false;
    }
    case 19: case 20: case 29: case 30: case 31: case 32:
        // The whole 16 by 16 cell counts, including the corners the arrow leaves empty.
        return tx > x1 && tx < x1 + 16 && ty > y1 && ty < y1 + 16;
    case 21: {
        const int l = std::min(x1, x2), r = std::max(x1, x2), t = std::min(y1, y2), b = std::max(y1, y2);
        // Only the outline counts, one pixel to either side; a pointer well inside the rectangle
        // does not hit it.
        if (tx >= l && tx <= r && (std::abs(ty - y1) < 2 || std::abs(ty - y2) < 2)) return true;
        return ty >= t && ty <= b && (std::abs(tx - l) < 2 || std::abs(tx - r) < 2);
    }
    case 22: {
        const CSize size = MeasureText(s.strText, s.font);
        return tx > x1 && tx < x1 + size.cx && ty > y1 && ty < y1 + size.cy;
    }
    case 26: {
        const float t = x1 == x2 ? 0.0f : float(double(tx - x1) / double(x2 - x1));
        // The same curve as DrawSineLine. It needs no column limit, as the curve spans the plot
        // and HitTest has already turned away positions outside.
        const int y = Trunc(y1 + float(y2 - y1) * std::sin(t * 3.14159f * 0.5f));
        return std::abs(ty - y) < 4;
    }
    case 27: {
        const int dx = std::abs(x1 - x2), dy = std::abs(y1 - y2);
        // A flat width has no ellipse to measure against.
        if (dx == 0) return false;
        int mx = 0, my = 0, lo = 0, hi = 0;
        // The branches follow DrawArc: (mx, my) is the ellipse's centre, and lo to hi are the
        // columns its painted half covers.
        if (x2 >= x1 && y2 <= y1) {
            mx = x1, my = y2, lo = x1, hi = x2;
        } else if (x2 < x1 && y2 <= y1) {
            mx = x2, my = y1, lo = Trunc(x1 - 2.0 * dx), hi = x1;
        } else if (x2 <= x1) {
            mx = x1, my = y2, lo = x2, hi = x1;
        } else {
            mx = x2, my = y1, lo = x1, hi = Trunc(x1 + 2.0 * dx);
        }
        if (tx < lo || tx > hi) return false;
        // The ellipse equation solved for the squared height above the centre. With dx = 40, dy =
        // 20 and a pointer 24 columns from the centre: 400 - 400 * 576 / 1600 = 256, so the curve
        // is 16 rows away. A negative value means no point in that column.
        const double inner = double(dy) * dy - double(dy) * dy * double(tx - mx) * (tx - mx) / (double(dx) * dx);
        if (inner < 0) return false;
        const double sq = std::sqrt(inner);
        const int y = ty > my ? Trunc(my + sq) : ty < my ? Trunc(my - sq) : my;
        return std::abs(ty - y) < 4;
    }
    default: return false;
    }
}

// Tests the squares left by the last DrawAnchorMarks, which therefore has to have run for this
// same shape; shape itself gives only the type. Where the squares overlap, the begin point wins.
// which is set only when 1 is returned.
int CDrawLinePainter::HitAnchor(int& which, const tagDrawShape& shape, POINT pt) const
{
    const int t = shape.nType;
    if (t == 19 || t == 20 || t == 22 || (t >= 29 && t <= 32)) return 0;
    if (m_rcBeginAnchor.PtInRect(pt)) {
        which = 0;
        return 1;
    }
    if (m_rcEndAnchor.PtInRect(pt)) {
        which = 1;
        return 1;
    }
    return 0;
}

// Moves both points by the drag distance, then pushes the shape back so that it stays at least one
// pixel inside the top and bottom. There is no limit sideways.
void CDrawLinePainter::OffsetShape(POINT& begin, POINT& end, int fromX, int fromY, int toX, int toY) const
{
    const int y1o = begin.y, y2o = end.y;
    const int dx = toX - fromX, dy = toY - fromY;
    begin.x += dx;
    begin.y += dy;
    end.x += dx;
    end.y += dy;
    const int top = m_rcPlot.top + 1, bottom = m_rcPlot.bottom - 1;
    // The other point is set from the original height difference, so the shape keeps its form.
    // With the limit at 11, rows 20 and 60 dragged up by 15 become 11 and 51.
    if (begin.y < top) {
        begin.y = top;
        end.y = top + (y2o - y1o);
    }
    if (begin.y > bottom) {
        begin.y = bottom;
        end.y = bottom + (y2o - y1o);
    }
    // The type comes from m_curShape and not from the arguments, so that must be the shape being
    // dragged. For a one-click tool the end point does not hold back the move.
    const bool two = !IsOneClickTool(m_curShape.nType);
    // Runs after the begin point's limits and may override them: in a shape taller than the plot,
    // the end point is the one kept inside.
    if (end.y < top && two) {
        end.y = top;
        begin.y = top + (y1o - y2o);
    }
    if (end.y > bottom && two) {
        end.y = bottom;
        begin.y = bottom + (y1o - y2o);
    }
}
