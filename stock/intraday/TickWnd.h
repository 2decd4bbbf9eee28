// The tick chart of one product: its individual trades as a price line, one
// tick a step along x (time shows only in the labels), the time strip under
// the price pane, up to four indicator panes, scrolling through the day's
// ticks by dragging the strip or paging, zoom, the cross-hair with its
// information box and its own layout blob. A windowless widget of the chart
// page; it never holds the whole day, only the window of ticks that fills
// the plot at the current tick step.
//
// GUI thread only.
#pragma once

#include "intraday/ChartPanes.h"
#include "intraday/IntradayDrawLineMgr.h"
#include "kline/IntradayCharts.h"
#include "marketdata/DetailData.h"
#include "marketdata/MarketData.h"

#include <functional>
#include <memory>
#include <vector>

// The colours one paint of the tick chart reads from the scheme and the configuration.
struct tagTickColours : tagChartColours
{
    COLORREF stripLine;
};

class CTickWnd : public CIntradayPaneChart
{
public:
    static constexpr int kKind = INTRADAY_TICK;
    static constexpr UINT kReloadTimer = 0;
    static constexpr int kTimeStrip = 15;
    static constexpr int kInitialRightBlank = 20;
    // The tick steps a layout may bring back: the zoom reaches none outside.
    static constexpr double kMinTickStep = 1.0 / 32;
    static constexpr double kMaxTickStep = 128.0;

    CTickWnd();
    ~CTickWnd() override;

    // ---- the widget ----
    void OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight) override;
    void OnSize(int nWidth, int nHeight) override;
    void OnDraw(int nLayer, CDC* pDC) override;
    // The time strip's drag cursor, else the drawing managers'.
    BOOL OnSetCursor(CPoint pt) override;
    void OnMouseMove(CPoint pt) override;
    void OnLButtonDblClk(CPoint pt) override;
    void OnLButtonDown(CPoint pt) override;
    void OnLButtonUp(CPoint pt) override;
    void OnRButtonUp(CPoint pt) override;
    void OnTimer(UINT nIdEvent) override;

    // ---- what the page calls ----
    void SetSymbol(DWORD nCodeId, BOOL bKeepDrawings) override;
    void UpdateData(int nId, BOOL bRequest) override;
    // The page's load: the current window, with a request when asked.
    bool LoadData(BOOL bNewRequest, BOOL) override { return LoadTicks(0, bNewRequest); }
    void UpdateCursorInfoBox() override;
    void SetIndicator(const CString& name) override;
    void RecalcMainIndicator() override;
    void DeleteSelectedIndicator() override;
    // The tick chart puts main-chart formulas nowhere: only the flag is kept,
    // for the page's menu.
    void SetMainIndicatorOverlay(BOOL bOn) override { m_bSeveralMain = bOn ? 1 : 0; }
    void OnColoursChanged() override;
    void OnFormulasChanged() override;
    // Main-chart formulas go nowhere on the tick chart: it overlays none.
    void GetMainOverlayNames(std::vector<CString>& names) override { names.clear(); }
    void RemoveMainOverlay(const CString&) override {}
    // Also takes a right blank the page changed (its toolbar switch).
    void RecalcLayout() override;
    void ScrollBack() override { PageBack(); }
    void ScrollForward() override { PageForward(); }
    void ZoomIn() override;
    void ZoomOut() override;

    // ---- the tick window ----
    // pass 0 from every caller, 1 only for the load's own retry.
    bool LoadTicks(int pass, BOOL bRequest);
    bool SetAnchor(int anchor, int exclude, int direction);
    void PageBack();
    void PageForward();
    void SetRightBlank(int blank);
    int GetPlotTickCapacity() const;
    int RequestedTickCount() const;
    void ComputePaneRange(int pane);
    int GetPaneDigits(int pane) const;
    static double RoundValueToDigits(double value, int digits, int direction);
    bool HasTicks() const { return m_bData && m_nShown > 0; }
    bool HasChartData() const override { return HasTicks(); }
    bool IsFollowing() const { return m_nAnchor == -1; }
    int FirstShown() const { return m_ticks.nWindowStart; }
    int LastShown() const { return m_ticks.nWindowStart + m_nShown - 1; }
    bool IsShown(int i) const { return HasTicks() && i >= FirstShown() && i <= LastShown(); }
    // A record the last load brought (the window and the older ticks before
    // it), else null: never a place of the buffer that holds no tick.
    const tagTick* LoadedTick(int i) const;
    const tagTick& ShownTick(int i) const { return m_ticks.buffer[size_t(i)]; }
    int SequenceOf(int i) const { return ShownTick(i).field5; }
    int MarketKind() const { return m_ticks.cls[2]; }

    // ---- coordinates ----
    int GetLeftAxisWidth() const;
    int GetPlotRight() const;
    int GetAxisTextLeft() const;
    int GetAxisTextRight() const;
    double IndexToX(int index) const { return (index - FirstShown()) * m_dTickStep + GetLeftAxisWidth(); }
    int XToIndex(double x) const;
    int ColumnArea(int x) const override;
    bool HitTestIndicatorLine(const tagChartIndicator& ind, int pane, int x, int y) const;
    void SelectIndicatorAt(int x, int y) override;
    void GetPricePointsInRange(int x1, int x2, int kind, std::vector<CPoint>& out) const;
    // The tick the titles and the info box show: the cross-hair's, else the last.
    int ValueIndex() const;

    // ---- layout blob ----
    using CIntradayPaneChart::CalcLayoutBlobSize;
    int CalcLayoutBlobSize(BOOL bWithDrawings) override;

    tagTickColours Colours() const;
    // Layer 2 holds the sub-panes' titles, and what follows the mouse while
    // it is over the plot or drags a band.
    BOOL GetTopLayerInk(int nLayer, std::vector<CRect>& rects) override;

    // ---- state (read by the page and the tests) ----
    tagTickSeries m_ticks;
    int m_nShown = -1;
    int m_nAnchor = -1;
    int m_bExclude = 0;
    int m_nDirection = 0;
    int m_nSavedAnchor = -1, m_nSavedExclude = 0;
    double m_dTickStep = 1.0;
    int m_nBlank = kInitialRightBlank;
    float m_fReference = 0;
    float m_fHigh = 0, m_fLow = 0, m_fMaxVolume = 0;
    BOOL m_bLButtonDown = FALSE;
    BOOL m_bStripDrag = FALSE;
    int m_nDragStartX = 0, m_nDragDirection = 0, m_nDragSequence = 0;
    BOOL m_bRubberBand = FALSE;
    CPoint m_ptBandStart, m_ptBandEnd;
    int m_nPriceTextWidth = 0;
    BOOL m_bReloadPending = FALSE;
    BYTE m_bIndicatorsComputed = 0;
    int m_nLoads = 0; // store fetches made (tests and the benchmark read it)
    // The price labels of the quote the last paint drew: last price first,
    // then the buying and selling prices (none of them covers another).
    std::vector<CRect> m_quoteLabels;

