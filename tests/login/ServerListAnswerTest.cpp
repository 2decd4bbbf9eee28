// The account centre's server-list answer: parsed, refused when damaged, and
// stored as the user's server ini only when it is whole.
#include "core/Config.h"
#include "login/LoginServers.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace testsupport;

namespace {

int SlParse(const std::string& xml, bool store) { return ParseServerListAnswer(xml.data(), xml.size(), store); }

std::string SlServer(const char* ip, const char* port, const char* type)
{
    return std::string("<Server Ip=\"") + ip + "\" Port=\"" + port + "\" Type=\"" + type + "\"/>";
}

} // namespace

TEST(ServerListAnswer, ResultCodesAndNothingWrittenUnlessWhole)
{
    TempAppFolder app;
    CConfig* cfg = CConfig::GetInstance();
    ASSERT_TRUE(cfg->SetCurrentUser(u"alice", CString(), 0));
    const std::string folder = app.file("config/alice");
    const std::string trade = SlServer("10.0.0.1", "7001", "ZQGAMESVR");
    const std::string quote = SlServer("10.0.0.9", "7003", "QUOTE");
    struct Row
    {
        const char* name;
        std::string xml;
        int result;
    } rows[] = {
        {"unknown user", "<Result Code=\"AMS_NOT_FOUND_USER\">" + trade + quote + "</Result>", SERVER_LIST_UNKNOWN_USER},
        {"other code", "<Result Code=\"AMS_BUSY\">" + trade + quote + "</Result>", SERVER_LIST_REFUSED},
        {"no Result", "<Answer Code=\"AMS_OK\">" + trade + quote + "</Answer>", SERVER_LIST_NO_TRADE},
        {"malformed", "<Result Code=\"AMS_OK\"><Server Ip=", SERVER_LIST_NO_TRADE},
        {"no trade server", "<Result Code=\"AMS_OK\">" + quote + "</Result>", SERVER_LIST_NO_TRADE},
        {"no quote server", "<Result Code=\"AMS_OK\">" + trade + "</Result>", SERVER_LIST_NO_QUOTE},
        {"host with a path", "<Result Code=\"AMS_OK\">" + SlServer("evil/../x", "1", "ZQGAMESVR") + quote + "</Result>",
         SERVER_LIST_BAD_SERVER},
        {"host with blanks", "<Result Code=\"AMS_OK\">" + trade + SlServer("a b", "1", "Q") + "</Result>",
         SERVER_LIST_BAD_SERVER},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(SlParse(r.xml, true), r.result) << r.name;
        EXPECT_FALSE(std::filesystem::exists(folder)) << r.name;
    }
    // Both lists found but not stored: still nothing on disk.
    EXPECT_EQ(SlParse("<Result Code=\"AMS_OK\">" + trade + quote + "</Result>", false), SERVER_LIST_OK);
    EXPECT_FALSE(std::filesystem::exists(folder));
}

TEST(ServerListAnswer, StoredAnswerBecomesTheUsersLists)
{
    TempAppFolder app;
    CConfig* cfg = CConfig::GetInstance();
    ASSERT_TRUE(cfg->SetCurrentUser(u"bob", CString(), 0));
    cfg->SetDemo(true);
    const std::string xml = "<Result Code=\"AMS_OK\">" + SlServer("t1.example.com", "7001", "ZQGAMESVR") +
        SlServer("10.0.0.9", "7003", "QUOTE") + SlServer("t2.example.com", "x12", "ZQGAMESVR") + "</Result>";
    ASSERT_EQ(SlParse(xml, true), SERVER_LIST_OK);
    const std::string ini = ReadFile(app.file("config/bob/zqsvr.ini"));
    EXPECT_NE(ini.find("count=2"), std::string::npos);
    EXPECT_NE(ini.find("host1=t1.example.com"), std::string::npos);
    EXPECT_NE(ini.find("port1=7001"), std::string::npos);
    EXPECT_NE(ini.find("host2=t2.example.com"), std::string::npos);
    // A port that is not a number is stored as 0.
    EXPECT_NE(ini.find("port2=0"), std::string::npos);
    EXPECT_NE(ini.find("[LastDownTime]"), std::string::npos);
    const std::string quotes = ReadFile(app.file("config/bob/Morrin.ini"));
    EXPECT_NE(quotes.find("[stocksvr]"), std::string::npos);
    EXPECT_NE(quotes.find("IP1=10.0.0.9"), std::string::npos);
    EXPECT_TRUE(std::filesystem::is_directory(app.file("config/bob/real")));
    EXPECT_TRUE(std::filesystem::is_directory(app.file("config/bob/demo")));

    // While the user's ini is ready the login uses its lists; the server with
    // port 0 is never offered.
    GetServerListMarks().m_bUserServerIniReady = 1;
    const auto tradeList = GetLoginTradeServers();
    ASSERT_EQ(tradeList.size(), 1u);
    EXPECT_EQ(tradeList[0].strHost, CString(u"t1.example.com"));
    const auto quoteList = GetLoginQuoteServers();
    ASSERT_EQ(quoteList.size(), 1u);
    EXPECT_EQ(quoteList[0].nPort, 7003);
    // A later answer replaces the whole file.
    ASSERT_EQ(SlParse("<Result Code=\"AMS_OK\">" + SlServer("t9.example.com", "1", "ZQGAMESVR") +
                          SlServer("q9", "2", "Q") + "</Result>",
                      true),
              SERVER_LIST_OK);
    EXPECT_EQ(ReadFile(app.file("config/bob/zqsvr.ini")).find("t2.example.com"), std::string::npos);
    GetServerListMarks() = tagServerListMarks();
}
