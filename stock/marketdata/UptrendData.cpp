/*
 * Keeps the one-minute price line of each product and day in a cache guarded by m_lock.
 * SaveUptrend lays a downloaded day out on the minute axis of its session, and MergeQuote then
 * extends such a stored day with live quotes; it never creates one. Reading goes through
 * GetOneDayLocked, which first carries the last price forward to the present and then copies the
 * day out. GetUptrend can also ask the server for history, and gathers several days into one
 * series that ComputeFormula turns into bars. A point's index is its minute from the session open,
 * so the slots below nCount are filled without gaps.
 */
#include "marketdata/UptrendData.h"

#include "core/ClientConfig.h"
#include "marketdata/Data.h"
#include "marketdata/FormulaList.h"
#include "marketdata/HistoryRequests.h"
#include "marketdata/KLineData.h"
#include "core/Log.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/TradingSessions.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Used on a day's close as the test for a day that has no prices; a NaN gives false.
bool NearZero(float v) { return v > -1e-8f && v < 1e-8f; }

tagUptrendPoint EmptyPoint()
{
    tagUptrendPoint p;
    // All-ones bytes make the floating-point fields NaN and the integer ones all ones, so a slot
    // not yet written cannot pass for a real price.
    std::memset(&p, 0xFF, sizeof p);
    return p;
}

void NewStoreDay(tagUptrendDay& d)
{
    d.points.assign(tagUptrendDay::kStoreCapacity, EmptyPoint());
    d.nCapacity = tagUptrendDay::kStoreCapacity;
}

// Market kinds 4 and 8 show no average line, so it does not widen the range.
bool AverageCounts(int kind) { return kind != 4 && kind != 8; }

// Only ever grows the range. The stored value is the first argument of std::max and std::min, so a
// NaN in the point leaves it as it was.
void Widen(tagUptrendDay& d, const tagUptrendPoint& p, bool withAverage)
{
    d.fHigh = std::max(d.fHigh, p.price);
    d.fLow = std::min(d.fLow, p.price);
    if (withAverage) {
        d.fHigh = std::max(d.fHigh, p.average);
        d.fLow = std::min(d.fLow, p.average);
    }
    d.fMaxVolume = std::max(d.fMaxVolume, p.volume);
}

// The time that names a day's session: that of the day's own date, found by
// its first point. A first point on a weekend evening (Monday's session opens
// on Sunday, which has no session of its own) stands for the day itself.
uint32_t SessionTimeOfDay(uint32_t day, uint32_t firstPoint)
{
    if (firstPoint == 0) return day;
    // Day 0 of the epoch was a Thursday, hence the 4: (0 + 4) % 7 = 4. A first point on Sunday at
    // 22:00 gives 0, and the session is then looked up by the day itself, the Monday.
    const int wd = int((firstPoint / 86400u + 4u) % 7u); // 0 Sunday
    return wd == 0 || wd == 6 ? day : firstPoint;
}

} // namespace

CUptrendData::CUptrendData() = default;
CUptrendData::~CUptrendData() = default;

void CUptrendData::Clear()
{
    CMyAutoLock guard(&m_lock);
    m_cache.Clear();
}

size_t CUptrendData::GetCachedCodeCount()
{
    CMyAutoLock guard(&m_lock);
    return m_cache.Size();
}