private:
    // Nothing is applied when a record cannot be trusted.
    bool TakeLayoutBlob(const uint8_t* pData, size_t nSize, CString& why) override;
    void WriteBlob(uint8_t* p, bool withDrawings) override;
    void SetDefaults() override;
    // The tick chart's layout holds no indicators of its own.
    void ForgetStoredLayoutContent() override {}
    void ResetOwnLayoutSwitches() override { m_dTickStep = 1.0; }
    void MoveKeyCrossHair(bool left) override;
    void FitPane(int pane) override;
    bool ComputeIndicator(tagChartIndicator& ind);
    // The sub-pane indicators compile their formulas again at their next
    // computation (each also checks its formula and parameters as it goes).
    void ForgetCompiledFormulas();
    void BuildPaneTitleHotSpots(int pane, bool keepFlags);
    // The tick each pane's title hot spots were measured at (-2 none yet):
    // a title painted at another tick measures them again first, so that
    // the texts the cross-hair changes never run into each other.
    int m_nTitleSpotIndex[kChartPaneCount] = {-2, -2, -2, -2, -2};
    void RecomputeSubPane(int pane, bool keepFlags) override;
    void AfterMove(bool loaded);
    void MeasurePriceText();
    tagIndicatorPaintArgs PaintArgs(int pane) const;
    void StripDragTo(int x);

    // ---- painting ----
    // A minute the time strip marks: its line and its label.
    struct tagTimeMark
    {
        int x = 0;
        CString text;
    };
    void CollectTimeMarks(CDC* dc, std::vector<tagTimeMark>& out);
    // True when the minute lines went in with the ground.
    bool DrawBackground(CDC* dc, const tagTickColours& c, bool canvasIsClip, const std::vector<tagTimeMark>& marks);
    void DrawTimeStrip(CDC* dc, const tagTickColours& c, const std::vector<tagTimeMark>& marks, bool linesDrawn);
    void DrawTitle(CDC* dc, const tagTickColours& c);
    void DrawPaneGrid(CDC* dc, int pane, const tagTickColours& c);
    // An axis label in its box, as DrawText draws it with that format.
    void DrawAxisLabel(CDC* dc, const CString& text, CRect rc, UINT format, COLORREF background);
    void DrawGridLine(CDC* dc, int y, COLORREF colour);
    void DrawLastPriceLine(CDC* dc, const tagTickColours& c);
    void DrawPriceLine(CDC* dc, const tagTickColours& c);
    void DrawAskBidBoxes(CDC* dc, const tagTickColours& c);
    void DrawIndicatorLines(CDC* dc, int pane, const tagTickColours& c);
    void DrawSelectionMarks(CDC* dc, const tagTickColours& c);
    void DrawRubberBand(CDC* dc, const tagTickColours& c);
    void DrawPaneTitles(CDC* dc, int pane, const tagTickColours& c);
    void DrawCursorLabels(CDC* dc, const tagTickColours& c);
    void DrawCrossHair(CDC* dc, const tagTickColours& c);
    void DrawInfoBox(CDC* dc, const tagTickColours& c);
    CRect QuoteBoxRect(int y, int w, int h, int pane) const;
    // Where the last price's label stands (empty when none is drawn).
    CRect LastPriceLabelRect(CDC* dc, CString& text);
    CRect ValueBoxRect(CDC* dc, CString& text) const;
    CRect TimeBoxRect(CDC* dc, CString& text) const;
    void CollectPaneTitleRects(int pane, std::vector<CRect>& out) const;
    void CollectCursorLabelRects(std::vector<CRect>& out);
    void CollectCrossHairRects(std::vector<CRect>& out) const;
    void CollectRubberBandRects(std::vector<CRect>& out) const;

    int m_nRightBlankSeen = kInitialRightBlank; // the page's right blank last taken
    // The layer-0 pixels while the ticks stand closer than a few pixels: the
    // lines are written as columns, far cheaper than the toolkit's lines.
    tagColumnCanvas m_canvas;
    // The layer-0 pixels within the area being repainted, for what is written
    // straight into them at any tick step (the grid's dots).
    tagColumnCanvas m_clip;
    tagCanvasArea m_clipArea; // that area when it is several rectangles
    // With the canvas, the column of every shown tick ([FirstShown(),
    // LastShown()]), worked out once a paint for the price line and every
    // indicator line.
    std::vector<int> m_slotX;
};
