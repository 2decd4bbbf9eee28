// The program as a process, offscreen: its start-up order in the log, a
// second start that hands over and ends with 0, the secrets of its command
// line kept out of the log, and a stop signal that shuts it down with 0.
#include "AppEnv.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <filesystem>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

using namespace testsupport;

namespace {

pid_t Spawn(const std::vector<std::string>& args)
{
    const char* bin = std::getenv("RAVN5_BIN");
    if (!bin) return -1;
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(bin));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawn(&pid, bin, nullptr, nullptr, argv.data(), environ) != 0) return -1;
    return pid;
}

// The exit code, or -1 when it did not end within the time (then it is killed).
int WaitExit(pid_t pid, int timeoutMs)
{
    int status = 0;
    const bool ended = WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeoutMs);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

std::string DailyLog(const AppEnv& env)
{
    const std::time_t t = std::time(nullptr);
    std::tm lt{};
    localtime_r(&t, &lt);
    return env.app.file("log/" + std::to_string(lt.tm_year + 1900) + "-" + std::to_string(lt.tm_mon + 1) + "-" +
                        std::to_string(lt.tm_mday) + ".txt");
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

} // namespace

TEST(Program, StartsInOrderHandsOverToTheFirstAndStopsWithZero)
{
    ASSERT_TRUE(std::getenv("RAVN5_BIN"));
    AppEnv env;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const pid_t first = Spawn({"zivadi5://rgs/?login_name=zed&pwd=TopSecret1&token=Tk9xyz&"});
    ASSERT_GT(first, 0);
    const std::string log = DailyLog(env);
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(log).find("initinstance 16.1..") != std::string::npos; }, kEventWaitMs))
        << ReadFile(log);

    std::string text = ReadFile(log);
    size_t at = 0;
    for (const char* line : {"It is starting...", "os ver:", "NOT use dump", "6...", "7...", "7.5...",
                             "after delay load library...", "7.7...", "7.8...", "cmainframe oncreate end...", "8...",
                             "initinstance 10...", "initinstance 11...", "initinstance 16...", "initinstance 16.1.."}) {
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << " missing or out of order in\n" << text;
        at = found;
    }

    // A second start hands its command line over and ends with 0 before it
    // writes any log line.
    const pid_t second = Spawn({"--foo"});
    ASSERT_GT(second, 0);
    EXPECT_EQ(WaitExit(second, kEventWaitMs), 0);
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(log).find("activation by a second start") != std::string::npos; }));
    text = ReadFile(log);
    EXPECT_EQ(Count(text, "It is starting..."), 1u);

    ::kill(first, SIGTERM);
    EXPECT_EQ(WaitExit(first, kEventWaitMs), 0);
    text = ReadFile(log);
    EXPECT_NE(text.find("exit instance end..."), std::string::npos);
    for (const char* secret : {"TopSecret1", "Tk9xyz"}) EXPECT_EQ(text.find(secret), std::string::npos) << secret;
    // The scheme's desktop entry was written for this program.
    EXPECT_NE(ReadFile(env.dataDir.file("applications/ravn5-zivadi5.desktop")).find("x-scheme-handler/zivadi5"),
              std::string::npos);
}

TEST(Program, CrashWritesItsReportWhenTheSwitchIsOn)
{
    ASSERT_TRUE(std::getenv("RAVN5_BIN"));
    AppEnv env;
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    // The shipped server ini has the reporter off; switch it on.
    std::string ini = ReadFile(env.app.file("config/zqsvr.ini"));
    const size_t at = ini.find("usedmp=0");
    ASSERT_NE(at, std::string::npos);
    ini.replace(at, 8, "usedmp=1");
    WriteFile(env.app.file("config/zqsvr.ini"), ini);
    const pid_t pid = Spawn({});
    ASSERT_GT(pid, 0);
    const std::string log = DailyLog(env);
    ASSERT_TRUE(WaitUntil([&] { return ReadFile(log).find("initinstance 16.1..") != std::string::npos; }, kEventWaitMs));
    EXPECT_EQ(ReadFile(log).find("NOT use dump"), std::string::npos);
    ::kill(pid, SIGSEGV);
    EXPECT_EQ(WaitExit(pid, kEventWaitMs), -SIGSEGV);
    std::string report;
    for (const auto& e : std::filesystem::directory_iterator(env.app.file("log")))
        if (e.path().filename().string().rfind("crash-", 0) == 0) report = ReadFile(e.path().string());
    EXPECT_NE(report.find("signal: 11"), std::string::npos) << report;
    EXPECT_NE(report.find("version: 5.0.0"), std::string::npos);
    EXPECT_NE(report.find("backtrace:"), std::string::npos);
}
