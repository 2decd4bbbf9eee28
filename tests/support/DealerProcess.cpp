/*
 * Starts the dealer as a child process and gives tests the clients and TLS server side to talk to
 * it. A successful launch files the dealer's three framed ports with its certificate in a map
 * behind a mutex, and the client's connect looks its port up there to choose between TLS and clear
 * text. Stopping or killing the dealer takes the ports out again first. The private state folders
 * are filled from one test certificate, which scripted TLS servers present too. Sockets are
 * non-blocking, and the waits made here are polls against a deadline.
 */
#include "support/DealerProcess.h"

#include "dealer/DealerTls.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <openssl/err.h>
#include <openssl/ssl.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

// Turns a deadline into a poll() time-out. A passed deadline gives 0, since poll() takes a
// negative value as "wait for ever"; fractions are cut, so 0.4 ms left also counts as 0.
int MsLeft(Clock::time_point end)
{
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The folder of the test certificate and key, made once per test program
// by the dealer's own code.
const std::string& IdentityDir()
{
    static TempDir dir;
    // The static initialiser runs the certificate code once, even with several threads calling. A
    // failure is recorded against the running test, but the path is still returned, so later file
    // copies fail too.
    static const bool made = [] {
        std::string error;
        const bool ok = dealer::LoadServerTls(dir.path(), error) != nullptr;
        if (!ok) ADD_FAILURE() << "cannot make the test certificate: " << error;
        return ok;
    }();
    (void)made;
    return dir.path();
}

// Ports of the running dealers and the certificate each serves, so that a
// LoopbackClient knows to speak TLS there.
std::mutex g_portsLock;
// Holds the trade, message and quote ports only. The web port is never filed, so a client
// connecting there speaks in clear.
std::map<uint16_t, std::string> g_dealerPorts;

// An empty certFile removes the ports instead of adding them; Unregister() relies on this.
void RegisterPorts(const std::vector<uint16_t>& ports, const std::string& certFile)
{
    std::lock_guard<std::mutex> g(g_portsLock);
    for (uint16_t p : ports) {
        if (certFile.empty())
            g_dealerPorts.erase(p);
        else
            g_dealerPorts[p] = certFile;
    }
}

// Returns a copy, because the map may change as soon as the lock is released. Empty means no
// dealer is filed on that port.
std::string CertForPort(uint16_t port)
{
    std::lock_guard<std::mutex> g(g_portsLock);
    auto it = g_dealerPorts.find(port);
    return it == g_dealerPorts.end() ? std::string() : it->second;
}

} // namespace

const std::string& DealerCaFile()
{
    static const std::string path = IdentityDir() + "/dealer-cert.pem";
    return path;
}

void PointAppFolderAtDealer(const TempAppFolder& app, const DealerProcess& dealer, const std::string& morrinHead)
{
    WriteFile(app.file("config/zqsvrDemo.ini"),
              "[ZQGAMESVR]\ncount=1\nhost1=127.0.0.1\nport1=" + std::to_string(dealer.TradePort()) +
                  "\n[ZQMARKETSVR]\ncount=1\nhost1=127.0.0.1\nport1=" + std::to_string(dealer.MsgPort()) +
                  "\n[TLS]\nCAFile=" + DealerCaFile() + "\n");
    WriteFile(app.file("config/demo/Morrin.ini"),
              morrinHead + "[stocksvr]\ncount=1\nIP1=127.0.0.1\nport1=" + std::to_string(dealer.QuotePort()) + "\n");
}

// ---------------------------------------------------------------------------
// DealerProcess

DealerProcess::DealerProcess(uint32_t seed, const std::vector<std::string>& extraArgs)
    : m_seed(seed), m_extraArgs(extraArgs)
{
    // Stopping one short of the end keeps extraArgs[i + 1] in range: with {"--state-dir"} alone
    // the loop never runs and a private folder is made. If the option comes twice, the last one
    // wins.
    for (size_t i = 0; i + 1 < extraArgs.size(); ++i)
        if (extraArgs[i] == "--state-dir") m_stateDir = extraArgs[i + 1];
    if (m_stateDir.empty()) {
        // A fresh private state folder holding the test certificate, kept
        // across Restart() so the dealer comes back with its state and is
        // still trusted.
        m_stateDir = m_state.path() + "/state";
        namespace fs = std::filesystem;
        fs::create_directory(m_stateDir);
        fs::permissions(m_stateDir, fs::perms::owner_all, fs::perm_options::replace);
        // The copies must be in place before Launch(), so that the dealer serves the certificate
        // that DealerCaFile() names.
        for (const char* f : {"dealer-cert.pem", "dealer-key.pem"})
            fs::copy_file(IdentityDir() + "/" + f, m_stateDir + "/" + f);
        // Added to the member, not to a local list, so that each later Launch() from Restart()
        // passes the same folder again.
        m_extraArgs.push_back("--state-dir");
        m_extraArgs.push_back(m_stateDir);
    }
    Launch();
}

