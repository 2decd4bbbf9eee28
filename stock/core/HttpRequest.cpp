#include "core/HttpRequest.h"

#include "win/AppFolder.h"
#include "win/Files.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/Log.h"
#include "win/Profile.h"
#include "core/StringConv.h"
#include "win/Window.h"

#include <curl/curl.h>
#include <openssl/crypto.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

constexpr char kUserAgent[] = "Mozilla/5.0 (Windows NT 6.1; WOW64; rv:13.0) Gecko/20100101 Firefox/13.0.1";
constexpr char kCookieFileName[] = "cookie.txt";

// Defaults of the client ini's "HTTP" section.
constexpr int kDefaultConnectTimeoutMs = 10000;
constexpr int kDefaultTotalTimeoutMs = 30000;
constexpr int kDefaultDownloadTimeoutMs = 120000;

long PositiveOr(int value, int fallback) { return value > 0 ? value : fallback; }

} // namespace

// Read at every request, so an edited ini takes effect at once. A zero or
// negative time-out falls back to its default: no request may wait for ever.
tagHttpSettings ReadHttpSettings()
{
    const CString ini = GetClientIniPath();
    tagHttpSettings s;
    s.nConnectMs = PositiveOr(
        static_cast<int>(GetPrivateProfileIntW(u"HTTP", u"connect_timeout_ms", kDefaultConnectTimeoutMs, ini)),
        kDefaultConnectTimeoutMs);
    s.nTotalMs =
        PositiveOr(static_cast<int>(GetPrivateProfileIntW(u"HTTP", u"total_timeout_ms", kDefaultTotalTimeoutMs, ini)),
                   kDefaultTotalTimeoutMs);
    s.nDownloadMs = PositiveOr(
        static_cast<int>(GetPrivateProfileIntW(u"HTTP", u"download_timeout_ms", kDefaultDownloadTimeoutMs, ini)),
        kDefaultDownloadTimeoutMs);
    WCHAR buf[1024] = {};
    GetPrivateProfileStringW(u"HTTP", u"ca_file", u"", buf, 1024, ini);
    const std::string ca = CStringToAnsi(CString(buf));
    if (!ca.empty()) s.strCaFile = ca.front() == '/' ? ca : GetAppFolderUtf8() + ca;
    return s;
}

namespace {

// ---- cookie file -----------------------------------------------------------
// One lock for every read and rewrite of any cookie file of the process.
// Stays: the locks of files the whole process shares.
std::mutex g_cookieLock;
std::mutex g_cookiePathLock;
std::string g_lastCookieFile;

// Creates the file (and its folder) when missing and makes it owner-only.
bool PrepareCookieFile(const std::string& path)
{
    std::error_code ec;
    const std::filesystem::path folder = std::filesystem::path(path).parent_path();
    if (!folder.empty() && !std::filesystem::exists(folder, ec)) {
        std::filesystem::create_directories(folder, ec);
        if (ec) return false;
        ::chmod(folder.c_str(), 0700);
    }
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return false;
    const bool ok = ::fchmod(fd, 0600) == 0;
    ::close(fd);
    return ok;
}

std::string ReadWholeFile(const std::string& path)
{
    std::string text;
    ReadFileBytes(path, text);
    return text;
}

std::vector<std::string> SplitLines(const std::string& text)
{
    std::vector<std::string> lines;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!line.empty()) lines.push_back(std::move(line));
        pos = end + 1;
    }
    return lines;
}

