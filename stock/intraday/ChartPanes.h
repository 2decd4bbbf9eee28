// What the two intraday charts (time-sharing and tick) share: their common
// base (panes, indicators, selection, mouse, fonts), the pane record
// with its splitter and title hot spots, the height distribution, the
// splitter limits and drags, indicator line colours, the indicator painter,
// pixel snapping, value rounding and the distance of a point to a segment.
#pragma once

#include "intraday/IntradayDrawLineMgr.h"
#include "kline/IntradayCharts.h"
#include "kline/KLineTypes.h"
#include "marketdata/MarketData.h"
#include "widgets/StockWidgets.h"
#include "win/Gdi.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

constexpr int kChartPaneCount = 5;
constexpr int kMinChartPaneHeight = 34; // a pane never gets less on a resize or a drag
constexpr int kTimeStripReserve = 16; // the time strip under the last pane
constexpr int kAxisColumn = 66; // each side's axis column; x = 66 is the first plot column

// A title hot spot of a sub-pane: the indicator name or one of its lines.
struct tagPaneHotSpot
{
    RECT rect{0, 0, 0, 0}; // widget coordinates
    uint8_t bHover = 0;
    uint8_t bNameEntry = 0;
    uint8_t bActive = 1;
    uint8_t bShown = 1;
};

// One line of a chart's cross-hair information box.
struct tagInfoBoxItem
{
    CString strText;
    COLORREF crColor = 0;
};

struct tagChartPane
{
    int nVisible = 0;
    int nHeight = 0; // content, without the splitter
    double dWeight = 0.8;
    int nHasSplitter = 1;
    int nSplitterTop = 0;
    CVirtualSplitterWnd splitter;
    double dMin = 0;
    double dMax = 0;
    int nGridLines = 3;
    std::vector<tagPaneHotSpot> hotSpots;

    int Top() const { return nHasSplitter ? nSplitterTop + 1 : 0; }
    int PlotTop() const { return Top() + 13; }
    int PlotBottom() const { return Top() + nHeight - 6; }
};

// Lays out the visible panes in a widget of that size (weights shared out
// from the top, 34 px at least each, the last one takes what is left), moves
// their splitters through the host (null: no host yet) and returns the top of
// the time strip. The strip lies under the last pane, or, with a height for
// it, directly under the price pane (the tick chart).
int LayoutChartPanes(tagChartPane (&panes)[kChartPaneCount], int width, int height, CVirtualScreen* host,
                     int stripUnderPrice = 0);
// Each visible sub-pane's splitter may move as far as keeps both neighbours at 34 px.
void UpdateSplitterLimits(tagChartPane (&panes)[kChartPaneCount]);
// A drag of pane's splitter ended with the bar at newTop: the pane above and
// this one trade the pixels and scale their weights alike. Returns the
// pane above, or -1 when nothing changed.
int ApplySplitterMove(tagChartPane (&panes)[kChartPaneCount], int pane, int newTop);

// Rounds when within a hundredth of the next whole number, else truncates;
// held within a billion either way, 0 for what is not a number. Inline: the
// charts call it twice for every point they draw.
inline int SnapFloatToIntStrict(double f)
{
    if (!(f > -1e9 && f < 1e9)) return !std::isfinite(f) ? 0 : f > 0 ? 1000000000 : -1000000000;
    const int i = int(f);
    const double d = f - i; // within (-1, 1)
    if (d > 0.99) return i + 1;
    if (d < -0.99) return i - 1;
    return i;
}
// n decimals: mode -1 floor, 0 truncation, 1 ceiling (fractions within the
// tolerance, 0.02 unless given, of a whole step count as that step).
double RoundValueToDigits(double value, int digits, int mode, double tolerance = 0.02);
// Integer-arithmetic distance to the segment a-b (the nearer end when the
// foot of the perpendicular falls outside; a degenerate segment: to a).
double DistanceToSegment(CPoint p, CPoint a, CPoint b);
double PointDistance(CPoint p, CPoint q);

// Widens lo..hi to an indicator's lines (0 included where a line is drawn
// as sticks from 0); nothing for an indicator without lines.
void WidenByIndicatorLines(const tagChartIndicator& ind, double& lo, double& hi);
// A sub-pane's value range: its indicator's lines, widened to the formula's
// scale levels (else its reference levels). False for an indicator without lines.
bool SubPaneIndicatorRange(const tagChartIndicator& ind, double& lo, double& hi);

