#include "dealer/FrameServer.h"

#include "dealer/DealerLog.h"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/ssl/context.hpp>
#include <asio/ssl/stream.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include <array>
#include <chrono>
#include <deque>
#include <exception>
#include <map>
#include <optional>
#include <tuple>

namespace dealer {

namespace {

constexpr size_t kReadChunk = 64 * 1024;
// Before the handshake nothing but a HELLO frame is read.
constexpr size_t kHelloFrameSize = wire::kFrameHeaderSize + wire::kHelloPayloadSize;
// A peer in its handshake that has not taken its next step (TLS, HELLO, a
// login) for this long counts as stalled when a newcomer needs room: a good
// client takes each step at once.
constexpr std::chrono::milliseconds kStallAfter{1000};

using Clock = std::chrono::steady_clock;
using TlsStream = asio::ssl::stream<asio::ip::tcp::socket>;

class Connection;

} // namespace

struct FrameServer::Impl : std::enable_shared_from_this<FrameServer::Impl>
{
    Impl(asio::io_context& io, std::string name) : io(io), name(std::move(name)), acceptor(io), retryTimer(io) {}

    void Accept();
    // False when the newcomer is held back until a peer may give way: the
    // accepting then waits, and the next newcomers wait in the listen
    // queue in the order they came.
    bool Admit(asio::ip::tcp::socket sock);
    void Hold(asio::ip::tcp::socket sock);
    void Remove(uint64_t id);
    // At most one line a second about refused connections, so a flood does
    // not flood the log.
    void LogRefusal(const std::string& line);
    // Failed TLS handshakes are counted and reported in one line a second
    // at most, so that a churn of broken peers does not fill the log.
    void NoteTlsFailure(const std::string& peer, const std::string& reason);
    void ReportTlsFailures();
    FrameBufferBudget& Budget() { return *budget; }

