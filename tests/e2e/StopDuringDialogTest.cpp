// A stop signal while a modal dialog of the login is open: the first-use
// display defaults of a new user, asked after the login before the main frame
// shows. The program closes as its exit command does: the dialog is
// cancelled, the exit runs to its end, the code is 0. Its daily log is the
// user's alone.
#include "support/DealerProcess.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>

extern char** environ;

using namespace testsupport;

TEST(StopDuringDialog, StopSignalAtTheFirstUseDialogEndsCleanlyWithZero)
{
    DealerProcess dealer;
    ASSERT_TRUE(dealer.Ready());
    TempAppFolder app;
    TempDir runtimeDir, dataDir;
    ::chmod(runtimeDir.path().c_str(), 0700);
    PointAppFolderAtDealer(app, dealer, "[log]\nclient_loglevel=1\n");
    // A user who has never logged in here: no folder of theirs yet.

    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.emplace_back(*e);
    env.push_back("XDG_RUNTIME_DIR=" + runtimeDir.path());
    env.push_back("XDG_DATA_HOME=" + dataDir.path());
    env.push_back("QT_QPA_PLATFORM=offscreen");
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    std::string bin = RAVN5_BIN_PATH;
    std::string url = "zivadi5://rgs/?login_name=demo01&pwd=Demo#2024&account_type=demo&lang=zh_CN&";
    char* argv[] = {bin.data(), url.data(), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, bin.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    const std::time_t t = std::time(nullptr);
    std::tm lt{};
    localtime_r(&t, &lt);
    const std::string log = app.file("log/" + std::to_string(lt.tm_year + 1900) + "-" + std::to_string(lt.tm_mon + 1) +
                                     "-" + std::to_string(lt.tm_mday) + ".txt");
    const bool asked =
        WaitUntil([&] { return ReadFile(log).find("asking for the display defaults") != std::string::npos; }, kEventWaitMs);
    ::kill(pid, SIGTERM);
    int status = 0;
    const bool ended = WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, kEventWaitMs);
    if (!ended) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    const std::string text = ReadFile(log);
    ASSERT_TRUE(asked) << text.substr(text.size() > 4000 ? text.size() - 4000 : 0);
    EXPECT_TRUE(ended);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0)
        << (WIFSIGNALED(status) ? "signal " + std::to_string(WTERMSIG(status)) : "exit " + std::to_string(WEXITSTATUS(status)));
    EXPECT_NE(text.find("exit instance end..."), std::string::npos) << text.substr(text.size() > 3000 ? text.size() - 3000 : 0);

    struct stat st{};
    ASSERT_EQ(::stat(log.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the daily log names accounts and servers";
}
