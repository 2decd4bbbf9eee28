/*
 * Keeps the ticks of each product in a cache, numbered by index, and copies windows of them into
 * series for display. Ticks come from two sources: SaveTicks merges pages from the server (field5
 * is 0) and AddQuoteTick appends one tick per live quote (field5 is 1), which a later page
 * replaces. GetOneDetail copies a window and requests what the store lacks; for a live tick
 * AppendToWindow just shifts the last window. Changes other than a plain append raise m_nStamp,
 * which tells that shortcut its window is stale. Requests go out and observers are told while
 * m_lock is held.
 */
#include "marketdata/DetailData.h"

#include "marketdata/Data.h"
#include "marketdata/FormulaList.h"
#include "marketdata/HistoryRequests.h"
#include "marketdata/KLineData.h"
#include "core/Log.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/TradeStoreLink.h"
#include "marketdata/TradingSessions.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace {

// A bound of zero means no bound, so a filter of 0 and 0 accepts every tick.
bool IsNoBound(double v) { return v > -1e-8 && v < 1e-8; }

// Both bounds are inclusive: with low 10 and high 50 the volumes 10 and 50 pass and 9 fails; with
// low 0 and high 50 just the upper test applies.
struct VolumeFilter
{
    double low, high;
    bool Accepts(float v) const
    {
        if (!IsNoBound(low) && v < low) return false;
        if (!IsNoBound(high) && v > high) return false;
        return true;
    }
};

// On false digits is left unchanged, and the callers then store the price unrounded.
bool ProductDigits(DWORD codeId, int& digits)
{
    auto product = GetTradeStoreLink()->FindProductBySource(CodeIntToString(codeId));
    if (!product || !product->pSymbol) return false;
    digits = product->pSymbol->Digits;
    return true;
}

void NotifyQuoteStore(WPARAM code, LPARAM lParam) { CData::GetInstance()->m_marketData.NotifyObservers(code, lParam); }

} // namespace

CDetailData::CDetailData() = default;
CDetailData::~CDetailData() = default;

// The stamp rises so that a window filled before the clearing is not extended from entries built
// afterwards.
void CDetailData::Clear()
{
    CMyAutoLock guard(&m_lock);
    ++m_nStamp;
    m_cache.Clear();
}

// With ids, the request takes the number the caller put in nNextId and leaves it in nReqId, so the
// next call can cancel it; without ids it takes a fresh number and cannot be cancelled this way.
// When the sink is not available nothing is sent and ids stay unchanged.
void CDetailData::RequestTicks(DWORD classKey, DWORD codeId, int32_t position, int count, tagKLineRequestIds* ids,
                               int32_t lastIndex, int32_t firstIndex)
{
    IHistoryRequestSink* sink = GetHistoryRequestSink();
    if (!sink->IsAvailable()) return;
    if (ids && ids->nReqId != 0) {
        WriteLog(3, u"REQ Cancel, ID:%d, CodeID:%d.", ids->nReqId, int(codeId));
        sink->Cancel(tagKCancelRequest{int32_t(classKey), int32_t(codeId), ids->nReqId});
    }
    tagKTickRequest req{};
    req.nReqId = ids ? ids->nNextId : NextRequestId();
    req.nKey = int32_t(classKey);
    req.nCodeId = int32_t(codeId);
    req.nPosition = position;
    req.nCount = count;
    req.nLastIndex = lastIndex;
    req.nFirstIndex = firstIndex;
    WriteLog(3, u"REQ Tick, ID:%d, Code ID:%d, Pos:%d, Num:%d, last index:%d, first index:%d", req.nReqId, int(codeId),
             position, count, lastIndex, firstIndex);
    sink->RequestTick(req);
    if (ids) ids->nReqId = req.nReqId;
}

