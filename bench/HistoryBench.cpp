// The bar store's heavy paths: derived bars (week, month, custom multiples)
// built from a long base series, one quote merged into the last bar of the
// four quote-merge periods, and one indicator run over 10,000 bars through
// the formula list.
#include "marketdata/FormulaList.h"
#include "formula/FormulaRecord.h"
#include "marketdata/KLineData.h"
#include "platform/KDataInterface.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr DWORD kCode = 3223601;

std::vector<uint8_t> Batch(int period, uint32_t first, uint32_t step, int count)
{
    std::vector<uint8_t> block(sizeof(tagKKLineBatchHead) + size_t(count) * sizeof(tagKKLineBatchBar));
    tagKKLineBatchHead h{kCode, period, 0, uint32_t(count)};
    std::memcpy(block.data(), &h, sizeof h);
    auto* bars = reinterpret_cast<tagKKLineBatchBar*>(block.data() + sizeof h);
    double p = 1800;
    for (int i = 0; i < count; ++i) {
        p += std::sin(i * 0.37) * 2;
        const float f = float(p);
        bars[i] = tagKKLineBatchBar{first + uint32_t(i) * step, f, f + 1, f - 1, f + 0.5f, 10, 18000};
    }
    return block;
}

void Load(CKLineData& store, int period, uint32_t first, uint32_t step, int count)
{
    auto block = Batch(period, first, step, count);
    store.SaveKLine(kCode, period, reinterpret_cast<const tagKKLineBatchHead*>(block.data()));
}

// 100,000 one-minute bars into 5-minute multiples, 100,000 hour bars into
// 4-hour bars; week and month from day bars (45,000 days is as far as 32-bit
// bar times reach from 1970).
void BM_DerivedBars(benchmark::State& state)
{
    const int period = int(state.range(0));
    CKLineData store;
    const int base = GetBasePeriod(period);
    if (base == KP_DAY)
        Load(store, KP_DAY, 86400, 86400, 45000);
    else if (base == KP_HOUR)
        Load(store, KP_HOUR, 3600, 3600, 100000);
    else
        Load(store, KP_MIN1, 60, 60, 100000);
    const int n = period == KP_NMIN ? 5 : (period == KP_NHOUR ? 4 : 0);
    for (auto _ : state) {
        store.ResetDerivedRanges(kCode); // a full build, as after a received batch
        store.BuildDerivedBars(kCode, period, PeriodKey(period, n), n);
    }
    state.SetItemsProcessed(state.iterations() * (base == KP_DAY ? 45000 : 100000));
}
BENCHMARK(BM_DerivedBars)->Arg(KP_WEEK)->Arg(KP_MONTH)->Arg(KP_NMIN)->Arg(KP_NHOUR)->Unit(benchmark::kMillisecond);

void BM_MergeQuote(benchmark::State& state)
{
    CKLineData store;
    Load(store, KP_MIN1, 1700000000, 60, 5000);
    tagKQuoteRecord q{};
    q.nCodeId = kCode;
    q.nTime = 1700000000 + 5000 * 60;
    q.fPrice = 1800;
    q.fCurVolume = 1;
    q.cls[2] = 4;
    for (auto _ : state) {
        q.nTime += 1;
        q.fPrice += (q.nTime & 1) ? 0.1f : -0.1f;
        benchmark::DoNotOptimize(store.MergeQuote(kCode, &q));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_MergeQuote);

void BM_IndicatorMacd(benchmark::State& state)
{
    CKLineData store;
    auto macd = std::make_unique<CFormularContent>();
    macd->m_name = u"MACD";
    macd->m_source = u"DIF:EMA(CLOSE,12)-EMA(CLOSE,26);DEA:EMA(DIF,9);MACD:(DIF-DEA)*2,COLORSTICK;";
    store.ReplaceFormula(std::move(macd));
    auto block = Batch(KP_DAY, 86400, 86400, 10000);
    std::vector<tagKLineBar> bars(10000);
    const auto* in = reinterpret_cast<const tagKKLineBatchBar*>(block.data() + sizeof(tagKKLineBatchHead));
    for (size_t i = 0; i < bars.size(); ++i)
        bars[i] = tagKLineBar{in[i].nTime,   in[i].fOpen,   in[i].fHigh, in[i].fLow, in[i].fClose,
                              in[i].fVolume, in[i].fAmount, 10,          0};
    auto result = std::make_unique<tagPaneIndicator>();
    for (auto _ : state) {
        const bool ok = store.ComputeFormula(u"MACD", bars.data(), KP_DAY, 0, int(bars.size()), 0, *result);
        if (!ok || result->lineCount != 3) state.SkipWithError("MACD did not compute");
    }
    state.SetItemsProcessed(state.iterations() * int64_t(bars.size()));
}
BENCHMARK(BM_IndicatorMacd)->Unit(benchmark::kMillisecond);

} // namespace
