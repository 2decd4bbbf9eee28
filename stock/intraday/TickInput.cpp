// The tick chart's coordinates, hit tests, the information box, and the
// mouse and keys: dragging the time strip, zoom, the cross-hair and its
// keyboard steps, the rubber band and the indicator lines.
#include "intraday/TickWnd.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/GlobalConstants.h"
#include "core/LangPublic.h"
#include "kline/KLinePaintUtil.h"
#include "marketdata/MarketFormat.h"
#include "widgets/VirtualScreen.h"
#include "win/Input.h"
#include "win/PopupWindow.h"
#include "widgets/ChartValueFormat.h"

#include <algorithm>
#include <cmath>

// ---- coordinates --------------------------------------------------------------

int CTickWnd::GetLeftAxisWidth() const { return CConfig::GetInstance()->IsPriceAxisRight() ? 0 : kAxisColumn; }
// With the axis on the left the plot starts at kAxisColumn and runs to the window's edge; with the
// axis on the right it starts at 0 and stops kAxisColumn short.
int CTickWnd::GetPlotRight() const { return CConfig::GetInstance()->IsPriceAxisRight() ? m_nWidth - kAxisColumn : m_nWidth; }
int CTickWnd::GetAxisTextLeft() const { return CConfig::GetInstance()->IsPriceAxisRight() ? m_nWidth - 65 : 0; }
int CTickWnd::GetAxisTextRight() const { return CConfig::GetInstance()->IsPriceAxisRight() ? m_nWidth : 65; }

// Divides the distance from the plot's left edge by the width of a tick and cuts the fraction.
// With a step of 4 and no left axis, x = 10 gives 2.5, hence FirstShown() + 2. The result is not
// clamped to the window, so callers check it with IsShown.
int CTickWnd::XToIndex(double x) const
{
    // Written as a negation so that a NaN step is caught as well as zero and negative ones.
    if (!(m_dTickStep > 0)) return FirstShown();
    const float f = float((x - GetLeftAxisWidth()) / m_dTickStep);
    // Converting a float outside the range of int is undefined, so far-off values are turned away
    // first.
    if (!std::isfinite(f) || std::fabs(f) > 1e8f) return FirstShown();
    int i = int(f);
    const float rest = f - float(i);
    // Rounding can leave a value just short of a whole tick: 2.995 counts as 3, while 2.98 stays
    // 2. Negative values are treated the same way in the other direction.
    if (std::fabs(rest - 1.0f) < 0.01f) ++i;
    else if (std::fabs(rest + 1.0f) < 0.01f) --i;
    return i + FirstShown();
}

int CTickWnd::ColumnArea(int x) const
{
    // Gives 0 for the axis text, 1 for the plot and -1 for the rest. The text is tested first, so
    // a column that is in both counts as axis.
    if (x >= GetAxisTextLeft() && x < GetAxisTextRight()) return 0;
    return x < GetLeftAxisWidth() || x >= GetPlotRight() ? -1 : 1;
}

int CTickWnd::ValueIndex() const
{
    if (!HasTicks()) return -1;
    // Without a cross-hair, or with it off the shown ticks, the values are those of the last shown
    // tick; -1 is returned just when there are no ticks.
    if (!m_bCrossHair) return LastShown();
    const int i = XToIndex(m_dCrossX);
    return IsShown(i) ? i : LastShown();
}

tagIndicatorPaintArgs CTickWnd::PaintArgs(int pane) const
{
    tagIndicatorPaintArgs a = PaneIndicatorArgs<CTickWnd>(pane);
    // Slots are counted from index 0, not from the first shown tick. Without ticks the range is 0
    // to -1, so a loop from first to last does not run.
    a.nSlots = HasTicks() ? LastShown() + 1 : 0;
    a.nFirst = HasTicks() ? FirstShown() : 0;
    a.nLast = HasTicks() ? LastShown() : -1;
    return a;
}

