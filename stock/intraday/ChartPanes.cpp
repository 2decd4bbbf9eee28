/*
 * Holds what the intraday charts share: the stacked panes with their splitters, the drawing and
 * hit-testing of indicator lines, the records of the layout blob, and the common mouse and key
 * handling. Pane 0 is the price pane; sub-pane k takes its indicator from slot k - 1. A layout
 * turns the pane weights into heights, a splitter drag turns heights back into weights, and the
 * painters map bars and values to pixels through the chart's callbacks. Lines go either to a pixel
 * canvas or through the device context. Title hot spots and line painting depend on the same order
 * of lines.
 */
#include "intraday/ChartPanes.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/GlobalConstants.h"
#include "core/Log.h"
#include "marketdata/Data.h"
#include "core/UserUsageHabit.h"
#include "marketdata/MarketFormat.h"
#include "widgets/ChartValueFormat.h"
#include "formula/FormulaRecord.h"
#include "kline/KLinePaintUtil.h"
#include "kline/KLineTypes.h"
#include "widgets/VirtualScreen.h"
#include "win/PopupWindow.h"

#include <algorithm>
#include <limits>
#include <cmath>
#include <cstring>
#include <cwchar>
#include <string>

// Shares the height among the visible panes by weight, from top to bottom. Each share is taken
// from the rows and the weight still left, so rounding is passed on: 100 rows at weights 1, 1 and
// 1 give 33, then 67 / 2 = 33, then 34, as long as these exceed the least height. One row is set
// aside for each splitter. The result is 0 when no pane is visible.
int LayoutChartPanes(tagChartPane (&panes)[kChartPaneCount], int width, int height, CVirtualScreen* host,
                     int stripUnderPrice)
{
    int a = height - (stripUnderPrice > 0 ? 0 : kTimeStripReserve);
    double w = 0;
    if (panes[0].nVisible) {
        w = panes[0].dWeight;
        if (panes[0].nHasSplitter) a -= 1;
    }
    int last = -1;
    for (int i = 0; i < kChartPaneCount; ++i) {
        if (!panes[i].nVisible) continue;
        last = i;
        if (i > 0) {
            a -= 1;
            w += panes[i].dWeight;
        }
    }
    if (last < 0) return 0;
    for (int i = 0; i < kChartPaneCount; ++i) {
        tagChartPane& p = panes[i];
        if (!p.nVisible) continue;
        // A zero or broken weight sum gives the least height rather than a
        // division by zero.
        const double share = w > 0 ? double(a) * p.dWeight / w : 0.0;
        p.nHeight = std::max(kMinChartPaneHeight, std::isfinite(share) ? int(share) : 0);
        a -= p.nHeight;
        w -= p.dWeight;
        // The strip is taken off after the price pane has had its share, so the panes below give
        // up the rows. If the price pane stands alone, the correction after the loop takes them
        // from it.
        if (i == 0 && stripUnderPrice > 0) a -= stripUnderPrice;
    }
    // The last pane absorbs what is left over. That is negative when least heights have used more
    // rows than there were, and positive when the weights sum to zero and the panes were given the
    // least height. It is held to the least height too, so the panes can together be taller than
    // the window.
    panes[last].nHeight = std::max(kMinChartPaneHeight, panes[last].nHeight + a);
    int y = 0;
    for (int i = 0; i < kChartPaneCount; ++i) {
        tagChartPane& p = panes[i];
        if (!p.nVisible) continue;
        if (p.nHasSplitter) {
            p.nSplitterTop = y;
            if (host) host->MoveWnd(&p.splitter, CRect(0, y, width, y + 1));
            y += 1;
        }
        y += p.nHeight;
        if (i == 0 && stripUnderPrice > 0) y += stripUnderPrice;
    }
    UpdateSplitterLimits(panes);
    if (stripUnderPrice > 0) return panes[0].nVisible ? panes[0].Top() + panes[0].nHeight + 1 : 0;
    return panes[last].Top() + panes[last].nHeight + 1;
}

// The limits are distances from the bar's present place: down to minus what the pane above can
// give up, and up to what the bar's own pane can give up. With heights 300 and 100 and a least
// height of 40, for instance, they are -260 and 60. They go stale when a height changes, so the
// layout and the splitter move both end by calling this.
void UpdateSplitterLimits(tagChartPane (&panes)[kChartPaneCount])
{
    int above = -1;
    for (int i = 0; i < kChartPaneCount; ++i) {
        tagChartPane& p = panes[i];
        if (!p.nVisible) continue;
        if (i > 0 && above >= 0) {
            p.splitter.m_nLowerLimit = -(panes[above].nHeight - kMinChartPaneHeight);
            p.splitter.m_nUpperLimit = p.nHeight - kMinChartPaneHeight;
        }
        above = i;
    }
}

// Moves the border between a pane and the nearest visible pane above it, leaving the other panes
// alone. Returns the index of the pane above so that the caller knows which two panes changed, or
// -1 when nothing moved.
int ApplySplitterMove(tagChartPane (&panes)[kChartPaneCount], int pane, int newTop)
{
    if (pane <= 0 || pane >= kChartPaneCount || !panes[pane].nVisible) return -1;
    int above = -1;
    for (int i = pane - 1; i >= 0; --i)
        if (panes[i].nVisible) {
            above = i;
            break;
        }
    if (above < 0) return -1;
    tagChartPane& p = panes[pane];
    tagChartPane& n = panes[above];
    // The drag limits keep both panes at their least height; a bar placed
    // beyond them (by the host or a stale limit) is brought back.
    const int lo = p.nSplitterTop - (n.nHeight - kMinChartPaneHeight);
    const int hi = p.nSplitterTop + (p.nHeight - kMinChartPaneHeight);
    // A pane already below its least height would put a limit on the wrong side of the bar.
    // Including the present position keeps the lower bound at or below the upper one, as
    // std::clamp requires, and lets such a bar stay where it is.
    const int top = std::clamp(newTop, std::min(lo, p.nSplitterTop), std::max(hi, p.nSplitterTop));
    const int d = top - p.nSplitterTop;
    if (d == 0) return -1;
    const int oldN = n.nHeight, oldP = p.nHeight;
    n.nHeight += d;
    p.nHeight -= d;
    // The weights follow the heights, so the next layout reproduces the drag instead of undoing
    // it. Heights 300 and 100 with weights 3 and 1, moved by -30, become 270 and 130 with weights
    // 2.7 and 1.3, and the sum stays 4.
    if (oldN > 0) n.dWeight *= double(n.nHeight) / oldN;
    if (oldP > 0) p.dWeight *= double(p.nHeight) / oldP;
    p.nSplitterTop = top;
    UpdateSplitterLimits(panes);
    return above;
}

double RoundValueToDigits(double value, int digits, int mode, double tolerance)
{
    if (!std::isfinite(value)) return value;
    const double m = std::pow(10.0, double(std::clamp(digits, -12, 12)));
    const double x = value * m;
    double i = std::trunc(x);
    double f = x - i;
    // A fraction within the tolerance of a whole number counts as that number. 0.29 * 100 is
    // slightly below 29 in binary, so truncation gives 28 with a fraction near 1, and without this
    // step rounding down would return 0.28.
    if (std::fabs(f - 1.0) < tolerance) {
        i += 1;
        f = 0;
    } else if (std::fabs(f + 1.0) < tolerance) {
        i -= 1;
        f = 0;
    } else if (std::fabs(f) < tolerance) {
        f = 0;
    }
    if (mode < 0 && f < 0) i -= 1;
    if (mode > 0 && f > 0) return (i + 1) / m;
    return i / m;
}

void CLayoutBlobWriter::Put(const void* v, size_t n)
{
    // Without a buffer the bytes are just counted. The same writing code can thus run once to
    // learn the size and again to fill a buffer, which must have at least that size because its
    // end is not checked here.
    if (m_p) std::memcpy(m_p + m_n, v, n);
    m_n += n;
}

// Writes one record as total length, head length, tag, head and text, the order in which
// ReadLayoutRecordFrame reads them. With an 8-byte head and the text "AB" the total is 12 + 8 + 6
// = 26, the 6 being two characters and the terminator. A null text adds nothing, while an empty
// one still adds its 2-byte terminator.
void CLayoutBlobWriter::Record(int32_t tag, int32_t headLength, const void* head, const CString* text)
{
    const int32_t textBytes = text ? int32_t(text->GetLength() + 1) * 2 : 0;
    const int32_t total = int32_t(kLayoutRecordHead) + headLength + textBytes;
    Put(&total, 4);
    Put(&headLength, 4);
    Put(&tag, 4);
    Put(head, size_t(headLength));
    if (text) {
        Put(text->GetString(), size_t(text->GetLength()) * 2);
        const char16_t zero = 0;
        Put(&zero, 2);
    }
}

// Checks one record's lengths before a caller follows them. The offset must not exceed the size,
// or the unsigned subtraction wraps. On failure the reason is set, and the frame may already be
// partly filled.
bool ReadLayoutRecordFrame(const uint8_t* data, size_t size, size_t at, int32_t maxTag, tagLayoutRecordFrame& frame,
                           CString& why)
{
    const size_t left = size - at;
    if (left < kLayoutRecordHead) return why = u"a record shorter than its head", false;
    const uint8_t* r = data + at;
    std::memcpy(&frame.total, r, 4);
    std::memcpy(&frame.headLen, r + 4, 4);
    std::memcpy(&frame.tag, r + 8, 4);
    if (frame.tag < 0 || frame.tag > maxTag) return why = u"an unknown tag", false;
    // The sign is tested before the cast, since a negative length turned into size_t would become
    // huge. Refusing a total of zero also guarantees that the reading loop moves forward.
    if (frame.total <= 0 || size_t(frame.total) > left) return why = u"a record length beyond the blob", false;
    if (frame.headLen < 0 || size_t(frame.total) < kLayoutRecordHead + size_t(frame.headLen))
        return why = u"a record length below its head", false;
    return true;
}

bool ReadLayoutBlobText(const uint8_t* p, size_t room, int32_t byteLen, CString& out)
{
    // The length counts bytes including the terminator, so 2 is the empty text and an odd number
    // cannot be valid. For 6 bytes there are two characters, and the unit at offset 4 must be
    // zero. A zero inside the text ends the result early.
    if (byteLen < 2 || byteLen % 2 != 0 || size_t(byteLen) > room) return false;
    const size_t chars = size_t(byteLen) / 2 - 1;
    char16_t last = 0;
    std::memcpy(&last, p + chars * 2, 2);
    if (last != 0) return false;
    std::u16string s(chars, u'\0');
    std::memcpy(s.data(), p, chars * 2);
    out = CString(s.c_str());
    return true;
}

