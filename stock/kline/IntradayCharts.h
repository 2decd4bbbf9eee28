// The two intraday charts and the full trade-detail list that a chart page
// shows beside its K-line chart. Their own subsystem sits above this library,
// so the page creates them through factories that subsystem registers at
// start-up. A kind nobody registered gets a least chart: it keeps every value
// the page sets and reads (panes, cross-hair, days, lines, indicators,
// layout) and paints an empty plot.
#pragma once

#include "kline/KLineTypes.h"
#include "widgets/VirtualWnd.h"
#include "widgets/ZhiBiaoSwitchWnd.h"
#include "win/CString.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

enum EIntradayKind : int
{
    INTRADAY_FENSHI = 1, // time-sharing chart
    INTRADAY_TICK = 2, // tick chart
};

class IIntradayChart : public CVirtualWnd, public IZhiBiaoChart
{
public:
    ~IIntradayChart() override = default;

    virtual int GetKind() const = 0;
    // Activation loads and repaints; deactivation cancels the data requests.
    virtual void SetActive(BOOL bActive) = 0;
    virtual void SetSymbol(DWORD nCodeId, BOOL bKeepDrawings) = 0;
    // A change of product nId (-1 all); bForce reloads.
    virtual void UpdateData(int nId, BOOL bForce) = 0;
    virtual void SetVisiblePaneCount(int n) = 0;
    // Loads the series of the day and the number of days set; true when data
    // are there. A new request replaces the outstanding one; the exact day
    // asks for the day set itself rather than the days up to it.
    virtual bool LoadData(BOOL bNewRequest, BOOL bExactDay) = 0;
    virtual void UpdateCursorInfoBox() = 0;
    virtual CString GetMainIndicatorName() = 0;
    virtual void RecalcMainIndicator() = 0;
    virtual void DeleteSelectedIndicator() = 0;
    // Several main-pane indicators at once (command 33267): switching it off
    // keeps the first; the change is stored with the layout and repainted.
    virtual void SetMainIndicatorOverlay(BOOL bOn) = 0;
    // The page's commands on drawn objects for the chart's five panes: 727
    // delete the selected object, 728 its properties (the pane holding it),
    // 729 delete all.
    virtual void RunDrawingCommand(UINT nId) = 0;
    // The text tool pressed on a pane: its manager asks for the text.
    virtual void RunDrawingTextInput(int nPane) = 0;
    // The colour of the objects drawn next, on every pane.
    virtual void SetDrawColour(COLORREF colour) = 0;
    virtual void OnConfigChanged() = 0;
    virtual void OnIndicatorsChanged() = 0;
    virtual void ReloadSkin() = 0;
    // The layout blob: its size for a full layout, writing it (a null buffer
    // refreshes the process-wide copy new charts start from) and applying one.
    virtual int CalcLayoutBlobSize() = 0;
    virtual void WriteLayoutBlob(uint8_t* pBuffer) = 0;
    virtual bool ApplyLayoutBlob(const uint8_t* pData, size_t nSize) = 0;
    // The tick chart's steps through its ticks and its horizontal scale.
    // The title strip's step and scale buttons: the tick chart pages through
    // its ticks and changes its tick step; the time-sharing chart steps a
    // day back or forward and shows fewer or more days.
    virtual void ScrollBack() = 0;
    virtual void ScrollForward() = 0;
    virtual void ZoomIn() = 0;
    virtual void ZoomOut() = 0;
    // Relayout after the right blank bar count changed.
    virtual void RecalcLayout() = 0;
    // The sub-pane indicators the user last put on this page's chart.
    virtual void LoadDefaultSubIndicators() = 0;

    // Switches the cross-hair; ending it (Esc, a double click, the menu)
    // takes the tags on the axes away with the lines and the box, though
    // the pointer is still over the plot.
    void SetCrossHair(bool on)
    {
        m_bCrossHair = on ? 1 : 0;
        m_bCursorTagsHidden = !on;
    }

    // The page that hosts the chart (commands, menus, stepping); not owned.
    IKLineChartOwner* m_pOwner = nullptr;
    // Indicators the chart offers without a user formula.
    std::vector<CString> m_defaultIndicators;
    int m_nViewNumber = 1; // the page's number (1 to 4) in the user's settings
    int64_t m_nDayTime = 0; // 0 today
    int m_nDays = 1; // 1 to 6
    int m_bCrossHair = 0;
    // Set when the cross-hair ends with the pointer still: the cursor's
    // value and time tags stay away until the pointer moves again.
    bool m_bCursorTagsHidden = false;
    int m_bBidLine = 1;
    int m_bAskLine = 1;
    int m_bSeveralMain = 0;
    int m_nRightBlank = 0;
    // Whether a series is loaded (the context menu checks its day count).
    bool m_bHasSeries = false;
};

class IFullDetailList : public CVirtualWnd
{
public:
    virtual void SetActive(BOOL bActive) = 0;
    virtual void SetSymbol(DWORD nCodeId) = 0;
    // The store's trades of product nId (-1 all) changed: the page reloads,
    // which brings a page back in time once the trades it asked for came.
    virtual void OnDataUpdate(int nId, BOOL bNewRequest) = 0;
    // Its page buttons in the language of the moment.
    virtual void ReloadTexts() = 0;
};

// The trade strip beside the chart when the page's trade panel is on: the
// price panel, the quote detail panel and the short trade list, stacked.
class IChartTradeStrip : public CVirtualWnd
{
public:
    virtual void SetActive(BOOL bActive) = 0;
    virtual void SetSymbol(DWORD nCodeId) = 0;
    // A change code of the data stores for product nId (-1 all).
    virtual void OnDataUpdate(int nChange, int nId) = 0;
    // The width the page gives the strip.
    virtual int GetStripWidth() const = 0;
};

using FullDetailListFactory = std::function<std::unique_ptr<IFullDetailList>()>;
using ChartTradeStripFactory = std::function<std::unique_ptr<IChartTradeStrip>()>;
void RegisterChartTradeStrip(ChartTradeStripFactory factory);
bool HasChartTradeStrip();
// The registered strip; null when none is registered (the page then keeps
// its trade panel switched off and says so).
std::unique_ptr<IChartTradeStrip> NewChartTradeStrip();
// The full trade-detail list alone; whether it was registered (the start-up check).
void RegisterFullDetailList(FullDetailListFactory list);
bool HasFullDetailList();

using IntradayChartFactory = std::function<std::unique_ptr<IIntradayChart>(int nKind)>;
void RegisterIntradayCharts(IntradayChartFactory charts, FullDetailListFactory list);
// The chart of one kind only; it comes before the factory of every kind.
void RegisterIntradayChart(int nKind, std::function<std::unique_ptr<IIntradayChart>()> chart);
// Whether a chart of that kind was registered on its own (the start-up check).
bool HasIntradayChart(int nKind);
// The registered chart of that kind, else the least one.
std::unique_ptr<IIntradayChart> NewIntradayChart(int nKind);
std::unique_ptr<IFullDetailList> NewFullDetailList();
