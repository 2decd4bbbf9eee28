// The server speed tester. A tester measures the quote servers (kind 1) or
// the trade servers (kind 0) of the current environment: for each server the
// time to connect and to get the answer to the framed protocol's greeting
// (HELLO over TLS), over several probes. A test runs on worker threads and
// announces its end to the registered window with the registered message,
// the kind tested in lParam; the window then copies the results.
//
// Where the servers of a kind come from is the program's knowledge (its
// configuration and the downloaded lists), so the program registers a source
// that the tester asks on the thread that starts a test.
#pragma once

#include "tls/TlsChannel.h"
#include "win/CString.h"
#include "win/WinTypes.h"

struct HWND__;
using HWND = HWND__*;

#include <atomic>
#include <functional>
#include <vector>

// A latency of this or more means the server could not be reached.
constexpr unsigned SPEEDTEST_UNREACHABLE = 10000;

struct tagSpeedTestResult
{
    CString strAddress;
    uint16_t nPort = 0;
    unsigned nLatency = SPEEDTEST_UNREACHABLE; // ms, mean of the answered probes
    unsigned nCountA = 0; // probes answered
    unsigned nCountB = 0; // probes sent
    int bBest = 0; // the recommended server (at most one per list)
    int nStatus = 0; // 1: the server answered the protocol (connected)
};

struct tagSpeedTestServer
{
    CString strHost;
    int nPort = 0;
};

// The servers of one test, the trust their certificates are checked with and
// the time one probe may take before it counts as unanswered.
struct tagSpeedTestTargets
{
    std::vector<tagSpeedTestServer> servers;
    ravn5tls::TlsTrust trust;
    int nProbeTimeoutMs = 2000;
};

// kind 1 quote servers, 0 trade servers; demo the environment flag; user the
// login name whose downloaded list applies, or empty for the environment's.
using SpeedTestServerSource = std::function<tagSpeedTestTargets(int kind, int demo, const CString& user)>;
void SetSpeedTestServerSource(SpeedTestServerSource source);

// Test modes: a full test probes each server three times, a quick one once.
constexpr int SPEEDTEST_MODE_FULL = 0;
constexpr int SPEEDTEST_MODE_QUICK = 1;
// Options: 1 measures up to the protocol's answer, 0 the connect only.
constexpr int SPEEDTEST_OPTION_PROTOCOL = 1;

class IVandrelTester
{
public:
    virtual ~IVandrelTester() = default;
    virtual void Initialise() = 0;
    // Cancels the tests under way and waits for their threads.
    virtual void Uninitialise() = 0;
    virtual void RegisterWindow(HWND hWnd, UINT message) = 0;
    virtual void SetEnvironment(int demo) = 0;
    virtual void SetTestMode(int mode) = 0;
    virtual void SetServerListUser(const CString& user) = 0;
    virtual void SetOption(int option) = 0;
    // mode 1 starts a test of the kind (a test of that kind under way is
    // cancelled first); mode 0 copies the latest results of the kind,
    // reachable servers first, fastest first.
    virtual void Test(int mode, int kind, std::vector<tagSpeedTestResult>& results) = 0;
    // Cancels the tests under way and forgets earlier results.
    virtual void Prepare() = 0;

    // The main frame's names for the same operations.
    void RegisterNotify(HWND hWnd, UINT message) { RegisterWindow(hWnd, message); }
    void SetUserName(const CString& user) { SetServerListUser(user); }
    void EnableTradeTest(int enable) { SetOption(enable); }
    void ResetTest() { Prepare(); }
    void RunTest(int action, int kind, std::vector<tagSpeedTestResult>* results)
    {
        std::vector<tagSpeedTestResult> ignored;
        Test(action, kind, results ? *results : ignored);
    }
};

// A new tester; release it with ReleaseVandrelInterface.
IVandrelTester* GetVandrelInterface();
void ReleaseVandrelInterface(IVandrelTester* tester);

// One probe of a server: the milliseconds to its answer (connect only, or up
// to the HELLO answer), -1 when it did not answer within timeoutMs. Stops
// early when *stop turns true.
int ProbeServer(const tagSpeedTestServer& server, bool protocol, const ravn5tls::TlsTrust& trust, int timeoutMs,
                const std::atomic<bool>* stop);
