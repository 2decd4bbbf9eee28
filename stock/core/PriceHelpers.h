// Price rounding and comparison at a product's number of decimals, and the
// decimal digest text that the web services take as an identifier.
#pragma once

#include <cstddef>
#include <string>

// The MD5 digest of the buffer as 32 decimal digits: each digest byte in
// decimal at the next two-character step, one-digit values with a leading
// zero, three-digit values cut to their first two digits (5, 47, 200 give
// "054720"). This form is part of the services' wire format.
std::string Md5TextOfBuffer(const void* data, size_t length);

// The value rounded to `digits` decimals exactly as fixed-point formatting of
// the widened value followed by reading the text back would give it (ties of
// the exact binary value go to the even digit), narrowed to single precision.
// A negative number of decimals counts as 0.
float RoundToDigits(int digits, float value);

// The value in fixed notation with `digits` decimals (0 to 40; others are
// brought into that range). A value that rounds to zero is written without a
// sign: "-0.0" would tell a reader of a falling value there is one.
std::string FixedDecimalText(int digits, double value);

// 1 when a is above b, -1 when below, 0 when both, rounded to `digits`
// decimals in single precision, differ by no more than 10^-(digits + 1).
int ComparePrice(int digits, double a, double b);

// Whether price lies between lower and upper, both included within the
// tolerance of ComparePrice. The upper bound comes first.
bool IsPriceInRange(int digits, double price, double upper, double lower);
