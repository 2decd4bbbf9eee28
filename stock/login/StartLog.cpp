/*
 * Reports the start of the client to the log service as a JSON post. SendStartLog gathers version,
 * campaign query and address on the calling thread, then gives the finished request to a worker
 * that sends it and logs a failure.
 */
#include "login/StartLog.h"

#include "core/ClientConfig.h"
#include "core/HttpRequest.h"
#include "core/Log.h"
#include "login/VersionCheck.h"
#include "win/AppFolder.h"
#include "win/Profile.h"
#include "win/Sync.h"

#include <json/value.h>
#include <json/writer.h>

#include <memory>

namespace {

UINT StartLogThread(LPVOID param)
{
    // Takes over the job that SendStartLog released and frees it on return.
    std::unique_ptr<tagHttpExchange> x(static_cast<tagHttpExchange*>(param));
    const int rc = HttpExchange(*x);
    if (rc != 0) WriteLog(1, u"CBehaviorStats curl error(%d)", rc);
    return 0;
}

} // namespace

CString GetStartLogVersionText()
{
    const tagOwnVersion v = ReadOwnVersion();
    CString text;
    text.Format(u"%d%d%d", v.major, v.minor, v.third);
    return text;
}

std::string GetStartLogCampaign()
{
    const std::string address =
        GetPrivateProfileCString(u"URL", u"RegReal", u"", GetAppFolder() + u"config/zqsvrReal.ini", 260).ToUtf8();
    const size_t q = address.find('?');
    // An address without "?" is returned whole.
    return q == std::string::npos ? address : address.substr(q + 1);
}

std::string BuildStartLogBody(const CString& version, const std::string& query)
{
    std::map<std::string, std::string> pairs;
    ParseQueryString(query.c_str(), pairs);
    // A missing parameter becomes an empty string, so the report has the same members whatever the
    // address holds.
    auto value = [&pairs](const char* key) {
        auto it = pairs.find(key);
        return it == pairs.end() ? std::string() : it->second;
    };
    Json::Value body(Json::objectValue);
    body["package_name"] = kStartLogPackageName;
    body["version"] = version.ToUtf8();
    body["source"] = value("utm_source");
    body["deviceType"] = "Kitu";
    body["media"] = value("utm_medium");
    body["brand_series"] = value("utm_campaign");
    body["brand_word"] = value("utm_content");
    body["key_word"] = value("utm_term");
    Json::StreamWriterBuilder b;
    // Empty indentation writes the object on a single line.
    b["indentation"] = "";
    return Json::writeString(b, body);
}

void SendStartLog()
{
    const std::string base = GetClientIniString(u"log", u"Url", u"").Left(260).ToUtf8();
    tagHttpExchange x;
    x.strUrl = base + "/public/app/startLog";
    x.strPostBody = BuildStartLogBody(GetStartLogVersionText(), GetStartLogCampaign());
    x.bPost = true;
    x.bJson = true;
    x.bCookieJar = true;
    x.strCookieFile = GetHttpCookieFile();
    x.strName = "start log";
    // The GUI thread does not wait for the service; the worker owns the job.
    auto job = std::make_unique<tagHttpExchange>(std::move(x));
    // Ownership passes only if the thread started; otherwise the unique_ptr still frees the job.
    // The worker may already have deleted it when release runs, which is harmless because release
    // only drops the pointer.
    if (AfxBeginThread(&StartLogThread, job.get())) job.release();
}
