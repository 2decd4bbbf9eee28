// The session life cycle: open, connect, log in, disconnect, kick-out, reset.
#include "tls/TlsChannel.h"
#include "win/Clock.h"
#include "tradesession/SessionStateMachine.h"
#include "tradesession/SymbolParams.h"

#include "core/Config.h"
#include "core/Log.h"
#include "core/UserUsageHabit.h"
#include "tradesession/ControllerTimers.h"
#include "tradesession/HostRotation.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeListCache.h"
#include "tradesession/TradeWindows.h"
#include "marketdata/InterfaceSymbol.h"
#include "win/AppFolder.h"
#include "win/Sync.h"
#include "win/Window.h"
#include "platform/KDataInterface.h"
#include "platform/ZqConSession.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>

CSessionStateMachine::CSessionStateMachine(CWnd& wnd, CControllerTimers& timers, CHostRotation& hosts,
                                           CTradeListCache& lists, const CString& env)
    : m_wnd(wnd), m_timers(timers), m_hosts(hosts), m_lists(lists), m_strEnv(env)
{
    m_tick = [] { return GetTickCount(); };
}

// Unlike CloseTradeSession, this sends no logout.
CSessionStateMachine::~CSessionStateMachine()
{
    // The library's threads are joined before the handler they call goes.
    if (m_pSession) {
        m_pSession->Close();
        m_pSession = nullptr;
    }
}

void CSessionStateMachine::Progress(int state, int code)
{
    m_nProgress = state;
    m_nProgressCode = code;
    m_pHooks->ShowConnectState(state, code);
}

void CSessionStateMachine::Repaint()
{
    // Without a window handle there is nothing to invalidate yet.
    if (m_wnd.m_hWnd) m_wnd.Invalidate();
}

void CSessionStateMachine::ResetAndShowLogin()
{
    ResetSession();
    m_pHooks->SetLoginShowState(m_nShowState);
}

// ---------------------------------------------------------------------------
// the session object and the trade state

void CSessionStateMachine::OpenTradeSession(IZqConSessionHandler* handler)
{
    // The session object is created once and reused, so a handler passed while one is open is
    // ignored.
    if (!m_pSession) m_pSession = CZqConSession::Open(handler);
    m_pSession->SetTradeData(CTradeData::GetInstance());
    m_nProgress = -1;
    m_bAutoReconnect = 0;
    m_bKickedOut = 0;
    m_nKickReason = 0;
    LoadServerLists();
}

void CSessionStateMachine::CloseTradeSession()
{
    if (m_pSession) {
        // The logout needs the open connection, so it goes before Close, and only when a login
        // succeeded. A second call finds no session and just sets both states to idle.
        if (m_nSessionState[0] == SESSION_LOGGED_IN)
            m_pSession->LogOut2(m_nAccountId, CTradeData::GetInstance()->m_nLoginCompanyId);
        m_pSession->Close();
        m_pSession = nullptr;
    }
    m_nSessionState[0] = m_nSessionState[1] = SESSION_IDLE;
}

void CSessionStateMachine::InitTradeState()
{
    for (int i = 0; i < 2; ++i) {
        m_nSessionState[i] = SESSION_IDLE;
        m_hosts.ResetTries(i);
        m_dwLastKeepalive[i] = 0;
        m_bSilenceWatched[i] = false;
    }
    m_lists.Reset();
    ResetAccountLists();
    // With a negative group id LoadAllSymbol accepts the symbols of every group, until OnLoginInfo
    // sets the real one.
    m_nGroupId = -1;
    g_tradeLoginInfo.Reset();
    ravn5::CGroupSymbolListAckCmd::Shared().Free();
    ravn5::CGroupTradeTimeListAckCmd::Shared().Free();
}

void CSessionStateMachine::LoadServerLists()
{
    // OnStartConnect does nothing unless the trade session is idle, so a restart after loading the
    // lists depends on this.
    m_nSessionState[0] = m_nSessionState[1] = SESSION_IDLE;
    m_hosts.LoadServerLists();
}

// Drops the connection and its timers but leaves m_nSessionState alone. OnConnect relies on that
// to go on to the next host, while callers that give up set the state to idle themselves. The
// session must be 0 or 1, as it indexes the arrays below.
void CSessionStateMachine::DisconnectSession(int session)
{
    if (m_pSession) m_pSession->Disconnect(session);
    if (session == 0) {
        m_timers.Stop(TIMER_LOGIN0);
        m_timers.Stop(TIMER_KEEPALIVE0);
    } else {
        m_timers.Stop(TIMER_LOGIN1);
        m_timers.Stop(TIMER_KEEPALIVE1);
        m_timers.Stop(TIMER_MSG_LOGIN_RETRY);
    }
    m_dwLastKeepalive[session] = 0;
    m_bSilenceWatched[session] = false;
}

