// The account logic against the demo dealer's account services on loopback:
// phone-account queries and the account states they lead to, bindings, new
// demo accounts of the three company forms (which then log in to the trading
// gateway), the activation time, downloads and the login API.
#include "AccountCentreFixture.h"

#include "core/Config.h"
#include "core/HttpRequest.h"
#include "platform/TradeProtocol.h"
#include "support/DealerProcess.h"
#include "support/TestSupport.h"
#include "win/Profile.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>
#include <json/writer.h>

#include <cstdlib>
#include <filesystem>
#include <memory>

using logintest::Got;
using testsupport::MessageRecorder;

using logintest::AccountCentre;
using logintest::ParseJson;

namespace {

// Checks the account logic from end to end, with requests going to a running dealer and answers
// coming back asynchronously. Phone queries and new accounts are read from the shared record in
// Got(), after its delivered count has risen. Bindings and downloads come as window messages whose
// payload the test must free. The last tests call the HTTP services directly, where a refusal is
// found in the reply body while the request itself succeeds. Steps within a test often build on
// earlier ones, such as a query that opens the session for a binding.
TEST_F(AccountCentre, PhoneLoginAnswersDriveTheAccountStates)
{
    // The state follows the user's accounts and the status also depends on the password. User 1
    // has state 4113 with either password, but "Demo#2024" matches the real account demo01, while
    // "wrong" leaves the two demo candidates and no account name. User 2, who has no accounts, and
    // the unknown number ending in 9 share state 4100, and are told apart by result 2 and code
    // RA0001.
    const struct
    {
        const char16_t* phone;
        const char16_t* password;
        int result, state, status;
        const char* account;
        const char* errorCode;
    } cases[] = {
        {u"13800000001", u"Demo#2024", 0, 4113, PHONELOGIN_REAL_MATCHED, "demo01", ""},
        {u"13800000001", u"wrong", 0, 4113, PHONELOGIN_REAL_SEVERAL_DEMO, "", ""},
        {u"13800000002", u"x", 0, 4100, PHONELOGIN_NO_ACCOUNT, "", ""},
        {u"13800000003", u"Demo#2025", 0, 4105, PHONELOGIN_DEMO, "demo02", ""},
        {u"13800000004", u"x", 0, 4103, PHONELOGIN_NO_ACCOUNT, "", ""},
        {u"13800000005", u"x", 0, 4114, PHONELOGIN_REAL_SEVERAL_DEMO, "", ""},
        {u"13800000009", u"x", 2, 4100, PHONELOGIN_NO_ACCOUNT, "", "RA0001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CString(c.phone).ToUtf8());
        const int before = Got().delivered;
        logic->StartPhoneLogin(c.phone, c.password, nullptr);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return Got().delivered > before; }, testsupport::kEventWaitMs));
        // The record is read after the wait, because until then it may be absent or belong to the
        // previous case.
        const tagPhoneLoginResult& r = *Got().phoneLogin;
        EXPECT_EQ(r.nResult, c.result);
        EXPECT_EQ(r.nAccountState, c.state);
        EXPECT_EQ(r.nStatus, c.status);
        EXPECT_EQ(r.strAccount, c.account);
        EXPECT_EQ(r.strErrorCode, c.errorCode);
        // The password comes back as it was entered, also when it matched nothing or the phone is
        // unknown.
        EXPECT_EQ(r.strPassword, CString(c.password).ToUtf8());
    }
    // A text that is no phone number starts no query.
    logic->StartPhoneLogin(u"demo01", u"x", nullptr);
    // This is the phone of the table's last row, so the check depends on the order of the cases.
    // It would read differently if the text "demo01" had been taken as a phone.
    EXPECT_EQ(logic->GetQueryPhone(), CString(u"13800000009"));
}

