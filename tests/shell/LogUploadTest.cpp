// The log upload: which daily logs are packed, what is blanked out of them,
// and the form that reaches the demo dealer.
#include "shell/LogUpload.h"
#include "shell/SorvandApp.h"
#include "core/Log.h"
#include "support/AnswerServer.h"
#include "support/DealerProcess.h"
#include "support/TestSupport.h"
#include "win/AppFolder.h"
#include "win/Profile.h"
#include "core/ClientConfig.h"
#include "zip/ZipArchive.h"

#include <curl/curl.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// The name carries the local date without leading zeros, so 5 March 2024 with the suffix ".txt"
// gives "log/2024-3-5.txt". A daysBack of 0 is the day of now. The tests build their expected
// lists with this function, so its spelling has to match that of CollectLogFiles exactly.
std::string LogNameOfDay(std::time_t now, int daysBack, const char* suffix)
{
    const std::time_t t = now - daysBack * 86400;
    std::tm lt{};
    localtime_r(&t, &lt);
    // tm_year counts from 1900 and tm_mon from 0, hence the two corrections; the day of the month
    // already starts at 1.
    return "log/" + std::to_string(lt.tm_year + 1900) + "-" + std::to_string(lt.tm_mon + 1) + "-" +
        std::to_string(lt.tm_mday) + suffix;
}

// Creates the log folder first because the tests remove it to start empty; create_directories
// accepts a folder that is already there, so repeated calls are fine. The path in rel already
// includes "log/", as LogNameOfDay returns it.
void PutLog(const testsupport::TempAppFolder& app, const std::string& rel, const std::string& text = "line\r\n")
{
    std::filesystem::create_directories(app.file("log"));
    testsupport::WriteFile(app.file(rel), text);
}

TEST(LogUpload, CollectsTheNewestDaysUntilMoreThanThreeFiles)
{
    // The time is read once and passed to both the name builder and CollectLogFiles, so a run
    // across midnight still compares names of the same days.
    const std::time_t now = std::time(nullptr);
    {
        testsupport::TempAppFolder app;
        std::filesystem::remove_all(app.file("log"));
        EXPECT_TRUE(CollectLogFiles(now).empty());
        PutLog(app, LogNameOfDay(now, 0, ".txt"));
        PutLog(app, LogNameOfDay(now, 0, "_con.txt"));
        // Within one day the plain log comes before the "_con" log, and the comparison checks this
        // order too.
        EXPECT_EQ(CollectLogFiles(now),
                  (std::vector<std::string>{LogNameOfDay(now, 0, ".txt"), LogNameOfDay(now, 0, "_con.txt")}));
        for (int d = 1; d < 12; ++d) {
            PutLog(app, LogNameOfDay(now, d, ".txt"));
            PutLog(app, LogNameOfDay(now, d, "_con.txt"));
        }
        // Today's two files are not yet more than three, so yesterday's two are added; that makes
        // four and the search stops, although eleven older days were written.
        EXPECT_EQ(CollectLogFiles(now).size(), 4u); // two days
    }
    {
        // Days without logs are skipped, up to ten days back.
        testsupport::TempAppFolder app;
        std::filesystem::remove_all(app.file("log"));
        // Neither day has both files, and the total of two stays below the stopping count, so the
        // search runs on to its limit. Day 9 is still found and day 10 is not: the ten days are
        // counted with today as day 0.
        PutLog(app, LogNameOfDay(now, 3, "_con.txt"));
        PutLog(app, LogNameOfDay(now, 9, ".txt"));
        PutLog(app, LogNameOfDay(now, 10, ".txt"));
        EXPECT_EQ(CollectLogFiles(now),
                  (std::vector<std::string>{LogNameOfDay(now, 3, "_con.txt"), LogNameOfDay(now, 9, ".txt")}));
    }
}

TEST(LogUpload, SecretsAreBlankedOut)
{
    // Each row pairs a log line with its expected form. A value after a known key ends at the next
    // separator, so "&lang=0", the closing quote and " ok" survive. A bare number is blanked at
    // exactly eleven digits, which leaves the twelve-digit order number alone, and "tokens" stays
    // because no value follows it.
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
    // The same list of known secrets goes with every row, so the rows without such a secret also
    // show that the list leaves other text unchanged.
    for (const auto& c : cases) EXPECT_EQ(RedactLogSecrets(c.in, {"XYZSECRET99", ""}), c.out) << c.in;
}

