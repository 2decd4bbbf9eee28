// The dispatcher's loop and table, and the handlers of the session, login,
// account, symbol and group commands.
#include "tradesession/TradeDispatcher.h"

#include "core/Log.h"
#include "tradesession/ControllerTimers.h"
#include "tradesession/HostRotation.h"
#include "tradesession/ProductGroup.h"
#include "tradesession/SessionStateMachine.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeListCache.h"
#include "tradesession/TradeStartParam.h"
#include "tradesession/TradeWindows.h"
#include "platform/ClientStore.h"
#include "platform/TradeProtocol.h"
#include "platform/ZqConSession.h"

#include <memory>
#include <vector>

using namespace tradeproto;
using namespace ravn5;

// Several ids may share one handler, which then tells them apart by GetCmdId(). Handlers cast the
// command to a concrete class without a check, so a row must pair an id with a handler whose cast
// fits the command object queued under that id. Ids must be unique: the search stops at the first
// match, and a second row for the same id would not run.
const CTradeDispatcher::tagEntry CTradeDispatcher::kHandlers[] = {
    {kCmdKeepalive, &CTradeDispatcher::OnKeepalive},
    {kCmdSettlement, &CTradeDispatcher::OnSettlement},
    {kCmdServerTime, &CTradeDispatcher::OnServerTime},
    {kCmdSymbolAdd, &CTradeDispatcher::OnSymbol},
    {kCmdSymbolUpdate, &CTradeDispatcher::OnSymbol},
    {kCmdSymbolDelete, &CTradeDispatcher::OnSymbolDelete},
    {kCmdGroupAdd, &CTradeDispatcher::OnGroup},
    {kCmdGroupUpdate, &CTradeDispatcher::OnGroup},
    {kCmdGroupGet, &CTradeDispatcher::OnGroup},
    {kCmdGroupSymbolList, &CTradeDispatcher::OnGroupSymbolList},
    {kCmdGroupTradeTimeList, &CTradeDispatcher::OnGroupTradeTimeList},
    {kCmdGroupListVersion, &CTradeDispatcher::OnGroupListVersion},
    {kCmdMarginLevelAdd, &CTradeDispatcher::OnMarginLevelAdd},
    {kCmdMarginLevelUpdate, &CTradeDispatcher::OnMarginLevelUpdate},
    {kCmdMarginLevelDelete, &CTradeDispatcher::OnMarginLevelDelete},
    {kCmdMarginLevelList, &CTradeDispatcher::OnMarginLevelList},
    {kCmdMarginBatchUpdate, &CTradeDispatcher::OnMarginBatchUpdate},
    {kCmdUserLogout, &CTradeDispatcher::OnUserLogout},
    {kCmdUserLogout2, &CTradeDispatcher::OnUserLogout},
    {kCmdUserLoginInfo, &CTradeDispatcher::OnUserLoginInfo},
    {kCmdUserAccountList, &CTradeDispatcher::OnUserAccountList},
    {kCmdForceLogout, &CTradeDispatcher::OnForceLogout},
    {kCmdAccountUpdate, &CTradeDispatcher::OnAccount},
    {kCmdAccountGet, &CTradeDispatcher::OnAccount},
    {kCmdOrderAdd, &CTradeDispatcher::OnOrder},
    {kCmdOrderUpdate, &CTradeDispatcher::OnOrder},
    {kCmdOrderDelete, &CTradeDispatcher::OnOrderDelete},
    {kCmdOrderList, &CTradeDispatcher::OnOrderList},
    {kCmdOrderCancel, &CTradeDispatcher::OnOrderCancel},
    {kCmdDealAdd, &CTradeDispatcher::OnDeal},
    {kCmdDealUpdate, &CTradeDispatcher::OnDeal},
    {kCmdDealTodayList, &CTradeDispatcher::OnDealTodayList},
    {kCmdPositionAdd, &CTradeDispatcher::OnPositionAdd},
    {kCmdPositionUpdate, &CTradeDispatcher::OnPositionUpdate},
    {kCmdPositionList, &CTradeDispatcher::OnPositionList},
    {kCmdPositionHistoryList, &CTradeDispatcher::OnPositionList},
    {kCmdHolidayAdd, &CTradeDispatcher::OnHoliday},
    {kCmdHolidayUpdate, &CTradeDispatcher::OnHoliday},
    {kCmdHolidayGet, &CTradeDispatcher::OnHoliday},
    {kCmdHolidayList, &CTradeDispatcher::OnHolidayList},
    {kCmdTradeTimeAdd, &CTradeDispatcher::OnTradeTime},
    {kCmdTradeTimeUpdate, &CTradeDispatcher::OnTradeTime},
    {kCmdTradeTimeGet, &CTradeDispatcher::OnTradeTime},
    {kCmdTradeTimeDelete, &CTradeDispatcher::OnTradeTimeDelete},
    {kCmdTradeTimeList, &CTradeDispatcher::OnTradeTimeList},
    {kCmdCompanyGet, &CTradeDispatcher::OnCompanyGet},
    {kCmdSimpleResponse, &CTradeDispatcher::OnSimpleResponse},
};

