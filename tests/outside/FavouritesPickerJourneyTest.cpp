// The favourites picker of the quote board: its block tabs offer the
// products of the dealer's group, a product picked there joins the board's
// favourites and is still there after the program was started again.
#include "driver/BoardSteps.h"

#include <algorithm>

using namespace outside;

namespace {

// The picker's two lists: the offered products (left) and the chosen ones.
std::pair<const CensusWindow*, const CensusWindow*> PickerLists(const Census& c)
{
    const CensusWindow* picker = c.Find(kMiniProductList);
    std::vector<const CensusWindow*> grids;
    if (picker)
        for (const CensusWindow* g : c.FindAll(kGrid))
            if (c.Within(*g, *picker)) grids.push_back(g);
    if (grids.size() != 2) return {nullptr, nullptr};
    if (grids[0]->rect.x > grids[1]->rect.x) std::swap(grids[0], grids[1]);
    return {grids[0], grids[1]};
}

// The names in a picker list (its second column), top to bottom.
std::vector<CensusText> PickerNames(const Census& c, const CensusWindow* list)
{
    std::vector<CensusText> names;
    if (!list) return names;
    const std::vector<CensusText> texts = c.TextsIn(list->rect);
    const auto title = std::find_if(texts.begin(), texts.end(),
                                    [&](const CensusText& t) { return t.window == list->id && t.text == "名称"; });
    if (title == texts.end()) return names;
    for (const CensusText& t : texts)
        if (t.window == list->id && t.rect.x == title->rect.x && t.rect.y > title->rect.y) names.push_back(t);
    return names;
}

bool Has(const std::vector<std::string>& names, const std::string& name)
{
    return std::find(names.begin(), names.end(), name) != names.end();
}

} // namespace

TEST_F(BoardJourney, AProductPickedInTheFavouritesPickerJoinsTheFavourites)
{
    ASSERT_TRUE(StartAndLogIn(true));
    ASSERT_TRUE(ShowBoardList());
    ASSERT_TRUE(ClickText("自选板块", kQuoteBoard));
    ASSERT_TRUE(WaitListRows(1));
    const std::vector<std::string> before = ListNameTexts();

    RightClickAt(ListNames().front().rect);
    ASSERT_TRUE(ClickText("自选产品管理"));
    ASSERT_TRUE(WaitWindow(kMiniProductList));

    // The first tab offers the group's products that are not chosen yet.
    std::vector<CensusText> offered;
    EXPECT_TRUE(WaitUntil([&](const Census& c) {
        offered = PickerNames(c, PickerLists(c).first);
        return !offered.empty();
    })) << census.Dump();
    ASSERT_FALSE(offered.empty()) << "the picker offers nothing";
    const CensusText pick = offered.front();
    ASSERT_FALSE(Has(before, pick.text));
    DoubleClickAt(pick.rect);
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        for (const CensusText& t : PickerNames(c, PickerLists(c).second))
            if (t.text == pick.text) return true;
        return false;
    }));
    const CensusWindow* confirm = census.Control(kPickerConfirm);
    ASSERT_TRUE(confirm);
    ClickAt(confirm->rect);
    ASSERT_TRUE(WaitGone(kMiniProductList));
    EXPECT_TRUE(WaitUntil([&](const Census&) { return Has(ListNameTexts(), pick.text); })) << census.Dump();

    // Started again, the favourites still hold it.
    ASSERT_TRUE(QuitThroughMenu());
    ASSERT_TRUE(StartAndLogIn(false));
    ASSERT_TRUE(ClickText("自选板块", kQuoteBoard));
    EXPECT_TRUE(WaitUntil([&](const Census&) { return Has(ListNameTexts(), pick.text); })) << census.Dump();
}
