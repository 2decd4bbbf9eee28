// The life cycle of the two sessions (0 trading gateway, 1 message server):
// connect through the host rotation, log in, keep alive, reconnect with a
// countdown, kick-out, reset; and the login's hand-over once the account's
// lists are in. It drives the session library's object, the controller's
// timers and the other subsystems' windows (through the hooks), and runs on
// the GUI thread only.
#pragma once

#include "tradesession/ControllerTypes.h"
#include "tradesession/TradeSideHooks.h"
#include "platform/TradeRecords.h"

#include <functional>
#include <vector>

// The user's setting.ini section that keeps, by account, the device token
// of the client's last login to it.
inline constexpr const char16_t* kDeviceTokenSection = u"DeviceTokens";

class CWnd;
class CControllerTimers;
class CHostRotation;
class CTradeListCache;
class CZqConSession;
class IZqConSessionHandler;

class CSessionStateMachine
{
public:
    CSessionStateMachine(CWnd& wnd, CControllerTimers& timers, CHostRotation& hosts, CTradeListCache& lists,
                         const CString& env);
    ~CSessionStateMachine();

    void SetHooks(ITradeSideHooks* hooks) { m_pHooks = hooks ? hooks : &UnwiredTradeSideHooks(); }
    ITradeSideHooks& Hooks() const { return *m_pHooks; }
    // Tests: the tick count source (default GetTickCount).
    void SetTickSource(std::function<DWORD()> tick) { m_tick = std::move(tick); }

    // ---- the session library's object ----
    // Opens it once (its callbacks go to the handler), resets the login
    // flags and loads the server lists.
    void OpenTradeSession(IZqConSessionHandler* handler);
    // Logs out a logged-in trade session and closes the object.
    void CloseTradeSession();
    CZqConSession* GetSession() const { return m_pSession; }

    // ---- life cycle (the controller's messages) ----
    void OnStartConnect(bool reset);
    void OnConnect(int session, bool failed);
    void OnDisconnect(int session);
    void OnLogin(int session, LPARAM lParam);
    void OnKickOut(int session, int code);
    void OnKeepaliveAnswer(int session);
    void OnReconnectNow();
    // The life-cycle timers (login time-outs, countdowns, keepalives).
    void OnTimer(UINT_PTR id);
    // Back to a clean, logged-out state: the trade windows emptied, both
    // sessions torn down (a logged-in trade session logs out first), the
    // trade data and this login's state cleared. Nothing received before
    // the reset is applied after it (see SetResetCallback).
    void ResetSession();
    void InitTradeState();
    // Clears the trade data and the login's state (the last step of a reset).
    void ResetTradeState();
    // Called by every reset once the sessions are down: the controller starts
    // a new session generation there, so that messages and commands of the
    // old connections still queued are dropped.
    void SetResetCallback(std::function<void()> callback) { m_onReset = std::move(callback); }
    // Called when a login is accepted (the controller's per-login flags).
    void SetLoginCallback(std::function<void()> callback) { m_onLogin = std::move(callback); }
    // Called once per login when the symbol, order and position lists are
    // all in (the hand-over to the main window).
    void SetHandOverCallback(std::function<void()> callback) { m_onHandOver = std::move(callback); }
    void LoadServerLists();
    void DisconnectSession(int session);
    // seconds < 0: the random 5 to 20 seconds.
    void StartReconnectCountdown(int seconds);
    // Connects the message session when it is idle.
    void ConnectMsgSession();

    // ---- the login's hand-over ----
    void OnLoginInfo(const RAVN5_USERLOGININFO& info, BYTE ret);
    // A login or one of its lists refused (a simple response): the reason in
    // the login window, the session reset, a reconnect countdown or button.
    void OnLoginRefused(int code);
    void SetListFailed() { m_bListFailed = 1; }
    bool IsListFailed() const { return m_bListFailed != 0; }
    void LoadAllSymbol(const std::vector<RAVN5_DATA_SYMBOL>& list, bool finished);
    // One received symbol of the group: into the symbol registry and the
    // trade products (a symbol classified as removed leaves both).
    void ApplySymbolRecord(const RAVN5_DATA_SYMBOL& symbol);
    void RemoveSymbol(DWORD symbolId);
    void OnOrdersComplete();
    void OnPositionsComplete();
    void OnDealsComplete() { m_bDealsComplete = 1; }
    void OnAccountListsLoaded();
    // The hand-over to the main window, once per login when the symbol,
    // order and position lists are in; after an account switch it refreshes
    // the windows for the new account instead (the switched callback).
    void ShowMainWindow();
    bool IsMainWindowShown() const { return m_bMainWindowShown; }
    // Set by the account switch; cleared by the hand-over, a refusal or a
    // state reset.
    void SetAccountSwitch(bool on) { m_bAccountSwitch = on; }
    bool IsAccountSwitch() const { return m_bAccountSwitch; }
    // The switch is over, done or failed: forced logouts count again.
    void EndAccountSwitch();
    void SetAccountSwitchedCallback(std::function<void()> callback) { m_onAccountSwitched = std::move(callback); }
    // The switched account's login information: its display modes, its user
    // configuration and hot keys, and the message session anew.
    void ApplySwitchedAccountSettings();

