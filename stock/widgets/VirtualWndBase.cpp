#include "widgets/VirtualWndBase.h"

#include <algorithm>

CVirtualWndBase::~CVirtualWndBase()
{
    if (m_pParent) {
        auto& siblings = m_pParent->m_children;
        siblings.erase(std::remove(siblings.begin(), siblings.end(), this), siblings.end());
        if (m_pParent->m_pHoverChild == this) m_pParent->m_pHoverChild = nullptr;
        if (m_pParent->m_pPressedChild == this) m_pParent->m_pPressedChild = nullptr;
    }
    for (CVirtualWndBase* child : m_children) child->m_pParent = nullptr;
}

BOOL CVirtualWndBase::CreateBase(CWnd* pHost, int nWidth, int nHeight, CVirtualWndBase* pParent)
{
    m_pHostWnd = pHost;
    m_nWidth = nWidth;
    m_nHeight = nHeight;
    m_pParent = pParent;
    if (m_rect.IsRectEmpty()) m_rect = CRect(0, 0, nWidth, nHeight);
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
    for (const CVirtualWndBase* w = this; w; w = w->m_pParent) origin = origin + CPoint(w->m_rect.left, w->m_rect.top);
    return origin;
}

bool CVirtualWndBase::IsShown() const
{
    for (const CVirtualWndBase* w = this; w; w = w->m_pParent)
        if (!w->m_bVisible) return false;
    return true;
}

void CVirtualWndBase::InvalidateRect(const CRect& rect)
{
    if (!m_pHostWnd || !m_pHostWnd->GetSafeHwnd()) return;
    CRect r = rect;
    r.OffsetRect(GetHostOrigin());
    m_pHostWnd->InvalidateRect(&r, TRUE);
}

void CVirtualWndBase::Invalidate()
{
    if (IsShown()) InvalidateRect(CRect(0, 0, m_nWidth, m_nHeight));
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
        const int saved = pDC->SaveDC();
        pDC->OffsetViewportOrg(child->m_rect.left, child->m_rect.top);
        child->OnDraw(pDC);
        pDC->RestoreDC(saved);
    }
}

void CVirtualWndBase::OnMouseMove(CPoint pt)
{
    CVirtualWndBase* child = ChildAt(pt);
    if (m_pHoverChild && m_pHoverChild != child) {
        CVirtualWndBase* old = m_pHoverChild;
        m_pHoverChild = nullptr;
        old->OnMouseLeave();
    }
    if (!child) return;
    if (child != m_pHoverChild) {
        m_pHoverChild = child;
        child->OnMouseEnter();
    }
    child->OnMouseMove(pt - CPoint(child->m_rect.left, child->m_rect.top));
}

void CVirtualWndBase::OnMouseLeave()
{
    if (CVirtualWndBase* old = m_pHoverChild) {
        m_pHoverChild = nullptr;
        old->OnMouseLeave();
    }
}

void CVirtualWndBase::OnLButtonDown(CPoint pt)
{
    m_pPressedChild = m_pHoverChild;
    if (m_pPressedChild)
        m_pPressedChild->OnLButtonDown(pt - CPoint(m_pPressedChild->m_rect.left, m_pPressedChild->m_rect.top));
}

void CVirtualWndBase::OnLButtonUp(CPoint pt)
{
    if (CVirtualWndBase* child = m_pPressedChild) {
        m_pPressedChild = nullptr;
        child->OnLButtonUp(pt - CPoint(child->m_rect.left, child->m_rect.top));
    }
}

void CVirtualWndBase::OnLButtonDblClk(CPoint pt)
{
    m_pPressedChild = m_pHoverChild;
    if (m_pPressedChild)
        m_pPressedChild->OnLButtonDblClk(pt - CPoint(m_pPressedChild->m_rect.left, m_pPressedChild->m_rect.top));
}
