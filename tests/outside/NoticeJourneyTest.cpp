// Notices and the message centre as a person meets them: the dealer sends a
// notice while the program runs, it pops up at the bottom right in the
// program's language, and its link opens the message centre on it.
#include "driver/Journey.h"
#include "driver/Readings.h"

using namespace outside;

TEST_F(Journey, ANoticeFromTheDealerPopsUpAndItsLinkOpensTheMessageCentre)
{
    ASSERT_TRUE(StartFromDemoLink());
    ASSERT_TRUE(WaitWindow(kNoticePopup)) << "no welcome notice";

    ASSERT_TRUE(DealerPushesNotice()) << census.Dump();
    const CensusWindow* pop = census.Find(kNoticePopup);
    ASSERT_TRUE(pop);
    // It stands at the bottom right of the screen.
    EXPECT_GE(pop->rect.Right(), screen.Width() - 40);
    EXPECT_GE(pop->rect.Bottom(), screen.Height() - 80);
    SavePicture("notice");

    const Picture before = screen.Capture();
    ASSERT_TRUE(ClickText("查看详情", kNoticePopup));
    ASSERT_TRUE(WaitUntil([](const Census& c) { return c.Find(kMessageCentre) != nullptr; })) << census.Dump();
    // The message centre is on the screen with its page drawn.
    EXPECT_TRUE(WaitPageDrawn(census.Find(kMessageCentre)->rect, before));
    SavePicture("message-centre");
}

// The welcome notice pops up while the first-use questions are still open:
// its time is told in the display time zone from the first moment, and
// answering the questions changes nothing of it.
TEST_F(Journey, TheWelcomeNoticeTellsItsTimeInTheDisplayZoneFromTheFirstMoment)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(LogIn(kDemoAccount, kDemoPassword));
    ASSERT_TRUE(WaitWindow(kFirstUseSettings));
    // The notice's time: the text of its window that reads as a clock.
    auto timeOf = [](const Census& c) {
        for (const CensusText& t : c.TextsIn(c.Find(kNoticePopup)->rect))
            if (t.text.find(':') != std::string::npos && t.text.find_first_of("0123456789") == 0) return t.text;
        return std::string();
    };
    std::string during;
    ASSERT_TRUE(WaitUntil([&](const Census& c) {
        if (!c.Find(kNoticePopup) || !c.Find(kFirstUseSettings)) return false;
        during = timeOf(c);
        return !during.empty();
    })) << "no welcome notice with its time while the first-use questions are open\n"
        << census.Dump();
    SavePicture("welcome-during-questions");
    ASSERT_TRUE(AnswerFirstUse(true));
    ASSERT_TRUE(WaitMainFrame());
    ASSERT_TRUE(WaitWindow(kNoticePopup));
    EXPECT_EQ(timeOf(census), during) << "the welcome's time changed once the questions were answered";
    SavePicture("welcome-after-questions");
}