// Lines 1 to 6 get the skin's six indicator colours, later lines its common
// colour; a line that already has a colour (not -1) keeps it.
void AssignIndicatorLineColours(tagChartIndicator& ind);
// The line is drawn as a line (it gets a title value and a hot spot): all
// but bar shapes (draw type 0 with style 3).
bool IsTitledIndicatorLine(const tagIndicatorLine& line);
bool IsVolumeIndicatorName(const CString& name);
// The formula's reference levels (up to seven, the first unset one ends them).
std::vector<double> FormulaReferenceLevels(const CString& name);
// "NAME(p1,p2)" with the formula's parameter values of the one-minute period.
CString IndicatorTitleText(const CString& name);

// The layout blobs of both charts: records of a total length, a head length,
// a tag, the head and an optional UTF-16 string with its terminator.
class CLayoutBlobWriter
{
public:
    explicit CLayoutBlobWriter(uint8_t* p) : m_p(p) {}
    void Record(int32_t tag, int32_t headLength, const void* head, const CString* text);
    size_t Size() const { return m_n; }

private:
    void Put(const void* v, size_t n);
    uint8_t* m_p;
    size_t m_n = 0;
};
constexpr size_t kLayoutRecordHead = 12;
// A string that starts at p with byteLen bytes: even, ending in a zero, all
// inside the room of its record. False for anything else.
bool ReadLayoutBlobText(const uint8_t* p, size_t room, int32_t byteLen, CString& out);
// The frame of the record at byte `at` of a layout blob: its total length,
// head length and tag (0 to maxTag), all inside the blob. False, with the
// reason, for a damaged frame.
struct tagLayoutRecordFrame
{
    int32_t total = 0, headLen = 0, tag = 0;
};
bool ReadLayoutRecordFrame(const uint8_t* data, size_t size, size_t at, int32_t maxTag, tagLayoutRecordFrame& frame,
                           CString& why);

