// Mouse and keyboard of the chart: cross-hair and information box, scrolling
// by the time strip and the arrow keys, zoom, paging, selection of
// indicators, overlays and lines, the rubber band, and what the chart asks
// of its view.
#include "kline/KLineWnd.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "formula/FormulaRecord.h"
#include "kline/KLinePaintUtil.h"
#include "marketdata/Dict.h"
#include "marketdata/MarketFormat.h"
#include "win/Input.h"
#include "win/KeyState.h"
#include "win/Messages.h"
#include "widgets/ChartValueFormat.h"

#include <QCursor>

#include <algorithm>
#include <cmath>
#include <ctime>

namespace {

// Indexed by KlineType clamped to 0..6, so the table needs its seven entries. The name boxes of
// the main pane start after the width of this text.
const char16_t* const kBarStyleNames[7] = {u"K", u"BAR", u"TWR", u"OPEN", u"CLOSE", u"HIGH", u"LOW"};

// Distance of a point from a segment.
double SegmentDistance(double px, double py, double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    // t is the place of the point's foot along the segment, 0 at a and 1 at b; clamping makes the
    // nearer end count beyond them. A segment of no length takes t = 0, which avoids the division
    // and measures to a. Example: from (0,0) to (10,0), the point (13,4) gives t = 1.3, clamped to
    // 1, and the distance sqrt(9 + 16) = 5.
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((px - ax) * dx + (py - ay) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    const double qx = ax + t * dx - px, qy = ay + t * dy - py;
    return std::sqrt(qx * qx + qy * qy);
}

} // namespace

CSize CKLineWnd::TitleTextSize(const CString& text) const
{
    // The titles are drawn in the configuration's title font; their hit
    // boxes are measured in the same font.
    CFont font;
    font.CreateFontIndirect(&CConfig::GetInstance()->m_fonts[0]);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CFont* old = dc.SelectObject(&font);
    const CSize s = dc.GetTextExtent(text);
    // The old font goes back in first: a GDI font must not be deleted while a device context still
    // has it selected, and both objects are destroyed on return.
    dc.SelectObject(old);
    return s;
}

// The formula's name with its parameters for the current period, such as "MA(5,10,20)" for three
// parameters 5, 10 and 20. Values are rounded to whole numbers and at most eight are listed. A
// formula that is not found or has no parameters gives the bare name. The hit boxes measure this
// text, so a change here moves them.
CString CKLineWnd::GetIndicatorTitleName(const CString& formula) const
{
    CString text = formula;
    const CFormularContent* f = Source()->FindFormula(formula);
    if (!f || f->m_block.paramCount == 0) return text;
    text += u"(";
    for (int i = 0; i < f->m_block.paramCount && i < 8; ++i) {
        CString v;
        v.Format(u"%.0f", double(f->GetParamValue(i, m_nPeriod)));
        if (i) text += u",";
        text += v;
    }
    text += u")";
    return text;
}

// Finds the box by walking the titles from the left: each indicator takes its name, a gap of 10,
// and then the texts of its lines with 10 before each. The boxes are not stored, so the widths
// added here have to follow the title layout. An index out of range gives an empty rectangle,
// which contains no point and therefore never hits.
CRect CKLineWnd::GetMainTitleNameBox(size_t indicator) const
{
    if (indicator >= m_mainIndicators.size()) return CRect();
    const int T0 = GetPaneTop(0);
    const int style = std::clamp(KlineType, 0, 6);
    int x = GetLeftAxisWidth() + 10 + TitleTextSize(kBarStyleNames[style]).cx;
    const tagKLineBar* last = VisibleBar(m_bars.nWindowCount - 1);
    for (size_t k = 0; k < m_mainIndicators.size(); ++k) {
        const tagChartIndicator& ind = *m_mainIndicators[k];
        const int w = TitleTextSize(GetIndicatorTitleName(ind.strName)).cx;
        if (k == indicator) return CRect(x, T0, x + w, T0 + 13);
        x += w + 10;
        // The value texts of its lines follow; they are no hit targets.
        for (int i = 0; i < ind.result.lineCount; ++i) {
            const tagIndicatorLine& line = ind.result.lines[i];
            const int at = m_bars.nWindowStart + m_bars.nWindowCount - 1;
            CString text = line.name;
            // A value is read where the bar lies inside the line's calculated range and inside its
            // array; elsewhere the name alone is measured.
            if (last && at >= line.series.b && at <= line.series.e && at < line.capacity) {
                CString v;
                FormatPrice(v, GetIndicatorDigits(0, FALSE), line.values[size_t(at)]);
                text = line.name + u":" + v;
            }
            x += 10 + TitleTextSize(text).cx;
        }
    }
    return CRect();
}

// Sub-panes count from 1 while m_subIndicators counts from 0, hence the pane - 1. Pane 0 and
// numbers out of range give an empty rectangle.
CRect CKLineWnd::GetSubTitleNameBox(int pane) const
{
    if (pane < 1 || pane >= kPaneCount) return CRect();
    const int T0 = GetPaneTop(pane);
    const int L = GetLeftAxisWidth();
    const int w = TitleTextSize(GetIndicatorTitleName(m_subIndicators[size_t(pane - 1)]->strName)).cx;
    return CRect(L, T0, L + w, T0 + 13);
}

// Walks the overlay names from the left, after the bar style's name and text 6077. A product
// missing from the dictionary has an empty name: its box has no width, yet the gap of 10 still
// moves the next name on.
CRect CKLineWnd::GetOverlayNameBox(size_t overlay) const
{
    if (overlay >= m_overlays.size()) return CRect();
    const int T0 = GetPaneTop(0);
    const int style = std::clamp(KlineType, 0, 6);
    int x = GetLeftAxisWidth() + 20 + TitleTextSize(kBarStyleNames[style]).cx + TitleTextSize(LoadLangText(6077)).cx;
    for (size_t k = 0; k < m_overlays.size(); ++k) {
        tagDictItem item;
        const CString name = Source()->GetDictItem(m_overlays[k]->nCodeId, item) ? item.strName : CString();
        const int w = TitleTextSize(name).cx;
        if (k == overlay) return CRect(x, T0, x + w, T0 + 13);
        x += w + 10;
    }
    return CRect();
}

// Tests the point against each line of the indicator over the visible bars, using the shape its
// style stands for: a stick, a lone point, or a segment between neighbouring bars. Points and
// segments accept a distance of up to 5 pixels.
bool CKLineWnd::HitIndicatorLine(const tagChartIndicator& ind, int pane, int x, int y) const
{
    if (!HasBars() || !ind.HasLines()) return false;
    const bool volume = ind.strName == u"VOL" || ind.strName == u"AMOUNT";
    const int half = m_nBarWidth / 2;
    for (int i = 0; i < ind.result.lineCount; ++i) {
        const tagIndicatorLine& line = ind.result.lines[i];
        // The bars to test are those in the line's own range, the visible window and the value
        // array at once, which keeps values[k] in bounds. Example: a range 30..200, a window
        // 150..209 and a capacity of 180 leave 150..179. Without a common bar the loop below does
        // not run.
        const int b = std::max(line.series.b, m_bars.nWindowStart);
        const int e = std::min({line.series.e, m_bars.nWindowStart + m_bars.nWindowCount - 1, line.capacity - 1});
        // Main-pane values pass through the price scale before they become a height; sub-pane
        // values are used as they are. The -1 stands for the chart's own product, where SelectAt
        // passes an overlay's index.
        auto yOf = [&](int k) {
            const double v = line.values[size_t(k)];
            return ScaleToY(float(pane == 0 ? PriceToScale(float(v), FALSE, -1) : v), pane);
        };
        const double zero = ScaleToY(float(pane == 0 ? PriceToScale(0.0f, FALSE, -1) : 0.0), pane);
        for (int k = b; k <= e; ++k) {
            const double cx = IndexToX(k) + half;
            const double cy = yOf(k);
            const int style = line.style;
            if (volume || style == 1 || style == 2 || style == 4 || style == 6) {
                // A stick from the zero line (a volume bar) to the value.
                const double top = std::min(cy, zero), bottom = std::max(cy, zero);
                // At least one column wide, so that a stick can still be hit when the bar width is
                // 0.
                const int left = IndexToX(k), right = left + std::max(1, m_nBarWidth);
                // One pixel is added above and below, so a stick whose value sits on the zero line
                // can still be hit.
                if (x >= left && x < right && y >= top - 1 && y <= bottom + 1) return true;
                continue;
            }
            // These styles have a separate mark at each bar, so the space between two bars is no
            // target.
            if (style == 3 || style == 5) {
                if (std::hypot(x - cx, y - cy) <= 5) return true;
                continue;
            }
            // Starts at the second bar because the segment reads the value at k - 1, which must
            // not fall before b.
            if (k > b && SegmentDistance(x, y, IndexToX(k - 1) + half, yOf(k - 1), cx, cy) <= 5) return true;
            // With a single bar in range there is no segment to test, so the point itself is the
            // target.
            if (b == e && std::hypot(x - cx, y - cy) <= 5) return true;
        }
    }
    return false;
}

// ---- cursor and mouse ----


namespace {
// The strip spans the plot between the left axis and the right edge; its top row and left column
// belong to it, the bottom and right limits do not.
bool OnStrip(const CKLineWnd& w, int x, int y)
{
    return y >= w.m_nStripTop && y < w.m_nStripTop + CKLineWnd::kStripHeight && x >= w.GetLeftAxisWidth() &&
        x < w.GetPlotRight();
}
} // namespace

// TRUE means that a cursor was set here, FALSE leaves the choice to the caller. While the strip is
// dragged the sizing cursor stays even if the pointer leaves the strip. Otherwise the strip comes
// first, then the first drawing manager of a visible pane that answers, then the deal lines of the
// main pane.
BOOL CKLineWnd::OnSetCursor(CPoint pt)
{
    if (m_bLButtonDown) {
        if (m_bStripDrag) {
            SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
            return TRUE;
        }
        if (m_bRubberBand) return FALSE;
    }
    if (OnStrip(*this, pt.x, pt.y)) {
        SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
        return TRUE;
    }
    BOOL handled = FALSE;
    for (int i = 0; i < kPaneCount && !handled; ++i)
        if (m_panes[i].nVisible && m_pDrawMgr[i]) handled = m_pDrawMgr[i]->OnSetCursor(pt);
    if (!handled && m_panes[0].nVisible && m_pDealLines) handled = m_pDealLines->OnSetCursor(pt);
    return handled;
}

void CKLineWnd::OnMouseEnter()
{
    m_bMouseInside = TRUE;
    for (int i = 0; i < kPaneCount; ++i)
        if (m_panes[i].nVisible && m_pDrawMgr[i]) m_pDrawMgr[i]->OnMouseEnter();
    if (m_panes[0].nVisible && m_pDealLines) m_pDealLines->OnMouseEnter();
}

// The stored cursor position is left as it is, so the arrow keys and the information box go on
// from the last place.
void CKLineWnd::OnMouseLeave()
{
    m_bMouseInside = FALSE;
    if (m_pDealLines) m_pDealLines->OnMouseLeave();
    if (m_pScreen && m_pScreen->IsWndShown(this)) m_pScreen->InvalidateWnd(2, this, nullptr);
}

// Each message is one zoom step, however large the delta; a delta of 0 does nothing.
void CKLineWnd::OnMouseWheel(short zDelta)
{
    if (zDelta > 0) ZoomIn();
    if (zDelta < 0) ZoomOut();
}

// A strip drag or a rubber band takes the move for itself, and the stored cursor position then
// stays as it was. Otherwise the drawing managers, title items and deal lines see the move first,
// and then the cross-hair goes to the new place with a repaint of just the parts that changed.
void CKLineWnd::OnMouseMove(CPoint pt)
{
    if (!HasBars()) return;
    // This also drops the move that follows KeyLeftRight's repositioning of the pointer when it
    // reports the point already stored, so the exact height kept in m_dCursorY is not replaced by
    // a whole pixel.
    if (pt.x == m_nCursorX && pt.y == m_nCursorY) return;
    const int x = pt.x, y = pt.y;
    if (m_bStripDrag && m_bLButtonDown) {
        const int pitch = std::max(1, GetBarPitch());
        // Whole bars moved since the last step. The drag origin advances by those bars alone, so
        // the rest counts towards the next move. Example: with a pitch of 9, a move of 20 pixels
        // gives c = 2, the origin advances 18, and 2 pixels remain.
        const int c = (x - m_nDragLastX) / pitch;
        if (c == 0) return;
        m_nDragLastX += c * pitch;
        const int dir = c > 0 ? 1 : 0;
        // The previous step has not taken effect yet.
        if (dir == m_nDragLastDir && int64_t(m_bars.nFirstTime) == m_nDragLastFirstTime) return;
        m_nDragLastDir = dir;
        m_nDragLastFirstTime = m_bars.nFirstTime;
        const int first = m_bars.nWindowStart, count = m_bars.nWindowCount;
        const int last = first + count - 1;
        // The clamp keeps the index within the visible window, whatever distance was dragged.
        auto timeAt = [&](int i) { return m_bars.buffer[size_t(std::clamp(i, first, last))].time; };
        int changed = 0;
        // Dragging left goes towards newer bars. At the newest bar there is nothing newer to show,
        // so the blank space on the right grows instead.
        if (c < 0) {
            const int m = -c;
            if (m_bars.bAtNewest) {
                m_nRightBlank += m;
                const int slots = GetBarSlotCount();
                // The blank stops one slot short of the full width, which leaves room for at least
                // one bar. At that limit the step ends without a new request or repaint.
                if (m_nRightBlank >= slots) {
                    m_nRightBlank = slots - 1;
                    return;
                }
                changed = SetRequestAnchor(timeAt(first + m), 0, 1);
                // If the anchored request changed nothing, the anchor is set with time 0. Refresh
                // runs just when that reports no change either, because || stops at the first
                // success.
                if (!changed) changed = SetRequestAnchor(0, 0, 0) || Refresh(0, TRUE, TRUE, FALSE);
            } else if (m >= count) {
                PageForward();
                return;
            } else {
                changed = SetRequestAnchor(timeAt(first + m), 0, 1);
            }
        } else if (m_nRightBlank > 0) {
            m_nRightBlank = std::max(0, m_nRightBlank - c);
            changed = SetRequestAnchor(timeAt(last), 0, 0);
            if (!changed) changed = SetRequestAnchor(0, 0, 0) || Refresh(0, TRUE, TRUE, FALSE);
        } else if (c >= count) {
            PageBack();
            return;
        } else {
            // The bar c places before the last visible one becomes the right-hand anchor: with a
            // last index of 159 and c = 4 that is bar 155.
            changed = SetRequestAnchor(timeAt(last - c), 0, 0);
        }
        if (changed) {
            BuildInfoBox();
            InvalidateChart();
        }
        return;
    }
    if (m_bRubberBand && m_bLButtonDown) {
        std::vector<CRect> edges;
        // The old edges are collected before m_ptBandNow changes and the new ones after it. Both
        // sets are repainted, otherwise the old band would stay on screen.
        CollectRubberBandRects(edges);
        m_ptBandNow = pt;
        CollectRubberBandRects(edges);
        InvalidateRectsOnLayer(2, edges);
        return;
    }
    for (int i = 0; i < kPaneCount; ++i)
        if (m_panes[i].nVisible && m_pDrawMgr[i]) m_pDrawMgr[i]->OnMouseMove(pt);
    // Repaints an item just when the pointer enters or leaves it, not on each move over it.
    auto hover = [&](std::vector<tagPaneTitleItem>& items) {
        for (auto& it : items) {
            const uint8_t h = it.rect.PtInRect(pt) ? 1 : 0;
            if (h == it.bHovered) continue;
            it.bHovered = h;
            InvalidateRectOnLayer(2, it.rect);
        }
    };
    for (int i = 1; i < kPaneCount; ++i)
        if (m_panes[i].nVisible) hover(m_panes[i].titleItems);
    for (auto& items : m_mainTitleItems) hover(items);
    if (m_panes[0].nVisible && m_pDealLines) m_pDealLines->OnMouseMove(pt);
    // The old places and the new; the title values and the box only when
    // they change (a move within one bar keeps them).
    std::vector<CRect> oldTitles, oldBox, moved;
    // Must run before the cursor fields change, as it collects the places to erase. The marks of
    // both calls gather in one list because they are repainted in any case.
    CollectCrossHairParts(oldTitles, moved, oldBox);
    const int oldIndex = m_bCrossHair ? GetTitleValueIndex() : -1;
    const std::vector<std::pair<CString, COLORREF>> oldLines = m_infoLines;
    m_nCursorX = x;
    m_nCursorY = y;
    m_dCursorY = y;
    // The pointer has moved, which ends the hiding of the axis tags that SetCrossHair(false)
    // began.
    m_bCursorTagsHidden = false;
    // Rebuilds the texts for the new cursor position, which the second collection and the
    // comparison with oldLines both rely on.
    BuildInfoBox();
    std::vector<CRect> titles, box;
    CollectCrossHairParts(titles, moved, box);
    // Equal rectangles are not enough, as another bar's values can be just as wide; the value
    // index must match too. The sizes are compared first because this form of std::equal reads as
    // many old rectangles as there are new ones.
    const bool sameTitles = oldIndex == (m_bCrossHair ? GetTitleValueIndex() : -1) && oldTitles.size() == titles.size() &&
        std::equal(titles.begin(), titles.end(), oldTitles.begin(), [](const CRect& a, const CRect& b) { return a == b; });
    // Texts and colours are compared as well as places: a box that stays where it is still needs a
    // repaint when it shows another bar.
    const bool sameBox = oldLines == m_infoLines && oldBox.size() == box.size() &&
        std::equal(box.begin(), box.end(), oldBox.begin(), [](const CRect& a, const CRect& b) { return a == b; });
    if (!sameTitles) {
        moved.insert(moved.end(), oldTitles.begin(), oldTitles.end());
        moved.insert(moved.end(), titles.begin(), titles.end());
    }
    if (!sameBox) {
        moved.insert(moved.end(), oldBox.begin(), oldBox.end());
        moved.insert(moved.end(), box.begin(), box.end());
    }
    InvalidateRectsOnLayer(2, moved);
}

// The press goes to the first taker: the time strip, then the drawing managers of the visible
// panes. If none takes it, the selection and the title items are handled, then the deal lines may
// take it, and failing that a rubber band starts.
void CKLineWnd::OnLButtonDown(CPoint pt)
{
    m_bLButtonDown = TRUE;
    if (!HasBars()) return;
    if (OnStrip(*this, pt.x, pt.y)) {
        m_bStripDrag = TRUE;
        m_nDragLastX = pt.x;
        // Neither value can match a real step, since directions are 0 or 1, so the first step of
        // the drag passes the check in OnMouseMove.
        m_nDragLastDir = -1;
        m_nDragLastFirstTime = -1;
        InvalidateChart();
        return;
    }
    BOOL taken = FALSE;
    for (int i = 0; i < kPaneCount && !taken; ++i)
        if (m_panes[i].nVisible && m_pDrawMgr[i]) taken = m_pDrawMgr[i]->OnLButtonDown(pt);
    if (!taken) {
        SelectAt(pt.x, pt.y);
        for (int i = 1; i < kPaneCount; ++i) {
            if (!m_panes[i].nVisible) continue;
            for (auto& it : m_panes[i].titleItems) {
                if (!it.rect.PtInRect(pt)) continue;
                it.bToggled = it.bToggled ? 0 : 1;
                if (it.bNameItem) {
                    // The selection is stored before the command is posted because the command
                    // carries nothing but its id.
                    m_pSelectedIndicator = m_subIndicators[size_t(i - 1)].get();
                    m_nSelectedPane = i;
                    if (m_pOwner) m_pOwner->PostViewCommand(ID_KLINE_INDICATOR_PARAMS);
                } else {
                    InvalidateRectOnLayer(2, it.rect);
                    InvalidateChart();
                }
            }
        }
        // Bounded by both lists, since the title items are kept apart from the indicators and k
        // indexes the two together.
        for (size_t k = 0; k < m_mainTitleItems.size() && k < m_mainIndicators.size(); ++k)
            for (auto& it : m_mainTitleItems[k]) {
                if (!it.rect.PtInRect(pt)) continue;
                if (it.bNameItem) {
                    m_pSelectedIndicator = m_mainIndicators[k].get();
                    m_nSelectedPane = 0;
                    if (m_pOwner) m_pOwner->PostViewCommand(ID_KLINE_INDICATOR_PARAMS);
                } else {
                    it.bToggled = it.bToggled ? 0 : 1;
                    InvalidateRectOnLayer(2, it.rect);
                    InvalidateChart();
                }
            }
        if (!(m_panes[0].nVisible && m_pDealLines && m_pDealLines->OnLButtonDown(pt))) {
            m_bRubberBand = TRUE;
            m_ptBandStart = m_ptBandNow = pt;
        }
    }
    InvalidateChart();
}

// Ends whatever OnLButtonDown began. The strip drag and the rubber band are ended before the check
// for bars, so neither stays on if the bars vanished while the button was down. The drawing
// managers and deal lines hear of the release when neither was active.
void CKLineWnd::OnLButtonUp(CPoint pt)
{
    m_bLButtonDown = FALSE;
    if (m_bStripDrag) {
        m_bStripDrag = FALSE;
        InvalidateChart();
        return;
    }
    if (m_bRubberBand) {
        std::vector<CRect> edges;
        // The edges are taken while the band is still on, so that the place it covered can be
        // erased after the flag is cleared.
        CollectRubberBandRects(edges);
        m_bRubberBand = FALSE;
        for (const CRect& rc : edges) InvalidateRectOnLayer(2, rc);
        return;
    }
    if (!HasBars()) return;
    for (int i = 0; i < kPaneCount; ++i)
        if (m_panes[i].nVisible && m_pDrawMgr[i]) m_pDrawMgr[i]->OnLButtonUp(pt);
    if (m_panes[0].nVisible && m_pDealLines) m_pDealLines->OnLButtonUp(pt);
}

// Changes the two flags and nothing else: the callers save the layout, rebuild the information box
// and repaint. Switching off also hides the cursor's axis tags until OnMouseMove sees a new
// position.
void CKLineWnd::SetCrossHair(bool on)
{
    m_bCrossHair = on ? 1 : 0;
    m_bCursorTagsHidden = !on;
}

// Toggles the cross-hair, with or without bars, and then selects the indicator under the pointer
// and posts the command for its parameters.
void CKLineWnd::OnLButtonDblClk(CPoint pt)
{
    SetCrossHair(!m_bCrossHair);
    SaveLayout();
    BuildInfoBox();
    // Comes after BuildInfoBox, which may have just stored the time of the bar under the cursor;
    // the panel's time is thus the current one until the box is next built over a bar.
    GetChartDatePanel().nTime = int64_t(std::time(nullptr));
    InvalidateChart();
    m_pSelectedIndicator = nullptr;
    m_pSelectedOverlay = nullptr;
    m_nSelectedPane = -1;
    int pane = -1, region = -1;
    if (!HasBars() || !HitTestRegion(m_nCursorX, m_nCursorY, pane, region)) return;
    auto select = [&](tagChartIndicator* ind, int p) {
        m_pSelectedIndicator = ind;
        m_nSelectedPane = p;
        if (m_pOwner) m_pOwner->PostViewCommand(ID_KLINE_INDICATOR_PARAMS);
    };
    if (pane == 0) {
        // With overlays present a double click in the main pane selects nothing.
        if (!m_overlays.empty()) return;
        for (size_t k = 0; k < m_mainIndicators.size(); ++k) {
            const bool hit = region == 1 ? GetMainTitleNameBox(k).PtInRect(pt)
                                         : HitIndicatorLine(*m_mainIndicators[k], 0, pt.x, pt.y);
            if (hit) {
                select(m_mainIndicators[k].get(), 0);
                return;
            }
        }
        return;
    }
    tagChartIndicator& ind = *m_subIndicators[size_t(pane - 1)];
    if (HitIndicatorLine(ind, pane, pt.x, pt.y) || GetSubTitleNameBox(pane).PtInRect(pt)) select(&ind, pane);
    // The pane becomes the current one even if no line or title was hit, and the tabs are then
    // rebuilt for it.
    m_nCurrentSubPane = pane;
    if (m_pOwner) m_pOwner->RebuildSwitchTabs();
}

// Selects on the press, so that the selection is in place when the release opens the context menu.
void CKLineWnd::OnRButtonDown(CPoint pt)
{
    SelectAt(pt.x, pt.y);
    InvalidateChart();
}

// A drawing manager or the deal lines may use up the release. If none does, the owner shows its
// menu, also on a chart without bars.
void CKLineWnd::OnRButtonUp(CPoint pt)
{
    if (HasBars()) {
        for (int i = 0; i < kPaneCount; ++i)
            if (m_panes[i].nVisible && m_pDrawMgr[i] && m_pDrawMgr[i]->OnRButtonUp(pt)) return;
        if (m_panes[0].nVisible && m_pDealLines && m_pDealLines->OnRButtonUp(pt)) return;
    }
    if (m_pOwner) m_pOwner->ShowChartContextMenu(pt);
}

// Clears the old selection and leaves at most one new one, an indicator or an overlay. A click in
// a sub-pane also makes that pane current. In the main pane the overlays, when there are any, take
// the place of the main indicators as targets, both in the title row (region 1) and in the plot
// (region 3).
void CKLineWnd::SelectAt(int x, int y)
{
    m_pSelectedOverlay = nullptr;
    m_pSelectedIndicator = nullptr;
    m_nSelectedPane = -1;
    int pane = -1, region = -1;
    if (!HasBars() || !HitTestRegion(m_nCursorX, m_nCursorY, pane, region)) return;
    const CPoint pt(x, y);
    if (pane > 0) {
        tagChartIndicator& ind = *m_subIndicators[size_t(pane - 1)];
        if (HitIndicatorLine(ind, pane, x, y) || GetSubTitleNameBox(pane).PtInRect(pt)) {
            m_pSelectedIndicator = &ind;
            m_nSelectedPane = pane;
        }
        m_nCurrentSubPane = pane;
        if (m_pOwner) m_pOwner->RebuildSwitchTabs();
        return;
    }
    if (region == 1) {
        if (m_overlays.empty()) {
            for (size_t k = 0; k < m_mainIndicators.size(); ++k)
                if (GetMainTitleNameBox(k).PtInRect(pt)) {
                    m_pSelectedIndicator = m_mainIndicators[k].get();
                    m_nSelectedPane = 0;
                    return;
                }
        } else {
            for (size_t k = 0; k < m_overlays.size(); ++k)
                if (GetOverlayNameBox(k).PtInRect(pt)) {
                    m_pSelectedOverlay = m_overlays[k].get();
                    return;
                }
        }
        return;
    }
    if (region != 3) return;
    if (m_overlays.empty()) {
        for (auto& m : m_mainIndicators)
            if (HitIndicatorLine(*m, 0, x, y)) {
                m_pSelectedIndicator = m.get();
                m_nSelectedPane = 0;
                return;
            }
        return;
    }
    // An overlay has its own bar buffer, so its indexes do not match the chart's. For each visible
    // bar of the chart the overlay bar of the same time is looked up, and its span from high to
    // low is tested at the chart bar's x position.
    for (size_t k = 0; k < m_overlays.size(); ++k) {
        const tagKLineBarSet& o = m_overlays[k]->bars;
        if (o.nWindowCount <= 0) continue;
        for (int m = 0; m < m_bars.nWindowCount; ++m) {
            const uint32_t t = m_bars.buffer[size_t(m_bars.nWindowStart + m)].time;
            for (int j = o.nWindowStart; j < o.nWindowStart + o.nWindowCount; ++j) {
                const tagKLineBar& b = o.buffer[size_t(j)];
                if (CompareBarTimes(b.time, t) != 0) continue;
                const int left = IndexToX(m_bars.nWindowStart + m);
                const double yh = ScaleToY(float(PriceToScale(b.high, FALSE, int(k))), 0);
                const double yl = ScaleToY(float(PriceToScale(b.low, FALSE, int(k))), 0);
                const int top = CoordinateType == 1 ? SnapFloatToInt(float(yh)) : int(yh);
                // The extra row keeps a bar with equal high and low a target: if both fall on y =
                // 120, rows 120 and 121 count.
                const int bottom = (CoordinateType == 1 ? SnapFloatToInt(float(yl)) : int(yl)) + 1;
                if (x >= left && x < left + GetBarPitch() && y >= std::min(top, bottom) && y <= std::max(top, bottom)) {
                    m_pSelectedOverlay = m_overlays[k].get();
                    return;
                }
                // The bar of this time has been found, so the search goes on with the chart's next
                // bar.
                break;
            }
        }
    }
}

void CKLineWnd::CollectCrossHairParts(std::vector<CRect>& titles, std::vector<CRect>& marks, std::vector<CRect>& box)
{
    // Exactly what the painters of the cross-hair cover: the title values
    // (they follow the cross-hair), the labels and lines, and the box.
    if (m_bCrossHair) CollectTitleValueRects(titles);
    CollectCrossHairLabelRects(marks);
    CollectCrossHairLineRects(marks);
    CollectInfoBoxRect(box);
}

void CKLineWnd::InvalidateCrossHair()
{
    if (!m_pScreen) return;
    std::vector<CRect> list;
    // One list serves for all three parts, as no comparison is made here. This and the shared
    // marks list in OnMouseMove need collectors that append and do not clear what they are given.
    CollectCrossHairParts(list, list, list);
    InvalidateRectsOnLayer(2, list);
}

// ---- zoom, paging, blank bars ----

void CKLineWnd::ZoomIn()
{
    // Stops at the widest bar, or once ten or fewer bars fit in the plot.
    if (!m_bData || m_nBarWidth >= kMaxBarWidth || GetBarSlotCount() <= 10) return;
    // Steps of 2 keep an odd width odd, so such a bar keeps a middle pixel column. The gap follows
    // as half the width, rounded down: a width of 3 with gap 1 becomes 5 with gap 2.
    m_nBarWidth += 2;
    m_nBarGap = m_nBarWidth / 2;
    SaveLayout();
    if (Refresh(0, TRUE, TRUE, TRUE)) BuildInfoBox();
    InvalidateChart();
}

void CKLineWnd::ZoomOut()
{
    if (!m_bData || m_nBarWidth <= 1) return;
    m_nBarWidth -= 2;
    m_nBarGap = m_nBarWidth / 2;
    SaveLayout();
    if (Refresh(0, TRUE, TRUE, TRUE)) BuildInfoBox();
    InvalidateChart();
}

// Asks for the bars before the first visible one. PageForward mirrors this from the last visible
// bar, with the third argument 1 for the direction towards newer bars.
void CKLineWnd::PageBack()
{
    if (!HasBars()) return;
    if (SetRequestAnchor(m_bars.buffer[size_t(m_bars.nWindowStart)].time, 1, 0)) BuildInfoBox();
    InvalidateChart();
}

void CKLineWnd::PageForward()
{
    // When the window already reaches the newest bar there is no later page.
    if (!HasBars() || m_bars.bAtNewest) return;
    const int last = m_bars.nWindowStart + m_bars.nWindowCount - 1;
    if (SetRequestAnchor(m_bars.buffer[size_t(last)].time, 1, 1)) BuildInfoBox();
    InvalidateChart();
}

void CKLineWnd::ScrollHalfPageBack()
{
    if (!HasBars()) return;
    // Paging from the middle bar instead of the edge moves by half a window: a start of 100 with
    // 60 bars gives bar 130.
    const int mid = m_bars.nWindowStart + m_bars.nWindowCount / 2;
    if (SetRequestAnchor(m_bars.buffer[size_t(mid)].time, 1, 0)) BuildInfoBox();
    InvalidateChart();
}

void CKLineWnd::ScrollHalfPageForward()
{
    if (!HasBars() || m_bars.bAtNewest) return;
    const int mid = m_bars.nWindowStart + m_bars.nWindowCount / 2;
    if (SetRequestAnchor(m_bars.buffer[size_t(mid)].time, 1, 1)) BuildInfoBox();
    InvalidateChart();
}

// Sets how many empty slots follow the last bar. Without bars the number is just stored. With no
// blank so far and a window back in time, the call returns to the newest bars and leaves the blank
// at 0. At the newest bar, or with a blank already set, n is applied, negative values counting as
// 0.
void CKLineWnd::SetRightBlankBars(int n)
{
    if (!HasBars()) {
        m_nRightBlank = std::max(0, n);
        return;
    }
    const int first = m_bars.nWindowStart, count = m_bars.nWindowCount;
    const int last = first + count - 1;
    int changed = 0;
    if (m_nRightBlank == 0) {
        if (!m_bars.bAtNewest) {
            ClearRequestAnchor();
            changed = Refresh(0, TRUE, TRUE, FALSE);
        } else {
            m_nRightBlank = std::max(0, n);
            // The bars that still fit beside the blank, at least one. Example: 60 slots and n = 5
            // give c = 55; a window from 200 with 60 bars has total = 260, so bar 205 becomes the
            // first one and 205..259 remain.
            const int c = std::max(GetBarSlotCount() - m_nRightBlank, 1);
            // Too few bars to fill even the reduced width: there is room on the right already, so
            // no blank is kept.
            if (count < c) {
                m_nRightBlank = 0;
            } else {
                const int total = m_bars.nWindowStart + count; // bars up to the newest
                const int at = std::max(m_bars.nFirstValid, total - c);
                changed = SetRequestAnchor(m_bars.buffer[size_t(at)].time, 0, 1);
            }
        }
    } else {
        const int old = m_nRightBlank;
        m_nRightBlank = std::max(0, n);
        // A smaller blank pulls older bars in on the left, with the last visible bar as the
        // right-hand anchor. A larger one needs just a refresh, and an equal one requests nothing.
        if (m_nRightBlank < old) changed = SetRequestAnchor(m_bars.buffer[size_t(last)].time, 0, 0);
        else if (m_nRightBlank > old) changed = Refresh(0, TRUE, TRUE, FALSE);
    }
    if (changed) BuildInfoBox();
    InvalidateChart();
}

// The time of the daily, weekly or monthly bar under the cross-hair. 0 stands for no day: another
// period, no bars, the cross-hair off, or a cursor outside the plot or beyond the bars.
uint32_t CKLineWnd::GetCrossHairDayTime() const
{
    if (m_nPeriod != KP_DAY && m_nPeriod != KP_WEEK && m_nPeriod != KP_MONTH) return 0;
    if (!HasBars() || !m_bCrossHair) return 0;
    int pane = -1, region = -1;
    if (!HitTestRegion(m_nCursorX, m_nCursorY, pane, region) || region != 3) return 0;
    // XToIndex gives an index into the buffer while VisibleBar counts from the window's start,
    // hence the subtraction.
    const tagKLineBar* b = VisibleBar(XToIndex(m_nCursorX) - m_bars.nWindowStart);
    return b ? b->time : 0;
}

// ---- keys ----

void CKLineWnd::OnKeyDown(UINT nChar)
{
    switch (nChar) {
    case VK_UP: ZoomIn(); return;
    case VK_DOWN: ZoomOut(); return;
    case VK_RETURN:
        if (m_pOwner) m_pOwner->CycleChartMode();
        return;
    case VK_ESCAPE:
        // As on the time-sharing and tick charts: the cross-hair with its
        // data box goes first, then the chart mode the page came from.
        if (m_bCrossHair) {
            SetCrossHair(false);
            SaveLayout();
            BuildInfoBox();
            InvalidateChart();
        } else if (m_pOwner) {
            m_pOwner->LeaveChartMode();
        }
        return;
    case VK_PRIOR:
    case VK_NEXT:
        if (m_pOwner) m_pOwner->StepProduct(nChar == VK_NEXT ? 1 : 0);
        return;
    case VK_DELETE:
        // The order decides what one key press deletes: the selected overlay, else the selected
        // indicator, else the drawn objects. The overlay is removed here at once, whereas the
        // indicator is left to the posted command.
        if (m_pSelectedOverlay) {
            RemoveSelectedOverlay();
            if (m_pOwner) m_pOwner->RebuildSwitchTabs();
        } else if (m_pSelectedIndicator) {
            if (m_pOwner) m_pOwner->PostViewCommand(ID_KLINE_DELETE_INDICATOR);
        } else {
            for (int i = 0; i < kPaneCount; ++i)
                if (m_panes[i].nVisible && m_pDrawMgr[i]) m_pDrawMgr[i]->OnKeyDelete();
        }
        return;
    case VK_LEFT:
    case VK_RIGHT: KeyLeftRight(nChar); return;
    default: return;
    }
}

// Moves the cross-hair one bar and puts it on that bar's close; at the edge of the window the
// window moves instead. With Ctrl the keys page. The mouse pointer is taken along, so the next
// real mouse move starts from the same bar.
void CKLineWnd::KeyLeftRight(UINT nChar)
{
    if (!HasBars()) return;
    const bool left = nChar == VK_LEFT;
    // GetKeyState returns a negative value while the key is held down.
    if (GetKeyState(VK_CONTROL) < 0) {
        if (left)
            PageBack();
        else
            PageForward();
        return;
    }
    int first = m_bars.nWindowStart, count = m_bars.nWindowCount;
    int last = first + count - 1;
    int target;
    bool scrolled = false;
    if (!m_bCrossHair) {
        // The first press just shows the cross-hair, at the last visible bar for the left key and
        // at the first for the right key.
        SetCrossHair(true);
        SaveLayout();
        target = left ? last : first;
    } else {
        const int i = XToIndex(m_nCursorX);
        // A cursor beside the visible bars comes back to the last one, whichever key was pressed.
        if (i < first || i > last) {
            target = last;
        } else if (left && i > first) {
            target = i - 1;
        } else if (!left && i < last) {
            target = i + 1;
        } else if (left) {
            // At the first visible bar: the window moves one bar back.
            const int changed = count >= 2 ? SetRequestAnchor(m_bars.buffer[size_t(last - 1)].time, 0, 0)
                                           : SetRequestAnchor(m_bars.buffer[size_t(last)].time, 1, 0);
            // The window did not move, so the cursor stays where it is.
            if (!changed) return;
            scrolled = true;
            // Read from the window after the request, which has moved it; the indexes taken above
            // no longer apply.
            target = m_bars.nWindowStart;
        } else {
            if (m_bars.bAtNewest) return;
            const int changed = count >= 2 ? SetRequestAnchor(m_bars.buffer[size_t(first + 1)].time, 0, 1)
                                           : SetRequestAnchor(m_bars.buffer[size_t(first)].time, 1, 1);
            if (!changed) return;
            scrolled = true;
            target = m_bars.nWindowStart + m_bars.nWindowCount - 1;
        }
    }
    // The request may have replaced the bars, so their presence and the window are read again and
    // the target is clamped before it indexes the buffer.
    if (!HasBars()) return;
    first = m_bars.nWindowStart;
    count = m_bars.nWindowCount;
    target = std::clamp(target, first, first + count - 1);
    // The old place must be marked before the cursor changes and the new one after it, below. A
    // scrolled window is repainted whole, which covers both.
    if (!scrolled) InvalidateCrossHair();
    const tagKLineBar& bar = m_bars.buffer[size_t(target)];
    m_nCursorX = IndexToX(target) + m_nBarWidth / 2;
    // The exact height of the close is kept beside the whole pixel in m_nCursorY, which has lost
    // the fraction.
    m_dCursorY = ScaleToY(float(PriceToScale(bar.close, FALSE, -1)), 0);
    m_nCursorY = int(m_dCursorY);
    BuildInfoBox();
    if (scrolled)
        InvalidateChart();
    else
        InvalidateCrossHair();
    if (m_pScreen) {
        POINT p = m_pScreen->WndToHost(this, CPoint(m_nCursorX, m_nCursorY));
        m_pScreen->ClientToScreen(&p);
        QCursor::setPos(p.x, p.y);
    }
}

// ---- information box ----

void CKLineWnd::BuildInfoBox()
{
    // Cleared before the checks, so an early return leaves an empty list and no old values remain.
    // The list holds the date, then a label and a value in turn: 15 entries, or 19 with volume and
    // amount.
    m_infoLines.clear();
    m_nInfoBoxWidth = -1;
    if (!HasBars() || !m_bCrossHair) return;
    int pane = -1, region = -1;
    if (!HitTestRegion(m_nCursorX, m_nCursorY, pane, region) || region != 3) return;
    const int B = XToIndex(m_nCursorX);
    const int first = m_bars.nWindowStart, last = first + m_bars.nWindowCount - 1;
    if (B < first || B > last) return;
    const tagKLineBar& bar = m_bars.buffer[size_t(B)];
    tagChartDatePanel& panel = GetChartDatePanel();
    // The date panel is repainted when the cross-hair reaches a bar of another time, not on each
    // move within one bar.
    if (panel.bShown && panel.nTime != int64_t(bar.time)) {
        panel.nTime = bar.time;
        const int L = GetLeftAxisWidth(), T = GetPaneTop(0) + 22;
        InvalidateRectOnLayer(1, CRect(L, T, L + 212, T + 144));
    }
    // The base for changes is the previous close, provided that bar is valid and visible; for the
    // first visible bar it is the bar's own open. Example: a previous close of 50 and a close of
    // 51 give a change of 1 and 2 percent.
    const bool hasPrev = B - 1 >= std::max(m_bars.nFirstValid, 0) && B - 1 >= first;
    const double R = hasPrev ? m_bars.buffer[size_t(B - 1)].close : bar.open;
    const CColorManager* cm = CColorManager::GetInstance();
    // The skin's label colour is white in both skins: on the white skin's
    // near-white box it would not show.
    const COLORREF label = klinepaint::ReadableLabelText(cm->GetColor(55), cm->GetColor(52));
    auto price = [&](double v) {
        CString s;
        FormatPrice(s, m_nDigits, v);
        return s;
    };
    tagDateTimeParts t{};
    SplitTimeInZone(bar.time, t);
    CString date;
    switch (m_nPeriod) {
    case KP_MIN1:
    case KP_MIN3:
    case KP_MIN5:
    case KP_MIN15:
    case KP_MIN30:
    case KP_HOUR:
    case KP_NMIN:
    case KP_HOUR2:
    case KP_HOUR4:
    case KP_NHOUR: date.Format(u"%02d/%02d %02d:%02d", t.nMonth, t.nDay, t.nHour, t.nMinute); break;
    case KP_DAY:
    case KP_NDAY:
    case KP_WEEK:
    case KP_MONTH: date.Format(u"%d/%02d/%02d", t.nYear, t.nMonth, t.nDay); break;
    case KP_YEAR: date.Format(u"%d", t.nYear); break;
    // For other periods the date stays empty but is still added, which keeps the order of the
    // entries.
    default: break;
    }
    m_infoLines.push_back({date, cm->GetColor(51)});
    m_infoLines.push_back({LoadLangText(6000), label});
    // Without a previous bar the open would be compared with itself, so it takes the date's colour
    // instead of a change colour.
    m_infoLines.push_back({price(bar.open), hasPrev ? GetChangeColour(bar.open, R) : cm->GetColor(51)});
    const int texts[3] = {6001, 6002, 6003};
    const float values[3] = {bar.high, bar.low, bar.close};
    for (int i = 0; i < 3; ++i) {
        m_infoLines.push_back({LoadLangText(UINT(texts[i])), label});
        m_infoLines.push_back({price(values[i]), GetChangeColour(values[i], R)});
    }
    const COLORREF closeColour = GetChangeColour(bar.close, R);
    m_infoLines.push_back({LoadLangText(6099), label});
    m_infoLines.push_back({price(bar.close - R), closeColour});
    // A base of 0 shows 0 percent instead of dividing by zero; the range below does the same. With
    // a base of 50, a high of 52 and a low of 49 the range is 6 percent.
    const CString pct = FormatChartPercent(R != 0 ? (bar.close - R) * 100.0 / R : 0.0);
    m_infoLines.push_back({LoadLangText(6100), label});
    m_infoLines.push_back({pct, closeColour});
    const CString range = FormatChartPercent(R != 0 ? (double(bar.high) - bar.low) * 100.0 / R : 0.0);
    // The range's gold label, a shade darker on the white skin's box to be read there.
    m_infoLines.push_back({LoadLangText(6101), cm->IsWhiteSkin() ? RGB(160, 110, 20) : RGB(199, 142, 31)});
    m_infoLines.push_back({range, label});
    // The kind is bits 16 to 23 of the class key: 0x00020005 gives 2. Kinds 4 and 8 end the box
    // here, without volume and amount.
    const int kind = int((m_bars.nClassKey >> 16) & 0xFF);
    if (kind != 4 && kind != 8) {
        CString v;
        FormatVolume(v, bar.volume);
        m_infoLines.push_back({LoadLangText(6004), label});
        m_infoLines.push_back({v, label});
        const CString amountLabel = kind == 1 ? LoadLangText(6005) : (kind == 2 || kind == 3) ? LoadLangText(6102) : CString();
        CString a;
        // Kinds 2 and 3 show a fixed "0" under their own label, whatever amount the bar holds; the
        // other kinds show the bar's amount, with an empty label unless the kind is 1.
        if (kind == 2 || kind == 3)
            a = u"0";
        else
            FormatVolume(a, bar.amount);
        m_infoLines.push_back({amountLabel, label});
        m_infoLines.push_back({a, label});
    }
}
