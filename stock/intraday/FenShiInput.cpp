// The time-sharing chart's coordinates, hit tests, mouse and keys, and the
// lines of the cross-hair information box.
#include "intraday/FenShiWnd.h"

#include "core/ColorManager.h"
#include "core/GlobalConstants.h"
#include "kline/KLinePaintUtil.h"
#include "core/LangPublic.h"
#include "marketdata/MarketFormat.h"
#include "widgets/VirtualScreen.h"
#include "win/PopupWindow.h"
#include "widgets/ChartValueFormat.h"

#include <algorithm>
#include <cmath>

// ---- coordinates --------------------------------------------------------------

int CFenShiWnd::XToIndex(double x) const
{
    // Without a minute step there is nothing to divide by, and index 0 is returned even when no
    // points are loaded, so callers still compare the result with the number of points.
    if (m_dMinuteStep == 0) return 0;
    // The result is not clamped: an x well left of the axis column gives a negative index, and one
    // far right gives an index past the last point.
    return SnapFloatToIntStrict((x - kAxisColumn) / m_dMinuteStep);
}

// Gives 0 outside the plot columns, -1 on the two border columns and 1 between them. With a width
// of 400, columns 65 and 334 give -1, 66 to 333 give 1, and the rest 0.
int CFenShiWnd::ColumnArea(int x) const
{
    if (x <= 64 || x >= m_nWidth - 65) return 0;
    return x == 65 || x == m_nWidth - 66 ? -1 : 1;
}

// The point whose values the title shows: the one under the cross-hair, or the last one when the
// cross-hair is off or beyond the points. With no points it is -1, so test for that before
// indexing.
int CFenShiWnd::ValueIndex() const
{
    const int last = int(m_points.size()) - 1;
    if (!m_bCrossHair) return last;
    const int i = XToIndex(m_dCrossX);
    return i < 0 || i > last ? last : i;
}

tagIndicatorPaintArgs CFenShiWnd::PaintArgs(int pane) const
{
    tagIndicatorPaintArgs a = PaneIndicatorArgs<CFenShiWnd>(pane);
    a.nSlots = int(m_points.size());
    return a;
}

// Tries the lines first. The volume indicators are also tested bar by bar, each bar as an upright
// segment from the zero level to its value.
bool CFenShiWnd::HitTestIndicatorLines(const tagChartIndicator& ind, int pane, int x, int y) const
{
    const CPoint pt(x, y);
    if (HitIndicatorLines(ind, PaintArgs(pane), pt)) return true;
    if (!IsVolumeIndicatorName(ind.strName)) return false;
    const bool vol = ind.strName == u"VOL";
    const int y0 = SnapFloatToIntStrict(PriceToY(0, pane));
    for (size_t i = 0; i < m_points.size(); ++i) {
        const tagUptrendPoint& p = *m_points[i];
        // VOL measures the plain volume, the other volume indicators volume times average price:
        // 200 at an average of 10.5 gives 2100.
        const double v = vol ? p.volume : double(p.volume) * p.average;
        const int px = SnapFloatToIntStrict(IndexToX(int(i)));
        // A click up to 5 pixels away from the bar still counts as a hit.
        if (DistanceToSegment(pt, CPoint(px, SnapFloatToIntStrict(PriceToY(v, pane))), CPoint(px, y0)) <= 5)
            return true;
    }
    return false;
}

