// The tick chart in a 1920 x 1080 host: 20,000 ticks in the store, 1,000 of
// them shown (the tick step that fits 1,000 at 1920 px), with two indicator
// panes (MACD, KDJ). The cases: a full repaint of every layer; a new tick
// appended while the chart follows the newest (the store takes it, the chart
// reloads its window; alone and with the repaint it causes); scrolling one
// page back and forward (a load each, then the repaint); and, for scale, a
// full repaint that only fills the ground and copies it to the window. Each
// case ends with the host's layers up to date and the window's paint delivered.
//   build/bench/TickChartBench
#include "intraday/TickWnd.h"

#include "ChartBenchStore.h"
#include "PaintFlush.h"

#include "marketdata/Data.h"
#include "platform/KDataInterface.h"
#include "widgets/VirtualScreen.h"
#include "win/Window.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using namespace chartbench;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kTicks = 20000;
constexpr uint32_t kStart = 1797926400; // 2026-12-22 08:00 UTC

QApplication* App()
{
    static int argc = 1;
    static char name[] = "TickChartBench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* app = new QApplication(argc, argv); // never destroyed, like the fixture
    return app;
}

float PriceOf(int i) { return 1800.0f + float(std::sin(i * 0.013) * 6 + std::cos(i * 0.0031) * 9); }

void SaveTicks()
{
    std::vector<uint8_t> block(sizeof(tagKTickBatchHead) + kTicks * sizeof(tagKTickBatchTick));
    auto* head = reinterpret_cast<tagKTickBatchHead*>(block.data());
    head->nCodeId = kCode;
    head->nCount = kTicks;
    head->nValue = kTicks;
    auto* t = reinterpret_cast<tagKTickBatchTick*>(head + 1);
    for (int i = 1; i <= kTicks; ++i, ++t)
        *t = tagKTickBatchTick{kStart + uint32_t(i) * 2u, PriceOf(i), float(1 + i % 5), 0, uint32_t(i)};
    CData::GetInstance()->m_detail.SaveTicks(kCode, head);
}

