/*
 * Reports usage events to a statistics address, one HTTP request and one worker thread per event.
 * A process-wide parameter table is filled at its first use; ReportBehaviorEvent combines it with
 * the event's own values into a query and copies address, query and cookie file into a heap
 * object. The worker takes over that object, sends it, frees it and lowers the in-flight counter.
 * A failed request is logged by the worker and not passed back.
 */
#include "core/BehaviorReport.h"

#include "win/AppFolder.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/GlobalConstants.h"
#include "core/HttpRequest.h"
#include "core/Log.h"
#include "core/Md5.h"
#include "win/Profile.h"
#include "core/StringConv.h"
#include "win/Sync.h"

#include <QGuiApplication>
#include <QScreen>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>

namespace {

// Stays: the process's running workers, and a provider set at start-up.
std::atomic<int> g_nInFlight{0};
// Asked again at each event after login, so the account can change without a new registration.
PFN_BEHAVIOR_ACCOUNT g_pfnAccount = nullptr;

// One event as its worker sees it: the address and the query, copied, so the
// worker reads nothing the GUI thread may change.
struct tagBehaviorEvent
{
    std::string strHost;
    std::string strQuery;
    std::string strCookieFile;
};

std::string IniString(const char16_t* section, const char16_t* key, const char16_t* def, const CString& file)
{
    WCHAR buf[260] = {};
    GetPrivateProfileStringW(section, key, def, buf, 260, file);
    return CStringToAnsi(CString(buf));
}

std::string TrimLine(std::string s)
{
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r' || s.back() == ' ')) s.pop_back();
    return s;
}

// Unreserved characters of RFC 3986 stay, every other byte becomes %XX.
std::string PercentEncode(const std::string& text)
{
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // The unsigned type matters: with a signed char, bytes from 0x80 up would give negative
    // indexes into the digit table. A slash, 0x2F, takes digits 2 and 15 and becomes %2F.
    // Multi-byte characters are encoded byte by byte.
    for (unsigned char c : text) {
        if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
            c == '_' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

// Width and height of a full-screen window's client area: the primary
// screen's work area.
std::string ScreenResolution()
{
    int w = 0, h = 0;
    // Without a GUI application or a primary screen the result is "0*0"; a 1920 by 1040 work area
    // gives "1920*1040".
    if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        if (QScreen* s = QGuiApplication::primaryScreen()) {
            const QRect r = s->availableGeometry();
            w = r.width();
            h = r.height();
        }
    }
    return std::to_string(w) + "*" + std::to_string(h);
}

void SendBehaviorStatsRequest(const tagBehaviorEvent& ev)
{
    tagHttpExchange x;
    // The question mark is added here, so the configured address must not carry a query of its
    // own.
    x.strUrl = ev.strHost + "?" + ev.strQuery;
    x.strHeader = ev.strHost;
    x.bCookieJar = true;
    x.strCookieFile = ev.strCookieFile;
    x.strName = "usage statistics";
    const int rc = HttpExchange(x);
    if (rc != 0) WriteLog(1, u"CBehaviorStats curl error(%d)", rc);
}

UINT BehaviorStatsThreadProc(LPVOID param)
{
    // From here the worker owns the event that ReportBehaviorEvent released.
    std::unique_ptr<tagBehaviorEvent> ev(static_cast<tagBehaviorEvent*>(param));
    SendBehaviorStatsRequest(*ev);
    // Freed before the counter falls, so a count of zero also means that no worker still holds an
    // event.
    ev.reset();
    g_nInFlight.fetch_sub(1);
    return 0;
}

} // namespace

std::string GetMachineGuid()
{
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        std::ifstream in(path);
        std::string line;
        // The first line counts if it has 1 to 128 characters after trimming; otherwise the next
        // path is tried.
        if (in && std::getline(in, line)) {
            line = TrimLine(line);
            if (!line.empty() && line.size() <= 128) return line;
        }
    }
    return {};
}

std::string GetClientVersionString()
{
    const CString ini = GetAppFolder() + u"config/zqsvr.ini";
    const int major = static_cast<int>(GetPrivateProfileIntW(u"Version", u"Major", 1, ini));
    const int minor = static_cast<int>(GetPrivateProfileIntW(u"Version", u"Minor", 1, ini));
    const int third = static_cast<int>(GetPrivateProfileIntW(u"Version", u"ThirdVer", 1, ini));
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d.%d.%d", major, minor, third);
    return buf;
}

PFN_BEHAVIOR_ACCOUNT SetBehaviorStatsAccountSource(PFN_BEHAVIOR_ACCOUNT source)
{
    // The previous source is returned so that a caller can put it back later.
    PFN_BEHAVIOR_ACCOUNT old = g_pfnAccount;
    g_pfnAccount = source;
    return old;
}

int GetBehaviorStatsInFlight() { return g_nInFlight.load(); }