// Projects the point onto the segment without dividing: t runs from 0 at a to len2 at b, and
// outside that range the nearer end counts. For a (0,0), b (10,0) and p (4,3), len2 is 100, t is
// 40 and cross is -30, so the distance is 30 / 10 = 3. The products are 64-bit because screen
// coordinates multiplied in 32 bits can overflow.
double DistanceToSegment(CPoint p, CPoint a, CPoint b)
{
    const int64_t dx = int64_t(b.x) - a.x, dy = int64_t(b.y) - a.y;
    const int64_t len2 = dx * dx + dy * dy;
    if (len2 == 0) return PointDistance(p, a);
    const int64_t t = (int64_t(p.x) - a.x) * dx + (int64_t(p.y) - a.y) * dy;
    if (t <= 0) return PointDistance(p, a);
    if (t >= len2) return PointDistance(p, b);
    const int64_t cross = (int64_t(p.x) - a.x) * dy - (int64_t(p.y) - a.y) * dx;
    return std::fabs(double(cross)) / std::sqrt(double(len2));
}

double PointDistance(CPoint p, CPoint q)
{
    const double dx = double(p.x) - q.x, dy = double(p.y) - q.y;
    return std::sqrt(dx * dx + dy * dy);
}

void AssignIndicatorLineColours(tagChartIndicator& ind)
{
    const CColorManager* cm = CColorManager::GetInstance();
    const int n = std::clamp(int(ind.result.lineCount), 0, tagPaneIndicator::kMaxLines);
    for (int i = 0; i < n; ++i) {
        tagIndicatorLine& line = ind.result.lines[i];
        // A colour of -1 means not yet given; a line that has its own colour keeps it. Lines
        // beyond the indicator palette share entry 0.
        if (line.color != -1) continue;
        line.color = int32_t(cm->GetIndicatorColor(i < kIndicatorColorCount ? i + 1 : 0));
    }
}

bool IsTitledIndicatorLine(const tagIndicatorLine& line) { return line.style != 0 || line.series.kind != 3; }

bool IsVolumeIndicatorName(const CString& name) { return name == u"VOL" || name == u"AMOUNT"; }

std::vector<double> FormulaReferenceLevels(const CString& name)
{
    std::vector<double> levels;
    const CFormularContent* f = GetStoreChartSource()->FindFormula(name);
    if (!f) return levels;
    for (float v : f->m_block.hLines) {
        // The levels end at the first unset or unusable entry, so a valid one behind a gap is not
        // read.
        if (IsUnsetLine(v) || v < -1e20f || !std::isfinite(v)) break;
        levels.push_back(v);
    }
    return levels;
}

void WidenByIndicatorLines(const tagChartIndicator& ind, double& lo, double& hi)
{
    if (!ind.HasLines() || !ind.result.rangeFlag) return;
    lo = std::min(lo, ind.result.rangeMin);
    hi = std::max(hi, ind.result.rangeMax);
    for (int l = 0; l < std::min(int(ind.result.lineCount), tagPaneIndicator::kMaxLines); ++l) {
        const int t = ind.result.lines[l].style;
        // Lines of these styles are drawn as sticks from the zero line, so zero has to lie in the
        // range. Values from 3 to 8 give the scale 0 to 8; otherwise the foot of each stick would
        // fall outside the plot.
        if (t == 1 || t == 4 || t == 6) {
            lo = std::min(lo, 0.0);
            hi = std::max(hi, 0.0);
        }
    }
}

// Gives a sub-pane its value range from the indicator's own range, the zero line for sticks, and
// the reference levels. The built-in table of levels goes before the formula's own. When it
// returns false, lo and hi are untouched.
bool SubPaneIndicatorRange(const tagChartIndicator& ind, double& lo, double& hi)
{
    if (!ind.HasLines() || !ind.result.rangeFlag) return false;
    lo = ind.result.rangeMin;
    hi = ind.result.rangeMax;
    WidenByIndicatorLines(ind, lo, hi);
    const tagIndicatorScaleInfo* info = FindIndicatorScaleInfo(ind.strName.GetString());
    if (info && info->levelCount > 0 && info->levels) {
        // Just the first and the last level are looked at, which relies on the levels standing in
        // ascending order. The formula's levels below are used in the same way.
        lo = std::min(lo, double(info->levels[0]));
        hi = std::max(hi, double(info->levels[info->levelCount - 1]));
    } else if (const std::vector<double> levels = FormulaReferenceLevels(ind.strName); !levels.empty()) {
        lo = std::min(lo, levels.front());
        hi = std::max(hi, levels.back());
    }
    return true;
}

CString IndicatorTitleText(const CString& name)
{
    CString text = name;
    const CFormularContent* f = GetStoreChartSource()->FindFormula(name);
    if (!f || f->m_block.paramCount == 0) return text;
    text += u"(";
    // At most eight parameters are shown, printed without decimals: a formula X with the values
    // 12, 26 and 9 gives "X(12,26,9)".
    for (int i = 0; i < f->m_block.paramCount && i < 8; ++i) {
        CString v;
        v.Format(u"%.0f", double(f->GetParamValue(i, KP_MIN1)));
        if (i) text += u",";
        text += v;
    }
    text += u")";
    return text;
}

// Prepares an update area for drawing column by column. The pieces are cut to the box, and then
// the row ranges of each column are stored next to one another in one array, so that Run finds a
// column's ranges without searching the rectangles.
void tagCanvasArea::Build(const std::vector<CRect>& pieces, const RECT& box)
{
    rects.clear();
    runs.clear();
    first.clear();
    nLeft = box.left;
    const int width = std::max(0, int(box.right - box.left));
    for (const CRect& piece : pieces) {
        CRect r;
        if (r.IntersectRect(piece, CRect(box))) rects.push_back(r);
    }
    // Counted first, then placed: one block for every column's runs.
    std::vector<int> count(size_t(width) + 1, 0);
    for (const RECT& r : rects)
        for (int x = r.left; x < r.right; ++x) ++count[size_t(x - nLeft)];
    // first[c] to first[c + 1] is the part of runs that belongs to column c, which is why it has
    // one entry more than there are columns. Three columns holding 1, 2 and 0 ranges give 0, 1, 3,
    // 3.
    first.assign(size_t(width) + 1, 0);
    for (int x = 0; x < width; ++x) first[size_t(x) + 1] = first[size_t(x)] + count[size_t(x)];
    runs.resize(size_t(first[size_t(width)]));
    // A copy of the starting places serves as the write position of each column. Advancing first
    // itself would destroy the index that is still needed below and by Run.
    std::vector<int> at(first.begin(), first.end() - 1);
    for (const RECT& r : rects)
        for (int x = r.left; x < r.right; ++x) runs[size_t(at[size_t(x - nLeft)]++)] = {int(r.top), int(r.bottom)};
    for (int x = 0; x < width; ++x)
        std::sort(runs.begin() + first[size_t(x)], runs.begin() + first[size_t(x) + 1]);
}

// Paints one column between two rows, both included and given in either order. The clip's bottom
// row is excluded, hence the - 1. With an area set, the run is cut again to the ranges that the
// area holds for the column.
void tagColumnCanvas::Run(int x, int y1, int y2, COLORREF colour) const
{
    if (x < clip.left || x >= clip.right) return;
    if (y1 > y2) std::swap(y1, y2);
    y1 = std::max(y1, int(clip.top));
    y2 = std::min(y2, int(clip.bottom) - 1);
    if (y1 > y2) return;
    // COLORREF keeps red in its lowest byte, whereas the canvas wants alpha, red, green, blue from
    // the top down: RGB(0x1E, 0x5A, 0xC8) becomes 0xFF1E5AC8.
    const uint32_t px =
        0xFF000000u | uint32_t(GetRValue(colour)) << 16 | uint32_t(GetGValue(colour)) << 8 | GetBValue(colour);
    auto write = [&](int from, int to) {
        uint32_t* p = pBits + size_t(from + nOriginY) * size_t(nStride) + size_t(x + nOriginX);
        for (int y = from; y <= to; ++y, p += nStride) *p = px;
    };
    if (!pArea) {
        write(y1, y2);
        return;
    }
    // Only the rows of the column that the area holds.
    const int c = x - pArea->nLeft;
    // A column left or right of the area's box has no entry in first and gets no pixels. The + 1
    // is needed because the loop also reads the following entry.
    if (c < 0 || size_t(c) + 1 >= pArea->first.size()) return;
    for (int i = pArea->first[size_t(c)]; i < pArea->first[size_t(c) + 1]; ++i) {
        const auto [top, bottom] = pArea->runs[size_t(i)];
        const int from = std::max(y1, top), to = std::min(y2, bottom - 1);
        if (from <= to) write(from, to);
    }
}

// Tells whether a rectangle shows nothing but one colour. False also means that it cannot be told:
// with an area set, or with a part of the rectangle outside the clip, the pixels are not examined.
bool tagColumnCanvas::IsPlain(const RECT& rc, COLORREF colour) const
{
    if (!Valid() || pArea || rc.left >= rc.right || rc.top >= rc.bottom) return false;
    if (rc.left < clip.left || rc.top < clip.top || rc.right > clip.right || rc.bottom > clip.bottom) return false;
    const uint32_t px =
        0xFF000000u | uint32_t(GetRValue(colour)) << 16 | uint32_t(GetGValue(colour)) << 8 | GetBValue(colour);
    // Each row compared with a row of the colour as a block of memory (a
    // text's box: a few dozen pixels).
    constexpr int kRow = 128;
    uint32_t plain[kRow];
    const int width = int(rc.right - rc.left);
    // The sample row holds at most 128 pixels, so a wider row is compared in steps: 300 pixels
    // take 128, 128 and 44.
    std::fill(plain, plain + std::min(width, kRow), px);
    for (int y = rc.top; y < rc.bottom; ++y) {
        const uint32_t* row = pBits + size_t(y + nOriginY) * size_t(nStride) + size_t(nOriginX) + size_t(rc.left);
        for (int x = 0; x < width; x += kRow)
            if (std::memcmp(row + x, plain, size_t(std::min(kRow, width - x)) * sizeof(uint32_t)) != 0) return false;
    }
    return true;
}

