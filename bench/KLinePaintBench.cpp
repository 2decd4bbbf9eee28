// The K-line chart's painting in a 1920 x 1080 host: a price pane with MA
// and two indicator panes (MACD, KDJ) over a 10,000-bar product with about
// 600 bars visible. Three cases: a full repaint of every layer, a cross-hair
// move (the chart invalidates what its cross-hair covers, the host repaints
// that), and a quote that moves only the newest bar (the chart re-reads its
// window, recomputes, and repaints the last-bar strip and the labels).
// Each case ends as the program's does: the host's paint handler brings its
// layers up to date and copies the changed area to the window. The cross-hair
// case turns the cross-hair on itself, whichever case ran before it. A fourth
// case repeats the full repaint with the trade-line layer showing 50
// positions (each with a stop loss and a take profit), 50 pending orders and
// the two average-price lines of the product. A fifth case tells what the
// trade-line layer adds to a full repaint: each round repaints the chart with
// the layer and without it, in turns, and the median of the differences is
// the figure (two cases run apart differ by more than the layer costs on a
// shared machine).
//   build/bench/KLinePaintBench
#include "kline/KLineWnd.h"

#include "drawtools/KLineDealLine.h"
#include "marketdata/MarketFormat.h"
#include "tradesession/TradeData.h"

#include "ChartBenchStore.h"
#include "PaintFlush.h"

#include "core/Config.h"
#include "formula/FormulaRecord.h"
#include "marketdata/Data.h"
#include "platform/KDataInterface.h"
#include "widgets/VirtualScreen.h"
#include "win/Window.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using namespace chartbench;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

QApplication* App()
{
    static int argc = 1;
    static char name[] = "KLinePaintBench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* app = new QApplication(argc, argv); // never destroyed, like the fixture
    return app;
}

void SaveQuote(float price)
{
    tagKQuoteRecord q{};
    q.fPreClose = q.fOpen = q.fHigh = q.fLow = price;
    q.fPrice = price;
    q.fBuy = price - 0.3f;
    q.fSell = price + 0.3f;
    q.nTime = kFirstDay + uint32_t(kBars - 1) * 86400u + 3600;
    q.cls[0] = 3;
    q.cls[1] = 2;
    q.cls[2] = 4;
    CData::GetInstance()->m_marketData.SaveOneMarket(kCode, q, 0);
}

void LoadStore()
{
    SaveProductAndIndicators();
    const std::vector<tagKKLineBatchBar> bars = Bars();
    SaveBars(bars);
    SaveQuote(bars.back().fClose);
}

struct Fixture
{
    QApplication* app = App();
    CVirtualScreen host;
    CKLineWnd chart;
    Fixture()
    {
        LoadStore();
        host.CreateWnd(nullptr, CRect(0, 0, kWidth, kHeight), u"bench", true);
        for (int layer : {0, 1, 2}) host.AddLayer(layer);
        host.AddWnd(&chart, nullptr, TRUE, CRect(0, 0, kWidth, kHeight));
        // Bars 3 pixels wide side by side: about 600 of them across the plot.
        chart.m_nBarWidth = 3;
        chart.m_nBarGap = 0;
        chart.SetActive(TRUE);
        chart.SetSymbol(kCode, FALSE);
        chart.SetVisiblePaneCount(3);
        chart.m_nCurrentSubPane = 1;
        chart.SetIndicator(u"MACD");
        chart.m_nCurrentSubPane = 2;
        chart.SetIndicator(u"KDJ");
        chart.SetIndicator(u"MA");
        chart.UpdateData(int(kCode), FALSE); // the first bars' full computation
        chart.m_bCrossHair = 1;
        chart.OnMouseEnter();
        // The window must be exposed before paints reach it.
        PumpMessages(100);
        host.GetWidget()->repaint();
    }
};

Fixture& TheFixture()
{
    static Fixture* f = new Fixture; // never destroyed: it outlives the runs and the application
    return *f;
}

bool Ready(benchmark::State& state, Fixture& f)
{
    if (f.chart.HasBars() && !f.chart.m_mainIndicators.empty() && f.chart.m_subIndicators[1]->HasLines()) return true;
    state.SkipWithError("the chart has no bars or indicators");
    return false;
}

