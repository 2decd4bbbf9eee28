// The time-sharing chart of one product: the minute prices of the trading day
// (or of the last two to six trading days, or of one past day) as a price
// line with the average-price line over the prior close, up to four
// indicator panes below, the cross-hair with its information box, and its
// own layout blob. A windowless widget of the chart page.
//
// GUI thread only.
#pragma once

#include "intraday/ChartPanes.h"
#include "intraday/IntradayDrawLineMgr.h"
#include "kline/IntradayCharts.h"
#include "marketdata/MarketData.h"
#include "marketdata/UptrendData.h"

#include <list>
#include <memory>
#include <vector>

// One session of the shown day: GMT hours, the close with 24 added when the
// session runs past midnight.
struct tagTradingSpan
{
    int nOpenHour = 0;
    int nOpenMinute = 0;
    int nCloseHour = 0;
    int nCloseMinute = 0;
    int Minutes() const { return (nCloseHour * 60 + nCloseMinute) - (nOpenHour * 60 + nOpenMinute); }
};

// The colours one paint reads from the scheme and the configuration.
struct tagFenShiColours : tagChartColours
{
    COLORREF averageLine, subTitle;
};

class CFenShiWnd : public CIntradayPaneChart
{
public:
    static constexpr int kKind = INTRADAY_FENSHI;
    static constexpr UINT kRefreshTimer = 0;
    static constexpr int kMaxShownDays = 6;

    CFenShiWnd();
    ~CFenShiWnd() override;

    // ---- the widget ----
    void OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight) override;
    void OnSize(int nWidth, int nHeight) override;
    void OnDraw(int nLayer, CDC* pDC) override;
    void OnMouseMove(CPoint pt) override;
    void OnLButtonDblClk(CPoint pt) override;
    void OnLButtonDown(CPoint pt) override;
    void OnLButtonUp(CPoint pt) override { DrawingsLButtonUp(pt); }
    void OnRButtonUp(CPoint pt) override;
    void OnTimer(UINT nIdEvent) override;

    // ---- what the page calls ----
    void SetSymbol(DWORD nCodeId, BOOL bKeepDrawings) override;
    void UpdateData(int nId, BOOL bUnused) override;
    bool LoadData(BOOL bNewRequest, BOOL bExactDay) override;
    void SetDayCount(int n);
    void ShowMoreDays();
    void ShowFewerDays();
    // One day alone: the one before (-1) or after (1) the newest day shown.
    void StepDay(int nDirection);
    void ScrollBack() override { StepDay(-1); }
    void ScrollForward() override { StepDay(1); }
    void ZoomIn() override { ShowFewerDays(); }
    void ZoomOut() override { ShowMoreDays(); }
    void UpdateCursorInfoBox() override;
    void SetIndicator(const CString& name) override;
    void GetMainOverlayNames(std::vector<CString>& names) override;
    void RemoveMainOverlay(const CString& name) override { RemoveMainIndicator(name); }
    void RemoveMainIndicator(const CString& name);
    void SetMainIndicatorOverlay(BOOL bOn) override;
    void DeleteSelectedIndicator() override;
    void RecalcMainIndicator() override;
    void OnColoursChanged() override;
    void OnFormulasChanged() override;

    // ---- layout blob ----
    using CIntradayPaneChart::CalcLayoutBlobSize;
    int CalcLayoutBlobSize(BOOL bWithDrawings) override;

    // ---- series and scales ----
    void LoadTradingSpans();
    void CalcMinuteStep();
    void BuildPointList();
    void CalcPaneRange(int pane);
    int GetPaneDigits(int pane) const;
    COLORREF GetPriceColour(double value, double reference) const;
    bool HasSeries() const { return m_bData && m_pSeries->nDayCount > 0; }
    bool HasChartData() const override { return HasSeries(); }
    int ShownDays() const { return m_pSeries->nDayCount; }
    // The newest shown day is a past day (it has a following trading day).
    bool IsPastDayShown() const;
    // The quote's latest price while today is shown, the last point's while a past day is.
    bool GetLatestPrice(float& price) const;

    // The colours of the current skin and configuration.
    tagFenShiColours Colours() const;

    // ---- coordinates ----
    int XToIndex(double x) const;
    double IndexToX(int slot) const { return slot * m_dMinuteStep + kAxisColumn; }
    int GetAxisTextLeft(BOOL bLeft) const { return bLeft ? 0 : m_nWidth - 65; }
    int ColumnArea(int x) const override;
    tagChartIndicator* HitTestMainTitle(int x, int y);
    bool HitTestIndicatorLines(const tagChartIndicator& ind, int pane, int x, int y) const;
    void GetPricePointsInRange(int x1, int x2, int type, std::vector<CPoint>& out) const;
    void SelectIndicatorAt(int x, int y) override;
    // The slot the titles and the info box show: the cross-hair's, else the last.
    int ValueIndex() const;

    // ---- state (read by the page and the tests) ----
    std::unique_ptr<tagUptrendSeries> m_pSeries;
    int m_nSentRequests = 0; // new requests sent (a refresh sends none)
    std::vector<tagUptrendPoint*> m_points;
    std::list<std::unique_ptr<tagChartIndicator>> m_mainIndicators;
    std::vector<tagTradingSpan> m_spans;
    DWORD m_nSpansCode = 0; // the product and day the spans were read for
    uint32_t m_nSpansDay = 0;
    double m_dMinuteStep = 0;
    BYTE m_bFirstData = 0;