// Finds the indicator whose name is under the point by measuring the title texts again from left
// to right. The widths and gaps here have to match the painted title, or clicks land on the wrong
// name. The returned pointer stays owned by m_mainIndicators.
tagChartIndicator* CFenShiWnd::HitTestMainTitle(int x, int y)
{
    const int T = GetPaneTop(0);
    if (y < T || y >= T + 13) return nullptr;
    CDC& dc = klinepaint::MeasureDC();
    CFont* was = dc.SelectObject(TitleFont());
    int px = kAxisColumn + dc.GetTextExtent(LoadLangText(6024)).cx + 10;
    if (HasSeries()) px += dc.GetTextExtent(PriceTitleDayText()).cx + 10;
    const int index = ValueIndex();
    tagChartIndicator* hit = nullptr;
    for (auto& ind : m_mainIndicators) {
        const int w = dc.GetTextExtent(IndicatorTitleText(ind->strName)).cx;
        // Only the name itself can be hit; the values behind it just push the next name to the
        // right.
        if (x >= px && x < px + w) {
            hit = ind.get();
            // Leaves the loop instead of returning, so that the DC gets its previous font back
            // below.
            break;
        }
        // A name 40 wide at 100 covers 100 to 139, and the next text begins at 150.
        px += w + 10;
        if (m_points.empty()) continue;
        for (int l = 0; l < std::min(int(ind->result.lineCount), tagPaneIndicator::kMaxLines); ++l)
            if (IsTitledIndicatorLine(ind->result.lines[l]))
                px += dc.GetTextExtent(LineValueText(*ind, ind->result.lines[l], index)).cx + 10;
    }
    if (was) dc.SelectObject(was);
    return hit;
}

// Appends one point per slot from x1 up to, but not including, x2; out is not cleared first. Slots
// 1 and 4 give the points 1, 2 and 3. The end may equal the number of points, the start may not.
void CFenShiWnd::GetPricePointsInRange(int x1, int x2, int type, std::vector<CPoint>& out) const
{
    if (!HasSeries() || !m_panes[0].nVisible) return;
    const int a = XToIndex(x1), b = XToIndex(x2);
    const int n = int(m_points.size());
    if (a < 0 || a >= n || b < 0 || b > n) return;
    for (int k = a; k < b; ++k) {
        const double v = type >= 1 && type <= 3 ? m_points[size_t(k)]->price : 0.0;
        out.emplace_back(int(IndexToX(k)), SnapFloatToIntStrict(PriceToY(v, 0)));
    }
}

// Drops the old selection before anything is tested, so a click that hits no indicator deselects.
void CFenShiWnd::SelectIndicatorAt(int x, int y)
{
    m_pSelectedIndicator = nullptr;
    m_nSelectedPane = -1;
    if (!HasSeries()) return;
    int pane = -1, area = -1;
    if (!HitTestArea(x, y, pane, area)) return;
    if (pane == 0) {
        if (area == 1) {
            if (tagChartIndicator* ind = HitTestMainTitle(x, y)) {
                m_pSelectedIndicator = ind;
                m_nSelectedPane = 0;
            }
        } else if (area == 2) {
            for (auto& ind : m_mainIndicators)
                if (HitTestIndicatorLines(*ind, 0, x, y)) {
                    m_pSelectedIndicator = ind.get();
                    m_nSelectedPane = 0;
                    break;
                }
        }
        return;
    }
    // Pane 0 is the main pane, so the sub-indicator of pane n is at index n - 1.
    tagChartIndicator& ind = *m_subIndicators[pane - 1];
    if (!ind.strName.IsEmpty() && HitTestIndicatorLines(ind, pane, x, y)) {
        m_pSelectedIndicator = &ind;
        m_nSelectedPane = pane;
    }
    // A click in a sub pane makes it the selected one even when it misses the lines.
    m_nSelectedSubPane = pane;
    if (m_pOwner) m_pOwner->RebuildSwitchTabs();
}

// ---- the information box --------------------------------------------------------

