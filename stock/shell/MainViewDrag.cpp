// Splitter dragging, the four edge strips, new panes along an edge, the
// trade pane at the bottom and the hover signal to the drawing-tools strip.
#include "shell/MainView.h"

#include "core/ColorManager.h"
#include "core/UserUsageHabit.h"
#include "shell/SeparateBar.h"
#include "shell/TradePaneContainer.h"
#include "widgets/MemDCLy.h"
#include "win/Input.h"
#include "win/Profile.h"

#include <QWidget>

#include <algorithm>

namespace {
constexpr int kDragLine = 3;
constexpr int kMinBoardWidthDrag = 400;

bool SideBySide(int orientation) { return orientation == SPLIT_FIRST_LEFT || orientation == SPLIT_FIRST_RIGHT; }

// The width the panes of a tree that keep a fixed width hold across it:
// side by side they add up, stacked the widest counts.
int FixedWidthAcross(CTreeNode* node)
{
    // An empty tree and a leaf with m_nFixedWidth 0 both count as nothing, so the result is only
    // the width that flexible panes cannot use. A 400 pane beside a 200 one gives 600, stacked
    // they give 400.
    if (!node) return 0;
    if (node->IsLeaf()) return node->m_nFixedWidth;
    auto* bar = static_cast<CSeparateBar*>(node);
    const int first = FixedWidthAcross(bar->m_pFirst), second = FixedWidthAcross(bar->m_pSecond);
    return SideBySide(bar->m_nOrientation) ? first + second : std::max(first, second);
}

// The line that follows the mouse while a bar or strip is dragged: a white
// window over the panes (the panes are child windows, so the view's own
// painting cannot reach above them).
class CDragLineWnd : public CWnd
{
protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_PAINT) {
            CPaintDC dc(this);
            CRect rc;
            GetClientRect(&rc);
            dc.FillSolidRect(&rc, RGB(255, 255, 255));
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};
// Stays: the drag's line window, made and destroyed within one drag.
CDragLineWnd* g_pDragLine = nullptr;
} // namespace

// ---- edge strips and trade pane ------------------------------------------------------

void CMainView::ComputeEdgeStrips()
{
    // The index is the side: 0 left, 1 bottom, 2 right, 3 top, the same numbers AddEdgePane takes.
    // The strips end above the trade pane: in a client area of 1000 x 800 with a trade pane of
    // 200, b is 599 and the bottom strip covers y 597 to 599.
    CRect rc;
    GetClientRect(&rc);
    const int b = rc.bottom - 1 - m_nTradePaneHeight;
    m_rcEdge[0].SetRect(rc.left + 1, rc.top + 3, rc.left + 3, b - 2);
    m_rcEdge[1].SetRect(rc.left + 3, b - 2, rc.right - 3, b);
    m_rcEdge[2].SetRect(rc.right - 3, rc.top + 3, rc.right - 1, b - 2);
    m_rcEdge[3].SetRect(rc.left + 3, rc.top + 1, rc.right - 3, rc.top + 3);
}

void CMainView::SetTradePaneHeight(int h)
{
    // The height must be stored first, since ComputeEdgeStrips reads it, and the bottom margin
    // must be set before RecalcLayout lays out the tree. A height of 0 or less hides the pane and
    // gives its room to the tree.
    m_nTradePaneHeight = std::max(0, h);
    m_layout.m_nBottomMargin = m_nTradePaneHeight;
    ComputeEdgeStrips();
    CRect rc;
    GetClientRect(&rc);
    m_rcTradePane.SetRect(rc.left - 1, rc.bottom - m_nTradePaneHeight, rc.right + 1, rc.bottom + 1);
    if (m_pPaneManager && m_pPaneManager->GetSafeHwnd()) {
        m_pPaneManager->MoveWindow(m_rcTradePane, TRUE);
        m_pPaneManager->ShowWindow(m_nTradePaneHeight > 0 ? SW_SHOW : SW_HIDE);
        m_pPaneManager->Invalidate(FALSE);
    }
    if (GetRoot()) m_layout.RecalcLayout(nullptr);
}

