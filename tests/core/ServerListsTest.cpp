/*
 * Covers the server settings read from the ini files: host lists per environment, the choice of a
 * host, version numbers, machine-wide switches and a user's own default servers. Loading fills the
 * configuration object from the file of the selected environment, and the choice then works on the
 * list loaded last. Switching the environment therefore needs another load before the new hosts
 * and port can be seen.
 */
#include "ConfigTestFixture.h"

#include "core/ServerLists.h"

#include <filesystem>
#include <set>

namespace {

class ServerListsTest : public ConfigFixture
{
protected:
    void WriteEnvIni(const char* env, const std::string& text)
    {
        testsupport::WriteFile(m_app.file(std::string("config/") + env + "/zqsvr.ini"), text);
    }
    static std::vector<std::string> Hosts(const CConfig* c)
    {
        std::vector<std::string> r;
        for (const CString& h : c->m_vecTradeHosts) r.push_back(h.ToUtf8());
        return r;
    }
};

TEST_F(ServerListsTest, HostListFollowsCountAndEnvironment)
{
    WriteEnvIni("real", "[ZQTRADESVR]\r\ncount=3\r\nhost1=10.0.0.1\r\nport=4001\r\n[REPORT]\r\nURL=http://r\r\n");
    WriteEnvIni("demo", "[ZQTRADESVR]\r\ncount=0\r\nport=5001\r\n[REPORT]\r\nURL=http://d\r\n");
    Cfg()->LoadTradeServers();
    // The count sets the length of the list. Only host1 is given, so places two and three are
    // filled with the placeholder address.
    EXPECT_EQ(Hosts(Cfg()), (std::vector<std::string>{"10.0.0.1", "0.0.0.0", "0.0.0.0"}));
    EXPECT_EQ(Cfg()->m_nTradePort, 4001);
    EXPECT_EQ(Cfg()->m_strReportUrl, u"http://r");

    Cfg()->SetDemo(true);
    Cfg()->LoadTradeServers();
    EXPECT_TRUE(Cfg()->m_vecTradeHosts.empty());
    EXPECT_EQ(Cfg()->m_nTradePort, 5001);
    EXPECT_EQ(Cfg()->m_strReportUrl, u"http://d");
    // With an empty list there is nothing to choose, which is reported as -1.
    EXPECT_EQ(Cfg()->ChooseTradeServer(0), -1);

    // A missing file differs from a count of 0: the list then holds one placeholder and the port
    // is 0.
    std::filesystem::remove(m_app.file("config/demo/zqsvr.ini"));
    Cfg()->LoadTradeServers();
    EXPECT_EQ(Hosts(Cfg()), (std::vector<std::string>{"0.0.0.0"}));
    EXPECT_EQ(Cfg()->m_nTradePort, 0);
}

TEST_F(ServerListsTest, PlaceholderHostIsNeverChosen)
{
    const std::vector<CString> hosts = {u"0.0.0.0", u"10.0.0.2", u"", u" 0.0.0.0 ", u"10.0.0.5"};
    std::set<int> chosen;
    // Fifty consecutive numbers reach both usable hosts. The placeholder is also recognised with
    // spaces around it, empty entries are skipped, and the result is an index into the full list,
    // not into the usable hosts.
    for (unsigned r = 0; r < 50; ++r) chosen.insert(ChooseTradeServerIndex(hosts, r));
    EXPECT_EQ(chosen, (std::set<int>{1, 4}));
    EXPECT_EQ(ChooseTradeServerIndex({u"0.0.0.0", u"0.0.0.0"}, 7), -1);
    EXPECT_EQ(ChooseTradeServerIndex({}, 7), -1);
    EXPECT_EQ(ChooseTradeServerIndex({u"0.0.0.0", u"h"}, 0), 1);
}

TEST_F(ServerListsTest, VersionNumbers)
{
    // Major and minor form a 32-bit value that is multiplied by 100 before the third part is
    // added: 2, 3, 7 gives 131075 * 100 + 7 = 13107507.
    EXPECT_EQ(MakeVersionNumber(2, 3, 7), (2u * 65536 + 3) * 100 + 7);
    EXPECT_EQ(MakeVersionNumber(3, 0, 12), 3u * 65536 * 100 + 12);
    EXPECT_EQ(MakeVersionNumber(1, 65537, 0), (1u * 65536 + 1) * 100); // 16-bit minor
    EXPECT_EQ(VersionTextToNumber(u"3.1.0"), (3u * 65536 + 1) * 100);
    // 19660900 against 19660812, so a higher minor number outweighs a third part of 12.
    EXPECT_GT(VersionTextToNumber(u"3.1.0"), MakeVersionNumber(3, 0, 12));
    // A text without dots is not read as a version and gives 0.
    EXPECT_EQ(VersionTextToNumber(u"310"), 0u);

    WritePrivateProfileStringW(u"Version", u"Major", u"3", Path("config/zqsvr.ini"));
    WritePrivateProfileStringW(u"Version", u"Minor", u"0", Path("config/zqsvr.ini"));
    WritePrivateProfileStringW(u"Version", u"ThirdVer", u"12", Path("config/zqsvr.ini"));
    Cfg()->LoadTradeServers();
    EXPECT_EQ(Cfg()->m_nVersion, 3u * 65536 * 100 + 12);
}

TEST_F(ServerListsTest, MachineSwitches)
{
    const CString ini = Path("config/zqsvr.ini");
    WritePrivateProfileStringW(u"system", u"autorun", u"5", ini);
    EXPECT_TRUE(GetAutoRun());
    // Reading takes a nonzero value such as 5 as on, while writing reduces it to 1.
    SetAutoRun(7);
    EXPECT_EQ(Ini("config/zqsvr.ini", u"system", u"autorun"), u"1");
    SetAutoRun(0);
    EXPECT_FALSE(GetAutoRun());
    SetHideToTray(3);
    EXPECT_TRUE(GetHideToTray());
    WritePrivateProfileStringW(u"system", u"lock", u"15", ini);
    EXPECT_EQ(GetAutoLockMinutes(), 15);

    WritePrivateProfileStringW(u"system", u"autorun_name", u"", ini);
    WritePrivateProfileStringW(u"TEXT", u"main-title", u"", Path("config/zqclt.ini"));
    // An empty autorun name falls back to the main title, and a name of its own wins over the
    // title once it is set.
    EXPECT_EQ(GetAutoRunName(), u"");
    WritePrivateProfileStringW(u"TEXT", u"main-title", u"Title", Path("config/zqclt.ini"));
    EXPECT_EQ(GetAutoRunName(), u"Title");
    WritePrivateProfileStringW(u"system", u"autorun_name", u"RAVN5", ini);
    EXPECT_EQ(GetAutoRunName(), u"RAVN5");
}

TEST_F(ServerListsTest, UserDefaultServersRoundTrip)
{
    LoginAs(u"ivan");
    Cfg()->m_strDefaultQuoteIp = u"127.0.0.1";
    Cfg()->m_nDefaultQuotePort = 18003;
    Cfg()->m_strDefaultTradeIp = u"127.0.0.2";
    Cfg()->m_nDefaultTradePort = 18001;
    EXPECT_EQ(Cfg()->SaveUserDataInfo(), 1);
    // Dropping the instance discards the values in memory, so the checks below can only pass on
    // what was stored.
    CConfig::DestroyInstance();
    ASSERT_TRUE(Cfg()->SetCurrentUser(u"ivan", CString(), 0));
    EXPECT_EQ(Cfg()->LoadUserDataInfo(), 1);
    EXPECT_EQ(Cfg()->m_strDefaultQuoteIp, u"127.0.0.1");
    EXPECT_EQ(Cfg()->m_nDefaultQuotePort, 18003);
    EXPECT_EQ(Cfg()->m_strDefaultTradeIp, u"127.0.0.2");
    EXPECT_EQ(Cfg()->m_nDefaultTradePort, 18001);
}

// The installed files start the client against the demo dealer on loopback.
TEST_F(ServerListsTest, InstalledServerFilesPointAtTheLoopbackDealer)
{
    for (bool demo : {false, true}) {
        Cfg()->SetDemo(demo);
        Cfg()->LoadTradeServers();
        Cfg()->LoadClientLogLevel();
        const int i = Cfg()->ChooseTradeServer(12345);
        // The index must be checked first, because -1 cast to size_t would read far outside the
        // list.
        ASSERT_GE(i, 0);
        EXPECT_EQ(Cfg()->m_vecTradeHosts[static_cast<size_t>(i)], u"127.0.0.1");
        EXPECT_NE(Cfg()->m_nTradePort, 0);
        EXPECT_GE(Cfg()->m_nClientLogLevel, 1);
    }
    EXPECT_NE(Cfg()->m_nVersion, 0u);
}

} // namespace
