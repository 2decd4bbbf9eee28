/*
 * Checks the float rounding, comparison and range helpers for prices at a given number of
 * decimals. Rounding is held bit for bit to a reference that prints the value and reads it back,
 * first on chosen cases and then on a large random sample. The comparison and range cases build on
 * that rounding: prices count as equal when they round to the same value.
 */
#include "core/PriceHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>

namespace {

// The rounding as formatting and reading back does it: the reference the
// fast rounding must match bit for bit.
float RoundByText(int digits, float value)
{
    // Large enough for any float at the ten decimals used here: the largest has 39 digits before
    // the point, so sign, point and decimals bring it to 51 characters.
    char text[128];
    std::snprintf(text, sizeof text, "%.*f", digits, static_cast<double>(value));
    return static_cast<float>(std::strtod(text, nullptr));
}

// Comparing bits tells -0.0f from 0.0f, which == treats as equal. The copy through memcpy avoids
// reading a float through an integer pointer.
uint32_t Bits(float f)
{
    uint32_t b;
    std::memcpy(&b, &f, sizeof b);
    return b;
}

} // namespace

TEST(PriceHelpersTest, RoundingCases)
{
    // Halves are decided on the stored float, not on the decimal written here. 0.125f is exact and
    // goes to the even 0.12, while 1.35f lies slightly above its half and goes up to 1.4.
    struct Case
    {
        int digits;
        float value;
        float expected;
    } cases[] = {
        {2, 1.005f, 1.00f}, // the float lies just below 1.005
        {2, -1.005f, -1.00f},
        {2, 1.2349f, 1.23f},
        {2, 1.2351f, 1.24f},
        {0, 10.04f, 10.0f},
        {0, 0.5f, 0.0f}, // exact halves go to the even digit
        {0, 1.5f, 2.0f},
        {0, 2.5f, 2.0f},
        {0, -2.5f, -2.0f},
        {0, -3.5f, -4.0f},
        {1, 1.25f, 1.2f},
        {1, 1.35f, 1.4f}, // 1.35f is 1.35000002
        {2, 0.125f, 0.12f},
        {2, 0.375f, 0.38f},
        {2, -0.125f, -0.12f},
        {3, 1.0625f, 1.062f},
        {3, 1.2345f, 1.235f}, // 1.2345f is 1.23450005
        {4, 1.23455f, 1.2345f},
        {4, 1.23456f, 1.2346f},
        {5, 1.234565f, 1.23457f},
        {5, 98765.4321f, 98765.4297f}, // stays on its float
        {5, 0.000005f, 0.0f}, // 4.99999987e-06
        {5, 0.000006f, 0.00001f},
        {5, -0.000004f, -0.0f},
        {2, 16777216.0f, 16777216.0f},
        {-1, 2.5f, 2.0f}, // no negative decimals: taken as 0
    };
    for (const auto& c : cases) {
        const float r = RoundToDigits(c.digits, c.value);
        EXPECT_EQ(Bits(r), Bits(c.expected)) << c.digits << " " << c.value << " -> " << r;
    }
    // A negative value that rounds to zero keeps its sign, as printed text does.
    EXPECT_TRUE(std::signbit(RoundToDigits(2, -0.001f)));
    EXPECT_TRUE(std::isnan(RoundToDigits(2, NAN)));
    EXPECT_EQ(RoundToDigits(2, INFINITY), INFINITY);
}

