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

constexpr int kPollMs = 100;

// Reads exactly n bytes unless the peer goes or the proxy stops.
bool ReadAll(int fd, uint8_t* out, size_t n, const std::atomic<bool>& stop)
{
    while (n > 0) {
        pollfd p{fd, POLLIN, 0};
        const int r = ::poll(&p, 1, kPollMs);
        if (stop) return false;
        if (r <= 0) continue;
        const ssize_t got = ::recv(fd, out, n, 0);
        if (got <= 0) return false;
        out += got;
        n -= static_cast<size_t>(got);
    }
    return true;
}

bool SendAll(int fd, const uint8_t* data, size_t n)
{
    while (n > 0) {
        const ssize_t sent = ::send(fd, data, n, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        n -= static_cast<size_t>(sent);
    }
    return true;
}

int ConnectTo(const std::string& host, uint16_t port)
{
    addrinfo hints{};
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

SocksProxy::~SocksProxy()
{
    m_stop = true;
    if (m_listen >= 0) ::shutdown(m_listen, SHUT_RDWR);
    if (m_acceptor.joinable()) m_acceptor.join();
    if (m_listen >= 0) ::close(m_listen);
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        workers.swap(m_workers);
    }
    for (std::thread& t : workers) t.join();
}

bool SocksProxy::Start()
{
    m_listen = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_listen < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 16) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return false;
    m_port = ntohs(addr.sin_port);
    m_acceptor = std::thread([this] { Accept(); });
    return true;
}

std::vector<std::string> SocksProxy::Destinations() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_destinations;
}

int SocksProxy::ConnectionsTo(uint16_t port) const
{
    const std::string tail = ":" + std::to_string(port);
    int n = 0;
    for (const std::string& d : Destinations())
        if (d.size() > tail.size() && d.compare(d.size() - tail.size(), tail.size(), tail) == 0) ++n;
    return n;
}

void SocksProxy::Accept()
{
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0) continue;
        const int client = ::accept(m_listen, nullptr, nullptr);
        if (client < 0) continue;
        std::lock_guard<std::mutex> lock(m_lock);
        m_workers.emplace_back([this, client] { Serve(client); });
    }
}

void SocksProxy::Serve(int client)
{
    int server = -1;
    // The greeting: version 5 and the methods offered; "no authentication" chosen.
    uint8_t head[2];
    bool ok = ReadAll(client, head, 2, m_stop) && head[0] == 5;
    uint8_t methods[255];
    ok = ok && ReadAll(client, methods, head[1], m_stop);
    const uint8_t choice[2] = {5, 0};
    ok = ok && SendAll(client, choice, 2);
    // The request: CONNECT to an IPv4 address or a name.
    uint8_t req[4];
    ok = ok && ReadAll(client, req, 4, m_stop) && req[0] == 5 && req[1] == 1;
    std::string host;
    if (ok && req[3] == 1) {
        uint8_t a[4];
        ok = ReadAll(client, a, 4, m_stop);
        host =
            std::to_string(a[0]) + "." + std::to_string(a[1]) + "." + std::to_string(a[2]) + "." + std::to_string(a[3]);
    } else if (ok && req[3] == 3) {
        uint8_t n = 0;
        char name[256] = {};
        ok = ReadAll(client, &n, 1, m_stop) && ReadAll(client, reinterpret_cast<uint8_t*>(name), n, m_stop);
        host.assign(name, n);
    } else {
        ok = false;
    }
    uint8_t p[2];
    ok = ok && ReadAll(client, p, 2, m_stop);
    const uint16_t port = static_cast<uint16_t>(p[0] << 8 | p[1]);
    if (ok) {
        {
            std::lock_guard<std::mutex> lock(m_lock);
            m_destinations.push_back(host + ":" + std::to_string(port));
        }
        server = ConnectTo(host, port);
        const uint8_t reply[10] = {5, static_cast<uint8_t>(server >= 0 ? 0 : 5), 0, 1, 0, 0, 0, 0, 0, 0};
        ok = SendAll(client, reply, sizeof reply) && server >= 0;
    }
    // The bytes both ways until either side closes.
    uint8_t buf[16384];
    while (ok && !m_stop) {
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(fds, 2, kPollMs) <= 0) continue;
        for (int i = 0; i < 2 && ok; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t got = ::recv(fds[i].fd, buf, sizeof buf, 0);
            ok = got > 0 && SendAll(fds[1 - i].fd, buf, static_cast<size_t>(got));
        }
    }
    if (server >= 0) ::close(server);
    ::close(client);
}

} // namespace outside
