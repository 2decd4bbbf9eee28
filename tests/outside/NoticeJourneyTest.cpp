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

    std::string answer;
    ASSERT_EQ(dealer->Http("POST", "/demo/pushNotice?title=RavnNotice&content=%3Cp%3EPrices+move%3C%2Fp%3E&subcolumn=1",
                           &answer),
              200)
        << answer;
    ASSERT_TRUE(WaitText("RavnNotice", kNoticePopup)) << census.Dump();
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
