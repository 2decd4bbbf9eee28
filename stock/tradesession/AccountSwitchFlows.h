// The real and demo account switching as the controller and the main frame
// reach it: the top bar's switch commands, the registration command, and
// the account centre's answers that arrive at the controller's window. The
// login library, which holds the account logic, installs the one
// implementation at start-up; until then the commands do nothing.
#pragma once

#include "win/WinTypes.h"

class IAccountSwitchFlows
{
public:
    virtual ~IAccountSwitchFlows() = default;
    virtual void SwitchDemoToReal() = 0;
    virtual void SwitchRealToDemo() = 0;
    virtual void RegisterRealAccount() = 0;
    // An answer message of the account logic (0x7F0, 0x7F1, 0x7F2, 0x2217,
    // 0x2215, 0x2216, 0x2218, 0x14CD, 0x14CE); lParam is its record, which
    // the receiver owns. False when the message is not one of them.
    virtual bool OnAccountAnswer(UINT message, WPARAM wParam, LPARAM lParam) = 0;
};

// The installed flows (null when none); not owned.
IAccountSwitchFlows* GetAccountSwitchFlows();
void SetAccountSwitchFlows(IAccountSwitchFlows* flows);
