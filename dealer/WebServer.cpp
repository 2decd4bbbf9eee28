/*
 * Runs an HTTP server in which one io thread owns the sockets and timers while a pool of workers
 * runs the routes. A connection collects bytes until a whole request is in memory and queues it; a
 * worker passes it through the cpp-httplib router over a memory stream and posts the answer back
 * to the io thread, which writes it and then waits for the next request or closes. Workers read
 * only connection fields fixed at construction, so only the job queue needs a lock. Listen must
 * succeed before Start, while Answer runs a request with neither.
 */
#include "dealer/WebServer.h"

#include "dealer/DealerLog.h"
#include "dealer/JsonText.h"
#include "dealer/RequestHead.h"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include <httplib.h>
#include <json/writer.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace dealer {

namespace {

using Clock = std::chrono::steady_clock;

// The most one read takes in, not a limit on requests: longer ones gather in m_in over several
// reads. Every connection holds a buffer of this size.
constexpr size_t kReadChunk = 4096;
// An answer must leave within this time once written.
constexpr auto kWriteTimeout = std::chrono::seconds(10);

// One complete request, read from memory, and its answer, written to memory:
// the router sees a connection that delivers at once.
class MemoryStream final : public httplib::Stream
{
public:
    // Keeps a reference to the request, so the string must outlive the stream.
    MemoryStream(const std::string& request, std::string ip, int port)
        : m_request(request), m_ip(std::move(ip)), m_port(port)
    {}

    bool is_readable() const override { return m_pos < m_request.size(); }
    bool is_writable() const override { return true; }
    // Returns 0 once everything is read, which the router takes as the end of the connection.
    // m_pos never passes the size, so the subtraction cannot wrap.
    ssize_t read(char* ptr, size_t size) override
    {
        const size_t n = std::min(size, m_request.size() - m_pos);
        std::memcpy(ptr, m_request.data() + m_pos, n);
        m_pos += n;
        return static_cast<ssize_t>(n);
    }
    // Takes everything at once, so the router never sees a partial write; the real sending happens
    // later on the io thread.
    ssize_t write(const char* ptr, size_t size) override
    {
        m_answer.append(ptr, size);
        return static_cast<ssize_t>(size);
    }
    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        ip = m_ip;
        port = m_port;
    }
    // There is no socket to ask, so the routes see a fixed local address.
    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        ip = "127.0.0.1";
        port = 0;
    }
    socket_t socket() const override { return INVALID_SOCKET; }

    // Not const, so that RouteRequest can move the text out instead of copying it.
    std::string& Answer() { return m_answer; }

private:
    const std::string& m_request;
    size_t m_pos = 0;
    std::string m_answer;
    std::string m_ip;
    int m_port;
};

// The router, run on complete requests.
class Router final : public httplib::Server
{
public:
    // cpp-httplib takes a missing listening socket for a server shutting
    // down and then writes no streamed body: the router stands on a
    // descriptor of its own, which nothing but this class closes.
    Router() : m_standIn(::open("/dev/null", O_RDONLY | O_CLOEXEC)) { svr_sock_ = m_standIn; }
    // The base class's handle is cleared before the descriptor is closed, so it never refers to a
    // closed one. If open failed there is nothing to close.
    ~Router() override
    {
        svr_sock_ = INVALID_SOCKET;
        if (m_standIn >= 0) ::close(m_standIn);
    }
    Router(const Router&) = delete;
    Router& operator=(const Router&) = delete;

    // Gives access to the base class's protected process_request. closeAfter makes the answer
    // announce the end of the connection; closed reports that the request itself asked for it.
    // Several workers call this at the same time.
    bool Serve(httplib::Stream& strm, bool closeAfter, bool& closed)
    {
        return process_request(strm, closeAfter, closed, nullptr);
    }

private:
    int m_standIn;
};