bool CTickWnd::HitTestIndicatorLine(const tagChartIndicator& ind, int pane, int x, int y) const
{
    if (!HasTicks()) return false;
    const CPoint pt(x, y);
    // Volume indicators are tested here as upright bars from the zero line to the value, with 5
    // pixels of tolerance; other indicators go to the line test.
    if (!IsVolumeIndicatorName(ind.strName)) return HitIndicatorLines(ind, PaintArgs(pane), pt);
    const bool vol = ind.strName == u"VOL";
    const int y0 = SnapFloatToIntStrict(PriceToY(0, pane));
    for (int i = FirstShown(); i <= LastShown(); ++i) {
        const tagTick& t = ShownTick(i);
        const double v = vol ? t.volume : double(t.volume) * t.price;
        const int px = SnapFloatToIntStrict(IndexToX(i));
        if (DistanceToSegment(pt, CPoint(px, SnapFloatToIntStrict(PriceToY(v, pane))), CPoint(px, y0)) <= 5)
            return true;
    }
    return false;
}

void CTickWnd::SelectIndicatorAt(int x, int y)
{
    // Cleared before the tests, so a click that hits no line also drops the former selection.
    m_pSelectedIndicator = nullptr;
    m_nSelectedPane = -1;
    if (!HasTicks()) return;
    int pane = -1, area = -1;
    // Pane 0 is the price pane and has no entry in m_subIndicators; pane 1 uses entry 0.
    if (!HitTestArea(m_ptMouse.x, m_ptMouse.y, pane, area) || pane <= 0) return;
    tagChartIndicator& ind = *m_subIndicators[pane - 1];
    if (!ind.strName.IsEmpty() && HitTestIndicatorLine(ind, pane, x, y)) {
        m_pSelectedIndicator = &ind;
        m_nSelectedPane = pane;
    }
    // The pane becomes the selected one even when no line was hit, and the owner's tabs are
    // rebuilt to follow.
    m_nSelectedSubPane = pane;
    if (m_pOwner) m_pOwner->RebuildSwitchTabs();
}

void CTickWnd::GetPricePointsInRange(int x1, int x2, int kind, std::vector<CPoint>& out) const
{
    if (!HasTicks() || !m_panes[0].nVisible) return;
    const int a = XToIndex(x1), b = XToIndex(x2);
    // Both ends must fall on shown ticks, otherwise nothing is added. The tick at x2 is left out,
    // so equal or reversed ends give no points; out is appended to, not cleared.
    if (!IsShown(a) || !IsShown(b)) return;
    for (int i = a; i < b; ++i) {
        const double v = kind >= 1 && kind <= 3 ? ShownTick(i).price : 0.0;
        out.emplace_back(int(IndexToX(i)), SnapFloatToIntStrict(PriceToY(v, 0)));
    }
}

// ---- the information box --------------------------------------------------------

void CTickWnd::UpdateCursorInfoBox()
{
    // Emptied first, so each early return below leaves no box.
    m_infoBox.clear();
    if (!HasTicks() || !m_bCrossHair || !MouseInPlot()) return;
    const int i = XToIndex(m_dCrossX);
    if (!IsShown(i)) return;
    const tagTick& t = ShownTick(i);
    const tagTickColours c = Colours();
    const CConfig* cfg = CConfig::GetInstance();
    // Without a usable reference price the change and the percentage become dashes and the price
    // takes the flat colour.
    const bool hasRef = IsMarkablePrice(m_fReference);
    const COLORREF priceColour = hasRef ? cfg->GetRiseFallColor(2, t.price, m_fReference) : c.flat;
    // Entries are kept in the order of these calls, so moving a call separates a label from its
    // value.
    auto add = [&](const CString& text, COLORREF colour) { m_infoBox.push_back({text, colour}); };
    CString s;
    add(LoadLangText(6108), c.infoTitle);
    add(m_ticks.strName2, c.infoText);
    add(LoadLangText(6025), c.infoText);
    tagDateTimeParts parts;
    SplitTimeInZone(int64_t(t.time), parts);
    s.Format(u"%02d:%02d", parts.nHour, parts.nMinute);
    add(s, c.infoText);
    add(LoadLangText(6026), c.infoText);
    FormatFloatPrice(s, m_nDigits, t.price, false);
    add(s, priceColour);
    add(LoadLangText(6109), c.infoText);
    if (hasRef)
        FormatFloatPrice(s, m_nDigits, t.price - m_fReference, true);
    else
        s = u"---";
    add(s, priceColour);
    add(LoadLangText(6110), RGB(0xC7, 0x8E, 0x1F));
    // A price of 102 against a reference of 100 gives 2 percent.
    if (hasRef)
        s = FormatChartPercent((double(t.price) - m_fReference) * 100.0 / m_fReference);
    else
        s = u"---";
    add(s, priceColour);
    const int kind = MarketKind();
    // For these two kinds the box ends here, without volume entries.
    if (kind == 4 || kind == 8) return;
    add(LoadLangText(6027), c.infoText);
    if (kind >= 1 && kind <= 3) {
        FormatSignedVolume(s, t.volume);
        add(s, c.infoText);
        add(LoadLangText(kind == 1 ? 6111 : 6112), c.infoText);
        FormatVolume(s, t.volume * t.price);
        add(s, c.infoText);
    } else {
        // Adds as many entries as the branch above, so the box has the same length for both.
        for (int k = 0; k < 3; ++k) add(LoadLangText(6027), c.infoText);
    }
}

