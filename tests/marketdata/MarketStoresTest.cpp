// The market stores and the adapter without a network: a recording stand-in
// takes the place of the quote library.
#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/State.h"
#include "tradesession/TradeData.h"
#include "marketdata/TradeInfoCache.h"
#include "support/TestSupport.h"
#include "platform/KDataProtocol.h"
#include "tradesession/TradeLinks.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <set>

namespace {

class RecordingLibrary : public IKDataInterface
{
public:
    std::vector<std::vector<uint32_t>> subscriptions;
    std::vector<tagKMarketRequest> pages;
    std::vector<std::pair<int, int>> zixuan; // (request id, first code)
    std::vector<tagKCancelRequest> cancels;
    int Initialize(IKDataCallBack*, const tagKServerList*) override { return 0; }
    int RequestMarket(const tagKMarketRequest* r) override
    {
        pages.push_back(*r);
        return 0;
    }
    int RequestZiXuan(const tagKZiXuanRequest* r) override
    {
        zixuan.emplace_back(r->nReqId, r->entries[0].nCodeId);
        return 0;
    }
    int RequestUptrend(const tagKUptrendRequest*) override { return 0; }
    int RequestKLine(const tagKKLineRequest*) override { return 0; }
    int RequestTick(const void*) override { return 0; }
    int Cancel(const tagKCancelRequest* r) override
    {
        cancels.push_back(*r);
        return 0;
    }
    int Login(const char16_t*) override { return 0; }
    int Exit() override { return 0; }
    int ClearData(const tagKClearData*) override { return 0; }
    int Subscribe(const tagKSubscription* r) override
    {
        subscriptions.emplace_back(r->pCodes, r->pCodes + r->nCount);
        return 0;
    }
    int Reserved7(const void*) override { return 0; }
    int Reserved8(const void*) override { return 0; }
    int Reserved9(const void*) override { return 0; }
};

tagKDictRecord Record(const char* code, const char* symbol, std::array<uint8_t, 3> cls, const char* gb = "",
                      const char* en = "", uint64_t permission = 1)
{
    kdata::DictEntry e;
    e.codeId = CodeStringToInt(code);
    std::memcpy(e.cls, cls.data(), 3);
    e.digits = 2;
    e.symbol = symbol;
    e.nameGB = gb;
    e.nameBig5 = gb;
    e.nameEn = en;
    e.permission = permission;
    tagKDictRecord r;
    EXPECT_TRUE(kdata::ToDictRecord(e, r));
    return r;
}

tagKQuoteRecord StoreQuote(DWORD code, float price, uint32_t time, std::array<uint8_t, 3> cls = {1, 3, 8})
{
    tagKQuoteRecord q{};
    q.fPreClose = q.fOpen = q.fHigh = q.fLow = price;
    q.fPrice = price;
    q.fBuy = price;
    q.fSell = price + 0.5f;
    q.nTime = time;
    std::memcpy(q.cls, cls.data(), 3);
    q.nCodeId = code;
    return q;
}

// A trade product whose quote source is the code: the product is tradable.
void AddTradeProduct(const char* code, const char* name, int digits, int16_t s1 = 0, int16_t s2 = 0,
                     const char16_t* base = u"", const char16_t* profit = u"USD")
{
    auto sym = std::make_shared<RAVN5_DATA_SYMBOL>();
    sym->Name = CString(name);
    sym->Source = CString(code);
    sym->Digits = BYTE(digits);
    sym->Spread = s1;
    sym->Spread2 = s2;
    sym->Enable = 1;
    sym->strBaseCurrency_ = base;
    sym->strProfitCurrency_ = profit;
    auto p = std::make_shared<tagTradeProduct>();
    p->strTradeName = name;
    p->strSourceName = code;
    p->strDisplayName = CString(name);
    p->pSymbol = sym;
    p->nQuoteCodeId = CodeStringToInt(code);
    CTradeData::GetInstance()->MapProduct(p);
}

class MarketStores : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallTradeSessionLinks();
        // A quote server state left by another test would make every
        // dictionary batch count as the first one.
        CState::DestroyInstance();
        data = CData::GetInstance();
        data->Clear();
        data->Init();
        di = CDataInterface::GetInstance();
        di->m_pQuote = &lib;
        di->m_subscription = CMarketSubscription();
        CState::GetInstance()->m_bDataReady = true;
        CDict::SetContractReferenceYear(2014);
    }
    void TearDown() override
    {
        di->m_pQuote = nullptr;
        CDict::SetContractReferenceYear(0);
        CTradeData::GetInstance()->ClearProducts();
        CTradeInfoCache::GetInstance()->Clear();
        data->Clear();
    }
    void StoreDict(std::vector<tagKDictRecord> recs)
    {
        tagKDictBatch b{uint32_t(recs.size()), recs.data()};
        data->m_dict.SaveDict(&b);
    }
    CData* data = nullptr;
    CDataInterface* di = nullptr;
    RecordingLibrary lib;
};

} // namespace

