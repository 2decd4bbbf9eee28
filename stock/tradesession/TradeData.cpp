/*
 * Keeps the trade data of the logged-in account: the queue of outgoing commands, the open requests
 * and whoever awaits their answers, and the orders, positions, deals, totals and trading hours.
 * Commands are counted by a semaphore that must match the queue length. The queue and observer
 * methods take the object lock, while the list methods here take none. Deals, holidays and trade
 * times sit in a map and a list that share the same records, so both must be changed together.
 * ClearAll empties nearly everything, and ClearLists adds the positions and their totals.
 */
#include "tradesession/TradeData.h"
#include "win/AppContext.h"

#include "core/Log.h"
#include "core/StringConv.h"
#include "tradesession/ProductGroup.h"
#include "win/Sync.h"
#include "tradesession/TradeEnvironment.h"

#include <algorithm>


DWORD NextRequestNumber() { return ++g_nRequestCounter; }

namespace {
// The context owns the object; the slot only numbers its place there.
constinit CContextSlot<CTradeData> kTradeDataSlot;
} // namespace

CTradeData* CTradeData::GetInstance()
{
    // The slot stores an untyped pointer, so the deleter casts it back for the destructor to run.
    return kTradeDataSlot.Get([] { return new CTradeData(); }, [](void* p) { delete static_cast<CTradeData*>(p); });
}

void CTradeData::DestroyInstance() { kTradeDataSlot.Free(); }

CTradeData::CTradeData() = default;

CTradeData::~CTradeData() { ClearLists(); }

// ---------------------------------------------------------------- queue

void CTradeData::PushCommand(std::unique_ptr<ravn5::CCmdBase> cmd)
{
    // A null command must not enter the queue or raise the semaphore.
    if (!cmd) return;
    // The object lock comes before the queue lock in every queue method; taking them in the other
    // order somewhere could deadlock.
    CMyAutoLock objectLock(&m_objectLock);
    CMyAutoLock queueLock(&m_queueLock);
    m_queue.push_back(std::move(cmd));
    // Released once per command while the locks are held, so the count and the queue length agree
    // for the next lock holder.
    m_queueSemaphore.Unlock(1);
}

std::unique_ptr<ravn5::CCmdBase> CTradeData::PopCommand()
{
    CMyAutoLock objectLock(&m_objectLock);
    CMyAutoLock queueLock(&m_queueLock);
    // This test must come before the wait: waiting on an empty queue while holding both locks
    // would shut out the very PushCommand that could end the wait.
    if (m_queue.empty()) return nullptr;
    // Returns at once: every queued command released the semaphore once.
    m_queueSemaphore.Lock(INFINITE);
    std::unique_ptr<ravn5::CCmdBase> cmd = std::move(m_queue.front());
    m_queue.pop_front();
    return cmd;
}

size_t CTradeData::DiscardQueuedCommands()
{
    CMyAutoLock objectLock(&m_objectLock);
    CMyAutoLock queueLock(&m_queueLock);
    const size_t n = m_queue.size();
    // Takes back one count per command before the queue is emptied. With three commands waiting,
    // three waits bring the count to 0; counts left over would no longer match the queue.
    for (size_t i = 0; i < n; ++i) m_queueSemaphore.Lock(INFINITE);
    m_queue.clear();
    return n;
}

size_t CTradeData::GetQueuedCount()
{
    CMyAutoLock objectLock(&m_objectLock);
    CMyAutoLock queueLock(&m_queueLock);
    return m_queue.size();
}

void CTradeData::SetSessionTime(int64_t value)
{
    // A zero time is ignored, so the last known time stays in force.
    if (value == 0) return;
    m_nSessionTime = value;
    // The local tick is stored with the value to mark when it was set.
    m_nSessionTimeTick = GetTickCount();
    m_nSessionTimeFlags = 0;
}

// ---------------------------------------------------------------- observers

void CTradeData::AddObserver(HWND hWnd)
{
    CMyAutoLock objectLock(&m_objectLock);
    m_observers.AddObserver(hWnd);
}

