// Real and demo switching: the configuration-centre answer's decisions, the
// phone query, the new demo account, and nothing of the customer in the log.
#include "core/Log.h"
#include "login/RealDemoSwitch.h"
#include "support/TestSupport.h"
#include "platform/TextRes.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// Plays the program around the switching flows: the state they ask for comes from plain fields
// that a test sets, and actions such as a switch, a query or an opened page are noted as lines of
// text in calls. The lines keep their order and arguments, so comparing calls as a whole also
// shows that no further one was made. Boxes, confirmation prompts, re-logins and the wait box are
// recorded apart.
struct SwitchSite : IRealDemoSwitchSite
{
    CString account = u"demo01";
    CString password = u"Secret#77";
    // Empty means that no phone is known, which sends switchreal2demo through the configuration
    // centre instead of straight to the phone query.
    CString phone;
    // The tests use 1 for consent and 2 for refusal; ShowMessageBox and Ask both return it.
    int answer = 1; // what a question box returns
    int waitShown = 0, waitHidden = 0, relogins = 0;
    std::vector<CString> boxes;
    std::vector<std::string> calls;

    CString CurrentAccount() const override { return account; }
    CString CurrentPassword() const override { return password; }
    CString UserPhone() const override { return phone; }
    // No window: the tests hand the answers to the flows themselves.
    HWND ReplyWindow() const override { return nullptr; }
    void ShowWaitBox() override { ++waitShown; }
    void HideWaitBox() override { ++waitHidden; }
    int ShowMessageBox(const CString& text, UINT) override
    {
        boxes.push_back(text);
        return answer;
    }
    void SwitchLoginEx(bool real, const CString& acc, const CString& pw) override
    {
        // The password is part of the line so that a test can tell which one was used, the current
        // Secret#77 or one from an answer such as RealPw.
        calls.push_back(std::string("switch ") + (real ? "real " : "demo ") + acc.ToUtf8() + " " + pw.ToUtf8());
    }
    void LogoutAndReLogin() override { ++relogins; }
    void OpenUrl(const CString& url) override { calls.push_back("open " + url.ToUtf8()); }
    void StartDownload(const CString& url, UINT message, int type) override
    {
        calls.push_back("download " + url.ToUtf8() + " " + std::to_string(message) + " " + std::to_string(type));
    }
    void StartPhoneQuery(const CString& p, const CString& pw, int type) override
    {
        calls.push_back("query " + p.ToUtf8() + " " + pw.ToUtf8() + " " + std::to_string(type));
    }
    CString BuildLoginUrl(const CString&, const CString&) override { return u"center"; }
    CString BuildRegisterQuery(const CString& p, const CString& uuid) override
    {
        return CString(u"register?phone=") + p + u"&uuid=" + uuid;
    }
    int Ask(const CString& text, const CString&, UINT) override
    {
        boxes.push_back(text);
        return answer;
    }
    std::vector<CString> confirms;
    // Not 1, the value for a confirmed password, so a flow that asks stops at its "confirm" line
    // unless a test changes this.
    int confirmAnswer = 2;
    int ConfirmPassword(const CString& prompt, const CString& login, const CString& bind) override
    {
        confirms.push_back(prompt);
        calls.push_back("confirm " + login.ToUtf8() + " " + bind.ToUtf8());
        return confirmAnswer;
    }
    void ShowBindDemoDialog(const LinkedAccountList& demos, const CString& current) override
    {
        calls.push_back("binddemo " + std::to_string(demos.size()) + " " + current.ToUtf8());
    }
    void StartNewDemoAccount(const CString& uuid) override { calls.push_back("newdemo " + uuid.ToUtf8()); }
    CString LogicPhone() const override { return phone; }
    void ShowBindRealDialog(const CString& p, const CString&, const tagLinkedAccount&, int result) override
    {
        calls.push_back("bindreal " + p.ToUtf8() + " " + std::to_string(result));
    }
    void StartBindCustomer(const CString& acc, const CString& pw) override
    {
        calls.push_back("bind " + acc.ToUtf8() + " " + pw.ToUtf8());
    }
};

