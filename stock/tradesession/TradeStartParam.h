// The small process-wide record that the login flow fills when it starts the
// trade module and that the trade side reads afterwards.
#pragma once

#include "win/CString.h"
#include "win/Window.h"

struct tagTradeStartParam
{
    HWND hNotifyWnd = nullptr; // receives the trade module's progress messages
    UINT nNotifyMsg = 0; // 1131 once the trade module is started
    CString strProgramFolder;
    DWORD nOrderDelay = 0; // seconds the order dialogs wait before sending
    CString strLoginAccount;
    CString strEnv; // "Real" or "Demo": the trade environment of the login
    int nSoundSwitch = 1; // 1 plays the trade sounds
    int nCurrentSound = -1; // 0 is "deal_build.wav", -1 none
    BYTE bCompanyKind = 0; // the company kind byte of the company reply

    CString GetProgramFolder() const { return strProgramFolder; }
};

constexpr UINT kTradeProgressMessage = 1131;

// Get-or-create (GUI thread).
tagTradeStartParam* GetTradeStartParam();

// Texts reported to the notify window travel as tokens, never as pointers:
// the receiver reads only a text that was kept here, once. Keep returns the
// token (never 0); Take hands the text out and forgets it, false for a token
// that is unknown or already taken.
LPARAM KeepTradeReportText(const CString& text);
bool TakeTradeReportText(LPARAM token, CString& text);
// Posts a report text to the notify window (wParam as given); false, and
// nothing kept, when there is no window to take it.
bool PostTradeReportText(WPARAM wParam, const CString& text);

// Whether an order submitted at submitTime100ns (100-ns system time units)
// may be sent at now100ns under the order delay.
bool IsOrderDelayElapsed(int64_t submitTime100ns, int64_t now100ns);
