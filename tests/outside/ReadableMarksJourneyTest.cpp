// What a person reads on the way to trading stands out from its ground: the
// mark of the board's shown mode in the tile menu and the size in a tile's
// lot box. (The network tip's lines are read by its own journey.)
#include "driver/Readings.h"
#include "driver/TradeModeSteps.h"

using namespace outside;

class ReadableMarks : public TradeModeJourney
{};

TEST_F(ReadableMarks, TileMenuMarksAndLotBoxCanBeRead)
{
    ASSERT_TRUE(StartAndLogIn(true, false));

    // ---- the tile menu: the shown mode carries its mark ----
    ASSERT_TRUE(RightClickTile());
    const auto tiles = WaitText("报价窗口", kDrawnMenu);
    const auto list = WaitText("报价列表", kDrawnMenu);
    ASSERT_TRUE(tiles && list) << census.Dump();
    const CensusWindow* menu = census.Find(kDrawnMenu);
    ASSERT_TRUE(menu);
    // The mark stands left of the item's text, in the menu's icon column.
    auto markPlace = [&](const CensusText& item) {
        return Rect{menu->rect.x + 4, item.rect.y, item.rect.x - menu->rect.x - 8, item.rect.h};
    };
    Picture shot = screen.Capture();
    SavePicture("tile-menu");
    EXPECT_GE(TextContrast(shot, markPlace(*tiles)), 3.0) << "the tile mode shown carries no visible mark";
    EXPECT_LT(TextContrast(shot, markPlace(*list)), 1.5) << "the mode not shown is marked";
    screen.Key("Escape");
    ASSERT_TRUE(WaitGone(kDrawnMenu));

    // ---- the lot box: the size reads on the box ----
    ASSERT_TRUE(ClickQuickTradeMode());
    ASSERT_TRUE(AnswerTradeDisclaimer(true));
    ASSERT_TRUE(WaitQuickTradeMode(kDoubleClickMode));
    std::vector<CensusWindow> boxes;
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        boxes = LotBoxes(c);
        return !boxes.empty() && !boxes[0].text.empty();
    }));
    shot = screen.Capture();
    SavePicture("lot-box");
    // The text part of the box, without its frame and arrow.
    const Rect text{boxes[0].rect.x + 2, boxes[0].rect.y + 2, boxes[0].rect.w - 18, boxes[0].rect.h - 4};
    EXPECT_GE(TextContrast(shot, text), 3.0) << "'" << boxes[0].text << "' does not stand out in the lot box";
}
