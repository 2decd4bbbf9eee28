// Key presses anywhere inside one top-level window, seen before the control
// that has the focus gets them: a dialog's Enter and Esc wherever the focus
// is, or a window that reacts to typing in any of its controls.
#pragma once

#include <QObject>
#include <QPointer>

#include <functional>

class QWidget;

class CWindowKeyWatch : public QObject
{
public:
    // The Qt key code of each press; true keeps the key from the control.
    using Handler = std::function<bool(int key)>;
    // Watches from now until it is deleted (with parent, when given).
    CWindowKeyWatch(QWidget* top, Handler handler, QObject* parent = nullptr);
    ~CWindowKeyWatch() override;

protected:
    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    QPointer<QWidget> m_top;
    Handler m_handler;
};