// Keeps a strict order: the logout goes out while the connection still stands, and the store is
// emptied only after both sessions are disconnected, so that late data cannot fill it again.
// m_bAutoReconnect is not changed here, so callers can still test it afterwards or set it
// themselves.
void CSessionStateMachine::ResetSession()
{
    m_pHooks->ClearTradePanes();
    TradePanes().ClearPanes();
    // Nothing a dialog holds unsent leaves after the reset.
    TradeDialogs().CloseTradeDialogs();
    // A logged-in trade session logs out before it is dropped; the logout
    // is written by the time LogOut2 returns, so no wait is needed.
    if (m_pSession && m_nSessionState[0] == SESSION_LOGGED_IN) {
        CTradeData* store = CTradeData::GetInstance();
        // This has to be asked before ResetTradeState below empties the account list.
        const DWORD account = store->IsAccountInList(m_nAccountId) ? m_nAccountId : 0;
        m_pSession->LogOut2(account, store->m_nLoginCompanyId);
    }
    DisconnectSession(0);
    DisconnectSession(1);
    m_timers.Stop(TIMER_MSG_RECONNECT);
    m_timers.Stop(TIMER_SERVER_TIME);
    m_timers.Stop(TIMER_TRADE_CLOCK);
    m_timers.Stop(TIMER_QUOTE_CLOCK);
    m_timers.Stop(TIMER_PARENT_CHECK);
    // The library's threads of both sessions are joined now: nothing of the
    // old connections arrives any more, and what is still queued is dropped.
    if (m_onReset) m_onReset();
    ResetTradeState();
    InitTradeState();
    LoadServerLists();
}

// Clears the member and the global flag together. Each reset comes through here as well, so code
// that needs to know about a running switch must test the flag before resetting, as OnLoginRefused
// does.
void CSessionStateMachine::EndAccountSwitch()
{
    m_bAccountSwitch = false;
    g_bLoginSwitchingAccount = 0;
}

void CSessionStateMachine::ResetTradeState()
{
    CTradeData* store = CTradeData::GetInstance();
    store->DiscardQueuedCommands();
    // The account figures go; the account and user ids stay.
    RAVN5_ACCOUNT_INFO& acc = store->CurrentAccount();
    // acc refers to the store's own record, so the ids must be copied out before the blank record
    // overwrites them.
    const RAVN5_ACCOUNT_INFO kept = acc;
    acc = RAVN5_ACCOUNT_INFO();
    acc.AccID = kept.AccID;
    acc.UserID = kept.UserID;
    g_tradeLoginInfo.Reset();
    CInterfaceSymbol::GetInstance()->Clear();
    CSymbolParamMap::Instance().Clear();
    store->ClearLists();
    store->ResetAccount();
    store->SetAccountList({});
    store->SetAccountSessionID(CString());
    // The account's trade preferences, as the windows will read them.
    TradeDialogs().ReloadTradeSetting();
    m_strToken.Empty();
    SetKDataLoginToken(nullptr);
    m_bListFailed = 0;
    EndAccountSwitch();
    ResetAccountLists();
    for (DWORD& t : m_dwLastKeepalive) t = 0;
    for (bool& w : m_bSilenceWatched) w = false;
}

// ---------------------------------------------------------------------------
// connect and the host rotation

bool CSessionStateMachine::ConnectCurrent(int session)
{
    // A false result means only that the host entry was empty, and it leaves the session state as
    // it was. A connect that was started reports its outcome later through OnConnect.
    std::string host;
    uint16_t port = 0;
    const int index = m_hosts.GetHostIndex(session);
    if (!m_hosts.ReadHost(session, index, host, port)) {
        WriteLog(1, u"Connect: host %d of session %d is an empty entry, skipped", index, session);
        return false;
    }
    // Set before Connect is called, because OnConnect ignores a result for a session that is not
    // in this state.
    m_nSessionState[session] = SESSION_CONNECTING;
    WriteLog(1, u"Connect IP:%S Port:%d!", host, static_cast<int>(port));
    const tagProxySetting proxy = m_hosts.ReadProxy();
    // A proxy kind other than 1 or 2 is treated as no proxy.
    const int kind = (proxy.nKind == 1 || proxy.nKind == 2) ? proxy.nKind : PROXY_NONE;
    // The dealer's certificate is checked against the environment's list
    // (never a downloaded one): a CA file or a pinned fingerprint.
    const ravn5tls::TlsTrust trust = ravn5tls::ReadTlsTrust(m_hosts.EnvServerIni());
    // The trust settings have to be in place before the connection starts.
    m_pSession->SetServerTrust(trust.caFile.c_str(), trust.pinSha256.c_str());
    m_pSession->Connect(session, host.c_str(), port, kind, proxy.strHost.c_str(), proxy.nPort, proxy.strUser.c_str(),
                        proxy.strPassword.c_str());
    if (session == 0) Progress(PROGRESS_CONNECTING);
    return true;
}