// Position -1 stands for the newest tick. A count of zero or less takes -count ticks ending at the
// position, a positive count takes ticks from the position onwards. False means wrong parameters,
// an unknown product or a start tick that is not stored; in the last case the ticks are requested
// if ask is set, and the caller fetches again once they have arrived.
bool CDetailData::GetOneDetail(DWORD codeId, int32_t position, int count, tagTickSeries& series,
                               tagKLineRequestIds* ids, bool ask, double lowVolume, double highVolume)
{
    if (ask) WriteLog(4, u"CDetailData::GetOneDetail(), index:%d, num:%d,", position, count);
    // Nothing lies after the newest tick, so -1 goes with a negative count; zero is refused too.
    if (position == -1 && count >= 0) {
        WriteLog(2, u"CDetailData::GetOneDetail(), Param is wrong!");
        return false;
    }
    tagDictItem item;
    if (!CData::GetInstance()->m_dict.GetItem(codeId, item)) return false;
    series.strName2 = item.strName;
    series.strSymbol = item.strSymbol;
    std::copy(item.cls, item.cls + 3, series.cls);
    series.cls[3] = 0;
    const DWORD classKey = item.ClassKey();

    CMyAutoLock guard(&m_lock);
    tagTickCodeEntry* e = m_cache.Find(codeId);
    const uint32_t startIndex = (e && position == -1) ? e->nNewest : uint32_t(position);
    // The start index itself must be stored, since the copy begins at it; a neighbouring tick does
    // not do.
    if (!e || e->ticks.empty() || e->ticks.find(startIndex) == e->ticks.end()) {
        if (ask) RequestTicks(classKey, codeId, position, count, ids, 0, 0);
        return false;
    }
    e->nAccess = GetQuoteServerTime();
    auto& ticks = e->ticks;
    const int want = count > 0 ? count : -count;
    // Just unfiltered windows may use the shortcut or be recorded for it: a filter leaves holes in
    // the numbering, which AppendToWindow takes as a break.
    const bool plain = IsNoBound(lowVolume) && IsNoBound(highVolume);
    // A live tick while the newest window is shown: only the new ticks are copied.
    if (!ask && plain && position == -1 && count <= 0 && AppendToWindow(codeId, *e, want, series)) return true;
    // From here the buffer is rewritten, so the old record of its layout must not survive.
    series.filled = {};
    const auto at = ticks.find(startIndex);
    // Room for the window and up to 50 ticks beside it. Want 200 with 1000 ticks stored gives 300
    // slots; with 30 stored it gives 80. The buffer never shrinks here, so nCapacity may be larger
    // than n.
    const int n = std::min(want + 100, int(ticks.size()) + 50);
    if (series.nCapacity < n || int(series.buffer.size()) < n) {
        series.buffer.assign(size_t(n), tagTick{});
        series.nCapacity = n;
    }
    tagTick* buf = series.buffer.data();
    const VolumeFilter filter{lowVolume, highVolume};
    // In the copy field5 holds the tick's index, no longer its source. Tests for a received tick
    // must therefore read the stored tick, not the buffer.
    auto put = [&](int idx, uint32_t index, const tagTick& t) {
        buf[idx] = t;
        buf[idx].field5 = int32_t(index);
    };

    int receivedCopied = 0;
    uint32_t oldestReceived = startIndex, newestReceivedCopied = startIndex;
    bool anyReceived = false;
    // The window is filled from the buffer's end towards its start, so the newest tick sits in the
    // last slot.
    if (count <= 0) {
        int idx = series.nCapacity - 1, copied = 0;
        for (auto rit = std::make_reverse_iterator(std::next(at));
             rit != ticks.rend() && idx >= 0 && copied < want + 50; ++rit) {
            const tagTick& t = rit->second;
            // When asking, stop at a hole below the oldest received tick: after 1000, tick 995 is
            // still taken but 994 ends the copy. The received count then stays short and the
            // missing ticks are requested from 1000.
            if (ask && anyReceived && oldestReceived > rit->first && oldestReceived - rit->first > 5) break;
            if (!filter.Accepts(t.volume)) continue;
            put(idx--, rit->first, t);
            ++copied;
            if (t.field5 == 0) {
                ++receivedCopied;
                oldestReceived = rit->first;
                anyReceived = true;
            }
        }
        const int lowest = idx + 1;
        // With capacity 300, want 200 and 250 copied, the ticks fill slots 50 to 299 and the
        // window starts at 100, with 50 older ticks before it. With just 30 copied, both the
        // window and the valid part start at 270.
        series.nWindowStart = copied >= want ? series.nCapacity - want : lowest;
        series.nFirstValid = lowest;
        series.nTotal = copied;
        series.nWindowCount = std::min(copied, want);
    } else {
        // The start tick goes to slot 50; slots 0 to 49 are kept for older ticks, which the second
        // loop fills downwards.
        int idx = 50, forward = 0;
        for (auto it = at; it != ticks.end() && forward < count && idx < series.nCapacity; ++it) {
            if (!filter.Accepts(it->second.volume)) continue;
            put(idx++, it->first, it->second);
            ++forward;
            if (it->second.field5 == 0) {
                ++receivedCopied;
                newestReceivedCopied = it->first;
            }
        }
        int backward = 0;
        idx = 49;
        // This reverse iterator begins with the tick before the start one, which the forward loop
        // has already handled.
        for (auto rit = std::make_reverse_iterator(at); rit != ticks.rend() && idx >= 0; ++rit) {
            if (!filter.Accepts(rit->second.volume)) continue;
            put(idx--, rit->first, rit->second);
            ++backward;
        }
        series.nWindowStart = 50;
        series.nWindowCount = forward;
        series.nTotal = forward + backward;
        series.nFirstValid = 50 - backward;
    }

    // The newest window is asked for every time, naming the run already received. An older one is
    // asked for by its shortfall: want 200 with 120 received requests -80 from the oldest received
    // tick.
    if (ask && count <= 0) {
        if (position == -1)
            RequestTicks(classKey, codeId, -1, count, ids, int32_t(e->nNewestReceived), int32_t(e->nFirstReceived));
        else if (receivedCopied < want)
            RequestTicks(classKey, codeId, int32_t(oldestReceived), -(want - receivedCopied), ids, 0, 0);
    } else if (ask && count > 0) {
        // Quote ticks do not count as received. Count 100 with 60 received up to index 560
        // requests 40 from position 559.
        if (receivedCopied < count)
            RequestTicks(classKey, codeId, int32_t(newestReceivedCopied) - 1, count - receivedCopied, ids, 0, 0);
    } else if (!ask && count <= 0 && !IsNearZeroAt(4, lowVolume) && lowVolume > 0 && m_nRefill == 0) {
        // A lower volume bound can leave a live window short, so older ticks are requested without
        // ask. m_nRefill holds further refills back until SaveTicks clears it, and m_nRefillIndex
        // stops a repeat from the same oldest tick when a page brought nothing older.
        const uint32_t oldest = ticks.begin()->first;
        if (oldest != 0 && oldest != m_nRefillIndex) {
            m_nRefill = 1;
            if (receivedCopied < want) {
                m_nRefillIndex = oldest;
                // A separate set of ids leaves the caller's own request uncancelled and its
                // numbers unchanged.
                tagKLineRequestIds fresh;
                fresh.nNextId = NextRequestId();
                RequestTicks(classKey, codeId, int32_t(oldest), -(want - receivedCopied), &fresh, 0, 0);
            }
        }
    }
    series.nNewestIndex = e->nNewest;
    if (plain && position == -1 && count <= 0)
        series.filled = {codeId,        m_nStamp,  want, series.nWindowStart, series.nFirstValid, series.nWindowCount,
                         series.nTotal, e->nNewest};
    return true;
}

