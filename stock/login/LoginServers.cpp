/*
 * Supplies the login with its trade and quote servers and stores the lists the account centre
 * sends. ParseServerListAnswer turns the XML answer into two lists and, when asked to store,
 * writes them as zqsvr.ini and Morrin.ini in the user's config folder. The GetLogin functions read
 * those files back while m_bUserServerIniReady is set, and fall back to the environment's files
 * when they yield no server. Writer and readers must agree on the section names and on keys
 * numbered from 1. The marks are shared by the whole process and are only read here.
 */
#include "login/LoginServers.h"

#include "core/Config.h"
#include "core/UserName.h"
#include "markup/Markup.h"
#include "win/AppFolder.h"
#include "win/Profile.h"

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <memory>
#include <string>

namespace {

CString LsvUserConfigFolder()
{
    // The login name becomes part of a path, so a name that fails IsSafeUserName gives an empty
    // folder, which callers treat as having no user files.
    const CString name = CConfig::GetInstance()->GetUserName();
    if (!IsSafeUserName(name)) return CString();
    return GetAppFolder() + u"config/" + name + u"/";
}

// Decimal digits only (no sign, no blanks, no locale); 0 otherwise.
int LsvParsePort(const CString& text)
{
    // Five digits at most keep the sum within 99999, so it cannot overflow. "70000" passes this
    // test and is turned into 0 by the range check at the end.
    if (text.IsEmpty() || text.GetLength() > 5) return 0;
    int v = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text.GetAt(i);
        if (c < u'0' || c > u'9') return 0;
        v = v * 10 + (c - u'0');
    }
    return v <= 65535 ? v : 0;
}

void LsvWriteSection(const CString& file, const char16_t* section, const char16_t* hostKey,
                     const std::vector<tagLoginServer>& list)
{
    // The whole section in one write: a write per key loaded, rewrote and
    // synced the file again for every key (two hundred syncs for a hundred
    // servers).
    std::u16string lines;
    // Builds the block that WritePrivateProfileSectionW expects: each "key=value" ends with a
    // null, and the terminator of c_str() supplies the second null that closes the block. One
    // trade server gives count=1, host1 and port1.
    auto add = [&lines](const CString& key, const CString& value) {
        lines += key.GetString();
        lines += u'=';
        lines += value.GetString();
        lines += u'\0';
    };
    CString value;
    value.Format(u"%d", static_cast<int>(list.size()));
    add(u"count", value);
    for (size_t i = 0; i < list.size(); ++i) {
        CString key;
        key.Format(hostKey, static_cast<int>(i + 1));
        add(key, list[i].strHost);
        key.Format(u"port%d", static_cast<int>(i + 1));
        value.Format(u"%d", list[i].nPort);
        add(key, value);
    }
    WritePrivateProfileSectionW(section, lines.c_str(), file);
}

void LsvRecreate(const CString& file)
{
    // The error code overload keeps a failed removal from throwing; a file that does not exist yet
    // is no error. Removing the file also drops sections that the section write would leave in
    // place.
    std::error_code ec;
    std::filesystem::remove(std::filesystem::path(file.ToUtf8()), ec);
}

} // namespace

tagServerListMarks& GetServerListMarks()
{
    static tagServerListMarks marks;
    return marks;
}

CString GetUserServerIniPath()
{
    const CString folder = LsvUserConfigFolder();
    return folder.IsEmpty() ? CString() : folder + u"zqsvr.ini";
}

CString GetUserQuoteIniPath()
{
    const CString folder = LsvUserConfigFolder();
    return folder.IsEmpty() ? CString() : folder + u"Morrin.ini";
}

bool IsValidServerHost(const CString& host)
{
    const int n = host.GetLength();
    if (n < 1 || n > 253) return false;
    if (host.GetAt(0) == u'-' || host.GetAt(0) == u'.') return false;
    for (int i = 0; i < n; ++i) {
        const char16_t c = host.GetAt(i);
        const bool ok = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') ||
            c == u'.' || c == u'-' || c == u':';
        if (!ok) return false;
    }
    return true;
}

std::vector<tagLoginServer> ReadServerSection(const CString& file, const char16_t* section, const char16_t* hostKey,
                                              const char16_t* portKey)
{
    std::vector<tagLoginServer> out;
    // One read of the file for all its keys.
    const std::unique_ptr<CProfileText> ini = CProfileText::OfFile(file);
    const int count = static_cast<int>(ini->GetInt(section, u"count", 0));
    // Reads at most 100 entries, and none for a zero or negative count. The key patterns take the
    // number, so "IP%d" with 3 reads IP3. A skipped entry does not end the loop, so later ones
    // still count.
    for (int i = 1; i <= std::min(count, 100); ++i) {
        CString key;
        key.Format(hostKey, i);
        char16_t host[300] = {};
        ini->GetString(section, key, u"", host, 299);
        key.Format(portKey, i);
        const int port = static_cast<int>(ini->GetInt(section, key, 0));
        if (!IsValidServerHost(CString(host)) || port <= 0 || port > 65535) continue;
        out.push_back({CString(host), port});
    }
    return out;
}

