// Runs the demo dealer (the binary named by RAVN5_DEALER) as a child process
// on free loopback ports with TLS on, and a small blocking loopback client for
// talking to it in tests.
//
// Every dealer started here without a --state-dir of the test's own gets a
// private state folder holding one test certificate, the same for all of them
// (so a restarted dealer is still trusted): DealerCaFile() is what clients
// trust.
#pragma once

#include "dealerlaunch/DealerLauncher.h"
#include "platform/Frame.h"
#include "platform/KDataInterface.h"
#include "support/TestSupport.h"
#include "tls/TlsChannel.h"

#include <sys/types.h>

#include <memory>
#include <cstdint>
#include <string>
#include <vector>

namespace testsupport {

// The PEM file of the test certificate the dealers start with.
const std::string& DealerCaFile();

class DealerProcess;
// Points a program folder's demo server lists at the dealer: the trade and
// message servers (trusting the dealer's certificate) and the quote servers
// the login measures, with morrinHead written before the quote servers.
void PointAppFolderAtDealer(const TempAppFolder& app, const DealerProcess& dealer,
                            const std::string& morrinHead = {});

// The K-data server list of a dealer on loopback: the quote (kind 1) and
// history (kind 2) servers both at its quote port.
tagKServerList DealerKServers(uint16_t quotePort);

// Starts the dealer with all four ports 0 and the given seed and waits for
// its READY line; a dealer that does not get there is a test
// failure showing its stderr. Unless extraArgs name a --state-dir, each dealer
// keeps its state in a fresh private folder holding the test certificate,
// removed with the object, so tests never see each other's orders. The
// destructor stops it as Stop() does. The dealer also gets SIGTERM when the
// thread that started it ends (so a crashed test leaves none behind): create
// it on the test's thread.
class DealerProcess
{
public:
    explicit DealerProcess(uint32_t seed = 1, const std::vector<std::string>& extraArgs = {});
    ~DealerProcess();
    DealerProcess(const DealerProcess&) = delete;
    DealerProcess& operator=(const DealerProcess&) = delete;

    bool Ready() const { return m_launcher.Ready(); }
    uint16_t TradePort() const { return m_launcher.Ports().trade; }
    uint16_t MsgPort() const { return m_launcher.Ports().msg; }
    uint16_t QuotePort() const { return m_launcher.Ports().quote; }
    uint16_t WebPort() const { return m_launcher.Ports().web; }
    pid_t Pid() const { return m_launcher.Pid(); }
    // The state folder and the certificate file the dealer serves.
    const std::string& StateDir() const { return m_stateDir; }
    std::string CertFile() const { return m_stateDir + "/dealer-cert.pem"; }

    // What the dealer has written to stderr so far.
    std::string Stderr() const;
    // Waits up to timeoutMs for `text` to appear on stderr `times` times.
    bool WaitStderr(const std::string& text, int timeoutMs = kEventWaitMs, size_t times = 1) const;
    // True while the process has not exited.
    bool Running();
    // Sends SIGTERM and waits up to timeoutMs (then SIGKILL). Returns the exit
    // code, or -signal when it ended by a signal.
    // Waits for the exit the stop asks for; the bound only has to hold on a
    // loaded machine, since the wait ends as soon as the dealer is gone.
    int Stop(int timeoutMs = 60000);
    // Ends the dealer at once with SIGKILL (no chance to save anything).
    void Kill();
    // Starts the dealer again, on the same state folder and arguments (its
    // ports are new); stops it first when it runs. True once it is READY.
    bool Restart();

private:
    void Launch();
    void Unregister();

    TempDir m_state;
    std::string m_stateDir;
    uint32_t m_seed = 1;
    std::vector<std::string> m_extraArgs;
    dealerlaunch::DealerLauncher m_launcher;
    bool m_registered = false;
};

// A blocking TCP client on 127.0.0.1 with time-outs, for protocol tests. On
// a port of a running DealerProcess it speaks TLS, trusting that dealer's
// certificate; elsewhere (an in-process server) it speaks in clear.
class LoopbackClient
{
public:
    LoopbackClient() = default;
    ~LoopbackClient();
    LoopbackClient(const LoopbackClient&) = delete;
    LoopbackClient& operator=(const LoopbackClient&) = delete;

    // Connections made after this come from `address` (another loopback
    // address, as a second machine would); by default from 127.0.0.1.
    void SetSourceAddress(const std::string& address) { m_source = address; }
    // A client the dealer may drop during its TLS handshake (one of a crowd
    // past the dealer's caps): a failed handshake is no test failure then.
    void SetMayBeDropped(bool may) { m_mayBeDropped = may; }
    bool Connect(uint16_t port, int timeoutMs = kEventWaitMs);
    // A plain TCP connection even to a dealer (a peer that never starts TLS).
    bool ConnectPlain(uint16_t port, int timeoutMs = kEventWaitMs);
    void Close();
    bool IsConnected() const { return m_fd >= 0; }

    bool Send(const void* data, size_t n);
    bool Send(const std::vector<uint8_t>& bytes) { return Send(bytes.data(), bytes.size()); }
    bool Send(const std::string& bytes) { return Send(bytes.data(), bytes.size()); }
    bool SendFrame(uint16_t command, uint32_t requestNo, const std::vector<uint8_t>& payload = {});

    // Reads what arrives within timeoutMs (at most maxBytes). Empty on time-out
    // or when the peer has closed (see PeerClosed()).
    std::string Receive(int timeoutMs = 5000, size_t maxBytes = 65536);
    // Reads until the peer closes the connection or the time runs out.
    std::string ReceiveAll(int timeoutMs = kEventWaitMs);
    // Reads the next whole frame. False on time-out, close or a bad frame.
    bool ReceiveFrame(wire::Frame& frame, int timeoutMs = kEventWaitMs);
    // Sends HELLO and checks the server's HELLO answer.
    bool Handshake(int timeoutMs = kEventWaitMs);
    // True once the peer has closed (end of stream or reset); waits up to
    // timeoutMs for it, discarding any bytes that arrive first.
    bool WaitClosed(int timeoutMs = kEventWaitMs);
    bool PeerClosed() const { return m_peerClosed; }

private:
    bool Open(uint16_t port, int timeoutMs);

    int m_fd = -1;
    std::string m_source;
    bool m_mayBeDropped = false;
    bool m_peerClosed = false;
    wire::FrameDecoder m_decoder;
    ravn5tls::TlsChannel m_tls;
    bool m_useTls = false;
};

// The server side of TLS with the test certificate, for scripted servers
// that play the dealer on a socket they accepted (and still own).
class TlsServerPeer
{
public:
    explicit TlsServerPeer(int fd) : m_fd(fd) {}
    ~TlsServerPeer();
    TlsServerPeer(const TlsServerPeer&) = delete;
    TlsServerPeer& operator=(const TlsServerPeer&) = delete;

    bool Accept(int timeoutMs = kEventWaitMs);
    bool Send(const void* data, size_t n);
    bool Send(const std::vector<uint8_t>& bytes) { return Send(bytes.data(), bytes.size()); }
    // More than 0 bytes read, 0 on time-out, -1 once the connection is over.
    long Receive(void* buf, size_t n, int timeoutMs);
    int Fd() const { return m_fd; }

private:
    int m_fd;
    void* m_ssl = nullptr;
};

} // namespace testsupport