// Brings the series up to date without a full copy, with the same result. It applies just when
// nothing but appends happened to the store and the series still has the layout GetOneDetail
// recorded. On false the caller must do the full copy, as the buffer may already be shifted.
bool CDetailData::AppendToWindow(DWORD codeId, const tagTickCodeEntry& e, int want, tagTickSeries& series)
{
    const tagTickSeries::tagFilled& f = series.filled;
    if (f.nStamp != m_nStamp || f.nCodeId != codeId || f.nWant != want || f.nWindowStart != series.nWindowStart ||
        f.nFirstValid != series.nFirstValid || f.nWindowCount != series.nWindowCount || f.nTotal != series.nTotal ||
        e.nNewest < f.nNewest)
        return false;
    const int cap = series.nCapacity;
    // The full fetch would keep the buffer and fill it from its end as before
    // when the buffer is large enough still and the tail it holds is full.
    if (cap < std::min(want + 100, int(e.ticks.size()) + 50) || int(series.buffer.size()) < cap ||
        f.nTotal != want + 50 || f.nFirstValid != cap - f.nTotal)
        return false;
    const uint32_t added = e.nNewest - f.nNewest;
    // More new ticks than the tail holds would make the size of the move negative.
    if (added > uint32_t(f.nTotal)) return false;
    // The ticks added since, in order, each right after the one before.
    auto it = e.ticks.find(f.nNewest);
    // The walk starts at the last tick the window shows, so that tick must still be stored.
    if (it == e.ticks.end()) return false;
    tagTick* buf = series.buffer.data();
    if (added > 0) {
        // With capacity 300, 250 ticks held and 2 added, slots 52 to 299 move to 50 to 297, and
        // the new ticks go to 298 and 299.
        std::memmove(buf + f.nFirstValid, buf + f.nFirstValid + added, size_t(f.nTotal - int(added)) * sizeof(tagTick));
        for (int idx = cap - int(added); idx < cap; ++idx) {
            const uint32_t index = it->first + 1;
            if (++it == e.ticks.end() || it->first != index) {
                series.filled = {};
                return false;
            }
            buf[idx] = it->second;
            buf[idx].field5 = int32_t(it->first);
        }
    }
    // The layout stays as it was, so just the newest index moves on in the series and its record.
    series.nNewestIndex = e.nNewest;
    series.filled.nNewest = e.nNewest;
    return true;
}

