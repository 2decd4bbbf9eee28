// The trading tiles of the quote board's cell mode: 60 tiles visible in a
// 1920 x 1080 host, 50 of them receiving a quote and repainting what changed;
// a scroll by one row with the repaint of the view.
//   build/bench/TileBench
#include "PaintFlush.h"

#include "core/LangPublic.h"
#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "quoteboard/BoardTile.h"
#include "tradepanels/TradeCell.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeLinks.h"

#include <QApplication>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

// Both environment variables are settled before the QApplication is constructed, and a value the
// caller already exported is kept. QApplication holds on to argc and argv by reference, so they
// are static and live as long as it does.
QApplication* App()
{
    static int argc = 1;
    static char name[] = "TileBench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("RAVN5_HOME")) {
        // A program folder of its own with the language tables, so that the
        // tiles draw their real labels.
        static std::string home = (std::filesystem::temp_directory_path() / "ravn5-tilebench-XXXXXX").string();
        // mkdtemp overwrites the XXXXXX at the end of home in place, so the string has to be
        // writable, and the copy and setenv below see the finished name. With the error_code
        // overload a failed copy reports into ec instead of throwing, and the benchmark carries
        // on.
        if (mkdtemp(home.data())) {
            std::error_code ec;
            std::filesystem::copy(std::filesystem::path(RAVN5_SOURCE_DIR) / "runtime", home,
                                  std::filesystem::copy_options::recursive, ec);
            setenv("RAVN5_HOME", home.c_str(), 1);
        }
    }
    // Never destroyed: it must outlive the host's windows.
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

constexpr int kProducts = 200;
constexpr int kQuoted = 50;

// Products and quotes both derive their code here, which is what ties a quote to its product: i =
// 0 gives "T100", i = 199 gives "T299".
DWORD CodeOf(int i) { return CodeStringToInt(("T" + std::to_string(100 + i)).c_str()); }

void AddTradeProduct(int i)
{
    auto sym = std::make_shared<RAVN5_DATA_SYMBOL>();
    sym->Name = CString(std::string("SYM") + std::to_string(i));
    sym->Source = CString(CodeIntToString(CodeOf(i)));
    sym->Enable = 1;
    sym->Digits = 5;
    sym->PipsRatio = 10;
    sym->MinVolume = 0.01;
    sym->VolumeStep = 0.01;
    sym->MaxVolume = 50;
    sym->PresetVolumes = {0.01, 0.1, 1};
    sym->uTradeState = 1;
    auto product = std::make_shared<tagTradeProduct>();
    product->strTradeName = sym->Name.ToUtf8();
    product->strSourceName = CodeIntToString(CodeOf(i));
    product->pSymbol = sym;
    CTradeData::GetInstance()->MapProduct(product);
}

// The price moves in steps of 0.0001 by (step * 7 + i) % 13. For i = 0, steps 0, 1, 2 give 0, 7,
// 1, so consecutive steps always differ and the pattern repeats after 13. The largest move is
// 0.0012, and with the 0.0002 added for field 10 it stays inside the 0.002 band of fields 3 and 4.
tagQuote QuoteOf(int i, int step)
{
    tagQuote q;
    InitMarketRecord(q);
    q.nCodeId = CodeOf(i);
    q.strSymbol = CString(std::string("SYM") + std::to_string(i));
    q.strName = q.strSymbol;
    const float base = 1.1f + 0.01f * float(i);
    const float move = 0.0001f * float((step * 7 + i) % 13);
    q.SetF(1, base);
    q.SetF(3, base + 0.002f);
    q.SetF(4, base - 0.002f);
    q.SetF(5, base + move);
    q.SetF(10, base + move + 0.0002f); // the buying price
    q.SetF(11, base + move);
    q.SetU(12, 0);
    q.SetU(14, 1700000000u + uint32_t(step));
    return q;
}

