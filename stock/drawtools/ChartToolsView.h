// The auto-hiding toolbar above the chart area: a strip 3 pixels high (a
// business view of its own) shows, while the mouse is over it, a 24-pixel
// toolbar over the chart's top edge. Its buttons collapse the side panes,
// switch the chart layout, the trade lines, the right-hand blank space and
// the ask and bid lines, open the formula manager and refresh the views;
// it also carries out the price-line and trade-line commands of the
// chart's menu (message 0x465).
#pragma once

#include "shell/BusinessWnd.h"
#include "win/Gdi.h"

constexpr UINT WM_TOOLS_COMMAND = 0x465;

// The five line switches, as stored under [ChartParas] of the user's
// settings ("AskPrice", "BidPrice", "DealLine", "DealAverageLine",
// "ConsignLine").
struct tagLineSwitches
{
    int nAsk = 1, nBid = 1, nDeal = 0, nAverage = 0, nConsign = 0;
};
tagLineSwitches LoadLineSwitches();

class CToolsWnd : public CWnd
{
public:
    CToolsWnd();
    BOOL CreateBar(CWnd* pParent);
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // One tool command (codes 101 to 113); others do nothing.
    void RunCode(int nCode);
    // The button's rectangle in the client area of a bar that wide.
    static CRect ButtonRect(int nCode, int nWidth);
    void ApplySkin();
    // Shown by a move over the strip (screen rectangle): the bar hides once
    // the pointer is on neither, even when it left without moving over it.
    void WatchPointer(const CRect& rcStrip);

    tagLineSwitches m_switches;
    int m_bRightSpace = 1;

private:
    void OnPaint();
    void ApplyDealLineSwitch(int v);
    void ApplyDealAverageLineSwitch(int v);
    void ShowLayoutMenu();
    void Hide();
    COLORREF m_crBack = 0xFAFAFA;
    bool m_bHover = false;
    CRect m_rcStrip;
};

class CToolsView : public CBusinessWnd
{
public:
    int GetViewType() override { return VIEW_KIND_TOOLS; }
    // The strip keeps its kind in a stored page (it has no fields of its own).
    LayoutRecord SaveLayout() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void UpdateTitleButtons() override;
    // Moves the toolbar to a rectangle (screen coordinates) of the strip.
    void PlaceToolsWnd(const CRect& rcScreen);
    CToolsWnd& Bar() { return m_bar; }

private:
    CToolsWnd m_bar;
    bool m_bHover = false;
};

// Registers the tools strip as the main view's view of kind 13.
void RegisterChartToolsView();
// The toolbar of the main view's tools strip (null without one).
CToolsWnd* GetChartToolsWnd();
