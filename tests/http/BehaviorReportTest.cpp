/*
 * Checks behaviour events by what the fixture's server received. A test writes the client's
 * settings, lets Init read them into the shared parameter table and sends events with
 * ReportBehaviorEvent, which go out in the background. WaitEvent then polls the server until its
 * count is reached and returns the latest event. The table and the account source outlast a single
 * test, so SetUp sets them again, and TearDown waits for events in flight before the fixture goes
 * down.
 */
#include "core/BehaviorReport.h"
#include "HttpTestFixture.h"
#include "core/Md5.h"
#include "core/StringConv.h"

#include <regex>

namespace {

// An account source is a function, not a value, so the account is asked for through this call.
CString TradeAccount() { return u"880012"; }

class BehaviorReportTest : public HttpFixture
{
protected:
    void SetUp() override
    {
        HttpFixture::SetUp();
        // The address has to be in the settings before Init, which reads it from there.
        SetClientIni(u"risk", u"host", Url("/stat/collect"));
        Params()->Init();
        // Without a source the account field is sent empty, as before a login.
        SetBehaviorStatsAccountSource(nullptr);
    }
    void TearDown() override
    {
        EXPECT_TRUE(testsupport::WaitUntil([] { return GetBehaviorStatsInFlight() == 0; }, testsupport::kEventWaitMs));
        SetBehaviorStatsAccountSource(nullptr);
        HttpFixture::TearDown();
    }
    static CBehaviorStatsParams* Params() { return GetBehaviorStatsParams(); }

