// The main view's favourites requests (message 0x52C) and the indicator
// menus it builds for the chart pages.
#include "ShellTestSupport.h"

#include "formula/FormulaLibrary.h"
#include "formula/FormulaRecord.h"
#include "marketdata/Data.h"
#include "shell/FavouriteRequests.h"

#include <gtest/gtest.h>

using namespace shelltest;

namespace {

// Checks two sides of the main view: what favourites messages do to the stored code blocks, and
// what entries the indicator menu builders produce. The favourites tests send a message to a real
// view, then read the blocks back from the CData singleton and the recorded host messages. The
// menu tests put formulas into the K-line store of the same singleton and call the static builders
// directly, without a view. As that data outlives a single test, both fixtures empty it before and
// after each one.
CString g_favNewName;
// Takes the place of the name dialog and answers at once with g_favNewName, which a test sets
// before it sends the request. It returns true even for an empty name, so refusing that is left to
// the code behind the message.
bool FavNameDialog(CWnd*, CString& name)
{
    name = g_favNewName;
    return true;
}

class FavouritesTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CZiXuan& z = CData::GetInstance()->m_ziXuan;
        z.DeleteAllBlocks();
        std::vector<CString> left;
        z.GetBlockNames(left);
        m_fixedBlocks = left.size();
        // Forex has to be added last: the first test works out its command id from the end of the
        // block list.
        ASSERT_EQ(z.AddBlock(u"Metals"), CZiXuan::ZX_OK);
        ASSERT_EQ(z.AddBlock(u"Forex"), CZiXuan::ZX_OK);
        SetBlockNameDialog(&FavNameDialog);
    }
    void TearDown() override
    {
        // The hook is global, so it is taken out before the next test can run into it.
        SetBlockNameDialog(nullptr);
        CData::GetInstance()->m_ziXuan.DeleteAllBlocks();
    }
    std::vector<CString> Blocks()
    {
        std::vector<CString> names;
        CData::GetInstance()->m_ziXuan.GetBlockNames(names);
        return names;
    }
    size_t m_fixedBlocks = 0;
    MainViewFixture f;
};

TEST_F(FavouritesTest, AddsToTheBlockAtThePositionAndSaysWhenItIsFull)
{
    CZiXuan& z = CData::GetInstance()->m_ziXuan;
    const std::vector<CString> names = Blocks();
    // Counted from the list rather than fixed, so blocks that survive DeleteAllBlocks do not shift
    // it: with n names Forex stands at index n - 1.
    const UINT forex = ID_FAVOURITES_ADD_FIRST + UINT(names.size() - 1);
    // The product code travels in lParam. The result 1 does not prove that a code was added, since
    // a position without a block also gives 1; hence the look into the store.
    EXPECT_EQ(f.view.SendMessage(WM_FAVOURITES_REQUEST, forex, 3223601), 1);
    EXPECT_TRUE(z.ContainsCode(u"Forex", 3223601));
    EXPECT_FALSE(z.ContainsCode(u"Metals", 3223601));
    // A position past the blocks names none: nothing happens.
    EXPECT_EQ(f.view.SendMessage(WM_FAVOURITES_REQUEST, ID_FAVOURITES_ADD_FIRST + 5, 77), 1);
    for (const CString& n : Blocks()) EXPECT_FALSE(z.ContainsCode(n, 77));

    // Forex already holds 3223601, so the kMaxCodes - 1 codes from 1 upwards fill it exactly.
    for (int code = 1; code < CZiXuan::kMaxCodes; ++code) z.AddCode(u"Forex", code);
    ASSERT_EQ(z.GetBlockCodeCount(u"Forex"), CZiXuan::kMaxCodes);
    f.view.SendMessage(WM_FAVOURITES_REQUEST, forex, 999);
    // A count of one also shows that the two earlier requests raised no message.
    ASSERT_EQ(f.host.messages.size(), 1u);
    CString full;
    full.Format(LoadLangText(50204).GetString(), 50);
    EXPECT_EQ(f.host.messages[0], full);
    EXPECT_FALSE(z.ContainsCode(u"Forex", 999));
}

