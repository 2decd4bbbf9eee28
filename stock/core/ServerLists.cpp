/*
 * Reads and writes the plain-text ini settings: the trade servers, the version number, the log
 * level, the user's default servers and the program's switches. The server list comes from the
 * environment's config folder, while the version and the switches come from the file ZqsvrIni
 * names under the program folder. LoadTradeServers fills the host list that ChooseTradeServer
 * picks from, so it has to run first.
 */
#include "core/ServerLists.h"

#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/ConfigInternal.h"
#include "win/Profile.h"

#include <QFile>

#include <algorithm>

using namespace configdetail;

namespace {
// More hosts than this in a server ini are taken as a damaged count.
constexpr int kMaxTradeServers = 256;

CString ZqsvrIni() { return AppPath(u"config/zqsvr.ini"); }
} // namespace

// For 2, 5, 3 the result is (2 * 65536 + 5) * 100 + 3 = 13107703. Numbers compare in version order
// while the third part stays below 100 and the major below 656, where 32 bits overflow.
uint32_t MakeVersionNumber(uint32_t major, uint32_t minor, uint32_t third)
{
    return ((static_cast<uint32_t>(static_cast<uint16_t>(major)) * 65536u) + static_cast<uint16_t>(minor)) * 100u +
        third;
}

// Parts the text does not have stay 0, so "7.1" gives (7 * 65536 + 1) * 100 = 45875300. Unlike in
// MakeVersionNumber, the first two parts are not cut to 16 bits.
uint32_t VersionTextToNumber(const CString& text)
{
    if (text.Find(u'.') < 0) return 0;
    uint32_t parts[3] = {0, 0, 0};
    int pos = 0;
    for (int i = 0; i < 3; ++i) {
        CString token = text.Tokenize(u".", pos);
        if (pos < 0) break;
        parts[i] = static_cast<uint32_t>(std::strtoul(token.ToUtf8().c_str(), nullptr, 10));
    }
    return (parts[0] * 65536u + parts[1]) * 100u + parts[2];
}

bool IsPlaceholderHost(const CString& host)
{
    CString h(host);
    h.Trim();
    return h.IsEmpty() || h == u"0.0.0.0";
}

int ChooseTradeServerIndex(const std::vector<CString>& hosts, unsigned randomValue)
{
    std::vector<int> usable;
    for (size_t i = 0; i < hosts.size(); ++i)
        if (!IsPlaceholderHost(hosts[i])) usable.push_back(static_cast<int>(i));
    if (usable.empty()) return -1;
    return usable[randomValue % usable.size()];
}

void CConfig::LoadTradeServers()
{
    const CString ini = GetEnvConfigFolder() + u"/zqsvr.ini";
    m_nTradeServerCount = std::clamp(IniInt(u"ZQTRADESVR", u"count", 1, ini), 0, kMaxTradeServers);
    m_vecTradeHosts.clear();
    for (int i = 1; i <= m_nTradeServerCount; ++i) {
        CString key;
        key.Format(u"host%d", i);
        // A missing entry still takes its place as a placeholder, which keeps index i - 1 in step
        // with key "host" i; ChooseTradeServerIndex skips it later.
        m_vecTradeHosts.push_back(IniText(u"ZQTRADESVR", key, u"0.0.0.0", ini));
    }
    m_nTradePort = static_cast<uint16_t>(IniInt(u"ZQTRADESVR", u"port", 0, ini));
    m_strReportUrl = IniText(u"REPORT", u"URL", u"", ini);
    const CString ver = ZqsvrIni();
    m_nVersion = MakeVersionNumber(static_cast<uint32_t>(IniInt(u"Version", u"Major", 0, ver)),
                                   static_cast<uint32_t>(IniInt(u"Version", u"Minor", 0, ver)),
                                   static_cast<uint32_t>(IniInt(u"Version", u"ThirdVer", 0, ver)));
}

int CConfig::ChooseTradeServer(unsigned randomValue) const
{
    return ChooseTradeServerIndex(m_vecTradeHosts, randomValue);
}

void CConfig::LoadClientLogLevel()
{
    m_nClientLogLevel = IniInt(u"log", u"client_loglevel", 0, GetEnvConfigFolder() + u"/Morrin.ini");
}

// Without a user folder the members keep their values, and the result is 1 all the same. The file
// name is appended directly, so the folder text must end with a separator.
int CConfig::LoadUserDataInfo()
{
    const CString folder = GetUserFolder();
    if (folder.IsEmpty()) return 1;
    const CString ini = folder + u"UserDataInfo.ini";
    m_strDefaultQuoteIp = IniText(u"DefaultMarket", u"Ip", u"", ini);
    m_nDefaultQuotePort = static_cast<uint16_t>(IniInt(u"DefaultMarket", u"Port", 0, ini));
    m_strDefaultTradeIp = IniText(u"DefaultTrade", u"Ip", u"", ini);
    m_nDefaultTradePort = static_cast<uint16_t>(IniInt(u"DefaultTrade", u"Port", 0, ini));
    return 1;
}

int CConfig::SaveUserDataInfo() const
{
    const CString folder = GetUserFolder();
    if (folder.IsEmpty()) return 0;
    const CString ini = folder + u"UserDataInfo.ini";
    CString port;
    IniWrite(u"DefaultMarket", u"Ip", m_strDefaultQuoteIp, ini);
    port.Format(u"%d", static_cast<int>(m_nDefaultQuotePort));
    IniWrite(u"DefaultMarket", u"Port", port, ini);
    IniWrite(u"DefaultTrade", u"Ip", m_strDefaultTradeIp, ini);
    port.Format(u"%d", static_cast<int>(m_nDefaultTradePort));
    return IniWrite(u"DefaultTrade", u"Port", port, ini) ? 1 : 0;
}

// Whatever non-zero flag is passed, "1" is stored.
void SetAutoRun(int flag) { IniWrite(u"system", u"autorun", flag ? u"1" : u"0", ZqsvrIni()); }
bool GetAutoRun() { return IniInt(u"system", u"autorun", 0, ZqsvrIni()) != 0; }
void SetHideToTray(int flag) { IniWrite(u"system", u"tray", flag ? u"1" : u"0", ZqsvrIni()); }
bool GetHideToTray() { return IniInt(u"system", u"tray", 0, ZqsvrIni()) != 0; }
int GetAutoLockMinutes() { return IniInt(u"system", u"lock", 0, ZqsvrIni()); }

// An empty entry counts as missing and gives way to the client's main title, so the result is
// empty only when both are.
CString GetAutoRunName()
{
    CString name = IniText(u"system", u"autorun_name", u"", ZqsvrIni());
    if (name.IsEmpty()) name = GetClientIniString(u"TEXT", u"main-title", u"");
    return name;
}

void DeleteServerBackupIni() { QFile::remove(QString::fromStdU16String(AppPath(u"config/zqsvrback.ini").str())); }
