// The favourites store: blocks and their limits, codes, moves, the blob of
// the client store and its load through the configuration, the block list
// of the editors, the favourites page of the quote store; and the quote
// store's day reset on the time-sharing store's trading day.
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/SettingsBlobs.h"
#include "marketdata/Data.h"
#include "marketdata/MarketLinks.h"
#include "marketdata/TradingSessions.h"
#include "platform/ClientStore.h"
#include "support/TestSupport.h"
#include "tradesession/TradeLinks.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

namespace {

const CString kDefault = kFavouritesBlockName;
const CString kHold = kHoldingsBlockName;

std::vector<int32_t> Codes(CZiXuan& z, const CString& block)
{
    std::vector<int32_t> out;
    z.GetBlockCodes(block, out);
    return out;
}

// Gives each test a newly made CData and an open client store, so blocks, dictionary items and
// observers of an earlier test cannot show up.
class FavouritesStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        InstallTradeSessionLinks();
        CData::DestroyInstance();
        Fav().Init();
        ASSERT_EQ(CClientStore::GetInstance()->OpenDb(u"fav"), 1);
    }
    void TearDown() override
    {
        CClientStore::ReleaseInstance();
        CData::DestroyInstance();
        // The configuration is not destroyed here, so a product type left set would carry over
        // into the next test.
        CConfig::GetInstance()->m_nPrdType = 0;
    }
    static CZiXuan& Fav() { return CData::GetInstance()->m_ziXuan; }
    // Reads in two steps: the call with a null buffer yields only the size, the second fills a
    // buffer of that size. An empty string means that nothing is stored.
    static std::string StoredBlob()
    {
        int size = 0;
        if (!CClientStore::GetInstance()->LoadUserConfigParamBlobInfo(DB_CONFIG_FAVOURITES, nullptr, size)) return {};
        std::string b(size_t(size), '\0');
        CClientStore::GetInstance()->LoadUserConfigParamBlobInfo(DB_CONFIG_FAVOURITES, b.data(), size);
        return b;
    }

    // As a member it is built before SetUp opens the database and destroyed after TearDown has
    // released it, so the folder outlasts the open store.
    testsupport::TempAppFolder m_app;
};

TEST_F(FavouritesStoreTest, PinyinSearchKeepsEveryLetteredSymbol)
{
    CData* data = CData::GetInstance();
    const char16_t* symbols[] = {u"XAUUSD", u"XAGUSD", u"101", u"XPTUSD"};
    DWORD code = 0x501;
    for (const char16_t* sym : symbols) {
        tagDictRecord r{};
        // Copies the characters without a terminator; the zeroed record supplies it.
        std::memcpy(r.szSymbol, sym, std::char_traits<char16_t>::length(sym) * sizeof(char16_t));
        data->m_dict.SaveDictItem(code++, r);
    }
    std::map<int, std::unique_ptr<tagDictItem>> found;
    ASSERT_TRUE(data->m_dict.SearchByPinyin(u"X", found));
    std::set<CString> names;
    for (const auto& [key, item] : found) names.insert(item->strSymbol);
    EXPECT_EQ(names, (std::set<CString>{u"XAUUSD", u"XAGUSD", u"XPTUSD"}));
    found.clear();
    ASSERT_TRUE(data->m_dict.SearchByPinyin(u"1", found));
    ASSERT_EQ(found.size(), 1u);
    // The numeric symbol is keyed by its own number, 101, and not by its code id, 0x503.
    EXPECT_EQ(found.begin()->first, 101);
}

} // namespace

TEST_F(FavouritesStoreTest, BlockLimitsAndFixedNames)
{
    CZiXuan& z = Fav();
    EXPECT_EQ(z.AddBlock(kDefault), CZiXuan::ZX_EXISTS);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(z.AddBlock(CString(u"B") + CString(std::to_string(i))), 0);
    // Four added blocks beside the fixed ones fill the store. Deleting B0 below frees a place, and
    // the same name is then accepted.
    EXPECT_EQ(z.AddBlock(u"seventh"), CZiXuan::ZX_TOO_MANY_BLOCKS);
    EXPECT_EQ(z.DeleteBlock(kDefault), CZiXuan::ZX_FIXED_NAME);
    EXPECT_EQ(z.RenameBlock(kHold, u"x"), CZiXuan::ZX_FIXED_NAME);
    EXPECT_EQ(z.RenameBlock(u"B0", u"B1"), CZiXuan::ZX_EXISTS);
    EXPECT_EQ(z.DeleteBlock(u"nope"), CZiXuan::ZX_NO_BLOCK);
    EXPECT_EQ(z.DeleteBlock(u"B0"), 0);
    EXPECT_EQ(z.AddBlock(u"seventh"), 0);
}

