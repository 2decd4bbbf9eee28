// The drawing palettes as a person meets them: choosing a drawing tool from
// the chart's menu brings the frame's palette of tools, the pointer
// resting on one of its buttons brings the button's tip, which names the
// tool, and its title strip carries it where it is dragged. The frame's palette never takes the keyboard, so its tips show for a
// window that is not the active one. The chart page's own palette (its
// drawing-tool key) moves where its caption strip is dragged, names the
// tool of a cell in a tip, and Esc puts it away, giving the keyboard back
// to the chart. Bare and under a window manager.
#include "driver/WindowSteps.h"

#include <cstdlib>

using namespace outside;

TEST_F(WindowJourney, ThePointerOnADrawingPaletteButtonBringsItsTip)
{
    ASSERT_TRUE(StartAndLogIn());
    const auto chart = ChartWithData();
    ASSERT_TRUE(chart);
    const int x = chart->x + chart->w / 3, y = chart->y + chart->h / 3;
    ASSERT_TRUE(ActivateChartAt(x, y));
    ASSERT_TRUE(RightClickForMenu(x, y, "画线工具"));
    ASSERT_TRUE(ChooseDrawn({"画线工具", "线段"}));
    const auto palette = WaitPlaced(kDrawingPalette);
    ASSERT_TRUE(palette) << census.Summary();
    SavePicture("palette");
    // Below its title strip, on the first button; moved onto it as a hand
    // comes, and left to rest there.
    const int bx = palette->rect.x + palette->rect.w / 6, by = palette->rect.y + 34;
    ASSERT_EQ(HiddenIn(*palette, Rect{bx, by, 1, 1}), "");
    screen.MoveTo(bx - 6, by);
    screen.MoveTo(bx, by);
    const auto tip = WaitWindow("QTipLabel");
    ASSERT_TRUE(tip) << "no tip on the palette's button\n" << census.Summary();
    EXPECT_FALSE(tip->text.empty());
    SavePicture("palette-tip");

    // Its title strip, left of the close box, carries it where it is dragged.
    const Rect from = palette->rect;
    const int gx = from.x + 12, gy = from.y + 8;
    screen.Drag(gx, gy, gx - 150, gy + 100);
    EXPECT_TRUE(WaitUntil([&](const Census& c) {
        const CensusWindow* p = c.Find(kDrawingPalette);
        return p && std::abs(p->rect.x - (from.x - 150)) <= 2 && std::abs(p->rect.y - (from.y + 100)) <= 2;
    })) << "the palette did not follow its title strip: "
        << census.Summary();
}

JOURNEY_UNDER_WINDOW_MANAGER(WindowJourney, ThePointerOnADrawingPaletteButtonBringsItsTip);

TEST_F(WindowJourney, TheChartsPaletteMovesByItsCaptionNamesItsToolsAndEscPutsItAway)
{
    ASSERT_TRUE(StartAndLogIn());
    const auto chart = ChartWithData();
    ASSERT_TRUE(chart);
    ASSERT_TRUE(ActivateChartAt(chart->x + chart->w / 3, chart->y + chart->h / 3));
    ASSERT_TRUE(WaitKeyboard(kChart));
    ASSERT_TRUE(screen.Key("ctrl+x")); // the chart's drawing-tool key
    const auto shown = WaitPlaced(kChartDrawingPalette);
    ASSERT_TRUE(shown) << census.Summary();
    SavePicture("chart-palette");

    // The strip above the cells, right of the colour button, is its caption.
    const Rect from = shown->rect;
    const int gx = from.x + 250, gy = from.y + 10;
    screen.Drag(gx, gy, gx - 160, gy + 120);
    const bool moved = WaitUntil([&](const Census& c) {
        const CensusWindow* p = c.Find(kChartDrawingPalette);
        return p && std::abs(p->rect.x - (from.x - 160)) <= 2 && std::abs(p->rect.y - (from.y + 120)) <= 2;
    });
    SavePicture("chart-palette-moved");
    ASSERT_TRUE(moved) << "the palette did not follow its caption";

    // The first cell ("直线"), the pointer coming onto it and resting there.
    const auto palette = WaitWindow(kChartDrawingPalette);
    ASSERT_TRUE(palette);
    const int bx = palette->rect.x + 15, by = palette->rect.y + 35;
    ASSERT_EQ(HiddenIn(*palette, Rect{bx, by, 1, 1}), "");
    screen.MoveTo(bx - 6, by);
    screen.MoveTo(bx, by);
    const auto tip = WaitWindow("QTipLabel");
    ASSERT_TRUE(tip) << "no tip on the palette's cell\n" << census.Summary();
    EXPECT_EQ(tip->text, "直线");
    SavePicture("chart-palette-tip");

    ASSERT_TRUE(WaitKeyboard(kChartDrawingPalette));
    ASSERT_TRUE(screen.Key("Escape"));
    EXPECT_TRUE(WaitGone(kChartDrawingPalette)) << "Esc left the palette open";
    EXPECT_TRUE(WaitKeyboard(kChart)) << "the chart did not get the keyboard back";
}

JOURNEY_UNDER_WINDOW_MANAGER(WindowJourney, TheChartsPaletteMovesByItsCaptionNamesItsToolsAndEscPutsItAway);
