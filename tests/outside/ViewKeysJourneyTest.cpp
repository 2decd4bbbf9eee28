// The keys go to the view the person works in: after a click into the chart,
// a click on a tile makes the board take the menu key, and a click on a row
// of the quote list makes the list take Enter, Page Down, Tab and the menu
// key; the same after the program was started again.
#include "driver/BoardSteps.h"

using namespace outside;

namespace {
// Bound for an answer to one key: the program reacts at once or not at all.
constexpr int kKeyAnswerMs = 20000;
} // namespace

TEST_F(BoardJourney, KeysTypedInTheQuoteListAfterAClickOnTheChartActInTheList)
{
    ASSERT_TRUE(StartAndLogIn(true));

    // The board shows tiles first: after the chart, a click on a tile gives
    // the menu key to the board, whose tile menu opens over it.
    ASSERT_TRUE(ClickChart());
    ASSERT_TRUE(WaitUntil([&](const Census&) { return ActiveViewKind() == 2; }));
    const auto tiles = WaitWindow(kTileBoard);
    ASSERT_TRUE(tiles);
    screen.Click(tiles->rect.x + 60, tiles->rect.y + 40); // a tile's top, above its buttons
    screen.Key("Menu");
    EXPECT_TRUE(WaitUntil([&](const Census&) { return OpenMenu() != nullptr; }, kKeyAnswerMs));
    if (const CensusWindow* menu = OpenMenu()) {
        const CensusWindow* board = census.Find(kQuoteBoard);
        EXPECT_TRUE(board && board->rect.Contains(menu->rect.x, menu->rect.y)) << census.Dump();
        EXPECT_TRUE(census.Text("报价窗口").has_value()) << census.Dump();
        screen.Key("Escape");
        EXPECT_TRUE(WaitUntil([&](const Census&) { return OpenMenu() == nullptr; }));
    }

    ASSERT_TRUE(ShowBoardList()) << census.Dump();

    ASSERT_TRUE(ClickChart());
    ASSERT_TRUE(WaitUntil([&](const Census&) { return ActiveViewKind() == 2; }));
    const std::vector<CensusText> rows = ListNames();
    ASSERT_GE(rows.size(), 5u);
    const CensusText row = rows[2];
    const std::string lastRow = rows.back().text;
    ClickAt(row.rect);
    ASSERT_TRUE(WaitUntil([&](const Census&) { return ChartProduct() == row.text; }, kKeyAnswerMs));
    const std::string period = ChartPeriod();
    ASSERT_NE(period, "分时图");

    // Enter opens the row's K-line (the chart already follows the row and
    // keeps its period); Page Down, on a list that has no further page, goes
    // to its last row, which the chart follows.
    screen.Key("Return");
    screen.Key("Next");
    EXPECT_TRUE(WaitUntil([&](const Census&) { return ChartProduct() == lastRow; }, kKeyAnswerMs))
        << "chart shows " << ChartProduct();
    EXPECT_EQ(ChartPeriod(), period);

    // Tab shows the board's next block.
    const std::vector<std::string> before = ListNameTexts();
    screen.Key("Tab");
    EXPECT_TRUE(WaitUntil(
        [&](const Census&) {
            const std::vector<std::string> now = ListNameTexts();
            return !now.empty() && now != before;
        },
        kKeyAnswerMs));

    // The menu key opens the list's menu over the list.
    screen.Key("Menu");
    EXPECT_TRUE(WaitUntil([&](const Census&) { return OpenMenu() != nullptr; }, kKeyAnswerMs));
    if (const CensusWindow* menu = OpenMenu()) {
        const CensusWindow* list = BoardList();
        ASSERT_NE(list, nullptr);
        EXPECT_TRUE(list->rect.Contains(menu->rect.x, menu->rect.y)) << census.Dump();
        EXPECT_TRUE(census.Text("加入自选板块").has_value()) << census.Dump();
        screen.Key("Escape");
        EXPECT_TRUE(WaitUntil([&](const Census&) { return OpenMenu() == nullptr; }));
    }

    // The list's column editor is offered while the list is the view in use.
    ASSERT_TRUE(ChooseMenu({"工具(O)", "栏目设置"})) << census.Dump();
    ASSERT_TRUE(WaitWindow(kColumnEditor));
    SavePicture("column-editor");
    ASSERT_TRUE(WaitKeyboard(kColumnEditor));
    screen.Key("Escape");
    ASSERT_TRUE(WaitGone(kColumnEditor));

    // Started again, the same keys reach the list of the page it left.
    ASSERT_TRUE(QuitThroughMenu());
    ASSERT_TRUE(StartAndLogIn(false));
    ASSERT_TRUE(WaitListRows(3)) << census.Dump();
    ASSERT_TRUE(ClickChart());
    ASSERT_TRUE(WaitUntil([&](const Census&) { return ActiveViewKind() == 2; }));
    const std::vector<CensusText> again = ListNames();
    ClickAt(again[1].rect);
    ASSERT_TRUE(WaitUntil([&](const Census&) { return ChartProduct() == again[1].text; }, kKeyAnswerMs));
    screen.Key("shift+F10");
    EXPECT_TRUE(WaitUntil([&](const Census&) { return OpenMenu() != nullptr; }, kKeyAnswerMs));
    if (const CensusWindow* menu = OpenMenu()) {
        EXPECT_TRUE(BoardList() && BoardList()->rect.Contains(menu->rect.x, menu->rect.y)) << census.Dump();
        screen.Key("Escape");
        EXPECT_TRUE(WaitUntil([&](const Census&) { return OpenMenu() == nullptr; }));
    }
    screen.Key("Next");
    EXPECT_TRUE(WaitUntil([&](const Census&) { return ChartProduct() == again.back().text; }, kKeyAnswerMs))
        << "chart shows " << ChartProduct();
}

JOURNEY_UNDER_WINDOW_MANAGER(BoardJourney, KeysTypedInTheQuoteListAfterAClickOnTheChartActInTheList);
