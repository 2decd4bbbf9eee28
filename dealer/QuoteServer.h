// The quote server on the dealer's quote port: server state and login, the
// product dictionary, market pages and product quotes, subscriptions, server
// time and the live quote stream of the market's random walk.
#pragma once

#include <cstdint>
#include <memory>

namespace asio {
class io_context;
}

namespace dealer {

class FrameServer;
class Market;

class QuoteServer
{
public:
    // The walk is stepped every `intervalMs` (at least 10 ms).
    // The history (bars, ticks, time-sharing days) follows the walk from the
    // start; `seed` makes it repeatable.
    QuoteServer(asio::io_context& io, FrameServer& server, Market& market, uint32_t intervalMs, uint32_t seed = 1);
    ~QuoteServer();
    QuoteServer(const QuoteServer&) = delete;
    QuoteServer& operator=(const QuoteServer&) = delete;

    // Registers the handlers (before the server listens) and starts the walk.
    void Start();
    void Stop();

    struct Impl;

private:
    std::shared_ptr<Impl> m;
};

} // namespace dealer