// Domain, path and name of a cookie line in the Netscape format; empty for a
// comment or a malformed line.
std::string CookieKey(const std::string& line)
{
    if (line.empty() || (line[0] == '#' && line.rfind("#HttpOnly_", 0) != 0)) return {};
    // The first seven tab-separated fields, seen in place (this runs for every
    // line at every load and save), and how many fields there are.
    const std::string_view text(line);
    std::string_view f[7];
    size_t fields = 0, pos = 0;
    for (;;) {
        const size_t tab = text.find('\t', pos);
        if (fields < 7) f[fields] = text.substr(pos, tab == std::string_view::npos ? std::string_view::npos : tab - pos);
        ++fields;
        if (tab == std::string_view::npos) break;
        pos = tab + 1;
    }
    // libcurl reads the fields as it finds them, skipping empty ones, and a
    // line without TRUE or FALSE as the second field in an older layout: such
    // a line would become another cookie in libcurl than in this file.
    if (fields < 7 || (f[1] != "TRUE" && f[1] != "FALSE")) return {};
    for (int i : {0, 2, 3, 4, 5})
        if (f[size_t(i)].empty()) return {};
    std::string domain(f[0]);
    if (domain.rfind("#HttpOnly_", 0) == 0) domain.erase(0, 10);
    // libcurl drops a leading dot of the domain and compares domains without
    // regard to case: the file's line and the handle's copy of it are the same
    // cookie, or every save would add a line for it.
    domain.erase(0, domain.find_first_not_of('.'));
    for (char& c : domain) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // No host name holds '#': libcurl reads one after leading dots as the
    // mark of an HttpOnly line, one dot at a time.
    if (domain.empty() || domain.find('#') != std::string::npos) return {};
    domain += '\t';
    domain += f[2];
    domain += '\t';
    domain += f[5];
    return domain;
}

// Gives the handle the cookies of a cookie file's text.
void LoadCookieText(CURL* h, const std::string& text)
{
    for (const std::string& line : SplitLines(text))
        if (!CookieKey(line).empty()) curl_easy_setopt(h, CURLOPT_COOKIELIST, line.c_str());
}

// The text with the handle's cookies merged in (the handle's win over the
// text's of the same domain, path and name); none when the handle gives no
// list of its cookies.
std::optional<std::string> MergeCookieText(CURL* h, const std::string& text)
{
    curl_slist* list = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_COOKIELIST, &list) != CURLE_OK) return std::nullopt;
    std::map<std::string, std::string> merged;
    std::vector<std::string> order;
    auto put = [&](const std::string& line) {
        const std::string key = CookieKey(line);
        if (key.empty()) return;
        if (merged.find(key) == merged.end()) order.push_back(key);
        merged[key] = line;
    };
    for (const std::string& line : SplitLines(text)) put(line);
    for (curl_slist* p = list; p; p = p->next)
        if (p->data) put(p->data);
    curl_slist_free_all(list);
    std::string out = "# Netscape HTTP Cookie File\n";
    for (const std::string& key : order) out += merged[key] + "\n";
    return out;
}

// Gives the handle the cookies of the file.
void LoadCookies(CURL* h, const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_cookieLock);
    LoadCookieText(h, ReadWholeFile(path));
}

// Merges the handle's cookies into the file and replaces it through a
// temporary owner-only file, so that a concurrent reader never sees half.
void SaveCookies(CURL* h, const std::string& path)
{
    std::lock_guard<std::mutex> lock(g_cookieLock);
    const std::optional<std::string> merged = MergeCookieText(h, ReadWholeFile(path));
    if (!merged) return;
    const std::string& text = *merged;
    const std::string tmp = path + ".tmp";
    const int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return;
    ::fchmod(fd, 0600);
    bool ok = true;
    for (size_t done = 0; done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n <= 0) {
            ok = false;
            break;
        }
        done += static_cast<size_t>(n);
    }
    ok = ::close(fd) == 0 && ok;
    if (!ok || std::rename(tmp.c_str(), path.c_str()) != 0) std::remove(tmp.c_str());
}

// ---- libcurl call-backs --------------------------------------------------------
// The body of one exchange as it arrives, counted against its bound.
struct tagBodySink
{
    tagHttpExchange* x = nullptr;
    size_t nReceived = 0;
    bool bTooLarge = false;
};

