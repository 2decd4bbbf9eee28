// Trading sessions and the intraday axis: day-start sessions, the history
// cut-over, market hours of the configuration in summer and winter, and a
// session that runs past midnight; the time-sharing day laid on that axis.
#include "HistoryTestSupport.h"

#include "core/Config.h"
#include "core/MarketHours.h"
#include "marketdata/KLineData.h"
#include "marketdata/MarketFormat.h"
#include "support/TestSupport.h"
#include "marketdata/TradingSessions.h"
#include "marketdata/UptrendData.h"

#include <gtest/gtest.h>

using namespace historytest;

namespace {

const DWORD kDay = CodeStringToInt("9S1"); // day start 06:00
const DWORD kPlain = CodeStringToInt("9S2"); // no day start: market hours
const DWORD kNight = CodeStringToInt("9S3"); // 22:00-05:00 (past midnight)

// Summer 09:00-15:00 and winter 10:00-16:00 for QQDAY; 22:00-05:00 for QQNIGHT
// all year. The weekday index is the UTC weekday minus one.
const char* kHours = R"(<?xml version="1.0" encoding="utf-8"?>
<TIMEZONE>
 <WINTER>
  <FX code="QQDAYS,QQNIGHT">
   <day week="0" UPTREND="10:00:00" UPTREND2="16:00:00" open="10:00:00" close="16:00:00"/>
   <day week="1" UPTREND="10:00:00" UPTREND2="16:00:00" open="10:00:00" close="16:00:00"/>
  </FX>
 </WINTER>
 <SUMMER>
  <FX code="QQDAYS,QQNIGHT">
   <day week="0" UPTREND="09:00:00" UPTREND2="15:00:00" open="09:00:00" close="15:00:00"/>
   <day week="1" UPTREND="09:00:00" UPTREND2="15:00:00" open="09:00:00" close="15:00:00"/>
  </FX>
 </SUMMER>
</TIMEZONE>
)";

class Sessions : public ::testing::Test
{
protected:
    void SetUp() override
    {
        AddProduct(kDay, u"QQSTART");
        AddProduct(kPlain, u"QQDAYS");
        AddProduct(kNight, u"QQOTHER");
        SetDayStart(kDay, 6, 0);
        SetDayStart(kNight, 22, 0);
        // A dealer test leaves its quote server's clock offset behind; the
        // days here are laid on UTC.
        SetServerTimeOffset(0);
        // Every time: another test may have replaced the configuration.
        const std::string path = m_dir.file("hours.xml");
        testsupport::WriteFile(path, kHours);
        ASSERT_TRUE(CConfig::GetInstance()->LoadMarketTimeZonesFrom(CString(path.c_str())));
        m_cutOver = CConfig::GetInstance()->m_nHistoryTime;
    }
    void TearDown() override { CConfig::GetInstance()->m_nHistoryTime = m_cutOver; }
    testsupport::TempDir m_dir;
    int32_t m_cutOver = 0;
};

} // namespace

TEST_F(Sessions, DayStartSessionIsTwentyFourHours)
{
    tagTradingSession s;
    ASSERT_TRUE(GetTradingSession(Utc(2024, 3, 5, 12), kDay, s));
    EXPECT_EQ(s.openHour, 6);
    EXPECT_EQ(s.closeHour, 6);
    EXPECT_EQ(SessionPointCount(s), 1441);
    EXPECT_EQ(GetMinuteIndex(kDay, Utc(2024, 3, 5, 6, 0, 0), Utc(2024, 3, 5)), 1440);
    EXPECT_EQ(GetMinuteIndex(kDay, Utc(2024, 3, 5, 6, 1, 0), Utc(2024, 3, 5)), 1);
    // Before mid-July 2011 the day-start session, 00:00 without a day start.
    ASSERT_TRUE(GetSessions(kPlain, s, Utc(2010, 5, 1, 12)));
    EXPECT_EQ(s.nValue, 2);
    EXPECT_EQ(s.OpenMinuteOfDay(), 0);
    EXPECT_EQ(s.CloseMinuteOfDay(), 0);
}

