// The chart's product button lists the products of each block of the board,
// as the dealer's dictionary offers them to the company, and a product chosen
// there is what the chart shows.
#include "driver/WindowSteps.h"

using namespace outside;

TEST_F(WindowJourney, TheChartsProductButtonListsTheBlocksProductsAndSwitchesTheChart)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_TRUE(ChartWithData());
    ASSERT_TRUE(ClickControl(kTitleProduct));
    ASSERT_TRUE(WaitUntil([](const Census& c) { return !c.TextsContaining("外汇", kDrawnMenu).empty(); }))
        << "the product button's menu shows no forex block: " << census.Dump();
    SavePicture("blocks");
    ASSERT_TRUE(ChooseDrawn({"外汇", "欧元美元"})) << census.Dump();
    ASSERT_TRUE(WaitUntil([](const Census& c) {
        const CensusWindow* chart = c.Find(kChart);
        const CensusWindow* button = chart ? c.Control(*chart, kTitleProduct) : nullptr;
        return button && button->text == "欧元美元";
    })) << "the chart did not switch to the product chosen: "
        << census.Dump();
}