void tagColumnCanvas::Fill(COLORREF colour, const std::vector<tagCanvasRun>& runs) const
{
    if (clip.right <= clip.left) return;
    auto pixel = [](COLORREF v) {
        return 0xFF000000u | uint32_t(GetRValue(v)) << 16 | uint32_t(GetGValue(v)) << 8 | GetBValue(v);
    };
    const uint32_t px = pixel(colour);
    if (pArea) {
        // With an area, its rectangles are filled first and the runs drawn over them afterwards.
        // Run cuts each one to the area, so the pixels outside keep what they had.
        for (const RECT& r : pArea->rects) {
            uint32_t* row = pBits + size_t(r.top + nOriginY) * size_t(nStride) + size_t(r.left + nOriginX);
            for (int y = r.top; y < r.bottom; ++y, row += nStride)
                std::wmemset(reinterpret_cast<wchar_t*>(row), wchar_t(px), size_t(r.right - r.left));
        }
        for (const tagCanvasRun& r : runs) Run(r.x, r.y1, r.y2, r.colour);
        return;
    }
    const size_t width = size_t(clip.right - clip.left);
    // wmemset writes large blocks past the cache (a whole screen of them is
    // never read back before the lines go over it); rows that span the
    // picture are one block.
    static_assert(sizeof(wchar_t) == sizeof(uint32_t));
    uint32_t* first = pBits + size_t(clip.top + nOriginY) * size_t(nStride) + size_t(clip.left + nOriginX);
    // Without runs, and when a row of the clip is exactly as long as the stride, there are no
    // foreign pixels between the rows and one write covers them. A narrower clip has to go row by
    // row, or it would overwrite what lies beside it.
    if (runs.empty() && width == size_t(nStride)) {
        std::wmemset(reinterpret_cast<wchar_t*>(first), wchar_t(px), width * size_t(clip.bottom - clip.top));
        return;
    }
    // The runs cut to the clip, as Run cuts them, in their order: where two
    // share a pixel the later one shows.
    struct tagCut
    {
        int x, top, bottom;
        uint32_t px;
    };
    std::vector<tagCut> cuts;
    cuts.reserve(runs.size());
    for (const tagCanvasRun& r : runs) {
        if (r.x < clip.left || r.x >= clip.right) continue;
        const int top = std::max(std::min(r.y1, r.y2), int(clip.top));
        const int bottom = std::min(std::max(r.y1, r.y2), int(clip.bottom) - 1);
        // The column is stored relative to the clip's left edge, because the row pointer used
        // below already starts there.
        if (top <= bottom) cuts.push_back({r.x - int(clip.left), top, bottom, pixel(r.colour)});
    }
    for (int y = clip.top; y < clip.bottom; ++y, first += nStride) {
        std::wmemset(reinterpret_cast<wchar_t*>(first), wchar_t(px), width);
        for (const tagCut& c : cuts)
            if (y >= c.top && y <= c.bottom) first[c.x] = c.px;
    }
}

// Draws a line as one vertical run for each column, without gaps. The points must run from left to
// right. Points that share a column are gathered in lo and hi, while last keeps the value at which
// the line leaves the column. An equal column therefore only widens the run, and the drawing
// happens when the next column is reached.
void CanvasPolyline(const tagColumnCanvas& canvas, const std::vector<POINT>& pts, COLORREF colour)
{
    if (pts.empty()) return;
    LONG x = pts[0].x, lo = pts[0].y, hi = pts[0].y, last = pts[0].y;
    for (size_t i = 1; i < pts.size(); ++i) {
        const POINT& p = pts[i];
        if (p.x == x) {
            lo = std::min(lo, p.y);
            hi = std::max(hi, p.y);
            last = p.y;
            continue;
        }
        // Columns the step skips take the straight line between the two
        // points; each jump is shared between the two columns it joins.
        const LONG span = p.x - x;
        auto at = [&](LONG c) { return LONG(last + double(p.y - last) * double(c - x) / double(span)); };
        LONG prev = last;
        // A jump is split at its middle. From (0,10) to (1,20), column 0 covers rows 10 to 15 and
        // column 1 rows 15 to 20. From (0,0) to (4,8), the skipped column 1 lies at row 2 between
        // 0 and 4 and covers rows 1 to 3.
        for (LONG c = x; c < p.x; ++c) {
            const LONG y = c == x ? last : at(c);
            const LONG next = c + 1 == p.x ? p.y : at(c + 1);
            const LONG down = (prev + y) / 2, up = (y + next) / 2;
            LONG a = std::min({y, down, up}), b = std::max({y, down, up});
            if (c == x) {
                // The first column of the step already carries its gathered extent, including its
                // half of the jump from the left, so just the half towards the right is added.
                a = std::min({lo, up});
                b = std::max({hi, up});
            }
            canvas.Run(int(c), int(a), int(b), colour);
            prev = y;
        }
        // The new column starts with its half of the jump. It is drawn later, by the next step or
        // by the call after the loop, which is why that last call must stay.
        const LONG mid = (prev + p.y) / 2;
        x = p.x;
        lo = std::min(p.y, mid);
        hi = std::max(p.y, mid);
        last = p.y;
    }
    canvas.Run(int(x), int(lo), int(hi), colour);
}

// Merges neighbouring tops of the same column into one run that includes the base row: with the
// base at 100, tops at 80 and 120 give a single run from 80 to 120. Many bars on one column thus
// cost one write.
void CanvasSticks(const tagColumnCanvas& canvas, const std::vector<POINT>& tops, int y0, COLORREF colour)
{
    for (size_t i = 0; i < tops.size();) {
        LONG up = y0, down = y0;
        size_t j = i;
        for (; j < tops.size() && tops[j].x == tops[i].x; ++j) {
            up = std::min(up, tops[j].y);
            down = std::max(down, tops[j].y);
        }
        canvas.Run(int(tops[i].x), int(up), int(down), colour);
        i = j;
    }
}

tagChartColours ChartColours()
{
    const CConfig* cfg = CConfig::GetInstance();
    const CColorManager* cm = CColorManager::GetInstance();
    const int mode = CUserUsageHabit::GetInstance()->GetUpDownColorMode();
    tagChartColours c{};
    c.background = cm->GetColor(48);
    c.grid = cfg->m_curColors[2];
    c.axisText = cfg->m_curColors[3];
    c.priceLine = cm->IsWhiteSkin() ? RGB(0x1E, 0x5A, 0xC8) : RGB(0xF0, 0xF0, 0xF0);
    c.lastLine = cm->GetColor(67);
    c.labelFrame = cm->GetColor(69);
    c.labelFill = cfg->m_curColors[20];
    // The text colour is chosen from the fill assigned on the line before, so these two must stay
    // in this order.
    c.labelText = klinepaint::ReadableLabelText(c.labelFill, cm->GetColor(52));
    c.rise = cm->GetUpColor(mode);
    c.fall = cm->GetDownColor(mode);
    c.flat = cm->GetColor(176);
    c.crossHair = cm->GetColor(58);
    c.title = cm->GetColor(51);
    c.infoTitle = cm->GetColor(51);
    c.infoText = cfg->m_curColors[3];
    c.infoFrame = cm->GetColor(54);
    c.infoFill = cm->GetColor(55);
    c.mark = cm->GetColor(70);
    c.riseStick = c.rise;
    c.fallStick = c.fall;
    return c;
}

void ChartHLine(CDC* dc, int x1, int x2, int y, COLORREF c)
{
    // Both ends belong to the line, hence the + 1. Ends in the wrong order draw nothing.
    if (x2 >= x1) dc->FillSolidRect(x1, y, x2 - x1 + 1, 1, c);
}

void ChartVLine(CDC* dc, int x, int y1, int y2, COLORREF c)
{
    if (y2 >= y1) dc->FillSolidRect(x, y1, 1, y2 - y1 + 1, c);
}

// Draws a dotted line and first cuts a horizontal or vertical one to the clip box, so that a long
// line costs no more than its visible part. A slanting line is not shortened. If the clip box
// cannot be had, the line is drawn in full.
void ChartDottedLine(CDC* dc, int x1, int y1, int x2, int y2, COLORREF c)
{
    constexpr int kPeriod = 6;
    CRect box;
    if (dc->GetClipBox(&box) != RGN_ERROR) {
        if (y1 == y2) {
            if (y1 < box.top || y1 >= box.bottom) return;
            // The start moves by whole periods, so the dots stay where an uncut line would have
            // them. From 10 with the clip at 105, the shift is 95 / 6 * 6 = 90, and the line
            // starts at 100, just before the clip. A shift to 105 itself would make the dots jump
            // between partial repaints.
            if (box.left > x1) x1 += (box.left - x1) / kPeriod * kPeriod;
            x2 = std::min(x2, int(box.right) + 1);
        } else if (x1 == x2) {
            if (x1 < box.left || x1 >= box.right) return;
            if (box.top > y1) y1 += (box.top - y1) / kPeriod * kPeriod;
            y2 = std::min(y2, int(box.bottom) + 1);
        }
        if (x1 > x2 || y1 > y2) return;
    }
    CPen pen(PS_DOT, 1, c);
    CPen* old = dc->SelectObject(&pen);
    dc->MoveTo(x1, y1);
    dc->LineTo(x2, y2);
    dc->SelectObject(old);
}

void ChartLabelBox(CDC* dc, const CRect& rc, const CString& text, COLORREF frame, COLORREF fill, COLORREF textColour,
                   UINT format)
{
    if (rc.IsRectEmpty() || !dc->RectVisible(&rc)) return;
    // The direct fills ignore the raster mode and need room for a frame with an inside. Another
    // drawing mode or a box under three pixels therefore goes through the pen and brush below.
    if (dc->GetROP2() == R2_COPYPEN && rc.Width() >= 3 && rc.Height() >= 3) {
        // The box follows the cursor: its frame, a rounded rectangle of a
        // one-pixel radius, is written as the runs of pixels it covers (a
        // path through the painter costs far more than these few rows).
        const int l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
        // The painter leaves out three corners' pixels, not the top left's.
        dc->FillSolidRect(l, t, r - l - 1, 1, frame);
        dc->FillSolidRect(l + 1, b - 1, r - l - 2, 1, frame);
        dc->FillSolidRect(l, t + 1, 1, b - t - 2, frame);
        dc->FillSolidRect(r - 1, t + 1, 1, b - t - 2, frame);
        dc->FillSolidRect(l + 1, t + 1, r - l - 2, b - t - 2, fill);
    } else {
        CPen pen(PS_SOLID, 1, frame);
        CBrush brush(fill);
        CPen* oldPen = dc->SelectObject(&pen);
        CBrush* oldBrush = dc->SelectObject(&brush);
        dc->RoundRect(rc.left, rc.top, rc.right, rc.bottom, 2, 2);
        dc->SelectObject(oldPen);
        dc->SelectObject(oldBrush);
    }
    dc->SetTextColor(textColour);
    CRect t = rc;
    // Within the frame only the fill lies under the text (the rounded
    // corners' pixels lie in the first and last columns, left out here).
    const CRect inside(rc.left + 2, rc.top + 1, rc.right - 2, rc.bottom - 1);
    dc->DrawTextOver(text.GetString(), text.GetLength(), &t, format, fill, inside);
}

