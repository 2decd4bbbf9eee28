// One blocking HTTP exchange on libcurl's easy interface, used by the usage
// statistics, the downloads and the account and log requests. Runs on any
// thread (one libcurl handle per call) and returns when the exchange is over.
//
// Every request verifies the server's certificate and host name, and is bounded
// by a connect and a total time-out read from the client ini's section "HTTP"
// ("connect_timeout_ms", "total_timeout_ms", "download_timeout_ms"; "ca_file"
// names a PEM bundle that replaces the system's trust list, relative to the
// program folder unless absolute). Redirects are followed, but never from an https
// address to a plain http one (at any hop: CURLE_UNSUPPORTED_PROTOCOL). Cookies live in a per-user file readable
// only by its owner; threads read and rewrite it under one lock.
#pragma once

#include "win/CString.h"

#include <functional>
#include <map>
#include <string>

// The most bytes an answer of each kind may have; a longer one is refused
// while it arrives (CURLE_FILESIZE_EXCEEDED), logged with the exchange's
// name and its bound, and nothing of it is kept.
// A JSON answer of a web service (reports, account centre, log upload).
constexpr size_t kHttpJsonAnswerMax = size_t(1) << 20;
// A page answer or report file of the web pages (the notices' lists the largest).
constexpr size_t kHttpDownloadMax = size_t(4) << 20;

// 0 when the exchange succeeded (whatever the HTTP status), libcurl's non-zero
// result code when it failed, and CURLE_FAILED_INIT when no handle could be
// made. On failure both outputs keep their values. The header line is sent as
// given (nothing when empty); without the POST flag the body text is ignored.
// The answer is a JSON one: bounded by kHttpJsonAnswerMax.
int CurlHttpRequest(const char* header, const char* url, const char* postBody, std::string& body, int& bodyLength,
                    bool post, bool cookieJar, bool json);

// The process-wide client object of the account logic; it holds no state that
// a request uses.
class CCurlHttpClient
{
public:
    static int CurlHttpRequest(const char* header, const char* url, const char* postBody, std::string& body,
                               int& bodyLength, bool post, bool cookieJar, bool json)
    {
        return ::CurlHttpRequest(header, url, postBody, body, bodyLength, post, cookieJar, json);
    }
};
CCurlHttpClient* GetCurlHttpClient();

// Cuts "key=value&key=value" into the map (cleared first). Each piece is cut
// to 259 characters; a piece without "=" is a key with an empty value; a key
// already present keeps its first value.
void ParseQueryString(const char* text, std::map<std::string, std::string>& out);

// ---- the exchange behind CurlHttpRequest and the downloads ----------------
struct tagHttpExchange
{
    std::string strHeader; // one extra header line, sent unless empty
    std::string strUrl;
    std::string strPostBody; // sent only with bPost
    bool bPost = false;
    bool bCookieJar = false; // write the cookies back after the exchange
    bool bJson = false; // "Content-Type: application/json"
    bool bDownload = false; // the download time-out instead of the total one
    // The cookie file; empty: GetHttpCookieFile(). Workers get the path from
    // the thread that started them.
    std::string strCookieFile;
    // Receives the reply body piece by piece; returning false aborts the
    // exchange (CURLE_WRITE_ERROR). Without it the body is dropped.
    std::function<bool(const char* data, size_t size)> onData;
    // The answer's bound: an announced or received body past it ends the
    // exchange with CURLE_FILESIZE_EXCEEDED before onData sees the excess.
    size_t nMaxAnswer = kHttpJsonAnswerMax;
    // What the log calls the exchange ("device report", "server list", ...).
    std::string strName = "http request";

    long nStatus = 0; // out: the final HTTP status (after redirects)
};
int HttpExchange(tagHttpExchange& x);

// The client ini's "HTTP" section as every request applies it, read at each
// request: time-outs in milliseconds, each above zero (a zero, negative or
// missing value gives its default), and the trust list's path, absolute or
// empty.
struct tagHttpSettings
{
    long nConnectMs = 0;
    long nTotalMs = 0;
    long nDownloadMs = 0;
    std::string strCaFile;
};
tagHttpSettings ReadHttpSettings();

// What every request of the client gets, on a libcurl easy handle (CURL*) a
// caller drives itself: peer and host-name checks, the ini's trust list,
// http and https only, no signals, and the ini's connect time-out with the
// download time-out (bDownload) or the total one.
// Redirects are followed at most kMaxHttpRedirects times. An answer that
// announces more than maxAnswer bytes is refused before it comes
// (CURLE_FILESIZE_EXCEEDED); the caller's write function refuses one that
// sends more without saying so, and the caller logs the refusal
// (LogHttpAnswerRefused).
void ApplyHttpSafetyOptions(void* curlHandle, bool bDownload, size_t maxAnswer);
constexpr long kMaxHttpRedirects = 5;

// Called first in main, before any thread: the TLS library keeps its state
// until the process is gone. Its exit handler freed that state while a
// worker could still be in a request (a version query cut short by a stop
// at the start), and the worker then crashed on the freed locks.
void KeepTlsStateThroughExit();

// The cookie file of the logged-in user ("cookie.txt" in the user's folder),
// else "UserData/cookie.txt" of the program folder. Off the GUI thread it is
// the one last chosen on the GUI thread.
std::string GetHttpCookieFile();

// The cookie file (Netscape format) and a libcurl handle (CURL*) whose cookie
// engine is on. Loading gives the handle the file's well-formed lines;
// saving merges the handle's cookies into the file (the handle's win over the
// file's of the same domain, path and name) and replaces it whole, owner-only.
void LoadHttpCookieFile(void* curlHandle, const std::string& path);
void SaveHttpCookieFile(void* curlHandle, const std::string& path);
// The same on a cookie file's text in memory, which the file doors read and
// write around them: the handle given the text's lines, and the text the
// handle's cookies merged into (with the format's head line; empty when the
// handle gives no list of its cookies).
void LoadHttpCookieText(void* curlHandle, const std::string& text);
std::string MergeHttpCookieText(void* curlHandle, const std::string& text);

// The log line of an answer refused for its size: the exchange's name, the
// bound and the address (without query).
void LogHttpAnswerRefused(const std::string& name, size_t bound, const std::string& url);

// Scheme, host, port and path of an address, without query, fragment and user
// information: what the log may show of it.
std::string HttpUrlForLog(const std::string& url);
