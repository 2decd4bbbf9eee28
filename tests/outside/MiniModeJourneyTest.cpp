// The mini window as a person first opens it in a session, in the black skin
// the program starts with: its logo reads light on the dark title strip and
// its buttons are the dark skin's, at the first opening and again at the
// first opening after a restart.
#include "driver/WindowSteps.h"

using namespace outside;

namespace {

constexpr Rgb kBlackTitleStrip = 0x3D3D3D;

} // namespace

class MiniModeJourney : public WindowJourney
{
protected:
    // Opens the mini window from the account bar and checks what it shows;
    // leaves it again for the main frame.
    void OpenAndLook(const std::string& name)
    {
        SCOPED_TRACE(name);
        const auto bar = WaitWindow(kTopBar);
        ASSERT_TRUE(bar);
        const CensusWindow* miniButton = census.Control(kMiniModeButton);
        ASSERT_TRUE(miniButton);
        ClickAt(miniButton->rect);
        const auto mini = WaitWindow(kMiniWindow);
        ASSERT_TRUE(mini) << "no mini window";
        const CensusWindow* positions = census.Control(kMiniPositions);
        const CensusWindow* close = census.Control(kMiniClose);
        ASSERT_TRUE(positions && close);
        const Rect w = mini->rect, pos = positions->rect, cls = close->rect;
        Picture p;
        ASSERT_TRUE(WaitScreen(
            [&](const Picture& q) {
                return q.Commonest(Rect{w.x + 80, w.y + 3, 40, 26}) == kBlackTitleStrip;
            },
            p))
            << "the title strip is not the black skin's";
        SavePicture("mini-" + name);
        // The logo (62 x 18 at 5, 5): its lettering is light on the dark strip.
        const Rect logo{w.x + 5, w.y + 5, 62, 18};
        int light = 0;
        for (int y = logo.y; y < logo.Bottom(); ++y)
            for (int x = logo.x; x < logo.Right(); ++x) light += Luma(p.At(x, y)) > 150 ? 1 : 0;
        EXPECT_GT(light, 80) << "the logo's lettering is dark: the white skin's logo";
        // The positions and close buttons are dark boxes with light marks.
        EXPECT_LT(Luma(p.Commonest(pos)), 100) << "the positions button is a light box";
        EXPECT_LT(Luma(p.Commonest(cls)), 100) << "the close button is a light box";

        const CensusWindow* leave = census.Control(kMiniLeave);
        ASSERT_TRUE(leave);
        ClickAt(leave->rect);
        ASSERT_TRUE(WaitGone(kMiniWindow));
        ASSERT_TRUE(WaitMainFrame());
    }
};

TEST_F(MiniModeJourney, MiniWindowFirstOpenedInTheBlackSkinShowsTheBlackSkinsPictures)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_NO_FATAL_FAILURE(OpenAndLook("first-start"));
    ASSERT_TRUE(RestartAndLogIn());
    ASSERT_NO_FATAL_FAILURE(OpenAndLook("after-restart"));
}
