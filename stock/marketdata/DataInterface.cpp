/*
 * Stands between the client and its quote and history libraries: it counts the subscribed
 * products, sends the requests and takes in the records that come back. Requests go out through
 * m_pQuote or m_pHistory and are dropped when that library is not there. Records arrive on library
 * threads in the On... callbacks, which log them and pass them to the stores of CData or to
 * CState. Callbacks that test Gated() drop their record until CState reports the data ready.
 * Changed subscription counts reach the server through SendSubscription, which sends the whole
 * set.
 */
#include "marketdata/DataInterface.h"
#include "win/AppContext.h"
#include "marketdata/DataSourceStart.h"

#include "marketdata/HistoryRequests.h"

#include "win/AppFolder.h"
#include "marketdata/Data.h"
#include "core/Log.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/State.h"
#include "marketdata/TradeStoreLink.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <set>
#include <sys/stat.h>

namespace {

// The context owns the object; the slot only numbers its place there.

constinit CContextSlot<CDataInterface> kDataInterfaceSlot;
// Copies the bytes because a field inside a raw record need not be aligned for a direct read. No
// length is known here, so the caller has to be sure that the record reaches offset + 4.
int32_t ReadI32(const void* rec, size_t offset)
{
    int32_t v;
    std::memcpy(&v, static_cast<const BYTE*>(rec) + offset, 4);
    return v;
}

// Takes the four bytes over as a float's bit pattern; it does not convert an integer.
float ReadF32(const void* rec, size_t offset)
{
    float v;
    std::memcpy(&v, static_cast<const BYTE*>(rec) + offset, 4);
    return v;
}

// Lets callers skip work done just for a log line, such as a loop over entries or a time
// conversion. Relaxed order is enough because no other data depends on the level read.
bool LogOn(int level) { return level <= g_nLogLevel.load(std::memory_order_relaxed); }

} // namespace

// ---------------------------------------------------------------------------
// Subscriptions

std::vector<DWORD> GetConversionCodes(DWORD codeId)
{
    // Gives one code or none: the product that links a cross pair's first currency to USD. For
    // "EURJPY" it looks for "EURUSD" and, if there is none, for "USDEUR".
    std::vector<DWORD> out;
    const ITradeStoreLink* store = GetTradeStoreLink();
    auto product = store->FindProductBySource(CodeIntToString(codeId));
    if (!product || !product->pSymbol) return out;
    const RAVN5_DATA_SYMBOL& s = *product->pSymbol;
    // Profit-currency kind 3: neither the profit nor the base currency is USD.
    const bool cross = s.strProfitCurrency_ != u"USD" && s.strBaseCurrency_ != u"USD";
    // The first three letters are taken as a currency below, which holds only for a plain
    // six-letter pair; a name with a suffix, such as "EURJPY.x", gets no conversion product.
    if (!cross || s.type != 0 || s.Name.GetLength() != 6) return out;
    const CString c = s.Name.Left(3);
    auto viaUsd = store->FindProduct(c + u"USD");
    if (!viaUsd) viaUsd = store->FindProduct(CString(u"USD") + c);
    // A product without a code id is left out, as ChangeCounts would ignore the 0 anyway.
    if (viaUsd && viaUsd->nQuoteCodeId) out.push_back(viaUsd->nQuoteCodeId);
    return out;
}