DealerProcess::~DealerProcess() { Stop(); }

void DealerProcess::Launch()
{
    const char* path = std::getenv("RAVN5_DEALER");
    if (!path || !*path) {
        ADD_FAILURE() << "RAVN5_DEALER is not set (ctest sets it to the dealer binary)";
        return;
    }
    // Ports the dealer chooses itself: tests run side by side.
    std::vector<std::string> args = dealerlaunch::PortArgs({});
    // The seed goes in front of the port arguments and the test's own arguments come last.
    args.insert(args.begin(), {"--seed", std::to_string(m_seed)});
    args.insert(args.end(), m_extraArgs.begin(), m_extraArgs.end());
    // The wait ends with the READY line; the bound is for a loaded machine.
    if (!m_launcher.Start(path, args, kEventWaitMs)) {
        ADD_FAILURE() << m_launcher.Why();
        return;
    }
    // Only possible after Start() has succeeded, since the dealer picks its ports itself and they
    // are not known earlier.
    RegisterPorts({TradePort(), MsgPort(), QuotePort()}, CertFile());
    m_registered = true;
}

// The flag lets this run twice, as when the destructor's Stop() follows Kill(). Without it the
// second call could erase a port that another dealer has been given and filed meanwhile.
void DealerProcess::Unregister()
{
    if (m_registered) RegisterPorts({TradePort(), MsgPort(), QuotePort()}, {});
    m_registered = false;
}

bool DealerProcess::Restart()
{
    if (Running()) Stop();
    Launch();
    return Ready();
}

void DealerProcess::Kill()
{
    Unregister();
    m_launcher.Kill();
}

std::string DealerProcess::Stderr() const { return m_launcher.Stderr(); }

bool DealerProcess::WaitStderr(const std::string& text, int timeoutMs, size_t times) const
{
    return m_launcher.WaitStderr(text, timeoutMs, times);
}

bool DealerProcess::Running() { return m_launcher.Running(); }

// Having to kill the dealer counts as a test failure, though the exit code is still returned.
int DealerProcess::Stop(int timeoutMs)
{
    Unregister();
    const dealerlaunch::Ending ending = m_launcher.Stop(timeoutMs);
    if (ending.killed) ADD_FAILURE() << "the dealer did not exit within " << timeoutMs << " ms of SIGTERM; killed it";
    return ending.code;
}

// ---------------------------------------------------------------------------
// LoopbackClient

LoopbackClient::~LoopbackClient() { Close(); }

bool LoopbackClient::Connect(uint16_t port, int timeoutMs)
{
    if (!Open(port, timeoutMs)) return false;
    // Looked up after Open(), which begins with Close() and so clears m_useTls; setting the flag
    // earlier would lose it.
    const std::string cert = CertForPort(port);
    m_useTls = !cert.empty();
    std::string why;
    if (m_useTls && !m_tls.Open(m_fd, "127.0.0.1", {cert, ""}, timeoutMs, nullptr, why)) {
        if (!m_mayBeDropped) ADD_FAILURE() << "TLS to the dealer failed: " << why;
        Close();
        return false;
    }
    return true;
}

bool LoopbackClient::ConnectPlain(uint16_t port, int timeoutMs) { return Open(port, timeoutMs); }

