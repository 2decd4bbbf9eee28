// Pieces shared by the evaluator and the function files of the engine.
#pragma once

#include "formula/FormulaCompute.h"
#include "formula/FormulaIds.h"

#include <cmath>
#include <cstdint>
#include <limits>

// An operand fetched for one operation: a series whose values are either a
// buffer of the engine's pool (own) or borrowed read-only from a variable, a
// line, a data word or a constant.
struct CFormularComputeParent::Temp
{
    ARRAY_BE s;
    double* own = nullptr;
    bool isConst = false;
    double constValue = 0;
};

// The whole part of a value, truncated toward zero and kept within 32 bits.
inline int32_t Whole(double v)
{
    if (!(v == v)) return 0;
    if (v >= 2147483647.0) return 2147483647;
    if (v <= -2147483648.0) return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

// A bar index from a sum that may pass the 32-bit range (a window length
// can be as large as a formula writes it); beyond it the index is simply
// outside the bars.
inline int32_t ClampIndex(int64_t v)
{
    if (v > 2147483647) return 2147483647;
    if (v < -2147483647 - 1) return -2147483647 - 1;
    return static_cast<int32_t>(v);
}

// A value in single precision; values beyond its range become infinite
// (as the hardware does) instead of an undefined conversion.
inline float ToFloat(double v)
{
    constexpr double kMax = std::numeric_limits<float>::max();
    if (v > kMax) return std::numeric_limits<float>::infinity();
    if (v < -kMax) return -std::numeric_limits<float>::infinity();
    return static_cast<float>(v);
}

// A whole number in 64 bits, for date arithmetic on arbitrary values.
inline int64_t Whole64(double v)
{
    if (!(v == v)) return 0;
    if (v >= 9.0e18) return 9000000000000000000LL;
    if (v <= -9.0e18) return -9000000000000000000LL;
    return static_cast<int64_t>(v);
}

// Step results: 0 for a step that went well, else one of these or the
// failing function's step error.
constexpr int kStepEmpty = 999; // the result has no values: the run goes on
constexpr int kStepFailed = -100; // no memory or no free result slot: the run stops
constexpr int kSqrtOfNegative = 12; // "sqrt" of a series that starts negative
// The step error of a basic function: its number after 8000 ("ref" gives 39).
constexpr int StepError(int functionId) { return functionId - FormulaId::kKeywordFirst; }
