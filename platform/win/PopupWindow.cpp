#include "win/PopupWindow.h"

#include "win/Gdi.h"

#include <QApplication>
#include <QCursor>
#include <QPixmap>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <cmath>

CWnd* CWndFromWidget(QWidget* widget); // Window.cpp

BOOL MakeToolPopup(CWnd* pWnd)
{
    QWidget* w = pWnd ? pWnd->GetWidget() : nullptr;
    if (!w || w->parentWidget()) return FALSE;
    const bool visible = w->isVisible();
    w->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    // It never becomes the active window, and tips show only over the
    // active one unless a window asks for them always.
    w->setAttribute(Qt::WA_AlwaysShowToolTips);
    w->setFocusPolicy(Qt::NoFocus);
    if (visible) w->show();
    return TRUE;
}

BOOL FloatPopupOver(CWnd* pPopup, CWnd* pOver)
{
    QWidget* w = pPopup ? pPopup->GetWidget() : nullptr;
    QWidget* over = pOver && pOver->GetWidget() ? pOver->GetWidget()->window() : nullptr;
    if (!w || !w->isWindow() || !over || over == w) return FALSE;
    // Both need their window-system windows for the tie.
    (void)w->winId();
    (void)over->winId();
    if (!w->windowHandle() || !over->windowHandle()) return FALSE;
    if (w->windowHandle()->transientParent() != over->windowHandle())
        w->windowHandle()->setTransientParent(over->windowHandle());
    return TRUE;
}

CWnd* WindowFromPoint(POINT ptScreen)
{
    for (QWidget* w = QApplication::widgetAt(ptScreen.x, ptScreen.y); w; w = w->parentWidget())
        if (CWnd* wnd = CWndFromWidget(w)) return wnd;
    return nullptr;
}

BOOL GrabScreen(CBitmap& picture)
{
    // A pop-up that refuses to close is hidden; either way it is gone.
    for (QWidget* popup = QApplication::activePopupWidget(); popup; popup = QApplication::activePopupWidget())
        if (!popup->close()) popup->hide();
    // The display answers once it has taken the menu away, and the windows
    // it uncovered repaint from the exposures it sends.
    QApplication::sync();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // What is still waiting to paint paints now, before the picture.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible()) w->repaint();
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return FALSE;
    const QImage shot = screen->grabWindow(0).toImage();
    return !shot.isNull() && picture.CreateFromImage(shot);
}

LRESULT HitTestWindow(CWnd* pWnd, POINT ptScreen)
{
    if (!pWnd || !pWnd->GetSafeHwnd()) return HTNOWHERE;
    const LRESULT hit = pWnd->SendMessage(WM_NCHITTEST, 0, MAKELPARAM(ptScreen.x, ptScreen.y));
    if (hit != HTNOWHERE) return hit;
    CPoint pt(ptScreen.x, ptScreen.y);
    pWnd->ScreenToClient(&pt);
    CRect rc;
    pWnd->GetClientRect(&rc);
    return rc.PtInRect(pt) ? HTCLIENT : HTBORDER;
}

UINT GetDoubleClickTime() { return static_cast<UINT>(QApplication::doubleClickInterval()); }

BOOL GetCursorPos(LPPOINT pt)
{
    if (!pt) return FALSE;
    const QPoint p = QCursor::pos();
    pt->x = p.x();
    pt->y = p.y();
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    QCursor::setPos(x, y);
    return TRUE;
}

BOOL SetLayeredWindowAttributes(CWnd* pWnd, COLORREF, BYTE alpha, DWORD flags)
{
    QWidget* w = pWnd ? pWnd->GetWidget() : nullptr;
    if (!w || w->parentWidget() || !(flags & LWA_ALPHA)) return FALSE;
    w->setWindowOpacity(alpha / 255.0);
    return TRUE;
}

BYTE GetLayeredWindowAlpha(const CWnd* pWnd)
{
    const QWidget* w = pWnd ? pWnd->GetWidget() : nullptr;
    return w ? static_cast<BYTE>(std::lround(w->windowOpacity() * 255.0)) : 255;
}
