// What the event loop does next after a window was invalidated: the paint
// that copies the window's picture to the screen. Benchmarks of a repaint end
// with it, so that the copy to the window is timed with the drawing.
#pragma once

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QWidget>

namespace benchpaint {

// Counts the paint events a widget receives.
class PaintCounter : public QObject
{
public:
    explicit PaintCounter(QWidget* w) : m_widget(w) { w->installEventFilter(this); }
    ~PaintCounter() override { m_widget->removeEventFilter(this); }
    PaintCounter(const PaintCounter&) = delete;
    PaintCounter& operator=(const PaintCounter&) = delete;
    long long count = 0;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == m_widget && e->type() == QEvent::Paint) ++count;
        return false;
    }

private:
    QWidget* m_widget;
};

// Delivers the pending paints of every window now, with every other posted
// event as the loop sends them: sending one type only leaves the delivered
// ones in Qt's list, which then grows each round.
inline void DeliverPaints() { QCoreApplication::sendPostedEvents(); }

} // namespace benchpaint
