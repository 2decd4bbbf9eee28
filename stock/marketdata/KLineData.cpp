/*
 * Keeps price bars per product and period in memory, fed by server batches through SaveKLine and
 * by live quotes through MergeQuote. GetOneKLine copies a window of them into a caller's series
 * and asks the server for what is lacking through RequestBars. Longer periods are not requested as
 * such: BuildDerivedBars folds them from a base period, and the covered range kept in each entry
 * saves refolding old bars. SaveKLine resets those ranges, since new base bars can change any
 * derived bar. The cache is shared under m_lock, which the methods take again while already
 * holding it.
 */
#include "marketdata/KLineData.h"
#include "marketdata/MarketDataState.h"

#include "core/ClientConfig.h"
#include "marketdata/Data.h"
#include "formula/FormulaRecord.h"
#include "marketdata/HistoryRequests.h"
#include "core/Log.h"
#include "core/MarketHours.h"
#include "marketdata/TradingSessions.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <ctime>
#include <iterator>

// ---------------------------------------------------------------------------
// Period table

uint32_t GetPeriodSeconds(int p, int n)
{
    // Months and years are nominal here, 30 and 365 days, so the result suits distances and
    // estimates but not calendar boundaries. An unknown period gives 0, and a negative n counts as
    // 0.
    switch (p) {
    case KP_MIN1: return 60;
    case KP_MIN5: return 300;
    case KP_MIN15: return 900;
    case KP_MIN30: return 1800;
    case KP_HOUR: return 3600;
    case KP_DAY: return 86400;
    case KP_WEEK: return 604800;
    case KP_MONTH: return 2592000;
    case KP_YEAR: return 31536000;
    case KP_NDAY: return uint32_t(std::max(n, 0)) * 86400u;
    case KP_NMIN: return uint32_t(std::max(n, 0)) * 60u;
    case KP_NHOUR: return uint32_t(std::max(n, 0)) * 3600u;
    case KP_MIN3: return 180;
    case KP_HOUR2: return 7200;
    case KP_HOUR4: return 14400;
    default: return 0;
    }
}

namespace {

// 0 means the period has no fixed grid and its times are left as they are, which AlignBarTime
// relies on to avoid a division by zero.
uint32_t AlignUnit(int p, int n)
{
    switch (p) {
    case KP_MIN5: return 300;
    case KP_MIN15: return 900;
    case KP_MIN30: return 1800;
    case KP_HOUR: return 3600;
    case KP_NDAY: return uint32_t(std::max(n, 0)) * 86400u;
    case KP_NMIN: return uint32_t(std::max(n, 0)) * 60u;
    case KP_NHOUR: return uint32_t(std::max(n, 0)) * 3600u;
    default: return 0;
    }
}

// Unlike AlignUnit this leaves out the one-hour and n-day periods, so CeilBarTime returns their
// stamps unchanged.
uint32_t RoundUnit(int p, int n)
{
    switch (p) {
    case KP_MIN5: return 300;
    case KP_MIN15: return 900;
    case KP_MIN30: return 1800;
    case KP_NMIN: return uint32_t(std::max(n, 0)) * 60u;
    case KP_NHOUR: return uint32_t(std::max(n, 0)) * 3600u;
    default: return 0;
    }
}

#define g_serverOffset (MarketDataState().nServerOffset)

bool BreakDownWithOffset(int64_t t, std::tm& out)
{
    // Time 0 stands for no time, so the month and year helpers answer -1 for it instead of a date
    // in 1970.
    if (t == 0) return false;
    // The offset is added first and the sum is broken down as UTC, which yields the server's
    // calendar whatever zone the computer is set to.
    const time_t when = time_t(t + g_serverOffset.load(std::memory_order_relaxed));
    return gmtime_r(&when, &out) != nullptr;
}

int32_t ServerOffsetForCore() { return g_serverOffset.load(std::memory_order_relaxed); }

// One record per observer: each receiver frees its own.
void PostRequestRecord(const CDataBase& store, DWORD codeId, uint32_t position, int direction)
{
    for (HWND h : store.GetObservers()) {
        auto* rec = new int32_t[3]{int32_t(codeId), int32_t(position), direction};
        // A record that could not be posted has no receiver to free it, so it is freed here.
        if (!PostMessageW(h, WM_DATA_CHANGED, DC_KLINE_REQUEST, reinterpret_cast<LPARAM>(rec))) delete[] rec;
    }
}

} // namespace

// Rounds down to the period's grid: with five-minute bars 1000 becomes 1000 / 300 * 300 = 900.
uint32_t AlignBarTime(uint32_t t, int p, int n)
{
    const uint32_t u = AlignUnit(p, n);
    return u == 0 ? t : t / u * u;
}

// Rounds up to the end of the bar: with five-minute bars 1000 becomes 1200, while 900 is already
// on the grid and stays.
uint32_t CeilBarTime(uint32_t t, int p, int n)
{
    const uint32_t u = RoundUnit(p, n);
    if (u == 0 || t % u == 0) return t;
    return (t / u + 1) * u;
}

int GetBasePeriod(int p)
{
    switch (p) {
    case KP_MIN15:
    case KP_MIN30: return KP_MIN5;
    case KP_WEEK:
    case KP_MONTH:
    case KP_YEAR:
    case KP_NDAY: return KP_DAY;
    case KP_NMIN:
    case KP_MIN3: return KP_MIN1;
    case KP_NHOUR:
    case KP_HOUR2:
    case KP_HOUR4: return KP_HOUR;
    default: return p;
    }
}

