#include "core/HttpFileDownload.h"

#include "core/HttpRequest.h"
#include "core/StringConv.h"
#include "win/Sync.h"
#include "win/Window.h"

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>

struct tagDownloadOwnerState
{
    std::atomic<bool> bAlive{true};
};

namespace {

// Stays: the process's running workers.
std::atomic<int> g_nRunning{0};

// What a worker needs, copied at the start: the worker never reads the
// download object, which may be gone before it ends.
struct tagDownloadJob
{
    std::string strUrl;
    std::string strFile;
    std::string strCookieFile;
    bool bPost = false;
    size_t nMaxAnswer = 0;
    std::string strName;
    int nRequestNo = 0;
    HWND hReportWnd = nullptr;
    std::shared_ptr<tagDownloadOwnerState> pOwner;
};

bool WriteAll(int fd, const char* data, size_t size)
{
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n <= 0) return false;
        data += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

UINT DownloadThreadProc(LPVOID param)
{
    std::unique_ptr<tagDownloadJob> job(static_cast<tagDownloadJob*>(param));
    const bool ok =
        DownloadUrlToFile(job->strUrl, job->strFile, job->bPost, job->strCookieFile, job->nMaxAnswer, job->strName);
    // The layer drops a message to a destroyed window; an owner object that
    // is gone has asked for no more reports.
    if (job->pOwner->bAlive.load())
        SendMessageW(job->hReportWnd, WM_HTTP_DOWNLOAD_DONE, ok ? 1 : 0, static_cast<LPARAM>(job->nRequestNo));
    g_nRunning.fetch_sub(1);
    return 0;
}

} // namespace

bool DownloadUrlToFile(const std::string& url, const std::string& file, bool post, const std::string& cookieFile,
                       size_t maxBytes, const std::string& name)
{
    if (url.empty() || file.empty()) return false;
    // The body goes to a temporary file beside the target: a failed or cut
    // download leaves the target as it was.
    std::string tmp = file + ".XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) return false;

    tagHttpExchange x;
    x.strUrl = url;
    // The address also travels as the extra header line, as every download
    // request of the client sends it.
    x.strHeader = url;
    x.bPost = post;
    x.bCookieJar = true;
    x.bDownload = true;
    x.strCookieFile = cookieFile;
    x.nMaxAnswer = maxBytes;
    x.strName = name;
    bool written = true;
    x.onData = [fd, &written](const char* data, size_t n) {
        written = WriteAll(fd, data, n);
        return written;
    };
    const int rc = HttpExchange(x);
    const bool closed = ::close(fd) == 0;
    const bool ok = rc == 0 && written && closed && x.nStatus >= 200 && x.nStatus < 300;
    if (!ok || std::rename(tmp.c_str(), file.c_str()) != 0) {
        std::remove(tmp.c_str());
        return false;
    }
    return true;
}

CHttpFileDownload::CHttpFileDownload()
    : m_nMaxAnswer(kHttpDownloadMax), m_pState(std::make_shared<tagDownloadOwnerState>())
{}

void CHttpFileDownload::SetAnswerBound(size_t maxBytes, const char* name)
{
    m_nMaxAnswer = maxBytes;
    m_strName = name ? name : "download";
}

CHttpFileDownload::~CHttpFileDownload() { m_pState->bAlive = false; }

int CHttpFileDownload::GetRunningCount() { return g_nRunning.load(); }

bool CHttpFileDownload::StartGet(const CString& url, const CString& file, int requestNo, HWND reportWnd)
{
    m_strUrl = url;
    m_strFile = file;
    m_nRequestNo = requestNo;
    m_hReportWnd = reportWnd;
    return Start(false);
}

bool CHttpFileDownload::StartPost(const CString& url, const CString& file, int requestNo, int nPost, HWND reportWnd)
{
    m_strUrl = url;
    m_strFile = file;
    m_nRequestNo = requestNo;
    m_nPost = nPost;
    m_hReportWnd = reportWnd;
    return Start(nPost != 0);
}

bool CHttpFileDownload::Start(bool post)
{
    auto job = std::make_unique<tagDownloadJob>();
    job->strUrl = CStringToAnsi(m_strUrl);
    job->strFile = CStringToAnsi(m_strFile);
    // Chosen here, on the starting (GUI) thread, where the user is known.
    job->strCookieFile = GetHttpCookieFile();
    job->bPost = post;
    job->nMaxAnswer = m_nMaxAnswer;
    job->strName = m_strName;
    job->nRequestNo = m_nRequestNo;
    job->hReportWnd = m_hReportWnd;
    job->pOwner = m_pState;
    g_nRunning.fetch_add(1);
    m_pThread = AfxBeginThread(&DownloadThreadProc, job.get());
    if (!m_pThread) {
        g_nRunning.fetch_sub(1);
        return false;
    }
    job.release(); // the worker owns it now
    return true;
}
