// History on loopback: the dealer on free ports, the history library asks
// for bars, ticks and time-sharing days, the stores keep them, the library
// keeps its cache file, and the formula list computes MACD over the bars.
#include "HistoryTestSupport.h"

#include "marketdata/DataInterface.h"
#include "support/DealerKData.h"
#include "support/DealerProcess.h"
#include "marketdata/DetailData.h"
#include "formula/FormulaLibrary.h"
#include "marketdata/FormulaList.h"
#include "kdata/KDataCache.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/State.h"
#include "support/TestSupport.h"
#include "marketdata/UptrendData.h"
#include "tradesession/TradeLinks.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace {

bool Got(const testsupport::MessageRecorder& r, WPARAM code)
{
    for (auto& m : r.got)
        if (m.first == code) return true;
    return false;
}

} // namespace

TEST(HistoryLoopback, BarsTicksDaysAndMacdFromTheDealer)
{
    testsupport::TempAppFolder app;
    testsupport::DealerProcess dealer(5);
    ASSERT_TRUE(dealer.Ready());
    ResetFormulaLibraryStateForTest();
    SetFormulaUserFolderName(u"nobody");

    InstallTradeSessionLinks();
    CData* data = CData::GetInstance();
    ASSERT_TRUE(data->Init());
    ASSERT_NE(data->m_kline.FindFormula(u"MACD"), nullptr) << "the starting library is loaded";
    CState* state = CState::GetInstance();
    state->m_bDataReady = true;
    testsupport::MessageRecorder bars, ticks, trend;
    data->m_kline.AddObserver(bars.m_hWnd);
    data->m_detail.AddObserver(ticks.m_hWnd);
    data->m_uptrend.AddObserver(trend.m_hWnd);

    CDataInterface* di = CDataInterface::GetInstance();
    // Only this test's subscriptions: another test may have left some.
    di->m_subscription = CMarketSubscription();
    ASSERT_TRUE(testsupport::StartDealerKData(dealer, true));
    ASSERT_TRUE(
        testsupport::WaitUntil([&] { return data->m_dict.GetGeneration() >= 1 && di->m_bHistoryLogin; }, testsupport::kEventWaitMs));
    testsupport::WaitUntil([] { return false; }, 300);

    const DWORD gold = 3223601;
    // Days: the first read asks, the answer arrives with code 6.
    tagKLineSeries w;
    tagKLineRequestIds ids;
    ids.nNextId = NextRequestId();
    EXPECT_FALSE(data->m_kline.GetOneKLine(gold, KP_DAY, 0, -300, w, &ids, true));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Got(bars, DC_KLINE); }, testsupport::kEventWaitMs));
    ASSERT_TRUE(data->m_kline.GetOneKLine(gold, KP_DAY, 0, -300, w, nullptr, false));
    EXPECT_EQ(w.nWindowCount, 300);
    for (int i = w.nWindowStart + 1; i < w.nWindowStart + w.nWindowCount; ++i) {
        const tagKLineBar& b = w.buffer[size_t(i)];
        ASSERT_GT(b.time, w.buffer[size_t(i - 1)].time);
        ASSERT_LE(b.low, std::min(b.open, b.close));
        ASSERT_GE(b.high, std::max(b.open, b.close));
        ASSERT_EQ(b.time % 86400, 0u);
    }
    // Weeks are built from those days.
    tagKLineSeries weeks;
    ASSERT_TRUE(data->m_kline.GetOneKLine(gold, KP_WEEK, 0, -20, weeks, nullptr, false));
    EXPECT_EQ(weeks.nWindowCount, 20);

    // MACD over the day bars through the formula list.
    tagPaneIndicator macd;
    ASSERT_TRUE(data->m_kline.ComputeFormula(u"MACD", w.Bars() + w.nFirstValid, KP_DAY, 0, w.nTotal, 0, macd));
    ASSERT_EQ(macd.lineCount, 3);
    EXPECT_EQ(macd.rangeFlag, 1);
    const tagIndicatorLine& dif = macd.lines[0];
    EXPECT_LT(dif.series.b, dif.series.e);
    for (int i = dif.series.b; i <= dif.series.e; ++i) ASSERT_TRUE(std::isfinite(dif.values[size_t(i)]));
    const tagIndicatorLine& bar = macd.lines[2];
    for (int i = bar.series.b; i <= bar.series.e; ++i)
        EXPECT_NEAR(bar.values[size_t(i)], 2 * (dif.values[size_t(i)] - macd.lines[1].values[size_t(i)]), 1e-6);

    // The history library kept the bars in its own cache file.
    std::vector<tagKKLineBatchBar> cached;
    ASSERT_TRUE(ReadCacheFile(GetKDataCacheFolder() + "/K_3223601_5.dat", cached));
    EXPECT_GE(cached.size(), 300u);

    // Ticks: the newest fifty.
    tagTickSeries tw;
    tagKLineRequestIds tids;
    tids.nNextId = NextRequestId();
    EXPECT_FALSE(data->m_detail.GetOneDetail(gold, -1, -50, tw, &tids, true));
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Got(ticks, DC_DETAIL); }, testsupport::kEventWaitMs));
    ASSERT_TRUE(data->m_detail.GetOneDetail(gold, -1, -50, tw, nullptr, false));
    EXPECT_EQ(tw.nWindowCount, 50);

    // Time-sharing days: three days back from today.
    auto series = std::make_unique<tagUptrendSeries>();
    tagKLineRequestIds uids;
    uids.nNextId = NextRequestId();
    data->m_uptrend.GetUptrend(gold, 0, -3, *series, &uids, true, true);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Got(trend, DC_TREND); }, testsupport::kEventWaitMs));
    ASSERT_TRUE(data->m_uptrend.GetUptrend(gold, 0, -3, *series, nullptr, false));
    EXPECT_GE(series->nDayCount, 1);
    EXPECT_GT(series->days[0].nCount, 0);

    // The live stream: subscribed quotes make today's bars grow.
    di->m_subscription.AddCodes(false, 0, {gold});
    ASSERT_EQ(di->SendSubscription(true), 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Got(bars, DC_KLINE_LAST); }, testsupport::kEventWaitMs));
    const auto minutes = data->m_kline.GetCachedBars(gold, KP_MIN1);
    ASSERT_FALSE(minutes.empty());
    EXPECT_EQ(minutes.back().fromQuotes, 1);
    di->m_subscription.RemoveCodes(false, 0, {gold});
    di->SendSubscription(true);

    di->InformExit();
    state->m_bDataReady = false;
    data->Clear();
    ResetFormulaLibraryStateForTest();
}

