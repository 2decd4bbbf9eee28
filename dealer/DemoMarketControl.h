// Demo controls of the market for tests on this machine (the dealer serves
// loopback only):
//   POST /demo/movePrice?symbol=XAUUSD&bid=1999.50 moves the product's price at
//   once, so that stop-loss, take-profit and pending orders the price crosses
//   trigger as they would in a fast market.
//     {"code":"success","bid":..,"ask":..} or {"code":"fail","msg":..}
//   GET /demo/quote?symbol=XAUUSD tells the product's quote now, in the same
//   answer.
//   POST /demo/fillBook?account=demo01&symbol=EURUSD&lots=0.01&positions=50&pending=50
//   opens the positions and places limit buys below the market for the
//   account, as its own orders would (a benchmark's full book, up to 500
//   of each).
//     {"code":"success"} or {"code":"fail","msg":..}
//   POST /demo/settlement[?weekend=1] settles the trading day now: the day's
//   deals leave today's lists and the logged-in clients get the settlement
//   notice.
//     {"code":"success","clients":N} or {"code":"fail","msg":..}
//   POST /demo/holdAnswers?requests=1 carries out the next trade requests
//   (up to 10; 0 ends it) without a word back to the client; POST
//   /demo/releaseAnswers sends the held answers late.
//     {"code":"success"[,"sent":N]} or {"code":"fail","msg":..}
//   POST /demo/orderDelay?seconds=3 sets the company's order delay (0 to 30)
//   and sends the company record to the logged-in clients again.
//     {"code":"success","told":N} or {"code":"fail","msg":..}
//   POST /demo/holiday?symbols=XAUUSD,EURUSD closes the products for the rest
//   of today (a holiday sent to the logged-in clients).
//     {"code":"success","told":N} or {"code":"fail","msg":..}
//   GET /demo/bars?symbol=XAUUSD&period=5&count=3000 tells the product's
//   newest bars of the period code (up to 100,000), oldest first, as the
//   quote port sends them, for a test that works out from them what a
//   chart should show.
//     {"code":"success","bars":[{"time":..,"open":..,"high":..,"low":..,
//     "close":..,"volume":..},..]} or {"code":"fail","msg":..}
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace httplib {
class Server;
}

namespace dealer {

class Market;
class TradeGateway;
struct HistoryBar;

// The product's newest bars of a period code, oldest first; false for an
// unknown product or period.
using NewestBarsFn = std::function<bool(uint32_t codeId, int period, int32_t count, std::vector<HistoryBar>& out)>;

// onIo runs a task on the dealer's io thread and waits for it (false when
// the dealer stops first): the move and the gateway's triggers happen there,
// as after a quote step, and so does the settlement.
void AddDemoMarketControl(httplib::Server& http, Market& market, TradeGateway& gateway,
                          std::function<bool(std::function<void()>)> onIo, NewestBarsFn newestBars);

} // namespace dealer
