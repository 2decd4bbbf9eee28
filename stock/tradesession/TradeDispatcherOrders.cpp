// The dispatcher's handlers of margin levels, orders, deals, positions,
// request responses, holidays and trade times.
#include "tradesession/TradeDispatcher.h"
#include "tradesession/TradeEventStore.h"

#include "core/BehaviorReport.h"
#include "core/Log.h"
#include "tradesession/SessionStateMachine.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeEnvironment.h"
#include "tradesession/TradeJournal.h"
#include "tradesession/TradeResults.h"
#include "platform/TradeProtocol.h"
#include "platform/ZqConSession.h"

using namespace tradeproto;
using namespace ravn5;

// ---------------------------------------------------------------------------
// margin levels

void CTradeDispatcher::OnMarginLevelAdd(CCmdBase& cmd)
{
    CTradeData::GetInstance()->AddMarginLevel(static_cast<CMarginLevelAckCmd&>(cmd).GetSymbolMarginLevel());
}

void CTradeDispatcher::OnMarginLevelUpdate(CCmdBase& cmd)
{
    const auto& l = static_cast<CMarginLevelAckCmd&>(cmd).GetSymbolMarginLevel();
    // The level's own uID is the key under which the store looks for the record to replace.
    CTradeData::GetInstance()->UpdateMarginLevel(l.uID, l);
}

void CTradeDispatcher::OnMarginLevelDelete(CCmdBase& cmd)
{
    CTradeData::GetInstance()->DeleteMarginLevel(static_cast<CValueAckCmd&>(cmd).GetDeleteID());
}

void CTradeDispatcher::OnMarginLevelList(CCmdBase& cmd)
{
    auto& c = static_cast<CSymbolListMarginLevelAckCmd&>(cmd);
    CTradeData* store = CTradeData::GetInstance();
    // Each page goes into the store as it arrives, with the finish flag beside it; an unfinished
    // page then requests the next one from its own offset.
    store->AddMarginLevels(c.IsFinish(), c.GetList());
    if (!c.IsFinish()) m_session.GetSession()->GetMarginLevelList(0, store->GetGroupID(), c.GetOffset());
}

// Two members carry the batch from page to page. For symbol 7 in two pages, the first finds no
// open batch and is stored with mode 0, then leaves the batch open under 7; the second finds it
// open for the same symbol, is stored with mode 1 and, being the last, closes it. A page for
// another symbol counts as a first page even while a batch is open.
void CTradeDispatcher::OnMarginBatchUpdate(CCmdBase& cmd)
{
    auto& c = static_cast<CSymbolListMarginLevelAckCmd&>(cmd);
    // Only the first page of a symbol's batch replaces its levels; the later
    // pages add to them.
    const bool first = !m_bMarginBatchOpen || m_nMarginBatchSymbol != c.GetExtra();
    CTradeData::GetInstance()->BatchUpdateMarginLevels(c.GetExtra(), first ? 0 : 1, c.GetList());
    // Updated only after the test above, which needs the state the previous page left.
    m_bMarginBatchOpen = !c.IsFinish();
    m_nMarginBatchSymbol = c.GetExtra();
    if (!c.IsFinish()) m_session.GetSession()->GetMarginLevelBatchUpdateList(0, c.GetExtra(), c.GetOffset());
}

// ---------------------------------------------------------------------------
// orders, deals, positions

void CTradeDispatcher::OnOrder(CCmdBase& cmd)
{
    const WORD id = cmd.GetCmdId();
    const DWORD seq = cmd.GetSeq();
    const RAVN5_DATA_ORDER& o = static_cast<COrderAckCmd&>(cmd).GetOrderInfo();
    CTradeData* store = CTradeData::GetInstance();
    WriteLog(3,
             u"CMD_ORDER(0x%x) , id = %u , dr = %d,Status = %d ,Symbol = %s ,price = %.5f,Comment = %s, "
             u"Type = %u, seq = %d, pos = %d.",
             id, o.id, o.dr, o.Status, o.Symbol, o.price, o.Comment, o.Type, seq, o.pos);
    // Only pending orders are kept; a market or close order's id may be a
    // position's and must not take a pending order with it.
    const bool pending = o.Type == kOrderLimit || o.Type == kOrderStop;
    // The event line of a modification compares the order before and after.
    std::shared_ptr<RAVN5_DATA_ORDER> before;
    // A copy, not the stored record itself, because the store takes the new values below and the
    // old ones would be lost for the comparison.
    if (id == kCmdOrderUpdate && pending)
        if (auto stored = store->FindOrder(o.id)) before = std::make_shared<RAVN5_DATA_ORDER>(*stored);
    // A pending order lives in the store only with status 1 or 3; any other status removes it. A
    // limit order arriving with status 2 is deleted, while a market order leaves the store
    // untouched whatever its status.
    if (pending && (o.Status == 1 || o.Status == 3))
        store->AddOrUpdateOrder(&o);
    else if (pending)
        store->DeleteOrder(o.id);
    // The results reach the charts, which draw the order's lines from the
    // store: they come after the store holds the order as the dealer sent it.
    if (id == kCmdOrderAdd) m_results.OnOrderAdd(o);
    if (id == kCmdOrderUpdate) m_results.OnOrderUpdate(o);
    // No event line is written for an update that removes the order, nor for an order the store
    // did not hold before.
    if (before && (o.Status == 1 || o.Status == 3))
        CTradeEventStore::GetInstance()->AddModifyPendingOrderEvent(&o, before.get());
    // Called for every order type and status, with the sequence number, so that the asker can
    // match the reply to its request.
    Hooks().OnOrderReply(id, o, seq);
}

