// The favourites editor: its category drop-down offers the groups the quote
// board shows, each listing its products; a product of a category added to
// the favourites block and confirmed is still in the block after the
// program was started again.
#include "driver/Journey.h"

#include <algorithm>

using namespace outside;

namespace {

// The editor's two product lists: the block's (left) and the category's.
std::pair<const CensusWindow*, const CensusWindow*> EditorLists(const Census& c)
{
    const CensusWindow* editor = c.Find(kFavouritesEditor);
    std::vector<const CensusWindow*> lists;
    if (editor)
        for (const CensusWindow* l : c.FindAll(kProductPickerList))
            if (c.Within(*l, *editor)) lists.push_back(l);
    if (lists.size() != 2) return {nullptr, nullptr};
    if (lists[0]->rect.x > lists[1]->rect.x) std::swap(lists[0], lists[1]);
    return {lists[0], lists[1]};
}

// The texts painted in a list (symbols and names), top to bottom.
std::vector<std::string> ListTexts(const Census& c, const CensusWindow* list)
{
    std::vector<std::string> texts;
    if (!list) return texts;
    for (const CensusText& t : c.TextsIn(list->rect))
        if (t.window == list->id) texts.push_back(t.text);
    return texts;
}

bool Holds(const std::vector<std::string>& texts, const std::string& text)
{
    return std::find(texts.begin(), texts.end(), text) != texts.end();
}

// The editor's category drop-down: the right one of its two boxes.
const CensusWindow* CategoryBox(const Census& c)
{
    const CensusWindow* editor = c.Find(kFavouritesEditor);
    const CensusWindow* box = nullptr;
    if (editor)
        for (const CensusWindow* b : c.FindAll(kDropDown))
            if (c.Within(*b, *editor) && (!box || b->rect.x > box->rect.x)) box = b;
    return box;
}

class FavouritesEditorJourney : public Journey
{
protected:
    bool OpenEditor()
    {
        return ChooseMenu({"工具(O)", "自选品种"}) &&
            WaitUntil([](const Census& c) { return EditorLists(c).second != nullptr && CategoryBox(c); });
    }

    // Picks the category by its name from the drop-down's list.
    bool PickCategory(const std::string& name)
    {
        const CensusWindow* box = CategoryBox(Look());
        if (!box) return false;
        ClickAt(box->rect);
        return WaitWindow(kDropDownList).has_value() && ClickText(name, kDropDownList) &&
            WaitUntil([&](const Census& c) {
                   const CensusWindow* b = CategoryBox(c);
                   return b && b->text == name && !c.Find(kDropDownList);
               });
    }
};

} // namespace

TEST_F(FavouritesEditorJourney, AProductOfACategoryJoinsTheFavouritesBlockAndStaysAfterARestart)
{
    ASSERT_TRUE(StartAndLogIn(true));
    ASSERT_TRUE(OpenEditor()) << census.Dump();

    // Every group of the board's tabs is a category that lists its products.
    const std::vector<std::pair<std::string, std::string>> groups = {
        {"外汇", "EURUSD"}, {"贵金属", "XAGUSD"}, {"商品期货", "USOIL"}, {"指数", "HK50"}};
    for (const auto& [category, product] : groups) {
        SCOPED_TRACE(category);
        ASSERT_TRUE(PickCategory(category)) << census.Dump();
        EXPECT_TRUE(WaitUntil([&](const Census& c) { return Holds(ListTexts(c, EditorLists(c).second), product); }))
            << "the category does not list " << product << "\n"
            << census.Dump();
    }

    // A metal the block does not hold yet joins it.
    ASSERT_TRUE(PickCategory("贵金属"));
    ASSERT_TRUE(WaitUntil([](const Census& c) { return !ListTexts(c, EditorLists(c).second).empty(); }));
    std::string added;
    std::optional<CensusText> row;
    {
        const Census& c = Look();
        const auto [chosen, offered] = EditorLists(c);
        const std::vector<std::string> inBlock = ListTexts(c, chosen);
        for (const char* metal : {"XAGUSD", "XAGCNH", "XAUCNH", "XAUUSD"})
            if (!Holds(inBlock, metal)) {
                added = metal;
                break;
            }
        ASSERT_FALSE(added.empty()) << "the block holds every metal already";
        for (const CensusText& t : c.TextsIn(offered->rect))
            if (t.window == offered->id && t.text == added) row = t;
    }
    ASSERT_TRUE(row) << added;
    ClickAt(row->rect);
    ASSERT_TRUE(ClickButton("添加<-")) << census.Dump();
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return Holds(ListTexts(c, EditorLists(c).first), added); }))
        << added << " did not reach the block's list";
    ASSERT_TRUE(ClickButton("确定"));
    ASSERT_TRUE(WaitGone(kFavouritesEditor));

    ASSERT_TRUE(RestartAndLogIn());
    ASSERT_TRUE(OpenEditor()) << census.Dump();
    EXPECT_TRUE(WaitUntil([&](const Census& c) { return Holds(ListTexts(c, EditorLists(c).first), added); }))
        << added << " is not in the favourites block after the restart\n"
        << census.Dump();
    screen.Key("Escape");
    EXPECT_TRUE(WaitGone(kFavouritesEditor));
}
JOURNEY_UNDER_WINDOW_MANAGER(FavouritesEditorJourney, AProductOfACategoryJoinsTheFavouritesBlockAndStaysAfterARestart);