// Reduces a dense line to at most four points a column and draws it. The caller's vector is
// replaced by the reduced points. Fewer than two points draw nothing.
void DrawColumnPolyline(CDC* pDC, std::vector<POINT>& pts)
{
    if (pts.size() < 2) return;
    std::vector<POINT> path;
    path.reserve(std::min(pts.size(), size_t(4) * size_t(std::max<LONG>(1, pts.back().x - pts.front().x + 1))));
    for (size_t i = 0; i < pts.size();) {
        size_t j = i + 1;
        LONG lo = pts[i].y, hi = pts[i].y;
        while (j < pts.size() && pts[j].x == pts[i].x) {
            lo = std::min(lo, pts[j].y);
            hi = std::max(hi, pts[j].y);
            ++j;
        }
        const POINT first = pts[i], last = pts[j - 1];
        path.push_back(first);
        if (j - i > 1) {
            // Through the lowest and the highest (the nearer first), then to the last.
            const bool lowFirst = first.y - lo < hi - first.y;
            path.push_back({first.x, lowFirst ? lo : hi});
            path.push_back({first.x, lowFirst ? hi : lo});
            path.push_back(last);
        }
        i = j;
    }
    pts.swap(path);
    pDC->Polyline(pts.data(), int(pts.size()));
    // A polyline leaves its last point out.
    pDC->MoveTo(pts.back().x, pts.back().y);
    // LineTo leaves out its own end point too, so drawing one pixel further to the right sets
    // exactly the missing last pixel.
    pDC->LineTo(pts.back().x + 1, pts.back().y);
}

void DrawColumnSticks(CDC* pDC, const std::vector<POINT>& tops, int y0, COLORREF colour)
{
    for (size_t i = 0; i < tops.size();) {
        LONG up = y0, down = y0;
        size_t j = i;
        for (; j < tops.size() && tops[j].x == tops[i].x; ++j) {
            up = std::min(up, tops[j].y);
            down = std::max(down, tops[j].y);
        }
        // The rows are inclusive as in CanvasSticks, so both routes give the same stick, and a
        // stick of no height still shows one pixel on the base line.
        pDC->FillSolidRect(tops[i].x, up, 1, down - up + 1, colour);
        i = j;
    }
}

namespace {

// The valid slots of a line, clipped to the shown points.
bool LineRange(const tagIndicatorLine& line, int slots, int& from, int& to)
{
    // The series' last index is included, so one is added to get the excluded end. With b 5, e 99,
    // 80 slots and 100 values the range is 5 to 80. The values' size is a limit as well, which
    // lets callers index the values without a further test.
    from = std::max(0, int(line.series.b));
    to = std::min({slots, int(line.series.e) + 1, int(line.values.size())});
    return from < to;
}

bool LineDrawn(const tagIndicatorLine& line, const tagIndicatorPaintArgs& a, int& titled)
{
    if (a.nPane == 0 || !a.pSpots) return true;
    if (line.style == 0 && line.series.kind != 0) return true;
    // The count rises before it is used because entry 0 of the hot spots is the indicator's name
    // and the titled lines follow from 1, in the order BuildTitleHotSpots gives them. A line
    // without an entry is drawn.
    ++titled;
    if (size_t(titled) >= a.pSpots->size()) return true;
    return (*a.pSpots)[size_t(titled)].bShown != 0;
}

bool Finite(double v) { return std::isfinite(v) && std::fabs(v) < 1e30; }

} // namespace

// Draws the lines of one indicator, each by its style. With a canvas, a slot table and a value
// map, the points are reduced to columns before drawing; otherwise they are mapped one by one and
// go to the canvas or the device context. Missing callbacks or an empty slot range draw nothing.
void PaintIndicatorLines(CDC* pDC, const tagChartIndicator& ind, const tagIndicatorPaintArgs& a)
{
    if (!pDC || !a.pfnX || !a.pfnY || a.nSlots <= 0) return;
    auto X = [&](int i) { return SnapFloatToIntStrict(a.pfnX(a.pChart, i)); };
    auto Y = [&](double v) { return SnapFloatToIntStrict(a.pfnY(a.pChart, v, a.nPane)); };
    const bool volume = IsVolumeIndicatorName(ind.strName);
    const int lines = std::clamp(int(ind.result.lineCount), 0, tagPaneIndicator::kMaxLines);
    int titled = 0;
    std::vector<POINT> pts;
    // Dense lines onto the canvas are reduced to what each column shows.
    const bool reduce = a.pCanvas && a.pSlotX && a.pYMap;
    // The reduction of values [from, to) (part: which of a line's), from the
    // chart's kept ones where it keeps them.
    auto reduced = [&](const std::vector<double>& values, int part, int from, int to, auto value,
                       bool sticks) -> const std::vector<POINT>& {
        if (!a.pPointCache) {
            // Without a cache the result lies in pts, which the next reduction overwrites. It must
            // be drawn before reduced is called again, as the two passes for rising and falling
            // sticks do.
            ColumnPoints(a.pSlotX, from, to, value, *a.pYMap, sticks, pts);
            return pts;
        }
        // The part number keeps apart the reductions made from the same values: 0 for the
        // polyline, 1 and 2 for rising and falling sticks, 3 for plain sticks. A new kind of
        // reduction needs a number of its own.
        return a.pPointCache->Points(values.data(), values.size(), part, from, to, a.pSlotX, a.dSlotStep, *a.pYMap,
                                     value, sticks);
    };
    for (int li = 0; li < lines; ++li) {
        const tagIndicatorLine& line = ind.result.lines[li];
        int from = 0, to = 0;
        // This must run for each line, even for one that turns out to have no valid slots. It
        // counts the titled lines, and a skipped call would match the later lines with the wrong
        // hot spots.
        const bool drawn = LineDrawn(line, a, titled);
        if (!drawn || !LineRange(line, a.nSlots, from, to)) continue;
        // Just the bars from nFirst to nLast are drawn. The last one is included, so one is added
        // for the excluded end.
        from = std::max(from, a.nFirst);
        to = std::min(to, a.nLast + 1);
        if (from >= to) continue;
        const COLORREF colour = COLORREF(line.color);
        CPen pen(PS_SOLID, 1, colour);
        CPen* old = pDC->SelectObject(&pen);
        const double* v = line.values.data();
        const int y0 = Y(0.0);
        switch (line.style) {
        case 0:
            if (line.series.kind == 0) {
                if (reduce) {
                    CanvasPolyline(*a.pCanvas, reduced(line.values, 0, from, to, [v](int i) { return v[i]; }, false),
                                   colour);
                    break;
                }
                // Bars without a usable value are left out, so the line runs straight from the bar
                // before such a gap to the bar after it.
                pts.clear();
                for (int i = from; i < to; ++i)
                    if (Finite(v[i])) pts.push_back({X(i), Y(v[i])});
                if (a.pCanvas)
                    CanvasPolyline(*a.pCanvas, pts, colour);
                else if (pts.size() >= 2)
                    DrawColumnPolyline(pDC, pts);
            } else if (line.series.kind == 3) {
                for (const LooseValue& lv : line.series.looseValues) {
                    const int j = lv.bar;
                    if (j < from || j >= to || !Finite(lv.value)) continue;
                    const int sw = size_t(j) < line.series.kind3Values.size()
                                       ? std::max(1, int(line.series.kind3Values[size_t(j)]))
                                       : 1;
                    // The bar is centred on its slot: a width of 5 at x 100 covers 98 to 102. A
                    // bar without a width entry, or with one below 1, gets one pixel.
                    const int left = X(j) - sw / 2;
                    const int ya = Y(lv.value), yb = Y(v[j]);
                    const CRect rc(left, std::min(ya, yb), left + sw, std::max(ya, yb) + 1);
                    // A hollow box needs more than one pixel both ways to show its inside; a
                    // thinner one is filled.
                    if (line.series.extra1 != 0 && sw > 1 && rc.Height() > 1) {
                        pDC->SelectStockObject(NULL_BRUSH);
                        pDC->Rectangle(&rc);
                    } else {
                        pDC->FillSolidRect(&rc, colour);
                    }
                }
            }
            break;
        case 1:
        case 4:
        case 6:
            // For the two volume indicators the sticks of style 1 are not drawn here, and
            // HitIndicatorLines passes over them in the same way. The two conditions have to
            // change together.
            if (line.style == 1 && volume) break;
            if (line.style == 6 && reduce) {
                // Not-a-number stands in for the bars of the other colour, so each pass deals with
                // one sign while the slot numbers stay unchanged. A value of zero belongs to the
                // falling pass, as in the route without reduction.
                constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
                CanvasSticks(*a.pCanvas,
                             reduced(line.values, 1, from, to, [v](int i) { return v[i] > 0 ? v[i] : kNaN; }, true),
                             y0, a.crRiseStick);
                CanvasSticks(*a.pCanvas,
                             reduced(line.values, 2, from, to, [v](int i) { return v[i] > 0 ? kNaN : v[i]; }, true),
                             y0, a.crFallStick);
            } else if (line.style == 6) {
                // Rising and falling sticks in their own colours.
                std::vector<POINT> rise, fall;
                for (int i = from; i < to; ++i)
                    if (Finite(v[i])) (v[i] > 0 ? rise : fall).push_back({X(i), Y(v[i])});
                if (a.pCanvas) {
                    CanvasSticks(*a.pCanvas, rise, y0, a.crRiseStick);
                    CanvasSticks(*a.pCanvas, fall, y0, a.crFallStick);
                } else {
                    DrawColumnSticks(pDC, rise, y0, a.crRiseStick);
                    DrawColumnSticks(pDC, fall, y0, a.crFallStick);
                }
            } else if (reduce) {
                CanvasSticks(*a.pCanvas, reduced(line.values, 3, from, to, [v](int i) { return v[i]; }, true), y0,
                             colour);
            } else {
                pts.clear();
                for (int i = from; i < to; ++i)
                    if (Finite(v[i])) pts.push_back({X(i), Y(v[i])});
                if (a.pCanvas)
                    CanvasSticks(*a.pCanvas, pts, y0, colour);
                else
                    DrawColumnSticks(pDC, pts, y0, colour);
            }
            break;
        case 3:
            pDC->SelectStockObject(NULL_BRUSH);
            // Ellipse excludes its right and bottom edges, so - 2 and + 3 give a circle five
            // pixels across with the value at its centre.
            for (int i = from; i < to; ++i)
                if (Finite(v[i])) pDC->Ellipse(X(i) - 2, Y(v[i]) - 2, X(i) + 3, Y(v[i]) + 3);
            break;
        default: break;
        }
        // The cases leave by break so that they reach this line. The pen is destroyed at the end
        // of the turn and must not be selected then.
        pDC->SelectObject(old);
    }
}

