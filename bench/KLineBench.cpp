// The K-line chart on a 10,000-bar product with MA on the main pane and MACD
// and KDJ below it: a quote arriving (the store merges it, the chart re-reads
// its window, recomputes the indicators and the ranges and marks what to
// repaint) and a scroll by one bar.
#include "kline/KLineWnd.h"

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

constexpr DWORD kCode = 3223601;
constexpr int kBars = 10000;
constexpr uint32_t kFirstDay = 86400u * 3650u;

std::unique_ptr<CFormularContent> Formula(const char16_t* name, const char16_t* source, bool main,
                                          std::initializer_list<std::pair<const char16_t*, float>> params)
{
    auto r = std::make_unique<CFormularContent>();
    r->m_name = name;
    r->m_source = source;
    r->m_block.commonFlag = 1;
    r->m_block.mainChart = main ? 1 : 0;
    int i = 0;
    for (const auto& p : params) {
        r->m_paramNames[i] = p.first;
        r->m_block.paramDefault[i] = p.second;
        ++i;
    }
    r->m_block.paramCount = uint8_t(i);
    return r;
}

void LoadStore()
{
    static bool loaded = false;
    if (loaded) return;
    loaded = true;
    CData* data = CData::GetInstance();
    tagDictRecord d{};
    d.nCodeId = kCode;
    d.cls[0] = 3;
    d.cls[1] = 2;
    d.cls[2] = 4;
    d.nDigits = 2;
    std::memcpy(d.szSymbol, u"GOLD", 10);
    data->m_dict.SaveDictItem(kCode, d);
    CKLineData& k = data->m_kline;
    k.ReplaceFormula(Formula(u"MA", u"MA1:MA(CLOSE,M1);MA2:MA(CLOSE,M2);MA3:MA(CLOSE,M3);", true,
                             {{u"M1", 5}, {u"M2", 10}, {u"M3", 20}}));
    k.ReplaceFormula(Formula(u"MACD", u"DIF:EMA(CLOSE,SHORT)-EMA(CLOSE,LONG);DEA:EMA(DIF,MID);MACD:(DIF-DEA)*2,COLORSTICK;",
                             false, {{u"SHORT", 12}, {u"LONG", 26}, {u"MID", 9}}));
    k.ReplaceFormula(Formula(u"KDJ",
                             u"RSV:=(CLOSE-LLV(LOW,N))/(HHV(HIGH,N)-LLV(LOW,N))*100;K:SMA(RSV,M1,1);D:SMA(K,M2,1);J:3*K-2*D;",
                             false, {{u"N", 9}, {u"M1", 3}, {u"M2", 3}}));
    std::vector<uint8_t> block(sizeof(tagKKLineBatchHead) + size_t(kBars) * sizeof(tagKKLineBatchBar));
    tagKKLineBatchHead h{kCode, KP_DAY, 0, uint32_t(kBars)};
    std::memcpy(block.data(), &h, sizeof h);
    auto* bars = reinterpret_cast<tagKKLineBatchBar*>(block.data() + sizeof h);
    double p = 1800;
    for (int i = 0; i < kBars; ++i) {
        const double open = p;
        p += std::sin(i * 0.37) * 2 + std::cos(i * 0.071) * 3;
        bars[i] = tagKKLineBatchBar{kFirstDay + uint32_t(i) * 86400u, float(open), float(std::max(open, p) + 1),
                                    float(std::min(open, p) - 1), float(p), 10, 18000};
    }
    k.SaveKLine(kCode, KP_DAY, reinterpret_cast<const tagKKLineBatchHead*>(block.data()));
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
