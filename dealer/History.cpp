#include "dealer/History.h"

#include "dealer/Market.h"
#include "dealer/PricePath.h"
#include "dealer/TradingHours.h"

#include <algorithm>
#include <cmath>
#include <ctime>

namespace dealer {

namespace {

bool IsWeekend(uint32_t t)
{
    const int wd = int((t / 86400u + 4u) % 7u); // 0 Sunday
    return wd == 0 || wd == 6;
}

// The intraday bucket length of a period, 0 for the day-based periods.
uint32_t IntradayUnit(int period, int n)
{
    switch (period) {
    case 35: return 60;
    case 36: return 180;
    case 1: return 300;
    case 2: return 900;
    case 3: return 1800;
    case 4: return 3600;
    case 37: return 7200;
    case 38: return 14400;
    case 16: return uint32_t(std::max(n, 1)) * 60u;
    case 17: return uint32_t(std::max(n, 1)) * 3600u;
    default: return 0;
    }
}

bool IsDayBased(int period) { return period == 5 || period == 6 || period == 7 || period == 8 || period == 15; }

void Fold(HistoryBar& into, const HistoryBar& b, bool first)
{
    if (first) {
        into = b;
        return;
    }
    into.high = std::max(into.high, b.high);
    into.low = std::min(into.low, b.low);
    into.close = b.close;
    into.volume += b.volume;
    into.amount += b.amount;
}

} // namespace

struct History::Series
{
    std::map<uint32_t, HistoryBar> minutes; // end-stamped
    std::map<uint32_t, HistoryBar> oldDays; // 00:00 UTC stamps, before the minutes
    // Made from the newest back, as far as the questions for day bars reach.
    int oldDaysMade = 0; // weekdays walked back
    uint32_t oldestDay = 0; // the last day walked back to (0: none yet)
    std::vector<HistoryTick> ticks;
    uint32_t nextIndex = 1;
    double contract = 1;
    bool sides = false; // market kind 1: ticks carry the trade side
    float lastPrice = 0;
    std::string symbol;
    int digits = 2;
    std::unique_ptr<PricePath> path;
    uint32_t filledTo = 0; // the minutes follow the path up to this second
};

namespace {

// The side of a trade at `price` after `previous`: a buy lifts the price, a
// sell lowers it; an unchanged price keeps the buyer's side.
int32_t SideByte(bool sides, float price, float previous)
{
    if (!sides) return 0;
    return int32_t(uint8_t(price < previous ? 'S' : 'B'));
}

} // namespace

History::History(const Market& market, uint32_t seed, uint32_t start) : m_market(market), m_seed(seed), m_start(start)
{}

History::~History() = default;

namespace {

HistoryBar ToBar(uint32_t end, const PathBar& p, double contract)
{
    HistoryBar b;
    b.time = end;
    b.open = float(p.open);
    b.high = float(p.high);
    b.low = float(p.low);
    b.close = float(p.close);
    b.volume = float(p.volume);
    b.amount = float(p.volume * p.close * contract);
    return b;
}

} // namespace

// The minute bars (ending after `from`, up to the minute in progress at
// `now`) that the product's session lists, as its price path has them.
void History::FillMinutes(Series& s, uint32_t from, uint32_t now)
{
    const uint32_t last = (now / 60u + (now % 60u ? 1u : 0u)) * 60u;
    for (uint32_t end = from / 60u * 60u + 60u; end <= last; end += 60u) {
        if (!IsTradedMinute(s.symbol, end)) continue;
        s.minutes[end] = ToBar(end, s.path->Minute(end, now), s.contract);
    }
}

History::Series* History::SeriesOf(uint32_t codeId)
{
    auto it = m_series.find(codeId);
    if (it != m_series.end()) return it->second.get();
    const Product* p = m_market.FindByCode(codeId);
    if (!p) return nullptr;
    auto s = std::make_unique<Series>();
    s->contract = p->contractSize;
    s->sides = p->cls[2] == 1;
    s->symbol = p->symbol;
    s->digits = p->digits;
    s->path = std::make_unique<PricePath>(*p, m_seed);
    uint64_t rng = 0xD1B54A32D192ED03ull ^ (uint64_t(m_seed) << 32) ^ codeId;

    // Whole days of minutes up to the start (the minute in progress as far
    // as it has come), so that every day bar is made of a whole day.
    const uint32_t first = (m_start - uint32_t(kMinuteDays) * 86400u) / 86400u * 86400u;
    FillMinutes(*s, first, m_start);
    s->filledTo = m_start;

    // The last minutes as ticks, one every six seconds of the walk.
    std::vector<HistoryTick> ticks;
    for (auto rit = s->minutes.rbegin(); rit != s->minutes.rend() && ticks.size() < size_t(kInitialTicks); ++rit) {
        const uint32_t end = rit->first;
        double seconds[61];
        s->path->MinuteSeconds(end, seconds);
        for (int k = 10; k >= 1; --k) {
            const uint32_t t = end - 60u + uint32_t(k) * 6u;
            if (t > m_start) continue;
            HistoryTick tick;
            tick.time = t;
            tick.price = float(seconds[k * 6]);
            tick.volume = float(1 + SplitMix(rng) % 5);
            ticks.push_back(tick);
        }
    }
    std::reverse(ticks.begin(), ticks.end());
    float previous = ticks.empty() ? 0.0f : ticks.front().price;
    for (auto& t : ticks) {
        t.index = s->nextIndex++;
        t.field4 = SideByte(s->sides, t.price, previous);
        previous = t.price;
    }
    s->lastPrice = previous;
    s->ticks = std::move(ticks);
    return (m_series[codeId] = std::move(s)).get();
}

// The day bars before the minutes: whole days of the same path, made the way
// the days of the minutes are made (so a day reads the same whichever side
// of the minutes it lies), for up to kDayBars weekdays. A day bar takes its
// day's 1,440 minutes: the days are made back to `depth` weekdays only, and
// further at a question that reaches further.
void History::FillOldDays(Series& s, int64_t depth)
{
    const int want = int(std::min<int64_t>(depth, kDayBars));
    if (s.oldDaysMade >= want) return;
    uint32_t day =
        s.oldestDay ? s.oldestDay : (s.minutes.empty() ? m_start : s.minutes.begin()->first - 60u) / 86400u * 86400u;
    int made = s.oldDaysMade;
    while (made < want) {
        day -= 86400u;
        const uint32_t first = FirstTradedMinuteEnd(s.symbol, day);
        if (!IsWeekend(day)) ++made;
        if (first == 0) continue;
        const std::vector<PathBar>& minutes = s.path->Day(day);
        HistoryBar bar;
        bool any = false;
        for (uint32_t end = first; end <= day + 86400u; end += 60u) {
            Fold(bar, ToBar(end, minutes[(end - day) / 60u - 1u], s.contract), !any);
            any = true;
        }
        bar.time = day;
        s.oldDays[day] = bar;
    }
    s.oldDaysMade = made;
    s.oldestDay = day;
}

void History::OnQuote(uint32_t codeId, double price, double volume, uint32_t time)
{
    std::lock_guard<std::mutex> g(m_lock);
    Series* s = SeriesOf(codeId);
    if (!s || time == 0) return;
    // The bars follow the path up to this quote; a long pause is caught up
    // to at most the days of minutes kept.
    if (time > s->filledTo) {
        const uint32_t earliest = time > uint32_t(kMinuteDays) * 86400u ? time - uint32_t(kMinuteDays) * 86400u : 0u;
        // The minute that was in progress is made again first.
        const uint32_t from = std::max(s->filledTo / 60u * 60u - (s->filledTo % 60u ? 0u : 60u), earliest);
        FillMinutes(*s, from, time);
        s->filledTo = time;
    }
    const float px = float(price), vol = float(volume);
    HistoryTick t;
    t.time = time;
    t.price = px;
    t.volume = vol;
    t.field4 = SideByte(s->sides, px, s->lastPrice);
    s->lastPrice = px;
    t.index = s->nextIndex++;
    s->ticks.push_back(t);
    if (s->ticks.size() > kMaxTicksKept)
        s->ticks.erase(s->ticks.begin(), s->ticks.begin() + (s->ticks.size() - kMaxTicksKept));
}

void History::Aggregate(Series& s, int period, int n, int64_t oldDays, std::vector<HistoryBar>& all)
{
    all.clear();
    if (const uint32_t unit = IntradayUnit(period, n)) {
        uint32_t key = 0;
        for (const auto& [t, b] : s.minutes) {
            const uint32_t k = ((t - 1u) / unit + 1u) * unit;
            if (all.empty() || k != key) {
                all.push_back(b);
                all.back().time = k;
                key = k;
            } else {
                Fold(all.back(), b, false);
            }
        }
        return;
    }
    // Day bars: the old days, then the days of the minutes.
    FillOldDays(s, oldDays);
    std::vector<HistoryBar> days;
    for (const auto& [t, b] : s.oldDays) days.push_back(b);
    for (const auto& [t, b] : s.minutes) {
        const uint32_t d = (t - 1u) / 86400u * 86400u;
        if (days.empty() || days.back().time != d) {
            days.push_back(b);
            days.back().time = d;
        } else {
            Fold(days.back(), b, false);
        }
    }
    if (period == 5) {
        all = std::move(days);
        return;
    }
    auto groupOf = [&](uint32_t d) -> int64_t {
        const time_t when = time_t(d);
        std::tm parts{};
        gmtime_r(&when, &parts);
        switch (period) {
        case 6: return (int64_t(d / 86400u) + 3) / 7; // weeks from Monday
        case 7: return int64_t(parts.tm_year) * 12 + parts.tm_mon;
        case 8: return parts.tm_year;
        default: return int64_t(d / 86400u) / std::max(n, 1);
        }
    };
    int64_t group = -1;
    for (const HistoryBar& b : days) {
        const int64_t gi = groupOf(b.time);
        if (all.empty() || gi != group) {
            all.push_back(b);
            group = gi;
        } else {
            Fold(all.back(), b, false);
            all.back().time = b.time;
        }
    }
}

bool History::GetBars(uint32_t codeId, int period, int multiple, uint32_t start, int32_t count,
                      std::vector<HistoryBar>& out)
{
    out.clear();
    if (!IntradayUnit(period, multiple) && !IsDayBased(period)) return false;
    std::vector<HistoryBar> all;
    {
        std::lock_guard<std::mutex> g(m_lock);
        Series* s = SeriesOf(codeId);
        if (!s) return false;
        // The old days the question reaches, counted in calendar days (more
        // than the weekdays walked): from `start` to now, and the bars asked
        // for before it, one more so the oldest bar has all its days.
        const int64_t groupDays = period == 6 ? 7 : period == 7 ? 31 : period == 8 ? 366 : std::max(multiple, 1);
        const uint32_t now = std::max(m_start, s->filledTo);
        const int64_t back = start >= now ? 0 : int64_t(now - start) / 86400 + 1;
        const int64_t bars = count > 0 ? 1 : -int64_t(count) + 1;
        Aggregate(*s, period, multiple, back + bars * groupDays, all);
    }
    const size_t want = std::min<size_t>(size_t(count < 0 ? -int64_t(count) : int64_t(count)), kMaxBarsPerAnswer);
    auto byTime = [](const HistoryBar& b, uint32_t t) { return b.time < t; };
    if (count > 0) {
        auto it = std::lower_bound(all.begin(), all.end(), start, byTime);
        for (; it != all.end() && out.size() < want; ++it) out.push_back(*it);
    } else {
        // A bar that has begun by `start` is in (intraday bars carry their end,
        // so the bar in progress is stamped later than now).
        const uint32_t unit = IntradayUnit(period, multiple);
        auto it = std::upper_bound(all.begin(), all.end(), start,
                                   [unit](uint32_t t, const HistoryBar& b) { return t < b.time - unit; });
        const size_t endIdx = size_t(it - all.begin());
        const size_t from = endIdx > want ? endIdx - want : 0;
        out.assign(all.begin() + long(from), all.begin() + long(endIdx));
    }
    return true;
}

bool History::GetTicks(uint32_t codeId, int32_t position, int32_t count, std::vector<HistoryTick>& out)
{
    out.clear();
    std::lock_guard<std::mutex> g(m_lock);
    Series* s = SeriesOf(codeId);
    if (!s) return false;
    if (s->ticks.empty() || count == 0) return true;
    const uint32_t pos = position < 0 ? s->ticks.back().index : uint32_t(position);
    const size_t want = std::min<size_t>(size_t(count < 0 ? -int64_t(count) : int64_t(count)), kMaxTicksPerAnswer);
    auto byIndex = [](const HistoryTick& t, uint32_t i) { return t.index < i; };
    if (count > 0) {
        auto it = std::lower_bound(s->ticks.begin(), s->ticks.end(), pos, byIndex);
        for (; it != s->ticks.end() && out.size() < want; ++it) out.push_back(*it);
    } else {
        auto it = std::lower_bound(s->ticks.begin(), s->ticks.end(), pos + 1, byIndex);
        const size_t endIdx = size_t(it - s->ticks.begin());
        const size_t from = endIdx > want ? endIdx - want : 0;
        out.assign(s->ticks.begin() + long(from), s->ticks.begin() + long(endIdx));
    }
    return true;
}

uint32_t History::NewestTickIndex(uint32_t codeId)
{
    std::lock_guard<std::mutex> g(m_lock);
    Series* s = SeriesOf(codeId);
    return s && !s->ticks.empty() ? s->ticks.back().index : 0;
}

bool History::GetDays(uint32_t codeId, uint32_t day, int32_t count, std::vector<HistoryDay>& out)
{
    out.clear();
    std::lock_guard<std::mutex> g(m_lock);
    Series* s = SeriesOf(codeId);
    const Product* product = m_market.FindByCode(codeId);
    if (!s || !product || s->minutes.empty()) return s != nullptr;
    const uint32_t now = std::max(m_start, s->minutes.rbegin()->first);
    const uint32_t today = dealer::TradingDayOf(now);
    std::vector<uint32_t> tradingDays;
    for (uint32_t d = dealer::TradingDayOf(s->minutes.begin()->first - 60u); d <= today; d += 86400u)
        if (IsTradingDay(d)) tradingDays.push_back(d);
    std::vector<HistoryDay> days;
    float prevClose = s->minutes.begin()->second.open;
    for (size_t i = 0; i < tradingDays.size(); ++i) {
        const uint32_t d = tradingDays[i];
        HistoryDay hd;
        hd.day = d;
        hd.close = prevClose;
        hd.previousDay = i > 0 ? tradingDays[i - 1] : 0;
        hd.nextDay = i + 1 < tradingDays.size() ? tradingDays[i + 1] : 0;
        // A point stands for the minute that ends at its time: the open
        // itself is the day's slot 0 (the prior close), minutes follow it.
        const DaySession session = SessionOf(product->symbol, d);
        const uint32_t open = SessionOpenTime(session, d), close = SessionCloseTime(session, d);
        double sumPv = 0, sumV = 0;
        for (auto it = s->minutes.upper_bound(open); it != s->minutes.end() && it->first <= close; ++it) {
            const HistoryBar& b = it->second;
            sumPv += double(b.close) * b.volume;
            sumV += b.volume;
            HistoryPoint p;
            p.time = it->first;
            p.price = b.close;
            p.volume = b.volume;
            p.average = sumV > 0 ? float(sumPv / sumV) : b.close;
            hd.points.push_back(p);
        }
        if (!hd.points.empty()) prevClose = hd.points.back().price;
        days.push_back(std::move(hd));
    }
    const size_t want = std::min<size_t>(size_t(count < 0 ? -int64_t(count) : int64_t(count)), 30);
    if (count > 0) {
        for (auto& d : days)
            if (d.day >= day && out.size() < want) out.push_back(d);
    } else {
        for (auto it = days.rbegin(); it != days.rend() && out.size() < want; ++it)
            if (it->day <= day) out.push_back(*it);
    }
    return true;
}

} // namespace dealer
