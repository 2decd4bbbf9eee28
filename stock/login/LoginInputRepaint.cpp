// Keys typed into any control of the login window: every key but Enter
// repaints the account and password boxes (erasing), which the window's own
// drawing of the boxes' hints needs.
#include "login/LoginWnd.h"

#include "win/Input.h"
#include "win/WindowKeyWatch.h"

#include <QWidget>

void CDlgLogin::InstallInputRepaint()
{
    QWidget* top = GetWidget();
    if (!top) return;
    // The window's widget owns the watch, so it goes with the window; it sees
    // the keys of every control, as the dialog's own key filter does.
    new CWindowKeyWatch(
        top,
        [this](int key) {
            OnInputKey(key == Qt::Key_Return || key == Qt::Key_Enter ? VK_RETURN : 0);
            return false;
        },
        top);
}

void CDlgLogin::OnInputKey(UINT key)
{
    if (key == VK_RETURN) return;
    ++m_nInputRepaints;
    if (m_cmbAccount.GetSafeHwnd()) m_cmbAccount.Invalidate(TRUE);
    if (m_editPassword.GetSafeHwnd()) m_editPassword.Invalidate(TRUE);
}
