// The quote board keeps what a person left on it: the block tab, the order
// chosen by a column title and the focused row or selected tile come back
// after a restart; each tab keeps its own order; a language switch renames
// the tiles without moving them or the selection; and the board's menu
// opened from the keyboard stands at the row or tile it is about.
#include "driver/BoardSteps.h"

#include <algorithm>

using namespace outside;

namespace {

constexpr int kKeptAnswerMs = 20000;

// The forex block as the dealer lists it: simplified Chinese and English names.
struct tagForexProduct
{
    const char* gb;
    const char* en;
};
constexpr tagForexProduct kForex[] = {
    {"欧元美元", "EUR/USD"}, {"英镑美元", "GBP/USD"}, {"美元日元", "USD/JPY"},       {"澳元美元", "AUD/USD"},
    {"美元瑞郎", "USD/CHF"}, {"美元加元", "USD/CAD"}, {"纽元美元", "NZD/USD"},       {"欧元日元", "EUR/JPY"},
    {"英镑日元", "GBP/JPY"}, {"欧元英镑", "EUR/GBP"}, {"美元离岸人民币", "USD/CNH"},
};

std::vector<std::string> ForexNamesIn(bool english)
{
    std::vector<std::string> out;
    for (const tagForexProduct& p : kForex) out.push_back(english ? p.en : p.gb);
    return out;
}

std::string EnglishName(const std::string& gb)
{
    for (const tagForexProduct& p : kForex)
        if (gb == p.gb) return p.en;
    return {};
}

std::vector<std::string> TextsOfTiles(const std::vector<CensusText>& texts)
{
    std::vector<std::string> out;
    for (const CensusText& t : texts) out.push_back(t.text);
    return out;
}

// A pop-up menu stands at a place when its corner lies within a few pixels of it.
bool MenuStandsAt(const CensusWindow& menu, const Rect& place)
{
    return menu.rect.x >= place.x - 4 && menu.rect.x <= place.Right() + 4 && menu.rect.y >= place.y - 4 &&
        menu.rect.y <= place.Bottom() + 4;
}

} // namespace

