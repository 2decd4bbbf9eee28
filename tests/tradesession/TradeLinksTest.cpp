// The program's own answers to the trade store's questions (CTradeEnvironment)
// and to the market stores' questions about the trade store (CTradeStoreLink),
// read from the real stores and configuration files.
#include "tradesession/TradeLinks.h"

#include "core/ClientConfig.h"
#include "core/Config.h"
#include "marketdata/Data.h"
#include "marketdata/DeepReportData.h"
#include "marketdata/InterfaceSymbol.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/ProfitCalc.h"
#include "platform/KDataProtocol.h"
#include "support/TestSupport.h"
#include "tradesession/ProductGroup.h"
#include "tradesession/TradeData.h"

#include <gtest/gtest.h>

namespace {

// Checks both directions of the link between trade store and market stores: the environment
// through which the trade store reads quotes, symbols, clock and configuration, and the store link
// through which the market side reads the trade store. The stores are process-wide singletons, so
// each test starts by clearing them and ends by removing the links and resetting the globals it
// may have changed. Tests fill a store directly and then ask the same thing through the interface,
// which shows that the answer comes from the real store.
class TradeLinksTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CClientConfig::DestroyInstance();
        CTradeData::DestroyInstance();
        // The store refuses to map trade names to quotes until a group has been received; one test
        // relies on this start state.
        SetGroupReceived(false);
        // Only the symbols this test adds: other tests fill the registry too.
        CInterfaceSymbol::GetInstance()->Clear();
        data = CData::GetInstance();
        data->Clear();
        data->Init();
        InstallTradeSessionLinks();
        // Fetched after the install, since that call is what puts the environment in place.
        env = GetTradeEnvironment();
    }
    void TearDown() override
    {
        // Both links are taken out before the stores behind them are destroyed.
        SetTradeEnvironment(nullptr);
        SetTradeStoreLink(nullptr);
        CTradeData::DestroyInstance();
        SetGroupReceived(false);
        CInterfaceSymbol::GetInstance()->Clear();
        data->Clear();
        CClientConfig::DestroyInstance();
        CConfig::DestroyInstance();
        // Server time and display zone are globals that the market store test changes; left alone,
        // they would shift the times seen by later tests.
        SetServerTime(0);
        g_nDisplayTimeZone = 0;
    }

    // One dictionary entry of the quote source: code "101", symbol XAUUSD.
    void StoreGoldEntry()
    {
        kdata::DictEntry e;
        e.codeId = kGold;
        // The third class, 8, comes back as the entry's kind. The quote record in the market store
        // test uses the same three classes.
        e.cls[0] = 1;
        e.cls[1] = 3;
        e.cls[2] = 8;
        e.digits = 2;
        e.pipRatio = 10;
        e.symbol = "XAUUSD";
        e.nameGB = "黄金";
        e.nameBig5 = "黃金";
        e.nameEn = "Gold";
        // 6 is binary 110. A lookup by name needs a bit in common with the company mode, so mode 1
        // misses this entry and mode 6 finds it.
        e.permission = 6;
        tagKDictRecord r;
        // A fatal assertion leaves only this helper, not the calling test. The dictionary then
        // stays empty, and the caller's own checks fail next.
        ASSERT_TRUE(kdata::ToDictRecord(e, r));
        tagKDictBatch batch{1, &r};
        data->m_dict.SaveDict(&batch);
    }

    const DWORD kGold = CodeStringToInt("101");
    // As a member it is constructed before SetUp runs, so the temporary program folder is in place
    // when the stores are set up.
    testsupport::TempAppFolder home;
    CData* data = nullptr;
    const ITradeEnvironment* env = nullptr;
};

} // namespace

