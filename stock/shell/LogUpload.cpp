/*
 * Gathers recent daily logs, blanks secrets in them, zips them and posts the zip. StartLogUpload
 * claims a process-wide flag, takes phone number, token and address on the calling thread and
 * hands them to a worker as a job. There RunLogUpload goes from collecting through redaction and
 * packing to the transfer, and stops before the transfer if there is no archive. The archive path
 * is fixed, so two runs must not overlap; the flag covers only uploads begun through
 * StartLogUpload, and direct callers of RunLogUpload have to see to it themselves.
 */
#include "shell/LogUpload.h"

#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/HttpRequest.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/StringConv.h"
#include "shell/SorvandApp.h"
#include "win/AppFolder.h"
#include "win/Sync.h"
#include "win/Window.h"
#include "zip/ZipArchive.h"

#include <curl/curl.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace {

// Stays: a test's runner in place of the modal dialog, set and cleared by the test.
LogUploadPhoneFn g_logUploadPhone = nullptr;

// Keys whose values are secrets wherever a log line shows them.
constexpr const char* kSecretKeys[] = {"password", "passwd", "pwd", "token", "phone", "mobile", "customerno"};
// A log file is read up to this size; the rest of a bigger one is left out.
constexpr size_t kMaxLogBytes = 32u << 20;

bool LogUploadFileExists(const std::string& rel)
{
    // With an error code passed in, a missing path gives a plain false instead of an exception.
    std::error_code ec;
    return std::filesystem::is_regular_file(GetAppFolderUtf8() + rel, ec);
}

bool LogUploadValueEnd(char c)
{
    return c == '&' || c == ',' || c == ';' || c == '"' || c == '\'' || c == ' ' || c == '\r' || c == '\n' ||
        c == '\t' || c == '}' || c == ')';
}

// Blanks the value after every "key=", "key:" or "key": of the secret keys.
void RedactKeyedValues(std::string& s)
{
    // Keys are matched in a lower-cased copy of the same length, so an index found there is valid
    // in s, whose own spelling goes to the output.
    std::string lower(s.size(), '\0');
    std::transform(s.begin(), s.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    std::string out;
    out.reserve(s.size());
    size_t i = 0;
    while (i < s.size()) {
        size_t keyEnd = 0;
        for (const char* key : kSecretKeys) {
            const size_t n = std::char_traits<char>::length(key);
            // The key starts a word.
            if (lower.compare(i, n, key) == 0 && (i == 0 || !std::isalnum(static_cast<unsigned char>(lower[i - 1])))) {
                keyEnd = i + n;
                break;
            }
        }
        if (!keyEnd) {
            out += s[i++];
            continue;
        }
        size_t j = keyEnd;
        while (j < s.size() && std::isalnum(static_cast<unsigned char>(s[j]))) ++j; // "phoneNumber", "tokenId"
        size_t k = j;
        // Steps over the closing quote of a JSON key, so the quoted and the bare spelling reach
        // the same separator test.
        if (k < s.size() && (s[k] == '"' || s[k] == '\'')) ++k;
        while (k < s.size() && s[k] == ' ') ++k;
        // A key word with no = or : behind it is ordinary text: "token expired" keeps its wording,
        // and the scan goes on right after "token".
        if (k >= s.size() || (s[k] != '=' && s[k] != ':')) {
            out.append(s, i, j - i);
            i = j;
            continue;
        }
        ++k;
        while (k < s.size() && s[k] == ' ') ++k;
        if (k < s.size() && (s[k] == '"' || s[k] == '\'')) ++k;
        size_t v = k;
        while (v < s.size() && !LogUploadValueEnd(s[v])) ++v;
        // For token=abc&x=1, k is 6 and v is 9: "token=" is copied, the stars stand in for abc,
        // and the scan resumes at the &. An empty value gets no stars.
        out.append(s, i, k - i);
        if (v > k) out += "***";
        i = v;
    }
    s.swap(out);
}

// Mainland mobile numbers standing alone: eleven digits starting with 1.
void RedactMobileNumbers(std::string& s)
{
    for (size_t i = 0; i + 11 <= s.size(); ++i) {
        if (s[i] != '1' || (i > 0 && std::isdigit(static_cast<unsigned char>(s[i - 1])))) continue;
        // The whole run of digits is measured first, so that only a run of exactly eleven is
        // replaced; a 13-digit number starting with 1 stays as it is.
        size_t n = 0;
        while (i + n < s.size() && std::isdigit(static_cast<unsigned char>(s[i + n]))) ++n;
        if (n == 11) s.replace(i, 11, "***");
        i += n ? n - 1 : 0;
    }
}

std::string LogUploadReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::string data(kMaxLogBytes, '\0');
    in.read(data.data(), static_cast<std::streamsize>(data.size()));
    // Cuts the buffer to what was really read. A file that can't be opened gives a count of 0 and
    // so an empty text.
    data.resize(static_cast<size_t>(in.gcount()));
    return data;
}