TEST_F(Sessions, CutOverGivesTheNineOClockSession)
{
    CConfig::GetInstance()->m_nHistoryTime = int32_t(Utc(2024, 1, 1));
    tagTradingSession s;
    GetTradingSession(Utc(2023, 12, 27, 12), kPlain, s); // a Wednesday
    EXPECT_EQ(s.openHour, 21);
    EXPECT_EQ(s.closeHour, 21);
    GetTradingSession(Utc(2024, 1, 2, 12), kPlain, s);
    EXPECT_NE(s.openHour, 21);
}

TEST_F(Sessions, MarketHoursFollowTheUsDaylightSavingWindow)
{
    // 2024-03-05 is a Tuesday (index 1), winter; 2024-03-12 summer.
    tagTradingSession s;
    GetTradingSession(Utc(2024, 3, 5, 12), kPlain, s);
    EXPECT_EQ(s.openHour, 10);
    EXPECT_EQ(s.closeHour, 16);
    GetTradingSession(Utc(2024, 3, 12, 12), kPlain, s);
    EXPECT_EQ(s.openHour, 9);
    EXPECT_EQ(s.closeHour, 15);
    EXPECT_EQ(SessionPointCount(s), 361);
    const uint32_t t = Utc(2024, 3, 12, 15, 0, 0);
    EXPECT_TRUE(IsInSession(t, s));
    EXPECT_TRUE(IsInSession(t + 59, s));
    EXPECT_FALSE(IsInSession(t + 60, s));
    EXPECT_EQ(GetTimeOfMinuteIndex(Utc(2024, 3, 13), kPlain, 361, t), 0u);
    EXPECT_EQ(GetTimeOfMinuteIndex(Utc(2024, 3, 13), kPlain, 0, t), Utc(2024, 3, 12, 9, 0));
    EXPECT_EQ(GetTradingDay(Utc(2024, 1, 1, 20)), Utc(2024, 1, 2));
}

TEST_F(Sessions, SessionPastMidnight)
{
    tagTradingSession s{};
    s.openHour = 22;
    s.closeHour = 5;
    EXPECT_TRUE(s.PastMidnight());
    EXPECT_EQ(SessionPointCount(s), 7 * 60 + 1);
    EXPECT_TRUE(IsInSession(Utc(2024, 3, 5, 23, 30), s));
    EXPECT_TRUE(IsInSession(Utc(2024, 3, 6, 2, 0), s));
    EXPECT_TRUE(IsInSession(Utc(2024, 3, 6, 5, 0), s));
    EXPECT_FALSE(IsInSession(Utc(2024, 3, 6, 5, 1), s));
    EXPECT_FALSE(IsInSession(Utc(2024, 3, 6, 12, 0), s));
    // The day start of 22:00 gives the night product a 24-hour day from 22:00.
    EXPECT_EQ(GetMinuteIndex(kNight, Utc(2024, 3, 6, 2, 0), Utc(2024, 3, 6)), 240);
    EXPECT_EQ(GetSessionEnd(kNight, Utc(2024, 3, 6), Utc(2024, 3, 6)), Utc(2024, 3, 6, 22));
    tagTradingSession bad{};
    bad.openHour = 24;
    EXPECT_EQ(SessionPointCount(bad), 0);
}