// ---------------------------------------------------------------------------

#include "dealer/History.h"
#include "dealer/TradingHours.h"
#include "dealer/Market.h"
#include "dealer/PricePath.h"

#include <json/value.h>

namespace {

bool LoadMarket(dealer::Market& market, uint32_t seed, int kind = 4)
{
    Json::Value products(Json::arrayValue);
    Json::Value p;
    p["code"] = "101";
    p["symbol"] = "XAUUSD";
    p["nameGB"] = "gold";
    p["nameBig5"] = "gold";
    p["nameEn"] = "Gold";
    p["digits"] = 2;
    p["contractSize"] = 100;
    p["basePrice"] = 2000.0;
    p["volatility"] = 0.0005;
    p["classification"] = Json::Value(Json::arrayValue);
    for (int b : {3, 2, kind}) p["classification"].append(b);
    products.append(p);
    std::string error;
    return market.Load(products, seed, error);
}

} // namespace

// The old day bars are made only as far back as questions reach: a few
// recent bars first, then older ones, read the same as the whole history
// asked for at once, for days, weeks, months and years.
TEST(DealerHistory, DayBarsAskedPieceByPieceReadAsTheWholeHistory)
{
    const uint32_t start = historytest::Utc(2024, 3, 13, 12, 30);
    auto same = [](const std::vector<dealer::HistoryBar>& a, const std::vector<dealer::HistoryBar>& b, size_t from) {
        if (from + a.size() > b.size()) return false;
        for (size_t i = 0; i < a.size(); ++i)
            if (std::memcmp(&a[i], &b[from + i], sizeof a[i]) != 0) return false;
        return true;
    };
    for (const int period : {5, 6, 7, 8}) {
        SCOPED_TRACE("period " + std::to_string(period));
        dealer::Market m1, m2;
        ASSERT_TRUE(LoadMarket(m1, 7));
        ASSERT_TRUE(LoadMarket(m2, 7));
        dealer::History pieces(m1, 7, start), whole(m2, 7, start);
        std::vector<dealer::HistoryBar> all, recent, older, forward;
        ASSERT_TRUE(whole.GetBars(3223601, period, 0, start + 500, -100000, all));
        ASSERT_GE(all.size(), 10u);
        ASSERT_TRUE(pieces.GetBars(3223601, period, 0, start + 500, -3, recent));
        ASSERT_EQ(recent.size(), 3u);
        EXPECT_TRUE(same(recent, all, all.size() - 3));
        // Bars up to an older time, then from an old time on.
        const dealer::HistoryBar& mid = all[all.size() / 2];
        ASSERT_TRUE(pieces.GetBars(3223601, period, 0, mid.time, -5, older));
        ASSERT_EQ(older.size(), 5u);
        EXPECT_TRUE(same(older, all, all.size() / 2 - 4));
        ASSERT_TRUE(pieces.GetBars(3223601, period, 0, all[1].time, 4, forward));
        ASSERT_EQ(forward.size(), 4u);
        EXPECT_TRUE(same(forward, all, 1));
        std::vector<dealer::HistoryBar> again;
        ASSERT_TRUE(pieces.GetBars(3223601, period, 0, start + 500, -100000, again));
        EXPECT_EQ(again.size(), all.size());
        EXPECT_TRUE(same(again, all, 0));
    }
}