void CMainView::AddEdgePane(double dShare, int nSide)
{
    // dShare belongs to the first child of the new bar: for left and top that is the new pane, for
    // bottom and right it is the old tree, and the new pane gets 1 - dShare.
    if (nSide < 0 || nSide > 3) return;
    CRect work;
    GetClientRect(&work);
    work.bottom -= m_nTradePaneHeight;
    work.DeflateRect(3, 3);
    auto* pane = new CBusinessWnd;
    if (!pane->CreateView(this, work, IDC_BUSINESS_VIEW)) {
        // The tree has not been touched yet, so a failed creation leaves the layout as it was.
        delete pane;
        return;
    }
    CTreeNode* old = m_layout.m_pRoot;
    // Every side puts the new pane along its own edge with 30 %: bottom and
    // right keep the old tree first, left and top put the new pane first.
    // Beside the page, the 30 % are of the room its panes of a fixed width
    // (the quote board, the trade-detail column) leave: they keep their
    // widths, and the charts would give up the whole width alone.
    if ((nSide == 0 || nSide == 2) && old && work.Width() > 0) {
        // With a work width of 1000, fixed panes of 400 and dShare 0.3 on the left, 600 is
        // flexible and the share becomes 0.18, which is 180 pixels or 30 % of 600. On the right,
        // 0.7 becomes 0.82 for the old tree.
        const int flexible = std::max(0, work.Width() - FixedWidthAcross(old));
        const double newShare = (nSide == 0 ? dShare : 1.0 - dShare) * flexible / work.Width();
        dShare = nSide == 0 ? newShare : 1.0 - newShare;
    }
    CSeparateBar* bar = nullptr;
    switch (nSide) {
    case 0: bar = new CSeparateBar(dShare, work, SPLIT_FIRST_LEFT, pane, old, nullptr, kDragBarThickness); break;
    case 1: bar = new CSeparateBar(dShare, work, SPLIT_FIRST_TOP, old, pane, nullptr, kDragBarThickness); break;
    case 2: bar = new CSeparateBar(dShare, work, SPLIT_FIRST_LEFT, old, pane, nullptr, kDragBarThickness); break;
    default: bar = new CSeparateBar(dShare, work, SPLIT_FIRST_TOP, pane, old, nullptr, kDragBarThickness); break;
    }
    m_layout.m_pRoot = bar;
    m_layout.RecalcLayout(nullptr);
}

// ---- hit test, cursor and drag ---------------------------------------------------------

void CMainView::HitTestDrag(CPoint point)
{
    // Both targets are cleared first and at most one is set below, so the drag code can tell a bar
    // from an edge by m_pHotBar alone. While a pane is maximised there is nothing to drag.
    m_nHotEdge = -1;
    m_pHotBar = nullptr;
    if (GetMaximisedView()) return;
    // Only the bottom strip reacts, and only while the trade pane is docked
    // and the frame has no bar docked along its bottom.
    if (m_rcEdge[1].PtInRect(point)) {
        const bool dockedBottom = std::find(std::begin(m_nDockSides), std::end(m_nDockSides), 3) != std::end(m_nDockSides);
        if (m_pPaneManager && m_pPaneManager->m_nState == 2 && !dockedBottom) m_nHotEdge = 1;
        return;
    }
    // The other strips swallow the point, so that a bar reaching under them cannot be picked up
    // there.
    for (const CRect& strip : m_rcEdge)
        if (strip.PtInRect(point)) return;
    if (!GetRoot()) return;
    CTreeNode* node = GetRoot()->HitTest(point.x, point.y);
    if (node && !node->IsLeaf()) m_pHotBar = static_cast<CSeparateBar*>(node);
}

// The position across comes from m_nDragPos, the length from the bar or strip being dragged. A
// vertical line at 450 spans x 450 to 453. Empty unless a drag is running.
CRect CMainView::GetDragLineRect() const
{
    if (!m_bDragging) return CRect();
    CRect extent = m_pHotBar ? m_pHotBar->m_rcBar : m_rcEdge[m_nHotEdge >= 0 ? m_nHotEdge : 1];
    if (m_bDragVertical) return CRect(m_nDragPos, extent.top, m_nDragPos + kDragLine, extent.bottom);
    return CRect(extent.left, m_nDragPos, extent.right, m_nDragPos + kDragLine);
}

// Creates the line at the first call of a drag and moves it afterwards. If creation fails the drag
// goes on without a line, and the next move tries again.
static void PlaceDragLine(CMainView* view, const CRect& r)
{
    if (!g_pDragLine) {
        g_pDragLine = new CDragLineWnd;
        if (!g_pDragLine->CreateWnd(view, r)) {
            delete g_pDragLine;
            g_pDragLine = nullptr;
            return;
        }
    }
    g_pDragLine->MoveWindow(r, TRUE);
    if (QWidget* w = g_pDragLine->GetWidget()) {
        // The line lies right under the mouse, so it must let mouse events through to the windows
        // below.
        w->setAttribute(Qt::WA_TransparentForMouseEvents);
        w->raise();
    }
    g_pDragLine->ShowWindow(SW_SHOW);
}

static void HideDragLine()
{
    if (g_pDragLine) {
        g_pDragLine->DestroyWindow();
        delete g_pDragLine;
        g_pDragLine = nullptr;
    }
}