// Builds a centre answer with the body as raw bytes and their count in nLength. The record is
// handed to the flow, and the tests do not free it.
tagDownloadResult* CenterReply(int status, const std::string& body)
{
    auto* r = new tagDownloadResult;
    r->nStatus = status;
    r->data.assign(body.begin(), body.end());
    r->nLength = static_cast<int>(body.size());
    return r;
}

class RealDemoSwitchTest : public ::testing::Test
{
protected:
    // Texts are loaded anew after the temporary folder exists, so none cached by an earlier test
    // is compared; TearDown drops them again before the folder goes.
    void SetUp() override
    {
        CTextRes::DestroyInstance();
        ASSERT_TRUE(SetLogFileName(u"realdemo.txt"));
        savedLevel = g_nLogLevel;
        // Log lines must really be written, because some tests search the log for things that must
        // not be in it.
        g_nLogLevel = 5;
    }
    void TearDown() override
    {
        g_nLogLevel = savedLevel;
        CTextRes::DestroyInstance();
    }
    std::string Log() const { return testsupport::ReadFile(GetLogFileName().ToUtf8()); }

    testsupport::TempAppFolder folder;
    int savedLevel = 1;
    SwitchSite site;
    // Works on site by reference, so site is declared first and outlives it. Tests renew the site
    // by assigning to it, which the flows see at once.
    CRealDemoSwitch flows{site};
};

} // namespace

TEST_F(RealDemoSwitchTest, EntryPointsAndThePhoneQuery)
{
    flows.switchdemo2real();
    flows.toolbarClickRegisterRealAccount();
    flows.switchreal2demo(); // no phone known: through the centre
    // The prefix 86 is dropped before the query: 8613800138000 goes out as 13800138000. With a
    // phone known, no download is made.
    site.phone = u"8613800138000";
    flows.switchreal2demo();
    flows.querybindaccount(u"13800138000", u"pw", 3);
    // Shorter than the prefix, and passed on as it is.
    flows.querybindaccount(u"8", u"pw", 3);
    // In the download lines the numbers are the message the answer will carry and the query type:
    // 2 for demo to real, 1 for real to demo and 4 for the registration.
    EXPECT_EQ(site.calls, (std::vector<std::string>{
                              "download center 8725 2", "download center 8728 4", "download center 8726 1",
                              "query 13800138000 Secret#77 1", "query 13800138000 pw 3", "query 8 pw 3"}));
    EXPECT_EQ(site.waitShown, 4);
}