// Stores one downloaded day, replacing what the slot held up to the new count. A product missing
// from the dictionary is refused before the cache is touched, so no entry is made for it.
bool CUptrendData::SaveUptrend(DWORD codeId, uint32_t day, const tagKUptrendDayHead* rec)
{
    if (!rec) return false;
    tagDictItem item;
    if (!CData::GetInstance()->m_dict.GetItem(codeId, item)) return false;
    CMyAutoLock guard(&m_lock);
    tagUptrendCodeEntry& entry = m_cache.Obtain(codeId);
    entry.nAccess = GetQuoteServerTime();

    // The points lie directly behind the head in the same buffer, so the caller must pass a block
    // that really holds nCount of them. A negative count is read as none.
    const auto* pts = reinterpret_cast<const tagKUptrendDayPoint*>(rec + 1);
    const int np = std::max(rec->nCount, 0);
    const int32_t fill = np > 0 ? int32_t(pts[0].fVolume) : IsUsStandardTime(day);

    auto& slot = entry.days[day];
    if (!slot) {
        slot = std::make_unique<tagUptrendDay>();
        NewStoreDay(*slot);
    }
    tagUptrendDay& d = *slot;
    // Without a close there is nothing to start a line from, so only the head values are kept.
    // GetOneDayLocked tests the same close and returns such a day with no points.
    if (NearZero(rec->fClose)) {
        d.nDay = rec->nDay;
        d.fClose = rec->fClose;
        d.nValues[1] = rec->nValues[1];
        d.nValues[2] = rec->nValues[2];
    } else {
        const float close = rec->fClose;
        // The range starts afresh from the close, so a second save of the day does not inherit the
        // old extremes and the close always lies inside it.
        d.fHigh = d.fLow = close;
        d.fMaxVolume = 0;
        const uint32_t st = SessionTimeOfDay(day, np > 0 ? pts[0].nTime : 0);
        int L = 0;
        // L is the last index to fill. While the session still runs it is that of the last
        // received point; once it has ended the whole axis is filled. A session from 22:00 to
        // 21:00 has 1381 points, so L is 1380.
        const uint32_t end = GetSessionEnd(codeId, day, st);
        if (end == 0 || end >= GetQuoteServerTime())
            L = np == 0 ? 0 : std::max(0, GetMinuteIndex(codeId, pts[np - 1].nTime, st));
        else
            L = std::max(0, GetSessionPointCount(codeId, st) - 1);
        L = std::min(L, tagUptrendDay::kStoreCapacity - 1);
        const bool withAverage = AverageCounts(item.cls[2]);
        // The session and the ini switch once for the whole day.
        tagTradingSession session;
        GetSessions(codeId, session, st);
        const bool minusOneDay = IsUptrendMinusOneDay();
        int j = 0;
        for (int i = 0; i <= L; ++i) {
            // Drops points outside the session (index -1) and points whose minute is already
            // passed, so of two points in one minute the first is kept. With points at indexes 0
            // and 3, steps 1 and 2 leave j waiting and repeat point 0 with no volume, and step 3
            // takes the second one.
            while (j < np) {
                const int idx = MinuteIndexInSession(session, pts[j].nTime);
                if (idx >= 0 && idx >= i) break;
                ++j;
            }
            tagUptrendPoint& p = d.points[size_t(i)];
            if (j < np && MinuteIndexInSession(session, pts[j].nTime) == i) {
                p.time = pts[j].nTime;
                p.price = pts[j].fPrice;
                p.average = pts[j].fAverage;
                p.volume = pts[j].fVolume;
                p.fifth = int32_t(pts[j].fVolume);
                ++j;
            } else {
                // Minutes before the first received point have nothing to repeat and start from
                // the close.
                const tagUptrendPoint* prev = i > 0 ? &d.points[size_t(i - 1)] : nullptr;
                p.price = prev ? prev->price : close;
                p.average = prev ? prev->average : close;
                p.volume = 0;
                p.time = TimeOfIndexInSession(day, session, i, minusOneDay);
                p.fifth = fill;
            }
            Widen(d, p, withAverage);
        }
        d.fClose = close;
        d.nCount = L + 1;
        d.nDay = rec->nDay;
        std::copy(rec->nValues, rec->nValues + 3, d.nValues);
    }
    NotifyObservers(DC_TREND, LPARAM(codeId));
    CData::GetInstance()->RefreshAll();
    return true;
}