TEST(DealerHistory, RepeatableUnderTheSeedAndGrowingWithTheStream)
{
    dealer::Market m1, m2, m3;
    ASSERT_TRUE(LoadMarket(m1, 7));
    ASSERT_TRUE(LoadMarket(m2, 7));
    ASSERT_TRUE(LoadMarket(m3, 8));
    const uint32_t start = historytest::Utc(2024, 3, 13, 12, 30);
    dealer::History a(m1, 7, start), b(m2, 7, start), c(m3, 8, start);
    std::vector<dealer::HistoryBar> x, y, z;
    ASSERT_TRUE(a.GetBars(3223601, 5, 0, start + 500, -400, x));
    ASSERT_TRUE(b.GetBars(3223601, 5, 0, start + 500, -400, y));
    ASSERT_TRUE(c.GetBars(3223601, 5, 0, start + 500, -400, z));
    ASSERT_EQ(x.size(), 400u);
    ASSERT_EQ(y.size(), x.size());
    bool same = true, differs = false;
    for (size_t i = 0; i < x.size(); ++i) {
        same = same && std::memcmp(&x[i], &y[i], sizeof x[i]) == 0;
        differs = differs || x[i].close != z[i].close;
    }
    EXPECT_TRUE(same);
    EXPECT_TRUE(differs);
    EXPECT_FALSE(a.GetBars(1, 5, 0, start, -10, x));
    EXPECT_FALSE(a.GetBars(3223601, 9, 0, start, -10, x));

    // The newest minute ends at the start and closes at the live price there.
    double bid = 0, ask = 0;
    uint32_t when = 0;
    m1.Step(start);
    ASSERT_TRUE(m1.CurrentQuote(3223601, bid, ask, when));
    ASSERT_TRUE(a.GetBars(3223601, 35, 0, start + 500, -1, x));
    ASSERT_EQ(x.size(), 1u);
    EXPECT_EQ(x[0].time, start);
    EXPECT_FLOAT_EQ(x[0].close, float(bid));
    const float lastClose = x[0].close;

    // Live steps carry the walk on: the minute in progress opens at the close
    // before it, holds the prices it passed and closes at the live price;
    // the hour and day bars and the ticks grow with it.
    double low = 1e9;
    for (uint32_t t : {start + 10, start + 40}) {
        m1.Step(t);
        ASSERT_TRUE(m1.CurrentQuote(3223601, bid, ask, when));
        low = std::min(low, bid);
        a.OnQuote(3223601, bid, 2, t);
    }
    const float live = float(bid);
    ASSERT_TRUE(a.GetBars(3223601, 35, 0, start + 500, -1, x));
    EXPECT_EQ(x[0].time, start + 60);
    EXPECT_FLOAT_EQ(x[0].open, lastClose);
    EXPECT_FLOAT_EQ(x[0].close, live);
    EXPECT_LE(x[0].low, float(low));
    std::vector<dealer::HistoryBar> hours, fourHours, minutes;
    ASSERT_TRUE(a.GetBars(3223601, 4, 0, start + 500, -8, hours));
    ASSERT_TRUE(a.GetBars(3223601, 38, 0, start + 500, -2, fourHours));
    ASSERT_TRUE(a.GetBars(3223601, 35, 0, start + 500, -240, minutes));
    EXPECT_EQ(hours.back().time, historytest::Utc(2024, 3, 13, 13));
    EXPECT_FLOAT_EQ(hours.back().close, live);
    EXPECT_EQ(fourHours.back().time, historytest::Utc(2024, 3, 13, 16));
    // The four-hour bar sums the minutes of its interval.
    double sum = 0;
    for (const auto& mb : minutes)
        if (mb.time > historytest::Utc(2024, 3, 13, 12) && mb.time <= historytest::Utc(2024, 3, 13, 16))
            sum += mb.volume;
    EXPECT_NEAR(fourHours.back().volume, sum, 1e-3);

    std::vector<dealer::HistoryTick> ticks;
    ASSERT_TRUE(a.GetTicks(3223601, -1, -3, ticks));
    ASSERT_EQ(ticks.size(), 3u);
    EXPECT_FLOAT_EQ(ticks.back().price, live);
    EXPECT_EQ(ticks.back().index, ticks[1].index + 1);
    std::vector<dealer::HistoryDay> days;
    ASSERT_TRUE(a.GetDays(3223601, dealer::TradingDayOf(start), -2, days));
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].day, dealer::TradingDayOf(start));
    EXPECT_FLOAT_EQ(days[0].points.back().price, live);
    EXPECT_FLOAT_EQ(days[0].close, days[1].points.back().price);
}

