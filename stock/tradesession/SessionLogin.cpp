// The login's hand-over: the login information, the symbol list and the
// account's lists it leads to, and the main window once they are in.
#include "tradesession/SessionStateMachine.h"

#include "tradesession/ControllerTimers.h"
#include "tradesession/TradeData.h"
#include "platform/ZqConSession.h"

void CSessionStateMachine::ResetAccountLists()
{
    m_bDealsComplete = m_bPositionsComplete = m_bOrdersComplete = 0;
    m_bAllListsRequested = false;
}

void CSessionStateMachine::OnLoginInfo(const RAVN5_USERLOGININFO& info, BYTE ret)
{
    if (ret != 0) return;
    CTradeData* store = CTradeData::GetInstance();
    m_nAccountId = info.Account.AccID;
    m_nGroupId = static_cast<int>(info.Account.GroupID);
    m_strToken = CString(info.token);
    m_loginUser = info.User;
    store->SetUser(info.User);
    store->SetCurrentAccount(info.Account);
    m_bAutoReconnect = 1;
    m_timers.Start(TIMER_AFTER_LOGIN, 3000);
}

// Takes the symbol list into the store; once the list is complete the
// account's orders, positions and today's deals are requested, once per login.
void CSessionStateMachine::LoadAllSymbol(const std::vector<RAVN5_DATA_SYMBOL>& list, bool finished)
{
    CTradeData* store = CTradeData::GetInstance();
    for (const RAVN5_DATA_SYMBOL& s : list)
        if (s.Groupid == static_cast<DWORD>(m_nGroupId) || m_nGroupId < 0) store->AddProductFromSymbol(s);
    if (!finished || m_bAllListsRequested || !m_pSession) return;
    // Also for an empty list: the login must go on to the account's lists.
    m_bAllListsRequested = true;
    m_pSession->GetOrderList(0, m_nAccountId, 0);
    m_pSession->GetPositionList(0, m_nAccountId, 0);
    m_pSession->GetDealTodayList(m_nAccountId, 0);
}

void CSessionStateMachine::OnOrdersComplete()
{
    m_bOrdersComplete = 1;
    if (m_bPositionsComplete) OnAccountListsLoaded();
}

void CSessionStateMachine::OnPositionsComplete()
{
    m_bPositionsComplete = 1;
    if (m_bOrdersComplete) OnAccountListsLoaded();
}

// The orders and positions are in: the hand-over to the main window, and the
// server clocks start (server time every 30 s, trade clock every 500 ms).
void CSessionStateMachine::OnAccountListsLoaded()
{
    m_timers.Start(TIMER_SERVER_TIME, 30000);
    m_timers.Start(TIMER_TRADE_CLOCK, 500);
    m_pHooks->ShowMainWindow();
    // The hand-over connects the message session the first time.
    ConnectMsgSession();
}