// Only logs. Pending orders leave the store through the status test in OnOrder or a successful
// cancellation in OnOrderCancel.
void CTradeDispatcher::OnOrderDelete(CCmdBase& cmd)
{
    auto& c = static_cast<CValueAckCmd&>(cmd);
    WriteLog(3, u"CMD_ORDER_DELETE(0x%x) , id = %u , AccountID = %d.", cmd.GetCmdId(), c.GetValue1(), c.GetValue2());
}

void CTradeDispatcher::OnOrderList(CCmdBase& cmd)
{
    auto& c = static_cast<COrderListAckCmd&>(cmd);
    CTradeData* store = CTradeData::GetInstance();
    for (const auto& o : c.GetList()) {
        WriteLog(3,
                 u"CMD_ORDER_LIST(0x%x) , id = %u , dr = %d,Status = %d ,Symbol = %s ,price = %.5f,"
                 u"Comment = %s, Type = %u.",
                 cmd.GetCmdId(), o.id, o.dr, o.Status, o.Symbol, o.price, o.Comment, o.Type);
        // The other orders in the list are only logged. Unlike OnOrder, this does not delete an
        // order that comes with another status.
        if ((o.Type == 2 || o.Type == 4) && (o.Status == 1 || o.Status == 3)) store->AddOrUpdateOrder(&o);
    }
    // Completion is reported on the last page only; until then each page requests the next from
    // its own offset.
    if (c.IsFinish()) {
        m_session.OnOrdersComplete();
        // The pending orders are shown once the list is in, as the positions
        // and today's deals are: after a trade-side reconnection the quote
        // dictionary, which fills them at the first login, does not come again.
        m_results.FillPendingOrdersOnce();
    } else
        m_session.GetSession()->GetOrderList(0, store->GetCurrentAccount().AccID, c.GetOffset());
}

void CTradeDispatcher::OnOrderCancel(CCmdBase& cmd)
{
    auto& c = static_cast<COrderCancelAckCmd&>(cmd);
    WriteLog(3, u"CMD_ORDER_CANCEL(0x%x) , id = %u , AccountID = %d, Ret = %d, seq = %d.", cmd.GetCmdId(),
             c.GetOrderId(), c.GetAccountId(), c.GetRet(), c.GetRequestNo());
    if (c.GetRet() == 0) {
        // Runs before the order is deleted below, so the results can still find it in the store.
        m_results.OnOrderCancelled(c.GetOrderId(), &c.GetOrderInfo(), false);
        CTradeData::GetInstance()->DeleteOrder(c.GetOrderId());
        // The journal of the cancellation is written once the commands are
        // applied, with the event line it added to the panel.
        m_journal.SetPendingText(u"撤单成功");
    }
    // Done for a refused cancellation too: the request must not stay open, and the reply hook has
    // to hear of the failure.
    CTradeData::GetInstance()->RemoveRequest(c.GetRequestNo());
    Hooks().OnOrderReply(cmd.GetCmdId(), c.GetOrderInfo(), c.GetRequestNo());
}