// ---- mouse ----------------------------------------------------------------------

BOOL CTickWnd::OnSetCursor(CPoint pt)
{
    const bool onStrip = pt.y >= m_nTimeStripTop && pt.y < m_nTimeStripTop + kTimeStrip &&
                         pt.x >= GetLeftAxisWidth() && pt.x < GetPlotRight();
    // During a strip drag the cursor stays even when the pointer leaves the strip, and a press
    // that began elsewhere does not take it on when crossing the strip.
    if ((m_bLButtonDown && m_bStripDrag) || (!m_bLButtonDown && onStrip)) {
        // The left-right cursor of the time-strip drag (the platform's west-east one).
        ::SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
        return TRUE;
    }
    return DrawingsSetCursor(pt);
}

// Moves the window by whole ticks; a positive n, dragging right, goes back in time and a negative
// one goes forward. With a step of 4 and the pointer 10 to the left, n is -2 and the start moves
// by -8, so the remaining 2 pixels count towards the next step.
void CTickWnd::StripDragTo(int x)
{
    const double step = m_dTickStep;
    const int n = int((x - m_nDragStartX) / step);
    if (n == 0) return;
    // If the last step also went left and the first shown tick is still the same, the window could
    // not move, so the step is ignored.
    if (n < 0 && m_nDragDirection == 0 && m_nDragSequence == SequenceOf(FirstShown())) return;
    m_nDragStartX += int(n * step);
    m_nDragDirection = n > 0 ? 1 : 0;
    m_nDragSequence = SequenceOf(FirstShown());
    if (n < 0) {
        if (IsFollowing()) {
            // While the window follows the newest tick, dragging left widens the empty space
            // instead. With a capacity of 100, a blank reaching 100 is set back to 98.
            m_nBlank += -n;
            if (m_nBlank <= 0) return;
            const int cap = GetPlotTickCapacity();
            if (cap <= m_nBlank) {
                m_nBlank = cap - 2;
                return;
            }
            // The tick -n places on from the first shown one, when the load
            // brought it; past the loaded ticks the window follows the newest.
            bool loaded = false;
            if (const tagTick* t = LoadedTick(FirstShown() - n))
                loaded = SetAnchor(t->field5, 0, 1) || SetAnchor(-1, 0, 0);
            else
                loaded = SetAnchor(-1, 0, 0);
            AfterMove(loaded);
        } else if (-n >= m_nShown) {
            // A step of at least the whole window turns a page, since no tick now on screen would
            // remain.
            PageForward();
        } else {
            // Forward moves name the tick that should come first on screen and pass 1 last;
            // backward moves name the one that should come last and pass 0.
            AfterMove(SetAnchor(SequenceOf(FirstShown() - n), 0, 1));
        }
        return;
    }
    if (m_nBlank > 0) {
        // Dragging right uses up the empty space before older ticks are paged in; a blank of 5
        // with n = 8 becomes 0.
        m_nBlank = std::max(m_nBlank - n, 0);
        bool loaded = false;
        if (const tagTick* t = LoadedTick(FirstShown() - n))
            loaded = SetAnchor(t->field5, 0, 1) || SetAnchor(-1, 0, 0);
        else
            loaded = SetAnchor(-1, 0, 0);
        if (loaded) UpdateCursorInfoBox();
        // The line drawn at once must reach the screen: the layer is invalidated.
        Invalidate(0);
    } else if (n >= m_nShown) {
        PageBack();
    } else {
        AfterMove(SetAnchor(SequenceOf(LastShown() - n), 0, 0));
    }
}