// A whole answer without a body. It announces "Connection: close", and the length of 0 tells the
// client that nothing follows.
std::string StatusOnly(int status, const char* text)
{
    return "HTTP/1.1 " + std::to_string(status) + " " + text + "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n";
}

// One complete request through the routes; an internal error when they write
// no answer. `close` tells whether the connection ends after it.
std::string RouteRequest(Router& router, const std::string& request, const std::string& ip, int port, bool last,
                         bool& close)
{
    MemoryStream strm(request, ip, port);
    bool closed = false, ok = false;
    // An exception leaving this function on a worker would end the whole process, so it becomes a
    // failed request instead.
    try {
        ok = router.Serve(strm, last, closed);
    } catch (...) {
        ok = false;
    }
    std::string answer = std::move(strm.Answer());
    if (answer.empty()) answer = StatusOnly(500, "Internal Server Error");
    // After a failure the answer may be cut short, and the client could not tell where the next
    // one begins, so the connection ends.
    close = closed || !ok || last;
    return answer;
}

// Impl holds pointers to connections and connections use Impl's members. Impl therefore comes
// first with this declaration, and Accept and Admit are defined once the class is complete.
class HttpConnection;

} // namespace

struct WebServer::Impl
{
    explicit Impl(const DealerConfig& cfg) : limits(cfg.limits), acceptor(io), retryTimer(io) {}

    void Accept();
    void Admit(asio::ip::tcp::socket sock);
    // This may drop the map's reference to the very connection that calls it.
    // HttpConnection::Abort therefore does it last, and whoever calls Abort holds a shared_ptr.
    void Remove(uint64_t id) { connections.erase(id); }
    // Runs a complete request on a worker.
    void Enqueue(std::function<void()> job)
    {
        {
            std::lock_guard<std::mutex> lock(jobsMutex);
            // A job that comes after the stop is dropped, and with it the job's hold on its
            // connection.
            if (workersStopping) return;
            jobs.push_back(std::move(job));
        }
        jobsReady.notify_one();
    }
    void WorkerLoop()
    {
        for (;;) {
            std::function<void()> job;
            {
                std::unique_lock<std::mutex> lock(jobsMutex);
                // The condition is checked before sleeping and after each wake-up, so a
                // notification sent while all workers were busy is not lost and a spurious one
                // does no harm.
                jobsReady.wait(lock, [this] { return workersStopping || !jobs.empty(); });
                // Stopping goes before queued work; Stop clears what is left.
                if (workersStopping) return;
                job = std::move(jobs.front());
                jobs.pop_front();
            }
            // Runs with the mutex released, so the other workers can take jobs meanwhile.
            job();
        }
    }

    // A copy of the configuration's limits. The connections hold references to it, so it must not
    // move or go before them.
    DealerConfig::Limits limits;
    // Declared first: the sockets and timers below belong to it.
    asio::io_context io;
    asio::ip::tcp::acceptor acceptor;
    asio::steady_timer retryTimer;
    Router router;
    uint16_t port = 0;
    // Set by Listen and cleared by Stop; Start refuses to run without it.
    bool bound = false;
    bool started = false;
    std::thread ioThread;
    std::vector<std::thread> workers;
    // Guards jobs and workersStopping.
    std::mutex jobsMutex;
    std::condition_variable jobsReady;
    std::deque<std::function<void()>> jobs;
    bool workersStopping = false;
    // io thread only:
    std::map<uint64_t, std::shared_ptr<HttpConnection>> connections;
    // Ids only grow, so the map's order is the order of arrival. Admit relies on that to find the
    // oldest connection.
    uint64_t nextId = 1;
    Clock::time_point lastEvictionLog{};
    // Counts newcomers turned away as well as connections dropped for them.
    uint64_t evictedSinceLog = 0;
};

