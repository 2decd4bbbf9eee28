// Full screen as a person takes it with F11 and leaves it with F11, and
// takes it again: the prompt that tells the key each time, then the frame
// without its title bar, and back with it. The keys reach the frame each
// time it changes, bare and under a window manager.
#include "driver/WindowSteps.h"

#include <set>

using namespace outside;

namespace {

// The frame is in full screen while its title bar is hidden.
bool FullScreen(const Census& c) { return c.Find(kMainWindow) && !c.Find(kTitleBar); }
bool Windowed(const Census& c) { return c.Find(kMainWindow) && c.Find(kTitleBar); }

class FullScreenJourney : public WindowJourney
{
protected:
    // F11, the prompt agreed with Enter, and the frame in full screen.
    void EnterFullScreen()
    {
        screen.Key("F11");
        ASSERT_TRUE(WaitWindow(kFullScreenPrompt)) << "F11 did not ask to take the frame to full screen\n"
                                                   << census.Summary();
        ASSERT_TRUE(WaitKeyboard(kFullScreenPrompt)) << census.Summary();
        screen.Key("Return");
        ASSERT_TRUE(WaitUntil(FullScreen)) << census.Summary();
    }
    // The pointer at the top edge: the toolbar there slides down whole.
    void BringDownTheToolbar()
    {
        screen.MoveTo(screen.Width() / 2, 0);
        ASSERT_TRUE(WaitUntil([](const Census& c) {
            const CensusWindow* bar = c.Find(kFloatingToolbar);
            return bar && bar->rect.y == 0;
        })) << "the toolbar did not come down\n"
            << census.Summary();
    }
};

} // namespace

TEST_F(FullScreenJourney, F11TakesTheFrameToFullScreenLeavesItAndTakesItAgain)
{
    ASSERT_TRUE(StartAndLogIn());
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round);
        ASSERT_NO_FATAL_FAILURE(EnterFullScreen());
        SavePicture("full-screen-" + std::to_string(round));
        screen.Key("F11");
        ASSERT_TRUE(WaitUntil(Windowed)) << "F11 did not leave full screen\n" << census.Summary();
    }
}

JOURNEY_UNDER_WINDOW_MANAGER(FullScreenJourney, F11TakesTheFrameToFullScreenLeavesItAndTakesItAgain);

// Full screen left through the top toolbar's first picture button (not a
// key): the frame has the keyboard again, and the next F11 takes it to full
// screen again.
TEST_F(FullScreenJourney, LeftThroughTheTopToolbarF11TakesItAgain)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_NO_FATAL_FAILURE(EnterFullScreen());
    ASSERT_NO_FATAL_FAILURE(BringDownTheToolbar());
    const Rect bar = census.Find(kFloatingToolbar)->rect;
    screen.Click(bar.x + 90 + 12, bar.y + 37);
    ASSERT_TRUE(WaitUntil(Windowed)) << "the toolbar's first button did not leave full screen\n" << census.Summary();
    screen.Key("F11");
    EXPECT_TRUE(WaitWindow(kFullScreenPrompt)) << "F11 after leaving full screen did nothing\n" << census.Summary();
}

JOURNEY_UNDER_WINDOW_MANAGER(FullScreenJourney, LeftThroughTheTopToolbarF11TakesItAgain);

// In full screen the toolbar at the top edge comes down when the pointer
// reaches it, and each of its picture buttons shows a picture: a glyph of
// more than one shade, not a flat square.
TEST_F(FullScreenJourney, TheFloatingToolbarShowsAPictureOnEachButton)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_NO_FATAL_FAILURE(EnterFullScreen());
    ASSERT_NO_FATAL_FAILURE(BringDownTheToolbar());
    const Rect bar = census.Find(kFloatingToolbar)->rect;
    const Picture shot = screen.Capture();
    SavePicture("floating-toolbar");
    // A demo login's toolbar has eleven picture buttons, 32 px apart from 90
    // px in, 26 px down; the picture stands 5 px in and 3 px down.
    for (int k = 0; k < 11; ++k) {
        SCOPED_TRACE(k);
        const Rect place{bar.x + 90 + 32 * k + 5, bar.y + 26 + 3, 15, 15};
        std::set<Rgb> shades;
        for (int y = place.y; y < place.Bottom(); ++y)
            for (int x = place.x; x < place.Right(); ++x) shades.insert(shot.At(x, y));
        EXPECT_GE(shades.size(), 3u) << "button " << k + 1 << " at " << Box(place) << " shows a flat square";
    }
}
