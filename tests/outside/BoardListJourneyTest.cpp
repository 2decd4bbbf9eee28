// The quote list under the mouse: the wheel steps its selected row; a click
// on a title sorts and shows the sort mark beside the title's text, while a
// title dragged aside moves its column and neither sorts nor turns names
// into codes.
#include "driver/BoardSteps.h"

#include <algorithm>

using namespace outside;

namespace {
constexpr int kAnswerMs = 20000;

int IndexOf(const std::vector<std::string>& names, const std::string& name)
{
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? -1 : int(it - names.begin());
}
} // namespace

TEST_F(BoardJourney, WheelTitlesAndSortMarkOfTheQuoteList)
{
    ASSERT_TRUE(StartAndLogIn(true));
    ASSERT_TRUE(ShowBoardList()) << census.Dump();

    // The wheel over the list moves its selected row by one, round from the
    // first row to the last; the chart follows the row.
    std::vector<CensusText> rows = ListNames();
    ASSERT_GE(rows.size(), 4u);
    ClickAt(rows[1].rect);
    ASSERT_TRUE(WaitUntil([&](const Census&) { return ChartProduct() == rows[1].text; }, kAnswerMs));
    const std::vector<std::string> names = ListNameTexts();
    const int at = IndexOf(names, rows[1].text);
    ASSERT_GE(at, 1);
    const CensusWindow list = *BoardList();
    const int wx = list.rect.CenterX(), wy = list.rect.CenterY();
    screen.Wheel(wx, wy, -1);
    EXPECT_TRUE(WaitUntil([&](const Census&) { return ChartProduct() == names[size_t(at + 1)]; }, kAnswerMs))
        << "chart shows " << ChartProduct();
    screen.Wheel(wx, wy, 2);
    EXPECT_TRUE(WaitUntil([&](const Census&) { return ChartProduct() == names[size_t(at - 1)]; }, kAnswerMs))
        << "chart shows " << ChartProduct();
    if (at == 1) {
        screen.Wheel(wx, wy, 1);
        EXPECT_TRUE(WaitUntil([&](const Census&) { return ChartProduct() == names.back(); }, kAnswerMs))
            << "chart shows " << ChartProduct();
    }

    // The sort mark stands beside the title's text, clear of its strokes:
    // the name title with and without the mark, drawn over each other.
    Look();
    ASSERT_EQ(SortedTitle(), "名称") << census.Dump();
    const Rect nameCell = ListTitle("名称")->rect;
    const auto withMark = Ink(screen.Capture(), nameCell);
    ClickAt(ListTitle("卖出价")->rect);
    ASSERT_TRUE(WaitUntil([&](const Census&) { return SortedTitle() == "卖出价"; }, kAnswerMs)) << census.Dump();
    const auto plain = Ink(screen.Capture(), nameCell);
    int textRight = -1, markLeft = -1;
    for (int x = 0; x < nameCell.w; ++x) {
        int text = 0, added = 0;
        for (int y = 0; y < nameCell.h; ++y) {
            text += plain[size_t(y)][size_t(x)] ? 1 : 0;
            added += withMark[size_t(y)][size_t(x)] && !plain[size_t(y)][size_t(x)] ? 1 : 0;
        }
        if (text > 0) textRight = x;
        if (added >= 2 && markLeft < 0) markLeft = x;
    }
    SavePicture("sorted-by-sell");
    EXPECT_GE(markLeft, 0) << "no mark was drawn on the name title";
    // A blank column at least between the text's last stroke and the mark.
    EXPECT_GT(markLeft, textRight + 1) << "the mark lies on the title's text";

    // A title dragged onto another moves its column and does not sort.
    const CensusText buy = *ListTitle("买入价"), spread = *ListTitle("点差");
    screen.Drag(buy.rect.CenterX(), buy.rect.CenterY(), spread.rect.CenterX(), spread.rect.CenterY());
    EXPECT_TRUE(
        WaitUntil([&](const Census&) { return ListTitle("买入价")->rect.x > ListTitle("点差")->rect.x; }, kAnswerMs));
    EXPECT_EQ(SortedTitle(), "卖出价");

    // Dragged within itself, the name title keeps the names; a click on the
    // sorted title afterwards turns its order round.
    const std::vector<std::string> before = ListNameTexts();
    const std::string markBefore = SortMark()->text;
    const Rect name = ListTitle("名称")->rect;
    screen.Drag(name.CenterX() - 20, name.CenterY(), name.CenterX() + 20, name.CenterY());
    ClickAt(ListTitle("卖出价")->rect);
    EXPECT_TRUE(WaitUntil([&](const Census&) { return SortMark() && SortMark()->text != markBefore; }, kAnswerMs));
    std::vector<std::string> after = ListNameTexts(), sortedBefore = before;
    std::sort(after.begin(), after.end());
    std::sort(sortedBefore.begin(), sortedBefore.end());
    EXPECT_EQ(after, sortedBefore) << "the name column no longer shows the names";
}