// Makes the TCP connection only, for both Connect() and ConnectPlain(). Any earlier connection is
// dropped first, and each failure after the socket is made closes it, so IsConnected() is then
// false.
bool LoopbackClient::Open(uint16_t port, int timeoutMs)
{
    Close();
    m_peerClosed = false;
    // Drops a half-received frame of the previous connection, which would otherwise be joined to
    // the new one's first bytes.
    m_decoder.Reset();
    m_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (m_fd < 0) return false;
    if (!m_source.empty()) {
        // The port stays 0 from the zeroed struct, so the system picks a free source port.
        sockaddr_in from{};
        from.sin_family = AF_INET;
        if (inet_pton(AF_INET, m_source.c_str(), &from.sin_addr) != 1 ||
            bind(m_fd, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0) {
            Close();
            return false;
        }
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        if (errno != EINPROGRESS) {
            Close();
            return false;
        }
        pollfd p{m_fd, POLLOUT, 0};
        int err = 0;
        socklen_t len = sizeof err;
        // A socket becomes writable when the connect fails as well as when it succeeds, so
        // SO_ERROR has to tell the two apart.
        if (poll(&p, 1, timeoutMs) != 1 || getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0 || err != 0) {
            Close();
            return false;
        }
    }
    int one = 1;
    // Small frames go out at once instead of waiting for earlier data to be acknowledged.
    setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

// May be called repeatedly. It leaves m_peerClosed alone, so PeerClosed() still tells how the last
// connection ended until the next Open().
void LoopbackClient::Close()
{
    m_tls.Reset();
    m_useTls = false;
    if (m_fd >= 0) close(m_fd);
    m_fd = -1;
}

bool LoopbackClient::Send(const void* data, size_t n)
{
    if (m_useTls) return m_fd >= 0 && m_tls.Write(data, n, 5000);
    const auto* p = static_cast<const char*>(data);
    // One deadline covers the whole buffer, however many partial sends it takes.
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (m_fd >= 0 && n > 0) {
        // MSG_NOSIGNAL turns a write to a closed connection into an error return; otherwise
        // SIGPIPE would end the test program.
        ssize_t w = send(m_fd, p, n, MSG_NOSIGNAL);
        if (w > 0) {
            p += w;
            n -= static_cast<size_t>(w);
        } else if (w < 0 && (errno == EAGAIN || errno == EINTR)) {
            pollfd pf{m_fd, POLLOUT, 0};
            if (poll(&pf, 1, MsLeft(end)) <= 0) return false;
        } else {
            return false;
        }
    }
    return n == 0;
}

bool LoopbackClient::SendFrame(uint16_t command, uint32_t requestNo, const std::vector<uint8_t>& payload)
{
    std::vector<uint8_t> bytes;
    return wire::EncodeFrame(bytes, command, requestNo, payload.data(), payload.size()) && Send(bytes);
}

std::string LoopbackClient::Receive(int timeoutMs, size_t maxBytes)
{
    if (m_fd < 0 || m_peerClosed) return {};
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string out(maxBytes, '\0');
    if (m_useTls) {
        std::string why;
        const long n = m_tls.Read(out.data(), out.size(), timeoutMs, why);
        // A negative result marks the connection as over; 0 is treated as a time-out and leaves it
        // open for another read.
        if (n < 0) m_peerClosed = true;
        out.resize(n > 0 ? static_cast<size_t>(n) : 0);
        return out;
    }
    for (;;) {
        // Reading comes before polling, so bytes already queued are returned even with a time-out
        // of 0.
        ssize_t n = recv(m_fd, out.data(), out.size(), 0);
        if (n > 0) {
            out.resize(static_cast<size_t>(n));
            return out;
        }
        if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
            m_peerClosed = true;
            return {};
        }
        pollfd p{m_fd, POLLIN, 0};
        const int left = MsLeft(end);
        // Only a poll() result of 0 ends the wait. An interrupted poll gives -1 and goes round
        // again with the time that is left.
        if (left == 0 || poll(&p, 1, left) == 0) return {};
    }
}

std::string LoopbackClient::ReceiveAll(int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string all;
    while (!m_peerClosed && MsLeft(end) > 0) all += Receive(MsLeft(end));
    return all;
}

// The decoder is asked before the socket, because one read can bring several frames: if two arrive
// together, the first call returns one and the next call returns the other without reading. For
// the same reason, whole frames received before a close are still delivered.
bool LoopbackClient::ReceiveFrame(wire::Frame& frame, int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        switch (m_decoder.Next(frame)) {
        case wire::FrameDecoder::kFrame: return true;
        case wire::FrameDecoder::kError: return false;
        case wire::FrameDecoder::kNeedMore: break;
        }
        if (m_peerClosed || MsLeft(end) == 0) return false;
        std::string bytes = Receive(MsLeft(end));
        m_decoder.Feed(bytes.data(), bytes.size());
    }
}

bool LoopbackClient::Handshake(int timeoutMs)
{
    if (!SendFrame(wire::kCmdHello, 1, wire::HelloPayload())) return false;
    wire::Frame answer;
    std::string reason;
    // The answer must carry the request number 1 sent with the HELLO, besides passing the HELLO
    // check.
    return ReceiveFrame(answer, timeoutMs) && answer.requestNo == 1 && wire::CheckHello(answer, reason);
}