struct Fixture
{
    // Declared first so that the application object exists before the window members are
    // constructed.
    QApplication* app = App();
    CWnd frame;
    CTradeVirtualWnd host;
    std::vector<std::unique_ptr<CTradeCell>> tiles;
    QWidget* w = nullptr;
    int step = 0;
    Fixture()
    {
        InstallTradeSessionLinks();
        for (int i = 0; i < kProducts; ++i) AddTradeProduct(i);
        frame.CreateWnd(nullptr, CRect(0, 0, 1920, 1080), u"tiles", true);
        host.Create(CRect(0, 0, 1920, 1080), &frame);
        host.SetProductCount(kProducts);
        host.RecalcLayout();
        // The capacity is read only after the product count is set and the layout computed. The
        // pool built from it must hold at least kQuoted tiles, because the quote benchmark indexes
        // the first 50 unchecked.
        const int pool = host.GetVisibleCapacity();
        std::vector<IBoardTile*> list;
        for (int i = 0; i < pool; ++i) {
            tiles.push_back(std::make_unique<CTradeCell>());
            tiles.back()->Create(&host, 242, 160);
            // The host receives plain pointers; the tiles vector keeps ownership.
            list.push_back(tiles.back().get());
        }
        host.SetTiles(list);
        host.RecalcLayout();
        for (size_t i = 0; i < tiles.size(); ++i) tiles[i]->ApplyQuote(QuoteOf(int(i), 0));
        w = host.GetWidget();
        PumpMessages(100);
        w->repaint();
    }
    int Visible() const
    {
        int n = 0;
        for (auto& t : tiles) n += t->m_bVisible ? 1 : 0;
        return n;
    }
};

Fixture& TheFixture()
{
    // Built on the first call, which each benchmark makes ahead of its timed loop, and then shared
    // by all of them.
    static Fixture f;
    return f;
}

// 50 of the visible tiles get a new quote; the host repaints what changed.
void BM_QuotesToRepaintedTiles(benchmark::State& state)
{
    Fixture& f = TheFixture();
    benchpaint::PaintCounter paints(f.w);
    long long tilesDrawn = 0, area = 0;
    for (auto _ : state) {
        // The step lives in the fixture, so a later run continues the sequence and its first
        // quotes differ from the last ones applied.
        ++f.step;
        for (int i = 0; i < kQuoted; ++i) f.tiles[size_t(i)]->ApplyQuote(QuoteOf(i, f.step));
        // Delivered once after all 50 quotes, inside the timing; the two getters below then
        // describe the latest paint.
        benchpaint::DeliverPaints();
        tilesDrawn += f.host.GetLastPaintTiles();
        area += f.host.GetLastPaintRect().Width() * f.host.GetLastPaintRect().Height();
    }
    state.counters["visible"] = f.Visible();
    state.counters["tiles_drawn"] = benchmark::Counter(double(tilesDrawn), benchmark::Counter::kAvgIterations);
    state.counters["paint_px"] = benchmark::Counter(double(area), benchmark::Counter::kAvgIterations);
    state.counters["paints"] = benchmark::Counter(double(paints.count), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_QuotesToRepaintedTiles)->Unit(benchmark::kMillisecond);

// One row down and back up: each move places the tiles and repaints the view.
void BM_ScrollOneRow(benchmark::State& state)
{
    Fixture& f = TheFixture();
    bool down = true;
    for (auto _ : state) {
        // Alternating between 166 and 0 makes each step within a run leave the position set by the
        // one before.
        f.host.ScrollTo(down ? 166 : 0);
        down = !down;
        benchpaint::DeliverPaints();
    }
    state.counters["visible"] = f.Visible();
}
BENCHMARK(BM_ScrollOneRow)->Unit(benchmark::kMillisecond);

// The full repaint of the view, for comparison.
void BM_FullRepaint(benchmark::State& state)
{
    Fixture& f = TheFixture();
    // QWidget::repaint paints synchronously, so no separate delivery is needed here.
    for (auto _ : state) f.w->repaint();
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

} // namespace
