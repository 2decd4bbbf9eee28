/*
 * Ranks the login's servers by the time a TCP connect takes. RunTest starts one worker that
 * measures the list in turn, sorts it, stores it under the lock and posts the registered message.
 * A generation counter cancels work: Stop and ResetTest raise it, and a worker holding an older
 * number leaves without storing. The GUI thread fetches the stored results with action 0.
 */
#include "login/ServerSpeedTester.h"

#include "core/Log.h"
#include "win/Window.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace {

// Applies to each server's connect, so four silent servers take about 6 seconds; the name lookup
// is not bounded by it.
constexpr int kSstTimeoutMs = 1500;

} // namespace

CServerSpeedTester* GetLoginSpeedTester()
{
    static CServerSpeedTester tester;
    return &tester;
}

CServerSpeedTester::~CServerSpeedTester() { Stop(); }

void CServerSpeedTester::RegisterNotify(HWND hWnd, UINT message)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_hNotify = hWnd;
    m_nNotifyMsg = message;
}

void CServerSpeedTester::Join()
{
    if (m_worker.joinable()) m_worker.join();
}

void CServerSpeedTester::Stop()
{
    // Raised before the join, so the worker quits after the server it is measuring instead of
    // finishing the list.
    ++m_nGeneration;
    Join();
}

void CServerSpeedTester::ResetTest()
{
    // Raised before the lock is taken: a running worker has either stored already, and is cleared
    // here, or sees the new number under the lock and stores nothing.
    ++m_nGeneration;
    std::lock_guard<std::mutex> g(m_lock);
    m_results[0].clear();
    m_results[1].clear();
}

int CServerSpeedTester::MeasureConnect(const CString& host, int port, int timeoutMs)
{
    if (port <= 0 || port > 65535 || !IsValidServerHost(host)) return -1;
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string portText = std::to_string(port);
    if (::getaddrinfo(host.ToUtf8().c_str(), portText.c_str(), &hints, &found) != 0 || !found) return -1;
    int result = -1;
    // The clock starts after the name lookup, so only the connect to the first address found is
    // timed.
    const auto start = std::chrono::steady_clock::now();
    const int fd = ::socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd >= 0) {
        int rc = ::connect(fd, found->ai_addr, found->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) {
            // A socket becomes writable on a refused connect as well, so SO_ERROR tells success
            // from failure. A time-out leaves rc non-zero and the result at -1.
            pollfd p{fd, POLLOUT, 0};
            if (::poll(&p, 1, timeoutMs) == 1) {
                int err = 0;
                socklen_t len = sizeof err;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len);
                rc = err == 0 ? 0 : -1;
            }
        }
        if (rc == 0)
            result = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now() - start)
                                          .count());
        ::close(fd);
    }
    ::freeaddrinfo(found);
    return result;
}

void CServerSpeedTester::RunTest(int action, int kind, std::vector<tagSpeedTestResult>* results)
{
    const int slot = kind == 1 ? 1 : 0;
    if (action == 0) {
        if (!results) return;
        std::lock_guard<std::mutex> g(m_lock);
        *results = m_results[slot];
        return;
    }
    // The lists are read here, on the GUI thread (they depend on the
    // configuration); only the measuring runs on the worker.
    const std::vector<tagLoginServer> servers = slot == 1 ? GetLoginQuoteServers() : GetLoginTradeServers();
    // The old thread must be joined first: assigning to a std::thread that is still joinable ends
    // the program. The generation is read afterwards, because Stop changes it.
    Stop();
    const int generation = m_nGeneration.load();
    m_worker = std::thread([this, servers, slot, generation] {
        std::vector<std::pair<int, tagSpeedTestResult>> measured;
        for (const tagLoginServer& s : servers) {
            if (m_nGeneration.load() != generation) return;
            const int ms = MeasureConnect(s.strHost, s.nPort, kSstTimeoutMs);
            tagSpeedTestResult r;
            r.strAddress = s.strHost;
            r.nPort = static_cast<uint16_t>(s.nPort);
            r.nStatus = ms >= 0 ? 1 : 0;
            // Unreachable servers get a time beyond any real one: 40, -1 and 12 ms sort as 12, 40,
            // unreachable. The stable sort keeps the list's order among equals.
            measured.push_back({ms < 0 ? 1 << 30 : ms, r});
        }
        std::stable_sort(measured.begin(), measured.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        HWND target = nullptr;
        UINT msg = 0;
        {
            std::lock_guard<std::mutex> g(m_lock);
            if (m_nGeneration.load() != generation) return;
            m_results[slot].clear();
            for (auto& m : measured) m_results[slot].push_back(m.second);
            // Copied under the lock so that the message is posted after it is released.
            target = m_hNotify;
            msg = m_nNotifyMsg;
        }
        if (target && msg) ::PostMessage(target, msg, 0, slot);
    });
}
