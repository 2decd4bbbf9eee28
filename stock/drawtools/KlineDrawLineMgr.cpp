/*
 * Places drawing objects on a K-line pane by converting between pixels and anchors, where an
 * anchor is a bar time, an offset in bars and a price. AnchorAt makes an anchor from a pixel, and
 * PointOf turns it back into one, failing when the bar it lands on is outside the shown window.
 * The manager class forwards the pane's mouse, paint and delete calls to a shared drawing manager
 * built on this adapter. It also shows and hides the snail calendar, whose state is held outside
 * both classes. RegisterDrawTools installs the factory that creates these managers.
 */
#include "drawtools/KlineDrawLineMgr.h"

#include "drawtools/ChartToolsView.h"
#include "drawtools/DrawToolPalette.h"
#include "drawtools/FenShiDrawChart.h"
#include "drawtools/KLineDealLine.h"
#include "drawtools/TickDrawChart.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/UserName.h"
#include "kline/KLineView.h"
#include "kline/KLineWnd.h"
#include "widgets/VirtualScreen.h"
#include "win/AppFolder.h"

#include <algorithm>
#include <cmath>

CString GetKlineDrawingFilePath(DWORD codeId, int period, int nPane)
{
    const CString user = CConfig::GetInstance()->GetUserName();
    // The user name becomes a folder in the path, so a name that fails the check yields an empty
    // path instead.
    if (!IsSafeUserName(user)) return CString();
    const CString folder = GetAppFolder() + u"UserData/" + user + u"/DrawLineData";
    CString path;
    // Pane 0 leaves the pane number out: code 1234 with period 5 gives 1234_5.xml, and pane 2
    // gives 1234_5_2.xml.
    if (nPane == 0)
        path.Format(u"%s/%d_%d.xml", folder.GetString(), int(codeId), period);
    else
        path.Format(u"%s/%d_%d_%d.xml", folder.GetString(), int(codeId), period, nPane);
    return path;
}

// ---- the chart ----

CVirtualWnd* CKlineDrawChart::GetWidget() { return &m_chart; }

CVirtualScreen* CKlineDrawChart::GetScreen() { return m_chart.m_pScreen; }

void CKlineDrawChart::InvalidateLayer() { m_chart.InvalidateChart(); }

CRect CKlineDrawChart::GetPlotRect(int nPane) const
{
    const int left = m_chart.GetLeftAxisWidth();
    const int top = m_chart.GetPanePlotTop(nPane);
    return CRect(left, top, left + m_chart.m_nWidth - CKLineWnd::kAxisWidth, top + m_chart.GetPanePlotHeight(nPane));
}

// Takes the slot just past the window, then steps back one bar width. A window starting at 100
// with 50 bars measures from index 150.
int CKlineDrawChart::GetLastX() const
{
    const tagKLineBarSet& b = m_chart.m_bars;
    return m_chart.IndexToX(b.nWindowStart + b.nWindowCount) - m_chart.m_nBarWidth;
}

int CKlineDrawChart::GetFirstPositionX() const { return m_chart.IndexToX(m_chart.m_bars.nWindowStart); }

int CKlineDrawChart::GetLastPositionX() const
{
    const tagKLineBarSet& b = m_chart.m_bars;
    // The max keeps an empty window on its start index instead of the one before it.
    return m_chart.IndexToX(b.nWindowStart + std::max(0, b.nWindowCount - 1));
}

bool CKlineDrawChart::HasPositions() const { return m_chart.HasBars(); }

// Goes through the bar index and back, so x values that map to the same bar give the same result.
int CKlineDrawChart::SnapX(int x) const { return m_chart.IndexToX(m_chart.XToIndex(x)) + m_chart.m_nBarWidth / 2; }

