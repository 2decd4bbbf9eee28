// The dealer's web services: HTTP/1.1 on a loopback port, answering JSON. It
// serves GET /health; the other services add their routes to Http() (a
// cpp-httplib router) before Start().
//
// Connections are read on an Asio loop of the server's own thread: a request
// reaches a worker only once its head and body are in, so slow and idle
// clients hold a socket but never a worker. Each connection is bounded
// (DealerConfig::Limits): the head must arrive in time and the whole request
// by its deadline, the body has a size limit, an idle connection waits only
// so long for its next request and carries only so many, and the port holds
// a capped number of connections, dropping the oldest idle one for a
// newcomer.
#pragma once

#include "dealer/DealerConfig.h"

#include <cstdint>
#include <memory>
#include <string>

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

    // The routes; register them before Start().
    httplib::Server& Http();
    // One complete request (head and body) answered through the routes as a
    // worker answers a connection's, without a socket: the whole answer.
    std::string Answer(const std::string& request);

    // Binds and listens on a loopback address (port 0 picks a free one).
    bool Listen(const std::string& host, uint16_t port, std::string& error);
    uint16_t Port() const;
    // Serves on threads of its own; returns once the server runs.
    bool Start(std::string& error);
    // Stops serving and joins the threads; safe to call more than once.
    void Stop();

    struct Impl;

private:
    std::unique_ptr<Impl> m;
};

} // namespace dealer
