/*
 * Checks the settings kept as binary blobs in the client store: fonts, options, text slots, colour
 * sets, favourites and column sets. A typical test stores a blob, loads it through the
 * configuration object and looks at the fields, then saves and inspects the bytes again. Dropping
 * the configuration instance between the steps makes sure that values come from the store and not
 * from memory. Short, damaged or missing blobs get special attention, since they must leave the
 * remaining values at their defaults. Two fakes take the place of the market data and the column
 * sets, so a test can see what a load hands over.
 */
#include "ConfigTestFixture.h"

#include <filesystem>
#include <map>

namespace fs = std::filesystem;

namespace {

// Keeps favourite blocks in memory. The map sorts by name, so the separate order list records the
// sequence in which blocks were added.
struct FakeMarketData : IConfigMarketData
{
    std::vector<uint32_t> keys;
    std::vector<std::string> order;
    std::map<std::string, std::vector<int32_t>> blocks;
    std::vector<uint32_t> GetClassificationKeys() const override { return keys; }
    int AddFavouriteBlock(const CString& name) override
    {
        const std::string n = name.ToUtf8();
        // The error codes distinguish a name that already exists (-3) from a full store (-4). The
        // duplicate check comes first, so an existing name gives -3 even when six blocks are
        // present.
        if (blocks.count(n)) return -3;
        if (blocks.size() >= 6) return -4;
        blocks[n];
        order.push_back(n);
        return 0;
    }
    int ClearFavouriteBlock(const CString& name) override
    {
        auto it = blocks.find(name.ToUtf8());
        if (it == blocks.end()) return 254;
        // Clearing empties the codes but keeps the block, and an unknown name gives 254 without
        // creating one.
        it->second.clear();
        return 0;
    }
    void SetFavouriteBlockCodes(const CString& name, const std::vector<int32_t>& codes) override
    {
        blocks[name.ToUtf8()] = codes;
    }
    int loads = 0; // the loads that told the store they were over
    void FavouriteBlocksLoaded() override { ++loads; }
};

struct FakeColumnSets : IConfigColumnSets
{
    std::map<uint32_t, ColumnPairList> sets;
    ColumnPairList GetColumnSet(uint32_t key) const override
    {
        auto it = sets.find(key);
        // An unknown key gives an empty list and is not added to the map, so a test can still
        // count which keys were really stored.
        return it == sets.end() ? ColumnPairList() : it->second;
    }
    void StoreColumnSet(uint32_t key, const ColumnPairList& pairs) override { sets[key] = pairs; }
};

class SettingsBlobsTest : public ConfigFixture
{
protected:
    void SetUp() override
    {
        ConfigFixture::SetUp();
        // Both links are set before the login, and they point to members of the fixture, which
        // live as long as the test.
        CConfig::SetMarketDataLink(&m_md);
        CConfig::SetColumnSets(&m_cols);
        LoginAs(u"blobs");
    }

    // Makes the installation's default store from blobs written as a user.
    void MakeDefaultStore(const std::function<void()>& fill)
    {
        // The blobs are written under a separate user name so that the "blobs" user's own store
        // stays untouched.
        ASSERT_EQ(Store()->OpenDb(u"installer"), 1);
        fill();
        // The store is closed and its instance released before the file is copied, so that the
        // copy is not taken from an open database. Afterwards the test user's store is opened
        // again.
        Store()->CloseDb();
        CClientStore::ReleaseInstance();
        fs::copy_file(m_app.file("UserData/installer/ClientStore.db"), m_app.file("config/ClientStoreDefault.db"),
                      fs::copy_options::overwrite_existing);
        ASSERT_EQ(Store()->OpenDb(u"blobs"), 1);
    }

    static std::string ColorSetBlob(COLORREF base)
    {
        std::string s;
        // Slot i holds base + i, so a single colour reveals both its set and its position. The
        // sixty slots of four bytes make the 240 bytes passed to the store.
        for (int i = 0; i < kColorSetSlots; ++i) s += Raw(static_cast<uint32_t>(base + static_cast<COLORREF>(i)));
        return s;
    }
    static COLORREF SlotOf(const std::string& blob, int i)
    {
        COLORREF c;
        // The blob is plain character data, so the slot is copied out instead of being read
        // through a cast pointer.
        std::memcpy(&c, blob.data() + i * 4, 4);
        return c;
    }