namespace {

// Goes from Waiting through Receiving, Serving and Writing back to Waiting, or to Closed from
// which nothing returns. Each pending handler holds a shared_ptr to the connection, so the object
// lasts until the last one has run, even after it left the server's map. No read is pending while
// a request is served or answered, which keeps requests and answers in order.
class HttpConnection final : public std::enable_shared_from_this<HttpConnection>
{
public:
    HttpConnection(WebServer::Impl& server, asio::ip::tcp::socket sock, uint64_t id)
        : m_server(server), m_limits(server.limits), m_sock(std::move(sock)), m_timer(server.io), m_id(id)
    {
        asio::error_code ec;
        // Fails when the client has already gone; the address then stays empty and the port 0.
        // Both are fixed from here on, so workers may read them without a lock.
        auto ep = m_sock.remote_endpoint(ec);
        if (!ec) {
            m_ip = ep.address().to_string();
            m_port = ep.port();
        }
    }

    // Apart from the constructor, because shared_from_this works only once a shared_ptr owns the
    // object.
    void Start()
    {
        AwaitRequest(std::chrono::milliseconds(m_limits.webHeaderTimeoutMs));
        Read();
    }

    // Waiting for (the rest of) a request, not being answered.
    bool Idle() const { return m_state == State::Waiting; }
    bool Receiving() const { return m_state == State::Receiving; }

    // May be called again without effect. The state is set first, since cancelled reads, writes
    // and timers still run their handlers, which must find Closed and return. Errors are ignored:
    // the client may be gone already.
    void Abort()
    {
        if (m_state == State::Closed) return;
        m_state = State::Closed;
        asio::error_code ec;
        m_timer.cancel();
        m_sock.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
        m_sock.close(ec);
        m_server.Remove(m_id);
    }

private:
    enum class State
    {
        Waiting, // for the first byte of a request
        Receiving, // a request has begun
        Serving, // on a worker
        Writing, // the answer
        Closed
    };

    // Runs `onExpiry` when the timer set now runs out; setting it again or
    // closing cancels the earlier one.
    void Deadline(Clock::time_point at)
    {
        // Cancelling cannot recall a handler that is already queued with success. If the timer of
        // generation 4 has run out and Serve raises the number to 5 first, the late handler finds
        // 4 and leaves the connection alone.
        const uint64_t generation = ++m_timerGeneration;
        m_timer.expires_at(at);
        m_timer.async_wait([self = shared_from_this(), generation](const asio::error_code& ec) {
            if (ec || generation != self->m_timerGeneration) return;
            self->Abort();
        });
    }

    // Sets only the state and the deadline; the caller must start the read.
    void AwaitRequest(std::chrono::milliseconds wait)
    {
        m_state = State::Waiting;
        Deadline(Clock::now() + wait);
    }

    // Only one read may be pending at a time, as all of them fill m_buf.
    void Read()
    {
        m_sock.async_read_some(asio::buffer(m_buf), [self = shared_from_this()](const asio::error_code& ec, size_t n) {
            self->OnRead(ec, n);
        });
    }

    void OnRead(const asio::error_code& ec, size_t n)
    {
        if (m_state == State::Closed) return;
        // The client closing its side arrives here as an error too; a request half received is
        // then dropped.
        if (ec) {
            Abort();
            return;
        }
        m_in.append(m_buf.data(), n);
        // True means that an answer is on its way, and OnWritten takes up reading again.
        if (TakeRequest()) return;
        if (m_state == State::Waiting || m_state == State::Receiving) Read();
    }