// Ties the anchor to the window's first bar, not to the bar under the pointer, and stores the
// distance in bars as the offset. With a pitch of 8, a point 40 pixels right of that bar gets
// offset 5. Without bars the default anchor comes back.
tagDrawAnchor CKlineDrawChart::AnchorAt(int x, int y, int nPane) const
{
    tagDrawAnchor a;
    const tagKLineBarSet& b = m_chart.m_bars;
    if (!m_chart.HasBars()) return a;
    a.nTime = b.buffer[size_t(b.nWindowStart)].time;
    // The max keeps a pitch of 0 from causing a division by zero.
    a.dOffset = double((x - m_chart.IndexToX(b.nWindowStart)) / std::max(1, m_chart.GetBarPitch()));
    a.fPrice = m_chart.YToPrice(double(y), nPane);
    return a;
}

// Leaves x and y untouched when it returns false, so test the result before using them.
bool CKlineDrawChart::PointOf(const tagDrawAnchor& a, int nPane, int& x, int& y) const
{
    // These checks must precede the conversion to long long below, which is undefined for a NaN or
    // a value out of range.
    if (!m_chart.HasBars() || !std::isfinite(a.dOffset) || std::fabs(a.dOffset) > kMaxAnchorOffset ||
        !std::isfinite(a.fPrice))
        return false;
    const tagKLineBarSet& b = m_chart.m_bars;
    // The loaded bars, in time order; the store leaves the buffer before the
    // first valid bar unfilled.
    const int end = std::min(int(b.buffer.size()), b.nWindowStart + b.nWindowCount);
    // std::clamp needs an upper bound no lower than its lower one, hence the inner max in case end
    // is negative.
    const int valid = std::clamp(b.nFirstValid, 0, std::max(0, end));
    if (end <= valid) return false;
    const auto first = b.buffer.begin() + valid, last = b.buffer.begin() + end;
    // The search relies on rising bar times. Only an exact match counts: an anchor whose time has
    // no loaded bar is rejected, not moved to a neighbour.
    const auto it =
        std::lower_bound(first, last, a.nTime, [](const tagKLineBar& bar, uint32_t t) { return bar.time < t; });
    if (it == last || it->time != a.nTime) return false;
    // The offset resolves to the bar that many positions later.
    const double whole = std::trunc(a.dOffset);
    // With valid at 10, the bar found 20 places after it and an offset of 5.5, the index is 35;
    // the remaining 0.5 adds half a bar pitch to px.
    const long long index = valid + (it - first) + (long long)whole;
    // The base bar may lie left of the window, but the bar the offset leads to must be inside it.
    if (index < b.nWindowStart || index >= end) return false;
    const double px = m_chart.IndexToX(int(index)) + (a.dOffset - whole) * m_chart.GetBarPitch();
    const double py = m_chart.ScaleToY(float(m_chart.PriceToScale(a.fPrice, nPane != 0, -1)), nPane);
    // Tested before the conversion to int, since a price far off the scale can give a pixel value
    // that an int cannot hold.
    if (!std::isfinite(py) || std::fabs(py) > kMaxAnchorPixel) return false;
    x = int(std::trunc(px));
    y = SnapFloatToInt(float(py));
    return true;
}

float CKlineDrawChart::PriceAtY(int y, int nPane) const { return m_chart.YToPrice(double(y), nPane); }

int CKlineDrawChart::GetPriceDigits() const { return m_chart.m_nDigits; }

double CKlineDrawChart::GetXStep() const { return double(m_chart.GetBarPitch()); }

void CKlineDrawChart::GetPointsInRange(int x1, int x2, int nKind, std::vector<CPoint>& list) const
{
    m_chart.GetBarPointsInRange(x1, x2, nKind, list);
}

COLORREF CKlineDrawChart::GetBackgroundColour() const { return CColorManager::GetInstance()->GetColor(48); }

