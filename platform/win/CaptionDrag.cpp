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
        const DWORD at = GetMessagePos();
        m_ptDragStart = CPoint(static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at)));
        CRect wr;
        wnd.GetWindowRect(&wr);
        m_ptWindowStart = CPoint(wr.left, wr.top);
        wnd.SetCapture();
        return true;
    }
    // The window follows the pointer where the screen had it at each move:
    // the move's own point is relative to the window, whose place the toolkit
    // learns only some time after each move was made, so under a window
    // manager on a busy machine the window overshot the hand. The release
    // puts it where the pointer was let go.
    const auto follow = [&] {
        const DWORD at = GetMessagePos();
        const CPoint screen(static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at)));
        if (QWidget* w = wnd.GetWidget())
            w->move(m_ptWindowStart.x + screen.x - m_ptDragStart.x, m_ptWindowStart.y + screen.y - m_ptDragStart.y);
    };
    if (m_bDragging && message == WM_MOUSEMOVE) {
        follow();
        return true;
    }
    if (m_bDragging && (message == WM_LBUTTONUP || message == WM_CAPTURECHANGED)) {
        m_bDragging = false;
        if (message == WM_LBUTTONUP) {
            follow();
            ReleaseCapture();
        }
        return true;
    }
    return false;
}
