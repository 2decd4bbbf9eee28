/*
 * Turns chart numbers into text: FormatChartValue picks the form by its code, and the two volume
 * codes go through process-wide function pointers that SetChartVolumeFormatters replaces, with
 * DefaultVolume standing in while a pointer is null.
 */
#include "widgets/ChartValueFormat.h"

#include "core/PriceHelpers.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

// Stays: providers market data installs at start-up.
ChartVolumeFormatter g_pfnSignedVolume = nullptr;
ChartVolumeFormatter g_pfnVolume = nullptr;

// Decimals beyond this add nothing a float holds, and keep a bad code from
// asking printf for an absurd width.
constexpr int kMaxDigits = 10;

std::string Fixed(int digits, double x)
{
    if (digits < 0) digits = 0;
    if (digits > kMaxDigits) digits = kMaxDigits;
    return FixedDecimalText(digits, x);
}

std::string Shortened(double x, double unit, const char* suffix)
{
    // Zeros are stripped before the point, and the loop stops at the point, so 20000 with unit
    // 1000 goes from "20.00" to "20K" and not to "2K".
    std::string s = Fixed(2, x / unit);
    while (!s.empty() && s.back() == '0') s.pop_back();
    if (!s.empty() && s.back() == '.') s.pop_back();
    return s + suffix;
}

bool IsNearZero(double x) { return x > -1e-8 && x < 1e-8; }

void DefaultVolume(CString& out, float x) { out = CString(Fixed(0, x).c_str()); }

} // namespace

void SetChartVolumeFormatters(ChartVolumeFormatter signedVolume, ChartVolumeFormatter volume)
{
    g_pfnSignedVolume = signedVolume;
    g_pfnVolume = volume;
}

CString FormatChartPercent(double fPercent) { return CString((FixedDecimalText(2, fPercent) + "%").c_str()); }

CString FormatChartValue(int nCode, float fValue, int nPriceDigits)
{
    CString out;
    double v = fValue;
    switch (nCode) {
    case -1: {
        uint32_t bits;
        // The empty marker is a NaN, which compares unequal even to itself, so the bit pattern is
        // compared instead of the value.
        std::memcpy(&bits, &fValue, sizeof bits);
        if (bits == 0xFFFFFFFFu) return CString(u"---");
        if (IsNearZero(v)) v = 0;
        return CString(Fixed(nPriceDigits, v).c_str());
    }
    case -2: (g_pfnSignedVolume ? g_pfnSignedVolume : DefaultVolume)(out, fValue); return out;
    case -3: (g_pfnVolume ? g_pfnVolume : DefaultVolume)(out, fValue); return out;
    default: break;
    }
    if (IsNearZero(v)) v = 0;
    // The magnitude picks the unit, so negative values shorten alike: -1500 becomes "-1.5K". From
    // 1000 up the decimals in nCode are not used.
    const double mag = std::fabs(v);
    std::string s;
    if (mag >= 1000000.0)
        s = Shortened(v, 1000000.0, "M");
    else if (mag >= 1000.0)
        s = Shortened(v, 1000.0, "K");
    else
        s = Fixed(nCode, v);
    return CString(s.c_str());
}