void CKlineDrawChart::PostToPage(UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* page = m_chart.m_pScreen ? m_chart.m_pScreen->GetParent() : nullptr;
    // Once the post succeeds the text belongs to the receiver, so it must not be freed here. The
    // text has to come from new char16_t[] to match the delete[] below.
    if (page && page->GetSafeHwnd() && page->PostMessage(message, wParam, lParam)) return;
    // Nobody takes the heap text of a message box: free it here.
    if (message == WM_DRAW_MESSAGE_TEXT) delete[] reinterpret_cast<char16_t*>(wParam);
}

CString CKlineDrawChart::GetDrawingFilePath(int nPane) const
{
    // With no product loaded (id 0) there is no drawing file, so the path is empty.
    if (m_chart.m_nId == 0) return CString();
    return GetKlineDrawingFilePath(m_chart.m_nId, m_chart.m_nPeriod, nPane);
}

// Finds the bar as PointOf does, but drops the fraction of the offset and ignores the price.
bool CKlineDrawChart::AnchorTime(const tagDrawAnchor& a, int64_t& t) const
{
    if (!m_chart.HasBars() || !std::isfinite(a.dOffset) || std::fabs(a.dOffset) > kMaxAnchorOffset) return false;
    const tagKLineBarSet& b = m_chart.m_bars;
    const int end = std::min(int(b.buffer.size()), b.nWindowStart + b.nWindowCount);
    const int valid = std::clamp(b.nFirstValid, 0, std::max(0, end));
    if (end <= valid) return false;
    const auto first = b.buffer.begin() + valid, last = b.buffer.begin() + end;
    const auto it =
        std::lower_bound(first, last, a.nTime, [](const tagKLineBar& bar, uint32_t v) { return bar.time < v; });
    if (it == last || it->time != a.nTime) return false;
    const long long index = valid + (it - first) + (long long)std::trunc(a.dOffset);
    // The lower limit is the first valid bar, not the window start, so a bar scrolled off to the
    // left still gives its time.
    if (index < valid || index >= end) return false;
    t = b.buffer[size_t(index)].time;
    return true;
}

// Moves a time onto a bar of the shown window. With bars at 100, 200 and 300, a time of 50 gives
// 100, 150 gives 200 and 350 gives 300. Without usable bars the time comes back unchanged.
int64_t CKlineDrawChart::ClampTimeToData(int64_t t) const
{
    if (!m_chart.HasBars()) return t;
    const tagKLineBarSet& b = m_chart.m_bars;
    const int end = std::min(int(b.buffer.size()), b.nWindowStart + b.nWindowCount);
    const int start = std::clamp(std::max(b.nWindowStart, b.nFirstValid), 0, std::max(0, end));
    if (end <= start) return t;
    const auto first = b.buffer.begin() + start, last = b.buffer.begin() + end;
    if (t <= int64_t(first->time)) return first->time;
    if (t >= int64_t((last - 1)->time)) return (last - 1)->time;
    // The next bar at or after it, found directly (no stepping by the
    // period's length, which a custom multiple or a gap would defeat).
    const auto it = std::lower_bound(first, last, t, [](const tagKLineBar& bar, int64_t v) { return bar.time < v; });
    return it == last ? (last - 1)->time : int64_t(it->time);
}

int CKlineDrawChart::GetPeriodCode() const { return m_chart.m_nPeriod; }

// The tool is looked up by 0, the value GetChartKind returns, and not by chart or pane; SetTool
// writes under the same key.
int CKlineDrawChart::GetTool() const { return GetChartDrawTool(0); }

void CKlineDrawChart::SetTool(int nTool) { SetChartDrawTool(0, nTool); }

// ---- the manager ----

CKlineDrawLineMgr::CKlineDrawLineMgr(CKLineWnd& chart, int nPane)
    : m_adapter(chart), m_mgr(&m_adapter, nPane), m_nPane(nPane)
{
}

BOOL CKlineDrawLineMgr::OnSetCursor(CPoint) { return m_mgr.OnSetCursor() ? TRUE : FALSE; }

void CKlineDrawLineMgr::OnMouseMove(CPoint pt) { m_mgr.OnMouseMove(pt.x, pt.y); }

