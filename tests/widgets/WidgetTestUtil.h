// Real Qt input sent to a window's widget, and its picture.
#pragma once

#include "win/Geometry.h"

#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPixmap>
#include <QWheelEvent>
#include <QWidget>

namespace widgettest {

// Builds Qt events on the stack and delivers them with sendEvent, which runs the widget's handlers
// before it returns, so a test can check the result at once. Positions are in widget coordinates;
// the mouse helpers all go through Mouse, which derives the global position.
inline void Mouse(QWidget* w, QEvent::Type type, QPoint p, Qt::MouseButton button, Qt::MouseButtons held)
{
    QMouseEvent e(type, QPointF(p), w->mapToGlobal(QPointF(p)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &e);
}
inline void Move(QWidget* w, QPoint p, Qt::MouseButtons held = Qt::NoButton)
{
    // A move has no causing button, so a drag shows only in held.
    Mouse(w, QEvent::MouseMove, p, Qt::NoButton, held);
}
inline void Press(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton, Qt::MouseButtons held = Qt::NoButton)
{
    Mouse(w, QEvent::MouseButtonPress, p, b, held | b);
}
inline void Release(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton)
{
    // The released button no longer counts as held, whereas Press adds its own.
    Mouse(w, QEvent::MouseButtonRelease, p, b, Qt::NoButton);
}
inline void Click(QWidget* w, QPoint p, Qt::MouseButton b = Qt::LeftButton)
{
    Press(w, p, b);
    Release(w, p, b);
}
inline void Leave(QWidget* w)
{
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(w, &e);
}
inline void Key(QWidget* w, QEvent::Type type, int key, const QString& text = QString())
{
    QKeyEvent e(type, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(w, &e);
}
inline void Wheel(QWidget* w, QPoint p, int delta)
{
    // The delta is an angle in eighths of a degree: 120 means 15 degrees, one usual wheel notch.
    QWheelEvent e(QPointF(p), w->mapToGlobal(QPointF(p)), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
}
inline QImage Grab(QWidget* w) { return w->grab().toImage().convertToFormat(QImage::Format_RGB32); }
// The pixel as a COLORREF.
inline COLORREF Pixel(const QImage& img, int x, int y)
{
    const QRgb c = img.pixel(x, y);
    // QRgb keeps blue in the low byte and COLORREF red, so 0xFFC80000 becomes 0x0000C8.
    return RGB(qRed(c), qGreen(c), qBlue(c));
}

} // namespace widgettest