// Skips the case when its loop never reached the window.
void CheckPainted(benchmark::State& state, const benchpaint::PaintCounter& paints)
{
    if (paints.count < int64_t(state.iterations())) state.SkipWithError("the window was not painted on every move");
}

void BM_FullRepaint(benchmark::State& state)
{
    Fixture& f = TheFixture();
    if (!Ready(state, f)) return;
    benchpaint::PaintCounter paints(f.host.GetWidget());
    for (auto _ : state) {
        f.chart.InvalidateChart();
        benchpaint::DeliverPaints();
    }
    state.counters["visible"] = f.chart.m_bars.nWindowCount;
    CheckPainted(state, paints);
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

void BM_CrossHairMove(benchmark::State& state)
{
    Fixture& f = TheFixture();
    if (!Ready(state, f)) return;
    f.chart.m_bCrossHair = 1;
    f.chart.OnMouseEnter();
    const int y = f.chart.GetPanePlotTop(0) + 120;
    f.chart.OnMouseMove(CPoint(290, y));
    benchpaint::DeliverPaints();
    if (!f.chart.m_bCrossHair) {
        state.SkipWithError("the cross-hair is off");
        return;
    }
    benchpaint::PaintCounter paints(f.host.GetWidget());
    int i = 0;
    for (auto _ : state) {
        f.chart.OnMouseMove(CPoint(300 + (i % 50) * 17, y + (i % 5) * 13));
        ++i;
        benchpaint::DeliverPaints();
    }
    CheckPainted(state, paints);
}
BENCHMARK(BM_CrossHairMove)->Unit(benchmark::kMicrosecond);

void BM_LastBarUpdate(benchmark::State& state)
{
    Fixture& f = TheFixture();
    if (!Ready(state, f)) return;
    f.chart.m_bCrossHair = 0;
    f.chart.OnMouseLeave();
    benchpaint::DeliverPaints();
    benchpaint::PaintCounter paints(f.host.GetWidget());
    const auto cached = CData::GetInstance()->m_kline.GetCachedBars(kCode, KP_DAY);
    const tagKLineBar last = cached.back();
    int i = 0;
    for (auto _ : state) {
        // The quote moves the newest bar's close within its range.
        const float close = last.low + (last.high - last.low) * float((i++ % 7) + 1) / 9.0f;
        SaveBars({tagKKLineBatchBar{last.time, last.open, last.high, last.low, close, 10, 18000}});
        SaveQuote(close);
        f.chart.UpdateData(int(kCode), FALSE);
        benchpaint::DeliverPaints();
    }
    CheckPainted(state, paints);
}
BENCHMARK(BM_LastBarUpdate)->Unit(benchmark::kMicrosecond);

// 50 positions and 50 pending orders of the chart's product at prices spread
// over the plot, the trade lines and the average lines shown.
void FillTradeStore(const CKLineWnd& chart)
{
    CTradeData* store = CTradeData::GetInstance();
    auto product = std::make_shared<tagTradeProduct>();
    product->strTradeName = "XAUUSD";
    product->strSourceName = CodeIntToString(kCode);
    product->strDisplayName = u"XAUUSD";
    product->pSymbol = std::make_shared<RAVN5_DATA_SYMBOL>();
    product->pSymbol->Digits = 2;
    store->MapProduct(product);
    const int top = chart.GetPanePlotTop(0) + 12, height = chart.GetPanePlotHeight(0) - 24;
    auto priceAt = [&](int i, int of) { return double(chart.YToPrice(double(top + height * i / of), 0)); };
    tagSymbolPositionTotals totals;
    totals.strSymbol = product->strTradeName;
    for (int i = 0; i < 50; ++i) {
        auto row = std::make_shared<RAVN5_CHICANG_INDENT>();
        row->strID.Format(u"%d", 1000 + i);
        row->strSymbol = product->strTradeName;
        row->dr = BYTE(i % 2 ? 2 : 1);
        row->lots = 0.1 * (i % 5 + 1);
        row->openprice = priceAt(i, 50);
        row->sl = priceAt((i + 7) % 50, 50);
        row->tp = priceAt((i + 19) % 50, 50);
        row->opentime = 1000 + i;
        row->pProduct = product;
        store->AddHoldingRow(row);
        product->holdingRows.push_back(row);
        (row->dr == 2 ? totals.sellLots : totals.buyLots) += row->lots;
        (row->dr == 2 ? totals.sellAmount : totals.buyAmount) += row->lots * row->openprice;
        RAVN5_DATA_ORDER o;
        o.id = DWORD(5000 + i);
        o.dr = BYTE(i % 2 ? 1 : 2);
        o.Symbol = u"XAUUSD";
        o.volume = 0.2;
        o.price = priceAt((i * 3 + 1) % 50, 50);
        o.time = 2000 + i;
        o.Type = 2;
        store->AddOrUpdateOrder(&o);
    }
    product->nHoldingCount = int(product->holdingRows.size());
    totals.dr = 1;
    store->AddProductInfo(totals);
}

void FillTradeStoreOnce(const CKLineWnd& chart)
{
    static bool filled = false;
    if (!filled) FillTradeStore(chart);
    filled = true;
}

void BM_FullRepaintWithTradeLines(benchmark::State& state)
{
    Fixture& f = TheFixture();
    if (!Ready(state, f)) return;
    f.chart.m_bCrossHair = 0;
    f.chart.OnMouseLeave();
    FillTradeStoreOnce(f.chart);
    CKLineDealLine layer(f.chart);
    layer.SetConsignLineFlag(1);
    layer.SetAverageLineFlag(1);
    layer.SetDealLine(1); // rebuilds for the chart's product
    f.chart.m_pDealLines = &layer;
    benchpaint::DeliverPaints();
    benchpaint::PaintCounter paints(f.host.GetWidget());
    for (auto _ : state) {
        f.chart.InvalidateChart();
        benchpaint::DeliverPaints();
    }
    f.chart.m_pDealLines = nullptr;
    state.counters["lines"] = double(layer.GetLines().size());
    if (layer.GetLines().size() < 200) state.SkipWithError("the trade lines were not built");
    CheckPainted(state, paints);
}
BENCHMARK(BM_FullRepaintWithTradeLines)->Unit(benchmark::kMillisecond);

// The time of each round is its repaint with the layer; the counter
// added_ms is the median of (with - without) over the rounds.
void BM_TradeLinesAddedToFullRepaint(benchmark::State& state)
{
    Fixture& f = TheFixture();
    if (!Ready(state, f)) return;
    f.chart.m_bCrossHair = 0;
    f.chart.OnMouseLeave();
    FillTradeStoreOnce(f.chart);
    CKLineDealLine layer(f.chart);
    layer.SetConsignLineFlag(1);
    layer.SetAverageLineFlag(1);
    layer.SetDealLine(1);
    benchpaint::DeliverPaints();
    benchpaint::PaintCounter paints(f.host.GetWidget());
    using Clock = std::chrono::steady_clock;
    auto repaint = [&](IKLineDealLines* lines) {
        f.chart.m_pDealLines = lines;
        const auto start = Clock::now();
        f.chart.InvalidateChart();
        benchpaint::DeliverPaints();
        return std::chrono::duration<double>(Clock::now() - start).count();
    };
    std::vector<double> added;
    int round = 0;
    for (auto _ : state) {
        // Which goes first alternates, so that neither gains from the other.
        double with = 0, without = 0;
        if (round++ % 2) {
            without = repaint(nullptr);
            with = repaint(&layer);
        } else {
            with = repaint(&layer);
            without = repaint(nullptr);
        }
        added.push_back(with - without);
        state.SetIterationTime(with);
    }
    f.chart.m_pDealLines = nullptr;
    state.counters["lines"] = double(layer.GetLines().size());
    if (!added.empty()) {
        std::nth_element(added.begin(), added.begin() + std::ptrdiff_t(added.size() / 2), added.end());
        state.counters["added_ms"] = added[added.size() / 2] * 1e3;
    }
    if (layer.GetLines().size() < 200) state.SkipWithError("the trade lines were not built");
    if (paints.count < 2 * int64_t(state.iterations())) state.SkipWithError("the window was not painted on every round");
}
BENCHMARK(BM_TradeLinesAddedToFullRepaint)->UseManualTime()->Unit(benchmark::kMillisecond);

} // namespace
