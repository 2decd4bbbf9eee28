#include "tradesession/DeviceReport.h"

#include "core/HttpRequest.h"
#include "core/Log.h"
#include "tradesession/TradeSideHooks.h"
#include "win/AppFolder.h"
#include "win/Profile.h"
#include "win/Sync.h"

#include <memory>

namespace {

// One report, owned by its worker.
struct tagDeviceReportJob
{
    std::string strUrl;
    std::string strBody;
    std::string strCookieFile;
};

UINT DeviceReportThread(LPVOID param)
{
    std::unique_ptr<tagDeviceReportJob> job(static_cast<tagDeviceReportJob*>(param));
    // A JSON post that writes the cookie file; the answer is not read
    // further, only bounded.
    tagHttpExchange x;
    x.strUrl = job->strUrl;
    x.strPostBody = job->strBody;
    x.bPost = true;
    x.bCookieJar = true;
    x.bJson = true;
    x.strCookieFile = job->strCookieFile;
    x.strName = "device report";
    const int rc = HttpExchange(x);
    WriteLog(1, u"Login last log (%d)", rc);
    return 0;
}

std::string JsonText(const std::string& s)
{
    std::string o;
    for (char c : s) {
        if (c == '"' || c == '\\') o += '\\';
        if (static_cast<unsigned char>(c) < 0x20) continue;
        o += c;
    }
    return o;
}

} // namespace

std::string CDeviceReport::BuildBody(const tagTradeUserInfo& user, const std::string& version)
{
    return "{\"phone\":\"" + JsonText(user.strTexts[1].ToUtf8()) + "\",\"loginname\":\"" +
        JsonText(user.strTexts[0].ToUtf8()) + "\",\"appName\" : \"org.ravn5.client\",\"appVersion\" : \"" + version +
        "\",\"deviceType\" : \"Kitu\"}";
}

void CDeviceReport::Send(ITradeSideHooks& hooks, const tagTradeUserInfo& user)
{
    const CString folder = GetAppFolder();
    char16_t base[1024] = {};
    GetPrivateProfileStringW(u"log", u"Url", u"", base, 1023, folder + u"config/zqclt.ini");
    const CString ini = folder + u"config/zqsvr.ini";
    const std::string version = std::to_string(GetPrivateProfileIntW(u"Version", u"Major", 0, ini)) +
        std::to_string(GetPrivateProfileIntW(u"Version", u"Minor", 0, ini)) +
        std::to_string(GetPrivateProfileIntW(u"Version", u"ThirdVer", 0, ini));
    const std::string body = BuildBody(user, version);
    const std::string url = CString(base).ToUtf8() + "/public/app/updateImei";
    int rc = hooks.PostDeviceReport(url, body);
    if (rc == -1) {
        if (CString(base).IsEmpty()) {
            // No web-service host configured: nothing to report to.
            WriteLog(1, u"Login last log (%d)", rc);
            return;
        }
        // The login window's thread does not wait for the service: a worker
        // sends it and logs the result.
        auto job = std::make_unique<tagDeviceReportJob>();
        job->strUrl = url;
        job->strBody = body;
        job->strCookieFile = GetHttpCookieFile(); // chosen here, where the user is known
        if (AfxBeginThread(&DeviceReportThread, job.get())) {
            job.release();
            return;
        }
        WriteLog(1, u"device report: no worker could be started");
        return;
    }
    WriteLog(1, u"Login last log (%d)", rc);
}
