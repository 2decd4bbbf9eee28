// The widget host's painting: a 1920 x 1080 host with three layers and 200
// widgets, repainted in full, for one widget, and for a cross-hair.
//   build/bench/WidgetHostBench
#include "widgets/VirtualScreen.h"

#include <QApplication>
#include <QRegion>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

QApplication* App()
{
    static int argc = 1;
    static char name[] = "WidgetHostBench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // Never destroyed, like the fixture: it must outlive the host's windows.
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// A chart-like tile: background, frame, a polyline and a caption on layer 0,
// a band on layer 1.
class Tile : public CVirtualWnd
{
public:
    explicit Tile(int seed) : m_seed(seed) {}
    void OnCreate(CVirtualScreen* s, int w, int h) override
    {
        m_pScreen = s;
        m_nWidth = w;
        m_nHeight = h;
    }
    static inline int64_t s_draws = 0;
    void OnDraw(int layer, CDC* dc) override
    {
        ++s_draws;
        if (layer == 0) {
            dc->FillSolidRect(0, 0, m_nWidth, m_nHeight, RGB(20, 20, 20));
            CPen pen(PS_SOLID, 1, RGB(80 + m_seed % 100, 120, 200));
            CPen* old = dc->SelectObject(&pen);
            POINT pts[16];
            for (int i = 0; i < 16; ++i)
                pts[i] = POINT{i * m_nWidth / 15, m_nHeight / 2 + ((i * 7 + m_seed) % 23) - 11};
            dc->Polyline(pts, 16);
            dc->SelectObject(old);
            dc->SetBkMode(TRANSPARENT);
            dc->SetTextColor(RGB(204, 204, 204));
            dc->TextOut(2, 2, CString(u"XAUUSD"));
        } else if (layer == 1) {
            dc->FillSolidRect(0, m_nHeight - 3, m_nWidth, 3, RGB(255, 215, 0));
        }
    }

private:
    int m_seed;
};

struct Fixture
{
    // First: the host makes its fonts when it is constructed, and a font needs
    // the application object.
    QApplication* app = App();
    CVirtualScreen host;
    std::vector<std::unique_ptr<Tile>> tiles;
    QWidget* w = nullptr;
    Fixture()
    {
        host.CreateWnd(nullptr, CRect(0, 0, 1920, 1080), u"bench", true);
        host.AddLayer(0);
        host.AddLayer(1);
        host.AddLayer(2);
        // 20 x 10 tiles of 96 x 108.
        for (int i = 0; i < 200; ++i) {
            tiles.push_back(std::make_unique<Tile>(i));
            const int x = (i % 20) * 96, y = (i / 20) * 108;
            host.AddWnd(tiles.back().get(), nullptr, TRUE, CRect(x, y, x + 96, y + 108));
        }
        w = host.GetWidget();
        // The window must be exposed before it paints.
        PumpMessages(100);
        w->repaint();
    }
};

Fixture& TheFixture()
{
    static Fixture f;
    return f;
}

void BM_FullRepaint(benchmark::State& state)
{
    Fixture& f = TheFixture();
    Tile::s_draws = 0;
    for (auto _ : state) {
        f.host.InvalidateLayerRect(0, CRect(0, 0, 1920, 1080));
        f.w->repaint();
    }
    state.counters["draws"] =
        benchmark::Counter(static_cast<double>(Tile::s_draws), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

void BM_OneWidgetRepaint(benchmark::State& state)
{
    Fixture& f = TheFixture();
    Tile::s_draws = 0;
    int i = 0;
    for (auto _ : state) {
        Tile* t = f.tiles[static_cast<size_t>(i++ % 200)].get();
        f.host.InvalidateWnd(0, t);
        const CRect r = f.host.GetWndRect(t);
        f.w->repaint(QRect(r.left, r.top, r.Width(), r.Height()));
    }
    state.counters["draws"] =
        benchmark::Counter(static_cast<double>(Tile::s_draws), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OneWidgetRepaint)->Unit(benchmark::kMicrosecond);

// A cross-hair moving over the top layer: a one-pixel column and row.
void BM_CrossHairRepaint(benchmark::State& state)
{
    Fixture& f = TheFixture();
    Tile::s_draws = 0;
    int x = 0, y = 0;
    for (auto _ : state) {
        x = (x + 7) % 1920;
        y = (y + 5) % 1080;
        f.host.InvalidateLayerRect(2, CRect(x, 0, x + 1, 1080));
        f.host.InvalidateLayerRect(2, CRect(0, y, 1920, y + 1));
        QRegion region(x, 0, 1, 1080);
        region += QRect(0, y, 1920, 1);
        f.w->repaint(region);
    }
    state.counters["draws"] =
        benchmark::Counter(static_cast<double>(Tile::s_draws), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CrossHairRepaint)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

// The host's own share of the cross-hair: the layers and the window picture
// brought up to date, without the toolkit's flush to the screen.
void BM_CrossHairLayersOnly(benchmark::State& state)
{
    Fixture& f = TheFixture();
    Tile::s_draws = 0;
    // The window is not asked to repaint: only the host's work is timed.
    f.w->setUpdatesEnabled(false);
    int x = 0, y = 0;
    for (auto _ : state) {
        x = (x + 7) % 1920;
        y = (y + 5) % 1080;
        f.host.InvalidateLayerRect(2, CRect(x, 0, x + 1, 1080));
        f.host.InvalidateLayerRect(2, CRect(0, y, 1920, y + 1));
        f.host.PaintLayers();
    }
    f.w->setUpdatesEnabled(true);
    state.counters["draws"] =
        benchmark::Counter(static_cast<double>(Tile::s_draws), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CrossHairLayersOnly)->Unit(benchmark::kMicrosecond);

} // namespace

namespace {

void BM_FullLayersOnly(benchmark::State& state)
{
    Fixture& f = TheFixture();
    Tile::s_draws = 0;
    // The window is not asked to repaint: only the host's work is timed.
    f.w->setUpdatesEnabled(false);
    for (auto _ : state) {
        f.host.InvalidateLayerRect(0, CRect(0, 0, 1920, 1080));
        f.host.PaintLayers();
    }
    f.w->setUpdatesEnabled(true);
    state.counters["draws"] =
        benchmark::Counter(static_cast<double>(Tile::s_draws), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_FullLayersOnly)->Unit(benchmark::kMillisecond);

void BM_OneWidgetLayersOnly(benchmark::State& state)
{
    Fixture& f = TheFixture();
    Tile::s_draws = 0;
    // The window is not asked to repaint: only the host's work is timed.
    f.w->setUpdatesEnabled(false);
    int i = 0;
    for (auto _ : state) {
        f.host.InvalidateWnd(0, f.tiles[static_cast<size_t>(i++ % 200)].get());
        f.host.PaintLayers();
    }
    f.w->setUpdatesEnabled(true);
    state.counters["draws"] =
        benchmark::Counter(static_cast<double>(Tile::s_draws), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_OneWidgetLayersOnly)->Unit(benchmark::kMicrosecond);

} // namespace