// Removes quote ticks from the end back to the newest received one. With 500 received and quotes
// 501 to 503 stored, all three go and the next quote is numbered 501 again. As a number can thus
// return with another tick, each removal raises the stamp.
void CDetailData::DropQuoteTail(tagTickCodeEntry& e)
{
    while (!e.ticks.empty()) {
        auto last = std::prev(e.ticks.end());
        if (last->first <= e.nNewestReceived || last->second.field5 == 0) break;
        e.ticks.erase(last);
        ++m_nStamp;
    }
    e.nNewest = e.ticks.empty() ? 0 : e.ticks.rbegin()->first;
}

void CDetailData::DropDaysBefore(tagTickCodeEntry& e, uint32_t day)
{
    std::vector<std::pair<uint32_t, tagTick>> kept;
    for (const auto& [index, tick] : e.ticks)
        if (GetTradingDay(tick.time) >= day) kept.emplace_back(index, tick);
    // Nothing was older, so the stamp stays and the shown windows can still be extended.
    if (kept.size() == e.ticks.size()) return;
    ++m_nStamp;
    e.ticks.clear();
    e.ticks.Merge(std::move(kept));
    // The numbering goes on from the newest index, as the server's does.
}

void CDetailData::KeepBound(tagTickCodeEntry& e)
{
    // Trimming waits until the store is kTicksOverBound past its limit and then cuts back to the
    // limit at once, so it does not run, and spoil the append shortcut, on every tick.
    if (e.ticks.size() <= kMaxTicksHeld + kTicksOverBound) return;
    ++m_nStamp;
    e.ticks.DropOldest(e.ticks.size() - kMaxTicksHeld);
    // A request names the run received from the server that the store
    // holds: it starts no lower than the oldest tick kept.
    const uint32_t oldest = e.ticks.begin()->first;
    // If 100 to 900 were received and 300 is now the oldest tick, the run starts at 300. A run
    // that lies wholly below the oldest tick is left as it is.
    if (e.nFirstReceived < oldest && oldest <= e.nNewestReceived) e.nFirstReceived = oldest;
}