TEST_F(AccountCentre, QueryTypesAnswerTheirRecords)
{
    // The type picks the record that is filled: 0 phoneLogin, 1 demoQuery, 2 realQuery and 3
    // bindCandidates.
    Query(u"13800000003", u"Demo#2025", 1);
    // Query may have timed out and returned, so the pointer is checked before it is followed.
    ASSERT_TRUE(Got().demoQuery);
    EXPECT_EQ(Got().demoQuery->nStatus, DEMOQUERY_BOUND);
    EXPECT_EQ(Got().demoQuery->strDemoAccount, "demo02");
    EXPECT_EQ(Got().demoQuery->bMatch, 1);
    EXPECT_EQ(Got().demoQuery->strUuid, "uuid-13800000003");

    Query(u"13800000004", u"Demo#2024", 2);
    ASSERT_TRUE(Got().realQuery);
    EXPECT_EQ(Got().realQuery->nStatus, 2);
    // User 4 has demo01 as a candidate, not as a bound account. The matching password lets the
    // answer name it, while state 4103 is the same as in the login table with a wrong password.
    EXPECT_EQ(Got().realQuery->strAccount, "demo01");
    EXPECT_EQ(Got().realQuery->nAccountState, 4103);
}

TEST_F(AccountCentre, BindingMovesACandidateToTheBoundAccount)
{
    MessageRecorder realWnd(WM_BIND_REAL_RESULT);
    Query(u"13800000004", u"Demo#2024", 3); // the session of the phone user
    EXPECT_EQ(Got().bindCandidates->nAccountState, 4103);

    // A wrong password is the service's refusal, with its code.
    logic->StartBindCustomer(1, u"demo01", u"nope", realWnd.GetSafeHwnd());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return realWnd.got.size() == 1; }, testsupport::kEventWaitMs));
    // The message carries a raw pointer to the result, and the receiver has to free it. Each
    // message is wrapped once, by its own index in got.
    std::unique_ptr<tagBindResult> refused(reinterpret_cast<tagBindResult*>(realWnd.got[0].second));
    // The message parameter is unsigned, so it is cast back to int to compare with -5. The refusal
    // thus shows in two places: -5 in the message and -1 in the result.
    EXPECT_EQ(static_cast<int>(realWnd.got[0].first), -5);
    EXPECT_EQ(refused->nResult, -1);
    EXPECT_EQ(refused->strErrorCode, "RA0003");
    // The flag is still 1 after the refused answer has arrived, and the next attempt is started
    // without resetting it.
    EXPECT_EQ(logic->m_bRealBindStarted, 1);

    // The same session serves a second attempt, so a refusal does not use it up. The recorder
    // keeps the first message, hence the wait for two.
    logic->StartBindCustomer(1, u"demo01", u"Demo#2024", realWnd.GetSafeHwnd());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return realWnd.got.size() == 2; }, testsupport::kEventWaitMs));
    std::unique_ptr<tagBindResult> bound(reinterpret_cast<tagBindResult*>(realWnd.got[1].second));
    EXPECT_EQ(realWnd.got[1].first, 0u);
    EXPECT_EQ(bound->nResult, 0) << bound->strErrorCode;
    EXPECT_EQ(bound->bReal, 1);
    EXPECT_EQ(bound->strAccount, "demo01");
    EXPECT_EQ(bound->strMobilePhone, "13800000004");

    Query(u"13800000004", u"Demo#2024", 0);
    // A fresh login query proves that the dealer stored the binding: the state went from 4103 to
    // 4107, and demo01 now matches as the real account.
    EXPECT_EQ(Got().phoneLogin->nAccountState, 4107);
    EXPECT_EQ(Got().phoneLogin->nStatus, PHONELOGIN_REAL_MATCHED);

    // A demo binding without a matching account is refused too, on 0x14CE.
    MessageRecorder demoWnd(WM_BIND_DEMO_RESULT);
    logic->StartBindCustomer(0, u"nobody", u"x", demoWnd.GetSafeHwnd());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return demoWnd.got.size() == 1; }, testsupport::kEventWaitMs));
    std::unique_ptr<tagBindResult> demo(reinterpret_cast<tagBindResult*>(demoWnd.got[0].second));
    EXPECT_EQ(demo->bReal, 0);
    EXPECT_EQ(demo->nResult, -1);
    // Demo bindings have a flag of their own, apart from m_bRealBindStarted.
    EXPECT_EQ(logic->m_bBindStarted, 1);
}

