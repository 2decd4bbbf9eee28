/*
 * Asks a web service for the newest client version, offers a higher one to the user and hands over
 * to a separate updater program. StartVersionQuery runs the request on a worker, which leaves the
 * answer in a file and posts WM_LOGIN_VERSION_FILE to the window. OnVersionFile then takes the
 * file in, compares both versions as numbers, shows a box and starts the updater. The answer
 * passes between the threads through that file, so it has to be written and closed before the
 * message is posted.
 */
#include "login/VersionCheck.h"
#include "login/LoginState.h"

#include "core/Config.h"
#include "core/HttpRequest.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "login/JsonText.h"
#include "shell/MessageBoxes.h"
#include "win/AppFolder.h"
#include "win/Profile.h"
#include "win/QtString.h"
#include "win/Sync.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QUrl>

#include <json/value.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace {

// An answer larger than this is not a version notice.
constexpr size_t kVersionMaxAnswer = 64 * 1024;
// The 20-bit fields in VersionNumber depend on this bound: a seventh digit would allow 9999999,
// which is past 1048575 and would spill into the next part.
constexpr int kVersionMaxPartDigits = 6;

// Stays: a test's launcher in place of the updater, set and cleared by the test.
UpdaterLauncher g_versionLauncher;
#define g_strServerVersion (LoginState().strServerVersion)

// Digits only, 1 to 6 of them; -1 otherwise.
int64_t VersionPart(const std::u16string& s)
{
    // The length is tested before any digit is read, so v ends at 999999 at the most. An empty
    // part, as in "1..2", is refused instead of counting as 0.
    if (s.empty() || s.size() > static_cast<size_t>(kVersionMaxPartDigits)) return -1;
    int64_t v = 0;
    for (char16_t c : s) {
        // One sign, space or letter refuses the whole part: "12a" gives -1, not 12.
        if (c < u'0' || c > u'9') return -1;
        v = v * 10 + (c - u'0');
    }
    return v;
}

// The relative path is appended as it is, so the folder text has to end with a separator. The
// worker's job and ReadVersionAnswer both take the path from here.
std::string VersionFile() { return GetAppFolderUtf8() + "config/MsgVersion.txt"; }

// Builds a second string in one pass, so the "&" of an inserted entity is not escaped again: "a<b"
// becomes "a&lt;b".
CString VersionHtmlEscape(const CString& text)
{
    std::u16string out;
    const std::u16string in(text.GetString(), static_cast<size_t>(text.GetLength()));
    for (size_t i = 0; i < in.size(); ++i) {
        const char16_t c = in[i];
        switch (c) {
        case u'&': out += u"&amp;"; break;
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'"': out += u"&quot;"; break;
        case u'\r':
            // A line break of the notes starts a new paragraph.
            if (i + 1 < in.size() && in[i + 1] == u'\n') {
                // Steps over the '\n' of the pair, so "a\r\nb" gives a single "<p/>". A lone '\r'
                // or '\n' is copied unchanged.
                ++i;
                out += u"<p/>";
            } else {
                out += c;
            }
            break;
        default: out += c;
        }
    }
    return CString(out);
}

// The host of the configured version service ("NEWS" / "redirect").
QString VersionServiceHost()
{
    CString url, company;
    GetRealNewsRedirectUrl(url, company);
    // Lower case, to be compared with another host. An address without a host gives an empty text,
    // which IsTrustedUpdateUrl refuses.
    return QUrl(ToQString(url)).host().toLower();
}

bool VersionLaunch(const std::string& program, const std::vector<std::string>& args)
{
    if (g_versionLauncher) return g_versionLauncher(program, args);
    QStringList list;
    for (const std::string& a : args) list << QString::fromStdString(a);
    // Each argument is an element of its own, so a space or quote in it does not split it. The
    // start is detached because the updater has to outlive this process, which OnVersionFile ends
    // right afterwards.
    return QProcess::startDetached(QString::fromStdString(program), list, QString());
}

// One query, owned by its worker.
struct tagVersionJob
{
    HWND hNotify = nullptr;
    std::string strUrl;
    std::string strFile;
    std::string strCookies;
};

