// The quote board's list mode with 500 products in a 1920 x 1080 window:
// the live path (quotes of 100 products stored, the page read back from the
// quote store, the changed rows rewritten and repainted), a flush of a page
// already read, and a full re-sort by price with a repaint of the whole grid.
//   build/bench/BoardBench
#include "core/StockPublic.h"
#include "core/StringConv.h"
#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "platform/KDataInterface.h"
#include "platform/KDataProtocol.h"
#include "quoteboard/GridManager.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeLinks.h"

#include <QApplication>
#include <QRegion>
#include <QWidget>
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Times a quote grid showing one page of 500 products. A single fixture, built on first use,
// registers the products, fills the quote store and an in-memory page, and shows that page in the
// grid. The benchmarks then work on the same grid model: they change the page or ask for another
// order, hand it to ShowPage, and repaint at once so that painting falls inside the timed loop.
// Page contents and row order carry over from one benchmark to the next, because nothing rebuilds
// the fixture.
constexpr int kProducts = 500;
// FillQuoteStore files its pages under this key and the live benchmark reads them back with it, so
// both must use the same value. Its bytes, from the lowest up, are 2, 3 and 8, equal to cls[0],
// cls[1] and cls[2] of the products.
constexpr DWORD kKey = 0x080302;

// The argument count and array are static because QApplication keeps referring to them for as long
// as it lives.
QApplication* App()
{
    static int argc = 1;
    static char name[] = "BoardBench";
    static char* argv[] = {name, nullptr};
    // Qt picks its platform plugin while QApplication is constructed, so the variable must be set
    // before that. A value already in the environment wins.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* app = new QApplication(argc, argv);
    return app;
}

// Codes run from 0x01000001 for product 0 to 0x010001F4 for product 499. The low part stays far
// below the marker bit, so the OR acts as an addition.
DWORD CodeOf(int i) { return 0x01000000u | DWORD(i + 1); }

// Registers one product twice under the same code: as a dictionary record, and as a trade product
// whose source name is that code in text form.
void AddProduct(int i)
{
    const DWORD code = CodeOf(i);
    const std::u16string sym = u"SYM" + std::u16string(CString(std::to_string(1000 + i)).GetString());
    tagDictRecord r{};
    r.nCodeId = code;
    r.cls[0] = 2;
    r.cls[1] = 3;
    r.cls[2] = 8;
    r.nDigits = 5;
    // The symbol has seven characters, "SYM1000" to "SYM1499", and each takes two bytes. No
    // terminator is copied; the bytes after the text are zero from r{}.
    std::memcpy(r.szSymbol, sym.data(), sym.size() * 2);
    std::memcpy(r.szNameGB, sym.data(), sym.size() * 2);
    r.nPermission = ~0ull;
    CData::GetInstance()->m_dict.SaveDictItem(code, r);
    auto s = std::make_shared<RAVN5_DATA_SYMBOL>();
    s->Name = CString(sym.c_str());
    s->Digits = 5;
    s->PipsRatio = 10;
    s->uTradeState = 1;
    auto p = std::make_shared<tagTradeProduct>();
    p->strTradeName = CStringToAnsi(s->Name);
    p->strSourceName = CodeIntToString(code);
    p->pSymbol = s;
    CTradeData::GetInstance()->MapProduct(p);
}

// The same products in the quote store, as the quote server's first page
// leaves them.
void FillQuoteStore()
{
    std::vector<tagKQuoteRecord> rows(kProducts);
    for (int i = 0; i < kProducts; ++i) {
        tagKQuoteRecord& q = rows[size_t(i)];
        q = tagKQuoteRecord{};
        // Prices rise by 0.001 per product, so product 250 stands at 1.25 and a sort by price has
        // a definite order.
        q.fPreClose = q.fOpen = q.fHigh = q.fLow = q.fPrice = 1.0f + float(i) * 0.001f;
        q.fBuy = q.fPrice;
        q.fSell = q.fPrice + 0.0002f;
        q.nTime = 1700000000u;
        q.cls[0] = 2;
        q.cls[1] = 3;
        q.cls[2] = 8;
        q.nCodeId = CodeOf(i);
    }
    CMarketData& md = CData::GetInstance()->m_marketData;
    // A page may carry at most kKDataMaxPageRows rows, so the records go in slices, each head
    // naming its first row and its count. The last slice takes what remains.
    for (int start = 0; start < kProducts; start += kKDataMaxPageRows) {
        const int count = std::min(kProducts - start, kKDataMaxPageRows);
        const tagKMarketPageHead head{kKey, 0, 0, uint16_t(start), uint16_t(count)};
        md.OnMarketPage(head, rows.data() + start, false);
    }
}

