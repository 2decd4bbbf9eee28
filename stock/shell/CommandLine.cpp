/*
 * Takes login values from a link given as a program argument and registers the program as the
 * desktop's handler for such links. ParseCommandLine passes each argument to ParseParam; the web
 * version checks the prefix, deciphers a payload that has no '&' and lets ReadItems fill the
 * members. Argument text passes through MaskLoginSecrets before it is logged. Registration writes
 * a desktop entry and then, if none is set, the association.
 */
#include "shell/CommandLine.h"

#include "core/Aes.h"
#include "core/Log.h"
#include "core/StringConv.h"
#include "shell/AutoRun.h"
#include "win/Files.h"
#include "win/Profile.h"

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <string>
#include <string_view>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr const char16_t* kPrefix = u"zivadi5://rgs";
// The order must match the members array in ReadItems, which is indexed by the same k.
constexpr const char16_t* kKeys[] = {u"login_name=", u"lang=", u"account_type=", u"token=", u"pwd="};

void DebugText(const char16_t* text) { WriteLog(3, u"%s", text); }

bool HasPrefix(std::u16string_view s, std::u16string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

bool StartsWith(const CString& s, const char16_t* prefix) { return HasPrefix(s.view(), prefix); }

// Writes the whole text to a new file (mode 0644); false on any failure.
bool WriteNewFile(const std::string& path, const std::string& text)
{
    // O_EXCL makes the call fail if the file exists, so nothing is ever overwritten.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A partial file is removed, because RegisterUrlProtocol would later take it for a
        // finished entry. The loop itself is needed since write may accept only part of the text.
        if (n <= 0) {
            ::close(fd);
            ::unlink(path.c_str());
            return false;
        }
        done += static_cast<size_t>(n);
    }
    return ::close(fd) == 0;
}

