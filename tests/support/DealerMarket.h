// Moves the demo dealer's market from a test through its demo controls on
// loopback: the product's bid jumps at once, so that levels the price
// crosses trigger now instead of whenever the walk gets there; the trading
// day is settled now instead of at its end.
#pragma once

#include "core/HttpRequest.h"
#include "support/DealerProcess.h"

#include <cstdio>
#include <string>

namespace testsupport {

// True when the dealer took the move.
inline bool MoveDealerPrice(const DealerProcess& dealer, const std::string& symbol, double bid)
{
    char price[32];
    std::snprintf(price, sizeof price, "%.5f", bid);
    const std::string url =
        "http://127.0.0.1:" + std::to_string(dealer.WebPort()) + "/demo/movePrice?symbol=" + symbol + "&bid=" + price;
    std::string body;
    int length = 0;
    if (CurlHttpRequest("", url.c_str(), "", body, length, true, false, false) != 0) return false;
    return body.find("\"success\"") != std::string::npos;
}

// True when the dealer settled the day (and told its logged-in clients).
inline bool SettleDealerDay(const DealerProcess& dealer)
{
    const std::string url = "http://127.0.0.1:" + std::to_string(dealer.WebPort()) + "/demo/settlement";
    std::string body;
    int length = 0;
    if (CurlHttpRequest("", url.c_str(), "", body, length, true, false, false) != 0) return false;
    return body.find("\"success\"") != std::string::npos;
}

} // namespace testsupport