// Days are trading days: 5 to a week, 22 to a month and 12 * 22 = 264 to a year. RequestBars uses
// this to size a request, so it is an estimate and not the rule by which bars are folded.
int GetBaseBarsPerBar(int p, int n)
{
    switch (p) {
    case KP_MIN15: return 3;
    case KP_MIN30: return 6;
    case KP_WEEK: return 5;
    case KP_MONTH: return 22;
    case KP_YEAR: return 264;
    case KP_NDAY:
    case KP_NMIN:
    case KP_NHOUR: return std::max(n, 1);
    default: return 1;
    }
}

// The three-minute, two-hour and four-hour periods answer false, although they have a base period.
// Callers must run MapPeriodAlias first, which turns them into n-minute and n-hour periods that
// answer true.
bool IsDerivedPeriod(int p)
{
    switch (p) {
    case KP_MIN15:
    case KP_MIN30:
    case KP_WEEK:
    case KP_MONTH:
    case KP_YEAR:
    case KP_NDAY:
    case KP_NMIN:
    case KP_NHOUR: return true;
    default: return false;
    }
}

void MapPeriodAlias(int& p, int& n)
{
    switch (p) {
    case KP_MIN3:
        p = KP_NMIN;
        n = 3;
        break;
    case KP_HOUR2:
        p = KP_NHOUR;
        n = 2;
        break;
    case KP_HOUR4:
        p = KP_NHOUR;
        n = 4;
        break;
    case KP_NDAY:
    case KP_NMIN:
    case KP_NHOUR:
        if (n < 1) n = 1; // a multiple of 0 would divide by zero
        break;
    default: break;
    }
}

// Puts the multiple in the upper 16 bits, so that three-minute and ten-minute bars of one product
// get separate entries. Other periods use their plain number, the same key under which SaveKLine
// and MergeQuote file base bars. Only the low 16 bits of n are kept.
uint32_t PeriodKey(int p, int n)
{
    if (p == KP_NDAY || p == KP_NMIN || p == KP_NHOUR) return uint32_t(p & 0xFFFF) | uint32_t(n & 0xFFFF) << 16;
    return uint32_t(p);
}

void SetServerTimeOffset(int32_t offset) { g_serverOffset.store(offset, std::memory_order_relaxed); }
int32_t GetServerTimeOffset() { return g_serverOffset.load(std::memory_order_relaxed); }

int GetMonthWithOffset(int64_t t)
{
    std::tm b{};
    return BreakDownWithOffset(t, b) ? b.tm_mon + 1 : -1;
}

int GetYearWithOffset(int64_t t)
{
    std::tm b{};
    return BreakDownWithOffset(t, b) ? b.tm_year + 1900 : -1;
}

// A whole volume of -1 means not known, as opposed to a true 0.
tagKLineBar FreshBar()
{
    tagKLineBar b;
    std::memset(&b, 0, sizeof b);
    b.wholeVolume = -1;
    return b;
}

