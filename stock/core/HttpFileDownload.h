// Download to a file on a worker thread. The owner window gives an address, a
// target file, a request number and itself; the worker stores the reply body
// in the file and reports with a synchronous 0x4C8 (wParam 1 the file was
// written, 0 failure; lParam the request number). The window then reads the
// file.
//
// Each start hands the worker a copy of its request, so a new start never
// disturbs one in flight, and a worker that ends after its owner object (or
// its window) is gone reports to nobody.
//
// An answer is bounded while it arrives (kHttpDownloadMax unless the owner
// sets a bound fit for what it asks): a longer one is a failure, logged with
// the owner's name for it, and leaves no file.
#pragma once

#include "win/CString.h"

#include <memory>
#include <string>

struct HWND__;
using HWND = HWND__*;
class CWinThread;

// The report message of a finished download.
constexpr UINT WM_HTTP_DOWNLOAD_DONE = 0x4C8;

class CHttpFileDownload
{
public:
    CHttpFileDownload();
    // Later reports of this object's workers are dropped.
    ~CHttpFileDownload();
    CHttpFileDownload(const CHttpFileDownload&) = delete;
    CHttpFileDownload& operator=(const CHttpFileDownload&) = delete;

    // GET of the address. False when the worker could not be started (nothing
    // is reported then).
    bool StartGet(const CString& url, const CString& file, int requestNo, HWND reportWnd);
    // The same through the POST variant (nPost 0 sends a GET).
    bool StartPost(const CString& url, const CString& file, int requestNo, int nPost, HWND reportWnd);

    // The bound and log name of this object's later starts.
    void SetAnswerBound(size_t maxBytes, const char* name);

    // Workers of any object that have not ended yet.
    static int GetRunningCount();

private:
    bool Start(bool post);

    CString m_strUrl;
    int m_nPost = 0;
    CString m_strFile;
    int m_nRequestNo = 0;
    HWND m_hReportWnd = nullptr;
    size_t m_nMaxAnswer;
    std::string m_strName = "download";
    CWinThread* m_pThread = nullptr; // the last start's thread; nobody waits for it
    // Shared with every worker of this object: false once the object is gone.
    std::shared_ptr<struct tagDownloadOwnerState> m_pState;
};

// Runs one request on the calling thread: fetches the address into a
// temporary file beside the target and renames it over the target only when
// the whole reply (status 2xx, at most maxBytes) arrived and was written.
// True on success; on failure the target is left as it was and the
// temporary file is gone.
bool DownloadUrlToFile(const std::string& url, const std::string& file, bool post, const std::string& cookieFile,
                       size_t maxBytes, const std::string& name);
