// The mouse on the trade-line layer: hovering arms a line and shows its
// handles and tip; a press picks a stop-loss, take-profit or order line up
// and the next press drops it at a new price (handed to the trading
// controller, which opens its dialog with it); a press on a handle slides the
// label along the line; the set icon of a label opens the line's menu; lines
// lying at one price are told apart by a menu.
#include "drawtools/KLineDealLine.h"

#include "core/LangPublic.h"
#include "kline/KLineWnd.h"
#include "marketdata/MarketFormat.h"
#include "widgets/PngMenu.h"
#include "widgets/VirtualScreen.h"
#include "win/Input.h"
#include "platform/TextRes.h"

#include <algorithm>

namespace {

CKLineDealLine::MenuRunner& Runner()
{
    static CKLineDealLine::MenuRunner runner;
    return runner;
}

// Menu commands of the line menus.
constexpr UINT kCmdCloseOrCancel = 1;
constexpr UINT kCmdModify = 2;
constexpr UINT kCmdLabelLeft = 4;

bool IsPositionKind(int kind) { return kind >= DEAL_LINE_POSITION && kind <= DEAL_LINE_GROUP_POSITION; }

} // namespace

void CKLineDealLine::SetMenuRunner(MenuRunner runner) { Runner() = std::move(runner); }

namespace {

UINT RunMenu(CPngMenu& menu, CVirtualScreen* host, CPoint ptScreen)
{
    if (Runner()) return Runner()(menu, ptScreen);
    return menu.TrackPopupMenu(ptScreen.x, ptScreen.y, host);
}

// A point of the chart in screen coordinates (through its host window).
CPoint ChartToScreen(CKLineWnd& chart, CPoint pt)
{
    if (!chart.m_pScreen) return pt;
    CPoint p = chart.m_pScreen->WndToHost(&chart, pt);
    chart.m_pScreen->ClientToScreen(&p);
    return p;
}

void AppendLabelSubmenu(CPngMenu& menu, int labelPos)
{
    CMenu shape;
    const UINT at = UINT(menu.GetItemCount());
    menu.InsertItem(at, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(&shape), LoadLangText(57434).GetString());
    tagPNGMENUITEM* rec = menu.GetItem(int(at));
    if (!rec || !rec->pSubMenu) return;
    rec->pSubMenu->DestroyMenu();
    for (int i = 0; i < 3; ++i) {
        UINT flags = MF_BYPOSITION | MF_STRING;
        if (i == labelPos) flags |= MF_CHECKED;
        rec->pSubMenu->InsertItem(UINT(i), flags, kCmdLabelLeft + UINT(i), LoadLangText(57435 + UINT(i)).GetString());
    }
}

} // namespace

CPoint CKLineDealLine::Clamp(CPoint pt) const
{
    if (!m_bDragging) return pt;
    const CRect& rc = m_rcClip;
    pt.x = std::clamp(int(pt.x), int(rc.left), std::max(int(rc.left), int(rc.right)));
    pt.y = std::clamp(int(pt.y), int(rc.top), std::max(int(rc.top), int(rc.bottom)));
    return pt;
}

void CKLineDealLine::CancelInteraction()
{
    m_bDragging = 0;
    m_bGhostShown = 0;
    ReleaseClip();
    m_bArmed = 0;
    m_nClickCount = 2;
    m_bLabelMoving = 0;
    InvalidateLayer(1);
}

void CKLineDealLine::SetLabelAt(const tagDealLineItem& which, int x)
{
    tagDealLineItem* line = FindLine(which.nId, which.nKind);
    if (!line || m_rcPlot.Width() <= 0) return;
    line->bCustomPos = 1;
    line->fLabelFraction = float(DividePrices(0, double(x), double(m_rcPlot.Width())));
}

// ---- hit tests ----

bool CKLineDealLine::HitTestLine(int x, int y)
{
    if (!(m_rcPlot.left <= x && x <= m_rcPlot.right && m_rcPlot.top <= y && y <= m_rcPlot.bottom)) return false;
    for (const auto& line : m_lines) {
        if (!IsVisibleAt(PriceToY(line->dPrice))) continue;
        if (line->ptStart.y - 2 <= y && y <= line->ptStart.y + 2 && line->ptStart.x <= x) {
            CurrentLine() = *line;
            return true;
        }
    }
    return false;
}

tagDealLineItem* CKLineDealLine::HitTestIcon(int x, int y)
{
    for (auto& line : m_lines)
        if (IconRectOf(line->rcBox).PtInRect(CPoint(x, y))) return line.get();
    return nullptr;
}

