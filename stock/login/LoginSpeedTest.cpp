#include "login/LoginSpeedTest.h"

#include "core/Config.h"
#include "login/LoginServers.h"
#include "shell/SpeedTester.h"

#include <memory>

namespace {

struct LstTesterRelease
{
    void operator()(IVandrelTester* t) const
    {
        if (GetSpeedTester() == t) SetSpeedTester(nullptr);
        t->Uninitialise();
        ReleaseVandrelInterface(t);
    }
};

std::unique_ptr<IVandrelTester, LstTesterRelease>& LstTester()
{
    static std::unique_ptr<IVandrelTester, LstTesterRelease> tester;
    return tester;
}

} // namespace

tagSpeedTestTargets GetLoginSpeedTestTargets(int kind, const CString& user)
{
    CConfig* cfg = CConfig::GetInstance();
    std::vector<tagLoginServer> servers;
    if (!user.IsEmpty())
        servers = kind == 1 ? GetLoginQuoteServers() : GetLoginTradeServers();
    else if (kind == 1)
        servers = ReadServerSection(cfg->GetEnvConfigFolder() + u"/Morrin.ini", u"stocksvr", u"IP%d", u"port%d");
    else
        servers = ReadServerSection(cfg->GetEnvServerIniPath(), u"ZQGAMESVR", u"host%d", u"port%d");
    tagSpeedTestTargets t;
    for (const tagLoginServer& s : servers) t.servers.push_back({s.strHost, s.nPort});
    t.trust = ravn5tls::ReadTlsTrust(cfg->GetEnvServerIniPath().GetString());
    return t;
}

void InstallLoginSpeedTester()
{
    SetSpeedTestServerSource([](int kind, int, const CString& user) { return GetLoginSpeedTestTargets(kind, user); });
    if (LstTester()) return;
    LstTester().reset(GetVandrelInterface());
    LstTester()->Initialise();
    SetSpeedTester(LstTester().get());
}
