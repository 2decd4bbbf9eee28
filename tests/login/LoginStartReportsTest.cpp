// The version check and the start report of the login window against the
// demo dealer's web port: equal, newer, forced and refused versions, the
// updater's checked hand-over, and the start report's body.
#include "login/StartLog.h"
#include "login/VersionCheck.h"

#include "core/HttpRequest.h"
#include "core/LangPublic.h"
#include "shell/MessageBoxes.h"
#include "support/DealerProcess.h"
#include "support/TestSupport.h"
#include "win/AppFolder.h"
#include "win/Profile.h"

#include <gtest/gtest.h>
#include <json/reader.h>
#include <json/value.h>

#include <filesystem>
#include <memory>
#include <sstream>

using namespace testsupport;

namespace {

// One message box the code under test asked for, kept by the hook in place of showing it.
struct VcBox
{
    std::string text;
    UINT style;
};
std::vector<VcBox> g_vcBoxes;
// The button the hook presses: 1 is OK, 2 is Cancel. It outlives a test, so SetUp puts it back to
// OK.
int g_vcAnswer = 1;
int VcBoxHook(const CString& text, UINT style)
{
    g_vcBoxes.push_back({text.ToUtf8(), style});
    return g_vcAnswer;
}

// One start of the updater as the hooked launcher received it; nothing is run.
struct VcLaunch
{
    std::string program;
    std::vector<std::string> args;
};

// Runs the version check and the start report against a dealer process, with settings in a
// temporary application folder. Message boxes are always hooked; the launcher is hooked only by
// tests that call HookLauncher, so the others keep the real one.
struct LoginStartFixture : ::testing::Test
{
    DealerProcess dealer;
    TempAppFolder home;
    std::vector<VcLaunch> launches;
    // Read at each launch, not when the hook is set, so a test can turn later starts into
    // failures.
    bool launchResult = true;

    // The dealer has to be ready first, as its port goes into both addresses. They are written to
    // the settings before any query or report reads them.
    void SetUp() override
    {
        ASSERT_TRUE(dealer.Ready());
        g_vcBoxes.clear();
        g_vcAnswer = 1;
        SetMessageBoxAnswerHook(VcBoxHook);
        const CString web = CString(u"http://127.0.0.1:") + CString(std::to_string(dealer.WebPort()));
        WritePrivateProfileStringW(u"NEWS", u"redirect", web, GetAppFolder() + u"config/zqsvrReal.ini");
        WritePrivateProfileStringW(u"log", u"Url", web, GetAppFolder() + u"config/zqclt.ini");
    }
    void TearDown() override
    {
        // Both hooks are global, and the launcher's holds this fixture's address, so neither may
        // stay set once the fixture is gone.
        SetMessageBoxAnswerHook(nullptr);
        SetUpdaterLauncherForTest(nullptr);
    }
    void HookLauncher()
    {
        SetUpdaterLauncherForTest([this](const std::string& program, const std::vector<std::string>& args) {
            launches.push_back({program, args});
            return launchResult;
        });
    }
    // One query for the company, answered to the handler as the login window does.
    void Check(const char16_t* company)
    {
        // The company id selects the dealer's answer: in these tests 1 gives an equal version,
        // 9001 a newer one, 9002 a forced one and 9003 a refusal.
        WritePrivateProfileStringW(u"CONFIGVALUE", u"login-companyid", company, GetAppFolder() + u"config/zqclt.ini");
        MessageRecorder login(WM_LOGIN_VERSION_FILE);
        StartVersionQuery(login.GetSafeHwnd());
        // The answer arrives as a message, so events are handled until the recorder has one. A
        // failed ASSERT here leaves only this helper, and the calling test runs on.
        ASSERT_TRUE(WaitUntil([&] { return !login.got.empty(); }, kEventWaitMs));
        EXPECT_EQ(login.got[0].second, kVersionRequestId);
        OnVersionFile(login.got[0].first, login.got[0].second);
    }
};

// Gives an empty text when the request fails; a caller that parses it as JSON then sees a failure
// and can ask again.
std::string VcDealerGet(uint16_t port, const std::string& path)
{
    std::string body;
    int length = 0;
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + path;
    if (CurlHttpRequest("", url.c_str(), "", body, length, false, false, false) != 0) return std::string();
    return body;
}

} // namespace