struct Fixture
{
    QApplication* app = App();
    CVirtualScreen host;
    CTickWnd chart;
    uint32_t next = kTicks + 1;
    Fixture()
    {
        SaveProductAndIndicators();
        SaveTicks();
        host.CreateWnd(nullptr, CRect(0, 0, kWidth, kHeight), u"bench", true);
        for (int layer : {0, 1, 2}) host.AddLayer(layer);
        host.AddWnd(&chart, nullptr, TRUE, CRect(0, 0, kWidth, kHeight));
        // 1,000 ticks fill the plot after the right blank.
        chart.m_nBlank = 0;
        chart.m_dTickStep = double(kWidth - kAxisColumn) / 1000.05;
        chart.SetActive(TRUE);
        chart.SetSymbol(kCode, FALSE);
        chart.SetVisiblePaneCount(3);
        chart.m_nSelectedSubPane = 1;
        chart.SetIndicator(u"MACD");
        chart.m_nSelectedSubPane = 2;
        chart.SetIndicator(u"KDJ");
        chart.UpdateData(int(kCode), FALSE);
        host.GetWidget()->show();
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
    if (f.chart.HasTicks() && f.chart.m_nShown == 1000 && f.chart.m_subIndicators[0]->HasLines() &&
        f.chart.m_subIndicators[1]->HasLines())
        return true;
    state.SkipWithError("the chart has not 1,000 ticks and two indicators");
    return false;
}

// Skips the case when its loop never reached the window.
void CheckPainted(benchmark::State& state, const benchpaint::PaintCounter& paints)
{
    if (paints.count < int64_t(state.iterations())) state.SkipWithError("the window was not painted on every step");
}

void BM_FullRepaint(benchmark::State& state)
{
    Fixture& f = TheFixture();
    if (!Ready(state, f)) return;
    benchpaint::PaintCounter paints(f.host.GetWidget());
    for (auto _ : state) {
        f.host.InvalidateLayerRect(0, CRect(0, 0, kWidth, kHeight));
        f.host.InvalidateLayerRect(2, CRect(0, 0, kWidth, kHeight));
        f.host.PaintLayers();
        benchpaint::DeliverPaints();
    }
    state.counters["ticks"] = double(f.chart.m_nShown);
    CheckPainted(state, paints);
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

// The chart's own work for a new tick: the store takes it, the chart reloads
// its window, recomputes the indicators and ranges and invalidates.
void NewTick(Fixture& f)
{
    tagKQuoteRecord q{};
    q.nCodeId = kCode;
    q.fCurVolume = 2;
    q.nTime = kStart + f.next * 2u;
    q.fPrice = PriceOf(int(f.next++));
    CData::GetInstance()->m_detail.AddQuoteTick(kCode, &q);
    f.chart.UpdateData(int(kCode), FALSE);
}

bool Followed(benchmark::State& state, Fixture& f)
{
    if (f.chart.IsFollowing() && uint32_t(f.chart.SequenceOf(f.chart.LastShown())) == f.next - 1) return true;
    state.SkipWithError("the last point did not follow the new tick");
    return false;
}

void BM_NewTickWhileFollowing(benchmark::State& state)
{
    Fixture& f = TheFixture();
    if (!Ready(state, f)) return;
    for (auto _ : state) NewTick(f);
    // What the invalidation asks for is painted outside the timing.
    f.host.PaintLayers();
    benchpaint::DeliverPaints();
    Followed(state, f);
}
BENCHMARK(BM_NewTickWhileFollowing)->Unit(benchmark::kMillisecond);

// The same with the repaint it causes: every step of the line moves left.
void BM_NewTickWhileFollowingPainted(benchmark::State& state)
{
    Fixture& f = TheFixture();
    if (!Ready(state, f)) return;
    benchpaint::PaintCounter paints(f.host.GetWidget());
    for (auto _ : state) {
        NewTick(f);
        f.host.PaintLayers();
        benchpaint::DeliverPaints();
    }
    if (Followed(state, f)) CheckPainted(state, paints);
}
BENCHMARK(BM_NewTickWhileFollowingPainted)->Unit(benchmark::kMillisecond);

void BM_ScrollOnePage(benchmark::State& state)
{
    Fixture& f = TheFixture();
    if (!Ready(state, f)) return;
    f.chart.PageBack(); // away from the newest, so that both directions page
    bool back = true;
    benchpaint::PaintCounter paints(f.host.GetWidget());
    for (auto _ : state) {
        if (back)
            f.chart.PageBack();
        else
            f.chart.PageForward();
        back = !back;
        f.host.PaintLayers();
        benchpaint::DeliverPaints();
    }
    if (!f.chart.HasTicks() || f.chart.m_nShown != 1000)
        state.SkipWithError("a page lost its ticks");
    else
        CheckPainted(state, paints);
}
BENCHMARK(BM_ScrollOnePage)->Unit(benchmark::kMillisecond);

// The floor under every full repaint of the chart: a widget of the chart's
// size on the same host layers that only fills its ground straight into the
// layer, as the chart does, and the copy of the picture to the window. What
// a full repaint costs in memory traffic alone, whatever it draws.
class CGroundOnlyWnd : public CVirtualWnd
{
public:
    void OnDraw(int nLayer, CDC*) override
    {
        if (nLayer != 0 || !m_pHost) return;
        const tagLayerBits bits = m_pHost->GetLayerBits(0);
        if (!bits.pBits) return;
        tagColumnCanvas{static_cast<uint32_t*>(bits.pBits), bits.nWidth, 0, 0, RECT{0, 0, kWidth, kHeight}}.Fill(
            RGB(0x10, 0x10, 0x18));
    }
    BOOL GetTopLayerInk(int, std::vector<CRect>&) override { return TRUE; } // nothing above the ground
    CVirtualScreen* m_pHost = nullptr;
};

void BM_GroundFillAndCopyOnly(benchmark::State& state)
{
    App();
    static CVirtualScreen* host = [] {
        auto* h = new CVirtualScreen; // never destroyed, like the chart's fixture
        h->CreateWnd(nullptr, CRect(0, 0, kWidth, kHeight), u"ground", true);
        for (int layer : {0, 1, 2}) h->AddLayer(layer);
        static CGroundOnlyWnd ground;
        ground.m_pHost = h;
        h->AddWnd(&ground, nullptr, TRUE, CRect(0, 0, kWidth, kHeight));
        h->GetWidget()->show();
        PumpMessages(100);
        h->GetWidget()->repaint();
        return h;
    }();
    benchpaint::PaintCounter paints(host->GetWidget());
    for (auto _ : state) {
        host->InvalidateLayerRect(0, CRect(0, 0, kWidth, kHeight));
        host->PaintLayers();
        benchpaint::DeliverPaints();
    }
    CheckPainted(state, paints);
}
BENCHMARK(BM_GroundFillAndCopyOnly)->Unit(benchmark::kMillisecond);

} // namespace
