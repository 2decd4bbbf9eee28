// The first start as a person meets it: the login window, the account and the
// password typed in, the first-use questions, the main frame with live
// prices; then the program quit through its menu and started again.
#include "driver/Journey.h"

using namespace outside;

TEST_F(Journey, FirstLoginByClickingThenQuitAndStartAgain)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(LogIn(kDemoAccount, kDemoPassword));
    ASSERT_TRUE(AnswerFirstUse(true));
    ASSERT_TRUE(WaitMainFrame()) << census.Dump();
    SavePicture("main-frame");
    ASSERT_TRUE(QuitThroughMenu());
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(LogIn(kDemoAccount, kDemoPassword));
    ASSERT_TRUE(WaitMainFrame()) << census.Dump();
}

JOURNEY_UNDER_WINDOW_MANAGER(Journey, FirstLoginByClickingThenQuitAndStartAgain);
