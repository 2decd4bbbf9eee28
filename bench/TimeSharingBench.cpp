// The time-sharing chart's painting in a 1920 x 1080 host: five trading days
// of minute points (about 7,200) with the volume pane and two indicator panes
// (MACD, KDJ). Three cases: a full repaint of every layer, a cross-hair move
// (the chart invalidates what follows the cursor, the host repaints that),
// and a quote that changes the last minute (the store merges it, the chart
// reloads its series and repaints what changed). Each case ends with the
// host's layers up to date and the window's paint delivered (the copy to the
// window is timed with the drawing).
//   build/bench/TimeSharingBench
#include "intraday/FenShiWnd.h"

#include "ChartBenchStore.h"
#include "support/MinuteSeries.h"
#include "PaintFlush.h"

#include "marketdata/Data.h"
#include "marketdata/MarketData.h"
#include "platform/KDataInterface.h"
#include "widgets/VirtualScreen.h"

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
constexpr int kDays = 5;
constexpr uint32_t kLastDay = 1796947200; // Friday 2026-12-11 00:00 UTC, long closed
constexpr int kPointsPerDay = 1440; // a 24-hour session

QApplication* App()
{
    static int argc = 1;
    static char name[] = "TimeSharingBench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* app = new QApplication(argc, argv); // never destroyed, like the fixture
    return app;
}

uint32_t DayOf(int k) { return kLastDay - uint32_t(k) * 86400u; } // k = 0 the newest

// One day's minutes, a smooth walk; its prior close is the day before's last.
void SaveDay(int k, float& price) { testsupport::SaveMinuteDay(kCode, DayOf(k), kPointsPerDay, price, k); }

tagKQuoteRecord Quote(float price) { return testsupport::LastMinuteQuote(price, DayOf(0)); }

struct Fixture
{
    QApplication* app = App();
    CVirtualScreen host;
    CFenShiWnd chart;
    float last = 0;
    Fixture()
    {
        SaveProductAndIndicators();
        CData::GetInstance()->m_kline.ReplaceFormula(
            Formula(u"VOL", u"VOLUME:VOL,VOLSTICK;MAVOL1:MA(VOLUME,M1);", false, {{u"M1", 5}}));
        float price = 1800;
        for (int k = kDays - 1; k >= 0; --k) SaveDay(k, price);
        last = price;
        CData::GetInstance()->m_marketData.SaveOneMarket(kCode, Quote(price), 0);
        host.CreateWnd(nullptr, CRect(0, 0, kWidth, kHeight), u"bench", true);
        for (int layer : {0, 1, 2}) host.AddLayer(layer);
        host.AddWnd(&chart, nullptr, TRUE, CRect(0, 0, kWidth, kHeight));
        chart.m_nDays = kDays;
        chart.SetActive(TRUE);
        chart.SetSymbol(kCode, FALSE);
        chart.SetVisiblePaneCount(4);
        chart.m_nSelectedSubPane = 1;
        chart.SetIndicator(u"VOL");
        chart.m_nSelectedSubPane = 2;
        chart.SetIndicator(u"MACD");
        chart.m_nSelectedSubPane = 3;
        chart.SetIndicator(u"KDJ");
        chart.UpdateData(int(kCode), FALSE);
        chart.m_bCrossHair = 1;
        chart.OnMouseEnter();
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
    if (f.chart.HasSeries() && f.chart.ShownDays() == kDays && f.chart.m_subIndicators[1]->HasLines()) return true;
    state.SkipWithError("the chart has no series or indicators");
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
        f.chart.InvalidateChart();
        f.host.PaintLayers();
        benchpaint::DeliverPaints();
    }
    state.counters["points"] = double(f.chart.m_points.size());
    CheckPainted(state, paints);
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

void BM_CrossHairMove(benchmark::State& state)
{
    Fixture& f = TheFixture();
    if (!Ready(state, f)) return;
    const int y = f.chart.GetPanePlotTop(0) + 120;
    // Each step a new place, also from one run of the case to the next (a
    // move to where the cursor already is repaints nothing).
    static int i = 0;
    benchpaint::PaintCounter paints(f.host.GetWidget());
    for (auto _ : state) {
        f.chart.OnMouseMove(CPoint(300 + (i % 50) * 17, y + (i % 5) * 13));
        ++i;
        f.host.PaintLayers();
        benchpaint::DeliverPaints();
    }
    CheckPainted(state, paints);
}
BENCHMARK(BM_CrossHairMove)->Unit(benchmark::kMicrosecond);

void BM_LastMinuteQuote(benchmark::State& state)
{
    Fixture& f = TheFixture();
    if (!Ready(state, f)) return;
    f.chart.m_bCrossHair = 0;
    f.chart.OnMouseLeave();
    f.host.PaintLayers();
    benchpaint::DeliverPaints();
    int i = 0;
    benchpaint::PaintCounter paints(f.host.GetWidget());
    for (auto _ : state) {
        tagKQuoteRecord q = Quote(f.last + 0.1f * float((i++ % 7) - 3));
        CData::GetInstance()->m_uptrend.MergeQuote(kCode, q);
        CData::GetInstance()->m_marketData.SaveOneMarket(kCode, q, 0);
        f.chart.UpdateData(int(kCode), FALSE);
        f.host.PaintLayers();
        benchpaint::DeliverPaints();
    }
    CheckPainted(state, paints);
}
BENCHMARK(BM_LastMinuteQuote)->Unit(benchmark::kMicrosecond);

} // namespace