// The service's answer as it arrives: a short JSON text.
struct tagUploadAnswer
{
    std::string* pText = nullptr;
    bool bTooLarge = false;
};

size_t LogUploadWrite(char* data, size_t size, size_t count, void* user)
{
    auto* answer = static_cast<tagUploadAnswer*>(user);
    const size_t n = size * count;
    // Given a response that starts within the limit, the text grows only while it fits, so the
    // subtraction can't wrap. The flag is needed because libcurl itself reports the refusal merely
    // as a write error.
    if (n > kHttpJsonAnswerMax - answer->pText->size()) {
        answer->bTooLarge = true;
        return CURL_WRITEFUNC_ERROR;
    }
    answer->pText->append(data, n);
    return n;
}

} // namespace

void SetLogUploadPhoneSource(LogUploadPhoneFn fn) { g_logUploadPhone = fn; }

std::vector<std::string> CollectLogFiles(std::time_t now)
{
    std::vector<std::string> names;
    for (int day = 0; day < 10; ++day) {
        const std::time_t t = now - static_cast<std::time_t>(day) * 86400;
        std::tm lt{};
        localtime_r(&t, &lt);
        char base[64];
        // Month and day go in unpadded: March 5 is looked up as -3-5, not -03-05, and a file is
        // found only under that form.
        std::snprintf(base, sizeof base, "log/%d-%d-%d", lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday);
        for (const char* suffix : {".txt", "_con.txt"}) {
            const std::string rel = std::string(base) + suffix;
            if (LogUploadFileExists(rel)) names.push_back(rel);
        }
        // With both files present for each day, the list has 2 names after today and 4 after
        // yesterday, where it stops. Testing after the inner loop keeps a day's pair together.
        if (names.size() > 3) break;
    }
    return names;
}

std::string RedactLogSecrets(const std::string& text, const std::vector<std::string>& knownSecrets)
{
    std::string s = text;
    for (const std::string& secret : knownSecrets) {
        // Very short values would blank ordinary text.
        if (secret.size() < 4) continue;
        // The search resumes behind the three stars just written, so a replacement isn't searched
        // again.
        for (size_t at = s.find(secret); at != std::string::npos; at = s.find(secret, at + 3))
            s.replace(at, secret.size(), "***");
    }
    // Known values were blanked first, wherever they stand; a token=*** left by that comes out of
    // the keyed pass unchanged.
    RedactKeyedValues(s);
    RedactMobileNumbers(s);
    return s;
}

bool BuildLogArchive(const std::string& archivePath, const std::vector<std::string>& relativeNames,
                     const std::vector<std::string>& knownSecrets)
{
    if (relativeNames.empty()) return false;
    std::vector<tagZipEntry> entries;
    for (const std::string& rel : relativeNames)
        entries.push_back({rel, RedactLogSecrets(LogUploadReadFile(GetAppFolderUtf8() + rel), knownSecrets)});
    std::string error;
    if (!WriteZipArchive(archivePath, entries, &error)) {
        WriteLog(2, u"log archive failed: %s", CString(error));
        return false;
    }
    return true;
}

int UploadLogArchive(const std::string& url, const std::string& archivePath, const std::string& customerNo,
                     std::string& response)
{
    CURL* curl = curl_easy_init();
    if (!curl) return -1;
    curl_mime* form = curl_mime_init(curl);
    auto addText = [form](const char* name, const std::string& value) {
        curl_mimepart* part = curl_mime_addpart(form);
        curl_mime_name(part, name);
        // libcurl copies the value, so the string may go away after the call.
        curl_mime_data(part, value.c_str(), CURL_ZERO_TERMINATED);
    };
    addText("companyId", "1");
    addText("customerNo", customerNo);
    addText("deviceType", "rizararizo");
    addText("platform", "1");
    // Our own version, not a text another party set.
    addText("appVerCode", GetProgramVersion());
    curl_mimepart* file = curl_mime_addpart(form);
    curl_mime_name(file, "file");
    // The file's content is read during the transfer, so it must stay in place until
    // curl_easy_perform returns. If it can't be read here, rc skips the transfer and becomes the
    // result.
    CURLcode rc = curl_mime_filedata(file, archivePath.c_str());
    // Replaces the local file name that curl_mime_filedata gave the part.
    curl_mime_filename(file, "log.zip");
    curl_slist* headers = curl_slist_append(nullptr, "Connection: keep-alive");
    tagUploadAnswer answer;
    answer.pText = &response;
    if (rc == CURLE_OK) {
        curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
        curl_easy_setopt(curl, CURLOPT_MIMEPOST, form);
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &LogUploadWrite);
        curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
        // The certificate and host name are checked; the request is bounded
        // like every other of the client's (a file upload: the long limit).
        ApplyHttpSafetyOptions(curl, true, kHttpJsonAnswerMax);
        rc = curl_easy_perform(curl);
        // Turns the write error into the size error, so both ways of hitting the limit take the
        // branch below and leave an empty response.
        if (answer.bTooLarge) rc = CURLE_FILESIZE_EXCEEDED;
        if (rc == CURLE_FILESIZE_EXCEEDED) {
            LogHttpAnswerRefused("log upload", kHttpJsonAnswerMax, url);
            response.clear();
        }
    }
    // The handle only refers to the header list and the form, so both have to outlive the
    // transfer.
    curl_slist_free_all(headers);
    curl_mime_free(form);
    curl_easy_cleanup(curl);
    return static_cast<int>(rc);
}

