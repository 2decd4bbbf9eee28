// The server speed tester the main frame drives: it measures the trade or the
// quote servers and posts the end of a test to a registered window. Another
// component provides it; without one the frame's test steps do nothing.
#pragma once

#include "win/CString.h"
#include "win/WinTypes.h"

#include <vector>

struct tagSpeedTestResult
{
    CString strAddress;
    uint16_t nPort = 0;
    int nStatus = 0; // 1 reachable
};

class ISpeedTester
{
public:
    virtual ~ISpeedTester() = default;
    virtual void RegisterNotify(HWND hWnd, UINT message) = 0;
    virtual void SetEnvironment(int demo) = 0;
    virtual void SetTestMode(int mode) = 0;
    virtual void SetUserName(const CString& name) = 0;
    virtual void EnableTradeTest(int enable) = 0;
    // action 1 starts a test of kind (0 trade, 1 quote); 0 fills results.
    virtual void RunTest(int action, int kind, std::vector<tagSpeedTestResult>* results) = 0;
    virtual void ResetTest() = 0;
    virtual void Stop() {}
};

void SetSpeedTester(ISpeedTester* tester);
ISpeedTester* GetSpeedTester();