BOOL CKlineDrawLineMgr::OnLButtonDown(CPoint pt) { return m_mgr.OnLButtonDown(pt.x, pt.y) ? TRUE : FALSE; }

BOOL CKlineDrawLineMgr::OnLButtonUp(CPoint pt) { return m_mgr.OnLButtonUp(pt.x, pt.y) ? TRUE : FALSE; }

void CKlineDrawLineMgr::DeleteSelected() { m_mgr.DeleteSelected(); }

void CKlineDrawLineMgr::OnKeyDelete() { m_mgr.OnKeyDelete(); }

BOOL CKlineDrawLineMgr::OnRButtonUp(CPoint pt) { return m_mgr.OnRButtonUp(pt.x, pt.y) ? TRUE : FALSE; }

// The pane number is not checked, so deleting everything in a sub-pane hides the calendar as well.
void CKlineDrawLineMgr::DeleteAll()
{
    m_mgr.DeleteAll();
    // Emptying a K-line pane takes the snail calendar away too.
    tagChartDatePanel& panel = GetChartDatePanel();
    if (panel.bShown) {
        panel.bShown = false;
        m_adapter.InvalidateLayer();
    }
}

BOOL CKlineDrawLineMgr::ShowProperties() { return m_mgr.ShowProperties() ? TRUE : FALSE; }

void CKlineDrawLineMgr::ToggleSnailCalendar()
{
    tagChartDatePanel& panel = GetChartDatePanel();
    panel.bShown = !panel.bShown;
    // Shown anew: the base is today until the cross-hair picks a bar.
    if (panel.bShown) panel.nTime = 0;
    m_adapter.InvalidateLayer();
}

// Both arguments are ignored. The adapter's file path is built from the chart's own m_nId and
// m_nPeriod instead.
void CKlineDrawLineMgr::LoadDrawings(DWORD, int) { m_mgr.LoadFromXml(); }

void CKlineDrawLineMgr::RecalcPositions() { m_mgr.RecalcPositions(); }

// Layer 1 paints the calendar and then the objects, layer -1 paints the overlay, and other layers
// paint nothing.
void CKlineDrawLineMgr::OnDraw(int nLayer, CDC* pDC)
{
    // The snail calendar lies under the main pane's objects.
    const tagChartDatePanel& panel = GetChartDatePanel();
    if (nLayer == 1 && pDC && m_nPane == 0 && panel.bShown) {
        CDrawLinePainter& painter = m_mgr.Painter();
        // The painter is borrowed from the manager, so its plot area is set to the main pane's
        // current rectangle before each calendar paint.
        painter.m_rcPlot = m_adapter.GetPlotRect(0);
        painter.DrawSnailCalendar(pDC, panel.nTime, kSnailCalendarColour);
    }
    if (nLayer == 1) m_mgr.OnDraw(pDC);
    if (nLayer == -1) m_mgr.OnDrawOverlay(pDC);
}

void CKlineDrawLineMgr::OnTextInput() { m_mgr.OnTextInput(); }

std::vector<IKLineDrawingManager::tagObject> CKlineDrawLineMgr::GetObjects() { return m_mgr.GetRecords(); }

void CKlineDrawLineMgr::ClearObjects() { m_mgr.ClearObjects(); }

void CKlineDrawLineMgr::AddObject(const IKLineDrawingManager::tagObject& object) { m_mgr.AppendRecord(object); }

void RegisterDrawTools()
{
    RegisterKLineDealLines();
    RegisterDrawToolPalette();
    RegisterChartToolsView();
    // The caller owns the manager it gets. The manager's adapter keeps a reference to the chart,
    // so it must not outlive that chart.
    SetKLineDrawingManagerFactory([](CKLineWnd& chart, int nPane) -> std::unique_ptr<IKLineDrawingManager> {
        return std::make_unique<CKlineDrawLineMgr>(chart, nPane);
    });
}