// Merges a page from the server into the product's ticks, then works out anew the newest index,
// the newest received one and the unbroken run that ends there. A null batch is refused; an empty
// one still tells the observers.
bool CDetailData::SaveTicks(DWORD codeId, const tagKTickBatchHead* batch)
{
    if (!batch) return false;
    m_nRefill = 0;
    CMyAutoLock guard(&m_lock);
    ++m_nStamp;
    tagTickCodeEntry& e = m_cache.Obtain(codeId);
    e.nAccess = GetQuoteServerTime();
    int digits = 0;
    const bool round = ProductDigits(codeId, digits);

    // The ticks lie directly behind the head in memory, so nCount must match what the library
    // delivered.
    const auto* in = reinterpret_cast<const tagKTickBatchTick*>(batch + 1);
    std::vector<std::pair<uint32_t, tagTick>> received;
    received.reserve(batch->nCount);
    for (uint32_t i = 0; i < batch->nCount; ++i) {
        const tagKTickBatchTick& r = in[i];
        // An entry without a time carries no tick.
        if (r.nTime == 0) continue;
        tagTick t;
        t.time = r.nTime;
        t.price = round ? float(RoundPrice(digits, r.fPrice)) : r.fPrice;
        t.volume = r.fVolume;
        t.field4 = r.nField4;
        // Marks the tick as received from the server; the run search and DropQuoteTail rely on it.
        t.field5 = 0;
        received.emplace_back(r.nIndex, t);
    }
    if (!e.bNumbered && !received.empty()) {
        // Quote ticks stored before any page were numbered from nothing: the
        // server holds those trades under their own numbers (this page the
        // newest of them), and they would stay below the page as older ones.
        e.ticks.clear();
        e.bNumbered = true;
    }
    uint32_t newestTime = 0;
    for (const auto& r : received) newestTime = std::max(newestTime, r.second.time);
    // The day never goes back, so a page of older ticks does not make the next quote look like a
    // new day.
    e.nDay = std::max(e.nDay, GetTradingDay(newestTime));
    e.ticks.Merge(std::move(received));
    if (batch->nCount > 0 && !e.ticks.empty()) {
        e.nNewest = e.ticks.rbegin()->first;
        for (auto rit = e.ticks.rbegin(); rit != e.ticks.rend(); ++rit) {
            if (rit->second.field5 == 0) {
                // Never below a number received before: a new trading day
                // drops the ticks of the days before, and an older page then
                // is not the server's newest (whose quote tail would go).
                e.nNewestReceived = std::max(e.nNewestReceived, rit->first);
                break;
            }
        }
        // Walks back while the indexes are consecutive and received: with 100 to 200 and 300 to
        // 400 stored, the run starts at 300. If the newest received tick has been dropped since,
        // the search finds nothing and the run is that one index.
        uint32_t first = e.nNewestReceived;
        auto it = e.ticks.find(first);
        while (it != e.ticks.begin() && it != e.ticks.end()) {
            auto prev = std::prev(it);
            if (prev->first + 1 != it->first || prev->second.field5 != 0) break;
            first = prev->first;
            it = prev;
        }
        e.nFirstReceived = first;
        // Just a page that ends at the newest received tick replaces the live ones; an older page
        // leaves the quote tail in place.
        if (e.nNewestReceived == in[batch->nCount - 1].nIndex) DropQuoteTail(e);
    }
    NotifyObservers(DC_DETAIL, LPARAM(codeId));
    NotifyQuoteStore(DC_REFRESH_ALL, LPARAM(-1));
    return true;
}

// Tells a page whose numbers run ahead of the store while its time lies behind: newest stored
// index 500 at time 5000, last page tick 620 at time 4000. It is judged just when the newest
// stored tick came from the server, as quote ticks have numbers given here.
bool CDetailData::IsOutOfDate(DWORD codeId, const tagKTickBatchHead* batch)
{
    if (!batch || batch->nCount == 0) return false;
    CMyAutoLock guard(&m_lock);
    const tagTickCodeEntry* found = m_cache.Find(codeId);
    if (!found || found->ticks.empty()) return false;
    const auto* in = reinterpret_cast<const tagKTickBatchTick*>(batch + 1);
    const tagKTickBatchTick* last = nullptr;
    // Entries without a time at the page's end are passed over.
    for (uint32_t i = batch->nCount; i-- > 0;) {
        if (in[i].nTime != 0) {
            last = &in[i];
            break;
        }
    }
    if (!last) return false;
    const tagTickCodeEntry& e = *found;
    const tagTick& newest = e.ticks.rbegin()->second;
    return last->nIndex > e.nNewest && newest.field5 == 0 && last->nTime < newest.time;
}