TEST_F(MarketStores, SubscriptionCountsAndSends)
{
    CMarketSubscription& s = di->m_subscription;
    s.AddCodes(false, 0, {101});
    s.AddCodes(false, 0, {101});
    s.RemoveCodes(false, 0, {101});
    EXPECT_EQ(s.GetCount(101), 1);
    EXPECT_EQ(di->SendSubscription(true), 0);
    ASSERT_EQ(lib.subscriptions.size(), 1u);
    EXPECT_EQ(di->SendSubscription(true), 0); // unchanged: nothing sent
    EXPECT_EQ(lib.subscriptions.size(), 1u);
    s.RemoveCodes(false, 0, {102}); // never counted: stays 0
    EXPECT_EQ(s.GetCount(102), 0);
    // A requester key makes one change only.
    s.AddCodes(false, 77, {103});
    s.AddCodes(false, 77, {104});
    EXPECT_EQ(s.GetCount(103), 1);
    EXPECT_EQ(s.GetCount(104), 0);

    // More than 128 products: refused as a whole, nothing cut or sent.
    std::vector<DWORD> many;
    for (DWORD c = 1000; c < 1130; ++c) many.push_back(c);
    s.AddCodes(false, 0, many);
    EXPECT_EQ(di->SendSubscription(false), CDataInterface::kSubscriptionRefused);
    EXPECT_EQ(lib.subscriptions.size(), 1u);
    s.RemoveCodes(false, 0, many);
    EXPECT_EQ(di->SendSubscription(true), 0);
    ASSERT_EQ(lib.subscriptions.size(), 2u);
    EXPECT_EQ(lib.subscriptions[1], (std::vector<uint32_t>{101, 103}));

    // An emptied set is sent once, so the server stops the stream.
    s.RemoveCodes(false, 0, {101});
    s.RemoveCodes(false, 0, {103});
    EXPECT_EQ(di->SendSubscription(true), 0);
    ASSERT_EQ(lib.subscriptions.size(), 3u);
    EXPECT_TRUE(lib.subscriptions[2].empty());
    EXPECT_EQ(di->SendSubscription(false), 0);
    EXPECT_EQ(lib.subscriptions.size(), 3u);
}