// A dealer started again later (an hour, two days, on a Sunday) tells the
// same history: the minutes they share, the day bars of the years before and
// the time-sharing days are the same, and the newest bar ends at the live
// price of its start. The
// live price at a time does not depend on when the market started stepping.
TEST(DealerHistory, TheSameHistoryAfterARestartEndingAtTheLivePrice)
{
    const uint32_t first = historytest::Utc(2024, 3, 13, 12, 30, 17);
    for (uint32_t later : {first + 3600u, first + 86400u * 2 + 555u, first + 86400u * 11}) {
        dealer::Market m1, m2;
        ASSERT_TRUE(LoadMarket(m1, 7));
        ASSERT_TRUE(LoadMarket(m2, 7));
        dealer::History a(m1, 7, first), b(m2, 7, later);
        // The first dealer runs on to the second one's start.
        for (uint32_t t = first; t <= later; t += later - first > 7200 ? 997u : 7u) {
            m1.Step(t);
            double bid = 0, ask = 0;
            uint32_t when = 0;
            ASSERT_TRUE(m1.CurrentQuote(3223601, bid, ask, when));
            a.OnQuote(3223601, bid, 1, t);
        }
        m1.Step(later);
        m2.Step(later);
        double bid1 = 0, bid2 = 0, ask = 0;
        uint32_t when = 0;
        ASSERT_TRUE(m1.CurrentQuote(3223601, bid1, ask, when));
        ASSERT_TRUE(m2.CurrentQuote(3223601, bid2, ask, when));
        EXPECT_EQ(bid1, bid2) << "the live price at " << later;
        a.OnQuote(3223601, bid1, 1, later);

        // Minutes both hold: every one of them alike.
        std::vector<dealer::HistoryBar> x, y;
        ASSERT_TRUE(a.GetBars(3223601, 35, 0, later, -3000, x));
        ASSERT_TRUE(b.GetBars(3223601, 35, 0, later, -3000, y));
        ASSERT_EQ(x.size(), y.size());
        ASSERT_FALSE(y.empty());
        size_t differ = 0;
        for (size_t i = 0; i < x.size(); ++i) differ += std::memcmp(&x[i], &y[i], sizeof x[i]) != 0;
        EXPECT_EQ(differ, 0u) << "of " << x.size() << " minutes up to " << later;
        if (dealer::IsTradedMinute("XAUUSD", (later / 60u + 1u) * 60u)) {
            EXPECT_FLOAT_EQ(y.back().close, float(bid2)) << "the history ends at the live price";
        } else {
            // At the weekend the history ends at Friday's close and the
            // quotes around the clock move only a little from it.
            EXPECT_NEAR(y.back().close / bid2, 1.0, 0.03) << "a weekend's quiet quotes";
        }

        // Day bars: the years before and the days of the minutes alike.
        ASSERT_TRUE(a.GetBars(3223601, 5, 0, later, -2000, x));
        ASSERT_TRUE(b.GetBars(3223601, 5, 0, later, -2000, y));
        ASSERT_EQ(x.size(), 2000u);
        ASSERT_EQ(y.size(), x.size());
        differ = 0;
        for (size_t i = 0; i < x.size(); ++i) differ += std::memcmp(&x[i], &y[i], sizeof x[i]) != 0;
        EXPECT_EQ(differ, 0u) << "of the day bars up to " << later;
        // The recent days move at the size of the older ones: no leap at
        // the seam between them.
        double older = 0, recent = 0;
        for (size_t i = 1; i + 15 < y.size(); ++i) older += std::fabs(std::log(y[i].close / y[i - 1].close));
        for (size_t i = y.size() - 15; i < y.size(); ++i) recent += std::fabs(std::log(y[i].close / y[i - 1].close));
        older /= double(y.size() - 16);
        recent /= 15.0;
        EXPECT_LT(recent, older * 3) << "recent daily move " << recent << " against " << older;
        for (const auto& bar : y) {
            ASSERT_GE(bar.close, 1000.0f);
            ASSERT_LE(bar.close, 3000.0f);
        }

        std::vector<dealer::HistoryDay> dx, dy;
        const uint32_t day = dealer::TradingDayOf(later);
        ASSERT_TRUE(a.GetDays(3223601, day, -3, dx));
        ASSERT_TRUE(b.GetDays(3223601, day, -3, dy));
        ASSERT_EQ(dx.size(), dy.size());
        for (size_t i = 0; i < dx.size(); ++i) {
            EXPECT_EQ(dx[i].day, dy[i].day);
            EXPECT_FLOAT_EQ(dx[i].close, dy[i].close);
            ASSERT_EQ(dx[i].points.size(), dy[i].points.size()) << i;
            for (size_t k = 0; k < dx[i].points.size(); ++k) ASSERT_FLOAT_EQ(dx[i].points[k].price, dy[i].points[k].price);
        }
    }
}

