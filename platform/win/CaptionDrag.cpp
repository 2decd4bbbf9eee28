#include "win/CaptionDrag.h"

#include "win/ControlMessages.h"
#include "win/Input.h"
#include "win/Messages.h"
#include "win/Window.h"

#include <QWidget>

bool CCaptionDrag::Handle(CWnd& wnd, UINT message, LPARAM lParam)
{
    const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    if (message == WM_LBUTTONDOWN && !m_bDragging) {
        CPoint screen = pt;
        wnd.ClientToScreen(&screen);
        if (wnd.WindowProc(WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) != HTCAPTION) return false;
        m_bDragging = true;
        m_ptDragStart = screen;
        CRect wr;
        wnd.GetWindowRect(&wr);
        m_ptWindowStart = CPoint(wr.left, wr.top);
        wnd.SetCapture();
        return true;
    }
    if (m_bDragging && message == WM_MOUSEMOVE) {
        CPoint screen = pt;
        wnd.ClientToScreen(&screen);
        if (QWidget* w = wnd.GetWidget())
            w->move(m_ptWindowStart.x + screen.x - m_ptDragStart.x, m_ptWindowStart.y + screen.y - m_ptDragStart.y);
        return true;
    }
    if (m_bDragging && (message == WM_LBUTTONUP || message == WM_CAPTURECHANGED)) {
        m_bDragging = false;
        if (message == WM_LBUTTONUP) ReleaseCapture();
        return true;
    }
    return false;
}
