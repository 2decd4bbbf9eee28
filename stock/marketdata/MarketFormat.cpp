/*
 * Turns prices, volumes and times into text, computes with prices as scaled integers to keep
 * binary fractions out of the results, and packs product codes into 32-bit ids. Much of the price
 * code shares a table of powers of ten and a near-zero test that takes the product's decimals. The
 * zone-aware time functions add the display zone's hours and then break the sum down as UTC, so
 * the machine's own zone plays no part. Loading or setting the zone also tells the central store's
 * observers.
 */
#include "marketdata/MarketFormat.h"

#include "marketdata/Data.h"
#include "core/PriceHelpers.h"
#include "core/StringConv.h"
#include "core/UserUsageHabit.h"
#include "win/Utf.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

// Stays: one fixed value (all bits), set when the store starts.
uint32_t g_dwEmptyMarker = 0;

// Compares bits, not values: with all bits set the marker is a NaN, which compares unequal even to
// itself. While the marker is still 0, a plain 0.0f counts as empty.
bool IsEmptyValue(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return bits == g_dwEmptyMarker;
}

// IsEmptyValue recognises this value only once g_dwEmptyMarker has all its bits set.
float EmptyFloat()
{
    float f;
    const uint32_t bits = 0xFFFFFFFFu;
    std::memcpy(&f, &bits, sizeof f);
    return f;
}

namespace {

double Pow10(int n)
{
    // The powers prices use, each worked out once by pow itself (so the
    // values are the same): pow was the dearest step of storing a quote.
    // Never changes after it is made: process-wide.
    static const std::array<double, 41> kPowers = [] {
        std::array<double, 41> t{};
        for (int i = 0; i < 41; ++i) t[size_t(i)] = std::pow(10.0, i - 20);
        return t;
    }();
    // The table starts at 10^-20, so exponent n sits at index n + 20; exponents outside it go to
    // pow directly.
    if (n >= -20 && n <= 20) return kPowers[size_t(n + 20)];
    return std::pow(10.0, n);
}

std::string Fixed(int digits, double x) { return FixedDecimalText(digits, x); }

// |RoundToDigits(n, x) - RoundToDigits(n, 0)| <= 10^-(n+1), with the
// tolerance given separately where a caller uses another one.
bool NearZero(int digits, double x, double tolerance)
{
    return std::fabs(double(RoundToDigits(digits, float(x))) - double(RoundToDigits(digits, 0.0f))) <= tolerance;
}

bool NearZeroAt4(double x) { return NearZero(4, x, 1e-5); }

// Trailing zeros, then a trailing point, go.
std::string TrimZeros(std::string s)
{
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s;
}

// 1500000 becomes "1.50" and then "1.5M"; 2000 becomes "2K". Without signedForm a negative value
// is never shortened, so -2500 keeps its digits. The last form must not go through TrimZeros,
// which would cut "100" down to "1".
std::string Abbreviate(float x, bool signedForm)
{
    const double v = x;
    if (v >= 1000000.0 || (signedForm && v <= -1000000.0)) return TrimZeros(Fixed(2, v / 1000000.0)) + "M";
    if (v >= 1000.0 || (signedForm && v <= -1000.0)) return TrimZeros(Fixed(2, v / 1000.0)) + "K";
    return Fixed(0, v);
}

// The cast cuts toward zero, so the half has to point away from zero: -1.26 at scale 10 gives
// -12.6 - 0.5 = -13.1, hence -13. The caller chooses the sign through the flag.
int64_t ScaleRound(double x, double scale, double half, bool positive)
{
    return static_cast<int64_t>(x * scale + (positive ? half : -half));
}

} // namespace

// The tolerance is a tenth of the last decimal: 0.001 at 2 digits, and 0.1 at 0 digits or fewer.
bool IsNearZeroAt(int digits, double x) { return NearZero(digits, x, digits <= 0 ? 0.1 : Pow10(-(digits + 1))); }

