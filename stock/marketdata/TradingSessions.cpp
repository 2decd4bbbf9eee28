#include "marketdata/TradingSessions.h"

#include "core/ClientConfig.h"
#include "core/Config.h"
#include "marketdata/Data.h"
#include "core/MarketHours.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <ctime>
#include <limits>
#include <unordered_map>

namespace {

// 2011-07-17 00:00:00 less 8 hours: before it the servers' day began at the
// product's day start.
constexpr uint32_t kOldSessionEnd = 1310860800u - 28800u;

void SetSession(tagTradingSession& s, int oh, int om, int ch, int cm)
{
    s.openHour = uint8_t(oh);
    s.openMinute = uint8_t(om);
    s.closeHour = uint8_t(ch);
    s.closeMinute = uint8_t(cm);
}

int UtcWeekday(uint32_t t)
{
    // 1970-01-01 was a Thursday.
    return int((t / 86400u + 4u) % 7u);
}

} // namespace

namespace {

// Works out the session of t and the run of times [from, to] that share it
// while the sources stay as they are: the day-start table and the cut-over
// hold for every later time, the configured hours for t's UTC day within its
// summer or winter.
void ComputeTradingSession(uint32_t t, DWORD codeId, tagTradingSession& out, uint32_t& from, uint32_t& to)
{
    out = tagTradingSession{};
    out.nCount = 1;
    from = t;
    to = t;
    CData* data = CData::GetInstance();
    tagDictItem item;
    bool known = data->m_dict.GetItemNumbers(codeId, item);
    if (known) out.nValue = item.nDigits;

    const uint32_t later = t == 0 ? 0 : std::numeric_limits<uint32_t>::max();
    int h = 0, m = 0;
    if (data->GetDayStart(codeId, h, m)) {
        SetSession(out, h, m, h, m);
        to = later;
        return;
    }
    // The market hours go by the product's symbol.
    if (known) known = data->m_dict.GetItem(codeId, item);
    const int32_t cutOver = CConfig::GetInstance()->m_nHistoryTime;
    if (t != 0 && cutOver != 0 && t < uint32_t(cutOver)) {
        SetSession(out, 21, 0, 21, 0);
        to = uint32_t(cutOver) - 1u;
        return;
    }
    const int weekday = t == 0 ? 0 : UtcWeekday(t) - 1;
    bool summer = true;
    if (t != 0) {
        int64_t start = 0, end = 0;
        GetUsDstWindow(int32_t(t), start, end);
        summer = int64_t(t) >= start && int64_t(t) < end;
        int64_t lo = int64_t(t) / 86400 * 86400, hi = lo + 86399;
        if (cutOver != 0) lo = std::max<int64_t>(lo, cutOver);
        if (summer) {
            lo = std::max(lo, start);
            hi = std::min(hi, end - 1);
        } else if (int64_t(t) < start) {
            hi = std::min(hi, start - 1);
        } else {
            lo = std::max(lo, end);
        }
        from = uint32_t(std::clamp<int64_t>(lo, 1, t));
        to = uint32_t(std::clamp<int64_t>(hi, t, std::numeric_limits<uint32_t>::max()));
    }
    uint8_t bh = 0, bm = 0, eh = 0, em = 0;
    const CString symbol = known ? item.strSymbol : CString();
    if (summer)
        CConfig::GetInstance()->GetSummerTradingHours(symbol, uint8_t(weekday), bh, bm, eh, em);
    else
        CConfig::GetInstance()->GetWinterTradingHours(symbol, uint8_t(weekday), bh, bm, eh, em);
    SetSession(out, bh, bm, eh, em);
}

void ComputeSessions(DWORD codeId, tagTradingSession& out, uint32_t t, uint32_t& from, uint32_t& to)
{
    if (t != 0 && t < kOldSessionEnd) {
        out = tagTradingSession{};
        out.nValue = 2;
        out.nCount = 1;
        int h = 0, m = 0;
        if (!CData::GetInstance()->GetDayStart(codeId, h, m)) h = m = 0;
        SetSession(out, h, m, h, m);
        from = 1;
        to = kOldSessionEnd - 1u;
        return;
    }
    ComputeTradingSession(t, codeId, out, from, to);
    if (t != 0) from = std::max(from, kOldSessionEnd);
}

std::atomic<bool> g_keepSessions{true};

// The machine's time zone as the C library last read it: the summer window
// of the configured hours is taken in local time.
struct ZoneKey
{
    long offset = 0;
    int daylight = 0;
    const char* standardName = nullptr;
    const char* summerName = nullptr;
    bool operator==(const ZoneKey&) const = default;
};

ZoneKey CurrentZone() { return ZoneKey{::timezone, ::daylight, ::tzname[0], ::tzname[1]}; }

// What a product's sessions were worked out under; a kept session is used
// only while all of it is unchanged.
struct SourcesKey
{
    uint64_t generation = 0;
    int32_t cutOver = 0;
    ZoneKey zone;
    bool operator==(const SourcesKey&) const = default;
};

SourcesKey CurrentSources()
{
    // The count is read first: a change made while a session is worked out
    // raises it afterwards, so that session is never kept past it.
    SourcesKey k;
    k.generation = GetSessionSourcesGeneration();
    k.cutOver = CConfig::GetInstance()->m_nHistoryTime;
    k.zone = CurrentZone();
    return k;
}

struct KeptSession
{
    bool used = false;
    uint32_t from = 0, to = 0;
    tagTradingSession session;
};

// A quote asks for its own time and its trading day's (and the day before):
// a few runs of times per product are kept.
struct ProductSessions
{
    SourcesKey sources;
    std::array<KeptSession, 4> runs;
    uint8_t next = 0;
    int8_t dayStartKnown = -1; // -1 not asked yet under these sources
    int dayStartHour = 0, dayStartMinute = 0;
};

// Each thread keeps its own: the quote thread and the GUI thread never wait
// on each other for it.
ProductSessions& KeptFor(DWORD codeId, const SourcesKey& now)
{
    thread_local std::unordered_map<DWORD, ProductSessions> kept;
    // One quote asks several times for its product: the last one found is
    // kept at hand (entries of the map never move and are never erased).
    thread_local DWORD lastCode = 0;
    thread_local ProductSessions* last = nullptr;
    if (!last || lastCode != codeId) {
        last = &kept[codeId];
        lastCode = codeId;
    }
    ProductSessions& p = *last;
    if (!(p.sources == now)) {
        p = ProductSessions{};
        p.sources = now;
    }
    return p;
}

} // namespace

