// The positions list's tip: with a fast close mode in force, resting the
// pointer on a position's current price (where a click or a double click
// closes it) brings a tip that names the close mode; elsewhere on the row it
// does not come. Bare and under a window manager.
#include "driver/TradeModeSteps.h"

using namespace outside;

class PositionsTip : public TradeModeJourney
{
protected:
    // Rests the pointer at the point, coming from a few pixels beside it, as
    // a hand does.
    void RestAt(int x, int y)
    {
        screen.MoveTo(x - 6, y);
        screen.MoveTo(x - 3, y);
        screen.MoveTo(x, y);
    }
};

TEST_F(PositionsTip, ThePointerOnAPositionsPriceNamesTheFastCloseMode)
{
    ASSERT_TRUE(StartAndLogIn());

    // A position, opened through the order ticket.
    std::string product;
    ASSERT_FALSE(BuyThroughTicket(product).empty()) << census.Dump();

    // Closing by a double click on the price, agreed in the disclaimer.
    ASSERT_TRUE(WaitCloseMode(kDialogClose)) << census.Dump();
    ASSERT_TRUE(ClickCloseMode());
    ASSERT_TRUE(AnswerTradeDisclaimer(true));
    ASSERT_TRUE(WaitCloseMode(kDoubleClickClose));

    // The position's row and the current price's column of the list.
    const auto row = WaitText(product, kPanelGrid);
    ASSERT_TRUE(row) << "the position is not listed: " << census.Dump();
    const auto price = census.Text("当前价", kPanelGrid);
    ASSERT_TRUE(price && price->window == row->window) << census.Dump();
    const CensusWindow list = *census.ById(row->window);
    ASSERT_EQ(list.ctrl, 1370) << "the positions list does not carry its control id";
    ASSERT_TRUE(HiddenIn(list, Rect{price->rect.CenterX(), row->rect.CenterY(), 1, 1}).empty());

    RestAt(price->rect.CenterX(), row->rect.CenterY());
    const auto tip = WaitWindow("QTipLabel");
    ASSERT_TRUE(tip) << "no tip on the position's price\n" << census.Summary();
    // The tip's label holds its text as rich text (kept within the tip's
    // width); a person reads what is between the marks.
    std::string shown;
    bool inMark = false;
    for (char ch : tip->text) {
        if (ch == '<' || ch == '>')
            inMark = ch == '<';
        else if (!inMark)
            shown += ch;
    }
    EXPECT_EQ(shown, kDoubleClickClose) << tip->text;
    SavePicture("price-tip");

    // On the product's name the tip goes.
    RestAt(row->rect.CenterX(), row->rect.CenterY());
    EXPECT_TRUE(WaitGone("QTipLabel")) << "the tip stays away from the price";
}

JOURNEY_UNDER_WINDOW_MANAGER(PositionsTip, ThePointerOnAPositionsPriceNamesTheFastCloseMode);