// Puts a live quote into its stored day. Returns false, with the day unchanged, when the product
// or day is not cached, the time is 0 or outside the session, or the axis has no room. It may set
// rec.nTime back by a minute for the caller.
bool CUptrendData::MergeQuote(DWORD codeId, tagKQuoteRecord& rec, int dictKind)
{
    CMyAutoLock guard(&m_lock);
    tagUptrendCodeEntry* found = m_cache.Find(codeId);
    if (!found) return false;
    tagUptrendCodeEntry& entry = *found;
    entry.nAccess = GetQuoteServerTime();
    const uint32_t t = rec.nTime;
    if (t == 0) return false;
    // The setting and the session are looked up once for the whole quote.
    const int64_t offset = GetServerTimeOffset();
    const int64_t span = GetTradingDayShift();
    // The shift moves the day change: with an offset of 0 and a span of 21600, 17:59 UTC stays in
    // its day, while 18:00 gives 64800 + 21600 = 86400 and so the next one.
    uint32_t day = uint32_t((int64_t(t) + offset + span) / 86400 * 86400 - offset);
    // A session that closes before the calendar's day change (gold closes at
    // 22:00, the trading day turns at 18:00) keeps its late minutes: they
    // belong to the day whose session holds them, not to the next one.
    auto sessionHolds = [&](uint32_t d) {
        tagTradingSession s;
        GetSessions(codeId, s, d);
        // A session past midnight opens on the date before: 22:00 to 21:00 for day d runs from
        // 22:00 of d - 1 to 21:00:59 of d. The open itself is excluded, as in a 24-hour session it
        // ends the previous day's last minute.
        const uint32_t open = d + uint32_t(s.OpenMinuteOfDay()) * 60u - (s.PastMidnight() ? 86400u : 0u);
        const uint32_t close = d + uint32_t(s.CloseMinuteOfDay()) * 60u;
        return t > open && t <= close + 59u;
    };
    // The step back needs all three: the computed day does not hold the time, the day before does,
    // and that day is stored.
    if (!sessionHolds(day) && sessionHolds(day - 86400u) && entry.days.count(day - 86400u)) day -= 86400u;
    auto dit = entry.days.find(day);
    if (dit == entry.days.end()) return false;
    tagUptrendDay& d = *dit->second;
    tagTradingSession session;
    if (!GetSessions(codeId, session, t) || !IsInSession(t, session)) return false;
    // A quote in the closing minute is reported to the caller one minute earlier: with a close at
    // 21:00, 21:00:30 becomes 20:59:30. The index below still comes from the unchanged t.
    if (!IsInSession(t / 60u * 60u + 60u, session)) rec.nTime -= 60u;

    const int k = MinuteIndexInSession(session, t);
    // The quote is written at k + 1, so that slot must exist too.
    if (k < 0 || k + 1 >= tagUptrendDay::kStoreCapacity) return false;
    if (dictKind < 0) {
        BYTE kind = 0;
        CData::GetInstance()->m_dict.GetKind(codeId, kind);
        dictKind = kind;
    }
    const bool withAverage = AverageCounts(dictKind);
    const uint32_t tradingDay = uint32_t((int64_t(t) + span) / 86400 * 86400);
    const bool minusOneDay = IsUptrendMinusOneDay();
    // Fills the minutes that had no quote. With nCount 606 and k 609, slots 606 to 609 repeat slot
    // 605 with no volume, and the quote then goes to slot 610.
    for (int i = std::max(d.nCount, 0); i <= k; ++i) {
        tagUptrendPoint& p = d.points[size_t(i)];
        const tagUptrendPoint* prev = i > 0 ? &d.points[size_t(i - 1)] : nullptr;
        p.price = prev ? prev->price : d.fClose;
        p.average = prev ? prev->average : d.fClose;
        p.volume = 0;
        p.time = TimeOfIndexInSession(tradingDay, session, i, minusOneDay);
        p.fifth = -1;
        Widen(d, p, withAverage);
    }
    tagUptrendPoint& p = d.points[size_t(k + 1)];
    // Points are stamped with the end of their minute: a quote at 10:05:20 belongs to 10:06. The
    // first quote of a minute sets the volume and later ones add to it; nCount must still be the
    // old count here, as it tells the two apart.
    if (k + 1 >= d.nCount) {
        p.time = t / 60u * 60u + 60u;
        p.price = rec.fPrice;
        p.volume = rec.fCurVolume;
        p.average = rec.fPrice;
    } else {
        p.price = rec.fPrice;
        p.volume += rec.fCurVolume;
        p.average = rec.fPrice;
    }
    const int kind = dictKind;
    // For these kinds the average is the amount divided by the volume of the quote. When the
    // volume is practically zero the previous point's average is kept, which avoids the division.
    // Other kinds use the price itself.
    if (kind >= 1 && kind <= 3) {
        if (std::fabs(rec.fVolume) > 1e-5f)
            p.average = rec.fAmount / rec.fVolume;
        else
            p.average = k >= 0 ? d.points[size_t(k)].average : p.average;
    }
    Widen(d, p, withAverage);
    p.fifth = -1;
    // One past the slot just written, k + 1.
    d.nCount = k + 2;
    NotifyObservers(DC_TREND_UPDATE, LPARAM(codeId));
    return true;
}

