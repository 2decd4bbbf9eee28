/*
 * Accepts loopback connections on one thread and hands each to a callback, which may move the work
 * to a worker through Spawn. The accept loop and PassBytes poll for at most kPollMs at a time, so
 * a stop is noticed even on idle sockets. Stop ends the acceptor first, then waits for the
 * workers.
 */
#include "driver/LoopbackListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace outside {

bool LoopbackListener::Start(std::function<void(int client)> take)
{
    m_take = std::move(take);
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listen < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    // The port in addr is zero, so bind lets the kernel pick one and getsockname reads it back.
    if (::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(m_listen, 16) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
        return false;
    m_port = ntohs(addr.sin_port);
    m_acceptor = std::thread([this] {
        while (!m_stop) {
            pollfd p{m_listen, POLLIN, 0};
            if (::poll(&p, 1, kPollMs) <= 0) continue;
            const int client = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
            if (client >= 0) m_take(client);
        }
    });
    return true;
}

void LoopbackListener::Spawn(std::function<void()> work)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_workers.emplace_back(std::move(work));
}

void LoopbackListener::Stop()
{
    m_stop = true;
    if (m_listen >= 0) ::shutdown(m_listen, SHUT_RDWR);
    // Joined before the workers are collected, since a callback still running may call Spawn.
    if (m_acceptor.joinable()) m_acceptor.join();
    if (m_listen >= 0) ::close(m_listen);
    m_listen = -1;
    std::vector<std::thread> workers;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        workers.swap(m_workers);
    }
    for (std::thread& t : workers) t.join();
}

bool SendAll(int fd, const uint8_t* data, size_t n)
{
    while (n > 0) {
        // May take only part: with 10000 of 16384 bytes sent, 6384 go round again. MSG_NOSIGNAL
        // makes a closed peer an error instead of a SIGPIPE.
        const ssize_t sent = ::send(fd, data, n, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        n -= static_cast<size_t>(sent);
    }
    return true;
}

void PassBytes(int a, int b, const std::function<bool()>& go)
{
    uint8_t buf[16384];
    bool ok = true;
    while (ok && go()) {
        pollfd fds[2] = {{a, POLLIN, 0}, {b, POLLIN, 0}};
        if (::poll(fds, 2, LoopbackListener::kPollMs) <= 0) continue;
        for (int i = 0; i < 2 && ok; ++i) {
            // A hangup or error is read too, so bytes still queued are passed on before recv
            // returns 0 or less and ends the loop.
            if (!(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
            const ssize_t got = ::recv(fds[i].fd, buf, sizeof buf, 0);
            ok = got > 0 && SendAll(fds[1 - i].fd, buf, static_cast<size_t>(got));
        }
    }
}

} // namespace outside
