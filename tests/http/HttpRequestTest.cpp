/*
 * Runs the program's HTTP calls against a demo dealer on loopback and checks what reaches the
 * server, what comes back and what is left on disk or in the log. Many cases go through Request,
 * which wraps CurlHttpRequest; those that need the status or a chosen jar file fill a
 * tagHttpExchange and call HttpExchange. The /test/echo route returns the request as JSON, so a
 * test can read what was really sent. Settings and cookies live in the program folder the fixture
 * makes anew for each test. The last two tests call plain string helpers and need no dealer.
 */
#include "HttpTestFixture.h"

#include "core/Log.h"

#include <curl/curl.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <vector>

namespace {

constexpr char kUserAgent[] = "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:13.0) Gecko/20100101 Firefox/13.0.1";

class HttpRequestTest : public HttpFixture
{
protected:
    // Mind the order of the flags: json comes before jar here, while CurlHttpRequest takes jar
    // before json. They are plain bools, so a swap would still compile.
    int Request(const std::string& path, std::string& body, bool post = false, const char* postBody = "",
                bool json = false, bool jar = false, const char* header = "")
    {
        // No body has the size -1, so a success that leaves len unset fails the check below. After
        // an error len is not compared, since a failed call leaves it as it was.
        int len = -1;
        const int rc = CurlHttpRequest(header, Url(path).c_str(), postBody, body, len, post, jar, json);
        if (rc == 0) {
            EXPECT_EQ(len, static_cast<int>(body.size()));
        }
        return rc;
    }
};

TEST_F(HttpRequestTest, GetAndPostCarryMethodBodyAndContentType)
{
    struct Case
    {
        bool post;
        bool json;
        const char* body;
        const char* method;
        const char* sentBody;
        const char* contentType; // null: none sent
    } cases[] = {
        // Without the POST flag the body text is not sent.
        {false, false, "ignored=1", "GET", "", nullptr},
        {true, true, "{\"a\":1}", "POST", "{\"a\":1}", "application/json"},
        {true, false, "k=v&x=y", "POST", "k=v&x=y", "application/x-www-form-urlencoded"},
        {true, true, "", "POST", "", "application/json"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.body);
        std::string body;
        ASSERT_EQ(Request("/test/echo", body, c.post, c.body, c.json, false, "X-Test: yes"), 0);
        const Json::Value v = ParseJson(body);
        EXPECT_EQ(v["method"].asString(), c.method);
        EXPECT_EQ(v["body"].asString(), c.sentBody);
        EXPECT_EQ(v["headers"]["User-Agent"].asString(), kUserAgent);
        EXPECT_EQ(v["headers"]["X-Test"].asString(), "yes");
        if (c.contentType)
            EXPECT_EQ(v["headers"]["Content-Type"].asString(), c.contentType);
        else
            EXPECT_FALSE(v["headers"].isMember("Content-Type"));
    }
}

TEST_F(HttpRequestTest, RedirectIsFollowedAndNotFoundStillAnswers)
{
    std::string body;
    // %3F and %3D keep the target's own "?" and "=" inside the value of "to"; decoded once, it is
    // /test/echo?x=1.
    ASSERT_EQ(Request("/test/redirect?to=/test/echo%3Fx%3D1", body), 0);
    Json::Value v = ParseJson(body);
    EXPECT_EQ(v["path"].asString(), "/test/echo");
    EXPECT_EQ(v["query"]["x"].asString(), "1");

    // A 404 is an exchange that worked: its body comes back, its status is told.
    body.clear();
    ASSERT_EQ(Request("/test/missing", body), 0);
    EXPECT_EQ(ParseJson(body)["error"].asString(), "not found");
    tagHttpExchange x;
    x.strUrl = Url("/test/missing");
    ASSERT_EQ(HttpExchange(x), 0);
    EXPECT_EQ(x.nStatus, 404);
    // A fresh exchange, so that the 404 of the call before cannot pass for this one. The status
    // expected is that of the last answer, not of the redirect.
    x = tagHttpExchange();
    x.strUrl = Url("/test/redirect?to=/test/missing");
    ASSERT_EQ(HttpExchange(x), 0);
    EXPECT_EQ(x.nStatus, 404);
}

TEST_F(HttpRequestTest, RedirectChainsEndAtTheLimit)
{
    // `hops` redirects in a row before the echo.
    auto chain = [](int hops) {
        std::string path = "/test/echo";
        // Works from the inside out: each pass wraps the path so far in one more redirect. "%" is
        // encoded too, because the dealer decodes one layer per hop: the "?" of an inner redirect
        // is %3F after one pass and %253F after two.
        for (int i = 0; i < hops; ++i) {
            std::string encoded;
            for (char c : path) {
                if (c == '%' || c == '?' || c == '=' || c == '&') {
                    static const char hex[] = "0123456789ABCDEF";
                    encoded += '%';
                    // The high four bits, then the low four: "?" is 0x3F and gives "3" and "F".
                    encoded += hex[(c >> 4) & 15];
                    encoded += hex[c & 15];
                } else {
                    encoded += c;
                }
            }
            path = "/test/redirect?to=" + encoded;
        }
        return path;
    };
    std::string body;
    // Both sides of the limit: exactly kMaxHttpRedirects hops still reach the echo, one more is an
    // error.
    EXPECT_EQ(Request(chain(static_cast<int>(kMaxHttpRedirects)), body), 0);
    EXPECT_EQ(ParseJson(body)["path"].asString(), "/test/echo");
    body.clear();
    EXPECT_EQ(Request(chain(static_cast<int>(kMaxHttpRedirects) + 1), body), CURLE_TOO_MANY_REDIRECTS);
}

TEST_F(HttpRequestTest, FailureLeavesOutputsAndLogsNoSecrets)
{
    const int port = testsupport::ClosedLoopbackPort();
    ASSERT_GT(port, 0);

    ASSERT_TRUE(SetLogFileName(u"http.txt"));
    // Raised for this one call and put back before the checks, as the level is a global that later
    // tests share.
    const int oldLevel = g_nLogLevel.exchange(5);
    std::string body = "keep";
    int len = 42;
    const std::string url =
        "http://user:pw@127.0.0.1:" + std::to_string(port) + "/account/login?token=s3cr3t&pwd=hunter2";
    EXPECT_EQ(CurlHttpRequest("", url.c_str(), "", body, len, false, false, false), CURLE_COULDNT_CONNECT);
    g_nLogLevel = oldLevel;
    EXPECT_EQ(body, "keep");
    EXPECT_EQ(len, 42);

    const std::string log = testsupport::ReadFile(m_app->file("log/http.txt"));
    // The address without its credentials and query must be there; otherwise an empty log would
    // pass the three checks below.
    EXPECT_NE(log.find("http://127.0.0.1:" + std::to_string(port) + "/account/login"), std::string::npos) << log;
    EXPECT_EQ(log.find("s3cr3t"), std::string::npos) << log;
    EXPECT_EQ(log.find("hunter2"), std::string::npos) << log;
    EXPECT_EQ(log.find("pw@"), std::string::npos) << log;
}

TEST_F(HttpRequestTest, TotalTimeOutFromTheSettingEndsASlowAnswer)
{
    SetClientIni(u"HTTP", u"total_timeout_ms", "300");
    std::string body = "keep";
    const auto t0 = std::chrono::steady_clock::now();
    EXPECT_EQ(Request("/test/slow?ms=2000", body), CURLE_OPERATION_TIMEDOUT);
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
    // Well under the 2000 ms the answer takes, so the 300 ms limit must have ended the call, with
    // room left for a slow machine.
    EXPECT_LT(ms.count(), 1500);
    EXPECT_EQ(body, "keep");

    // Within the limit the answer arrives.
    SetClientIni(u"HTTP", u"total_timeout_ms", "5000");
    // The new limit counts at once, so the setting must not be kept from the first request on.
    ASSERT_EQ(Request("/test/slow?ms=100", body), 0);
    // The answer replaces the "keep" still in body and is not appended to it.
    EXPECT_EQ(body, "done");
}

TEST_F(HttpRequestTest, CookieJarIsAnOwnerOnlyFileOfTheUser)
{
    // Before a login: the program folder's fallback.
    const std::string fallback = m_app->file("UserData/cookie.txt");
    std::string body;
    ASSERT_EQ(Request("/test/cookie?name=sid&value=abc", body, false, "", false, true), 0);
    ASSERT_TRUE(std::filesystem::exists(fallback));
    struct stat st
    {};
    ASSERT_EQ(::stat(fallback.c_str(), &st), 0);
    // The mask drops the file type bits and leaves the permissions: read and write for the owner,
    // nothing for group and others.
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    // A relative path, so this looks in the working directory, where no jar may appear.
    EXPECT_FALSE(std::filesystem::exists("cookie.txt"));
    // A request without the jar flag sends what the jar holds.
    ASSERT_EQ(Request("/test/echo", body), 0);
    EXPECT_EQ(ParseJson(body)["headers"]["Cookie"].asString(), "sid=abc");

    // After a login: the user's folder, with its own cookies.
    ASSERT_TRUE(CConfig::GetInstance()->SetCurrentUser(u"alice", u"", 0));
    ASSERT_EQ(Request("/test/cookie?name=who&value=alice", body, false, "", false, true), 0);
    const std::string user = m_app->file("UserData/alice/cookie.txt");
    ASSERT_TRUE(std::filesystem::exists(user));
    ASSERT_EQ(::stat(user.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(Request("/test/echo", body), 0);
    // An exact match: the cookie stored before the login must not be sent along.
    EXPECT_EQ(ParseJson(body)["headers"]["Cookie"].asString(), "who=alice");
}

TEST_F(HttpRequestTest, ConcurrentJarWritersLoseNoCookie)
{
    const std::string jar = m_app->file("UserData/cookie.txt");
    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    std::vector<int> results(kThreads, -1);
    for (int i = 0; i < kThreads; ++i) {
        // i is captured by value because the loop goes on changing it. Each thread writes its own
        // element of the presized results, so no lock is needed; they are read after the joins.
        threads.emplace_back([&, i] {
            tagHttpExchange x;
            x.strUrl = Url("/test/cookie?name=c" + std::to_string(i) + "&value=v" + std::to_string(i));
            x.bCookieJar = true;
            x.strCookieFile = jar;
            results[i] = HttpExchange(x);
        });
    }
    for (auto& t : threads) t.join();
    for (int rc : results) EXPECT_EQ(rc, 0);
    const std::string text = testsupport::ReadFile(jar);
    // The jar is curl's tab-separated text with name and value as the last two fields, such as
    // "c3" and "v3". A writer that saved the file from an outdated read would drop another
    // thread's line and fail here.
    for (int i = 0; i < kThreads; ++i)
        EXPECT_NE(text.find("\tc" + std::to_string(i) + "\tv" + std::to_string(i)), std::string::npos) << text;
}

TEST(HttpHelpers, ParseQueryString)
{
    struct Case
    {
        const char* text;
        std::map<std::string, std::string> expected;
    } cases[] = {
        {"a=1&b&a=2", {{"a", "1"}, {"b", ""}}},
        {"", {{"", ""}}},
        {"x=1=2&&y=", {{"x", "1=2"}, {"", ""}, {"y", ""}}},
        {"k=v&", {{"k", "v"}, {"", ""}}},
    };
    for (const Case& c : cases) {
        // The stale entry must be gone afterwards: the parser replaces the map's content.
        std::map<std::string, std::string> out{{"stale", "1"}};
        ParseQueryString(c.text, out);
        EXPECT_EQ(out, c.expected) << c.text;
    }
    // A piece is cut to 259 characters before it is split.
    std::map<std::string, std::string> out;
    // 302 characters are cut to 259; less "k=" that leaves 257.
    ParseQueryString(("k=" + std::string(300, 'v')).c_str(), out);
    EXPECT_EQ(out["k"].size(), 257u);
}

TEST(HttpHelpers, UrlForLogDropsQueryAndCredentials)
{
    EXPECT_EQ(HttpUrlForLog("https://u:p@host:8443/a/b?token=1#f"), "https://host:8443/a/b");
    // The "@" stands in the query, so it must not be taken for the end of credentials and swallow
    // the host.
    EXPECT_EQ(HttpUrlForLog("http://host/p?x=@y"), "http://host/p");
    EXPECT_EQ(HttpUrlForLog("http://host"), "http://host");
}

} // namespace
