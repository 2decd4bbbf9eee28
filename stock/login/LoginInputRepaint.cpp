// Keys typed into any control of the login window: every key but Enter
// repaints the account and password boxes (erasing), which the window's own
// drawing of the boxes' hints needs.
#include "login/LoginWnd.h"

#include "win/Input.h"

#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QPointer>
#include <QWidget>

namespace {

class CLoginKeyWatch : public QObject
{
public:
    CLoginKeyWatch(QWidget* top, CDlgLogin* login) : QObject(top), m_top(top), m_login(login) {}

protected:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress) return false;
        auto* w = qobject_cast<QWidget*>(obj);
        if (!w || !m_top || w->window() != m_top) return false;
        const int key = static_cast<QKeyEvent*>(e)->key();
        m_login->OnInputKey(key == Qt::Key_Return || key == Qt::Key_Enter ? VK_RETURN : 0);
        return false;
    }

private:
    QPointer<QWidget> m_top;
    CDlgLogin* m_login;
};

} // namespace

void CDlgLogin::InstallInputRepaint()
{
    QWidget* top = GetWidget();
    if (!top) return;
    // The window's widget owns the watch, so it goes with the window; it sees
    // the keys of every control, as the dialog's own key filter does.
    QCoreApplication::instance()->installEventFilter(new CLoginKeyWatch(top, this));
}

void CDlgLogin::OnInputKey(UINT key)
{
    if (key == VK_RETURN) return;
    ++m_nInputRepaints;
    if (m_cmbAccount.GetSafeHwnd()) m_cmbAccount.Invalidate(TRUE);
    if (m_editPassword.GetSafeHwnd()) m_editPassword.Invalidate(TRUE);
}
