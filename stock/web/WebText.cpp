/*
 * Turns texts into web addresses, starts the requests for them and picks values out of the answers
 * left on disk. An address built here goes with an answer file's path to StartWebDownload; once
 * the answer has arrived, ReadAnswerFile loads it and the Find functions search it. They match
 * plain text rather than parse JSON, so the spelling around a key matters.
 */
#include "web/WebText.h"

#include "core/HttpFileDownload.h"
#include "win/AppFolder.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cstring>
#include <fstream>

std::string UrlEncodeUtf8(const CString& text)
{
    static const char kHex[] = "0123456789ABCDEF";
    const std::string utf8 = text.ToUtf8();
    std::string out;
    out.reserve(utf8.size() * 3);
    // The bytes are taken unsigned because kHex is indexed with c >> 4, which would be negative
    // for a signed byte above 127. The letter é is C3 A9 in UTF-8 and becomes "%C3%A9".
    for (unsigned char c : utf8) {
        if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
            out += static_cast<char>(c);
        } else if (c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r') {
            out += '+';
        } else {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

CString ConvertUtf8ToCString(const char* utf8) { return utf8 ? CString(utf8) : CString(); }

std::string ConvertCStringToUtf8(const CString& text) { return text.ToUtf8(); }

CString UrlEncodeToCString(const CString& text) { return ConvertUtf8ToCString(UrlEncodeUtf8(text).c_str()); }

// Searching backwards from position 0 can match only at the start, so the rest of a long answer is
// not scanned.
bool IsSuccessAnswer(const std::string& text) { return text.rfind(kWebAnswerSuccess, 0) == 0; }

CString BuildMessageQueryUrl(const CString& base, const CString& sid, int limit, int skip, const CString& doc,
                             const CString& sort)
{
    CString url = base + u"/queryMsg/query?";
    if (!sid.IsEmpty()) url += u"_sid=" + UrlEncodeToCString(sid) + u"&";
    CString numbers;
    numbers.Format(u"_limit=%d&_skip=%d", limit, skip);
    return url + numbers + u"&_doc=" + UrlEncodeToCString(doc) + u"&_sort=" + UrlEncodeToCString(sort);
}

CString AnswerFilePath(const CString& name) { return GetAppFolder() + u"config/" + name; }

bool ReadAnswerFile(const CString& path, size_t maxBytes, std::string& out)
{
    out.clear();
    std::ifstream in(path.ToUtf8(), std::ios::binary);
    if (!in) return false;
    out.resize(maxBytes);
    in.read(out.data(), static_cast<std::streamsize>(maxBytes));
    // Cuts the buffer to what was read: a 10-byte file with a bound of 4096 gives 10 bytes, and an
    // empty file gives an empty text and still true.
    out.resize(static_cast<size_t>(in.gcount()));
    return true;
}

void EmptyAnswerFile(const CString& path)
{
    // Without O_CREAT a missing file stays missing, and O_NOFOLLOW keeps a symbolic link in its
    // place from having its target emptied.
    const int fd = ::open(path.ToUtf8().c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) return;
    ::fchmod(fd, S_IRUSR | S_IWUSR);
    ::close(fd);
}

std::string FirstLine(const std::string& text)
{
    const size_t end = text.find_first_of("\r\n");
    return end == std::string::npos ? text : text.substr(0, end);
}

std::string FindJsonTextValue(const std::string& text, const char* key)
{
    // The quotation marks and colon must follow each other without blanks; the first match wins,
    // at whatever depth it stands.
    const std::string fragment = std::string("\"") + key + "\":\"";
    const size_t pos = text.find(fragment);
    if (pos == std::string::npos) return {};
    const size_t begin = pos + fragment.size();
    const size_t end = text.find('"', begin);
    if (end == std::string::npos) return {};
    return text.substr(begin, end - begin);
}

bool FindJsonNumberValue(const std::string& text, const char* key, long long& value)
{
    const std::string fragment = std::string("\"") + key + "\":";
    const size_t pos = text.find(fragment);
    if (pos == std::string::npos) return false;
    size_t i = pos + fragment.size();
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    long long v = 0;
    size_t digits = 0;
    // Eighteen digits always fit; a longer number is not a customer id.
    while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && digits < 18) {
        v = v * 10 + (text[i] - '0');
        ++i;
        ++digits;
    }
    // No digit, as with a quoted or negative number, leaves the caller's value untouched.
    if (digits == 0) return false;
    value = v;
    return true;
}

bool StartWebDownload(CHttpFileDownload& downloader, const CString& url, const CString& file, int requestNo,
                      HWND reportWnd)
{
    if (url.Find(u"http://") == 0) return downloader.StartGet(url, file, requestNo, reportWnd);
    return downloader.StartPost(url, file, requestNo, 0, reportWnd);
}

CString AddressForLog(const CString& url)
{
    int end = url.GetLength();
    const int q = url.Find(u'?');
    const int h = url.Find(u'#');
    if (q >= 0) end = q;
    // The earlier mark wins: "/p#a?b" is cut at "#", "/p?a#b" at "?".
    if (h >= 0 && h < end) end = h;
    return url.Left(end);
}

bool IsWebLink(const CString& url)
{
    CString lower = url;
    lower.MakeLower();
    return lower.Find(u"http://") == 0 || lower.Find(u"https://") == 0;
}
