// The frame's system menu from the spot at the left end of the account bar,
// as a person opens it in each language: it opens there (the spot does not
// drag the frame), speaks the language in use, and its Close closes the
// program as the frame's own close does.
#include "driver/WindowSteps.h"

using namespace outside;

class TitleBarJourney : public WindowJourney
{
protected:
    // Clicks the spot and waits for the system menu with the three texts.
    void OpenSystemMenu(const std::vector<std::string>& texts)
    {
        const auto bar = WaitWindow(kTopBar);
        ASSERT_TRUE(bar);
        const CensusWindow* frame = census.Find(kMainWindow);
        ASSERT_TRUE(frame);
        const Rect before = frame->rect;
        screen.Click(bar->rect.x + 10, bar->rect.CenterY());
        for (const std::string& t : texts)
            ASSERT_TRUE(WaitText(t, kDrawnMenu)) << "the system menu does not show " << t;
        EXPECT_EQ(Look().Find(kMainWindow)->rect.x, before.x) << "the spot dragged the frame";
        SavePicture("system-menu-" + texts.front());
    }
    // Clicks the item whose text begins with the word.
    bool ChooseStartingWith(const std::string& word)
    {
        for (const CensusText& t : Look().TextsContaining(word, kDrawnMenu))
            if (t.text.rfind(word, 0) == 0) {
                ClickAt(t.rect);
                return true;
            }
        return false;
    }
};

TEST_F(TitleBarJourney, TheSystemMenuSpotOpensTheFramesMenuInEachLanguageAndItsCloseQuits)
{
    ASSERT_TRUE(StartAndLogIn());
    ASSERT_NO_FATAL_FAILURE(OpenSystemMenu({"还原", "最小化", "最大化"}));
    screen.Key("Escape");
    ASSERT_TRUE(WaitGone(kDrawnMenu));

    ASSERT_TRUE(ChooseMenu({"系统(S)", "语言", "繁體中文"}));
    ASSERT_TRUE(WaitUntil([](const Census& c) { return c.MenuItem("系統(S)").has_value(); }));
    ASSERT_NO_FATAL_FAILURE(OpenSystemMenu({"還原", "最小化", "最大化"}));
    screen.Key("Escape");
    ASSERT_TRUE(WaitGone(kDrawnMenu));

    ASSERT_TRUE(ChooseMenu({"系統(S)", "語言", "English"}));
    ASSERT_TRUE(WaitUntil([](const Census& c) { return c.MenuItem("System(S)").has_value(); }));
    ASSERT_NO_FATAL_FAILURE(OpenSystemMenu({"Restore", "Minimise", "Maximise"}));
    ASSERT_TRUE(ChooseStartingWith("Close"));
    EXPECT_TRUE(WaitQuitConfirmed()) << "Close did not end the program";
}

JOURNEY_UNDER_WINDOW_MANAGER(TitleBarJourney, TheSystemMenuSpotOpensTheFramesMenuInEachLanguageAndItsCloseQuits);
