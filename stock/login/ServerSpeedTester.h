// The server speed tester the main frame drives at login: it measures the
// trade or the quote servers of the login's lists by a TCP connect on a
// worker thread and posts the end of the test to the registered window, with
// the kind tested in lParam. Reachable servers come first, fastest first.
#pragma once

#include "login/LoginServers.h"
#include "win/Window.h"
#include "shell/SpeedTester.h"

#include <atomic>
#include <mutex>
#include <thread>

class CServerSpeedTester : public ISpeedTester
{
public:
    ~CServerSpeedTester() override;
    void RegisterNotify(HWND hWnd, UINT message) override;
    void SetEnvironment(int demo) override { m_nDemo = demo; }
    void SetTestMode(int mode) override { m_nMode = mode; }
    void SetUserName(const CString& name) override { m_strUser = name; }
    void EnableTradeTest(int enable) override { m_bTradeTest = enable; }
    void RunTest(int action, int kind, std::vector<tagSpeedTestResult>* results) override;
    void ResetTest() override;
    void Stop() override;

    // One measurement: the connect time in ms, or -1 when the server cannot
    // be reached within the time-out.
    static int MeasureConnect(const CString& host, int port, int timeoutMs);

private:
    void Join();

    std::mutex m_lock;
    HWND m_hNotify = nullptr;
    UINT m_nNotifyMsg = 0;
    std::vector<tagSpeedTestResult> m_results[2];
    std::thread m_worker;
    std::atomic<int> m_nGeneration{0};
    int m_nDemo = 1;
    int m_nMode = 0;
    int m_bTradeTest = 1;
    CString m_strUser;
};

// The program's tester (installed with the login window).
CServerSpeedTester* GetLoginSpeedTester();
