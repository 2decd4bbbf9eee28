/*
 * Checks the column titles, column sets and width fitting that CStockPublic and its helper
 * functions provide. The fixture tests get their tables from Tables(), which picks the language
 * before Init(), because titles are taken in the language current when the maps are filled. The
 * language object, the text resources and the tables outlive a test, so they are dropped both
 * before and after it. FitColumnWidths() and SumDefaultColumnWidths() work on plain lists and are
 * tested without the fixture.
 */
#include "core/StockPublic.h"

#include "core/LangPublic.h"
#include "support/TestSupport.h"
#include "platform/TextRes.h"

#include <gtest/gtest.h>

namespace {

constexpr uint32_t kKind1 = 0x010000, kKind2 = 0x020000, kKind3 = 0x030005, kKind4 = 0x040000;
constexpr uint32_t k080301 = 0x080301, k080302 = 0x080302, k080303 = 0x080303, k080304 = 0x080304;
// Stands for a key without a set of its own: what is stored under kKind3 is read back through this
// one.
constexpr uint32_t kOther = 0x0000FF;

class StockPublicTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CLangPublic::GetInstance()->Release();
        CTextRes::DestroyInstance();
        CStockPublic::Clear();
    }
    void TearDown() override
    {
        CStockPublic::Clear();
        CLangPublic::GetInstance()->Release();
        CTextRes::DestroyInstance();
        // The instance just destroyed is made anew with type 0, so tests that run later in this
        // process do not inherit the last language used here.
        CTextRes::GetInstance()->SetLangType(0);
    }
    // Returns filled tables for the language. SetLanguage() has to come before Init(), or the
    // titles would be those of the previous language. The check is an EXPECT because ASSERT macros
    // cannot be used in a function that returns a value.
    CStockPublic* Tables(int language)
    {
        EXPECT_TRUE(CLangPublic::GetInstance()->SetLanguage(language));
        CStockPublic* tables = CStockPublic::GetInstance();
        tables->Init();
        return tables;
    }

    // As a fixture member it exists before SetUp() and goes after TearDown(), so the releases
    // there still run while it is alive.
    testsupport::TempAppFolder m_home;
};

} // namespace

TEST_F(StockPublicTest, TitleTablesHoldTheirCodesWithATitleInEveryLanguage)
{
    struct Expect
    {
        uint32_t key;
        size_t count;
    };
    const Expect tables[] = {{kKind1, 23},  {kKind2, 20},   {kKind3, 21},  {kKind4, 16},  {k080301, 16},
                             {k080302, 16}, {0x080307, 16}, {k080303, 16}, {k080304, 17}, {kOther, 16}};
    for (int language : {LANG_GB, LANG_BIG5, LANG_EN}) {
        SCOPED_TRACE(language);
        CStockPublic* t = Tables(language);
        // The full table is the union the tables per key draw from: every code found under a key
        // below must also be in it, though its title may differ, as code 14 shows.
        EXPECT_EQ(t->GetFullTitleMap().size(), 38u);
        for (const auto& [code, title] : t->GetFullTitleMap()) EXPECT_FALSE(title.IsEmpty()) << "code " << code;
        for (const Expect& e : tables) {
            const ColumnTitleMap& map = t->GetTitleMap(e.key);
            EXPECT_EQ(map.size(), e.count) << std::hex << e.key;
            for (const auto& [code, title] : map) {
                EXPECT_FALSE(title.IsEmpty()) << std::hex << e.key << std::dec << " code " << code;
                EXPECT_TRUE(t->GetFullTitleMap().count(code)) << code;
            }
        }
        // Codes 2 and 3 are titled apart for the three product groups; code
        // 14 comes from the text library in the full table only.
        EXPECT_EQ(t->GetColumnTitle(2, kKind1), LoadLangText(302));
        EXPECT_EQ(t->GetColumnTitle(2, k080302), LoadLangText(338));
        EXPECT_EQ(t->GetColumnTitle(3, kOther), LoadLangText(339));
        EXPECT_EQ(t->GetFullTitleMap().at(14), LoadTextResText(64500));
        EXPECT_EQ(t->GetColumnTitle(14, kKind4), LoadLangText(313));
        EXPECT_EQ(t->GetColumnTitle(1536, k080304), LoadTextResText(60748));
        // Guards the checks above: if both texts were equal, a mix-up between the product groups
        // would go unnoticed.
        EXPECT_NE(LoadLangText(302), LoadLangText(338));
        // The kind-2 set shows code 21 but its table has no title for it.
        EXPECT_TRUE(t->GetColumnTitle(21, kKind2).IsEmpty());
        // Code 1536 has a title under 0x080304 but not under 0x080303, in keeping with their
        // counts of 17 and 16. A code without a title gives an empty string, not an error.
        EXPECT_TRUE(t->GetColumnTitle(1536, k080303).IsEmpty());
        EXPECT_TRUE(t->GetColumnTitle(13, kKind2).IsEmpty());
        // The next pass must build its tables from nothing, so that no title of this language can
        // satisfy its checks.
        CStockPublic::Clear();
    }
}