TEST(VersionNumbers, PartsCompareAsNumbersWithoutOverflowOrCollision)
{
    EXPECT_GT(VersionNumber(u"3.2.10"), VersionNumber(u"3.2.9"));
    // A missing third part counts as zero, but the list below shows that a single part is not
    // enough.
    EXPECT_EQ(VersionNumber(u"3.2"), VersionNumber(u"3.2.0"));
    // Packed into 16-bit halves times 100 these collided or wrapped.
    EXPECT_GT(VersionNumber(u"3.3.0"), VersionNumber(u"3.2.100"));
    // Were a part cut to 16 bits, 65536 would become 0 and this version would equal 1.0.0.
    EXPECT_GT(VersionNumber(u"1.65536.0"), VersionNumber(u"1.0.0"));
    EXPECT_GT(VersionNumber(u"65536.0.0"), VersionNumber(u"2.0.0"));
    // Six digits are the most a part may have. Even with all three at that length, a difference of
    // one in the last must still count.
    EXPECT_GT(VersionNumber(u"999999.999999.999999"), VersionNumber(u"999999.999999.999998"));
    // Zero stands for text that is no version: too few or too many parts, an empty one, seven
    // digits, or a letter, sign or space.
    for (const char16_t* bad : {u"3", u"", u"3.x.1", u"3.2.1.4", u"3..1", u"1234567.0.0", u"-1.2.3", u" 3.2.1"})
        EXPECT_EQ(VersionNumber(bad), 0u) << CString(bad).ToUtf8();

    tagVersionAnswer a;
    // Refused in turn: a code other than success, data that is not an object, and text cut off in
    // the middle.
    EXPECT_FALSE(ParseVersionAnswer(R"({"code":"fail","data":{"version":"9.0.0"}})", a));
    EXPECT_FALSE(ParseVersionAnswer(R"({"code":"success","data":"9.0.0"})", a));
    EXPECT_FALSE(ParseVersionAnswer(R"({"code":"success","data":{)", a));
    ASSERT_TRUE(ParseVersionAnswer(
        R"({"code":"success","data":{"isForce":"2","version":"9.1.2","url":"u","comment":"c"}})", a));
    EXPECT_EQ(a.nForce, 2);
    EXPECT_EQ(a.strVersion, CString(u"9.1.2"));
}

TEST_F(LoginStartFixture, EqualVersionOffersNothingAndARefusalIsSilent)
{
    HookLauncher();
    Check(u"1");
    EXPECT_EQ(GetServerVersionText(), CString(u"5.0.0"));
    Check(u"9003");
    EXPECT_TRUE(g_vcBoxes.empty());
    EXPECT_TRUE(launches.empty());
    // The answer file is gone after each check.
    EXPECT_FALSE(std::filesystem::exists(home.file("config/MsgVersion.txt")));
}

TEST_F(LoginStartFixture, NewerVersionIsOfferedAndTheUpdaterGetsCheckedArguments)
{
    HookLauncher();
    g_vcAnswer = 2; // Cancel: the login goes on
    Check(u"9001");
    ASSERT_EQ(g_vcBoxes.size(), 1u);
    // The low four bits of the style hold the button set; the mask leaves out icon and other
    // flags.
    EXPECT_EQ(g_vcBoxes[0].style & 0xF, MB_OKCANCEL);
    EXPECT_TRUE(launches.empty());

    g_vcAnswer = 1;
    Check(u"9001");
    ASSERT_EQ(launches.size(), 1u);
    EXPECT_NE(launches[0].program.find("/Ostwen.exe"), std::string::npos);
    const std::vector<std::string>& args = launches[0].args;
    ASSERT_EQ(args.size(), 6u);
    EXPECT_EQ(args[0], "-first");
    EXPECT_EQ(args[2], "-version:5.0.1");
    EXPECT_EQ(args[3], "-url:https://127.0.0.1/download/ravn5-5.0.1.tar.gz");
    // The updater is given the name of a page, not the notes themselves; the page checked below
    // holds them.
    EXPECT_EQ(args[5], "-comment:updateInfo.html");
    // The release notes are shown as text: the answer's markup is escaped.
    const std::string page = ReadFile(home.file("updateInfo.html"));
    EXPECT_NE(page.find("&lt;b&gt;New&lt;/b&gt; charts &amp; tools"), std::string::npos) << page;
    EXPECT_EQ(page.find("<b>New"), std::string::npos);
}