// Fixed defaults are set first, and the ini values for channel and business platform replace them
// only when not empty. A second call overwrites the table and drops the session id, which must
// then be set again.
void CBehaviorStatsParams::Init()
{
    const CString clientIni = GetClientIniPath();
    m_strHost = IniString(u"risk", u"host", u"", clientIni);
    m_strLogType = "3";
    m_strDeviceId = GetMachineGuid();
    m_strDeviceType = "KITU";
    m_strPlatformType = "RAVN5";
    m_strPlatformName = "ravn5";
    m_strChannel = "default";
    const std::string channel = IniString(u"packet", u"channel", u"", GetAppFolder() + u"config/custom.ini");
    if (!channel.empty()) m_strChannel = channel;
    m_strBusinessPlatform = "4";
    const std::string business = IniString(u"risk", u"BusinessPlatform", u"", clientIni);
    if (!business.empty()) m_strBusinessPlatform = business;
    m_strClientVersion = GetClientVersionString();
    m_strSessionText.clear();
    m_strSessionId.clear();
}

CBehaviorStatsParams* GetBehaviorStatsParams()
{
    // The initialiser of a local static runs once, even with several first callers, so Init has
    // finished before the pointer is handed out.
    static CBehaviorStatsParams* params = [] {
        static CBehaviorStatsParams table;
        table.Init();
        return &table;
    }();
    return params;
}

void CBehaviorStatsParams::SetBehaviorStatsSessionId(const std::string& text)
{
    m_strSessionText = text;
    m_strSessionId = CStringToAnsi(Md5OfCString(AnsiToCString(text)));
}

std::string BuildBehaviorStatsQuery(const CBehaviorStatsParams& p, const std::string& userType,
                                    const std::string& accountType, const std::string& account,
                                    const std::string& resolution, const std::string& category,
                                    const std::string& action, const std::string& value, const std::string& label)
{
    // The array holds pointers to the caller's strings, not copies, which is enough because the
    // query is built before returning. The order here is the order in the query.
    const std::pair<const char*, const std::string*> fields[] = {
        {"logType", &p.m_strLogType},
        {"deviceId", &p.m_strDeviceId},
        {"deviceType", &p.m_strDeviceType},
        {"userType", &userType},
        {"platformType", &p.m_strPlatformType},
        {"platformName", &p.m_strPlatformName},
        {"accountType", &accountType},
        {"account", &account},
        {"channel", &p.m_strChannel},
        {"businessPlatform", &p.m_strBusinessPlatform},
        {"platformVersion", &p.m_strClientVersion},
        {"deviceResolution", &resolution},
        {"eventCategory", &category},
        {"eventAction", &action},
        {"eventValue", &value},
        {"eventLabel", &label},
        {"AccountSessionID", &p.m_strSessionId},
    };
    std::string q;
    for (const auto& [key, val] : fields) {
        if (!q.empty()) q += '&';
        q += key;
        q += '=';
        q += PercentEncode(*val);
    }
    return q;
}

void CBehaviorStatsParams::ReportBehaviorEvent(const std::string& category, const std::string& action,
                                               const std::string& value, const std::string& label)
{
    if (m_strHost.empty()) return;
    // An id that could not be read in Init is tried again at each event, and kept once found.
    if (m_strDeviceId.empty()) {
        m_strDeviceId = GetMachineGuid();
        if (m_strDeviceId.empty()) return;
    }
    // User type 1 with an empty account marks the start event; other events send 2 for a demo
    // login and 3 otherwise.
    std::string userType = "1";
    const std::string accountType = "1";
    std::string account;
    // The start event goes out before anyone has logged in.
    if (!(category == g_szEventMain && action == g_szEventStart)) {
        CConfig* cfg = CConfig::GetInstance();
        userType = cfg->IsDemo() ? "2" : "3";
        account = CStringToAnsi(g_pfnAccount ? g_pfnAccount() : cfg->GetUserName());
    }
    auto ev = std::make_unique<tagBehaviorEvent>();
    ev->strHost = m_strHost;
    // The screen is asked here, on the calling thread, so that the worker needs no Qt GUI object.
    ev->strQuery = BuildBehaviorStatsQuery(*this, userType, accountType, account, ScreenResolution(), category, action,
                                           value, label);
    ev->strCookieFile = GetHttpCookieFile();
    // Raised before the thread starts: a quick worker could otherwise lower the counter first and
    // leave it at -1 for a moment.
    g_nInFlight.fetch_add(1);
    m_pThread = AfxBeginThread(&BehaviorStatsThreadProc, ev.get());
    // With no worker to lower the counter it is undone here, and the unique_ptr still owns and
    // frees the event.
    if (!m_pThread) {
        g_nInFlight.fetch_sub(1);
        return;
    }
    // The worker may already have deleted the event, so it must not be read after the thread has
    // started.
    ev.release(); // the worker frees it
}
