// Full screen as a person takes it with F11 and leaves it with F11, and
// takes it again: the prompt that tells the key each time, then the frame
// without its title bar, and back with it. The keys reach the frame each
// time it changes, bare and under a window manager.
#include "driver/WindowSteps.h"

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