// Adds delta to the count of every code, so that several users of one product can share its
// subscription. With requesterKey 0 each call counts; with another key only the first call does,
// and later ones return before any count is touched.
void CMarketSubscription::ChangeCounts(int delta, bool withConversion, DWORD requesterKey,
                                       const std::vector<DWORD>& codes)
{
    if (requesterKey != 0) {
        auto it = m_keys.find(requesterKey);
        if (it != m_keys.end()) return; // a key makes one change only
        m_keys[requesterKey] = 1;
    }
    auto apply = [&](DWORD code) {
        // An id of 0, or one that is negative as a signed number, is ignored and gets no entry.
        if (int32_t(code) <= 0) return;
        auto it = m_counts.find(code);
        const int32_t now = it == m_counts.end() ? 0 : it->second;
        // The floor keeps an extra removal from being carried forward: at -1 the next add would
        // only reach 0, and the product would stay unsubscribed although somebody wants it.
        m_counts[code] = std::max(0, now + delta);
    };
    for (DWORD code : codes) {
        apply(code);
        // The conversion product is counted along with its pair, so a removal needs the same
        // withConversion value as the add; otherwise the count of the USD product does not return
        // to where it was.
        if (withConversion && int32_t(code) > 0)
            for (DWORD c : GetConversionCodes(code)) apply(c);
    }
    if (requesterKey != 0) m_keys[requesterKey] = 1;
}

// Entries stay in the map after their count has fallen to 0, so they are filtered out here.
std::vector<DWORD> CMarketSubscription::GetSubscribedCodes() const
{
    std::vector<DWORD> out;
    for (const auto& [code, count] : m_counts)
        if (count > 0) out.push_back(code);
    return out;
}

int CMarketSubscription::GetCount(DWORD code) const
{
    auto it = m_counts.find(code);
    return it == m_counts.end() ? 0 : it->second;
}

// ---------------------------------------------------------------------------

CDataInterface* CDataInterface::GetInstance()
{
    return kDataInterfaceSlot.Get([] { return new CDataInterface(); },
                                  [](void* p) { delete static_cast<CDataInterface*>(p); });
}

void CDataInterface::DestroyInstance() { kDataInterfaceSlot.Free(); }

// Sends the complete set of products, not the difference from the last one. The result is
// kSubscriptionUnchanged or kSubscriptionRefused when nothing was sent, otherwise the library's
// answer, or 0 without a quote library.
int CDataInterface::SendSubscription(bool skipIfUnchanged)
{
    const std::vector<DWORD> codes = m_subscription.GetSubscribedCodes();
    std::vector<DWORD>& last = m_subscription.m_lastSent;
    if (codes.empty()) {
        // The server keeps pushing the last set until it is told the set is
        // empty, so an emptied set is sent once; an untouched empty one never.
        if (last.empty()) return kSubscriptionUnchanged;
    } else if (codes.size() > size_t(kKDataMaxSubscription)) {
        // The library takes at most 128 products; cutting the list would stop
        // quotes of the others without anyone noticing, so the change is
        // refused and said so.
        WriteLog(1, u"Subscription of %d products refused: at most %d products can be subscribed.", int(codes.size()),
                 kKDataMaxSubscription);
        // Returns before m_lastSent is touched, so it still describes the set sent before. The
        // counts keep the new products, so the refusal repeats until enough of them are removed.
        return kSubscriptionRefused;
    }
    if (skipIfUnchanged && !codes.empty() && last.size() == codes.size()) {
        // Compares as sets, since the order does not matter: {5, 7} and {7, 5} are the same. With
        // equal sizes and no code twice, finding each old code among the new ones is proof enough.
        const std::set<DWORD> now(codes.begin(), codes.end());
        bool same = true;
        for (DWORD c : last) same = same && now.count(c);
        if (same) return kSubscriptionUnchanged;
    }
    // The size check above keeps the loop within this array. The record points to it on the stack,
    // so the ids are valid only until this method returns.
    uint32_t ids[kKDataMaxSubscription] = {};
    for (size_t i = 0; i < codes.size(); ++i) ids[i] = codes[i];
    tagKSubscription rec{0, int32_t(codes.size()), ids};
    last = codes;
    WriteLog(3, u"REQ Subscribe, Num:%d", int(codes.size()));
    return m_pQuote ? m_pQuote->Subscribe(&rec) : 0;
}

