#include "dealer/WebServer.h"

#include "dealer/DealerLog.h"
#include "dealer/JsonText.h"

#include <httplib.h>
#include <json/writer.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>

namespace dealer {

namespace {

using Clock = std::chrono::steady_clock;

// Bytes of request line and headers a request may add to its body.
constexpr size_t kMaxHeadBytes = 64 * 1024;

// A socket stream whose reads end at the request's deadline, whatever pace
// the peer keeps, and after a request's worth of bytes.
class DeadlineStream final : public httplib::Stream
{
public:
    DeadlineStream(socket_t fd, int readTimeoutMs, int writeTimeoutMs, size_t maxRequestBytes)
        : m_fd(fd), m_readTimeoutMs(readTimeoutMs), m_writeTimeoutMs(writeTimeoutMs), m_maxRequestBytes(maxRequestBytes)
    {}

    void StartRequest(Clock::time_point deadline)
    {
        m_deadline = deadline;
        m_requestBytes = 0;
    }

    // Waits up to timeoutMs for the next request of a kept-alive connection.
    bool WaitNextRequest(int timeoutMs) const { return m_pos < m_len || Wait(POLLIN, timeoutMs); }

    bool is_readable() const override { return m_pos < m_len || Wait(POLLIN, ReadWaitMs()); }
    bool is_writable() const override { return Wait(POLLOUT, m_writeTimeoutMs); }

    ssize_t read(char* ptr, size_t size) override
    {
        if (m_pos == m_len) {
            if (m_requestBytes >= m_maxRequestBytes || !Wait(POLLIN, ReadWaitMs())) return -1;
            ssize_t n;
            do n = ::recv(m_fd, m_buf, sizeof m_buf, 0);
            while (n < 0 && errno == EINTR);
            if (n <= 0) return n;
            m_pos = 0;
            m_len = static_cast<size_t>(n);
            m_requestBytes += m_len;
        }
        const size_t n = std::min(size, m_len - m_pos);
        std::memcpy(ptr, m_buf + m_pos, n);
        m_pos += n;
        return static_cast<ssize_t>(n);
    }

    ssize_t write(const char* ptr, size_t size) override
    {
        if (!is_writable()) return -1;
        ssize_t n;
        do n = ::send(m_fd, ptr, size, MSG_NOSIGNAL);
        while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override { Address(true, ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { Address(false, ip, port); }
    socket_t socket() const override { return m_fd; }

private:
    int ReadWaitMs() const
    {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(m_deadline - Clock::now()).count();
        return left <= 0 ? 0 : static_cast<int>(std::min<long long>(left, m_readTimeoutMs));
    }

    bool Wait(short events, int timeoutMs) const
    {
        if (timeoutMs <= 0) return false;
        pollfd p{m_fd, events, 0};
        int r;
        do r = ::poll(&p, 1, timeoutMs);
        while (r < 0 && errno == EINTR);
        return r > 0 && (p.revents & (events | POLLHUP | POLLERR));
    }

    void Address(bool remote, std::string& ip, int& port) const
    {
        sockaddr_in a{};
        socklen_t len = sizeof a;
        const int r = remote ? ::getpeername(m_fd, reinterpret_cast<sockaddr*>(&a), &len)
                             : ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &len);
        char text[INET_ADDRSTRLEN] = {};
        if (r != 0 || a.sin_family != AF_INET || !::inet_ntop(AF_INET, &a.sin_addr, text, sizeof text)) return;
        ip = text;
        port = ntohs(a.sin_port);
    }

    socket_t m_fd;
    int m_readTimeoutMs;
    int m_writeTimeoutMs;
    size_t m_maxRequestBytes;
    Clock::time_point m_deadline{};
    size_t m_requestBytes = 0;
    char m_buf[4096];
    size_t m_pos = 0, m_len = 0;
};

} // namespace

// cpp-httplib bounds each read of a request, not the request: a client
// sending a header line a second keeps a worker for ever. This server gives
// every request a deadline from its first byte, and a worker pool of its own
// size.
class BoundedHttpServer final : public httplib::Server
{
public:
    BoundedHttpServer(const DealerConfig::Limits& limits)
        : m_requestTimeout(limits.webRequestTimeoutMs),
          m_maxRequestBytes(static_cast<size_t>(limits.webMaxBodyBytes) + kMaxHeadBytes)
    {
        const size_t workers = limits.webWorkers;
        new_task_queue = [workers] { return new httplib::ThreadPool(workers); };
        set_payload_max_length(static_cast<size_t>(limits.webMaxBodyBytes));
    }

private:
    bool process_and_close_socket(socket_t sock) override
    {
        const auto ms = [](time_t sec, time_t usec) { return static_cast<int>(sec * 1000 + usec / 1000); };
        DeadlineStream strm(sock, ms(read_timeout_sec_, read_timeout_usec_),
                            ms(write_timeout_sec_, write_timeout_usec_), m_maxRequestBytes);
        bool ok = true;
        for (size_t left = keep_alive_max_count_; left > 0 && ok && is_running(); --left) {
            if (left != keep_alive_max_count_ && !strm.WaitNextRequest(ms(keep_alive_timeout_sec_, 0))) break;
            strm.StartRequest(Clock::now() + m_requestTimeout);
            bool closed = false;
            ok = process_request(strm, left == 1, closed, nullptr) && !closed;
        }
        ::shutdown(sock, SHUT_RDWR);
        ::close(sock);
        return ok;
    }