TEST_F(StockPublicTest, TitlesFollowTheLanguageWhenRebuilt)
{
    CStockPublic* t = Tables(LANG_GB);
    EXPECT_EQ(t->GetColumnTitle(8, k080302), u"名称");
    EXPECT_EQ(t->GetCodeByName(u"名称"), 8);
    ASSERT_TRUE(CLangPublic::GetInstance()->SetLanguage(LANG_EN));
    EXPECT_EQ(t->GetColumnTitle(8, k080302), u"名称") << "kept until rebuilt";
    // Refills the titles and the reverse lookup together; from here the old Chinese name finds no
    // code.
    t->InitNameCodeMaps();
    EXPECT_EQ(t->GetColumnTitle(8, k080302), u"Name");
    EXPECT_EQ(t->GetCodeByName(u"Name"), 8);
    EXPECT_EQ(t->GetCodeByName(u"Spread"), 21);
    EXPECT_EQ(t->GetCodeByName(u"名称"), -1);
    EXPECT_EQ(t->GetCodeByName(u"name"), -1) << "case-sensitive";
    // An empty name is treated as unknown, so the empty title of an untitled column cannot lead
    // back to a code.
    EXPECT_EQ(t->GetCodeByName(u""), -1);
}

TEST_F(StockPublicTest, ColumnSetsByKey)
{
    CStockPublic* t = Tables(LANG_GB);
    // Each pair is a column code and its width in pixels. Order counts in the comparison: this set
    // has code 3 before 2, the kind-1 and kind-2 sets have 2 before 3.
    const ColumnPairList shortSet = {{8, 110}, {3, 65}, {2, 65}, {21, 45}};
    EXPECT_EQ(t->GetColumnSet(k080302), shortSet);
    EXPECT_EQ(t->GetColumnSet(kKind1), (ColumnPairList{{8, 110}, {2, 65}, {3, 65}, {17, 65}}));
    EXPECT_EQ(t->GetColumnSet(kKind2), (ColumnPairList{{8, 110}, {2, 65}, {3, 65}, {21, 45}}));
    EXPECT_EQ(t->GetWidthColumnSet(kKind3).size(), 20u);
    EXPECT_EQ(t->GetWidthColumnSet(kKind3)[1], (std::pair<int, int>(8, 205)));

    // Kind 3 stores into the other-kinds set but takes widths in its own.
    const ColumnPairList mine = {{0, 70}, {8, 120}};
    t->StoreColumnSet(kKind3, mine);
    EXPECT_EQ(t->GetColumnSet(kOther), mine);
    EXPECT_EQ(t->GetWidthColumnSet(kKind3).size(), 20u);
    // Code 8 sits at index 1 in both lists, so the two checks below show that 300 reached only the
    // kind's own widths while the stored list kept 120.
    t->SetColumnWidth(8, 300, kKind3);
    EXPECT_EQ(t->GetWidthColumnSet(kKind3)[1].second, 300);
    EXPECT_EQ(t->GetColumnSet(kOther)[1].second, 120);

    // Kind 4 and 0x080301 share a set; 0x080303 and 0x080304 have their own.
    t->SetColumnWidth(3, 99, kKind4);
    EXPECT_EQ(t->GetColumnSet(k080301)[1].second, 99);
    EXPECT_EQ(t->GetColumnSet(k080303), shortSet);
    EXPECT_EQ(t->GetColumnSet(k080304), shortSet);
    t->SetColumnWidth(1536, 5, k080304); // no such code: nothing
    EXPECT_EQ(t->GetColumnSet(k080304), shortSet);

    // Storing a set into itself changes nothing; storing a shorter one replaces it.
    t->StoreColumnSet(k080302, t->GetColumnSet(k080302));
    EXPECT_EQ(t->GetWorkingColumnSet(), shortSet);
    t->StoreColumnSet(0x080305, {{8, 100}});
    EXPECT_EQ(t->GetWorkingColumnSet(), (ColumnPairList{{8, 100}})) << "other market keys share the working set";

    // A new instance after Clear is empty; a language change refills titles only.
    CStockPublic::Clear();
    // The pointer t belongs to the instance before Clear() and must not be used any more.
    CStockPublic* fresh = CStockPublic::GetInstance();
    EXPECT_TRUE(fresh->GetFullTitleMap().empty());
    fresh->InitNameCodeMaps();
    EXPECT_EQ(fresh->GetFullTitleMap().size(), 38u);
    // Column sets come from Init(), which was not called on this instance.
    EXPECT_TRUE(fresh->GetColumnSet(k080302).empty());
}