private:
    void ClearSelectionIf(const tagChartIndicator* ind);
    bool ComputeIndicator(tagChartIndicator& ind);
    void RecomputeSubPane(int pane, bool keepFlags) override;
    void BuildPaneHotSpots(int pane, bool keepFlags);
    void RecalcSubIndicatorsOnce();
    tagIndicatorPaintArgs PaintArgs(int pane) const;
    void MoveKeyCrossHair(bool left) override;
    void FitPane(int pane) override;
    bool TakeLayoutBlob(const uint8_t* pData, size_t nSize, CString& why) override;
    void WriteBlob(uint8_t* p, bool withDrawings) override;
    void SetDefaults() override;
    // A stored layout brings its own main-pane indicators.
    void ForgetStoredLayoutContent() override;
    void ResetOwnLayoutSwitches() override;

    // ---- painting ----
    // canvasIsClip: m_canvas covers exactly the area being repainted.
    void PaintBackground(CDC* dc, const tagFenShiColours& c, bool canvasIsClip);
    void PaintTimeAxis(CDC* dc, const tagFenShiColours& c);
    void PaintPriceGrid(CDC* dc, const tagFenShiColours& c);
    void PaintLastPriceLine(CDC* dc, const tagFenShiColours& c);
    void PaintPriceLines(CDC* dc, const tagFenShiColours& c);
    void PaintAskBidLabels(CDC* dc, const tagFenShiColours& c);
    void PaintIndicator(CDC* dc, const tagChartIndicator& ind, int pane, const tagFenShiColours& c);
    void PaintSubPaneGrid(CDC* dc, int pane, const tagFenShiColours& c);
    void PaintSelectionMarks(CDC* dc, const tagFenShiColours& c);
    // Paints a title strip (or, draw false, lays it out only) and says where
    // its texts end (the part of the strip a cursor move repaints); false
    // when nothing of it was painted.
    bool PaintPriceTitle(CDC* dc, const tagFenShiColours& c, int& right, bool draw = true);
    bool PaintSubPaneTitle(CDC* dc, int pane, const tagFenShiColours& c, int& right, bool draw = true);
    int TitleStripRight(int pane);
    // Keeps where a strip's paint (clipped to dc) may have left text.
    void NoteTitleInk(CDC* dc, int pane, int right);
    int m_titleInk[kChartPaneCount] = {}; // per strip: the right edge of what its paints left
    void PaintCursorLabels(CDC* dc, const tagFenShiColours& c);
    void PaintCrossHair(CDC* dc, const tagFenShiColours& c);
    void PaintInfoBox(CDC* dc, const tagFenShiColours& c);
    CString PriceTitleDayText() const;
    CRect ValueLabelRect(CDC* dc) const;
    CRect TimeLabelRect(CDC* dc) const;
    CString TimeLabelText(int slot) const;
    // drawn: the title strips as last painted, else as laid out now.
    void CollectCursorRects(std::vector<CRect>& out, bool drawn);

    // The slots whose pixels meet the area being repainted.
    void SlotsInClip(CDC* dc, int& first, int& last) const;
    // The rows of the latest-price, ask and bid lines with their labels.
    void CollectQuoteLineRects(std::vector<CRect>& out);
    // The title strips, to where their paints left text (drawn) or to where
    // their texts end now.
    void CollectTitleStripRects(std::vector<CRect>& out, bool drawn);
    int m_nPaintFirst = 0, m_nPaintLast = 0; // SlotsInClip of the layer-0 paint under way
    tagColumnCanvas m_canvas; // the layer-0 pixels while the slots are denser than the pixels
    std::vector<int> m_slotX; // with the canvas: the column of every slot
    double m_dSlotXStep = 0; // the minute step m_slotX was worked out for
    // The price, average, volume and indicator lines as reduced for the
    // canvas, kept until a series is computed afresh.
    CColumnPointCache m_pointCache;
    // The kept reduction of the points' values (part: which of them).
    template <class Value>
    const std::vector<POINT>& ReducedPoints(int part, int from, int to, const tagPaneYMap& map, Value value,
                                            bool sticks);

    CString m_strDayText; // laid out by the last price-title paint

    // A title text of the given width at rc (left aligned, centred in its
    // height) in the DC's colour and the titles' font. mayBePlain: nothing of
    // the title's own (a hover fill) lies under it.
    void DrawTitleText(CDC* dc, const CString& text, int width, const CRect& rc, bool mayBePlain, COLORREF background);
    // Every pixel of the top layer within rc (chart coordinates) has that colour.
    bool LayerPlainAt(const CRect& rc, COLORREF colour) const;
};