TEST(DealerHistory, TimeSharingDaysFollowTheSessionsAndSkipWeekendsAndHolidays)
{
    dealer::Market market;
    ASSERT_TRUE(LoadMarket(market, 7));
    // Tuesday 2026-12-29 03:00 UTC: gold's winter session runs from 23:00 the
    // evening before to 22:00; Christmas Day is the gateway's holiday.
    const uint32_t start = historytest::Utc(2026, 12, 29, 3, 0);
    dealer::History h(market, 7, start);
    std::vector<dealer::HistoryDay> days;
    ASSERT_TRUE(h.GetDays(3223601, dealer::TradingDayOf(start), -10, days));
    std::vector<uint32_t> dates;
    for (const auto& d : days) dates.push_back(d.day);
    const std::vector<uint32_t> want = {historytest::Utc(2026, 12, 29), historytest::Utc(2026, 12, 28),
                                        historytest::Utc(2026, 12, 24), historytest::Utc(2026, 12, 23),
                                        historytest::Utc(2026, 12, 22), historytest::Utc(2026, 12, 21)};
    ASSERT_GE(dates.size(), want.size());
    dates.resize(want.size());
    EXPECT_EQ(dates, want) << "newest first, no weekend, no Christmas";
    EXPECT_EQ(days[0].nextDay, 0u) << "today has no following day";
    for (size_t i = 0; i + 1 < want.size(); ++i) {
        EXPECT_EQ(days[i].previousDay, days[i + 1].day);
        EXPECT_EQ(days[i + 1].nextDay, days[i].day);
        EXPECT_FLOAT_EQ(days[i].close, days[i + 1].points.back().price) << "the prior close";
    }
    for (const auto& d : days)
        for (const auto& p : d.points) {
            ASSERT_GT(p.time, d.day - 3600u) << "after 23:00 the evening before";
            ASSERT_LE(p.time, d.day + 22u * 3600u) << "not after 22:00";
        }
    for (size_t i = 1; i < want.size(); ++i)
        EXPECT_EQ(days[i].points.size(), 23u * 60u) << "a whole past session, a Monday's Sunday evening too: " << i;
    EXPECT_EQ(days[0].points.size(), 240u) << "23:01 to 03:00";
    EXPECT_EQ(days[0].points.back().time, start);

    // In the evening the next trading day has begun by the calendar but its
    // session has not: it comes with its prior close and no minutes.
    const uint32_t evening = historytest::Utc(2026, 12, 28, 22, 30);
    dealer::History late(market, 7, evening);
    ASSERT_TRUE(late.GetDays(3223601, dealer::TradingDayOf(evening), -2, days));
    ASSERT_EQ(days.size(), 2u);
    EXPECT_EQ(days[0].day, historytest::Utc(2026, 12, 29));
    EXPECT_TRUE(days[0].points.empty());
    EXPECT_FLOAT_EQ(days[0].close, days[1].points.back().price);
}

