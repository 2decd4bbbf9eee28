// The cookie file of the HTTP requests: a request loads it into libcurl and an
// answer saves libcurl's cookies back into it. A cookie whose domain libcurl
// tidies (leading dots, capitals) is still the same cookie, and a line libcurl
// would read as another cookie is dropped: saving again and again keeps one
// line for each cookie.
#include "core/HttpRequest.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <curl/curl.h>

#include <algorithm>

namespace {

size_t CookieLines(const std::string& text)
{
    size_t n = 0;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        if (end > pos && text[pos] != '#') ++n;
        pos = end + 1;
    }
    return n;
}

// One request and its answer: the file into a handle, the handle into the file.
void RequestAndAnswer(const std::string& path)
{
    CURL* h = curl_easy_init();
    ASSERT_NE(h, nullptr);
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
    LoadHttpCookieFile(h, path);
    SaveHttpCookieFile(h, path);
    curl_easy_cleanup(h);
}

} // namespace

TEST(CookieFile, ACookieThatLibcurlTidiesKeepsOneLine)
{
    testsupport::TempDir dir;
    const std::string path = dir.file("cookie.txt");
    const struct
    {
        const char* name;
        const char* line;
    } rows[] = {
        {"two leading dots", "..0.1\tFALSE\t/\tFALSE\t0\tacsession\tv1\n"},
        {"capitals", ".Example.COM\tTRUE\t/\tFALSE\t0\tlang\tzh_CN\n"},
        // Empty fields and a second field that is neither TRUE nor FALSE make
        // libcurl read the line as another cookie.
        {"HttpOnly mark after dots", "..#HttpOnly_x.0.1\tFALSE\t/\tFALSE\t0\tac\tv\nx.0.1\tFALSE\t/\tFALSE\t0\tac\tv\n"},
        {"empty fields", ".\t\t\t\t\t\tLSE\t\tLSE\t0\t\t0\tac9y\t\tv\nFALSE\tFALSE\t/\tFALSE\t0\tac9y\tv\n"},
    };
    for (const auto& r : rows) {
        testsupport::WriteFile(path, std::string("# Netscape HTTP Cookie File\n") + r.line);
        for (int i = 0; i < 3; ++i) RequestAndAnswer(path);
        const std::string text = testsupport::ReadFile(path);
        EXPECT_EQ(CookieLines(text), 1u) << r.name << ":\n" << text;
    }
}