    FakeMarketData m_md;
    FakeColumnSets m_cols;
};

TEST_F(SettingsBlobsTest, NewUserKeepsConstructionValues)
{
    Cfg()->LoadUserConfig();
    EXPECT_EQ(Cfg()->m_fonts[0].lfHeight, -12);
    EXPECT_EQ(Cfg()->m_fonts[0].lfWeight, 600);
    EXPECT_EQ(Cfg()->m_fonts[0].lfCharSet, 134);
    EXPECT_EQ(Cfg()->m_fonts[9].lfHeight, -12); // the index-9 rule applies to loaded tables only
    for (int i : {1, 6, 8, 11, 12, 16, 18, 20}) EXPECT_EQ(Cfg()->m_options[i], 1) << i;
    EXPECT_EQ(Cfg()->m_options[15], 16);
    EXPECT_EQ(Cfg()->m_options[0], 0);
    EXPECT_EQ(Cfg()->m_textSlots[3], u"MA");
    EXPECT_EQ(Cfg()->m_textSlots[4], u"MACD");
    COLORREF builtIn[kColorSetSlots];
    GetBuiltInColorSet(builtIn);
    EXPECT_EQ(builtIn[0], RGB(26, 26, 26));
    EXPECT_EQ(builtIn[32], 3452816845u);
    EXPECT_EQ(builtIn[33], 0u);
    // With nothing stored, the current colours must equal the built-in set in all slots.
    EXPECT_EQ(std::memcmp(builtIn, Cfg()->m_curColors, sizeof builtIn), 0);
    // Favourites: the two fixed blocks, empty.
    EXPECT_EQ(m_md.order, (std::vector<std::string>{"自选板块", "持有品种"}));
    EXPECT_TRUE(m_md.blocks["自选板块"].empty());
}

TEST_F(SettingsBlobsTest, FontTableRoundTripAndIndexNineRule)
{
    LOGFONTW fonts[kFontCount] = {};
    for (int i = 0; i < kFontCount; ++i) {
        fonts[i].lfHeight = -20;
        fonts[i].lfWeight = 700;
        // The face names start with A, B, C and so on, which makes each record recognisable: index
        // 3 must show D.
        fonts[i].lfFaceName[0] = static_cast<WCHAR>(u'A' + i);
    }
    PutUserBlob(DB_CONFIG_FONT_TABLE, Raw(fonts));
    ASSERT_EQ(Cfg()->LoadUserFonts(), 1);
    EXPECT_EQ(Cfg()->m_fonts[3].lfHeight, -20);
    EXPECT_EQ(Cfg()->m_fonts[3].lfFaceName[0], u'D');
    // The stored table held -20 and 700 for index 9 as well, but a load replaces them with -14 and
    // 400.
    EXPECT_EQ(Cfg()->m_fonts[9].lfHeight, -14);
    EXPECT_EQ(Cfg()->m_fonts[9].lfWeight, 400);

    // A short table fills the leading whole records only.
    CConfig::DestroyInstance();
    // The blob ends 50 bytes into the third record of 92 bytes. Records 0 and 1 are taken, and
    // record 2 keeps its constructed height of -12.
    PutUserBlob(DB_CONFIG_FONT_TABLE, Raw(fonts).substr(0, 92 * 2 + 50));
    ASSERT_TRUE(Cfg()->SetCurrentUser(u"blobs", CString(), 0));
    ASSERT_EQ(Cfg()->LoadUserFonts(), 1);
    EXPECT_EQ(Cfg()->m_fonts[1].lfHeight, -20);
    EXPECT_EQ(Cfg()->m_fonts[2].lfHeight, -12);

    // The save on Release is tried with the logged-in flag set. It writes the full table of 10 *
    // 92 = 920 bytes although the loaded one was short.
    Cfg()->m_bAppLoggedIn = 1;
    Cfg()->Release();
    std::string blob;
    ASSERT_TRUE(UserBlob(DB_CONFIG_FONT_TABLE, blob));
    ASSERT_EQ(blob.size(), 920u);
    EXPECT_EQ(blob.substr(92, 92), Raw(fonts[1]));
}

TEST_F(SettingsBlobsTest, OptionBlockRoundTripWithForcedOptions)
{
    int32_t options[kOptionCount];
    // Each value tells its own index. Entries 11 and 12 are set to 0 to separate the two cases: 12
    // is forced back to 1 on loading, 11 is not.
    for (int i = 0; i < kOptionCount; ++i) options[i] = 100 + i;
    options[12] = 0;
    options[11] = 0;
    PutUserBlob(DB_CONFIG_OPTION_BLOCK, Raw(options));
    ASSERT_EQ(Cfg()->LoadOptionBlock(), 1);
    for (int i : {1, 6, 8, 12}) EXPECT_EQ(Cfg()->m_options[i], 1) << i;
    EXPECT_EQ(Cfg()->m_options[11], 0); // taken as stored
    EXPECT_EQ(Cfg()->m_options[49], 149);

    Cfg()->m_bAppLoggedIn = 1;
    Cfg()->Release();
    std::string blob;
    ASSERT_TRUE(UserBlob(DB_CONFIG_OPTION_BLOCK, blob));
    ASSERT_EQ(blob.size(), 200u);
    // The forced values are also what gets saved, so the expected block is adjusted before the
    // comparison.
    options[1] = options[6] = options[8] = options[12] = 1;
    EXPECT_EQ(blob, Raw(options));

    // A short block changes only the integers it holds.
    CConfig::DestroyInstance();
    // Ten bytes hold two whole integers and two stray bytes. The first is taken, the second is 0
    // but forced to 1, and entry 15 keeps its default of 16.
    PutUserBlob(DB_CONFIG_OPTION_BLOCK, Raw(int32_t{7}) + Raw(int32_t{0}) + "xy");
    ASSERT_TRUE(Cfg()->SetCurrentUser(u"blobs", CString(), 0));
    ASSERT_EQ(Cfg()->LoadOptionBlock(), 1);
    EXPECT_EQ(Cfg()->m_options[0], 7);
    EXPECT_EQ(Cfg()->m_options[1], 1);
    EXPECT_EQ(Cfg()->m_options[15], 16);
}

// Entry 3 once held the anti-aliasing switch and now orders the trade lists:
// a block stored before that (a short one too) moves it once, and the next
// load keeps what the user chose since.
TEST_F(SettingsBlobsTest, TheOldAntiAliasEntryMovesOnceAndTheTradeOrderStays)
{
    int32_t options[kOptionCount] = {};
    options[3] = 1;
    // The second blob is 16 bytes, or four integers, and so just long enough to include entry 3.
    for (const std::string& stored : {Raw(options), Raw(options).substr(0, 16)}) {
        CConfig::DestroyInstance();
        PutUserBlob(DB_CONFIG_OPTION_BLOCK, stored);
        ASSERT_TRUE(Cfg()->SetCurrentUser(u"blobs", CString(), 0));
        ASSERT_EQ(Cfg()->LoadOptionBlock(), 1);
        EXPECT_TRUE(Cfg()->IsAntiAliasCurves()) << stored.size();
        EXPECT_FALSE(Cfg()->IsTradesOldestFirst()) << stored.size();
    }

    // Entry 3 is now set on purpose and saved. If the next load moved it again, the trade order
    // would be lost.
    Cfg()->SetOption(kOptionTradesOldestFirst, 1);
    Cfg()->m_bAppLoggedIn = 1;
    Cfg()->Release();
    CConfig::DestroyInstance();
    ASSERT_TRUE(Cfg()->SetCurrentUser(u"blobs", CString(), 0));
    ASSERT_EQ(Cfg()->LoadOptionBlock(), 1);
    EXPECT_TRUE(Cfg()->IsTradesOldestFirst());
    EXPECT_TRUE(Cfg()->IsAntiAliasCurves());
}

TEST_F(SettingsBlobsTest, TextSlotsRoundTripAndCut)
{
    Cfg()->m_textSlots[0] = u"主图指标";
    // A slot takes 512 bytes and the save keeps the last one for the terminator, so 511 of the 600
    // characters remain.
    Cfg()->m_textSlots[7] = CString(u'x', 600);
    Cfg()->m_textSlots[19] = CString(u'中', 200); // 600 bytes in UTF-8: cut on a character
    ASSERT_EQ(Cfg()->SaveTextSlots(), 1);
    std::string blob;
    ASSERT_TRUE(UserBlob(DB_CONFIG_TEXT_SLOTS, blob));
    // Twenty slots of 512 bytes each, whatever the length of the texts.
    ASSERT_EQ(blob.size(), 10240u);
    EXPECT_EQ(blob[7 * 512 + 510], 'x');
    EXPECT_EQ(blob[7 * 512 + 511], '\0');

    CConfig::DestroyInstance();
    ASSERT_TRUE(Cfg()->SetCurrentUser(u"blobs", CString(), 0));
    ASSERT_EQ(Cfg()->LoadTextSlots(), 1);
    EXPECT_EQ(Cfg()->m_textSlots[0], u"主图指标");
    EXPECT_EQ(Cfg()->m_textSlots[7], CString(u'x', 511));
    // The character takes three bytes in UTF-8. 170 of them fill 510 bytes, and one more would
    // need 513, so the cut falls before it.
    EXPECT_EQ(Cfg()->m_textSlots[19], CString(u'中', 170));
    EXPECT_EQ(Cfg()->m_textSlots[3], u"MA");
    EXPECT_EQ(Cfg()->m_textSlots[8], u"");

    // A field without a terminator ends at its last byte.
    std::string full(10240, '\0');
    // All 512 bytes of the first slot are filled. The load must stop at the slot's end and not run
    // on into the next one.
    std::fill_n(full.begin(), 512, 'z');
    PutUserBlob(DB_CONFIG_TEXT_SLOTS, full);
    ASSERT_EQ(Cfg()->LoadTextSlots(), 1);
    EXPECT_EQ(Cfg()->m_textSlots[0], CString(u'z', 512));
}

TEST_F(SettingsBlobsTest, UserColourSetsFollowTheSkinStyle)
{
    // The first number ties a set to a skin style: 0 for "black" and 1 for "white". The second one
    // is simply carried along.
    ASSERT_EQ(Store()->SavUserLayoutBlobInfo(DB_CONFIG_COLOR_SET, u"black", 0, 11, ColorSetBlob(1000).data(), 240), 1);
    ASSERT_EQ(Store()->SavUserLayoutBlobInfo(DB_CONFIG_COLOR_SET, u"white", 1, 22, ColorSetBlob(5000).data(), 240), 1);
    CUserUsageHabit::GetInstance()->SetTheme(0);
    ASSERT_EQ(Cfg()->LoadUserLayouts(), 1);
    ASSERT_EQ(Cfg()->m_userColorSets.size(), 2u);
    EXPECT_EQ(Cfg()->m_curColors[0], 1000u);
    CUserUsageHabit::GetInstance()->SetTheme(1);
    ASSERT_EQ(Cfg()->LoadUserLayouts(), 1);
    // With style 1 the second set becomes current, and its last slot holds 5000 + 59.
    EXPECT_EQ(Cfg()->m_curColors[59], 5059u);
    EXPECT_EQ(Cfg()->m_userColorSets[1].nNumber2, 22);

    Cfg()->m_userColorSets[1].colors[3] = 42;
    ASSERT_EQ(Cfg()->SaveUserLayouts(), 1);
    std::string blob;
    int size = 0;
    // A null buffer asks only for the size. The second call then fills a buffer of that size.
    ASSERT_EQ(Store()->LoadUserLayoutBlobInfo(DB_CONFIG_COLOR_SET, u"white", nullptr, size), 1);
    ASSERT_EQ(size, 240);
    blob.resize(240);
    ASSERT_EQ(Store()->LoadUserLayoutBlobInfo(DB_CONFIG_COLOR_SET, u"white", blob.data(), size), 1);
    EXPECT_EQ(SlotOf(blob, 3), 42u);
    LayoutInfoList list;
    Store()->LoadUserAllLayoutBlobInfo(DB_CONFIG_COLOR_SET, list);
    // Saving must replace the two entries under their names, not add new ones, and must keep their
    // numbers.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].nNumber1, 1);
    EXPECT_EQ(list[1].nNumber2, 22);
}

TEST_F(SettingsBlobsTest, DefaultColourSetsAndFontsFromTheInstallation)
{
    MakeDefaultStore([&] {
        ASSERT_EQ(Store()->SavUserLayoutBlobInfo(DB_CONFIG_COLOR_SET, u"classic", 7, 0, ColorSetBlob(100).data(), 240),
                  1);
        ASSERT_EQ(Store()->SavUserLayoutBlobInfo(DB_CONFIG_COLOR_SET, u"bright", 8, 0, ColorSetBlob(900).data(), 240),
                  1);
        LOGFONTW fonts[kFontCount] = {};
        fonts[0].lfHeight = -16;
        PutUserBlob(DB_CONFIG_FONT_TABLE, Raw(fonts));
        PutUserBlob(DB_CONFIG_PAGE_LAYOUT, "page-bytes");
    });
    ASSERT_EQ(Cfg()->LoadDefaultLayouts(), 1);
    ASSERT_EQ(Cfg()->m_defaultColorSets.size(), 2u);
    const tagColorSetEntry& e = Cfg()->m_defaultColorSets[0];
    EXPECT_EQ(e.strName, u"classic");
    EXPECT_EQ(e.nNumber1, 7);
    // Slot 1 still has its stored value of 100 + 1, while slots 5, 8, 9, 35 and 37 are replaced by
    // fixed colours during the load.
    EXPECT_EQ(e.colors[1], 101u);
    EXPECT_EQ(e.colors[5], RGB(214, 214, 214));
    EXPECT_EQ(e.colors[8], RGB(108, 188, 56));
    EXPECT_EQ(e.colors[35], RGB(108, 188, 56));
    EXPECT_EQ(e.colors[9], RGB(255, 67, 85));
    EXPECT_EQ(e.colors[37], RGB(255, 67, 85));
    EXPECT_EQ(Cfg()->m_curColors[1], 101u); // the first entry is current

    ASSERT_EQ(Cfg()->LoadDefaultFonts(), 1);
    EXPECT_EQ(Cfg()->m_fonts[0].lfHeight, -16);
    // The stored height at index 9 was 0, so -14 can only come from the rule for loaded tables.
    EXPECT_EQ(Cfg()->m_fonts[9].lfHeight, -14);

    int size = 0;
    // The caller owns the returned array, and the smart pointer releases it with delete[].
    std::unique_ptr<uint8_t[]> page(CConfig::LoadDefaultPageLayoutBlob(size));
    ASSERT_TRUE(page);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(page.get()), static_cast<size_t>(size)), "page-bytes");
    EXPECT_EQ(CConfig::LoadUserPageLayoutBlob(u"none", size), nullptr);
    // A layout that does not exist gives null and also resets the size, which still held the
    // length of the previous page.
    EXPECT_EQ(size, 0);
}