// The quote's prior close is the time-sharing day's close line: both turn
// the day at the sessions' close, in the evening, after a weekend and after
// a holiday alike, so the header's change and the chart's 0 % line agree.
TEST(DealerHistory, TheQuotesPriorCloseIsTheTimeSharingDaysClose)
{
    const struct
    {
        uint32_t when;
        const char* what;
    } cases[] = {
        {historytest::Utc(2026, 12, 29, 3, 0), "a morning"},
        {historytest::Utc(2026, 12, 29, 19, 30), "the evening before the old 18:00 split would turn"},
        {historytest::Utc(2026, 12, 28, 22, 30), "the new day begun, its session not yet"},
        {historytest::Utc(2026, 12, 28, 8, 0), "a Monday after the weekend and Christmas"},
    };
    for (const auto& c : cases) {
        dealer::Market market;
        ASSERT_TRUE(LoadMarket(market, 7));
        market.Step(c.when);
        dealer::MarketQuote q;
        ASSERT_TRUE(market.GetQuote(3223601, q));
        dealer::History h(market, 7, c.when);
        std::vector<dealer::HistoryDay> days;
        ASSERT_TRUE(h.GetDays(3223601, dealer::TradingDayOf(c.when), -1, days));
        ASSERT_EQ(days.size(), 1u) << c.what;
        EXPECT_FLOAT_EQ(float(q.preClose), days[0].close) << c.what;
    }
}

