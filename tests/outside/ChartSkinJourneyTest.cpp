// The K-line chart as a person reads it in the black skin the program starts
// with and in the white one: the data box that the Left key brings up shows
// its labels and every value on the box's ground, down to its last line; the
// title bar's price-line drop-down and the chart's own menu mark what is on.
#include "driver/TradeModeSteps.h"
#include "driver/WindowSteps.h"

#include <vector>

using namespace outside;

namespace {

// The data box's labels; the range's value (the line under its label) is
// written in the labels' colour too.
const char* const kBoxLabels[] = {"开盘", "最高", "最低", "收盘", "涨跌", "涨幅"};
constexpr const char* kRangeLabel = "振幅";

// A text line of the box inside its frame (the frame's one-pixel sides left out).
Rect InsideFrame(const Rect& line) { return Rect{line.x + 2, line.y, line.w - 4, line.h}; }

} // namespace

class ChartSkinJourney : public WindowJourney
{
protected:
    void LookAtDataBox(const std::string& skin)
    {
        SCOPED_TRACE(skin);
        const auto chart = ChartWithData();
        ASSERT_TRUE(chart);
        // Into the main pane, then the key that puts the cross-hair on a bar.
        ASSERT_TRUE(ActivateChartAt(chart->x + chart->w / 3, chart->y + chart->h / 4));
        screen.Key("Left");
        std::vector<Rect> lines;
        ASSERT_TRUE(WaitUntil([&](const Census& c) {
            lines.clear();
            for (const char* label : kBoxLabels)
                if (const auto t = c.Text(label, kChart)) lines.push_back(InsideFrame(t->rect));
            const auto range = c.Text(kRangeLabel, kChart);
            if (!range) return false;
            lines.push_back(InsideFrame(range->rect));
            // The range's value, the box's last line.
            for (const CensusText& t : c.TextsIn(chart.value()))
                if (t.rect.x == range->rect.x && t.rect.y == range->rect.Bottom()) lines.push_back(InsideFrame(t.rect));
            return lines.size() == std::size(kBoxLabels) + 2;
        })) << "no data box with its labels and its last line\n"
            << census.Dump();
        // Drawn once the date over the first label, in the chart's text
        // colour, stands out.
        const Rect first = lines.front();
        const Rect date{first.x, first.y - first.h, first.w, first.h};
        Picture p;
        ASSERT_TRUE(WaitScreen([&](const Picture& q) { return TextContrast(q, date) >= 4.5; }, p))
            << "the data box is not drawn";
        SavePicture("data-box-" + skin);
        for (const Rect& line : lines)
            EXPECT_GE(TextContrast(p, line), 3.0)
                << "a line of the data box at y " << line.y << " does not stand out of the box's ground";
        // The cross-hair and its box go again.
        screen.Key("Escape");
        ASSERT_TRUE(WaitUntil([](const Census& c) { return !c.Text(kRangeLabel, kChart); }));
    }

    // The bid and ask lines are on from the first start; nothing marks the
    // item that deletes all lines.
    void LookAtPriceLineMenu(const std::string& skin)
    {
        SCOPED_TRACE(skin);
        ASSERT_TRUE(ClickText("价格线", kChart));
        const Rect bid = CheckSpotOf("买价线");
        const Rect ask = CheckSpotOf("卖价线");
        const Rect none = CheckSpotOf("删除所有价格线");
        ASSERT_FALSE(bid.Empty() || ask.Empty() || none.Empty()) << census.Dump();
        const Picture p = screen.Capture();
        SavePicture("price-line-menu-" + skin);
        EXPECT_GE(TextContrast(p, bid), 3.0) << "the bid line is on and its item carries no mark";
        EXPECT_GE(TextContrast(p, ask), 3.0) << "the ask line is on and its item carries no mark";
        EXPECT_LT(TextContrast(p, none), 1.5) << "the item that deletes the lines is marked";
        screen.Key("Escape");
        ASSERT_TRUE(WaitGone(kDrawnMenu));
    }

    // The chart's own menu: the prices shown unadjusted are marked, the
    // order item never is (both in the menu's first column, where the
    // marks of its items stand alone left of their texts).
    void LookAtChartMenu(const std::string& skin)
    {
        SCOPED_TRACE(skin);
        const auto chart = ChartWithData();
        ASSERT_TRUE(chart);
        ASSERT_TRUE(RightClickForMenu(chart->x + chart->w / 3, chart->y + chart->h / 4, "不复权"));
        const Rect unadjusted = CheckSpotOf("不复权");
        const Rect order = CheckSpotOf("下单");
        ASSERT_FALSE(unadjusted.Empty() || order.Empty()) << census.Dump();
        const Picture p = screen.Capture();
        SavePicture("chart-menu-" + skin);
        EXPECT_GE(TextContrast(p, unadjusted), 3.0) << "the prices are unadjusted and its item carries no mark";
        EXPECT_LT(TextContrast(p, order), 1.5) << "the order item is marked";
        screen.Key("Escape");
        ASSERT_TRUE(WaitGone(kDrawnMenu));
    }
};

TEST_F(ChartSkinJourney, DataBoxAndMenuMarksReadInBothSkins)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_NO_FATAL_FAILURE(LookAtDataBox("black"));
    ASSERT_NO_FATAL_FAILURE(LookAtPriceLineMenu("black"));
    ASSERT_NO_FATAL_FAILURE(LookAtChartMenu("black"));
    ASSERT_TRUE(ChooseScheme("白色"));
    ASSERT_NO_FATAL_FAILURE(LookAtDataBox("white"));
    ASSERT_NO_FATAL_FAILURE(LookAtPriceLineMenu("white"));
    ASSERT_NO_FATAL_FAILURE(LookAtChartMenu("white"));
}
