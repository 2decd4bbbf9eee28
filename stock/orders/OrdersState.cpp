/*
 * Holds the order windows' shared state in a slot of the application context.
 */
#include "orders/OrdersState.h"

#include "orders/DlgFlashTradeShow.h"
#include "win/AppContext.h"

namespace {
constinit CContextSlot<tagOrdersState> kOrdersStateSlot;
} // namespace

tagOrdersState::tagOrdersState() = default;

tagOrdersState::~tagOrdersState()
{
    // The window goes first, while its panel object still exists; the unique_ptr deletes the
    // object afterwards.
    if (pFlashPanel && pFlashPanel->GetSafeHwnd()) pFlashPanel->DestroyWindow();
}

tagOrdersState& OrdersState() { return kOrdersStateSlot.State(); }