void CMainView::BeginDrag(CPoint point)
{
    // Relies on the targets that HitTestDrag has just set.
    if (m_nHotEdge < 0 && !m_pHotBar) return;
    if (m_pHotBar) {
        m_bDragVertical = SideBySide(m_pHotBar->m_nOrientation);
        m_nDragPos = m_bDragVertical ? m_pHotBar->m_rcBar.left : m_pHotBar->m_rcBar.top;
    } else {
        m_bDragVertical = m_nHotEdge == 0 || m_nHotEdge == 2;
        m_nDragPos = m_bDragVertical ? m_rcEdge[m_nHotEdge].left : m_rcEdge[m_nHotEdge].top;
    }
    (void)point;
    // The start is the edge of the bar or strip, not the mouse point; EndDrag measures the
    // distance moved from here.
    m_nDragStart = m_nDragPos;
    // Must be set before the line is placed, because GetDragLineRect returns an empty rectangle
    // otherwise.
    m_bDragging = 1;
    // Capture keeps the moves and the button release coming when the mouse leaves the view.
    SetCapture();
    PlaceDragLine(this, GetDragLineRect());
}

void CMainView::MoveDrag(CPoint point)
{
    if (!m_bDragging) return;
    CRect rc;
    GetClientRect(&rc);
    // Only the line moves during the drag; the layout changes in EndDrag. In a client width of
    // 1000 the position stays within 0 to 998, and the max below keeps the clamp bounds in order
    // when the window is tiny.
    const int limit = (m_bDragVertical ? rc.right : rc.bottom) - 2;
    m_nDragPos = std::clamp(m_bDragVertical ? point.x : point.y, 0, std::max(0, limit));
    PlaceDragLine(this, GetDragLineRect());
}

double CMainView::ShareForDrop(const CRect& node, int nOrientation, int pos)
{
    const bool vertical = SideBySide(nOrientation);
    // The drop stays 20 pixels away from both ends of the node. For a node from 100 to 900 a drop
    // at 110 counts as 120, giving 20 / 800 = 0.025 with SPLIT_FIRST_LEFT. The share is always
    // that of the first child, so SPLIT_FIRST_RIGHT and SPLIT_FIRST_BOTTOM measure from the far
    // end.
    const int lo = (vertical ? node.left : node.top) + 20, hi = (vertical ? node.right : node.bottom) - 20;
    pos = std::clamp(pos, lo, std::max(lo, hi));
    double share = 0;
    switch (nOrientation) {
    case SPLIT_FIRST_LEFT: share = double(pos - node.left) / node.Width(); break;
    case SPLIT_FIRST_RIGHT: share = double(node.right - pos) / node.Width(); break;
    case SPLIT_FIRST_BOTTOM: share = double(node.bottom - pos) / node.Height(); break;
    default: share = double(pos - node.top) / node.Height(); break;
    }
    return std::max(share, 0.01);
}

void CMainView::EndDrag(CPoint point)
{
    if (!m_bDragging) return;
    // The release point is taken over while m_bDragging is still set, as MoveDrag ignores calls
    // without it.
    MoveDrag(point);
    m_bDragging = 0;
    HideDragLine();
    ReleaseCapture();
    if (CSeparateBar* bar = m_pHotBar) {
        const bool vertical = SideBySide(bar->m_nOrientation);
        if ((vertical ? bar->rect.Width() : bar->rect.Height()) > 50) {
            bar->SetRatio(ShareForDrop(bar->rect, bar->m_nOrientation, m_nDragPos), true);
            if (vertical && m_layout.m_pBoard) {
                auto* board = static_cast<CTreeNode*>(static_cast<CBusinessWnd*>(m_layout.m_pBoard));
                CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
                // A width of 0 means the board is not fixed and nothing is saved. The saved width
                // has a floor: a board at 350 is remembered as 400, while its own m_nFixedWidth is
                // not changed here.
                if (board->m_nFixedWidth && board->m_nFixedWidth != habit->m_nLeftFrameWidth) {
                    const int width = std::max(board->m_nFixedWidth, kMinBoardWidthDrag);
                    habit->m_nLeftFrameWidth = width;
                    SetUserSettingInt(u"MainGrid", u"LeftFrameWidth", width);
                }
            }
            m_layout.RecalcLayout(bar);
        }
    } else if (m_nHotEdge == 1 && std::abs(m_nDragPos - m_nDragStart) > 2) {
        // A move of 2 pixels or less counts as a click and changes nothing.
        CRect rc;
        GetClientRect(&rc);
        if (m_nTradePaneHeight > 0) {
            // With a client bottom of 800, a drop at 500 gives a height of 298. The position is
            // held between 100 and 787, so the height runs from 11 to 698.
            const int h = rc.bottom - std::min(std::max(m_nDragPos, 100), rc.bottom - 3 - 10) - 2;
            SetTradePaneHeight(h);
            if (m_pPaneManager) m_pPaneManager->m_nHeight = h;
            // The person's height for the docked pane, in this session and the next.
            SetUserSettingInt(u"IndentInfo", u"DockHeight", h);
        } else {
            // With no trade pane height the same strip opens a new pane along the bottom instead.
            // A drop at 500 in a client height of 800 gives the old tree (500 - 3) / 794, about
            // 0.63, and the new pane the rest.
            CRect work = rc;
            work.DeflateRect(3, 3);
            const int pos = std::min(std::max(m_nDragPos, 50), rc.bottom - 50);
            AddEdgePane(double(pos - work.top) / std::max(1, work.Height()), 1);
        }
    }
}