// Tests a point against the geometry that PaintIndicatorLines draws, with a reach of five pixels.
// Polylines are tested segment by segment, sticks and bars along their whole length, and circles
// from their centre. It uses the full points, not the reduced ones, so neither a canvas nor a
// cache is needed.
bool HitIndicatorLines(const tagChartIndicator& ind, const tagIndicatorPaintArgs& a, CPoint pt)
{
    if (!a.pfnX || !a.pfnY || a.nSlots <= 0) return false;
    auto X = [&](int i) { return SnapFloatToIntStrict(a.pfnX(a.pChart, i)); };
    auto Y = [&](double v) { return SnapFloatToIntStrict(a.pfnY(a.pChart, v, a.nPane)); };
    const bool volume = IsVolumeIndicatorName(ind.strName);
    const int lines = std::clamp(int(ind.result.lineCount), 0, tagPaneIndicator::kMaxLines);
    for (int li = 0; li < lines; ++li) {
        const tagIndicatorLine& line = ind.result.lines[li];
        int from = 0, to = 0;
        if (!LineRange(line, a.nSlots, from, to)) continue;
        const double* v = line.values.data();
        const int y0 = Y(0.0);
        if (line.style == 0 && line.series.kind == 0) {
            // The loop looks at pairs of neighbouring bars, so a line with a single valid bar
            // cannot be hit.
            for (int i = from; i + 1 < to; ++i)
                if (DistanceToSegment(pt, CPoint(X(i), Y(v[i])), CPoint(X(i + 1), Y(v[i + 1]))) <= 5) return true;
        } else if (line.style == 0 && line.series.kind == 3) {
            for (const LooseValue& lv : line.series.looseValues) {
                if (lv.bar < from || lv.bar >= to) continue;
                if (DistanceToSegment(pt, CPoint(X(lv.bar), Y(lv.value)), CPoint(X(lv.bar), Y(v[lv.bar]))) <= 5)
                    return true;
            }
        } else if (line.style == 1 || line.style == 4 || line.style == 6) {
            if (line.style == 1 && volume) continue;
            for (int i = from; i < to; ++i)
                if (DistanceToSegment(pt, CPoint(X(i), Y(v[i])), CPoint(X(i), y0)) <= 5) return true;
        } else if (line.style == 3) {
            for (int i = from; i < to; ++i)
                if (PointDistance(pt, CPoint(X(i), Y(v[i]))) <= 5) return true;
        }
    }
    return false;
}

// ---- the charts' common base ----------------------------------------------------------

CIntradayPaneChart::CIntradayPaneChart(int nKind, int nChartType) : m_nKind(nKind), m_nChartType(nChartType)
{
    // The slots are filled here once, and ResetForCreate later replaces their contents and not the
    // objects. The other methods can therefore use a slot without a null test.
    for (auto& ind : m_subIndicators) ind = std::make_unique<tagChartIndicator>();
}

namespace {

CFont* ConfigFont(int index, CFont& font, LOGFONTW& record)
{
    const LOGFONTW& lf = CConfig::GetInstance()->m_fonts[index];
    // The font is made anew when there is none yet or when the configured record differs from the
    // one it was made from. The comparison is cheap enough for each paint, and a changed setting
    // takes effect at the next call.
    if (!font.GetSafeHandle() || std::memcmp(&lf, &record, sizeof lf) != 0) {
        font.DeleteObject();
        font.CreateFontIndirect(&lf);
        record = lf;
    }
    return &font;
}

} // namespace

CFont* CIntradayPaneChart::TitleFont() { return ConfigFont(0, m_titleFont, m_titleFontRecord); }

CFont* CIntradayPaneChart::AxisFont() { return ConfigFont(1, m_axisFont, m_axisFontRecord); }

int CIntradayPaneChart::GetVisiblePaneCount()
{
    int n = 0;
    for (const tagChartPane& p : m_panes) n += p.nVisible ? 1 : 0;
    return n;
}

void CIntradayPaneChart::SelectFirstVisibleSubPane()
{
    m_nSelectedSubPane = -1;
    for (int i = 1; i < kChartPaneCount; ++i)
        if (m_panes[i].nVisible) {
            m_nSelectedSubPane = i;
            return;
        }
}

// Lists the indicators a new sub-pane may show: the chart's usual ones that still have a formula,
// then the other indicator formulas that do not belong on the main chart. A usual one may appear
// twice; SetVisiblePaneCount passes over names it has already used.
std::vector<CString> CIntradayPaneChart::SubPaneCandidates() const
{
    std::vector<CString> candidates;
    IKLineChartSource* src = GetStoreChartSource();
    for (const CString& name : m_defaultIndicators)
        if (src->FindFormula(name)) candidates.push_back(name);
    for (CFormularContent* f : src->GetFormulaList())
        if (IsIndicatorFormula(f) && !IsMainChartFormula(f)) candidates.push_back(f->m_name);
    return candidates;
}

CString CIntradayPaneChart::GetSelectedIndicatorName()
{
    if (m_nSelectedSubPane <= 0 || m_nSelectedSubPane >= kChartPaneCount) return CString();
    return m_subIndicators[m_nSelectedSubPane - 1]->strName;
}

CString CIntradayPaneChart::GetMainIndicatorName()
{
    return m_pSelectedIndicator ? m_pSelectedIndicator->strName : CString();
}

void CIntradayPaneChart::LoadDefaultSubIndicators()
{
    for (int pane = 1; pane < kChartPaneCount; ++pane) {
        if (!HasSubChartIndicator(m_nChartType, m_nViewNumber, pane)) continue;
        const CString name = GetSubChartIndicator(m_nChartType, m_nViewNumber, pane);
        // A remembered name whose formula cannot be found leaves the slot as it was. On a change
        // the old lines are cleared, since they were computed for the former indicator.
        if (name.IsEmpty() || !GetStoreChartSource()->FindFormula(name)) continue;
        m_subIndicators[pane - 1]->strName = name;
        m_subIndicators[pane - 1]->ClearLines();
    }
}

void CIntradayPaneChart::SetSplitterColours()
{
    const COLORREF c = CConfig::GetInstance()->IsWhiteSkin() ? RGB(0x1A, 0x1A, 0x1A) : RGB(255, 255, 255);
    for (tagChartPane& p : m_panes)
        if (p.nVisible) p.splitter.m_crBar = c;
}

CString CIntradayPaneChart::LineValueText(const tagChartIndicator& ind, const tagIndicatorLine& line, int index) const
{
    CString text = line.name;
    // For an index outside the series or the values, the name alone is returned. The negative test
    // has to come before the cast to size_t.
    if (index < line.series.b || index > line.series.e || index < 0 || size_t(index) >= line.values.size()) return text;
    const double v = line.values[size_t(index)];
    CString value;
    if (const tagIndicatorScaleInfo* info = FindIndicatorScaleInfo(ind.strName.GetString()))
        value = FormatChartValue(info->valueFormat, float(v), m_nDigits);
    else if (std::fabs(v) < 1e-8)
        value = u"0";
    else
        FormatFloatPrice(value, m_nDigits, float(v), true);
    return text + u":" + value;
}

void CIntradayPaneChart::RecolourSubIndicators()
{
    for (int k = 1; k < kChartPaneCount; ++k)
        if (m_panes[k].nVisible) {
            // AssignIndicatorLineColours passes over lines that have a colour, so they are set
            // back to -1 first. Without that, a changed palette would not reach them.
            for (tagIndicatorLine& line : m_subIndicators[k - 1]->result.lines) line.color = -1;
            AssignIndicatorLineColours(*m_subIndicators[k - 1]);
        }
}

// ---- the layout blobs' shared records ----------------------------------------------------

void LayoutHeadDefaults(int kind, uint8_t (&head)[kLayoutHeadRoom])
{
    std::memset(head, 0, sizeof head);
    if (kind == LAYOUT_RECORD_PANE) {
        // The bytes follow the order of WritePaneRecords: the pane index, the visible mark, and
        // the weight from byte 8. A pane is thus visible with weight 3 unless the record says
        // otherwise.
        const int32_t def[2] = {0, 1};
        const double w = 3.0;
        std::memcpy(head, def, 8);
        std::memcpy(head + 8, &w, 8);
    } else if (kind == LAYOUT_RECORD_SUB_INDICATOR) {
        head[0] = 1;
    } else if (kind == LAYOUT_RECORD_DRAWN_OBJECT) {
        const COLORREF none = RGB(255, 0, 255);
        std::memcpy(head + 136, &none, 4);
    }
}

// Walks the blob record by record and hands each to take, with a head of known size and the text
// that follows it. It stops at the first damaged or refused record. Take has by then seen the
// earlier ones, so a caller that wants all or nothing must collect them and apply them after a
// true result.
bool ReadLayoutRecords(const uint8_t* data, size_t size, int32_t maxTag, const int32_t* headLengths, const int* kinds,
                       void (*moreDefaults)(int32_t tag, uint8_t* head),
                       const std::function<bool(const tagLayoutRecordView& record, CString& why)>& take, CString& why)
{
    size_t at = 0;
    while (at < size) {
        tagLayoutRecordFrame frame;
        if (!ReadLayoutRecordFrame(data, size, at, maxTag, frame, why)) return false;
        const uint8_t* r = data + at;
        // The head as the chart's table has it: defaults where the stored one is shorter.
        uint8_t head[kLayoutHeadRoom];
        LayoutHeadDefaults(kinds[frame.tag], head);
        if (moreDefaults) moreDefaults(frame.tag, head);
        const int32_t own = std::clamp(headLengths[frame.tag], 0, int32_t(kLayoutHeadRoom));
        // The shorter of the two head lengths is copied. If a pane record stores 8 bytes and the
        // chart expects 16, the index and the visible mark come from the blob and the weight stays
        // at its default of 3. Bytes beyond the chart's own head are ignored.
        std::memcpy(head, r + kLayoutRecordHead, size_t(std::min(frame.headLen, own)));
        tagLayoutRecordView record;
        record.tag = frame.tag;
        record.head = head;
        // The text begins behind the head as stored, not as the chart expects it. The frame check
        // has made sure that the total covers both heads, so the room below cannot become
        // negative.
        record.text = r + kLayoutRecordHead + frame.headLen;
        record.room = size_t(frame.total) - kLayoutRecordHead - size_t(frame.headLen);
        if (!take(record, why)) return false;
        at += size_t(frame.total);
    }
    return true;
}