// Moves through the rotation, skipping empty entries. True means that a connect was started, not
// that it succeeded; false means that the round has no host left.
bool CSessionStateMachine::ConnectNextHost(int session)
{
    while (m_hosts.NextHost(session)) {
        if (ConnectCurrent(session)) return true;
    }
    return false;
}

// Switches once to the backup server list after the trade hosts have failed. True tells the caller
// that the login is being restarted and that it must not report a failure or reset on top of it.
bool CSessionStateMachine::TryBuiltInList()
{
    CConfig* cfg = CConfig::GetInstance();
    cfg->m_nBackupLogin = 1; // all servers failed
    // An m_nBackupList already set ends the attempt, which keeps two failing lists from restarting
    // each other endlessly. m_nBackupLogin stays 1 even when this returns false.
    if (cfg->m_nBackupList || !cfg->m_nServerListFlag || m_hosts.HasServerIniPath()) return false;
    cfg->m_nBackupList = 1;
    LoadServerLists();
    m_pHooks->RestartLoginStateMachine();
    WriteLog(1, u"Login With backini!");
    return true;
}

// With reset set, this only tears down and shows the login again; no connection is started.
// Otherwise it begins a fresh round of the trade hosts.
void CSessionStateMachine::OnStartConnect(bool reset)
{
    if (reset) {
        Progress(PROGRESS_RESET);
        WriteLog(1, u"Reset.");
        ResetSession();
        // Cleared together with the countdown timer, so that no automatic attempt follows a reset
        // that was asked for.
        m_bAutoReconnect = 0;
        m_timers.Stop(TIMER_RECONNECT);
        m_pHooks->SetLoginShowState(m_nShowState);
        return;
    }
    // A second request while a connect or login is running, or after it succeeded, is ignored.
    if (m_nSessionState[0] != SESSION_IDLE) return;
    m_bKickedOut = 0;
    m_nKickReason = 0;
    m_timers.Stop(TIMER_RECONNECT);
    m_timers.Stop(TIMER_MSG_RECONNECT);
    m_bReconnectButtonVisible = false;
    m_nShowState = 1;
    m_pHooks->SetLoginShowState(1);
    Progress(PROGRESS_START);
    m_hosts.StartRound(0);
    // ConnectCurrent sets this too, but returns before doing so for an empty entry. OnConnect
    // would then ignore the failure reported below.
    m_nSessionState[0] = SESSION_CONNECTING;
    // An empty entry is a failed connect: the rotation moves on instead of
    // leaving the session waiting in "connecting" for good.
    if (!ConnectCurrent(0)) OnConnect(0, true);
}

void CSessionStateMachine::SendTradeLogin()
{
    Progress(PROGRESS_CONNECTED);
    m_nSessionState[0] = SESSION_CONNECTED;
    CString account = m_pHooks->GetLoginAccount();
    const CString password = m_pHooks->GetLoginPassword();
    if (m_strEnv.IsEmpty()) m_strEnv = CConfig::GetInstance()->IsDemo() ? u"Demo" : u"Real";
    RAVN5_USERLOGIN login;
    if (m_pHooks->IsPhoneLogin()) {
        account = CString(u"86") + account;
        m_pHooks->SetLoginAccount(account);
        login.LoginType = 3;
        login.Phone = account;
    }
    CTradeData* store = CTradeData::GetInstance();
    store->SetSessionString1(account);
    m_lists.Reset();
    const DWORD company =
        static_cast<DWORD>(std::strtoul(CConfig::GetInstance()->GetCompanyId().ToUtf8().c_str(), nullptr, 10));
    store->m_nLoginCompanyId = company;
    login.Account = account;
    login.Password = password;
    login.Mac = GetMacAddress();
    login.CompanyId = company;
    login.Time = ClockNow();
    // The device token of this client's last login to the account: with it
    // the dealer checks the password at once, even while others guess it.
    login.Device = GetUserSettingString(kDeviceTokenSection, account.GetString(), u"").ToUtf8();
    m_pSession->Login2(login);
    // Limits the wait for the login answer to 15 seconds; OnLogin stops the timer when the answer
    // comes.
    m_timers.Start(TIMER_LOGIN0, 15000);
    Progress(PROGRESS_LOGGING_IN);
    // The cached notice answers belong to the previous login.
    std::error_code ec;
    // The error code overload keeps a file that cannot be removed from throwing. Both files go
    // before the notices are queried again, so an old answer is not taken for a new one.
    std::filesystem::remove(std::filesystem::path((GetAppFolder() + u"config/webmsg.txt").ToUtf8()), ec);
    std::filesystem::remove(std::filesystem::path((GetAppFolder() + u"config/webmsgD.txt").ToUtf8()), ec);
    TradeNotices().QueryLatestNotices();
}

