/*
 * Hands out the context's market data state and, as a writable reference, its display time zone.
 */
#include "marketdata/MarketDataState.h"

#include "win/AppContext.h"

namespace {
constinit CContextSlot<tagMarketDataState> kMarketDataStateSlot;
} // namespace

tagMarketDataState& MarketDataState() { return kMarketDataStateSlot.State(); }

int& DisplayTimeZoneOfContext() { return MarketDataState().nDisplayTimeZone; }