// Members are constructed in declaration order, so app must stay first: the window members after
// it need a running QApplication.
struct Fixture
{
    QApplication* app = App();
    CWnd frame;
    CGridManager model;
    std::unique_ptr<tagMarketPage> page = std::make_unique<tagMarketPage>();
    tagPageInfo info;
    QWidget* w = nullptr;

    Fixture()
    {
        InstallTradeSessionLinks();
        CStockPublic::GetInstance()->Init();
        for (int i = 0; i < kProducts; ++i) AddProduct(i);
        frame.CreateWnd(nullptr, CRect(0, 0, 1920, 1080), u"bench", true);
        model.CreateGrid(&frame);
        model.GetGrid()->MoveWindow(0, 0, 1920, 1080);
        model.InitGridList({{0, 90},
                            {8, 110},
                            {1, 90},
                            {2, 90},
                            {3, 90},
                            {4, 80},
                            {9, 80},
                            {10, 80},
                            {11, 80},
                            {12, 80},
                            {14, 80},
                            {21, 60},
                            {5, 150},
                            {26, 50}});
        model.ApplyStyle();
        model.ResetRows(kProducts);
        info.strName = u"bench";
        info.nKey = int32_t(kKey);
        for (int i = 0; i < kProducts; ++i) {
            tagQuote& q = page->rows[i];
            InitMarketRecord(q);
            q.nCodeId = CodeOf(i);
            q.strSymbol = CString(std::to_string(i));
            q.strName = q.strSymbol;
            q.cls[0] = 2;
            q.cls[1] = 3;
            q.cls[2] = 8;
            q.nFilled = 1;
            // Positions count from 1 while the page's array counts from 0, which is also why
            // product i is looked up in grid row i + 1 later.
            q.nPosition = i + 1;
            for (int s : {1, 2, 3, 4, 5, 10, 11}) q.SetF(s, 1.0f + float(i) * 0.001f);
            q.SetF(9, 0);
            q.SetU(14, 1700000000u);
            q.SetF(17, 0);
            q.SetF(18, 0);
        }
        page->nCount = kProducts;
        FillQuoteStore();
        model.ShowPage(info, GV_PAGEREQUEST{1, kProducts, 0, 1}, *page);
        model.ShowPage(info, GV_PAGEREQUEST{1, kProducts, 0, 1}, *page);
        w = model.GetGrid()->GetWidget();
        // Lets events left over from creating the window run, then paints once, so this work is
        // not charged to the first measured iteration.
        PumpMessages(100);
        w->repaint();
    }
};

// The library may call a benchmark function several times while it settles on an iteration count;
// the static pointer makes these calls share one fixture. It is fetched ahead of the timed loop,
// so building it is not measured.
Fixture& TheFixture()
{
    static Fixture* f = new Fixture; // never destroyed: outlives the runs
    return *f;
}

// The live path: `changing` of the 500 products get a quote through the quote
// store (stored, marked, ticks, bars and time-sharing merged), the board reads
// its page back from the store and repaints the rows that changed.
void BM_LiveQuotesToRepaintedRows(benchmark::State& state)
{
    Fixture& f = TheFixture();
    const int changing = int(state.range(0));
    CMarketData& md = CData::GetInstance()->m_marketData;
    uint32_t tick = 0;
    tagKQuoteRecord q{};
    q.cls[0] = 2;
    q.cls[1] = 3;
    q.cls[2] = 8;
    for (auto _ : state) {
        QRegion region;
        for (int k = 0; k < changing; ++k) {
            // Steps of five spread the quotes over the board, and tick shifts them by one row: 0,
            // 5 ... 495, then 1, 6 ... 496. With 100 quotes the rows are distinct, since 100 * 5 =
            // 500; a larger argument would pick rows twice.
            const int i = int((uint32_t(k) * 5u + tick) % uint32_t(kProducts));
            q.nCodeId = CodeOf(i);
            // A row comes up again five ticks later, when tick has the other parity, so its price
            // really changes. Row 0 gets 0.9999 at tick 0 and 1.0001 at tick 5.
            q.fPrice = 1.0f + float(i) * 0.001f + ((tick & 1) ? 0.0001f : -0.0001f);
            q.fBuy = q.fPrice;
            q.fSell = q.fPrice + 0.0002f;
            q.nTime = 1700000001u + tick;
            md.SaveOneMarket(q.nCodeId, q, CMarketData::MODE_NOTIFY);
        }
        // Overwrites the fixture's page with the store's rows, so BM_FlushRefreshChangedRows later
        // starts from these values.
        md.GetMarketPage(kKey, 0, 1, 0, kProducts, *f.page, nullptr, false);
        f.model.ShowPage(f.info, GV_PAGEREQUEST{1, kProducts, 0, 1}, *f.page);
        for (int k = 0; k < changing; ++k) {
            // Repeats the index formula of the saving loop, so tick may advance only after the
            // repaint. A row for which GetCellRect fails adds nothing to the region.
            const int i = int((uint32_t(k) * 5u + tick) % uint32_t(kProducts));
            CRect rc;
            if (f.model.GetGrid()->GetCellRect(i + 1, 0, &rc)) region += QRect(0, rc.top, 1920, rc.Height() + 1);
        }
        f.w->repaint(region);
        ++tick;
    }
    // Runs after the loop, so its cost is not part of the measured time.
    md.FlushChanged();
    if (f.page->nCount != kProducts) state.SkipWithError("the page did not come back from the quote store");
    // Counts quotes, not pages: the item rate is the iteration rate times 100.
    state.SetItemsProcessed(state.iterations() * changing);
}
BENCHMARK(BM_LiveQuotesToRepaintedRows)->Arg(100)->Unit(benchmark::kMillisecond);