// A linear search in table order; null means the id has no row, which Dispatch turns into false.
const CTradeDispatcher::tagEntry* CTradeDispatcher::FindHandler(WORD cmd)
{
    for (const tagEntry& e : kHandlers)
        if (e.wCmd == cmd) return &e;
    return nullptr;
}

// The hooks belong to the session and are fetched from it at each use, so the dispatcher keeps no
// pointer of its own to go stale.
ITradeSideHooks& CTradeDispatcher::Hooks() const { return m_session.Hooks(); }

// Runs until the store's queue is empty, so a command queued while a handler runs is still handled
// in the same call. The loop owns each command and destroys it at the end of its turn: the records
// the handlers refer to live inside the command, and whatever must outlast the handler has to be
// copied.
void CTradeDispatcher::DispatchQueued()
{
    for (;;) {
        std::unique_ptr<CCmdBase> cmd = CTradeData::GetInstance()->PopCommand();
        if (!cmd) break;
        // Counted before the table is searched, so commands with an unknown id are included.
        ++m_nCommandsHandled;
        Dispatch(*cmd);
    }
}

bool CTradeDispatcher::Dispatch(CCmdBase& cmd)
{
    const tagEntry* e = FindHandler(cmd.GetCmdId());
    if (!e) return false;
    (this->*e->handler)(cmd);
    return true;
}

// ---------------------------------------------------------------------------
// session, login and account

void CTradeDispatcher::OnKeepalive(CCmdBase&) { m_session.OnKeepaliveAnswer(0); }

void CTradeDispatcher::OnSettlement(CCmdBase& cmd)
{
    auto& c = static_cast<CValueAckCmd&>(cmd);
    WriteLog(3, u"CMD_SERVER_NOTIFY_SETTLEMENT id(0x%x),weekend=%d,time=%lld.", cmd.GetCmdId(), c.GetValue1(),
             c.GetTime());
    // A new trading day: only the day's lists start afresh; positions,
    // pending orders and the session's events go on.
    TradePanes().ClearTodayLists();
}

void CTradeDispatcher::OnServerTime(CCmdBase& cmd)
{
    auto& c = static_cast<CValueAckCmd&>(cmd);
    CTradeData* store = CTradeData::GetInstance();
    WriteLog(3, u"CMD_SERVER_GET_TIME(0x%x) , time = %lld . ", cmd.GetCmdId(), c.GetTime());
    store->m_nLastServerTime = c.GetTime();
    // Zero means not yet set: the first non-zero server time stays, while the last one is
    // overwritten by each answer.
    if (!store->m_nFirstServerTime) store->m_nFirstServerTime = c.GetTime();
    store->SetSessionTime(c.GetTime());
}

// Both logout answers are only logged; the session's state is not touched here.
void CTradeDispatcher::OnUserLogout(CCmdBase& cmd)
{
    auto& c = static_cast<CValueAckCmd&>(cmd);
    WriteLog(1,
             cmd.GetCmdId() == kCmdUserLogout ? u"CMD_USER_LOGOUT , ret = %u, comment = %S."
                                              : u"CMD_USER_LOGOUT2 , ret = %u, comment = %S.",
             c.GetValue1(), c.GetComment());
}