tagDealAverageLine* CKLineDealLine::HitTestAverageIcon(int x, int y)
{
    for (tagDealAverageLine* line : {&m_buyAverage, &m_sellAverage})
        if (m_bAverageLine && IconRectOf(line->rcBox).PtInRect(CPoint(x, y))) return line;
    return nullptr;
}

CString CKLineDealLine::PickItemText(const tagDealLineItem& line)
{
    CString side = LoadTextResText(line.nDirection == 1 ? 23413 : 23410);
    if (line.nKind == DEAL_LINE_POSITION_SL || line.nKind == DEAL_LINE_ORDER_SL) side = LoadTextResText(30015);
    if (line.nKind == DEAL_LINE_POSITION_TP || line.nKind == DEAL_LINE_ORDER_TP) side = LoadTextResText(30018);
    CString lots, id;
    lots.Format(u"%0.2f", line.dVolume);
    id.Format(u"#%d", int(line.nId));
    return LoadTextResText(IsPositionKind(line.nKind) ? 16003 : 16009) + u"|" + side + u"|" + lots + u"|" + id;
}

int CKLineDealLine::PickLine(int x, int y)
{
    std::vector<const tagDealLineItem*> candidates;
    for (const auto& line : m_lines) {
        if (line->nKind == DEAL_LINE_POSITION || !IsVisibleAt(PriceToY(line->dPrice))) continue;
        if (line->ptStart.y - 2 <= y && y <= line->ptStart.y + 2 && line->ptStart.x <= x) candidates.push_back(line.get());
    }
    if (candidates.size() < 2) return 2;
    CPngMenu menu;
    // The lines as they are now: the menu runs its own loop, in which the
    // store may change them.
    std::vector<tagDealLineItem> chosen;
    for (size_t i = 0; i < candidates.size(); ++i) {
        chosen.push_back(*candidates[i]);
        menu.InsertItem(UINT(i), MF_BYPOSITION | MF_STRING, i + 1, PickItemText(*candidates[i]).GetString());
    }
    const UINT cmd = RunMenu(menu, m_chart.m_pScreen, ChartToScreen(m_chart, m_ptPress));
    if (cmd == 0 || cmd > chosen.size()) return 0;
    const tagDealLineItem& pick = chosen[cmd - 1];
    tagDealLineItem* line = FindLine(pick.nId, pick.nKind);
    if (!line) return 0;
    CurrentLine() = *line;
    m_dragCopy = *line;
    return 3;
}

// ---- menus ----

void CKLineDealLine::ShowLineMenu(const tagDealLineItem& which)
{
    // A copy: the line may leave the list while the menu is open.
    const tagDealLineItem line = which;
    CPngMenu menu;
    if (line.nKind == DEAL_LINE_ORDER)
        menu.InsertItem(0, MF_BYPOSITION | MF_STRING, kCmdCloseOrCancel, LoadLangText(57431).GetString());
    if (line.nKind == DEAL_LINE_POSITION)
        menu.InsertItem(0, MF_BYPOSITION | MF_STRING, kCmdCloseOrCancel, LoadLangText(57432).GetString());
    menu.InsertItem(UINT(menu.GetItemCount()), MF_BYPOSITION | MF_STRING, kCmdModify, LoadLangText(57433).GetString());
    AppendLabelSubmenu(menu, line.nLabelPos);
    const UINT cmd = RunMenu(menu, m_chart.m_pScreen, ChartToScreen(m_chart, CPoint(line.rcBox.left + 1, line.rcBox.bottom)));
    if (cmd >= kCmdLabelLeft && cmd <= kCmdLabelLeft + 2) {
        if (tagDealLineItem* stored = FindLine(line.nId, line.nKind)) {
            stored->nLabelPos = int(cmd - kCmdLabelLeft);
            stored->bCustomPos = 0;
            InvalidateLayer(1);
        }
    } else if (cmd == kCmdCloseOrCancel) {
        GetDealLineTrading()->CloseOrCancelChartLine(line.nId, line.nKind);
    } else if (cmd == kCmdModify) {
        GetDealLineTrading()->OpenChartLineModify(ChartCode(), line.nId, line.nKind);
    }
}