bool LoopbackClient::WaitClosed(int timeoutMs)
{
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!m_peerClosed && MsLeft(end) > 0) Receive(MsLeft(end));
    return m_peerClosed;
}

// ---------------------------------------------------------------------------
// TlsServerPeer

TlsServerPeer::~TlsServerPeer()
{
    // Frees the TLS state only. SSL_set_fd() leaves the descriptor open on free, so its owner
    // still has to close it.
    if (m_ssl) SSL_free(static_cast<SSL*>(m_ssl));
}

bool TlsServerPeer::Accept(int timeoutMs)
{
    SSL_CTX* ctx = SSL_CTX_new(TLS_server_method());
    if (!ctx) return false;
    const bool loaded = SSL_CTX_use_certificate_chain_file(ctx, DealerCaFile().c_str()) == 1 &&
        SSL_CTX_use_PrivateKey_file(ctx, (IdentityDir() + "/dealer-key.pem").c_str(), SSL_FILETYPE_PEM) == 1;
    SSL* ssl = loaded ? SSL_new(ctx) : nullptr;
    // SSL_new() holds its own reference to the context, so this one can go at once, also when
    // loading failed.
    SSL_CTX_free(ctx);
    if (!ssl) return false;
    m_ssl = ssl;
    // On a blocking socket SSL_accept() would wait inside the call and the deadline below would
    // have no effect. The descriptor stays non-blocking for its owner afterwards.
    fcntl(m_fd, F_SETFL, fcntl(m_fd, F_GETFL) | O_NONBLOCK);
    SSL_set_fd(ssl, m_fd);
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        ravn5tls::NoSigpipe guard;
        const int r = SSL_accept(ssl);
        if (r == 1) return true;
        const int err = SSL_get_error(ssl, r);
        if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) break;
        // TLS may need to read in order to write and the other way round, so the direction to wait
        // for comes from the error, not from the call made.
        pollfd p{m_fd, static_cast<short>(err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
        if (poll(&p, 1, MsLeft(end)) <= 0) break;
    }
    // OpenSSL's error queue belongs to the thread; entries left here could make a later
    // SSL_get_error() on another connection report a failure.
    ERR_clear_error();
    return false;
}

bool TlsServerPeer::Send(const void* data, size_t n)
{
    auto* ssl = static_cast<SSL*>(m_ssl);
    const auto* p = static_cast<const char*>(data);
    const auto end = Clock::now() + std::chrono::seconds(5);
    while (ssl && n) {
        ravn5tls::NoSigpipe guard;
        const int r = SSL_write(ssl, p, static_cast<int>(n));
        if (r > 0) {
            p += r;
            n -= static_cast<size_t>(r);
            continue;
        }
        const int err = SSL_get_error(ssl, r);
        if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) break;
        pollfd pf{m_fd, static_cast<short>(err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
        // After the wait the loop repeats with p and n unchanged, as OpenSSL requires when a write
        // is retried.
        if (poll(&pf, 1, MsLeft(end)) <= 0) break;
    }
    ERR_clear_error();
    return n == 0;
}

long TlsServerPeer::Receive(void* buf, size_t n, int timeoutMs)
{
    auto* ssl = static_cast<SSL*>(m_ssl);
    if (!ssl) return -1;
    const auto end = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        ravn5tls::NoSigpipe guard;
        const int r = SSL_read(ssl, buf, static_cast<int>(n));
        if (r > 0) return r;
        const int err = SSL_get_error(ssl, r);
        // An orderly TLS close by the peer lands here too, so -1 does not by itself mean an error.
        if (err != SSL_ERROR_WANT_READ && err != SSL_ERROR_WANT_WRITE) {
            ERR_clear_error();
            return -1;
        }
        pollfd pf{m_fd, static_cast<short>(err == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT), 0};
        if (MsLeft(end) == 0 || poll(&pf, 1, MsLeft(end)) <= 0) return 0;
    }
}

} // namespace testsupport

tagKServerList testsupport::DealerKServers(uint16_t quotePort)
{
    tagKServerList list{};
    list.nVersion = 2;
    list.nCount = 2;
    for (int i = 0; i < 2; ++i) {
        // i = 0 gives kind 1 (quote) and i = 1 gives kind 2 (history), both on the same port.
        list.entries[i].nKind = i + 1;
        // The size is in bytes and includes the terminator: 10 UTF-16 units, 20 bytes.
        std::memcpy(list.entries[i].szHost, u"127.0.0.1", sizeof(u"127.0.0.1"));
        list.entries[i].nPort = quotePort;
    }
    return list;
}