TEST_F(MarketStores, DictionaryNamesFuturesAndOptionsAcrossDecades)
{
    StoreDict({Record("F1", "CLXH4", {1, 3, 2}, "原油"), Record("F2", "CLXH4", {5, 3, 2}, ""),
               Record("O1", "ABC02500C4", {1, 3, 3}, "期权"), Record("O2", "ABC02500O4", {1, 3, 3}, "期权")});
    tagDictItem e;
    ASSERT_TRUE(data->m_dict.GetItem(CodeStringToInt("F1"), e));
    EXPECT_EQ(e.strNameGB, u"原油期货2014/03");
    EXPECT_EQ(e.strNameBig5, u"原油期貨2014/03");
    ASSERT_TRUE(data->m_dict.GetItem(CodeStringToInt("F2"), e));
    EXPECT_EQ(e.strNameGB, u"CLXH42014/03");
    ASSERT_TRUE(data->m_dict.GetItem(CodeStringToInt("O1"), e));
    EXPECT_EQ(e.strNameGB, u"期权2500认购期权2014/03");
    ASSERT_TRUE(data->m_dict.GetItem(CodeStringToInt("O2"), e));
    EXPECT_EQ(e.strNameGB, u"期权2500认沽期权2014/03");
    DWORD call = 0, put = 0;
    ASSERT_TRUE(data->m_dict.GetOption(u"ABC", (2014 << 16) | 3, 2500, call, put));
    EXPECT_EQ(call, CodeStringToInt("O1"));
    EXPECT_EQ(put, CodeStringToInt("O2"));

    // The year digit is read in the decade around the reference year.
    struct Case
    {
        int digit, reference, year;
    } years[] = {{4, 2014, 2014}, {4, 2026, 2024}, {9, 2026, 2029}, {2, 2026, 2032},
                 {3, 2026, 2023}, {0, 2029, 2030}, {6, 2029, 2026}};
    for (const Case& c : years) EXPECT_EQ(ResolveContractYear(c.digit, c.reference), c.year) << c.digit;
    data->Clear();
    CDict::SetContractReferenceYear(2026);
    StoreDict({Record("F1", "CLXH7", {1, 3, 2}, "原油")});
    ASSERT_TRUE(data->m_dict.GetItem(CodeStringToInt("F1"), e));
    EXPECT_EQ(e.strNameGB, u"原油期货2027/03");
}

TEST_F(MarketStores, DictionaryBatchesAnnounceAndRequestOnce)
{
    testsupport::MessageRecorder w;
    data->m_dict.AddObserver(w.m_hWnd);
    AddTradeProduct("101", "XAUUSD", 2);
    AddTradeProduct("111", "EURUSD", 5);
    // The trade checks and the name search both test the company mode (1):
    // EURUSD's mask 3 shares a bit with it, GBPUSD's mask 2 none.
    StoreDict({Record("101", "XAU/USD", {1, 3, 8}, "伦敦金", "Gold"), Record("111", "EURUSD", {2, 3, 8}, "", "Euro", 3),
               Record("121", "GBPUSD", {2, 3, 8}, "", "Pound", 2)});
    ASSERT_TRUE(testsupport::WaitUntil([&] { return w.got.size() >= 3; }));
    EXPECT_EQ(w.got[0].first, WPARAM(DC_DICT_2));
    EXPECT_EQ(w.got[1].first, WPARAM(DC_DICT));
    EXPECT_EQ(w.got[2].first, WPARAM(DC_DICT_3));
    // First dictionary: the first products and six pages are asked for.
    EXPECT_EQ(lib.pages.size(), 6u);
    ASSERT_EQ(lib.zixuan.size(), 2u);
    EXPECT_EQ(lib.zixuan[0].second, int(CodeStringToInt("101")));
    EXPECT_EQ(data->m_dict.GetFirstQueryCode(), CodeStringToInt("101"));
    EXPECT_EQ(data->m_dict.GetSecondQueryCode(), CodeStringToInt("111"));
    StoreDict({Record("101", "XAU/USD", {1, 3, 8}, "伦敦金", "Gold")});
    ASSERT_TRUE(testsupport::WaitUntil([&] { return w.got.size() >= 6; }));
    EXPECT_EQ(lib.pages.size(), 6u); // a second batch asks for nothing more

    tagDictItem e;
    EXPECT_TRUE(data->m_dict.FindItemByName(u"XAUUSD", e));
    EXPECT_EQ(e.strNameEn, u"Gold");
    EXPECT_EQ(e.strNameBig5, u"伦敦金");
    EXPECT_TRUE(data->m_dict.FindItemByName(u"EURUSD", e));
    EXPECT_FALSE(data->m_dict.FindItemByName(u"GBPUSD", e)); // mask 2 and company mode 1 share no bit
    int pos = 0;
    EXPECT_EQ(data->m_dict.GetTradableCodeAt(pos, CodeStringToInt("101")), CodeStringToInt("111"));
    EXPECT_EQ(data->m_dict.GetTradableCodeAt(pos, CodeStringToInt("101")), CodeStringToInt("111"));
    EXPECT_EQ(data->m_dict.GetTradableCodeAt(pos, CodeStringToInt("101")), CodeStringToInt("101"));
    EXPECT_EQ(pos, 3);
}

