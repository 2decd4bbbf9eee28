// What the drawing tools' adapters of the two intraday charts (time-sharing
// and tick) share: the chart's widget, host, value scale, digits, colours,
// page, drawing files and tool slot answer alike through the charts' common
// base; each chart's own adapter adds its positions. And the pane manager
// both charts hold: the shared manager on such an adapter, behind the
// charts' IIntradayDrawLineMgr.
#pragma once

#include "drawtools/DrawLineMgr.h"
#include "intraday/IntradayDrawLineMgr.h"

class CIntradayPaneChart;

class CIntradayDrawChart : public IDrawChart
{
public:
    // nKind: 1 time-sharing, 2 tick; folderName: the folder of the user's
    // drawing files of that chart.
    CIntradayDrawChart(CIntradayPaneChart& chart, int nKind, const char16_t* folderName)
        : m_base(chart), m_nKind(nKind), m_folderName(folderName)
    {
    }
    int GetChartKind() const override { return m_nKind; }
    CVirtualWnd* GetWidget() override;
    CVirtualScreen* GetScreen() override;
    float PriceAtY(int y, int nPane) const override;
    int GetPriceDigits() const override;
    COLORREF GetBackgroundColour() const override;
    bool TextXorsBackground() const override { return false; }
    void PostToPage(UINT message, WPARAM wParam, LPARAM lParam) override;
    CString GetDrawingFilePath(int nPane) const override;
    int GetTool() const override;
    void SetTool(int nTool) override;

private:
    CIntradayPaneChart& m_base;
    const int m_nKind;
    const char16_t* m_folderName; // a literal
};

// A pane's drawing manager of an intraday chart: Adapter is that chart's
// adapter, made on the chart before the manager that uses it.
template <class Adapter, class Chart> class CIntradayDrawLineMgr : public IIntradayDrawLineMgr
{
public:
    CIntradayDrawLineMgr(Chart& chart, int nPane) : m_adapter(chart), m_mgr(&m_adapter, nPane) {}
    BOOL OnSetCursor(CPoint) override { return m_mgr.OnSetCursor() ? TRUE : FALSE; }
    BOOL IsTracking() override { return m_mgr.IsBusy() ? TRUE : FALSE; }
    void OnMouseMove(CPoint pt) override { m_mgr.OnMouseMove(pt.x, pt.y); }
    BOOL OnLButtonDown(CPoint pt) override { return m_mgr.OnLButtonDown(pt.x, pt.y) ? TRUE : FALSE; }
    BOOL OnLButtonUp(CPoint pt) override { return m_mgr.OnLButtonUp(pt.x, pt.y) ? TRUE : FALSE; }
    BOOL OnRButtonUp(CPoint pt) override { return m_mgr.OnRButtonUp(pt.x, pt.y) ? TRUE : FALSE; }
    void DeleteSelected() override { m_mgr.DeleteSelected(); }
    void OnKeyDelete() override { m_mgr.OnKeyDelete(); }
    void DeleteAll() override { m_mgr.DeleteAll(); }
    BOOL ShowProperties() override { return m_mgr.ShowProperties() ? TRUE : FALSE; }
    void OnTextInput() override { m_mgr.OnTextInput(); }
    void SetDrawColour(COLORREF colour) override { m_mgr.m_crDraw = colour; }
    void LoadDrawings(DWORD) override { m_mgr.LoadFromXml(); }
    void RecalcPositions() override { m_mgr.RecalcPositions(); }
    void OnDraw(int nLayer, CDC* pDC) override
    {
        if (nLayer == 1) m_mgr.OnDraw(pDC);
        if (nLayer == -1) m_mgr.OnDrawOverlay(pDC);
    }
    std::vector<IKLineDrawingManager::tagObject> GetObjects() override { return m_mgr.GetRecords(); }
    void AddObject(const IKLineDrawingManager::tagObject& object) override { m_mgr.AppendRecord(object); }
    void ClearObjects() override { m_mgr.ClearObjects(); }
    CDrawLineMgr& Manager() { return m_mgr; }

private:
    Adapter m_adapter;
    CDrawLineMgr m_mgr;
};