// The rows cover the decisions in turn: a failed request, a missing phone, a linked demo account
// other than the current one, which matters for demo to real alone, and otherwise the phone query.
TEST_F(RealDemoSwitchTest, ConfigCentreAnswers)
{
    const struct
    {
        int status;
        UINT message;
        int type;
        const char* body;
        const char* call; // expected last call, "" none
        bool box;
        int relogins;
    } cases[] = {
        // The phone is known and the demo account is this one: the phone query.
        {200, WM_REALDEMO_DEMO2REAL, 2,
         R"({"mobilePhone":"8613800138000","relatedCustomer":{"demoCustomerNumber":"demo01"}})",
         "query 13800138000 Secret#77 2", false, 0},
        // Another demo account is linked to the phone: asked, and re-login on OK.
        {200, WM_REALDEMO_DEMO2REAL, 2,
         R"({"mobilePhone":"13800138000","relatedCustomer":{"demoCustomerNumber":"demo02"}})", "", true, 1},
        // For real to demo the linked demo account plays no part.
        {200, WM_REALDEMO_REAL2DEMO, 1,
         R"({"mobilePhone":"13800138000","relatedCustomer":{"demoCustomerNumber":"demo02"}})",
         "query 13800138000 Secret#77 1", false, 0},
        {200, WM_REALDEMO_DEMO2REAL, 2, R"({"mobilePhone":""})", "", true, 0},
        {200, WM_REALDEMO_DEMO2REAL, 2, "<html>", "", true, 0},
        // A failed request: the registration page, or the answer in a box.
        {1, WM_REALDEMO_REGISTER, 4, R"({"mobilePhone":"13800138000"})", "open ", false, 0},
        {1, WM_REALDEMO_DEMO2REAL, 2, R"({"mobilePhone":"13800138000"})", "", true, 0},
        // Numbers past the signed 64-bit range are read, not thrown on (found
        // by the answers' fuzz target).
        {200, WM_REALDEMO_DEMO2REAL, 2, R"({"errors":[{"code":11011805311010050100}]})", "", true, 0},
        {200, WM_REALDEMO_DEMO2REAL, 2,
         R"({"mobilePhone":18446744073709551615,"relatedCustomer":{"demoCustomerNumber":"demo01"}})",
         "query 18446744073709551615 Secret#77 2", false, 0},
    };
    for (const auto& c : cases)
    {
        site.calls.clear();
        site.boxes.clear();
        site.relogins = 0;
        flows._handlerloginconfigcenterresult(CenterReply(c.status, c.body), c.message, c.type);
        if (*c.call)
        {
            ASSERT_EQ(site.calls.size(), 1u) << c.body;
            // A match at position 0 makes c.call a prefix, so "open " accepts whatever page
            // follows.
            EXPECT_EQ(site.calls[0].rfind(c.call, 0), 0u) << site.calls[0];
        }
        else
            EXPECT_TRUE(site.calls.empty()) << c.body;
        EXPECT_EQ(site.boxes.size(), c.box ? 1u : 0u) << c.body;
        EXPECT_EQ(site.relogins, c.relogins) << c.body;
    }
    // An empty phone without errors shows text 26057; a refused question
    // leaves the session alone.
    flows._handlerloginconfigcenterresult(CenterReply(200, R"({"mobilePhone":""})"), WM_REALDEMO_DEMO2REAL, 2);
    EXPECT_EQ(site.boxes.back(), CTextRes::GetInstance()->LoadStringW(26057));
    // demo09 is not the current demo01, so the question is put again, but the answer 2 must not
    // start the re-login.
    site.answer = 2;
    site.relogins = 0;
    flows._handlerloginconfigcenterresult(
        CenterReply(200, R"({"mobilePhone":"1","relatedCustomer":{"demoCustomerNumber":"demo09"}})"),
        WM_REALDEMO_DEMO2REAL, 2);
    EXPECT_EQ(site.relogins, 0);
    const int hidden = site.waitHidden;
    // With no record there is nothing to decide, yet the wait box has to be closed or it would
    // stay open.
    flows._handlerloginconfigcenterresult(nullptr, WM_REALDEMO_DEMO2REAL, 2);
    EXPECT_EQ(site.waitHidden, hidden + 1);
}

TEST_F(RealDemoSwitchTest, NewDemoAccount)
{
    // A non-zero status: the answer's message is shown and no switch is recorded, so the user
    // keeps the current login.
    auto* failed = new tagNewDemoResult;
    failed->nStatus = 3;
    failed->strErrorMessage = "busy";
    flows.handlernewdemo(failed);
    ASSERT_EQ(site.boxes.size(), 1u);
    EXPECT_NE(site.boxes[0].Find(u"busy"), -1);
    EXPECT_TRUE(site.calls.empty()) << "the login stays as it is";

    auto* made = new tagNewDemoResult;
    made->nStatus = 0;
    made->strDemoAccount = "demo77";
    made->strPassword = "Pw#1";
    flows.handlernewdemo(made);
    EXPECT_EQ(site.calls, std::vector<std::string>{"switch demo demo77 Pw#1"});
}

TEST_F(RealDemoSwitchTest, NeitherCustomerDataNorAnswersAreLogged)
{
    // This prefixed form contains 13812345678, so the search for the short one below finds either.
    site.phone = u"8613812345678";
    flows.switchreal2demo();
    flows._handlerloginconfigcenterresult(
        CenterReply(200, R"({"mobilePhone":"13812345678","token":"tok-SECRET","relatedCustomer":{}})"),
        WM_REALDEMO_DEMO2REAL, 2);
    flows._handlerloginconfigcenterresult(CenterReply(200, "not json tok-SECRET"), WM_REALDEMO_DEMO2REAL, 2);
    const std::string log = Log();
    // Without a line that is known to be there, the searches below would also pass on an empty
    // log.
    EXPECT_NE(log.find("querybindaccount"), std::string::npos) << "the flows do log";
    for (const char* secret : {"13812345678", "Secret#77", "tok-SECRET"})
        EXPECT_EQ(log.find(secret), std::string::npos) << secret;
}