TEST_F(SettingsBlobsTest, MissingDefaultStoreKeepsConstructionValues)
{
    EXPECT_EQ(Cfg()->LoadDefaultFonts(), 0);
    EXPECT_EQ(Cfg()->m_fonts[9].lfHeight, -12);
    // The two loads report a missing default store differently: fonts give 0, colour sets give 1
    // with an empty list.
    EXPECT_EQ(Cfg()->LoadDefaultLayouts(), 1);
    EXPECT_TRUE(Cfg()->m_defaultColorSets.empty());
    int size = 5;
    EXPECT_EQ(CConfig::LoadDefaultPageLayoutBlob(size), nullptr);
}

TEST_F(SettingsBlobsTest, FavouritesBlobRoundTripWithoutHoldings)
{
    std::vector<tagFavouriteBlock> blocks = {
        {u"自选板块", {101, 102}}, {u"持有品种", {7}}, {u"Metals", {201}}, {u"Empty", {}},
        {CString(u'长', 30), {5}}, // longer than 25 characters: cut
    };
    const std::string blob = BuildFavouritesBlob(blocks);
    // A count of 4 bytes comes first. Each block then takes 50 bytes for the name, 4 for its
    // number of codes and 4 for each code, here 4 + 62 + 58 + 54 + 58 = 236. The holdings block is
    // left out.
    EXPECT_EQ(blob.size(), 4 + (54 + 8) + (54 + 4) + 54 + (54 + 4));
    const auto back = ParseFavouritesBlob(blob.data(), blob.size());
    ASSERT_EQ(back.size(), 4u);
    EXPECT_EQ(back[0].strName, u"自选板块");
    EXPECT_EQ(back[0].codes, (std::vector<int32_t>{101, 102}));
    EXPECT_EQ(back[1].strName, u"Metals");
    EXPECT_EQ(back[3].strName, CString(u'长', 25));
    // A block cut short ends the list; a damaged count reads nothing beyond the blob.
    EXPECT_EQ(ParseFavouritesBlob(blob.data(), blob.size() - 2).size(), 3u);
    // One block is announced with 0x7fffffff codes, but the blob ends right after that number.
    std::string huge = Raw(int32_t{1}) + std::string(50, '\0') + Raw(int32_t{0x7fffffff});
    EXPECT_TRUE(ParseFavouritesBlob(huge.data(), huge.size()).empty());

    // A stored holdings block leaves the holdings empty; existing blocks are emptied first.
    std::vector<tagFavouriteBlock> stored = {{u"持有品种", {9, 9}}, {u"Metals", {201, 202}}, {u"自选板块", {}}};
    // This blob is put together by hand because BuildFavouritesBlob leaves the holdings out and
    // could not produce it.
    std::string withHoldings = Raw(int32_t{3});
    for (const auto& b : stored) {
        // The zeroed array pads the name to its fixed 25 characters, or 50 bytes.
        char16_t name[25] = {};
        std::copy_n(b.strName.GetString(), b.strName.GetLength(), name);
        withHoldings += std::string(reinterpret_cast<char*>(name), 50) + Raw(static_cast<int32_t>(b.codes.size()));
        for (int32_t c : b.codes) withHoldings += Raw(c);
    }
    PutUserBlob(DB_CONFIG_FAVOURITES, withHoldings);
    // The block already has codes while its stored version is empty, so it passes only if the load
    // clears it.
    m_md.blocks["自选板块"] = {1, 2, 3};
    m_md.loads = 0;
    ASSERT_EQ(Cfg()->LoadFavouriteBlocks(), 1);
    EXPECT_EQ(m_md.loads, 1) << "the store is told that it holds the user's blocks";
    EXPECT_TRUE(m_md.blocks["持有品种"].empty());
    EXPECT_TRUE(m_md.blocks["自选板块"].empty());
    EXPECT_EQ(m_md.blocks["Metals"], (std::vector<int32_t>{201, 202}));

    // Product kinds 3 and 5 load no favourites.
    m_md.blocks.clear();
    Cfg()->m_nPrdType = 5;
    EXPECT_EQ(Cfg()->LoadFavouriteBlocks(), 0);
    EXPECT_EQ(m_md.blocks.count("Metals"), 0u);
    // Also a load that applied nothing is over: the fixed blocks are all the
    // user has.
    EXPECT_EQ(m_md.loads, 2);
}

