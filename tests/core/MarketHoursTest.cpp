/*
 * Checks how trading hours are read from XML and looked up by symbol, season and weekday, how the
 * US daylight-saving window is computed, and how the server clock offset shifts a time. The lookup
 * tests load a small file whose gaps, duplicate symbol and misplaced element each trigger one rule
 * of the reader, and a further test loads the installed files for three languages. The time tests
 * change process-wide state, namely the TZ variable and the offset source, and put it back when
 * they finish.
 */
#include "ConfigTestFixture.h"

#include "platform/TextRes.h"

#include <cstdlib>
#include <ctime>

namespace {

// GoldX lists XAUUSD too. In the summer season SSI stands before CIF and
// HSI, which the reader looks for first: once it has passed them, SSI is not
// found any more.
const char* const kHours = R"(<?xml version="1.0" encoding="UTF-8"?>
<TIMEZONE>
  <WINTER>
    <FX code="EURUSD,XAUUSD"><day week="0" UPTREND="22:00:00" UPTREND2="21:59:00" open="22:00:00" close="21:59:00"/></FX>
    <Gold code="XAGUSD"><day week="0" UPTREND="23:00:00" UPTREND2="22:00:00" open="23:00:00" close="22:00:00"/></Gold>
    <USOIL><day week="1" UPTREND="23:00:00" UPTREND2="22:00:00" open="23:00:00" close="22:00:00"/></USOIL>
    <UKOIL><day week="1" UPTREND="01:00:00" UPTREND2="22:00:00" open="01:00:00" close="22:00:00"/></UKOIL>
    <GoldX code="XAUUSD,XAUCNH"><day week="0" UPTREND="23:30:00" UPTREND2="22:30:00" open="23:30:00" close="22:30:00"/></GoldX>
    <HSI><day week="2" UPTREND="01:15:00" UPTREND2="19:00:00" open="01:15" close="19:00:00"/></HSI>
  </WINTER>
  <SUMMER>
    <FX code="EURUSD"><day week="0" UPTREND="21:00:00" UPTREND2="20:59:00" open="21:00:00" close="20:59:00"/></FX>
    <SSI><day week="0" UPTREND="22:00:00" UPTREND2="21:00:00" open="22:00:00" close="21:00:00"/></SSI>
    <CIF><day week="0" UPTREND="01:00:00" UPTREND2="20:45:00" open="01:00:00" close="20:45:00"/></CIF>
    <HSI><day week="3" UPTREND="01:15:00" UPTREND2="19:00:00" open="01:15:00" close="19:00:00"/></HSI>
  </SUMMER>
  <HISTORY time="1483228800"/>
</TIMEZONE>
)";

// Winter and Summer return begin hour, begin minute, end hour and end minute as one vector, so
// that a single comparison covers a whole session.
class MarketHoursTest : public ConfigFixture
{
protected:
    void LoadFixture()
    {
        testsupport::WriteFile(m_app.file("hours.xml"), kHours);
        ASSERT_TRUE(Cfg()->LoadMarketTimeZonesFrom(Path("hours.xml")));
    }
    std::vector<int> Winter(const CString& symbol, uint8_t weekday)
    {
        // These start without values, so the lookup has to set all four even for an unknown
        // symbol. The checks for the default hours depend on that.
        uint8_t bh, bm, eh, em;
        Cfg()->GetWinterTradingHours(symbol, weekday, bh, bm, eh, em);
        return {bh, bm, eh, em};
    }
    std::vector<int> Summer(const CString& symbol, uint8_t weekday)
    {
        uint8_t bh, bm, eh, em;
        Cfg()->GetSummerTradingHours(symbol, weekday, bh, bm, eh, em);
        return {bh, bm, eh, em};
    }
};

using V = std::vector<int>;

