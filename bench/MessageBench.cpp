// Posting from worker threads and dispatching on the GUI thread: the road of
// every quote notification. The rate is per wall-clock second, and the CPU
// time is the whole process's (posting threads included).
#include "win/Window.h"

#include <QApplication>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <thread>

namespace {

QApplication& App()
{
    static int argc = 1;
    static char name[] = "bench";
    static char* argv[] = {name, nullptr};
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    static QApplication app(argc, argv);
    return app;
}

class Sink : public CWnd
{
public:
    int64_t received = 0;
    LRESULT WindowProc(UINT message, WPARAM, LPARAM) override
    {
        if (message == WM_USER + 1) ++received;
        return 0;
    }
};

// Messages posted by `threads` workers, then dispatched on the GUI thread.
void BM_PostAndDispatch(benchmark::State& state)
{
    App();
    Sink sink;
    sink.CreateMessageWindow();
    const int threads = static_cast<int>(state.range(0));
    constexpr int kPerThread = 1000;
    for (auto _ : state) {
        sink.received = 0;
        std::vector<std::thread> workers;
        HWND h = sink.m_hWnd;
        for (int t = 0; t < threads; ++t)
            workers.emplace_back([h] {
                for (int i = 0; i < kPerThread; ++i) ::PostMessage(h, WM_USER + 1, 1, i);
            });
        for (auto& w : workers) w.join();
        while (sink.received < static_cast<int64_t>(threads) * kPerThread) PumpMessages(0);
    }
    state.SetItemsProcessed(state.iterations() * threads * kPerThread);
    sink.DestroyWindow();
}
BENCHMARK(BM_PostAndDispatch)->Arg(1)->Arg(4)->MeasureProcessCPUTime()->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SendOnGuiThread(benchmark::State& state)
{
    App();
    Sink sink;
    sink.CreateMessageWindow();
    for (auto _ : state) benchmark::DoNotOptimize(sink.SendMessage(WM_USER + 1, 1, 2));
    state.SetItemsProcessed(state.iterations());
    sink.DestroyWindow();
}
BENCHMARK(BM_SendOnGuiThread)->UseRealTime();

} // namespace