TEST(PriceHelpersTest, RoundingMatchesTextFormattingBitForBit)
{
    // The fixed seed makes a failing value turn up again on the next run.
    std::mt19937 rng(20240307);
    std::uniform_real_distribution<float> price(-20000.0f, 20000.0f);
    std::uniform_int_distribution<uint32_t> anyBits(0, 0xFFFFFFFFu);
    std::uniform_int_distribution<int> ticks(-2000000, 2000000);
    for (int digits = 0; digits <= 10; ++digits) {
        for (int i = 0; i < 20000; ++i) {
            // Three kinds of input: an ordinary price, any bit pattern at all, including
            // infinities and tiny or huge numbers, and a value at a rounding half.
            float values[3];
            values[0] = price(rng);
            uint32_t b = anyBits(rng);
            std::memcpy(&values[1], &b, sizeof b);
            // Values on and next to the halves of the last kept decimal.
            const double half = (ticks(rng) + 0.5) / std::pow(10.0, std::min(digits, 6));
            // The remainder of i by 3 picks the side: 0 takes the next float up, 1 the float
            // nearest the half, 2 the next float down. With 2 digits and tick 123 the half is
            // 1.235.
            values[2] = std::nextafter(static_cast<float>(half), (i % 3 == 0) ? INFINITY : -INFINITY);
            if (i % 3 == 1) values[2] = static_cast<float>(half);
            for (float v : values) {
                // The bits of a NaN do not survive the trip through text, so there is nothing to
                // compare.
                if (std::isnan(v)) continue;
                // Stops at the first mismatch, since the loops make up to 660000 comparisons.
                ASSERT_EQ(Bits(RoundToDigits(digits, v)), Bits(RoundByText(digits, v)))
                    << "digits " << digits << " value " << v;
            }
        }
    }
}

TEST(PriceHelpersTest, ComparisonCases)
{
    // The result is the sign of a against b after both are rounded. At 2 digits 1.234 and 1.2349
    // both become 1.23 and give 0; -0.4 and 0.4 become zeros of opposite sign and still count as
    // equal. A NaN on either side also gives 0.
    struct Case
    {
        int digits;
        double a, b;
        int expected;
    } cases[] = {
        {2, 1.234, 1.2349, 0},    {2, 1.24, 1.23, 1},        {2, 1.23, 1.24, -1},        {0, 10.04, 10.0, 0},
        {0, 11, 10, 1},           {0, 10.5, 10.4, 0}, // 10.5 rounds to the even 10
        {0, 11.5, 11.4, 1}, // 11.5 rounds to 12
        {1, 1.25, 1.2, 0},        {1, 1.35, 1.3, 1},         {3, 1.2345, 1.234, 1}, // 1.235 against 1.234
        {3, 1.2355, 1.235, 0}, // 1.2355f is 1.23549998
        {4, 1.23456, 1.23455, 1}, // 1.2346 against 1.2345
        {4, 1.23454, 1.23451, 0}, {5, 1.234565, 1.23456, 1}, {5, 1.234561, 1.234559, 0}, {2, -1.005, -1.0, 0},
        {2, -1.236, -1.23, -1},   {2, -1.23, -1.236, 1},     {0, -0.4, 0.4, 0},          {2, NAN, 1.0, 0},
        {2, 1.0, NAN, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ComparePrice(c.digits, c.a, c.b), c.expected) << c.digits << " " << c.a << " " << c.b;
}

TEST(PriceHelpersTest, RangeIncludesBothBoundsWithinTheTolerance)
{
    // The upper bound comes before the lower one. The price is rounded before the test, so at 0
    // digits 105.4 becomes 105 and is inside 100 to 105, while 99.4 becomes 99 and falls outside.
    struct Case
    {
        int digits;
        double price, upper, lower;
        bool inside;
    } cases[] = {
        {2, 1.2300001, 1.23, 1.20, true},    {2, 1.24, 1.23, 1.20, false}, {2, 1.20, 1.23, 1.20, true},
        {2, 1.19, 1.23, 1.20, false},        {2, 1.195, 1.23, 1.20, true}, // rounds to 1.20
        {2, 1.234, 1.23, 1.20, true}, // rounds to 1.23
        {0, 105.4, 105, 100, true},          {0, 99.4, 105, 100, false},   {5, -0.00001, 0.0, -0.00001, true},
        {5, -0.00002, 0.0, -0.00001, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(IsPriceInRange(c.digits, c.price, c.upper, c.lower), c.inside) << c.digits << " " << c.price;
}
