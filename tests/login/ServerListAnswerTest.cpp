// The account centre's server-list answer: parsed, refused when damaged, and
// stored as the user's server ini only when it is whole.
#include "core/Config.h"
#include "login/LoginServers.h"
#include "win/Profile.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

using namespace testsupport;

namespace {

// With store false the answer is only parsed and judged by its result code; with true a whole
// answer is also written to the current user's folder.
int SlParse(const std::string& xml, bool store) { return ParseServerListAnswer(xml.data(), xml.size(), store); }

// The values are pasted in unescaped, so callers must pass text without quotes or ampersands, or
// the XML itself breaks.
std::string SlServer(const char* ip, const char* port, const char* type)
{
    return std::string("<Server Ip=\"") + ip + "\" Port=\"" + port + "\" Type=\"" + type + "\"/>";
}

} // namespace

TEST(ServerListAnswer, ResultCodesAndNothingWrittenUnlessWhole)
{
    TempAppFolder app;
    CConfig* cfg = CConfig::GetInstance();
    // The user must be set first, as the lists are stored under config/ plus the user's name.
    // Setting the user must not create that folder, or the first row below would already fail.
    ASSERT_TRUE(cfg->SetCurrentUser(u"alice", CString(), 0));
    const std::string folder = app.file("config/alice");
    const std::string trade = SlServer("10.0.0.1", "7001", "ZQGAMESVR");
    const std::string quote = SlServer("10.0.0.9", "7003", "QUOTE");
    // All rows share one app folder and one user, so a single row that wrote something would make
    // the rows after it fail as well. The name only labels a failure.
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
        // Storing is asked for on purpose: it must be the refusal, not the flag, that keeps the
        // disk untouched.
        EXPECT_EQ(SlParse(r.xml, true), r.result) << r.name;
        // The folder is checked rather than the ini, so even an empty folder left behind counts as
        // a write.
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
    // The quote server stands between the two trade servers, so numbering has to run per list: t2
    // is third in the answer but must become host2.
    const std::string xml = "<Result Code=\"AMS_OK\">" + SlServer("t1.example.com", "7001", "ZQGAMESVR") +
        SlServer("10.0.0.9", "7003", "QUOTE") + SlServer("t2.example.com", "x12", "ZQGAMESVR") + "</Result>";
    ASSERT_EQ(SlParse(xml, true), SERVER_LIST_OK);
    const std::string ini = ReadFile(app.file("config/bob/zqsvr.ini"));
    // The count covers trade servers only, and includes the one whose port is unusable.
    EXPECT_NE(ini.find("count=2"), std::string::npos);
    EXPECT_NE(ini.find("host1=t1.example.com"), std::string::npos);
    EXPECT_NE(ini.find("port1=7001"), std::string::npos);
    EXPECT_NE(ini.find("host2=t2.example.com"), std::string::npos);
    // A port that is not a number is stored as 0.
    EXPECT_NE(ini.find("port2=0"), std::string::npos);
    EXPECT_NE(ini.find("[LastDownTime]"), std::string::npos);
    // Quote servers go to a file of their own, with IP1 as the key where the trade list has host1.
    const std::string quotes = ReadFile(app.file("config/bob/Morrin.ini"));
    EXPECT_NE(quotes.find("[stocksvr]"), std::string::npos);
    EXPECT_NE(quotes.find("IP1=10.0.0.9"), std::string::npos);
    // Both folders are expected although only demo mode was switched on.
    EXPECT_TRUE(std::filesystem::is_directory(app.file("config/bob/real")));
    EXPECT_TRUE(std::filesystem::is_directory(app.file("config/bob/demo")));

    // While the user's ini is ready the login uses its lists; the server with
    // port 0 is never offered.
    GetServerListMarks().m_bUserServerIniReady = 1;
    // Two trade servers were stored, but t2 has port 0 and is dropped on reading, which leaves
    // one.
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
    // The new answer has one trade server, so merging would overwrite host1 and leave host2
    // behind. The missing t2 proves the replacement.
    EXPECT_EQ(ReadFile(app.file("config/bob/zqsvr.ini")).find("t2.example.com"), std::string::npos);
    // The marks are shared beyond this test, so they are put back to their defaults for whatever
    // runs next.
    GetServerListMarks() = tagServerListMarks();
}