    // Begins a request when bytes have come, and hands it to a worker once
    // it is complete; true when it did (reading pauses until the answer is
    // out), or when the connection ended.
    bool TakeRequest()
    {
        // With nothing received the state stays Waiting, and the deadline already set goes on.
        if (m_in.empty()) return false;
        if (m_state == State::Waiting) {
            m_state = State::Receiving;
            m_begun = Clock::now();
            // Both deadlines count from the first byte, so bytes trickling in do not extend them.
            // With limits of 10 s for the head and 30 s for the request, the head must be in by 10
            // s and the body by 30 s, not 40.
            const auto head = std::min(m_limits.webHeaderTimeoutMs, m_limits.webRequestTimeoutMs);
            Deadline(m_begun + std::chrono::milliseconds(head));
            m_headEnd = 0;
        }
        if (!m_headEnd) {
            RequestHead h;
            // False means the head is not complete yet. Each new chunk has the head read again
            // from the start of m_in.
            if (!ReadRequestHead(m_in, m_limits.webMaxBodyBytes, h)) return false;
            if (h.status) return Refuse(h.status, h.reason);
            m_headEnd = h.headEnd;
            m_bodyLength = h.bodyLength;
            m_head = std::move(h.head);
            // "Expect: 100-continue" is answered here; the routes never see it.
            if (h.expectContinue && m_bodyLength > m_in.size() - m_headEnd) {
                // Twenty-five bytes into an idle socket: this does not block.
                asio::error_code ec;
                // The error is not looked at: a broken connection shows up at the next read.
                asio::write(m_sock, asio::buffer(std::string_view("HTTP/1.1 100 Continue\r\n\r\n")), ec);
            }
            Deadline(m_begun + std::chrono::milliseconds(m_limits.webRequestTimeoutMs));
        }
        if (m_in.size() < m_headEnd + m_bodyLength) return false;
        // Takes exactly one request and leaves the rest. With a head of 120 bytes, a body of 30
        // and 200 received, 150 are taken and 50 stay as the beginning of the next request. The
        // head passed on is the one ReadRequestHead returned, not the raw bytes.
        std::string request = m_head + m_in.substr(m_headEnd, m_bodyLength);
        m_in.erase(0, m_headEnd + m_bodyLength);
        Serve(std::move(request));
        return true;
    }

    // Always closes afterwards: the rest of a refused request may still be coming and would be
    // read as a new one. Returns true so that TakeRequest can pass it straight on.
    bool Refuse(int status, const char* text)
    {
        Write(StatusOnly(status, text), true);
        return true;
    }

    void Serve(std::string request)
    {
        m_state = State::Serving;
        // No deadline runs while a route works; Write sets the next one.
        m_timer.cancel();
        ++m_timerGeneration;
        // Counts this request too: with a limit of 100, the hundredth is answered with the
        // announcement that the connection ends.
        const bool last = ++m_served >= m_limits.webKeepAliveMaxRequests;
        auto self = shared_from_this();
        m_server.Enqueue([self, request = std::move(request), last] {
            bool close = false;
            std::string answer = RouteRequest(self->m_server.router, request, self->m_ip, self->m_port, last, close);
            // The socket, the timer and the state belong to the io thread, so the worker only
            // posts the answer there.
            asio::post(self->m_server.io,
                       [self, answer = std::move(answer), close]() mutable { self->Write(std::move(answer), close); });
        });
    }

    void Write(std::string answer, bool close)
    {
        if (m_state == State::Closed) return;
        m_state = State::Writing;
        // Kept in a member because the asynchronous write reads from it until OnWritten is called.
        m_out = std::move(answer);
        m_closeAfter = close;
        // Covers the answer as a whole, not each piece of it: a client that reads too slowly is
        // cut off.
        Deadline(Clock::now() + kWriteTimeout);
        asio::async_write(m_sock, asio::buffer(m_out),
                          [self = shared_from_this()](const asio::error_code& ec, size_t) { self->OnWritten(ec); });
    }

    void OnWritten(const asio::error_code& ec)
    {
        if (m_state == State::Closed) return;
        if (ec || m_closeAfter) {
            Abort();
            return;
        }
        m_out.clear();
        // Must come before TakeRequest, which begins a new request only in the Waiting state.
        AwaitRequest(std::chrono::milliseconds(m_limits.webKeepAliveTimeoutMs));
        // A request sent right behind the last one is taken at once.
        if (TakeRequest()) return;
        // Reached with nothing left over or with only part of a request; both need more bytes.
        Read();
    }