size_t OnBody(char* data, size_t size, size_t count, void* user)
{
    auto* sink = static_cast<tagBodySink*>(user);
    const size_t n = size * count;
    // An answer that did not announce its length is stopped at the bound.
    if (n > sink->x->nMaxAnswer - sink->nReceived) {
        sink->bTooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    sink->nReceived += n;
    if (sink->x->onData && !sink->x->onData(data, n)) return CURL_WRITEFUNC_ERROR;
    return n;
}

bool StartsWithNoCase(const std::string& s, size_t at, const char* prefix)
{
    for (size_t i = 0; prefix[i]; ++i)
        if (at + i >= s.size() || std::tolower(static_cast<unsigned char>(s[at + i])) != prefix[i]) return false;
    return true;
}

// Watches the redirects: a hop from an https address to a plain http one is
// refused, whichever hop of the chain it is.
struct tagRedirectGuard
{
    CURL* h = nullptr;
    bool bRefused = false;
};

size_t OnHeader(char* data, size_t size, size_t count, void* user)
{
    auto* g = static_cast<tagRedirectGuard*>(user);
    const size_t n = size * count;
    const std::string line(data, n);
    if (!StartsWithNoCase(line, 0, "location:")) return n;
    long status = 0;
    curl_easy_getinfo(g->h, CURLINFO_RESPONSE_CODE, &status);
    if (status < 300 || status > 399) return n;
    const char* current = nullptr;
    curl_easy_getinfo(g->h, CURLINFO_EFFECTIVE_URL, &current);
    const size_t value = line.find_first_not_of(" \t", 9);
    if (current && StartsWithNoCase(current, 0, "https:") && value != std::string::npos &&
        StartsWithNoCase(line, value, "http:")) {
        g->bRefused = true;
        return 0; // ends the exchange
    }
    return n;
}

void GlobalInitOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

} // namespace

void KeepTlsStateThroughExit() { OPENSSL_init_crypto(OPENSSL_INIT_NO_ATEXIT, nullptr); }

void LoadHttpCookieFile(void* curlHandle, const std::string& path)
{
    LoadCookies(static_cast<CURL*>(curlHandle), path);
}

void SaveHttpCookieFile(void* curlHandle, const std::string& path)
{
    SaveCookies(static_cast<CURL*>(curlHandle), path);
}

void LoadHttpCookieText(void* curlHandle, const std::string& text)
{
    LoadCookieText(static_cast<CURL*>(curlHandle), text);
}

std::string MergeHttpCookieText(void* curlHandle, const std::string& text)
{
    return MergeCookieText(static_cast<CURL*>(curlHandle), text).value_or(std::string());
}

std::string HttpUrlForLog(const std::string& url)
{
    std::string s = url.substr(0, url.find_first_of("?#"));
    const size_t scheme = s.find("://");
    const size_t hostStart = scheme == std::string::npos ? 0 : scheme + 3;
    const size_t pathStart = s.find('/', hostStart);
    const size_t at = s.rfind('@', pathStart == std::string::npos ? std::string::npos : pathStart);
    if (at != std::string::npos && at >= hostStart) s.erase(hostStart, at + 1 - hostStart);
    return s;
}

std::string GetHttpCookieFile()
{
    std::lock_guard<std::mutex> lock(g_cookiePathLock);
    if (IsGuiThread()) {
        // The configuration belongs to the GUI thread; workers use the path it
        // gave last.
        const CString folder = CConfig::GetInstance()->GetUserFolder();
        g_lastCookieFile = folder.IsEmpty() ? std::string() : CStringToAnsi(folder) + kCookieFileName;
    }
    if (!g_lastCookieFile.empty()) return g_lastCookieFile;
    return GetAppFolderUtf8() + "UserData/" + kCookieFileName;
}

void LogHttpAnswerRefused(const std::string& name, size_t bound, const std::string& url)
{
    WriteLog(1, u"%s: answer refused, more than %lld bytes (%s)", name, static_cast<long long>(bound),
             HttpUrlForLog(url));
}

void ApplyHttpSafetyOptions(void* curlHandle, bool bDownload, size_t maxAnswer)
{
    CURL* h = static_cast<CURL*>(curlHandle);
    const tagHttpSettings s = ReadHttpSettings();
    // Peer and host-name verification stay on (libcurl's defaults, set so that
    // nothing else can turn them off).
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, 2L);
    if (!s.strCaFile.empty()) curl_easy_setopt(h, CURLOPT_CAINFO, s.strCaFile.c_str());
    curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT_MS, s.nConnectMs);
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, bDownload ? s.nDownloadMs : s.nTotalMs);
    // Worker threads: no signals for the time-outs.
    curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
    // A server sending the client round in circles gives up soon.
    curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxHttpRedirects);
    // An answer that announces its length past the bound is refused before
    // any of it comes.
    curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(maxAnswer));
}

