// The message session of the composed program against the dealer: when its
// connection drops while the trade session stays logged in, the program counts
// down, connects the message server again and logs in there anew, and keeps
// running (the notices pushed at the new login included).
#include "LoggedInProgram.h"

#include "core/Config.h"
#include "support/TestSupport.h"
#include "tradesession/ControllerTypes.h"
#include "tradesession/GoldTraderDlg.h"
#include "web/MessageCentre.h"

#include <string>

using namespace testsupport;

namespace {

int DropConnectionsTo(uint16_t port) { return LoggedInProgram::DropConnectionsTo(port); }

} // namespace

// Runs the countdown's seconds of a controller timer as the test says, until
// the timer stops; true when it stopped.
bool RunCountdown(CGoldTraderDlg* controller, UINT_PTR timer)
{
    for (int tick = 0; tick < 40 && controller->IsTimerActive(timer); ++tick) controller->OnTimer(timer);
    return !controller->IsTimerActive(timer);
}

TEST(MsgSessionReconnect, ADroppedMessageConnectionIsConnectedAndLoggedInAgain)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    CGoldTraderDlg* controller = GetGoldTraderDlg();
    ASSERT_TRUE(controller);
    CSessionStateMachine& session = controller->GetSessionMachine();
    // The web side's login is an outside service: here it has answered, so
    // the message session logs in at its next connect.
    struct WebTokenGuard
    {
        WebTokenGuard() { CConfig::GetInstance()->m_strWebToken = u"web-ready"; }
        ~WebTokenGuard() { CConfig::GetInstance()->m_strWebToken.Empty(); }
    } webReady;
    if (session.GetState(1) != SESSION_LOGGED_IN) {
        // A message connection made before the web side was ready is closed
        // by the server; the program then waits to connect again.
        ASSERT_TRUE(WaitUntil([&] {
            return session.GetState(1) == SESSION_LOGGED_IN || controller->IsTimerActive(TIMER_MSG_RECONNECT);
        }, kEventWaitMs));
        ASSERT_TRUE(RunCountdown(controller, TIMER_MSG_RECONNECT));
        ASSERT_TRUE(WaitUntil([&] { return session.GetState(1) == SESSION_LOGGED_IN; }, kEventWaitMs));
    }

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_GT(DropConnectionsTo(program.dealer.MsgPort()), 0);
        // The program sees the drop and counts down; the trade session is
        // not touched.
        ASSERT_TRUE(WaitUntil([&] { return controller->IsTimerActive(TIMER_MSG_RECONNECT); }, kEventWaitMs));
        EXPECT_EQ(session.GetState(1), SESSION_IDLE);
        EXPECT_EQ(session.GetState(0), SESSION_LOGGED_IN);
        ASSERT_TRUE(RunCountdown(controller, TIMER_MSG_RECONNECT));
        // Connected and logged in again; the dealer's welcome notices of the
        // new login are taken on the way.
        ASSERT_TRUE(WaitUntil([&] { return session.GetState(1) == SESSION_LOGGED_IN; }, kEventWaitMs));
        EXPECT_EQ(session.GetState(0), SESSION_LOGGED_IN);
        EXPECT_TRUE(controller->IsTimerActive(TIMER_KEEPALIVE1));
    }

    // Both connections drop at once: the trade side counts down and logs in
    // again, and the message session follows it.
    ASSERT_GT(DropConnectionsTo(program.dealer.MsgPort()), 0);
    ASSERT_GT(DropConnectionsTo(program.dealer.TradePort()), 0);
    ASSERT_TRUE(WaitUntil([&] { return controller->IsTimerActive(TIMER_RECONNECT); }, kEventWaitMs));
    ASSERT_TRUE(RunCountdown(controller, TIMER_RECONNECT));
    ASSERT_TRUE(WaitUntil([&] {
        RunCountdown(controller, TIMER_MSG_RECONNECT);
        return session.GetState(0) == SESSION_LOGGED_IN && session.GetState(1) == SESSION_LOGGED_IN;
    }, kEventWaitMs));
}

// The message session logs in with the web side's token. A web login that
// gets no answer (the web service out of reach for a moment) is asked again
// until one comes; the session then logs in, instead of waiting for a token
// for the rest of the session, without events or notices.
TEST(MsgSessionReconnect, AWebLoginThatFailedIsAskedAgainAndTheMessageSessionLogsIn)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    CGoldTraderDlg* controller = GetGoldTraderDlg();
    ASSERT_TRUE(controller);
    CSessionStateMachine& session = controller->GetSessionMachine();
    CNoticePageHolder* holder = GetNoticePageHolder();
    CWebPageDlg1* centre = holder ? holder->GetMessageCentre() : nullptr;
    ASSERT_TRUE(centre && centre->GetSafeHwnd());

    // The web service is out of reach (nothing listens on port 1) when the
    // program asks for the token anew.
    CConfig* cfg = CConfig::GetInstance();
    const CString webService = CString(("http://127.0.0.1:" + std::to_string(program.dealer.WebPort())).c_str());
    cfg->m_strWebToken.Empty();
    cfg->m_strMessageServerUrl = u"http://127.0.0.1:1";
    StartNoticeQuery();
    ASSERT_TRUE(WaitUntil([&] { return centre->GetWebLoginRetryMs() > 0; }, kEventWaitMs));
    EXPECT_TRUE(cfg->m_strWebToken.IsEmpty());

    // The dealer's web service within reach: the next try brings the token, and a message
    // connection dropped now logs in with it.
    cfg->m_strMessageServerUrl = webService;
    ASSERT_TRUE(WaitUntil([&] { return !cfg->m_strWebToken.IsEmpty(); }, kEventWaitMs));
    EXPECT_EQ(centre->GetWebLoginRetryMs(), 0);
    if (session.GetState(1) == SESSION_LOGGED_IN) {
        ASSERT_GT(DropConnectionsTo(program.dealer.MsgPort()), 0);
    }
    ASSERT_TRUE(WaitUntil([&] {
        RunCountdown(controller, TIMER_MSG_RECONNECT);
        return session.GetState(1) == SESSION_LOGGED_IN;
    }, kEventWaitMs));
}

// The token is asked again only while a trade session waits for it: once the
// trade session is gone (a refused login, a logout), a pending retry gives up
// instead of asking the web service every minute for the rest of the day.
TEST(MsgSessionReconnect, AWebLoginRetryGivesUpWithoutATradeSession)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    CGoldTraderDlg* controller = GetGoldTraderDlg();
    ASSERT_TRUE(controller);
    CNoticePageHolder* holder = GetNoticePageHolder();
    CWebPageDlg1* centre = holder ? holder->GetMessageCentre() : nullptr;
    ASSERT_TRUE(centre && centre->GetSafeHwnd());

    CConfig* cfg = CConfig::GetInstance();
    cfg->m_strWebToken.Empty();
    cfg->m_strMessageServerUrl = u"http://127.0.0.1:1";
    StartNoticeQuery();
    ASSERT_TRUE(WaitUntil([&] { return centre->GetWebLoginRetryMs() > 0; }, kEventWaitMs));

    controller->SendMessage(WM_TRADE_START_CONNECT, 1, 0);
    ASSERT_EQ(controller->GetSessionMachine().GetState(0), SESSION_IDLE);
    centre->SendMessage(WM_TIMER, TIMER_WEB_LOGIN_RETRY, 0);
    EXPECT_EQ(centre->GetWebLoginRetryMs(), 0);
    EXPECT_TRUE(cfg->m_strWebToken.IsEmpty());
}
