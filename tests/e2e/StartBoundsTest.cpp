// The program as a process against huge files in its program folder and a
// web service whose answers are huge or never come: it reads none of them
// whole, sets the files aside as damaged, refuses the answers, keeps its
// memory within a fixed bound, shows its main window while an answer is still
// held, and a stop signal at any moment of the start ends it with 0.
#include "support/AnswerServer.h"
#include "support/DealerProcess.h"
#include "support/TestSupport.h"
#include "win/Profile.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

using namespace testsupport;
using EAnswer = AnswerServer::EAnswer;

namespace {

constexpr uintmax_t kGiB = uintmax_t(1) << 30;
// What the client may hold at its peak with every bound kept: the program
// with its windows, stores and libraries, and no answer or file past its
// bound. Reading any one planted file or answer whole goes far beyond.
constexpr long kPeakBoundKiB = 400 * 1024;

// A file of that length that takes no disk (a sparse file of zeros).
void PlantFile(const std::string& path, uintmax_t size)
{
    WriteFile(path, "");
    std::filesystem::resize_file(path, size);
}

// The program's peak resident memory (VmHWM), in KiB; -1 when unknown.
long PeakKiB(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

class StartBounds : public ::testing::Test
{
protected:
    void SetUp() override { ::chmod(m_runtime.path().c_str(), 0700); }
    void TearDown() override
    {
        if (m_pid > 0 && !m_bEnded) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, &m_status, 0);
        }
    }

    // Huge cache files of both environments and a huge formula library of
    // the user demo01.
    void PlantHugeFiles()
    {
        PlantFile(m_app.file("KData/Real/K_1_5.dat"), 2 * kGiB);
        PlantFile(m_app.file("KData/Demo/K_1_5.dat"), 2 * kGiB);
        PlantFile(m_app.file("UserData/demo01/formular.dat"), kGiB);
    }

    void Spawn(const std::vector<std::string>& args)
    {
        std::vector<std::string> env;
        for (char** e = environ; *e; ++e) env.emplace_back(*e);
        env.push_back("XDG_RUNTIME_DIR=" + m_runtime.path());
        env.push_back("XDG_DATA_HOME=" + m_data.path());
        env.push_back("QT_QPA_PLATFORM=offscreen");
        std::vector<char*> envp;
        for (std::string& e : env) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string bin = RAVN5_BIN_PATH;
        std::vector<std::string> all{bin};
        all.insert(all.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& a : all) argv.push_back(a.data());
        argv.push_back(nullptr);
        ASSERT_EQ(posix_spawn(&m_pid, bin.c_str(), nullptr, nullptr, argv.data(), envp.data()), 0);
    }

    std::string Log() const
    {
        const std::time_t t = std::time(nullptr);
        std::tm lt{};
        localtime_r(&t, &lt);
        return ReadFile(m_app.file("log/" + std::to_string(lt.tm_year + 1900) + "-" + std::to_string(lt.tm_mon + 1) +
                                   "-" + std::to_string(lt.tm_mday) + ".txt"));
    }
    std::string LogTail() const
    {
        const std::string text = Log();
        return text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
    }

    // Waits for the condition, or for the program to end by itself.
    bool WaitFor(const std::function<bool()>& cond, int timeoutMs)
    {
        WaitUntil([&] { return Ended() || cond(); }, timeoutMs);
        return cond();
    }
    bool Ended()
    {
        m_bEnded = m_bEnded || ::waitpid(m_pid, &m_status, WNOHANG) == m_pid;
        return m_bEnded;
    }
    std::string Outcome() const { return m_bEnded ? "status " + std::to_string(m_status) : "still running"; }
    // A stop signal; true when the program then ended with 0.
    bool StopEndsWithZero(int timeoutMs)
    {
        ::kill(m_pid, SIGTERM);
        WaitUntil([&] { return Ended(); }, timeoutMs);
        return m_bEnded && WIFEXITED(m_status) && WEXITSTATUS(m_status) == 0;
    }

    TempAppFolder m_app;
    TempDir m_runtime, m_data;
    pid_t m_pid = -1;
    int m_status = 0;
    bool m_bEnded = false;
};

} // namespace