    asio::io_context& io;
    std::string name;
    asio::ip::tcp::acceptor acceptor;
    asio::steady_timer retryTimer;
    std::optional<asio::ip::tcp::socket> held;
    uint16_t port = 0;
    bool stopped = false;
    std::map<uint16_t, FrameHandler> handlers;
    std::function<void(uint64_t)> onClosed;
    std::function<FrameServer::SourceRecord(const std::string&)> sourceRecord;
    std::map<uint64_t, std::shared_ptr<Connection>> connections;
    uint64_t nextId = 1;
    DealerConfig::Limits limits;
    std::shared_ptr<asio::ssl::context> tls;
    Clock::time_point lastRefusalLog{};
    uint64_t refusedSinceLog = 0;
    std::shared_ptr<FrameBufferBudget> budget; // all the dealer's ports
    std::shared_ptr<FrameBufferBudget> portBudget = std::make_shared<FrameBufferBudget>();
    asio::steady_timer tlsReportTimer{io};
    bool tlsReportPending = false;
    Clock::time_point lastTlsReport{};
    uint64_t tlsFailures = 0;
    std::string lastTlsFailure;
};

namespace {

class Connection final : public FrameConnection,
                         public FrameBudgetHolder,
                         public std::enable_shared_from_this<Connection>
{
public:
    Connection(const std::shared_ptr<FrameServer::Impl>& server, asio::ip::tcp::socket sock, uint64_t id)
        : m_server(server), m_label(server->name), m_limits(server->limits), m_sock(std::move(sock)),
          m_timer(server->io), m_loginTimer(server->io), m_frameTimer(server->io), m_budget(server->budget),
          m_portBudget(server->portBudget), m_id(id), m_decoder(kHelloFrameSize)
    {
        asio::error_code ec;
        auto ep = m_sock.remote_endpoint(ec);
        m_address = ec ? std::string("unknown peer") : ep.address().to_string();
        m_peer = ec ? m_address : m_address + ":" + std::to_string(ep.port());
        if (server->tls) m_tls = std::make_unique<TlsStream>(std::move(m_sock), *server->tls);
        m_budget->holders.insert(this);
        m_portBudget->holders.insert(this);
    }

    ~Connection()
    {
        m_budget->holders.erase(this);
        m_portBudget->holders.erase(this);
    }

    void Start()
    {
        // TLS and HELLO together must end within the handshake time-out.
        m_timer.expires_after(std::chrono::milliseconds(m_limits.handshakeTimeoutMs));
        m_timer.async_wait([self = shared_from_this()](const asio::error_code& ec) {
            if (!ec && self->m_state == State::AwaitHello) self->Close("handshake not completed in time");
        });
        if (!m_tls) {
            Read();
            return;
        }
        m_tls->async_handshake(asio::ssl::stream_base::server, [self = shared_from_this()](const asio::error_code& ec) {
            if (!self->IsOpen()) return;
            if (ec) {
                // Counted and reported a line a second at most, not a line each.
                if (auto server = self->m_server.lock()) server->NoteTlsFailure(self->m_peer, ec.message());
                self->Abort("");
                return;
            }
            self->Stepped();
            self->Read();
        });
    }

    bool LoggedIn() const override { return m_loggedIn; }

    void SetLoginWaiting(bool waiting, uint32_t failures, bool next) override
    {
        if (waiting && !m_loginWaiting) Stepped();
        m_loginWaiting = waiting;
        m_loginFailures = failures;
        m_loginNext = waiting && next;
    }
    bool LoginWaiting() const { return m_loginWaiting; }
    bool LoginNext() const { return m_loginNext; }
    uint32_t LoginFailures() const { return m_loginFailures; }
    // When the last handshake step was taken (TLS, HELLO; a login queued is
    // one more).
    Clock::time_point LastStep() const { return m_lastStep; }

    void SetLoggedIn() override
    {
        if (m_loggedIn || m_state != State::Ready) return;
        m_loggedIn = true;
        m_loginWaiting = false;
        m_loginTimer.cancel();
        m_decoder.SetMaxFrameSize(wire::kMaxFrameSize);
    }

    uint64_t Id() const override { return m_id; }
    const std::string& Peer() const override { return m_peer; }
    const std::string& Address() const { return m_address; }
    bool IsOpen() const override { return m_state == State::AwaitHello || m_state == State::Ready; }

    bool Send(uint16_t command, uint32_t requestNo, const std::vector<uint8_t>& payload) override
    {
        if (!IsOpen()) return false;
        std::vector<uint8_t> bytes;
        if (!wire::EncodeFrame(bytes, command, requestNo, payload.data(), payload.size())) return false;
        if (m_queuedBytes + bytes.size() > m_limits.maxQueuedBytes) {
            // Nothing more reaches this peer: drop it and what it holds.
            Abort("client is not reading: " + std::to_string(m_queuedBytes) + " bytes queued");
            return false;
        }
        std::string why;
        if (!MakeRoom(bytes.size(), why)) {
            Abort(why);
            return false;
        }
        m_queuedBytes += bytes.size();
        m_queue.push_back(std::move(bytes));
        Recharge();
        if (!m_writing) Write();
        return true;
    }

    void Close(const std::string& reason) override
    {
        if (!IsOpen()) return;
        if (!reason.empty()) DealerLog(m_label + " " + m_peer + ": closing connection: " + reason);
        m_state = State::Closing;
        if (!m_writing) {
            Shutdown();
            return;
        }
        // What is queued gets a little time to leave, then the peer goes.
        m_timer.expires_after(std::chrono::seconds(2));
        m_timer.async_wait([self = shared_from_this()](const asio::error_code& ec) {
            if (!ec) self->Abort(""); // its reason was logged when it began closing
        });
    }

    // Closes at once, dropping what is queued; logs the reason when there is one.
    void Abort(const std::string& reason)
    {
        if (m_state == State::Closed) return;
        if (!reason.empty()) DealerLog(m_label + " " + m_peer + ": closing connection: " + reason);
        m_state = State::Closing;
        Shutdown();
    }

    uint64_t Holding() const override
    {
        return m_state == State::Closed ? 0 : uint64_t(m_decoder.Buffered()) + uint64_t(m_queuedBytes);
    }

    void GiveWay(const std::string& reason) override { Abort(reason); }

private:
    enum class State
    {
        AwaitHello,
        Ready,
        Closing,
        Closed
    };

    asio::ip::tcp::socket& Socket() { return m_tls ? m_tls->next_layer() : m_sock; }

    void Stepped()
    {
        m_lastStep = Clock::now();
    }

    // Whether this connection may hold `more` bytes beyond what it holds
    // now (the frame being received and the answers not yet sent). Within
    // its own budget, room on the port and in the dealer is made by closing
    // the connection that holds the most, as long as that is more than this
    // one would; otherwise this one gives way (false, with the reason).
    bool MakeRoom(uint64_t more, std::string& why)
    {
        const uint64_t mine = Holding() + more;
        if (mine > m_limits.maxConnectionBytes) {
            why = "holds " + std::to_string(mine) + " bytes, its budget is " + std::to_string(m_limits.maxConnectionBytes);
            return false;
        }
        for (;;) {
            FrameBufferBudget* shortOf = nullptr;
            const char* scope = nullptr;
            if (m_portBudget->used - m_charged + mine > m_portBudget->limit) {
                shortOf = m_portBudget.get();
                scope = "the port";
            } else if (m_budget->used - m_charged + mine > m_budget->limit) {
                shortOf = m_budget.get();
                scope = "the dealer";
            }
            if (!shortOf) return true;
            const std::string state = scope + std::string(" holds ") + std::to_string(shortOf->used) +
                " bytes for its connections, its budget is " + std::to_string(shortOf->limit);
            FrameBudgetHolder* most = nullptr;
            for (FrameBudgetHolder* h : shortOf->holders)
                if (h != this && (!most || h->Holding() > most->Holding())) most = h;
            if (!most || most->Holding() <= mine) {
                why = state + "; this connection holds the most (" + std::to_string(mine) + " bytes)";
                return false;
            }
            most->GiveWay(state + "; this connection holds the most (" + std::to_string(most->Holding()) +
                          " bytes) and gives way to one asking for room");
        }
    }
    void Recharge()
    {
        const uint64_t now = Holding();
        m_budget->used = m_budget->used - m_charged + now;
        m_portBudget->used = m_portBudget->used - m_charged + now;
        m_charged = now;
    }

    // A frame begun must end within the frame time-out; the clock starts
    // again with each frame taken.
    void WatchFrame(bool tookFrame)
    {
        if (m_decoder.Buffered() == 0) {
            if (m_frameArmed) m_frameTimer.cancel();
            m_frameArmed = false;
            return;
        }
        if (m_frameArmed && !tookFrame) return;
        m_frameArmed = true;
        const uint64_t generation = ++m_frameGeneration;
        m_frameTimer.expires_after(std::chrono::milliseconds(m_limits.frameTimeoutMs));
        m_frameTimer.async_wait([self = shared_from_this(), generation](const asio::error_code& ec) {
            if (ec || generation != self->m_frameGeneration || !self->IsOpen()) return;
            self->Close("frame not completed within " + std::to_string(self->m_limits.frameTimeoutMs) + " ms");
        });
    }

    void Read()
    {
        auto done = [self = shared_from_this()](const asio::error_code& ec, size_t n) { self->OnRead(ec, n); };
        if (m_tls)
            m_tls->async_read_some(asio::buffer(m_readBuf), std::move(done));
        else
            m_sock.async_read_some(asio::buffer(m_readBuf), std::move(done));
    }

    // After the handshake: a peer silent for half the idle time gets a PING,
    // one silent for the whole idle time is closed.
    void WatchIdle()
    {
        const auto half = std::chrono::milliseconds(m_limits.idleTimeoutMs / 2);
        m_timer.expires_at(m_lastRead + half * (m_pinged ? 2 : 1));
        m_timer.async_wait([self = shared_from_this()](const asio::error_code& ec) {
            if (ec || !self->IsOpen()) return;
            const auto silent = Clock::now() - self->m_lastRead;
            if (silent >= std::chrono::milliseconds(self->m_limits.idleTimeoutMs)) {
                self->Close("idle for " + std::to_string(self->m_limits.idleTimeoutMs) + " ms");
                return;
            }
            if (!self->m_pinged && silent >= std::chrono::milliseconds(self->m_limits.idleTimeoutMs / 2)) {
                self->m_pinged = true;
                self->Send(wire::kCmdPing, 0, {});
            }
            self->WatchIdle();
        });
    }

    void OnRead(const asio::error_code& ec, size_t n)
    {
        if (!IsOpen()) return;
        if (ec) {
            const bool normal = ec == asio::error::eof || ec == asio::error::connection_reset ||
                ec == asio::error::operation_aborted || ec == asio::ssl::error::stream_truncated;
            // A client going away (end of stream, reset) is the normal end,
            // not a close of the dealer's: no line.
            Abort(normal ? std::string() : "read failed: " + ec.message());
            return;
        }
        m_lastRead = Clock::now();
        m_pinged = false;
        m_decoder.Feed(m_readBuf.data(), n);
        wire::Frame frame;
        bool tookFrame = false;
        for (;;) {
            switch (m_decoder.Next(frame)) {
            case wire::FrameDecoder::kError: Close(m_decoder.Error()); return;
            case wire::FrameDecoder::kNeedMore: {
                std::string why;
                if (!MakeRoom(0, why)) {
                    Close(why);
                    return;
                }
                Recharge();
                WatchFrame(tookFrame);
                Read();
                return;
            }
            case wire::FrameDecoder::kFrame:
                tookFrame = true;
                Dispatch(frame);
                if (!IsOpen()) return;
                break;
            }
        }
    }

    void Dispatch(const wire::Frame& frame)
    {
        if (m_state == State::AwaitHello) {
            std::string reason;
            if (wire::CheckHello(frame, reason)) {
                m_state = State::Ready;
                Stepped();
                // Until the peer logs in, a login is the largest thing it may send.
                m_decoder.SetMaxFrameSize(kMaxLoginFrameSize);
                m_timer.cancel();
                WatchIdle();
                m_loginTimer.expires_after(std::chrono::milliseconds(m_limits.loginTimeoutMs));
                m_loginTimer.async_wait([self = shared_from_this()](const asio::error_code& ec) {
                    if (ec || self->m_loggedIn || !self->IsOpen()) return;
                    self->Close("not logged in within " + std::to_string(self->m_limits.loginTimeoutMs) +
                                " ms of its HELLO");
                });
                Send(wire::kCmdHello, frame.requestNo, wire::HelloPayload());
                return;
            }
            // A well-formed HELLO of another version still learns ours, so the
            // client can tell the user what to upgrade.
            uint32_t magic = 0;
            uint16_t version = 0;
            if (wire::ParseHello(frame, magic, version) && magic == wire::kHelloMagic)
                Send(wire::kCmdHello, frame.requestNo, wire::HelloPayload());
            Close(reason);
            return;
        }

        switch (frame.command) {
        case wire::kCmdHello: Close("unexpected HELLO after the handshake"); return;
        case wire::kCmdPing: Send(wire::kCmdPong, frame.requestNo, frame.payload); return;
        case wire::kCmdPong: return;
        default: break;
        }

        auto server = m_server.lock();
        const FrameHandler* handler = nullptr;
        if (server) {
            auto it = server->handlers.find(frame.command);
            if (it != server->handlers.end()) handler = &it->second;
        }
        if (!handler) {
            Close("unknown command " + std::to_string(frame.command));
            return;
        }
        try {
            std::shared_ptr<FrameConnection> self = shared_from_this();
            (*handler)(self, frame);
        } catch (const std::exception& e) {
            Close("handler of command " + std::to_string(frame.command) + " failed: " + e.what());
        } catch (...) {
            Close("handler of command " + std::to_string(frame.command) + " failed");
        }
    }

    void Write()
    {
        m_writing = true;
        auto done = [self = shared_from_this()](const asio::error_code& ec, size_t) { self->OnWrite(ec); };
        if (m_tls)
            asio::async_write(*m_tls, asio::buffer(m_queue.front()), std::move(done));
        else
            asio::async_write(m_sock, asio::buffer(m_queue.front()), std::move(done));
    }

    void OnWrite(const asio::error_code& ec)
    {
        m_queuedBytes -= m_queue.front().size();
        m_queue.pop_front();
        m_writing = false;
        Recharge();
        if (m_state == State::Closed) return;
        if (ec) {
            Abort(m_state == State::Closing ? std::string() : "write failed: " + ec.message());
            return;
        }
        if (!m_queue.empty()) {
            Write();
            return;
        }
        if (m_state == State::Closing) Shutdown();
    }

    void Shutdown()
    {
        if (m_state == State::Closed) return;
        m_state = State::Closed;
        m_timer.cancel();
        m_loginTimer.cancel();
        m_frameTimer.cancel();
        Recharge();
        // No TLS close_notify: a peer that does not read could hold it up.
        asio::error_code ec;
        Socket().shutdown(asio::ip::tcp::socket::shutdown_both, ec);
        Socket().close(ec);
        if (auto server = m_server.lock()) server->Remove(m_id);
    }

    std::weak_ptr<FrameServer::Impl> m_server;
    std::string m_label;
    DealerConfig::Limits m_limits;
    asio::ip::tcp::socket m_sock; // the socket, unless TLS has taken it
    std::unique_ptr<TlsStream> m_tls;
    asio::steady_timer m_timer; // handshake, then idle time-out
    asio::steady_timer m_loginTimer; // from HELLO to login
    asio::steady_timer m_frameTimer; // from a frame's first byte to its last
    bool m_frameArmed = false;
    uint64_t m_frameGeneration = 0;
    std::shared_ptr<FrameBufferBudget> m_budget;
    std::shared_ptr<FrameBufferBudget> m_portBudget;
    uint64_t m_charged = 0; // bytes counted against both budgets
    bool m_loggedIn = false;
    bool m_loginWaiting = false;
    uint32_t m_loginFailures = 0;
    bool m_loginNext = false;
    Clock::time_point m_lastStep = Clock::now();
    Clock::time_point m_lastRead = Clock::now();
    bool m_pinged = false;
    uint64_t m_id;
    std::string m_peer;
    std::string m_address;
    State m_state = State::AwaitHello;
    wire::FrameDecoder m_decoder;
    std::array<uint8_t, kReadChunk> m_readBuf{};
    std::deque<std::vector<uint8_t>> m_queue;
    size_t m_queuedBytes = 0;
    bool m_writing = false;
};

} // namespace

void FrameServer::Impl::Accept()
{
    acceptor.async_accept([self = shared_from_this()](const asio::error_code& ec, asio::ip::tcp::socket sock) {
        if (self->stopped || ec == asio::error::operation_aborted) return;
        if (ec) {
            // Out of descriptors and the like: wait a little instead of spinning.
            DealerLog(self->name + ": accept failed: " + ec.message());
            self->retryTimer.expires_after(std::chrono::milliseconds(100));
            self->retryTimer.async_wait([self](const asio::error_code& e) {
                if (!e && !self->stopped) self->Accept();
            });
            return;
        }
        if (self->Admit(std::move(sock))) self->Accept();
    });
}

namespace {

// How long a newcomer held back waits before the peers are looked at again
// (a peer may have asked to log in, failed or stalled meanwhile).
constexpr std::chrono::milliseconds kHoldFor{50};

// Where a connection that has not logged in stands when a newcomer needs its
// place; of those that may give way, the one that compares lowest does.
//
// Those that have failed a login go first, the most failures first, then
// those of their address, then the oldest. Then those stalled in their
// handshake (no step for a while: a silent or slow peer), the oldest first.
// Then logins with nothing against them but their address, waiting for
// their slot: the most failures of their address first, then the most
// logins their address asked for, then the oldest. The failures of the
// account a login names do not count: the owner's first login (no device
// token) names the account the guessers try, and carrying their failures
// it gave way first, every time. Guessers come back, so their addresses
// have asked more than the owner's even before their first check, and
// their connections go before the owner's.
//
// Guessers that come from a fresh address on each connection cannot be
// told from the owner's first login: the oldest waiting goes then.
//
// Two never give way, so that a good client can ask and be checked however
// many guessers share its address: one taking its handshake steps (a churn
// of guessers coming back cannot push it out before it has asked), and a
// login first in line for the check of its account and of its address (it
// is checked at their next slot, within the cap). When all the others are
// of these two, the newcomer waits for a place.
struct Standing
{
    uint32_t own; // failures of its own logins
    FrameServer::SourceRecord source; // what its address has done
    int kind; // 0: failures of its own, 1: stalled in its handshake, 2: waiting for its slot, 3: stays
    uint64_t id;

