// A tile's lot box as a person works it: the size typed stays that tile's
// own until an order uses it (a restart offers the product what its last
// accepted order used, never a size only typed, nor another product's), the
// order ticket offers the product the same lots, and the keys typed into the
// box stay there, a refused one included.
#include "driver/TradeModeSteps.h"

using namespace outside;

class TileLots : public TradeModeJourney
{
protected:
    // Double-click orders on, so that the tiles show their lot boxes.
    bool DoubleClickOrders()
    {
        return ClickQuickTradeMode() && AnswerTradeDisclaimer(true) && WaitQuickTradeMode(kDoubleClickMode);
    }
    // The first two lot boxes, once they offer a size.
    bool WaitBoxes(std::vector<CensusWindow>& boxes)
    {
        return WaitUntil([&](const Census& c) {
            boxes = LotBoxes(c);
            return boxes.size() >= 2 && boxes[0].text != "---" && !boxes[0].text.empty() && boxes[1].text != "---";
        });
    }
    bool WaitBoxText(size_t index, const std::string& text)
    {
        return WaitUntil([&](const Census& c) {
            const auto boxes = LotBoxes(c);
            return boxes.size() > index && boxes[index].text == text;
        });
    }
};

TEST_F(TileLots, ASizeOnlyTypedIsNotOfferedAfterARestartOneAnOrderUsedIsAndOnlyForItsProduct)
{
    ASSERT_TRUE(StartAndLogIn(true, false));
    ASSERT_TRUE(DoubleClickOrders());
    std::vector<CensusWindow> boxes;
    ASSERT_TRUE(WaitBoxes(boxes)) << census.Dump();
    const std::string offered = boxes[0].text, offeredSecond = boxes[1].text;
    ASSERT_NE(offered, "0.15");

    // Typed, not traded.
    TypeInto(boxes[0].rect, "0.15");
    ASSERT_TRUE(WaitBoxText(0, "0.15"));
    EXPECT_TRUE(WaitBoxText(1, offeredSecond));
    EXPECT_NE(TradeSetting("VOLSet", "LastVol"), "0.15");
    ASSERT_TRUE(RestartAndLogIn());
    ASSERT_TRUE(WaitBoxes(boxes));
    EXPECT_EQ(boxes[0].text, offered) << "a size no order used came back after the restart";
    EXPECT_EQ(boxes[1].text, offeredSecond);

    // Typed and bought with a double click on the tile's buy box: the dealer
    // books 0.15 lots, and the next start offers them.
    TypeInto(boxes[0].rect, "0.15");
    ASSERT_TRUE(WaitBoxText(0, "0.15"));
    std::optional<CensusText> buy;
    for (const CensusText& t : census.TextsEqual("买入价", kTileBoard))
        if (t.rect.y > boxes[0].rect.y && (!buy || t.rect.y < buy->rect.y)) buy = t;
    ASSERT_TRUE(buy) << census.Dump();
    DoubleClickAt(Rect{buy->rect.x, buy->rect.y - 30, buy->rect.w, 30});
    ASSERT_TRUE(
        WaitFor([&] { return dealer->Value("SELECT COUNT(*) FROM positions WHERE status = 1") == "1"; }, kWaitMs));
    EXPECT_DOUBLE_EQ(std::stod(dealer->Value("SELECT volume FROM positions WHERE status = 1")), 0.15);
    EXPECT_TRUE(WaitFor([&] { return TradeSetting("VOLSet", "LastVol") == "0.15"; }, kWaitMs));
    ASSERT_TRUE(RestartAndLogIn());
    EXPECT_TRUE(WaitBoxText(0, "0.15")) << census.Dump();
    // The lots are the product's own: the tile below, whose product did not
    // trade, offers what it offered before, and the ticket offers each
    // product what its tile does.
    EXPECT_TRUE(WaitBoxText(1, offeredSecond)) << "another product's lots are offered";
    ASSERT_TRUE(WaitBoxes(boxes));
    const std::string traded = TileProductOf(census, boxes[0]), untraded = TileProductOf(census, boxes[1]);
    ASSERT_FALSE(traded.empty() || untraded.empty()) << census.Dump();
    for (const auto& [product, lots] : {std::pair{traded, std::string("0.15")}, std::pair{untraded, offeredSecond}}) {
        EXPECT_EQ(TicketLotsFor(product), lots) << "the ticket's lots of " << product;
        ASSERT_TRUE(CloseTicket());
    }
}

TEST_F(TileLots, TheKeysTypedIntoALotBoxStayThere)
{
    ASSERT_TRUE(StartAndLogIn(true, false));
    ASSERT_TRUE(DoubleClickOrders());
    std::vector<CensusWindow> boxes;
    ASSERT_TRUE(WaitBoxes(boxes)) << census.Dump();
    const std::string second = boxes[1].text;

    // Ctrl+A and a size.
    TypeInto(boxes[0].rect, "0.15");
    ASSERT_TRUE(WaitBoxText(0, "0.15"));
    // A third decimal the box refuses, then a correction: every key lands in
    // the box, none in another tile's box or the keyboard wizard.
    screen.Type("5");
    screen.Key("BackSpace");
    screen.Type("2");
    EXPECT_TRUE(WaitBoxText(0, "0.12")) << census.Dump();
    const Census& now = Look();
    const auto after = LotBoxes(now);
    ASSERT_GE(after.size(), 2u);
    EXPECT_EQ(after[1].text, second);
    EXPECT_TRUE(after[0].focus) << "the keyboard left the box";
    EXPECT_EQ(now.Find(kKeyboardWizard), nullptr) << "the keyboard wizard opened";
}

JOURNEY_UNDER_WINDOW_MANAGER(TileLots, TheKeysTypedIntoALotBoxStayThere);
