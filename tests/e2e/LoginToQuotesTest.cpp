// The program as a person starts it from a web link: the dealer on free
// ports, `ravn5` offscreen with a program folder whose server lists point at
// the dealer and the login on its command line. It logs in, shows the main
// frame, the session holds the account and its product list, the first
// product's quote is in the quote store within 2 s of the hand-over and then
// moves with the stream, and a
// stop signal ends it cleanly. Pictures of the login window and of the main
// frame are saved under the build's test output folder.
#include "support/DealerProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <regex>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

using namespace testsupport;

namespace {

std::string E2eDailyLog(const TempAppFolder& app)
{
    const std::time_t t = std::time(nullptr);
    std::tm lt{};
    localtime_r(&t, &lt);
    return app.file("log/" + std::to_string(lt.tm_year + 1900) + "-" + std::to_string(lt.tm_mon + 1) + "-" +
                    std::to_string(lt.tm_mday) + ".txt");
}

} // namespace

TEST(LoginToQuotes, FromTheCommandLineToLiveQuotesAndACleanExit)
{
    DealerProcess dealer;
    ASSERT_TRUE(dealer.Ready());
    TempAppFolder app;
    TempDir runtimeDir, dataDir;
    ::chmod(runtimeDir.path().c_str(), 0700);
    PointAppFolderAtDealer(app, dealer, "[log]\nclient_loglevel=1\n");
    // This user has asked not to see the login disclaimer again.
    WriteFile(app.file("UserData/demo01/setting.ini"), "[MZSM]\nNotShowAgain=1\n[DefaultMode]\nLastTime=2026-01-01 00:00:00\n");
    const std::string shots = RAVN5_E2E_OUTPUT;
    std::filesystem::create_directories(shots);
    std::filesystem::remove(shots + "/login.png");
    std::filesystem::remove(shots + "/mainframe.png");

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("XDG_RUNTIME_DIR=" + runtimeDir.path());
    env.push_back("XDG_DATA_HOME=" + dataDir.path());
    env.push_back("QT_QPA_PLATFORM=offscreen");
    env.push_back("RAVN5_SNAPSHOT_DIR=" + shots);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string bin = RAVN5_BIN_PATH;
    std::string url = "zivadi5://rgs/?login_name=demo01&pwd=Demo#2024&account_type=demo&lang=zh_CN&";
    char* argv[] = {bin.data(), url.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, bin.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    // The program is stopped once it has logged the stream's second price:
    // the wait ends with that line (or with a program that ended by itself);
    // its bound only has to hold on a loaded machine.
    const std::string log = E2eDailyLog(app);
    int status = 0;
    bool ended = false;
    auto live = [&] { return ReadFile(log).find("live quote of ") != std::string::npos; };
    WaitUntil(
        [&] {
            ended = ended || ::waitpid(pid, &status, WNOHANG) == pid;
            return ended || live();
        },
        kEventWaitMs);
    const bool shown = live();
    std::string text = ReadFile(log);
    if (!ended) ::kill(pid, SIGTERM);
    ended = ended || WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, kEventWaitMs);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ASSERT_TRUE(shown) << text.substr(text.size() > 4000 ? text.size() - 4000 : 0);

    // In order: the login window, the trade login, the quote side, the hand-over.
    size_t at = 0;
    for (const char* line : {"initinstance 11...", "[login]: OnTypeStates StartLinkSrv", "Start test market server",
                             "Success connect market server", "main frame shown after login", "Login done:",
                             "first quote of ", "live quote of "}) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line;
        at = found;
    }
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(Login done: account=demo01 products=(\d+) accounts=(\d+))")));
    EXPECT_GT(std::stoi(m[1]), 0);
    EXPECT_EQ(std::stoi(m[2]), 1);
    ASSERT_TRUE(std::regex_search(
        text, m, std::regex(R"(first quote of \w+ after (\d+) ms, buy ([0-9.]+), sell ([0-9.]+))")));
    EXPECT_LE(std::stoi(m[1]), 2000);
    // The customer buys at the ask: the buy price stays above the sell price
    // once the trade side has applied its symbol's spread.
    EXPECT_GT(std::stod(m[2]), std::stod(m[3])) << m[0];
    // The price moved afterwards: the stream is live, not only the first page.
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(live quote of \w+ after (\d+) ms)")));
    EXPECT_EQ(text.find("Demo#2024"), std::string::npos);

    EXPECT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_GT(std::filesystem::file_size(shots + "/login.png"), 1000u);
    EXPECT_GT(std::filesystem::file_size(shots + "/mainframe.png"), 1000u);
}