void CTickWnd::CollectRubberBandRects(std::vector<CRect>& out) const
{
    // The band can be dragged up or to the left, so its corners are put in order first. Only the
    // four edges are collected, each one pixel thick; the + 1 is there because right and bottom
    // are exclusive. From (10,10) to (30,20) the top edge is (10,10,31,11).
    CRect n(m_ptBandStart.x, m_ptBandStart.y, m_ptBandEnd.x, m_ptBandEnd.y);
    n.NormalizeRect();
    out.emplace_back(n.left, n.top, n.right + 1, n.top + 1);
    out.emplace_back(n.left, n.bottom, n.right + 1, n.bottom + 1);
    out.emplace_back(n.left, n.top, n.left + 1, n.bottom + 1);
    out.emplace_back(n.right, n.top, n.right + 1, n.bottom + 1);
}

void CTickWnd::OnMouseMove(CPoint pt)
{
    if (!HasTicks() || pt == m_ptMouse) return;
    if (m_bStripDrag) {
        StripDragTo(pt.x);
        return;
    }
    std::vector<CRect> rects;
    if (m_bRubberBand) {
        // The old outline is collected before the end point moves and the new one after, so one is
        // erased and the other drawn.
        CollectRubberBandRects(rects);
        m_ptBandEnd = pt;
        CollectRubberBandRects(rects);
        for (const CRect& rc : rects) Invalidate(2, &rc);
        return;
    }
    DrawingsMouseMove(pt);
    HoverPaneHotSpots(pt, rects);
    // Run once with the old mouse position and once with the new. The position and the information
    // box must change between the two calls, or traces of the old cross-hair would stay on screen.
    auto collect = [&] {
        for (int k = 1; k < kChartPaneCount; ++k) CollectPaneTitleRects(k, rects);
        CollectCursorLabelRects(rects);
        CollectCrossHairRects(rects);
        CollectInfoBoxRects(GetLeftAxisWidth(), GetPlotRight(), rects);
    };
    collect();
    m_ptMouse = pt;
    m_dCrossX = pt.x;
    m_dCrossY = pt.y;
    m_bCursorTagsHidden = false;
    UpdateCursorInfoBox();
    collect();
    for (const CRect& rc : rects) Invalidate(2, &rc);
}

void CTickWnd::OnLButtonDblClk(CPoint pt)
{
    SetCrossHair(!m_bCrossHair);
    StoreLastLayout();
    UpdateCursorInfoBox();
    m_pSelectedIndicator = nullptr;
    m_nSelectedPane = -1;
    int pane = -1, area = -1;
    if (HasTicks() && HitTestArea(m_ptMouse.x, m_ptMouse.y, pane, area) && pane > 0) {
        tagChartIndicator& ind = *m_subIndicators[pane - 1];
        // The selection is in place before the owner is asked to show the parameters.
        if (HitTestIndicatorLine(ind, pane, pt.x, pt.y)) {
            m_pSelectedIndicator = &ind;
            m_nSelectedPane = pane;
            if (m_pOwner) m_pOwner->PostViewCommand(ID_KLINE_INDICATOR_PARAMS);
        }
        m_nSelectedSubPane = pane;
        if (m_pOwner) m_pOwner->RebuildSwitchTabs();
    }
    Invalidate(0);
    Invalidate(2);
}

