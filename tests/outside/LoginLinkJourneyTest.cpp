// A web page's login link, enciphered as the web side sends it: whole, it
// logs the demo account in at once; damaged on its way (its first block
// replaced, so the login name is lost and the password still reads), the
// program says the link could not be read, lets the person log in by hand,
// and its log holds no password either way.
#include "driver/Journey.h"
#include "driver/Readings.h"

#include <string>

using namespace outside;

TEST_F(Journey, AnEncipheredLoginLinkLogsInAndADamagedOneIsRefusedAloud)
{
    const std::string link = kDemoCipherLogin;

    // Whole: logged in without a key pressed.
    ASSERT_TRUE(Launch({link}));
    ASSERT_TRUE(AnswerFirstUse(true));
    ASSERT_TRUE(WaitMainFrame()) << census.Dump();
    ASSERT_TRUE(QuitThroughMenu());

    // Damaged: the first block is noise, the rest as sent.
    std::string damaged = link;
    damaged.replace(link.find('?') + 1, 32, std::string(32, '0'));
    ASSERT_TRUE(Launch({damaged}));
    ASSERT_TRUE(WaitUntil([](const Census& c) { return !c.TextsContaining("登录链接无法读取", kMessageBox).empty(); }))
        << "no word that the link was refused\n"
        << census.Dump();
    SavePicture("damaged-link");
    const CensusWindow* ok = census.Control(kMessageBoxFirst);
    ASSERT_TRUE(ok) << census.Dump();
    ClickAt(ok->rect);
    ASSERT_TRUE(WaitGone(kMessageBox));
    ASSERT_TRUE(census.Find(kLoginWindow)) << "the login window is not left to log in by hand\n" << census.Dump();
    ASSERT_TRUE(LogIn(kDemoAccount, kDemoPassword));
    ASSERT_TRUE(WaitUntil([](const Census& c) {
        return c.Find(kLoginDisclaimer) || (c.Find(kMainWindow) && c.Find(kMainView) && !c.Find(kLoginWindow));
    })) << census.Dump();
    if (census.Find(kLoginDisclaimer)) {
        ASSERT_TRUE(ClickControl(kLoginDisclaimerAgree));
        ASSERT_TRUE(WaitGone(kLoginDisclaimer));
    }
    ASSERT_TRUE(WaitMainFrame()) << census.Dump();

    const std::string log = program->DailyLog();
    ASSERT_NE(log.find("after decrypt"), std::string::npos) << "the link was never deciphered";
    EXPECT_EQ(log.find(kDemoPassword), std::string::npos) << "the password reached the log";
}

JOURNEY_UNDER_WINDOW_MANAGER(Journey, AnEncipheredLoginLinkLogsInAndADamagedOneIsRefusedAloud);