int HttpExchange(tagHttpExchange& x)
{
    GlobalInitOnce();
    CURL* h = curl_easy_init();
    if (!h) return CURLE_FAILED_INIT;
    ApplyHttpSafetyOptions(h, x.bDownload, x.nMaxAnswer);
    curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
    // Once on https, a redirect stays on https.
    curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, StartsWithNoCase(x.strUrl, 0, "https:") ? "https" : "http,https");
    tagRedirectGuard guard;
    guard.h = h;
    curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &OnHeader);
    curl_easy_setopt(h, CURLOPT_HEADERDATA, &guard);

    curl_slist* headers = nullptr;
    if (x.bJson) headers = curl_slist_append(headers, "Content-Type: application/json");
    if (!x.strHeader.empty()) headers = curl_slist_append(headers, x.strHeader.c_str());
    curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);

    const std::string cookieFile = x.strCookieFile.empty() ? GetHttpCookieFile() : x.strCookieFile;
    // An empty name only switches the cookie engine on; the file is read and
    // written here, under the lock.
    curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");
    if (!x.bCookieJar) LoadCookies(h, cookieFile);

    if (headers) curl_easy_setopt(h, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(h, CURLOPT_URL, x.strUrl.c_str());
    if (x.bPost) {
        curl_easy_setopt(h, CURLOPT_POST, 1L);
        curl_easy_setopt(h, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(x.strPostBody.size()));
        curl_easy_setopt(h, CURLOPT_POSTFIELDS, x.strPostBody.c_str());
    }
    tagBodySink sink;
    sink.x = &x;
    curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &OnBody);
    curl_easy_setopt(h, CURLOPT_WRITEDATA, &sink);

    CURLcode rc = curl_easy_perform(h);
    if (guard.bRefused) rc = CURLE_UNSUPPORTED_PROTOCOL;
    if (sink.bTooLarge) rc = CURLE_FILESIZE_EXCEEDED;
    long status = 0;
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
    x.nStatus = status;
    if (rc == CURLE_OK && x.bCookieJar && PrepareCookieFile(cookieFile)) SaveCookies(h, cookieFile);
    curl_easy_cleanup(h);
    curl_slist_free_all(headers);
    if (rc == CURLE_FILESIZE_EXCEEDED) {
        LogHttpAnswerRefused(x.strName, x.nMaxAnswer, x.strUrl);
    } else if (rc != CURLE_OK) {
        // Only scheme, host and path: queries carry tokens.
        WriteLog(3, u"http request %s failed: curl error(%d) %s", HttpUrlForLog(x.strUrl), static_cast<int>(rc),
                 std::string(curl_easy_strerror(rc)));
    }
    return static_cast<int>(rc);
}

int CurlHttpRequest(const char* header, const char* url, const char* postBody, std::string& body, int& bodyLength,
                    bool post, bool cookieJar, bool json)
{
    tagHttpExchange x;
    x.strHeader = header ? header : "";
    x.strUrl = url ? url : "";
    x.strPostBody = postBody ? postBody : "";
    x.bPost = post;
    x.bCookieJar = cookieJar;
    x.bJson = json;
    x.nMaxAnswer = kHttpJsonAnswerMax;
    std::string reply;
    x.onData = [&reply](const char* data, size_t n) {
        reply.append(data, n);
        return true;
    };
    const int rc = HttpExchange(x);
    if (rc != 0) return rc;
    bodyLength = static_cast<int>(reply.size());
    body = std::move(reply);
    return 0;
}

CCurlHttpClient* GetCurlHttpClient()
{
    static CCurlHttpClient client;
    return &client;
}

void ParseQueryString(const char* text, std::map<std::string, std::string>& out)
{
    out.clear();
    const std::string all = text ? text : "";
    size_t pos = 0;
    for (;;) {
        const size_t amp = all.find('&', pos);
        std::string piece = all.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
        if (piece.size() > 259) piece.resize(259);
        const size_t eq = piece.find('=');
        if (eq == std::string::npos)
            out.emplace(piece, std::string());
        else
            out.emplace(piece.substr(0, eq), piece.substr(eq + 1));
        if (amp == std::string::npos) break;
        pos = amp + 1;
    }
}