void CTradeData::NotifyObservers(int, WPARAM code, LPARAM lParam)
{
    // The first argument is ignored; the others are passed on while the object lock is held.
    CMyAutoLock objectLock(&m_objectLock);
    m_observers.NotifyObservers(code, lParam);
}

// ---------------------------------------------------------------- life cycle

bool CTradeData::ResetAccount()
{
    // Resets only the totals, times and flags, with the company id back to 1; the lists stay as
    // they are.
    m_dHoldingNetTotal = 0;
    m_dHoldingProfitTotal = 0;
    m_dHoldingMarginTotal = 0;
    m_nLastServerTime = 0;
    m_nFirstServerTime = 0;
    m_bDictReceived = 0;
    m_nLoginCompanyId = 1;
    return true;
}

// The positions and their totals survive this call; ClearLists drops them too.
void CTradeData::ClearAll()
{
    SetGroupReceived(false);
    m_dHoldingNetTotal = 0;
    m_dHoldingProfitTotal = 0;
    m_dHoldingMarginTotal = 0;
    // The rows go before the products, because ClearHoldingRows reaches each product through its
    // rows to empty the product's own list.
    ClearHoldingRows();
    ClearProducts();
    ClearDeals();
    ClearHolidays();
    // A new login may bring another group with other trading hours: windows
    // of the previous login must not stay in force (they are re-sent with
    // the group's lists).
    ClearTradeTimes();
    m_mapRequests.clear();
    m_mapAwaitedOrders.clear();
    m_mapAwaitedPositions.clear();
    ClearOrders();
    m_mapSymbolName.clear();
    m_mapSymbolNameReverse.clear();
    ClearMarginLevels();
    m_nDealListSize = 0;
    m_nDealListTotal = 0;
    m_nDayTimeStamp = 0;
}

void CTradeData::ClearLists()
{
    ClearAll();
    m_mapPositions.clear();
    m_mapPositionTotals.clear();
}

// ---------------------------------------------------------------- account, group

bool CTradeData::UpdateCurrentAccount(const RAVN5_ACCOUNT_INFO& acc)
{
    // A record of another account is refused and leaves the current one unchanged.
    if (acc.AccID != m_account.AccID) return false;
    m_account = acc;
    return true;
}

void CTradeData::SetGroup(const RAVN5_GROUP_INFO& group)
{
    // Compared before the new group is stored. Trading hours and holidays belong to one group, so
    // they are dropped when the id changes and kept when the same group is merely updated.
    if (group.id != m_group.id) {
        ClearTradeTimes();
        ClearHolidays();
    }
    m_group = group;
}

// Only refreshes an account already listed; an unknown one is not added.
void CTradeData::UpdateAccountInList(const RAVN5_ACCOUNT_INFO& acc)
{
    for (auto& a : m_accountList) {
        if (a.AccID == acc.AccID) {
            a = acc;
            return;
        }
    }
}

// Returns the id itself when found and 0 otherwise, so an id of 0 cannot be told from a missing
// account.
DWORD CTradeData::IsAccountInList(DWORD accId) const
{
    for (const auto& a : m_accountList)
        if (a.AccID == accId) return accId;
    return 0;
}

void CTradeData::SetBlockTable(const CProductBlockTable& table)
{
    // Nothing to copy when the caller passes the table held here.
    if (&table == &m_blockTable) return;
    m_blockTable = table;
}

// ---------------------------------------------------------------- requests

void CTradeData::AddRequest(const tagOrderRequest& req) { m_mapRequests.emplace(req.nRequest, req); }

// The pointer leads into the map and is valid only until this request is removed or the data is
// cleared.
const tagOrderRequest* CTradeData::FindRequest(DWORD number) const
{
    auto it = m_mapRequests.find(number);
    return it == m_mapRequests.end() ? nullptr : &it->second;
}

void CTradeData::RemoveRequest(DWORD number) { m_mapRequests.erase(number); }

