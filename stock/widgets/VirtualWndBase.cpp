/*
 * Keeps a tree of windowless widgets and carries drawing, mouse events and repaint requests
 * through it. Drawing and events go down, shifted at each step by the child's corner; repaint
 * requests climb the parent links until the rectangle is in host coordinates. Mouse moves pick the
 * hovered child, a press makes it the pressed child and the release goes there, so a press depends
 * on an earlier move. Real control windows are kept apart from the children and are moved, shown
 * or hidden to match their widget. CreateBase must supply the host and the parent before a repaint
 * request can reach a window.
 */
#include "widgets/VirtualWndBase.h"

#include <algorithm>

CVirtualWndBase::~CVirtualWndBase()
{
    // The parent holds plain pointers to this widget in three places; one left behind would dangle
    // at the next draw or mouse event.
    if (m_pParent) {
        auto& siblings = m_pParent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        if (m_pParent->m_pHoverChild == this) m_pParent->m_pHoverChild = nullptr;
        if (m_pParent->m_pPressedChild == this) m_pParent->m_pPressedChild = nullptr;
    }
    // Children are not deleted here, only cut loose, so one that outlives this widget does not
    // climb to a dead parent.
    for (CVirtualWndBase* child : m_children) child->m_pParent = nullptr;
}

BOOL CVirtualWndBase::CreateBase(CWnd* pHost, int nWidth, int nHeight, CVirtualWndBase* pParent)
{
    m_pHostWnd = pHost;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_pParent = pParent;
    // A rectangle already set by SetRect or AddChild is kept; otherwise the widget sits at its
    // parent's corner.
    if (m_rect.IsRectEmpty()) m_rect = CRect(0, 0, nWidth, nHeight);
    // AddChild may have listed the widget already, and a second entry would draw it twice.
    if (pParent && std::find(pParent->m_children.begin(), pParent->m_children.end(), this) == pParent->m_children.end())
        pParent->m_children.push_back(this);
    return TRUE;
}

void CVirtualWndBase::SetRect(const CRect& rect)
{
    m_rect = rect;
    m_nWidth = rect.Width();
    m_nHeight = rect.Height();
}

CPoint CVirtualWndBase::GetHostOrigin() const
{
    CPoint origin(0, 0);
    // The widget's own corner counts too: a child at (10, 20) in a root at (5, 0) gives (15, 20).
    for (const CVirtualWndBase* w = this; w; w = w->m_pParent) origin = origin + CPoint(w->m_rect.left, w->m_rect.top);
    return origin;
}

bool CVirtualWndBase::IsShown() const
{
    for (const CVirtualWndBase* w = this; w; w = w->m_pParent)
        if (!w->m_bVisible) return false;
    return true;
}

void CVirtualWndBase::InvalidateRect(const CRect& rect, BOOL bErase)
{
    if (!m_pHostWnd || !m_pHostWnd->GetSafeHwnd()) return;
    CRect r = rect;
    r.OffsetRect(GetHostOrigin());
    // A host that keeps its own picture gets only the changed area; bErase matters just for a
    // plain window.
    if (auto* keeper = dynamic_cast<IVirtualWndHost*>(m_pHostWnd))
        keeper->OnWidgetInvalidated(r);
    else
        m_pHostWnd->InvalidateRect(&r, bErase);
}

void CVirtualWndBase::Invalidate(BOOL bErase)
{
    // An empty m_rect falls back to the size given to CreateBase or OnSize, each dimension by
    // itself.
    if (IsShown()) InvalidateRect(CRect(0, 0, m_rect.Width() ? m_rect.Width() : m_nWidth,
                                        m_rect.Height() ? m_rect.Height() : m_nHeight),
                                  bErase);
}

BOOL CVirtualWndBase::AddChild(CVirtualWndBase* pChild, const CRect& rect)
{
    if (!pChild || std::find(m_children.begin(), m_children.end(), pChild) != m_children.end()) return FALSE;
    // This sets the place but not m_pParent; CreateBase on the child does that, and GetHostOrigin
    // and IsShown rely on it.
    pChild->m_rect = rect;
    m_children.push_back(pChild);
    return TRUE;
}

