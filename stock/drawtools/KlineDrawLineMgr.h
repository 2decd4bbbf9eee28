// The drawing manager of a K-line pane: the shared manager on the K-line
// chart's geometry (bars of the chart's product and period, its price
// scales), behind the chart's IKLineDrawingManager.
#pragma once

#include "drawtools/DrawLineMgr.h"
#include "kline/KLineTypes.h"

#include <memory>

class CKLineWnd;

// The K-line chart as the drawing tools see it.
class CKlineDrawChart : public IDrawChart
{
public:
    explicit CKlineDrawChart(CKLineWnd& chart) : m_chart(chart) {}
    int GetChartKind() const override { return 0; }
    // Repaints the chart's drawing layer.
    void InvalidateLayer();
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
    bool TextXorsBackground() const override { return true; }
    void PostToPage(UINT message, WPARAM wParam, LPARAM lParam) override;
    CString GetDrawingFilePath(int nPane) const override;
    bool AnchorTime(const tagDrawAnchor& a, int64_t& t) const override;
    int64_t ClampTimeToData(int64_t t) const override;
    int GetPeriodCode() const override;
    int GetTool() const override;
    void SetTool(int nTool) override;

private:
    CKLineWnd& m_chart;
};

class CKlineDrawLineMgr : public IKLineDrawingManager
{
public:
    CKlineDrawLineMgr(CKLineWnd& chart, int nPane);

    BOOL OnSetCursor(CPoint) override;
    void OnMouseEnter() override {}
    void OnMouseMove(CPoint pt) override;
    BOOL OnLButtonDown(CPoint pt) override;
    BOOL OnLButtonUp(CPoint pt) override;
    BOOL OnRButtonUp(CPoint pt) override;
    void DeleteSelected() override;
    void OnKeyDelete() override;
    void DeleteAll() override;
    BOOL ShowProperties() override;
    void ToggleSnailCalendar() override;
    void SetDrawColour(COLORREF colour) override { m_mgr.m_crDraw = colour; }
    void LoadDrawings(DWORD codeId, int period) override;
    void RecalcPositions() override;
    void OnDraw(int nLayer, CDC* pDC) override;
    void OnTextInput() override;
    std::vector<tagObject> GetObjects() override;
    void ClearObjects() override;
    void AddObject(const tagObject& object) override;

    CDrawLineMgr& Manager() { return m_mgr; }

private:
    CKlineDrawChart m_adapter;
    CDrawLineMgr m_mgr;
    int m_nPane;
};

// The snail calendar's colour (the chart colour table's calendar yellow).
constexpr COLORREF kSnailCalendarColour = RGB(255, 255, 0);

// The drawing file of a K-line pane: "DrawLineData/<code>_<period>.xml" for
// the main pane, "<code>_<period>_<pane>.xml" for a sub-pane, in the user's
// folder; empty when the user name cannot name a folder.
CString GetKlineDrawingFilePath(DWORD codeId, int period, int nPane);

// Gives every K-line and time-sharing chart its five drawing managers.
void RegisterDrawTools();
