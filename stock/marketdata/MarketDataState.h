// Market data's state in the application context: the display time zone the
// user chose and the quote server's clock offset. A new program (or test
// case) starts with the defaults.
#pragma once

#include <atomic>
#include <cstdint>

struct tagMarketDataState
{
    // Display time zone in whole hours (-12..12).
    int nDisplayTimeZone = 0;
    // Seconds the quote server's clock stands ahead of ours; read by the
    // data threads too.
    std::atomic<int32_t> nServerOffset{0};
};

tagMarketDataState& MarketDataState();