TEST_F(AccountCentre, TransportErrorsAreReportedAsSuch)
{
    // The logic already exists at this point, so the test relies on the new address being used for
    // requests started after the change.
    SetCentre("http://127.0.0.1:1"); // nothing listens there
    MessageRecorder realWnd(WM_BIND_REAL_RESULT);
    logic->StartBindCustomer(1, u"demo01", u"Demo#2024", realWnd.GetSafeHwnd());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return realWnd.got.size() == 1; }, testsupport::kEventWaitMs));
    std::unique_ptr<tagBindResult> r(reinterpret_cast<tagBindResult*>(realWnd.got[0].second));
    const int transport = static_cast<int>(realWnd.got[0].first);
    EXPECT_GT(transport, 0); // the HTTP layer's error number, not "not JSON" (-1)
    // The code is the transport number plus 3000, as text: a transport error of 7 would give
    // "3007". This keeps it apart from the service's own codes such as RA0003.
    EXPECT_EQ(r->strErrorCode, std::to_string(transport + 3000));
    EXPECT_EQ(r->strErrorMessage, FormatHttpErrorText(transport));

    Query(u"13800000001", u"Demo#2024", 0);
    // A phone query reports the same failure as numbers: the plain one in nResult and the one
    // raised by 3000 in nHttpError.
    EXPECT_EQ(Got().phoneLogin->nResult, transport);
    EXPECT_EQ(Got().phoneLogin->nHttpError, transport + 3000);
    EXPECT_EQ(Got().phoneLogin->nStatus, PHONELOGIN_NO_ACCOUNT);
}

TEST_F(AccountCentre, NewDemoAccountsOfEachCompanyLogInToTheGateway)
{
    // This query leaves the user's uuid in the logic. The same uuid is passed to the account
    // requests below.
    Query(u"13800000002", u"x", 1);
    ASSERT_EQ(logic->m_strUuid, "uuid-13800000002");
    std::vector<std::pair<std::string, std::string>> created;
    // Company 2 sends the mobile it is given, less one country prefix.
    const struct
    {
        int company;
        const char16_t* mobile;
    } forms[] = {{1, u""}, {2, u"8613800000002"}, {8, u""}};
    for (const auto& f : forms) {
        SCOPED_TRACE(f.company);
        // The company set here decides which form of request the next call sends, so it has to
        // come first.
        logic->SetCompanyId(f.company);
        const int before = Got().delivered;
        logic->StartNewDemoAccount(u"uuid-13800000002", u"login", f.mobile);
        ASSERT_TRUE(testsupport::WaitUntil([&] { return Got().delivered > before; }, testsupport::kEventWaitMs));
        const tagNewDemoResult& r = *Got().newDemo;
        ASSERT_EQ(r.nStatus, NEWDEMO_CREATED) << r.strErrorMessage;
        EXPECT_TRUE(CRealDemoLogic::IsAccountNumber(CString(r.strDemoAccount.c_str())));
        // The password is part of the answer, and the gateway login below needs it.
        EXPECT_FALSE(r.strPassword.empty());
        // The login goes over the trading port, which shows that the account exists at the gateway
        // and not just in the reply.
        EXPECT_TRUE(GatewayLogin(r.strDemoAccount, r.strPassword)) << r.strDemoAccount;
        created.emplace_back(r.strDemoAccount, r.strPassword);
    }
    EXPECT_NE(created[0].first, created[1].first);
    // The counter-check: a true result from GatewayLogin means something only if a wrong password
    // is turned down.
    EXPECT_FALSE(GatewayLogin(created[0].first, "wrong"));

    // The phone user has its demo account now.
    Query(u"13800000002", u"x", 1);
    EXPECT_EQ(Got().demoQuery->nStatus, DEMOQUERY_BOUND);
    // The bound account is the one made for company 1. Those made afterwards for companies 2 and 8
    // did not replace it.
    EXPECT_EQ(Got().demoQuery->strDemoAccount, created[0].first);

    // A company without a demo-account service is a failure, not "created".
    logic->SetCompanyId(5);
    // This count serves both failing requests below: the first answer raises it by one, the second
    // by two.
    const int before = Got().delivered;
    logic->StartNewDemoAccount(u"uuid-13800000002", u"login", u"");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Got().delivered > before; }, testsupport::kEventWaitMs));
    EXPECT_EQ(Got().newDemo->nStatus, NEWDEMO_CODE_ERROR);
    EXPECT_FALSE(Got().newDemo->strErrorMessage.empty());

    // An unknown phone user gets no account.
    logic->SetCompanyId(1);
    logic->StartNewDemoAccount(u"uuid-unknown", u"login", u"");
    // Waiting for "before + 1" to be passed makes sure the record is from the second request. The
    // first one already left the same status there.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Got().delivered > before + 1; }, testsupport::kEventWaitMs));
    EXPECT_EQ(Got().newDemo->nStatus, NEWDEMO_CODE_ERROR);

    // The accounts are in the dealer's state: they log in after a restart.
    ASSERT_TRUE(m_dealer->Restart()) << m_dealer->Stderr();
    // GatewayLogin asks the dealer for its port on each call, so it needs no new setup after the
    // restart. The account used is the last one made, for company 8.
    EXPECT_TRUE(GatewayLogin(created[2].first, created[2].second));
}

