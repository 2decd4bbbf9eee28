// Every answer has a bound fit for what it carries, kept while it arrives:
// one that announces more, or sends more without saying so, ends the
// exchange with CURLE_FILESIZE_EXCEEDED, a log line that names the exchange
// and the bound, and nothing kept (no reply text, no file).
#include "core/HttpFileDownload.h"
#include "core/HttpRequest.h"
#include "core/Log.h"
#include "support/AnswerServer.h"
#include "support/TestSupport.h"
#include "win/Window.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

using testsupport::AnswerServer;
using EAnswer = testsupport::AnswerServer::EAnswer;

// 64 MiB, so far beyond the 1 MiB JSON bound that an exchange cut off early can be told from one
// read to its end.
constexpr size_t kFlood = size_t(64) << 20;

class AnswerBound : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This answer and the next pin the edge: exactly the bound is accepted, one byte more is
        // refused.
        m_server.Serve("/json/fits", EAnswer::Big, kHttpJsonAnswerMax);
        m_server.Serve("/json/big", EAnswer::Big, kHttpJsonAnswerMax + 1);
        m_server.Serve("/json/flood", EAnswer::Flood, kFlood);
        m_server.Serve("/file/big", EAnswer::Big, kHttpDownloadMax + 1);
        m_server.Serve("/file/flood", EAnswer::Flood, kFlood);
        m_server.Serve("/file/small", EAnswer::Big, 1000);
        ASSERT_TRUE(m_server.Start());
        ASSERT_TRUE(SetLogFileName(u"bound.txt"));
        // The log level is global to the test program. exchange returns the former one, which
        // TearDown puts back.
        m_nOldLevel = g_nLogLevel.exchange(5);
    }
    void TearDown() override
    {
        // Downloads run on after a test's body ends, so wait for them before the members they use,
        // the server and the folder, are destroyed.
        EXPECT_TRUE(testsupport::WaitUntil([] { return CHttpFileDownload::GetRunningCount() == 0; }, 30000));
        g_nLogLevel = m_nOldLevel;
    }
    std::string Url(const char* path) const { return m_server.Base() + path; }
    std::string Log() const { return testsupport::ReadFile(m_app.file("log/bound.txt")); }

    testsupport::TempAppFolder m_app;
    AnswerServer m_server;
    int m_nOldLevel = 0;
};

TEST_F(AnswerBound, JsonAnswersPastTheirBoundAreRefusedWhileTheyArrive)
{
    const struct
    {
        const char* path;
        int rc;
    } cases[] = {
        {"/json/fits", 0},
        {"/json/big", CURLE_FILESIZE_EXCEEDED},
        {"/json/flood", CURLE_FILESIZE_EXCEEDED},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // Both outputs start with values that no answer here would give, so that a refused answer
        // shows it left them alone.
        std::string body = "keep";
        int length = 42;
        // Sent() keeps counting from case to case, so the bytes of one exchange are a difference.
        const uint64_t sentBefore = m_server.Sent();
        EXPECT_EQ(CurlHttpRequest("", Url(c.path).c_str(), "", body, length, false, false, false), c.rc);
        if (c.rc == 0) {
            EXPECT_EQ(body.size(), kHttpJsonAnswerMax);
            EXPECT_EQ(length, static_cast<int>(kHttpJsonAnswerMax));
            continue;
        }
        EXPECT_EQ(body, "keep");
        EXPECT_EQ(length, 42);
        // Cut off near the bound: what the socket buffers held, not the 64 MiB.
        EXPECT_LT(m_server.Sent() - sentBefore, uint64_t(32) << 20);
        // The log is not emptied between cases. The address in the line ties it to this one.
        EXPECT_NE(Log().find("http request: answer refused, more than 1048576 bytes (" + Url(c.path) + ")"),
                  std::string::npos)
            << Log();
    }
}

TEST_F(AnswerBound, DownloadsPastTheirBoundReportFailureAndLeaveNoFile)
{
    testsupport::MessageRecorder wnd(WM_HTTP_DOWNLOAD_DONE);
    testsupport::TempDir dir;
    const struct
    {
        const char* path;
        size_t bound; // 0: the downloads' default
        const char* name;
        bool ok;
    } cases[] = {
        {"/file/big", 0, nullptr, false},
        {"/file/flood", 0, nullptr, false},
        {"/file/small", 999, "server list", false},
        {"/file/small", 1000, "server list", true},
    };
    // Comes back as the LPARAM of the report, which ties the message to its case.
    int requestNo = 1;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string target = dir.file("answer.json");
        // Three bytes of old content: afterwards a size of 3 means the target was kept, 1000 that
        // it was replaced.
        testsupport::WriteFile(target, "old");
        CHttpFileDownload download;
        // Must come before StartGet. The name takes the place of "download" in the log line, and a
        // case with bound 0 leaves both defaults.
        if (c.bound) download.SetAnswerBound(c.bound, c.name);
        wnd.got.clear();
        ASSERT_TRUE(download.StartGet(CString(Url(c.path).c_str()), CString(target.c_str()), requestNo, wnd));
        ASSERT_TRUE(testsupport::WaitUntil([&] { return !wnd.got.empty(); }, 30000));
        EXPECT_EQ(wnd.got[0], std::make_pair(WPARAM(c.ok ? 1 : 0), LPARAM(requestNo)));
        EXPECT_EQ(std::filesystem::file_size(target), c.ok ? 1000u : 3u);
        // Nothing but the target: the temporary file went with the failure.
        size_t files = 0;
        for (const auto& e : std::filesystem::directory_iterator(dir.path())) files += e.is_regular_file() ? 1 : 0;
        EXPECT_EQ(files, 1u);
        // Built for the accepted case too, where it must be absent. The 1000-byte file with bound
        // 999 has already logged a line for the same address, but with 999 in it, so it does not
        // match the 1000 looked for in the last case.
        const std::string line = std::string(c.name ? c.name : "download") + ": answer refused, more than " +
            std::to_string(c.bound ? c.bound : kHttpDownloadMax) + " bytes (" + Url(c.path) + ")";
        EXPECT_EQ(Log().find(line) != std::string::npos, !c.ok) << line << "\n" << Log();
        ++requestNo;
    }
}

} // namespace
