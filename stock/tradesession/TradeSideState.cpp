/*
 * Keeps the trade side's state in a slot of the application context and closes its windows when
 * that state ends.
 */
#include "tradesession/TradeSideState.h"

#include "tradesession/GoldTraderDlg.h"
#include "tradesession/LoginDlg.h"
#include "win/AppContext.h"

namespace {
// Constant-initialised, so the slot is usable before any dynamic static initialiser runs.
constinit CContextSlot<tagTradeSideState> kTradeSideStateSlot;
} // namespace

// Defined here because the unique_ptr members need the complete dialog types.
tagTradeSideState::tagTradeSideState() = default;

tagTradeSideState::~tagTradeSideState()
{
    if (CGoldTraderDlg* c = pController) {
        // Cleared first, so code reached from the shutdown calls below finds no controller.
        pController = nullptr;
        c->OnClose();
        c->DestroyWindow();
        delete c;
    }
    if (pLoginDlg) {
        pLoginDlg->DestroyWindow();
        // The hooks go before the dialog object, so the dialog's destructor must not use them.
        pLoginHooks.reset();
        pLoginDlg.reset();
    }
}

tagTradeSideState& TradeSideState() { return kTradeSideStateSlot.State(); }

tagTradeLoginInfo& TradeLoginInfoOfContext() { return TradeSideState().tradeLoginInfo; }
int64_t& TradeClockMsOfContext() { return TradeSideState().nTradeClockMs; }
int& LoginSwitchingAccountOfContext() { return TradeSideState().bLoginSwitchingAccount; }
int& WebLangSelectorOfContext() { return TradeSideState().nWebLangSelector; }
DWORD& TradeRequestCounterOfContext() { return TradeSideState().nRequestCounter; }