void CFenShiWnd::UpdateCursorInfoBox()
{
    // Emptied before the checks, so no old texts remain once the cross-hair is off or the mouse
    // has left the plot.
    m_infoBox.clear();
    if (!HasSeries() || !m_bCrossHair || !MouseInPlot()) return;
    const int i = XToIndex(m_dCrossX);
    // Beyond the points the box stays empty, unlike ValueIndex, which falls back to the last
    // point.
    if (i < 0 || i >= int(m_points.size())) return;
    const tagUptrendPoint& p = *m_points[size_t(i)];
    const tagFenShiColours c = Colours();
    const double ref = m_pSeries->fClose;
    const COLORREF priceColour = GetPriceColour(p.price, ref);
    // The box is a flat list: after the title and the name, each label is followed by its value,
    // so the order of these calls matters.
    auto add = [&](const CString& text, COLORREF colour) { m_infoBox.push_back({text, colour}); };
    CString s;
    add(LoadLangText(6103), c.infoTitle);
    add(m_pSeries->days[0].strName2, c.infoText);
    add(LoadLangText(6020), c.infoText);
    if (p.time == 0) {
        s = u"00:00";
    } else {
        tagDateTimeParts t;
        SplitTimeInZone(int64_t(p.time), t);
        s.Format(u"%02d:%02d", t.nHour, t.nMinute);
    }
    add(s, c.infoText);
    add(LoadLangText(6021), c.infoText);
    FormatFloatPrice(s, m_nDigits, p.price, false);
    add(s, priceColour);
    add(LoadLangText(6104), c.infoText);
    FormatFloatPrice(s, m_nDigits, float(p.price - ref), true);
    add(s, priceColour);
    // With 2 digits, a reference smaller than 0.0001 counts as missing. Otherwise a price of 10.5
    // against 10 gives 5 percent.
    add(LoadLangText(6105), RGB(0xC7, 0x8E, 0x1F));
    // Without a reference price there is no change to show.
    if (std::fabs(ref) < std::pow(10.0, -(m_nDigits + 2)))
        s = u"---";
    else
        s = FormatChartPercent((p.price - ref) * 100.0 / ref);
    add(s, priceColour);
    const int kind = m_pSeries->days[0].cls[2];
    // For kinds 4 and 8 the box ends with the percentage, without volume, average or amount.
    if (kind == 4 || kind == 8) return;
    add(LoadLangText(6023), c.infoText);
    FormatSignedVolume(s, p.volume);
    add(s, c.infoText);
    add(LoadLangText(6022), c.infoText);
    FormatFloatPrice(s, m_nDigits, p.average, false);
    add(s, GetPriceColour(p.average, ref));
    add(LoadLangText(kind == 1 ? 6106 : 6107), c.infoText);
    FormatVolume(s, p.volume * p.average);
    add(s, c.infoText);
}

// ---- mouse ----------------------------------------------------------------------

void CFenShiWnd::OnMouseMove(CPoint pt)
{
    if (!HasSeries() || pt == m_ptMouse) return;
    DrawingsMouseMove(pt);
    std::vector<CRect> rects;
    HoverPaneHotSpots(pt, rects);
    // The old places have to be collected before the mouse and cross-hair positions and the info
    // box change; the second call below adds the new ones to the same list.
    CollectCursorRects(rects, true);
    m_ptMouse = pt;
    m_dCrossX = pt.x;
    m_dCrossY = pt.y;
    m_bCursorTagsHidden = false;
    UpdateCursorInfoBox();
    CollectCursorRects(rects, false);
    // The title strips (and the info box where it stays) are the same
    // before and after, or the one reaches past the other on the same rows,
    // and the labels' boxes overlap their old places: each area is handed to
    // the host once, as one rectangle where two on the same rows (or the
    // same columns) meet. Every rectangle costs the host a region union.
    std::vector<CRect> areas;
    for (const CRect& rc : rects) {
        // Grows by each area it can be joined with, which is then removed from the list. Spans 0
        // to 100 and 80 to 200 on the same rows become 0 to 200.
        CRect joined = rc;
        for (auto it = areas.begin(); it != areas.end();) {
            const bool rows = it->top == joined.top && it->bottom == joined.bottom && it->left <= joined.right &&
                              joined.left <= it->right;
            const bool columns = it->left == joined.left && it->right == joined.right && it->top <= joined.bottom &&
                                 joined.top <= it->bottom;
            CRect both;
            both.UnionRect(*it, joined);
            // Only where the union covers nothing more than the two.
            if (rows || columns || both == *it || both == joined) {
                joined = both;
                it = areas.erase(it);
            } else {
                ++it;
            }
        }
        areas.push_back(joined);
    }
    for (const CRect& rc : areas) Invalidate(2, &rc);
}