// 100 of the 500 products move in a page already read; only their rows are
// rewritten and repainted.
void BM_FlushRefreshChangedRows(benchmark::State& state)
{
    Fixture& f = TheFixture();
    int tick = 0;
    for (auto _ : state) {
        QRegion region;
        for (int k = 0; k < 100; ++k) {
            const int i = (k * 5 + tick) % kProducts;
            tagQuote& q = f.page->rows[i];
            // The sign follows the parity of tick, and a row returns after five ticks, so a rise
            // is followed by a fall and prices do not drift over a long run.
            const float p = q.F(5) + ((tick & 1) ? -0.0001f : 0.0001f);
            q.SetF(5, p);
            // Slots 10 and 11 keep the 0.0002 spread that the live benchmark gives fBuy and fSell.
            q.SetF(10, p);
            q.SetF(11, p + 0.0002f);
            q.SetU(14, q.U(14) + 1);
            CRect rc;
            if (f.model.GetGrid()->GetCellRect(i + 1, 0, &rc)) region += QRect(0, rc.top, 1920, rc.Height() + 1);
        }
        f.model.ShowPage(f.info, GV_PAGEREQUEST{1, kProducts, 0, 1}, *f.page);
        f.w->repaint(region);
        ++tick;
    }
}
BENCHMARK(BM_FlushRefreshChangedRows)->Unit(benchmark::kMillisecond);

// A re-sort by the last price (every row changes place) and a full repaint.
void BM_FullResortAndRepaint(benchmark::State& state)
{
    Fixture& f = TheFixture();
    int tick = 0;
    for (auto _ : state) {
        // The last field alternates between 2 and 1, so consecutive requests in the loop never
        // match and each one asks for a new order.
        f.model.ShowPage(f.info, GV_PAGEREQUEST{1, kProducts, 1, (tick & 1) ? 1 : 2}, *f.page);
        f.model.GetGrid()->Invalidate();
        f.w->repaint();
        ++tick;
    }
}
BENCHMARK(BM_FullResortAndRepaint)->Unit(benchmark::kMillisecond);

} // namespace
// The two halves of the re-sort apart: the model's work, and the grid's paint.
namespace {
// Sends the same alternating requests as BM_FullResortAndRepaint but leaves out the repaint.
void BM_ResortModelOnly(benchmark::State& state)
{
    Fixture& f = TheFixture();
    int tick = 0;
    for (auto _ : state) {
        f.model.ShowPage(f.info, GV_PAGEREQUEST{1, kProducts, 1, (tick & 1) ? 1 : 2}, *f.page);
        ++tick;
    }
}
BENCHMARK(BM_ResortModelOnly)->Unit(benchmark::kMillisecond);
// Makes no ShowPage call, so it repaints whatever order the previous benchmark left in the grid.
void BM_FullRepaintOnly(benchmark::State& state)
{
    Fixture& f = TheFixture();
    for (auto _ : state) {
        f.model.GetGrid()->Invalidate();
        f.w->repaint();
    }
}
BENCHMARK(BM_FullRepaintOnly)->Unit(benchmark::kMillisecond);
} // namespace