bool GetTradingSession(uint32_t t, DWORD codeId, tagTradingSession& out)
{
    uint32_t from = 0, to = 0;
    ComputeTradingSession(t, codeId, out, from, to);
    return true;
}

bool GetSessions(DWORD codeId, tagTradingSession& out, uint32_t t)
{
    uint32_t from = 0, to = 0;
    if (!g_keepSessions.load(std::memory_order_relaxed)) {
        ComputeSessions(codeId, out, t, from, to);
        return true;
    }
    const SourcesKey now = CurrentSources();
    ProductSessions& p = KeptFor(codeId, now);
    for (const KeptSession& k : p.runs) {
        if (k.used && k.from <= t && t <= k.to) {
            out = k.session;
            return true;
        }
    }
    ComputeSessions(codeId, out, t, from, to);
    KeptSession& slot = p.runs[p.next];
    p.next = uint8_t((p.next + 1u) % p.runs.size());
    slot.used = true;
    slot.from = from;
    slot.to = to;
    slot.session = out;
    return true;
}

bool GetProductDayStart(DWORD codeId, int& hour, int& minute)
{
    if (!g_keepSessions.load(std::memory_order_relaxed)) return CData::GetInstance()->GetDayStart(codeId, hour, minute);
    ProductSessions& p = KeptFor(codeId, CurrentSources());
    if (p.dayStartKnown < 0)
        p.dayStartKnown = CData::GetInstance()->GetDayStart(codeId, p.dayStartHour, p.dayStartMinute) ? 1 : 0;
    if (p.dayStartKnown == 0) return false;
    hour = p.dayStartHour;
    minute = p.dayStartMinute;
    return true;
}

void SetKeepSessions(bool keep) { g_keepSessions.store(keep, std::memory_order_relaxed); }

int SessionPointCount(const tagTradingSession& s)
{
    if (!s.IsValid()) return 0;
    int minutes = s.CloseMinuteOfDay() - s.OpenMinuteOfDay();
    if (s.PastMidnight()) minutes += 1440;
    if (minutes <= 1440) minutes += 1;
    return minutes;
}