TEST_F(FavouritesTest, NewBlockIsCreatedOnceAndNeverASeventh)
{
    g_favNewName = u"  Crypto ";
    f.view.SendMessage(WM_FAVOURITES_REQUEST, ID_FAVOURITES_NEW_BLOCK, 0);
    // The blanks around the name are gone and the new block stands at the end of the list.
    EXPECT_EQ(Blocks().back(), CString(u"Crypto"));
    const size_t count = Blocks().size();
    f.view.SendMessage(WM_FAVOURITES_REQUEST, ID_FAVOURITES_NEW_BLOCK, 0); // same name again
    g_favNewName = u"";
    f.view.SendMessage(WM_FAVOURITES_REQUEST, ID_FAVOURITES_NEW_BLOCK, 0); // empty name
    EXPECT_EQ(Blocks().size(), count);
    EXPECT_TRUE(f.host.messages.empty());

    // The block count ends the loop; i only supplies distinct names B0, B1 and so on.
    for (int i = 0; Blocks().size() < size_t(CZiXuan::kMaxBlocks); ++i) {
        CString name;
        name.Format(u"B%d", i);
        CData::GetInstance()->m_ziXuan.AddBlock(name);
    }
    g_favNewName = u"Seventh";
    f.view.SendMessage(WM_FAVOURITES_REQUEST, ID_FAVOURITES_NEW_BLOCK, 0);
    ASSERT_EQ(f.host.messages.size(), 1u);
    EXPECT_EQ(f.host.messages[0], LoadLangText(50031));
    EXPECT_EQ(Blocks().size(), size_t(CZiXuan::kMaxBlocks));
}

// Formulas in the K-line store for the menus, removed again at the end.
class IndicatorMenuTest : public ::testing::Test
{
protected:
    // Starts from an empty store, because the tests compare exact entry counts and positions.
    void SetUp() override
    {
        m_saved.clear();
        for (CFormularContent* f : CData::GetInstance()->m_kline.GetFormulaList()) m_saved.push_back(f->m_name);
        for (const CString& n : m_saved)
            CData::GetInstance()->m_kline.RemoveFormula(CData::GetInstance()->m_kline.FindFormula(n));
    }
    void TearDown() override
    {
        for (CFormularContent* f : CData::GetInstance()->m_kline.GetFormulaList())
            CData::GetInstance()->m_kline.RemoveFormula(f);
    }
    // The description is the same for each formula, which is why the expected entries read name,
    // four spaces, d.
    static void Add(const char16_t* name, int type, int common, int locked, const char16_t* category)
    {
        auto f = std::make_unique<CFormularContent>();
        f->m_name = name;
        f->m_description = u"d";
        f->m_block.mainChart = uint8_t(type);
        f->m_block.commonFlag = common;
        f->m_block.passwordFlag = locked;
        f->m_category = category;
        CData::GetInstance()->m_kline.ReplaceFormula(std::move(f));
    }
    std::vector<CString> m_saved;
};

TEST_F(IndicatorMenuTest, ListMenuReplacesTheItemAndLeavesRestrictedFormulasOut)
{
    // The middle one of three items is the target, so an insertion or removal instead of a
    // replacement would show in the size.
    MenuItems menu(3);
    menu[1].nId = 99;
    CMainView::BuildIndicatorListMenu(menu, 1, nullptr);
    ASSERT_EQ(menu.size(), 3u);
    EXPECT_EQ(menu[1].strText, LoadLangText(4172));
    EXPECT_TRUE(menu[1].subItems.empty());
    EXPECT_FALSE(menu[1].bEnabled); // nothing to offer: greyed

    Add(u"MACD", 0, 1, 0, u"");
    Add(u"LOCKED", 0, 1, 1, u"");
    Add(u"BOLL", 1, 0, 0, u"");
    // LOCKED has its password flag set and stays out although the filter names it; the two
    // unlocked formulas appear without being named.
    const std::vector<CString> filter = {u"LOCKED"};
    CMainView::BuildIndicatorListMenu(menu, 1, &filter);
    ASSERT_EQ(menu[1].subItems.size(), 2u);
    EXPECT_TRUE(menu[1].bEnabled);
    EXPECT_EQ(menu[1].subItems[0].strText, CString(u"BOLL    d")); // in name order
    // Ids follow the sorted position, not the order of adding: BOLL was added last but gets the
    // first id, MACD the next.
    EXPECT_EQ(menu[1].subItems[0].nId, ID_INDICATOR_LIST_FIRST);
    EXPECT_EQ(menu[1].subItems[1].strText, CString(u"MACD    d"));
    EXPECT_EQ(menu[1].subItems[1].nId, ID_INDICATOR_LIST_FIRST + 1);
}