// Members are built in the order of declaration, so the temporary folder and the dealer both exist
// when the constructor body asks for the dealer's port. They are destroyed in reverse: the dealer
// goes before the folder.
class LogUploadDealerFixture
{
public:
    LogUploadDealerFixture()
    {
        // Starts without logs, so an archive holds just what the test itself puts there.
        std::filesystem::remove_all(app.file("log"));
        // A fixed number replaces the usual source of the customer's phone. The same number is
        // written into the logs below, which lets one test check that it is blanked in the archive
        // but kept in the form.
        SetLogUploadPhoneSource([] { return CString(u"13800001111"); });
        SetBase("http://127.0.0.1:" + std::to_string(dealer.WebPort()));
    }
    ~LogUploadDealerFixture() { SetLogUploadPhoneSource(nullptr); }
    void SetBase(const std::string& base)
    {
        // The address goes into the client's ini file, so a test can call SetBase again between
        // two uploads to send the next one elsewhere.
        WritePrivateProfileStringW(u"log", u"Url", CString(base).GetString(), GetClientIniPath().GetString());
    }
    // The tests take the absence of this folder as the sign that the dealer has stored nothing.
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
    // The two logs hold the number in different forms: here after a key, in the other log as a
    // bare word in a sentence. Both ways of blanking have to work for the search below to find
    // nothing.
    PutLog(f.app, today, "login phone=13800001111 pwd=Secret!1\r\n");
    PutLog(f.app, con, "connected, customer 13800001111\r\n");

    EXPECT_EQ(RunLogUpload(PrepareLogUpload()), 0);
    // The service stored it and said so: the archive is gone.
    EXPECT_FALSE(std::filesystem::exists(f.app.file("log/log.zip")));
    const std::string zip = testsupport::ReadFile(f.Uploads() + "/log-1.zip");
    std::vector<tagZipEntry> entries;
    ASSERT_TRUE(ReadZipArchive(zip, entries));
    ASSERT_EQ(entries.size(), 2u);
    // Entries keep the "log/" prefix and the order in which the files were collected.
    EXPECT_EQ(entries[0].strName, today);
    EXPECT_EQ(entries[1].strName, con);
    for (const tagZipEntry& e : entries) {
        EXPECT_EQ(e.strData.find("13800001111"), std::string::npos) << e.strData;
        EXPECT_EQ(e.strData.find("Secret!1"), std::string::npos) << e.strData;
    }
    // The blanked value ends before the line break, so the "\r\n" is still in the packed text.
    EXPECT_EQ(entries[0].strData, "login phone=*** pwd=***\r\n");
    // The form's fields as the dealer kept them (compact JSON).
    const std::string meta = testsupport::ReadFile(f.Uploads() + "/log-1.json");
    // The number is expected in clear in customerNo: blanking applies to the log text, not to the
    // form's own fields.
    for (const std::string& field : {std::string("\"appVerCode\":\"") + GetProgramVersion() + "\"",
                                     std::string("\"deviceType\":\"rizararizo\""), std::string("\"companyId\":\"1\""),
                                     std::string("\"platform\":\"1\""), std::string("\"customerNo\":\"13800001111\"")})
        EXPECT_NE(meta.find(field), std::string::npos) << field << " in " << meta;
}

TEST(LogUpload, NoArchiveNoUploadAndOtherAnswersKeepTheArchive)
{
    LogUploadDealerFixture f;
    ASSERT_TRUE(f.dealer.Ready());
    // With no log to pack the result is -2, and no request leaves a trace at the dealer.
    EXPECT_EQ(RunLogUpload(PrepareLogUpload()), -2);
    EXPECT_FALSE(std::filesystem::exists(f.Uploads()));
    // A service that answers without code "0" leaves the archive.
    PutLog(f.app, LogNameOfDay(std::time(nullptr), 0, ".txt"));
    // The upload path is appended to this base, so it becomes the value of "to" and the request
    // ends at the echo page instead of the upload service.
    f.SetBase("http://127.0.0.1:" + std::to_string(f.dealer.WebPort()) + "/test/echo?to=");
    // A result of 0 means only that the transfer worked. Whether the service accepted the archive
    // is decided from the answer, which is why the archive is still there.
    EXPECT_EQ(RunLogUpload(PrepareLogUpload()), 0);
    EXPECT_TRUE(std::filesystem::exists(f.app.file("log/log.zip")));
    // The service takes only a ZIP archive: anything else is refused and
    // not stored.
    testsupport::WriteFile(f.app.file("log/not.zip"), "plain text, no archive");
    std::string answer;
    // Calls the transfer step directly, since the normal way through PrepareLogUpload would build
    // a proper archive. The refusal is in the answer's code "3", while the return value is still
    // 0.
    EXPECT_EQ(UploadLogArchive("http://127.0.0.1:" + std::to_string(f.dealer.WebPort()) + "/public/app/uploadLog",
                               f.app.file("log/not.zip"), "", answer),
              0);
    EXPECT_NE(answer.find("\"code\":\"3\""), std::string::npos) << answer;
    EXPECT_FALSE(std::filesystem::exists(f.Uploads()));
    // No service at all: the failure is the transfer's code.
    f.SetBase("");
    EXPECT_NE(RunLogUpload(PrepareLogUpload()), 0);
    EXPECT_TRUE(std::filesystem::exists(f.app.file("log/log.zip")));
}

