// Fuzz target of the account's trade files and the server list's hosts: the
// order ticket's remembered inputs ("OrderInfo.ini", read for its first
// section's symbol by the ticket and by the chart's trade strip), the trade preferences ("TradeSetting.ini"), the hosts
// and proxy of the server ini and the user's proxy password file. The first
// byte picks the file, the rest is written as it.
//
// The ticket offers lots within the product's bounds and a deviation within
// its range; the strip reads lots of at least the smallest lot; the preferences hold modes the program knows and lots it could
// trade; a server list has one to a thousand hosts, the rotation stays among
// them and goes round them once, and a host read has a name and a port.
#include "FuzzFiles.h"

#include "core/Config.h"
#include "core/Log.h"
#include "orders/OrderDefaults.h"
#include "tradesession/HostRotation.h"
#include "tradesession/TradeEnvironment.h"
#include "tradesession/TradeSettingFiles.h"
#include "tradesession/TradeSettings.h"
#include "win/PlatformLog.h"
#include "win/Profile.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

void Quiet(int, const char16_t*) {}

// The logged-in account whose folder holds the trade files; nothing else is known.
class FuzzEnvironment final : public ITradeEnvironment
{
public:
    bool GetDictItem(DWORD, tagTradeDictInfo&) const override { return false; }
    bool FindDictItemByName(const CString&, tagTradeDictInfo&) const override { return false; }
    bool IsDictLoaded() const override { return false; }
    std::shared_ptr<RAVN5_DATA_SYMBOL> FindRegistrySymbol(DWORD) const override { return nullptr; }
    int64_t GetServerTime() const override { return 0; }
    int GetDisplayTimeZone() const override { return 0; }
    CString FormatTimeInZone(int64_t) const override { return CString(); }
    CString GetUserName() const override { return u"trader01"; }
    bool IsDemo() const override { return true; }
    int GetCompanyMode() const override { return 1; }
    int GetDefaultSymbolDigits() const override { return 2; }
    int GetEndTimeShow() const override { return 1; }
    int IsSpreadFloat() const override { return 0; }
    CString GetXauUsdCode() const override { return CString(); }
    CString GetXagUsdCode() const override { return CString(); }
    bool GetQuoteLastPrice(DWORD, double&) const override { return false; }
    double ConvertToAccountCurrency(int, const tagTradeProduct&, double, double, double amount) const override
    {
        return amount;
    }
    void NotifyDeepReport(WPARAM, LPARAM) const override {}
};

struct Run
{
    std::string home;
    FuzzEnvironment env;
    CHostRotation rotation;
};

Run& TheRun()
{
    static Run* run = [] {
        SetPlatformLogSink(Quiet, fuzzfiles::NoLogLines);
        g_nLogLevel = 0;
        auto* r = new Run; // lives for the run: the environment stays installed
        r->home = fuzzfiles::MakeRunFolder("trade-files-fuzz");
        std::filesystem::create_directories(r->home + "UserData/trader01");
        // The proxy section of a server ini, for the password file's inputs.
        const std::string proxy = "[SetWeb]\r\nnType=1\r\nAddr=127.0.0.1\r\nPort=1080\r\nName=trader\r\n";
        fuzzfiles::WriteWhole(r->home + "proxy-zqsvr.ini", reinterpret_cast<const uint8_t*>(proxy.data()),
                              proxy.size());
        ::setenv("RAVN5_HOME", r->home.c_str(), 1);
        SetTradeEnvironment(&r->env);
        CConfig::GetInstance()->m_strUserName = u"trader01";
        SetProxyPasswordIniPathForTest(CString(r->home + "proxy.ini"));
        return r;
    }();
    return *run;
}

// A product as the dealer's gold is announced.
tagOddProductParams Product()
{
    tagOddProductParams p;
    p.strSymbol = "XAUUSD";
    p.bHasSymbol = true;
    p.dMinLots = 0.01;
    p.dMaxLots = 100;
    p.dLotStep = 0.01;
    p.nRange = 50;
    p.fLotPreset[0] = 0.1f;
    p.fLotPreset[1] = 1;
    p.fLotPreset[2] = 5;
    p.nLotPresetCount = 3;
    return p;
}

