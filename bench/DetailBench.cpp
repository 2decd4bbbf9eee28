// The trade-detail widgets of one product in a 300 x 900 host over a store
// of 20,000 trades. Two figures: a quote arriving (50 a second in the field)
// taken by the short trade list and the price panel, each reloading and
// repainting; and the full trade list paging one page back through the day
// (a load and a repaint of the page). Each case ends with the host's layers
// up to date and the window's paint delivered.
//   build/bench/DetailBench
#include "intraday/FenBiWnd.h"
#include "intraday/PriceWnd.h"

#include "PaintFlush.h"

#include "marketdata/Data.h"
#include "marketdata/TradeInfoCache.h"
#include "marketdata/TradingSessions.h"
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

constexpr DWORD kCode = 3223601; // "101"
constexpr int kTicks = 20000;
// The day's trades and the quotes after them lie in one trading day (the
// store keeps a product's day): the trades from its first minute, one every
// two seconds, the quotes after them 50 a second.
constexpr uint32_t kDay = 1797926400;
constexpr uint32_t kQuotesPerSecond = 50;
uint32_t DayStart()
{
    static const uint32_t start = GetTradingDay(kDay) - uint32_t(GetTradingDayShift()) + 60u;
    return start;
}
uint32_t TimeOf(int i)
{
    if (i <= kTicks) return DayStart() + uint32_t(i) * 2u;
    return DayStart() + uint32_t(kTicks) * 2u + uint32_t(i - kTicks) / kQuotesPerSecond;
}
constexpr int kWidth = 300, kHeight = 900;

QApplication* App()
{
    static int argc = 1;
    static char name[] = "DetailBench";
    static char* argv[] = {name, nullptr};
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QApplication* app = new QApplication(argc, argv); // never destroyed, like the fixture
    return app;
}

float PriceOf(int i) { return 2350.0f + float(std::sin(i * 0.013) * 6 + std::cos(i * 0.0031) * 9); }

tagKQuoteRecord QuoteOf(int i)
{
    tagKQuoteRecord q{};
    q.fPreClose = q.fOpen = 2345;
    q.fHigh = 2370;
    q.fLow = 2330;
    q.fPrice = PriceOf(i);
    q.fBuy = q.fPrice + 0.5f;
    q.fSell = q.fPrice;
    q.fCurVolume = 2;
    q.nTime = TimeOf(i);
    q.cls[0] = 1;
    q.cls[1] = 3;
    q.cls[2] = 1; // five price levels and the volume column
    q.nCodeId = kCode;
    return q;
}

void SaveProductAndTicks()
{
    CData* data = CData::GetInstance();
    tagKDictRecord d{};
    d.nCodeId = kCode;
    d.cls[0] = 1;
    d.cls[1] = 3;
    d.cls[2] = 1;
    d.nDigits = 2;
    std::memcpy(d.szSymbol, u"GOLD", 10);
    std::memcpy(d.szNameEn, u"GOLD", 10);
    data->m_dict.SaveDictItem(kCode, d);
    // A trade product, as a tradable product has in the program: the store
    // then takes each quote's bid and ask, so the price ladder moves too.
    tagQuoteTradeInfo info;
    info.bHasProduct = true;
    info.nDigits = 2;
    CTradeInfoCache::GetInstance()->Set(kCode, info);
    data->m_marketData.SaveOneMarket(kCode, QuoteOf(kTicks), CMarketData::MODE_PAGE);
    std::vector<uint8_t> block(sizeof(tagKTickBatchHead) + kTicks * sizeof(tagKTickBatchTick));
    auto* head = reinterpret_cast<tagKTickBatchHead*>(block.data());
    head->nCodeId = kCode;
    head->nCount = kTicks;
    head->nValue = kTicks;
    auto* t = reinterpret_cast<tagKTickBatchTick*>(head + 1);
    for (int i = 1; i <= kTicks; ++i, ++t)
        *t = tagKTickBatchTick{TimeOf(i), PriceOf(i), float(1 + i % 5), 0, uint32_t(i)};
    data->m_detail.SaveTicks(kCode, head);
}

struct Fixture
{
    QApplication* app = App();
    CVirtualScreen host;
    CPriceWnd prices;
    CFenBiWnd shortList;
    CFullFenBiWnd fullList;
    int next = kTicks + 1;
    Fixture()
    {
        SaveProductAndTicks();
        host.CreateWnd(nullptr, CRect(0, 0, kWidth * 2 + 900, kHeight), u"bench", true);
        for (int layer : {0, 1, 2}) host.AddLayer(layer);
        host.AddWnd(&prices, nullptr, TRUE, CRect(0, 0, kWidth, 240));
        host.AddWnd(&shortList, nullptr, TRUE, CRect(0, 240, kWidth, kHeight));
        host.AddWnd(&fullList, nullptr, TRUE, CRect(kWidth, 0, kWidth + 1200, kHeight));
        for (auto* w : {&prices}) w->SetActive(TRUE);
        shortList.SetActive(TRUE);
        fullList.SetActive(TRUE);
        prices.SetSymbol(kCode);
        shortList.SetSymbol(kCode);
        fullList.SetSymbol(kCode);
        host.GetWidget()->show();
        host.PaintLayers();
        benchpaint::DeliverPaints();
    }
};

Fixture& TheFixture()
{
    static Fixture* f = new Fixture; // never destroyed: it outlives the runs and the application
    return *f;
}

// A quote of the product: the store takes it (and its trade), then the short
// list and the price panel reload and repaint, as the view passes code 1 on.
void BM_QuoteToShortListAndPrices(benchmark::State& state)
{
    Fixture& f = TheFixture();
    if (f.shortList.m_nCount <= 0 || !f.prices.m_quote.nFilled) {
        state.SkipWithError("the list or the price panel has no data");
        return;
    }
    for (auto _ : state) {
        const tagKQuoteRecord q = QuoteOf(f.next++);
        CData::GetInstance()->m_marketData.SaveOneMarket(kCode, q, CMarketData::MODE_PAGE);
        CData::GetInstance()->m_detail.AddQuoteTick(kCode, &q);
        f.shortList.OnDataUpdate(int(kCode), FALSE);
        f.prices.OnDataUpdate(int(kCode), FALSE);
        f.host.PaintLayers();
        benchpaint::DeliverPaints();
    }
    state.counters["rows"] = double(f.shortList.m_nCount);
    // The ladder followed the quotes (its buttons repaint when their price moves).
    if (std::fabs(f.prices.m_quote.F(10) - QuoteOf(f.next - 1).fBuy) > 0.01f)
        state.SkipWithError("the price panel did not follow the quotes");
}
BENCHMARK(BM_QuoteToShortListAndPrices)->Unit(benchmark::kMillisecond);

// One page older through the day's 20,000 trades (back to the newest page
// when the first trade of the day is reached), with the page's repaint.
void BM_FullListPageOlder(benchmark::State& state)
{
    Fixture& f = TheFixture();
    if (f.fullList.m_nCount <= 0) {
        state.SkipWithError("the full list has no data");
        return;
    }
    for (auto _ : state) {
        const int first = f.fullList.SequenceOf(f.fullList.ShownTick(0));
        f.fullList.PageOlder();
        if (f.fullList.SequenceOf(f.fullList.ShownTick(0)) == first) f.fullList.SetSymbol(kCode);
        f.host.PaintLayers();
        benchpaint::DeliverPaints();
    }
    state.counters["page"] = double(f.fullList.PageSize());
}
BENCHMARK(BM_FullListPageOlder)->Unit(benchmark::kMillisecond);

} // namespace