void CTradeDispatcher::OnUserLoginInfo(CCmdBase& cmd)
{
    // What an earlier login left behind goes first: the list cache's state and the two shared page
    // buffers. The list handlers compare the bytes received in those buffers with the announced
    // total, so old bytes would spoil that check. This runs before the session hears of the login,
    // and also when the login failed.
    m_lists.Reset();
    CGroupSymbolListAckCmd::Shared().Free();
    CGroupTradeTimeListAckCmd::Shared().Free();
    CClientStore::GetInstance()->InitTradeInfo(m_hosts.EnvServerIni());
    const RAVN5_USERLOGININFO& info = static_cast<CUserLoginInfoAckCmd&>(cmd).GetInfo();
    m_session.OnLoginInfo(info, info.ret);
    // The token is never written to the log.
    WriteLog(1, u"CMD_USER_LOGIN_INFO , ret = %u,id=%d, AccID = %u, GroupID = %u,comment=%S.", info.ret, info.id,
             info.Account.AccID, info.Account.GroupID, info.comment);
    // Only a login with ret 0 starts the device report timer.
    if (info.ret == 0) m_timers.Start(TIMER_DEVICE_REPORT, 10);
}

void CTradeDispatcher::OnUserAccountList(CCmdBase& cmd)
{
    auto& c = static_cast<CUserAccountListAckCmd&>(cmd);
    for (const auto& a : c.GetList())
        WriteLog(3,
                 u"CMD_USER_ACCOUNT_LIST(0x%x) , AccID = %u, UserID = %u , GroupID = %d,Status = %d ,"
                 u"Balance = %.5f ,Credit = %.2f,Margin = %.2f,Equity = %.5f.",
                 cmd.GetCmdId(), a.AccID, a.UserID, a.GroupID, a.Status, a.Balance, a.Credit, a.Margin, a.Equity);
    CTradeData::GetInstance()->SetAccountList(c.GetList());
}

void CTradeDispatcher::OnForceLogout(CCmdBase& cmd)
{
    auto& c = static_cast<CValueAckCmd&>(cmd);
    WriteLog(1, u"CMD_USER_FORCE_LOGOUT, UserID = %u, Reason = %u ", c.GetValue1(), c.GetValue2());
    // During an account switch a forced logout is only logged: the session is not kicked out and
    // the trade pane stays open.
    if (g_bLoginSwitchingAccount) return;
    // The server's own reason is passed on here, whereas OnAccount gives the fixed reason 2 for a
    // disabled account.
    m_session.OnKickOut(0, static_cast<int>(c.GetValue2()));
    Hooks().CloseTradePane();
}

void CTradeDispatcher::OnAccount(CCmdBase& cmd)
{
    const WORD id = cmd.GetCmdId();
    const RAVN5_ACCOUNT_INFO& a = static_cast<CAccountAckCmd&>(cmd).GetInfo();
    CTradeData* store = CTradeData::GetInstance();
    WriteLog(3,
             u"CMD_ACCOUNT(0x%x) , Enable = %u, AccID = %u, UserID = %u , GroupID = %d,Status = %d ,"
             u"Balance = %.5f ,Credit = %.2f,Margin = %.2f,Equity = %.5f.",
             id, a.Enable, a.AccID, a.UserID, a.GroupID, a.Status, a.Balance, a.Credit, a.Margin, a.Equity);
    // The account list takes every record. When UpdateCurrentAccount returns false the handler
    // ends, so such a record neither notifies the observers nor kicks the session out.
    store->UpdateAccountInList(a);
    if (!store->UpdateCurrentAccount(a)) return;
    store->NotifyObservers(0, TC_ACCOUNT_GROUP, 0);
    // Only the answer to an account query can end the session. An account update with Enable 0 is
    // stored and announced, but the session goes on.
    if (id == kCmdAccountGet && a.Enable == 0) {
        m_session.OnKickOut(0, 2);
        Hooks().CloseTradePane();
    }
}