TEST_F(BoardJourney, AListLeftOnATabSortedAndFocusedComesBackSoAfterARestart)
{
    ASSERT_TRUE(StartAndLogIn(true));
    ASSERT_TRUE(ShowBoardList()) << census.Dump();

    // An earlier session ends on the precious metals.
    ASSERT_TRUE(ClickBoardTab("贵金属"));
    ASSERT_TRUE(WaitUntil(
        [&](const Census&) {
            return ListTitle("名称") && !ListNames().empty() && ListNames()[0].text != "---" &&
                census.TextIn(BoardList()->rect, "伦敦金");
        },
        kKeptAnswerMs))
        << census.Dump();
    ASSERT_TRUE(RestartAndLogIn());
    ASSERT_TRUE(WaitListRows(3)) << census.Dump();

    // Then the forex block, sorted by the sell price, its fifth row focused.
    ASSERT_TRUE(ClickBoardTab("外汇"));
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return BoardList() && c.TextIn(BoardList()->rect, "欧元美元"); },
                          kKeptAnswerMs));
    ASSERT_TRUE(WaitListRows(6));
    ClickAt(ListTitle("卖出价")->rect);
    ASSERT_TRUE(WaitUntil([&](const Census&) { return SortedTitle() == "卖出价"; }, kKeptAnswerMs)) << census.Dump();
    ASSERT_TRUE(WaitListRows(6));
    const std::vector<CensusText> rows = ListNames();
    ASSERT_GE(rows.size(), 6u);
    const std::string chosen = rows[4].text;
    ClickAt(rows[4].rect);
    std::string focused;
    ASSERT_TRUE(WaitUntil([&](const Census&) { return (focused = FocusedRow()) == chosen; }, kKeptAnswerMs))
        << "focused: " << focused;

    // The menu asked for from the keyboard opens at the focused row.
    Rect row;
    ASSERT_EQ(FocusedRow(&row), chosen);
    screen.Key("shift+F10");
    ASSERT_TRUE(WaitUntil([&](const Census&) { return OpenMenu() != nullptr; }, kKeptAnswerMs));
    const Rect rowBand{BoardList()->rect.x, row.y, BoardList()->rect.w, row.h};
    EXPECT_TRUE(MenuStandsAt(*OpenMenu(), rowBand))
        << "the menu stands at " << Box(OpenMenu()->rect) << ", the row at " << Box(rowBand);
    screen.Key("Escape");
    ASSERT_TRUE(WaitUntil([&](const Census&) { return OpenMenu() == nullptr; }, kKeptAnswerMs));

    // Another tab has its own order; back on forex, the forex order is the sell price's.
    ASSERT_TRUE(ClickBoardTab("贵金属"));
    ASSERT_TRUE(
        WaitUntil([&](const Census& c) { return c.TextIn(BoardList()->rect, "伦敦金").has_value(); }, kKeptAnswerMs));
    ASSERT_TRUE(ClickBoardTab("外汇"));
    ASSERT_TRUE(
        WaitUntil([&](const Census& c) { return c.TextIn(BoardList()->rect, "欧元美元").has_value(); }, kKeptAnswerMs));
    EXPECT_TRUE(WaitUntil([&](const Census&) { return SortedTitle() == "卖出价"; }, kKeptAnswerMs))
        << "back on the tab, the list is sorted by " << SortedTitle();

    // Quit and start again: the forex block, by the sell price, the same product focused.
    ASSERT_TRUE(RestartAndLogIn());
    ASSERT_TRUE(WaitUntil([&](const Census& c) { return BoardList() && c.TextIn(BoardList()->rect, "欧元美元"); },
                          kKeptAnswerMs))
        << "the list is not on the forex block\n"
        << census.Dump();
    EXPECT_TRUE(WaitUntil([&](const Census&) { return SortedTitle() == "卖出价"; }, kKeptAnswerMs))
        << "the list is sorted by " << SortedTitle();
    EXPECT_TRUE(WaitUntil([&](const Census&) { return (focused = FocusedRow()) == chosen; }, kKeptAnswerMs))
        << "focused: '" << focused << "', left on '" << chosen << "'";
    SavePicture("back");
}

JOURNEY_UNDER_WINDOW_MANAGER(BoardJourney, AListLeftOnATabSortedAndFocusedComesBackSoAfterARestart);