TEST_F(FavouritesStoreTest, CodeLimitsAndNotices)
{
    CZiXuan& z = Fav();
    testsupport::MessageRecorder rec;
    z.AddObserver(rec.GetSafeHwnd());
    for (int i = 1; i <= 50; ++i) ASSERT_EQ(z.AddCode(kDefault, i), 0);
    EXPECT_EQ(z.AddCode(kDefault, 51), CZiXuan::ZX_FULL);
    EXPECT_EQ(z.AddCode(kDefault, 7), CZiXuan::ZX_FULL); // the count is checked first
    // Zero is answered with success even though the block is full, but nothing is added and no
    // notice goes out; the count of 111 below depends on that.
    EXPECT_EQ(z.AddCode(kDefault, 0), 0);
    // The holdings block is not bound by the limit of 50, yet a code cannot be taken out of it
    // through RemoveCode.
    for (int i = 1; i <= 60; ++i) ASSERT_EQ(z.AddCode(kHold, i), 0);
    EXPECT_EQ(z.GetBlockCodeCount(kHold), 60);
    EXPECT_EQ(z.RemoveCode(kHold, 3), CZiXuan::ZX_HOLDINGS);
    z.AddBlock(u"mine");
    std::vector<int32_t> sixty;
    for (int i = 1; i <= 60; ++i) sixty.push_back(100 + i);
    // A list that is too long is cut to 50 codes and still reported as full, so ZX_FULL from this
    // call does not mean that the block is unchanged.
    EXPECT_EQ(z.SetBlockCodes(u"mine", sixty), CZiXuan::ZX_FULL);
    EXPECT_EQ(z.GetBlockCodeCount(u"mine"), 50);
    // 112 messages are expected: 111 about codes and one about the added block, which carries a
    // different message. The refused calls add none.
    testsupport::WaitUntil([&] { return rec.got.size() >= 112; }, 2000);
    // 50 + 60 additions, one block added, one SetBlockCodes (also on -1).
    EXPECT_EQ(std::count_if(rec.got.begin(), rec.got.end(), [](auto& m) { return m.first == DC_ZIXUAN_CODES; }), 111);
}

TEST_F(FavouritesStoreTest, MovesAndSteps)
{
    CZiXuan& z = Fav();
    z.SetBlockCodes(kDefault, {1, 2, 3, 4, 5});
    // The target index counts after the code has been taken out: without 1 the list is 2, 3, 4, 5,
    // and index 2 puts it between 3 and 4.
    z.MoveCode(kDefault, 1, 2);
    EXPECT_EQ(Codes(z, kDefault), (std::vector<int32_t>{2, 3, 1, 4, 5}));
    // An index past the end is limited to the end, so 2 becomes the last code.
    z.MoveCode(kDefault, 2, 9);
    EXPECT_EQ(Codes(z, kDefault), (std::vector<int32_t>{3, 1, 4, 5, 2}));
    z.MoveCode(kDefault, 77, 0); // not held: intact
    EXPECT_EQ(Codes(z, kDefault), (std::vector<int32_t>{3, 1, 4, 5, 2}));
    // Stepping wraps around: 2 is last, so its next is the first code, 3, and the previous of 3 is
    // 2 again. An unknown code steps to the first one, while an unknown block hands the given code
    // back.
    EXPECT_EQ(z.GetNextCode(kDefault, 2), 3);
    EXPECT_EQ(z.GetPrevCode(kDefault, 3), 2);
    EXPECT_EQ(z.GetNextCode(kDefault, 99), 3);
    EXPECT_EQ(z.GetNextCode(u"none", 99), 99);
}

TEST_F(FavouritesStoreTest, SaveLoadsBackThroughTheConfigurationAndADamagedBlobIsRefused)
{
    CZiXuan& z = Fav();
    // The user's first login: nothing stored yet, the fixed blocks are theirs.
    InstallMarketDataLinks();
    // Zero means that no blocks were loaded. The call is needed all the same, because Save refuses
    // to write until the user's load has been made.
    EXPECT_EQ(CConfig::GetInstance()->LoadFavouriteBlocks(), 0);
    z.SetBlockCodes(kDefault, {11, 12, 13});
    z.AddBlock(u"empty");
    z.AddCode(kHold, 99);
    ASSERT_TRUE(z.Save());
    const std::string blob = StoredBlob();
    EXPECT_EQ(blob.size(), 124u); // 4 + 54 x 2 + 12, holdings left out

    // The configuration's load after login fills the store (the blob's target).
    z.DeleteAllBlocks();
    EXPECT_EQ(CConfig::GetInstance()->LoadFavouriteBlocks(), 1);
    EXPECT_EQ(Codes(z, kDefault), (std::vector<int32_t>{11, 12, 13}));
    EXPECT_TRUE(z.HasBlock(u"empty"));
    // The 99 put into the holdings block was never part of the blob, so the load does not bring it
    // back.
    EXPECT_EQ(z.GetBlockCodeCount(kHold), 0);

    // A blob whose counts run past its end: logged, defaults kept.
    std::string bad = blob;
    int32_t many = 1000;
    // The first block's count lies behind the leading 4 bytes and 50 bytes of that block, at
    // offset 54. A count of 1000 would need 4000 bytes of codes in a blob of 124.
    std::memcpy(bad.data() + 4 + 50, &many, 4);
    CClientStore::GetInstance()->SavUserConfigParamBlobInfo(DB_CONFIG_FAVOURITES, bad.data(), int(bad.size()));
    // Emptied first, so that a block found after the refused load cannot be a leftover of the good
    // one.
    z.DeleteAllBlocks();
    EXPECT_EQ(CConfig::GetInstance()->LoadFavouriteBlocks(), 0);
    EXPECT_TRUE(z.HasBlock(kDefault));
    EXPECT_EQ(z.GetBlockCodeCount(kDefault), 0);
    EXPECT_FALSE(z.HasBlock(u"empty"));
}