// Changes the count alone, without the conversion product; the server hears of it with the next
// SendSubscription.
void CDataInterface::SubscribeCode(DWORD code) { m_subscription.AddCodes(false, 0, {code}); }

void CDataInterface::UnsubscribeCode(DWORD code, bool withConversion)
{
    m_subscription.RemoveCodes(withConversion, 0, {code});
}

// Changes both counts before sending, so the server gets one request with the final set. An old
// product that others still count stays subscribed, and switching to the same product normally
// sends nothing.
int CDataInterface::SwitchSubscription(DWORD oldCode, DWORD newCode, bool withConversion)
{
    m_subscription.RemoveCodes(withConversion, 0, {oldCode});
    m_subscription.AddCodes(withConversion, 0, {newCode});
    return SendSubscription(true);
}

// ---------------------------------------------------------------------------
// Requests

int CDataInterface::Login(const CString& userName, bool history)
{
    // The flag is set only when there is a library to log in to, and InformExit clears it again.
    // Without the library the result is 0.
    if (history && m_pHistory) {
        m_bHistoryLogin = true;
        WriteLog(4, u"Login, User Name:%s.", userName);
        return m_pHistory->Login(userName.GetString());
    }
    if (!history && m_pQuote) {
        m_bQuoteLogin = true;
        WriteLog(4, u"Login market, User Name:%s.", userName);
        return m_pQuote->Login(userName.GetString());
    }
    return 0;
}

// Keeps one open page request per requester: the previous one is cancelled, then the new one takes
// the id reserved in nNextId. With nReqId 4 and nNextId 5, request 4 is cancelled, 5 is sent and
// becomes nReqId, and a fresh id is reserved for next time.
void CDataInterface::RequestMarket(int32_t key, int16_t column, int16_t order, int16_t start, int16_t count,
                                   tagRequester* requester)
{
    if (!m_pQuote || !requester) return;
    // Cancels with the stored key, because the new request may be for another one. An nReqId of 0
    // means that nothing has been asked yet.
    if (requester->nReqId) SendCancelRequest(requester->nReqId, requester->nKey, 0);
    // Only the low 24 bits of the key go out, so 0x12080301 is asked for as 0x080301. CData masks
    // its classification keys in the same way.
    tagKMarketRequest req{requester->nNextId, key & 0xFFFFFF, column, order, start, count, 0};
    WriteLog(4, u"REQ Market, ID:%d, Bourse:%d, Seq:%d, Order:%d, Pos:%d, Num:%d", req.nReqId, req.nKey, column, order,
             start, count);
    m_pQuote->RequestMarket(&req);
    requester->nReqId = requester->nNextId;
    requester->nKey = key & 0xFFFFFF;
    requester->nNextId = NextRequestId();
}

int CDataInterface::RequestZiXuan(const tagKZiXuanRequest* req)
{
    if (!m_pQuote || !req) return 0;
    // Tested once here so that the loop over the entries costs nothing when level 4 is off.
    if (LogOn(4)) {
        WriteLog(4, u"REQ ZiXuan, ID:%d, Num:%d", req->nReqId, req->nCount);
        for (int i = 0; i < req->nCount; ++i)
            WriteLog(4, u"REQ ZiXuan, CodeID:%d, TypeID:%d", req->entries[i].nCodeId, req->entries[i].nKey);
    }
    return m_pQuote->RequestZiXuan(req);
}

int CDataInterface::RequestUptrend(const tagKUptrendRequest* req)
{
    if (!m_pHistory || !req) return 0;
    WriteLog(3, u"REQ Uptrend, ID:%d, Code ID:%d, Start Day:%d, Num:%d", req->nReqId, req->nCodeId, req->nStartDay,
             req->nCount);
    return m_pHistory->RequestUptrend(req);
}