namespace {

// Answers awaited by id are kept for the session; the oldest go first past
// this many (ids only grow, so the oldest are the longest answered).
constexpr size_t kMaxAwaitedAnswers = 256;

void KeepAwaited(std::map<DWORD, tagAwaitedAnswer>& map, DWORD id, const tagAwaitedAnswer& answer)
{
    // Without an id or a sink there is nobody to hand an answer to.
    if (!id || !answer.pSink) return;
    // A later answer for the same id replaces the earlier one. The map is sorted by id, so the
    // trimming below takes the lowest ids first.
    map[id] = answer;
    while (map.size() > kMaxAwaitedAnswers) map.erase(map.begin());
}

} // namespace

void CTradeData::AwaitOrder(DWORD orderId, const tagAwaitedAnswer& answer)
{
    KeepAwaited(m_mapAwaitedOrders, orderId, answer);
}

void CTradeData::AwaitPosition(DWORD positionId, const tagAwaitedAnswer& answer)
{
    KeepAwaited(m_mapAwaitedPositions, positionId, answer);
}

const tagAwaitedAnswer* CTradeData::FindAwaitedOrder(DWORD orderId) const
{
    auto it = m_mapAwaitedOrders.find(orderId);
    return it == m_mapAwaitedOrders.end() ? nullptr : &it->second;
}

// Returned by value, unlike FindAwaitedOrder, because an answer taken from an open request is
// built on the spot. Open requests are searched before the stored answers.
std::optional<tagAwaitedAnswer> CTradeData::FindAwaitedPosition(DWORD positionId) const
{
    // Without this test, an id of 0 could match an open request whose position is 0.
    if (!positionId) return std::nullopt;
    // A request still open for the position: its answers may overtake the
    // answer to the request itself.
    for (const auto& [number, req] : m_mapRequests)
        if (req.nPosition == positionId && req.pSink) return tagAwaitedAnswer{req.pSink, req.nKind};
    auto it = m_mapAwaitedPositions.find(positionId);
    if (it == m_mapAwaitedPositions.end()) return std::nullopt;
    return it->second;
}

// Must run before a sink is destroyed, since requests and awaited answers hold it as a plain
// pointer. Requests stay in the map without a sink, so they can still be found by number; awaited
// answers serve only the sink and are erased.
void CTradeData::ForgetRequestSink(const ITradeRequestSink* sink)
{
    for (auto& [number, req] : m_mapRequests)
        if (req.pSink == sink) req.pSink = nullptr;
    std::erase_if(m_mapAwaitedOrders, [&](const auto& e) { return e.second.pSink == sink; });
    std::erase_if(m_mapAwaitedPositions, [&](const auto& e) { return e.second.pSink == sink; });
}

// ---------------------------------------------------------------- orders

bool CTradeData::AddOrUpdateOrder(const RAVN5_DATA_ORDER* order)
{
    if (!order) return false;
    // A known order is overwritten in place, so everyone holding its shared record sees the new
    // values. The result is true only for a new order.
    auto it = m_mapOrders.find(order->id);
    if (it != m_mapOrders.end()) {
        *it->second = *order;
        return false;
    }
    m_mapOrders.emplace(order->id, std::make_shared<RAVN5_DATA_ORDER>(*order));
    return true;
}

// Whoever still holds the shared record keeps it alive after this.
void CTradeData::DeleteOrder(DWORD id) { m_mapOrders.erase(id); }

std::shared_ptr<RAVN5_DATA_ORDER> CTradeData::FindOrder(DWORD id) const
{
    auto it = m_mapOrders.find(id);
    return it == m_mapOrders.end() ? nullptr : it->second;
}

void CTradeData::ClearOrders() { m_mapOrders.clear(); }

// ---------------------------------------------------------------- positions

void CTradeData::AddPosition(const _st_Data2_Pos& pos)
{
    // The first record wins: a repeated id is logged and dropped, and changes must come through
    // UpdatePosition.
    if (m_mapPositions.count(pos.posid)) {
        WriteLog(1, u"Error pos info, posid existed, id:%u", pos.posid);
        return;
    }
    m_mapPositions.emplace(pos.posid, std::make_shared<_st_Data2_Pos>(pos));
}

bool CTradeData::UpdatePosition(DWORD id, const _st_Data2_Pos& pos)
{
    auto it = m_mapPositions.find(id);
    if (it == m_mapPositions.end()) return false;
    *it->second = pos;
    return true;
}