TEST_F(Sessions, TimeSharingDayFillsGapsOnTheAxis)
{
    // Summer session 09:00-15:00; points up to minute 90 with a gap at 45.
    const uint32_t day = Utc(2024, 3, 13);
    SetQuoteServerTime(Utc(2024, 3, 12, 10, 31));
    std::vector<tagKUptrendDayPoint> pts;
    for (int i = 0; i <= 90; ++i) {
        if (i == 45) continue;
        pts.push_back({Utc(2024, 3, 12, 9, 0) + uint32_t(i) * 60, 100.0f + float(i), 100, float(i + 1)});
    }
    std::vector<uint8_t> block(sizeof(tagKUptrendDayHead) + pts.size() * sizeof(tagKUptrendDayPoint));
    tagKUptrendDayHead h{kPlain, day, 99.0f, {0, 0, 0}, int32_t(pts.size())};
    std::memcpy(block.data(), &h, sizeof h);
    std::memcpy(block.data() + sizeof h, pts.data(), pts.size() * sizeof(tagKUptrendDayPoint));
    CUptrendData store;
    ASSERT_TRUE(store.SaveUptrend(kPlain, day, reinterpret_cast<const tagKUptrendDayHead*>(block.data())));
    tagUptrendDay out;
    ASSERT_TRUE(store.GetOneDay(kPlain, day, out));
    ASSERT_GE(out.nCount, 91);
    EXPECT_FLOAT_EQ(out.points[45].price, out.points[44].price);
    EXPECT_FLOAT_EQ(out.points[45].volume, 0);
    EXPECT_FLOAT_EQ(out.points[46].price, 146);
    EXPECT_FLOAT_EQ(out.fHigh, 190);

    // A quote in the session's last minute counts for that minute; the
    // record handed on is moved back by a minute.
    tagKQuoteRecord q = Quote(kPlain, Utc(2024, 3, 12, 15, 0, 30), 150, 2);
    const uint32_t quoteDay = Utc(2024, 3, 12, 15) + 21600;
    (void)quoteDay;
    // The quote's day value is the trading day of its time.
    std::vector<uint8_t> today(sizeof(tagKUptrendDayHead));
    tagKUptrendDayHead th{kPlain, Utc(2024, 3, 12), 99.0f, {0, 0, 0}, 0};
    std::memcpy(today.data(), &th, sizeof th);
    store.SaveUptrend(kPlain, Utc(2024, 3, 12), reinterpret_cast<const tagKUptrendDayHead*>(today.data()));
    EXPECT_TRUE(store.MergeQuote(kPlain, q));
    EXPECT_EQ(q.nTime, Utc(2024, 3, 12, 14, 59, 30));
}

TEST_F(Sessions, ALateQuoteStaysWithTheSessionThatHoldsItAndTheNextDayWaitsForItsOpen)
{
    // The night product's day runs from 22:00 the evening before to 22:00;
    // the calendar turns the trading day at 18:00 already.
    const uint32_t day = Utc(2024, 3, 6), next = Utc(2024, 3, 7);
    SetQuoteServerTime(Utc(2024, 3, 6, 20, 0, 30));
    CUptrendData store;
    for (uint32_t d : {day, next}) {
        std::vector<uint8_t> block(sizeof(tagKUptrendDayHead));
        tagKUptrendDayHead h{kNight, d, 99.0f, {0, 0, 0}, 0};
        std::memcpy(block.data(), &h, sizeof h);
        ASSERT_TRUE(store.SaveUptrend(kNight, d, reinterpret_cast<const tagKUptrendDayHead*>(block.data())));
    }
    tagKQuoteRecord q = Quote(kNight, Utc(2024, 3, 6, 20, 0, 30), 123, 2);
    ASSERT_TRUE(store.MergeQuote(kNight, q));
    tagUptrendDay out;
    ASSERT_TRUE(store.GetOneDay(kNight, day, out));
    ASSERT_GE(out.nCount, 22 * 60 + 2);
    EXPECT_FLOAT_EQ(out.points[22 * 60 + 1].price, 123) << "20:00 is minute 1320 of the day from 22:00";
    ASSERT_TRUE(store.GetOneDay(kNight, next, out));
    EXPECT_EQ(out.nCount, 1) << "the next day has only its prior close until 22:00";
}