void FormatPrice(CString& out, int digits, double x)
{
    // A near-zero price gets two decimals whatever digits says.
    if (IsNearZeroAt(digits, x)) {
        out = u"0.00";
        return;
    }
    // The small nudge makes exact halves round up.
    out = CString(Fixed(digits, x + Pow10(-(digits + 2))));
}

void FormatPriceOrDash(CString& out, bool keepZero, int digits, double x)
{
    if (!keepZero && IsNearZeroAt(digits, x)) {
        out = u"---";
        return;
    }
    out = CString(Fixed(digits, x + Pow10(-(digits + 2))));
}

void FormatFloatPrice(CString& out, int digits, float x, bool keepZero)
{
    // The zero test works at four decimals regardless of digits, unlike FormatPriceOrDash, which
    // tests at the product's own.
    if (IsEmptyValue(x) || (!keepZero && NearZeroAt4(x))) {
        out = u"---";
        return;
    }
    double v = x;
    if (v > -1e-8 && v < 1e-8) v = 0; // never a minus zero
    out = CString(Fixed(digits, v));
}

void FormatSignedVolume(CString& out, float x)
{
    if (IsEmptyValue(x)) {
        out = u"---";
        return;
    }
    out = CString(Abbreviate(x, true));
}

void FormatVolume(CString& out, float x)
{
    // Tiny values of either sign become plain 0 first, so no tiny negative reaches Abbreviate.
    if (NearZeroAt4(x)) x = 0;
    if (IsEmptyValue(x)) {
        out = u"---";
        return;
    }
    out = CString(Abbreviate(x, false));
}

// Looks at just one decimal beyond digits and cuts off the rest. At 2 digits 1.2367 becomes 1236,
// its last digit 6 lifts 1230 to 1240, and the result is 1.24; 1.2347 ends in 4 and gives 1.23.
// For negative prices the remainder is negative too, hence the separate test against -4.
double RoundPrice(int digits, double x)
{
    const double scale = Pow10(digits + 1);
    int64_t v = static_cast<int64_t>(x * scale);
    const int64_t r = v % 10;
    v -= r;
    if (r > 4) v += 10;
    if (r < -4) v -= 10;
    return double(v) / scale;
}

double RoundByFormat(int digits, double x) { return std::strtod(Fixed(digits, x).c_str(), nullptr); }

// Both prices become whole units before subtracting: at 2 digits 1.25 - 1.13 is 125 - 113 = 12, so
// 0.12. The half is 0.501 so that a product landing just under a half in binary still rounds up.
// With 0 digits the work is done in thousandths, which keeps decimals such a price may carry.
double SubtractPrices(int digits, double a, double b)
{
    const double s = digits == 0 ? 1000.0 : Pow10(digits);
    const int64_t A = ScaleRound(a, s, 0.501, a > 0 && !IsNearZeroAt(digits, a));
    const int64_t B = ScaleRound(b, s, 0.501, b > 0 && !IsNearZeroAt(digits, b));
    return double(A - B) / s;
}

// Same scheme as SubtractPrices, but with a plain half and a zero test fixed at four decimals.
double AddPrices(int digits, double a, double b)
{
    const double s = digits == 0 ? 1000.0 : Pow10(digits);
    const int64_t A = ScaleRound(a, s, 0.5, a > 0 && !NearZeroAt4(a));
    const int64_t B = ScaleRound(b, s, 0.5, b > 0 && !NearZeroAt4(b));
    return double(A + B) / s;
}

// Each factor carries the scale, so the product is divided by it twice: at 2 digits 1.5 * 2.25 is
// 150 * 225 = 33750, giving 3.375. The result is not rounded back to digits, and A * B must fit 64
// bits.
double MultiplyPrices(int digits, double a, double b)
{
    const double s = digits == 0 ? 1000.0 : Pow10(digits);
    const int64_t A = ScaleRound(a, s, 0.5, a >= 0);
    const int64_t B = ScaleRound(b, s, 0.5, b >= 0);
    return double(A * B) / s / s;
}

