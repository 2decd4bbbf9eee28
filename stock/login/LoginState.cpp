/*
 * Holds the context's login state and destroys the disclaimer it still owns.
 */
#include "login/LoginState.h"

#include "login/LoginDisclaimer.h"
#include "win/AppContext.h"

#include <utility>

namespace {
constinit CContextSlot<tagLoginState> kLoginStateSlot;
} // namespace

tagLoginState::~tagLoginState()
{
    // Cleared first, so code run by DestroyWindow finds no dialog.
    if (CDlgLoginSM* dlg = std::exchange(pLoginSM, nullptr)) {
        if (dlg->GetSafeHwnd()) dlg->DestroyWindow();
        delete dlg;
    }
}

tagLoginState& LoginState() { return kLoginStateSlot.State(); }