    // ---- state ----
    TradeSessionState GetState(int session) const { return m_nSessionState[session]; }
    // Tests and the module start put a session into a state directly.
    void SetState(int session, TradeSessionState state) { m_nSessionState[session] = state; }
    bool IsAutoReconnect() const { return m_bAutoReconnect != 0; }
    // The login window's state this machine last asked for (0 to 3).
    int GetShowState() const { return m_nShowState; }
    void SetAutoReconnect(bool on) { m_bAutoReconnect = on ? 1 : 0; }
    bool IsKickedOut() const { return m_bKickedOut != 0; }
    int GetKickReason() const { return m_nKickReason; }
    void SetKickedOut(bool kicked, int reason)
    {
        m_bKickedOut = kicked ? 1 : 0;
        m_nKickReason = reason;
    }
    int GetReconnectCountdown() const { return m_nReconnectCountdown; }
    void SetReconnectCountdown(int seconds) { m_nReconnectCountdown = seconds; }
    int GetMsgReconnectCountdown() const { return m_nMsgReconnectCountdown; }
    void SetMsgReconnectCountdown(int seconds) { m_nMsgReconnectCountdown = seconds; }
    DWORD GetLastKeepalive(int session) const { return m_dwLastKeepalive[session]; }
    void SetLastKeepalive(int session, DWORD tick)
    {
        m_dwLastKeepalive[session] = tick;
        m_dwSilenceSince[session] = tick;
    }
    UINT GetReconnectButtonText() const { return m_nReconnectButtonText; }
    bool IsReconnectButtonVisible() const { return m_bReconnectButtonVisible; }
    int GetProgress() const { return m_nProgress; }
    DWORD GetAccountId() const { return m_nAccountId; }
    // The trade environment text ("Real" or "Demo").
    const CString& GetEnv() const { return m_strEnv; }
    void SetEnv(const CString& env) { m_strEnv = env; }
    int GetGroupId() const { return m_nGroupId; }
    void SetGroupId(int group) { m_nGroupId = group; }
    const CString& GetToken() const { return m_strToken; }
    const tagTradeUserInfo& GetLoginUser() const { return m_loginUser; }
    bool IsDealsComplete() const { return m_bDealsComplete != 0; }
    bool AreAllListsRequested() const { return m_bAllListsRequested; }
    // A new login: none of the account's lists asked for or in.
    void ResetAccountLists();

private:
    void Progress(int state, int code = 0);
    void Repaint();
    // Connects the session's current host; false for an empty entry.
    bool ConnectCurrent(int session);
    // Connects the next hosts of the round; false when the round is over.
    bool ConnectNextHost(int session);
    void SendTradeLogin();
    void RoundFailed(int session);
    // Every trade host failed: with a downloaded list the built-in list is
    // loaded and the login window restarts (true); false when that was done.
    bool TryBuiltInList();
    void ResetAndShowLogin();
    void KeepaliveCheck(int session);
    void LoginMsgSession();
    DWORD Tick() const { return m_tick ? m_tick() : 0; }

    CWnd& m_wnd;
    CControllerTimers& m_timers;
    CHostRotation& m_hosts;
    CTradeListCache& m_lists;
    ITradeSideHooks* m_pHooks = &UnwiredTradeSideHooks();
    std::function<DWORD()> m_tick;
    std::function<void()> m_onReset;
    std::function<void()> m_onLogin;
    std::function<void()> m_onHandOver;
    CZqConSession* m_pSession = nullptr;
    CString m_strEnv;

    TradeSessionState m_nSessionState[2] = {SESSION_IDLE, SESSION_IDLE};
    DWORD m_dwLastKeepalive[2] = {0, 0};
    // Silence is counted from the login until the first answer and from each
    // answer after it: a link that goes quiet right after the login is dropped
    // like any other. The flag, not a zero tick, says the watch is on, since
    // a clock may read 0 at the login.
    DWORD m_dwSilenceSince[2] = {0, 0};
    bool m_bSilenceWatched[2] = {false, false};
    int m_bAutoReconnect = 0;
    int m_bKickedOut = 0;
    int m_nKickReason = 0;
    int m_nReconnectCountdown = 0;
    int m_nMsgReconnectCountdown = 0;
    int m_nProgress = -1;
    int m_nProgressCode = 0;
    int m_nShowState = 0;
    UINT m_nReconnectButtonText = 0;
    bool m_bReconnectButtonVisible = false;

    // the login
    DWORD m_nAccountId = 0;
    int m_nGroupId = -1;
    CString m_strToken;
    tagTradeUserInfo m_loginUser;
    int m_bDealsComplete = 0;
    int m_bPositionsComplete = 0;
    int m_bOrdersComplete = 0;
    int m_bListFailed = 0;
    bool m_bAllListsRequested = false;
    bool m_bSymbolsComplete = false;
    bool m_bMainWindowShown = false;
    bool m_bAccountSwitch = false;
    std::function<void()> m_onAccountSwitched;
};
