// What the trading controller asks of the windows of other subsystems (trade
// login progress window, panes, dialogs, the main frame's prompts). The
// window that starts the trade module provides every member (the login
// window, or the trade login progress window); a controller without one
// logs each call as a wiring fault.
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
    virtual void ShowConnectState(int state, int code) = 0;
    virtual CString GetLoginAccount() const = 0;
    virtual CString GetLoginPassword() const = 0;
    virtual void SetLoginAccount(const CString&) = 0;
    virtual void SetLoginPassword(const CString&) = 0;
    virtual void SetLoginShowState(int) = 0;
    virtual bool IsPhoneLogin() const = 0;
    virtual CString GetProgressText() const = 0;
    // Main frame: the re-login prompt after a kick-out (text number).
    virtual void ShowReloginPrompt(UINT textId) = 0;
    // Owned message box for refusals and library errors.
    virtual void ShowMessage(const CString& text) = 0;
    // Login flow: restart the connection state machine (switch to the built-in server list).
    virtual void RestartLoginStateMachine() = 0;
    // Hand-over to the main window once the orders and positions are in.
    virtual void ShowMainWindow() = 0;
    // Trade panes: close the positions pane (kick-out), clear the panes (reset).
    virtual void CloseTradePane() = 0;
    virtual void ClearTradePanes() = 0;
    // A pushed notice (heap text already copied).
    virtual void OnPush(int type, const std::string& text) = 0;
    // Order entry replies (order added or updated, cancelled, position added or
    // updated, the simple response of a request).
    virtual void OnOrderReply(WORD cmd, const RAVN5_DATA_ORDER& order, DWORD seq) = 0;
    virtual void OnPositionReply(WORD cmd, const _st_Data2_Pos& pos, DWORD seq) = 0;
    virtual void OnSimpleResponse(WORD reqCmd, DWORD id, DWORD ret, const std::string& comment, DWORD seq) = 0;
    // The account switch, login side: the account logic, the login window and
    // the remembered user take the new identity (env 0 real, 1 demo) ...
    virtual void OnTradeAccountSwitch(int env, const CString& account, const CString& password) = 0;
    // ... and the login window's connection state machine starts the login.
    virtual void StartSwitchedLogin() = 0;
    // The switched account is in: the main frame's toolbar, pages, charts,
    // mini window and time zone follow the new account's settings.
    virtual void RefreshWindowsAfterAccountSwitch() = 0;
    // The switched account's login information is in: the main frame applies
    // the account's chart-mode layout (its display modes are already set).
    virtual void ApplySwitchedDisplayModes() = 0;
    // Any accepted login information: the main frame re-applies the user's
    // theme once the first repaints are through.
    virtual void ReapplyUserTheme() = 0;
    // The device report POST; returns the request's result code, or -1 to
    // let the controller send it itself (blocking, through libcurl).
    virtual int PostDeviceReport(const std::string& url, const std::string& body) = 0;
};

// The stand-in of a controller started without hooks: each call is logged
// as a wiring fault; it answers with empty texts, asks nothing, and lets the
// controller send the device report itself.
ITradeSideHooks& UnwiredTradeSideHooks();
