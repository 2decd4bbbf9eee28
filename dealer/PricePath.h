// The one price walk of a product that both the live quotes and the history
// follow. It is a function of the seed, the product and the time alone, so a
// dealer started again at any time tells the same history and carries on
// with the same live prices:
//   - a close at every 00:00 UTC, walked day by day from a fixed calendar
//     date (2000-01-01) and drawn back towards the product's base price, so
//     that prices stay realistic over the years;
//   - the minutes of each day bridged from that day's close to the next,
//     each minute with its high and low;
//   - the seconds of each minute, running from its open through its high
//     and low to its close, which the live quotes follow.
// Minutes outside the product's sessions move half as much (the demo
// dealer quotes around the clock, history lists only the traded minutes).
// Not thread-safe: each owner keeps its own path (they agree by
// construction).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace dealer {

struct Product;

// The next number of a splitmix64 sequence: the same on every platform,
// unlike the standard distributions.
uint64_t SplitMix(uint64_t& state);

// The first minute end of the UTC day `day` whose minute lists a bar, or 0
// when the day has none: every minute of a weekday; on a Sunday those of a
// session that opens the evening before Monday's trading day; none on a
// Saturday.
uint32_t FirstTradedMinuteEnd(const std::string& symbol, uint32_t day);
// Whether the minute that ends at `end` lists a bar.
bool IsTradedMinute(const std::string& symbol, uint32_t end);

struct PathBar
{
    double open = 0, high = 0, low = 0, close = 0;
    double volume = 0;
};

class PricePath
{
public:
    static constexpr uint32_t kEpoch = 946684800; // 2000-01-01 00:00 UTC

    PricePath(const Product& p, uint32_t seed);

    // The price at second `t`.
    double PriceAt(uint32_t t);
    // The 61 prices of the seconds of the minute that ends at `end` (0 its
    // open, 60 its close): PriceAt of each, for the price of many seconds of
    // one minute.
    void MinuteSeconds(uint32_t end, double out[61]);
    // The bar of the minute that ends at `end` (a multiple of 60) over its
    // seconds up to `upTo`: the minute in progress has the high, low and
    // close it reached so far, a past minute its whole bar.
    PathBar Minute(uint32_t end, uint32_t upTo);
    // The 1,440 minutes of the UTC day `day`; minute i ends at day + 60 (i + 1).
    const std::vector<PathBar>& Day(uint32_t day);

    int Digits() const { return m_digits; }

private:
    double DayLog(uint32_t day); // the log of the close at 00:00 UTC of `day`
    double Round(double x) const;
    void Seconds(uint32_t end, const PathBar& bar, double out[61]) const;

    std::string m_symbol;
    uint32_t m_codeId = 0;
    int m_digits = 2;
    double m_scale = 100;
    double m_logBase = 0;
    double m_lo = 0, m_hi = 0; // the band the walk stays in (log)
    double m_minuteVol = 0;
    double m_pull = 0; // the daily pull back towards the base
    uint64_t m_key = 0;
    std::vector<double> m_dayLogs; // from kEpoch on
    uint32_t m_day = 1; // the day held in m_minutes (1: none)
    std::vector<PathBar> m_minutes;
};

} // namespace dealer
