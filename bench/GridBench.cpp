// The grid's painting, as the quote board drives it: a 500 x 30 grid in a
// 1920 x 1080 window, repainted in full, and a flush that changes 50 cells
// and repaints only those.
//   build/bench/GridBench --benchmark_repetitions=12 --benchmark_enable_random_interleaving=true
// The flush is judged against the full repaint: run in random order in one
// process, both are measured at the same speed of a shared machine.
#include "grid/GridCtrl.h"

#include "PaintFlush.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

QApplication* App()
{
    static int argc = 1;
    static char name[] = "GridBench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Never destroyed, like the fixture: destroying it after Qt's own
    // statics at exit crashed the run.
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

template <typename... A>
CString Fmt(const char16_t* f, const A&... a)
{
    CString s;
    s.Format(f, a...);
    return s;
}

struct Fixture
{
    QApplication* app = App(); // before the grid, whose default cells measure fonts
    CWnd frame;
    CGridCtrl grid;
    QWidget* w = nullptr;
    Fixture()
    {
        frame.CreateWnd(nullptr, CRect(0, 0, 1920, 1080), u"bench", true);
        grid.Create(CRect(0, 0, 1920, 1080), &frame, 1000);
        grid.SetColumnCount(30);
        grid.SetRowCount(500);
        grid.SetFixedRowCount(1);
        grid.SetGridLines(GVL_HORZ | GVL_VERT);
        for (int c = 0; c < 30; ++c) {
            grid.SetColumnWidth(c, 64);
            grid.SetItemText(0, c, Fmt(u"Col %d", c).GetString());
        }
        for (int r = 1; r < 500; ++r) {
            grid.SetRowHeight(r, 22);
            for (int c = 0; c < 30; ++c) {
                grid.SetItemText(r, c, Fmt(u"%d.%02d", 1800 + r, c).GetString());
                grid.SetItemFormat(r, c, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
                if (c % 3 == 1) grid.SetItemFgColour(r, c, RGB(255, 60, 60));
            }
        }
        grid.ResetScrollBars();
        w = grid.GetWidget();
        PumpMessages(100);
        w->repaint();
    }
};

Fixture& TheFixture()
{
    // Never destroyed: it outlives the benchmark runs and the application.
    static Fixture* f = new Fixture;
    return *f;
}

void BM_FullRepaint(benchmark::State& state)
{
    Fixture& f = TheFixture();
    benchpaint::PaintCounter paints(f.w);
    for (auto _ : state) {
        f.grid.Invalidate();
        f.w->repaint();
    }
    state.counters["paints_per_iteration"] = double(paints.count) / double(state.iterations());
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

// A quote flush: 50 price cells change text and flash; only they repaint.
void BM_Flush50Cells(benchmark::State& state)
{
    Fixture& f = TheFixture();
    // The prices are formatted by the board before they reach the grid: made
    // once here, so that the figure is the grid's own work.
    static const std::vector<CString> prices = [] {
        std::vector<CString> out;
        for (int t = 0; t < 100; ++t)
            for (int i = 0; i < 50; ++i) out.push_back(Fmt(u"%d.%02d", 1900 + t, i));
        return out;
    }();
    int tick = 0;
    benchpaint::PaintCounter paints(f.w);
    for (auto _ : state) {
        for (int i = 0; i < 50; ++i) {
            const int row = 1 + (i * 7 + tick) % 45;
            const int col = (i * 11 + tick) % 30;
            f.grid.SetItemText(row, col, prices[static_cast<size_t>((tick % 100) * 50 + i)].GetString());
            f.grid.SetItemFlash(row, col);
            f.grid.InvalidateCellRect(row, col);
        }
        // The window system's paint of what was invalidated, as the event
        // loop delivers it: one paint of those cells' region. All posted
        // events, as the loop sends them: sending one type only never clears
        // the delivered ones from Qt's list, which then grows each round.
        QCoreApplication::sendPostedEvents();
        ++tick;
    }
    // One paint a round: a flush that painted nothing would look cheap.
    state.counters["paints_per_iteration"] = double(paints.count) / double(state.iterations());
    if (paints.count < state.iterations()) state.SkipWithError("a round's cells were not painted");
}
BENCHMARK(BM_Flush50Cells)->Unit(benchmark::kMillisecond);

} // namespace
