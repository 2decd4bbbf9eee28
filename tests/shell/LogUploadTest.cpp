// The log upload: which daily logs are packed, what is blanked out of them,
// and the form that reaches the demo dealer.
#include "shell/LogUpload.h"
#include "shell/SorvandApp.h"
#include "support/DealerProcess.h"
#include "support/TestSupport.h"
#include "win/AppFolder.h"
#include "win/Profile.h"
#include "core/ClientConfig.h"
#include "zip/ZipArchive.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

std::string LogNameOfDay(std::time_t now, int daysBack, const char* suffix)
{
    const std::time_t t = now - daysBack * 86400;
    std::tm lt{};
    localtime_r(&t, &lt);
    return "log/" + std::to_string(lt.tm_year + 1900) + "-" + std::to_string(lt.tm_mon + 1) + "-" +
        std::to_string(lt.tm_mday) + suffix;
}

void PutLog(const testsupport::TempAppFolder& app, const std::string& rel, const std::string& text = "line\r\n")
{
    std::filesystem::create_directories(app.file("log"));
    testsupport::WriteFile(app.file(rel), text);
}

TEST(LogUpload, CollectsTheNewestDaysUntilMoreThanThreeFiles)
{
    const std::time_t now = std::time(nullptr);
    {
        testsupport::TempAppFolder app;
        std::filesystem::remove_all(app.file("log"));
        EXPECT_TRUE(CollectLogFiles(now).empty());
        PutLog(app, LogNameOfDay(now, 0, ".txt"));
        PutLog(app, LogNameOfDay(now, 0, "_con.txt"));
        EXPECT_EQ(CollectLogFiles(now),
                  (std::vector<std::string>{LogNameOfDay(now, 0, ".txt"), LogNameOfDay(now, 0, "_con.txt")}));
        for (int d = 1; d < 12; ++d) {
            PutLog(app, LogNameOfDay(now, d, ".txt"));
            PutLog(app, LogNameOfDay(now, d, "_con.txt"));
        }
        EXPECT_EQ(CollectLogFiles(now).size(), 4u); // two days
    }
    {
        // Days without logs are skipped, up to ten days back.
        testsupport::TempAppFolder app;
        std::filesystem::remove_all(app.file("log"));
        PutLog(app, LogNameOfDay(now, 3, "_con.txt"));
        PutLog(app, LogNameOfDay(now, 9, ".txt"));
        PutLog(app, LogNameOfDay(now, 10, ".txt"));
        EXPECT_EQ(CollectLogFiles(now),
                  (std::vector<std::string>{LogNameOfDay(now, 3, "_con.txt"), LogNameOfDay(now, 9, ".txt")}));
    }
}

TEST(LogUpload, SecretsAreBlankedOut)
{
    const struct
    {
        const char* in;
        const char* out;
    } cases[] = {
        {"login user=7001 pwd=s3cret&lang=0", "login user=7001 pwd=***&lang=0"},
        {"{\"token\":\"abc.def\",\"code\":\"0\"}", "{\"token\":\"***\",\"code\":\"0\"}"},
        {"Password: hunter22 ok", "Password: *** ok"},
        {"phoneNumber=13912345678", "phoneNumber=***"},
        {"call 13912345678 now", "call *** now"},
        {"order 139123456789 and 3223601", "order 139123456789 and 3223601"}, // not eleven digits
        {"tokens are counted", "tokens are counted"},
        {"session XYZSECRET99 opened", "session *** opened"}, // a known secret
    };
    for (const auto& c : cases) EXPECT_EQ(RedactLogSecrets(c.in, {"XYZSECRET99", ""}), c.out) << c.in;
}