bool CUptrendData::GetOneDay(DWORD codeId, uint32_t day, tagUptrendDay& out)
{
    tagDictItem item;
    if (!CData::GetInstance()->m_dict.GetItem(codeId, item)) return false;
    CMyAutoLock guard(&m_lock);
    return GetOneDayLocked(codeId, day, out, item);
}

// The caller must hold m_lock. Although it reads, it also changes the stored day, since the
// minutes carried forward stay in the cache. On false, out has no points; a day without a close
// gives true with nCount 0.
bool CUptrendData::GetOneDayLocked(DWORD codeId, uint32_t day, tagUptrendDay& out, const tagDictItem& item)
{
    out.strName2 = item.strName;
    out.strSymbol = item.strSymbol;
    std::copy(item.cls, item.cls + 3, out.cls);
    out.cls[3] = 0;
    // The buffer only grows, so a caller that reuses out saves the allocation; clear() wipes
    // whatever an earlier day left in it.
    if (int(out.points.size()) < tagUptrendDay::kStoreCapacity) out.points.resize(tagUptrendDay::kStoreCapacity);
    out.nCapacity = int32_t(out.points.size());
    out.fHigh = out.fLow = out.fMaxVolume = 0;
    out.nCount = 0;
    auto clear = [&out](size_t from) {
        std::fill(out.points.begin() + std::ptrdiff_t(std::min(from, out.points.size())), out.points.end(),
                  tagUptrendPoint{0, 0, 0, 0, 0});
    };

    tagUptrendCodeEntry* found = m_cache.Find(codeId);
    if (!found) {
        clear(0);
        return false;
    }
    found->nAccess = GetQuoteServerTime();
    auto dit = found->days.find(day);
    if (dit == found->days.end()) {
        clear(0);
        return false;
    }
    tagUptrendDay& d = *dit->second;
    if (NearZero(d.fClose)) {
        clear(0);
        out.fClose = d.fClose;
        out.nDay = d.nDay;
        out.nValues[1] = d.nValues[1];
        out.nValues[2] = d.nValues[2];
        return true;
    }
    // Read before the opening point is set below, so that an empty day gives 0 and
    // SessionTimeOfDay falls back to the day itself.
    const uint32_t firstTime = d.nCount > 0 ? d.points[0].time : 0;
    if (d.nCount <= 0) {
        tagUptrendPoint& p0 = d.points[0];
        p0.price = p0.average = d.fClose;
        p0.volume = 0;
        p0.time = GetTimeOfMinuteIndex(day, codeId, 0, day);
        p0.fifth = -1;
        d.nCount = 1;
    }
    const uint32_t now = GetQuoteServerTime();
    // Carrying the price forward to the present only within the day's own
    // session: a day whose session has not opened yet (the next trading day
    // in the evening) keeps no minutes, and a past day stops at its close.
    // A session closes within its day: the sessions of the days before
    // (asking them reads the time zone) are not looked up at every refresh.
    bool inSession = false;
    if (now < day + 86400u) {
        tagTradingSession daySession;
        GetSessions(codeId, daySession, day);
        const uint32_t dayOpen =
            day + uint32_t(daySession.OpenMinuteOfDay()) * 60u - (daySession.PastMidnight() ? 86400u : 0u);
        const uint32_t dayClose = day + uint32_t(daySession.CloseMinuteOfDay()) * 60u;
        inSession = now + 60u > dayOpen && now < dayClose;
    }
    // True once the last point is more than a minute behind now. At 10:05:30 a last point of 10:04
    // is extended to 10:06, while one of 10:05 is left alone.
    if (inSession && d.points[size_t(d.nCount - 1)].time + 120u < now + 60u) {
        const uint32_t st = SessionTimeOfDay(day, firstTime);
        uint32_t e = now + 60u;
        // Past the close, e falls back to the session open, whose index 0 makes the loop add
        // nothing; before the open it becomes 0 and the step is skipped.
        if (IsOutsideSessions(codeId, e, st)) e = GetSessionStart(codeId, e, st);
        if (e != 0) {
            const int last = std::min(GetMinuteIndex(codeId, e, st), tagUptrendDay::kStoreCapacity - 1);
            for (int i = d.nCount; i <= last; ++i) {
                const tagUptrendPoint& prev = d.points[size_t(i - 1)];
                tagUptrendPoint& p = d.points[size_t(i)];
                p.price = prev.price;
                p.average = prev.average;
                p.volume = 0;
                p.time = prev.time + 60u;
                p.fifth = -1;
            }
            d.nCount = std::max(d.nCount, last + 1);
        }
    }
    // The points past the day's own are cleared, the others written over.
    std::copy(d.points.begin(), d.points.begin() + d.nCount, out.points.begin());
    clear(size_t(d.nCount));
    out.fClose = d.fClose;
    out.fHigh = d.fHigh;
    out.fLow = d.fLow;
    out.fMaxVolume = d.fMaxVolume;
    out.nCount = d.nCount;
    out.nDay = d.nDay;
    std::copy(d.nValues, d.nValues + 3, out.nValues);
    // Widen a flat range so that the chart does not draw a straight line at an edge.
    const float r = out.fLow != 0 ? (out.fHigh - out.fLow) / out.fLow : 0;
    if (out.fClose < 0.5f && r < 0.03f)
        out.fLow = out.fHigh * 0.97f;
    else if (out.fClose >= 5.0f && out.fHigh == out.fLow)
        out.fLow = out.fHigh * 0.99f;
    else if (out.fClose >= 0.5f && out.fClose < 5.0f && r < 0.01f)
        out.fLow = out.fHigh * 0.99f;
    if (NearZero(out.fMaxVolume)) out.fMaxVolume = 1.0f;
    return true;
}