TEST_F(FavouritesStoreTest, ClearSavesOnceUntilTheNextInit)
{
    CZiXuan& z = Fav();
    InstallMarketDataLinks();
    CConfig::GetInstance()->LoadFavouriteBlocks();
    z.SetBlockCodes(kDefault, {5});
    z.Clear();
    // One block with one code: 4 + 54 + 4 = 62 bytes, written by Clear without a call of Save.
    EXPECT_EQ(StoredBlob().size(), 4u + 54 + 4);
    // Init and the load together make the store savable again; without them the next Clear would
    // write nothing.
    z.Init();
    CConfig::GetInstance()->LoadFavouriteBlocks();
    z.SetBlockCodes(kDefault, {});
    z.Clear(); // saves the emptied default block once more
    EXPECT_EQ(StoredBlob().size(), 4u + 54);
    // A marker that no save could produce: if the second Clear wrote anything, the x would be
    // gone.
    CClientStore::GetInstance()->SavUserConfigParamBlobInfo(DB_CONFIG_FAVOURITES, "x", 1);
    z.Clear(); // already released: nothing written
    EXPECT_EQ(StoredBlob(), "x");
}

// From the emptying of the store (a dropped connection's reset, an account
// switch) to the user's load at the next login the store holds no user's
// blocks: what a window puts there meanwhile (the board's default products)
// is never saved over the stored blob, by a save or by a Clear of a login
// that never got to the load.
TEST_F(FavouritesStoreTest, NothingIsSavedBetweenTheEmptyingAndTheUsersLoad)
{
    CZiXuan& z = Fav();
    InstallMarketDataLinks();
    EXPECT_EQ(CConfig::GetInstance()->LoadFavouriteBlocks(), 0);
    z.SetBlockCodes(kDefault, {21, 22, 23});
    ASSERT_TRUE(z.Save());
    const std::string stored = StoredBlob();
    z.Clear();
    // Clear saves too, but the blocks have not changed since Save, so the bytes are the same.
    ASSERT_EQ(StoredBlob(), stored);

    // The first round is a login that fails before its load, the second one goes on to the load
    // after the loop. Both start from an empty default block and must leave the stored blob alone.
    for (int login = 0; login < 2; ++login) {
        SCOPED_TRACE(login);
        z.Init();
        EXPECT_EQ(z.GetBlockCodeCount(kDefault), 0);
        z.SetBlockCodes(kDefault, {101}); // a window's defaults for the empty block
        EXPECT_FALSE(z.Save());
        EXPECT_EQ(StoredBlob(), stored);
        if (login == 0) {
            z.Clear(); // the login failed before the load
            EXPECT_EQ(StoredBlob(), stored);
        }
    }
    EXPECT_EQ(CConfig::GetInstance()->LoadFavouriteBlocks(), 1);
    // The load replaces the interim 101 instead of merging with it.
    EXPECT_EQ(Codes(z, kDefault), (std::vector<int32_t>{21, 22, 23}));
    z.AddCode(kDefault, 24);
    EXPECT_TRUE(z.Save());
    // The added 24 makes the blob differ, which shows that saving works again after the load.
    EXPECT_NE(StoredBlob(), stored);
}