TEST(StockPublicWidths, FitColumnWidths)
{
    // One fit: the columns before it, the board width in pixels, the expected return value and the
    // widths afterwards.
    struct Case
    {
        ColumnPairList set;
        int total;
        bool changed;
        std::vector<int> widths;
    };
    // The spare is the total less the default widths, whatever the current widths are, and is
    // shared equally with the remainder dropped. For the first row the defaults are 110 + 65 + 65
    // + 45 = 285, so 400 leaves 115, and 115 / 4 = 28 goes to each column. The row starting at 150
    // with total 300 gets 15 / 4 = 3, hence 113 and not 153. With no room to spare, columns fall
    // back to their defaults. A total of 0 leaves the list alone. The 286 row returns true
    // although no width differs.
    const Case cases[] = {
        {{{8, 110}, {3, 65}, {2, 65}, {21, 45}}, 400, true, {138, 93, 93, 73}},
        {{{8, 110}, {3, 65}, {2, 65}, {21, 45}}, 200, false, {110, 65, 65, 45}},
        {{{8, 110}, {3, 65}, {2, 65}, {21, 45}}, 286, true, {110, 65, 65, 45}}, // a spare of 1 adds 1/4 = 0
        {{{8, 150}, {3, 65}, {2, 65}, {21, 45}}, 300, true, {113, 68, 68, 48}},
        {{{8, 150}, {3, 65}, {2, 65}, {21, 45}}, 200, true, {110, 65, 65, 45}},
        {{{8, 110}, {99, 10}}, 0, false, {110, 10}},
        // Columns without a default width keep 65 pixels on a board narrower
        // than the set: the last price, the expiry and the lots.
        {{{8, 110}, {3, 65}, {2, 65}, {1, 80}, {1536, 80}, {30, 80}}, 398, true, {110, 65, 65, 65, 65, 65}},
        {{{8, 110}, {3, 65}, {2, 65}, {1, 80}, {1536, 80}}, 400, true, {116, 71, 71, 71, 71}},
        // A column an earlier fit left at 0 pixels shows again.
        {{{8, 110}, {30, 0}}, 100, true, {110, 65}},
        {{{8, 110}, {30, 0}}, 245, true, {145, 100}},
        {{}, 500, false, {}},
    };
    for (const Case& c : cases) {
        // The fit changes the list in place, so each case works on a copy.
        ColumnPairList set = c.set;
        EXPECT_EQ(FitColumnWidths(set, c.total), c.changed) << c.total;
        std::vector<int> widths;
        for (const auto& pair : set) widths.push_back(pair.second);
        EXPECT_EQ(widths, c.widths) << c.total;
    }
    // The widths of 1 passed in are ignored, since only the codes matter. Code 1046 adds 0, so the
    // sum is 360.
    EXPECT_EQ(SumDefaultColumnWidths({{8, 1}, {5, 1}, {21, 1}, {1046, 1}, {16, 1}}), 110 + 140 + 45 + 0 + 65);
}