void CMainView::OnLButtonDown(UINT, CPoint point)
{
    HitTestDrag(point);
    BeginDrag(point);
}

void CMainView::OnMouseMove(UINT, CPoint point)
{
    // No hit test during a drag: it would reset m_pHotBar and m_nHotEdge, which EndDrag still
    // needs.
    if (m_bDragging) {
        MoveDrag(point);
        return;
    }
    HitTestDrag(point);
    const bool vertical = m_pHotBar ? SideBySide(m_pHotBar->m_nOrientation) : (m_nHotEdge == 0 || m_nHotEdge == 2);
    if (m_pHotBar || m_nHotEdge >= 0) ::SetCursor(::LoadCursor(nullptr, vertical ? IDC_SIZEWE : IDC_SIZENS));
}

void CMainView::OnLButtonUp(UINT, CPoint point) { EndDrag(point); }

LRESULT CMainView::OnNcHitTest(WPARAM, LPARAM lParam)
{
    // Refreshes the targets that OnSetCursor reads, since Windows sends the hit test before the
    // cursor message. The point arrives in screen coordinates and HitTestDrag wants client ones.
    if (!m_bDragging) {
        CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        ScreenToClient(&pt);
        HitTestDrag(pt);
    }
    return HTCLIENT;
}

LRESULT CMainView::OnSetCursor(WPARAM, LPARAM)
{
    // 0 leaves the cursor to the default handling; 1 below reports it as set.
    if (!m_pHotBar && m_nHotEdge < 0) return 0;
    const bool vertical = m_pHotBar ? SideBySide(m_pHotBar->m_nOrientation) : (m_nHotEdge == 0 || m_nHotEdge == 2);
    ::SetCursor(::LoadCursor(nullptr, vertical ? IDC_SIZEWE : IDC_SIZENS));
    return 1;
}

// ---- drawing-tools strip --------------------------------------------------------------

CWnd* CMainView::GetToolsWndHandle() const
{
    return m_pToolsView && m_pToolsView->GetSafeHwnd() ? m_pToolsView : nullptr;
}

void CMainView::UpdateToolsStripHover(CPoint screenPoint)
{
    if (!m_pToolsView || !m_pToolsView->GetSafeHwnd()) return;
    CRect test;
    CBusinessWnd* max = GetMaximisedView();
    if (max) {
        // A maximised pane that is not a chart leaves the strip as it is, with no move and no
        // message.
        if (max->GetViewType() != VIEW_KIND_CHART || !max->GetSafeHwnd()) return;
        CRect mr;
        max->GetWindowRect(&mr);
        CRect band = mr;
        // MoveWindow needs client coordinates, so both corners of the band are converted; mr stays
        // in screen coordinates for the test against screenPoint.
        ScreenToClient(reinterpret_cast<LPPOINT>(&band.left));
        ScreenToClient(reinterpret_cast<LPPOINT>(&band.right));
        m_pToolsView->MoveWindow(band.left, band.top, band.Width(), 3, TRUE);
        // Over a maximised chart the whole chart counts as hover area, plus 5 pixels above it;
        // otherwise only the strip's own rectangle with a small margin does.
        test = mr;
        test.top -= 5;
    } else {
        m_pToolsView->GetWindowRect(&test);
        test.top -= 5;
        test.bottom += 1;
    }
    // wParam 0 reports the mouse inside and is posted at each call; 1 reports it outside and is
    // posted only while the strip is visible.
    if (test.PtInRect(screenPoint))
        m_pToolsView->PostMessage(WM_TOOLS_VIEW_RESTORE, 0, 0);
    else if (m_pToolsView->IsWindowVisible())
        m_pToolsView->PostMessage(WM_TOOLS_VIEW_RESTORE, 1, 0);
}