int GetSessionPointCount(DWORD codeId, uint32_t t)
{
    tagTradingSession s;
    if (!GetSessions(codeId, s, t)) return 0;
    // The sum over the sessions less the joins; there is always one session.
    return SessionPointCount(s) - s.nCount + 1;
}

bool IsInSession(uint32_t t, const tagTradingSession& s)
{
    if (!s.IsValid()) return false;
    int T = int((t % 86400u) / 60u);
    const int open = s.OpenMinuteOfDay();
    int close = s.CloseMinuteOfDay();
    if (T < open) T += 1440;
    if (s.PastMidnight()) close += 1440;
    return open <= T && T <= close;
}

bool IsOutsideSessions(DWORD codeId, uint32_t t, uint32_t sessionTime)
{
    tagTradingSession s;
    if (!GetSessions(codeId, s, sessionTime)) return true;
    return !IsInSession(t, s);
}

int GetMinuteIndex(DWORD codeId, uint32_t t, uint32_t sessionTime)
{
    tagTradingSession s;
    if (!GetSessions(codeId, s, sessionTime)) return -1;
    return MinuteIndexInSession(s, t);
}

int MinuteIndexInSession(const tagTradingSession& s, uint32_t t)
{
    if (!IsInSession(t, s)) return -1;
    const int T = int(t % 86400u);
    const int S = s.OpenMinuteOfDay() * 60;
    int off = T - S;
    if (off < 0) off += 86400;
    // In a 24-hour session the open itself ends the previous day's last minute.
    if (off == 0 && s.OpenMinuteOfDay() == s.CloseMinuteOfDay()) return 1440;
    return off / 60;
}

uint32_t GetTimeOfMinuteIndex(uint32_t dayStart, DWORD codeId, int index, uint32_t t)
{
    tagTradingSession s;
    if (!GetSessions(codeId, s, t)) return 0;
    tagDictItem item;
    if (!CData::GetInstance()->m_dict.GetItem(codeId, item)) return 0;
    return TimeOfIndexInSession(dayStart, s, index, IsUptrendMinusOneDay());
}

uint32_t TimeOfIndexInSession(uint32_t dayStart, const tagTradingSession& s, int index, bool minusOneDay)
{
    if (index < 0 || index >= SessionPointCount(s)) return 0;
    const uint32_t d = minusOneDay ? dayStart - 86400u : dayStart;
    return d + uint32_t(s.OpenMinuteOfDay() + index) * 60u;
}

// Both switches are asked for on every quote; they are kept between writes.
const CClientIniInt g_uptrendMinusOneDay(u"FUNCCTL", u"uptrend-1day", 1);
const CClientIniInt g_timespanForeign(u"CONFIGVALUE", u"timespan-foreign", 21600);

bool IsUptrendMinusOneDay() { return g_uptrendMinusOneDay.Get() != 0; }

int32_t GetTradingDayShift() { return g_timespanForeign.Get(); }

uint32_t GetSessionStart(DWORD codeId, uint32_t t, uint32_t sessionTime)
{
    tagTradingSession s;
    if (!GetSessions(codeId, s, sessionTime)) return 0;
    if (int(t % 86400u) < s.OpenMinuteOfDay() * 60) return 0;
    // The session hours are UTC hours, so they are laid on t's UTC day.
    return t / 86400u * 86400u + uint32_t(s.OpenMinuteOfDay()) * 60u;
}

uint32_t GetSessionEnd(DWORD codeId, uint32_t dayStart, uint32_t t)
{
    tagTradingSession s;
    if (!GetSessions(codeId, s, t)) return 0;
    uint32_t end = dayStart + uint32_t(s.CloseMinuteOfDay()) * 60u;
    if (s.PastMidnight() && s.openHour < 12) end += 86400u;
    return end;
}

uint32_t LocalDayStart(uint32_t t)
{
    const time_t when = time_t(t);
    std::tm parts{};
    localtime_r(&when, &parts);
    parts.tm_hour = parts.tm_min = parts.tm_sec = 0;
    parts.tm_isdst = -1;
    return uint32_t(mktime(&parts));
}

int GetLocalMinute(uint32_t t)
{
    if (t == 0) return 0;
    const time_t when = time_t(t);
    std::tm parts{};
    localtime_r(&when, &parts);
    return parts.tm_min;
}

uint32_t GetTradingDay(uint32_t t, DWORD /*codeId*/)
{
    if (t == 0) return 0;
    return (t + uint32_t(GetTradingDayShift())) / 86400u * 86400u;
}
