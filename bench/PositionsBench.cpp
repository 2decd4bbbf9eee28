// The positions panel under load:
//  - a quote tick with N positions and N pending orders in the store (200
//    by default): the panel's rewrite of the ticked product's rows and the
//    account figures, and the repaint that follows (target: at most 2 ms per
//    tick at 50 ticks a second);
//  - the login fill: 1,000 positions and 5,000 of today's deals (the
//    arguments) into the
//    panel, up to the first paint (target: at most 300 ms).
//   build/bench/PositionsBench
#include "platform/TradeRecords.h"
#include "tradepanels/DlgIndent.h"
#include "tradepanels/IndentPane.h"
#include "tradesession/QuoteSnapshot.h"
#include "tradesession/TradeData.h"

#include "PaintFlush.h"

#include <QApplication>
#include <QImage>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Times the positions panel on two paths, on Qt's offscreen platform unless the environment names
// another. Store rebuilds the CTradeData singleton with synthetic products, positions, orders and
// deals; Panel opens the docked panel and copies those rows in, so a Store has to exist before
// FillFromStore runs. The tick case then raises prices on products the rows share and times update
// plus repaint, while the login case keeps one Store and builds a new Panel each round.
QApplication* App()
{
    // QApplication keeps references to argc and argv, so they are static and outlive this call.
    static int argc = 1;
    static char name[] = "PositionsBench";
    static char* argv[] = {name, nullptr};
    // Both variables are set before the QApplication is constructed, since Qt chooses its platform
    // there; a value already in the environment wins.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    if (!std::getenv("RAVN5_HOME")) {
        // A program folder of its own, in the system's temporary folder.
        static std::string home = (std::filesystem::temp_directory_path() / "ravn5-posbench-XXXXXX").string();
        // mkdtemp replaces the six X's inside the string itself, so home then holds the real
        // folder name. If it fails, RAVN5_HOME stays unset.
        if (mkdtemp(home.data())) setenv("RAVN5_HOME", home.c_str(), 1);
    }
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// Rows are dealt round-robin over the products: with 200 positions each product has 20, so one
// tick concerns 20 position rows.
constexpr int kProducts = 10;

// Fills the process-wide store, so a second Store replaces the data of the first.
struct Store
{
    // The same objects the rows point to; BM_QuoteTick changes prices through them.
    std::vector<std::shared_ptr<tagTradeProduct>> products;

    explicit Store(int positions, int orders, int deals)
    {
        // A fresh instance keeps an earlier case's rows out of the exact row counts that
        // BM_LoginFill checks.
        CTradeData::DestroyInstance();
        CTradeData* store = CTradeData::GetInstance();
        for (int p = 0; p < kProducts; ++p) {
            auto symbol = std::make_shared<RAVN5_DATA_SYMBOL>();
            const std::string name = "SYM" + std::to_string(p);
            symbol->id = static_cast<DWORD>(p + 1);
            symbol->Name = CString(name.c_str());
            symbol->Source = CString(("S" + std::to_string(p)).c_str());
            symbol->Digits = 2;
            symbol->PipsRatio = 1;
            symbol->QuoteCode = static_cast<DWORD>(1000 + p);
            auto product = std::make_shared<tagTradeProduct>();
            product->strTradeName = name;
            product->strSourceName = "S" + std::to_string(p);
            product->pSymbol = symbol;
            product->nQuoteCodeId = symbol->QuoteCode;
            product->dBuyPrice = 100.5 + p;
            product->dSellPrice = 100.0 + p;
            store->MapProduct(product);
            products.push_back(product);
        }
        // Row 13, for example, gets id "100013", product 3, open price 99 + 3 = 102, dr 1, sl 97
        // and tp 107.
        for (int i = 0; i < positions; ++i) {
            auto row = std::make_shared<RAVN5_CHICANG_INDENT>();
            row->strID.Format(u"%d", 100000 + i);
            const auto& product = products[static_cast<size_t>(i % kProducts)];
            row->strSymbol = product->strTradeName;
            row->lots = 1;
            row->openprice = 99.0 + i % kProducts;
            row->dr = i % 2 ? 1 : 2;
            row->profit = 12.5;
            row->sl = row->openprice - 5;
            row->tp = row->openprice + 5;
            row->pProduct = product;
            row->profitQuoteCode = product->nQuoteCodeId;
            store->AddHoldingRow(row);
            product->holdingRows.push_back(row);
        }
        for (int i = 0; i < orders; ++i) {
            RAVN5_DATA_ORDER o;
            o.id = static_cast<DWORD>(200000 + i);
            o.Symbol = products[static_cast<size_t>(i % kProducts)]->pSymbol->Name;
            o.Type = 2;
            o.Status = 1;
            o.price = 90;
            o.volume = 1;
            store->AddOrUpdateOrder(&o);
        }
        // Even rows get Reason 8, which FillFromStore also sends to the profit list: 2,500 of
        // 5,000 deals.
        for (int i = 0; i < deals; ++i) {
            RAVN5_DATA_DEAL d;
            d.id = static_cast<DWORD>(300000 + i);
            d.Symbol = products[static_cast<size_t>(i % kProducts)]->pSymbol->Name;
            d.Reason = i % 2 ? 1 : 8;
            d.volume = 1;
            d.dr = i % 3 ? 1 : 2;
            store->AddOrUpdateDeal(&d);
        }
    }
};

