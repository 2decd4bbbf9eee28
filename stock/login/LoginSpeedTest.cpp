/*
 * Connects the login's server lists to the speed-test library and keeps the one tester of the
 * process. The registered source calls GetLoginSpeedTestTargets when servers are asked for, so it
 * uses the lists in force at that moment.
 */
#include "login/LoginSpeedTest.h"

#include "core/Config.h"
#include "shell/SpeedTester.h"
#include "win/Profile.h"

#include <algorithm>
#include <memory>

namespace {

struct LstTesterRelease
{
    void operator()(IVandrelTester* t) const
    {
        // The shared pointer is cleared before the tester is released, so nobody can fetch a dead
        // one; a different tester set meanwhile is left in place.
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

std::vector<tagSpeedTestServer> ToSpeedTestServers(const std::vector<tagLoginServer>& servers)
{
    std::vector<tagSpeedTestServer> out;
    for (const tagLoginServer& s : servers) out.push_back({s.strHost, s.nPort});
    return out;
}

tagSpeedTestTargets GetLoginSpeedTestTargets(int kind, const CString& user)
{
    std::vector<tagLoginServer> servers;
    if (!user.IsEmpty())
        servers = kind == 1 ? GetLoginQuoteServers() : GetLoginTradeServers();
    else
        servers = kind == 1 ? GetEnvQuoteServers() : GetEnvTradeServers();
    // The struct's own timeout is the default when the ini has no ProbeTimeoutMs; a configured 50
    // is raised to 100.
    tagSpeedTestTargets t;
    t.servers = ToSpeedTestServers(servers);
    const CString ini = CConfig::GetInstance()->GetEnvServerIniPath();
    t.trust = ravn5tls::ReadTlsTrust(ini.GetString());
    // How long one probe may take before it counts as unanswered: a slow
    // network (or a busy machine) may set it wider.
    t.nProbeTimeoutMs = std::clamp(int(GetPrivateProfileIntW(u"SpeedTest", u"ProbeTimeoutMs", t.nProbeTimeoutMs, ini)), 100, 120000);
    return t;
}

void InstallLoginSpeedTester()
{
    SetSpeedTestServerSource([](int kind, int, const CString& user) { return GetLoginSpeedTestTargets(kind, user); });
    // Later calls renew the source but keep the existing tester.
    if (LstTester()) return;
    LstTester().reset(GetVandrelInterface());
    LstTester()->Initialise();
    SetSpeedTester(LstTester().get());
}