// x is rounded to hundredths before multiplying, so 1.256 times 3 is 126 * 3 = 378, or 3.78, not
// 3.768.
double MultiplyByCount(int count, double x)
{
    const int64_t v = ScaleRound(x, 100.0, 0.5, x >= 0);
    return double(v * count) / 100.0;
}

// Works one decimal finer than the prices; the common scale cancels out, as in 3000 / 1500 = 2 for
// 3.0 / 1.5 at 2 digits. A divisor near zero at that precision yields 0, so callers cannot tell it
// from a zero dividend by the result.
double DividePrices(int digits, double a, double b)
{
    const int d = digits + 1;
    const double s = digits == 0 ? 1000.0 : Pow10(d);
    const int64_t A = ScaleRound(a, s, 0.501, a >= 0);
    if (IsNearZeroAt(d, b)) return 0;
    const int64_t B = ScaleRound(b, s, 0.501, b > 0 && !IsNearZeroAt(d, b));
    if (B == 0) return double(A);
    return double(A) / double(B);
}

// Each price is turned into points on its own before subtracting: at 2 digits 1.25 and 1.13 give
// 125 - 113 = 12. The scaled prices must fit an int.
int PriceDiffInPoints(int digits, double a, double b)
{
    const double s = Pow10(digits);
    return static_cast<int>(a * s + 0.501) - static_cast<int>(b * s + 0.501);
}

// A step is multiplier units of the last decimal: at 3 digits with multiplier 5, a difference of
// 0.010 is 2 steps. Multiplier 0 counts as 1, which also avoids a division by zero. The result may
// be fractional.
double PriceDiffInSteps(int digits, BYTE multiplier, double a, double b)
{
    const int m = multiplier == 0 ? 1 : multiplier;
    if (digits == 1) return double(static_cast<int>(10 * a + 0.501) - static_cast<int>(10 * b + 0.501)) / m;
    return (a - b) / (m * Pow10(-digits));
}

double ScaleByPow10(int digits, double x) { return x * Pow10(digits); }

double DiffTimesPow10(int digits, double a, double b) { return (a - b) * Pow10(digits); }

// 1234 is divided down to 1 in three rounds, giving 3; anything up to 9, negatives included, gives
// 0.
int CountDigitsMinusOne(int64_t v)
{
    int n = 0;
    while (v > 9) {
        v /= 10;
        ++n;
    }
    return n;
}

DWORD CodeStringToInt(const char* text)
{
    // Packs the first character into the lowest byte: "CLF8" becomes 0x38464C43. Shorter codes are
    // padded with zero bytes, longer ones are cut at four, and null gives 0. The bytes are
    // unsigned so that values above 0x7F do not sign-extend into their neighbours.
    unsigned char b[4] = {0, 0, 0, 0};
    if (text)
        for (int i = 0; i < 4 && text[i]; ++i) b[i] = static_cast<unsigned char>(text[i]);
    return DWORD(b[0]) | DWORD(b[1]) << 8 | DWORD(b[2]) << 16 | DWORD(b[3]) << 24;
}

DWORD CodeStringToInt(const CString& text) { return CodeStringToInt(text.ToUtf8().c_str()); }

std::string CodeIntToString(DWORD id)
{
    std::string s;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>((id >> (8 * i)) & 0xFF);
        // The zero padding ends the text, so codes of up to four bytes survive the round trip.
        if (!c) break;
        s.push_back(c);
    }
    return s;
}

CString CodeIntToCString(DWORD id) { return CString(CodeIntToString(id)); }

