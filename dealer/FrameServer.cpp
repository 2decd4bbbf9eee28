#include "dealer/FrameServer.h"

#include "dealer/DealerLog.h"

#include <asio/io_context.hpp>
#include <asio/ip/tcp.hpp>
#include <asio/steady_timer.hpp>
#include <asio/write.hpp>

#include <array>
#include <chrono>
#include <deque>
#include <exception>
#include <map>

namespace dealer {

namespace {

constexpr size_t kReadChunk = 64 * 1024;
// A client that stops reading is dropped rather than growing the queue
// without bound.
constexpr size_t kMaxQueuedBytes = 64 * 1024 * 1024;

class Connection;

} // namespace

struct FrameServer::Impl : std::enable_shared_from_this<FrameServer::Impl>
{
    Impl(asio::io_context& io, std::string name) : io(io), name(std::move(name)), acceptor(io), retryTimer(io) {}

    void Accept();
    void Remove(uint64_t id);

    asio::io_context& io;
    std::string name;
    asio::ip::tcp::acceptor acceptor;
    asio::steady_timer retryTimer;
    uint16_t port = 0;
    bool stopped = false;
    std::map<uint16_t, FrameHandler> handlers;
    std::function<void(uint64_t)> onClosed;
    std::map<uint64_t, std::shared_ptr<Connection>> connections;
    uint64_t nextId = 1;
};

namespace {

class Connection final : public FrameConnection, public std::enable_shared_from_this<Connection>
{
public:
    Connection(const std::shared_ptr<FrameServer::Impl>& server, asio::ip::tcp::socket sock, uint64_t id)
        : m_server(server), m_label(server->name), m_sock(std::move(sock)), m_id(id)
    {
        asio::error_code ec;
        auto ep = m_sock.remote_endpoint(ec);
        m_peer = ec ? std::string("unknown peer") : ep.address().to_string() + ":" + std::to_string(ep.port());
    }

    void Start() { Read(); }

    uint64_t Id() const override { return m_id; }
    const std::string& Peer() const override { return m_peer; }
    bool IsOpen() const override { return m_state == State::AwaitHello || m_state == State::Ready; }

    bool Send(uint16_t command, uint32_t requestNo, const std::vector<uint8_t>& payload) override
    {
        if (!IsOpen()) return false;
        std::vector<uint8_t> bytes;
        if (!wire::EncodeFrame(bytes, command, requestNo, payload.data(), payload.size())) return false;
        if (m_queuedBytes + bytes.size() > kMaxQueuedBytes) {
            Close("client is not reading: " + std::to_string(m_queuedBytes) + " bytes queued");
            return false;
        }
        m_queuedBytes += bytes.size();
        m_queue.push_back(std::move(bytes));
        if (!m_writing) Write();
        return true;
    }

    void Close(const std::string& reason) override
    {
        if (!IsOpen()) return;
        if (!reason.empty()) DealerLog(m_label + " " + m_peer + ": closing connection: " + reason);
        m_state = State::Closing;
        if (!m_writing) Shutdown();
    }

    // Closes at once, dropping what is queued, without a log line.
    void Abort()
    {
        if (m_state == State::Closed) return;
        m_state = State::Closing;
        Shutdown();
    }

private:
    enum class State { AwaitHello, Ready, Closing, Closed };

    void Read()
    {
        m_sock.async_read_some(asio::buffer(m_readBuf), [self = shared_from_this()](const asio::error_code& ec, size_t n) {
            self->OnRead(ec, n);
        });
    }

    void OnRead(const asio::error_code& ec, size_t n)
    {
        if (!IsOpen()) return;
        if (ec) {
            // A client going away (end of stream, reset) is the normal end.
            if (ec != asio::error::eof && ec != asio::error::connection_reset && ec != asio::error::operation_aborted)
                DealerLog(m_label + " " + m_peer + ": read failed: " + ec.message());
            Abort();
            return;
        }
        m_decoder.Feed(m_readBuf.data(), n);
        wire::Frame frame;
        for (;;) {
            switch (m_decoder.Next(frame)) {
            case wire::FrameDecoder::kError:
                Close(m_decoder.Error());
                return;
            case wire::FrameDecoder::kNeedMore:
                Read();
                return;
            case wire::FrameDecoder::kFrame:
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
        case wire::kCmdHello:
            Close("unexpected HELLO after the handshake");
            return;
        case wire::kCmdPing:
            Send(wire::kCmdPong, frame.requestNo, frame.payload);
            return;
        case wire::kCmdPong:
            return;
        default:
            break;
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
        asio::async_write(m_sock, asio::buffer(m_queue.front()),
                          [self = shared_from_this()](const asio::error_code& ec, size_t) { self->OnWrite(ec); });
    }

    void OnWrite(const asio::error_code& ec)
    {
        m_queuedBytes -= m_queue.front().size();
        m_queue.pop_front();
        m_writing = false;
        if (m_state == State::Closed) return;
        if (ec) {
            Abort();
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
        asio::error_code ec;
        m_sock.shutdown(asio::ip::tcp::socket::shutdown_both, ec);
        m_sock.close(ec);
        if (auto server = m_server.lock()) server->Remove(m_id);
    }

    std::weak_ptr<FrameServer::Impl> m_server;
    std::string m_label;
    asio::ip::tcp::socket m_sock;
    uint64_t m_id;
    std::string m_peer;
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
        const uint64_t id = self->nextId++;
        auto conn = std::make_shared<Connection>(self, std::move(sock), id);
        self->connections[id] = conn;
        conn->Start();
        self->Accept();
    });
}

void FrameServer::Impl::Remove(uint64_t id)
{
    if (connections.erase(id) && onClosed) onClosed(id);
}

FrameServer::FrameServer(asio::io_context& io, std::string name) : m(std::make_shared<Impl>(io, std::move(name))) {}

FrameServer::~FrameServer()
{
    Stop();
}

void FrameServer::SetHandler(uint16_t command, FrameHandler handler)
{
    m->handlers[command] = std::move(handler);
}

void FrameServer::SetClosedHandler(std::function<void(uint64_t)> handler)
{
    m->onClosed = std::move(handler);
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
    m->Accept();
    return true;
}

uint16_t FrameServer::Port() const
{
    return m->port;
}

const std::string& FrameServer::Name() const
{
    return m->name;
}

size_t FrameServer::ConnectionCount() const
{
    return m->connections.size();
}

void FrameServer::Stop()
{
    m->stopped = true;
    asio::error_code ec;
    m->acceptor.close(ec);
    m->retryTimer.cancel();
    auto connections = m->connections;
    for (auto& [id, conn] : connections) conn->Abort();
    m->connections.clear();
}

} // namespace dealer