    std::chrono::milliseconds m_requestTimeout;
    size_t m_maxRequestBytes;
};

WebServer::WebServer(const DealerConfig& cfg) : m_http(std::make_unique<BoundedHttpServer>(cfg.limits))
{
    // Stopping waits for the worker threads, and a worker waits this long on
    // an idle keep-alive connection or a request that stalls half-way; short
    // bounds keep a stop prompt, as does the deadline of a whole request.
    m_http->set_keep_alive_timeout(1);
    m_http->set_read_timeout(2);
    m_http->set_write_timeout(5);

    // cpp-httplib's default sets SO_REUSEPORT, which lets a second dealer
    // bind the same port and share its requests; a port in use must fail.
    m_http->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });

    const uint32_t seed = cfg.seed;
    m_http->Get("/health", [seed](const httplib::Request&, httplib::Response& res) {
        Json::Value v(Json::objectValue);
        v["status"] = "ok";
        v["seed"] = Json::UInt(seed);
        res.set_content(ToJson(v), "application/json");
    });
}

WebServer::~WebServer() { Stop(); }

httplib::Server& WebServer::Http() { return *m_http; }

bool WebServer::Listen(const std::string& host, uint16_t port, std::string& error)
{
    const std::string where = "web: cannot listen on " + host + ":" + std::to_string(port) + ": ";
    if (!IsLoopbackHost(host)) {
        error = where + "not a loopback address; the demo dealer binds to 127.0.0.1 only";
        return false;
    }
    if (port == 0) {
        const int p = m_http->bind_to_any_port(host);
        if (p <= 0 || p > 65535) {
            error = where + "bind failed";
            return false;
        }
        m_port = static_cast<uint16_t>(p);
    } else {
        if (!m_http->bind_to_port(host, port)) {
            error = where + "bind failed (port in use?)";
            return false;
        }
        m_port = port;
    }
    m_bound = true;
    return true;
}

bool WebServer::Start(std::string& error)
{
    if (!m_bound || m_thread.joinable()) {
        error = "web: server not bound";
        return false;
    }
    m_done = false;
    m_thread = std::thread([this] {
        if (!m_http->listen_after_bind()) DealerLog("web: server stopped with an error");
        m_done = true;
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!m_http->is_running()) {
        if (m_done || std::chrono::steady_clock::now() > end) {
            Stop();
            error = "web: server did not start";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void WebServer::Stop()
{
    if (m_thread.joinable()) {
        // stop() only acts on a running server, and must be called once: the
        // thread may still be on its way into the accept loop.
        while (!m_done && !m_http->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!m_done) m_http->stop();
        m_thread.join();
    }
    m_bound = false;
}

} // namespace dealer