TEST_F(AccountCentre, ActivationTimeSetsTheProductType)
{
    CConfig* cfg = CConfig::GetInstance();
    // The two product types differ from each other and from 0, so the value found later shows
    // which one was chosen.
    cfg->m_nPrdTypeAct = 7;
    cfg->m_nPrdTypeNonAct = 3;
    // The answer comes on the GUI thread after the call has returned.
    cfg->m_nPrdType = 0;
    logic->m_nPlatformCustomerId = 99999; // no such account
    logic->CheckAccountActivateTime();
    // 0 is neither of the two types, so any other value means that the answer has been handled.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return cfg->m_nPrdType != 0; }, testsupport::kEventWaitMs));
    EXPECT_EQ(logic->m_bActivated, 0);
    EXPECT_EQ(cfg->m_nPrdType, 3);

    Query(u"13800000001", u"Demo#2024", 0);
    // The login query with demo01's password replaces the 99999 set above, so the next check asks
    // about a known account.
    EXPECT_EQ(logic->m_nPlatformCustomerId, 50001); // demo01's account id
    logic->CheckAccountActivateTime();
    // The product type is already 3 from the first answer, so waiting for it to leave 0 would end
    // at once. The activated flag is what changes this time.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return logic->m_bActivated == 1; }, testsupport::kEventWaitMs));
    EXPECT_EQ(cfg->m_nPrdType, 7);

    // An answer about an account that is no longer the logged-in one (it
    // came after a switch) changes nothing.
    logic->m_bActivated = 0;
    cfg->m_nPrdType = 3;
    logic->m_nPlatformCustomerId = 99999;
    // The handler is called directly, so there is nothing to wait for. The answer is for 50001
    // while the current account is 99999. Both fields were first set back to the not-activated
    // values, so an accepted answer would show.
    logic->OnActivateTimeReply(50001, 2, true, std::string());
    EXPECT_EQ(logic->m_bActivated, 0);
    EXPECT_EQ(cfg->m_nPrdType, 3);
}

