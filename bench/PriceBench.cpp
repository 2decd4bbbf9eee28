// Price rounding and comparison run on every quote: the rounding without text
// formatting against the formatting it reproduces.
#include "core/PriceHelpers.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// Times RoundToDigits beside the print-and-parse rounding it is compared with, then ComparePrice
// and IsPriceInRange. Every case walks the same list of pseudo-random prices, built before its
// loop from a fixed seed, so the cases see equal input and generating it is not timed.
std::vector<float> Prices()
{
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> d(0.5f, 2000.0f);
    // The size must stay a power of two: the loops wrap their index with & 4095, so 4096 returns
    // to 0.
    std::vector<float> v(4096);
    for (float& f : v) f = d(rng);
    return v;
}

// With 2 digits, 1.239 is printed as "1.24" and read back as the nearest float.
float RoundByText(int digits, float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", digits, static_cast<double>(value));
    return static_cast<float>(std::strtod(text, nullptr));
}

void BM_RoundToDigits(benchmark::State& state)
{
    const auto prices = Prices();
    const int digits = static_cast<int>(state.range(0));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RoundToDigits(digits, prices[i++ & 4095]));
    }
}
BENCHMARK(BM_RoundToDigits)->Arg(0)->Arg(2)->Arg(5);

void BM_RoundThroughText(benchmark::State& state)
{
    const auto prices = Prices();
    const int digits = static_cast<int>(state.range(0));
    size_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(RoundByText(digits, prices[i++ & 4095]));
    }
}
BENCHMARK(BM_RoundThroughText)->Arg(0)->Arg(2)->Arg(5);

void BM_ComparePrice(benchmark::State& state)
{
    const auto prices = Prices();
    size_t i = 0;
    for (auto _ : state) {
        // Compares neighbours; at index 4095 the second price wraps round to the first.
        benchmark::DoNotOptimize(ComparePrice(5, prices[i & 4095], prices[(i + 1) & 4095]));
        ++i;
    }
}
BENCHMARK(BM_ComparePrice);

void BM_IsPriceInRange(benchmark::State& state)
{
    const auto prices = Prices();
    size_t i = 0;
    for (auto _ : state) {
        // Prices run from 0.5 to 2000, so about half fall between 500 and 1500 and both outcomes
        // are exercised.
        benchmark::DoNotOptimize(IsPriceInRange(2, prices[i & 4095], 1500.0, 500.0));
        ++i;
    }
}
BENCHMARK(BM_IsPriceInRange);

} // namespace