TEST_F(RealDemoSwitchTest, RealAccountQueryAnswers)
{
    // The account state decides; the request's result is 0 for every answer.
    auto reply = [](int status, int state, bool match) {
        // strSecond is the password that goes with strAccount; the linked account repeats the
        // number and says whether the password matched.
        auto* r = new tagPhoneQueryResult;
        r->nStatus = status;
        r->nAccountState = state;
        r->strAccount = "real01";
        r->strSecond = "RealPw";
        r->strUuid = "u-1";
        tagLinkedAccount a;
        a.strCustomerNumber = "real01";
        a.bMatchPassword = match ? 1 : 0;
        r->accounts.push_back(a);
        return r;
    };
    // Matched password and state 4108: straight to the real account.
    flows.handlerswitchdemo2real(reply(4, 4108, true));
    EXPECT_EQ(site.calls, std::vector<std::string>{"switch real real01 RealPw"});
    EXPECT_TRUE(site.confirms.empty());
    // 4109 asks for the password; a cancelled confirmation hides the wait box.
    site.calls.clear();
    const int hidden = site.waitHidden;
    // Same match flag as before, so the state alone turns the switch into a confirmation: 4108
    // switches, 4109 asks.
    flows.handlerswitchdemo2real(reply(4, 4109, true));
    EXPECT_EQ(site.calls, std::vector<std::string>{"confirm real01 demo01"});
    ASSERT_EQ(site.confirms.size(), 1u);
    EXPECT_NE(site.confirms[0].Find(u"4109"), -1);
    EXPECT_EQ(site.waitHidden, hidden + 1);

    // No real account: asked first, then the registration page.
    site.calls.clear();
    site.answer = 1;
    auto* none = reply(1, 0, false);
    // With no real account, strAccount carries the phone instead, and it ends up in the
    // registration page's query.
    none->strAccount = "13800138000";
    flows.handlerswitchdemo2real(none);
    EXPECT_EQ(site.boxes.back(), CTextRes::GetInstance()->LoadStringW(64672));
    EXPECT_EQ(site.calls, std::vector<std::string>{"open register?phone=13800138000&uuid=u-1"});
    site.calls.clear();
    site.answer = 2;
    // The last argument 0 asks first, and the answer 2 keeps the page closed.
    flows._HandlerNoRealAccount(u"", u"", 0);
    EXPECT_TRUE(site.calls.empty()) << "declined: no page";
    // The answer is still 2, but with 1 as the last argument the page opens regardless.
    flows._HandlerNoRealAccount(u"139", u"u-2", 1);
    EXPECT_EQ(site.calls, std::vector<std::string>{"open register?phone=139&uuid=u-2"});
}

TEST_F(RealDemoSwitchTest, RealToDemoAnswersByStatus)
{
    struct Case
    {
        // DEMOQUERY_BOUND with match 1 switches with the current password in state 4108 but asks
        // for a confirmation in 4109; status 6 records no call at all.
        int status;
        uint8_t match;
        int state;
        const char* call; // the last site call, "" for none
        int confirms;
    } cases[] = {
        {DEMOQUERY_NONE, 0, 0, "newdemo uuid-9", 0},
        {DEMOQUERY_SEVERAL, 0, 0, "binddemo 2 demo01", 0},
        {DEMOQUERY_BOUND, 1, 4108, "switch demo 80012345 Secret#77", 0},
        {DEMOQUERY_BOUND, 1, 4109, "confirm demo01 80012345", 1},
        {DEMOQUERY_ONE_CANDIDATE, 1, 4114, "confirm demo01 80012345", 1},
        {6, 0, 0, "", 0},
    };
    for (const Case& c : cases) {
        site = SwitchSite();
        auto* r = new tagDemoQueryResult;
        r->nStatus = c.status;
        r->bMatch = c.match;
        r->nAccountState = c.state;
        r->strDemoAccount = "80012345";
        r->strUuid = "uuid-9";
        // Each row has two candidates and a demo account, so the status, match and state decide,
        // not the presence of the data.
        r->candidates.resize(2);
        flows.handlerswitchreal2demo(r);
        EXPECT_EQ(site.calls.empty() ? std::string() : site.calls.back(), c.call) << c.status << "/" << c.state;
        EXPECT_EQ(static_cast<int>(site.confirms.size()), c.confirms) << c.status;
    }
    // A failed query shows its error and switches nothing.
    site = SwitchSite();
    auto* failed = new tagDemoQueryResult;
    failed->strHttpError = "<html>gateway down</html>";
    flows.handlerswitchreal2demo(failed);
    EXPECT_EQ(site.boxes.size(), 1u);
    EXPECT_TRUE(site.calls.empty());
    flows.handlerswitchreal2demo(nullptr);
    // Two since the site was renewed: one for the failed answer, one for the null record.
    EXPECT_EQ(site.waitHidden, 2);
    EXPECT_EQ(Log().find("80012345"), std::string::npos);
}