void CVirtualWndBase::AddControl(CWnd* pControl, const CRect& rect)
{
    if (!pControl) return;
    auto entry = std::make_unique<tagVirtualControl>();
    entry->pWnd = pControl;
    entry->rect = rect;
    // The index points at the heap entry, not at the vector's slot, so it stays valid when the
    // vector grows.
    m_controlIndex[pControl] = entry.get();
    m_controls.push_back(std::move(entry));
}

tagVirtualControl* CVirtualWndBase::FindControl(const CWnd* pControl)
{
    auto it = m_controlIndex.find(pControl);
    return it == m_controlIndex.end() ? nullptr : it->second;
}

void CVirtualWndBase::DestroyChildren()
{
    for (auto& c : m_controls) {
        if (c->pWnd && c->pWnd->GetSafeHwnd()) {
            c->pWnd->DestroyWindow();
            delete c->pWnd;
        }
    }
    m_controls.clear();
    m_controlIndex.clear();
    std::vector<CVirtualWndBase*> children;
    // The list is emptied and each parent link cut before the delete, so a child's destructor
    // finds no parent and cannot erase from the list being walked.
    children.swap(m_children);
    m_pHoverChild = m_pPressedChild = nullptr;
    for (CVirtualWndBase* child : children) {
        child->m_pParent = nullptr;
        delete child;
    }
}

BOOL CVirtualWndBase::SetVisible(BOOL bVisible, BOOL bAllowControls)
{
    for (auto& c : m_controls) {
        if (!c->pWnd || !c->pWnd->GetSafeHwnd()) continue;
        const bool show = bVisible && c->bShow && bAllowControls;
        if (show != c->pWnd->IsWindowVisible()) c->pWnd->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
    }
    // This overwrites each child's own visible flag, so showing a parent also shows children
    // hidden singly before. bAllowControls limits only this widget's own controls.
    for (CVirtualWndBase* child : m_children) child->SetVisible(bVisible, TRUE);
    const BOOL old = m_bVisible;
    m_bVisible = bVisible;
    return old;
}

void CVirtualWndBase::MoveControl(CWnd* pControl, const CRect& rect)
{
    tagVirtualControl* entry = FindControl(pControl);
    if (!entry || !pControl->GetSafeHwnd()) return;
    // The place is stored even if the control stays hidden, so a later RepositionControls can use
    // it.
    entry->rect = rect;
    CRect host = rect;
    LocalRectToHost(host);
    if (IsShown() && entry->bShow && IsRectInHostView(rect)) {
        CRect now;
        pControl->GetWindowRect(&now);
        if (CWnd* parent = pControl->GetParent()) {
            // The window rectangle comes in screen coordinates and is shifted into the parent's
            // client area to be comparable with the target.
            CPoint tl(now.left, now.top);
            parent->ScreenToClient(&tl);
            now.OffsetRect(tl.x - now.left, tl.y - now.top);
        }
        // A control already in place is not moved, which spares a repaint each time the host
        // repositions everything.
        if (now.TopLeft() != host.TopLeft() || now.Width() != host.Width() || now.Height() != host.Height()) {
            pControl->MoveWindow(host, TRUE);
        }
        if (!pControl->IsWindowVisible()) pControl->ShowWindow(SW_SHOWNA);
    } else if (pControl->IsWindowVisible()) {
        pControl->ShowWindow(SW_HIDE);
    }
}

void CVirtualWndBase::RepositionControls()
{
    for (auto& c : m_controls)
        if (c->pWnd && c->pWnd->GetSafeHwnd()) MoveControl(c->pWnd, c->rect);
}

BOOL CVirtualWndBase::IsOnOwnSurface(int x, int y) const
{
    const CPoint pt(x, y);
    // Visibility is not asked: a hidden control or child still covers its rectangle.
    for (const auto& c : m_controls)
        if (c->pWnd && c->rect.PtInRect(pt)) return FALSE;
    for (const CVirtualWndBase* child : m_children)
        if (child->m_rect.PtInRect(pt)) return FALSE;
    return TRUE;
}

BOOL CVirtualWndBase::IsRectInHostView(const CRect& rect) const
{
    if (!m_pHostWnd || !m_pHostWnd->GetSafeHwnd()) return FALSE;
    CRect view;
    m_pHostWnd->GetClientRect(&view);
    if (CWnd* bar = m_pHostWnd->GetDlgItem(int(IDC_VIRTUAL_HOST_SCROLL)); bar && bar->IsWindowVisible())
        view.right -= 16;
    CRect host = rect;
    LocalRectToHost(host);
    CRect both;
    // False when the overlap is empty, so a rectangle that merely touches the view's edge does not
    // count.
    return both.IntersectRect(host, view);
}

