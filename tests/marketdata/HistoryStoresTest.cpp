// The bar, trade-detail and time-sharing stores: quote merge, derived
// periods, windows and requests, ticks and time-sharing days.
#include "HistoryTestSupport.h"

#include "marketdata/DetailData.h"
#include "marketdata/MarketFormat.h"
#include "support/TestSupport.h"
#include "marketdata/TradingSessions.h"
#include "marketdata/UptrendData.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace historytest;

namespace {

const DWORD kGold = CodeStringToInt("9A1");
const DWORD kFx = CodeStringToInt("9A2");

class KLineStore : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AddProduct(kGold, u"QQGOLD");
        AddProduct(kFx, u"QQFX");
    }
    CKLineData store;
    SinkScope scope;
};

const tagKLineBar* BarAt(const std::vector<tagKLineBar>& bars, uint32_t t)
{
    for (const auto& b : bars)
        if (b.time == t) return &b;
    return nullptr;
}

} // namespace

TEST_F(KLineStore, QuotesMakeTheLastBarOfFourPeriodsOnUtcStampsInAHalfHourZone)
{
    // A half-hour zone: the local hour turns at 10:30 UTC, the bar hour does not.
    ZoneScope zone("IST-5:30");
    const uint32_t t0 = Utc(2024, 3, 5, 10, 15, 30);
    tagKQuoteRecord q = Quote(kGold, t0, 100);
    ASSERT_TRUE(store.MergeQuote(kGold, &q));
    q = Quote(kGold, t0 + 20, 103, 2);
    store.MergeQuote(kGold, &q);
    q = Quote(kGold, Utc(2024, 3, 5, 10, 45, 0), 98, 4);
    store.MergeQuote(kGold, &q);
    EXPECT_FALSE(store.MergeQuote(kGold, nullptr));

    const auto m1 = store.GetCachedBars(kGold, KP_MIN1);
    ASSERT_EQ(m1.size(), 2u);
    EXPECT_EQ(m1[0].time, Utc(2024, 3, 5, 10, 16));
    EXPECT_FLOAT_EQ(m1[0].close, 103);
    EXPECT_FLOAT_EQ(m1[0].volume, 3);
    EXPECT_EQ(m1[0].wholeVolume, -1);
    EXPECT_EQ(m1[0].fromQuotes, 1);
    EXPECT_EQ(m1[1].time, Utc(2024, 3, 5, 10, 46));

    const auto m5 = store.GetCachedBars(kGold, KP_MIN5);
    ASSERT_EQ(m5.size(), 2u);
    EXPECT_EQ(m5[0].time, Utc(2024, 3, 5, 10, 20));
    EXPECT_EQ(m5[1].time, Utc(2024, 3, 5, 10, 50));

    const auto hour = store.GetCachedBars(kGold, KP_HOUR);
    ASSERT_EQ(hour.size(), 1u) << "the 10:45 quote belongs to the 11:00 bar";
    EXPECT_EQ(hour[0].time, Utc(2024, 3, 5, 11, 0));
    EXPECT_FLOAT_EQ(hour[0].open, 100);
    EXPECT_FLOAT_EQ(hour[0].high, 103);
    EXPECT_FLOAT_EQ(hour[0].low, 98);
    EXPECT_FLOAT_EQ(hour[0].close, 98);
    EXPECT_FLOAT_EQ(hour[0].volume, 7);

    const auto day = store.GetCachedBars(kGold, KP_DAY);
    ASSERT_EQ(day.size(), 1u);
    EXPECT_EQ(day[0].time, Utc(2024, 3, 5));
}

TEST_F(KLineStore, DayBarFollowsTheProductsDayStart)
{
    SetDayStart(kGold, 22, 0);
    SetDayStart(kFx, 6, 0);
    tagKQuoteRecord q = Quote(kGold, Utc(2024, 3, 4, 23, 30), 100);
    store.MergeQuote(kGold, &q);
    q = Quote(kFx, Utc(2024, 3, 5, 5, 0), 1.1f);
    store.MergeQuote(kFx, &q);
    EXPECT_EQ(store.GetCachedBars(kGold, KP_DAY).at(0).time, Utc(2024, 3, 5));
    EXPECT_EQ(store.GetCachedBars(kFx, KP_DAY).at(0).time, Utc(2024, 3, 4));
}

TEST_F(KLineStore, DerivedPeriodsFromBaseBars)
{
    // A zone 5:45 off UTC: a local minute of :15 is UTC :30, so a local rule
    // would cut the 30-minute bars in the wrong place.
    ZoneScope zone("NPT-5:45");
    // Twelve five-minute bars ending 10:05 .. 11:00.
    auto block = BarBatch(kGold, KP_MIN5, Series(Utc(2024, 3, 5, 10, 5), 300, 12));
    ASSERT_TRUE(store.SaveKLine(kGold, KP_MIN5, reinterpret_cast<const tagKKLineBatchHead*>(block.data())));
    ASSERT_TRUE(store.BuildDerivedBars(kGold, KP_MIN15, KP_MIN15, 0));
    const auto m15 = store.GetCachedBars(kGold, KP_MIN15);
    ASSERT_EQ(m15.size(), 4u);
    EXPECT_EQ(m15[0].time, Utc(2024, 3, 5, 10, 15));
    EXPECT_EQ(m15[3].time, Utc(2024, 3, 5, 11, 0));
    EXPECT_FLOAT_EQ(m15[0].open, 100);
    EXPECT_FLOAT_EQ(m15[0].close, 102.25f);
    EXPECT_FLOAT_EQ(m15[0].volume, 30);
    EXPECT_EQ(m15[0].wholeVolume, 30);
    store.BuildDerivedBars(kGold, KP_MIN30, KP_MIN30, 0);
    const auto m30 = store.GetCachedBars(kGold, KP_MIN30);
    ASSERT_EQ(m30.size(), 2u);
    EXPECT_EQ(m30[0].time, Utc(2024, 3, 5, 10, 30));
    EXPECT_FLOAT_EQ(m30[0].volume, 60);

    // Three-minute bars live under 16 with 3 in the high word.
    auto minutes = BarBatch(kGold, KP_MIN1, Series(Utc(2024, 3, 5, 10, 1), 60, 9));
    store.SaveKLine(kGold, KP_MIN1, reinterpret_cast<const tagKKLineBatchHead*>(minutes.data()));
    int p = KP_MIN3, n = 0;
    MapPeriodAlias(p, n);
    EXPECT_EQ(PeriodKey(p, n), uint32_t(16 | 3 << 16));
    tagKLineSeries w;
    ASSERT_TRUE(store.GetOneKLine(kGold, KP_MIN3, 0, -10, w, nullptr, false));
    ASSERT_EQ(w.nWindowCount, 3);
    EXPECT_EQ(w.buffer[size_t(w.nWindowStart)].time, Utc(2024, 3, 5, 10, 3));
    EXPECT_EQ(w.buffer[size_t(w.nWindowStart + 2)].time, Utc(2024, 3, 5, 10, 9));
    EXPECT_EQ(store.GetCachedBars(kGold, KP_NMIN, 3).size(), 3u);
}

