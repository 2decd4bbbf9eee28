// Price, volume and time texts and the exact price arithmetic.
#include "HistoryTestSupport.h"
#include "marketdata/MarketFormat.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

// Checks the market texts and price arithmetic against fixed expected results. The first two tests
// are tables walked by a loop that names the failing case by its index; the third checks product
// codes, daylight saving bounds, time splitting and text conversion one by one. Two globals are
// involved: the empty marker, set before the text cases run, and the display time zone, put back
// once the time checks are done.
struct EmptyMarkerOn
{
    EmptyMarkerOn() { g_dwEmptyMarker = 0xFFFFFFFFu; }
};

} // namespace

TEST(MarketFormat, PriceAndVolumeTexts)
{
    EmptyMarkerOn on;
    // Halves round away from zero on the decimal value: 1.005 is stored as slightly less than
    // 1.005, yet must give 1.01, and 2.5 without decimals gives 3. The flag of FormatFloatPrice
    // decides whether a zero shows as 0.00 or as dashes; an empty value is dashes even with the
    // flag set.
    struct Case
    {
        std::function<void(CString&)> run;
        const char16_t* expected;
    } cases[] = {
        {[](CString& s) { FormatPrice(s, 2, 0.004); }, u"0.00"},
        {[](CString& s) { FormatPrice(s, 2, 1.005); }, u"1.01"},
        {[](CString& s) { FormatPrice(s, 5, 1.085004); }, u"1.08500"},
        {[](CString& s) { FormatPrice(s, 0, 2.5); }, u"3"},
        {[](CString& s) { FormatPriceOrDash(s, false, 2, 0); }, u"---"},
        {[](CString& s) { FormatPriceOrDash(s, true, 2, 0); }, u"0.00"},
        {[](CString& s) { FormatPriceOrDash(s, false, 3, 28.5); }, u"28.500"},
        {[](CString& s) { FormatFloatPrice(s, 2, EmptyFloat(), true); }, u"---"},
        {[](CString& s) { FormatFloatPrice(s, 2, -0.000000001f, false); }, u"---"},
        {[](CString& s) { FormatFloatPrice(s, 2, -0.000000001f, true); }, u"0.00"},
        // A change that rounds to zero shows without a sign.
        {[](CString& s) { FormatFloatPrice(s, 2, -0.004f, true); }, u"0.00"},
        {[](CString& s) { FormatFloatPrice(s, 2, -0.02f, true); }, u"-0.02"},
        {[](CString& s) { FormatFloatPrice(s, 2, 2350.25f, false); }, u"2350.25"},
        {[](CString& s) { FormatSignedVolume(s, 1500000); }, u"1.5M"},
        {[](CString& s) { FormatSignedVolume(s, 2000000); }, u"2M"},
        {[](CString& s) { FormatSignedVolume(s, -1234); }, u"-1.23K"},
        {[](CString& s) { FormatSignedVolume(s, 999); }, u"999"},
        {[](CString& s) { FormatSignedVolume(s, EmptyFloat()); }, u"---"},
        {[](CString& s) { FormatVolume(s, -5000); }, u"-5000"},
        {[](CString& s) { FormatVolume(s, 12345); }, u"12.35K"},
        {[](CString& s) { FormatVolume(s, 0.000001f); }, u"0"},
    };
    int i = 0;
    for (const Case& c : cases) {
        // Starts with text, so a formatter that appends or leaves the string alone fails.
        CString s(u"junk");
        c.run(s);
        EXPECT_EQ(s, CString(c.expected)) << "case " << i;
        ++i;
    }
}

TEST(MarketFormat, RoundingAndExactArithmetic)
{
    // A step of 0 counts as 1: a difference of 0.5 at 1 decimal is 5 steps, while at 3 decimals it
    // is 500 points, or 50 steps of 10. A divisor that is zero at the given decimals yields 0, not
    // 100000.
    struct Case
    {
        double got, expected;
    } cases[] = {
        {RoundPrice(2, 1.2351), 1.24},
        {RoundPrice(2, -1.2351), -1.24},
        {RoundPrice(2, 1.2349), 1.23},
        {RoundPrice(0, 2.5), 3},
        {RoundByFormat(3, 1.23456), 1.235},
        {SubtractPrices(2, 1.10, 1.00), 0.10},
        {SubtractPrices(5, 1.08512, 1.08500), 0.00012},
        {AddPrices(2, 0.1, 0.2), 0.3},
        {MultiplyPrices(2, 1.5, 2.0), 3.0},
        {MultiplyByCount(3, 0.1), 0.3},
        {DividePrices(2, 1, 0.00001), 0},
        {DividePrices(2, 1, 0.5), 2},
        {double(PriceDiffInPoints(2, 1801.50, 1800.00)), 150},
        {PriceDiffInSteps(1, 0, 1.5, 1.0), 5},
        {PriceDiffInSteps(3, 10, 1.5, 1.0), 50},
        {ScaleByPow10(-2, 150), 1.5},
        {DiffTimesPow10(2, 1.5, 1.0), 50},
        {double(CountDigitsMinusOne(12345)), 4},
    };
    int i = 0;
    for (const Case& c : cases) {
        // This comparison tolerates 4 units in the last place, so it cannot tell
        // 0.30000000000000004 from 0.3.
        EXPECT_DOUBLE_EQ(c.got, c.expected) << "case " << i;
        ++i;
    }
    // Exactly 0.10, not 0.1000000000000000888 - 0.0000000000000000555.
    EXPECT_EQ(SubtractPrices(2, 1.10, 1.00), 10.0 / 100.0);
}