TEST_F(TradeLinksTest, EnvironmentReadsTheMarketStores)
{
    // Makes sure the answers below come from the program's own environment and not from some other
    // implementation.
    ASSERT_NE(dynamic_cast<const CTradeEnvironment*>(env), nullptr);
    tagTradeDictInfo entry;
    EXPECT_FALSE(env->IsDictLoaded());
    // A lookup in an empty dictionary answers false instead of handing back a blank entry.
    EXPECT_FALSE(env->GetDictItem(kGold, entry));

    StoreGoldEntry();
    EXPECT_TRUE(env->IsDictLoaded());
    ASSERT_TRUE(env->GetDictItem(kGold, entry));
    EXPECT_EQ(entry.nCodeId, kGold);
    EXPECT_EQ(entry.nKind, 8);
    EXPECT_EQ(entry.nDigits, 2);
    EXPECT_EQ(entry.nPipsRatio, 10);
    EXPECT_EQ(entry.nPermission, 6u);
    EXPECT_EQ(entry.strSymbolName, u"XAUUSD");
    EXPECT_EQ(entry.strNames[0], u"黄金");
    EXPECT_EQ(entry.strNames[1], u"黃金");
    EXPECT_EQ(entry.strNames[2], u"Gold");
    tagTradeDictInfo byName;
    // The program folder's company mode (1) shares no bit with the entry's 6.
    EXPECT_FALSE(env->FindDictItemByName(u"XAUUSD", byName));
    EXPECT_FALSE(env->GetDictItem(CodeStringToInt("999"), entry));

    auto symbol = std::make_shared<RAVN5_DATA_SYMBOL>();
    symbol->id = 7;
    symbol->Name = u"XAUUSD";
    CInterfaceSymbol::GetInstance()->Add(*symbol);
    // Compares the pointers, so the environment must hand out the registry's own shared object and
    // not a copy.
    EXPECT_EQ(env->FindRegistrySymbol(7), CInterfaceSymbol::GetInstance()->FindShared(7));
    ASSERT_NE(env->FindRegistrySymbol(7), nullptr);
    EXPECT_EQ(env->FindRegistrySymbol(8), nullptr);

    const int64_t t = 1797242400; // 2026-12-14 10:00 UTC
    SetServerTime(t);
    EXPECT_EQ(env->GetServerTime(), t);
    // Taken while the display zone is still 0, as a reference for the same moment formatted in
    // zone 8.
    const CString utcText = env->FormatTimeInZone(t);
    g_nDisplayTimeZone = 8;
    EXPECT_EQ(env->GetDisplayTimeZone(), 8);
    EXPECT_FALSE(utcText.IsEmpty());
    EXPECT_NE(env->FormatTimeInZone(t), utcText) << "the display zone moves the text";

    double price = 0;
    EXPECT_FALSE(env->GetQuoteLastPrice(kGold, price));
    tagKQuoteRecord q{};
    // Both prices are exact in float, so the comparison as double holds. The sell price is half a
    // unit higher, so taking it by mistake would show.
    q.fPreClose = q.fOpen = q.fHigh = q.fLow = q.fPrice = q.fBuy = 2350.0f;
    q.fSell = 2350.5f;
    q.nTime = 100;
    q.cls[0] = 1;
    q.cls[1] = 3;
    q.cls[2] = 8;
    q.nCodeId = kGold;
    // The page key 0x080301 holds the quote's classes 1, 3 and 8, lowest byte first.
    data->m_marketData.OnMarketPage({0x080301, 0, 0, 0, 1}, &q, false);
    ASSERT_TRUE(env->GetQuoteLastPrice(kGold, price));
    EXPECT_DOUBLE_EQ(price, 2350.0);

    // The cell-mode windows hear of trade changes through their own store.
    testsupport::MessageRecorder tiles;
    CDeepReportData::GetInstance()->AddObserver(tiles.m_hWnd);
    env->NotifyDeepReport(DC_DEEP_REPORT, 0);
    // The notification reaches the window as a message, so the test waits for it instead of
    // checking at once.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !tiles.got.empty(); }));
    EXPECT_EQ(tiles.got[0], (std::pair<WPARAM, LPARAM>(DC_DEEP_REPORT, 0)));
}

TEST_F(TradeLinksTest, EnvironmentReadsTheConfiguration)
{
    // Each value reaches one getter of the environment, and the file is written before the first
    // of them is asked.
    testsupport::WriteFile(home.file("config/zqclt.ini"),
                           "[CONFIGVALUE]\n"
                           "company-mode=6\n"
                           "symbolparam-ndigits=3\n"
                           "code-xauusd=XAU1\n"
                           "code-xagusd=XAG1\n"
                           "[FUNCCTL]\n"
                           "endtime-show=0\n"
                           "uspread-float=2\n");
    CConfig* cfg = CConfig::GetInstance();
    ASSERT_TRUE(cfg->SetCurrentUser(u"trader07", u"", 0));
    cfg->SetDemo(true);

    EXPECT_EQ(env->GetUserName(), u"trader07");
    EXPECT_TRUE(env->IsDemo());
    EXPECT_EQ(env->GetCompanyMode(), 6);
    EXPECT_EQ(env->GetDefaultSymbolDigits(), 3);
    EXPECT_EQ(env->GetEndTimeShow(), 0);
    // Despite its name this passes on the configured number, 2, and does not reduce it to yes or
    // no.
    EXPECT_EQ(env->IsSpreadFloat(), 2);
    EXPECT_EQ(env->GetXauUsdCode(), u"XAU1");
    EXPECT_EQ(env->GetXagUsdCode(), u"XAG1");

    // With the company mode sharing a bit with the entry, the name is found.
    StoreGoldEntry();
    tagTradeDictInfo byName;
    ASSERT_TRUE(env->FindDictItemByName(u"XAUUSD", byName));
    EXPECT_EQ(byName.nCodeId, kGold);

    cfg->SetDemo(false);
    EXPECT_FALSE(env->IsDemo());
}