TEST_F(FavouritesStoreTest, ClassifiedListAndFavouritesPageComeFromTheStore)
{
    CData* data = CData::GetInstance();
    tagDictRecord r{};
    r.cls[0] = 2;
    r.cls[1] = 3;
    r.cls[2] = 8;
    const char16_t sym[] = u"EURUSD";
    std::memcpy(r.szSymbol, sym, sizeof sym - 2);
    data->m_dict.SaveDictItem(0x101, r);
    // 0x999 has no dictionary record. It may stand in the block, but the classified list passes
    // over it and holds 0x101 alone.
    Fav().SetBlockCodes(kDefault, {0x999, 0x101});
    std::vector<tagDictItemEntry> list;
    EXPECT_TRUE(GetClassifiedSymbolList(kDefault, list));
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].nCodeId, 0x101);
    // An unknown block also returns true and does not empty the caller's list, so the one entry
    // remains. Callers cannot tell a missing block by the result.
    EXPECT_TRUE(GetClassifiedSymbolList(u"none", list));
    EXPECT_EQ(list.size(), 1u);

    tagKQuoteRecord q{};
    q.fPrice = 1.1f;
    q.cls[0] = 2;
    q.cls[1] = 3;
    q.cls[2] = 8;
    q.nCodeId = 0x101;
    data->m_marketData.AddOneMarket(0x101, q);
    auto page = std::make_unique<tagMarketPage>();
    data->m_marketData.GetSortedMarkets(kDefault, 255, 0, 1, 0, *page, nullptr, false);
    // Only 0x101 has a quote, so the page has one row although the block holds two codes.
    ASSERT_EQ(page->nCount, 1);
    EXPECT_EQ(page->rows[0].nCodeId, 0x101u);
}

TEST_F(FavouritesStoreTest, ForexDayRollsWithTheTradingDayOfTheTimeSharingStore)
{
    CData* data = CData::GetInstance();
    testsupport::MessageRecorder rec;
    data->m_marketData.AddObserver(rec.GetSafeHwnd());
    // Sends a quote that differs from the last one only in its time, so a reset can come from
    // nothing but the day change.
    auto send = [&](uint32_t t) {
        tagKQuoteRecord q{};
        q.fPrice = 1.1f;
        q.cls[2] = 8;
        q.nCodeId = 0x202;
        q.nTime = t;
        data->m_marketData.SaveOneMarket(0x202, q, CMarketData::MODE_NOTIFY);
    };
    tagDictRecord d{};
    d.cls[2] = 8;
    data->m_dict.SaveDictItem(0x202, d);
    tagKQuoteRecord first{};
    first.cls[2] = 8;
    first.nCodeId = 0x202;
    const uint32_t day = 1700006400u; // a midnight UTC
    first.nTime = day + 20 * 3600;
    // Sets the earlier quote, at 20:00, against whose trading day the first sent one is compared.
    data->m_marketData.AddOneMarket(0x202, first);
    // Messages must be pumped before they are recorded. The count runs from the start of the test,
    // so the expectations below add up.
    auto resets = [&] {
        PumpMessages(20);
        return std::count_if(rec.got.begin(), rec.got.end(), [](auto& m) { return m.first == DC_MARKET_RESET; });
    };
    const uint32_t a = day + 20 * 3600, b = day + 23 * 3600;
    send(b);
    // Both times fall on one calendar day, 20:00 and 23:00. Whether a reset is due is asked of
    // GetTradingDay, so the test holds wherever the trading day rolls between them or not.
    EXPECT_EQ(resets(), GetTradingDay(a) != GetTradingDay(b) ? 1 : 0);
    const uint32_t c = b + 24 * 3600;
    send(c);
    // A full 24 hours later the trading day has moved on in either case, which adds exactly one
    // reset.
    EXPECT_EQ(resets(), (GetTradingDay(a) != GetTradingDay(b) ? 1 : 0) + 1);
}

TEST_F(FavouritesStoreTest, LanguageSwitchRenamesProductsOnceTheLinksAreInstalled)
{
    CData* data = CData::GetInstance();
    tagDictRecord r{};
    r.cls[2] = 8;
    const char16_t gb[] = u"欧元";
    const char16_t en[] = u"Euro";
    std::memcpy(r.szNameGB, gb, sizeof gb - 2);
    std::memcpy(r.szNameEn, en, sizeof en - 2);
    std::memcpy(r.szNameBig5, gb, sizeof gb - 2);
    data->m_dict.SaveDictItem(0x303, r);
    InstallMarketDataLinks();
    CLangPublic* lang = CLangPublic::GetInstance();
    // Going to LANG_GB first makes the step to LANG_EN a real change, whatever language was set
    // before.
    ASSERT_TRUE(lang->SetLanguage(LANG_GB));
    ASSERT_TRUE(lang->SetLanguage(LANG_EN));
    tagDictItem item;
    ASSERT_TRUE(data->m_dict.GetItem(0x303, item));
    EXPECT_EQ(item.strName, CString(u"Euro"));
    lang->SetLanguage(LANG_GB);
    // Fetched again, because item still holds the name filled in before the switch.
    data->m_dict.GetItem(0x303, item);
    EXPECT_EQ(item.strName, CString(u"欧元"));
}
