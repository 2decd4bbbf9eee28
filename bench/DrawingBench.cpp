// Drawn objects on a K-line chart in a 1920 x 1080 host: 200 objects of the
// painted kinds spread over the price pane's visible bars. Three cases:
// painting them (the pane's drawing layer as a paint draws it), the hit test
// at the mouse over them, and one step of dragging an object (the manager's
// move and the paint it causes), which counts how often the objects' layer
// was painted again (0: a drag repaints only its feedback over the pane).
//   build/bench/DrawingBench
#include "drawtools/KlineDrawLineMgr.h"
#include "kline/KLineView.h"
#include "kline/KLineWnd.h"

#include "ChartBenchStore.h"
#include "PaintFlush.h"

#include "core/Config.h"
#include "marketdata/Data.h"
#include "widgets/VirtualScreen.h"

#include <QApplication>
#include <QWidget>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

namespace {

using namespace chartbench;
constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kObjects = 200;

QApplication* App()
{
    static int argc = 1;
    static char name[] = "DrawingBench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* app = new QApplication(argc, argv); // never destroyed, like the fixture
    return app;
}

// The pane's manager, counting the paints of its objects (layer 1) and of
// its feedback (straight on the window).
class CCountingMgr : public CKlineDrawLineMgr
{
public:
    using CKlineDrawLineMgr::CKlineDrawLineMgr;
    void OnDraw(int nLayer, CDC* pDC) override
    {
        if (nLayer == 1) ++objectPaints;
        if (nLayer == -1) ++feedbackPaints;
        CKlineDrawLineMgr::OnDraw(nLayer, pDC);
    }
    int64_t objectPaints = 0;
    int64_t feedbackPaints = 0;
};

struct Fixture
{
    QApplication* app = App();
    CVirtualScreen host;
    CKLineWnd chart;
    std::unique_ptr<CCountingMgr> mgr;
    Fixture()
    {
        SaveProductAndIndicators();
        SaveBars(Bars());
        host.CreateWnd(nullptr, CRect(0, 0, kWidth, kHeight), u"bench", true);
        for (int layer : {0, 1, 2}) host.AddLayer(layer);
        host.AddWnd(&chart, nullptr, TRUE, CRect(0, 0, kWidth, kHeight));
        chart.m_nBarWidth = 3;
        chart.m_nBarGap = 0;
        mgr = std::make_unique<CCountingMgr>(chart, 0);
        chart.m_pDrawMgr[0] = mgr.get();
        chart.SetActive(TRUE);
        chart.SetSymbol(kCode, TRUE);
        PumpMessages(100);
        if (!chart.HasBars()) return;
        // Segments, lines, rectangles, arrows and sine lines across the pane.
        const int types[] = {0, 24, 1, 2, 3, 25, 4, 21, 19, 20, 26, 27, 29, 30, 31, 32};
        const tagKLineBar* first = chart.VisibleBar(0);
        const int count = chart.m_bars.nWindowCount;
        for (int i = 0; i < kObjects; ++i) {
            tagDrawLine d;
            d.nType = types[i % int(std::size(types))];
            const int a = (i * 7) % std::max(1, count - 20);
            d.begin = {first->time, double(a), chart.VisibleBar(a)->low};
            d.end = {first->time, double(a + 15), chart.VisibleBar(a + 15)->high};
            d.crStored = RGB(40 + i % 200, 120, 255 - i % 200);
            mgr->Manager().AppendObject(d);
        }
        mgr->RecalcPositions();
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
    if (f.chart.HasBars() && f.mgr->Manager().Painter().m_shapes.size() == size_t(kObjects)) return true;
    state.SkipWithError("the chart has no bars or not every object is visible");
    return false;
}

void BM_PaintObjects(benchmark::State& state)
{
    Fixture& f = TheFixture();
    if (!Ready(state, f)) return;
    for (auto _ : state) {
        CDC* dc = f.host.GetWndDC(1, &f.chart);
        f.mgr->OnDraw(1, dc);
        f.host.ReleaseWndDC(1, dc);
    }
    state.counters["objects"] = double(f.mgr->Manager().Painter().m_shapes.size());
}
BENCHMARK(BM_PaintObjects)->Unit(benchmark::kMicrosecond);

// One kind at a time: 200 shapes of the type on the pane's painter.
void BM_PaintOneKind(benchmark::State& state)
{
    Fixture& f = TheFixture();
    if (!Ready(state, f)) return;
    CDrawLinePainter painter;
    painter.m_pChart = nullptr;
    painter.m_rcPlot = CKlineDrawChart(f.chart).GetPlotRect(0);
    for (const tagDrawShape& s : f.mgr->Manager().Painter().m_shapes) {
        tagDrawShape copy = s;
        copy.nType = int(state.range(0));
        painter.m_shapes.push_back(copy);
    }
    for (auto _ : state) {
        CDC* dc = f.host.GetWndDC(1, &f.chart);
        painter.DrawAllShapes(dc);
        f.host.ReleaseWndDC(1, dc);
    }
}
BENCHMARK(BM_PaintOneKind)->Arg(0)->Arg(1)->Arg(4)->Arg(21)->Arg(24)->Arg(19)->Arg(26)->Arg(27)->Unit(benchmark::kMicrosecond);

void BM_HitTestAtTheMouse(benchmark::State& state)
{
    Fixture& f = TheFixture();
    if (!Ready(state, f)) return;
    CDrawLinePainter& p = f.mgr->Manager().Painter();
    p.m_rcPlot = CKlineDrawChart(f.chart).GetPlotRect(0);
    int i = 0, hits = 0;
    for (auto _ : state) {
        // Near the top of the pane, above the objects.
        hits += p.HitTest(100 + (i++ % 1500), f.chart.GetPanePlotTop(0) + 2);
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_HitTestAtTheMouse)->Unit(benchmark::kMicrosecond);

void BM_DragStep(benchmark::State& state)
{
    Fixture& f = TheFixture();
    if (!Ready(state, f)) return;
    CDrawLineMgr& m = f.mgr->Manager();
    const tagDrawLine& d = m.GetList()[0]; // a segment
    const int x = (d.x1 + d.x2) / 2, y = (d.y1 + d.y2) / 2;
    // The chart takes a move only when the mouse really moved.
    f.chart.OnMouseMove(CPoint(x + 1, y + 40));
    f.chart.OnMouseMove(CPoint(x, y));
    if (!m.IsHovering()) {
        state.SkipWithError("the object is not under the mouse");
        return;
    }
    f.chart.OnLButtonDown(CPoint(x, y));
    f.chart.OnLButtonUp(CPoint(x, y));
    benchpaint::DeliverPaints();
    const int64_t objects = f.mgr->objectPaints, feedback = f.mgr->feedbackPaints;
    int i = 0;
    for (auto _ : state) {
        f.chart.OnMouseMove(CPoint(x + (i % 40) * 3, y + (i % 7)));
        ++i;
        benchpaint::DeliverPaints();
    }
    state.counters["object_layer_paints"] = double(f.mgr->objectPaints - objects);
    state.counters["feedback_paints"] = double(f.mgr->feedbackPaints - feedback);
    f.chart.OnLButtonDown(CPoint(x, y)); // drop where it was picked up
    f.chart.OnLButtonUp(CPoint(x, y));
}
BENCHMARK(BM_DragStep)->Unit(benchmark::kMicrosecond);

} // namespace
