// The windowless K-line (candlestick) chart of a chart page: the bars of one
// product in one period in a main pane with up to four indicator sub-panes
// below it, and every piece of its view state (the visible window over the
// loaded bars, bar width, scales, indicators, an overlaid product, the
// cross-hair, the selection). The painters only read this state.
//
// GUI thread only.
#pragma once

#include "kline/KLineTypes.h"
#include "marketdata/MarketData.h"
#include "widgets/ZhiBiaoSwitchWnd.h"

#include <list>
#include <string>
#include <unordered_map>
#include <memory>
#include <utility>
#include <vector>

class CGifPlayer;
class CImageObj;

// The shared title images (0 check box, 1 close, 2 frame) of a skin; null
// while not loaded.
CImageObj* GetKLineTitleImage(bool white, int which);

class CKLineWnd : public CVirtualWnd, public CVirtualSplitterWndEventHandler, public IZhiBiaoGroupChart
{
public:
    static constexpr int kPaneCount = 5;
    static constexpr int kMinPaneHeight = 34;
    static constexpr int kStripHeight = 15;
    static constexpr int kAxisWidth = 61;
    static constexpr int kMaxBarWidth = 65;
    static constexpr UINT kTimerRefresh = 0;
    static constexpr UINT kTimerLoading = 1;

    CKLineWnd();
    ~CKLineWnd() override;