TEST_F(MarketHoursTest, SymbolsFindTheirMarketsList)
{
    LoadFixture();
    EXPECT_EQ(Winter(u"EURUSD", 0), (V{22, 0, 21, 59}));
    EXPECT_EQ(Winter(u"XAUUSD", 0), (V{23, 30, 22, 30})); // GoldX wins over FX
    EXPECT_EQ(Winter(u"XAGUSD", 0), (V{23, 0, 22, 0}));
    // CLK4 and USOil both reach the USOIL list, whose only entry is for weekday 1.
    EXPECT_EQ(Winter(u"CLK4", 1), (V{23, 0, 22, 0}));
    EXPECT_EQ(Winter(u"USOil", 1), (V{23, 0, 22, 0}));
    EXPECT_EQ(Winter(u"CLWTI", 1), (V{4, 0, 4, 0})); // no oil list
    EXPECT_EQ(Winter(u"BRENT", 1), (V{1, 0, 22, 0})); // UKOIL
    EXPECT_EQ(Winter(u"UKOil", 1), (V{1, 0, 22, 0}));
    EXPECT_EQ(Winter(u"HK50", 2), (V{1, 15, 19, 0}));
    EXPECT_EQ(Winter(u"hk50", 2), (V{4, 0, 4, 0})); // case-sensitive
    EXPECT_EQ(Winter(u"EURUSD", 3), (V{4, 0, 4, 0})); // no entry for that day
    // A failed lookup gives equal begin and end times: 4:00 to 4:00 in winter, 3:00 to 3:00 in
    // summer. An empty symbol is treated like an unknown one.
    EXPECT_EQ(Winter(u"", 0), (V{4, 0, 4, 0}));
    EXPECT_EQ(Summer(u"EURUSD", 0), (V{21, 0, 20, 59}));
    EXPECT_EQ(Summer(u"XAUUSD", 0), (V{3, 0, 3, 0})); // not listed in summer
    // The index symbols carry no code attribute in the file; CHINA300 is tied to the CIF element
    // and HK50 to HSI.
    EXPECT_EQ(Summer(u"CHINA300", 0), (V{1, 0, 20, 45}));
    EXPECT_EQ(Summer(u"HK50", 3), (V{1, 15, 19, 0}));
    EXPECT_EQ(Cfg()->m_nHistoryTime, 1483228800);

    SessionDayList list;
    // False selects the winter lists. The hours checked above come from UPTREND and UPTREND2, so
    // HK50 still begins at 1:15 there, although its short open text is read as zero here.
    Cfg()->GetSessionList(u"HK50", list, false);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].open[0], 0); // "01:15" is shorter than 8 characters
    EXPECT_EQ(list[0].close[0], 19);
}

TEST_F(MarketHoursTest, ElementsOutOfOrderAreNotFound)
{
    LoadFixture();
    // JPN225 depends on the SSI list, which the reader has already passed, so the summer default
    // comes back.
    EXPECT_EQ(Summer(u"JPN225", 0), (V{3, 0, 3, 0}));
    // The second index is the season, 1 for summer. CIF and HSI stand in the order the reader
    // expects, so losing SSI does not cost them their entries.
    EXPECT_TRUE(Cfg()->m_sessions[MZ_SSI][1].empty());
    EXPECT_FALSE(Cfg()->m_sessions[MZ_CIF][1].empty());
    EXPECT_FALSE(Cfg()->m_sessions[MZ_HSI][1].empty());
}

TEST_F(MarketHoursTest, SessionTimeTexts)
{
    // Starting from 9 shows that a bad text overwrites the result with zeros and does not leave
    // old values behind.
    uint8_t t[3] = {9, 9, 9};
    ParseSessionTime(u"07:30:15", t);
    EXPECT_EQ((V{t[0], t[1], t[2]}), (V{7, 30, 15}));
    // One character short of the full eight, the whole text is rejected: 7 and 30 are not kept
    // either.
    ParseSessionTime(u"07:30:1", t);
    EXPECT_EQ((V{t[0], t[1], t[2]}), (V{0, 0, 0}));
}

TEST_F(MarketHoursTest, MissingFileLeavesDefaultsAndInstalledFilesLoad)
{
    EXPECT_FALSE(Cfg()->LoadMarketTimeZonesFrom(Path("none.xml")));
    // The defaults are there without any file having been loaded.
    EXPECT_EQ(Summer(u"XAUUSD", 0), (V{3, 0, 3, 0}));
    EXPECT_EQ(Winter(u"XAUUSD", 0), (V{4, 0, 4, 0}));

    for (int lang : {0, 1, 2}) {
        // Dropping the instance keeps lists and history time loaded for one language from
        // satisfying the checks for the next.
        CConfig::DestroyInstance();
        CTextRes::GetInstance()->SetLangType(lang);
        Cfg()->LoadMarketTimeZones();
        for (const char16_t* s : {u"XAUUSD", u"XAGUSD", u"EURUSD", u"USOil", u"UKOil", u"HK50", u"SP500", u"DJ30",
                                  u"Tech100", u"JPN225", u"CHINA300"}) {
            for (bool summer : {false, true}) {
                SessionDayList list;
                Cfg()->GetSessionList(s, list, summer);
                // Each of these symbols must have five sessions in both seasons, whichever
                // language's file was loaded.
                EXPECT_EQ(list.size(), 5u) << lang << " " << CString(s).ToUtf8() << " " << summer;
            }
        }
        EXPECT_NE(Cfg()->m_nHistoryTime, 0);
    }
    // The language belongs to a shared object, so it is set back to 0 for the tests that follow.
    CTextRes::GetInstance()->SetLangType(0);
}

