// The drawing manager of a time-sharing pane: the shared manager on the
// time-sharing chart's geometry (the day's minute points, the pane's price
// range), behind the chart's CFenShiDrawLineMgr.
#pragma once

#include "drawtools/DrawLineMgr.h"
#include "intraday/FenShiDrawLineMgr.h"

class CFenShiWnd;

class CFenShiDrawChart : public IDrawChart
{
public:
    explicit CFenShiDrawChart(CFenShiWnd& chart) : m_chart(chart) {}
    int GetChartKind() const override { return 1; }
    CVirtualWnd* GetWidget() override;
    CVirtualScreen* GetScreen() override;
    CRect GetPlotRect(int nPane) const override;
    int GetLastX() const override;
    int GetFirstPositionX() const override;
    int GetLastPositionX() const override;
    bool HasPositions() const override;
    int SnapX(int x) const override;
    tagDrawAnchor AnchorAt(int x, int y, int nPane) const override;
    bool PointOf(const tagDrawAnchor& a, int nPane, int& x, int& y) const override;
    float PriceAtY(int y, int nPane) const override;
    int GetPriceDigits() const override;
    double GetXStep() const override;
    void GetPointsInRange(int x1, int x2, int nKind, std::vector<CPoint>& list) const override;
    COLORREF GetBackgroundColour() const override;
    bool TextXorsBackground() const override { return false; }
    void PostToPage(UINT message, WPARAM wParam, LPARAM lParam) override;
    CString GetDrawingFilePath(int nPane) const override;
    bool AnchorTime(const tagDrawAnchor& a, int64_t& t) const override;
    int64_t ClampTimeToData(int64_t t) const override;
    int GetPeriodCode() const override;
    int GetTool() const override;
    void SetTool(int nTool) override;

private:
    int PointCount() const;
    int ColumnOf(int index) const;
    int IndexAtX(int x) const;
    CFenShiWnd& m_chart;
};

class CFenShiDrawLineMgrImpl : public CFenShiDrawLineMgr
{
public:
    CFenShiDrawLineMgrImpl(CFenShiWnd& chart, int nPane);
    // The time-sharing chart keeps its own cursor.
    BOOL OnSetCursor(CPoint) override { return FALSE; }
    BOOL IsTracking() override { return m_mgr.IsBusy() ? TRUE : FALSE; }
    void OnMouseMove(CPoint pt) override { m_mgr.OnMouseMove(pt.x, pt.y); }
    BOOL OnLButtonDown(CPoint pt) override { return m_mgr.OnLButtonDown(pt.x, pt.y) ? TRUE : FALSE; }
    BOOL OnLButtonUp(CPoint pt) override { return m_mgr.OnLButtonUp(pt.x, pt.y) ? TRUE : FALSE; }
    BOOL OnRButtonUp(CPoint pt) override { return m_mgr.OnRButtonUp(pt.x, pt.y) ? TRUE : FALSE; }
    void DeleteSelected() override { m_mgr.DeleteSelected(); }
    void DeleteAll() override { m_mgr.DeleteAll(); }
    BOOL ShowProperties() override { return m_mgr.ShowProperties() ? TRUE : FALSE; }
    void SetDrawColour(COLORREF colour) override { m_mgr.m_crDraw = colour; }
    void LoadDrawings(DWORD) override { m_mgr.LoadFromXml(); }
    void RecalcPositions() override { m_mgr.RecalcPositions(); }
    void OnDraw(int nLayer, CDC* pDC) override;
    std::vector<IKLineDrawingManager::tagObject> GetObjects() override;
    void AddObject(const IKLineDrawingManager::tagObject& object) override;
    void ClearObjects() override { m_mgr.ClearObjects(); }
    CDrawLineMgr& Manager() { return m_mgr; }

private:
    CFenShiDrawChart m_adapter;
    CDrawLineMgr m_mgr;
};

// "FenShi_DrawLineData/<code>.xml" for the main pane, "<code>_<pane>.xml"
// for a sub-pane, in the user's folder; empty without a usable user name.
CString GetFenShiDrawingFilePath(DWORD codeId, int nPane);
