/*
 * Runs downloads against the fixture's server and checks both results of each: what the target
 * file holds and what the window is told. StartGet or StartPost begins a request, a worker fetches
 * the reply, and WM_HTTP_DOWNLOAD_DONE brings the outcome and the request number to Reporter,
 * whose list WaitReports watches. Workers can outlast the download object and the window, so
 * TearDown first waits until none is running and then takes the window down.
 */
#include "core/HttpFileDownload.h"
#include "HttpTestFixture.h"
#include "win/Window.h"

#include <filesystem>
#include <utility>
#include <vector>

namespace {

class Reporter : public CWnd
{
public:
    std::vector<std::pair<WPARAM, LPARAM>> got;
    LRESULT OnDone(WPARAM w, LPARAM l)
    {
        // The transfer runs on a worker, but the report must arrive on the GUI thread. The list is
        // filled and read there, so it needs no lock.
        EXPECT_TRUE(IsGuiThread());
        got.emplace_back(w, l);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Reporter, CWnd)
ON_MESSAGE(WM_HTTP_DOWNLOAD_DONE, OnDone)
END_MESSAGE_MAP()

std::string Pattern(size_t n)
{
    std::string s;
    // The bytes run 7, 38, 69 and so on. As 31 is odd, the sequence goes through all 256 values
    // before it repeats, zero included, so text handling or a lost piece of a reply would show.
    for (size_t i = 0; i < n; ++i) s += static_cast<char>((i * 31 + 7) & 0xFF);
    return s;
}

class DownloadTest : public HttpFixture
{
protected:
    void SetUp() override
    {
        HttpFixture::SetUp();
        ASSERT_TRUE(m_wnd.CreateMessageWindow());
    }
    void TearDown() override
    {
        // No worker may outlive the test's window and folders.
        EXPECT_TRUE(testsupport::WaitUntil([] { return CHttpFileDownload::GetRunningCount() == 0; }, testsupport::kEventWaitMs));
        m_wnd.DestroyWindow();
        HttpFixture::TearDown();
    }
    // Waits for at least n reports. Callers that need an exact number check the size themselves.
    bool WaitReports(size_t n)
    {
        return testsupport::WaitUntil([&] { return m_wnd.got.size() >= n; }, testsupport::kEventWaitMs);
    }