bool CTradeData::DeletePosition(DWORD id) { return m_mapPositions.erase(id) > 0; }

bool CTradeData::GetPositionsCopy(std::map<DWORD, std::shared_ptr<_st_Data2_Pos>>& out) const
{
    // On false the output map is left untouched, so the caller must check the result before using
    // it.
    if (m_mapPositions.empty()) return false;
    // Copies the map but not the records: a later UpdatePosition shows through the copy, while
    // additions and deletions do not.
    out = m_mapPositions;
    return true;
}

bool CTradeData::FindPositionByIdText(const CString& idText, _st_Data2_Pos& out) const
{
    for (const auto& [id, pos] : m_mapPositions) {
        CString text;
        // The id is printed as a signed number, so 4294967295 matches the text "-1" and not its
        // unsigned form.
        text.Format(u"%d", static_cast<int32_t>(pos->posid));
        if (text == idText) {
            out = *pos;
            return true;
        }
    }
    return false;
}

std::shared_ptr<_st_Data2_Pos> CTradeData::FindPosition(DWORD id) const
{
    auto it = m_mapPositions.find(id);
    return it == m_mapPositions.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- holding rows

void CTradeData::AddHoldingRow(std::shared_ptr<RAVN5_CHICANG_INDENT> row)
{
    if (!row) return;
    // Tested before the product is touched, so a repeated row does not enter the product's list
    // twice.
    if (m_mapHoldingRows.count(row->strID)) return;
    // A row without a living product is still stored in the map.
    if (auto product = row->pProduct.lock()) {
        product->holdingRows.push_back(row);
        product->nHoldingCount = static_cast<int>(product->holdingRows.size());
    }
    m_mapHoldingRows.emplace(row->strID, std::move(row));
}

void CTradeData::UpdateHoldingRow(const RAVN5_CHICANG_INDENT* row)
{
    if (!row) return;
    auto it = m_mapHoldingRows.find(row->strID);
    if (it == m_mapHoldingRows.end()) return;
    it->second->CopyNumericBlock(*row);
}

std::shared_ptr<RAVN5_CHICANG_INDENT> CTradeData::FindHoldingRow(const CString& idText) const
{
    auto it = m_mapHoldingRows.find(idText);
    return it == m_mapHoldingRows.end() ? nullptr : it->second;
}

void CTradeData::DeleteHoldingRow(const CString& idText)
{
    auto it = m_mapHoldingRows.find(idText);
    if (it == m_mapHoldingRows.end()) return;
    // The row leaves its product's list first, while the iterator still gives access to it; the
    // count is then taken from the shortened list.
    if (auto product = it->second->pProduct.lock()) {
        auto& rows = product->holdingRows;
        rows.erase(std::remove(rows.begin(), rows.end(), it->second), rows.end());
        product->nHoldingCount = static_cast<int>(rows.size());
    }
    m_mapHoldingRows.erase(it);
}

void CTradeData::ClearHoldingRows()
{
    for (auto& [id, row] : m_mapHoldingRows) {
        if (auto product = row->pProduct.lock()) {
            product->holdingRows.clear();
            product->nHoldingCount = 0;
        }
        // A row still held elsewhere must not lead back to a product whose list no longer contains
        // it.
        row->pProduct.reset();
    }
    m_mapHoldingRows.clear();
}

void CTradeData::LinkHoldingRows()
{
    for (auto& [id, row] : m_mapHoldingRows) {
        // The link is weak, so it is empty for a row never linked and also for one whose product
        // has been destroyed. Both are looked up again by the mapped symbol name.
        if (row->pProduct.lock()) continue;
        row->pProduct = FindProduct(AnsiToCString(MapSymbolName(row->strSymbol)));
    }
}

// ---------------------------------------------------------------- deals

bool CTradeData::AddOrUpdateDeal(const RAVN5_DATA_DEAL* deal)
{
    if (!deal) return false;
    auto it = m_mapDeals.find(deal->id);
    if (it != m_mapDeals.end()) {
        *it->second = *deal;
        return false;
    }
    auto copy = std::make_shared<RAVN5_DATA_DEAL>(*deal);
    m_mapDeals.emplace(deal->id, copy);
    // The map already has its own reference to the record, so this one can be moved into the list.
    m_listDeals.push_back(std::move(copy));
    return true;
}

void CTradeData::ClearDeals()
{
    m_listDeals.clear();
    m_mapDeals.clear();
}

std::shared_ptr<RAVN5_DATA_DEAL> CTradeData::FindDeal(DWORD id) const
{
    auto it = m_mapDeals.find(id);
    return it == m_mapDeals.end() ? nullptr : it->second;
}

// ---------------------------------------------------------------- totals

namespace {
// The argument carries its values in the triple of its own direction.
struct Triple
{
    double lots, amount, net;
};
Triple ArgTriple(const tagSymbolPositionTotals& a)
{
    // A direction of 2 is the sell side; any other value counts as buy.
    return a.dr == 2 ? Triple{a.sellLots, a.sellAmount, a.sellNet} : Triple{a.buyLots, a.buyAmount, a.buyNet};
}
// The sign makes one routine serve both ways: 1 adds a position's values and -1 takes them out
// again.
void AddToSide(tagSymbolPositionTotals& rec, BYTE dr, const Triple& v, double sign)
{
    if (dr == 2) {
        rec.sellLots += sign * v.lots;
        rec.sellAmount += sign * v.amount;
        rec.sellNet += sign * v.net;
    } else {
        rec.buyLots += sign * v.lots;
        rec.buyAmount += sign * v.amount;
        rec.buyNet += sign * v.net;
    }
}
} // namespace

void CTradeData::AddProductInfo(const tagSymbolPositionTotals& arg)
{
    auto it = m_mapPositionTotals.find(arg.strSymbol);
    if (it == m_mapPositionTotals.end()) {
        auto rec = std::make_shared<tagSymbolPositionTotals>();
        rec->strSymbol = arg.strSymbol;
        AddToSide(*rec, arg.dr, ArgTriple(arg), 1.0);
        m_mapPositionTotals.emplace(arg.strSymbol, std::move(rec));
        return;
    }
    AddToSide(*it->second, arg.dr, ArgTriple(arg), 1.0);
}

void CTradeData::DeleteProductInfo(const tagSymbolPositionTotals& arg)
{
    auto it = m_mapPositionTotals.find(arg.strSymbol);
    if (it == m_mapPositionTotals.end()) return;
    tagSymbolPositionTotals& rec = *it->second;
    AddToSide(rec, arg.dr, ArgTriple(arg), -1.0);
    // Subtraction can leave a tiny rest: 0.3 - 0.1 - 0.2 gives about -2.8e-17 and not 0. A side
    // without positive lots is therefore set to exact zeros, amount and net included.
    if (!(rec.sellLots > 0)) rec.sellLots = rec.sellAmount = rec.sellNet = 0;
    if (!(rec.buyLots > 0)) rec.buyLots = rec.buyAmount = rec.buyNet = 0;
    // The record goes only when both sides are empty; with one side left it stays.
    if (!(rec.sellLots > 0) && !(rec.buyLots > 0)) m_mapPositionTotals.erase(it);
}

// Zeroes the totals but keeps the record in the map, unlike DeleteProductInfo, so pointers already
// handed out still refer to the live record.
void CTradeData::ClearOneProductInfo(const std::string& symbol)
{
    auto it = m_mapPositionTotals.find(symbol);
    if (it == m_mapPositionTotals.end()) return;
    tagSymbolPositionTotals& rec = *it->second;
    rec.buyLots = rec.buyAmount = rec.buyNet = 0;
    rec.sellLots = rec.sellAmount = rec.sellNet = 0;
}

std::shared_ptr<tagSymbolPositionTotals> CTradeData::FindSymbolPositionTotals(const std::string& symbol) const
{
    auto it = m_mapPositionTotals.find(symbol);
    return it == m_mapPositionTotals.end() ? nullptr : it->second;
}

double CTradeData::GetTotalLots() const
{
    double total = 0;
    // Both directions add up and do not offset each other: 1.0 buy and 0.4 sell make 1.4.
    for (const auto& [name, rec] : m_mapPositionTotals) total += rec->buyLots + rec->sellLots;
    return total;
}

// ---------------------------------------------------------------- holidays, trade times

void CTradeData::AddOrUpdateHoliday(const RAVN5_HOLIDAY_INFO* h)
{
    if (!h) return;
    auto it = m_mapHolidays.find(h->ID);
    if (it != m_mapHolidays.end()) {
        *it->second = *h;
        // Only a change to a known holiday is announced; a new one is added without notice.
        GetTradeEnvironment()->NotifyDeepReport(DC_DEEP_REPORT, 0);
        return;
    }
    auto copy = std::make_shared<RAVN5_HOLIDAY_INFO>(*h);
    m_mapHolidays.emplace(h->ID, copy);
    m_listHolidays.push_back(std::move(copy));
}

void CTradeData::ClearHolidays()
{
    m_listHolidays.clear();
    m_mapHolidays.clear();
}

std::shared_ptr<RAVN5_HOLIDAY_INFO> CTradeData::FindHoliday(DWORD id) const
{
    auto it = m_mapHolidays.find(id);
    return it == m_mapHolidays.end() ? nullptr : it->second;
}

void CTradeData::AddOrUpdateTradeTime(const RAVN5_TRADETIME_INFO* t)
{
    if (!t) return;
    auto it = m_mapTradeTimes.find(t->ID);
    if (it != m_mapTradeTimes.end()) {
        *it->second = *t;
        return;
    }
    auto copy = std::make_shared<RAVN5_TRADETIME_INFO>(*t);
    m_mapTradeTimes.emplace(t->ID, copy);
    m_listTradeTimes.push_back(std::move(copy));
}

void CTradeData::DeleteTradeTime(DWORD id)
{
    m_mapTradeTimes.erase(id);
    // The list has no index by id, so the record is searched there; leaving it in would keep its
    // window in force, since IsInTradingTime reads the list.
    auto it =
        std::find_if(m_listTradeTimes.begin(), m_listTradeTimes.end(), [id](const auto& t) { return t->ID == id; });
    if (it != m_listTradeTimes.end()) m_listTradeTimes.erase(it);
}

void CTradeData::ClearTradeTimes()
{
    m_listTradeTimes.clear();
    m_mapTradeTimes.clear();
}

std::shared_ptr<RAVN5_TRADETIME_INFO> CTradeData::FindTradeTime(DWORD id) const
{
    auto it = m_mapTradeTimes.find(id);
    return it == m_mapTradeTimes.end() ? nullptr : it->second;
}

bool CTradeData::IsInTradingTime(DWORD symbolId) const
{
    const int64_t now = GetTradeEnvironment()->GetServerTime();
    // A time of 0 means no server time is known, and then no symbol counts as trading.
    if (now == 0) return false;
    // 1970-01-01 was a Thursday (weekday 4).
    int64_t days = now / 86400;
    int64_t secs = now % 86400;
    // Division truncates toward zero, so times before 1970 need a step back: -1 becomes second
    // 86399 of day -1.
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    // Adding 7 keeps the sum positive for negative days. Day 0 gives 4, day 3 gives 14 % 7 = 0 for
    // Sunday, and day -1 gives 10 % 7 = 3 for Wednesday.
    const int weekday = static_cast<int>(((days % 7) + 7 + 4) % 7);
    const int minute = static_cast<int>(secs / 60);
    for (const auto& t : m_listTradeTimes) {
        if (t->Deleted || t->SymbolID != symbolId || !t->Enable) continue;
        // The remainder lets a Sunday stored as 7 match weekday 0.
        if ((t->DayOfWeek % 7) != weekday) continue;
        // Both ends count in whole minutes: a window from 60 to 120 runs from 01:00:00 through
        // 02:00:59.
        if (t->StartTime <= minute && minute <= t->EndTime) return true;
    }
    // A symbol with no enabled window for this weekday is not trading.
    return false;
}
