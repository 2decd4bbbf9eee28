#include "tradesession/DeviceReport.h"

#include "core/HttpRequest.h"
#include "core/Log.h"
#include "tradesession/TradeSideHooks.h"
#include "win/AppFolder.h"
#include "win/Profile.h"

namespace {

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
        std::string answer;
        int answerLength = 0;
        rc = CurlHttpRequest("", url.c_str(), body.c_str(), answer, answerLength, true, true, true);
    }
    WriteLog(1, u"Login last log (%d)", rc);
}