    Reporter m_wnd;
    testsupport::TempDir m_dir;
};

TEST_F(DownloadTest, ReplyIsWrittenWholeOrTargetStaysUntouched)
{
    struct Case
    {
        const char* path;
        bool post;
        bool ok;
        std::string content; // what the target holds afterwards
    } cases[] = {
        {"/test/file?size=5000", false, true, Pattern(5000)},
        {"/test/chunked?size=12345", false, true, Pattern(12345)},
        {"/test/nolength?size=3000", false, true, Pattern(3000)},
        // An empty reply of status 200 is a download too.
        {"/test/file?size=0", false, true, ""},
        {"/test/missing", false, false, "old"},
        {"/test/truncated?size=4000", false, false, "old"},
        {"/test/redirect?to=/test/file%3Fsize%3D10", false, true, Pattern(10)},
        {"/test/echo", true, true, ""},
    };
    // Numbers the request, names the target and, less 99, tells how many files the folder should
    // hold.
    int requestNo = 100;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const std::string target = m_dir.file("out" + std::to_string(requestNo) + ".bin");
        // Old content in the target shows whether a failed download left it as it was.
        testsupport::WriteFile(target, "old");
        CHttpFileDownload dl;
        m_wnd.got.clear();
        if (c.post)
            ASSERT_TRUE(dl.StartPost(CString(Url(c.path).c_str()), CString(target.c_str()), requestNo, 1, m_wnd));
        else
            ASSERT_TRUE(dl.StartGet(CString(Url(c.path).c_str()), CString(target.c_str()), requestNo, m_wnd));
        ASSERT_TRUE(WaitReports(1));
        ASSERT_EQ(m_wnd.got.size(), 1u);
        EXPECT_EQ(m_wnd.got[0].first, c.ok ? 1u : 0u);
        EXPECT_EQ(m_wnd.got[0].second, requestNo);
        const std::string content = testsupport::ReadFile(target);
        // The echo reply describes the request, so it has no fixed content to compare and just its
        // method is checked.
        if (c.post)
            EXPECT_EQ(ParseJson(content)["method"].asString(), "POST");
        else
            EXPECT_EQ(content, c.content);
        // No temporary file is left beside the target.
        size_t files = 0;
        for (const auto& e : std::filesystem::directory_iterator(m_dir.path())) files += e.is_regular_file() ? 1 : 0;
        // Targets of earlier cases stay in the folder: request 100 expects 1 file, request 101
        // expects 2. One more would be a leftover temporary file.
        EXPECT_EQ(files, static_cast<size_t>(requestNo - 99));
        ++requestNo;
    }
}

TEST_F(DownloadTest, UnwritableTargetIsReportedAsFailure)
{
    CHttpFileDownload dl;
    // The parent folders do not exist. The start still succeeds, and the failure comes later as a
    // report with 0.
    const std::string target = m_dir.file("no/such/folder/out.bin");
    ASSERT_TRUE(dl.StartGet(CString(Url("/test/file").c_str()), CString(target.c_str()), 7, m_wnd));
    ASSERT_TRUE(WaitReports(1));
    EXPECT_EQ(m_wnd.got[0], std::make_pair(WPARAM(0), LPARAM(7)));
    EXPECT_FALSE(std::filesystem::exists(target));
}

TEST_F(DownloadTest, TwoRequestsOnOneObjectBothReport)
{
    CHttpFileDownload dl;
    const std::string a = m_dir.file("a.bin"), b = m_dir.file("b.bin");
    ASSERT_TRUE(dl.StartGet(CString(Url("/test/slow?ms=300").c_str()), CString(a.c_str()), 1, m_wnd));
    // Started while the slow request is still being answered: the second must neither cancel the
    // first nor take over its number or target.
    ASSERT_TRUE(dl.StartGet(CString(Url("/test/file?size=20").c_str()), CString(b.c_str()), 2, m_wnd));
    ASSERT_TRUE(WaitReports(2));
    // The quick request may report first, so the reports are put in order of request number before
    // the comparison.
    std::sort(m_wnd.got.begin(), m_wnd.got.end(), [](auto& x, auto& y) { return x.second < y.second; });
    EXPECT_EQ(m_wnd.got[0], std::make_pair(WPARAM(1), LPARAM(1)));
    EXPECT_EQ(m_wnd.got[1], std::make_pair(WPARAM(1), LPARAM(2)));
    EXPECT_EQ(testsupport::ReadFile(a), "done");
    EXPECT_EQ(testsupport::ReadFile(b), Pattern(20));
}

TEST_F(DownloadTest, WorkerThatOutlivesItsOwnerReportsToNobody)
{
    // The owner object goes first, its window stays: no report.
    {
        // The object dies at the end of this block, while the reply is still held back for 300 ms.
        CHttpFileDownload dl;
        ASSERT_TRUE(dl.StartGet(CString(Url("/test/slow?ms=300").c_str()), CString(m_dir.file("x").c_str()), 1, m_wnd));
    }
    ASSERT_TRUE(testsupport::WaitUntil([] { return CHttpFileDownload::GetRunningCount() == 0; }, testsupport::kEventWaitMs));
    // The condition is never true, so this waits the full 100 ms and gives a late report the
    // chance to show up.
    testsupport::WaitUntil([] { return false; }, 100);
    EXPECT_TRUE(m_wnd.got.empty());

    // The window goes first: the report is dropped, nothing crashes.
    auto other = std::make_unique<Reporter>();
    ASSERT_TRUE(other->CreateMessageWindow());
    // This time the download object stays alive and just its window goes away.
    CHttpFileDownload dl;
    ASSERT_TRUE(dl.StartGet(CString(Url("/test/slow?ms=300").c_str()), CString(m_dir.file("y").c_str()), 2, *other));
    other->DestroyWindow();
    other.reset();
    ASSERT_TRUE(testsupport::WaitUntil([] { return CHttpFileDownload::GetRunningCount() == 0; }, testsupport::kEventWaitMs));
    // The transfer itself is not given up with the window: the file is complete.
    EXPECT_EQ(testsupport::ReadFile(m_dir.file("y")), "done");
}

} // namespace