// Adds a live quote as the newest tick. The first quote of a product just creates its entry and
// stores no tick, so GetOneDetail finds it empty and requests a page.
bool CDetailData::AddQuoteTick(DWORD codeId, const tagKQuoteRecord* rec)
{
    if (!rec) return false;
    CMyAutoLock guard(&m_lock);
    bool added = false;
    tagTickCodeEntry& e = m_cache.FindOrAdd(codeId, added);
    if (added) {
        ++m_nStamp; // a new entry may have pushed an older one out
        return true;
    }
    e.nAccess = GetQuoteServerTime();
    // A quote without a time cannot be placed, but the entry still counts as used.
    if (rec->nTime == 0) return true;
    // The first quote of a new trading day: the store holds the product's
    // day, not every day the client has been running.
    const uint32_t day = GetTradingDay(rec->nTime);
    if (day > e.nDay) {
        // Day 0 means no day is known yet, so there is nothing to drop.
        if (e.nDay != 0) DropDaysBefore(e, day);
        e.nDay = day;
    }
    int digits = 0;
    const bool round = ProductDigits(codeId, digits);
    tagTick t;
    t.time = rec->nTime;
    t.price = round ? float(RoundPrice(digits, rec->fPrice)) : rec->fPrice;
    // The tick's volume is the quote's current volume; the status letter at
    // 76 stays in the fourth field where the lists look for it.
    t.volume = rec->fCurVolume;
    t.field4 = rec->status76[0];
    t.field5 = 1;
    // The number is provisional until a page brings the server's own. The stamp is not raised,
    // since a plain append is what AppendToWindow handles.
    e.nNewest += 1;
    // The newest index is normally past every stored one: placed at the end
    // without a search.
    e.ticks.insert_or_assign(e.ticks.end(), e.nNewest, t);
    KeepBound(e);
    NotifyObservers(DC_DETAIL_LIST, LPARAM(codeId));
    return true;
}

void CDetailData::DropProduct(DWORD codeId)
{
    CMyAutoLock guard(&m_lock);
    ++m_nStamp;
    m_cache.Erase(codeId);
}

void CDetailData::DropMarketKind(int kind)
{
    CMyAutoLock guard(&m_lock);
    ++m_nStamp;
    // A product the dictionary does not know keeps its ticks, as its kind cannot be told.
    m_cache.EraseIf([kind](DWORD codeId, const tagTickCodeEntry&) {
        tagDictItem item;
        return CData::GetInstance()->m_dict.GetItem(codeId, item) && item.cls[2] == kind;
    });
}

// Runs a K-line formula over ticks by making each one a bar whose four prices are the same. Bar i
// stands for buffer slot i, so firstIndex and endIndex are slots of the series.
bool CDetailData::ComputeFormula(const CString& name, const tagTickSeries& series, int firstIndex, int endIndex,
                                 tagPaneIndicator& result)
{
    CMyAutoLock guard(&m_lock);
    const int first = std::max(series.nFirstValid, 0);
    const int total = std::max(series.nTotal, 0);
    // Rounds up to blocks of 1024, with at least one slot to spare: 300 gives 1024, and 1024 gives
    // 2048. The bars are kept for the next call and shared by all series, hence the lock.
    const size_t want = size_t(total + first + 1024) / 1024 * 1024;
    if (m_bars.size() < want) m_bars.assign(want, tagKLineBar{});
    for (int i = first; i < first + total && i < int(series.buffer.size()) && size_t(i) < m_bars.size(); ++i) {
        const tagTick& t = series.buffer[size_t(i)];
        tagKLineBar& b = m_bars[size_t(i)];
        b = tagKLineBar{};
        b.time = t.time;
        b.open = b.high = b.low = b.close = t.price;
        b.volume = t.volume;
    }
    const int end = std::min(endIndex, int(m_bars.size()));
    return CData::GetInstance()->m_kline.ComputeFormula(name, m_bars.data(), 0, firstIndex, end, first, result);
}

// Copies the whole entry under the lock, so the caller can read it afterwards while the store goes
// on changing. On false out is left unchanged.
bool CDetailData::GetEntry(DWORD codeId, tagTickCodeEntry& out)
{
    CMyAutoLock guard(&m_lock);
    const tagTickCodeEntry* e = m_cache.Find(codeId);
    if (!e) return false;
    out = *e;
    return true;
}
