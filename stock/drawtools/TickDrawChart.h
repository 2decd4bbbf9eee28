// The drawing manager of a tick chart pane: the shared manager on the tick
// chart's geometry (the shown ticks one step apart, the pane's price range),
// behind the chart's CFenShiDrawLineMgr.
//
// An anchor of the tick chart names its tick by the tick's sequence number
// in the day's store (kept where the other charts keep a time), not by a
// time: many ticks share one second, and the first shown tick changes with
// every new tick and every page, so a time reference would move the object
// off its tick. The sequence number stays with the tick whatever window shows it.
#pragma once

#include "drawtools/DrawLineMgr.h"
#include "intraday/FenShiDrawLineMgr.h"

class CTickWnd;

class CTickDrawChart : public IDrawChart
{
public:
    explicit CTickDrawChart(CTickWnd& chart) : m_chart(chart) {}
    int GetChartKind() const override { return 2; }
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
    // Answers with the sequence number of the tick the time lands on, which
    // is what the tick chart's anchors hold.
    int64_t ClampTimeToData(int64_t t) const override;
    int GetPeriodCode() const override { return -1; }
    int GetTool() const override;
    void SetTool(int nTool) override;

    // The shown tick an anchor designates (its tick plus its offset), -1
    // when that tick is not shown.
    int ShownIndexOf(const tagDrawAnchor& a) const;

private:
    CTickWnd& m_chart;
};

class CTickDrawLineMgrImpl : public CFenShiDrawLineMgr
{
public:
    CTickDrawLineMgrImpl(CTickWnd& chart, int nPane);
    BOOL OnSetCursor(CPoint) override { return m_mgr.OnSetCursor() ? TRUE : FALSE; }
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
    std::vector<IKLineDrawingManager::tagObject> GetObjects() override { return m_mgr.GetRecords(); }
    void AddObject(const IKLineDrawingManager::tagObject& object) override { m_mgr.AppendRecord(object); }
    void ClearObjects() override { m_mgr.ClearObjects(); }
    CDrawLineMgr& Manager() { return m_mgr; }

private:
    CTickDrawChart m_adapter;
    CDrawLineMgr m_mgr;
};

// "TickDrawLineData/<code>.xml" for the main pane, "<code>_<pane>.xml" for
// a sub-pane, in the user's folder; empty without a usable user name.
CString GetTickDrawingFilePath(DWORD codeId, int nPane);

// The tick chart's drawing managers go into its factory slot (at start-up).
void RegisterTickDrawingManagers();