    // ---- the widget ----
    void OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight) override;
    void OnDestroy() override;
    void OnSize(int nWidth, int nHeight) override;
    void OnDraw(int nLayer, CDC* pDC) override;
    BOOL OnSetCursor(CPoint pt) override;
    void OnMouseEnter() override;
    void OnMouseLeave() override;
    void OnMouseMove(CPoint pt) override;
    void OnMouseWheel(short zDelta) override;
    void OnLButtonDblClk(CPoint pt) override;
    void OnLButtonDown(CPoint pt) override;
    void OnLButtonUp(CPoint pt) override;
    void OnRButtonDown(CPoint pt) override;
    void OnRButtonUp(CPoint pt) override;
    void OnKeyDown(UINT nChar) override;
    void OnTimer(UINT nIdEvent) override;
    void OnSplitterMoved(UINT nId) override;

    // ---- symbol and period ----
    void SetSymbol(DWORD codeId, BOOL bKeepDrawings);
    void SetPeriod(int period, BOOL bTakeCustom);
    int GetPeriod() const { return m_nPeriod; }
    void SetActive(BOOL bActive);

    // ---- display settings ----
    void SetKlineType(int type);
    void SetCoordinateType(int type);
    void SetCoordinateReverse(BOOL flag);
    void SetSubCoordinateReverse(BOOL flag);
    void SetIndicatorOverlay(BOOL flag);

    // ---- panes ----
    int GetVisiblePaneCount() override;
    void SetVisiblePaneCount(int n);
    void SetPaneVisible(int index, BOOL bVisible);
    void RecalcLayout();
    void SetSplitterLimits();

    // ---- indicators ----
    void SetIndicator(const CString& name) override;
    void GetMainOverlayNames(std::vector<CString>& names) override { names = GetMainIndicatorNames(); }
    void RemoveMainOverlay(const CString& name) override { RemoveMainIndicator(name); }
    std::vector<CString> GetMainIndicatorNames() const;
    void RemoveMainIndicator(const CString& name);
    CString GetCurrentSubIndicatorName() const;
    CString GetSelectedIndicatorName() override;
    void DeleteSelectedIndicator();
    void SaveMainIndicators();
    void LoadMainIndicatorsFromPrefs();
    void LoadSubIndicatorsFromPrefs();
    // Stores the indicator of every visible sub-pane as the person's choice
    // for that pane, so that a restart brings the same ones back.
    void SaveSubIndicators();

    // ---- overlay ----
    void AddOverlay(DWORD codeId);
    void RemoveSelectedOverlay();

    void InvalidateChart() override;
    bool SetSecondGroup(BOOL bSecond) override
    {
        const BOOL v = bSecond ? TRUE : FALSE;
        if (v == m_bSecondGroup) return false;
        m_bSecondGroup = v;
        return true;
    }
    // The switch bar shows its second group of formulas.
    BOOL m_bSecondGroup = FALSE;

    // ---- coordinates and scales ----
    int GetLeftAxisWidth() const;
    int GetPlotRight() const;
    int GetAxisLeft() const;
    int GetAxisRight() const;
    int GetBarPitch() const { return m_nBarWidth + m_nBarGap; }
    int GetBarSlotCount() const;
    int GetPaneTop(int pane) const;
    int GetPaneBottom(int pane) const;
    int GetPanePlotTop(int pane) const;
    int GetPanePlotBottom(int pane) const; // exclusive
    int GetPanePlotHeight(int pane) const;
    int IndexToX(int index) const;
    int XToIndex(int x) const;
    double PriceToScale(float value, BOOL bRaw, int overlay) const;
    double ScaleToY(float scaled, int pane) const;
    float ScaleToPrice(double y, int pane) const;
    float YToPrice(double y, int pane) const;
    // Region 0 price axis, 1 title, 2 margin, 3 plot.
    BOOL HitTestRegion(int x, int y, int& pane, int& region) const;
    int GetIndicatorDigits(int pane, BOOL bAxis) const;
    int CompareBarTimes(uint32_t a, uint32_t b) const;
    COLORREF GetChangeColour(double value, double reference) const;
    void DrawBackgroundHLine(int layer, int xFrom, int xTo, int y, COLORREF color, int style);
    void ComputePaneRange(int pane);
    bool IsPaneReversed(int pane) const;

    // ---- data ----
    int Refresh(int mode, BOOL bNewRequest, BOOL bNewOverlayRequests, BOOL bKeepNewest);
    int RefreshOverlay(DWORD codeId, BOOL bNewRequest);
    int SetRequestAnchor(uint32_t anchorTime, int excludeAnchor, int forward);
    void ClearRequestAnchor();
    void UpdateData(int nId, BOOL bActive);
    void RecalcIndicators();
    void RecalcSelectedIndicator();
    void OnConfigChanged();
    // The skin changed: splitters and info box take its colours; no new data.
    void OnSkinChanged();
    void OnIndicatorsChanged();
    void AssignDefaultLineColours(tagChartIndicator& ind);
    void LoadReferenceLines();
    void PrepareLink();
    // Computes one indicator over the loaded bars (lines cleared on failure).
    bool ComputeIndicator(tagChartIndicator& ind);

    // ---- layout blob ----
    int GetLayoutBlobSize(BOOL bFuller) const;
    // With a buffer (GetLayoutBlobSize(TRUE) bytes) the fuller blob goes
    // there; without one the process-wide buffer is replaced.
    void WriteLayoutBlob(uint8_t* buffer);
    // False when a record was damaged (those before it stay applied).
    bool ReadLayoutBlob(const uint8_t* blob, size_t length);
    void ApplyLayoutBlob(const uint8_t* blob, size_t length);
    void ApplyLayout(const uint8_t* blob, size_t length);
    static std::vector<uint8_t> GetLastLayoutBlob();
    static void ClearLastLayoutBlob();

    // ---- interaction ----
    void ZoomIn();
    void ZoomOut();
    void PageBack();
    void PageForward();
    void ScrollHalfPageBack();
    void ScrollHalfPageForward();
    void SetRightBlankBars(int n);
    uint32_t GetCrossHairDayTime() const;
    void BuildInfoBox();
    // Switches the cross-hair; ending it (Esc, a double click, the menu)
    // takes the tags on the axes away with the lines and the box, though
    // the pointer is still over the plot.
    void SetCrossHair(bool on);
    void SelectAt(int x, int y);
    void InvalidateCrossHair();
    void CollectCrossHairParts(std::vector<CRect>& titles, std::vector<CRect>& marks, std::vector<CRect>& box);
    // Title name boxes measured in the title font.
    CRect GetMainTitleNameBox(size_t indicator) const;
    CRect GetSubTitleNameBox(int pane) const;
    CRect GetOverlayNameBox(size_t overlay) const;
    bool HitIndicatorLine(const tagChartIndicator& ind, int pane, int x, int y) const;
    CString GetIndicatorTitleName(const CString& formula) const;

    // ---- painting: layer 0 the data (background, bars, curves), layer 1
    // labels of the data, layer 2 what follows the mouse or the quote, -1
    // straight on the window after the layers are composed ----
    void DrawBackground(CDC* pDC);
    void DrawTimeAxis(CDC* pDC);
    void DrawPriceAxis(CDC* pDC, int pane);
    void DrawMainPane(CDC* pDC);
    void DrawReferenceLines(CDC* pDC);
    void DrawLoadingAnimation(CDC* pDC);
    // The cursor of the time strip and the title images of both skins, once
    // per process.
    static void LoadSharedResources();
    // Removes every entry of the widget from the list of live charts.
    static void RemoveFromLiveList(CKLineWnd* widget);
    void ApplySplitterSkin();
    void SetSwitchBarState(int state);
    void ReloadDealLines();
    // Grid values of a pane's price axis in the pane's scale, cut to the
    // axis digits; a main-pane value below the minimum is left out.
    std::vector<double> GetPriceAxisValues(int pane) const;
    CString FormatPriceAxisLabel(int pane, double value) const;
    // The labels of a pane's axis: a level whose label would run into one
    // taken before it (a low pane crowds them) gets none, its grid line only.
    struct tagAxisLabel
    {
        double value = 0;
        int y = 0; // the level's row
        int top = 0, bottom = 0; // the label's rows
        CString text;
    };
    std::vector<tagAxisLabel> GetPriceAxisLabels(int pane) const;
    // Time-strip labels: (x of the bar centre, text, long tick); a short
    // tick (a new week of a daily chart) has an empty text.
    struct tagTimeMark
    {
        int x = 0;
        CString text;
        bool bLong = true;
        bool bLabel = true; // text and vertical grid lines fit
    };
    std::vector<tagTimeMark> GetTimeAxisMarks(CString& firstLabel) const;
    mutable std::vector<int64_t> m_timeMarksKey;
    mutable std::vector<tagTimeMark> m_timeMarks;
    mutable CString m_timeFirstLabel;

    // bars
    void DrawBars(CDC* pDC, const tagKLineBarSet& set, int series);
    void DrawBarMarkers(CDC* pDC);
    void DrawHighLowLabels(CDC* pDC);
    void CollectHighLowLabelRects(std::vector<CRect>& list);
    void DrawOverlaySelectionMarks(CDC* pDC);
    void GetBarPointsInRange(int x1, int x2, int kind, std::vector<CPoint>& list) const;
    int BarY(float value, int series) const;
    // Row of a main-series price in the main pane.
    int PriceY(float price) const;
    CString CrossHairDateText(int index) const;

    // indicator curves
    void DrawIndicator(CDC* pDC, tagChartIndicator* ind, int pane, int position);
    void DrawIndicatorSelectionMarks(CDC* pDC);
    // The k-th curve-type line (from 0) of an indicator is shown.
    bool IsCurveLineShown(const std::vector<tagPaneTitleItem>* items, int k) const;
    static bool IsCurveTypeLine(const tagIndicatorLine& line);

    // pane titles
    void DrawMainTitle(CDC* pDC);
    void DrawSubPaneTitle(CDC* pDC, tagChartIndicator* ind, int pane);
    void LayoutMainTitleItems(BOOL bKeepFlags);
    void LayoutSubPaneTitleItems(tagChartIndicator* ind, int pane, BOOL bKeepFlags);
    void CollectMainTitleRects(std::vector<CRect>& list);
    void CollectSubPaneTitleRects(std::vector<CRect>& list, tagChartIndicator* ind, int pane);
    // Where the titles show line values (they follow the cross-hair).
    void CollectTitleValueRects(std::vector<CRect>& list);
    // The bar whose values the titles show.
    int GetTitleValueIndex() const;
    CString GetLineValueText(const tagChartIndicator& ind, const tagIndicatorLine& line, int index) const;

    // quote lines and price labels
    void DrawQuoteLines(CDC* pDC);
    void DrawLastPriceLabel(CDC* pDC);
    void DrawBidAskLabels(CDC* pDC);
    void CollectQuoteLabelRects(std::vector<CRect>& list);

    // cross-hair, information box, rubber band
    void DrawCrossHairLabels(CDC* pDC);
    void DrawCrossHairLines(CDC* pDC);
    void DrawInfoBox(CDC* pDC);
    void PaintInfoBox(CDC* pDC);
    void DrawRubberBand(CDC* pDC);
    CPoint GetInfoBoxOrigin();
    int InfoBoxWidth() const;
    // How the box's lines stand: one a row while they fit above the
    // widget's bottom; else the date on a row of its own and each label
    // beside its value, in as many columns of such pairs as the rows need.
    struct tagInfoBoxGrid
    {
        int nRowHeight = 0;
        bool bPairs = false;
        int nColumns = 1;
        int nPairRows = 0; // rows of pairs in a column, under the date
        int nWidth = 0;
        int nHeight = 0; // ends at the widget's bottom at the latest
    };
    tagInfoBoxGrid InfoBoxGrid() const;
    // The cell of line i in a box at the origin.
    CRect InfoBoxCell(const tagInfoBoxGrid& g, CPoint origin, size_t i) const;
    void CollectCrossHairLabelRects(std::vector<CRect>& list);
    void CollectCrossHairLineRects(std::vector<CRect>& list);
    void CollectInfoBoxRect(std::vector<CRect>& list);
    void CollectRubberBandRects(std::vector<CRect>& list);
    // The rectangles the layer-1 and layer-2 painters of the data cover now
    // (labels, titles, quote marks, cross-hair, information box).
    void CollectDataLabelRects(std::vector<CRect>& layer1, std::vector<CRect>& layer2);

    // ---- helpers for the painters and the tests ----
    bool HasBars() const { return m_bData && m_bars.nWindowCount > 0; }
    const tagKLineBar* VisibleBar(int position) const;
    tagKLinePane& Pane(int i) { return m_panes[i]; }
    const tagKLinePane& Pane(int i) const { return m_panes[i]; }
    static const std::vector<CKLineWnd*>& GetLiveCharts();

    // ---- hosting ----
    IKLineChartSource* m_pSource = nullptr; // the stores unless a test sets its own
    IKLineChartOwner* m_pOwner = nullptr;
    IKLineDealLines* m_pDealLines = nullptr;
    IKLineDrawingManager* m_pDrawMgr[kPaneCount] = {};
    int m_nViewNumber = 1; // 1 to 4: the view's preference sections

    // ---- symbol ----
    BOOL m_bData = FALSE;
    BOOL m_bActive = FALSE;
    DWORD m_nId = 0;
    int m_nDigits = 0;
    int m_nPeriod = KP_DAY;
    int m_nCustomMinutes = 0;
    int m_nCustomHours = 0;
    int m_nCustomDays = 0;
    tagQuote m_quote;

    // ---- bars ----
    tagKLineBarSet m_bars;
    tagKLineRequestIds m_ids;
    int m_nApproximate = 0;
    uint32_t m_nAnchorTime = 0;
    int m_nExcludeAnchor = 0;
    int m_nForward = 0;
    int m_nSavedApproximate = 0;
    uint32_t m_nSavedAnchorTime = 0;
    int m_nSavedExcludeAnchor = 0;
    int m_nRightBlank = 20;

    // ---- view ----
    int m_nBarWidth = 5;
    int m_nBarGap = 2;
    int KlineType = 0;
    int CoordinateType = 0;
    int CoordinateReverse = 0;
    int FuTuCoordinateReverse = 0;
    int ZhiBiaoOverlay = 0;
    int m_bBidLine = 1;
    int m_bAskLine = 1;
    int m_bAverageLine = 1;
    int m_bPendingLines = 1;
    int m_nInfoBoxSide = 1;
    int m_bLink = 0;
    int m_bLinkPending = 0;
    // The price axis on the right (the configuration always sets it) and
    // the labels on the axis side.
    bool m_bAxisRight = true;
    bool m_bAxisLabelsOnSide = true;

    // ---- panes and indicators ----
    tagKLinePane m_panes[kPaneCount];
    int m_nVisiblePaneCount = 0;
    int m_nStripTop = 0;
    std::vector<std::unique_ptr<tagChartIndicator>> m_subIndicators; // panes 1 to 4
    std::vector<std::unique_ptr<tagChartIndicator>> m_mainIndicators;
    std::vector<std::vector<tagPaneTitleItem>> m_mainTitleItems;
    int m_nCurrentSubPane = -1;
    int m_nSelectedPane = -1;
    tagChartIndicator* m_pSelectedIndicator = nullptr;
    tagOverlaySeries* m_pSelectedOverlay = nullptr;
    std::vector<std::unique_ptr<tagOverlaySeries>> m_overlays;

    // ---- other ----
    std::vector<float> m_referencePrices;
    int m_bCrossHair = 0;
    // Set when the cross-hair ends with the pointer still: the cursor's
    // value and date tags stay away until the pointer moves again.
    bool m_bCursorTagsHidden = false;
    int m_nCursorX = -1;
    int m_nCursorY = -1;
    double m_dCursorY = -1;
    double m_dCrossPrice = -1.0;
    BOOL m_bMouseInside = FALSE;
    BOOL m_bLButtonDown = FALSE;
    BOOL m_bStripDrag = FALSE;
    int m_nDragLastX = 0;
    int m_nDragLastDir = 0;
    int64_t m_nDragLastFirstTime = -1;
    BOOL m_bRubberBand = FALSE;
    CPoint m_ptBandStart;
    CPoint m_ptBandNow;
    std::vector<std::pair<CString, COLORREF>> m_infoLines;
    mutable int m_nInfoBoxWidth = -1; // the box's width for those lines (-1: not measured yet)
    mutable int m_nInfoBoxDateWidth = 0;   // the width of its first line (the date)
    mutable int m_nInfoBoxPairWidth = 0;   // the width of a column of label and value pairs
    mutable int m_nInfoBoxLabelColumn = 0; // the labels' part of that column
    std::unique_ptr<CGifPlayer> m_pLoading;
    BOOL m_bSizeChanged = FALSE;
    BOOL m_bFirstComputationDone = FALSE;
    int m_nAxisLabelWidth = 0;
    CFont m_font;
    // The switch bar's state flag (only compared).
    int m_nSwitchBarState = 0;
    // Tower-bar state of each painted series ([0] the main series, [1 + k]
    // overlay k), saved before the second-last visible bar for a partial
    // repaint.
    struct tagTowerState
    {
        double A = 0, B = 0, C = 0;
        int s = 0, F = 0;
        bool bSaved = false;
    };
    std::vector<tagTowerState> m_towerStates;
    // The DC of the paint in progress (null outside OnDraw).
    CDC* m_pPaintDC = nullptr;

    // The multiple of a custom period (minutes, hours or days), 0 otherwise.
    int CustomMultiple() const;

