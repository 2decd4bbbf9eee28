/*
 * Keeps the trade panels' shared state in a context slot and, when that state ends, deletes the
 * windows it still owns.
 */
#include "tradepanels/TradePanelsState.h"

#include "tradepanels/DlgAccount.h"
#include "tradepanels/DlgIndent.h"
#include "tradepanels/DlgIntrest.h"
#include "tradepanels/IndentPane.h"
#include "win/AppContext.h"

#include <utility>

namespace {
constinit CContextSlot<tagTradePanelsState> kTradePanelsStateSlot;
} // namespace

tagTradePanelsState::~tagTradePanelsState()
{
    // The account summary first, as DestroyPositionsPanel takes them.
    delete std::exchange(pAccountSummary, nullptr);
    // Each pointer is nulled before its object goes, so code run by the destruction finds null.
    if (CDlgIndent* panel = std::exchange(pPanel, nullptr)) {
        panel->DestroyWindow();
        delete panel;
    }
    delete std::exchange(pSwapTable, nullptr);
}

tagTradePanelsState& TradePanelsState() { return kTradePanelsStateSlot.State(); }
