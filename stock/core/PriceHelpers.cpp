#include "core/PriceHelpers.h"

#include "core/Md5.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace {

constexpr int kFastDigits = 8;
constexpr uint64_t kPow5[kFastDigits + 1] = {1, 5, 25, 125, 625, 3125, 15625, 78125, 390625};
constexpr double kPow10[kFastDigits + 1] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
constexpr double kTolerance[] = {1e-1, 1e-2, 1e-3, 1e-4, 1e-5, 1e-6, 1e-7, 1e-8, 1e-9, 1e-10};

// The rounding through text, for the decimals beyond the fast path.
float RoundThroughText(int digits, float value)
{
    char text[400];
    std::snprintf(text, sizeof text, "%.*f", digits, static_cast<double>(value));
    return static_cast<float>(std::strtod(text, nullptr));
}

} // namespace

std::string Md5TextOfBuffer(const void* data, size_t length)
{
    uint8_t digest[16];
    Md5Digest(data, length, digest);
    std::string text(32, '0');
    for (int i = 0; i < 16; ++i) {
        const int v = digest[i];
        char* p = &text[static_cast<size_t>(2 * i)];
        if (v >= 100) {
            p[0] = static_cast<char>('0' + v / 100);
            p[1] = static_cast<char>('0' + v / 10 % 10);
        } else {
            p[0] = static_cast<char>('0' + v / 10);
            p[1] = static_cast<char>('0' + v % 10);
        }
    }
    return text;
}

std::string FixedDecimalText(int digits, double value)
{
    digits = digits < 0 ? 0 : (digits > 40 ? 40 : digits);
    char text[400];
    const int n = std::snprintf(text, sizeof text, "%.*f", digits, value);
    std::string s(text, n > 0 ? std::min(size_t(n), sizeof text - 1) : 0);
    if (!s.empty() && s[0] == '-' && s.find_first_not_of("0.", 1) == std::string::npos) s.erase(0, 1);
    return s;
}

// Formatting the widened float with "%.*f" prints the exact binary value
// rounded to nearest, ties to even; reading it back gives the double nearest
// to that decimal. A float is M * 2^e with M below 2^24, so the value times
// 10^d is M * 5^d * 2^(e + d): an integer that fits in 64 bits for d <= 8.
// Rounding it by a shift with the same tie rule gives the printed digits k,
// and k / 10^d (both exact doubles) is the nearest double to k * 10^-d, which
// is what reading the text back gives.
float RoundToDigits(int digits, float value)
{
    if (digits < 0) digits = 0;
    if (digits > kFastDigits) return RoundThroughText(digits, value);
    if (!std::isfinite(value)) return value;

    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    const bool negative = (bits >> 31) != 0;
    const int biased = static_cast<int>((bits >> 23) & 0xFF);
    uint64_t mantissa = bits & 0x7FFFFF;
    int exponent;
    if (biased == 0) {
        exponent = -149;
    } else {
        mantissa |= 0x800000;
        exponent = biased - 150;
    }
    // No more decimals than asked for: the value prints and reads back exactly.
    const int shift = -(exponent + digits);
    if (shift <= 0) return value;

    const uint64_t scaled = mantissa * kPow5[digits];
    uint64_t k = 0;
    if (shift < 64) {
        k = scaled >> shift;
        const uint64_t rest = scaled - (k << shift);
        const uint64_t half = uint64_t(1) << (shift - 1);
        if (rest > half || (rest == half && (k & 1))) ++k;
    }
    // shift >= 64: the value is below 2^-64 * 2^43 of a unit, far below a half.
    const double r = static_cast<double>(k) / kPow10[digits];
    return static_cast<float>(negative ? -r : r);
}

int ComparePrice(int digits, double a, double b)
{
    if (digits < 0) digits = 0;
    const float ra = RoundToDigits(digits, static_cast<float>(a));
    const float rb = RoundToDigits(digits, static_cast<float>(b));
    const double diff = static_cast<double>(ra - rb);
    const double tolerance =
        digits < static_cast<int>(std::size(kTolerance)) ? kTolerance[digits] : std::pow(10.0, -(digits + 1));
    if (diff > tolerance) return 1;
    if (diff < -tolerance) return -1;
    return 0; // also for a difference that is not a number
}

bool IsPriceInRange(int digits, double price, double upper, double lower)
{
    if (ComparePrice(digits, upper, price) == -1) return false;
    if (ComparePrice(digits, price, lower) == -1) return false;
    return true;
}