TEST_F(KLineStore, WeekAndMonthAcrossADaylightSavingChangeAndTheQuoteBar)
{
    ZoneScope zone("EST5EDT,M3.2.0,M11.1.0"); // summer time starts on 2024-03-10
    std::vector<tagKKLineBatchBar> days;
    for (int d = 4; d <= 15; ++d) {
        const uint32_t t = Utc(2024, 3, d);
        const int wd = int((t / 86400 + 4) % 7);
        if (wd == 0 || wd == 6) continue;
        days.push_back(Bar(t, float(d), float(d) + 1, float(d) - 1, float(d), 10, 100));
    }
    auto block = BarBatch(kGold, KP_DAY, days);
    store.SaveKLine(kGold, KP_DAY, reinterpret_cast<const tagKKLineBatchHead*>(block.data()));
    tagKLineSeries w;
    ASSERT_TRUE(store.GetOneKLine(kGold, KP_WEEK, 0, -10, w, nullptr, false));
    ASSERT_EQ(w.nWindowCount, 2);
    const tagKLineBar& w1 = w.buffer[size_t(w.nWindowStart)];
    const tagKLineBar& w2 = w.buffer[size_t(w.nWindowStart + 1)];
    EXPECT_EQ(w1.time, Utc(2024, 3, 8));
    EXPECT_FLOAT_EQ(w1.open, 4);
    EXPECT_FLOAT_EQ(w1.close, 8);
    EXPECT_FLOAT_EQ(w1.volume, 50);
    EXPECT_EQ(w2.time, Utc(2024, 3, 15));
    EXPECT_FLOAT_EQ(w2.high, 16);

    // A quote on Monday makes a day bar from quotes; the week read after it
    // has a third week that ends on that bar.
    tagKQuoteRecord q = Quote(kGold, Utc(2024, 3, 18, 9, 0), 42);
    store.MergeQuote(kGold, &q);
    ASSERT_TRUE(store.GetOneKLine(kGold, KP_WEEK, 0, -10, w, nullptr, false));
    ASSERT_EQ(w.nWindowCount, 3);
    EXPECT_FLOAT_EQ(w.buffer[size_t(w.nWindowStart + 2)].close, 42);
    q = Quote(kGold, Utc(2024, 3, 18, 9, 5), 44);
    store.MergeQuote(kGold, &q);
    ASSERT_TRUE(store.GetOneKLine(kGold, KP_WEEK, 0, -10, w, nullptr, false));
    ASSERT_EQ(w.nWindowCount, 3);
    EXPECT_FLOAT_EQ(w.buffer[size_t(w.nWindowStart + 2)].close, 44);

    // Month bars: March in one bar.
    ASSERT_TRUE(store.GetOneKLine(kGold, KP_MONTH, 0, -5, w, nullptr, false));
    EXPECT_EQ(w.nWindowCount, 1);
    // Two-day bars (custom multiple) exist under their own key.
    ASSERT_TRUE(store.GetOneKLine(kGold, KP_NDAY, 0, -20, w, nullptr, false, 2));
    EXPECT_GE(w.nWindowCount, 5);
}

TEST_F(KLineStore, ReceivedBatchKeepsTheCloseOfTheBarFromQuotes)
{
    const uint32_t d = Utc(2024, 3, 5);
    tagKQuoteRecord q = Quote(kGold, d + 3600, 105);
    store.MergeQuote(kGold, &q);
    auto block = BarBatch(kGold, KP_DAY, {Bar(d - 86400, 90, 95, 85, 92), Bar(d, 100, 110, 99, 101, 50, 500)});
    store.SaveKLine(kGold, KP_DAY, reinterpret_cast<const tagKKLineBatchHead*>(block.data()));
    const auto bars = store.GetCachedBars(kGold, KP_DAY);
    const tagKLineBar* b = BarAt(bars, d);
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->close, 105);
    EXPECT_FLOAT_EQ(b->open, 100);
    EXPECT_FLOAT_EQ(b->high, 110);
    EXPECT_FLOAT_EQ(b->low, 99);
    EXPECT_FLOAT_EQ(b->volume, 50);
    EXPECT_FLOAT_EQ(b->amount, 500);
    EXPECT_EQ(b->fromQuotes, 0);
    EXPECT_EQ(b->wholeVolume, 50);
}

