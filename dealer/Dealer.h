// The demo dealer: the trading gateway, message server and quote server (TCP,
// framed protocol) on one io_context thread, and the web services on a thread
// of their own, all on loopback ports from the configuration.
#pragma once

#include "dealer/DealerConfig.h"

#include <memory>
#include <string>

namespace asio {
class io_context;
}

namespace dealer {

class FrameServer;
class Market;
class WebServer;

class Dealer
{
public:
    explicit Dealer(DealerConfig cfg);
    ~Dealer();
    Dealer(const Dealer&) = delete;
    Dealer& operator=(const Dealer&) = delete;

    // Binds all four listeners and starts the web thread. False with the
    // reason when any of them cannot listen (nothing is left running then).
    bool Start(std::string& error);
    // "RAVN5-DEALER READY trade=<port> msg=<port> quote=<port> web=<port>"
    std::string ReadyLine() const;
    // Runs the TCP side on the calling thread until Stop().
    void Run();
    // Stops every server and ends Run(). Call on the io_context thread (for
    // instance from a signal_set handler); idempotent.
    void Stop();

    const DealerConfig& Config() const;
    asio::io_context& Io();
    FrameServer& Trade();
    FrameServer& Msg();
    FrameServer& Quote();
    // The product catalogue and live prices (loaded by Start).
    Market& GetMarket();
    WebServer& Web();

private:
    struct Impl;
    std::unique_ptr<Impl> m;
};

} // namespace dealer