void CFenShiWnd::OnLButtonDown(CPoint pt)
{
    if (!HasSeries()) return;
    SelectIndicatorAt(pt.x, pt.y);
    const bool taken = DrawingsLButtonDown(pt);
    ClickPaneHotSpots(pt);
    // When the drawings take the press, this repaint is left out; the hot spots get the click
    // either way.
    if (!taken) Invalidate(0);
}

void CFenShiWnd::OnLButtonDblClk(CPoint pt)
{
    SetCrossHair(!m_bCrossHair);
    // Stored after the switch, since the cross-hair state is part of the layout.
    StoreLastLayout();
    m_pSelectedIndicator = nullptr;
    m_nSelectedPane = -1;
    // A negative point keeps the last mouse position, and the hit tests below then use that one.
    if (pt.x >= 0 && pt.y >= 0) {
        m_ptMouse = pt;
        m_dCrossX = pt.x;
        m_dCrossY = pt.y;
    }
    UpdateCursorInfoBox();
    if (HasSeries()) {
        int pane = -1, area = -1;
        if (HitTestArea(m_ptMouse.x, m_ptMouse.y, pane, area)) {
            tagChartIndicator* hit = nullptr;
            if (pane == 0) {
                hit = area == 1 ? HitTestMainTitle(m_ptMouse.x, m_ptMouse.y) : nullptr;
                if (!hit && area == 2)
                    for (auto& ind : m_mainIndicators)
                        if (HitTestIndicatorLines(*ind, 0, m_ptMouse.x, m_ptMouse.y)) {
                            hit = ind.get();
                            break;
                        }
            } else if (HitTestIndicatorLines(*m_subIndicators[pane - 1], pane, m_ptMouse.x, m_ptMouse.y)) {
                hit = m_subIndicators[pane - 1].get();
                // Unlike a single click, a double click changes the selected sub pane only when it
                // hits a line.
                m_nSelectedSubPane = pane;
                if (m_pOwner) m_pOwner->RebuildSwitchTabs();
            }
            if (hit) {
                m_pSelectedIndicator = hit;
                m_nSelectedPane = pane;
                if (m_pOwner) m_pOwner->PostViewCommand(ID_KLINE_INDICATOR_PARAMS);
            }
        }
    }
    Invalidate(0);
}

void CFenShiWnd::OnRButtonUp(CPoint pt)
{
    if (!HasSeries()) return;
    // The drawings see the release first; the context menu opens only if they do not take it.
    if (DrawingsRButtonUp(pt)) return;
    if (m_pOwner) m_pOwner->ShowChartContextMenu(pt);
}

// ---- keys -----------------------------------------------------------------------

void CFenShiWnd::MoveKeyCrossHair(bool left)
{
    if (!HasSeries() || m_points.empty()) return;
    const int last = int(m_points.size()) - 1;
    int slot = 0;
    if (m_bCrossHair) {
        int i = XToIndex(m_dCrossX);
        // A cross-hair beyond the points counts as standing on the last one.
        if (i < 0 || i > last) i = last;
        if (left) {
            if (i == 0) return;
            slot = i - 1;
        } else {
            // Stops only when the cross-hair really is on the last point. With 240 points, index
            // 239 stays put, while index 260 is brought back to 239.
            if (i == last && XToIndex(m_dCrossX) == last) return;
            slot = i == last ? last : i + 1;
        }
    } else {
        SetCrossHair(true);
        // The first key press only shows the cross-hair, at the newest end for left and at the
        // first point for right.
        slot = left ? last : 0;
    }
    // The horizontal line follows the price of the chosen point in the main pane.
    const double x = IndexToX(slot), y = PriceToY(m_points[size_t(slot)]->price, 0);
    PlaceKeyCrossHair(x, y, CPoint(SnapFloatToIntStrict(x), SnapFloatToIntStrict(y)));
}