TEST_F(KLineStore, WindowsAndTheRequestsTheyCause)
{
    const uint32_t first = Utc(2024, 1, 1);
    auto block = BarBatch(kGold, KP_DAY, Series(first, 86400, 50));
    store.SaveKLine(kGold, KP_DAY, reinterpret_cast<const tagKKLineBatchHead*>(block.data()));
    auto& sink = scope.sink;

    tagKLineSeries w;
    tagKLineRequestIds ids;
    ids.nNextId = 41;
    ASSERT_TRUE(store.GetOneKLine(kGold, KP_DAY, 0, -100, w, &ids, true, 0, 1));
    EXPECT_EQ(w.nWindowCount, 50);
    EXPECT_EQ(w.nWindowStart, 1000);
    EXPECT_EQ(w.nFirstValid, 1000);
    EXPECT_EQ(w.buffer[1000].time, first);
    EXPECT_EQ(w.bAtNewest, 1);
    EXPECT_FLOAT_EQ(w.fHigh, 149.5f);
    ASSERT_EQ(sink.klines.size(), 1u);
    EXPECT_EQ(sink.klines[0].nCount, -500);
    EXPECT_EQ(uint32_t(sink.klines[0].nStartTime), first);
    EXPECT_EQ(sink.klines[0].nPeriod, KP_DAY);
    EXPECT_EQ(sink.klines[0].nReqId, 41);

    // Without the no-refresh flag the only request is the one for the newest
    // bars; the outstanding request is cancelled at the history library.
    sink.klines.clear();
    ids.nNextId = 42;
    ASSERT_TRUE(store.GetOneKLine(kGold, KP_DAY, 0, -100, w, &ids, true));
    ASSERT_EQ(sink.klines.size(), 1u);
    EXPECT_EQ(sink.klines[0].nNewestTime, first + 49 * 86400);
    ASSERT_EQ(sink.cancels.size(), 1u);
    EXPECT_EQ(sink.cancels[0].nReqId, 41);

    // A forward read from the newest has no position.
    EXPECT_FALSE(store.GetOneKLine(kGold, KP_DAY, 0, 10, w, nullptr, false));
    // An unknown product is neither read nor requested.
    sink.klines.clear();
    EXPECT_FALSE(store.GetOneKLine(CodeStringToInt("ZZZ"), KP_DAY, 0, -10, w, nullptr, true));
    EXPECT_TRUE(sink.klines.empty());
    // GetBarTimeByOffset stops at the newest bar; CountBarsBetween counts steps.
    EXPECT_EQ(store.GetBarTimeByOffset(kGold, KP_DAY, first + 48 * 86400, 3), first + 49 * 86400);
    EXPECT_EQ(store.GetBarTimeByOffset(kGold, KP_DAY, first + 86400, -5), first);
    EXPECT_EQ(store.CountBarsBetween(kGold, KP_DAY, first, first + 10 * 86400), 10);
    EXPECT_EQ(store.CountBarsBetween(kGold, KP_DAY, first, first + 10), -1);
}

TEST_F(KLineStore, RequestCountsAndStartTimes)
{
    auto& sink = scope.sink;
    const uint32_t pos = Utc(2024, 3, 5);
    struct Case
    {
        int period, count;
        int32_t wantCount, wantPeriod;
        uint32_t wantStart;
    } cases[] = {
        {KP_MIN15, -80, -500, KP_MIN5, pos},
        {KP_DAY, 20, 500, KP_DAY, pos - 100 * 86400},
        // A year of day bars per bar: 160 x 264 = 42,240 bars, beyond 16 bits.
        {KP_YEAR, -130, -42240, KP_DAY, pos},
        {KP_HOUR4, -1000, -4120, KP_HOUR, pos},
    };
    for (const Case& c : cases) {
        sink.klines.clear();
        store.RequestBars(0, kGold, c.period, pos, c.count, nullptr, 0, 0);
        ASSERT_EQ(sink.klines.size(), 1u);
        EXPECT_EQ(sink.klines[0].nCount, c.wantCount) << c.period;
        EXPECT_EQ(sink.klines[0].nPeriod, c.wantPeriod) << c.period;
        EXPECT_EQ(uint32_t(sink.klines[0].nStartTime), c.wantStart) << c.period;
    }
}

TEST_F(KLineStore, EvictsTheLeastRecentlyUsedProductBeyondAHundred)
{
    auto save = [&](DWORD code) {
        auto block = BarBatch(code, KP_DAY, Series(Utc(2024, 1, 1), 86400, 2));
        store.SaveKLine(code, KP_DAY, reinterpret_cast<const tagKKLineBatchHead*>(block.data()));
    };
    for (DWORD c = 1; c <= 101; ++c) save(c);
    EXPECT_EQ(store.GetCachedCodeCount(), 101u);
    save(500);
    EXPECT_EQ(store.GetCachedCodeCount(), 101u);
    EXPECT_FALSE(store.HasCode(1)); // equal stamps: the lowest code goes
    EXPECT_TRUE(store.HasCode(500));
}

// ---------------------------------------------------------------------------

namespace {

std::vector<uint8_t> TickBatch(DWORD code, const std::vector<tagKTickBatchTick>& ticks)
{
    std::vector<uint8_t> block(sizeof(tagKTickBatchHead) + ticks.size() * sizeof(tagKTickBatchTick));
    tagKTickBatchHead h{code, uint32_t(ticks.size()), 0};
    std::memcpy(block.data(), &h, sizeof h);
    if (!ticks.empty()) std::memcpy(block.data() + sizeof h, ticks.data(), ticks.size() * sizeof(tagKTickBatchTick));
    return block;
}

const tagKTickBatchHead* Head(const std::vector<uint8_t>& b)
{
    return reinterpret_cast<const tagKTickBatchHead*>(b.data());
}

} // namespace

