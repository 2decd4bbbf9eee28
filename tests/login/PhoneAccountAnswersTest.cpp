// The answers of a phone-account query, built from a reply as the GUI thread
// takes it over: the account state, the phone-login proposal and the query
// types' records.
#include "LoginTestSupport.h"
#include "support/TestSupport.h"
#include "core/Log.h"

#include <gtest/gtest.h>

using logintest::Got;
using logintest::Linked;

namespace {

// Sizes of the four account lists of a reply, in initializer order: {1, 0, 0, 2} is one bound real
// account and two demo candidates.
struct Lists
{
    int real = 0, demo = 0, realCand = 0, demoCand = 0;
};

// Builds the reply of a known user, with accounts named by list and index (R0, D0, RC0, DC0).
// realMatch sets the match flag of the bound real accounts; bound demo accounts have it set and
// real candidates unset. mobile goes to the real candidates alone, so a test can give them another
// number.
tagPhoneAccountReply Reply(const Lists& n, bool realMatch = false, const char* mobile = "13900000000")
{
    tagPhoneAccountReply r;
    r.bHasUser = true;
    r.strUuid = "uuid-1";
    for (int i = 0; i < n.real; ++i) r.realBound.push_back(Linked(("R" + std::to_string(i)).c_str(), realMatch));
    for (int i = 0; i < n.demo; ++i) r.demoBound.push_back(Linked(("D" + std::to_string(i)).c_str(), true));
    for (int i = 0; i < n.realCand; ++i)
        r.realCandidates.push_back(Linked(("RC" + std::to_string(i)).c_str(), false, mobile));
    // Only DC0 carries the match flag. DemoQueryStatuses relies on it: one candidate gives bMatch
    // 1, while two give 0 although DC0 still matches.
    for (int i = 0; i < n.demoCand; ++i) r.demoCandidates.push_back(Linked(("DC" + std::to_string(i)).c_str(), i == 0));
    return r;
}

class PhoneAnswers : public ::testing::Test
{
protected:
    // The logic is a singleton, so each test starts with a fresh one and destroys it; otherwise
    // bound accounts, the query phone or the stored password could reach the next test.
    void SetUp() override { logic = logintest::FreshLogic(); }
    void TearDown() override { CRealDemoLogic::DestroyInstance(); }
    CRealDemoLogic* logic = nullptr;
    testsupport::TempAppFolder app;
};

// Two patterns hold in the table: real candidates change nothing once a real account is bound, and
// with a bound demo account one demo candidate gives the same code as none.
TEST_F(PhoneAnswers, AccountStateCoversEveryCombination)
{
    // (bound real, bound demo, real candidates) by demo candidates 0, 1, 2.
    const struct
    {
        Lists n;
        int codes[3];
    } rows[] = {
        {{1, 1, 0, 0}, {4108, 4108, 4114}}, {{1, 1, 1, 0}, {4108, 4108, 4114}}, {{1, 0, 0, 0}, {4106, 4107, 4113}},
        {{1, 0, 1, 0}, {4106, 4107, 4113}}, {{0, 1, 1, 0}, {4105, 4105, 4112}}, {{0, 1, 0, 0}, {4104, 4104, 4111}},
        {{0, 0, 1, 0}, {4102, 4103, 4110}}, {{0, 0, 0, 0}, {4100, 4101, 4109}},
    };
    for (const auto& row : rows) {
        for (int dc = 0; dc < 3; ++dc) {
            Lists n = row.n;
            // The table leaves this count 0 and the loop fills it in: row {1, 0, 0, 0} with dc = 2
            // is one bound real account and two demo candidates, so codes[2], 4113, is expected.
            n.demoCand = dc;
            const tagPhoneAccountReply r = Reply(n);
            logic->m_lstRealBound = r.realBound;
            logic->m_lstDemoBound = r.demoBound;
            logic->m_lstRealCandidates = r.realCandidates;
            logic->m_lstDemoCandidates = r.demoCandidates;
            EXPECT_EQ(logic->EvaluateAccountState(), row.codes[dc])
                << "R=" << n.real << " D=" << n.demo << " RC=" << n.realCand << " DC=" << dc;
        }
    }
}

TEST_F(PhoneAnswers, PhoneLoginProposals)
{
    const struct
    {
        Lists n;
        bool realMatch;
        int state, status, env;
        const char* account;
        int match;
    } cases[] = {
        {{1, 0, 0, 2}, true, 4113, PHONELOGIN_REAL_MATCHED, 1, "R0", 1},
        {{1, 0, 0, 2}, false, 4113, PHONELOGIN_REAL_SEVERAL_DEMO, 1, "", 0},
        {{1, 1, 0, 0}, false, 4108, PHONELOGIN_NO_ACCOUNT, 1, "", 0},
        {{0, 0, 0, 0}, false, 4100, PHONELOGIN_NO_ACCOUNT, 0, "", 0},
        {{0, 0, 0, 3}, false, 4109, PHONELOGIN_SEVERAL_DEMO, 0, "", 0},
        {{0, 1, 0, 0}, false, 4104, PHONELOGIN_DEMO, 0, "D0", 1},
        {{0, 1, 1, 2}, false, 4112, PHONELOGIN_SEVERAL_DEMO, 0, "", 1},
        {{0, 0, 1, 1}, false, 4103, PHONELOGIN_NO_ACCOUNT, 0, "", 0},
    };
    // Must come before the loop: each case expects this password in its result, and Reply sets
    // none.
    logic->StartPhoneLogin(u"not a phone", u"pw", nullptr); // stores the password only
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        // The last argument selects the record that is filled: 0 the phone login, 1 the demo
        // query, 2 the real query, 3 and 4 the bind candidates.
        logic->OnPhoneQueryReply(Reply(c.n, c.realMatch), 0);
        ASSERT_TRUE(Got().phoneLogin);
        const tagPhoneLoginResult& r = *Got().phoneLogin;
        EXPECT_EQ(r.nAccountState, c.state);
        EXPECT_EQ(r.nStatus, c.status);
        EXPECT_EQ(r.nEnv, c.env);
        // Built afresh: nothing of the previous case's proposal stays.
        EXPECT_EQ(r.strAccount, c.account);
        EXPECT_EQ(r.bMatch, c.match);
        EXPECT_EQ(r.bByPhone, 1);
        EXPECT_EQ(r.strPassword, "pw");
    }
    EXPECT_EQ(Got().delivered, 8);
    // The flag is set although the last case proposed no account; after a failed request it is 0,
    // as the next test shows.
    EXPECT_EQ(logic->m_bPhoneLogin, 1);
}

