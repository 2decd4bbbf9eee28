// The quote store under the load of the quote library's thread: quotes stored
// and marked per second (the store's locks included); the whole ingest of a
// quote (stored, marked, its tick, its bars and its time-sharing point, with
// the settings the path asks for); and the sort of a 500-row page.
#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/TradingSessions.h"
#include "marketdata/UptrendData.h"
#include "platform/KDataProtocol.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

namespace {

// n products "000".."nnn" under one classification, each with a first page row.
void FillStore(int n, DWORD key)
{
    CData* data = CData::GetInstance();
    data->Clear();
    data->Init();
    std::vector<tagKDictRecord> recs(static_cast<size_t>(n));
    std::vector<tagKQuoteRecord> rows(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
        char code[12];
        std::snprintf(code, sizeof code, "%03d", i % 1000);
        kdata::DictEntry e;
        e.codeId = CodeStringToInt(code);
        e.cls[0] = BYTE(key);
        e.cls[1] = BYTE(key >> 8);
        e.cls[2] = BYTE(key >> 16);
        e.digits = 2 + i % 4;
        e.symbol = std::string("SYM") + code;
        e.nameEn = e.symbol;
        kdata::ToDictRecord(e, recs[size_t(i)]);
        tagKQuoteRecord& q = rows[size_t(i)];
        q = tagKQuoteRecord{};
        q.fPreClose = q.fOpen = q.fHigh = q.fLow = q.fPrice = 100.0f + float(i);
        q.fBuy = q.fPrice;
        q.fSell = q.fPrice + 0.01f * float(1 + (i * 7919) % 50);
        q.nTime = 1700000000u;
        std::memcpy(q.cls, e.cls, 3);
        q.nCodeId = e.codeId;
    }
    tagKDictBatch batch{uint32_t(n), recs.data()};
    data->m_dict.SaveDict(&batch);
    for (int start = 0; start < n; start += kKDataMaxPageRows) {
        const int count = std::min(n - start, int(kKDataMaxPageRows));
        tagKMarketPageHead head{key, 0, 0, uint16_t(start), uint16_t(count)};
        data->m_marketData.OnMarketPage(head, rows.data() + start, false);
    }
}

void BM_StoreAndMarkQuote(benchmark::State& state)
{
    const int products = 25;
    FillStore(products, 0x080302);
    CMarketData& md = CData::GetInstance()->m_marketData;
    tagKQuoteRecord q{};
    q.cls[0] = 2;
    q.cls[1] = 3;
    q.cls[2] = 8;
    uint32_t i = 0;
    for (auto _ : state) {
        char code[4];
        const int k = int(i % uint32_t(products));
        code[0] = char('0' + k / 100);
        code[1] = char('0' + k / 10 % 10);
        code[2] = char('0' + k % 10);
        code[3] = 0;
        q.nCodeId = CodeStringToInt(code);
        q.fPrice = 100.0f + float(i % 1000) * 0.01f;
        q.fBuy = q.fPrice;
        q.fSell = q.fPrice + 0.02f;
        q.nTime = 1700000000u + i / 1000;
        benchmark::DoNotOptimize(md.SaveOneMarket(q.nCodeId, q, CMarketData::MODE_NOTIFY));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    tagQuote row;
    if (!md.GetOneMarket(CodeStringToInt("000"), row, nullptr, false) || row.U(14) < 1700000000u)
        state.SkipWithError("quotes were not stored");
    md.FlushChanged();
}
BENCHMARK(BM_StoreAndMarkQuote);

// Every product with a loaded time-sharing day and a 24-hour session, so that
// each quote goes the whole way: store, mark, tick list, minute, five-minute,
// hour and day bars, and the time-sharing point. Up to 100 products: the
// time-sharing store holds that many.
void BM_QuoteIngest(benchmark::State& state)
{
    const int products = int(state.range(0));
    const DWORD key = 0x080302;
    FillStore(products, key);
    CData* data = CData::GetInstance();
    const uint32_t start = 1700000000u; // 2023-11-14 22:13 UTC
    const uint32_t day = GetTradingDay(start);
    for (int i = 0; i < products; ++i) {
        char code[12];
        std::snprintf(code, sizeof code, "%03d", i % 1000);
        const DWORD id = CodeStringToInt(code);
        uint8_t rec[40] = {};
        std::memcpy(rec, &id, 4); // day start 00:00 UTC: one session all day
        data->SaveDayStart(rec);
        tagKUptrendDayHead h{id, day, 100.0f + float(i), {0, 0, 0}, 0};
        data->m_uptrend.SaveUptrend(id, day, &h);
    }
    CMarketData& md = data->m_marketData;
    tagKQuoteRecord q{};
    q.cls[0] = 2;
    q.cls[1] = 3;
    q.cls[2] = 8;
    uint32_t i = 0;
    for (auto _ : state) {
        const int k = int(i % uint32_t(products));
        char code[4];
        code[0] = char('0' + k / 100);
        code[1] = char('0' + k / 10 % 10);
        code[2] = char('0' + k % 10);
        code[3] = 0;
        q.nCodeId = CodeStringToInt(code);
        q.fPrice = 100.0f + float(k) + float(i % 1000) * 0.01f;
        q.fBuy = q.fPrice;
        q.fSell = q.fPrice + 0.02f;
        q.fCurVolume = 1;
        // Ten quotes a second for each product, within the trading day.
        q.nTime = start + i / uint32_t(products * 10) % 3600u;
        benchmark::DoNotOptimize(md.SaveOneMarket(q.nCodeId, q, CMarketData::MODE_NOTIFY));
        ++i;
    }
    state.SetItemsProcessed(state.iterations());
    tagUptrendDay out;
    if (!data->m_uptrend.GetOneDay(q.nCodeId, day, out) || out.nCount < 2)
        state.SkipWithError("the quotes did not reach the time-sharing day");
    else if (data->m_kline.GetCachedBars(q.nCodeId, KP_MIN1).empty())
        state.SkipWithError("the quotes did not reach the minute bars");
    md.FlushChanged();
}
BENCHMARK(BM_QuoteIngest)->Arg(25)->Arg(100);

void BM_SortPage500(benchmark::State& state)
{
    const DWORD key = 0x080302;
    FillStore(500, key);
    CMarketData& md = CData::GetInstance()->m_marketData;
    auto page = std::make_unique<tagMarketPage>();
    for (auto _ : state) {
        // Column 21 (the spread) is the one the store sorts itself.
        md.GetMarketPage(key, 21, int(state.iterations() % 2), 0, 500, *page, nullptr, false);
        benchmark::DoNotOptimize(page->nCount);
    }
    state.SetItemsProcessed(state.iterations() * 500);
}
BENCHMARK(BM_SortPage500)->Unit(benchmark::kMicrosecond);

} // namespace