int CDataInterface::RequestKLine(const tagKKLineRequest* req)
{
    if (!m_pHistory || !req) return 0;
    WriteLog(3, u"REQ KLine, ID:%d, Code ID:%d, KLine Type:%d, Start Time:%d, Num:%d", req->nReqId, req->nCodeId,
             req->nPeriod, req->nStartTime, req->nCount);
    // A start time of 0 is not a moment to print; it would show up in the log as a date around
    // 1970.
    if (req->nStartTime != 0 && LogOn(3)) {
        const time_t t = req->nStartTime;
        tm b{};
        localtime_r(&t, &b);
        WriteLog(3, u"KLine Start Time:%d-%d-%d %d:%d:%d.", b.tm_year + 1900, b.tm_mon + 1, b.tm_mday, b.tm_hour,
                 b.tm_min, b.tm_sec);
    }
    return m_pHistory->RequestKLine(req);
}

int CDataInterface::Cancel(const tagKCancelRequest* req)
{
    if (!m_pQuote || !req) return 0;
    WriteLog(3, u"REQ Cancel, ID:%d, CodeID:%d.", req->nReqId, req->nCodeId);
    return m_pQuote->Cancel(req);
}

// The parameters come in another order than the record's fields, which are key, code and request
// id. A request id of 0 stands for no request, and nothing is sent.
void CDataInterface::SendCancelRequest(int32_t reqId, int32_t key, int32_t codeId)
{
    if (reqId == 0 || !m_pQuote) return;
    tagKCancelRequest req{key, codeId, reqId};
    Cancel(&req);
}

void CDataInterface::InformExit()
{
    // Not while a data-source start is stopping or starting the libraries.
    std::lock_guard<std::mutex> guard(CDataSourceStarter::LibraryLock());
    // Cleared under the same lock as the two exits, so a data-source start sees either the state
    // before or the finished exit.
    m_bHistoryLogin = m_bQuoteLogin = false;
    if (m_pHistory) {
        WriteLog(3, u"Inform Exit!");
        m_pHistory->Exit();
    }
    if (m_pQuote) m_pQuote->Exit();
}

// ---------------------------------------------------------------------------
// Callbacks (library threads)

bool CDataInterface::Gated() const { return !CState::GetInstance()->m_bDataReady.load(); }

// Runs for every pushed quote. Like the other gated callbacks it returns 1 for a record dropped
// because the data is not ready, and 0 for one taken in or for a null pointer.
int CDataInterface::OnNotifyMarket(const void* rec, int)
{
    if (!rec) return 0;
    if (Gated()) return 1;
    const auto& q = *static_cast<const tagKQuoteRecord*>(rec);
    if (LogOn(4)) {
        const time_t t = q.nTime;
        tm b{};
        gmtime_r(&t, &b);
        WriteLog(4,
                 u"Recv Notify Market, ID:%d, PRICE:%0.5f, OPEN:%0.6f, CLOSE:%0.6f, VOL:%0.2f, CUR VOL:%0.2f, "
                 u"AMOUNT:%0.2f, CUR AMOUNT: %0.2f, TIME:%d, %02u:%02u:%02u, %d/%d/%d",
                 q.nCodeId, q.fPrice, q.fOpen, q.fPreClose, q.fVolume, q.fCurVolume, q.fAmount, q.fHighSell,
                 int(q.nTime), unsigned(b.tm_hour), unsigned(b.tm_min), unsigned(b.tm_sec), b.tm_year + 1900,
                 b.tm_mon + 1, b.tm_mday);
    }
    // In the notify mode the quote does not stop at this store: CData's forwarding hands notified
    // quotes on to the tick, time-sharing and K-line stores as well.
    CData::GetInstance()->m_marketData.SaveOneMarket(q.nCodeId, q, CMarketData::MODE_NOTIFY);
    return 0;
}