void CSessionStateMachine::OnConnect(int session, bool failed)
{
    // Drops a late result, for example one that arrives after a reset has made the session idle.
    if (m_nSessionState[session] != SESSION_CONNECTING) return;
    WriteLog(3, u"OnConnect socket=%d, nCode=%d", session, failed ? 1 : 0);
    if (!failed) {
        if (session == 0) {
            SendTradeLogin();
        } else {
            m_nSessionState[1] = SESSION_CONNECTED;
            // Without a web token the message login is not sent now but left to the retry timer.
            // The 15 second login limit runs in both cases.
            if (CConfig::GetInstance()->m_strWebToken.IsEmpty())
                m_timers.Start(TIMER_MSG_LOGIN_RETRY, 1000);
            else
                LoginMsgSession();
            m_timers.Start(TIMER_LOGIN1, 15000);
            m_timers.Stop(TIMER_MSG_RECONNECT);
        }
        return;
    }
    WriteLog(1, u"OnConnect Fail! socket=%d", session);
    // The state is still connecting after this, and the next host sets it anew. Only when no host
    // is left does RoundFailed decide what follows.
    DisconnectSession(session);
    if (ConnectNextHost(session)) return;
    RoundFailed(session);
}

// The message session just waits and tries again, without disturbing the trade session. For the
// trade session the backup list comes first, then the automatic reconnect, and only then the login
// page with a failure.
void CSessionStateMachine::RoundFailed(int session)
{
    if (session == 1) {
        m_nSessionState[1] = SESSION_IDLE;
        m_nMsgReconnectCountdown = 30;
        m_hosts.ResetTries(1);
        m_timers.Start(TIMER_MSG_RECONNECT, 1000);
        return;
    }
    if (TryBuiltInList()) return;
    m_nSessionState[0] = SESSION_IDLE;
    // When the backup list has failed too, the trade state is reset even if an automatic reconnect
    // follows. With the normal list the reconnect below starts without a reset.
    if (CConfig::GetInstance()->m_nBackupList) {
        ResetAndShowLogin();
        if (m_bAutoReconnect) StartReconnectCountdown(-1);
        return;
    }
    if (m_bAutoReconnect) {
        StartReconnectCountdown(-1);
        return;
    }
    ResetAndShowLogin();
    Progress(PROGRESS_CONNECT_FAILED, 1);
}

// Handles a lost connection. Before the first login m_bAutoReconnect is normally 0, so a drop
// moves on to the next host; OnLoginInfo sets it to 1, so a later drop resets everything and
// starts the countdown instead.
void CSessionStateMachine::OnDisconnect(int session)
{
    // A session already torn down (reset, kick-out) has nothing left to drop;
    // a late event of its old connection must not start a new round.
    if (m_nSessionState[session] == SESSION_IDLE) return;
    if (session == 1) {
        DisconnectSession(1);
        m_nSessionState[1] = SESSION_IDLE;
        m_nMsgReconnectCountdown = 30;
        m_hosts.ResetTries(1);
        m_timers.Stop(TIMER_MSG_RECONNECT);
        // The message session is reconnected only while the trade session is logged in; otherwise
        // it stays idle.
        if (m_nSessionState[0] == SESSION_LOGGED_IN) m_timers.Start(TIMER_MSG_RECONNECT, 1000);
        return;
    }
    WriteLog(1, u"CGoldTraderDlg::OnDisconnect!");
    ravn5::CGroupSymbolListAckCmd::Shared().Free();
    ravn5::CGroupTradeTimeListAckCmd::Shared().Free();
    if (m_bAutoReconnect) {
        WriteLog(1, u"Reset.");
        ResetAndShowLogin();
        StartReconnectCountdown(-1);
        return;
    }
    DisconnectSession(0);
    if (ConnectNextHost(0)) return;
    if (TryBuiltInList()) return;
    // The reset comes before the progress report, so the failure is the last state shown.
    ResetAndShowLogin();
    Progress(PROGRESS_CONNECT_FAILED, 1);
}