    WebServer::Impl& m_server;
    const DealerConfig::Limits& m_limits;
    asio::ip::tcp::socket m_sock;
    asio::steady_timer m_timer;
    uint64_t m_timerGeneration = 0;
    uint64_t m_id;
    std::string m_ip;
    int m_port = 0;
    State m_state = State::Waiting;
    std::array<char, kReadChunk> m_buf{};
    std::string m_in; // received, not yet taken
    Clock::time_point m_begun{};
    size_t m_headEnd = 0; // 0 until the head is in
    size_t m_bodyLength = 0;
    std::string m_head; // as passed on
    std::string m_out;
    bool m_closeAfter = false;
    uint32_t m_served = 0;
};

} // namespace

// One accept is pending at a time, and each handler starts the next. A closed acceptor ends the
// chain.
void WebServer::Impl::Accept()
{
    acceptor.async_accept([this](const asio::error_code& ec, asio::ip::tcp::socket sock) {
        if (ec == asio::error::operation_aborted || !acceptor.is_open()) return;
        if (ec) {
            // Out of descriptors and the like: wait a little instead of spinning.
            DealerLog("web: accept failed: " + ec.message());
            retryTimer.expires_after(std::chrono::milliseconds(100));
            retryTimer.async_wait([this](const asio::error_code& e) {
                if (!e && acceptor.is_open()) Accept();
            });
            return;
        }
        // The new connection is counted before the next accept begins, so the limit in Admit
        // always sees the current number.
        Admit(std::move(sock));
        Accept();
    });
}

void WebServer::Impl::Admit(asio::ip::tcp::socket sock)
{
    if (connections.size() >= limits.webMaxConnections) {
        // The oldest connection waiting for a request, or else one still
        // sending its request, gives way; those being answered stay.
        std::shared_ptr<HttpConnection> victim;
        for (auto& [id, c] : connections)
            if (c->Idle()) {
                victim = c;
                break;
            }
        if (!victim)
            for (auto& [id, c] : connections)
                if (c->Receiving()) {
                    victim = c;
                    break;
                }
        ++evictedSinceLog;
        // At most one line a second: the first eviction is logged at once, the next 49 within that
        // second are only counted, and the one after it reports 50 times.
        if (Clock::now() - lastEvictionLog >= std::chrono::seconds(1)) {
            DealerLog("web: " + std::to_string(connections.size()) + " connections open; " +
                      (victim ? "dropping the oldest idle one" : "refusing a new one") +
                      (evictedSinceLog > 1 ? " (" + std::to_string(evictedSinceLog) + " times since the last report)"
                                           : std::string()));
            lastEvictionLog = Clock::now();
            evictedSinceLog = 0;
        }
        // Every open connection is being answered, so the newcomer is closed without an answer.
        if (!victim) {
            asio::error_code ec;
            sock.close(ec);
            return;
        }
        // Abort takes the victim out of the map, which makes room before the new connection goes
        // in.
        victim->Abort();
    }
    const uint64_t id = nextId++;
    auto conn = std::make_shared<HttpConnection>(*this, std::move(sock), id);
    connections[id] = conn;
    conn->Start();
}

WebServer::WebServer(const DealerConfig& cfg) : m(std::make_unique<Impl>(cfg))
{
    // The same limit that ReadRequestHead is given.
    m->router.set_payload_max_length(static_cast<size_t>(cfg.limits.webMaxBodyBytes));
    // What the answers' Keep-Alive header tells the client.
    m->router.set_keep_alive_max_count(cfg.limits.webKeepAliveMaxRequests);
    // The router counts in whole seconds: 5500 ms becomes 5, and 500 ms would become 0 but is
    // raised to 1. The connection's own timer keeps to the milliseconds.
    m->router.set_keep_alive_timeout(std::max<time_t>(1, cfg.limits.webKeepAliveTimeoutMs / 1000));
    const uint32_t seed = cfg.seed;
    // The seed is captured by value, since the route may run after cfg is gone.
    m->router.Get("/health", [seed](const httplib::Request&, httplib::Response& res) {
        Json::Value v(Json::objectValue);
        v["status"] = "ok";
        v["seed"] = Json::UInt(seed);
        res.set_content(ToJson(v), "application/json");
    });
}

