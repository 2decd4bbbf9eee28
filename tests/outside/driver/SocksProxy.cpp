/*
 * Serves the SOCKS5 handshake by hand on a loopback listener and then relays bytes. Start gives
 * the listener a callback that passes each client to Serve, which reads greeting and request in
 * order, notes the destination, connects and answers. Serve owns both sockets and closes them at
 * its end. The destination list is shared between the serving side and the journey's queries, so
 * it is touched under m_lock only.
 */
#include "driver/SocksProxy.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace outside {

namespace {

// Reads exactly n bytes unless the peer goes or the proxy stops.
bool ReadAll(int fd, uint8_t* out, size_t n, const std::atomic<bool>& stop)
{
    while (n > 0) {
        // The wait is cut into short polls so that a stop is noticed even while the peer sends
        // nothing.
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, LoopbackListener::kPollMs);
        if (stop) return false;
        if (r <= 0) continue;
        const ssize_t got = ::recv(fd, out, n, 0);
        // Zero means the peer closed its side; the bytes read so far are given up, as half a
        // message is of no use.
        if (got <= 0) return false;
        out += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

int ConnectTo(const std::string& host, uint16_t port)
{
    addrinfo hints{};
    // IPv4 only, and just the first address found is tried.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0 || !found) return -1;
    const int fd = ::socket(found->ai_family, SOCK_STREAM, 0);
    if (fd >= 0 && ::connect(fd, found->ai_addr, found->ai_addrlen) != 0) {
        ::close(fd);
        ::freeaddrinfo(found);
        return -1;
    }
    ::freeaddrinfo(found);
    return fd;
}

} // namespace

SocksProxy::~SocksProxy() { m_listener.Stop(); }

bool SocksProxy::Start()
{
    // Serve blocks as long as its connection lasts, so it is handed to Spawn and not run inside
    // the callback.
    return m_listener.Start([this](int client) { m_listener.Spawn([this, client] { Serve(client); }); });
}

std::vector<std::string> SocksProxy::Destinations() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_destinations;
}

int SocksProxy::ConnectionsTo(uint16_t port) const
{
    // The colon keeps port 443 from matching a destination that ends in ":8443".
    const std::string tail = ":" + std::to_string(port);
    int n = 0;
    for (const std::string& d : Destinations())
        if (d.size() > tail.size() && d.compare(d.size() - tail.size(), tail.size(), tail) == 0) ++n;
    return n;
}

void SocksProxy::Serve(int client)
{
    int server = -1;
    // The greeting: version 5 and the methods offered; "no authentication" chosen.
    uint8_t head[2];
    // From here on `ok` carries the state: once false, the later reads and sends are skipped and
    // control falls through to the closing of the sockets.
    bool ok = ReadAll(client, head, 2, m_listener.StopFlag()) && head[0] == 5;
    uint8_t methods[255];
    // The count is one byte, so 255 places hold any list. The methods must be taken off the
    // stream, or the request would be read from their midst.
    ok = ok && ReadAll(client, methods, head[1], m_listener.StopFlag());
    const uint8_t choice[2] = {5, 0};
    ok = ok && SendAll(client, choice, 2);
    // The request: CONNECT to an IPv4 address or a name.
    uint8_t req[4];
    ok = ok && ReadAll(client, req, 4, m_listener.StopFlag()) && req[0] == 5 && req[1] == 1;
    std::string host;
    if (ok && req[3] == 1) {
        uint8_t a[4];
        ok = ReadAll(client, a, 4, m_listener.StopFlag());
        host =
            std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
    } else if (ok && req[3] == 3) {
        // A name comes as a length byte and that many characters without an ending zero, hence the
        // assign with a length.
        uint8_t n = 0;
        char name[256] = {};
        ok = ReadAll(client, &n, 1, m_listener.StopFlag()) &&
            ReadAll(client, reinterpret_cast<uint8_t*>(name), n, m_listener.StopFlag());
        host.assign(name, n);
    } else {
        ok = false;
    }
    // The port comes high byte first: 1 and 187 make 443.
    uint8_t p[2];
    ok = ok && ReadAll(client, p, 2, m_listener.StopFlag());
    const uint16_t port = static_cast<uint16_t>(p[0] << 8 | p[1]);
    if (ok) {
        {
            // Noted before connecting, so a destination that could not be reached is listed too.
            // The lock ends with this block and is not held during the connect.
            std::lock_guard<std::mutex> lock(m_lock);
            m_destinations.push_back(host + ":" + std::to_string(port));
        }
        server = ConnectTo(host, port);
        // The second byte is the result: 0 for connected, 5 (refused) for any failure to connect.
        // The zeros after the address type stand in for the bound address and port.
        const uint8_t reply[10] = {5, static_cast<uint8_t>(server >= 0 ? 0 : 5), 0, 1, 0, 0, 0, 0, 0, 0};
        ok = SendAll(client, reply, sizeof reply) && server >= 0;
    }
    // The bytes both ways until either side closes.
    if (ok) PassBytes(client, server, [this] { return !m_listener.Stopping(); });
    // The server side can be open even when the reply could not be sent, so it is closed on its
    // own condition.
    if (server >= 0) ::close(server);
    ::close(client);
}

} // namespace outside