// For session 0 lParam is a heap record that this method takes over; for session 1 it is the
// result code itself.
void CSessionStateMachine::OnLogin(int session, LPARAM lParam)
{
    int result = 0;
    DWORD id = 0;
    if (session == 0) {
        // Takes ownership first, so that the record is freed on each return below, also when the
        // answer comes too late to count.
        std::unique_ptr<RAVN5_USERLOGININFO> info(reinterpret_cast<RAVN5_USERLOGININFO*>(lParam));
        if (!info) return;
        result = info->ret;
        id = info->id;
        CTradeData* store = CTradeData::GetInstance();
        if (info->ret == 0) {
            store->SetUser(info->User);
            store->SetCurrentAccount(info->Account);
            m_loginUser = info->User;
        }
    } else {
        result = static_cast<int>(lParam);
    }
    // Only a session waiting for its login accepts an answer, so a repeated one or one after a
    // reset changes neither state nor timers.
    if (m_nSessionState[session] != SESSION_CONNECTED) return;
    m_timers.Stop(session == 0 ? TIMER_LOGIN0 : TIMER_LOGIN1);
    if (result == 0) {
        m_nSessionState[session] = SESSION_LOGGED_IN;
        // Silence is measured from the login on, since no keepalive has arrived yet.
        m_dwSilenceSince[session] = Tick();
        m_bSilenceWatched[session] = true;
        m_timers.Start(session == 0 ? TIMER_KEEPALIVE0 : TIMER_KEEPALIVE1, 10000);
        if (session == 0) {
            Progress(PROGRESS_LOGGED_IN);
            WriteLog(2, u"OnLogin id(%u) ret(%d) len(%d)", id, result, 1177);
            // Emptied before InitLoginInfo, so that entries of an earlier login do not mix with
            // what comes in for this one.
            CTradeData::GetInstance()->ClearLists();
            m_pSession->InitLoginInfo();
        } else {
            m_timers.Stop(TIMER_MSG_LOGIN_RETRY);
        }
        return;
    }
    if (session == 0) {
        Progress(PROGRESS_LOGIN_FAILED, result);
        WriteLog(1, u"Reset.");
        ResetAndShowLogin();
        // ResetSession leaves this flag alone, so it still tells whether to retry by countdown or
        // to wait for the user.
        if (m_bAutoReconnect) {
            StartReconnectCountdown(10);
        } else {
            m_nReconnectButtonText = 12027;
            Repaint();
        }
        return;
    }
    // A refused message login does not touch the trade session. The idle state is set by hand
    // because DisconnectSession does not do it.
    DisconnectSession(1);
    m_nSessionState[1] = SESSION_IDLE;
    m_hosts.ResetTries(1);
    m_nMsgReconnectCountdown = 30;
    if (m_nSessionState[0] == SESSION_LOGGED_IN) m_timers.Start(TIMER_MSG_RECONNECT, 1000);
}

// A kick-out of either session ends both, since the reset covers the two. Session 1 differs only
// in that no progress state is shown for it.
void CSessionStateMachine::OnKickOut(int session, int code)
{
    // The token stays out of the log.
    WriteLog(1, u"Notify KickOut .code=%d", code);
    if (session != 1) Progress(PROGRESS_KICKED_OUT);
    WriteLog(1, u"Reset.");
    ResetSession();
    // The flags are set after the reset. With reconnecting off and its timer stopped below, the
    // next login waits for the user.
    m_bAutoReconnect = 0;
    m_bKickedOut = 1;
    m_nKickReason = code != 0 ? 2 : 0;
    m_pHooks->SetLoginShowState(m_nShowState);
    m_nReconnectButtonText = 12027;
    m_bReconnectButtonVisible = true;
    m_timers.Stop(TIMER_RECONNECT);
    // Codes 1 and 2 share a text, 3 has its own, and all others, also 0, get the general one.
    const UINT text = (code == 1 || code == 2) ? 26012 : code == 3 ? 62576 : 60027;
    m_pHooks->ShowReloginPrompt(text);
}

// Starts a new round at once. If the trade session is not idle, OnStartConnect returns without
// effect and only the button disappears.
void CSessionStateMachine::OnReconnectNow()
{
    m_bReconnectButtonVisible = false;
    OnStartConnect(false);
    Repaint();
}