TEST_F(PhoneAnswers, FailedRequestStillAnswersWithItsErrorAndNoOldAccount)
{
    // A matched answer comes first, so that the empty fields checked below are known to have been
    // cleared and not merely never filled.
    logic->OnPhoneQueryReply(Reply({1, 1, 0, 0}, true), 0);
    ASSERT_EQ(Got().phoneLogin->nStatus, PHONELOGIN_REAL_MATCHED);
    // Its account lists stay empty, hence the same state 4100 as for a reply of {0, 0, 0, 0}.
    tagPhoneAccountReply failed;
    failed.nResult = 7;
    failed.nHttpError = 3007;
    failed.strHttpError = "unreachable(3007)";
    logic->OnPhoneQueryReply(failed, 0);
    const tagPhoneLoginResult& r = *Got().phoneLogin;
    EXPECT_EQ(r.nResult, 7);
    EXPECT_EQ(r.nStatus, PHONELOGIN_NO_ACCOUNT);
    EXPECT_EQ(r.nAccountState, 4100);
    EXPECT_EQ(r.nHttpError, 3007);
    EXPECT_EQ(r.strHttpError, "unreachable(3007)");
    EXPECT_EQ(r.strAccount, "");
    EXPECT_EQ(r.strRealAccount, "");
    EXPECT_EQ(logic->m_bPhoneLogin, 0);
    // No phone user in a failed answer: no uuid of the earlier one either.
    EXPECT_EQ(logic->m_strUuid, "");
}