void CKLineDealLine::ShowAverageLineMenu(tagDealAverageLine& line)
{
    CPngMenu menu;
    AppendLabelSubmenu(menu, line.nLabelPos);
    const UINT cmd = RunMenu(menu, m_chart.m_pScreen, ChartToScreen(m_chart, CPoint(line.rcBox.left + 1, line.rcBox.bottom)));
    if (cmd >= kCmdLabelLeft && cmd <= kCmdLabelLeft + 2) {
        // The average lines are members: they outlive the menu.
        line.nLabelPos = int(cmd - kCmdLabelLeft);
        line.bCustomPos = 0;
        InvalidateLayer(1);
    }
}

// ---- the mouse ----

void CKLineDealLine::ClearHover()
{
    if (m_nHoverKind == 0 && m_nHoverId == 0) return;
    tagDealLineItem* line = FindLine(m_nHoverId, m_nHoverKind);
    m_nHoverKind = 0;
    m_nHoverId = 0;
    if (line) {
        const CRect rc = IconRectOf(line->rcBox);
        InvalidateLayer(1, &rc);
    }
}

void CKLineDealLine::UpdateTip(bool bOn, int x, int y)
{
    CString text;
    if (bOn && m_rcPlot.left <= x && x <= m_rcPlot.right && m_rcPlot.top <= y && y <= m_rcPlot.bottom) {
        const tagDealLineItem& current = CurrentLine();
        const CPoint pt(x, y);
        if (GetDealLineHandleRect(current, 0).PtInRect(pt) || GetDealLineHandleRect(current, 1).PtInRect(pt)) {
            text = CTextRes::GetInstance()->LoadStringW(33475, 1);
            m_bOverHandle = 1;
        } else if (current.nKind != DEAL_LINE_POSITION) {
            text = CTextRes::GetInstance()->LoadStringW(33466, 1);
        } else {
            // Over a position's own line nothing is said (its price cannot
            // be moved).
            LastTipText() = text;
            return;
        }
    }
    if (text != LastTipText() && m_chart.m_pScreen && m_chart.m_pScreen->GetSafeHwnd()) m_chart.m_pScreen->SetTipText(text);
    LastTipText() = text;
}

BOOL CKLineDealLine::OnSetCursor(CPoint)
{
    LPCTSTR name = nullptr;
    if (m_bLabelMoving || m_bOverHandle)
        name = IDC_SIZEWE;
    else if (m_bDragging)
        name = IDC_SIZENS;
    else if (m_bArmed && CurrentLine().nKind != DEAL_LINE_POSITION)
        name = IDC_HAND;
    if (!name) return FALSE;
    SetCursor(LoadCursor(nullptr, name));
    return TRUE;
}

void CKLineDealLine::OnMouseEnter()
{
    // Back in the chart during a drag: the mouse stays in the plot.
    if (m_bDragging) ConfineTo(m_rcPlot);
}

void CKLineDealLine::OnMouseLeave()
{
    ReleaseClip();
    ClearHover();
}

void CKLineDealLine::OnMouseMove(CPoint ptIn)
{
    m_bOverHandle = 0;
    CVirtualScreen* screen = m_chart.m_pScreen;
    CDC* dc = screen ? screen->GetWndDC(-1, &m_chart) : nullptr;
    if (!dc) return;
    const CPoint pt = Clamp(ptIn);
    // The set icon under the mouse shows its hover state.
    tagDealLineItem* icon = HitTestIcon(pt.x, pt.y);
    if (!icon || icon->nKind != m_nHoverKind || icon->nId != m_nHoverId) {
        ClearHover();
        if (icon) {
            m_nHoverKind = icon->nKind;
            m_nHoverId = icon->nId;
            const CRect rc = IconRectOf(icon->rcBox);
            InvalidateLayer(1, &rc);
        }
    }
    if (!m_bDragging) {
        if (HitTestLine(pt.x, pt.y)) {
            m_bArmed = 1;
            m_bHandlesShown = 1;
            m_dragCopy = CurrentLine();
            DrawHandles(dc, CurrentLine());
            UpdateTip(true, pt.x, pt.y);
        } else {
            if (m_bArmed) {
                m_bArmed = 0;
                UpdateTip(false, pt.x, pt.y);
            }
            if (m_bHandlesShown) {
                InvalidateLayer(1);
                m_bHandlesShown = 0;
            }
        }
    } else {
        dc->SetROP2(R2_NOTXORPEN);
        if (m_bLabelMoving) {
            SetLabelAt(CurrentLine(), pt.x);
            if (const tagDealLineItem* line = FindLine(CurrentLine().nId, CurrentLine().nKind)) {
                const int y = PriceToY(line->dPrice);
                const CRect band(m_rcPlot.left, y - 10, m_rcPlot.right, y + 10);
                InvalidateLayer(1, &band);
            }
        } else {
            if (!m_bHandlesShown && m_bGhostShown) DrawDragGhost(dc);
            m_ptCurrent = pt;
            DrawDragGhost(dc);
        }
        dc->SetROP2(R2_COPYPEN);
        if (m_bHandlesShown && !m_bLabelMoving) {
            // The handles of the pick-up go; the ghost takes over.
            InvalidateLayer(1);
            m_bHandlesShown = 0;
        }
        UpdateTip(false, pt.x, pt.y);
        m_bGhostShown = 1;
    }
    screen->ReleaseWndDC(-1, dc);
}