// Destroying a thread that was not joined would end the process, so a running server is stopped
// first.
WebServer::~WebServer() { Stop(); }

// Add routes before Start: the workers read the router's list without a lock.
httplib::Server& WebServer::Http() { return m->router; }

// Runs on the caller's thread and needs neither Listen nor Start. The request must be complete,
// and it counts as the last one, so the answer announces the end of the connection.
std::string WebServer::Answer(const std::string& request)
{
    bool close = false;
    return RouteRequest(m->router, request, "127.0.0.1", 0, true, close);
}

uint16_t WebServer::Port() const { return m->port; }

bool WebServer::Listen(const std::string& host, uint16_t port, std::string& error)
{
    const std::string where = "web: cannot listen on " + host + ":" + std::to_string(port) + ": ";
    if (!IsLoopbackHost(host)) {
        error = where + "not a loopback address; the demo dealer binds to 127.0.0.1 only";
        return false;
    }
    asio::error_code ec;
    // Only numeric addresses are understood; a host name ends in an error. Each step below runs
    // only if those before it succeeded, so ec keeps the first failure.
    const asio::ip::tcp::endpoint ep(asio::ip::make_address(host, ec), port);
    // SO_REUSEADDR only: a port in use by another dealer must fail.
    if (!ec) m->acceptor.open(ep.protocol(), ec);
    if (!ec) m->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) m->acceptor.bind(ep, ec);
    if (!ec) m->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        asio::error_code ignored;
        // Leaves the acceptor closed, so that Listen can be tried again.
        m->acceptor.close(ignored);
        error = where + ec.message();
        return false;
    }
    // Asked from the socket, because a requested port of 0 lets the system choose one.
    m->port = m->acceptor.local_endpoint(ec).port();
    m->bound = true;
    return true;
}

bool WebServer::Start(std::string& error)
{
    if (!m->bound || m->started) {
        error = "web: server not bound";
        return false;
    }
    m->started = true;
    // Needs no lock, as no worker exists yet.
    m->workersStopping = false;
    for (uint32_t i = 0; i < m->limits.webWorkers; ++i) m->workers.emplace_back([this] { m->WorkerLoop(); });
    // Called before the io thread exists, so nothing races with it; the pending accept also gives
    // io.run() work, without which it would return at once.
    m->Accept();
    m->ioThread = std::thread([this] {
        try {
            m->io.run();
        } catch (const std::exception& e) {
            DealerLog(std::string("web: server stopped with an error: ") + e.what());
        }
    });
    return true;
}

// Joins the threads, so it must not be called from a route or from the io thread. It also closes a
// server that was bound but never started.
void WebServer::Stop()
{
    if (m->started) {
        // The io thread ends first: from then on nothing else touches the connections, and this
        // thread may close them below.
        m->io.stop();
        m->ioThread.join();
        {
            std::lock_guard<std::mutex> lock(m->jobsMutex);
            // Set under the lock, or a worker that has just checked the condition could miss the
            // notification and sleep on.
            m->workersStopping = true;
        }
        m->jobsReady.notify_all();
        for (std::thread& t : m->workers) t.join();
        m->workers.clear();
        m->jobs.clear();
        m->started = false;
    }
    asio::error_code ec;
    m->acceptor.close(ec);
    m->retryTimer.cancel();
    // Abort erases from the map, so the loop runs over a copy, which also keeps each connection
    // alive while it closes.
    auto connections = m->connections;
    for (auto& [id, c] : connections) c->Abort();
    m->connections.clear();
    m->bound = false;
}

} // namespace dealer
