// The session life cycle's timers: login time-outs, the reconnect countdowns,
// the keepalives and the message session's login.
#include "tradesession/SessionStateMachine.h"

#include "core/Config.h"
#include "core/Log.h"
#include "tradesession/ControllerTimers.h"
#include "tradesession/HostRotation.h"
#include "tradesession/TradeData.h"
#include "win/AppFolder.h"
#include "win/Profile.h"
#include "win/Sync.h"
#include "win/Window.h"
#include "platform/ZqConSession.h"

#include <cstdlib>
#include <string>

// Each case acts only in the session state it is meant for. The countdown and login-retry cases
// stop their own timer once done, while the server-time and keepalive cases leave theirs running.
void CSessionStateMachine::OnTimer(UINT_PTR id)
{
    switch (id) {
    case TIMER_SERVER_TIME:
        if (m_pSession) m_pSession->GetServerTime(0);
        break;
    case TIMER_LOGIN0:
        // A tick that finds the session in another state leaves it alone.
        if (m_nSessionState[0] != SESSION_CONNECTED) break;
        DisconnectSession(0);
        // When another host of the round is being tried, the return skips the give-up steps below.
        // Only an exhausted round sets the session idle and, with auto reconnect on, starts a ten
        // second countdown.
        if (ConnectNextHost(0)) return;
        m_timers.Stop(TIMER_LOGIN0);
        WriteLog(4, u" CGoldTraderDlg::OnTimer DestroySocket");
        m_nSessionState[0] = SESSION_IDLE;
        Progress(PROGRESS_GAVE_UP);
        if (m_bAutoReconnect) StartReconnectCountdown(10);
        break;
    case TIMER_RECONNECT:
        if (m_nSessionState[0] != SESSION_IDLE) break;
        // A countdown set to 10 reaches 0 on the tenth tick and connects then.
        if (--m_nReconnectCountdown <= 0) {
            m_timers.Stop(TIMER_RECONNECT);
            OnStartConnect(false);
        }
        Repaint();
        break;
    case TIMER_KEEPALIVE0:
        if (m_pSession) m_pSession->KeepLive(m_loginUser.uID);
        KeepaliveCheck(0);
        break;
    case TIMER_KEEPALIVE1:
        if (m_pSession) m_pSession->Keepalive(1);
        KeepaliveCheck(1);
        break;
    case TIMER_MSG_RECONNECT:
        --m_nMsgReconnectCountdown;
        if (m_nMsgReconnectCountdown <= 0) {
            m_timers.Stop(TIMER_MSG_RECONNECT);
            ConnectMsgSession();
        }
        Repaint();
        break;
    case TIMER_MSG_LOGIN_RETRY:
        // Each tick looks again until the web token is there; then one login is sent and the timer
        // stops.
        if (!CConfig::GetInstance()->m_strWebToken.IsEmpty()) {
            LoginMsgSession();
            m_timers.Stop(TIMER_MSG_LOGIN_RETRY);
        }
        break;
    default: break;
    }
}

// seconds < 0: the random 5 to 20 seconds with button text 12024; else that
// many seconds with text 12021.
void CSessionStateMachine::StartReconnectCountdown(int seconds)
{
    if (seconds < 0) {
        std::srand(static_cast<unsigned>(GetTickCount()));
        // The remainder is 0 to 15, so a random value of 37 gives 5 + 5 = 10 seconds.
        m_nReconnectCountdown = std::rand() % 16 + 5;
        m_nReconnectButtonText = 12024;
    } else {
        m_nReconnectCountdown = seconds;
        m_nReconnectButtonText = 12021;
    }
    // One tick a second, so the counter reads directly as seconds.
    m_timers.Start(TIMER_RECONNECT, 1000);
    m_bReconnectButtonVisible = true;
    Progress(PROGRESS_WAIT_RECONNECT);
    Repaint();
}

void CSessionStateMachine::OnKeepaliveAnswer(int session)
{
    m_dwLastKeepalive[session] = Tick();
    // Moving the start of the silence forward keeps KeepaliveCheck from dropping the link.
    m_dwSilenceSince[session] = m_dwLastKeepalive[session];
    if (session == 1) m_nMsgReconnectCountdown = 30;
}

void CSessionStateMachine::KeepaliveCheck(int session)
{
    if (!m_bSilenceWatched[session]) return;
    // The unsigned difference stays right when the tick count wraps: from 0xFFFFF000 to 0x00001000
    // is 0x2000, or 8192 ms. The limit is three minutes.
    if (static_cast<DWORD>(Tick() - m_dwSilenceSince[session]) >= 180000) {
        WriteLog(4, u"KEEPALIVE timeout DestroySocket");
        // With a window the disconnect is posted, so it is handled after this timer call has
        // returned.
        if (m_wnd.m_hWnd)
            m_wnd.PostMessage(session == 0 ? WM_TRADE_DISCONNECT0 : WM_TRADE_DISCONNECT1, session, 0);
        else
            OnDisconnect(session);
    }
}

void CSessionStateMachine::ConnectMsgSession()
{
    if (m_nSessionState[1] != SESSION_IDLE) return;
    m_hosts.StartRound(1);
    m_nSessionState[1] = SESSION_CONNECTING;
    // An empty host entry takes the same path as a failed connection, with the state already set
    // to connecting.
    if (!ConnectCurrent(1)) OnConnect(1, true);
}

void CSessionStateMachine::LoginMsgSession()
{
    CConfig* cfg = CConfig::GetInstance();
    const int company = static_cast<int>(
        GetPrivateProfileIntW(u"CONFIGVALUE", u"login-companyid", 1, GetAppFolder() + u"config/zqclt.ini"));
    const std::string companyText = std::to_string(company);
    // The message server opens with the token of this trade login, which the
    // dealer checks; the web-login token only tells that the web side is ready.
    m_pSession->LoginMsgSvr(1, 0, m_strToken.ToUtf8().c_str(),
                            CTradeData::GetInstance()->GetSessionString(1).ToUtf8().c_str(), companyText.c_str(),
                            cfg->IsDemo() ? "demo" : "real");
}