// Day 0 means the current trading day. A positive count reads from the day towards newer ones, a
// negative count towards older ones. The request does not wait for its answer: the series holds
// what is cached now, and false means nothing fitting is stored yet.
bool CUptrendData::GetUptrend(DWORD codeId, uint32_t day, int count, tagUptrendSeries& series, tagKLineRequestIds* ids,
                              bool ask, bool keepDay)
{
    tagDictItem item;
    if (!CData::GetInstance()->m_dict.GetItem(codeId, item)) return false;
    const bool today = day == 0;
    if (today) day = GetTradingDay(GetQuoteServerTime(), codeId);
    if (ask) {
        IHistoryRequestSink* sink = GetHistoryRequestSink();
        // The caller's earlier request is cancelled before a new one goes out, so ids must be the
        // same object from call to call.
        if (ids && ids->nReqId != 0 && sink->IsAvailable()) {
            WriteLog(3, u"REQ Cancel, ID:%d, CodeID:%d.", ids->nReqId, int(codeId));
            sink->Cancel(tagKCancelRequest{int32_t(item.ClassKey()), int32_t(codeId), ids->nReqId});
        }
        // This moves both the start of the request and the day looked up in the cache below.
        if (today && !keepDay) day -= 86400u;
        if (count != 0) {
            tagKUptrendRequest req{};
            req.nReqId = ids ? ids->nNextId : NextRequestId();
            req.nValue = int32_t(item.ClassKey());
            req.nCodeId = int32_t(codeId);
            req.nStartDay = int32_t(day);
            req.nCount = count;
            sink->RequestUptrend(req);
            if (ids) ids->nReqId = req.nReqId;
        }
    }
    CMyAutoLock guard(&m_lock);
    tagUptrendCodeEntry* found = m_cache.Find(codeId);
    if (!found || found->days.empty()) return false;
    auto& days = found->days;
    auto at = days.find(day);
    if (at == days.end()) {
        // A day asked for by date must be present; for the current day the last stored one stands
        // in.
        if (!today) return false;
        at = std::prev(days.end());
    }
    // The series has ten day slots: a longer count is cut to them.
    const int want = std::min(count > 0 ? count : -count, int(tagUptrendSeries::kMaxDays));
    int filled = 0;
    if (count > 0) {
        for (auto it = at; it != days.end() && filled < want; ++it)
            if (GetOneDayLocked(codeId, it->first, series.days[filled], item)) ++filled;
    } else {
        // A reverse iterator refers to the element before its base, so std::next(at) makes the
        // walk begin at the day itself: days[0] is the newest.
        for (auto it = std::make_reverse_iterator(std::next(at)); it != days.rend() && filled < want; ++it)
            if (GetOneDayLocked(codeId, it->first, series.days[filled], item)) ++filled;
    }
    series.nDayCount = filled;
    series.fHigh = 0;
    series.fLow = filled ? series.days[0].fLow : 0;
    series.fMaxVolume = 0;
    for (int i = 0; i < filled; ++i) {
        series.fHigh = std::max(series.fHigh, series.days[i].fHigh);
        series.fLow = std::min(series.fLow, series.days[i].fLow);
        series.fMaxVolume = std::max(series.fMaxVolume, series.days[i].fMaxVolume);
    }
    // In both directions this is the newest day's close: slot 0 when read backward, the last
    // filled slot when read forward.
    series.fClose = filled == 0 ? 0 : (count <= 0 ? series.days[0].fClose : series.days[filled - 1].fClose);
    return true;
}