void CTickWnd::OnLButtonDown(CPoint pt)
{
    // Set even without ticks, because OnSetCursor reads it.
    m_bLButtonDown = TRUE;
    if (!HasTicks()) return;
    if (pt.y >= m_nTimeStripTop && pt.y < m_nTimeStripTop + kTimeStrip && pt.x >= GetLeftAxisWidth() &&
        pt.x < GetPlotRight()) {
        m_bStripDrag = TRUE;
        m_nDragStartX = pt.x;
        // Reset so that a drag which ended against the newest tick does not block the first step
        // of this one.
        m_nDragSequence = 0;
        m_nDragDirection = 0;
        return;
    }
    SelectIndicatorAt(pt.x, pt.y);
    const bool taken = DrawingsLButtonDown(pt);
    ClickPaneHotSpots(pt);
    if (!taken) {
        // A band starts only when no drawing took the press. Both ends begin at the same point, so
        // the first move has a valid old outline to erase.
        m_bRubberBand = TRUE;
        m_ptBandStart = m_ptBandEnd = pt;
    }
    Invalidate(0);
}

void CTickWnd::OnLButtonUp(CPoint pt)
{
    m_bLButtonDown = FALSE;
    if (m_bStripDrag) {
        // Ended before the check for ticks, so a drag also stops when the ticks have gone in the
        // meantime.
        m_bStripDrag = FALSE;
        Invalidate(0);
        return;
    }
    if (!HasTicks()) return;
    if (m_bRubberBand) {
        // What a selection should do is not settled: the band ends without effect.
        std::vector<CRect> rects;
        CollectRubberBandRects(rects);
        for (const CRect& rc : rects) Invalidate(2, &rc);
        m_bRubberBand = FALSE;
        return;
    }
    DrawingsLButtonUp(pt);
}

void CTickWnd::OnRButtonUp(CPoint pt)
{
    // Drawings get the click first; the context menu opens when they leave it or there are no
    // ticks.
    if (HasTicks() && DrawingsRButtonUp(pt)) return;
    if (m_pOwner) m_pOwner->ShowChartContextMenu(pt);
}

// ---- keys -----------------------------------------------------------------------

void CTickWnd::MoveKeyCrossHair(bool left)
{
    if (!HasTicks()) return;
    int c = 0;
    // The first key press just turns the cross-hair on, at the last shown tick for left and at the
    // first for right.
    if (!m_bCrossHair) {
        SetCrossHair(true);
        StoreLastLayout();
        c = left ? LastShown() : FirstShown();
    } else {
        c = XToIndex(m_dCrossX);
        if (left) {
            // A cross-hair that is off the shown ticks comes back at the last one.
            if (!IsShown(c)) {
                c = LastShown();
            } else if (c == FirstShown()) {
                if (m_nAnchor == 0) return;
                // At the left edge the window moves instead of the cross-hair: the tick before the
                // last becomes the last, which lets an older one in. With one tick shown there is
                // no such neighbour, so that tick itself is passed with a second argument of 1.
                const bool ok = m_nShown > 1 ? SetAnchor(SequenceOf(LastShown() - 1), 0, 0)
                                             : SetAnchor(SequenceOf(LastShown()), 1, 0);
                // The move can fail or leave no ticks, and then c would point at nothing.
                if (!ok || !HasTicks()) return;
                // Read again, because the window has changed since c was worked out.
                c = FirstShown();
            } else {
                --c;
            }
        } else {
            if (c < FirstShown() || c > LastShown()) {
                c = LastShown();
            } else if (c == LastShown()) {
                // While the window follows the newest tick there is nothing further right to step
                // to.
                if (IsFollowing()) return;
                const bool ok = m_nShown > 1 ? SetAnchor(SequenceOf(FirstShown() + 1), 0, 1)
                                             : SetAnchor(SequenceOf(FirstShown()), 1, 1);
                if (!ok || !HasTicks()) return;
                c = LastShown();
            } else {
                ++c;
            }
        }
    }
    // The height comes from the tick's price, so keyboard steps keep the cross-hair on the price
    // line. The branches above leave c on a shown tick, which ShownTick relies on.
    const double x = IndexToX(c), y = PriceToY(ShownTick(c).price, 0);
    PlaceKeyCrossHair(x, y, CPoint(int(x), int(y)));
}
