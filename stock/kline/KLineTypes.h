// The records of the K-line chart: its panes, the indicators they show, an
// overlaid second product, the per-period table the chart reads, and the
// interfaces through which the chart reaches its data, its view and the
// drawing tools that sit above it.
#pragma once

#include "marketdata/FormulaList.h"
#include "marketdata/KLineData.h"
#include "widgets/StockWidgets.h"
#include "win/Gdi.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CFormularContent;
struct tagQuote;
struct tagDictItem;

// What the bar fetch returns to a chart (the store's window record).
using tagKLineBarSet = tagKLineSeries;

// ---- the period table as the chart reads it ----
// Seconds per bar to estimate how many bars cover a time span (a month
// counts 28 days); n is the multiple of the custom codes 15, 16 and 17.
uint32_t KLineSecondsPerBar(int period, int n);
// Day, week, month, year and N days: dates without a time of day, and a
// chart of such a period does not follow a linked chart.
bool IsDailyKLinePeriod(int period);
// Date layout of bar times: 0 intraday, 1 daily, 2 yearly, -1 unknown.
int KLineDateLayout(int period);
// The period slot of a code in the per-period parameter tables of the
// formula records: the same mapping as the formula engine's, so that a
// title, a hit test and a run read the same parameter values.
int KLinePeriodIndex(int period);

// A quote price worth marking: set (not the empty pattern) and not 0 at four
// decimals.
bool IsMarkablePrice(float price);

// Rounds to the nearest whole number when within a hundredth of it, else
// towards zero.
int SnapFloatToInt(float v);
struct tagDateTimeParts;
// Two dates in the same calendar week (the time axis marks week starts).
bool IsSameWeek(const tagDateTimeParts& a, const tagDateTimeParts& b);

// ---- panes ----
struct tagPaneTitleItem
{
    CRect rect; // widget coordinates
    uint8_t bHovered = 0;
    uint8_t bNameItem = 0;
    uint8_t bToggled = 0;
};

struct tagKLinePane
{
    int nVisible = 0;
    int nHeight = 0;
    double dWeight = 0.8;
    int nHasSplitter = 1;
    int nSplitterTop = 0;
    CVirtualSplitterWnd splitter;
    double dMin = 0;
    double dMax = 0;
    int nGridRows = 3;
    double dGridFirst = 0;
    double dGridStep = 0;
    int nPaintMark = -1; // -1 whole pane, -2 painted, n >= 0 from bar n on
    std::vector<tagPaneTitleItem> titleItems;
};

// The indicator of one pane: its formula and the computed lines (a line
// count of 0: nothing computed).
struct tagChartIndicator
{
    CString strName;
    tagPaneIndicator result;
    // One of the lines depends on the whole series (its second mark).
    bool IsWholeSeries() const;
    bool HasLines() const { return result.lineCount > 0; }
    void ClearLines() { result.lineCount = 0; result.rangeFlag = 0; }
    // Line names come from the formula at each computation: a pane that
    // changed its formula must not keep the old formula's names.
    void ForgetLineNames()
    {
        for (tagIndicatorLine& line : result.lines) line.name.Empty();
    }
};

struct tagOverlaySeries
{
    DWORD nCodeId = 0;
    tagKLineBarSet bars;
    tagKLineRequestIds ids;
};

// ---- horizontal reference of a process-wide date panel of the drawing tools
struct tagChartDatePanel
{
    bool bShown = false;
    int64_t nTime = 0;
};
tagChartDatePanel& GetChartDatePanel();

