// The trade side's state in the application context: the controller and
// its login progress window, the login record, the trade clock, the
// switching and mini-mode flags and the request counter. A new program (or
// test case) starts with none of them; the context's end shuts a controller
// still running down as ShutdownTradeModule does.
#pragma once

#include "tradesession/ControllerTypes.h"

#include <memory>

class CGoldTraderDlg;
class CLoginDlg;
class CLoginDlgHooks;

struct tagTradeSideState
{
    tagTradeSideState();
    ~tagTradeSideState();
    tagTradeSideState(const tagTradeSideState&) = delete;
    tagTradeSideState& operator=(const tagTradeSideState&) = delete;

    CGoldTraderDlg* pController = nullptr;
    std::unique_ptr<CLoginDlg> pLoginDlg;
    std::unique_ptr<CLoginDlgHooks> pLoginHooks;
    tagTradeLoginInfo tradeLoginInfo;
    int64_t nTradeClockMs = 0;
    int nWebLangSelector = 2;
    int bLoginSwitchingAccount = 0;
    int nMiniModeFlag = 0;
    int nProductGroupMode = 0;
    bool bGroupReceived = false;
    DWORD nRequestCounter = 256;
    // A test's own proxy password file in place of the user data's.
    CString strProxyPasswordIni;
};

tagTradeSideState& TradeSideState();
