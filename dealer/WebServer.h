// The dealer's web services: an HTTP server (cpp-httplib) on its own thread,
// answering JSON. It serves GET /health; the other services add their routes
// through Http() before Start().
#pragma once

#include "dealer/DealerConfig.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
class Server;
}

namespace dealer {

class WebServer
{
public:
    explicit WebServer(const DealerConfig& cfg);
    ~WebServer();
    WebServer(const WebServer&) = delete;
    WebServer& operator=(const WebServer&) = delete;

    httplib::Server& Http();

    // Binds and listens on a loopback address (port 0 picks a free one).
    bool Listen(const std::string& host, uint16_t port, std::string& error);
    uint16_t Port() const { return m_port; }
    // Serves on a thread of its own; returns once the server runs.
    bool Start(std::string& error);
    // Stops serving and joins the thread; safe to call more than once.
    void Stop();

private:
    std::unique_ptr<httplib::Server> m_http;
    std::thread m_thread;
    std::atomic<bool> m_done{false};
    uint16_t m_port = 0;
    bool m_bound = false;
};

} // namespace dealer
