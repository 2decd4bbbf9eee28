// The account centre's and the version service's answers, deep and huge:
// each is refused as a parse failure, nothing throws; the saved version
// answer is read with the same bound.
#include "login/AccountCentre.h"
#include "login/VersionCheck.h"
#include "support/TestSupport.h"
#include "tradesession/JsonAnswer.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

TEST(HostileAnswers, DeepAndHugeAnswersAreParseFailures)
{
    const std::string deep = "{\"code\":\"success\",\"data\":" + std::string(1000, '[') + std::string(1000, ']') + "}";
    const std::string huge = "{\"code\":\"success\",\"data\":\"" + std::string(kMaxJsonAnswerBytes, 'x') + "\"}";
    for (const std::string* text : {&deep, &huge}) {
        tagPhoneAccountReply phone;
        int ret = 0;
        EXPECT_NO_THROW(ret = ParsePhoneAccountJson(*text, phone));
        EXPECT_EQ(ret, -1) << "the parser's 'not JSON' answer";
        tagBindResult bind;
        EXPECT_NO_THROW(ret = ParseBindCustomerJson(*text, bind));
        EXPECT_EQ(ret, -1);
        bool activated = true;
        std::string message;
        EXPECT_NO_THROW(ret = ParseActivateTimeJson(*text, activated, message));
        EXPECT_EQ(ret, -1);
        EXPECT_FALSE(activated);
        tagNewDemoResult demo, demo2;
        EXPECT_NO_THROW(ParseNewDemoJson(*text, demo));
        EXPECT_NO_THROW(ParseNewDemoJson2(*text, demo2));
        EXPECT_EQ(demo.nStatus, tagNewDemoResult().nStatus);
        EXPECT_EQ(demo2.nStatus, tagNewDemoResult().nStatus);
        tagVersionAnswer version;
        bool ok = true;
        EXPECT_NO_THROW(ok = ParseVersionAnswer(*text, version));
        EXPECT_FALSE(ok);
    }
}

TEST(HostileAnswers, TheSavedVersionAnswerIsReadOnlyUpToItsBound)
{
    testsupport::TempAppFolder home;
    const std::string file = home.file("config/MsgVersion.txt");
    const std::string good = R"({"code":"success","data":{"version":"9.1.2","isForce":"0","comment":"c","url":"u"}})";
    // A file that never ends (whatever put it there) is refused once the
    // bound is passed, not read whole; a good one is read, and both go.
    std::filesystem::create_symlink("/dev/zero", file);
    tagVersionAnswer answer;
    EXPECT_FALSE(ReadVersionAnswer(kVersionRequestId, answer));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(file)));
    std::ofstream(file) << good;
    ASSERT_TRUE(ReadVersionAnswer(kVersionRequestId, answer));
    EXPECT_EQ(answer.strVersion, CString(u"9.1.2"));
    EXPECT_FALSE(std::filesystem::exists(file));
}