// Drops one product on both sides, so GetUptrend returns false for it until a day is saved again.
void CUptrendData::ClearData(DWORD codeId)
{
    IHistoryRequestSink* sink = GetHistoryRequestSink();
    if (sink->IsAvailable()) {
        WriteLog(3, u"ClearData, ");
        sink->ClearData(tagKClearData{1, 0, int32_t(codeId)});
    }
    CMyAutoLock guard(&m_lock);
    m_cache.Erase(codeId);
}

// Expects a series read backward, as the bars must run in time order. Returns false without lines
// when the series holds no points.
bool CUptrendData::ComputeFormula(const CString& name, const tagUptrendSeries& series, tagPaneIndicator& result)
{
    if (series.nDayCount < 0) return false;
    const int days = std::min(series.nDayCount, int(tagUptrendSeries::kMaxDays));
    size_t total = 0;
    for (int i = 0; i < days; ++i) total += size_t(std::max(series.days[i].nCount, 0));
    // The bars stay with the result's kept run: a refresh that changed only
    // the newest minutes computes only from the first changed bar on.
    if (!result.run) result.run = std::make_shared<tagFormulaRun>();
    std::vector<tagKLineBar>& bars = result.run->bars;
    const size_t had = bars.size();
    // The bars are never shrunk, so after a shorter series old ones remain at the end; k, not the
    // size, is the number that counts.
    if (bars.size() < total) bars.resize(total);
    size_t k = 0, changed = total;
    // Oldest day first: the slots run from the newest for a backward read.
    for (int i = days - 1; i >= 0; --i) {
        const tagUptrendDay& d = series.days[i];
        for (int j = 0; j < d.nCount && size_t(j) < d.points.size(); ++j) {
            const tagUptrendPoint& p = d.points[size_t(j)];
            tagKLineBar& b = bars[k];
            // With 600 bars kept, a new price in the last one and one added minute, bars 599 and
            // 600 differ; changed becomes 599 and k 601. The average is not compared, as no bar
            // field is made from it.
            if (k >= had || b.time != p.time || b.close != p.price || b.volume != p.volume) {
                changed = std::min(changed, k);
                b = tagKLineBar{};
                b.time = p.time;
                // A minute has a single price, so all four prices of the bar are equal.
                b.open = b.high = b.low = b.close = p.price;
                b.volume = p.volume;
            }
            ++k;
        }
    }
    if (k == 0) {
        result.lineCount = 0;
        return false;
    }
    return CData::GetInstance()->m_kline.ComputeFormulaKept(name, int(k), int(std::min(changed, k)), result);
}
