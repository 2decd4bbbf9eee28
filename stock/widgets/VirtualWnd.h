// The base of every windowless widget. A widget lives inside one real window,
// the widget host (CVirtualScreen), which routes mouse, keyboard, timer,
// scroll and private messages to it in widget coordinates and paints it into
// the host's layers.
#pragma once

#include <vector>

#include "win/Window.h"

class CDC;
class CVirtualScreen;
struct MSG;

class CVirtualWnd : public CCmdTarget
{
public:
    CVirtualWnd() = default;
    // A widget deleted before its host is forgotten by the host: its timers
    // stop and it receives nothing more.
    ~CVirtualWnd() override;
    CVirtualWnd(const CVirtualWnd&) = delete;
    CVirtualWnd& operator=(const CVirtualWnd&) = delete;

    // Called by the host once it has linked the widget (the overrides of the
    // system keep the host and the size; the base keeps nothing).
    virtual void OnCreate(CVirtualScreen* pScreen, int nWidth, int nHeight) {}
    virtual void OnDestroy() {}
    virtual void OnSize(int nWidth, int nHeight) {}
    // Once per repainted layer with its id, and with -1 on the window itself.
    // The context's origin is the widget's top-left corner; it is clipped to
    // the widget's visible area.
    virtual void OnDraw(int nLayer, CDC* pDC) {}
    // Where the widget's drawing on the top layer may fall (its coordinates),
    // when it knows: elsewhere the window shows the layers below directly,
    // and what it draws there does not show. FALSE: anywhere in the widget.
    virtual BOOL GetTopLayerInk(int nLayer, std::vector<CRect>& rects) { return FALSE; }
    virtual BOOL CanFocus() { return TRUE; }
    virtual BOOL OnSetCursor(CPoint pt) { return FALSE; }
    virtual void OnMouseEnter() {}
    virtual void OnMouseLeave() {}
    virtual void OnMouseMove(CPoint pt) {}
    virtual void OnMouseWheel(short zDelta) {}
    virtual void OnLButtonDblClk(CPoint pt) {}
    virtual void OnLButtonDown(CPoint pt) {}
    // (-1, -1) when the mouse left the host with the button held.
    virtual void OnLButtonUp(CPoint pt) {}
    virtual void OnRButtonDown(CPoint pt) {}
    virtual void OnRButtonUp(CPoint pt) {}
    virtual void OnKeyUp(UINT nChar) {}
    virtual void OnKeyDown(UINT nChar) {}
    virtual void OnChar(UINT nChar) {}
    virtual void OnScroll(UINT nCtrlId, int nPos) {}
    virtual void OnTimer(UINT nIdEvent) {}
    virtual void OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {}
    virtual BOOL PreTranslateMessage(MSG* pMsg) { return FALSE; }

    // Set by the overrides of OnCreate and OnSize.
    CVirtualScreen* m_pScreen = nullptr;
    int m_nWidth = 0;
    int m_nHeight = 0;

private:
    friend class CVirtualScreen;
    // The host the widget was added to (kept by the host, whatever the
    // overrides do), so that either side may go first.
    CVirtualScreen* m_pRegisteredHost = nullptr;
};