namespace {

// Breaks t down as UTC; callers wanting another zone add its offset beforehand.
void FillParts(int64_t t, tagDateTimeParts& p)
{
    const time_t tt = static_cast<time_t>(t);
    tm b{};
    gmtime_r(&tt, &b);
    p.nYear = b.tm_year + 1900;
    p.nMonth = b.tm_mon + 1;
    p.nDay = b.tm_mday;
    p.nHour = b.tm_hour;
    p.nMinute = b.tm_min;
    p.nSecond = b.tm_sec;
    p.nDayOfYear = b.tm_yday;
    p.nWeekday = b.tm_wday;
}

int64_t UtcOf(int year, int month, int day, int hour)
{
    tm b{};
    b.tm_year = year - 1900;
    b.tm_mon = month - 1;
    b.tm_mday = day;
    b.tm_hour = hour;
    // timegm reads the fields as UTC, where mktime would apply the machine's zone.
    return static_cast<int64_t>(timegm(&b));
}

int WeekdayOf(int year, int month, int day)
{
    const time_t t = static_cast<time_t>(UtcOf(year, month, day, 12));
    tm b{};
    gmtime_r(&t, &b);
    return b.tm_wday;
}

} // namespace

void FormatTimeInZone(int64_t t, CString& out)
{
    // The bound is tested on the time as passed in, before the zone shift.
    if (t >= 32535244800LL) {
        out.Empty();
        return;
    }
    const time_t tt = static_cast<time_t>(t + int64_t(g_nDisplayTimeZone) * 3600);
    tm b{};
    gmtime_r(&tt, &b);
    char buf[64];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &b);
    out = CString(buf);
}

void SplitTimeInZone(int64_t t, tagDateTimeParts& parts) { FillParts(t + int64_t(g_nDisplayTimeZone) * 3600, parts); }

int SplitTimeGmt(int64_t t, tagDateTimeParts& parts)
{
    // Time 0 leaves parts untouched, and the 0 returned is also Sunday's number, so callers must
    // check t themselves.
    if (t == 0) return 0;
    FillParts(t, parts);
    return parts.nWeekday;
}

void GetUsDstWindowOfYear(int year, int64_t& start, int64_t& end)
{
    // Second Sunday of March, first Sunday of November.
    const int marchFirst = WeekdayOf(year, 3, 1);
    // If the 1st is a Wednesday (3), the first Sunday is 1 + 4 = 5 and the second is 12. The % 7
    // keeps a 1st that is itself a Sunday from being skipped.
    const int secondSunday = 1 + (7 - marchFirst) % 7 + 7;
    const int novFirst = WeekdayOf(year, 11, 1);
    const int firstSunday = 1 + (7 - novFirst) % 7;
    start = UtcOf(year, 3, secondSunday, 2);
    end = UtcOf(year, 11, firstSunday, 2);
}

int IsUsStandardTime(int64_t t)
{
    if (t == 0) return -1;
    tagDateTimeParts p{};
    // The year is taken five hours behind UTC, so 03:00 UTC on 1 January still uses the previous
    // year's window. Only the year comes from the shifted time; the comparison below uses t
    // itself.
    FillParts(t - 18000, p);
    int64_t start = 0, end = 0;
    GetUsDstWindowOfYear(p.nYear, start, end);
    // The start second still counts as standard time and the end second as daylight time.
    return (t <= start || t > end) ? 1 : 0;
}

int LoadTimeZoneSetting()
{
    const int v = GetTimeZoneGmt();
    // What was shown before the user's zone was known (a notice that popped
    // up during the login) is shown again in it.
    if (v >= -12 && v <= 12 && v != g_nDisplayTimeZone) {
        g_nDisplayTimeZone = v;
        CData::GetInstance()->NotifyObservers(DC_TIME_ZONE, 0);
    }
    // Returned even when it is out of range and was not applied.
    return v;
}

