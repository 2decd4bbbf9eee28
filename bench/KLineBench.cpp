// The K-line chart on a 10,000-bar product with MA on the main pane and MACD
// and KDJ below it: a quote arriving (the store merges it, the chart re-reads
// its window, recomputes the indicators and the ranges and marks what to
// repaint) and a scroll by one bar.
#include "kline/KLineWnd.h"

#include "ChartBenchStore.h"

#include "formula/FormulaRecord.h"
#include "marketdata/Data.h"
#include "platform/KDataInterface.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace chartbench;

void LoadStore()
{
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    SaveProductAndIndicators();
    SaveBars(Bars());
}

// A chart of 1200 x 700 pixels (about 150 visible bars) with its three indicators.
std::unique_ptr<CKLineWnd> MakeChart()
{
    LoadStore();
    auto chart = std::make_unique<CKLineWnd>();
    chart->OnCreate(nullptr, 1200, 700);
    chart->SetActive(TRUE);
    chart->SetSymbol(kCode, FALSE);
    chart->SetVisiblePaneCount(3);
    chart->m_nCurrentSubPane = 1;
    chart->SetIndicator(u"MACD");
    chart->m_nCurrentSubPane = 2;
    chart->SetIndicator(u"KDJ");
    chart->SetIndicator(u"MA");
    chart->UpdateData(int(kCode), FALSE); // the first bars' full computation
    return chart;
}

void BM_QuoteRefresh(benchmark::State& state)
{
    auto chart = MakeChart();
    if (!chart->HasBars() || chart->m_mainIndicators.empty()) {
        state.SkipWithError("no bars");
        return;
    }
    // Each quote moves the newest bar's close within its range.
    const auto cached = CData::GetInstance()->m_kline.GetCachedBars(kCode, KP_DAY);
    tagKLineBar last = cached.back();
    std::vector<uint8_t> block(sizeof(tagKKLineBatchHead) + sizeof(tagKKLineBatchBar));
    tagKKLineBatchHead h{kCode, KP_DAY, 0, 1};
    std::memcpy(block.data(), &h, sizeof h);
    int i = 0;
    for (auto _ : state) {
        const float close = last.low + (last.high - last.low) * float((i++ % 7) + 1) / 9.0f;
        const tagKKLineBatchBar bar{last.time, last.open, last.high, last.low, close, 10, 18000};
        std::memcpy(block.data() + sizeof h, &bar, sizeof bar);
        CData::GetInstance()->m_kline.SaveKLine(kCode, KP_DAY, reinterpret_cast<const tagKKLineBatchHead*>(block.data()));
        chart->UpdateData(int(kCode), FALSE);
        benchmark::DoNotOptimize(chart->m_subIndicators[0]->result.lineCount);
    }
    state.counters["visible"] = chart->m_bars.nWindowCount;
}
BENCHMARK(BM_QuoteRefresh)->Unit(benchmark::kMicrosecond);

void BM_ScrollOneBar(benchmark::State& state)
{
    auto chart = MakeChart();
    if (!chart->HasBars()) {
        state.SkipWithError("no bars");
        return;
    }
    chart->SetRightBlankBars(0);
    // Back and forth between two windows one bar apart, well inside the data.
    const auto cached = CData::GetInstance()->m_kline.GetCachedBars(kCode, KP_DAY);
    const uint32_t a = cached[size_t(kBars / 2)].time, b = cached[size_t(kBars / 2 + 1)].time;
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        benchmark::DoNotOptimize(chart->SetRequestAnchor(flip ? a : b, 0, 0));
    }
    state.counters["visible"] = chart->m_bars.nWindowCount;
}
BENCHMARK(BM_ScrollOneBar)->Unit(benchmark::kMicrosecond);

} // namespace

// The chart measures text, which needs a GUI application (offscreen here).
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