tagLogUploadJob PrepareLogUpload()
{
    tagLogUploadJob job;
    const CString phone = g_logUploadPhone ? g_logUploadPhone() : CString();
    job.strPhone = phone.ToUtf8();
    // An empty phone number or token gets into this list too; RedactLogSecrets passes over it
    // because of its length.
    job.secrets = {job.strPhone, CConfig::GetInstance()->m_strWebToken.ToUtf8()};
    const CString base = GetClientIniString(u"log", u"Url", u"");
    job.strUrl = base.Left(260).ToUtf8() + "/public/app/uploadLog";
    return job;
}

int RunLogUpload(const tagLogUploadJob& job, bool* accepted)
{
    if (accepted) *accepted = false;
    const std::string folder = GetAppFolderUtf8();
    const std::string archive = folder + "log/log.zip";
    std::error_code ec;
    // Clears away an archive kept from an earlier run that wasn't accepted; when there is none,
    // this does nothing.
    std::filesystem::remove(archive, ec);
    const std::vector<std::string> names = CollectLogFiles(std::time(nullptr));
    if (!BuildLogArchive(archive, names, job.secrets)) {
        WriteLog(2, u"******************************  no log archive (%d files), nothing uploaded",
                 static_cast<int>(names.size()));
        return -2;
    }
    const std::string& url = job.strUrl;
    std::string response;
    const int ret = UploadLogArchive(url, archive, job.strPhone, response);
    // The phone number and the answer's details stay out of the log.
    WriteLog(2, u"******************************  ret = %d, url = %s, des = %s", ret, CString(HttpUrlForLog(url)),
             CString(archive));
    // A completed transfer isn't enough: the answer must hold this exact text. Otherwise ret can
    // be 0 with accepted still false, and the archive stays.
    if (ret == 0 && response.find("\"code\":\"0\"") != std::string::npos) {
        std::filesystem::remove(archive, ec);
        if (accepted) *accepted = true;
    }
    WriteLog(2, u"******************************  strRet = %s", CString(response.substr(0, 200)));
    return ret;
}

namespace {

// Stays: whether an upload of the process is running (they share "log/log.zip").
std::atomic<bool> g_bUploading{false};

struct tagLogUploadWork
{
    tagLogUploadJob job;
    HWND hReport = nullptr;
};

UINT LogUploadThread(LPVOID param)
{
    // Takes the work over from StartLogUpload and frees it when the thread function returns.
    std::unique_ptr<tagLogUploadWork> work(static_cast<tagLogUploadWork*>(param));
    bool accepted = false;
    const int result = RunLogUpload(work->job, &accepted);
    // Cleared before the message goes out, so the window can start another upload from its
    // handler.
    g_bUploading = false;
    // A window that has gone meanwhile drops it.
    ::PostMessage(work->hReport, WM_LOG_UPLOAD_DONE, static_cast<WPARAM>(static_cast<UINT>(result)), accepted ? 1 : 0);
    return 0;
}

} // namespace

bool StartLogUpload(HWND reportWnd)
{
    // exchange tests and sets in one step, so of two concurrent calls just one goes on. A later
    // failure return has to clear the flag again.
    if (g_bUploading.exchange(true)) {
        WriteLog(2, u"******************************  an upload is still running");
        return false;
    }
    auto work = std::make_unique<tagLogUploadWork>();
    work->job = PrepareLogUpload();
    work->hReport = reportWnd;
    // If no thread starts, the unique_ptr still owns the work and frees it on return.
    if (!AfxBeginThread(&LogUploadThread, work.get())) {
        g_bUploading = false;
        return false;
    }
    work.release(); // the worker owns it now
    return true;
}

CString LogUploadOutcomeText(int result, bool accepted)
{
    constexpr UINT kTextNothing = 79606, kTextSent = 79607, kTextNotSent = 79608;
    // -2 means nothing was sent. An upload that was transferred but not accepted falls through to
    // the last text, with code 0.
    if (result == -2) return LoadLangText(kTextNothing);
    if (accepted) return LoadLangText(kTextSent);
    CString text;
    // The language text must take the int first and the path second.
    text.Format(LoadLangText(kTextNotSent).GetString(), result, (GetAppFolder() + u"log/log.zip").GetString());
    return text;
}