bool ReadLayoutPaneRecord(const uint8_t* head, CString& why)
{
    const int32_t pane = ReadLayoutValue<int32_t>(head);
    if (pane < 0 || pane > 4) return why = u"a pane index outside 0-4", false;
    if (!std::isfinite(ReadLayoutValue<double>(head + 8))) return why = u"a pane weight that is not a number", false;
    return true;
}

bool ReadLayoutSubIndicatorRecord(const uint8_t* head, const uint8_t* text, size_t room, CString& why)
{
    const int32_t slot = ReadLayoutValue<int32_t>(head), len = ReadLayoutValue<int32_t>(head + 4);
    CString name;
    if (slot < 0 || slot > 3) return why = u"a sub-pane slot outside 0-3", false;
    // The text is decoded just to check it, and the result is dropped. A length of 0 means that
    // there is no text to check.
    if (len != 0 && !ReadLayoutBlobText(text, room, len, name)) return why = u"a damaged indicator name", false;
    return true;
}

bool ReadLayoutDrawnObjectRecord(const uint8_t* head, const uint8_t* text, size_t room,
                                 IKLineDrawingManager::tagObject& o, CString& why)
{
    std::memcpy(&o.head, head, sizeof o.head);
    // PlaceDrawnObjects uses this number as an array index without testing it, so a bad one has to
    // be refused here.
    if (o.head.nPane < 0 || o.head.nPane > 4) return why = u"a drawn object's pane outside 0-4", false;
    if (!std::isfinite(o.head.dBeginOffset) || !std::isfinite(o.head.dEndOffset) ||
        !std::isfinite(o.head.fBeginPrice) || !std::isfinite(o.head.fEndPrice))
        return why = u"a drawn object's point that is not a number", false;
    if (o.head.nTextBytes != 0 && !ReadLayoutBlobText(text, room, o.head.nTextBytes, o.strText))
        return why = u"a damaged drawn-object text", false;
    return true;
}

void CIntradayPaneChart::WritePaneRecords(CLayoutBlobWriter& w, int32_t tag, int32_t headLen) const
{
    for (int i = 0; i < kChartPaneCount; ++i) {
        // Record copies headLen bytes from this array, so the length passed in must not exceed 16.
        uint8_t head[16];
        const int32_t v[2] = {i, m_panes[i].nVisible};
        std::memcpy(head, v, 8);
        std::memcpy(head + 8, &m_panes[i].dWeight, 8);
        w.Record(tag, headLen, head, nullptr);
    }
}

void CIntradayPaneChart::WriteSubIndicatorRecords(CLayoutBlobWriter& w, int32_t tag, int32_t headLen) const
{
    for (int k = 0; k < kChartPaneCount - 1; ++k) {
        const CString& name = m_subIndicators[k]->strName;
        // The length includes the terminator that Record writes, so an empty name is stored with
        // length 2. The head has 8 bytes, the most that headLen may be.
        const int32_t head[2] = {k, int32_t(name.GetLength() + 1) * 2};
        w.Record(tag, headLen, head, &name);
    }
}

void CIntradayPaneChart::WriteDrawnObjectRecords(CLayoutBlobWriter& w, int32_t tag, int32_t headLen,
                                                 bool zeroForNoText)
{
    for (int k = 0; k < kChartPaneCount; ++k) {
        // Objects live in the pane's drawing manager or, while there is none, in the kept list.
        // Looking at both means that drawings read before the managers exist are not lost on
        // saving.
        const auto objects = m_pDrawMgr[k] ? m_pDrawMgr[k]->GetObjects() : m_keptDrawings[k];
        for (auto o : objects) {
            // The pane number is set from the place where the object was found, whatever the
            // object carried.
            o.head.nPane = k;
            // Without text the terminator still follows.
            o.head.nTextBytes =
                zeroForNoText && o.strText.IsEmpty() ? 0 : int32_t(o.strText.GetLength() + 1) * 2;
            w.Record(tag, headLen, &o.head, &o.strText);
        }
    }
}

int CIntradayPaneChart::DrawnObjectsBlobSize()
{
    int size = 0;
    for (int k = 0; k < kChartPaneCount; ++k) {
        const auto objects = m_pDrawMgr[k] ? m_pDrawMgr[k]->GetObjects() : m_keptDrawings[k];
        for (const auto& o : objects) size += 158 + 2 * o.strText.GetLength();
    }
    return size;
}

// Replaces the drawings of each pane with the given ones. Objects for a pane without a manager are
// moved to the kept list, where SetDrawingManagers picks them up, so the caller's vector is used
// up.
void CIntradayPaneChart::PlaceDrawnObjects(std::vector<IKLineDrawingManager::tagObject>& objects)
{
    for (int k = 0; k < kChartPaneCount; ++k) {
        m_keptDrawings[k].clear();
        if (m_pDrawMgr[k]) m_pDrawMgr[k]->ClearObjects();
    }
    for (auto& o : objects) {
        const int pane = o.head.nPane;
        if (m_pDrawMgr[pane])
            m_pDrawMgr[pane]->AddObject(o);
        else
            m_keptDrawings[pane].push_back(std::move(o));
    }
}

CRect CIntradayPaneChart::KeepInPanePlot(CRect rc, int pane) const
{
    const tagChartPane& p = m_panes[pane];
    // The lower edge is tested last and so wins: in a plot from 100 to 200 the rows 190 to 210
    // become 180 to 200, and a rectangle taller than the plot ends at its bottom and sticks out at
    // the top.
    if (rc.top < p.PlotTop()) rc.OffsetRect(0, p.PlotTop() - rc.top);
    if (rc.bottom > p.PlotBottom()) rc.OffsetRect(0, p.PlotBottom() - rc.bottom);
    return rc;
}

void CIntradayPaneChart::OnMouseEnter() { m_bMouseInside = TRUE; }

void CIntradayPaneChart::OnMouseLeave()
{
    m_bMouseInside = FALSE;
    Invalidate(2);
}

void CIntradayPaneChart::OnRButtonDown(CPoint pt)
{
    SelectIndicatorAt(pt.x, pt.y);
    Invalidate(0);
}

// Updates the hover marks and adds the rectangles of those that changed to the list. The caller
// repaints them, and a move within one spot adds nothing.
void CIntradayPaneChart::HoverPaneHotSpots(CPoint pt, std::vector<CRect>& changed)
{
    for (int k = 1; k < kChartPaneCount; ++k) {
        if (!m_panes[k].nVisible) continue;
        for (tagPaneHotSpot& spot : m_panes[k].hotSpots) {
            const uint8_t hover = CRect(spot.rect).PtInRect(pt) ? 1 : 0;
            if (hover == spot.bHover) continue;
            spot.bHover = hover;
            changed.emplace_back(spot.rect);
        }
    }
}

void CIntradayPaneChart::ClickPaneHotSpots(CPoint pt)
{
    for (int k = 1; k < kChartPaneCount; ++k) {
        if (!m_panes[k].nVisible) continue;
        for (tagPaneHotSpot& spot : m_panes[k].hotSpots) {
            if (!CRect(spot.rect).PtInRect(pt)) continue;
            spot.bShown = spot.bShown ? 0 : 1;
            if (spot.bNameEntry) {
                // The name entry selects the pane's indicator before the command is posted, so the
                // selection is in place when the command runs. The break ends the search in this
                // pane.
                m_pSelectedIndicator = m_subIndicators[k - 1].get();
                m_nSelectedPane = k;
                if (m_pOwner) m_pOwner->PostViewCommand(ID_KLINE_INDICATOR_PARAMS);
                break;
            }
            // A line's entry has just switched its shown mark, which LineDrawn reads at the next
            // paint. Both the title spot and the chart beneath it therefore need repainting.
            const CRect rc(spot.rect);
            Invalidate(2, &rc);
            Invalidate(0);
        }
    }
}

// Measures the title line of a sub-pane and lays out its clickable spots: first the indicator's
// name, then one for each titled line. LineDrawn counts on this order. A pane without data or a
// known formula gets no new spots.
void CIntradayPaneChart::BuildTitleHotSpots(
    int pane, bool keepFlags, int left, int top, bool withLines,
    const std::function<int(CDC& dc, const tagChartIndicator& ind, const tagIndicatorLine& line)>& lineWidth)
{
    if (pane <= 0 || pane >= kChartPaneCount || !m_bData || !m_panes[pane].nVisible) return;
    tagChartPane& p = m_panes[pane];
    const std::vector<tagPaneHotSpot> old = std::move(p.hotSpots);
    p.hotSpots.clear();
    const tagChartIndicator& ind = *m_subIndicators[pane - 1];
    if (ind.strName.IsEmpty() || !GetStoreChartSource()->FindFormula(ind.strName)) return;
    CDC& dc = klinepaint::MeasureDC();
    CFont* was = dc.SelectObject(TitleFont());
    const int w = int(dc.GetTextExtent(IndicatorTitleText(ind.strName)).cx);
    tagPaneHotSpot name;
    // Ten pixels follow the name: a text 60 wide starting at 5 takes 5 to 75, and the first line's
    // spot begins at 75.
    name.rect = {left, top, left + w + 10, top + 13};
    name.bNameEntry = 1;
    p.hotSpots.push_back(name);
    int x = left + w + 10;
    const int lines = withLines ? std::clamp(int(ind.result.lineCount), 0, tagPaneIndicator::kMaxLines) : 0;
    for (int l = 0; l < lines; ++l) {
        if (!IsTitledIndicatorLine(ind.result.lines[l])) continue;
        const int lw = lineWidth(dc, ind, ind.result.lines[l]);
        tagPaneHotSpot spot;
        spot.rect = {x, top, x + lw, top + 13};
        p.hotSpots.push_back(spot);
        x += lw;
    }
    if (was) dc.SelectObject(was);
    // The marks are carried over by position, which makes sense just while the number of spots is
    // the same. With another number the new spots keep their initial marks.
    if (keepFlags && old.size() == p.hotSpots.size())
        for (size_t i = 0; i < old.size(); ++i) {
            p.hotSpots[i].bHover = old[i].bHover;
            p.hotSpots[i].bActive = old[i].bActive;
            p.hotSpots[i].bShown = old[i].bShown;
        }
}

