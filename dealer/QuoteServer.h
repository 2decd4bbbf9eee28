// The quote server on the dealer's quote port: server state and login, the
// product dictionary, market pages and product quotes, subscriptions, server
// time and the live quote stream of the market's random walk.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace asio {
class io_context;
}

namespace dealer {

class FrameServer;
class Market;
struct HistoryBar;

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

    // Before Start: a login is an account's when `ownsAccount` finds that
    // its name is an account's and its token that of the account's live
    // trade login; every other login is a guest's (an account's name without
    // the token too), and guests have at most maxGuests sessions at once.
    // Without it every login is a guest's without a cap.
    void SetGuestPolicy(uint32_t maxGuests,
                        std::function<bool(const std::string& user, const std::string& token)> ownsAccount);
    // Before Start: every step moves every product (a fast market), not only
    // the first step of each second.
    void SetQuoteEveryStep(bool every);
    // Registers the handlers (before the server listens) and starts the walk.
    void Start();
    void Stop();

    // The product's newest `count` bars of the period code as its clients
    // get them, oldest first (an auditor's view for the demo controls).
    // False for an unknown product or period. Any thread.
    bool NewestBars(uint32_t codeId, int period, int32_t count, std::vector<HistoryBar>& out);

    struct Impl;

private:
    std::shared_ptr<Impl> m;
};

} // namespace dealer