// Takes over the job that StartVersionQuery allocated and frees it on return. The message is
// posted after a failure too, with wParam 0, and carries the request id that ReadVersionAnswer
// demands.
UINT VersionQueryThread(LPVOID param)
{
    std::unique_ptr<tagVersionJob> job(static_cast<tagVersionJob*>(param));
    tagHttpExchange x;
    x.strUrl = job->strUrl;
    x.bDownload = true;
    x.strCookieFile = job->strCookies;
    x.nMaxAnswer = kVersionMaxAnswer;
    x.strName = "version query";
    std::string body;
    // The pieces are gathered in memory first, so a transfer that breaks off leaves no
    // half-written file. The lambda refers to body, which has to live until the exchange is over.
    x.onData = [&body](const char* data, size_t size) {
        body.append(data, size);
        return true;
    };
    const int rc = HttpExchange(x);
    bool saved = false;
    if (rc == 0 && x.nStatus == 200) {
        // The stream closes at the end of this block, before the message is posted, so the
        // window's thread does not meet a file that is still being written.
        std::ofstream out(job->strFile, std::ios::binary | std::ios::trunc);
        out << body;
        saved = static_cast<bool>(out);
    } else {
        WriteLog(1, u"version query failed (%d, HTTP %d)", rc, static_cast<int>(x.nStatus));
    }
    ::PostMessage(job->hNotify, WM_LOGIN_VERSION_FILE, saved ? 1 : 0, kVersionRequestId);
    return 0;
}

} // namespace

uint64_t VersionNumber(const CString& text)
{
    const std::u16string s(text.GetString(), static_cast<size_t>(text.GetLength()));
    const size_t first = s.find(u'.');
    if (first == std::u16string::npos) return 0;
    const size_t second = s.find(u'.', first + 1);
    const int64_t major = VersionPart(s.substr(0, first));
    const int64_t minor =
        VersionPart(s.substr(first + 1, second == std::u16string::npos ? std::u16string::npos : second - first - 1));
    const int64_t build = second == std::u16string::npos ? 0 : VersionPart(s.substr(second + 1));
    // Has to be tested while the parts are signed: -1 cast to unsigned would set every bit and
    // pass for a very high version.
    if (major < 0 || minor < 0 || build < 0) return 0;
    // 20 bits per part hold every 6-digit number: no overflow, no collision.
    return (static_cast<uint64_t>(major) << 40) | (static_cast<uint64_t>(minor) << 20) | static_cast<uint64_t>(build);
}

tagOwnVersion ReadOwnVersion()
{
    const CString ini = GetAppFolder() + u"config/zqsvr.ini";
    tagOwnVersion v;
    v.major = static_cast<int>(GetPrivateProfileIntW(u"Version", u"Major", 0, ini));
    v.minor = static_cast<int>(GetPrivateProfileIntW(u"Version", u"Minor", 0, ini));
    v.third = static_cast<int>(GetPrivateProfileIntW(u"Version", u"ThirdVer", 0, ini));
    return v;
}

// Goes through the text form so that the own version meets the same rules as the server's. Without
// the ini file the text is "0.0.0" and the number 0, so any usable server version above zero
// counts as newer.
uint64_t GetOwnVersionNumber()
{
    const tagOwnVersion v = ReadOwnVersion();
    CString text;
    text.Format(u"%d.%d.%d", v.major, v.minor, v.third);
    return VersionNumber(text);
}

// Clears nForce first, so a refused answer does not keep an earlier forced mark. The three texts
// are replaced only once the "data" object has been found.
bool ParseVersionAnswer(const std::string& text, tagVersionAnswer& answer)
{
    answer.nForce = 0;
    // The start is compared character by character, before any parsing: a space after the colon or
    // another key in front refuses the answer, even if it is valid JSON.
    if (text.size() > kVersionMaxAnswer || text.rfind(R"({"code":"success")", 0) != 0) return false;
    Json::Value root;
    if (!ParseJsonObject(text, root)) return false;
    const Json::Value& data = root["data"];
    if (!data.isObject()) return false;
    // The type is checked because jsoncpp throws when an array or object is asked for a string. A
    // missing key gives an empty text, and an empty version later becomes number 0.
    auto str = [&data](const char* key) {
        const Json::Value& v = data[key];
        return v.isString() ? CString(v.asString()) : CString();
    };
    answer.strVersion = str("version");
    answer.strComment = str("comment");
    answer.strUrl = str("url");
    const Json::Value& force = data["isForce"];
    // The mark may come as "2" or as 2. A text without leading digits gives 0 through atoi, and a
    // number outside the int range fails isInt and leaves 0.
    if (force.isString())
        answer.nForce = std::atoi(force.asCString());
    else if (force.isInt())
        answer.nForce = force.asInt();
    return true;
}