TEST_F(MarketStores, ClassificationGroups)
{
    CFenLei& f = data->m_fenLei;
    f.SaveOneStock(0x080301, u"XAUUSD", 1);
    f.SaveOneStock(0x080301, u"XAUUSD", 1);
    f.SaveOneStock(0x080301, u"XAUUSD", 2);
    f.SaveOneStock(0x080301, u"AGUSD", 3);
    EXPECT_EQ(f.GetCodeCount(0xFF080301), 3);
    std::vector<DWORD> codes;
    ASSERT_TRUE(f.GetCodes(0x080301, codes));
    EXPECT_EQ(codes, (std::vector<DWORD>{3, 1, 2}));
    EXPECT_EQ(f.GetCodeAt(0x080301, 3), 0u);
    EXPECT_FALSE(f.GetCodes(0x080399, codes));
    EXPECT_EQ(codes.size(), 3u);
    // Stepping skips products that are not tradable (no trade product).
    AddTradeProduct("1", "A", 2);
    AddTradeProduct("3", "C", 2);
    StoreDict({Record("1", "A", {1, 3, 8}), Record("2", "B", {1, 3, 8}), Record("3", "C", {1, 3, 8})});
    f.SaveOneStock(0x010203, u"A", CodeStringToInt("1"));
    f.SaveOneStock(0x010203, u"B", CodeStringToInt("2"));
    f.SaveOneStock(0x010203, u"C", CodeStringToInt("3"));
    EXPECT_EQ(f.GetNextTradableCode(CodeStringToInt("3"), 0x010203), CodeStringToInt("1"));
    EXPECT_EQ(f.GetPrevTradableCode(CodeStringToInt("1"), 0x010203), CodeStringToInt("3"));
    EXPECT_EQ(f.GetNextTradableCode(CodeStringToInt("9"), 0x010203), CodeStringToInt("9"));
    EXPECT_EQ(f.GetNextTradableCode(CodeStringToInt("1"), 0x010203), CodeStringToInt("3"));
    EXPECT_EQ(f.CountTradableCodes(0x010203), 2);
}

TEST_F(MarketStores, ConnectionStates)
{
    CState* s = CState::GetInstance();
    s->Clear();
    testsupport::MessageRecorder w, board;
    s->AddObserver(w.m_hWnd);
    data->m_marketData.AddObserver(board.m_hWnd);
    s->OnServerState({1, 1, 0});
    s->OnServerState({1, 1, 0}); // same state: no 18, but 39 again
    s->OnServerState({4, 1, 1}); // history server state 4: nothing at all
    s->OnLoginState({1, -3, 0});
    ASSERT_TRUE(testsupport::WaitUntil([&] { return w.got.size() >= 4; }));
    testsupport::WaitUntil([] { return false; }, 100);
    ASSERT_EQ(w.got.size(), 4u);
    EXPECT_EQ(w.got[0].first, WPARAM(DC_SERVER_STATE));
    EXPECT_EQ(w.got[1].first, WPARAM(DC_SERVER_STATE_REPORT));
    EXPECT_EQ(w.got[2].first, WPARAM(DC_SERVER_STATE_REPORT));
    EXPECT_EQ(w.got[3], (std::pair<WPARAM, LPARAM>(DC_LOGIN_REFUSED, -3)));
    // Stale data of the quote server is cleared at the next login, once.
    s->OnServerState({3, 1, 0});
    s->OnLoginState({1, 1, 1});
    s->OnLoginState({1, 1, 1});
    testsupport::WaitUntil([] { return false; }, 100);
    int resets = 0;
    for (auto& m : board.got) resets += m.first == DC_MARKET_RESET;
    EXPECT_EQ(resets, 1);
}

