/*
 * Sees the application's events first and hands the handler only key presses bound for widgets of
 * one window.
 */
#include "win/WindowKeyWatch.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QWidget>

CWindowKeyWatch::CWindowKeyWatch(QWidget* top, Handler handler, QObject* parent)
    : QObject(parent), m_top(top), m_handler(std::move(handler))
{
    // On the application: the window's controls get their keys before the window.
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

CWindowKeyWatch::~CWindowKeyWatch()
{
    if (QCoreApplication* app = QCoreApplication::instance()) app->removeEventFilter(this);
}

bool CWindowKeyWatch::eventFilter(QObject* obj, QEvent* e)
{
    if (e->type() != QEvent::KeyPress) return false;
    auto* w = qobject_cast<QWidget*>(obj);
    // The window pointer turns null when the window is deleted; from then on presses pass through
    // and the handler rests.
    if (!w || !m_top || w->window() != m_top) return false;
    return m_handler(static_cast<QKeyEvent*>(e)->key());
}
