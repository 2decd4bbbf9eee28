// The strip of indicator tabs under the charts of the chart page: two group
// tabs, the formulas of the chosen group that the current chart may show
// (those on the chart marked), a ">>" tab for the ones that do not fit and a
// trailing settings tab. One click puts an indicator on the chart.
//
// The charts and the chart page sit above the widgets; they reach the bar
// through the two interfaces below.
#pragma once

#include "widgets/VirtualScreen.h"

#include <vector>

// A formula of the formula list as the bar sees it.
struct tagZhiBiaoFormula
{
    CString strName;
    int32_t nMainChart = 0; // draws on the main pane
    int32_t nGroup1 = 0; // offered in the first group
    int32_t nGroup2 = 0; // offered in the second group
    int32_t nChartMark = 0;
};

// One of the three charts of the page (K-line, time-sharing, tick).
class IZhiBiaoChart
{
public:
    virtual ~IZhiBiaoChart() = default;
    // Formulas overlaid on the main pane (none on the tick chart).
    virtual void GetMainOverlayNames(std::vector<CString>& names) = 0;
    virtual CString GetSelectedIndicatorName() = 0;
    virtual void RemoveMainOverlay(const CString& name) = 0;
    virtual void SetIndicator(const CString& name) = 0;
    virtual int GetVisiblePaneCount() = 0;
    virtual void InvalidateChart() = 0;
};

// The K-line chart also keeps which group of the bar is chosen.
class IZhiBiaoGroupChart : public IZhiBiaoChart
{
public:
    // The second-group flag; true when it changed.
    virtual bool SetSecondGroup(BOOL bSecond) = 0;
};

// The chart page view that owns the bar.
class IZhiBiaoSwitchOwner
{
public:
    virtual ~IZhiBiaoSwitchOwner() = default;
    virtual int GetChartMode() = 0; // 0 K-line, 1 time-sharing, 2 tick
    virtual int GetViewNumber() = 0;
    virtual void GetFormulas(std::vector<tagZhiBiaoFormula>& out) = 0;
    virtual bool IsUsableOnFenShi(const CString& name) = 0;
    virtual bool IsUsableOnTick(const CString& name) = 0;
    // The indicator settings dialog, modal; true when it ended with OK.
    virtual bool RunSettingsDialog(bool bSecondGroup) = 0;
    // Tells every other chart view that the formulas changed.
    virtual void NotifyFormulasChanged() = 0;
    // The menu of the tabs that do not fit, at a screen point; the chosen
    // item id, 0 for none.
    struct tagMenuItem
    {
        UINT nId;
        CString strText;
        bool bChecked;
    };
    virtual UINT TrackOverflowMenu(const std::vector<tagMenuItem>& items, CPoint ptScreen) = 0;
};

struct tagIndicatorTab
{
    CString strName;
    int32_t nMainChart = 0;
    int32_t nSelected = 0;
};

class CZhiBiaoSwitchWnd : public CVirtualWnd
{
public:
    CZhiBiaoSwitchWnd();

    void OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight) override;
    void OnSize(int nWidth, int nHeight) override;
    void OnDraw(int nLayer, CDC* pDC) override;
    void OnLButtonDown(CPoint pt) override;
    void RebuildTabs();

    // Layout of the current tabs for the bar's width.
    int GetSlotCount() const;
    int GetShownTabCount() const;
    bool HasOverflow() const;
    CRect GetTabRect(int i) const;
    CRect GetOverflowRect() const;
    CRect GetSettingsRect() const;

    IZhiBiaoSwitchOwner* m_pOwner = nullptr;
    IZhiBiaoGroupChart* m_pKLine = nullptr;
    IZhiBiaoChart* m_pFenShi = nullptr;
    IZhiBiaoChart* m_pTick = nullptr;
    std::vector<tagIndicatorTab> m_tabs;
    int m_nTabAreaStart = 138;
    BOOL m_bFirstGroup = TRUE;
    CRect m_rcSettings;
    CRect m_rcOverflow;
    CFont m_font;

private:
    IZhiBiaoChart* ChartOfMode(int mode) const;
    void ClickTab(int index, int mode);
};