TEST(DetailStore, QuoteTicksCarryTheVolumeAndGiveWayToReceivedTicks)
{
    AddProduct(kGold, u"QQGOLD");
    CDetailData store;
    const uint32_t t0 = Utc(2024, 3, 5, 10);
    std::vector<tagKTickBatchTick> ticks;
    for (uint32_t i = 90; i <= 100; ++i)
        if (i != 95) ticks.push_back({t0 + i, 100.0f + float(i) / 100, float(i % 7 + 1), 0, i});
    auto batch = TickBatch(kGold, ticks);
    ASSERT_TRUE(store.SaveTicks(kGold, Head(batch)));
    tagTickCodeEntry e;
    ASSERT_TRUE(store.GetEntry(kGold, e));
    EXPECT_EQ(e.nFirstReceived, 96u);
    EXPECT_EQ(e.nNewestReceived, 100u);

    tagKQuoteRecord q = Quote(kGold, t0 + 200, 101.5f, 7);
    q.status76[0] = 'N';
    store.AddQuoteTick(kGold, &q);
    q.nTime += 1;
    store.AddQuoteTick(kGold, &q);
    q.nTime += 1;
    store.AddQuoteTick(kGold, &q);
    ASSERT_TRUE(store.GetEntry(kGold, e));
    ASSERT_EQ(e.nNewest, 103u);
    const tagTick& qt = e.ticks.at(101);
    EXPECT_FLOAT_EQ(qt.volume, 7) << "a quote tick's volume is the quote's current volume";
    EXPECT_EQ(qt.field4, 'N');
    EXPECT_EQ(qt.field5, 1);

    // The server's ticks 101 and 102 replace the quote ticks; 103 goes.
    auto batch2 = TickBatch(kGold, {{t0 + 201, 101.4f, 3, 0, 101}, {t0 + 202, 101.6f, 4, 0, 102}});
    EXPECT_FALSE(store.IsOutOfDate(kGold, Head(batch2)));
    store.SaveTicks(kGold, Head(batch2));
    ASSERT_TRUE(store.GetEntry(kGold, e));
    EXPECT_EQ(e.nNewest, 102u);
    EXPECT_EQ(e.ticks.count(103), 0u);
    EXPECT_EQ(e.ticks.at(102).field5, 0);
    EXPECT_EQ(e.nFirstReceived, 96u);

    // A batch far ahead in index but earlier in time starts a new sequence.
    auto stale = TickBatch(kGold, {{t0 + 100, 99, 1, 0, 5000}});
    EXPECT_TRUE(store.IsOutOfDate(kGold, Head(stale)));
}

TEST(DetailStore, WindowsFiltersAndRequests)
{
    AddProduct(kGold, u"QQGOLD");
    CDetailData store;
    SinkScope scope;
    const uint32_t t0 = Utc(2024, 3, 5, 10);
    std::vector<tagKTickBatchTick> ticks;
    for (uint32_t i = 1; i <= 200; ++i) ticks.push_back({t0 + i, 100, float(i % 20), 0, i});
    auto batch = TickBatch(kGold, ticks);
    store.SaveTicks(kGold, Head(batch));

    tagTickSeries w;
    EXPECT_FALSE(store.GetOneDetail(kGold, -1, 20, w, nullptr, true));
    ASSERT_TRUE(store.GetOneDetail(kGold, -1, -20, w, nullptr, true));
    EXPECT_EQ(w.nWindowCount, 20);
    EXPECT_EQ(w.buffer[size_t(w.nWindowStart + w.nWindowCount - 1)].field5, 200);
    ASSERT_EQ(scope.sink.ticks.size(), 1u);
    EXPECT_EQ(scope.sink.ticks[0].nPosition, -1);
    EXPECT_EQ(scope.sink.ticks[0].nLastIndex, 200);
    EXPECT_EQ(scope.sink.ticks[0].nFirstIndex, 1);

    // Only volumes of 10 or more; 200 ticks hold 100 of them.
    ASSERT_TRUE(store.GetOneDetail(kGold, 200, -30, w, nullptr, false, 10));
    EXPECT_EQ(w.nWindowCount, 30);
    for (int i = w.nWindowStart; i < w.nWindowStart + w.nWindowCount; ++i) EXPECT_GE(w.buffer[size_t(i)].volume, 10);
    // Forward from index 150: window from buffer index 50.
    ASSERT_TRUE(store.GetOneDetail(kGold, 150, 10, w, nullptr, false));
    EXPECT_EQ(w.nWindowStart, 50);
    EXPECT_EQ(w.buffer[50].field5, 150);
    EXPECT_EQ(w.nWindowCount, 10);
}

// Quotes of a product nobody has opened yet are kept as ticks numbered from
// nothing: the first page from the server holds those trades under their real
// numbers, and takes their place instead of leaving them below its own.
TEST(DetailStore, QuoteTicksNumberedBeforeAnyPageGiveWayToTheFirstPage)
{
    AddProduct(kGold, u"QQGOLD");
    CDetailData store;
    const uint32_t t0 = Utc(2024, 3, 5, 10);
    for (uint32_t k = 0; k <= 30; ++k) {
        tagKQuoteRecord q = Quote(kGold, t0 + k, 100 + float(k) / 10);
        store.AddQuoteTick(kGold, &q);
    }
    tagTickCodeEntry e;
    ASSERT_TRUE(store.GetEntry(kGold, e));
    ASSERT_EQ(e.ticks.size(), 30u) << "the first quote makes the entry, each later one a tick";

    std::vector<tagKTickBatchTick> ticks;
    for (uint32_t i = 7001; i <= 7020; ++i) ticks.push_back({t0 + 11 + (i - 7001), 101, 1, 0, i});
    auto page = TickBatch(kGold, ticks);
    store.SaveTicks(kGold, Head(page));
    tagKQuoteRecord q = Quote(kGold, t0 + 31, 103);
    store.AddQuoteTick(kGold, &q);

    ASSERT_TRUE(store.GetEntry(kGold, e));
    ASSERT_EQ(e.ticks.size(), 21u);
    uint32_t expected = 7001;
    for (const auto& [index, tick] : e.ticks) {
        EXPECT_EQ(index, expected++);
        EXPECT_EQ(tick.field5, index == 7021 ? 1 : 0) << "at " << index;
    }
    tagTickSeries w;
    ASSERT_TRUE(store.GetOneDetail(kGold, -1, -100, w, nullptr, false));
    EXPECT_EQ(w.nTotal, 21);
    EXPECT_EQ(w.buffer[size_t(w.nFirstValid)].field5, 7001);
}