TEST_F(AccountCentre, DownloadsAndTheLoginApi)
{
    MessageRecorder wnd(0x2218);
    // The caller chooses the message and the number that comes back as its first parameter, here
    // 0x2218 and 4.
    logic->StartDownload(CString((Base() + "/test/echo?a=1&b=2").c_str()), wnd.GetSafeHwnd(), 0x2218, 4);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return wnd.got.size() == 1; }, testsupport::kEventWaitMs));
    std::unique_ptr<tagDownloadResult> echo(reinterpret_cast<tagDownloadResult*>(wnd.got[0].second));
    EXPECT_EQ(wnd.got[0].first, 4u);
    EXPECT_EQ(echo->nStatus, DOWNLOAD_OK);
    const Json::Value v = ParseJson(std::string(echo->data.begin(), echo->data.end()));
    EXPECT_EQ(v["method"].asString(), "POST");
    // The part after the question mark is sent as the body of a POST: "/test/echo?a=1&b=2" arrives
    // as "a=1&b=2".
    EXPECT_EQ(v["body"].asString(), "a=1&b=2");
    EXPECT_EQ(echo->nLength, static_cast<int>(echo->data.size()));

    // No query: refused, nothing sent.
    logic->StartDownload(CString((Base() + "/test/echo").c_str()), wnd.GetSafeHwnd(), 0x2218, 4);
    // A refused download still posts its message with a result, so a waiting window gets an
    // answer, and that result has to be freed too.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return wnd.got.size() == 2; }, testsupport::kEventWaitMs));
    std::unique_ptr<tagDownloadResult> refused(reinterpret_cast<tagDownloadResult*>(wnd.got[1].second));
    EXPECT_EQ(refused->nStatus, DOWNLOAD_FAILED);
    EXPECT_EQ(refused->nLength, 0);

    // The login API tells the phone user of an account.
    const std::string url = BuildCenterLoginUrl(Base(), "ravn5client", "demo01", "Demo#2024", true, 1);
    // An empty address must stop the test here, since the download would have nothing to send.
    ASSERT_FALSE(url.empty());
    logic->StartDownload(CString(url.c_str()), wnd.GetSafeHwnd(), 0x2218, 4);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return wnd.got.size() == 3; }, testsupport::kEventWaitMs));
    std::unique_ptr<tagDownloadResult> login(reinterpret_cast<tagDownloadResult*>(wnd.got[2].second));
    const Json::Value answer = ParseJson(std::string(login->data.begin(), login->data.end()));
    // demo01 is also a candidate of users 3 and 4, but the service names user 1, to whom it is
    // bound as the real account.
    EXPECT_EQ(answer["mobilePhone"].asString(), "13800000001");
    EXPECT_EQ(answer["relatedCustomer"]["customerNumber"].asString(), "demo01");

    const std::string wrong = BuildCenterLoginUrl(Base(), "ravn5client", "demo01", "bad", true, 1);
    std::string body;
    int len = 0;
    // The request returns 0 although the login is refused. The refusal is in the body, as an empty
    // phone number and error code 1003.
    ASSERT_EQ(CurlHttpRequest("", wrong.c_str(), "", body, len, false, false, false), 0);
    const Json::Value refusedLogin = ParseJson(body);
    EXPECT_EQ(refusedLogin["mobilePhone"].asString(), "");
    EXPECT_EQ(refusedLogin["errors"][0]["code"].asString(), "1003");
}

