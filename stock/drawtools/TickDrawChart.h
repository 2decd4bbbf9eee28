// The drawing manager of a tick chart pane: the shared manager on the tick
// chart's geometry (the shown ticks one step apart, the pane's price range),
// behind the chart's IIntradayDrawLineMgr.
//
// An anchor of the tick chart names its tick by the tick's sequence number
// in the day's store (kept where the other charts keep a time), not by a
// time: many ticks share one second, and the first shown tick changes with
// every new tick and every page, so a time reference would move the object
// off its tick. The sequence number stays with the tick whatever window shows it.
#pragma once

#include "drawtools/IntradayDrawChart.h"

class CTickWnd;

class CTickDrawChart : public CIntradayDrawChart
{
public:
    explicit CTickDrawChart(CTickWnd& chart);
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
    // Answers with the sequence number of the tick the time lands on, which
    // is what the tick chart's anchors hold.
    int64_t ClampTimeToData(int64_t t) const override;
    int GetPeriodCode() const override { return -1; }

    // The shown tick an anchor designates (its tick plus its offset), -1
    // when that tick is not shown.
    int ShownIndexOf(const tagDrawAnchor& a) const;

private:
    CTickWnd& m_chart;
};

class CTickDrawLineMgr : public CIntradayDrawLineMgr<CTickDrawChart, CTickWnd>
{
public:
    using CIntradayDrawLineMgr::CIntradayDrawLineMgr;
};

// "TickDrawLineData/<code>.xml" for the main pane, "<code>_<pane>.xml" for
// a sub-pane, in the user's folder; empty without a usable user name.
CString GetTickDrawingFilePath(DWORD codeId, int nPane);