TEST_F(MarketStores, QuoteStoreEdgeCases)
{
    AddTradeProduct("102", "XAGUSD", 3, 10, 4);
    StoreDict({Record("101", "XAUUSD", {1, 3, 8}), Record("102", "XAGUSD", {1, 3, 8}), Record("103", "X3", {1, 3, 8})});
    data->m_fenLei.SaveOneStock(0x080301, u"XAUUSD", CodeStringToInt("101"));
    testsupport::MessageRecorder board;
    data->m_marketData.AddObserver(board.m_hWnd);
    CMarketData& md = data->m_marketData;
    const DWORD gold = CodeStringToInt("101"), silver = CodeStringToInt("102");

    // A notification of a product that no page brought is dropped, not marked.
    EXPECT_FALSE(md.SaveOneMarket(gold, StoreQuote(gold, 2350, 100), CMarketData::MODE_NOTIFY));
    md.FlushChanged();
    // A page of one row announces that row's code; of three rows, the key.
    const tagKQuoteRecord one[] = {StoreQuote(gold, 2350, 0)};
    md.OnMarketPage({0x080301, 0, 0, 0, 1}, one, true);
    const tagKQuoteRecord three[] = {StoreQuote(gold, 2350, 100), StoreQuote(silver, 28, 100),
                                     StoreQuote(CodeStringToInt("103"), 1, 100)};
    md.OnMarketPage({0x080301, 0, 0, 0, 3}, three, true);
    tagQuote row;
    ASSERT_TRUE(md.GetOneMarket(silver, row, nullptr, false));
    EXPECT_FLOAT_EQ(row.F(5), 28.0f);
    EXPECT_EQ(row.strSymbol, u"XAGUSD");
    // The trade product's spreads move the stored prices: sell - 4 points,
    // buy + (10 - 4) points, at 3 decimals.
    EXPECT_FLOAT_EQ(row.F(11), 28.496f);
    EXPECT_FLOAT_EQ(row.F(10), 28.006f);
    // The notification now stores; a time of 0 is stored as 0xFFFFFFFF.
    ASSERT_TRUE(md.SaveOneMarket(gold, StoreQuote(gold, 2351, 0), CMarketData::MODE_NOTIFY));
    ASSERT_TRUE(md.GetOneMarket(gold, row, nullptr, false));
    EXPECT_EQ(row.U(14), 0xFFFFFFFFu);
    EXPECT_FLOAT_EQ(row.F(5), 2351.0f);
    EXPECT_FLOAT_EQ(row.F(3), 2351.0f); // the high follows
    EXPECT_FLOAT_EQ(row.F(9), 1.0f); // change against the previous close

    ASSERT_TRUE(testsupport::WaitUntil([&] { return board.got.size() >= 4; }));
    EXPECT_EQ(board.got[0], (std::pair<WPARAM, LPARAM>(DC_MARKET_PAGE, LPARAM(gold))));
    EXPECT_EQ(board.got[1], (std::pair<WPARAM, LPARAM>(DC_REFRESH_ALL, -1)));
    EXPECT_EQ(board.got[2], (std::pair<WPARAM, LPARAM>(DC_MARKET_PAGE, 0x080301)));
    board.got.clear();
    md.FlushChanged();
    md.FlushChanged(); // the second flush posts nothing
    testsupport::WaitUntil([] { return false; }, 100);
    std::multiset<std::pair<WPARAM, LPARAM>> got(board.got.begin(), board.got.end());
    EXPECT_EQ(got.count({DC_QUOTE, LPARAM(gold)}), 1u);
    EXPECT_EQ(got.count({DC_DETAIL_LIST, LPARAM(gold)}), 1u);

    // Unknown code: false, all quote bytes 0xFF. Known but never quoted:
    // false with names filled.
    EXPECT_FALSE(md.GetOneMarket(CodeStringToInt("999"), row, nullptr, false));
    EXPECT_EQ(row.U(5), 0xFFFFFFFFu);
    StoreDict({Record("104", "NEW", {1, 3, 8}, "新")});
    EXPECT_FALSE(md.GetOneMarket(CodeStringToInt("104"), row, nullptr, false));
    EXPECT_EQ(row.strSymbol, u"NEW");
    EXPECT_EQ(row.nFilled, 1);

    // A page asked with 800 rows gives at most 500; column 21 uses the
    // cache of column 0.
    auto page = std::make_unique<tagMarketPage>();
    md.GetMarketPage(0x080301, 21, 1, 0, 800, *page, nullptr, false);
    EXPECT_EQ(page->nCount, 500);
    std::set<DWORD> firstRows;
    for (int i = 0; i < 4; ++i) firstRows.insert(page->rows[i].nCodeId);
    EXPECT_TRUE(firstRows.count(gold) && firstRows.count(silver));

    // Before the data-ready flag a quote callback neither stores nor posts.
    CState::GetInstance()->m_bDataReady = false;
    auto q = StoreQuote(silver, 99, 200);
    EXPECT_EQ(di->OnNotifyMarket(&q, 0), 1);
    CState::GetInstance()->m_bDataReady = true;
    ASSERT_TRUE(md.GetOneMarket(silver, row, nullptr, false));
    EXPECT_FLOAT_EQ(row.F(5), 28.0f);
    EXPECT_EQ(di->OnNotifyMarket(nullptr, 0), 0);
}