// Which field holds the amount depends on the record's class. Classes 2 and 3 carry a float in an
// integer field, so the bits are copied over; a plain conversion would turn the bit pattern into a
// huge number.
float QuoteGroupAmount(const tagKQuoteRecord& rec)
{
    float v = 0;
    switch (rec.cls[2]) {
    case 1: return rec.fHighSell;
    case 2: std::memcpy(&v, &rec.nValue84, 4); return v;
    case 3: std::memcpy(&v, &rec.nValue100, 4); return v;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------

CKLineData::CKLineData() { SetServerClockOffsetSource(&ServerOffsetForCore); }

CKLineData::~CKLineData() = default;

tagKLineCodeCache* CKLineData::FindCode(DWORD codeId) { return m_cache.Find(codeId); }

// The pointer leads into the cache and stays good only while m_lock is held, since DropPeriod can
// free the entry. A missing product and a missing period both give null.
tagKLinePeriodCache* CKLineData::FindPeriod(DWORD codeId, uint32_t key)
{
    tagKLineCodeCache* c = FindCode(codeId);
    if (!c) return nullptr;
    auto it = c->periods.find(key);
    return it == c->periods.end() ? nullptr : it->second.get();
}

// A positive count reads forward from position, a negative one reads backward and ends at it, and
// position 0 means the newest bar. False means no window was filled; with ask set, a request may
// have gone out all the same, and the caller can read again once bars arrive. With align set,
// position is moved to the period's grid and a missing bar is searched for further ahead.
bool CKLineData::GetOneKLine(DWORD codeId, int period, uint32_t position, int count, tagKLineSeries& series,
                             tagKLineRequestIds* ids, bool ask, int n, int noRefresh, bool align)
{
    if (ask) {
        WriteLog(4, u"CKLineData::GetOneKLine(), ID:%d, kind:%d, pos:%d, num:%d", int(codeId), period, int(position),
                 count);
        if (!align) PostRequestRecord(*this, codeId, position, count > 0 ? 1 : -1);
    }
    MapPeriodAlias(period, n);
    if (align && period >= 1 && period <= 17 && position != 0) position = AlignBarTime(position, period, n);

    tagDictItem item;
    if (!CData::GetInstance()->m_dict.GetItem(codeId, item)) return false;
    series.strSymbol = item.strSymbol;
    series.strName2 = item.strName;
    series.nClassKey = item.ClassKey();
    const DWORD classKey = item.ClassKey();

    CMyAutoLock guard(&m_lock);
    series.nWindowStart = 0;
    series.nFirstValid = 0;
    series.fMaxVolume = 0;

    tagKLineCodeCache* code = FindCode(codeId);
    if (!code) {
        if (ask) RequestBars(classKey, codeId, period, position, count, ids, n, 0);
        return false;
    }
    uint32_t key = uint32_t(period);
    if (IsDerivedPeriod(period)) {
        key = PeriodKey(period, n);
        // Derived bars are brought up to date on each read, because quotes may have changed their
        // base bars since the last one.
        BuildDerivedBars(codeId, period, key, n);
    }
    code->nAccess = GetQuoteServerTime();
    tagKLinePeriodCache* entry = FindPeriod(codeId, key);
    if (!entry || entry->bars.empty()) {
        if (ask) RequestBars(classKey, codeId, period, position, count, ids, n, 0);
        return false;
    }
    auto& bars = entry->bars;
    bool requested = false;
    std::map<uint32_t, tagKLineBar>::iterator at;
    if (position == 0) {
        if (ask && noRefresh != 1) {
            // The newest time the server has sent goes along with the request. The flag keeps the
            // check at the end from sending a second one for the same read.
            RequestBars(classKey, codeId, period, 0, count, ids, n, entry->nNewestReceived);
            requested = true;
        }
        if (count > 0) return false; // a forward read needs a position
        at = std::prev(bars.end());
    } else {
        at = bars.find(position);
        if (at == bars.end()) {
            if (ask) RequestBars(classKey, codeId, period, position, count, ids, n, 0);
            if (!align) return false;
            // Each probe steps on from the previous one (by 1, 2, 3, 8, 10 ...
            // bar lengths), so the nine probes reach 131 bar lengths ahead,
            // over the gap of a market break.
            const uint64_t step = GetPeriodSeconds(period, n);
            uint64_t probe = position;
            for (uint64_t i = 1; i <= 9 && at == bars.end(); ++i) {
                probe += step * i * std::max<uint64_t>(1, i / 2);
                if (probe > UINT32_MAX) break;
                at = bars.find(uint32_t(probe));
                if (at != bars.end()) position = uint32_t(probe);
            }
            if (at == bars.end()) return false;
        }
    }

    // The spare 1000 slots make room for a forward read, whose window starts at slot 1000 or
    // later. At worst it fills 1000 plus the number of cached bars, which still fits.
    const int needed = int(bars.size()) + 1000;
    if (series.nCapacity < needed || int(series.buffer.size()) < needed) {
        // The buffer is renewed only when it is too small. Otherwise slots outside the filled part
        // keep bars of an earlier read, so a reader must stay between nFirstValid and the end of
        // the window.
        series.buffer.assign(size_t(needed) + 1, FreshBar());
        std::memset(series.buffer.data(), 0xFF, sizeof(tagKLineBar) * size_t(needed));
        series.nCapacity = needed;
    }
    tagKLineBar* buf = series.buffer.data();
    uint32_t reRequest = position;
    const int want = count > 0 ? count : -count;
    // Every cached bar before the window goes with it: indicators run from
    // the first loaded bar, so a cumulative one (OBV and the like) keeps its
    // value at a bar wherever the window stands.
    if (count > 0) {
        const int before = int(std::distance(bars.begin(), at));
        // With 10 bars before the position the window starts at slot 1000 and the older bars fill
        // 990 to 999, so nFirstValid is 990. With 4000 older bars it starts at slot 4000 and
        // nFirstValid is 0.
        const int start = std::max(1000, before);
        int idx = start, copied = 0;
        auto it = at;
        uint32_t lastForward = 0;
        for (; it != bars.end() && copied < count; ++it, ++copied) {
            buf[idx++] = it->second;
            lastForward = it->first;
        }
        int backward = 0;
        idx = start - 1;
        for (auto rit = std::make_reverse_iterator(at); rit != bars.rend() && idx >= 0; ++rit, ++backward)
            buf[idx--] = rit->second;
        series.nWindowStart = start;
        series.nWindowCount = copied;
        series.nTotal = copied + backward;
        series.nFirstValid = start - backward;
        if (copied < count) reRequest = lastForward;
    } else {
        // A backward read is packed against the end of the buffer. With 5000 cached bars, the
        // newest as position and a count of -300, the bars fill slots 1000 to 5999 and the window
        // starts at 5700.
        int idx = needed - 1, copied = 0;
        uint32_t oldest = 0;
        auto rit = std::make_reverse_iterator(std::next(at));
        for (; rit != bars.rend() && idx >= 0; ++rit, ++copied) {
            buf[idx--] = rit->second;
            oldest = rit->first;
        }
        const int lowest = idx + 1;
        if (copied >= want) {
            series.nWindowStart = needed - want;
        } else {
            series.nWindowStart = lowest;
            // Too few bars were cached, so the request has to go on from the oldest one found.
            reRequest = oldest;
        }
        series.nFirstValid = lowest;
        series.nTotal = copied;
        series.nWindowCount = std::min(copied, want);
    }
    const uint32_t newestTime = bars.rbegin()->first;
    const int lastIdx = series.nWindowStart + series.nWindowCount - 1;
    series.bAtNewest = (lastIdx >= 0 && lastIdx < needed && buf[lastIdx].time == newestTime) ? 1 : 0;
    const uint32_t newestReceived = entry->nNewestReceived;
    // The lock is given up before the scan and the request. From here on the code may use the
    // caller's buffer and the copied values, but not entry or bars, which another thread can
    // change.
    guard.Disarm();
    m_lock.Unlock(0);

    series.nFirstTime = series.nWindowStart < needed ? buf[series.nWindowStart].time : 0;
    series.fHigh = 0;
    series.fLow = 1000000.0f;
    series.fMaxVolume = 0;
    series.fMaxAmount = 0;
    for (int i = series.nWindowStart; i < series.nWindowStart + series.nWindowCount; ++i) {
        const tagKLineBar& b = buf[i];
        series.fHigh = std::max(series.fHigh, std::max(b.high, b.close));
        series.fLow = std::min(series.fLow, std::min(b.low, b.close));
        series.fMaxVolume = std::max(series.fMaxVolume, b.volume);
        series.fMaxAmount = std::max(series.fMaxAmount, b.amount);
    }
    if (series.nWindowCount < want && ask && !requested) {
        // Quotes can build bars later than any the server has sent. Asking from the last received
        // bar lets the server fill the stretch between.
        if (count > 0 && reRequest > newestReceived) reRequest = newestReceived;
        RequestBars(classKey, codeId, period, reRequest, count, ids, n, 0);
    }
    return true;
}

// Turns a window of bars into a request for base bars. A count of -200 weekly bars becomes -230
// with the spare ones, and for a period numbered 2 to 17 it is multiplied by the base bars per
// bar: 230 * 5 = 1150 daily bars, sent as -1150. The sign tells the direction, as it does in
// GetOneKLine.
void CKLineData::RequestBars(DWORD classKey, DWORD codeId, int period, uint32_t position, int count,
                             tagKLineRequestIds* ids, int n, uint32_t newestTime)
{
    IHistoryRequestSink* sink = GetHistoryRequestSink();
    MapPeriodAlias(period, n);
    // A caller with ids has one request under way at a time: the earlier one is cancelled before
    // the new id takes its place at the end.
    if (ids && ids->nReqId != 0 && sink->IsAvailable()) {
        WriteLog(3, u"REQ Cancel, ID:%d, CodeID:%d.", ids->nReqId, int(codeId));
        tagKCancelRequest cancel{int32_t(classKey), int32_t(codeId), ids->nReqId};
        sink->Cancel(cancel);
    }
    uint32_t start = position;
    int64_t adjusted = count;
    if (count > 0) {
        adjusted += 100;
        if (period >= 1 && period <= 35) {
            const uint32_t back = 100u * GetPeriodSeconds(period, n);
            // A forward request starts 100 bars early, matching the 100 added to the count, and
            // the comparison keeps the unsigned subtraction from wrapping.
            start = position > back ? position - back : 0;
        }
    } else {
        adjusted -= 30;
    }
    // The count is 32-bit: a long derived period (a year is 264 days) asks
    // for far more base bars than 16 bits hold.
    int64_t barsToAsk =
        (adjusted < 0 ? -adjusted : adjusted) * ((period >= 2 && period <= 17) ? GetBaseBarsPerBar(period, n) : 1);
    // At least 500 base bars are asked for, however small the window. The upper bound keeps the
    // cast to 32 bits in range.
    barsToAsk = std::clamp<int64_t>(barsToAsk, 500, INT32_MAX);
    // With no start time the request begins 500 seconds past the server's clock, so that the bar
    // still forming lies inside it.
    if (start == 0) start = GetQuoteServerTime() + 500;

    tagKKLineRequest req{};
    req.nReqId = ids ? ids->nNextId : NextRequestId();
    req.nValue = int32_t(classKey);
    req.nCodeId = int32_t(codeId);
    req.nStartTime = int32_t(start);
    req.nCount = int32_t(adjusted > 0 ? barsToAsk : -barsToAsk);
    req.nPeriod = GetBasePeriod(period);
    KLineRequestSetNewest(req, newestTime);
    sink->RequestKLine(req);
    if (ids) ids->nReqId = req.nReqId;
}

// Stores a server batch under the period named in its head; the period argument is not used. The
// bars are read from the memory right behind the head, so the caller must pass one block that
// holds nCount of them.
bool CKLineData::SaveKLine(DWORD codeId, int /*period*/, const tagKKLineBatchHead* batch)
{
    if (!batch) return false;
    CMyAutoLock guard(&m_lock);
    tagKLineCodeCache* code = &m_cache.Obtain(codeId);
    code->nAccess = GetQuoteServerTime();
    // With the setting on, the access time is put back by 28800 seconds, eight hours. A product
    // touched by a batch then looks less recently used than one touched by a read or a quote.
    if (GetClientIniInt(u"FUNCCTL", u"kline-8hour", 1) != 0) code->nAccess -= 28800u;
    auto& slot = code->periods[uint32_t(batch->nPeriod)];
    if (!slot) slot = std::make_unique<tagKLinePeriodCache>();
    tagKLinePeriodCache& entry = *slot;
    ResetDerivedRanges(codeId);

    const auto* in = reinterpret_cast<const tagKKLineBatchBar*>(batch + 1);
    const uint32_t count = batch->nCount;
    // Order 1 means the newest bar comes first; otherwise it is the last. An empty batch gives
    // index 0, which is never read because both uses depend on count.
    const uint32_t newestIndex = batch->nOrder == 1 ? 0 : (count ? count - 1 : 0);
    for (uint32_t i = 0; i < count; ++i) {
        const tagKKLineBatchBar& r = in[i];
        auto it = entry.bars.find(r.nTime);
        tagKLineBar* b = nullptr;
        if (it == entry.bars.end()) {
            b = &(entry.bars[r.nTime] = FreshBar());
            b->time = r.nTime;
            b->open = r.fOpen;
            b->high = r.fHigh;
            b->low = r.fLow;
            b->close = r.fClose;
            b->volume = r.fVolume;
        } else if (it->second.fromQuotes && i == newestIndex) {
            // The newest bar may still be forming, and quotes may have carried it past the
            // server's snapshot. Its close is therefore kept and its range only widens: a quoted
            // high of 105 survives a server high of 103. Open and volume come from the server.
            b = &it->second;
            b->open = r.fOpen;
            b->high = std::max(b->high, r.fHigh);
            b->low = std::min(b->low, r.fLow);
            b->volume = r.fVolume;
        } else {
            b = &it->second;
            b->time = r.nTime;
            b->open = r.fOpen;
            b->high = r.fHigh;
            b->low = r.fLow;
            b->close = r.fClose;
            b->volume = r.fVolume;
        }
        b->amount = r.fAmount;
        // The bar now counts as the server's. Until another quote touches it, a later batch
        // replaces it whole.
        b->fromQuotes = 0;
        b->wholeVolume = int32_t(r.fVolume);
    }
    if (count > 0) entry.nNewestReceived = in[newestIndex].nTime;
    NotifyObservers(DC_KLINE, LPARAM(codeId));
    CData::GetInstance()->m_marketData.NotifyObservers(DC_REFRESH_ALL, LPARAM(-1));
    return true;
}

// Starts a bar with the quote as its only price. A bar already stored at barTime is replaced, so
// callers compare with the last bar first. The fromQuotes mark is what lets SaveKLine merge into
// the bar later.
void CKLineData::AddBarFromQuote(tagKLinePeriodCache& entry, const tagKQuoteRecord* rec, uint32_t barTime)
{
    if (!rec) return;
    tagKLineBar b = FreshBar();
    b.time = barTime;
    b.open = b.high = b.low = b.close = rec->fPrice;
    b.volume = rec->fCurVolume;
    b.amount = QuoteGroupAmount(*rec);
    b.wholeVolume = -1;
    b.fromQuotes = 1;
    entry.bars[barTime] = b;
}

// The quote's volume and amount are added on, so each quote must be merged just once.
void CKLineData::UpdateBarFromQuote(tagKLineBar* bar, const tagKQuoteRecord* rec)
{
    if (!bar || !rec) return;
    if (rec->fPrice > bar->high) bar->high = rec->fPrice;
    if (rec->fPrice < bar->low) bar->low = rec->fPrice;
    bar->close = rec->fPrice;
    bar->volume += rec->fCurVolume;
    bar->amount += QuoteGroupAmount(*rec);
    bar->fromQuotes = 1;
}

// Needs at least one bar in the entry, which both callers make sure of by returning early on an
// empty one. For a session closing at 16:00, a quote at 16:00:20 has its minute cut to 16:00 and
// joins that bar, where the normal rule would open one for 16:01. False means the quote is not in
// the closing minute.
bool CKLineData::SessionCloseRule(DWORD codeId, tagKLinePeriodCache& e, const tagKQuoteRecord* rec, uint32_t t,
                                  uint32_t lastMinute)
{
    tagTradingSession s;
    GetTradingSession(0, codeId, s);
    // One session per product; a quote in the closing minute belongs to the
    // bar of that minute.
    if (s.closeHour != GetHourWithOffset(t) || s.closeMinute != GetMinuteWithOffset(t)) return false;
    const uint32_t m = t / 60u * 60u;
    tagKLineBar& last = e.bars.rbegin()->second;
    if (lastMinute == m)
        UpdateBarFromQuote(&last, rec);
    else
        AddBarFromQuote(e, rec, m);
    return true;
}

void CKLineData::MergeMinute(DWORD codeId, tagKLinePeriodCache& e, const tagKQuoteRecord* rec, uint32_t t)
{
    // Bars are stamped with the end of their minute. The comparison is made
    // on the UTC stamps themselves: the computer's own zone (half-hour zones,
    // daylight-saving days) has nothing to do with which bar a quote joins.
    const uint32_t end = (t / 60u + 1u) * 60u;
    if (e.bars.empty()) {
        AddBarFromQuote(e, rec, end);
        return;
    }
    tagKLineBar& last = e.bars.rbegin()->second;
    if (last.time == end) {
        UpdateBarFromQuote(&last, rec);
        return;
    }
    const uint32_t m = t / 60u * 60u;
    // Inside a session the quote opens the bar that ends its minute. Outside, only the closing
    // minute is accepted; any other quote changes no bar.
    if (!IsOutsideSessions(codeId, m + 60u, t)) {
        AddBarFromQuote(e, rec, m + 60u);
        return;
    }
    SessionCloseRule(codeId, e, rec, t, last.time / 60u * 60u);
}

void CKLineData::MergeFiveMinutes(DWORD codeId, tagKLinePeriodCache& e, const tagKQuoteRecord* rec, uint32_t t)
{
    const uint32_t s = t / 300u * 300u, end = s + 300u;
    if (e.bars.empty()) {
        AddBarFromQuote(e, rec, end);
        return;
    }
    tagKLineBar& last = e.bars.rbegin()->second;
    const uint32_t lm = last.time / 60u * 60u;
    // The last bar may carry any minute within the five-minute span, not just its end. For a quote
    // at 10:07 the span runs from 10:05 to 10:10: a last bar at 10:08 takes the quote, while one
    // at 10:05 belongs to the span before.
    if (s + 1u <= lm && lm <= end) {
        UpdateBarFromQuote(&last, rec);
        return;
    }
    const uint32_t m = t / 60u * 60u;
    if (!IsOutsideSessions(codeId, m + 60u, t)) {
        AddBarFromQuote(e, rec, end);
        return;
    }
    SessionCloseRule(codeId, e, rec, t, lm);
}

void CKLineData::MergeDay(DWORD codeId, tagKLinePeriodCache& e, const tagKQuoteRecord* rec, uint32_t t)
{
    uint32_t d = t;
    int h = 0, mn = 0;
    if (GetProductDayStart(codeId, h, mn)) {
        // Shifts the time so that the product's day begins at midnight, then cuts it to a date.
        // With a start at 7:00, a quote at 6:30 falls on the day before. A start after hour 8
        // opens the next day's trading: with 17:00, Monday 18:00 becomes 1:00 plus a day and
        // counts as Tuesday, and Monday 16:00 stays Monday.
        d = t - uint32_t(h) * 3600u - uint32_t(mn) * 60u;
        if (h > 8) d += 86400u;
    }
    const uint32_t D = d / 86400u * 86400u;
    if (!e.bars.empty() && e.bars.rbegin()->second.time == D)
        UpdateBarFromQuote(&e.bars.rbegin()->second, rec);
    else
        AddBarFromQuote(e, rec, D);
}

void CKLineData::MergeHour(tagKLinePeriodCache& e, const tagKQuoteRecord* rec, uint32_t t)
{
    // Hour bars also bear their end: a quote at 10:15 goes to the 11:00 bar. No session is looked
    // up here.
    const uint32_t next = (t / 3600u + 1u) * 3600u;
    if (!e.bars.empty() && e.bars.rbegin()->second.time == next)
        UpdateBarFromQuote(&e.bars.rbegin()->second, rec);
    else
        AddBarFromQuote(e, rec, next);
}

// Feeds one quote into every period listed in m_mergePeriods. The product and its entries are
// created when absent, so bars can grow from quotes before any batch has come. Derived periods are
// left to the next read.
bool CKLineData::MergeQuote(DWORD codeId, const tagKQuoteRecord* rec)
{
    if (!rec) return false;
    CMyAutoLock guard(&m_lock);
    const uint32_t t = rec->nTime;
    bool added = false;
    tagKLineCodeCache* code = &m_cache.FindOrAdd(codeId, added);
    code->nAccess = GetQuoteServerTime(); // once a quote: the clock is not free
    for (int p : m_mergePeriods) {
        auto& slot = code->periods[uint32_t(p)];
        if (!slot) slot = std::make_unique<tagKLinePeriodCache>();
        switch (p) {
        case KP_MIN1: MergeMinute(codeId, *slot, rec, t); break;
        case KP_MIN5: MergeFiveMinutes(codeId, *slot, rec, t); break;
        case KP_DAY: MergeDay(codeId, *slot, rec, t); break;
        case KP_HOUR: MergeHour(*slot, rec, t); break;
        default: break;
        }
    }
    NotifyObservers(DC_KLINE_LAST, LPARAM(codeId));
    return true;
}

namespace {

// Folds one base bar into the derived bar being built. Open stays that of the first part, while
// time and close follow the latest. The bar enters the cache only when finished, where it replaces
// one with the same time.
void MergeIntoDerivedBar(bool first, bool finished, const tagKLineBar& cur, tagKLineBar& bar,
                         tagKLinePeriodCache& entry, int period, int n)
{
    if (first) {
        bar.time = cur.time;
        bar.open = cur.open;
        bar.high = cur.high;
        bar.low = cur.low;
        bar.close = cur.close;
        bar.volume = cur.volume;
        bar.amount = cur.amount;
        bar.wholeVolume = cur.wholeVolume;
        bar.fromQuotes = 1;
    } else {
        bar.high = std::max(bar.high, cur.high);
        bar.low = std::min(bar.low, cur.low);
        bar.close = cur.close;
        bar.time = cur.time;
        bar.volume += cur.volume;
        bar.amount += cur.amount;
        // The whole-number volume is a sum as long as every part knows it.
        bar.wholeVolume = (bar.wholeVolume >= 0 && cur.wholeVolume >= 0) ? bar.wholeVolume + cur.wholeVolume : -1;
    }
    if (finished) {
        // The newest bar may end before its span is full. A 15-minute bar whose last part is 10:10
        // is still stamped 10:15, so the next rebuild overwrites it rather than adding a second
        // one.
        if (period >= 1 && period <= 17) bar.time = CeilBarTime(bar.time, period, n);
        entry.bars[bar.time] = bar;
    }
}

// Says whether cur is the last part of its derived bar. Minute and hour periods end on a grid
// boundary, such as 10:15 for 15 minutes, or when the next bar lies too far from the anchor. With
// an anchor of 10:00 a next bar at 10:20 ends the bar even if 10:15 never came.
bool EndsDerivedBar(int period, int n, uint32_t anchor, const tagKLineBar& cur, const tagKLineBar& next)
{
    switch (period) {
    case KP_MIN15:
    case KP_MIN30: {
        const uint32_t span = period == KP_MIN15 ? 15u : 30u;
        // UTC minutes: bar boundaries do not move with the computer's zone.
        return (cur.time / 60u) % span == 0 || (next.time - anchor) / 60u > span;
    }
    case KP_NMIN: return (cur.time / 60u) % uint32_t(n) == 0 || (next.time - anchor) / 60u > uint32_t(n);
    case KP_NHOUR: return (cur.time / 3600u) % uint32_t(n) == 0 || (next.time - anchor) / 3600u > uint32_t(n);
    case KP_NDAY: return (next.time - anchor) / 86400u > uint32_t(n);
    case KP_WEEK:
        // A week without bars between the two must still end the bar.
        return GetWeekdayWithOffset(cur.time) > GetWeekdayWithOffset(next.time) || next.time - cur.time >= 7u * 86400u;
    case KP_MONTH:
        // The year is compared as well, since bars a full year apart have the same month.
        return GetMonthWithOffset(cur.time) != GetMonthWithOffset(next.time) ||
            GetYearWithOffset(cur.time) != GetYearWithOffset(next.time);
    case KP_YEAR: return GetYearWithOffset(cur.time) != GetYearWithOffset(next.time);
    default: return true;
    }
}

} // namespace

// Needs the base bars in the cache and returns false without them, or when the period is its own
// base. Base bars within the range already covered are skipped; the rest are folded again and
// overwrite their old results.
bool CKLineData::BuildDerivedBars(DWORD codeId, int period, uint32_t key, int n)
{
    CMyAutoLock guard(&m_lock);
    tagKLineCodeCache* code = FindCode(codeId);
    if (!code) return false;
    MapPeriodAlias(period, n);
    const int base = GetBasePeriod(period);
    if (base == period) return false;
    auto bit = code->periods.find(uint32_t(base));
    if (bit == code->periods.end() || !bit->second) return false;
    const tagKLinePeriodCache& baseEntry = *bit->second;

    auto& slot = code->periods[key];
    if (!slot) {
        slot = std::make_unique<tagKLinePeriodCache>();
    } else if ((period == KP_WEEK || period == KP_MONTH || period == KP_YEAR || period == KP_NDAY) &&
               !slot->bars.empty()) {
        // These bars bear the time of their last base day, which moves as days are added. A weekly
        // bar stamped Tuesday would otherwise remain beside the one stamped Wednesday.
        slot->bars.erase(std::prev(slot->bars.end())); // the newest is rebuilt
    }
    tagKLinePeriodCache& d = *slot;
    d.nNewestReceived = baseEntry.nNewestReceived;
    const uint32_t aligned = AlignBarTime(d.nLastCovered, period, n);
    const uint32_t twoBars = 2u * GetPeriodSeconds(period, n);
    // The last two bars before the covered end are folded again. For 15-minute bars covered up to
    // 12:00 the skipped range ends at 11:30. The comparison keeps the subtraction from wrapping
    // below 0.
    const uint32_t limit = aligned > twoBars ? aligned - twoBars : 0;
    const bool covered = d.nFirstCovered != 0 && d.nLastCovered != 0;

    // F is the first derived bar folded in this run. L is the latest one that ended on a server
    // bar before any quote bar was met, and P is the one before L. Only P is recorded as covered,
    // because L may have ended just for want of further base bars.
    uint32_t F = 0, P = 0, L = 0;
    bool quotesMet = false;
    auto it = baseEntry.bars.begin();
    const auto end = baseEntry.bars.end();
    while (it != end) {
        if (covered && it->first > d.nFirstCovered && it->first <= limit) {
            ++it;
            continue;
        }
        tagKLineBar bar = FreshBar();
        bool first = true;
        const uint32_t anchor = AlignBarTime(it->second.time, period, n);
        while (it != end) {
            const tagKLineBar& cur = it->second;
            auto next = std::next(it);
            if (cur.time == 0) {
                it = next;
                continue;
            }
            // The last base bar always closes the derived bar, complete or not, so the current
            // week or hour can be shown while it is still forming.
            const bool finished = next == end || EndsDerivedBar(period, n, anchor, cur, next->second);
            MergeIntoDerivedBar(first, finished, cur, bar, d, period, n);
            first = false;
            it = next;
            if (finished) {
                if (F == 0) F = bar.time;
                if (cur.fromQuotes) {
                    quotesMet = true;
                } else if (!quotesMet) {
                    P = L;
                    L = bar.time;
                }
                break;
            }
        }
    }
    // The covered range only widens here; ResetDerivedRanges is what empties it.
    if (F != 0 && (F < d.nFirstCovered || d.nFirstCovered == 0)) d.nFirstCovered = F;
    if (P != 0 && P > d.nLastCovered) d.nLastCovered = P;
    return true;
}

void CKLineData::DropPeriod(DWORD codeId, uint32_t key)
{
    CMyAutoLock guard(&m_lock);
    tagKLineCodeCache* code = m_cache.Find(codeId);
    if (!code) return;
    code->periods.erase(key);
    // A product whose last period is gone leaves the cache too, and HasCode then answers false.
    if (code->periods.empty()) m_cache.Erase(codeId);
}

void CKLineData::ResetDerivedRanges(DWORD codeId)
{
    CMyAutoLock guard(&m_lock);
    tagKLineCodeCache* code = FindCode(codeId);
    if (!code) return;
    for (auto& [key, entry] : code->periods) {
        (void)key;
        // Zero in these fields means nothing is covered, so the next build folds every base bar
        // again. The derived bars themselves stay in place until they are overwritten.
        entry->nFirstCovered = entry->nLastCovered = 0;
    }
}

void CKLineData::ClearData(DWORD codeId, int period, int n)
{
    MapPeriodAlias(period, n);
    int told = period;
    if (IsDerivedPeriod(period)) {
        // The base bars go as well, or the next read would fold the same old data again. The sink
        // is told the base period, since that is the one RequestBars asks for.
        told = GetBasePeriod(period);
        DropPeriod(codeId, uint32_t(told));
        DropPeriod(codeId, PeriodKey(period, n));
    } else {
        DropPeriod(codeId, uint32_t(period));
    }
    IHistoryRequestSink* sink = GetHistoryRequestSink();
    if (sink->IsAvailable()) {
        WriteLog(3, u"ClearData, ");
        sink->ClearData(tagKClearData{0, told, int32_t(codeId)});
    }
}

// Counts the steps from a to b, so two neighbouring bars give 1 and the same bar gives 0. Both
// must be cached, else the result is -1, and a must not be later than b, because the count only
// walks forward.
int CKLineData::CountBarsBetween(DWORD codeId, int period, uint32_t a, uint32_t b, int n)
{
    MapPeriodAlias(period, n);
    CMyAutoLock guard(&m_lock);
    tagKLinePeriodCache* e = FindPeriod(codeId, IsDerivedPeriod(period) ? PeriodKey(period, n) : uint32_t(period));
    if (!e) return -1;
    auto ia = e->bars.find(a), ib = e->bars.find(b);
    if (ia == e->bars.end() || ib == e->bars.end()) return -1;
    return int(std::distance(ia, ib));
}

// Moves by cached bars, not by clock time, so breaks in trading do not count. An offset past
// either end stops at the first or last bar: +5 with two bars left gives the newest. A time that
// is not cached comes back unchanged.
uint32_t CKLineData::GetBarTimeByOffset(DWORD codeId, int period, uint32_t t, int offset, int n)
{
    MapPeriodAlias(period, n);
    CMyAutoLock guard(&m_lock);
    tagKLinePeriodCache* e = FindPeriod(codeId, IsDerivedPeriod(period) ? PeriodKey(period, n) : uint32_t(period));
    if (!e) return t;
    auto it = e->bars.find(t);
    if (it == e->bars.end() || offset == 0) return t;
    if (offset > 0) {
        for (int i = 0; i < offset && std::next(it) != e->bars.end(); ++i) ++it;
    } else {
        for (int i = 0; i < -offset && it != e->bars.begin(); ++i) --it;
    }
    return it->first;
}

bool CKLineData::GetBarMarks(DWORD codeId, std::vector<uint32_t>& out)
{
    CMyAutoLock guard(&m_lock);
    // The output is emptied before the lookup, so a product without marks leaves no old ones
    // behind. Marks come out in ascending order, as the set keeps them.
    out.clear();
    auto it = m_marks.find(codeId);
    if (it == m_marks.end()) return false;
    out.assign(it->second.begin(), it->second.end());
    return true;
}

void CKLineData::SetBarMarks(DWORD codeId, const std::set<uint32_t>& marks)
{
    CMyAutoLock guard(&m_lock);
    // The new set replaces the earlier one; marks are not merged.
    m_marks[codeId] = marks;
}

// Returns copies in ascending time, which stay good after the lock is released. Derived bars
// appear as last built, since nothing is folded or requested here.
std::vector<tagKLineBar> CKLineData::GetCachedBars(DWORD codeId, int period, int n)
{
    MapPeriodAlias(period, n);
    CMyAutoLock guard(&m_lock);
    std::vector<tagKLineBar> out;
    tagKLinePeriodCache* e = FindPeriod(codeId, IsDerivedPeriod(period) ? PeriodKey(period, n) : uint32_t(period));
    if (!e) return out;
    out.reserve(e->bars.size());
    for (const auto& [t, b] : e->bars) {
        (void)t;
        out.push_back(b);
    }
    return out;
}

size_t CKLineData::GetCachedCodeCount()
{
    CMyAutoLock guard(&m_lock);
    return m_cache.Size();
}

bool CKLineData::HasCode(DWORD codeId)
{
    CMyAutoLock guard(&m_lock);
    return FindCode(codeId) != nullptr;
}
