/*
 * Computes a product's price at a given second by refining a repeatable random walk: closes per
 * day, minutes bridged between two closes, seconds drawn inside one minute's bar. Each level seeds
 * its own generator from the product key and its date or time, so results do not depend on the
 * order of the calls. Day closes are cached and extended as needed, but only one day of minutes is
 * held, so alternating between days rebuilds them.
 */
#include "dealer/PricePath.h"

#include "dealer/Market.h"
#include "dealer/TradingHours.h"

#include <algorithm>
#include <cmath>

namespace dealer {

namespace {

// How much a minute outside the sessions moves, against a traded one.
constexpr double kQuiet = 0.5;
// The spread of the walk around the base price over the years (log).
constexpr double kLongRunSpread = 0.04;

// Two standard normals from one draw (Box-Muller).
void GaussianPair(uint64_t& state, double& a, double& b)
{
    // The added 1 keeps u1 above zero, where the logarithm would be infinite.
    const double u1 = (double(SplitMix(state) >> 11) + 1.0) / 9007199254740993.0;
    const double u2 = double(SplitMix(state) >> 11) / 9007199254740992.0;
    const double r = std::sqrt(-2.0 * std::log(u1));
    a = r * std::cos(6.283185307179586 * u2);
    b = r * std::sin(6.283185307179586 * u2);
}

// A near-normal number (the sum of four uniforms, scaled) from one draw:
// cheap enough for the minutes of years of day bars.
double QuickNormal(uint64_t& state)
{
    const uint64_t r = SplitMix(state);
    const double sum = double(r & 0xFFFF) + double((r >> 16) & 0xFFFF) + double((r >> 32) & 0xFFFF) + double(r >> 48);
    // Four uniforms sum to a mean of 2 and a variance of 1/3, hence the shift by 2 and the factor
    // root 3; no result lies beyond about 3.46 either way.
    return (sum / 65536.0 - 2.0) * 1.7320508075688772;
}

} // namespace

uint64_t SplitMix(uint64_t& state)
{
    uint64_t z = (state += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
}

uint32_t FirstTradedMinuteEnd(const std::string& symbol, uint32_t day)
{
    // 1970-01-01 was a Thursday, hence the 4.
    const int wd = int((day / 86400u + 4u) % 7u); // 0 Sunday
    if (wd >= 1 && wd <= 5) return day + 60u;
    if (wd == 6) return 0;
    const uint32_t next = day + 86400u;
    if (!IsTradingDay(next)) return 0;
    const uint32_t open = SessionOpenTime(SessionOf(symbol, next), next);
    // The first minute end after the open: 22:00 gives 22:01. An open at Monday's midnight or
    // later gives an end past `next`, and so 0.
    const uint32_t first = (std::max(open, day) / 60u + 1u) * 60u;
    return first > next ? 0 : first;
}

bool IsTradedMinute(const std::string& symbol, uint32_t end)
{
    // Stepping back a minute files an end at 00:00 under the day the minute began in.
    const uint32_t first = FirstTradedMinuteEnd(symbol, (end - 60u) / 86400u * 86400u);
    return first != 0 && end >= first;
}

PricePath::PricePath(const Product& p, uint32_t seed)
    : m_symbol(p.symbol), m_codeId(p.codeId), m_digits(p.digits), m_scale(std::pow(10.0, p.digits))
{
    m_logBase = std::log(RoundTo(p.basePrice, p.digits) > 0 ? RoundTo(p.basePrice, p.digits) : p.basePrice);
    m_lo = std::log(p.basePrice * 0.5);
    m_hi = std::log(p.basePrice * 1.5);
    // A day's move is about 2 % of the price for the liveliest products; a
    // day has some 1,380 traded minutes.
    const double dayVol = std::max(p.volatility, 1e-5) * 40.0;
    m_minuteVol = dayVol / std::sqrt(1380.0);
    // A pull k holds the walk's long-run variance near dayVol squared / 2k, solved here for k: a
    // dayVol of 0.02 gives 0.0004 / 0.0032 = 0.125.
    m_pull = std::min(0.5, dayVol * dayVol / (2.0 * kLongRunSpread * kLongRunSpread));
    uint64_t k = 0xD1B54A32D192ED03ull ^ (uint64_t(seed) << 32) ^ p.codeId;
    m_key = SplitMix(k);
}

double PricePath::Round(double x) const { return std::round(x * m_scale) / m_scale; }

double PricePath::DayLog(uint32_t day)
{
    if (day <= kEpoch) return m_logBase;
    const size_t want = (day - kEpoch) / 86400u;
    if (m_dayLogs.empty()) m_dayLogs.push_back(m_logBase);
    while (m_dayLogs.size() <= want) {
        const uint32_t before = kEpoch + uint32_t(m_dayLogs.size() - 1) * 86400u;
        const uint32_t first = FirstTradedMinuteEnd(m_symbol, before);
        const double traded = first ? double((before + 86400u - first) / 60u + 1u) : 0.0;
        // Variances add up, so a quiet minute counts a quarter: a Sunday whose first minute end is
        // 22:01 has 120 traded and 1,320 quiet minutes, worth 450 traded ones.
        const double variance = m_minuteVol * m_minuteVol * (traded + kQuiet * kQuiet * (1440.0 - traded));
        // The final 1 here, 2 in Day and 3 in Seconds give the three levels different seeds.
        uint64_t rng = m_key ^ (uint64_t(before) * 0x9E3779B97F4A7C15ull) ^ 1u;
        double g = 0, unused = 0;
        GaussianPair(rng, g, unused);
        const double prev = m_dayLogs.back();
        const double next = prev + std::sqrt(variance) * g - m_pull * (prev - m_logBase);
        m_dayLogs.push_back(std::clamp(next, m_lo, m_hi));
    }
    return m_dayLogs[want];
}

// The returned reference is to the one buffer, which a call for another day overwrites.
const std::vector<PathBar>& PricePath::Day(uint32_t day)
{
    day = day / 86400u * 86400u;
    if (day == m_day) return m_minutes;
    const double from = DayLog(day), to = DayLog(day + 86400u);
    const uint32_t first = FirstTradedMinuteEnd(m_symbol, day);
    uint64_t rng = m_key ^ (uint64_t(day) * 0x9E3779B97F4A7C15ull) ^ 2u;
    // A walk over the day's minutes, then bent (in the time its variance
    // gives each minute) so that it ends at the next day's close.
    std::vector<double> walk(1441, 0.0), spent(1441, 0.0), upper(1440), lower(1440);
    m_minutes.assign(1440, PathBar{});
    for (size_t i = 0; i < 1440; ++i) {
        const uint32_t end = day + 60u * uint32_t(i + 1);
        const bool traded = first != 0 && end >= first;
        const double sigma = m_minuteVol * (traded ? 1.0 : kQuiet);
        const double g = QuickNormal(rng), h = QuickNormal(rng), l = QuickNormal(rng);
        walk[i + 1] = walk[i] + sigma * g;
        spent[i + 1] = spent[i] + sigma * sigma;
        upper[i] = std::fabs(h) * sigma * 0.5;
        lower[i] = std::fabs(l) * sigma * 0.5;
        m_minutes[i].volume = traded ? double(10 + SplitMix(rng) % 200) : 0.0;
    }
    // If the free walk ends at 0.010 and the day must move 0.004, bend is 0.006, and a minute by
    // which half the variance is spent is lowered by 0.003.
    const double bend = walk[1440] - (to - from);
    double previous = Round(std::exp(from));
    for (size_t i = 0; i < 1440; ++i) {
        // The last minute takes `to` itself, so rounding errors in the bend cannot part this close
        // from the next day's open.
        const double lg = i == 1439 ? to : from + walk[i + 1] - spent[i + 1] / spent[1440] * bend;
        PathBar& b = m_minutes[i];
        b.open = previous;
        b.close = Round(std::exp(lg));
        b.high = Round(std::max(b.open, b.close) * (1.0 + upper[i]));
        b.low = Round(std::min(b.open, b.close) * (1.0 - lower[i]));
        previous = b.close;
    }
    m_day = day;
    return m_minutes;
}

// The 61 prices of a minute's seconds (0 its open, 60 its close): straight
// runs from the open to one extreme, to the other, to the close, with some
// noise that stays within the bar.
void PricePath::Seconds(uint32_t end, const PathBar& b, double out[61]) const
{
    if (b.high <= b.low) {
        for (int k = 0; k <= 60; ++k) out[k] = b.open;
        out[60] = b.close;
        return;
    }
    uint64_t rng = m_key ^ (uint64_t(end) * 0x9E3779B97F4A7C15ull) ^ 3u;
    int k1 = int(1 + SplitMix(rng) % 59), k2 = int(1 + SplitMix(rng) % 59);
    // Equal seconds would make a run of length zero and a division by it; the shift stays within 1
    // to 59, as 59 becomes 1.
    if (k2 == k1) k2 = k1 % 59 + 1;
    const bool highFirst = (SplitMix(rng) & 1) != 0;
    const int ka = std::min(k1, k2), kb = std::max(k1, k2);
    const double ea = highFirst ? b.high : b.low, eb = highFirst ? b.low : b.high;
    const int at[4] = {0, ka, kb, 60};
    const double value[4] = {b.open, ea, eb, b.close};
    for (int s = 0; s < 3; ++s) {
        for (int k = at[s]; k < at[s + 1]; ++k) {
            const double f = double(k - at[s]) / double(at[s + 1] - at[s]);
            double v = value[s] + (value[s + 1] - value[s]) * f;
            if (k != at[s]) v += (double(SplitMix(rng) >> 11) / 9007199254740992.0 - 0.5) * 0.25 * (b.high - b.low);
            out[k] = std::clamp(Round(v), b.low, b.high);
        }
    }
    out[ka] = ea;
    out[kb] = eb;
    out[60] = b.close;
}

PathBar PricePath::Minute(uint32_t end, uint32_t upTo)
{
    const uint32_t day = (end - 60u) / 86400u * 86400u;
    const PathBar whole = Day(day)[(end - day) / 60u - 1u];
    if (upTo >= end) return whole;
    // Up to the minute's start only the open counts, giving a flat bar with no volume; 30 seconds
    // in, a whole volume of 101 gives 50.
    const int k = upTo <= end - 60u ? 0 : int(upTo - (end - 60u));
    double seconds[61];
    Seconds(end, whole, seconds);
    PathBar b;
    b.open = b.high = b.low = seconds[0];
    for (int i = 1; i <= k; ++i) {
        b.high = std::max(b.high, seconds[i]);
        b.low = std::min(b.low, seconds[i]);
    }
    b.close = seconds[k];
    b.volume = std::floor(whole.volume * k / 60.0);
    return b;
}

double PricePath::PriceAt(uint32_t t)
{
    // A `t` on a minute boundary is second 0 of the minute it starts: 120 gives end 180. That open
    // equals the close before it.
    const uint32_t end = (t / 60u + 1u) * 60u;
    double seconds[61];
    MinuteSeconds(end, seconds);
    return seconds[t - (end - 60u)];
}

void PricePath::MinuteSeconds(uint32_t end, double out[61])
{
    const uint32_t day = (end - 60u) / 86400u * 86400u;
    Seconds(end, Day(day)[(end - day) / 60u - 1u], out);
}

} // namespace dealer
