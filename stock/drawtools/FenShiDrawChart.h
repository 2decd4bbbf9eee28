// The drawing manager of a time-sharing pane: the shared manager on the
// time-sharing chart's geometry (the day's minute points, the pane's price
// range), behind the chart's IIntradayDrawLineMgr.
#pragma once

#include "drawtools/IntradayDrawChart.h"

class CFenShiWnd;

class CFenShiDrawChart : public CIntradayDrawChart
{
public:
    explicit CFenShiDrawChart(CFenShiWnd& chart);
    CRect GetPlotRect(int nPane) const override;
    int GetLastX() const override;
    int GetFirstPositionX() const override;
    int GetLastPositionX() const override;
    bool HasPositions() const override;
    int SnapX(int x) const override;
    tagDrawAnchor AnchorAt(int x, int y, int nPane) const override;
    bool PointOf(const tagDrawAnchor& a, int nPane, int& x, int& y) const override;
    double GetXStep() const override;
    void GetPointsInRange(int x1, int x2, int nKind, std::vector<CPoint>& list) const override;
    bool AnchorTime(const tagDrawAnchor& a, int64_t& t) const override;
    int64_t ClampTimeToData(int64_t t) const override;
    int GetPeriodCode() const override;

private:
    int PointCount() const;
    int ColumnOf(int index) const;
    int IndexAtX(int x) const;
    CFenShiWnd& m_chart;
};

class CFenShiDrawLineMgr : public CIntradayDrawLineMgr<CFenShiDrawChart, CFenShiWnd>
{
public:
    using CIntradayDrawLineMgr::CIntradayDrawLineMgr;
    // The time-sharing chart keeps its own cursor.
    BOOL OnSetCursor(CPoint) override { return FALSE; }
};

// "FenShi_DrawLineData/<code>.xml" for the main pane, "<code>_<pane>.xml"
// for a sub-pane, in the user's folder; empty without a usable user name.
CString GetFenShiDrawingFilePath(DWORD codeId, int nPane);