class LogUploadDealerFixture
{
public:
    LogUploadDealerFixture()
    {
        std::filesystem::remove_all(app.file("log"));
        SetLogUploadPhoneSource([] { return CString(u"13800001111"); });
        SetBase("http://127.0.0.1:" + std::to_string(dealer.WebPort()));
    }
    ~LogUploadDealerFixture() { SetLogUploadPhoneSource(nullptr); }
    void SetBase(const std::string& base)
    {
        WritePrivateProfileStringW(u"log", u"Url", CString(base).GetString(), GetClientIniPath().GetString());
    }
    std::string Uploads() const { return dealer.StateDir() + "/uploads"; }
    testsupport::TempAppFolder app;
    testsupport::DealerProcess dealer;
};

TEST(LogUpload, TheArchiveReachesTheDealerWithoutSecrets)
{
    LogUploadDealerFixture f;
    ASSERT_TRUE(f.dealer.Ready());
    const std::time_t now = std::time(nullptr);
    const std::string today = LogNameOfDay(now, 0, ".txt");
    const std::string con = LogNameOfDay(now, 0, "_con.txt");
    PutLog(f.app, today, "login phone=13800001111 pwd=Secret!1\r\n");
    PutLog(f.app, con, "connected, customer 13800001111\r\n");

    EXPECT_EQ(RunLogUpload(), 0);
    // The service stored it and said so: the archive is gone.
    EXPECT_FALSE(std::filesystem::exists(f.app.file("log/log.zip")));
    const std::string zip = testsupport::ReadFile(f.Uploads() + "/log-1.zip");
    std::vector<tagZipEntry> entries;
    ASSERT_TRUE(ReadZipArchive(zip, entries));
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].strName, today);
    EXPECT_EQ(entries[1].strName, con);
    for (const tagZipEntry& e : entries) {
        EXPECT_EQ(e.strData.find("13800001111"), std::string::npos) << e.strData;
        EXPECT_EQ(e.strData.find("Secret!1"), std::string::npos) << e.strData;
    }
    EXPECT_EQ(entries[0].strData, "login phone=*** pwd=***\r\n");
    // The form's fields as the dealer kept them (compact JSON).
    const std::string meta = testsupport::ReadFile(f.Uploads() + "/log-1.json");
    for (const std::string& field : {std::string("\"appVerCode\":\"") + GetProgramVersion() + "\"",
                                     std::string("\"deviceType\":\"rizararizo\""), std::string("\"companyId\":\"1\""),
                                     std::string("\"platform\":\"1\""), std::string("\"customerNo\":\"13800001111\"")})
        EXPECT_NE(meta.find(field), std::string::npos) << field << " in " << meta;
}

TEST(LogUpload, NoArchiveNoUploadAndOtherAnswersKeepTheArchive)
{
    LogUploadDealerFixture f;
    ASSERT_TRUE(f.dealer.Ready());
    EXPECT_EQ(RunLogUpload(), -2);
    EXPECT_FALSE(std::filesystem::exists(f.Uploads()));
    // A service that answers without code "0" leaves the archive.
    PutLog(f.app, LogNameOfDay(std::time(nullptr), 0, ".txt"));
    f.SetBase("http://127.0.0.1:" + std::to_string(f.dealer.WebPort()) + "/test/echo?to=");
    EXPECT_EQ(RunLogUpload(), 0);
    EXPECT_TRUE(std::filesystem::exists(f.app.file("log/log.zip")));
    // The service takes only a ZIP archive: anything else is refused and
    // not stored.
    testsupport::WriteFile(f.app.file("log/not.zip"), "plain text, no archive");
    std::string answer;
    EXPECT_EQ(UploadLogArchive("http://127.0.0.1:" + std::to_string(f.dealer.WebPort()) + "/public/app/uploadLog",
                               f.app.file("log/not.zip"), "", answer),
              0);
    EXPECT_NE(answer.find("\"code\":\"3\""), std::string::npos) << answer;
    EXPECT_FALSE(std::filesystem::exists(f.Uploads()));
    // No service at all: the failure is the transfer's code.
    f.SetBase("");
    EXPECT_NE(RunLogUpload(), 0);
    EXPECT_TRUE(std::filesystem::exists(f.app.file("log/log.zip")));
}

} // namespace