    // Waits for the dealer's count of events to reach n; the last one's fields.
    Json::Value WaitEvent(unsigned n)
    {
        Json::Value last;
        testsupport::WaitUntil(
            [&] {
                // Each poll replaces the whole answer, so the count and the fields returned belong
                // together.
                last = GetJson("/stat/last");
                return last["count"].asUInt() >= n;
            },
            testsupport::kEventWaitMs);
        // Reports a timeout, and also a count that went past n. The last answer is returned in
        // either case, so the caller's checks still show what arrived.
        EXPECT_EQ(last["count"].asUInt(), n);
        return last;
    }
};

TEST_F(BehaviorReportTest, StartEventCarriesTheFixedFieldsInOrder)
{
    ReportBehaviorEvent("Main", "Start", "1", "");
    const Json::Value ev = WaitEvent(1);
    const char* order[] = {"logType",         "deviceId",         "deviceType",    "userType",    "platformType",
                           "platformName",    "accountType",      "account",       "channel",     "businessPlatform",
                           "platformVersion", "deviceResolution", "eventCategory", "eventAction", "eventValue",
                           "eventLabel",      "AccountSessionID"};
    ASSERT_EQ(ev["fields"].size(), std::size(order));
    // The fields come as a list of name and value pairs because params, a JSON object, does not
    // keep the order in which they were sent.
    for (unsigned i = 0; i < std::size(order); ++i) EXPECT_EQ(ev["fields"][i][0].asString(), order[i]);
    const Json::Value& p = ev["params"];
    EXPECT_EQ(p["logType"].asString(), "3");
    EXPECT_EQ(p["deviceId"].asString(), GetMachineGuid());
    // Needed beside the comparison above, which two empty strings would pass as well.
    EXPECT_FALSE(p["deviceId"].asString().empty());
    EXPECT_EQ(p["deviceType"].asString(), "KITU");
    EXPECT_EQ(p["platformType"].asString(), "RAVN5");
    EXPECT_EQ(p["platformName"].asString(), "ravn5");
    // Before anyone logs in.
    EXPECT_EQ(p["userType"].asString(), "1");
    EXPECT_EQ(p["accountType"].asString(), "1");
    EXPECT_EQ(p["account"].asString(), "");
    EXPECT_EQ(p["channel"].asString(), "default");
    EXPECT_EQ(p["businessPlatform"].asString(), "kitu");
    EXPECT_EQ(p["platformVersion"].asString(), GetClientVersionString());
    // The size depends on the machine, so only the form is checked: digits, a star, digits, such
    // as 1920*1080.
    EXPECT_TRUE(std::regex_match(p["deviceResolution"].asString(), std::regex("[0-9]+\\*[0-9]+")));
    EXPECT_EQ(p["eventCategory"].asString(), "Main");
    EXPECT_EQ(p["eventAction"].asString(), "Start");
    EXPECT_EQ(p["eventValue"].asString(), "1");
    EXPECT_EQ(p["eventLabel"].asString(), "");
    EXPECT_EQ(p["AccountSessionID"].asString(), "");
}

TEST_F(BehaviorReportTest, LaterEventsCarryAccountSessionAndEscapedValues)
{
    SetBehaviorStatsAccountSource(&TradeAccount);
    SetBehaviorStatsSessionId("token-123");
    // The userType follows from account and demo flag: 1 without an account, 3 with one and demo
    // off, 2 with demo on.
    CConfig::GetInstance()->SetDemo(false);
    // Values with the query's own characters arrive as they were given.
    ReportBehaviorEvent("Trade", "Buy", "a&b c=d%+", "标签#1");
    Json::Value ev = WaitEvent(1);
    // An unescaped & in the value would split it and change the number of fields.
    EXPECT_EQ(ev["fields"].size(), 17u);
    EXPECT_EQ(ev["params"]["userType"].asString(), "3");
    EXPECT_EQ(ev["params"]["account"].asString(), "880012");
    EXPECT_EQ(ev["params"]["eventValue"].asString(), "a&b c=d%+");
    EXPECT_EQ(ev["params"]["eventLabel"].asString(), "标签#1");
    // The session id leaves as its MD5, while the table keeps the plain text.
    EXPECT_EQ(ev["params"]["AccountSessionID"].asString(), CStringToAnsi(Md5OfCString(u"token-123")));
    EXPECT_EQ(Params()->m_strSessionText, "token-123");

    CConfig::GetInstance()->SetDemo(true);
    ReportBehaviorEvent("Main", "Quit", "", "");
    // The server's count runs on through the test, so the second event is awaited as 2.
    ev = WaitEvent(2);
    EXPECT_EQ(ev["params"]["userType"].asString(), "2");
    EXPECT_EQ(ev["params"]["eventAction"].asString(), "Quit");
}

TEST_F(BehaviorReportTest, WithoutAnAddressNothingIsStarted)
{
    SetClientIni(u"risk", u"host", "");
    Params()->Init();
    // The table is shared, and a thread pointer from an earlier event would hide whether one was
    // started here. Cleared first, it must still be null after both calls.
    Params()->m_pThread = nullptr;
    ReportBehaviorEvent("Main", "Start", "1", "");
    ReportBehaviorEvent("Main", "Login", "", "");
    EXPECT_EQ(Params()->m_pThread, nullptr);
    EXPECT_EQ(GetBehaviorStatsInFlight(), 0);
    EXPECT_EQ(GetJson("/stat/last")["count"].asUInt(), 0u);
}

TEST_F(BehaviorReportTest, ServerSettingsFillTheTable)
{
    testsupport::WriteFile(m_app->file("config/custom.ini"), "[packet]\nchannel=store7\n");
    SetClientIni(u"risk", u"BusinessPlatform", "");
    const CString svr = CString(m_app->file("config/zqsvr.ini").c_str());
    ASSERT_TRUE(WritePrivateProfileStringW(u"Version", u"Major", u"7", svr));
    // A null value removes the key, so the 1 in 7.1.0 below is not read from Minor.
    ASSERT_TRUE(WritePrivateProfileStringW(u"Version", u"Minor", nullptr, svr));
    Params()->Init();
    EXPECT_EQ(Params()->m_strChannel, "store7");
    // The setting was emptied above, and Init puts 4 in its place.
    EXPECT_EQ(Params()->m_strBusinessPlatform, "4");
    EXPECT_EQ(Params()->m_strClientVersion, "7.1.0");
    EXPECT_EQ(Params()->m_strHost, Url("/stat/collect"));
}

} // namespace