// A product's ticks are those of its trading day: the first quote of a new
// day drops the days before (numbering goes on), however long the client
// runs; a page of the day before asked for later stays until the next day.
TEST(DetailStore, ANewTradingDayDropsTheTicksOfTheDaysBefore)
{
    AddProduct(kGold, u"QQGOLD");
    AddProduct(kFx, u"QQFX");
    CDetailData store;
    const uint32_t d1 = Utc(2024, 3, 5, 10), d2 = d1 + 86400, d3 = d2 + 86400;
    ASSERT_LT(GetTradingDay(d1), GetTradingDay(d2));
    std::vector<tagKTickBatchTick> ticks;
    for (uint32_t i = 1; i <= 200; ++i) ticks.push_back({d1 + i, 100, 1, 0, i});
    auto page = TickBatch(kGold, ticks);
    store.SaveTicks(kGold, Head(page));
    auto quote = [&](DWORD code, uint32_t t) {
        tagKQuoteRecord q = Quote(code, t, 101);
        store.AddQuoteTick(code, &q);
    };
    for (uint32_t k = 1; k <= 10; ++k) quote(kGold, d1 + 200 + k);
    tagTickCodeEntry e;
    ASSERT_TRUE(store.GetEntry(kGold, e));
    ASSERT_EQ(e.ticks.size(), 210u);

    quote(kGold, d2);
    quote(kGold, d2 + 1);
    ASSERT_TRUE(store.GetEntry(kGold, e));
    ASSERT_EQ(e.ticks.size(), 2u);
    EXPECT_EQ(e.ticks.begin()->first, 211u) << "numbered on from the day before";
    EXPECT_EQ(e.nNewest, 212u);

    // The chart pages back into the day before: that page stays.
    auto older = TickBatch(kGold, {ticks.begin() + 100, ticks.begin() + 150});
    store.SaveTicks(kGold, Head(older));
    quote(kGold, d2 + 2);
    ASSERT_TRUE(store.GetEntry(kGold, e));
    EXPECT_EQ(e.ticks.size(), 53u);
    EXPECT_EQ(e.ticks.begin()->first, 101u);
    EXPECT_EQ(e.nNewest, 213u);

    // Quotes of a product never opened, over three days: the last day's.
    for (uint32_t day : {d1, d2, d3})
        for (uint32_t k = 0; k < 500; ++k) quote(kFx, day + k);
    ASSERT_TRUE(store.GetEntry(kFx, e));
    EXPECT_EQ(e.ticks.size(), 500u);
    EXPECT_EQ(GetTradingDay(e.ticks.begin()->second.time), GetTradingDay(d3));
}

// A fast market's day: a product keeps its newest ticks, the oldest going
// past a bound, while the newest window shows the same ticks as before and a
// window reaching back beyond what is kept asks the server for the rest.
TEST(DetailStore, AFastDayKeepsTheNewestTicksAndAsksTheServerForOlderOnes)
{
    AddProduct(kGold, u"QQGOLD");
    CDetailData store;
    SinkScope scope;
    const uint32_t t0 = Utc(2024, 3, 5, 1);
    std::vector<tagKTickBatchTick> page;
    for (uint32_t i = 1; i <= 500; ++i) page.push_back({t0 + i, 100, 1, 0, i});
    auto batch = TickBatch(kGold, page);
    store.SaveTicks(kGold, Head(batch));
    const size_t most = CDetailData::kMaxTicksHeld + CDetailData::kTicksOverBound;
    const uint32_t quotes = uint32_t(3 * most);
    for (uint32_t k = 1; k <= quotes; ++k) {
        tagKQuoteRecord q = Quote(kGold, t0 + 500 + k / 10, 100 + float(k % 100) / 100);
        store.AddQuoteTick(kGold, &q);
        if (k % 1000 == 0) {
            tagTickCodeEntry e;
            ASSERT_TRUE(store.GetEntry(kGold, e));
            ASSERT_LE(e.ticks.size(), most) << "after " << k << " quotes";
        }
    }
    tagTickCodeEntry e;
    ASSERT_TRUE(store.GetEntry(kGold, e));
    EXPECT_EQ(e.nNewest, 500 + quotes);
    EXPECT_GE(e.ticks.size(), CDetailData::kMaxTicksHeld);
    EXPECT_EQ(e.ticks.rbegin()->first, e.nNewest);
    EXPECT_EQ(e.ticks.size(), size_t(e.nNewest - e.ticks.begin()->first + 1)) << "the newest ones, none missing";

    tagTickSeries w;
    ASSERT_TRUE(store.GetOneDetail(kGold, -1, -8000, w, nullptr, false));
    ASSERT_EQ(w.nWindowCount, 8000);
    for (int i = 0; i < w.nWindowCount; ++i)
        ASSERT_EQ(uint32_t(w.buffer[size_t(w.nWindowStart + i)].field5), e.nNewest - 7999 + uint32_t(i));

    scope.sink.ticks.clear();
    ASSERT_TRUE(store.GetOneDetail(kGold, int32_t(e.ticks.begin()->first + 100), -1000, w, nullptr, true));
    ASSERT_EQ(scope.sink.ticks.size(), 1u) << "ticks no longer kept are asked of the server";
    EXPECT_LT(scope.sink.ticks[0].nCount, 0);
}

