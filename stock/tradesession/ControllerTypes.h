// The trading controller's message and timer numbers, the progress states of
// the trade login window, the session states, and the process-wide login
// record the trade side keeps.
#pragma once

#include "win/CString.h"
#include "win/WinTypes.h"

#include <cstdint>
#include <string>

// Controller window messages.
enum : UINT
{
    WM_TRADE_RECONNECT_NOW = 0x58E,
    WM_TRADE_SHOW_ERROR = 0x58F,
    WM_TRADE_SHOW = 0x590,
    WM_TRADE_START_CONNECT = 0x591,
    WM_TRADE_KEEPALIVE = 0x592,
    WM_TRADE_CONNECT0 = 0x594,
    WM_TRADE_DISCONNECT0 = 0x595,
    WM_TRADE_LOGIN0 = 0x596,
    WM_TRADE_KICKOUT = 0x597,
    WM_TRADE_CONNECT1 = 0x5B9,
    WM_TRADE_DISCONNECT1 = 0x5BA,
    WM_TRADE_LOGIN1 = 0x5BB,
    WM_TRADE_COMMAND = 0x5C7,
    WM_TRADE_PUSH = 0x5C8,
    // A command of another process of the same user (wParam the data number).
    WM_TRADE_CONTROL = 0x5C9,
    // A trade tile or button was clicked (lParam a tagTradeButtonRecord of
    // this process, owned by the sender).
    WM_TRADE_BUTTON = 0x46F,
    // From the main frame after a login: the positions pane comes back as
    // the user left it.
    WM_TRADE_RESTORE_PANE = 0x71F,
};

// The id of the controller's trade window.
constexpr UINT kTradeWndId = 1361;

// What a trade tile or button passes with WM_TRADE_BUTTON: the symbol name is
// a narrow string 24 bytes in.
struct tagTradeButtonRecord
{
    BYTE reserved[24] = {};
    char szSymbol[32] = {};
};

// Controller timers.
enum : UINT_PTR
{
    TIMER_QUOTE_CLOCK = 100,
    TIMER_SERVER_TIME = 101,
    TIMER_TRADE_CLOCK = 103,
    TIMER_LOGIN0 = 200,
    TIMER_LOGIN1 = 201,
    TIMER_RECONNECT = 203,
    TIMER_KEEPALIVE0 = 204,
    TIMER_KEEPALIVE1 = 205,
    TIMER_MSG_RECONNECT = 206,
    TIMER_LIVE_SCHEDULE = 300,
    TIMER_MSG_LOGIN_RETRY = 301,
    TIMER_DEVICE_REPORT = 310,
    TIMER_PARENT_CHECK = 401,
    TIMER_AFTER_LOGIN = 501,
};

// Progress states shown by the trade login window.
enum : int
{
    PROGRESS_START = 0,
    PROGRESS_RESET = 1,
    PROGRESS_CONNECTING = 2,
    PROGRESS_CONNECTED = 3,
    PROGRESS_CONNECT_FAILED = 4,
    PROGRESS_LOGGING_IN = 5,
    PROGRESS_LOGGED_IN = 6,
    PROGRESS_LOGIN_FAILED = 7,
    PROGRESS_GAVE_UP = 9,
    PROGRESS_KICKED_OUT = 11,
    PROGRESS_WAIT_RECONNECT = 13,
};

// The state of one session (0 trading gateway, 1 message server).
enum TradeSessionState : int
{
    SESSION_IDLE = 0,
    SESSION_CONNECTING = 1,
    SESSION_CONNECTED = 2, // connected, login sent
    SESSION_LOGGED_IN = 3,
};

// The trade-login identity record. The trade side keeps one process-wide
// instance, reset at initialisation and at every session reset and not
// filled otherwise; the shut-down and the swap-table query read its account.
struct tagTradeLoginInfo
{
    std::string strAccount;
    int64_t nValue = 0;
    std::string strServer = "0.0.0.0";
    std::string strCode; // three letters
    void Reset()
    {
        strAccount.clear();
        nValue = 0;
        strServer = "0.0.0.0";
        strCode.clear();
    }
};
tagTradeLoginInfo& TradeLoginInfoOfContext();
#define g_tradeLoginInfo (TradeLoginInfoOfContext())

// The trade side's server clock in milliseconds (refreshed by timer 103).
int64_t& TradeClockMsOfContext();
#define g_tradeClockMs (TradeClockMsOfContext())

// Set by the login window while it switches accounts itself: a forced logout
// from the server is then ignored.
int& LoginSwitchingAccountOfContext();
#define g_bLoginSwitchingAccount (LoginSwitchingAccountOfContext())
// The web-address language selector (2 simplified, 3 traditional, 1 English).
int& WebLangSelectorOfContext();
#define g_nWebLangSelector (WebLangSelectorOfContext())
// The first network adapter's address for the login record (never logged).
CString GetMacAddress();
