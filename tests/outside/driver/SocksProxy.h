// A SOCKS5 proxy on loopback for the journeys that set one in the program:
// it takes connections without authentication, connects each to the address
// it is asked for, passes the bytes both ways, and keeps the list of the
// destinations it was asked for. A stand-in for the proxy on a person's
// network, an outside service.
#pragma once

#include "driver/LoopbackListener.h"

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace outside {

class SocksProxy
{
public:
    SocksProxy() = default;
    ~SocksProxy();
    SocksProxy(const SocksProxy&) = delete;
    SocksProxy& operator=(const SocksProxy&) = delete;

    // Listens on a free loopback port; false when none could be had.
    bool Start();
    uint16_t Port() const { return m_listener.Port(); }
    // The destinations of the connections it made so far ("host:port"), in
    // the order they were asked for.
    std::vector<std::string> Destinations() const;
    // How many of them went to the port.
    int ConnectionsTo(uint16_t port) const;

private:
    void Serve(int client);

    mutable std::mutex m_lock;
    std::vector<std::string> m_destinations;
    LoopbackListener m_listener;
};

} // namespace outside