struct Panel
{
    // Declared first because members initialise in order: the QApplication must exist before any
    // window is made.
    QApplication* app = App();
    CWnd parent;
    CDlgIndent* panel = nullptr;
    Panel()
    {
        SetIndentPaneMode(PANE_MODE_DOCKED);
        parent.CreateWnd(nullptr, CRect(0, 0, 1130, 320), u"bench", true);
        panel = CreatePositionsPanel(&parent);
    }
    ~Panel()
    {
        // The panel goes before the parent window it was created on.
        DestroyPositionsPanel();
        parent.DestroyWindow();
    }
    // What the controller hands the panel after login: the positions, the
    // pending orders and today's deals (closing deals also to the profit
    // list).
    void FillFromStore()
    {
        CTradeData* store = CTradeData::GetInstance();
        for (const auto& [id, row] : store->GetHoldingRows()) panel->InsertChiCangList(row);
        for (const auto& [id, order] : store->GetOrders()) panel->InsertOrderList(*order);
        for (const auto& deal : store->GetDealList()) {
            panel->InsertTodayDeal(*deal);
            if (deal->Reason == 8) panel->InsertTodayWin(*deal);
        }
    }
    // The posted follow-ups (re-striping) and a full paint.
    void FirstPaint()
    {
        // Runs the posted work first, so that the grabbed picture includes its result.
        QApplication::processEvents();
        QImage img = panel->GetWidget()->grab().toImage();
        benchmark::DoNotOptimize(img.bits());
    }
};

void BM_QuoteTick(benchmark::State& state)
{
    const int rows = int(state.range(0));
    Store store(rows, rows, 0);
    Panel p;
    p.FillFromStore();
    p.FirstPaint();
    // Created after FirstPaint, so setup paints are not counted, and after p, so its filter is
    // removed while the grid's widget still exists.
    benchpaint::PaintCounter paints(p.panel->m_gridChiCang.GetWidget());
    tagQuoteSnapshot q;
    InitQuoteSnapshot(q);
    int tick = 0;
    for (auto _ : state) {
        const auto& product = store.products[static_cast<size_t>(tick % kProducts)];
        // Each visit moves the price, so no tick repeats old values: product 0 goes from 100.50 to
        // 100.51 on the first.
        product->dBuyPrice += 0.01;
        product->dSellPrice += 0.01;
        q.strSymbol = product->strTradeName;
        q.dValues[1] = product->dBuyPrice;
        q.dValues[2] = product->dSellPrice;
        p.panel->OnQuoteUpdate(&q, product->nQuoteCodeId, q.strSymbol);
        p.panel->UpdatePositionSummary(q.strSymbol);
        p.panel->RefreshAccountLine();
        // Delivered inside the loop; left to later, the repaints of several ticks could merge into
        // one and escape the timing.
        benchpaint::DeliverPaints();
        ++tick;
    }
    // Fewer paints than ticks fails the case instead of reporting a time without the drawing.
    if (paints.count < int64_t(state.iterations())) state.SkipWithError("the positions were not repainted on every tick");
}
// The argument sets positions and orders alike; the 2 ms target reads as 2,000 in this unit.
BENCHMARK(BM_QuoteTick)->Arg(200)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_LoginFill(benchmark::State& state)
{
    const int positions = int(state.range(0)), deals = int(state.range(1));
    Store store(positions, 0, deals);
    for (auto _ : state) {
        Panel p;
        p.FillFromStore();
        p.FirstPaint();
        // The row check stays outside the measured time.
        state.PauseTiming();
        if (p.panel->m_gridChiCang.GetDataRowCount() != positions || p.panel->m_gridTodayDeal.GetDataRowCount() != deals)
            state.SkipWithError("rows missing");
        state.ResumeTiming();
    }
}
BENCHMARK(BM_LoginFill)->Args({1000, 5000})->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