TEST_F(LoginStartFixture, ForcedUpdateStartsTheUpdaterAndAFailedStartIsReported)
{
    HookLauncher();
    // Cancel is set as the answer, yet the updater must still start: the box has only an OK
    // button.
    g_vcAnswer = 2; // whatever the user does
    Check(u"9002");
    ASSERT_EQ(g_vcBoxes.size(), 1u);
    EXPECT_EQ(g_vcBoxes[0].style & 0xF, MB_OK);
    ASSERT_EQ(launches.size(), 1u);

    // A start that fails says so and the program goes on.
    launchResult = false;
    // Emptied so that the count covers this check alone: the forced notice first, then the failure
    // text at index 1.
    g_vcBoxes.clear();
    Check(u"9002");
    ASSERT_EQ(g_vcBoxes.size(), 2u);
    EXPECT_EQ(CString(g_vcBoxes[1].text), LoadLangText(IDS_VERSION_UPDATER_FAILED));

    // Without a hook: no updater is installed beside the test program.
    SetUpdaterLauncherForTest(nullptr);
    g_vcBoxes.clear();
    Check(u"9002");
    ASSERT_EQ(g_vcBoxes.size(), 2u);
    EXPECT_EQ(CString(g_vcBoxes[1].text), LoadLangText(IDS_VERSION_UPDATER_FAILED));
}

// The address must be https and its host exactly 127.0.0.1. The refused rows vary one thing each:
// the scheme, another host, a user name before the host, and a longer host that merely begins with
// the right one.
TEST_F(LoginStartFixture, OnlyHttpsAddressesOfTheServiceHostReachTheUpdater)
{
    tagVersionAnswer a;
    a.strVersion = u"5.0.1";
    a.strComment = u"updateInfo.html";
    std::vector<std::string> args;
    const struct
    {
        const char16_t* url;
        bool ok;
    } cases[] = {
        {u"https://127.0.0.1/x.tar.gz", true},       {u"http://127.0.0.1/x.tar.gz", false},
        {u"https://evil.example/x", false},          {u"https://user@127.0.0.1/x", false},
        {u"https://127.0.0.1.evil.example/", false}, {u"file:///tmp/x", false},
    };
    for (const auto& c : cases) {
        a.strUrl = c.url;
        EXPECT_EQ(BuildUpdaterArguments(a, 0, args), c.ok) << CString(c.url).ToUtf8();
    }
    // With an accepted address again, only the version can cause the refusal: its space and
    // "-other" could pass for a further switch.
    a.strUrl = u"https://127.0.0.1/x";
    a.strVersion = u"5.0.1 -other";
    EXPECT_FALSE(BuildUpdaterArguments(a, 0, args));
}

TEST_F(LoginStartFixture, StartReportCarriesVersionAndCampaign)
{
    WritePrivateProfileStringW(u"Version", u"Major", u"3", GetAppFolder() + u"config/zqsvr.ini");
    WritePrivateProfileStringW(u"Version", u"Minor", u"1", GetAppFolder() + u"config/zqsvr.ini");
    WritePrivateProfileStringW(u"Version", u"ThirdVer", u"12", GetAppFolder() + u"config/zqsvr.ini");
    // The campaign fields come from this address's query: utm_source gives "a", and utm_term ends
    // at the next ampersand, giving b"q without the x.
    WritePrivateProfileStringW(u"URL", u"RegReal", u"https://open.example/reg?utm_source=a&utm_term=b\"q&x",
                               GetAppFolder() + u"config/zqsvrReal.ini");
    // The parts are joined without separators: 3, 1 and 12 make 3112.
    EXPECT_EQ(GetStartLogVersionText(), CString(u"3112"));
    SendStartLog();
    Json::Value v;
    // Asks the dealer again until it has counted one report. An answer that does not parse ends
    // the condition before the count is read, and v keeps the last parsed answer for the checks
    // below.
    ASSERT_TRUE(WaitUntil(
        [&] {
            const std::string answer = VcDealerGet(dealer.WebPort(), "/public/app/startLog/last");
            std::istringstream in(answer);
            return Json::parseFromStream(Json::CharReaderBuilder(), in, &v, nullptr) && v["count"].asInt() == 1;
        },
        kEventWaitMs));
    const Json::Value& body = v["last"];
    EXPECT_EQ(body["version"].asString(), "3112");
    EXPECT_EQ(body["source"].asString(), "a");
    EXPECT_EQ(body["key_word"].asString(), "b\"q"); // a quote travels escaped, as data
    EXPECT_EQ(body["media"].asString(), "");
    EXPECT_EQ(body["brand_series"].asString(), "");
    EXPECT_EQ(body["brand_word"].asString(), "");
    EXPECT_EQ(body["deviceType"].asString(), "Kitu");
    EXPECT_EQ(body["package_name"].asString(), kStartLogPackageName);
}