// Sets the process time zone for one scope and restores the former one on exit. The environment is
// shared by all threads, so nothing else may use local time meanwhile.
class ScopedTz
{
public:
    explicit ScopedTz(const char* tz)
    {
        // The old value is copied because setenv may invalidate the string that getenv returned.
        if (const char* old = std::getenv("TZ")) m_old = old, m_had = true;
        setenv("TZ", tz, 1);
        // The C library takes over a changed TZ reliably only after tzset.
        tzset();
    }
    ~ScopedTz()
    {
        // An empty TZ does not mean the same as a missing one, so whether it was set at all is
        // remembered apart from its text.
        if (m_had)
            setenv("TZ", m_old.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::string m_old;
    bool m_had = false;
};

TEST(UsDstWindowTest, SecondSundayOfMarchToFirstSundayOfNovember)
{
    // A POSIX rule, so that no time-zone database is needed.
    ScopedTz tz("EST5EDT,M3.2.0,M11.1.0");
    // 2024-06-01 12:00 UTC.
    int64_t start = 0, end = 0;
    GetUsDstWindow(1717243200, start, end);
    // 10 March 2024 00:00 EST = 05:00 UTC; 3 November 2024 00:00 EDT = 04:00 UTC.
    EXPECT_EQ(start, 1710046800);
    EXPECT_EQ(end, 1730606400);

    // Both sides of each edge: the window is [start, end).
    auto inWindow = [](int64_t t) {
        int64_t s, e;
        // The window is computed afresh from the tested time itself, so the edges must hold even
        // when the input is one second outside them.
        GetUsDstWindow(static_cast<int32_t>(t), s, e);
        return t >= s && t < e;
    };
    EXPECT_FALSE(inWindow(start - 1));
    EXPECT_TRUE(inWindow(start));
    EXPECT_TRUE(inWindow(end - 1));
    EXPECT_FALSE(inWindow(end));

    // A time in January takes the window of its own year.
    GetUsDstWindow(1704067200 + 3600 * 12, start, end); // 2024-01-01 12:00 UTC
    EXPECT_EQ(start, 1710046800);
    // 2023: 12 March and 5 November.
    GetUsDstWindow(1688212800, start, end); // 2023-07-01 12:00 UTC
    EXPECT_EQ(start, 1678597200);
    EXPECT_EQ(end, 1699156800);
}

TEST(UsDstWindowTest, LocalMidnightInUtc)
{
    ScopedTz tz("UTC0");
    int64_t start = 0, end = 0;
    // The edges are local midnights: with no zone offset the start comes 18000 seconds earlier
    // than in the test above, and the end 14400 seconds earlier.
    GetUsDstWindow(1717243200, start, end);
    EXPECT_EQ(start, 1710028800); // 2024-03-10 00:00 UTC
    EXPECT_EQ(end, 1730592000); // 2024-11-03 00:00 UTC
}

// Offset returns this value whenever it is called, so the test can move the server clock after
// registering the source.
int32_t g_offset = 0;
int32_t Offset() { return g_offset; }

TEST(ServerClockTest, BreakDownWithTheServerOffset)
{
    // A time of zero counts as no time and gives -1, not the weekday, hour or minute of the epoch.
    EXPECT_EQ(GetWeekdayWithOffset(0), -1);
    EXPECT_EQ(GetHourWithOffset(0), -1);
    EXPECT_EQ(GetMinuteWithOffset(0), -1);
    SetServerClockOffsetSource(&Offset);
    g_offset = 0;
    // 2024-06-01 (Saturday) 23:30 UTC.
    const int64_t t = 1717284600;
    EXPECT_EQ(GetWeekdayWithOffset(t), 6);
    EXPECT_EQ(GetHourWithOffset(t), 23);
    EXPECT_EQ(GetMinuteWithOffset(t), 30);
    g_offset = 3600; // the server clock is an hour ahead: Sunday 00:30
    EXPECT_EQ(GetWeekdayWithOffset(t), 0);
    EXPECT_EQ(GetHourWithOffset(t), 0);
    // Unregisters Offset so that later tests do not run with this offset.
    SetServerClockOffsetSource(nullptr);
}

} // namespace