TEST(MarketFormat, CodesAndTimes)
{
    // The characters are the bytes of the number: 0x31, 0x30, 0x31 make 0x313031, which is
    // 3223601.
    EXPECT_EQ(CodeStringToInt("101"), 3223601u);
    EXPECT_EQ(CodeStringToInt("A"), 65u);
    EXPECT_EQ(CodeIntToString(3223601), "101");
    EXPECT_EQ(CodeIntToString(CodeStringToInt("ABCD")), "ABCD");
    EXPECT_EQ(CodeIntToString(0), "");

    EXPECT_EQ(IsUsStandardTime(0), -1);
    // The window excludes its first second and includes its last: standard time still holds at the
    // start itself, and returns one second after the end.
    const int64_t start = historytest::Utc(2024, 3, 10, 2, 0, 0), end = historytest::Utc(2024, 11, 3, 2, 0, 0);
    EXPECT_EQ(IsUsStandardTime(start), 1);
    EXPECT_EQ(IsUsStandardTime(start + 1), 0);
    EXPECT_EQ(IsUsStandardTime(end), 0);
    EXPECT_EQ(IsUsStandardTime(end + 1), 1);
    int64_t s = 0, e = 0;
    GetUsDstWindowOfYear(2024, s, e);
    EXPECT_EQ(s, start);
    EXPECT_EQ(e, end);

    // The checks up to the restore are all EXPECT, which carry on after a failure, so the zone is
    // put back even then.
    const int saved = g_nDisplayTimeZone;
    g_nDisplayTimeZone = 8;
    CString t;
    FormatTimeInZone(0, t);
    EXPECT_EQ(t, u"1970-01-01 08:00:00");
    // This is 3001-01-01 08:00 UTC, beyond the supported range; the text left by the previous call
    // must be cleared.
    FormatTimeInZone(32535244800LL, t);
    EXPECT_TRUE(t.IsEmpty());
    tagDateTimeParts p{};
    // Eight hours ahead this is 2025-01-01 04:30:05, a Wednesday: months count from 1, days of the
    // year and weekdays from 0, with Sunday as 0.
    SplitTimeInZone(historytest::Utc(2024, 12, 31, 20, 30, 5), p);
    EXPECT_EQ(p.nYear, 2025);
    EXPECT_EQ(p.nMonth, 1);
    EXPECT_EQ(p.nHour, 4);
    EXPECT_EQ(p.nDayOfYear, 0);
    EXPECT_EQ(p.nWeekday, 3);
    tagDateTimeParts untouched{};
    untouched.nYear = 99;
    // A time of 0 writes nothing, and its result of 0 is also that of a Sunday.
    EXPECT_EQ(SplitTimeGmt(0, untouched), 0);
    EXPECT_EQ(untouched.nYear, 99);
    EXPECT_EQ(SplitTimeGmt(historytest::Utc(2024, 3, 10, 2, 0, 0), untouched), 0); // a Sunday
    g_nDisplayTimeZone = saved;

    char narrow[8];
    EXPECT_NE(WideToMultiByteBuffer(narrow, u"黄金", 8, 936), nullptr);
    EXPECT_STREQ(narrow, "\xBB\xC6\xBD\xF0");
    // Six characters need 12 bytes in code page 936; on overflow the buffer is left empty, not cut
    // short.
    EXPECT_EQ(WideToMultiByteBuffer(narrow, u"黄金黄金黄金", 8, 936), nullptr);
    EXPECT_STREQ(narrow, "");
    char16_t wide[8];
    EXPECT_NE(MultiByteToWideBuffer(wide, "\xBB\xC6\xBD\xF0", 8, 936), nullptr);
    EXPECT_EQ(CString(wide), u"黄金");
}