void CVirtualWndBase::OnSize(int nWidth, int nHeight)
{
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    // Children are handed their own stored size, not the new one; an override has to do any real
    // layout.
    for (CVirtualWndBase* child : m_children) child->OnSize(child->m_nWidth, child->m_nHeight);
}

void CVirtualWndBase::RefreshTree()
{
    for (CVirtualWndBase* child : m_children) child->RefreshTree();
}

CVirtualWndBase* CVirtualWndBase::ChildAt(CPoint pt) const
{
    for (CVirtualWndBase* child : m_children)
        if (child->m_bVisible && child->m_rect.PtInRect(pt)) return child;
    return nullptr;
}

void CVirtualWndBase::OnDraw(CDC* pDC) { DrawChildren(pDC); }

void CVirtualWndBase::DrawChildren(CDC* pDC)
{
    for (CVirtualWndBase* child : m_children) {
        if (!child->m_bVisible) continue;
        // Restoring the context undoes the origin shift and whatever font or colour the child
        // selected, so the next sibling starts clean.
        const int saved = pDC->SaveDC();
        pDC->OffsetViewportOrg(child->m_rect.left, child->m_rect.top);
        child->OnDraw(pDC);
        pDC->RestoreDC(saved);
    }
}

void CVirtualWndBase::OnMouseMove(CPoint pt)
{
    if (m_pHoverChild && !m_pHoverChild->m_rect.PtInRect(pt)) {
        CVirtualWndBase* old = m_pHoverChild;
        m_pHoverChild = nullptr;
        old->OnMouseLeave();
    }
    // A child already hovered lets the move go on to an overlapping child
    // after it; a newly hovered child ends the walk.
    const std::vector<CVirtualWndBase*> children = m_children;
    // The walk uses a copy because a handler may add or remove children, which would invalidate an
    // iterator into m_children.
    for (CVirtualWndBase* child : children) {
        if (!child->m_bVisible || !child->m_rect.PtInRect(pt)) continue;
        // A newly entered child gets its first move before OnMouseEnter.
        child->OnMouseMove(pt - CPoint(child->m_rect.left, child->m_rect.top));
        if (child != m_pHoverChild) {
            if (CVirtualWndBase* old = m_pHoverChild) {
                // The hover pointer is cleared before the call, so a handler that looks at the
                // parent no longer finds the old child hovered.
                m_pHoverChild = nullptr;
                old->OnMouseLeave();
            }
            m_pHoverChild = child;
            child->OnMouseEnter();
            break;
        }
    }
}

void CVirtualWndBase::OnMouseLeave()
{
    if (CVirtualWndBase* old = m_pHoverChild) {
        m_pHoverChild = nullptr;
        old->OnMouseLeave();
    }
}

void CVirtualWndBase::PressRoute(CPoint pt, Handler h)
{
    m_pPressedChild = m_pHoverChild;
    // The member pointer still dispatches virtually, so the child's override runs and a container
    // passes the press further down.
    if (m_pPressedChild) (m_pPressedChild->*h)(pt - CPoint(m_pPressedChild->m_rect.left, m_pPressedChild->m_rect.top));
}

void CVirtualWndBase::ReleaseRoute(CPoint pt, Handler h)
{
    if (CVirtualWndBase* child = m_pPressedChild) {
        // Cleared first, so the release is delivered once. The child gets it even if the mouse has
        // left it, so the point may lie outside: with its left edge at 40, a release at x 30
        // arrives as -10.
        m_pPressedChild = nullptr;
        (child->*h)(pt - CPoint(child->m_rect.left, child->m_rect.top));
    }
}

void CVirtualWndBase::OnLButtonDown(CPoint pt) { PressRoute(pt, &CVirtualWndBase::OnLButtonDown); }

void CVirtualWndBase::OnLButtonUp(CPoint pt) { ReleaseRoute(pt, &CVirtualWndBase::OnLButtonUp); }

// Routed as a press, so the button-up that follows a double click reaches the same child.
void CVirtualWndBase::OnLButtonDblClk(CPoint pt) { PressRoute(pt, &CVirtualWndBase::OnLButtonDblClk); }