    Standing(const Connection& c, FrameServer::SourceRecord record, Clock::time_point now)
        : own(c.LoginFailures()), source(record), kind(KindOf(c, now)), id(c.Id())
    {}

    static int KindOf(const Connection& c, Clock::time_point now)
    {
        if (c.LoginWaiting() && c.LoginNext()) return 3;
        if (c.LoginFailures() > 0) return 0;
        if (c.LoginWaiting()) return 2;
        return now - c.LastStep() >= kStallAfter ? 1 : 3;
    }

    bool operator<(const Standing& o) const
    {
        if (kind != o.kind) return kind < o.kind;
        if (kind == 0)
            return std::tie(o.own, o.source.failures, id) < std::tie(own, source.failures, o.id);
        if (kind == 2)
            return std::tie(o.source.failures, o.source.asks, id) < std::tie(source.failures, source.asks, o.id);
        return id < o.id;
    }

    std::string Why() const
    {
        const std::string failures = " (" + std::to_string(own) + " failed logins, " +
            std::to_string(source.failures) + " failed and " + std::to_string(source.asks) +
            " asked from its address), the oldest among equals,";
        switch (kind) {
        case 0: return "the one with the most failed logins against it" + failures;
        case 1: return "the oldest stalled in its handshake" + failures;
        default: return "a login waiting for its slot" + failures;
        }
    }
};

} // namespace

bool FrameServer::Impl::Admit(asio::ip::tcp::socket sock)
{
    // A newcomer past a cap takes the place of a peer that has not logged
    // in, so silent, slow or guessing connections cannot keep good clients
    // out (Standing says which goes).
    size_t notLoggedIn = 0;
    for (auto& [id, c] : connections) notLoggedIn += !c->LoggedIn();
    if (connections.size() >= limits.maxConnections || notLoggedIn >= limits.maxUnauthenticated) {
        if (!notLoggedIn) {
            LogRefusal(name + ": connection refused: " + std::to_string(connections.size()) + " connections open");
            asio::error_code ec;
            sock.close(ec);
            return true;
        }
        const auto now = Clock::now();
        std::optional<Standing> lowest;
        std::shared_ptr<Connection> victim;
        for (auto& [id, c] : connections) {
            if (c->LoggedIn()) continue;
            const Standing standing(*c, sourceRecord ? sourceRecord(c->Address()) : FrameServer::SourceRecord{}, now);
            if (standing.kind == 3) continue;
            if (!lowest || standing < *lowest) {
                lowest = standing;
                victim = c;
            }
        }
        if (!victim) {
            LogRefusal(name + ": a newcomer waits: " + std::to_string(notLoggedIn) +
                       " not logged in, each taking its handshake steps or next to be checked");
            Hold(std::move(sock));
            return false;
        }
        victim->Abort(std::to_string(connections.size()) + " connections open, " + std::to_string(notLoggedIn) +
                      " not logged in; " + lowest->Why() + " gives way to a newcomer");
    }
    // Every frame goes out as it is queued: with Nagle's wait, a frame written
    // while the one before is unacknowledged sat until the client's delayed
    // acknowledgement (40 ms), and quotes pushed every 10 ms came in bursts
    // with 40 ms holes between them.
    asio::error_code noDelay;
    sock.set_option(asio::ip::tcp::no_delay(true), noDelay);
    const uint64_t id = nextId++;
    auto conn = std::make_shared<Connection>(shared_from_this(), std::move(sock), id);
    connections[id] = conn;
    conn->Start();
    return true;
}

void FrameServer::Impl::Hold(asio::ip::tcp::socket sock)
{
    held.emplace(std::move(sock));
    retryTimer.expires_after(kHoldFor);
    retryTimer.async_wait([self = shared_from_this()](const asio::error_code& ec) {
        if (ec || self->stopped || !self->held) return;
        asio::ip::tcp::socket sock = std::move(*self->held);
        self->held.reset();
        if (self->Admit(std::move(sock))) self->Accept();
    });
}

void FrameServer::Impl::LogRefusal(const std::string& line)
{
    ++refusedSinceLog;
    const auto now = Clock::now();
    if (now - lastRefusalLog < std::chrono::seconds(1)) return;
    DealerLog(refusedSinceLog > 1 ? line + " (" + std::to_string(refusedSinceLog) + " times since the last report)"
                                  : line);
    lastRefusalLog = now;
    refusedSinceLog = 0;
}

void FrameServer::Impl::NoteTlsFailure(const std::string& peer, const std::string& reason)
{
    ++tlsFailures;
    lastTlsFailure = "from " + peer + ": " + reason;
    if (tlsReportPending) return;
    const auto due = lastTlsReport + std::chrono::seconds(1);
    if (Clock::now() >= due) {
        ReportTlsFailures();
        return;
    }
    tlsReportPending = true;
    tlsReportTimer.expires_at(due);
    tlsReportTimer.async_wait([weak = weak_from_this()](const asio::error_code& ec) {
        auto self = weak.lock();
        if (!self) return;
        self->tlsReportPending = false;
        if (!ec) self->ReportTlsFailures();
    });
}

void FrameServer::Impl::ReportTlsFailures()
{
    if (!tlsFailures) return;
    DealerLog(name + ": TLS handshake failed" +
              (tlsFailures > 1 ? " " + std::to_string(tlsFailures) + " times since the last report" : std::string()) +
              " (last " + lastTlsFailure + ")");
    tlsFailures = 0;
    lastTlsReport = Clock::now();
}

void FrameServer::Impl::Remove(uint64_t id)
{
    if (connections.erase(id) && onClosed) onClosed(id);
}

FrameServer::FrameServer(asio::io_context& io, std::string name) : m(std::make_shared<Impl>(io, std::move(name))) {}

FrameServer::~FrameServer() { Stop(); }

void FrameServer::SetHandler(uint16_t command, FrameHandler handler) { m->handlers[command] = std::move(handler); }

void FrameServer::SetLimits(const DealerConfig::Limits& limits) { m->limits = limits; }

void FrameServer::SetTls(std::shared_ptr<asio::ssl::context> tls) { m->tls = std::move(tls); }

void FrameServer::SetBufferBudget(std::shared_ptr<FrameBufferBudget> budget) { m->budget = std::move(budget); }

void FrameServer::SetClosedHandler(std::function<void(uint64_t)> handler) { m->onClosed = std::move(handler); }

void FrameServer::SetSourceRecord(std::function<SourceRecord(const std::string& address)> record)
{
    m->sourceRecord = std::move(record);
}

bool FrameServer::Listen(const std::string& host, uint16_t port, std::string& error)
{
    const std::string where = m->name + ": cannot listen on " + host + ":" + std::to_string(port) + ": ";
    asio::error_code ec;
    const asio::ip::address addr = asio::ip::make_address(host, ec);
    if (ec) {
        error = where + "invalid address";
        return false;
    }
    if (!addr.is_loopback()) {
        error = where + "not a loopback address; the demo dealer binds to 127.0.0.1 only";
        return false;
    }
    const asio::ip::tcp::endpoint ep(addr, port);
    m->acceptor.open(ep.protocol(), ec);
    if (!ec) m->acceptor.set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec) m->acceptor.bind(ep, ec);
    if (!ec) m->acceptor.listen(asio::socket_base::max_listen_connections, ec);
    if (ec) {
        asio::error_code ignored;
        m->acceptor.close(ignored);
        error = where + ec.message();
        return false;
    }
    m->port = m->acceptor.local_endpoint(ec).port();
    m->stopped = false;
    if (!m->budget) m->budget = std::make_shared<FrameBufferBudget>(FrameBufferBudget{m->limits.maxBufferedBytes, 0, {}});
    m->portBudget->limit = m->limits.maxPortBufferedBytes;
    m->Accept();
    return true;
}

uint16_t FrameServer::Port() const { return m->port; }

const std::string& FrameServer::Name() const { return m->name; }

size_t FrameServer::ConnectionCount() const { return m->connections.size(); }

void FrameServer::Stop()
{
    m->stopped = true;
    asio::error_code ec;
    m->acceptor.close(ec);
    m->retryTimer.cancel();
    m->held.reset();
    m->tlsReportTimer.cancel();
    m->ReportTlsFailures();
    auto connections = m->connections;
    if (!connections.empty())
        DealerLog(m->name + ": stopping: closing " + std::to_string(connections.size()) + " connections");
    for (auto& [id, conn] : connections) conn->Abort("");
    m->connections.clear();
}

} // namespace dealer
