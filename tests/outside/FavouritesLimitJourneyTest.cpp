// The favourites take twenty products: a person adds products of the quote
// list's tabs to the favourites one by one through the list's menu, and the
// twenty-first is refused with the message that says so.
#include "driver/BoardSteps.h"

#include <algorithm>

using namespace outside;

namespace {

constexpr const char* kFullMessage = "自选股最多只能添加20个，数量超出";

} // namespace

TEST_F(BoardJourney, TheTwentyFirstFavouriteIsRefusedWithItsMessage)
{
    ASSERT_TRUE(StartAndLogIn(true));
    ASSERT_TRUE(ShowBoardList());
    ASSERT_TRUE(ClickText("自选板块", kBlockBar));
    ASSERT_TRUE(WaitListRows(1));
    std::vector<std::string> favourites = ListNameTexts();
    ASSERT_LT(favourites.size(), 20u) << census.Dump();

    // Products of the other tabs join until the favourites hold twenty; the
    // next one is the twenty-first.
    std::optional<CensusText> extra;
    std::vector<std::string> shown = favourites;
    for (const char* tab : {"外汇", "贵金属", "商品期货", "指数"}) {
        if (extra) break;
        ASSERT_TRUE(ClickText(tab, kBlockBar));
        ASSERT_TRUE(WaitUntil([&](const Census&) { return !ListNames().empty() && ListNameTexts() != shown; }))
            << "the list never showed the tab " << tab;
        shown = ListNameTexts();
        for (const CensusText& row : ListNames()) {
            if (std::find(favourites.begin(), favourites.end(), row.text) != favourites.end()) continue;
            if (favourites.size() == 20) {
                extra = row;
                break;
            }
            RightClickAt(row.rect);
            ASSERT_TRUE(ChoosePopup("加入自选板块")) << row.text;
            ASSERT_EQ(Look().Find(kMessageBox), nullptr) << "favourite " << favourites.size() + 1 << " was refused";
            favourites.push_back(row.text);
        }
    }
    ASSERT_TRUE(extra) << "the tabs offer only " << favourites.size() << " products";

    RightClickAt(extra->rect);
    ASSERT_TRUE(ChoosePopup("加入自选板块"));
    ASSERT_TRUE(WaitText(kFullMessage, kMessageBox)) << census.Dump();
    SavePicture("twenty-first");
    ASSERT_TRUE(WaitKeyboard(kMessageBox));
    screen.Key("Return");
    ASSERT_TRUE(WaitGone(kMessageBox));
}