void CTradeDispatcher::OnDeal(CCmdBase& cmd)
{
    const WORD id = cmd.GetCmdId();
    const RAVN5_DATA_DEAL& d = static_cast<CDealAckCmd&>(cmd).GetDealInfo();
    CTradeData* store = CTradeData::GetInstance();
    WriteLog(3,
             u"CMD_DEAL(0x%x) , id = %u , posid = %u dr = %d,Status = %d, Reason = %d ,Symbol = %s ,"
             u"price = %.5f,Comment = %s, ASrc = %.5f, ADst = %.5f, Profit = %.2f, Swap = %.2f, Commission = %.2f.",
             id, d.id, d.posid, d.dr, d.Status, d.Reason, d.Symbol, d.price, d.Comment, d.ASrc, d.ADst, d.Profit,
             d.Swap, d.Commission);
    const bool added = store->AddOrUpdateDeal(&d);
    // A deal update, or an add the store did not count as new, ends here, so the same deal is not
    // shown, journaled or applied to the balance twice.
    if (id == kCmdDealAdd && added) {
        m_results.OnDealAdded(d, cmd.GetSeq());
        // Every market close is journaled from its deal, with the rows it has
        // just added to the panel's lists; the close dialog's own answer, when
        // it asked, writes its lines over these once it is in.
        if (d.Reason == kDealMarketClose && m_results.AreDealsShown()) m_journal.WriteCloseByDeal(d);
        // The balance is replaced by the deal's ADst, not added to, and the observers are told
        // only after it is in place.
        store->CurrentAccount().Balance = d.ADst;
        store->NotifyObservers(0, TC_ACCOUNT_GROUP, 0);
    }
}

void CTradeDispatcher::OnDealTodayList(CCmdBase& cmd)
{
    auto& c = static_cast<CDealTodayListAckCmd&>(cmd);
    CTradeData* store = CTradeData::GetInstance();
    // Deals from the list go to the store alone. They do not pass through OnDealAdded and leave
    // the account balance as it is.
    for (const auto& d : c.GetList()) store->AddOrUpdateDeal(&d);
    store->m_nDealListTotal = c.GetExtra();
    WriteLog(3, u"CMD_DEAL_TODAY_LIST(0x%x) size(%d) uTotal(%d)", cmd.GetCmdId(), static_cast<int>(c.GetList().size()),
             c.GetExtra());
    if (c.IsFinish()) {
        // Reached on the last page only; earlier pages ask for the next one instead.
        m_session.OnDealsComplete();
        // Today's deals and closed positions are shown once the list is in.
        m_results.FillTodayDealsOnce();
    } else
        m_session.GetSession()->GetDealTodayList(store->GetCurrentAccount().AccID, c.GetOffset());
}

void CTradeDispatcher::OnPositionAdd(CCmdBase& cmd)
{
    const DWORD seq = cmd.GetSeq();
    const _st_Data2_Pos& p = static_cast<CPosAckCmd&>(cmd).GetPosInfo();
    WriteLog(3,
             u"CMD_POSITION_ADD(0x%x) ,posid = %u , dr = %d,Status = %d ,volume = %.2f ,price = %.5f,"
             u"time = %I64d,swap = %.2f ,Comment = %s, seq = %d.",
             cmd.GetCmdId(), p.posid, p.dr, p.Status, p.volume, p.price, p.time, p.swap, p.Comment, seq);
    // The hook runs before the store has the new position, so it must work from the record it is
    // given. In OnPositionUpdate the order is the reverse.
    Hooks().OnPositionReply(cmd.GetCmdId(), p, seq);
    CTradeData::GetInstance()->AddPosition(p);
    m_results.OnPositionAdd(p);
    // Direction 1 is reported as "1" and direction 2 as "0"; other values are not reported.
    if (p.dr == 1 || p.dr == 2) ReportBehaviorEvent("Trade", "Buy", p.dr == 1 ? "1" : "0", "");
}

void CTradeDispatcher::OnPositionUpdate(CCmdBase& cmd)
{
    const DWORD seq = cmd.GetSeq();
    const _st_Data2_Pos& p = static_cast<CPosAckCmd&>(cmd).GetPosInfo();
    CTradeData* store = CTradeData::GetInstance();
    WriteLog(3,
             u"CMD_POSITION_UPDATE(0x%x) ,posid = %u , dr = %d,Status = %d ,volume = %.2f ,price = %.5f,"
             u"time = %I64d,close_time=%I64d, swap = %.2f ,Comment = %s, seq = %d.",
             cmd.GetCmdId(), p.posid, p.dr, p.Status, p.volume, p.price, p.time, p.close_time, p.swap, p.Comment, seq);
    // Status 2 takes the position out of the store. The results and the hook below use the
    // command's own record, so they still get the full data of a position that has just been
    // removed.
    if (p.Status == 2)
        store->DeletePosition(p.posid);
    else
        store->UpdatePosition(p.posid, p);
    m_results.OnPositionUpdate(p, seq);
    Hooks().OnPositionReply(cmd.GetCmdId(), p, seq);
}