BOOL CKLineDealLine::OnLButtonDown(CPoint ptIn)
{
    const CPoint pt = Clamp(ptIn);
    if (!m_bArmed) {
        if (tagDealLineItem* line = HitTestIcon(pt.x, pt.y)) {
            ShowLineMenu(*line);
            return TRUE;
        }
        if (tagDealAverageLine* line = HitTestAverageIcon(pt.x, pt.y)) {
            ShowAverageLineMenu(*line);
            return TRUE;
        }
    }
    m_ptPress = m_ptCurrent = pt;
    if (!m_bArmed) return FALSE;
    if (PickLine(pt.x, pt.y) == 0) {
        // A dismissed menu ends the interaction, also at a drop: the next
        // press is a pick-up again, never a drop the user did not choose.
        m_bDragging = 0;
        m_bGhostShown = 0;
        ReleaseClip();
        m_bLabelMoving = 0;
        m_bArmed = 0;
        m_nClickCount = 2;
        InvalidateLayer(1);
        return TRUE;
    }
    const int count = m_nClickCount++;
    const tagDealLineItem& current = CurrentLine();
    if (count % 2 == 0) {
        CRect h0 = GetDealLineHandleRect(current, 0), h1 = GetDealLineHandleRect(current, 1);
        h0.InflateRect(1, 1);
        h1.InflateRect(1, 1);
        if (h0.PtInRect(pt) || h1.PtInRect(pt)) {
            m_bLabelMoving = 1;
        } else {
            m_bLabelMoving = 0;
            if (current.nKind == DEAL_LINE_POSITION) {
                // A position's open price cannot be moved.
                m_nClickCount = count;
                return TRUE;
            }
        }
        if (m_bLabelMoving) {
            const int y = PriceToY(current.dPrice);
            ConfineTo(CRect(m_rcPlot.left + 100, y, m_rcPlot.right - 100, y));
        } else {
            ConfineTo(m_rcPlot);
        }
        m_bDragging = 1;
        return TRUE;
    }
    if (!m_bLabelMoving) {
        // Only a line still in the list is handed on: one whose position or
        // order ended meanwhile is dropped without a request.
        const double price = double(m_chart.YToPrice(double(m_ptPress.y), 0));
        if (FindLine(m_dragCopy.nId, m_dragCopy.nKind))
            GetDealLineTrading()->ApplyChartLineDrag(ChartCode(), m_dragCopy.nId, m_dragCopy.nKind, price);
    } else {
        SetLabelAt(current, pt.x);
    }
    m_bLabelMoving = 0;
    m_bDragging = 0;
    m_bGhostShown = 0;
    ReleaseClip();
    m_bArmed = 0;
    // The line stays at its price until the store reports the change; the
    // ghost goes.
    InvalidateLayer(1);
    return TRUE;
}

BOOL CKLineDealLine::OnLButtonUp(CPoint)
{
    if (!m_bArmed) return FALSE;
    if (!m_chart.m_pScreen) return FALSE;
    if (!m_bDragging) InvalidateLayer(1);
    return TRUE;
}

BOOL CKLineDealLine::OnRButtonUp(CPoint)
{
    if (!m_bArmed) return FALSE;
    const bool labelMoving = m_bLabelMoving != 0;
    m_bLabelMoving = 0;
    CancelInteraction();
    if (labelMoving) {
        // The label goes back where it was before the move.
        if (tagDealLineItem* line = FindLine(CurrentLine().nId, CurrentLine().nKind)) {
            line->fLabelFraction = m_dragCopy.fLabelFraction;
            line->bCustomPos = m_dragCopy.bCustomPos;
        }
        InvalidateLayer(1);
    }
    return TRUE;
}
