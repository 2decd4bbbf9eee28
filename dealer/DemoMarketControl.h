// A demo control of the market for tests on this machine: POST
// /demo/movePrice?symbol=XAUUSD&bid=1999.50 moves the product's price at once,
// so that stop-loss, take-profit and pending orders the price crosses trigger
// as they would in a fast market. The dealer serves loopback only.
//   {"code":"success","bid":..,"ask":..} or {"code":"fail","msg":..}
#pragma once

#include <functional>

namespace httplib {
class Server;
}

namespace dealer {

class Market;

// onIo runs a task on the dealer's io thread and waits for it (false when
// the dealer stops first): the move and the gateway's triggers happen there,
// as after a quote step.
void AddDemoMarketControl(httplib::Server& http, Market& market, std::function<bool(std::function<void()>)> onIo);

} // namespace dealer
