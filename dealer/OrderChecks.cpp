/*
 * Stateless checks on a trade request, each answered from its arguments alone.
 */
#include "dealer/OrderChecks.h"

#include "dealer/Accounts.h"

#include <cmath>

namespace dealer {

uint8_t CheckAccountMayTrade(const TradeAccount& account)
{
    return account.readOnly ? tradeproto::kRetNoRights : tradeproto::kRetOk;
}

uint8_t CheckPriceDeviation(const tradeproto::Order& o, double bid, double ask, int digits)
{
    if (o.range == 0 || !(o.price > 0) || !std::isfinite(o.price)) return tradeproto::kRetOk;
    const double fill = o.dr == 1 ? ask : bid;
    // With range 5 and 2 digits the limit is 0.055, so a fill of 100.05 against a quoted 100.00
    // passes and 100.06 is refused.
    const double point = std::pow(10.0, -digits);
    // Half a point of slack keeps a price that is exactly `range` away inside.
    if (std::fabs(fill - o.price) > (o.range + 0.5) * point) return tradeproto::kRetPriceChanged;
    return tradeproto::kRetOk;
}

bool PriceInBand(double price, double bid, double ask)
{
    const double mid = (bid + ask) / 2;
    // A market without a positive middle, such as bid and ask both 0, admits no price.
    if (!std::isfinite(price) || !std::isfinite(mid) || !(mid > 0)) return false;
    return price >= mid / kPriceBandFactor && price <= mid * kPriceBandFactor;
}

} // namespace dealer