bool WriteUpdateInfoPage(const CString& path, const CString& version, const CString& comment)
{
    std::ofstream out(path.ToUtf8(), std::ios::binary | std::ios::trunc);
    if (!out) return false;
    // The updater's page in the layout of the release notes it has always
    // shown: the version, a rule of dashes and the notes (as text: the
    // answer's markup is escaped, its line breaks become paragraphs).
    const CString page =
        CString(u"<html xmlns:v=\"urn:schemas-microsoft-com:vml\"\r\n"
                u"xmlns:o=\"urn:schemas-microsoft-com:office:office\"\r\n"
                u"xmlns:w=\"urn:schemas-microsoft-com:office:word\"\r\n"
                u"xmlns=\"http://www.w3.org/TR/REC-html40\">\r\n"
                u"<head>\r\n"
                u"<meta http-equiv=Content-Type content=\"text/html; charset=utf-8\">\r\n"
                u"<meta name=ProgId content=Word.Document>\r\n"
                u"<meta name=Generator content=\"Microsoft Word 11\">\r\n"
                u"<meta name=Originator content=\"Microsoft Word 11\">\r\n"
                u"<link rel=File-List href=\"readme_cn.files/filelist.xml\">\r\n"
                u"<title>无标题文档</title>\r\n"
                u"<style>\r\n"
                u"<!--\r\n"
                u"body { scrollbar-face-color: #cfb35d; scrollbar-highlight-color: #cfb35d; "
                u"scrollbar-shadow-color: #cfb35d; scrollbar-base-color: #cfb35d; "
                u"scrollbar-3dlight-color: #e7cd7c; scrollbar-track-color: #e7cd7c; "
                u"scrollbar-darkshadow-color: #e7cd7c; scrollbar-arrow-color: black; "
                u"-webkit-user-select: none; user-select: none; overflow: auto; }\r\n"
                u"@font-face { font-family: 宋体; panose-1: 2 1 6 0 3 1 1 1 1 1; mso-font-charset: 134; }\r\n"
                u"p.MsoNormal { margin: 0cm; margin-bottom: .0001pt; font-size: 12.0pt; font-family: 宋体; }\r\n"
                u"p { margin: 3.75pt; font-size: 9.0pt; font-family: 宋体; color: #74581C; }\r\n"
                u"@page Section1 { size: 595.3pt 841.10pt; margin: 72.0pt 90.0pt 72.0pt 90.0pt; }\r\n"
                u"div.Section1 { page: Section1; }\r\n"
                u"-->\r\n"
                u"</style>\r\n</head>\r\n"
                u"<body bgcolor=\"#FFF5D9\" lang=ZH-CN style='tab-interval:21.0pt' oncontextmenu=\"return false\">\r\n"
                u"<div class=Section1>\r\n"
                u"<p>版本号：<span lang=EN-US>\r\n") +
        VersionHtmlEscape(version) +
        u"</span></p>\r\n"
        u"<p><span lang=EN-US>-------------------------------------------------<br>\r\n<p>" +
        VersionHtmlEscape(comment) + u"<o:p></o:p></span></p>\r\n</div>\r\n</body>\r\n</html>\r\n";
    // Has to be UTF-8 to match the charset named in the page's meta tag, or the Chinese text would
    // be garbled.
    out << page.ToUtf8();
    return static_cast<bool>(out);
}

// Takes the answer once: the file is deleted before it is parsed, so a refused one is not read
// again. On success strComment holds the page's name instead of the notes, which is what
// BuildUpdaterArguments expects.
bool ReadVersionAnswer(LPARAM request, tagVersionAnswer& answer)
{
    answer.nForce = 0;
    if (request != kVersionRequestId) return false;
    const std::string file = VersionFile();
    std::ifstream in(file, std::ios::binary);
    if (!in) return false;
    // Read up to one byte past the bound, so that a longer file (whoever
    // wrote it) is refused by its size instead of being read whole.
    std::string text(kVersionMaxAnswer + 1, '\0');
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // A short file ends the read early and gcount tells how much came: 300 bytes leave a text of
    // 300. A full buffer of 65537 bytes is over the bound that ParseVersionAnswer checks.
    text.resize(static_cast<size_t>(in.gcount()));
    in.close();
    std::remove(file.c_str());
    if (!ParseVersionAnswer(text, answer)) return false;
    // Has to run before strComment is overwritten, since it writes the notes themselves into the
    // page.
    WriteUpdateInfoPage(GetAppFolder() + u"updateInfo.html", answer.strVersion, answer.strComment);
    answer.strComment = u"updateInfo.html";
    return true;
}