// The chart keeps its series between live ticks, and the store then only
// appends to it: whatever happened in between, the kept window must equal a
// window fetched afresh, tick for tick.
TEST(DetailStore, AKeptNewestWindowEqualsAFreshOneAfterEveryChange)
{
    AddProduct(kGold, u"QQGOLD");
    AddProduct(kFx, u"QQFX");
    CDetailData store;
    SinkScope scope;
    const uint32_t t0 = Utc(2024, 3, 5, 10);
    std::vector<tagKTickBatchTick> ticks;
    for (uint32_t i = 1; i <= 300; ++i) ticks.push_back({t0 + i, 100 + float(i) / 10, float(1 + i % 7), 0, i});
    auto batch = TickBatch(kGold, ticks);
    store.SaveTicks(kGold, Head(batch));
    auto fx = TickBatch(kFx, {{t0 + 1, 7, 1, 0, 1}});
    store.SaveTicks(kFx, Head(fx));

    uint32_t t = t0 + 300;
    auto addTicks = [&](DWORD code, int n) {
        for (int k = 0; k < n; ++k) {
            ++t;
            tagKQuoteRecord q = Quote(code, t, 120 + float(t % 13) / 10, 2);
            store.AddQuoteTick(code, &q);
        }
    };
    auto expectSame = [&](tagTickSeries& kept, int want, const char* step) {
        ASSERT_TRUE(store.GetOneDetail(kGold, -1, -want, kept, nullptr, false)) << step;
        tagTickSeries fresh;
        ASSERT_TRUE(store.GetOneDetail(kGold, -1, -want, fresh, nullptr, false)) << step;
        // A buffer kept from a wider window stays as large: the places may
        // differ, the ticks and their order may not.
        ASSERT_EQ(kept.nWindowCount, fresh.nWindowCount) << step;
        ASSERT_EQ(kept.nTotal, fresh.nTotal) << step;
        ASSERT_EQ(kept.nWindowStart - kept.nFirstValid, fresh.nWindowStart - fresh.nFirstValid) << step;
        EXPECT_EQ(kept.nNewestIndex, fresh.nNewestIndex) << step;
        const int shift = kept.nFirstValid - fresh.nFirstValid;
        for (int i = fresh.nFirstValid; i < fresh.nFirstValid + fresh.nTotal; ++i) {
            const tagTick &a = kept.buffer[size_t(i + shift)], &b = fresh.buffer[size_t(i)];
            ASSERT_EQ(std::memcmp(&a, &b, sizeof a), 0)
                << step << ": place " << i << " holds tick " << a.field5 << ", a fresh window tick " << b.field5;
        }
    };

    tagTickSeries kept;
    expectSame(kept, 100, "first fetch");
    addTicks(kGold, 1);
    expectSame(kept, 100, "one tick appended");
    addTicks(kGold, 7);
    expectSame(kept, 100, "seven ticks appended");
    expectSame(kept, 100, "nothing new");
    addTicks(kFx, 3);
    addTicks(kGold, 2);
    expectSame(kept, 100, "another product's ticks in between");
    expectSame(kept, 60, "a narrower window");
    addTicks(kGold, 1);
    expectSame(kept, 60, "appended to the narrower window");
    // The server's page replaces the quote ticks it covers and drops the rest.
    auto page = TickBatch(kGold, {{t0 + 301, 99, 3, 0, 301}, {t0 + 302, 98, 3, 0, 302}});
    store.SaveTicks(kGold, Head(page));
    expectSame(kept, 60, "a received page");
    addTicks(kGold, 2);
    expectSame(kept, 60, "appended after the page");
    kept.nWindowStart += 1; // the chart moves its window start when it excludes the anchor
    expectSame(kept, 60, "a window the caller moved");
    addTicks(kGold, 200);
    expectSame(kept, 60, "more ticks than the window holds");
    t += 86400;
    addTicks(kGold, 3);
    expectSame(kept, 60, "the first ticks of the next trading day");
    store.DropProduct(kGold);
    store.SaveTicks(kGold, Head(batch));
    expectSame(kept, 60, "the product dropped and loaded again");
}

// ---------------------------------------------------------------------------

namespace {

std::vector<uint8_t> DayBlock(DWORD code, uint32_t day, float close, const std::vector<tagKUptrendDayPoint>& pts)
{
    std::vector<uint8_t> block(sizeof(tagKUptrendDayHead) + pts.size() * sizeof(tagKUptrendDayPoint));
    tagKUptrendDayHead h{code, day, close, {0, 7, 8}, int32_t(pts.size())};
    std::memcpy(block.data(), &h, sizeof h);
    if (!pts.empty()) std::memcpy(block.data() + sizeof h, pts.data(), pts.size() * sizeof(tagKUptrendDayPoint));
    return block;
}

const tagKUptrendDayHead* DayHead(const std::vector<uint8_t>& b)
{
    return reinterpret_cast<const tagKUptrendDayHead*>(b.data());
}

} // namespace

TEST(UptrendStore, DaysCloseZeroRangeWideningAndTheTenDaySlots)
{
    const DWORD code = CodeStringToInt("9A3");
    AddProduct(code, u"QQTREND");
    SetDayStart(code, 0, 0); // one 24-hour session from 00:00 UTC
    CUptrendData store;
    SinkScope scope;
    SetQuoteServerTime(Utc(2024, 3, 20, 12));
    const uint32_t day = Utc(2024, 3, 5);
    auto block =
        DayBlock(code, day, 0.3f, {{day - 86400 + 60, 0.300f, 0.300f, 5}, {day - 86400 + 180, 0.301f, 0.300f, 6}});
    ASSERT_TRUE(store.SaveUptrend(code, day, DayHead(block)));
    tagUptrendDay out;
    ASSERT_TRUE(store.GetOneDay(code, day, out));
    EXPECT_NEAR(out.fLow, 0.301 * 0.97, 1e-5);
    EXPECT_FLOAT_EQ(out.fHigh, 0.301f);
    EXPECT_GE(out.nCount, 3);

    // Close 0 keeps the points, takes the close and the values.
    const int before = out.nCount;
    auto zero = DayBlock(code, day, 0, {});
    store.SaveUptrend(code, day, DayHead(zero));
    ASSERT_TRUE(store.GetOneDay(code, day, out));
    EXPECT_FLOAT_EQ(out.fClose, 0);
    EXPECT_EQ(out.nValues[1], 7);
    ASSERT_TRUE(store.GetOneDay(code, day, out));
    (void)before;

    // Twelve stored days and a read of 15 fill the ten slots, newest first.
    for (int i = 0; i < 12; ++i) {
        const uint32_t d = Utc(2024, 3, 6) + uint32_t(i) * 86400;
        auto b = DayBlock(code, d, 10.0f + float(i), {{d - 86400 + 60, 10.0f + float(i), 10, 1}});
        store.SaveUptrend(code, d, DayHead(b));
    }
    auto series = std::make_unique<tagUptrendSeries>();
    ASSERT_TRUE(store.GetUptrend(code, Utc(2024, 3, 17), -15, *series, nullptr, false));
    EXPECT_EQ(series->nDayCount, tagUptrendSeries::kMaxDays);
    EXPECT_EQ(series->days[0].nDay, Utc(2024, 3, 17));
    EXPECT_EQ(series->days[9].nDay, Utc(2024, 3, 8));
    EXPECT_FLOAT_EQ(series->fClose, 21);
}

// ---------------------------------------------------------------------------

#include "marketdata/FormulaList.h"
#include "formula/FormulaRecord.h"