void OrderInfo(const uint8_t* data, size_t size)
{
    fuzzfiles::WriteWhole(TheRun().home + "UserData/trader01/OrderInfo.ini", data, size);
    char16_t names[256] = {};
    CProfileText(std::string_view(reinterpret_cast<const char*>(data), size)).GetSectionNames(names, 256);
    const std::string symbol = names[0] ? CString(names).ToUtf8() : std::string("XAUUSD");
    const tagOddProductParams p = Product();
    const tagOddDefaultsPair stored = ReadOrderDefaults(symbol);
    for (const bool pending : {false, true}) {
        const tagOddDefaults& d = pending ? stored.pending : stored.market;
        const tagOddAppliedDefaults a = ApplyOrderDefaults(p, pending, d);
        if (!(a.dLots >= p.dMinLots - 1e-4 && a.dLots <= p.dMaxLots + 1e-4)) std::abort();
        if (a.bPointsMode != (d.nPips != 0)) std::abort();
        if (a.strPriceOrRange.IsEmpty()) std::abort();
        if (!pending && std::atoll(a.strPriceOrRange.ToUtf8().c_str()) > p.nRange) std::abort();
    }
    (void)ReadCloseBand(symbol);
    int digits = 0, pips = 0;
    (void)LoadSymbolDigits(CString(symbol), digits, pips);
    int band = 0;
    double hands = 0;
    CConfig::GetInstance()->ReadOrderInfoIni(CString(symbol), band, hands, pips);
    if (!(hands >= 0.01)) std::abort();
}

bool IsLots(double lots) { return std::isfinite(lots) && lots > 0.00001 && lots < 1e7; }

void TradeSetting(const uint8_t* data, size_t size)
{
    fuzzfiles::WriteWhole(TheRun().home + "UserData/trader01/TradeSetting.ini", data, size);
    CTradeSettings* ts = CTradeSettings::GetInstance();
    if (!ts->Load()) std::abort(); // the file is there
    if (ts->GetTradeMode() < 0 || ts->GetTradeMode() > 2 || ts->GetCloseMode() < 0 || ts->GetCloseMode() > 2)
        std::abort();
    if (!IsLots(ts->GetFixedLots()) || (ts->GetLastVol() != 0 && !IsLots(ts->GetLastVol()))) std::abort();
}

void ServerList(const uint8_t* data, size_t size)
{
    CHostRotation& rotation = TheRun().rotation;
    const std::string ini = TheRun().home + "zqsvr.ini";
    fuzzfiles::WriteWhole(ini, data, size);
    rotation.SetServerIniPath(CString(ini));
    rotation.LoadServerLists();
    for (int session = 0; session < 2; ++session) {
        const int count = rotation.GetHostCount(session);
        if (count < 1 || count > 1000) std::abort();
        if (rotation.GetHostIndex(session) < 1 || rotation.GetHostIndex(session) > count) std::abort();
        rotation.StartRound(session);
        int moves = 0;
        while (rotation.NextHost(session)) {
            if (++moves >= count) std::abort(); // a round tries each host once
            if (rotation.GetHostIndex(session) < 1 || rotation.GetHostIndex(session) > count) std::abort();
        }
        std::string host;
        uint16_t port = 0;
        if (rotation.ReadHost(session, rotation.GetHostIndex(session), host, port) && (host.empty() || port == 0))
            std::abort();
    }
    (void)rotation.ReadProxy();
}

void ProxyPassword(const uint8_t* data, size_t size)
{
    fuzzfiles::WriteWhole(TheRun().home + "proxy.ini", data, size);
    CHostRotation& rotation = TheRun().rotation;
    rotation.SetServerIniPath(CString(TheRun().home + "proxy-zqsvr.ini"));
    const tagProxySetting proxy = rotation.ReadProxy();
    if (proxy.strPassword.size() > 3 * 259) std::abort(); // through a buffer of 259 characters
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    TheRun();
    switch (data[0] % 4) {
    case 0: OrderInfo(data + 1, size - 1); break;
    case 1: TradeSetting(data + 1, size - 1); break;
    case 2: ServerList(data + 1, size - 1); break;
    default: ProxyPassword(data + 1, size - 1); break;
    }
    return 0;
}