// The command's thread goes on while the service holds the upload; the
// outcome comes back as a message. An answer past the bound is refused, and
// the archive stays for the next try.
TEST(LogUpload, RunsOffTheWindowThreadAndRefusesAnOversizedAnswer)
{
    testsupport::TempAppFolder app;
    std::filesystem::remove_all(app.file("log"));
    PutLog(app, LogNameOfDay(std::time(nullptr), 0, ".txt"));
    testsupport::AnswerServer server;
    server.Serve("/held/public/app/uploadLog", testsupport::AnswerServer::EAnswer::Stall);
    // The answer is 64 MiB against a bound of 1048576 bytes, which is 1 MiB, so the bound is
    // passed long before the answer ends.
    server.Serve("/flood/public/app/uploadLog", testsupport::AnswerServer::EAnswer::Flood, size_t(64) << 20);
    ASSERT_TRUE(server.Start());
    auto setBase = [](const std::string& base) {
        WritePrivateProfileStringW(u"log", u"Url", CString(base).GetString(), GetClientIniPath().GetString());
    };
    // The program's own log gets a name without a date, so it is not one of the daily logs to be
    // packed and can be read back by name at the end.
    ASSERT_TRUE(SetLogFileName(u"upload.txt"));
    // Keeps the former level while setting 5, so that the last line can put it back for the tests
    // that follow.
    const int oldLevel = g_nLogLevel.exchange(5);

    setBase(server.Base() + "/held");
    testsupport::MessageRecorder wnd(WM_LOG_UPLOAD_DONE);
    ASSERT_TRUE(StartLogUpload(wnd));
    // Waits until the request has reached the server. Without this the next two checks could run
    // before the upload had begun, and would say nothing about an upload in progress.
    ASSERT_TRUE(testsupport::WaitUntil([&] { return server.Held() == 1; }, 15000));
    EXPECT_TRUE(wnd.got.empty());
    // One upload at a time: they share the archive.
    EXPECT_FALSE(StartLogUpload(wnd));
    // Released only after the second start was refused, because that refusal depends on the first
    // upload still being held.
    server.Release();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !wnd.got.empty(); }, 15000));
    // The message carries the transfer's result, 0, and then 1 for an accepted archive; the
    // removed archive agrees with that.
    EXPECT_EQ(wnd.got[0], std::make_pair(WPARAM(0), LPARAM(1)));
    EXPECT_FALSE(std::filesystem::exists(app.file("log/log.zip")));

    setBase(server.Base() + "/flood");
    // Starts as true so that the false checked below must have been written by the call.
    bool accepted = true;
    EXPECT_EQ(RunLogUpload(PrepareLogUpload(), &accepted), CURLE_FILESIZE_EXCEEDED);
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(std::filesystem::exists(app.file("log/log.zip")));
    const std::string log = testsupport::ReadFile(app.file("log/upload.txt"));
    EXPECT_NE(log.find("log upload: answer refused, more than 1048576 bytes (" + server.Base() +
                       "/flood/public/app/uploadLog)"),
              std::string::npos)
        << log;
    g_nLogLevel = oldLevel;
}

} // namespace

