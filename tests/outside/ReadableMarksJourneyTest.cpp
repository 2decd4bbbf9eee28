// What a person reads on the way to trading stands out from its ground: the
// mark of the board's shown mode in the tile menu, the size in a tile's lot
// box, and the network tip that hovering the status bar's connection picture
// brings up, which says which connection is down.
#include "driver/Readings.h"
#include "driver/TradeModeSteps.h"

#include <algorithm>

using namespace outside;

class ReadableMarks : public TradeModeJourney
{};

TEST_F(ReadableMarks, TileMenuMarksLotBoxAndNetworkTipCanBeRead)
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

    // ---- the network tip: its lines read on its ground ----
    ASSERT_TRUE(WaitText("免责声明", kStatusBar));
    const std::optional<Rect> picture = ConnectionPicture(census);
    ASSERT_TRUE(picture) << census.Dump();
    const int pictureX = picture->CenterX(), pictureY = picture->CenterY();
    for (int x = pictureX - 40; x < pictureX; x += 8) screen.MoveTo(x, pictureY);
    screen.MoveTo(pictureX, pictureY);
    // The tip comes while a connection is down: the demo has no second data
    // source, so it shows, and says that the quote and the trading servers
    // are connected and the history server is being connected again.
    ASSERT_TRUE(WaitWindow(kNetworkTip)) << "hovering the connection picture brings no network tip";
    const CensusWindow tip = *census.Find(kNetworkTip);
    std::vector<CensusText> lines;
    for (const CensusText& t : census.TextsIn(tip.rect))
        if (t.window == tip.id) lines.push_back(t);
    std::sort(lines.begin(), lines.end(), [](const CensusText& a, const CensusText& b) { return a.rect.y < b.rect.y; });
    shot = screen.Capture();
    SavePicture("network-tip");
    const std::string quotesUp = LanguageText(*program, "langGB.txt", 50273),
                      historyDown = LanguageText(*program, "langGB.txt", 50276),
                      tradeUp = LanguageText(*program, "langGB.txt", 50217);
    ASSERT_FALSE(quotesUp.empty() || historyDown.empty() || tradeUp.empty())
        << "the language table lacks the tip's texts";
    ASSERT_EQ(lines.size(), 3u) << census.Dump();
    EXPECT_EQ(lines[0].text, quotesUp);
    // The line of a connection that waits ends in dots that come and go.
    EXPECT_EQ(lines[1].text.substr(0, historyDown.size()), historyDown) << "'" << lines[1].text << "'";
    EXPECT_EQ(lines[2].text, tradeUp);
    // Each line's own band, clear of the close box and the balloon's edge.
    for (const CensusText& line : lines)
        EXPECT_GE(TextContrast(shot, Rect{line.rect.x, line.rect.y + 3, line.rect.w - 30, line.rect.h - 6}), 3.0)
            << "'" << line.text << "' does not stand out";
    ASSERT_TRUE(ClickControl(kNetworkTipClose));
    ASSERT_TRUE(WaitGone(kNetworkTip));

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