void StartVersionQuery(HWND notify)
{
    CString base, company;
    GetRealNewsRedirectUrl(base, company);
    // The company is percent-encoded so that it stays one parameter value: "A&B" goes out as
    // "A%26B".
    const std::string url = base.ToUtf8() +
        "/queryVersion?plat_type_key=kitu2&company_id=" + QUrl::toPercentEncoding(ToQString(company)).toStdString();
    auto job = std::make_unique<tagVersionJob>();
    job->hNotify = notify;
    job->strUrl = url;
    job->strFile = VersionFile();
    job->strCookies = GetHttpCookieFile();
    // Ownership passes only when the thread has started; otherwise the unique_ptr frees the job
    // and no message follows. The worker may already have deleted the job here, which is harmless
    // because release() does not touch the object.
    if (AfxBeginThread(&VersionQueryThread, job.get())) job.release();
}

bool IsTrustedUpdateUrl(const CString& url)
{
    if (url.GetLength() > 1024) return false;
    // Strict parsing makes a malformed address invalid, where the tolerant mode would try to
    // repair it.
    const QUrl u(ToQString(url), QUrl::StrictMode);
    const QString host = VersionServiceHost();
    // The hosts must be equal, so a subdomain of the service's host is refused. The test for an
    // empty host is needed because two empty hosts would compare equal.
    return u.isValid() && u.scheme() == u"https" && u.userInfo().isEmpty() && !host.isEmpty() &&
        u.host().toLower() == host;
}

// The list is emptied first, so after a refusal the caller holds no arguments of an earlier
// answer.
bool BuildUpdaterArguments(const tagVersionAnswer& answer, int language, std::vector<std::string>& args)
{
    args.clear();
    if (VersionNumber(answer.strVersion) == 0 || !IsTrustedUpdateUrl(answer.strUrl)) return false;
    // The comment is always the page this program wrote.
    if (answer.strComment != u"updateInfo.html") return false;
    QString exe = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    if (exe.isEmpty()) exe = QStringLiteral("RAVN5.exe");
    // Each option and its value form one element. The address goes out fully encoded, so that a
    // space in it becomes "%20".
    args = {"-first",
            "-lang:" + std::to_string(language),
            "-version:" + answer.strVersion.ToUtf8(),
            "-url:" + QUrl(ToQString(answer.strUrl)).toString(QUrl::FullyEncoded).toStdString(),
            "-restart_exe:" + exe.toStdString(),
            "-comment:" + answer.strComment.ToUtf8()};
    return true;
}

LRESULT OnVersionFile(WPARAM, LPARAM lParam)
{
    if (lParam == 0) return 0;
    tagVersionAnswer answer;
    if (!ReadVersionAnswer(lParam, answer)) return 0;
    g_strServerVersion = answer.strVersion;
    // Compared as numbers, not as text: with an own version of 2.5.0, "2.5" is not offered and
    // "2.10" is. An unusable version text is 0 and ends here too.
    if (VersionNumber(answer.strVersion) <= GetOwnVersionNumber()) return 0;
    const bool forced = answer.nForce == 2;
    const int pressed = ShowMessageBox(LoadTextResText(forced ? IDS_VERSION_FORCED : IDS_VERSION_ASK),
                                       LoadTextResText(IDS_VERSION_CAPTION), forced ? MB_OK : MB_OKCANCEL);
    // The forced box has just an OK button, and closing it in another way does not stop the update
    // either.
    if (pressed != IDOK && !forced) return 0;

    std::vector<std::string> args;
    const std::string program = (QCoreApplication::applicationDirPath() + QStringLiteral("/Ostwen.exe")).toStdString();
    const QFileInfo updater(QString::fromStdString(program));
    // canonicalPath resolves links, so an updater that is a link to a file in another folder does
    // not count as installed. A test launcher needs no file at all.
    const bool installed = g_versionLauncher ||
        (updater.isFile() && updater.isExecutable() &&
         updater.canonicalPath() == QDir(QCoreApplication::applicationDirPath()).canonicalPath());
    bool started = false;
    if (installed && BuildUpdaterArguments(answer, GetConfigLanguage(), args)) {
        std::string line;
        for (const std::string& a : args) line += ' ' + a;
        WriteLog(1, u"updater:%s", CString(line));
        started = VersionLaunch(program, args);
    }
    if (!started) {
        WriteLog(1, u"updater not started (%s)", CString(installed ? "refused or failed" : "not installed"));
        ShowMessageBox(LoadLangText(IDS_VERSION_UPDATER_FAILED), LoadTextResText(IDS_VERSION_CAPTION), MB_OK);
        return 0;
    }
    if (g_versionLauncher) return 0;
    // The updater replaces the program's files: this process ends at once.
    std::_Exit(0);
}

CString GetServerVersionText() { return g_strServerVersion; }

// An empty launcher brings back the real start, because VersionLaunch tests the function object
// before it calls it.
void SetUpdaterLauncherForTest(UpdaterLauncher launcher) { g_versionLauncher = std::move(launcher); }