int CDataInterface::OnMarketPage(const void* rec, int announce)
{
    if (!rec) return 0;
    if (Gated()) return 1;
    tagKMarketPageHead head;
    std::memcpy(&head, rec, sizeof head);
    WriteLog(4, u"Recv Market, Bourse:%d, Seq:%d, Pos:%d, Num:%d", int(head.nKey), int(head.nColumn), int(head.nStart),
             int(head.nCount));
    // The rows start right behind the head. They are not copied here: the pointer leads into the
    // library's record, which has to hold as many rows as the head announces.
    const auto* rows = reinterpret_cast<const tagKQuoteRecord*>(static_cast<const BYTE*>(rec) + sizeof head);
    CData::GetInstance()->m_marketData.OnMarketPage(head, rows, announce != 0);
    return 0;
}

int CDataInterface::OnKLine(const void* rec)
{
    if (!rec) return 0;
    if (Gated()) return 1;
    const auto* batch = static_cast<const tagKKLineBatchHead*>(rec);
    WriteLog(3, u"Recv KLine, Code ID:%d, KLine Type:%d, Num:%d", int(batch->nCodeId), batch->nPeriod,
             int(batch->nCount));
    CData::GetInstance()->m_kline.SaveKLine(batch->nCodeId, batch->nPeriod, batch);
    return 0;
}

// Only the result code at the start of the record is logged; nothing is stored.
int CDataInterface::OnPriPriceFeed(const void* rec)
{
    if (!rec) return 0;
    if (Gated()) return 1;
    WriteLog(1, u"Recv PriPriceFeed, ResultCode:%d", ReadI32(rec, 0));
    return 0;
}

int CDataInterface::OnTick(const void* rec)
{
    if (!rec) return 0;
    if (Gated()) return 1;
    const auto* batch = static_cast<const tagKTickBatchHead*>(rec);
    WriteLog(3, u"Recv Tick, Code ID:%d, Num:%d", int(batch->nCodeId), int(batch->nCount));
    CData* data = CData::GetInstance();
    // Old ticks have to go before the new batch is saved; dropping the product afterwards would
    // throw away the new ticks too. Observers are told of the drop before the new ticks are in.
    if (data->m_detail.IsOutOfDate(batch->nCodeId, batch)) {
        data->m_detail.DropProduct(batch->nCodeId);
        data->NotifyObservers(DC_TIME_ZONE, 0);
        WriteLog(1, u"DetailData OutTime DoClear ID(%d)", int(batch->nCodeId));
    }
    data->m_detail.SaveTicks(batch->nCodeId, batch);
    return 0;
}

// Not gated, so these figures are taken in even while quotes are still being dropped.
int CDataInterface::OnFinance(const void* rec)
{
    if (!rec) return 0;
    WriteLog(4, u"Recv Finance, Num:%d", ReadI32(rec, 0));
    CData::GetInstance()->m_marketData.SaveFinance(rec);
    return 0;
}

int CDataInterface::OnDict(const void* rec)
{
    if (!rec) return 0;
    const auto* batch = static_cast<const tagKDictBatch*>(rec);
    WriteLog(1, u"Recv Dict, Num:%d", int(batch->nCount));
    const std::string folder = GetAppFolderUtf8() + "dict";
    // An existing folder is the normal case and not an error. Another failure is logged, and the
    // records still go to the store. mkdir makes one level only, so the application folder itself
    // must exist.
    if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) WriteLog(1, u"create dict dir : fail. code=%d", errno);
    CData::GetInstance()->m_dict.SaveDict(batch);
    return 0;
}

int CDataInterface::OnUptrend(const void* rec)
{
    if (!rec) return 0;
    if (Gated()) return 1;
    const auto* day = static_cast<const tagKUptrendDayHead*>(rec);
    WriteLog(3, u"Recv Uptrend, Code ID:%d, Day:%d, Num:%d, Close:%0.4f", int(day->nCodeId), int(day->nDay),
             day->nCount, double(day->fClose));
    CData::GetInstance()->m_uptrend.SaveUptrend(day->nCodeId, day->nDay, day);
    return 0;
}

