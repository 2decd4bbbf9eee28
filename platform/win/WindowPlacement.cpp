#include "win/WindowPlacement.h"

#include <QApplication>
#include <QCursor>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <algorithm>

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

} // namespace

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
        auto fits = [w](const QWidget* c) {
            return c && c != w && c->isVisible() && !(c->windowType() == Qt::Popup) && c->width() >= w->width() &&
                   c->height() >= w->height();
        };
        QWidget* stand = fits(QApplication::activeWindow()) ? QApplication::activeWindow() : nullptr;
        if (!stand)
            for (QWidget* c : QApplication::topLevelWidgets())
                if (fits(c) && (!stand || c->width() * c->height() > stand->width() * stand->height())) stand = c;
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
