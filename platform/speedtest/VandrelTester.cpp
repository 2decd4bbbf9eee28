/*
 * Times how long each of a list of servers takes to accept a connection or to answer a greeting,
 * and keeps a ranked result list per kind. Starting a test asks the installed source for the
 * servers, then a worker thread runs one more thread per server, and each of those makes its
 * probes in sequence. The worker joins them, ranks and stores the list under the tester's lock,
 * and only then posts the message. A stop flag per kind reaches down into the socket waits, so
 * cancelling sets the flag first and joins afterwards.
 */
#include "speedtest/VandrelTester.h"

#include "platform/Frame.h"
#include "win/PlatformLog.h"
#include "win/Window.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace {

// Longest single wait in the poll and read loops. It bounds how long a raised stop flag goes
// unnoticed there, whatever time the probe has left.
constexpr int kVtSliceMs = 50;

using VtClock = std::chrono::steady_clock;

// Stays: the server source the program installs at start-up, read by the test threads.
std::mutex g_vtSourceLock;
SpeedTestServerSource g_vtSource;

int VtMsSince(VtClock::time_point start)
{
    return static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(VtClock::now() - start).count());
}

// The milliseconds left until `end`, at least 0.
int VtMsLeft(VtClock::time_point end)
{
    // The cast drops fractions, so less than one millisecond left already counts as expired.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - VtClock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// A null flag means the probe cannot be cancelled and ends by answer, failure or deadline.
bool VtStopped(const std::atomic<bool>* stop) { return stop && stop->load(); }

// Connects a non-blocking socket within the time left; the socket or -1.
int VtConnect(const tagSpeedTestServer& server, VtClock::time_point end, const std::atomic<bool>* stop)
{
    if (server.nPort <= 0 || server.nPort > 65535 || server.strHost.IsEmpty()) return -1;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    const std::string port = std::to_string(server.nPort);
    if (::getaddrinfo(server.strHost.ToUtf8().c_str(), port.c_str(), &hints, &found) != 0 || !found) return -1;
    int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0) {
        int rc = ::connect(fd, found->ai_addr, found->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) {
            // Assume failure, so that leaving the loop by stop, deadline or poll error closes the
            // socket below.
            rc = -1;
            while (!VtStopped(stop)) {
                const int left = VtMsLeft(end);
                if (left <= 0) break;
                pollfd p{fd, POLLOUT, 0};
                const int n = ::poll(&p, 1, std::min(left, kVtSliceMs));
                if (n < 0 && errno != EINTR) break;
                if (n == 1) {
                    // Being writable only says the attempt has ended. SO_ERROR tells whether it
                    // ended in a connection (0) or in an error such as a refusal.
                    int err = 0;
                    socklen_t len = sizeof err;
                    ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                    rc = err == 0 ? 0 : -1;
                    break;
                }
            }
        }
        if (rc != 0) {
            ::close(fd);
            fd = -1;
        }
    }
    ::freeaddrinfo(found);
    if (fd >= 0) {
        // The greeting is a small exchange, so Nagle's delay would distort the measured time.
        int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    return fd;
}

// The greeting round trip over TLS: HELLO out, a valid HELLO back.
bool VtGreet(int fd, const tagSpeedTestServer& server, const ravn5tls::TlsTrust& trust, VtClock::time_point end,
             const std::atomic<bool>* stop)
{
    ravn5tls::NoSigpipe noSigpipe;
    ravn5tls::TlsChannel tls;
    std::string why;
    std::string host = server.strHost.ToUtf8();
    if (!tls.Open(fd, host, trust, VtMsLeft(end), stop, why)) return false;
    std::vector<uint8_t> out;
    const auto hello = wire::HelloPayload();
    wire::EncodeFrame(out, wire::kCmdHello, 0, hello.data(), hello.size());
    if (!tls.Write(out.data(), out.size(), VtMsLeft(end))) return false;
    wire::FrameDecoder dec;
    uint8_t buf[256];
    // The decoder is asked before each read, so bytes fed in one pass are examined in the next.
    // The first complete frame decides the outcome.
    while (!VtStopped(stop) && VtMsLeft(end) > 0) {
        wire::Frame f;
        const auto r = dec.Next(f);
        if (r == wire::FrameDecoder::kError) return false;
        if (r == wire::FrameDecoder::kFrame) {
            std::string reason;
            return wire::CheckHello(f, reason);
        }
        // A result of 0 just goes round again to recheck the flag and the deadline; a negative one
        // ends the probe.
        const long n = tls.Read(buf, sizeof buf, std::min(VtMsLeft(end), kVtSliceMs), why);
        if (n < 0) return false;
        if (n > 0) dec.Feed(buf, static_cast<size_t>(n));
    }
    return false;
}

// Sorts reachable servers first, fastest first, and marks the best.
void VtRank(std::vector<tagSpeedTestResult>& results, bool needConnected)
{
    // Unanswered servers keep the default 10000 and so sort last: 40, 10000, 25 becomes 25, 40,
    // 10000. Equal latencies keep the source's order.
    std::stable_sort(results.begin(), results.end(), [](const tagSpeedTestResult& a, const tagSpeedTestResult& b) {
        return a.nLatency < b.nLatency;
    });
    for (tagSpeedTestResult& r : results) {
        const bool usable = r.nLatency < SPEEDTEST_UNREACHABLE && (!needConnected || r.nStatus == 1);
        if (usable) {
            r.bBest = 1;
            break;
        }
    }
}

// Index 0 or 1 of each array belongs to one kind. The lock covers the results and the notification
// target; the settings, threads and flags are used without it, so the calls that touch them belong
// on one thread.
class CVandrelTester final : public IVandrelTester
{
public:
    ~CVandrelTester() override { Uninitialise(); }

    void Initialise() override {}
    void Uninitialise() override
    {
        for (int k = 0; k < 2; ++k) CancelKind(k);
    }
    void RegisterWindow(HWND hWnd, UINT message) override
    {
        std::lock_guard<std::mutex> g(m_lock);
        m_hNotify = hWnd;
        m_nNotifyMsg = message;
    }
    void SetEnvironment(int demo) override { m_nDemo = demo; }
    void SetTestMode(int mode) override { m_nMode = mode; }
    void SetServerListUser(const CString& user) override { m_strUser = user; }
    void SetOption(int option) override { m_nOption = option; }
    void Prepare() override
    {
        // Cancel before locking: a finishing worker needs the same lock to store its results, so
        // joining it with the lock held would deadlock.
        for (int k = 0; k < 2; ++k) CancelKind(k);
        std::lock_guard<std::mutex> g(m_lock);
        m_results[0].clear();
        m_results[1].clear();
    }
    void Test(int mode, int kind, std::vector<tagSpeedTestResult>& results) override
    {
        const int slot = kind == 1 ? 1 : 0;
        if (mode == 0) {
            std::lock_guard<std::mutex> g(m_lock);
            results = m_results[slot];
            return;
        }
        if (mode != 1) return;
        // The old thread must be joined first, because assigning to a joinable std::thread
        // terminates the program.
        CancelKind(slot);
        tagSpeedTestTargets targets;
        {
            // The source runs with this lock held, so it must not install another source itself.
            // With none installed the list is empty, and the test still completes and notifies.
            std::lock_guard<std::mutex> g(g_vtSourceLock);
            if (g_vtSource) targets = g_vtSource(slot, m_nDemo, m_strUser);
        }
        auto stop = std::make_shared<std::atomic<bool>>(false);
        m_stop[slot] = stop;
        const int probes = m_nMode == SPEEDTEST_MODE_QUICK ? 1 : 3;
        const bool protocol = (m_nOption & SPEEDTEST_OPTION_PROTOCOL) != 0;
        // The worker gets copies of the settings, so later setter calls affect only the next test.
        // It also uses this object, which must therefore outlive it.
        m_worker[slot] = std::thread([this, slot, stop, targets, probes, protocol] {
            Run(slot, *stop, targets, probes, protocol);
        });
    }

private:
    void CancelKind(int slot)
    {
        if (m_stop[slot]) m_stop[slot]->store(true);
        if (m_worker[slot].joinable()) m_worker[slot].join();
        m_stop[slot].reset();
    }

    void Run(int slot, const std::atomic<bool>& stop, const tagSpeedTestTargets& targets, int probes, bool protocol)
    {
        // Sized up front and never resized while the threads run, so each can write its own
        // element without a lock.
        std::vector<tagSpeedTestResult> results(targets.servers.size());
        // The servers are measured side by side, each by its own thread, so a
        // dead server costs the time-out once, not once per server.
        std::vector<std::thread> each;
        for (size_t i = 0; i < targets.servers.size(); ++i) {
            each.emplace_back([&, i] {
                const tagSpeedTestServer& s = targets.servers[i];
                tagSpeedTestResult& r = results[i];
                r.strAddress = s.strHost;
                r.nPort = static_cast<uint16_t>(s.nPort);
                unsigned total = 0;
                for (int p = 0; p < probes && !stop.load(); ++p) {
                    ++r.nCountB;
                    const int ms = ProbeServer(s, protocol, targets.trust, targets.nProbeTimeoutMs, &stop);
                    if (ms < 0) continue;
                    ++r.nCountA;
                    total += static_cast<unsigned>(ms);
                }
                if (r.nCountA > 0) {
                    // Only answered probes enter the mean: 30 ms, 50 ms and a time-out give 80 / 2
                    // = 40, with 2 answered of 3 sent. The cap of 9999 keeps a slow answer
                    // distinct from unreachable.
                    r.nLatency = std::min(total / r.nCountA, SPEEDTEST_UNREACHABLE - 1);
                    r.nStatus = 1;
                }
            });
        }
        for (std::thread& t : each) t.join();
        // A test found cancelled here neither replaces the earlier results nor notifies.
        if (stop.load()) return;
        VtRank(results, slot == 1);
        HWND target = nullptr;
        UINT msg = 0;
        {
            std::lock_guard<std::mutex> g(m_lock);
            m_results[slot] = std::move(results);
            target = m_hNotify;
            msg = m_nNotifyMsg;
        }
        PlatformLogF(1, u"speed test of kind %d done: %d servers", slot, static_cast<int>(targets.servers.size()));
        // Results are stored and the lock released by now, so the window can fetch them as soon as
        // it handles the message.
        if (target && msg) ::PostMessage(target, msg, 0, slot);
    }

    std::mutex m_lock;
    HWND m_hNotify = nullptr;
    UINT m_nNotifyMsg = 0;
    std::vector<tagSpeedTestResult> m_results[2];
    std::thread m_worker[2];
    std::shared_ptr<std::atomic<bool>> m_stop[2];
    int m_nDemo = 0;
    int m_nMode = SPEEDTEST_MODE_FULL;
    int m_nOption = SPEEDTEST_OPTION_PROTOCOL;
    CString m_strUser;
};

} // namespace

void SetSpeedTestServerSource(SpeedTestServerSource source)
{
    // A test already started keeps its own copy of the targets; a new source applies from the next
    // start.
    std::lock_guard<std::mutex> g(g_vtSourceLock);
    g_vtSource = std::move(source);
}

int ProbeServer(const tagSpeedTestServer& server, bool protocol, const ravn5tls::TlsTrust& trust, int timeoutMs,
                const std::atomic<bool>* stop)
{
    const auto start = VtClock::now();
    // One deadline covers both stages: with 2000 ms allowed and 300 spent connecting, the greeting
    // has about 1700 left.
    const auto end = start + std::chrono::milliseconds(timeoutMs);
    const int fd = VtConnect(server, end, stop);
    if (fd < 0) return -1;
    const bool answered = !protocol || VtGreet(fd, server, trust, end, stop);
    const int ms = VtMsSince(start);
    ::close(fd);
    // A probe stopped meanwhile counts as unanswered even if the answer arrived.
    return answered && !VtStopped(stop) ? ms : -1;
}

IVandrelTester* GetVandrelInterface() { return new CVandrelTester; }

// The destructor cancels and joins both kinds, so this can block until their threads have ended.
void ReleaseVandrelInterface(IVandrelTester* tester) { delete tester; }
