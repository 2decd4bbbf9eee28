/*
 * Asks the account centre for a user's server list and hands the text to the login window.
 * AskServerList downloads into a fixed file, and DeliverServerListAnswer, called once the download
 * has reported, reads, removes and posts it. Both use the same path, so one answer must be
 * delivered before the next request.
 */
#include "login/ServerListRequest.h"

#include "core/ClientConfig.h"
#include "core/HttpFileDownload.h"
#include "core/Log.h"
#include "core/StringConv.h"
#include "core/UserName.h"
#include "login/AccountCentre.h"
#include "login/LoginWnd.h"
#include "win/AppFolder.h"

#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// An answer larger than this is not a server list.
constexpr std::uintmax_t kMaxAnswerBytes = 256 * 1024;

} // namespace

CString BuildServerListUrl(const CString& loginName)
{
    CString base = GetClientIniString(u"ServerList", u"Url", u"");
    base.Trim();
    if (base.IsEmpty() || !IsSafeUserName(loginName)) return CString();
    if (base.Left(7) != u"http://" && base.Left(8) != u"https://") return CString();
    const std::string query = "loginName=" + UrlEncodeNarrow(loginName.ToUtf8());
    // An address that already holds a "?" gets "&loginName=ann", a plain one "?loginName=ann".
    return base + (base.Find(u'?') >= 0 ? u"&" : u"?") + CString(query);
}

CString GetServerListAnswerFile() { return GetAppFolder() + u"config/serverlist.xml"; }

bool AskServerList(CHttpFileDownload& downloader, HWND login, const CString& loginName)
{
    const CString url = BuildServerListUrl(loginName);
    if (url.IsEmpty()) {
        WriteLog(1, u"server list: no address to ask");
        return false;
    }
    WriteLog(1, u"server list: asked for %s", loginName);
    // Refused while it arrives: a longer answer is no server list.
    downloader.SetAnswerBound(size_t(kMaxAnswerBytes), "server list");
    return downloader.StartGet(url, GetServerListAnswerFile(), int(kServerListRequestId), login);
}

void DeliverServerListAnswer(HWND login, bool ok)
{
    const std::filesystem::path file(GetServerListAnswerFile().ToUtf8());
    std::string answer;
    std::error_code ec;
    if (ok) {
        const std::uintmax_t size = std::filesystem::file_size(file, ec);
        // The size is tested again before the file is read into memory; a missing file sets the
        // error code and counts as unusable.
        if (!ec && size <= kMaxAnswerBytes) {
            std::ifstream in(file, std::ios::binary);
            answer.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } else {
            WriteLog(1, u"server list: the answer is not usable");
        }
    }
    // Removed after a failure too, so that no old answer is left for a later delivery.
    std::filesystem::remove(file, ec);
    WriteLog(1, u"server list: answer of %d bytes", int(answer.size()));
    // Posted even when empty, so the login window hears of every outcome.
    PostServerListAnswer(login, WM_LOGIN_LIST_DOWNLOADED, std::move(answer));
}
