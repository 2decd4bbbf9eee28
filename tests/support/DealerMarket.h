// Moves the demo dealer's market from a test: the product's bid jumps at once
// through the dealer's demo control on loopback, so that levels the price
// crosses trigger now instead of whenever the walk gets there.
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

} // namespace testsupport
