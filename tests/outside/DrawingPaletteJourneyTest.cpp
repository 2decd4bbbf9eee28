// The drawing palette as a person meets it: choosing a drawing tool from
// the chart's menu brings the frame's palette of tools, and the pointer
// resting on one of its buttons brings the button's tip, which names the
// tool. The palette never takes the keyboard, so its tips show for a window
// that is not the active one. Bare and under a window manager.
#include "driver/WindowSteps.h"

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
    const auto palette = WaitWindow(kDrawingPalette);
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
}

JOURNEY_UNDER_WINDOW_MANAGER(WindowJourney, ThePointerOnADrawingPaletteButtonBringsItsTip);