// Serves both the current and the history list. Both add to the store, but history positions are
// not passed to the results, and a history page neither reports completion nor requests another
// page.
void CTradeDispatcher::OnPositionList(CCmdBase& cmd)
{
    auto& c = static_cast<CPosListAckCmd&>(cmd);
    CTradeData* store = CTradeData::GetInstance();
    for (const auto& p : c.GetPosList()) {
        store->AddPosition(p);
        if (cmd.GetCmdId() != kCmdPositionHistoryList) m_results.OnPositionAdd(p);
    }
    if (cmd.GetCmdId() == kCmdPositionHistoryList) return;
    // The session learns that the positions are in only from the last page; an earlier page
    // requests the next from its offset.
    if (c.IsFinish())
        m_session.OnPositionsComplete();
    else
        m_session.GetSession()->GetPositionList(0, store->GetCurrentAccount().AccID, c.GetOffset());
}

void CTradeDispatcher::OnSimpleResponse(CCmdBase& cmd)
{
    auto& c = static_cast<CSimpleResponseCmd&>(cmd);
    WriteLog(2, u"【SimpleResponse】cmd=0x%X,id=%u,ret=%d,Msgid=%u,comment=\"%S\"", c.GetCmd(), c.GetId(), c.GetRet(),
             c.GetMsgId(), c.GetComment());
    // The hook is told before the results. It gets the command value as it came, while the results
    // get it narrowed to 16 bits.
    Hooks().OnSimpleResponse(c.GetCmd(), c.GetId(), c.GetRet(), c.GetComment(), cmd.GetSeq());
    m_results.OnSimpleResponse(static_cast<WORD>(c.GetCmd()), c.GetId(), c.GetRet(), c.GetComment(), cmd.GetSeq());
}

// ---------------------------------------------------------------------------
// holidays and trade times

void CTradeDispatcher::OnHoliday(CCmdBase& cmd)
{
    const WORD id = cmd.GetCmdId();
    const RAVN5_HOLIDAY_INFO& h = static_cast<CHolidayAckCmd&>(cmd).GetInfo();
    CTradeData* store = CTradeData::GetInstance();
    WriteLog(3, u"CMD_HOLIDAY(0x%x) FromTime(%lld) ToTime(%lld) Enable(%d) ID(%u) name(%s).", id, h.FromTime, h.ToTime,
             h.Enable, h.ID, h.Name);
    store->AddOrUpdateHoliday(&h);
    // The answer to a holiday query is announced as an add, since only the update id is told
    // apart. The store is changed first, so observers that read it find the new record.
    store->NotifyObservers(0, id == kCmdHolidayUpdate ? TC_HOLIDAY_UPDATE : TC_HOLIDAY_ADD, h.ID);
}

void CTradeDispatcher::OnHolidayList(CCmdBase& cmd)
{
    CTradeData* store = CTradeData::GetInstance();
    // A list does not notify the observers, unlike a single holiday.
    for (const auto& h : static_cast<CHolidayListAckCmd&>(cmd).GetList()) store->AddOrUpdateHoliday(&h);
}

void CTradeDispatcher::OnTradeTime(CCmdBase& cmd)
{
    const WORD id = cmd.GetCmdId();
    const RAVN5_TRADETIME_INFO& t = static_cast<CTradeTimeAckCmd&>(cmd).GetInfo();
    CTradeData* store = CTradeData::GetInstance();
    WriteLog(3, u"CMD_TRADETIME(0x%x) Enable(%d) SymbolID(%d) ID(%u).", id, t.Enable, t.SymbolID, t.ID);
    store->AddOrUpdateTradeTime(&t);
    // As with holidays, a queried trade time is announced as an add, and only after the store
    // holds it.
    store->NotifyObservers(0, id == kCmdTradeTimeUpdate ? TC_TRADETIME_UPDATE : TC_TRADETIME_ADD, t.ID);
    GetTradeEnvironment()->NotifyDeepReport(36, 0);
}

void CTradeDispatcher::OnTradeTimeDelete(CCmdBase& cmd)
{
    const DWORD del = static_cast<CValueAckCmd&>(cmd).GetDeleteID();
    CTradeData* store = CTradeData::GetInstance();
    WriteLog(3, u"CMD_TRADETIME_DELETE id(%d).", del);
    store->DeleteTradeTime(del);
    // The record is already gone from the store at this point, so the id is all the observers get.
    store->NotifyObservers(0, TC_TRADETIME_DELETE, del);
    GetTradeEnvironment()->NotifyDeepReport(36, 0);
}

void CTradeDispatcher::OnTradeTimeList(CCmdBase& cmd)
{
    CTradeData* store = CTradeData::GetInstance();
    // Neither the observers nor the trade environment are told of a list; only single trade time
    // commands do that.
    for (const auto& t : static_cast<CTradeTimeListAckCmd&>(cmd).GetList()) store->AddOrUpdateTradeTime(&t);
}
