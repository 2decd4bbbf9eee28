// The lighter windowless family of the trading tiles: a widget knows its
// rectangle in its parent, its parent and the real window that hosts the
// tree; a parent hands mouse events to the child under the mouse and draws
// its children.
#pragma once

#include "win/Gdi.h"
#include "win/Window.h"

#include <vector>

class CVirtualWndBase
{
public:
    CVirtualWndBase() = default;
    virtual ~CVirtualWndBase();
    CVirtualWndBase(const CVirtualWndBase&) = delete;
    CVirtualWndBase& operator=(const CVirtualWndBase&) = delete;

    // Links the widget under its parent (none for the root) on the host window.
    BOOL CreateBase(CWnd* pHost, int nWidth, int nHeight, CVirtualWndBase* pParent);
    // The widget's place in its parent.
    void SetRect(const CRect& rect);
    // A widget rectangle, moved through every ancestor, invalidated (erased) on the host.
    void InvalidateRect(const CRect& rect);
    // The whole widget, when it and every ancestor is visible.
    void Invalidate();
    bool IsShown() const;
    // The widget's top-left corner in the host's client area.
    CPoint GetHostOrigin() const;
    CPoint HostToWnd(CPoint pt) const { return pt - GetHostOrigin(); }

    virtual void OnDraw(CDC* pDC);
    virtual void OnMouseEnter() {}
    virtual void OnMouseLeave();
    virtual void OnMouseMove(CPoint pt);
    virtual void OnLButtonDown(CPoint pt);
    virtual void OnLButtonUp(CPoint pt);
    virtual void OnLButtonDblClk(CPoint pt);

    CRect m_rect;
    BOOL m_bVisible = TRUE;
    int m_nWidth = 0;
    int m_nHeight = 0;
    CVirtualWndBase* m_pParent = nullptr;
    CWnd* m_pHostWnd = nullptr;
    CVirtualWndBase* m_pPressedChild = nullptr;
    CVirtualWndBase* m_pHoverChild = nullptr;
    std::vector<CVirtualWndBase*> m_children;

protected:
    void DrawChildren(CDC* pDC);
    CVirtualWndBase* ChildAt(CPoint pt) const;
};