int CDataInterface::OnServerTime(const void* rec)
{
    if (!rec) return 0;
    // A time of 0 does not set the clock, but CData still works out the daylight saving window
    // again and posts the session time.
    CData::GetInstance()->OnQuoteServerTime(static_cast<const tagKServerTime*>(rec)->nTime);
    return 0;
}

int CDataInterface::OnServerState(const void* rec)
{
    if (!rec) return 0;
    const auto& st = *static_cast<const tagKServerState*>(rec);
    WriteLog(3, u"Recv Sever State: %d!", st.nState);
    CState::GetInstance()->OnServerState(st);
    return 0;
}

int CDataInterface::OnBourseInfo(const void* rec)
{
    if (!rec) return 0;
    // The count fills the first two bytes. SaveBourseInfo reads entries of 24 bytes from offset 4,
    // so a record with 3 entries has to be at least 76 bytes long.
    uint16_t n = 0;
    std::memcpy(&n, rec, 2);
    WriteLog(4, u"Recv Bourse Info, Num:%d", int(n));
    CData::GetInstance()->SaveBourseInfo(rec);
    return 0;
}

int CDataInterface::OnBuySell(const void* rec)
{
    if (!rec) return 0;
    const auto& p = *static_cast<const tagBuySellPush*>(rec);
    WriteLog(5, u"Recv BuySell, Code ID:%d, flag:%d!", p.codeId, p.flags);
    CData::GetInstance()->m_buySell.SaveBuySell(p.codeId, p);
    return 0;
}

int CDataInterface::OnSnapshot(const void* rec)
{
    if (!rec) return 0;
    if (Gated()) return 1;
    const auto& q = *static_cast<const tagKQuoteRecord*>(rec);
    WriteLog(4,
             u"Recv SnapShot Market, ID:%d, PRICE:%0.5f, OPEN:%0.6f, CLOSE:%0.6f, VOL:%0.2f, CUR VOL:%0.2f, "
             u"AMOUNT:%0.2f, CUR AMOUNT: %0.2f, Buy:%0.2f, Sell:%0.2f, TIME:%d",
             q.nCodeId, q.fPrice, q.fOpen, q.fPreClose, q.fVolume, q.fCurVolume, q.fAmount, q.fHighSell, q.fBuy,
             q.fSell, int(q.nTime));
    CData::GetInstance()->m_marketData.SaveSnapshot(q.nCodeId, rec);
    return 0;
}

int CDataInterface::OnLoginState(const void* rec)
{
    if (!rec) return 0;
    const auto& st = *static_cast<const tagKLoginState*>(rec);
    WriteLog(3, u"Recv Login State, Sever Kind:%d State:%d, User Type:%d!", st.nServerKind, st.nState, st.nUserType);
    CState::GetInstance()->OnLoginState(st);
    return 0;
}

int CDataInterface::OnSpreadInfo(const void* rec)
{
    if (!rec) return 0;
    // Three 16-bit counts lie at offsets 6, 8 and 10. They are added as int, so even three times
    // 65535 does not wrap in the log.
    uint16_t counts[3];
    std::memcpy(counts, static_cast<const BYTE*>(rec) + 6, 6);
    WriteLog(4, u"Recv Spread Info, Num:%d", int(counts[0]) + counts[1] + counts[2]);
    CData::GetInstance()->m_dict.SaveSpreadInfo(rec);
    return 0;
}

int CDataInterface::OnMarketState(const void* rec)
{
    if (!rec) return 0;
    const BYTE type = static_cast<const BYTE*>(rec)[0];
    const BYTE state = static_cast<const BYTE*>(rec)[1];
    WriteLog(4, u"Recv Notify Market State, Type:%d, State:%d.", int(type), int(state));
    // Type 1 with state 5 resets group 1, and state 2 resets the group of its type: (3, 2) resets
    // group 3, while (3, 5) is only logged. A reset notifies the observers and drops the group's
    // ticks.
    if (type == 1 && state == 5)
        CData::GetInstance()->ResetMarket(1);
    else if (state == 2)
        CData::GetInstance()->ResetMarket(type);
    return 0;
}