bool MakeDirs(const std::string& dir)
{
    std::string cur;
    for (size_t i = 0; i <= dir.size(); ++i) {
        // Creates each prefix in turn: "/a/b" makes "/a", then "/a/b". The empty text before a
        // leading slash is skipped, and a folder that already exists is no failure.
        if (i == dir.size() || dir[i] == '/') {
            if (!cur.empty() && ::mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
        if (i < dir.size()) cur += dir[i];
    }
    return true;
}

} // namespace

void CCommandLineInfo::ParseParam(const char16_t* param, BOOL bFlag, BOOL)
{
    // Only the first argument that is not a switch is kept.
    if (!bFlag && param && *param && m_strFileName.IsEmpty()) m_strFileName = param;
}

CString MaskLoginSecrets(const CString& text)
{
    if (StartsWith(text, kPrefix)) {
        CString payload = text.Mid(CString(kPrefix).GetLength());
        payload.TrimLeft(u'/');
        payload.TrimLeft(u'?');
        // Without an '&' the payload counts as enciphered, the same test as in ParseParam, and
        // only its length is shown.
        if (payload.Find(u'&') < 0 && !payload.IsEmpty()) {
            CString masked;
            masked.Format(u"%s<enciphered, %d characters>", kPrefix, payload.GetLength());
            return masked;
        }
    }
    // One pass per key, copying each part once: an argument of many keys
    // costs its length, not its length times the keys.
    std::u16string out(text.GetString(), static_cast<size_t>(text.GetLength()));
    for (const std::u16string_view key : {std::u16string_view(u"pwd="), std::u16string_view(u"token=")}) {
        const std::u16string in = std::move(out);
        out.clear();
        size_t pos = 0, start;
        while ((start = in.find(key, pos)) != std::u16string::npos) {
            const size_t value = start + key.size();
            // The value ends at the next '&' or at the end of the text: "pwd=ab&lang=1" becomes
            // "pwd=***&lang=1". An empty value gets no stars, so the log still shows that it was
            // missing.
            const size_t end = std::min(in.find(u'&', value), in.size());
            out.append(in, pos, value - pos);
            if (end > value) out += u"***";
            pos = end;
        }
        out.append(in, pos, std::u16string::npos);
    }
    return CString(std::move(out));
}

void CWebProtocolCommandLineInfo::ParseParam(const char16_t* param, BOOL bFlag, BOOL bLast)
{
    const CString arg = param ? CString(param) : CString();
    // The password and token never reach the log, raw or decrypted.
    WriteLog(1, u"ParseParam...param=%s,flag=%d,last=%d", MaskLoginSecrets(arg), bFlag ? 1 : 0, bLast ? 1 : 0);
    if (arg.IsEmpty()) return;
    if (!StartsWith(arg, kPrefix)) {
        DebugText(u"**** Command Line Param ERROR.\r\n");
        return;
    }
    WriteLog(1, u"ParseParam... bRgsLogin");
    m_bRgsLogin = 1;
    CString payload = arg.Mid(CString(kPrefix).GetLength());
    payload.TrimLeft(u'/');
    payload.TrimLeft(u'?');
    if (payload.Find(u'&') < 0) {
        WriteLog(1, u"ParseParam... before decrypt src=<%d characters>", payload.GetLength());
        const std::string hex = CStringToAnsi(payload);
        const std::unique_ptr<tagAesDecryptor> decryptor = CreateCommandLineDecryptor();
        std::string plain = DecryptCommandLineParam(decryptor.get(), hex.c_str());
        // Keeps the text before the first zero byte; with none, find gives npos and everything
        // stays.
        plain = plain.substr(0, plain.find('\0'));
        payload = AnsiToCString(plain);
        WriteLog(1, u"ParseParam... after decrypt dst=%s", MaskLoginSecrets(payload));
        payload.Replace(u"&amp;", u"&");
    }
    ReadItems(payload);
    // Both name and password are required; a token alone does not make a login.
    m_bRgsLogin = (!m_strLoginName.IsEmpty() && !m_strPwd.IsEmpty()) ? 1 : 0;
    m_bLinkUnreadable = m_bRgsLogin == 0;
    if (m_bLinkUnreadable) WriteLog(1, u"ParseParam... the login link gave no login values");
}

// The items "key=value" before each '&' (and the last one after it): a text
// without any '&' gives none, and an empty item ends the list. Read in one
// pass over the text, so that a long argument costs its length, not its
// length times its items.
void CWebProtocolCommandLineInfo::ReadItems(CString text)
{
    CString* members[] = {&m_strLoginName, &m_strLang, &m_strAccountType, &m_strToken, &m_strPwd};
    const std::u16string_view all = text.view();
    size_t start = 0, end = all.find(u'&');
    // For "login_name=a&pwd=b" the first item ends at 12; the second starts at 13 and, with no
    // further '&', ends at the size, 18. A leading or doubled '&' gives end equal to start and
    // stops the loop. A repeated key keeps its last value.
    while (end != std::u16string_view::npos && end > start) {
        const std::u16string_view item = all.substr(start, end - start);
        for (size_t k = 0; k < std::size(kKeys); ++k) {
            const std::u16string_view key = kKeys[k];
            if (HasPrefix(item, key)) {
                *members[k] = CString(item.substr(key.size()));
                break;
            }
        }
        if (end + 1 >= all.size()) break; // nothing after this item
        start = end + 1;
        end = std::min(all.find(u'&', start), all.size());
    }
}

void ParseCommandLine(CCommandLineInfo& info, const std::vector<std::string>& args)
{
    for (size_t i = 0; i < args.size(); ++i) {
        CString a = AnsiToCString(args[i]);
        BOOL flag = FALSE;
        // One mark is removed, so "--x" arrives as "-x" with the flag set, and a lone "-" stays an
        // ordinary argument.
        if (a.GetLength() > 1 && (a[0] == u'-' || a[0] == u'/') && !StartsWith(a, kPrefix)) {
            flag = TRUE;
            a = a.Mid(1);
        }
        info.ParseParam(a.GetString(), flag, i + 1 == args.size() ? TRUE : FALSE);
    }
}

std::string UrlProtocolEntryPath()
{
    const std::string dir = XdgUserFolder("XDG_DATA_HOME", ".local/share", "applications");
    return dir.empty() ? std::string() : dir + "/ravn5-zivadi5.desktop";
}

// Returns 0 when no entry could be made, 1 when one was written and 2 when one already existed,
// which is left as it is.
int RegisterUrlProtocol(const CString& programPath)
{
    if (CString(kUrlScheme).IsEmpty() || programPath.IsEmpty()) return 0;
    const std::string path = programPath.ToUtf8();
    // Checked before anything is written, since the path goes into both the Exec and the Icon
    // line.
    if (!DesktopEntryValueSafe(path)) return 0;
    const std::string entry = UrlProtocolEntryPath();
    if (entry.empty()) return 0;
    if (FileExists(entry)) return 2;
    const std::string dir = entry.substr(0, entry.rfind('/'));
    if (!MakeDirs(dir)) return 0;
    // The desktop replaces %u with the link. The icon is looked for beside the program:
    // "/opt/r/app" gives "/opt/r/img/main.ico".
    const std::string text = "[Desktop Entry]\n"
                             "Type=Application\n"
                             "Name=RAVN5\n"
                             "Exec=" +
        DesktopExecQuoted(path) +
        " %u\n"
        "Icon=" +
        path.substr(0, path.rfind('/') + 1) +
        "img/main.ico\n"
        "NoDisplay=true\n"
        "Terminal=false\n"
        "MimeType=x-scheme-handler/zivadi5;\n";
    if (!WriteNewFile(entry, text)) return 0;
    // The association, unless the user has one for the scheme already.
    const CString mimeapps(dir + "/mimeapps.list");
    char16_t current[260] = {};
    GetPrivateProfileStringW(u"Default Applications", u"x-scheme-handler/zivadi5", u"", current, 260,
                             mimeapps.GetString());
    if (current[0] == 0)
        WritePrivateProfileStringW(u"Default Applications", u"x-scheme-handler/zivadi5", u"ravn5-zivadi5.desktop",
                                   mimeapps.GetString());
    // Reports the new entry; the outcome of writing the association does not change it.
    return 1;
}