// The charts take a product's price digits from here, never its state.
TEST_F(TradeLinksTest, ThePriceDigitsOfAProductAreItsDictionaryDigits)
{
    EXPECT_EQ(GetSymbolTradeState(kGold), 3) << "unknown product";
    StoreGoldEntry();
    tagSymbolTradeInfo info;
    ASSERT_TRUE(GetTradeStoreLink()->GetSymbolTradeInfo(kGold, info));
    // If code and digits were equal, the check below could not tell which of the two was returned.
    ASSERT_NE(info.nCode, info.nDigits);
    // The function returns the dictionary's digits, 2 for this entry, although its name speaks of
    // a state.
    EXPECT_EQ(GetSymbolTradeState(kGold), 2);
}

TEST_F(TradeLinksTest, StoreLinkAnswersFromTheTradeStore)
{
    ITradeStoreLink* link = GetTradeStoreLink();
    ASSERT_NE(dynamic_cast<CTradeStoreLink*>(link), nullptr);
    CTradeData* store = CTradeData::GetInstance();

    RAVN5_GROUP_INFO group;
    group.Currency = u"EUR";
    store->SetGroup(group);
    EXPECT_EQ(link->GetAccountCurrency(), u"EUR");

    auto product = std::make_shared<tagTradeProduct>();
    product->strTradeName = "XAU.USD";
    product->strSourceName = "101";
    product->strDisplayName = u"XAU.USD";
    product->nQuoteCodeId = kGold;
    store->MapProduct(product);
    // The same object is found by its trade name and by its source name "101", so both lookups
    // share one product.
    EXPECT_EQ(link->FindProduct(u"XAU.USD"), product);
    EXPECT_EQ(link->FindProductBySource("101"), product);
    EXPECT_EQ(link->FindProductBySource("102"), nullptr);

    store->AddNameMapping("XAUUSD", "GOLD");
    EXPECT_EQ(link->MapSymbolName("XAUUSD"), "GOLD");
    // A name without a mapping comes back unchanged, so callers need no separate check for a miss.
    EXPECT_EQ(link->MapSymbolName("EURUSD"), "EURUSD");

    // The symbol checks and the name-to-quote mapping are the store's own.
    tagSymbolTradeInfo info, fromStore;
    // The link is held against the store's own answer rather than a fixed one, so the test stays
    // valid when the store's rules change.
    EXPECT_EQ(link->GetSymbolTradeInfo(kGold, info), store->GetSymbolTradeInfo(kGold, fromStore));
    EXPECT_EQ(info.nCode, fromStore.nCode);
    DWORD code = 0;
    EXPECT_FALSE(link->GetQuoteIdByTradeSymbol("XAU.USD", code)) << "no group received yet";

    RAVN5_TRADETIME_INFO tt;
    tt.ID = 31;
    tt.SymbolID = 7;
    store->AddOrUpdateTradeTime(&tt);
    RAVN5_HOLIDAY_INFO h;
    h.ID = 41;
    store->AddOrUpdateHoliday(&h);
    ASSERT_EQ(link->GetTradeTimeList().size(), 1u);
    EXPECT_EQ(link->GetTradeTimeList()[0]->ID, 31u);
    ASSERT_EQ(link->GetHolidayList().size(), 1u);
    EXPECT_EQ(link->GetHolidayList()[0]->ID, 41u);

    // The link also works in the other direction: what the market side sets through it lands in
    // the trade store.
    link->SetSessionTime(1234);
    EXPECT_EQ(store->GetSessionTime(), 1234);
    testsupport::MessageRecorder window;
    link->AddObserver(window.m_hWnd);
    store->NotifyObservers(0, TC_ACCOUNT_GROUP, 0);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !window.got.empty(); }));
    EXPECT_EQ(window.got[0].first, WPARAM(TC_ACCOUNT_GROUP));

    // Without the installed link the market stores see an empty trade store.
    SetTradeStoreLink(nullptr);
    link = GetTradeStoreLink();
    EXPECT_EQ(link->FindProduct(u"XAU.USD"), nullptr);
    EXPECT_EQ(link->FindProductBySource("101"), nullptr);
    EXPECT_TRUE(link->GetAccountCurrency().IsEmpty());
    EXPECT_TRUE(link->GetTradeTimeList().empty());
    // The store still maps this name to "GOLD"; getting the name back unchanged shows that the
    // store is no longer asked.
    EXPECT_EQ(link->MapSymbolName("XAUUSD"), "XAUUSD");
}