// The tick chart zoomed out at 1920 px shows about 14,800 ticks: the dealer
// has that window at once, whole in one answer, its indices continuous and
// ending at the newest it reports; market kind 1 marks each trade's side.
TEST(DealerHistory, ATickWindowOfTheWholeZoomedOutChartWithSidesForKindOne)
{
    const uint32_t start = historytest::Utc(2024, 3, 13, 12, 30);
    for (int kind : {1, 4}) {
        dealer::Market market;
        ASSERT_TRUE(LoadMarket(market, 7, kind));
        dealer::History h(market, 7, start);
        h.OnQuote(3223601, 2001.5, 3, start + 10);
        h.OnQuote(3223601, 1999.0, 2, start + 40);
        std::vector<dealer::HistoryTick> ticks;
        ASSERT_TRUE(h.GetTicks(3223601, -1, -14800, ticks));
        ASSERT_EQ(ticks.size(), 14800u) << kind;
        EXPECT_EQ(ticks.back().index, h.NewestTickIndex(3223601));
        bool continuous = true, sidesRight = true;
        for (size_t i = 1; i < ticks.size(); ++i) {
            continuous = continuous && ticks[i].index == ticks[i - 1].index + 1;
            const char side = char(ticks[i].field4 & 0xFF);
            const char want = kind != 1 ? 0 : ticks[i].price < ticks[i - 1].price ? 'S' : 'B';
            sidesRight = sidesRight && side == want;
        }
        EXPECT_TRUE(continuous) << kind;
        EXPECT_TRUE(sidesRight) << kind;
        if (kind == 1) {
            EXPECT_EQ(char(ticks.back().field4), 'S') << "the last trade lowered the price";
        }
        // Forward from the oldest the same ticks come back.
        std::vector<dealer::HistoryTick> forward;
        ASSERT_TRUE(h.GetTicks(3223601, int32_t(ticks.front().index), 14800, forward));
        ASSERT_EQ(forward.size(), ticks.size());
        EXPECT_EQ(forward.back().index, ticks.back().index);
    }
}

// The quote's day figures and the day's chart tell the same day: the open of
// the trading day's first minute, the highest high and lowest low of its
// minutes so far, and the close of the trading day before, for a dealer
// started in the middle of the day (at two times of it, the second in the
// evening session of the next day).
TEST(DealerHistory, TheDaysFiguresAgreeWithTheDaysMinuteBars)
{
    for (uint32_t start : {historytest::Utc(2024, 3, 13, 12, 30), historytest::Utc(2024, 3, 13, 23, 15)}) {
        SCOPED_TRACE(start);
        dealer::Market market;
        ASSERT_TRUE(LoadMarket(market, 7));
        dealer::History history(market, 7, start);
        market.Step(start);
        dealer::MarketQuote q;
        ASSERT_TRUE(market.GetQuote(3223601, q));
        std::vector<dealer::HistoryBar> bars;
        ASSERT_TRUE(history.GetBars(3223601, 35, 0, start, -2000, bars));
        const uint32_t day = dealer::TradingDayOf(start);
        const uint32_t begin = dealer::SessionOpenTime(dealer::SessionOf("XAUUSD", day), day);
        const uint32_t priorClose = dealer::SessionCloseTime(dealer::SessionOf("XAUUSD", day - 86400u), day - 86400u);
        float open = 0, high = -1e30f, low = 1e30f, before = 0;
        for (const dealer::HistoryBar& b : bars) {
            if (b.time <= priorClose) before = b.close;
            if (b.time <= begin) continue;
            if (open == 0) open = b.open;
            high = std::max(high, b.high);
            low = std::min(low, b.low);
        }
        ASSERT_GT(open, 0.0f);
        EXPECT_FLOAT_EQ(float(q.open), open);
        EXPECT_FLOAT_EQ(float(q.high), high);
        EXPECT_FLOAT_EQ(float(q.low), low);
        EXPECT_FLOAT_EQ(float(q.preClose), before);
        EXPECT_NE(q.open, q.low) << "the open is the day's first price, not a copy of the low";
    }
}