void SetTimeZoneSetting(int hours)
{
    CData* data = CData::GetInstance();
    // Observers are told even when the zone stays the same; only the save is skipped.
    if (hours == g_nDisplayTimeZone) {
        data->NotifyObservers(DC_TIME_ZONE, 0);
        return;
    }
    // Set before notifying, so observers that read the zone already see the new one.
    g_nDisplayTimeZone = hours;
    data->NotifyObservers(DC_TIME_ZONE, 0);
    SetTimeZoneGmt(hours);
}

// All or nothing: text that fails to convert or does not fit with its terminator gives nullptr and
// an empty buffer, never a cut-off text. bufferSize counts bytes.
char* WideToMultiByteBuffer(char* buffer, const char16_t* text, int bufferSize, UINT codePage)
{
    if (!buffer || !text || bufferSize <= 0) {
        if (buffer && bufferSize > 0) buffer[0] = 0;
        return nullptr;
    }
    buffer[0] = 0;
    std::string s;
    if (codePage == 936) {
        s = CStringToCp936(CString(text));
        if (s.empty() && text[0]) return nullptr;
    } else {
        // Code pages other than 936, 0 included, are written as UTF-8.
        s = Utf16ToUtf8(std::u16string_view(text));
    }
    if (s.size() + 1 > size_t(bufferSize)) return nullptr;
    std::memcpy(buffer, s.c_str(), s.size() + 1);
    return buffer;
}

char16_t* MultiByteToWideBuffer(char16_t* buffer, const char* text, int sizeInChars, UINT codePage)
{
    if (!buffer || !text || sizeInChars <= 0) {
        if (buffer && sizeInChars > 0) buffer[0] = 0;
        return nullptr;
    }
    buffer[0] = 0;
    std::u16string w = codePage == 936 ? Cp936ToCString(std::string(text)).str() : Utf8ToUtf16(text);
    // An empty result from non-empty text means the conversion failed.
    if (w.empty() && text[0]) return nullptr;
    // Sizes here are in char16_t units including the terminator; only the copy below needs bytes.
    if (w.size() + 1 > size_t(sizeInChars)) return nullptr;
    std::memcpy(buffer, w.c_str(), (w.size() + 1) * sizeof(char16_t));
    return buffer;
}

namespace {
const char16_t* MonthNumber(char16_t letter)
{
    static const struct
    {
        char16_t letter;
        const char16_t* number;
    } kMonths[] = {
        {u'F', u"01"}, {u'G', u"02"}, {u'H', u"03"}, {u'J', u"04"}, {u'K', u"05"}, {u'M', u"06"},
        {u'N', u"07"}, {u'Q', u"08"}, {u'U', u"09"}, {u'V', u"10"}, {u'X', u"11"}, {u'Z', u"12"},
    };
    for (const auto& m : kMonths)
        if (m.letter == letter) return m.number;
    // An unknown letter gives an empty text, not null, so the contract name just lacks its month.
    return u"";
}
} // namespace

bool FormatFuturesContractName(const CString& code, CString& out)
{
    // Set first, so a code that matches neither pattern comes back as given.
    out = code;
    if (code.GetLength() == 3 && code[0] == u'B') {
        // The code holds only the year's last digit; the fixed 1 before it places the contract in
        // the 2010s.
        out.Format(u"UKOil1%s%s", CString(code[2]), MonthNumber(code[1]));
        return true;
    }
    if (code.GetLength() == 4 && code.Left(2) == u"CL") {
        out.Format(u"USOil1%s%s", CString(code[3]), MonthNumber(code[2]));
        return true;
    }
    // Other codes keep their own text; the callers then show the text after
    // the last "/" instead of a contract name.
    static const char16_t* const kIndexNames[] = {u"HK50",     u"JPN225", u"SP500", u"DJ30", u"Tech100", u"CIF",
                                                  u"CHINA300", u"HSI",    u"HS50",  u"SSI",  u"ES",      u"YM"};
    for (const char16_t* name : kIndexNames)
        if (code.Find(name) < 0) return true;
    return false;
}