// ---- where the chart gets bars, quotes, formulas and request ids ----
class IKLineChartSource
{
public:
    virtual ~IKLineChartSource() = default;
    // The store's bar fetch (position 0: the newest bars; count < 0: the
    // bars up to the position). ids: nReqId the old request, nNextId the new.
    virtual bool GetBars(DWORD codeId, int period, uint32_t position, int count, tagKLineBarSet& set,
                         tagKLineRequestIds* ids, bool newRequest, int multiple, int keepNewest, bool approximate) = 0;
    // endIndex: bars [0, endIndex) are given; startValue: the first bar the
    // formula reads; the line ranges start at firstIndex.
    virtual bool ComputeFormula(const CString& name, const tagKLineBar* bars, int period, int firstIndex,
                                int endIndex, int startValue, tagPaneIndicator& out) = 0;
    virtual CFormularContent* FindFormula(const CString& name) = 0;
    virtual std::vector<CFormularContent*> GetFormulaList() = 0;
    virtual CFormularContent* GetFirstSubChartFormula() = 0;
    virtual bool GetQuote(DWORD codeId, tagQuote& quote) = 0;
    virtual bool GetDictItem(DWORD codeId, tagDictItem& item) = 0;
    virtual void CancelRequest(DWORD classKey, DWORD codeId, int32_t reqId) = 0;
    virtual int32_t NextRequestId() = 0;
    // Times of the bars the store marks for the product (the arrows under
    // marked bars); false when it keeps none.
    virtual bool GetMarkedBarTimes(DWORD codeId, int period, std::vector<uint32_t>& times) = 0;
};
// The market data stores of the process (the default of every chart).
IKLineChartSource* GetStoreChartSource();

// A formula the chart may show as an indicator (the store's own test).
bool IsIndicatorFormula(const CFormularContent* f);
bool IsMainChartFormula(const CFormularContent* f);

// ---- one drawn object of the drawing tools as the layout blob holds it
// (the head of its record; the drawing tools keep their own in-memory form) ----
#pragma pack(push, 1)
struct tagDrawLineRecord
{
    int32_t nType;
    int32_t nTextBytes; // with the terminator
    LOGFONTW font;
    uint32_t nBeginTime;
    double dBeginOffset;
    float fBeginPrice;
    uint32_t nEndTime;
    double dEndOffset;
    float fEndPrice;
    int32_t nPane;
    COLORREF crColor; // the stored colour (the one the drawing file keeps)
    int32_t nReserved;
};
#pragma pack(pop)
static_assert(sizeof(LOGFONTW) == 92, "LOGFONTW is 92 bytes");
static_assert(sizeof(tagDrawLineRecord) == 144, "a drawn object's head is 144 bytes");

// The drawing manager of one pane. A call upward: the drawing tools sit
// above the chart and provide it through the factory below.
class IKLineDrawingManager
{
public:
    virtual ~IKLineDrawingManager() = default;
    virtual BOOL OnSetCursor(CPoint) = 0;
    virtual void OnMouseEnter() = 0;
    virtual void OnMouseMove(CPoint) = 0;
    virtual BOOL OnLButtonDown(CPoint) = 0;
    virtual BOOL OnLButtonUp(CPoint) = 0;
    virtual BOOL OnRButtonUp(CPoint) = 0;
    virtual void DeleteSelected() = 0;
    // The Delete key: deletes the selected object only under the mouse.
    virtual void OnKeyDelete() = 0;
    virtual void DeleteAll() = 0;
    // The properties dialog of the selected object; TRUE when confirmed.
    virtual BOOL ShowProperties() = 0;
    // The snail calendar panel on or off (the main pane's manager).
    virtual void ToggleSnailCalendar() = 0;
    // The colour of the objects drawn next.
    virtual void SetDrawColour(COLORREF colour) = 0;
    // The pane's objects of the product and period, read from its file.
    virtual void LoadDrawings(DWORD codeId, int period) = 0;
    virtual void RecalcPositions() = 0;
    // Paints its objects on a layer of the chart (1, 2) or straight on the window (-1).
    virtual void OnDraw(int nLayer, CDC* pDC) = 0;
    // The text dialog of the text tool (the page opens it for the pane).
    virtual void OnTextInput() = 0;
    // Drawn objects for the layout blob, in list order.
    struct tagObject
    {
        tagDrawLineRecord head;
        CString strText;
    };
    virtual std::vector<tagObject> GetObjects() = 0;
    // A page restore empties the lists before it appends the blob's objects.
    virtual void ClearObjects() = 0;
    virtual void AddObject(const tagObject&) = 0;
};

