// The first start as a person meets it: the login window, the account and the
// password typed in, the first-use questions, the main frame with live
// prices; then the program quit through its menu and started again. Each
// start reports itself once to the dealer's log service with the version the
// program folder names.
#include "driver/Journey.h"

#include <json/json.h>

#include <sstream>

using namespace outside;

namespace {

// The number of start reports the dealer has had, and the version of the last.
std::pair<int, std::string> StartReports(const DemoDealer& dealer)
{
    std::string body;
    if (dealer.Http("GET", "/public/app/startLog/last", &body) != 200) return {-1, {}};
    std::istringstream in(body);
    Json::Value v;
    if (!Json::parseFromStream(Json::CharReaderBuilder(), in, &v, nullptr)) return {-1, {}};
    return {v["count"].asInt(), v["last"]["version"].asString()};
}

} // namespace

TEST_F(Journey, FirstLoginByClickingThenQuitAndStartAgain)
{
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(LogIn(kDemoAccount, kDemoPassword));
    ASSERT_TRUE(AnswerFirstUse(true));
    ASSERT_TRUE(WaitMainFrame()) << census.Dump();
    SavePicture("main-frame");
    const std::string version = program->IniValue("config/zqsvr.ini", "Version", "Major") +
        program->IniValue("config/zqsvr.ini", "Version", "Minor") +
        program->IniValue("config/zqsvr.ini", "Version", "ThirdVer");
    EXPECT_EQ(StartReports(*dealer), std::make_pair(1, version)) << "the first start's report to the dealer";
    ASSERT_TRUE(QuitThroughMenu());
    ASSERT_TRUE(Launch());
    ASSERT_TRUE(LogIn(kDemoAccount, kDemoPassword));
    ASSERT_TRUE(WaitMainFrame()) << census.Dump();
    EXPECT_EQ(StartReports(*dealer), std::make_pair(2, version)) << "the second start's report to the dealer";
}

JOURNEY_UNDER_WINDOW_MANAGER(Journey, FirstLoginByClickingThenQuitAndStartAgain);
