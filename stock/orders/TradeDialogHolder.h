// The one instance of a trade dialog: created hidden on first use, looked up
// without creating it, and destroyed before the toolkit goes at exit.
#pragma once

#include "win/Messages.h"
#include "win/WinTypes.h"

#include <memory>

class CWnd;
// The window the trade dialogs belong to: the main frame (null before it
// exists). They stay windows of their own, in front of it.
CWnd* TradeDialogOwner();

template <class TDialog> class CTradeDialogHolder
{
public:
    explicit CTradeDialogHolder(UINT nTemplate) : m_nTemplate(nTemplate) {}

    // Null when the window cannot be created.
    TDialog* Get()
    {
        if (!m_pDialog) {
            m_pDialog = std::make_unique<TDialog>();
            if (!m_pDialog->Create(m_nTemplate, nullptr)) {
                m_pDialog.reset();
                return nullptr;
            }
            m_pDialog->ShowWindow(SW_HIDE);
        }
        // The frame may have come (or been made anew) since the dialog was.
        if (CWnd* owner = TradeDialogOwner(); owner != m_pDialog->GetTransientOwner())
            m_pDialog->SetTransientOwner(owner);
        return m_pDialog.get();
    }
    TDialog* Find() const { return m_pDialog.get(); }
    void Destroy()
    {
        if (!m_pDialog) return;
        if (m_pDialog->GetSafeHwnd()) m_pDialog->DestroyWindow();
        m_pDialog.reset();
    }

private:
    UINT m_nTemplate;
    std::unique_ptr<TDialog> m_pDialog;
};