TEST_F(RealDemoSwitchTest, BindCustomerSwitchesConfirmsOrBindsAndARefusedBindOpensRegistration)
{
    // match is the linked account's flag, and an empty linkedNumber stands for no linked account
    // although the list has an entry.
    const auto reply = [](int status, uint8_t match, int state, const char* linkedNumber, const char* uuid) {
        auto* r = new tagPhoneQueryResult;
        r->nStatus = status;
        r->nAccountState = state;
        r->strSecond = "pw2";
        r->strUuid = uuid;
        r->strPhone = "13900000000";
        tagLinkedAccount a;
        a.strCustomerNumber = linkedNumber;
        a.bMatchPassword = match;
        r->accounts.push_back(a);
        return r;
    };
    flows.BindCustomer(reply(0, 1, 4114, "60054321", "u1"));
    EXPECT_EQ(site.calls.back(), "switch real 60054321 pw2");
    // Same state 4114 as before, but without the match pw2 is not used for a switch and the user
    // must confirm.
    flows.BindCustomer(reply(0, 0, 4114, "60054321", "u1"));
    EXPECT_EQ(site.calls.back(), "confirm 60054321 demo01");
    flows.BindCustomer(reply(1, 0, 0, "60054321", "u1"));
    EXPECT_EQ(site.calls.back(), "confirm 60054321 demo01");
    // No linked account and no uuid: the current account is bound.
    flows.BindCustomer(reply(1, 1, 0, "", ""));
    EXPECT_EQ(site.calls.back(), "bind demo01 Secret#77");
    // True from the start of the bind until OnBindAnswer has taken its answer.
    EXPECT_TRUE(flows.IsWaitingForBind());
    // Not bound: the registration page of the answer's phone and uuid, once.
    site.answer = 1;
    // Neither bReal nor an account is set, which is how a refused bind looks here.
    auto* refused = new tagBindResult;
    refused->strMobilePhone = "13900000000";
    refused->strUuid = "u7";
    flows.OnBindAnswer(WM_BIND_DEMO_RESULT, refused);
    EXPECT_EQ(site.calls.back(), "open register?phone=13900000000&uuid=u7");
    EXPECT_FALSE(flows.IsWaitingForBind());
    // Bound: the login switches to the bound account.
    auto* bound = new tagBindResult;
    bound->bReal = 1;
    bound->strAccount = "60054321";
    bound->strPassword = "pw3";
    flows.OnBindAnswer(WM_BIND_REAL_RESULT, bound);
    EXPECT_EQ(site.calls.back(), "switch real 60054321 pw3");
    // An error message without a linked account is shown.
    auto* err = reply(1, 1, 0, "", "u1");
    err->strErrorCode = "E1";
    err->strErrorMessage = "locked";
    const size_t before = site.boxes.size();
    flows.BindCustomer(err);
    EXPECT_EQ(site.boxes.size(), before + 1);
    EXPECT_EQ(site.boxes.back(), CString(u"E1locked"));
    EXPECT_EQ(Log().find("Secret#77"), std::string::npos);
}