TEST_F(PhoneAnswers, DemoQueryStatuses)
{
    // A bound account goes before candidates: {0, 1, 0, 2} reports D0 as bound. A lone candidate
    // is counted but not named, so strDemoAccount stays empty.
    const struct
    {
        Lists n;
        int status;
        const char* account;
        int match;
    } cases[] = {
        {{0, 1, 0, 2}, DEMOQUERY_BOUND, "D0", 1},
        {{0, 0, 0, 0}, DEMOQUERY_NONE, "", 0},
        {{0, 0, 0, 2}, DEMOQUERY_SEVERAL, "", 0},
        {{0, 0, 0, 1}, DEMOQUERY_ONE_CANDIDATE, "", 1},
    };
    for (const auto& c : cases) {
        logic->OnPhoneQueryReply(Reply(c.n), 1);
        ASSERT_TRUE(Got().demoQuery);
        EXPECT_EQ(Got().demoQuery->nStatus, c.status);
        EXPECT_EQ(Got().demoQuery->strDemoAccount, c.account);
        EXPECT_EQ(Got().demoQuery->bMatch, c.match);
        EXPECT_EQ(Got().demoQuery->candidates.size(), static_cast<size_t>(c.n.demoCand));
        EXPECT_EQ(Got().demoQuery->strUuid, "uuid-1");
    }
}

TEST_F(PhoneAnswers, RealQueryAndBindCandidates)
{
    // Set by hand because no query is started here; the real candidates below count only when
    // their mobile number equals it.
    logic->m_strQueryPhone = u"13900000000";
    logic->OnPhoneQueryReply(Reply({0, 0, 2, 0}), 2);
    EXPECT_EQ(Got().realQuery->nStatus, 2);
    EXPECT_EQ(Got().realQuery->strAccount, "RC1"); // the last candidate copied
    EXPECT_EQ(Got().realQuery->accounts.size(), 2u);

    // Candidates of another mobile number do not count.
    logic->OnPhoneQueryReply(Reply({0, 0, 2, 0}, false, "13700000000"), 2);
    EXPECT_EQ(Got().realQuery->nStatus, 1);
    EXPECT_TRUE(Got().realQuery->accounts.empty());

    // A bound real account outranks the two candidates: status 4 and R0 instead of status 2 and
    // RC1.
    logic->OnPhoneQueryReply(Reply({1, 0, 2, 0}), 2);
    EXPECT_EQ(Got().realQuery->nStatus, 4);
    EXPECT_EQ(Got().realQuery->strAccount, "R0");

    logic->OnPhoneQueryReply(Reply({0, 0, 1, 0}), 4);
    ASSERT_TRUE(Got().bindCandidates);
    EXPECT_EQ(Got().bindCandidates->nStatus, 1);
    EXPECT_EQ(Got().bindCandidates->nFlag, 1);
    EXPECT_EQ(Got().bindCandidates->strAccount, "RC0");
    EXPECT_EQ(Got().bindCandidates->strPhone, "13900000000");
    logic->OnPhoneQueryReply(Reply({0, 0, 0, 0}), 3);
    EXPECT_EQ(Got().bindCandidates->nFlag, 0);
    EXPECT_EQ(Got().bindCandidates->strAccount, "13900000000"); // nothing copied: the queried phone
}

} // namespace

TEST_F(PhoneAnswers, AnsweredAccountsAreMaskedInTheLog)
{
    testsupport::TempAppFolder folder;
    ASSERT_TRUE(SetLogFileName(u"answers.txt"));
    const int savedLevel = g_nLogLevel;
    // Raised so that the account lines are written, and put back before the next ASSERT, which
    // would leave the test early on failure.
    g_nLogLevel = 5;
    tagPhoneAccountReply reply = Reply({0, 0, 0, 0});
    reply.demoBound.push_back(Linked("80012345", true));
    logic->OnPhoneQueryReply(reply, 1);
    reply = Reply({0, 0, 0, 0});
    reply.realBound.push_back(Linked("60054321", true));
    logic->OnPhoneQueryReply(reply, 2);
    g_nLogLevel = savedLevel;
    ASSERT_EQ(Got().demoQuery->strDemoAccount, "80012345");
    const std::string log = testsupport::ReadFile(GetLogFileName().ToUtf8());
    // The last three of the eight digits are kept, 80012345 becoming *****345. Finding this
    // matters, as the absence checks below would also pass on an empty log.
    EXPECT_NE(log.find("querydemobyreal acc=*****345"), std::string::npos) << "[" << log << "]";
    EXPECT_NE(log.find("queryrealbyphone acc=*****321"), std::string::npos) << log;
    EXPECT_EQ(log.find("80012345"), std::string::npos);
    EXPECT_EQ(log.find("60054321"), std::string::npos);
}