// A value of a record head (heads are not aligned).
template <class T> T ReadLayoutValue(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
// The records both charts' blobs hold alike: the head's defaults where the
// stored head is shorter, and the checks of a head as read (with its text,
// `room` bytes from `text`). False, with the reason, for a damaged record.
enum
{
    LAYOUT_RECORD_PANE,
    LAYOUT_RECORD_SUB_INDICATOR,
    LAYOUT_RECORD_DRAWN_OBJECT,
};
constexpr size_t kLayoutHeadRoom = 144; // the longest head of either blob
void LayoutHeadDefaults(int kind, uint8_t (&head)[kLayoutHeadRoom]);
// One record of a layout blob as the reader hands it on: its tag, its head
// (kLayoutHeadRoom bytes: the defaults where the stored head is shorter), and
// the bytes after the stored head with their number.
struct tagLayoutRecordView
{
    int32_t tag = 0;
    const uint8_t* head = nullptr;
    const uint8_t* text = nullptr;
    size_t room = 0;
};
// Reads a blob's records in order, tags 0 to maxTag: each frame checked, each
// head filled with the defaults of its kind (kinds[tag], -1 for a record
// only one chart has), then with the chart's own (moreDefaults, may be null),
// then with at most headLengths[tag] stored bytes, and handed to take. False,
// with the reason, at the first damaged frame or record take refuses.
bool ReadLayoutRecords(const uint8_t* data, size_t size, int32_t maxTag, const int32_t* headLengths, const int* kinds,
                       void (*moreDefaults)(int32_t tag, uint8_t* head),
                       const std::function<bool(const tagLayoutRecordView& record, CString& why)>& take, CString& why);
bool ReadLayoutPaneRecord(const uint8_t* head, CString& why);
bool ReadLayoutSubIndicatorRecord(const uint8_t* head, const uint8_t* text, size_t room, CString& why);
bool ReadLayoutDrawnObjectRecord(const uint8_t* head, const uint8_t* text, size_t room,
                                 IKLineDrawingManager::tagObject& object, CString& why);

// The pixels of the layer being painted, for the dense minute charts: with
// more slots than pixel columns every column holds points, and a line or a
// stick becomes one vertical run of pixels per column, written straight into
// the layer (the toolkit's general line drawing costs far more per point).
// Widget coordinates; nothing outside the clip is touched.
// The area a paint redraws when it is several rectangles (widget
// coordinates): for each column the rows inside it, so that pixels written
// straight into the picture keep to it as the painter's own drawing does.
struct tagCanvasArea
{
    int nLeft = 0; // the first column held
    std::vector<int> first; // [x - nLeft]: its runs are runs[first[x]] .. runs[first[x + 1] - 1]
    std::vector<std::pair<int, int>> runs; // rows [top, bottom), top to bottom
    std::vector<RECT> rects; // the pieces, apart from each other
    // Pieces apart from each other, cut to the box.
    void Build(const std::vector<CRect>& pieces, const RECT& box);
};

// A column's run of one colour, drawn with the ground (see Fill).
struct tagCanvasRun
{
    int x = 0, y1 = 0, y2 = 0; // rows y1 to y2, both drawn
    COLORREF colour = 0;
};

struct tagColumnCanvas
{
    uint32_t* pBits = nullptr; // 32-bit pixels, rows from the top
    int nStride = 0; // pixels per row
    int nOriginX = 0, nOriginY = 0; // the widget's place in the picture
    RECT clip{0, 0, 0, 0};
    const tagCanvasArea* pArea = nullptr; // within clip, when the area is several rectangles
    bool Valid() const { return pBits != nullptr; }
    void Run(int x, int y1, int y2, COLORREF colour) const;
    // Every pixel of rc (widget coordinates) is that colour, and rc lies
    // within the clip of one rectangle: what a text drawn over a known
    // ground may rely on.
    bool IsPlain(const RECT& rc, COLORREF colour) const;
    // The whole clip in one colour, then the runs over it as Run draws them
    // one after the other. The runs go in row by row with the ground: a run
    // down the whole picture then costs a pixel of a row already in the
    // cache, not a trip to memory for each of its rows.
    void Fill(COLORREF colour, const std::vector<tagCanvasRun>& runs = {}) const;
    // fn(from, to) for each run of columns [from, to) of row y inside the clip.
    template <class Fn> void ForEachRowRun(int y, Fn&& fn) const
    {
        if (y < clip.top || y >= clip.bottom) return;
        if (!pArea) {
            fn(int(clip.left), int(clip.right));
            return;
        }
        for (const RECT& r : pArea->rects)
            if (y >= r.top && y < r.bottom) fn(int(r.left), int(r.right));
    }
};
// Lines through points in x order: each column gets the run from its lowest
// to its highest point, joined half-way to its neighbours; columns between
// two points take the straight line between them.
void CanvasPolyline(const tagColumnCanvas& canvas, const std::vector<POINT>& pts, COLORREF colour);
void CanvasSticks(const tagColumnCanvas& canvas, const std::vector<POINT>& tops, int y0, COLORREF colour);

// A pane's value-to-row map, computed as CIntradayPaneChart::PriceToY does
// (the same operations in the same order, so the same rows), for loops over
// thousands of points.
struct tagPaneYMap
{
    double bottom = 0, min = 0, rows = 0, range = 0;
    bool flat = true; // an empty range: every value on the bottom row
    double operator()(double v) const { return flat ? bottom : bottom - (v - min) * rows / range; }
    bool operator==(const tagPaneYMap&) const = default;
};
// What the canvas draws of a dense series, with far fewer rows worked out:
// slots [from, to) with their columns xs[slot] (in x order) and values
// value(slot) (not finite: left out). For a line each column keeps its first,
// lowest, highest and last point, for sticks its lowest and highest, which
// CanvasPolyline and CanvasSticks draw exactly as they draw every point; the
// rows of only those values are worked out (a row falls as its value rises,
// so the lowest and highest values give the extreme rows).
template <class Value>
void ColumnPoints(const int* xs, int from, int to, Value value, const tagPaneYMap& map, bool sticks,
                  std::vector<POINT>& out)
{
    out.clear();
    if (to > from) out.reserve(size_t(std::min(to - from, 4 * (xs[to - 1] - xs[from] + 1))));
    auto row = [&](double v) { return LONG(SnapFloatToIntStrict(map(v))); };
    int x = 0, count = 0;
    double first = 0, lo = 0, hi = 0, last = 0;
    auto flush = [&] {
        if (count == 0) return;
        if (sticks) {
            out.push_back({x, row(lo)});
            if (count > 1) out.push_back({x, row(hi)});
            return;
        }
        out.push_back({x, row(first)});
        if (count > 2) {
            out.push_back({x, row(lo)});
            out.push_back({x, row(hi)});
        }
        if (count > 1) out.push_back({x, row(last)});
    };
    for (int i = from; i < to; ++i) {
        const double v = value(i);
        if (!(std::isfinite(v) && std::fabs(v) < 1e30)) continue;
        if (count == 0 || xs[i] != x) {
            flush();
            x = xs[i];
            count = 1;
            first = lo = hi = last = v;
            continue;
        }
        ++count;
        lo = std::min(lo, v);
        hi = std::max(hi, v);
        last = v;
    }
    flush();
}

// What ColumnPoints made of a chart's dense series at the last paints, kept
// while the values, their columns and their rows stay: a full repaint of an
// unchanged chart (a window above it moved, the chart was invalidated
// whole) then draws from them instead of reducing thousands of points again.
// The chart calls Forget whenever it computes a series afresh (its values
// may be rewritten in the same storage); the columns and rows are part of
// each entry's key.
class CColumnPointCache
{
public:
    struct tagKey
    {
        const void* pSeries = nullptr; // the values' storage
        size_t nCount = 0; // how many values it holds
        int nPart = 0; // which reduction of it (a line, rising or falling sticks)
        int nFrom = 0, nTo = 0; // the slots reduced
        int nFirstX = 0, nLastX = 0; // the columns of the first and last of them
        double dStep = 0; // the columns' spacing
        tagPaneYMap map;
        bool operator==(const tagKey&) const = default;
    };
    void Forget() { m_entries.clear(); }
    // ColumnPoints(xs, key.nFrom, key.nTo, value, key.map, sticks), kept.
    template <class Value>
    const std::vector<POINT>& Points(const tagKey& key, const int* xs, Value value, bool sticks)
    {
        tagEntry* entry = nullptr;
        for (tagEntry& e : m_entries)
            if (e.key.pSeries == key.pSeries && e.key.nPart == key.nPart) entry = &e;
        if (entry && entry->key == key) return entry->pts;
        if (!entry) {
            // A chart draws a few dozen series at most; more means stale ones.
            if (m_entries.size() >= 64) m_entries.clear();
            entry = &m_entries.emplace_back();
        }
        entry->key = key;
        ColumnPoints(xs, key.nFrom, key.nTo, value, key.map, sticks, entry->pts);
        return entry->pts;
    }
    // The same, keyed by what the reduction reads: the series' storage and
    // size, which reduction, the slots and their columns, and the value map.
    template <class Value>
    const std::vector<POINT>& Points(const void* series, size_t count, int part, int from, int to, const int* xs,
                                     double step, const tagPaneYMap& map, Value value, bool sticks)
    {
        tagKey key;
        key.pSeries = series;
        key.nCount = count;
        key.nPart = part;
        key.nFrom = from;
        key.nTo = to;
        key.nFirstX = xs[from];
        key.nLastX = xs[to - 1];
        key.dStep = step;
        key.map = map;
        return Points(key, xs, value, sticks);
    }

private:
    struct tagEntry
    {
        tagKey key;
        std::vector<POINT> pts;
    };
    std::vector<tagEntry> m_entries;
};

// The colours both charts read from the scheme and the configuration for one
// paint (the sticks' colours each chart sets itself).
struct tagChartColours
{
    COLORREF background, grid, axisText, priceLine, lastLine, labelFrame, labelFill, labelText;
    COLORREF rise, fall, flat, crossHair, title, infoTitle, infoText, infoFrame, infoFill, mark;
    COLORREF riseStick, fallStick;
};
tagChartColours ChartColours();

// One-pixel lines of both charts (nothing when the ends are the wrong way round).
void ChartHLine(CDC* dc, int x1, int x2, int y, COLORREF c);
void ChartVLine(CDC* dc, int x, int y1, int y2, COLORREF c);
// A dotted horizontal or vertical line, so that the lines over it stay
// readable. Only the part inside the area being repainted is drawn, started
// a whole number of dot periods from the line's own start so that the dots
// meet the old ones.
void ChartDottedLine(CDC* dc, int x1, int y1, int x2, int y2, COLORREF c);
// A price or time label: a rounded frame filled, with its text in it.
void ChartLabelBox(CDC* dc, const CRect& rc, const CString& text, COLORREF frame, COLORREF fill, COLORREF textColour,
                   UINT format);

// Draws a polyline of points in x order. Where several points share a pixel
// column (more slots than pixels) only the first, the lowest, the highest and
// the last of them are passed on: the same pixels at a fraction of the cost.
void DrawColumnPolyline(CDC* pDC, std::vector<POINT>& pts);
// Vertical sticks from y to y0, one per point in x order; of the sticks that
// share a column only the longest upward and downward ones are drawn.
void DrawColumnSticks(CDC* pDC, const std::vector<POINT>& tops, int y0, COLORREF colour);

// The indicator painter both charts use: x of a slot and y of a value come
// from the chart; spots are the pane's title hot spots (null in the price
// pane), whose shown flags switch single lines off.
struct tagIndicatorPaintArgs
{
    int nSlots = 0; // points shown
    // Slots outside [nFirst, nLast] lie outside the area being repainted.
    int nFirst = 0;
    int nLast = 1 << 30;
    double (*pfnX)(const void* chart, int slot) = nullptr;
    double (*pfnY)(const void* chart, double value, int pane) = nullptr;
    const void* pChart = nullptr;
    int nPane = 0;
    const std::vector<tagPaneHotSpot>* pSpots = nullptr;
    bool bAntiAlias = false;
    const tagColumnCanvas* pCanvas = nullptr; // set when the slots are denser than the pixels
    // With the canvas, when the chart has them: each slot's column (nSlots
    // of them) and the pane's row map, which the lines are reduced with
    // (ColumnPoints) instead of asking pfnX and pfnY for every point.
    const int* pSlotX = nullptr;
    const tagPaneYMap* pYMap = nullptr;
    // With them, where the chart keeps its reduced series (null: reduced at
    // every paint), and the spacing of the columns (part of the keys).
    CColumnPointCache* pPointCache = nullptr;
    double dSlotStep = 0;
    COLORREF crRiseStick = RGB(255, 0, 0);
    COLORREF crFallStick = RGB(0, 255, 0);
};
void PaintIndicatorLines(CDC* pDC, const tagChartIndicator& ind, const tagIndicatorPaintArgs& args);
// True when (x, y) lies within 5 px of what PaintIndicatorLines draws.
bool HitIndicatorLines(const tagChartIndicator& ind, const tagIndicatorPaintArgs& args, CPoint pt);

// What both intraday charts (time-sharing and tick) are made of beside their
// series: the five panes with their sub-pane indicators and drawing
// managers, the selection, the mouse and the information box, the product's
// quote and the fonts, with the pane and indicator calls that work alike on
// both. The page's owner is the interface's own m_pOwner.
class CIntradayPaneChart : public IIntradayChart, public CVirtualSplitterWndEventHandler
{
public:
    // nKind: the page's chart kind (INTRADAY_FENSHI or INTRADAY_TICK);
    // nChartType: CHART_FENSHI or CHART_TICK, where the user's sub-pane choices are kept.
    CIntradayPaneChart(int nKind, int nChartType);
    // The outstanding data request goes with the chart.
    ~CIntradayPaneChart() override;

    // A value's row in a pane (the plot's bottom when the range is empty) and back.
    // Inline: painting asks it for every point of every line.
    double PriceToY(double value, int pane) const
    {
        const tagChartPane& p = m_panes[pane];
        const double bottom = p.Top() + p.nHeight - 6;
        const double range = p.dMax - p.dMin;
        if (!(std::fabs(range) >= 1e-8)) return bottom;
        return bottom - (value - p.dMin) * (p.nHeight - 19) / range;
    }
    float YToPrice(double y, int pane) const;
    // PriceToY of the pane as a map to keep through a loop.
    tagPaneYMap PaneYMap(int pane) const
    {
        const tagChartPane& p = m_panes[pane];
        tagPaneYMap m;
        m.bottom = p.Top() + p.nHeight - 6;
        m.min = p.dMin;
        m.rows = p.nHeight - 19;
        m.range = p.dMax - p.dMin;
        m.flat = !(std::fabs(m.range) >= 1e-8);
        return m;
    }
    // The visible pane whose rows hold y, else -1.
    int PaneAtY(int y) const;
    // A cursor label's rectangle moved up or down into the plot rows of the pane.
    CRect KeepInPanePlot(CRect rc, int pane) const;

    int GetKind() const final { return m_nKind; }
    int GetVisiblePaneCount() override;
    // Shows or hides one pane; a hidden pane takes its selection with it.
    void ShowPane(int pane, BOOL bVisible);
    // Shows that many panes (1 to 5) from the top; a newly shown sub-pane
    // gets an indicator no other shown pane has.
    void SetVisiblePaneCount(int n) override;
    // The chart has its series (minutes or ticks) to draw.
    virtual bool HasChartData() const = 0;
    CString GetSelectedIndicatorName() override;
    CString GetMainIndicatorName() override;
    void LoadDefaultSubIndicators() override;
    void ReloadSkin() override { SetSplitterColours(); }
    // The splitter bars in the skin's colour.
    void SetSplitterColours();

    // ---- what both charts answer alike ----
    // Active: the series is loaded again and painted; inactive: the open
    // request is given up.
    void SetActive(BOOL bActive) override;
    // The shared keys; up and down zoom, left and right step the cross-hair.
    void OnKeyDown(UINT nChar) override;
    // Forward zooms in, back zooms out.
    void OnMouseWheel(short zDelta) override;
    // The drawing managers' cursor.
    BOOL OnSetCursor(CPoint pt) override { return DrawingsSetCursor(pt); }
    void OnSplitterMoved(UINT nId) override;
    // The panes laid out in the widget, each fitted to its new place.
    void RecalcLayout() override;
    void InvalidateChart() override { Invalidate(0); }
    void OnConfigChanged() override { OnColoursChanged(); }
    void OnIndicatorsChanged() override { OnFormulasChanged(); }
    // The configuration's colours, and the formula library, changed.
    virtual void OnColoursChanged() = 0;
    virtual void OnFormulasChanged() = 0;
    // Pane and area (0 axis column, 1 title strip, 2 plot) under the point.
    bool HitTestArea(int x, int y, int& pane, int& area) const;
    // What column x of the widget holds: 0 an axis column's labels, 1 the
    // plot, -1 neither (the lines between them).
    virtual int ColumnArea(int x) const = 0;
    int GetPaneTop(int pane) const { return m_panes[pane].Top(); }
    int GetPanePlotTop(int pane) const { return m_panes[pane].PlotTop(); }
    int GetPanePlotBottom(int pane) const { return m_panes[pane].PlotBottom(); }

    // ---- the layout blob ----
    int CalcLayoutBlobSize() override { return CalcLayoutBlobSize(TRUE); }
    virtual int CalcLayoutBlobSize(BOOL bWithDrawings) = 0;
    // With a buffer: the page's layout, drawn objects included; without: the
    // last layout of this chart kind, which charts made later start from.
    void WriteLayoutBlob(uint8_t* pBuffer) override;
    // A blob that cannot be trusted brings the defaults (false for the page's blob).
    bool ApplyLayoutBlob(const uint8_t* pData, size_t nSize) override;
    // Reads the records; false (logged, and nothing applied past the fault)
    // when one of them cannot be trusted.
    bool ReadLayoutBlob(const uint8_t* pData, size_t nSize);
    // The last layout of every kind is kept per program (tests forget it).
    static void ResetLastLayoutForTest();

    // ---- the mouse, alike on both charts ----
    void OnMouseEnter() override;
    // The cross-hair and what follows it leave with the mouse.
    void OnMouseLeave() override;
    // Selects the indicator line or sub-pane under the point, then repaints.
    void OnRButtonDown(CPoint pt) override;
    // The indicator line under (x, y) becomes the selection, its sub-pane
    // the selected sub-pane.
    virtual void SelectIndicatorAt(int x, int y) = 0;

    // ---- the drawing tools' managers of the five panes ----
    // Takes them (not owned; null: none); objects a layout brought while a
    // pane had no manager go to its new one.
    void SetDrawingManagers(IIntradayDrawLineMgr* const (&mgrs)[kChartPaneCount]);
    // A chart of the page: its five managers are built by its kind's factory
    // (make, pane by pane; null: the pane takes no drawings) and owned here.
    void OwnDrawingManagers(const std::function<std::unique_ptr<IIntradayDrawLineMgr>(int nPane)>& make);
    // The page's commands on drawn objects, for every pane's manager.
    void RunDrawingCommand(UINT nId) override;
    void RunDrawingTextInput(int nPane) override;
    void SetDrawColour(COLORREF colour) override;

    // ---- state (read by the page and the tests) ----
    IIntradayDrawLineMgr* m_pDrawMgr[kChartPaneCount] = {}; // not owned; null: none
    // The managers OwnDrawingManagers built.
    std::unique_ptr<IIntradayDrawLineMgr> m_ownedDrawMgrs[kChartPaneCount];
    BOOL m_bActive = FALSE;
    int m_bData = 0;
    DWORD m_nId = 0;
    int m_nDigits = 3;
    int32_t m_nRequestId = 0;
    tagQuote m_quote;
    tagChartPane m_panes[kChartPaneCount];
    std::unique_ptr<tagChartIndicator> m_subIndicators[kChartPaneCount - 1];
    int m_nSelectedPane = -1;
    tagChartIndicator* m_pSelectedIndicator = nullptr;
    int m_nSelectedSubPane = -1;
    int m_nTimeStripTop = 0;
    CPoint m_ptMouse{-1, -1};
    double m_dCrossX = -1, m_dCrossY = -1;
    BOOL m_bMouseInside = FALSE;
    std::vector<tagInfoBoxItem> m_infoBox;
    BOOL m_bInfoBoxLeft = TRUE;
    // Drawn objects read from a layout while a pane has no drawing manager:
    // kept so that the next layout written still holds them.
    std::vector<IKLineDrawingManager::tagObject> m_keptDrawings[kChartPaneCount];

protected:
    // Computes a sub-pane's indicator, its title hot spots and its range.
    virtual void RecomputeSubPane(int pane, bool keepFlags) = 0;
    // A pane shown again keeps its indicator (when no other shown pane has
    // it) and computes it at once: the tick chart. Else it takes the next
    // unused candidate and computes with the next data: the time-sharing chart.
    bool m_bShownPaneKeepsIndicator = false;

    // What creating the widget resets alike in both charts: its size, the
    // data state, the panes with their splitters (the price pane with
    // priceGridLines grid lines), the sub-pane indicators, the mouse and
    // the selection.
    void ResetForCreate(CVirtualScreen* pScreen, int nWidth, int nHeight, int priceGridLines);
    // Cancels the store's outstanding request of the product (logged), if any.
    void CancelOpenRequest(bool log);
    // Asks the host to repaint that layer (and those above) of the whole chart or of rc.
    void Invalidate(int layer, const CRect* rc = nullptr);
    // The keys both charts take alike: Enter (the page's next chart mode), Esc
    // (the cross-hair away), Page Up and Down (the page's product steps) and
    // Delete (the selected indicator, else the selected drawn objects). False
    // for another key.
    bool OnSharedKey(UINT nChar);
    // The pixels of layer 0 within the area pDC repaints (widget
    // coordinates; invalid without a host picture) and that area's kind, as
    // GetClipBox answers it. With pieces, an area of several rectangles is
    // kept there and the canvas keeps to it.
    tagColumnCanvas LayerCanvas(CDC* pDC, int& clip, tagCanvasArea* pieces = nullptr) const;
    // The indicator painter's arguments for a pane of this chart, a Chart:
    // its slots' columns, its values' rows, the pane and its title hot spots.
    template <class Chart> tagIndicatorPaintArgs PaneIndicatorArgs(int pane) const
    {
        tagIndicatorPaintArgs a;
        a.pfnX = [](const void* chart, int slot) { return static_cast<const Chart*>(chart)->IndexToX(slot); };
        a.pfnY = [](const void* chart, double v, int p) { return static_cast<const Chart*>(chart)->PriceToY(v, p); };
        a.pChart = static_cast<const Chart*>(this);
        a.nPane = pane;
        a.pSpots = pane > 0 ? &m_panes[pane].hotSpots : nullptr;
        return a;
    }
    // The cross-hair a left or right key moved: at (x, y), the mouse pointer put there too.
    void PlaceKeyCrossHair(double x, double y, CPoint pt);
    // A left (or right) key: the cross-hair one slot along, put up at the
    // newest (or oldest) slot when it was off.
    virtual void MoveKeyCrossHair(bool left) = 0;
    // The mouse is over a pane's plot (that pane).
    bool MouseInPlot(int* pane = nullptr) const;
    // A new product: its id and the digits of its prices.
    void TakeSymbol(DWORD nCodeId);
    // A sub-chart formula goes to the selected sub-pane (the first, shown,
    // when none is), stored as the user's choice and computed with the data.
    void PutSubPaneIndicator(const CString& name);
    // The indicators changed: the cross-hair's point is forgotten and the
    // information box follows.
    void ForgetCursorPoint();
    // The formula library changed: each shown sub-pane computes its formula
    // again, or goes when the library no longer has it.
    void RecheckSubPaneFormulas();
    // A visible pane got its place (from a layout or a splitter drag): what
    // the chart keeps of its rows follows it.
    virtual void FitPane(int pane) = 0;
    // The visible panes from that one down fitted, with their drawn objects.
    void FitPanes(int from);
    // The height of the time strip under the price pane (the tick chart), 0
    // for a strip under the last pane.
    int m_nStripUnderPrice = 0;

    // ---- the layout blob, per chart kind ----
    // Reads the records of this kind's blob and applies them; false, with
    // the reason, at a record that cannot be trusted.
    virtual bool TakeLayoutBlob(const uint8_t* pData, size_t nSize, CString& why) = 0;
    // Writes the records into p (sized by CalcLayoutBlobSize(withDrawings)).
    virtual void WriteBlob(uint8_t* p, bool withDrawings) = 0;
    // The panes and indicators a layout without them brings.
    virtual void SetDefaults() = 0;
    // A stored layout replaces the chart's own content of a layout (before it is read).
    virtual void ForgetStoredLayoutContent() = 0;
    // A layout that failed: the chart's own switches as a new chart has them.
    virtual void ResetOwnLayoutSwitches() = 0;
    void StoreLastLayout() { WriteLayoutBlob(nullptr); }

    // The sub-panes' title hot spots under the mouse at pt light up, those
    // it left go dark; the rectangles of the ones that changed are added.
    void HoverPaneHotSpots(CPoint pt, std::vector<CRect>& changed);
    // A click on a title hot spot: a line's switches its line on or off
    // (repainted), the name's selects the indicator and asks for its
    // parameters.
    void ClickPaneHotSpots(CPoint pt);
    // Rebuilds a sub-pane's title hot spots: the indicator's name from x =
    // left, then one per titled line (none without data), each lineWidth
    // wide for the line's value text at the shown slot, the rows from
    // top to top + 13. Their hover, active and shown flags stay when the
    // number of spots did not change and keepFlags is set.
    void BuildTitleHotSpots(int pane, bool keepFlags, int left, int top, bool withLines,
                            const std::function<int(CDC& dc, const tagChartIndicator& ind,
                                                    const tagIndicatorLine& line)>& lineWidth);
    // A title line's 10 x 10 check box in the line's colour at the left of
    // its hot spot, ticked while the line is drawn.
    static void PaintTitleCheckBox(CDC* dc, const RECT& spot, COLORREF colour, bool shown);
    // "VOL:" or "AMOUNT:" with the volume or volume x price of a slot, the
    // title of a volume pane whose formula draws no lines.
    static CString VolumeTitleText(const CString& name, float volume, float price);
    // The cross-hair's information box at the top of the price pane of a
    // plot from plotLeft to plotRight: it stands at the plot's left until
    // the cursor comes within its width of it, then at the right, and back.
    CPoint InfoBoxOrigin(int plotLeft, int plotRight);
    // The box (boxWidth wide, one line of m_infoBox a row) with its frame
    // and its lines centred.
    void PaintInfoBoxAt(CDC* dc, int plotLeft, int plotRight, int boxWidth, const tagChartColours& c);
    // Both places the box may stand (what a cursor move repaints of it).
    void CollectInfoBoxRects(int plotLeft, int plotRight, std::vector<CRect>& out);
    // What the visible panes' drawing managers make of the mouse: the first
    // cursor one sets, a press one takes (true), a release with its own menu
    // (true); and their objects on layer 1 and their feedback (-1).
    BOOL DrawingsSetCursor(CPoint pt);
    void DrawingsMouseMove(CPoint pt);
    bool DrawingsLButtonDown(CPoint pt);
    void DrawingsLButtonUp(CPoint pt);
    bool DrawingsRButtonUp(CPoint pt);
    void DrawDrawings(int nLayer, CDC* pDC);
    // Every manager reads the product's stored objects.
    void LoadDrawings(DWORD nCodeId);

    // ---- the layout blob's shared records ----
    void WritePaneRecords(CLayoutBlobWriter& w, int32_t tag, int32_t headLen) const;
    void WriteSubIndicatorRecords(CLayoutBlobWriter& w, int32_t tag, int32_t headLen) const;
    // The tick chart's blob gives a text-less object a text length of 0, the
    // time-sharing chart's the terminator's 2.
    void WriteDrawnObjectRecords(CLayoutBlobWriter& w, int32_t tag, int32_t headLen, bool zeroForNoText);
    int DrawnObjectsBlobSize();
    // Read objects go to their pane's drawing manager, or are kept for the
    // next blob. They replace what every pane held: a page restored twice
    // would otherwise hold (and save) each object twice.
    void PlaceDrawnObjects(std::vector<IKLineDrawingManager::tagObject>& objects);
    // The sub-panes' splitters shown as their panes are.
    void ShowSplitters();

    // The configuration's title and axis fonts, made again when it changes them.
    CFont* TitleFont();
    CFont* AxisFont();
    void SelectFirstVisibleSubPane();
    // The formulas a newly shown sub-pane may take, in order: the chart's
    // usual ones the library has, then the library's other sub-chart formulas.
    std::vector<CString> SubPaneCandidates() const;
    // A title's "NAME:value" of the line at that slot (the name alone outside its series).
    CString LineValueText(const tagChartIndicator& ind, const tagIndicatorLine& line, int index) const;
    // The sub-pane indicators' lines take the scheme's colours again.
    void RecolourSubIndicators();

    const int m_nKind;
    const int m_nChartType;

private:
    CFont m_titleFont, m_axisFont;
    LOGFONTW m_titleFontRecord{}, m_axisFontRecord{};
};

// Puts a chart kind behind the chart page's registry in one call: the page's
// chart of that kind, each of its panes drawing with a DrawLineMgr (void: the
// chart takes no drawings).
template <class Chart, class DrawLineMgr = void> void RegisterIntradayChartKind()
{
    RegisterIntradayChart(Chart::kKind, [] {
        auto chart = std::make_unique<Chart>();
        if constexpr (!std::is_void_v<DrawLineMgr>)
            chart->OwnDrawingManagers([&](int nPane) { return std::make_unique<DrawLineMgr>(*chart, nPane); });
        return chart;
    });
}