TEST_F(IndicatorMenuTest, CategoryMenusByModeBytes)
{
    CategoryList::Add(u"趋势指标", 0);
    // Added second but listed first: its first character is U+538B, below U+8D8B of the other
    // category, which therefore ends up last and receives NOCAT.
    CategoryList::Add(u"压力支撑指标", 0);
    Add(u"MA", 0, 0, 0, u"趋势指标");
    Add(u"NOCAT", 0, 0, 0, u"");
    Add(u"LOCKED", 0, 0, 1, u"趋势指标");
    // OVER and SUB have no category either, but they differ from NOCAT in type and common flag,
    // and the category mode leaves them out.
    Add(u"OVER", 1, 1, 0, u"");
    Add(u"SUB", 2, 1, 0, u"");
    const std::vector<CString> filter = {u"MA"};

    MenuItems menu(1);
    const uint8_t byCategory[2] = {0, 0};
    CMainView::BuildIndicatorCategoryMenu(menu, 0, byCategory, u"T", &filter);
    const tagMenuItem& popup = menu[0];
    EXPECT_EQ(popup.strText, CString(u"T"));
    // Returns a pointer into the popup's own entries, or null if the name is absent. It must not
    // be used after the next build, which replaces menu[0].
    const auto sub = [&](const CString& name) -> const tagMenuItem* {
        for (const tagMenuItem& s : popup.subItems)
            if (s.strText == name) return &s;
        return nullptr;
    };
    const tagMenuItem* trend = sub(u"趋势指标");
    const tagMenuItem* support = sub(u"压力支撑指标");
    ASSERT_NE(trend, nullptr);
    ASSERT_NE(support, nullptr);
    EXPECT_FALSE(support->bEnabled);
    // LOCKED is restricted and not in the filter; NOCAT has no category and
    // goes to the last one (the categories stand in code order).
    ASSERT_EQ(&popup.subItems.back(), trend);
    ASSERT_EQ(trend->subItems.size(), 2u);
    EXPECT_EQ(trend->subItems[0].strText, CString(u"MA    d"));
    EXPECT_EQ(trend->subItems[1].strText, CString(u"NOCAT    d"));
    EXPECT_EQ(trend->subItems[1].nId, ID_INDICATOR_CATEGORY_FIRST + 1);
    EXPECT_TRUE(support->subItems.empty());

    // With {0, 1} the types 1 and 2 pass, so OVER and SUB appear; with {1, 0} only type 1 does, so
    // SUB drops out. Both modes put the formulas straight under the item, without a category
    // level.
    const uint8_t subChart[2] = {0, 1}, type1[2] = {1, 0};
    CMainView::BuildIndicatorCategoryMenu(menu, 0, subChart, u"S", nullptr);
    ASSERT_EQ(menu[0].subItems.size(), 2u); // OVER and SUB: sub-chart flag and type other than 0
    EXPECT_EQ(menu[0].subItems[0].nId, ID_INDICATOR_SUBCHART_FIRST);
    CMainView::BuildIndicatorCategoryMenu(menu, 0, type1, u"O", nullptr);
    ASSERT_EQ(menu[0].subItems.size(), 1u);
    EXPECT_EQ(menu[0].subItems[0].strText, CString(u"OVER    d"));
    EXPECT_EQ(menu[0].subItems[0].nId, ID_INDICATOR_TYPE1_FIRST);
    // The categories are held statically and would otherwise still be there for later tests.
    CategoryList::Clear(0);
}

} // namespace