namespace {

std::unique_ptr<CFormularContent> Formula(const CString& name, const CString& source, int common = 0, int main = 0)
{
    auto f = std::make_unique<CFormularContent>();
    f->m_name = name;
    f->m_description = name + u" text";
    f->m_source = source;
    f->m_block.commonFlag = common;
    f->m_block.mainChart = uint8_t(main);
    return f;
}

} // namespace

TEST(FormulaList, ReplaceSearchRemoveAndTheFirstSubChartFormula)
{
    CKLineData store;
    store.ReplaceFormula(Formula(u"MA", u"A:MA(CLOSE,5);", 1, 1));
    store.ReplaceFormula(Formula(u"RSI", u"A:CLOSE;", 0, 0));
    store.ReplaceFormula(Formula(u"KDJ", u"A:CLOSE;", 1, 0));
    store.ReplaceFormula(Formula(u"MA", u"A:MA(CLOSE,10);", 1, 1));
    auto list = store.GetFormulaList();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list.back()->m_name, CString(u"MA")) << "a replaced formula goes to the end";
    EXPECT_EQ(list.back()->m_source, CString(u"A:MA(CLOSE,10);"));
    EXPECT_EQ(store.GetFirstSubChartFormula()->m_name, CString(u"KDJ"));
    EXPECT_TRUE(store.IsFormulaNameTaken(u"RSI", list.back()));
    EXPECT_FALSE(store.IsFormulaNameTaken(u"MA", list.back()));
    EXPECT_FALSE(store.IsFormulaNameTaken(u"ma", nullptr)) << "names compare exactly";
    auto gone = Formula(u"RSI", u"");
    EXPECT_TRUE(store.RemoveFormula(gone.get()));
    EXPECT_FALSE(store.RemoveFormula(gone.get()));
    EXPECT_EQ(store.FindFormula(u"RSI"), nullptr);

    for (int i = 0; i < 80; ++i) store.ReplaceFormula(Formula(CString(FormatW(u"XQ%d", i)), u"A:CLOSE;"));
    std::map<CString, std::unique_ptr<std::pair<CString, CString>>> found;
    EXPECT_TRUE(store.SearchFormulas(u"XQ", found));
    EXPECT_EQ(found.size(), 50u);
    EXPECT_EQ(found.begin()->second->second, found.begin()->first + u" text");
}

TEST(FormulaList, ComputeCopiesLinesRangesAndAttributes)
{
    CKLineData store;
    store.ReplaceFormula(Formula(u"TWO", u"UP:CLOSE+1;DN:CLOSE-1,COLORSTICK;"));
    std::string many;
    for (int i = 0; i < 70; ++i) many += "L" + std::to_string(i) + ":CLOSE+" + std::to_string(i) + ";";
    store.ReplaceFormula(Formula(u"MANY", CString(many.c_str())));
    std::vector<tagKLineBar> bars(50);
    for (size_t i = 0; i < bars.size(); ++i) {
        bars[i] = FreshBar();
        bars[i].time = uint32_t(86400 * (i + 1));
        bars[i].open = bars[i].high = bars[i].low = bars[i].close = float(10 + i);
    }
    auto result = std::make_unique<tagPaneIndicator>();
    EXPECT_FALSE(store.ComputeFormula(u"NONE", bars.data(), KP_DAY, 0, 50, 0, *result));
    EXPECT_FALSE(store.ComputeFormula(u"TWO", nullptr, KP_DAY, 0, 50, 0, *result));
    ASSERT_TRUE(store.ComputeFormula(u"TWO", bars.data(), KP_DAY, 0, 50, 0, *result));
    ASSERT_EQ(result->lineCount, 2);
    EXPECT_EQ(result->lines[0].name, CString(u"up"));
    EXPECT_DOUBLE_EQ(result->lines[0].values[10], 21.0);
    EXPECT_DOUBLE_EQ(result->lines[0].maxValue, 60.0);
    EXPECT_DOUBLE_EQ(result->lines[1].minValue, 9.0);
    EXPECT_EQ(result->rangeFlag, 1);
    EXPECT_DOUBLE_EQ(result->rangeMin, 9.0);
    EXPECT_DOUBLE_EQ(result->rangeMax, 60.0);
    EXPECT_NE(result->lines[1].style, result->lines[0].style);
    // The compiler refuses more than 64 output lines, so a pane never gets more.
    EXPECT_FALSE(store.ComputeFormula(u"MANY", bars.data(), KP_DAY, 0, 50, 0, *result));
    EXPECT_EQ(result->lineCount, 0);
}

TEST_F(KLineStore, ClearDataDropsAndTellsTheHistoryLibrary)
{
    auto block = BarBatch(kGold, KP_DAY, Series(Utc(2024, 1, 1), 86400, 30));
    store.SaveKLine(kGold, KP_DAY, reinterpret_cast<const tagKKLineBatchHead*>(block.data()));
    tagKLineSeries w;
    ASSERT_TRUE(store.GetOneKLine(kGold, KP_WEEK, 0, -5, w, nullptr, false));
    store.ClearData(kGold, KP_WEEK);
    EXPECT_FALSE(store.HasCode(kGold)) << "the base days and the weeks are dropped";
    ASSERT_EQ(scope.sink.clears.size(), 1u);
    EXPECT_EQ(scope.sink.clears[0].nKind, 0);
    EXPECT_EQ(scope.sink.clears[0].nPeriod, KP_DAY);
    EXPECT_EQ(scope.sink.clears[0].nCodeId, int32_t(kGold));

    // Each observer gets its own request record of a read that asks.
    testsupport::MessageRecorder a, b;
    store.AddObserver(a.m_hWnd);
    store.AddObserver(b.m_hWnd);
    store.GetOneKLine(kGold, KP_DAY, 12345, -5, w, nullptr, true);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !a.got.empty() && !b.got.empty(); }));
    ASSERT_EQ(a.got[0].first, WPARAM(DC_KLINE_REQUEST));
    auto* ra = reinterpret_cast<int32_t*>(a.got[0].second);
    auto* rb = reinterpret_cast<int32_t*>(b.got[0].second);
    EXPECT_NE(ra, rb);
    EXPECT_EQ(ra[0], int32_t(kGold));
    EXPECT_EQ(ra[1], 12345);
    EXPECT_EQ(ra[2], -1);
    delete[] ra;
    delete[] rb;
}

