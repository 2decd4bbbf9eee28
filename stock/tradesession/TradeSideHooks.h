// What the trading controller asks of the windows of other subsystems (trade
// login progress window, panes, dialogs, the main frame's prompts). They
// install a hook set; without one those steps do nothing.
#pragma once

#include "platform/TradeRecords.h"
#include "win/CString.h"
#include "win/WinTypes.h"

#include <string>

class ITradeSideHooks
{
public:
    virtual ~ITradeSideHooks() = default;
    // Trade login progress window.
    virtual void ShowConnectState(int state, int code) {}
    virtual CString GetLoginAccount() const { return CString(); }
    virtual CString GetLoginPassword() const { return CString(); }
    virtual void SetLoginAccount(const CString&) {}
    virtual void SetLoginPassword(const CString&) {}
    virtual void SetLoginShowState(int) {}
    virtual bool IsPhoneLogin() const { return false; }
    virtual CString GetProgressText() const { return CString(); }
    // Main frame: the re-login prompt after a kick-out (text number).
    virtual void ShowReloginPrompt(UINT textId) {}
    // Owned message box for refusals and library errors.
    virtual void ShowMessage(const CString& text) {}
    // Login flow: restart the connection state machine (switch to the built-in server list).
    virtual void RestartLoginStateMachine() {}
    // Hand-over to the main window once the orders and positions are in.
    virtual void ShowMainWindow() {}
    // Trade panes: close the positions pane (kick-out), clear the panes (reset).
    virtual void CloseTradePane() {}
    virtual void ClearTradePanes() {}
    // A pushed notice (heap text already copied).
    virtual void OnPush(int type, const std::string& text) {}
    // Order entry replies (order added or updated, cancelled, position added or
    // updated, the simple response of a request).
    virtual void OnOrderReply(WORD cmd, const RAVN5_DATA_ORDER& order, DWORD seq) {}
    virtual void OnPositionReply(WORD cmd, const _st_Data2_Pos& pos, DWORD seq) {}
    virtual void OnSimpleResponse(WORD reqCmd, DWORD id, DWORD ret, const std::string& comment, DWORD seq) {}
    // The account switch, login side: the account logic, the login window and
    // the remembered user take the new identity (env 0 real, 1 demo) ...
    virtual void OnTradeAccountSwitch(int env, const CString& account, const CString& password) {}
    // ... and the login window's connection state machine starts the login.
    virtual void StartSwitchedLogin() {}
    // The switched account is in: the main frame's toolbar, pages, charts,
    // mini window and time zone follow the new account's settings.
    virtual void RefreshWindowsAfterAccountSwitch() {}
    // The switched account's login information is in: the main frame applies
    // the account's chart-mode layout (its display modes are already set).
    virtual void ApplySwitchedDisplayModes() {}
    // Any accepted login information: the main frame re-applies the user's
    // theme once the first repaints are through.
    virtual void ReapplyUserTheme() {}
    // The device report POST; returns the request's result code, or -1 to
    // let the controller send it itself (blocking, through libcurl).
    virtual int PostDeviceReport(const std::string& url, const std::string& body) { return -1; }
};
