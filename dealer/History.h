// The dealer's market history: one-minute bars of the last days and day bars
// of the years before, read per product off its price path (PricePath.h),
// the walk the live quotes follow: the newest bar ends at the live price, the
// bars grow with the live quote stream, and a dealer started again later
// tells the same history. Bars of every period are aggregated from these,
// ticks and time-sharing days are cut from them. Thread-safe.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <vector>

namespace dealer {

class Market;
struct Product;

struct HistoryBar
{
    uint32_t time = 0; // the end of the bar's interval (days: 00:00 UTC of the day)
    float open = 0, high = 0, low = 0, close = 0, volume = 0, amount = 0;
};

struct HistoryTick
{
    uint32_t time = 0;
    float price = 0;
    float volume = 0;
    int32_t field4 = 0; // first byte: the side, 'B' or 'S', for market kind 1; else 0
    uint32_t index = 0; // continuous: each tick's index is the one before plus one
};

struct HistoryPoint
{
    uint32_t time = 0; // the end of the point's minute
    float price = 0, average = 0, volume = 0;
};

struct HistoryDay
{
    uint32_t day = 0; // the trading day: (t + 6 h) floored to a UTC day
    float close = 0; // the previous close
    uint32_t previousDay = 0; // the trading day before, 0 when the history has none
    uint32_t nextDay = 0; // the trading day after, 0 for the current one
    std::vector<HistoryPoint> points; // the session's minutes, none before its open
};

class History
{
public:
    static constexpr int kMinuteDays = 10; // days of one-minute bars
    static constexpr int kDayBars = 2600; // trading days of day bars before them
    // A tick chart zoomed out at 1920 px shows about 14,800 ticks: the
    // history starts with more than that, so the whole window exists at once.
    static constexpr int kInitialTicks = 15000;
    static constexpr size_t kMaxTicksKept = 20000;
    static constexpr size_t kMaxBarsPerAnswer = 100000;
    // One answer may hold the whole window; the server sends it in pages.
    static constexpr size_t kMaxTicksPerAnswer = kMaxTicksKept;

    // `start` is the time the history ends at (the dealer's start); the
    // quotes of OnQuote carry it on.
    History(const Market& market, uint32_t seed, uint32_t start);
    ~History();
    History(const History&) = delete;
    History& operator=(const History&) = delete;

    // One live step of a product: its tick, and the bars follow the path up
    // to `time`.
    void OnQuote(uint32_t codeId, double price, double volume, uint32_t time);

    // Bars of any period code (35, 36, 1, 2, 3, 4, 37, 38, 5, 6, 7, 8, 15-17
    // with `multiple`): count > 0 that many from `start` on, count < 0 that
    // many up to `start`; oldest first. False for an unknown product or period.
    bool GetBars(uint32_t codeId, int period, int multiple, uint32_t start, int32_t count,
                 std::vector<HistoryBar>& out);
    // Ticks: position -1 the newest; count > 0 forward, < 0 backward; oldest first.
    bool GetTicks(uint32_t codeId, int32_t position, int32_t count, std::vector<HistoryTick>& out);
    // The index of the product's newest tick, 0 when it has none.
    uint32_t NewestTickIndex(uint32_t codeId);
    // Time-sharing days: count > 0 from `day` on, < 0 up to it (newest first).
    // Trading days only (weekends and holidays skipped), each with the minutes
    // of its own session; the newest is the current trading day, possibly
    // still without minutes.
    bool GetDays(uint32_t codeId, uint32_t day, int32_t count, std::vector<HistoryDay>& out);

    struct Series;

private:
    Series* SeriesOf(uint32_t codeId); // under m_lock
    void FillMinutes(Series& s, uint32_t from, uint32_t now);
    void FillOldDays(Series& s, int64_t depth);
    void Aggregate(Series& s, int period, int multiple, int64_t oldDays, std::vector<HistoryBar>& all);

    const Market& m_market;
    uint32_t m_seed;
    uint32_t m_start;
    std::mutex m_lock;
    std::map<uint32_t, std::unique_ptr<Series>> m_series;
};

} // namespace dealer