TEST_F(MarketStores, CentralStoreTablesAndClocks)
{
    // A key that no page has filled gives an empty map (the index itself
    // survives Clear, so only a key no other test pages is used here).
    EXPECT_TRUE(data->GetClassIndex(0x123456).empty());

    // 2024-06-01 12:00 UTC: the window is 2024-03-10 02:00 to 2024-11-03 02:00.
    SetQuoteServerTime(1717243200u);
    data->OnQuoteServerTime(0); // a time of 0 leaves the clock but recomputes the window
    EXPECT_EQ(data->m_nDstStart, 1710036000);
    EXPECT_EQ(data->m_nDstEnd, 1730599200);
    EXPECT_GE(GetQuoteServerTime(), 1717243200u);
    EXPECT_LE(GetQuoteServerTime(), 1717243202u);

    uint8_t rec[40] = {};
    const DWORD code = 3223601;
    std::memcpy(rec, &code, 4);
    const uint16_t minutes = 23 * 60 + 5;
    std::memcpy(rec + 4, &minutes, 2);
    data->SaveDayStart(rec);
    int h = 0, m = 0;
    ASSERT_TRUE(data->GetDayStart(code, h, m));
    EXPECT_EQ(h, 23);
    EXPECT_EQ(m, 5);
    EXPECT_FALSE(data->GetDayStart(1, h, m));

    // Market state: type 1 with state 5 resets although the state is not 2.
    testsupport::MessageRecorder board;
    data->m_marketData.AddObserver(board.m_hWnd);
    const uint8_t st[2] = {1, 5};
    di->OnMarketState(st);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !board.got.empty(); }));
    EXPECT_EQ(board.got[0].first, WPARAM(DC_MARKET_RESET));
}

