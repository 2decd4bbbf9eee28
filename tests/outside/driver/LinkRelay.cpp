#include "driver/LinkRelay.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace outside {

namespace {

constexpr int kPollMs = 50;

int ConnectLoopback(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = htons(port);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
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

} // namespace

LinkRelay::~LinkRelay()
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
    for (int fd : m_held) ::close(fd);
}

bool LinkRelay::Start(uint16_t targetPort)
{
    m_target = targetPort;
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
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

void LinkRelay::Cut()
{
    m_cut = true;
    ++m_generation;
}

void LinkRelay::Silence()
{
    m_silent = true;
    ++m_generation;
}

void LinkRelay::Restore()
{
    m_cut = false;
    m_silent = false;
    std::lock_guard<std::mutex> lock(m_lock);
    for (int fd : m_held) ::close(fd);
    m_held.clear();
}

void LinkRelay::Accept()
{
    while (!m_stop) {
        pollfd p{m_listen, POLLIN, 0};
        if (::poll(&p, 1, kPollMs) <= 0) continue;
        const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        if (m_silent) {
            std::lock_guard<std::mutex> lock(m_lock);
            m_held.push_back(client);
            continue;
        }
        // A cut link: the connection is taken and dropped, as a network
        // that lets nothing through.
        const int server = m_cut ? -1 : ConnectLoopback(m_target);
        if (server < 0) {
            ::close(client);
            continue;
        }
        ++m_passed;
        const unsigned generation = m_generation;
        std::lock_guard<std::mutex> lock(m_lock);
        m_workers.emplace_back([this, client, server, generation] { Serve(client, server, generation); });
    }
}

void LinkRelay::Serve(int client, int server, unsigned generation)
{
    uint8_t buf[16384];
    bool ok = true;
    while (ok && !m_stop && m_generation == generation) {
        pollfd fds[2] = {{client, POLLIN, 0}, {server, POLLIN, 0}};
        if (::poll(fds, 2, kPollMs) <= 0) continue;
        for (int i = 0; i < 2 && ok; ++i) {
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t got = ::recv(fds[i].fd, buf, sizeof buf, 0);
            ok = got > 0 && SendAll(fds[1 - i].fd, buf, static_cast<size_t>(got));
        }
    }
    ::close(server);
    ::close(client);
}

} // namespace outside