void CTradeDispatcher::OnCompanyGet(CCmdBase& cmd)
{
    auto& c = static_cast<CValueAckCmd&>(cmd);
    WriteLog(3, u"CMD_COMPANY_GET id(0x%x), ID=%d .", cmd.GetCmdId(), c.GetValue2());
    // The company kind byte is also the order delay the order dialogs wait.
    tagTradeStartParam* param = GetTradeStartParam();
    // The value is cut to its low byte, and the delay below is copied from the cut value: 300
    // would give 44 in both fields.
    param->bCompanyKind = static_cast<BYTE>(c.GetValue1());
    param->nOrderDelay = param->bCompanyKind;
}

// ---------------------------------------------------------------------------
// symbols, groups and their lists

void CTradeDispatcher::OnSymbol(CCmdBase& cmd)
{
    const WORD id = cmd.GetCmdId();
    const RAVN5_DATA_SYMBOL& s = static_cast<CSymbolAckCmd&>(cmd).GetSymbolInfo();
    CTradeData* store = CTradeData::GetInstance();
    LogSymbol(1, id == kCmdSymbolAdd ? u"CMD_SYMBOL_ADD" : u"CMD_SYMBOL_UPDATE", s);
    // Only a symbol of the session's own group is applied, but the observers are told of each add
    // or update, whatever its group.
    if (s.Groupid == static_cast<DWORD>(m_session.GetGroupId())) m_session.ApplySymbolRecord(s);
    store->NotifyObservers(0, id == kCmdSymbolAdd ? TC_SYMBOL_ADD : TC_SYMBOL_UPDATE, s.id);
}

void CTradeDispatcher::OnSymbolDelete(CCmdBase& cmd)
{
    const DWORD del = static_cast<CValueAckCmd&>(cmd).GetDeleteID();
    CTradeData* store = CTradeData::GetInstance();
    WriteLog(1, u"CMD_SYMBOL_DELETE , id = %u.", del);
    store->DeleteProductBySymbolId(del);
    // The observers get 0 here, not the deleted id, so they cannot tell from the notice which
    // symbol went.
    store->NotifyObservers(0, TC_SYMBOL_DELETE, 0);
}

void CTradeDispatcher::OnGroup(CCmdBase& cmd)
{
    const WORD id = cmd.GetCmdId();
    const RAVN5_GROUP_INFO& g = static_cast<CGroupAckCmd&>(cmd).GetGroupInfo();
    CTradeData* store = CTradeData::GetInstance();
    WriteLog(id == kCmdGroupUpdate ? 1 : 3,
             u"CMD_GROUP(0x%x) , id = %u , Name = %s, Currency = %s, Company = %s, CreateUserID = %d.", id, g.id,
             g.Name, g.Currency, g.Company, g.CreateUserID);
    // The answer to a group query is taken whatever its id; an update counts only for the group
    // already in the store, and an added group is just logged.
    if (id == kCmdGroupGet || (id == kCmdGroupUpdate && g.id == store->GetGroupID())) {
        // The group has to be stored before ComputeProductGroupMode below, which is given no group
        // and so has to find it for itself.
        store->SetGroup(g);
        if (id == kCmdGroupGet) {
            SetGroupReceived(true);
            // The group's name decides how quote ids and trade names map.
            ComputeProductGroupMode();
        } else
            store->NotifyObservers(0, TC_ACCOUNT_GROUP, 0);
    }
}