namespace {

// The tick's two strokes from the box's corner.
void DrawTick(CDC* dc, int bx, int by)
{
    dc->MoveTo(bx + 2, by + 5);
    dc->LineTo(bx + 4, by + 7);
    dc->LineTo(bx + 8, by + 2);
}

// The pixels of the tick from the box's corner, as the painter draws its
// strokes, found once by drawing them: the same for every box and colour,
// so a fixed table for the process.
const std::vector<POINT>& TickPixels()
{
    static const std::vector<POINT> pixels = [] {
        std::vector<POINT> out;
        CDC dc;
        CBitmap bmp;
        if (!dc.CreateCompatibleDC(nullptr) || !bmp.CreateCompatibleBitmap(&dc, 16, 16)) return out;
        CBitmap* oldBmp = dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, 16, 16, RGB(0, 0, 0));
        CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
        CPen* oldPen = dc.SelectObject(&pen);
        // The tick is drawn three pixels in from the corner so that none of it is cut off, and the
        // 3 is subtracted again on reading. The stroke's start at (5,8) in the bitmap is stored as
        // (2,5), as in DrawTick.
        DrawTick(&dc, 3, 3);
        for (int y = 0; y < 16; ++y)
            for (int x = 0; x < 16; ++x)
                if (dc.GetPixel(x, y) == RGB(255, 255, 255)) out.push_back({x - 3, y - 3});
        dc.SelectObject(oldPen);
        dc.SelectObject(oldBmp);
        return out;
    }();
    return pixels;
}

} // namespace

void CIntradayPaneChart::PaintTitleCheckBox(CDC* dc, const RECT& spot, COLORREF colour, bool shown)
{
    // The box is ten pixels high and centred in the spot: for rows 20 to 33 it starts at 53 / 2 -
    // 5 = 21.
    const int bx = spot.left + 3, by = (spot.top + spot.bottom) / 2 - 5;
    // The frame and the tick pixel by pixel: a stroke through the painter
    // costs far more than its handful of pixels, and the titles repaint at
    // every cursor move.
    if (dc->GetROP2() == R2_COPYPEN) {
        dc->FillSolidRect(bx, by, 10, 1, colour);
        dc->FillSolidRect(bx, by + 9, 10, 1, colour);
        dc->FillSolidRect(bx, by + 1, 1, 8, colour);
        dc->FillSolidRect(bx + 9, by + 1, 1, 8, colour);
        if (shown)
            for (const POINT& p : TickPixels()) dc->FillSolidRect(bx + p.x, by + p.y, 1, 1, colour);
        return;
    }
    CPen frame(PS_SOLID, 1, colour);
    CPen* old = dc->SelectObject(&frame);
    dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(bx, by, bx + 10, by + 10);
    if (shown) DrawTick(dc, bx, by);
    dc->SelectObject(old);
}

CString CIntradayPaneChart::VolumeTitleText(const CString& name, float volume, float price)
{
    CString v;
    if (name == u"VOL") {
        FormatSignedVolume(v, volume);
        return u"VOL:" + v;
    }
    // The amount is estimated from volume times price, so 200 at 10.5 gives 2100. The price has no
    // effect on the volume title.
    FormatVolume(v, volume * price);
    return u"AMOUNT:" + v;
}

namespace {
constexpr int kInfoBoxRoom = 65; // the box's width with its frame, and its text's
int InfoBoxLineHeight(CDC& dc) { return std::max(1, int(dc.GetTextExtent(CString(u"0")).cy)); }
} // namespace

CPoint CIntradayPaneChart::InfoBoxOrigin(int plotLeft, int plotRight)
{
    // The box changes sides when the cursor reaches the place where it stands, and otherwise
    // stays. With a plot from 50 to 650 the right-hand box begins at 585: a cursor at 600 sends it
    // to the left, and it returns once the cursor is at 115 or less. Calling this can therefore
    // change the remembered side.
    const int right = plotRight - kInfoBoxRoom;
    if (m_bInfoBoxLeft && m_ptMouse.x <= plotLeft + kInfoBoxRoom)
        m_bInfoBoxLeft = FALSE;
    else if (!m_bInfoBoxLeft && m_ptMouse.x >= right)
        m_bInfoBoxLeft = TRUE;
    // Below the price pane's title line, whose date and values it would cover.
    return CPoint(m_bInfoBoxLeft ? plotLeft : right, m_panes[0].PlotTop());
}

void CIntradayPaneChart::PaintInfoBoxAt(CDC* dc, int plotLeft, int plotRight, int boxWidth, const tagChartColours& c)
{
    dc->SelectObject(TitleFont());
    // The line height depends on the title font selected just before. CollectInfoBoxRects measures
    // with the same font, so the area it reports matches the box drawn here.
    const int lh = InfoBoxLineHeight(*dc);
    const CPoint o = InfoBoxOrigin(plotLeft, plotRight);
    const CRect box(o.x, o.y, o.x + boxWidth, o.y + lh * int(m_infoBox.size()));
    dc->FillSolidRect(&box, c.infoFill);
    CPen frame(PS_SOLID, 1, c.infoFrame);
    CPen* old = dc->SelectObject(&frame);
    dc->SelectStockObject(NULL_BRUSH);
    dc->Rectangle(&box);
    dc->SelectObject(old);
    for (size_t i = 0; i < m_infoBox.size(); ++i) {
        dc->SetTextColor(m_infoBox[i].crColor);
        CRect rc(box.left, box.top + int(i) * lh, box.left + kInfoBoxRoom, box.top + int(i + 1) * lh);
        // Inside the frame lies only the fill: a line seen before is copied
        // from its kept picture (the box repaints at every cursor move).
        const CRect inside(box.left + 1, box.top + 1, box.right - 1, box.bottom - 1);
        const CString& text = m_infoBox[i].strText;
        dc->DrawTextOver(text.GetString(), text.GetLength(), &rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE, c.infoFill,
                         inside);
    }
}

void CIntradayPaneChart::CollectInfoBoxRects(int plotLeft, int plotRight, std::vector<CRect>& out)
{
    if (m_infoBox.empty()) return;
    CDC& dc = klinepaint::MeasureDC();
    CFont* was = dc.SelectObject(TitleFont());
    const int lh = InfoBoxLineHeight(dc);
    if (was) dc.SelectObject(was);
    // The side the box stands on for the cursor now: called before and
    // after a move, the old box and the new are both repainted, and the
    // other side is left alone.
    const CPoint o = InfoBoxOrigin(plotLeft, plotRight);
    // One pixel is added to the height, and below to the width, so that the repainted area reaches
    // past the frame.
    const int h = lh * int(m_infoBox.size()) + 1;
    out.emplace_back(o.x, o.y, o.x + kInfoBoxRoom + 1, o.y + h);
}

void CIntradayPaneChart::SetDrawingManagers(IIntradayDrawLineMgr* const (&mgrs)[kChartPaneCount])
{
    for (int i = 0; i < kChartPaneCount; ++i) {
        m_pDrawMgr[i] = mgrs[i];
        if (m_pDrawMgr[i]) {
            // Drawings kept for a pane move into its manager as soon as it has one. The list is
            // cleared afterwards, so a second call does not add them twice; a pane without a
            // manager keeps its list.
            for (const auto& o : m_keptDrawings[i]) m_pDrawMgr[i]->AddObject(o);
            m_keptDrawings[i].clear();
        }
    }
}

void CIntradayPaneChart::OwnDrawingManagers(
    const std::function<std::unique_ptr<IIntradayDrawLineMgr>(int nPane)>& make)
{
    IIntradayDrawLineMgr* mgrs[kChartPaneCount] = {};
    // The chart owns the new managers here, while m_pDrawMgr still has its earlier pointers until
    // the call below replaces them. The two steps belong together.
    for (int i = 0; i < kChartPaneCount; ++i) mgrs[i] = (m_ownedDrawMgrs[i] = make(i)).get();
    SetDrawingManagers(mgrs);
}

void CIntradayPaneChart::RunDrawingCommand(UINT nId)
{
    for (IIntradayDrawLineMgr* m : m_pDrawMgr) {
        if (!m) continue;
        if (nId == 727) m->DeleteSelected();
        if (nId == 729) m->DeleteAll();
        // Only the pane that holds the selected object opens its dialog.
        if (nId == 728 && m->ShowProperties()) return;
    }
}

void CIntradayPaneChart::RunDrawingTextInput(int nPane)
{
    if (nPane >= 0 && nPane < kChartPaneCount && m_pDrawMgr[nPane]) m_pDrawMgr[nPane]->OnTextInput();
}

void CIntradayPaneChart::SetDrawColour(COLORREF colour)
{
    for (IIntradayDrawLineMgr* m : m_pDrawMgr)
        if (m) m->SetDrawColour(colour);
}

void CIntradayPaneChart::LoadDrawings(DWORD nCodeId)
{
    for (IIntradayDrawLineMgr* m : m_pDrawMgr)
        if (m) m->LoadDrawings(nCodeId);
}

BOOL CIntradayPaneChart::DrawingsSetCursor(CPoint pt)
{
    for (int i = 0; i < kChartPaneCount; ++i)
        if (m_panes[i].nVisible && m_pDrawMgr[i] && m_pDrawMgr[i]->OnSetCursor(pt)) return TRUE;
    return FALSE;
}

void CIntradayPaneChart::DrawingsMouseMove(CPoint pt)
{
    for (int i = 0; i < kChartPaneCount; ++i)
        if (m_panes[i].nVisible && m_pDrawMgr[i]) m_pDrawMgr[i]->OnMouseMove(pt);
}

bool CIntradayPaneChart::DrawingsLButtonDown(CPoint pt)
{
    // Every pane sees the press (each ends what it was doing), any may take it.
    bool taken = false;
    for (int i = 0; i < kChartPaneCount; ++i)
        if (m_panes[i].nVisible && m_pDrawMgr[i] && m_pDrawMgr[i]->OnLButtonDown(pt)) taken = true;
    return taken;
}

void CIntradayPaneChart::DrawingsLButtonUp(CPoint pt)
{
    for (int i = 0; i < kChartPaneCount; ++i)
        if (m_panes[i].nVisible && m_pDrawMgr[i]) m_pDrawMgr[i]->OnLButtonUp(pt);
}