int CDataInterface::OnSnapshotCount(const void* rec)
{
    if (!rec) return 0;
    const int32_t n = ReadI32(rec, 0);
    WriteLog(4, u"Recv Notify snapshot num:%d.", n);
    // Just stored in an atomic for others to read; unlike OnPackageCount, it notifies no
    // observers.
    CData::GetInstance()->m_nSnapshotCount = n;
    return 0;
}

int CDataInterface::OnPastDict(const void* rec)
{
    if (!rec) return 0;
    const auto* batch = static_cast<const tagKDictBatch*>(rec);
    WriteLog(4, u"Recv Past Dict Notify, Num:%d.", int(batch->nCount));
    CData::GetInstance()->m_dict.SavePastDict(batch);
    return 0;
}

int CDataInterface::OnNominalPrice(const void* rec)
{
    if (!rec) return 0;
    WriteLog(4, u"Recv Nominal Price Notify, CodeId:%d, Price:%.3f.", ReadI32(rec, 0), double(ReadF32(rec, 4)));
    // The code id lies at offset 0 and the price at offset 4. The store gets the whole record, and
    // the fair and settlement prices are passed on in the same way.
    CData::GetInstance()->m_marketData.SaveNominalPrice(DWORD(ReadI32(rec, 0)), rec);
    return 0;
}

int CDataInterface::OnFairPrice(const void* rec)
{
    if (!rec) return 0;
    WriteLog(4, u"Recv Fair Price Notify, CodeId:%d, Price:%.3f.", ReadI32(rec, 0), double(ReadF32(rec, 4)));
    CData::GetInstance()->m_marketData.SaveFairPrice(DWORD(ReadI32(rec, 0)), rec);
    return 0;
}

int CDataInterface::OnSettlementPrice(const void* rec)
{
    if (!rec) return 0;
    WriteLog(4, u"Recv Jiesuan Price Notify, CodeId:%d, Price:%.3f.", ReadI32(rec, 0), double(ReadF32(rec, 4)));
    CData::GetInstance()->m_marketData.SaveSettlementPrice(DWORD(ReadI32(rec, 0)), rec);
    return 0;
}

int CDataInterface::OnDataSourceState(const void* rec)
{
    if (!rec) return 0;
    const int32_t v = static_cast<const tagKDataSourceState*>(rec)->nConnected;
    WriteLog(1, u"Recv data src state, is connected:%d.", v);
    CState::GetInstance()->SetDataSourceConnected(v);
    return 0;
}

int CDataInterface::OnNetFlow(const void* rec)
{
    if (!rec) return 0;
    WriteLog(4, u"Recv net flow, total:%d, current:%d.", ReadI32(rec, 0), ReadI32(rec, 4));
    CData::GetInstance()->SaveNetFlow(ReadI32(rec, 0), ReadI32(rec, 4));
    return 0;
}

int CDataInterface::OnPackageCount(const void* rec)
{
    if (!rec) return 0;
    const int32_t n = ReadI32(rec, 0);
    WriteLog(4, u"Recv package num:%d.", n);
    CData* data = CData::GetInstance();
    // Stored before the observers are told, so that they read the new number.
    data->m_nPackageCount = n;
    data->NotifyObservers(DC_PACKAGE_COUNT, 0);
    return 0;
}

int CDataInterface::OnDayStart(const void* rec)
{
    if (!rec) return 0;
    // The store copies 40 bytes, so the record must be that long. GetDayStart later reads minutes
    // after midnight from offset 4: 1320 gives 22:00.
    CData::GetInstance()->SaveDayStart(rec);
    return 0;
}
