// The account centre's and the version service's answers, deep and huge:
// each is refused as a parse failure, nothing throws.
#include "login/AccountCentre.h"
#include "login/VersionCheck.h"
#include "tradesession/JsonAnswer.h"

#include <gtest/gtest.h>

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