// Handles one page of the symbol list. Depack must succeed first, then the page's state is passed
// to the list cache, the next page is requested if one is due, and the symbols go to the session.
// A page that cannot be unpacked ends the handler before any of this, so it requests no further
// page either.
void CTradeDispatcher::OnGroupSymbolList(CCmdBase& cmd)
{
    auto& c = static_cast<CGroupSymbolListAckCmd&>(cmd);
    if (!c.Depack()) {
        WriteLog(1, u"CMD_GROUP_SYMBOL_LIST page dropped, offset=%u", c.GetOffset());
        return;
    }
    const auto& shared = CGroupSymbolListAckCmd::Shared();
    bool complete = c.IsFinished();
    // The last page must also bring the received bytes to the announced total. With GetAll at 5000
    // and 4800 bytes received the list stays incomplete: it is not saved, and since the page is
    // marked finished no further page is requested.
    if (c.IsFinished() && c.GetAll() != shared.m_uRevSize) {
        WriteLog(1, u"CMD_GROUP_SYMBOL_LIST error rev Offset=%d,GetAll=%d！.", c.GetOffset(), c.GetAll());
        complete = false;
    }
    m_lists.SetSymbolListComplete(complete);
    // Saving and requesting the next page both wait until the list version is known; before that
    // this handler does neither.
    if (m_lists.IsListVersionKnown()) {
        if (complete)
            m_lists.SaveSymbolList(m_session.GetGroupId());
        else if (!c.IsFinished())
            m_session.GetSession()->GetGroupSymbolList(0, CTradeData::GetInstance()->GetGroupID(), c.GetOffset());
    }
    std::vector<RAVN5_DATA_SYMBOL> list;
    // If no symbols can be read yet, the session is not called. An unfinished list that does yield
    // symbols is passed on with complete set to false.
    if (!c.GetList(list)) return;
    for (const auto& s : list) LogSymbol(3, u"CMD_GROUP_SYMBOL_LIST", s);
    // A finished list with a wrong byte count is not complete.
    m_session.LoadAllSymbol(list, complete);
}

// Follows the same steps as the symbol list, with its own shared buffer, but holds the trade times
// back until the list is complete.
void CTradeDispatcher::OnGroupTradeTimeList(CCmdBase& cmd)
{
    auto& c = static_cast<CGroupTradeTimeListAckCmd&>(cmd);
    CTradeData* store = CTradeData::GetInstance();
    WriteLog(1, u"CMD_GROUP_TRADETIME_LIST count(%d),offset=%d,finished=%d", 0, c.GetOffset(), c.IsFinished());
    // Without a successful Depack the shared byte count says nothing about this page, so the
    // completeness test is not reached.
    if (!c.Depack()) return;
    const auto& shared = CGroupTradeTimeListAckCmd::Shared();
    bool complete = c.IsFinished();
    // A finished list whose byte count differs from the announced total is treated as incomplete,
    // so it is neither saved nor stored.
    if (c.IsFinished() && c.GetAll() != shared.m_uRevSize) {
        WriteLog(1, u"CMD_GROUP_TRADETIME_LIST error rev Offset=%d,GetAll=%d！.", c.GetOffset(), c.GetAll());
        complete = false;
    }
    m_lists.SetTradeTimeListComplete(complete);
    // Both the saved list and the next page's request use the session's group id; the store's id
    // only appears in the log line.
    const int groupId = m_session.GetGroupId();
    if (m_lists.IsListVersionKnown()) {
        if (complete)
            m_lists.SaveTradeTimeList(groupId);
        else if (!c.IsFinished()) {
            WriteLog(1, u"GetGroupTradeTimeList uID(%d),goupid(%d)", store->GetGroupID(), groupId);
            m_session.GetSession()->GetGroupTradeTimeList(0, static_cast<DWORD>(groupId), c.GetOffset());
        }
    }
    // Pages before the last, and a list with a wrong byte count, stop here, so no partial set of
    // trade times reaches the store from this handler.
    if (!complete) return;
    std::vector<RAVN5_TRADETIME_INFO> list;
    if (!c.GetList(list)) return;
    for (const auto& t : list) {
        LogTradeTime(1, u"TRADETIME", t);
        store->AddOrUpdateTradeTime(&t);
    }
}

void CTradeDispatcher::OnGroupListVersion(CCmdBase& cmd)
{
    // The list cache gets the session and the group id together with the versions, and what
    // follows from them is left to it.
    m_lists.OnListVersion(static_cast<CGroupListVersionAckCmd&>(cmd).GetListVersionInfo(), m_session.GetSession(),
                          m_session.GetGroupId());
}