TEST_F(MarketStores, CrossProductsPullInTheirConversionQuote)
{
    AddTradeProduct("118", "EURJPY", 3, 0, 0, u"EUR", u"JPY");
    AddTradeProduct("120", "USDEUR", 5, 0, 0, u"USD", u"EUR");
    EXPECT_EQ(GetConversionCodes(CodeStringToInt("118")), (std::vector<DWORD>{CodeStringToInt("120")}));
    AddTradeProduct("111", "EURUSD", 5, 0, 0, u"EUR", u"USD");
    EXPECT_EQ(GetConversionCodes(CodeStringToInt("118")), (std::vector<DWORD>{CodeStringToInt("111")}));
    EXPECT_TRUE(GetConversionCodes(CodeStringToInt("111")).empty()); // profit in USD: no conversion
    di->m_subscription.AddCodes(true, 0, {CodeStringToInt("118")});
    EXPECT_EQ(di->m_subscription.GetSubscribedCodes(),
              (std::vector<DWORD>{CodeStringToInt("111"), CodeStringToInt("118")}));
    EXPECT_EQ(di->SwitchSubscription(CodeStringToInt("118"), CodeStringToInt("120"), true), 0);
    ASSERT_EQ(lib.subscriptions.size(), 1u);
    EXPECT_EQ(lib.subscriptions[0], (std::vector<uint32_t>{CodeStringToInt("120")}));
}

TEST_F(MarketStores, DisplayTimeZoneAnnouncesCode40)
{
    testsupport::MessageRecorder w;
    data->AddObserver(w.m_hWnd);
    SetTimeZoneSetting(g_nDisplayTimeZone); // unchanged: announced, nothing stored
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !w.got.empty(); }));
    EXPECT_EQ(w.got[0], (std::pair<WPARAM, LPARAM>(DC_TIME_ZONE, 0)));
}

// Quotes are stored and marked on the quote library's thread while the GUI
// thread's timer flushes the marks: one hold of the store's lock covers both a
// quote and its mark, so every product whose quote was stored is announced
// once the stores are done, and each announcement finds its quote stored.
TEST_F(MarketStores, QuotesStoredOnAnotherThreadAreAllAnnouncedByTheFlushes)
{
    constexpr int kProducts = 40;
    std::vector<tagKDictRecord> recs;
    std::vector<DWORD> codes;
    for (int i = 0; i < kProducts; ++i) {
        char code[8];
        std::snprintf(code, sizeof code, "%03d", 200 + i);
        recs.push_back(Record(code, code, {1, 3, 8}));
        codes.push_back(CodeStringToInt(code));
    }
    StoreDict(recs);
    CMarketData& md = data->m_marketData;
    std::vector<tagKQuoteRecord> page;
    for (DWORD c : codes) page.push_back(StoreQuote(c, 10, 100));
    md.OnMarketPage({0x080301, 0, 0, 0, uint16_t(kProducts)}, page.data(), false);
    md.FlushChanged();
    testsupport::MessageRecorder board;
    md.AddObserver(board.m_hWnd);

    std::atomic<bool> done{false};
    std::thread quotes([&] {
        for (int round = 1; round <= 200; ++round)
            for (DWORD c : codes)
                md.SaveOneMarket(c, StoreQuote(c, 10 + float(round), 100 + uint32_t(round)), CMarketData::MODE_NOTIFY);
        done = true;
    });
    while (!done) md.FlushChanged();
    quotes.join();
    md.FlushChanged();
    md.FlushChanged(); // nothing left to announce
    std::set<LPARAM> announced;
    ASSERT_TRUE(testsupport::WaitUntil([&] {
        for (auto& m : board.got)
            if (m.first == DC_QUOTE) announced.insert(m.second);
        board.got.clear();
        return announced.size() >= size_t(kProducts);
    }));
    for (DWORD c : codes) {
        EXPECT_TRUE(announced.count(LPARAM(c))) << c;
        tagQuote row;
        ASSERT_TRUE(md.GetOneMarket(c, row, nullptr, false));
        EXPECT_FLOAT_EQ(row.F(5), 210.0f);
    }
    // A flush after the last one posts nothing more.
    board.got.clear();
    md.FlushChanged();
    testsupport::WaitUntil([] { return false; }, 100);
    for (auto& m : board.got) EXPECT_NE(m.first, WPARAM(DC_QUOTE));
}
