// Deals and orders of a session's first server second are no news to the
// program (the dealer may send old ones again in it): a test that looks for
// their event lines trades once the dealer's clock has moved past it.
#pragma once

#include "support/TestSupport.h"
#include "tradesession/ControllerTypes.h"
#include "tradesession/TradeData.h"

namespace testsupport {

// The program's clock of the dealer never runs ahead of the dealer's (it
// counts on from a whole second received), so past it here is past it there.
inline bool WaitPastTheSessionsFirstSecond()
{
    return WaitUntil(
        [] {
            const int64_t first = CTradeData::GetInstance()->m_nFirstServerTime;
            return first > 0 && g_tradeClockMs / 1000 > first;
        },
        kEventWaitMs);
}

} // namespace testsupport