namespace {

// An archive of a few hundred bytes whose entry claims 4 GiB (found by the
// fuzzer: the reader made room for the claimed size before unpacking).
const char kClaimsGigabytes[] =
    "\x50\x4b\x03\x04\x14\x00\x00\x00\x08\x00\x78\x15\x8f\x5d\xb2\x19"
    "\x6c\x12\x45\x00\x00\x00\x88\x04\xff\xff\x12\x00\x00\x00\x6c\x6f"
    "\x67\x2f\x32\x30\x32\x36\x2d\x31\x32\x2d\x31\x35\x2e\x74\x78\x74"
    "\x8b\x36\x8c\x55\x88\x36\xa8\x30\xb4\x32\xa8\x30\x02\xb2\x8c\x0c"
    "\x8c\xcc\x74\x0d\x8d\x74\x0d\x4d\x15\x0c\x80\x62\x46\x56\x06\xc6"
    "\x0a\x06\x06\x26\xb1\x0a\x9e\x25\x0a\x99\xc5\x0a\xc5\x25\x89\x45"
    "\x25\x99\x79\xe9\x7a\x7a\x7a\x5c\xd1\xa3\x3a\x47\x75\x8e\xea\x1c"
    "\xd5\x49\x15\x9d\x00\x50\x4b\x03\x04\x14\x00\x00\x00\x08\x00\x78"
    "\x15\x8f\x5d\x2b\xc0\x7b\xf4\x2b\x00\x00\x00\x31\x00\x00\x00\x12"
    "\x00\x00\x00\x6c\x6f\x67\x2f\x32\x30\x32\x36\x2d\x31\x32\x2d\x31"
    "\x34\x2e\x74\x78\x74\xf3\xc9\x4f\xcf\xcc\x53\x48\xc9\xcf\x4b\xb5"
    "\x52\x48\x4c\x4e\xce\x2f\xcd\x2b\xb1\xd5\xd2\xd2\x32\x30\x54\x28"
    "\x28\xca\x4f\x29\x4d\x2e\x29\xb6\x35\x34\x82\xc9\x00\xd9\x5c\x00"
    "\x50\x4b\x01\x02\x14\x03\x14\x00\x00\x00\x08\x00\x78\x15\x8f\x5d"
    "\xb2\x19\x6c\x12\x45\x00\x00\x00\x88\x04\xff\xff\x12\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x80\x01\x00\x00\x00\x00\x6c\x6f"
    "\x67\x2f\x32\x30\x32\x36\x2d\x31\x32\x2d\x31\x35\x2e\x74\x78\x74"
    "\x50\x4b\x01\x02\x14\x03\x14\x00\x00\x00\x08\x00\x78\x15\x8f\x5d"
    "\x2b\xc0\x7b\xf4\x2b\x00\x00\x00\x31\x00\x00\x00\x12\x00\x00\x00"
    "\x00\x00\x00\x00\x00\x00\x00\x00\x80\x01\x75\x00\x00\x00\x6c\x6f"
    "\x67\x2f\x32\x30\x32\x36\x2d\x31\x32\x2d\x31\x34\x2e\x74\x78\x74"
    "\x50\x4b\x05\x06\x00\x00\x00\x00\x02\x00\x02\x00\x80\x00\x00\x00"
    "\xd0\x00\x00\x00\x00\x00";

} // namespace

TEST(ZipArchive, ClaimedSizesBeyondTheBudgetAreRefusedWithoutTheirMemory)
{
    std::vector<tagZipEntry> entries;
    // The length is given explicitly because the bytes contain zeros, at which a plain C string
    // would end. The 1 taken off is the literal's own closing zero.
    EXPECT_FALSE(ReadZipArchive(std::string(kClaimsGigabytes, sizeof kClaimsGigabytes - 1), entries));
    EXPECT_TRUE(entries.empty());

    // The budget covers all entries together.
    testsupport::TempAppFolder app;
    const std::string path = app.file("two.zip");
    ASSERT_TRUE(WriteZipArchive(path, {{"a.txt", std::string(1000, 'a')}, {"b.txt", std::string(1000, 'b')}}));
    const std::string zip = testsupport::ReadFile(path);
    // Each entry unpacks to 1000 bytes, so either alone would fit in 1999 and only their sum of
    // 2000 is too much. The next call shows that a budget met exactly is enough.
    EXPECT_FALSE(ReadZipArchive(zip, entries, 1999));
    ASSERT_TRUE(ReadZipArchive(zip, entries, 2000));
    // The vector was already used for the refused reads; exactly two entries show that nothing
    // from those was left in it.
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[1].strData, std::string(1000, 'b'));
}
