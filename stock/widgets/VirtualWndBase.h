// The lighter windowless family of the trading tiles: a widget knows its
// rectangle in its parent, its parent and the real window that hosts the
// tree; a parent hands mouse events to the child under the mouse and draws
// its children. A widget may also own real child windows of the host (a
// tile's lot box), which follow it: they are placed in widget coordinates
// and shown only while the widget, its ancestors and their own show flag
// allow it and they lie inside the host's view.
#pragma once

#include "win/Gdi.h"
#include "win/Window.h"

#include <map>
#include <memory>
#include <vector>

// The control id every control of a windowless widget carries.
constexpr UINT IDC_VIRTUAL_CONTROL = 55667;
// The id of a host's own vertical scroll bar control (its 16 pixels on the
// right are not the host's view).
constexpr UINT IDC_VIRTUAL_HOST_SCROLL = 51001;

// A host that keeps its own picture of the widgets learns of every widget
// area that changed (host client coordinates) and repaints only those.
class IVirtualWndHost
{
public:
    virtual ~IVirtualWndHost() = default;
    virtual void OnWidgetInvalidated(const CRect& hostRect) = 0;
};

// A real window of the host that belongs to a widget.
struct tagVirtualControl
{
    CWnd* pWnd = nullptr;
    UINT nId = IDC_VIRTUAL_CONTROL;
    CRect rect; // widget coordinates
    int bShow = 0; // set by the widget's owner; the controls start hidden
};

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
    void InvalidateRect(const CRect& rect, BOOL bErase = TRUE);
    // The whole widget, when it and every ancestor is visible.
    void Invalidate(BOOL bErase = TRUE);
    bool IsShown() const;
    // The widget's visible value when it and every ancestor is visible, else 0.
    BOOL IsVisibleAll() const { return IsShown() ? m_bVisible : FALSE; }
    // The widget's top-left corner in the host's client area.
    CPoint GetHostOrigin() const;
    CPoint HostToWnd(CPoint pt) const { return pt - GetHostOrigin(); }
    CPoint HostToLocal(int x, int y) const { return HostToWnd(CPoint(x, y)); }
    CPoint LocalToHost(int x, int y) const { return CPoint(x, y) + GetHostOrigin(); }
    void LocalRectToHost(CRect& rect) const { rect.OffsetRect(GetHostOrigin()); }
    CRect GetClientRect() const { return CRect(0, 0, m_rect.Width(), m_rect.Height()); }

    // Children and controls. The parent keeps plain pointers; only
    // DestroyChildren deletes them (a widget whose children are its own
    // members never calls it).
    BOOL AddChild(CVirtualWndBase* pChild, const CRect& rect);
    void AddControl(CWnd* pControl, const CRect& rect);
    tagVirtualControl* FindControl(const CWnd* pControl);
    const std::vector<std::unique_ptr<tagVirtualControl>>& GetControls() const { return m_controls; }
    virtual void DestroyChildren();
    // Shows or hides the widget, its children and its controls (a control
    // only when its show flag and bAllowControls agree); the old value.
    BOOL SetVisible(BOOL bVisible, BOOL bAllowControls);
    // Places a control at a widget rectangle and shows it when it may be seen.
    void MoveControl(CWnd* pControl, const CRect& rect);
    // Every control at its own rectangle (the host calls it before it paints).
    void RepositionControls();
    // No control and no child under the point.
    BOOL IsOnOwnSurface(int x, int y) const;
    // Whether a widget rectangle meets the host's view.
    BOOL IsRectInHostView(const CRect& rect) const;

    virtual void OnSize(int nWidth, int nHeight);
    virtual void OnDraw(CDC* pDC);
    virtual void OnMouseEnter() {}
    virtual void OnMouseLeave();
    virtual void OnMouseMove(CPoint pt);
    virtual void OnLButtonDown(CPoint pt);
    virtual void OnLButtonUp(CPoint pt);
    virtual void OnLButtonDblClk(CPoint pt);
    virtual void OnRButtonDown(CPoint pt) { PressRoute(pt, &CVirtualWndBase::OnRButtonDown); }
    virtual void OnRButtonUp(CPoint pt) { ReleaseRoute(pt, &CVirtualWndBase::OnRButtonUp); }
    virtual void RefreshTree();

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

private:
    using Handler = void (CVirtualWndBase::*)(CPoint);
    // A press goes to the hovered child (it becomes the pressed one), a
    // release to the pressed child.
    void PressRoute(CPoint pt, Handler h);
    void ReleaseRoute(CPoint pt, Handler h);

    std::vector<std::unique_ptr<tagVirtualControl>> m_controls;
    std::map<const CWnd*, tagVirtualControl*> m_controlIndex;
};