std::vector<tagLoginServer> ReadQuoteServerFile(const CString& file)
{
    return ReadServerSection(file, u"stocksvr", u"IP%d", u"port%d");
}

std::vector<tagLoginServer> ReadTradeServerFile(const CString& file)
{
    return ReadServerSection(file, u"ZQGAMESVR", u"host%d", u"port%d");
}

std::vector<tagLoginServer> GetEnvQuoteServers()
{
    return ReadQuoteServerFile(CConfig::GetInstance()->GetEnvConfigFolder() + u"/Morrin.ini");
}

std::vector<tagLoginServer> GetEnvTradeServers()
{
    return ReadTradeServerFile(CConfig::GetInstance()->GetEnvServerIniPath());
}

std::vector<tagLoginServer> GetLoginTradeServers()
{
    const CString user = GetUserServerIniPath();
    if (GetServerListMarks().m_bUserServerIniReady && !user.IsEmpty()) {
        auto list = ReadTradeServerFile(user);
        // A user file that is missing or holds no valid entry gives an empty list, and the
        // environment's servers are used instead of none.
        if (!list.empty()) return list;
    }
    return GetEnvTradeServers();
}

std::vector<tagLoginServer> GetLoginQuoteServers()
{
    const CString user = GetUserQuoteIniPath();
    if (GetServerListMarks().m_bUserServerIniReady && !user.IsEmpty()) {
        auto list = ReadQuoteServerFile(user);
        if (!list.empty()) return list;
    }
    return GetEnvQuoteServers();
}

int ParseServerListAnswer(const char* text, size_t length, bool store)
{
    // Rejects a null, empty or over 1 MiB answer before it is copied and parsed.
    if (!text || length == 0 || length > 1024 * 1024) return SERVER_LIST_NO_TRADE;
    const CString doc(std::string(text, length));
    CMarkup xml;
    // The parse does not depend on the user's locale: ports are read digit by
    // digit and the process locale is never changed.
    if (!xml.SetDoc(doc) || !xml.FindElem(u"Result")) return SERVER_LIST_NO_TRADE;
    const CString code = xml.GetAttrib(u"Code");
    if (code == u"AMS_NOT_FOUND_USER") return SERVER_LIST_UNKNOWN_USER;
    if (code != u"AMS_OK") return SERVER_LIST_REFUSED;
    std::vector<tagLoginServer> trade, quote;
    bool allValid = true;
    // All servers are collected before anything is judged, so a missing trade or quote list is
    // reported ahead of an invalid host, and no file has been touched by then.
    while (xml.FindChildElem(u"Server")) {
        // LsvParsePort gives 0 for text that is not a port. Any Type other than ZQGAMESVR puts the
        // server in the quote list.
        tagLoginServer s{xml.GetChildAttrib(u"Ip"), LsvParsePort(xml.GetChildAttrib(u"Port"))};
        if (!IsValidServerHost(s.strHost)) allValid = false;
        (xml.GetChildAttrib(u"Type") == u"ZQGAMESVR" ? trade : quote).push_back(s);
    }
    if (trade.empty()) return SERVER_LIST_NO_TRADE;
    if (quote.empty()) return SERVER_LIST_NO_QUOTE;
    if (!allValid) return SERVER_LIST_BAD_SERVER;
    // Without store the call only checks the answer and leaves the disk alone.
    if (!store) return SERVER_LIST_OK;

    const CString folder = LsvUserConfigFolder();
    // With no safe login name there is nowhere to store the lists, which is reported with the same
    // code as an invalid host.
    if (folder.IsEmpty()) return SERVER_LIST_BAD_SERVER;
    std::error_code ec;
    const std::filesystem::path base(folder.ToUtf8());
    // Creating the two subfolders also creates the user's folder itself, which both ini files
    // need.
    std::filesystem::create_directories(base / "real", ec);
    std::filesystem::create_directories(base / "demo", ec);
    const CString serverIni = folder + u"zqsvr.ini";
    const CString quoteIni = folder + u"Morrin.ini";
    LsvRecreate(serverIni);
    LsvWriteSection(serverIni, u"ZQGAMESVR", u"host%d", trade);
    LsvRecreate(quoteIni);
    LsvWriteSection(quoteIni, u"stocksvr", u"IP%d", quote);
    CString now;
    now.Format(u"%llu", static_cast<unsigned long long>(std::time(nullptr)));
    // Must come after zqsvr.ini has been recreated, since the removal would take this section with
    // it.
    WritePrivateProfileStringW(u"LastDownTime", u"Time", now, serverIni);
    return SERVER_LIST_OK;
}
