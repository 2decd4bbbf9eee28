/*
 * Passes the trade dialogs' requests to the session that the trading controller holds at the
 * moment of the call. The session is looked up anew each time and never kept, so a replaced
 * session needs no care here. The sending functions report true only when the session's own call
 * returns 1.
 */
#include "tradesession/TradeDialogRequests.h"

#include "core/Log.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeData.h"
#include "platform/ZqConSession.h"

namespace {

// Null stands for both a missing controller and a controller without a session, so callers need
// only one test.
CZqConSession* TradeDialogSession()
{
    CGoldTraderDlg* dlg = GetGoldTraderDlg();
    return dlg ? dlg->GetSession() : nullptr;
}

} // namespace

bool SendPendOrder(const RAVN5_DATA_ORDER& order)
{
    CZqConSession* session = TradeDialogSession();
    return session && session->PendOrder(order) == 1;
}

bool SendUpdateOrder(const RAVN5_DATA_ORDER& order)
{
    CZqConSession* session = TradeDialogSession();
    return session && session->UpdateOrder(order) == 1;
}

bool SendCancelOrder(DWORD orderId, DWORD accountId, DWORD requestNo, DWORD groupId)
{
    CZqConSession* session = TradeDialogSession();
    if (!session) return false;
    RAVN5_DATA_ORDER order;
    order.id = orderId;
    order.AccountID = accountId;
    order.seq = requestNo;
    order.GroupID = groupId;
    return session->CancelOrder(order) == 1;
}

bool SendUpdatePosition(const _st_Data2_Pos& position, DWORD requestNo)
{
    CZqConSession* session = TradeDialogSession();
    if (!session) return false;
    // The caller's record is const, so the user id is set on a copy.
    _st_Data2_Pos p = position;
    p.UserID = CTradeData::GetInstance()->GetUser().uID;
    return session->UpdatePosition(p, requestNo) == 1;
}

void RequestAllIndentList()
{
    CZqConSession* session = TradeDialogSession();
    // Logged before the session test, so the line appears even when nothing can be sent.
    WriteLog(1, u"Request all indent list.");
    if (!session) return;
    const DWORD account = CTradeData::GetInstance()->GetCurrentAccount().AccID;
    // Each list is asked for from offset 0; the dispatcher requests the following pages as the
    // answers come in.
    session->GetOrderList(0, account, 0);
    session->GetPositionList(0, account, 0);
    session->GetDealTodayList(account, 0);
}
