// The one instance of a trade dialog: created hidden on first use, looked up
// without creating it, and destroyed before the toolkit goes at exit. The
// holder is only a place: the dialog belongs to the application context, so
// a new program (or test case) makes its own and the context's end destroys
// one still there.
#pragma once

#include "win/AppContext.h"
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
        std::unique_ptr<TDialog>& dialog = m_slot.State().pDialog;
        if (!dialog) {
            dialog = std::make_unique<TDialog>();
            if (!dialog->Create(m_nTemplate, nullptr)) {
                dialog.reset();
                return nullptr;
            }
            dialog->ShowWindow(SW_HIDE);
        }
        // The frame may have come (or been made anew) since the dialog was.
        if (CWnd* owner = TradeDialogOwner(); owner != dialog->GetTransientOwner()) dialog->SetTransientOwner(owner);
        return dialog.get();
    }
    TDialog* Find() const
    {
        const tagHeld* held = m_slot.Find();
        return held ? held->pDialog.get() : nullptr;
    }
    void Destroy()
    {
        if (tagHeld* held = m_slot.Find()) held->Close();
    }

private:
    struct tagHeld
    {
        std::unique_ptr<TDialog> pDialog;
        void Close()
        {
            if (!pDialog) return;
            if (pDialog->GetSafeHwnd()) pDialog->DestroyWindow();
            pDialog.reset();
        }
        ~tagHeld() { Close(); }
    };
    UINT m_nTemplate;
    CContextSlot<tagHeld> m_slot;
};