// Unlike the press, the release stops at the first visible pane that takes it, so at most one pane
// answers.
bool CIntradayPaneChart::DrawingsRButtonUp(CPoint pt)
{
    for (int i = 0; i < kChartPaneCount; ++i)
        if (m_panes[i].nVisible && m_pDrawMgr[i] && m_pDrawMgr[i]->OnRButtonUp(pt)) return true;
    return false;
}

void CIntradayPaneChart::DrawDrawings(int nLayer, CDC* pDC)
{
    for (int k = 0; k < kChartPaneCount; ++k)
        if (m_panes[k].nVisible && m_pDrawMgr[k]) m_pDrawMgr[k]->OnDraw(nLayer, pDC);
}

void CIntradayPaneChart::ShowSplitters()
{
    if (!m_pScreen) return;
    // Starts at pane 1, since ResetForCreate adds no splitter of the price pane to the screen.
    for (int i = 1; i < kChartPaneCount; ++i) m_pScreen->ShowWnd(&m_panes[i].splitter, m_panes[i].nVisible);
}

// ---- what both charts do alike with the host and the keys -------------------------------

void CIntradayPaneChart::Invalidate(int layer, const CRect* rc)
{
    if (m_pScreen) m_pScreen->InvalidateWnd(layer, this, rc);
}

// Handles the keys that the charts treat alike. True means that the key is used up, even when
// there was no owner to act on it; false leaves it to the chart.
bool CIntradayPaneChart::OnSharedKey(UINT nChar)
{
    switch (nChar) {
    case VK_RETURN:
        if (m_pOwner) m_pOwner->CycleChartMode();
        return true;
    case VK_ESCAPE:
        // The first Escape takes the cross-hair away; the next one goes back
        // to the chart mode the page came from, if it remembers one.
        if (m_bData && m_bCrossHair) {
            SetCrossHair(false);
            WriteLayoutBlob(nullptr);
            UpdateCursorInfoBox();
            Invalidate(0);
        } else if (m_pOwner) {
            m_pOwner->LeaveChartMode();
        }
        return true;
    case VK_PRIOR:
        if (m_pOwner) m_pOwner->StepProduct(0);
        return true;
    case VK_NEXT:
        if (m_pOwner) m_pOwner->StepProduct(1);
        return true;
    case VK_DELETE:
        // A selected indicator goes before drawn objects: while one is selected, Delete does not
        // reach the drawing managers.
        if (m_pSelectedIndicator) {
            if (m_pOwner) m_pOwner->PostViewCommand(ID_KLINE_DELETE_INDICATOR);
        } else {
            for (int i = 0; i < kChartPaneCount; ++i)
                if (m_panes[i].nVisible && m_pDrawMgr[i]) m_pDrawMgr[i]->OnKeyDelete();
        }
        return true;
    default: return false;
    }
}

void CIntradayPaneChart::PlaceKeyCrossHair(double x, double y, CPoint pt)
{
    m_dCrossX = x;
    m_dCrossY = y;
    m_ptMouse = pt;
    UpdateCursorInfoBox();
    // Layer 0 and every layer above it.
    Invalidate(0);
    if (m_pScreen && m_pScreen->GetSafeHwnd()) {
        // The real cursor follows the cross-hair, converted from the chart to the host window and
        // then to the screen. Otherwise the next mouse move would report the old place and pull
        // the cross-hair back.
        CPoint host = m_pScreen->WndToHost(this, m_ptMouse);
        m_pScreen->ClientToScreen(&host);
        SetCursorPos(host.x, host.y);
    }
}

// ---- showing panes ------------------------------------------------------------------------

void CIntradayPaneChart::ShowPane(int pane, BOOL bVisible)
{
    if (pane < 0 || pane >= kChartPaneCount) return;
    const int v = bVisible ? 1 : 0;
    if (m_panes[pane].nVisible == v) return;
    m_panes[pane].nVisible = v;
    WriteLayoutBlob(nullptr);
    if (pane > 0 && m_pScreen) m_pScreen->ShowWnd(&m_panes[pane].splitter, v);
    if (!v) {
        // A hidden pane must not stay selected, or later commands would act on an indicator that
        // cannot be seen. The sub-pane choice moves to the first visible one.
        if (m_nSelectedPane == pane) {
            m_pSelectedIndicator = nullptr;
            m_nSelectedPane = -1;
        }
        if (m_nSelectedSubPane == pane) SelectFirstVisibleSubPane();
    } else if (m_bShownPaneKeepsIndicator && HasChartData() && pane > 0) {
        RecomputeSubPane(pane, false);
    }
    RecalcLayout();
}

// Shows or hides panes until n are visible, with n held between 1 and the number of panes. Hiding
// goes from the bottom up: of panes 0 to 3, a count of 2 leaves 0 and 1. Showing fills the hidden
// places from the top down and gives new sub-panes an indicator not yet in use.
void CIntradayPaneChart::SetVisiblePaneCount(int n)
{
    n = std::clamp(n, 1, kChartPaneCount);
    if (n == GetVisiblePaneCount()) return;
    if (n < GetVisiblePaneCount()) {
        for (int i = kChartPaneCount - 1; i >= 0 && GetVisiblePaneCount() > n; --i) m_panes[i].nVisible = 0;
    } else {
        std::vector<CString> used;
        for (int i = 1; i < kChartPaneCount; ++i)
            if (m_panes[i].nVisible && !m_subIndicators[i - 1]->strName.IsEmpty())
                used.push_back(m_subIndicators[i - 1]->strName);
        // The chart's usual indicators first, each at most once.
        const std::vector<CString> candidates = SubPaneCandidates();
        size_t next = 0;
        for (int i = 0; i < kChartPaneCount && GetVisiblePaneCount() < n; ++i) {
            if (m_panes[i].nVisible) continue;
            m_panes[i].nVisible = 1;
            if (i == 0) continue;
            const CString& had = m_subIndicators[i - 1]->strName;
            // Where the chart is set to keep indicators, a pane returns with the one it had,
            // unless another visible pane already shows it. Recording the name stops a later pane
            // from choosing it again.
            if (m_bShownPaneKeepsIndicator && !had.IsEmpty() && std::find(used.begin(), used.end(), had) == used.end()) {
                used.push_back(had);
                continue;
            }
            while (next < candidates.size() && std::find(used.begin(), used.end(), candidates[next]) != used.end())
                ++next;
            // When the candidates have run out, the pane is still shown and keeps whatever name
            // its slot holds.
            if (next < candidates.size()) {
                m_subIndicators[i - 1]->strName = candidates[next];
                m_subIndicators[i - 1]->ClearLines();
                used.push_back(candidates[next++]);
            }
        }
    }
    // The selections are mended before the layout is saved and recomputed, so that neither points
    // to a pane that has just been hidden.
    if (m_nSelectedPane >= 0 && !m_panes[m_nSelectedPane].nVisible) {
        m_nSelectedPane = -1;
        m_pSelectedIndicator = nullptr;
    }
    if (m_nSelectedSubPane > 0 && !m_panes[m_nSelectedSubPane].nVisible) m_nSelectedSubPane = -1;
    if (m_nSelectedSubPane == -1) SelectFirstVisibleSubPane();
    WriteLayoutBlob(nullptr);
    ShowSplitters();
    RecalcLayout();
    if (HasChartData())
        for (int k = 1; k < kChartPaneCount; ++k)
            if (m_panes[k].nVisible) RecomputeSubPane(k, false);
    Invalidate(0);
}

// ---- rows, panes and requests --------------------------------------------------------------

CIntradayPaneChart::~CIntradayPaneChart() { CancelOpenRequest(true); }

void CIntradayPaneChart::CancelOpenRequest(bool log)
{
    if (!m_bData || m_nRequestId == 0) return;
    tagDictItem item;
    // The request is cancelled under the product's class, which comes from the dictionary. A
    // product no longer listed there leaves nothing to address the cancellation to.
    if (!CData::GetInstance()->m_dict.GetItem(m_nId, item)) return;
    if (log) WriteLog(3, u"REQ Cancel, ID:%d, CodeID:%d.", m_nRequestId, int(m_nId));
    GetStoreChartSource()->CancelRequest(item.ClassKey(), m_nId, m_nRequestId);
}

float CIntradayPaneChart::YToPrice(double y, int pane) const
{
    const tagChartPane& p = m_panes[pane];
    // Six rows at the bottom and thirteen at the top lie outside the value scale. A pane at top 0
    // with height 119 and values 10 to 20 gives 10 at row 113, 15 at row 63 and 20 at row 13. At
    // 19 rows or fewer no scale is left, and the test avoids dividing by zero.
    if (p.nHeight <= 19) return float(p.dMin);
    return float((p.Top() + p.nHeight - 6 - y) / (p.nHeight - 19) * (p.dMax - p.dMin) + p.dMin);
}

int CIntradayPaneChart::PaneAtY(int y) const
{
    for (int i = 0; i < kChartPaneCount; ++i) {
        const tagChartPane& p = m_panes[i];
        // The pane's end row is excluded, so two panes cannot both claim a row. A row that belongs
        // to no visible pane gives -1.
        if (p.nVisible && y >= p.Top() && y < p.Top() + p.nHeight) return i;
    }
    return -1;
}

void CIntradayPaneChart::ResetForCreate(CVirtualScreen* pScreen, int nWidth, int nHeight, int priceGridLines)
{
    m_pScreen = pScreen;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_bActive = FALSE;
    // Once the data mark and the request number are cleared, CancelOpenRequest returns at once. A
    // request still open has to be cancelled before this method is called.
    m_bData = 0;
    m_nRequestId = 0;
    for (int i = 0; i < kChartPaneCount; ++i) {
        tagChartPane& p = m_panes[i];
        p.nHasSplitter = i == 0 ? 0 : 1;
        p.nGridLines = i == 0 ? priceGridLines : 3;
        // The splitter carries its pane's index as its id and reports to this chart. It starts
        // with an empty rectangle and gets its place from LayoutChartPanes.
        p.splitter.m_nId = UINT(i);
        p.splitter.m_pHandler = this;
        p.splitter.m_crBar = RGB(255, 255, 255);
        if (m_pScreen && i > 0) m_pScreen->AddWnd(&p.splitter, this, FALSE, CRect());
    }
    for (auto& ind : m_subIndicators) *ind = tagChartIndicator{};
    m_ptMouse = CPoint(-1, -1);
    m_dCrossX = m_dCrossY = -1;
    m_bMouseInside = FALSE;
    m_pSelectedIndicator = nullptr;
    m_nSelectedPane = m_nSelectedSubPane = -1;
}