// The stop comes while the start works through the program folder, before
// any event loop has run: it is kept, and the program ends with 0.
TEST_F(StartBounds, AStopSignalDuringTheStartEndsItWithZero)
{
    PlantHugeFiles();
    Spawn({});
    ASSERT_TRUE(WaitFor([&] { return Log().find("It is starting...") != std::string::npos; }, 60000)) << LogTail();
    EXPECT_TRUE(StopEndsWithZero(60000)) << Outcome() << "\n" << LogTail();
    EXPECT_NE(Log().find("exit instance end..."), std::string::npos) << LogTail();
}

TEST_F(StartBounds, HugeFilesAndAnswersLeaveTheClientBoundedAndItsWindowFree)
{
    DealerProcess dealer;
    ASSERT_TRUE(dealer.Ready());
    PointAppFolderAtDealer(m_app, dealer, "[log]\nclient_loglevel=1\n");
    // This user has asked not to see the login disclaimer again.
    WriteFile(m_app.file("UserData/demo01/setting.ini"),
              "[MZSM]\nNotShowAgain=1\n[DefaultMode]\nLastTime=2026-01-01 00:00:00\n");
    PlantHugeFiles();

    constexpr size_t kHuge = size_t(400) << 20;
    AnswerServer server;
    server.Serve("/public/app/startLog", EAnswer::Flood, kHuge);
    server.Serve("/public/app/updateImei", EAnswer::Stall);
    server.Serve("/serverList", EAnswer::Flood, kHuge);
    server.Serve("/live/list", EAnswer::Big, kHuge);
    server.Serve("/stat/collect", EAnswer::Flood, kHuge);
    server.Serve("/queryVersion", EAnswer::Flood, kHuge);
    ASSERT_TRUE(server.Start());
    const CString client(m_app.file("config/zqclt.ini").c_str());
    const CString servers(m_app.file("config/zqsvrDemo.ini").c_str());
    for (const auto& [ini, section, key, value] :
         {std::tuple{client, u"log", u"Url", server.Base()},
          std::tuple{client, u"ServerList", u"Url", server.Base() + "/serverList"},
          std::tuple{client, u"risk", u"host", server.Base() + "/stat/collect"},
          // A held answer would hold a waiting thread for ten minutes.
          std::tuple{client, u"HTTP", u"total_timeout_ms", std::string("600000")},
          std::tuple{servers, u"NEWS", u"redirect", server.Base()},
          std::tuple{servers, u"URL", u"LiveList", server.Base() + "/live/list"}})
        ASSERT_TRUE(WritePrivateProfileStringW(section, key, CString(value), ini));

    Spawn({"zivadi5://rgs/?login_name=demo01&pwd=Demo#2024&account_type=demo&lang=zh_CN&"});
    // The main window comes up while the device report is still held, and
    // the answers past their bounds are refused by name.
    const char* lines[] = {"main frame shown after login", "server list: answer refused, more than 262144 bytes",
                           "live list: answer refused, more than 262144 bytes",
                           "start log: answer refused, more than 1048576 bytes"};
    const bool reached = WaitFor(
        [&] {
            const std::string text = Log();
            for (const char* line : lines)
                if (text.find(line) == std::string::npos) return false;
            return server.Held() == 1;
        },
        240000);
    const long peak = PeakKiB(m_pid);
    ASSERT_TRUE(reached) << "held " << server.Held() << "\n" << LogTail();
    RecordProperty("peak_kib", std::to_string(peak));
    EXPECT_GT(peak, 0);
    EXPECT_LT(peak, kPeakBoundKiB);

    // The huge files were set aside unread; nothing huge was written.
    for (const char* file : {"KData/Real/K_1_5.dat", "KData/Demo/K_1_5.dat", "UserData/demo01/formular.dat"}) {
        EXPECT_FALSE(std::filesystem::exists(m_app.file(file))) << file;
        EXPECT_TRUE(std::filesystem::exists(m_app.file(std::string(file) + ".damaged"))) << file;
    }
    for (const auto& e : std::filesystem::recursive_directory_iterator(m_app.path())) {
        if (!e.is_regular_file() || e.path().extension() == ".damaged") continue;
        EXPECT_LT(e.file_size(), uintmax_t(32) << 20) << e.path();
    }

    // The window's thread waits on no answer: the stop is taken at once.
    EXPECT_TRUE(StopEndsWithZero(60000)) << Outcome() << "\n" << LogTail();
    EXPECT_EQ(server.Held(), 1) << "the report was still held when the program ended";
    EXPECT_NE(Log().find("exit instance end..."), std::string::npos) << LogTail();
}
