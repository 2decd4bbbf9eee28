// A loopback TCP listener speaking the framed protocol, inside TLS when it
// has a TLS context: it accepts connections, runs the HELLO exchange, answers
// PING with PONG and hands every other command to the handler registered for
// it. A malformed, oversized or unknown frame closes its connection with one
// line on stderr.
//
// Each peer is bounded (DealerConfig::Limits): only a HELLO-sized frame is
// read before the handshake, which must end in time, and only a login-sized
// one until a handler marks the peer logged in, which must happen soon after
// HELLO; a frame once begun must end in time; a silent peer is pinged and
// then closed; a peer that does not read loses its connection once its queue
// is full; the bytes a connection holds (the frame it is receiving and the
// answers not yet sent) have a budget per connection, per port and for all
// the dealer's ports together, and when a port or the dealer runs short the
// connection holding the most gives way, never one holding less than the
// one asking; and the port holds a capped number of connections, and a
// smaller one of connections not logged in, making room for a newcomer by
// dropping one that has not logged in: first one that has failed (the most
// failed logins first, then the oldest), then one stalled in its handshake,
// then one waiting for its password check (the one whose address has failed,
// then asked, the most first, then the oldest). Every close of the dealer's is logged
// with its reason.
//
// Everything runs on the io_context's one thread: handlers are called there,
// and Send/Close/Stop must be called there too (post to the io_context from
// other threads).
#pragma once

#include "dealer/DealerConfig.h"
#include "platform/Frame.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace asio {
class io_context;
namespace ssl {
class context;
}
} // namespace asio

namespace dealer {

// One client connection, handed to handlers. Keep the shared_ptr to push to
// the client later; IsOpen() tells whether it is still there.
class FrameConnection
{
public:
    virtual ~FrameConnection() = default;
    virtual uint64_t Id() const = 0;
    virtual const std::string& Peer() const = 0; // "127.0.0.1:port"
    virtual bool IsOpen() const = 0;
    // Queues one frame. False when the connection is closing or the payload
    // is too large for a frame.
    virtual bool Send(uint16_t command, uint32_t requestNo, const std::vector<uint8_t>& payload) = 0;
    // Logs the reason (when not empty), stops reading, sends what is queued
    // and closes.
    virtual void Close(const std::string& reason) = 0;
    // Called by a handler once the peer has proved who it is: the login
    // deadline ends, frames of any size are read and the connection no
    // longer gives way to newcomers.
    virtual void SetLoggedIn() = 0;
    virtual bool LoggedIn() const = 0;
    // Called by a handler when the peer's login waits to be checked or no
    // longer does, with the failed logins of its own (never those of the
    // account it names, which the owner would share with the guessers; its
    // address's come from the server's SetSourceRecord) and whether its
    // login is the next to be checked: when a newcomer needs room, a
    // connection with failures goes first, the most first, and one next to
    // be checked stays.
    virtual void SetLoginWaiting(bool waiting, uint32_t failures, bool next) = 0;
};

// The largest frame read from a peer that has not logged in: a login with
// every text at its longest fits.
constexpr size_t kMaxLoginFrameSize = 4096;

// What holds bytes against a budget: asked to give way when the budget runs
// short and it holds the most.
class FrameBudgetHolder
{
public:
    virtual uint64_t Holding() const = 0;
    virtual void GiveWay(const std::string& reason) = 0;

protected:
    ~FrameBudgetHolder() = default;
};

// Bytes held for framed connections (frames received but not complete,
// answers not yet sent): one for each port, and one for all the ports of a
// dealer, shared by its servers. io thread only.
struct FrameBufferBudget
{
    uint64_t limit = 0;
    uint64_t used = 0;
    std::set<FrameBudgetHolder*> holders; // the connections charged to it
};

// Called for each frame of a registered command after the handshake. A
// handler that finds the payload malformed calls conn->Close(reason).
using FrameHandler = std::function<void(const std::shared_ptr<FrameConnection>& conn, const wire::Frame& frame)>;

class FrameServer
{
public:
    // `name` labels the log lines ("trade", "msg", "quote").
    FrameServer(asio::io_context& io, std::string name);
    ~FrameServer();
    FrameServer(const FrameServer&) = delete;
    FrameServer& operator=(const FrameServer&) = delete;

    // Registers before Listen; HELLO, PING and PONG are the server's own.
    void SetHandler(uint16_t command, FrameHandler handler);
    // Before Listen: the bounds on each peer, and the TLS context (server
    // certificate and key) that every connection starts with; without one
    // the port speaks the framed protocol in clear.
    void SetLimits(const DealerConfig::Limits& limits);
    void SetTls(std::shared_ptr<asio::ssl::context> tls);
    // Before Listen: the budget shared with the dealer's other servers;
    // without one the server has its own of limits.maxBufferedBytes.
    void SetBufferBudget(std::shared_ptr<FrameBufferBudget> budget);
    // Called once for each connection that closes, for any reason.
    void SetClosedHandler(std::function<void(uint64_t connectionId)> handler);
    // Before Listen: what counts against an address ("127.0.0.1") when a
    // newcomer needs the place of a peer that has not logged in: its recent
    // failed logins, then the logins it has asked for recently.
    struct SourceRecord
    {
        uint32_t failures = 0;
        uint32_t asks = 0;
    };
    void SetSourceRecord(std::function<SourceRecord(const std::string& address)> record);

    // Binds and listens (port 0 picks a free one) and starts accepting.
    bool Listen(const std::string& host, uint16_t port, std::string& error);
    uint16_t Port() const;
    const std::string& Name() const;
    size_t ConnectionCount() const;

    // Stops accepting and closes every connection without logging.
    void Stop();

    struct Impl;

private:
    std::shared_ptr<Impl> m;
};

} // namespace dealer