private:
    IKLineChartSource* Source() const;
    void SaveLayout() { WriteLayoutBlob(nullptr); }
    void ApplyDefaultLayout();
    // The sub-pane indicator a chart starts with: MACD, else the first
    // common sub-chart formula; empty when the library has neither.
    CString DefaultSubIndicatorName();
    void ShowSplitters();
    void SetFirstVisibleSubPane();
    void ClearSelectionIf(const tagChartIndicator* ind);
    void RemoveMainIndicatorAt(size_t i);
    void AfterIndicatorChange(int pane);
    // Lays out the title items of every pane (keeping the hovered and
    // toggled flags where the items still match).
    void RebuildTitleItems(BOOL bKeepFlags);
    void MeasureAxisLabelWidth();
    void StopLoading();
    void PlayLoading();
    CRect LoadingRect() const;
    void RedrawDrawingManagers(int fromPane);
    void InvalidateRectOnLayer(int layer, const CRect& rc);
    void InvalidateRectsOnLayer(int layer, const std::vector<CRect>& rects);
    void KeyLeftRight(UINT nChar);
    double BaseOpenFor(int overlay) const;
    int OverlayIndex(const tagOverlaySeries* o) const;
    CSize TitleTextSize(const CString& text) const;
    // The configuration's fonts 0 (titles) and 1 (axis and labels), kept
    // while the configuration's record of them is unchanged so that their
    // text layouts stay cached between paints.
    CFont* ConfigFont(int index) const;
    mutable CFont m_configFonts[2];
    mutable LOGFONTW m_configFontRecords[2] = {};
    // Text sizes in the fonts 0 and 1 of the configuration and (2) the
    // widget's own font: the painters measure the same texts at every paint.
    CSize TextSize(int font, const CString& text) const;
    mutable std::unordered_map<std::u16string, CSize> m_textSizes[3];
    void SyncAxisSettings();
    void CrossHairLabelRects(CDC* pDC, CRect& value, CRect& date, bool& hasValue, bool& hasDate);
    CString CrossHairValueText(int pane) const;
    bool CrossHairState(int& pane, bool& overBar) const;
    void LastPriceLabelRect(CDC* pDC, CRect& rc, CString& text) const;
    bool BidAskLabelRect(CDC* pDC, bool ask, CRect& rc, CString& text) const;
    bool HighLowLabelRects(CDC* pDC, CRect& high, CRect& low, CString& highText, CString& lowText) const;
};
