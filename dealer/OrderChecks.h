// The gateway's extra checks of the client's trade requests: a read-only
// (guest) account sends nothing, and a market order whose quoted price the
// market has left by more than the order's accepted deviation is refused as
// "price changed" instead of being filled at a price the client never saw.
#pragma once

#include "platform/TradeProtocol.h"

#include <cstdint>

namespace dealer {

struct TradeAccount;

// kRetNoRights for an account that may only watch, else kRetOk.
uint8_t CheckAccountMayTrade(const TradeAccount& account);

// For a market order: kRetPriceChanged when the order carries a deviation
// (range > 0) and a price, and the fill price (ask for a buy, bid for a sell)
// lies more than range points (10^-digits) away from it; kRetOk otherwise.
uint8_t CheckPriceDeviation(const tradeproto::Order& order, double bid, double ask, int digits);

// The band around the market that an order's price, stop-loss and
// take-profit must lie in: from a thousandth to a thousand times the middle of
// bid and ask. A price outside it (1e308, 5e-324, a slip of many digits) cannot
// be meant, and would only be stored and shown.
constexpr double kPriceBandFactor = 1000;
// True for a finite price inside that band.
bool PriceInBand(double price, double bid, double ask);

} // namespace dealer