class CKLineWnd;
// Builds the drawing manager of a pane of a K-line chart; the drawing tools
// register it at start-up. Without one the chart's panes take no drawings.
using KLineDrawingManagerFactory = std::function<std::unique_ptr<IKLineDrawingManager>(CKLineWnd& chart, int nPane)>;
void SetKLineDrawingManagerFactory(KLineDrawingManagerFactory factory);
bool HasKLineDrawingManagerFactory();
// Null without a factory.
std::unique_ptr<IKLineDrawingManager> NewKLineDrawingManager(CKLineWnd& chart, int nPane);

// The trade-line layer of the main pane: lines at the prices of the
// account's positions, their stops, the pending orders and the average open
// prices. A call upward: the drawing tools build it and register the factory
// below; the chart and its view call it.
class IKLineDealLines
{
public:
    virtual ~IKLineDealLines() = default;
    virtual BOOL OnSetCursor(CPoint) = 0;
    virtual void OnMouseEnter() = 0;
    // Releases the confined cursor and the hovered set icon.
    virtual void OnMouseLeave() = 0;
    virtual void OnMouseMove(CPoint) = 0;
    // True when the layer consumed the press.
    virtual BOOL OnLButtonDown(CPoint) = 0;
    virtual BOOL OnLButtonUp(CPoint) = 0;
    virtual BOOL OnRButtonUp(CPoint) = 0;
    // A trade line is being dragged (the value label then follows the cursor
    // beyond the last bar).
    virtual BOOL IsDragging() = 0;
    // Layer 1 the lines, 2 their price tags, -1 the dragged ghost and handles.
    virtual void OnDraw(int nLayer, CDC* pDC) = 0;
    // Every line anew for the product.
    virtual void Rebuild(DWORD codeId) = 0;
    // One position (group 3) or pending order (group 7) changed: 0 removed,
    // 1 added, 2 changed.
    virtual void ApplyTradeChange(DWORD id, int group, int change, DWORD codeId) = 0;
    // The view's own trade-line flag ("JYX" of its chart number).
    virtual void LoadChartFlag(int chartNumber) = 0;
    // Sets, stores for the view's chart number and rebuilds.
    virtual void SetDealLine(int flag) = 0;
    virtual int GetDealLine() const = 0;
    virtual void SetAverageLineFlag(int flag) = 0;
    virtual void SetConsignLineFlag(int flag) = 0;
    virtual int GetAverageLineFlag() const = 0;
    virtual int GetConsignLineFlag() const = 0;
};
using KLineDealLinesFactory = std::function<std::unique_ptr<IKLineDealLines>(CKLineWnd& chart)>;
void SetKLineDealLinesFactory(KLineDealLinesFactory factory);
bool HasKLineDealLinesFactory();
// Null without a factory.
std::unique_ptr<IKLineDealLines> NewKLineDealLines(CKLineWnd& chart);

// What the chart asks of its view.
class IKLineChartOwner
{
public:
    virtual ~IKLineChartOwner() = default;
    // WM_COMMAND to the view (33415 delete indicator, 33416 its parameters).
    virtual void PostViewCommand(UINT nCommand) = 0;
    virtual void CycleChartMode() = 0;
    // Escape without a cross-hair: back to the mode the page showed before;
    // when it remembers none the chart stays as it is (a stray key never
    // throws a chart away: going back to the board is the back command).
    virtual void LeaveChartMode() = 0;
    virtual void StepProduct(int nForward) = 0;
    virtual void ShowChartContextMenu(CPoint ptWidget) = 0;
    virtual void RebuildSwitchTabs() = 0;
    // The title strip shows the chart's period and its bar style.
    virtual void SetTitlePeriod(int period, int multiple) = 0;
    virtual void SetTitleKlineType(int type) = 0;
};

// Commands the chart posts to its view.
constexpr UINT ID_KLINE_DELETE_INDICATOR = 33415;
constexpr UINT ID_KLINE_INDICATOR_PARAMS = 33416;
// A new formula in the editor, shown on the chart once saved.
constexpr UINT ID_KLINE_NEW_INDICATOR = 33413;
// The formula manager, a command of the main frame.
constexpr UINT ID_FORMULA_MANAGER = 33333;
