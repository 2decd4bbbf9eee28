#include "tradesession/HostRotation.h"
#include "tradesession/TradeSideState.h"

#include "core/Config.h"
#include "core/UserName.h"
#include "win/AppFolder.h"
#include "win/Profile.h"
#include "win/Sync.h"

#include <cstdlib>
#include <memory>

namespace {

int ReadCount(const CProfileText& ini, const char16_t* section)
{
    const int n = static_cast<int>(ini.GetInt(section, u"count", 1));
    // A count of 0 or below is taken as one host (the random pick needs one).
    return n >= 1 ? (n > 1000 ? 1000 : n) : 1;
}

const char16_t* HostSection(int session) { return session == 0 ? u"ZQGAMESVR" : u"ZQMARKETSVR"; }

// "host<index>" and "port<index>" of the session's section; false for an
// empty entry: "0.0.0.0" with port 0, an empty text or a port out of range.
bool ReadHostEntry(const CProfileText& ini, int session, int index, std::string& host, uint16_t& port)
{
    char16_t buf[260] = {};
    CString key;
    key.Format(u"host%d", index);
    ini.GetString(HostSection(session), key, u"0.0.0.0", buf, 259);
    key.Format(u"port%d", index);
    const UINT p = ini.GetInt(HostSection(session), key, 0);
    host = CString(buf).ToUtf8();
    port = static_cast<uint16_t>(p);
    return !host.empty() && host != "0.0.0.0" && p > 0 && p <= 65535;
}

} // namespace

CString CHostRotation::EnvServerIni() const
{
    return m_strServerIni.IsEmpty() ? CConfig::GetInstance()->GetEnvServerIniPath() : m_strServerIni;
}

CString CHostRotation::ChooseServerIni() const
{
    if (!m_strServerIni.IsEmpty()) return m_strServerIni;
    CConfig* cfg = CConfig::GetInstance();
    // The built-in list wins; else a downloaded list of the account.
    // The account name becomes a folder name: one that could leave "config"
    // falls back to the environment's list.
    if (!cfg->m_nBackupList && cfg->m_nServerListFlag && IsSafeUserName(cfg->GetUserName()))
        return GetAppFolder() + u"config/" + cfg->GetUserName() + u"/zqsvr.ini";
    return cfg->GetEnvServerIniPath();
}

void CHostRotation::LoadServerLists()
{
    // Each list read once for its counts.
    const CString chosen = ChooseServerIni(), env = EnvServerIni();
    const std::unique_ptr<CProfileText> ini = CProfileText::OfFile(chosen);
    for (int i = 0; i < 2; ++i) {
        m_nHostIndex[i] = 1;
        m_nHostCount[i] = ReadCount(*ini, HostSection(i));
        m_nHostTries[i] = 0;
    }
    std::srand(static_cast<unsigned>(GetTickCount()));
    m_nHostCount[1] = ReadCount(env == chosen ? *ini : *CProfileText::OfFile(env), u"ZQMARKETSVR");
    m_nHostIndex[1] = std::rand() % m_nHostCount[1] + 1;
    m_nHostIndex[0] = FindConfiguredTradeServer();
}

int CHostRotation::FindConfiguredTradeServer()
{
    CConfig* cfg = CConfig::GetInstance();
    const CString want = cfg->GetServerHost();
    // One read of the list for all its hosts (up to a thousand).
    const std::unique_ptr<CProfileText> ini = CProfileText::OfFile(ChooseServerIni());
    for (int i = 1; i <= m_nHostCount[0]; ++i) {
        std::string host;
        uint16_t port = 0;
        if (!ReadHostEntry(*ini, 0, i, host, port)) continue;
        if (!want.IsEmpty() && CString(host) == want && port == cfg->m_nTradePort) return i;
    }
    return std::rand() % (m_nHostCount[0] > 0 ? m_nHostCount[0] : 1) + 1;
}

bool CHostRotation::ReadHost(int session, int index, std::string& host, uint16_t& port) const
{
    const std::unique_ptr<CProfileText> ini = CProfileText::OfFile(session == 0 ? ChooseServerIni() : EnvServerIni());
    return ReadHostEntry(*ini, session, index, host, port);
}

tagProxySetting CHostRotation::ReadProxy() const
{
    // Kinds other than 0, 1 and 2 are taken as no proxy.
    // The server ini's five keys from one read of it.
    const std::unique_ptr<CProfileText> ini = CProfileText::OfFile(EnvServerIni());
    tagProxySetting proxy;
    char16_t buf[260] = {};
    proxy.nKind = static_cast<int>(ini->GetInt(u"SetWeb", u"nType", 0));
    ini->GetString(u"SetWeb", u"Addr", u"", buf, 259);
    proxy.strHost = CString(buf).ToUtf8();
    const UINT port = ini->GetInt(u"SetWeb", u"Port", 8080);
    proxy.nPort = static_cast<uint16_t>(port <= 65535 ? port : 0);
    ini->GetString(u"SetWeb", u"Name", u"", buf, 259);
    proxy.strUser = CString(buf).ToUtf8();
    // The user's own file first; a password that an older version left in
    // the server ini is still honoured until the proxy dialog saves.
    GetPrivateProfileStringW(u"SetWeb", u"Password", u"\x01", buf, 259, ProxyPasswordIniPath());
    if (CString(buf) == u"\x01") ini->GetString(u"SetWeb", u"Password", u"", buf, 259);
    proxy.strPassword = CString(buf).ToUtf8();
    return proxy;
}

#define g_proxyPasswordIni (TradeSideState().strProxyPasswordIni)

CString ProxyPasswordIniPath()
{
    return g_proxyPasswordIni.IsEmpty() ? GetAppFolder() + u"UserData/proxy.ini" : g_proxyPasswordIni;
}

void SetProxyPasswordIniPathForTest(const CString& path) { g_proxyPasswordIni = path; }

bool CHostRotation::NextHost(int session)
{
    m_nHostIndex[session] = m_nHostIndex[session] % (m_nHostCount[session] > 0 ? m_nHostCount[session] : 1) + 1;
    ++m_nHostTries[session];
    return m_nHostTries[session] <= m_nHostCount[session];
}