TEST_F(SettingsBlobsTest, ColumnSetsRoundTripByClassificationKey)
{
    for (int type = 108; type <= 113; ++type)
        EXPECT_EQ(ColumnSetTypeOfKey(static_cast<uint32_t>(ColumnSetKeyOfType(type))), type);
    EXPECT_EQ(ColumnSetKeyOfType(108), 525058);
    EXPECT_EQ(ColumnSetKeyOfType(113), 255);
    // The bits above the low 24 do not matter, so this key still belongs to type 110. A key that
    // matches no type gives 0.
    EXPECT_EQ(ColumnSetTypeOfKey(0x7F000000u | 525060u), 110); // low 24 bits compared
    EXPECT_EQ(ColumnSetTypeOfKey(0x010000), 0);

    m_cols.sets[525058] = {{0, 80}, {1, 60}, {5, 44}};
    m_cols.sets[525057] = {};
    // The second key carries extra high bits but must still find the set stored under 525057, and
    // the third belongs to no type.
    m_md.keys = {525058, 525057 | 0x5000000u, 0x010000};
    Cfg()->SaveColumnSetBlobs();
    std::string blob;
    ASSERT_TRUE(UserBlob(108, blob));
    // Three pairs of two 32-bit values make 24 bytes.
    EXPECT_EQ(blob.size(), 24u);
    ASSERT_TRUE(UserBlob(109, blob));
    EXPECT_EQ(blob.size(), 0u); // an empty set stores an empty blob
    EXPECT_FALSE(UserBlob(110, blob)); // not a key of the user's groups

    m_cols.sets.clear();
    // The marker pair is placed where the stored blob is empty. It survives only if the load
    // leaves the set alone instead of overwriting it with nothing.
    m_cols.sets[525057] = {{9, 9}};
    PutUserBlob(112, "short");
    for (int type = 108; type <= 113; ++type) Cfg()->LoadColumnSetBlob(type);
    EXPECT_EQ(m_cols.sets[525058], (ColumnPairList{{0, 80}, {1, 60}, {5, 44}}));
    EXPECT_EQ(m_cols.sets[525057], (ColumnPairList{{9, 9}})); // an empty blob leaves the set
    EXPECT_EQ(m_cols.sets.count(525059), 0u); // a short one too
}

} // namespace