TEST_F(BoardJourney, TilesKeepTheirSelectionAcrossARestartAndALanguageSwitch)
{
    const std::vector<std::string> gb = ForexNamesIn(false), en = ForexNamesIn(true);
    ASSERT_TRUE(StartAndLogIn(true));
    ASSERT_TRUE(WaitWindow(kTileBoard));
    // An earlier session ends on the precious metals.
    ASSERT_TRUE(ClickBoardTab("贵金属"));
    ASSERT_TRUE(WaitTiles({"伦敦金", "伦敦银", "人民币黄金", "人民币白银"}, 2)) << census.Dump();
    ASSERT_TRUE(RestartAndLogIn());
    ASSERT_TRUE(WaitWindow(kTileBoard));
    ASSERT_TRUE(ClickBoardTab("外汇"));
    ASSERT_TRUE(WaitTiles(gb, 3)) << census.Dump();
    const std::vector<CensusText> tiles = TileNames(gb);

    // The third tile (away from the board's middle) chosen by a click on its name.
    const std::string chosen = tiles[2].text;
    ClickAt(tiles[2].rect);
    std::string selected;
    ASSERT_TRUE(WaitUntil([&](const Census&) { return (selected = SelectedTile(gb)) == chosen; }, kKeptAnswerMs))
        << "selected: " << selected;

    // The Menu key opens the tile's menu at the tile.
    Rect frame;
    ASSERT_EQ(SelectedTile(gb, &frame), chosen);
    screen.Key("Menu");
    ASSERT_TRUE(WaitUntil([&](const Census&) { return OpenMenu() != nullptr; }, kKeptAnswerMs));
    EXPECT_TRUE(MenuStandsAt(*OpenMenu(), frame))
        << "the menu stands at " << Box(OpenMenu()->rect) << ", the tile at " << Box(frame);
    screen.Key("Escape");
    ASSERT_TRUE(WaitUntil([&](const Census&) { return OpenMenu() == nullptr; }, kKeptAnswerMs));

    // After a restart the board is on forex, and the same tile is the selected one.
    ASSERT_TRUE(RestartAndLogIn());
    ASSERT_TRUE(WaitTiles(gb, 3)) << "the tiles are not the forex block's\n" << census.Dump();
    EXPECT_TRUE(WaitUntil([&](const Census&) { return (selected = SelectedTile(gb)) == chosen; }, kKeptAnswerMs))
        << "selected after the restart: '" << selected << "', left on '" << chosen << "'";
    Look();
    const std::vector<std::string> order = TextsOfTiles(TileNames(gb));

    // In English the tiles keep their places, and the selection its product.
    ASSERT_TRUE(ChooseMenu({"系统(S)", "语言", "English"}));
    std::vector<std::string> expected;
    for (const std::string& name : order) expected.push_back(EnglishName(name));
    std::vector<std::string> shown;
    EXPECT_TRUE(
        WaitUntil([&](const Census&) { return (shown = TextsOfTiles(TileNames(en))) == expected; }, kKeptAnswerMs))
        << "the tiles moved: " << ::testing::PrintToString(shown) << " for " << ::testing::PrintToString(expected);
    EXPECT_TRUE(
        WaitUntil([&](const Census&) { return (selected = SelectedTile(en)) == EnglishName(chosen); }, kKeptAnswerMs))
        << "selected in English: '" << selected << "'";
    SavePicture("english");
}

JOURNEY_UNDER_WINDOW_MANAGER(BoardJourney, TilesKeepTheirSelectionAcrossARestartAndALanguageSwitch);

// A tile dragged onto the chart glides there and the chart shows its
// product; a tile let go over the board itself changes nothing.
TEST_F(BoardJourney, ATileDraggedOntoTheChartShowsItsProductThere)
{
    const std::vector<std::string> gb = ForexNamesIn(false);
    ASSERT_TRUE(StartAndLogIn(true));
    ASSERT_TRUE(WaitWindow(kTileBoard));
    ASSERT_TRUE(ClickBoardTab("外汇"));
    ASSERT_TRUE(WaitTiles(gb, 3)) << census.Dump();
    const std::string before = ChartProduct();
    std::vector<CensusText> tiles = TileNames(gb);
    // A tile whose product the chart does not show already.
    const auto other = std::find_if(tiles.begin(), tiles.end(), [&](const CensusText& t) { return t.text != before; });
    ASSERT_NE(other, tiles.end());
    const CensusText tile = *other;

    // Let go a little aside, still over the board: the chart keeps its product.
    screen.Drag(tile.rect.CenterX(), tile.rect.CenterY(), tile.rect.CenterX() + 40, tile.rect.CenterY() + 30);
    ASSERT_TRUE(WaitTiles(gb, 3));
    // Its picture glides back over the tile; a person takes the tile again
    // once it has gone (a press on the picture is the picture's).
    ASSERT_TRUE(WaitGone(kDragPicture));
    EXPECT_EQ(ChartProduct(), before);

    // Onto the chart's drawing: the chart shows the tile's product.
    const auto chart = WaitWindow(kChart);
    ASSERT_TRUE(chart);
    screen.Drag(tile.rect.CenterX(), tile.rect.CenterY(), chart->rect.CenterX(), chart->rect.CenterY(), 24);
    std::string shows;
    EXPECT_TRUE(WaitUntil([&](const Census&) { return (shows = ChartProduct()) == tile.text; }, kKeptAnswerMs))
        << "the chart shows '" << shows << "' after '" << tile.text << "' was dropped on it";
}

JOURNEY_UNDER_WINDOW_MANAGER(BoardJourney, ATileDraggedOntoTheChartShowsItsProductThere);