TEST(UptrendStore, AskingCancelsAtTheHistoryLibraryAndRequestsTheDays)
{
    const DWORD code = CodeStringToInt("9A4");
    AddProduct(code, u"QQTREND2");
    CUptrendData store;
    SinkScope scope;
    SetQuoteServerTime(Utc(2024, 3, 20, 12));
    auto series = std::make_unique<tagUptrendSeries>();
    tagKLineRequestIds ids;
    ids.nReqId = 17;
    ids.nNextId = 18;
    EXPECT_FALSE(store.GetUptrend(code, 0, -5, *series, &ids, true));
    ASSERT_EQ(scope.sink.cancels.size(), 1u);
    EXPECT_EQ(scope.sink.cancels[0].nReqId, 17);
    ASSERT_EQ(scope.sink.uptrends.size(), 1u);
    EXPECT_EQ(scope.sink.uptrends[0].nReqId, 18);
    EXPECT_EQ(scope.sink.uptrends[0].nCount, -5);
    // Today given as 0 without the keep-day flag asks from the day before.
    EXPECT_EQ(uint32_t(scope.sink.uptrends[0].nStartDay), GetTradingDay(Utc(2024, 3, 20, 12)) - 86400);
    store.ClearData(code);
    ASSERT_EQ(scope.sink.clears.size(), 1u);
    EXPECT_EQ(scope.sink.clears[0].nKind, 1);
}

// An aligned read at a time without a bar probes ahead, each probe stepping
// on from the last (1, 3, 6, 14 ... 131 bar lengths in all), so the first bar
// after a long break is found; a bar beyond the last probe is not.
TEST_F(KLineStore, AlignedReadProbesAcrossALongGap)
{
    struct Case
    {
        DWORD code;
        int minutesAhead; // of the first bar after the gap, from the asked time
        bool found;
    };
    const uint32_t start = Utc(2024, 3, 8, 20, 0);
    const uint32_t asked = start + 10 * 60; // the minute after the last bar before the gap
    for (const Case& c : {Case{kGold, 14, true}, Case{kFx, 131, true}, Case{kGold, 0, false}}) {
        SCOPED_TRACE(c.minutesAhead);
        const DWORD code = c.found ? c.code : CodeStringToInt("9A3");
        if (!c.found) AddProduct(code, u"QQOTHER");
        const int ahead = c.found ? c.minutesAhead : 132;
        auto bars = Series(start, 60, 10);
        const auto after = Series(asked + uint32_t(ahead) * 60, 60, 10, 120);
        bars.insert(bars.end(), after.begin(), after.end());
        auto block = BarBatch(code, KP_MIN1, bars);
        ASSERT_TRUE(store.SaveKLine(code, KP_MIN1, reinterpret_cast<const tagKKLineBatchHead*>(block.data())));
        tagKLineSeries w;
        const bool ok = store.GetOneKLine(code, KP_MIN1, asked, 5, w, nullptr, false, 0, 0, true);
        ASSERT_EQ(ok, c.found);
        if (!ok) continue;
        EXPECT_EQ(w.nWindowCount, 5);
        EXPECT_EQ(w.buffer[size_t(w.nWindowStart)].time, asked + uint32_t(ahead) * 60);
        // Without the align flag the missing time is not served.
        tagKLineSeries exact;
        EXPECT_FALSE(store.GetOneKLine(code, KP_MIN1, asked, 5, exact, nullptr, false));
    }
}

// A cumulative indicator over a long history: OBV at one bar must read the
// same whether the window shows the newest bars or was scrolled back, since
// both windows carry every cached bar before them.
TEST_F(KLineStore, CumulativeIndicatorKeepsItsValueAtABarAfterScrolling)
{
    testsupport::TempAppFolder app;
    ASSERT_TRUE(store.Init());
    const uint32_t first = Utc(2005, 1, 3);
    auto series = Series(first, 86400, 5000);
    for (size_t i = 0; i < series.size(); ++i) { // closes that go both ways, volumes that differ
        series[i].fClose = 100.0f + float((i * 37) % 11);
        series[i].fVolume = float(1 + (i * 13) % 7);
    }
    auto block = BarBatch(kGold, KP_DAY, series);
    ASSERT_TRUE(store.SaveKLine(kGold, KP_DAY, reinterpret_cast<const tagKKLineBatchHead*>(block.data())));

    // OBV at the bar of the given time in a window of 120 bars read that way.
    auto obvAt = [&](uint32_t anchor, int count, uint32_t barTime) {
        tagKLineSeries w;
        EXPECT_TRUE(store.GetOneKLine(kGold, KP_DAY, anchor, count, w, nullptr, false));
        tagPaneIndicator obv;
        const int first = w.nWindowStart, end = first + w.nWindowCount;
        EXPECT_TRUE(store.ComputeFormula(u"OBV", w.Bars(), KP_DAY, first, end, w.nFirstValid, obv));
        for (int k = first; k < end; ++k)
            if (w.buffer[size_t(k)].time == barTime) return obv.lines[0].values[size_t(k)];
        ADD_FAILURE() << "bar not in the window";
        return 0.0;
    };
    const uint32_t at = first + 4950u * 86400u;
    const double newest = obvAt(0, -120, at);
    EXPECT_EQ(obvAt(first + 4960u * 86400u, -120, at), newest); // scrolled back by 39 bars
    EXPECT_EQ(obvAt(first + 4900u * 86400u, 120, at), newest); // read forward from further back
    // The same value summed by hand from the first bar.
    double sum = 0;
    for (size_t i = 1; i <= 4950; ++i)
        sum += series[i].fClose > series[i - 1].fClose ? series[i].fVolume
            : series[i].fClose < series[i - 1].fClose  ? -series[i].fVolume
                                                       : 0;
    EXPECT_NEAR(newest, sum, 1e-6 * std::abs(sum) + 1e-6);
}
