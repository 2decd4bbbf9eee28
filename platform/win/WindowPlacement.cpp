#include "win/WindowPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

CWnd* CWndFromWidget(QWidget* widget); // Window.cpp

namespace {

QRect WorkAreaAt(const QPoint& p)
{
    QScreen* screen = QGuiApplication::screenAt(p);
    if (!screen) screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// The window's frame moved inside the area, its size kept; a frame larger
// than the area keeps its top-left corner in it.
QPoint InsideArea(const QRect& area, const QPoint& topLeft, const QSize& size)
{
    if (area.isEmpty()) return topLeft;
    const int x = std::max(area.left(), std::min(topLeft.x(), area.right() + 1 - size.width()));
    const int y = std::max(area.top(), std::min(topLeft.y(), area.bottom() + 1 - size.height()));
    return {x, y};
}

// A shown top-level window other than w that may stand in front of it.
bool FitsInFront(const QWidget* c, const QWidget* w, bool atLeastItsSize)
{
    if (!c || c == w || !c->isWindow() || !c->isVisible() || c->windowType() == Qt::Popup) return false;
    return !atLeastItsSize || !w || (c->width() >= w->width() && c->height() >= w->height());
}

} // namespace

CWnd* FindLargestShownWindow(CWnd* pExcept, bool bAtLeastItsSize)
{
    const QWidget* w = pExcept ? pExcept->GetWidget() : nullptr;
    CWnd* best = nullptr;
    int bestArea = -1;
    for (QWidget* c : QApplication::topLevelWidgets()) {
        if (!FitsInFront(c, w, bAtLeastItsSize)) continue;
        CWnd* wnd = CWndFromWidget(c);
        if (wnd && c->width() * c->height() > bestArea) {
            best = wnd;
            bestArea = c->width() * c->height();
        }
    }
    return best;
}

CRect GetWorkAreaAt(POINT pt)
{
    const QRect a = WorkAreaAt(QPoint(pt.x, pt.y));
    return CRect(a.left(), a.top(), a.left() + a.width(), a.top() + a.height());
}

void KeepInsideWorkArea(CWnd* pWnd)
{
    QWidget* w = pWnd ? pWnd->GetWidget() : nullptr;
    if (!w || !w->isWindow()) return;
    const QRect frame = w->frameGeometry();
    const QPoint to = InsideArea(WorkAreaAt(frame.center()), frame.topLeft(), frame.size());
    if (to != frame.topLeft()) w->move(to);
}

void CentreOnOwner(CWnd* pWnd, CWnd* pOwner)
{
    QWidget* w = pWnd ? pWnd->GetWidget() : nullptr;
    if (!w || !w->isWindow()) return;
    QWidget* owner = pOwner && pOwner->GetWidget() ? pOwner->GetWidget()->window() : nullptr;
    // A hidden owner has no place on the screen to centre on: the window in
    // front stands for it when it is at least as large as this one, else
    // the largest shown window (the main window a person works in, not a
    // small pop-up that took the front), else the work area of the owner's
    // screen.
    if (!owner || owner == w || !owner->isVisible()) {
        QWidget* stand = FitsInFront(QApplication::activeWindow(), w, true) ? QApplication::activeWindow() : nullptr;
        if (!stand)
            if (CWnd* largest = FindLargestShownWindow(pWnd, true)) stand = largest->GetWidget();
        if (stand) owner = stand;
    }
    QRect area;
    if (owner && owner != w && owner->isVisible())
        area = QRect(owner->mapToGlobal(QPoint(0, 0)), owner->size());
    else
        area = WorkAreaAt(owner && owner != w ? owner->geometry().center() : QCursor::pos());
    if (!area.isEmpty()) {
        const QPoint centred = area.center() - QPoint(w->width() / 2, w->height() / 2);
        w->move(InsideArea(WorkAreaAt(area.center()), centred, w->frameGeometry().size()));
    }
    w->raise();
}