TEST_F(AccountCentre, InvokeRefusesForeignAndStaleParameters)
{
    // EXPECT is used because ASSERT returns without a value and so cannot stand in a lambda that
    // returns one. A transport failure is recorded, and the reply is still parsed and compared.
    auto post = [&](const std::string& body) {
        std::string reply;
        int len = 0;
        EXPECT_EQ(CurlHttpRequest("", (Base() + "/account/center/invokeApi/invoke").c_str(), body.c_str(), reply, len,
                                  true, false, false),
                  0);
        return ParseJson(reply);
    };
    // The text ends in "_timestamp=", so each call below can append a time of its own before the
    // whole is encrypted.
    const std::string query = "mobileNo=13800000001&mobilePrefix=86&password=x&_url=%2Frelated_account%2F"
                              "getCustomerByMobileNoAndPassword&_timestamp=";
    // The password x is not the user's, yet the code is SUCCESS: it reports that the call was
    // accepted, not that the password matched. This case also shows that the failures below come
    // from the one thing changed in each.
    EXPECT_EQ(
        post("loginName=ravn5client&param=" + EncryptCenterParam(query + CenterTimestamp(), "ravn5client"))["code"]
            .asString(),
        "SUCCESS");
    // The parameter is still encrypted for ravn5client, but the request names another login, so
    // the two do not belong together.
    EXPECT_EQ(post("loginName=other&param=" + EncryptCenterParam(query + CenterTimestamp(), "ravn5client"))["code"]
                  .asString(),
              "FAIL");
    // Name and encryption agree here. Only the fixed old time differs from the accepted call.
    EXPECT_EQ(post("loginName=ravn5client&param=" + EncryptCenterParam(query + "1000000000000", "ravn5client"))["code"]
                  .asString(),
              "FAIL");
    // This parameter was not made by EncryptCenterParam, and the reply is still a normal FAIL that
    // can be parsed.
    EXPECT_EQ(post("loginName=ravn5client&param=" + UrlEncodeNarrow("bm90IGEgY2lwaGVy"))["code"].asString(), "FAIL");
}

TEST_F(AccountCentre, ServerListVersionAndStartLog)
{
    std::string body;
    int len = 0;
    ASSERT_EQ(
        CurlHttpRequest("", (Base() + "/serverList?loginName=demo01").c_str(), "", body, len, false, false, false), 0);
    EXPECT_NE(body.find("Code=\"AMS_OK\""), std::string::npos);
    // The search text spans two attributes, so it also fixes their order and ties the trading port
    // to its server type. The port is taken from the running dealer.
    EXPECT_NE(body.find("Port=\"" + std::to_string(m_dealer->TradePort()) + "\" Type=\"ZQGAMESVR\""),
              std::string::npos);
    EXPECT_NE(body.find("Port=\"" + std::to_string(m_dealer->QuotePort()) + "\""), std::string::npos);
    ASSERT_EQ(
        CurlHttpRequest("", (Base() + "/serverList?loginName=nobody").c_str(), "", body, len, false, false, false), 0);
    // An unknown name is also answered with a successful request, so the refusal has to be looked
    // for in the text.
    EXPECT_NE(body.find("AMS_NOT_FOUND_USER"), std::string::npos);

    ASSERT_EQ(CurlHttpRequest("", (Base() + "/queryVersion?plat_type_key=kitu2&company_id=1").c_str(), "", body, len,
                              false, false, false),
              0);
    // rfind with position 0 tests for a prefix. The raw text is compared because parsing would
    // hide a change in the order of keys or in spacing.
    EXPECT_EQ(body.rfind("{\"code\":\"success\"", 0), 0u) << body;
    EXPECT_EQ(ParseJson(body)["data"]["version"].asString(), "5.0.0");

    const std::string log = R"({"package_name":"ravn5","version":"500","source":"a","deviceType":"Kitu"})";
    ASSERT_EQ(CurlHttpRequest("", (Base() + "/public/app/startLog").c_str(), log.c_str(), body, len, true, false, true),
              0);
    // The second request reads back what the dealer kept of the log posted just before, so the
    // order of the two matters.
    ASSERT_EQ(CurlHttpRequest("", (Base() + "/public/app/startLog/last").c_str(), "", body, len, false, false, false),
              0);
    const Json::Value last = ParseJson(body);
    // The count of 1 relies on the fixture starting a dealer for this test and on a single log
    // having been posted to it.
    EXPECT_EQ(last["count"].asInt(), 1);
    EXPECT_EQ(last["last"]["source"].asString(), "a");
}

} // namespace