TEST(ServerListAnswer, StoredFilesAreWhatKeyByKeyWritesGive)
{
    // The lists are written a section at a time; the files must be those that
    // writing each key on its own gives, for one server and for more than the
    // hundred that are ever read back.
    TempAppFolder app;
    CConfig* cfg = CConfig::GetInstance();
    ASSERT_TRUE(cfg->SetCurrentUser(u"carol", CString(), 0));
    // The same user is kept for all three sizes, so each pass also replaces the files of the pass
    // before.
    for (int servers : {1, 3, 120}) {
        std::string xml = "<Result Code=\"AMS_OK\">";
        for (int i = 0; i < servers; ++i) {
            xml += SlServer(("t" + std::to_string(i) + ".example.com").c_str(), std::to_string(7000 + i).c_str(),
                            "ZQGAMESVR");
            // Odd indexes get a port that is no number, so every second quote server is stored
            // with port 0.
            xml += SlServer(("10.0.1." + std::to_string(i)).c_str(), i % 2 ? "x" : "8000", "QUOTE");
        }
        xml += "</Result>";
        ASSERT_EQ(SlParse(xml, true), SERVER_LIST_OK) << servers;
        const CString tradeRef(app.file("trade-ref.ini").c_str()), quoteRef(app.file("quote-ref.ini").c_str());
        // The reference files are built from nothing in each pass instead of being edited in
        // place.
        std::filesystem::remove(tradeRef.ToUtf8());
        std::filesystem::remove(quoteRef.ToUtf8());
        // The full number is stored, 120 included, even though reading stops at 100.
        const CString count = CString(std::to_string(servers).c_str());
        WritePrivateProfileStringW(u"ZQGAMESVR", u"count", count, tradeRef);
        WritePrivateProfileStringW(u"stocksvr", u"count", count, quoteRef);
        for (int i = 0; i < servers; ++i) {
            // Keys count from 1 while the hosts count from 0, so host1 holds t0.example.com.
            const std::string n = std::to_string(i + 1);
            WritePrivateProfileStringW(u"ZQGAMESVR", CString(("host" + n).c_str()),
                                       CString(("t" + std::to_string(i) + ".example.com").c_str()), tradeRef);
            WritePrivateProfileStringW(u"ZQGAMESVR", CString(("port" + n).c_str()),
                                       CString(std::to_string(7000 + i).c_str()), tradeRef);
            WritePrivateProfileStringW(u"stocksvr", CString(("IP" + n).c_str()),
                                       CString(("10.0.1." + std::to_string(i)).c_str()), quoteRef);
            WritePrivateProfileStringW(u"stocksvr", CString(("port" + n).c_str()), i % 2 ? u"0" : u"8000", quoteRef);
        }
        const CString stored = GetUserServerIniPath();
        // The time can't be known beforehand, so it is copied from the stored file. It is written
        // last because the files are compared as text, where the order of sections matters.
        WritePrivateProfileStringW(u"LastDownTime", u"Time",
                                   GetPrivateProfileCString(u"LastDownTime", u"Time", u"", stored, 64), tradeRef);
        EXPECT_EQ(ReadFile(stored.ToUtf8()), ReadFile(tradeRef.ToUtf8())) << servers;
        EXPECT_EQ(ReadFile(GetUserQuoteIniPath().ToUtf8()), ReadFile(quoteRef.ToUtf8())) << servers;
        // The lists are read back with one visit to each file.
        const uint64_t visits = GetProfileFileVisits();
        EXPECT_EQ(ReadTradeServerFile(stored).size(), size_t(std::min(servers, 100))) << servers;
        const std::vector<tagLoginServer> quotes = ReadQuoteServerFile(GetUserQuoteIniPath());
        // One visit for the trade file and one for the quote file, however many keys each holds.
        EXPECT_EQ(GetProfileFileVisits() - visits, 2u) << servers;
        // Every second quote server was stored with port 0 and is never offered.
        ASSERT_EQ(quotes.size(), size_t((std::min(servers, 100) + 1) / 2)) << servers;
        EXPECT_EQ(quotes.back().strHost, CString(("10.0.1." + std::to_string(2 * (quotes.size() - 1))).c_str()));
        for (const tagLoginServer& q : quotes) EXPECT_EQ(q.nPort, 8000);
    }
}