namespace {
bool SameSession(const tagTradingSession& a, const tagTradingSession& b)
{
    return a.nValue == b.nValue && a.OpenMinuteOfDay() == b.OpenMinuteOfDay() &&
           a.CloseMinuteOfDay() == b.CloseMinuteOfDay();
}
} // namespace

// Kept sessions equal fresh ones around opens, closes, midnight, a weekend
// and the summer-time change, asked in an order that crosses the runs.
TEST_F(Sessions, KeptSessionsEqualFreshOnes)
{
    const uint32_t times[] = {Utc(2024, 3, 5, 9, 59, 59), Utc(2024, 3, 5, 10), Utc(2024, 3, 5, 16),
                              Utc(2024, 3, 5, 23, 59, 59), Utc(2024, 3, 6), Utc(2024, 3, 9, 12),
                              Utc(2024, 3, 10, 12), Utc(2024, 3, 11, 12), Utc(2024, 3, 12, 12),
                              Utc(2024, 3, 5, 12), Utc(2010, 5, 1, 12), 0u};
    for (DWORD code : {kDay, kPlain, kNight}) {
        for (int pass = 0; pass < 2; ++pass) {
            for (uint32_t t : times) {
                tagTradingSession kept, fresh;
                SetKeepSessions(true);
                GetSessions(code, kept, t);
                SetKeepSessions(false);
                GetSessions(code, fresh, t);
                SetKeepSessions(true);
                EXPECT_TRUE(SameSession(kept, fresh)) << code << " at " << t;
            }
        }
    }
}

// Each source of a kept session, changed, is seen by the next question.
TEST_F(Sessions, KeptSessionFollowsEachChangeOfItsSources)
{
    SetKeepSessions(true);
    const uint32_t t = Utc(2024, 3, 5, 12);
    tagTradingSession s;
    GetSessions(kPlain, s, t);
    EXPECT_EQ(s.openHour, 10);
    // The day-start table.
    SetDayStart(kPlain, 7, 30);
    GetSessions(kPlain, s, t);
    EXPECT_EQ(s.OpenMinuteOfDay(), 7 * 60 + 30);
    int h = 0, m = 0;
    ASSERT_TRUE(GetProductDayStart(kPlain, h, m));
    EXPECT_EQ(h * 60 + m, 7 * 60 + 30);
    // The dictionary: another symbol takes other market hours.
    GetSessions(kNight, s, t);
    EXPECT_EQ(s.openHour, 22);
    // The cut-over.
    CConfig::GetInstance()->m_nHistoryTime = int32_t(Utc(2025, 1, 1));
    GetSessions(kPlain, s, t);
    EXPECT_EQ(s.OpenMinuteOfDay(), 7 * 60 + 30); // the day start comes first
    const DWORD other = CodeStringToInt("9S4");
    AddProduct(other, u"QQDAYS");
    GetSessions(other, s, t);
    EXPECT_EQ(s.openHour, 21);
    CConfig::GetInstance()->m_nHistoryTime = 0;
    GetSessions(other, s, t);
    EXPECT_EQ(s.openHour, 10);
    // The market hours of the configuration.
    const std::string path = m_dir.file("hours2.xml");
    std::string hours = kHours;
    for (size_t at = hours.find("10:00:00"); at != std::string::npos; at = hours.find("10:00:00"))
        hours.replace(at, 8, "11:00:00");
    testsupport::WriteFile(path, hours);
    const uint64_t before = GetSessionSourcesGeneration();
    ASSERT_TRUE(CConfig::GetInstance()->LoadMarketTimeZonesFrom(CString(path.c_str())));
    EXPECT_GT(GetSessionSourcesGeneration(), before);
    tagTradingSession fresh;
    GetSessions(other, s, t);
    SetKeepSessions(false);
    GetSessions(other, fresh, t);
    SetKeepSessions(true);
    EXPECT_TRUE(SameSession(s, fresh));
}
