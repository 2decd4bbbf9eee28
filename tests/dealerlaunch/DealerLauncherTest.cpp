/*
 * Checks the READY line parser, the launcher and the port picker, with /bin/sh scripts playing the
 * dealer, so that no real one is needed. A script prints the READY line itself, and those that
 * have to stay alive then exec sleep, which keeps the shell's pid: a signal sent to that pid
 * reaches the process that is really running. The launcher tests start such a script, look at its
 * ports and output, end it, and then ask the system whether the pid is gone. The launcher is a
 * local object, so a dealer still running when an ASSERT leaves a test early ends with it.
 */
#include "dealerlaunch/DealerLauncher.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>

using dealerlaunch::DealerLauncher;
using dealerlaunch::DealerPorts;
using testsupport::kEventWaitMs;

namespace {

// A dealer played by /bin/sh running `script`, with `args` as $1, $2, ...
bool StartScript(DealerLauncher& dealer, const std::string& script, int timeoutMs = kEventWaitMs,
                 const std::vector<std::string>& args = {}, const std::string& stderrCopy = {})
{
    // After "sh -c script" the next word becomes $0; "dealer" fills that place so that args begin
    // at $1.
    std::vector<std::string> all{"-c", script, "dealer"};
    all.insert(all.end(), args.begin(), args.end());
    return dealer.Start("/bin/sh", all, timeoutMs, stderrCopy);
}

// The shell only prints these ports and opens no socket, so the fixed numbers cannot clash with
// ports in use.
const std::string kReady = "echo 'RAVN5-DEALER READY trade=1 msg=2 quote=3 web=4'";

// The process is gone and reaped: not even a zombie is left.
bool Gone(pid_t pid) { return pid > 0 && ::kill(pid, 0) == -1 && errno == ESRCH; }

// A file that cannot be opened reads as an empty string, so a comparison with expected text fails.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

} // namespace

TEST(DealerReadyLine, OnlyAWholeWellFormedLineGivesThePorts)
{
    const std::optional<DealerPorts> none;
    // 65535 is the highest port taken; 65536 must be refused, not cut to 16 bits, which would make
    // it 0.
    const struct
    {
        const char* output;
        std::optional<DealerPorts> ports;
    } cases[] = {
        {"RAVN5-DEALER READY trade=40001 msg=40002 quote=40003 web=40004\n", DealerPorts{40001, 40002, 40003, 40004}},
        {"loading the books\nRAVN5-DEALER READY trade=1 msg=2 quote=3 web=65535\n", DealerPorts{1, 2, 3, 65535}},
        // Still being written: the web port may have more digits to come.
        {"RAVN5-DEALER READY trade=1 msg=2 quote=3 web=8", none},
        {"RAVN5-DEALER READY trade=0 msg=2 quote=3 web=4\n", none},
        {"RAVN5-DEALER READY trade=1 msg=2 quote=3 web=65536\n", none},
        {"RAVN5-DEALER READY trade=1 msg=2 quote=3\n", none},
        {"RAVN5-DEALER READY trade=1 msg=2 quote=3 web=4 more\n", none},
        {"RAVN5-DEALER READY trade=1 msg=-2 quote=3 web=4\n", none},
        {"RAVN5-DEALER READY trade=1 quote=3 msg=2 web=4\n", none},
        {"said: RAVN5-DEALER READY trade=1 msg=2 quote=3 web=4\n", none},
        {"", none},
    };
    for (const auto& c : cases) EXPECT_EQ(dealerlaunch::ReadyPorts(c.output), c.ports) << c.output;
}

TEST(DealerLauncher, StartsOnTheGivenPortsAndStopsWithSigterm)
{
    // The ports it reports are the ones it was given, by name, whatever
    // their order on the command line.
    const std::string script = "while [ $# -gt 1 ]; do case $1 in --port-trade) t=$2;; --port-msg) m=$2;; "
                               "--port-quote) q=$2;; --port-web) w=$2;; esac; shift; done; "
                               "echo \"RAVN5-DEALER READY trade=$t msg=$m quote=$q web=$w\"; "
                               "echo listening >&2; exec sleep 600";
    // Four different values, so that two ports swapped by name would show. The script looks at $1
    // and $2 and shifts by one word: after "--port-trade 11111" sets t, the round that sees 11111
    // as $1 matches nothing.
    const DealerPorts given{11111, 22222, 33333, 44444};
    DealerLauncher dealer;
    ASSERT_TRUE(StartScript(dealer, script, kEventWaitMs, dealerlaunch::PortArgs(given))) << dealer.Why();
    EXPECT_TRUE(dealer.Ready());
    EXPECT_EQ(dealer.Ports(), given);
    EXPECT_TRUE(dealer.Running());
    // The script writes this after the READY line, so it may not have arrived yet when Start
    // returns.
    EXPECT_TRUE(dealer.WaitStderr("listening", kEventWaitMs));

    const dealerlaunch::Ending ending = dealer.Stop();
    EXPECT_EQ(ending.code, -SIGTERM);
    EXPECT_FALSE(ending.killed);
    EXPECT_FALSE(dealer.Running());
    EXPECT_FALSE(dealer.Ready());
    // Pid() still gives the ended dealer's pid; with -1 Gone would be false.
    EXPECT_TRUE(Gone(dealer.Pid()));
    // A second stop finds it ended and keeps how.
    EXPECT_EQ(dealer.Stop().code, -SIGTERM);
}

TEST(DealerLauncher, AStartThatFailsSaysWhyAndLeavesNoProcess)
{
    // Each wait but the silent dealer's ends with the dealer's end, not with
    // its bound: the reason says which.
    const struct
    {
        const char* name;
        const char* program;
        const char* script;
        int timeoutMs;
        // Every one of these pieces must occur in Why().
        std::vector<std::string> said;
    } cases[] = {
        {"an error", "/bin/sh", "echo 'cannot listen: Address already in use' >&2; exit 3", 60000,
         {"ended before its READY line, with exit code 3", "cannot listen: Address already in use"}},
        {"a port of 0", "/bin/sh", "echo 'RAVN5-DEALER READY trade=0 msg=2 quote=3 web=4'", 60000,
         {"ended before its READY line, with exit code 0", "first line: \"RAVN5-DEALER READY trade=0"}},
        {"no such program", "/nonexistent/ravn5-dealer", "", 60000,
         {"ended before its READY line, with exit code 127", "exec of the dealer failed"}},
        {"silence", "/bin/sh", "exec sleep 600", 300, {"no READY line within 300 ms", "error output: none"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DealerLauncher dealer;
        // The missing program fails in a child that already exists, hence an exit code of 127 and
        // a pid to check below.
        EXPECT_FALSE(dealer.Start(c.program, {"-c", c.script}, c.timeoutMs));
        for (const std::string& s : c.said) EXPECT_NE(dealer.Why().find(s), std::string::npos) << dealer.Why();
        EXPECT_FALSE(dealer.Ready());
        EXPECT_FALSE(dealer.Running());
        EXPECT_TRUE(Gone(dealer.Pid()));
    }
}

TEST(DealerLauncher, WaitsForTheWholeReadyLine)
{
    DealerLauncher dealer;
    // During the pause the output ends in "web=8" without a newline; taking it then would give
    // port 8 where the whole line says 8080.
    ASSERT_TRUE(StartScript(dealer, "printf 'RAVN5-DEALER READY trade=1 msg=2 quote=3 web=8'; sleep 0.5; "
                                    "printf '080\\n'; exec sleep 600"))
        << dealer.Why();
    EXPECT_EQ(dealer.Ports().web, 8080);
}

TEST(DealerLauncher, KillsADealerThatOutlastsTheStopsBound)
{
    DealerLauncher dealer;
    // An ignored signal stays ignored through exec.
    ASSERT_TRUE(StartScript(dealer, "trap '' TERM; " + kReady + "; exec sleep 600")) << dealer.Why();
    // SIGTERM has no effect here, so the full 200 ms pass before SIGKILL, which no process can
    // ignore.
    const dealerlaunch::Ending ending = dealer.Stop(200);
    EXPECT_TRUE(ending.killed);
    EXPECT_EQ(ending.code, -SIGKILL);
    EXPECT_TRUE(Gone(dealer.Pid()));
}

TEST(DealerLauncher, StartsAgainWithTheSameCommandAndItsOwnOutput)
{
    testsupport::TempDir dir;
    const std::string starts = dir.file("starts"), copy = dir.file("dealer-err.txt");
    // Each start adds a line to the file named by $1 and reports the line count, so the first says
    // "start 1" and the second "start 2". This works only if StartAgain passes the same argument.
    const std::string script = "echo x >> \"$1\"; echo \"start $(wc -l < \"$1\")\" >&2; " + kReady + "; exec sleep 600";
    // Declared outside the block so that the pid can be checked after the launcher is destroyed.
    pid_t second = -1;
    {
        DealerLauncher dealer;
        ASSERT_TRUE(StartScript(dealer, script, kEventWaitMs, {starts}, copy)) << dealer.Why();
        // Without this wait the kill could come before the line has been read.
        ASSERT_TRUE(dealer.WaitStderr("start 1", kEventWaitMs));
        const pid_t first = dealer.Pid();
        dealer.Kill();
        EXPECT_FALSE(dealer.Running());
        EXPECT_TRUE(Gone(first));
        EXPECT_EQ(dealer.Stop().code, -SIGKILL);

        ASSERT_TRUE(dealer.StartAgain(kEventWaitMs)) << dealer.Why();
        second = dealer.Pid();
        EXPECT_NE(second, first);
        EXPECT_TRUE(dealer.Running());
        EXPECT_EQ(dealer.Ports(), (DealerPorts{1, 2, 3, 4}));
        ASSERT_TRUE(dealer.WaitStderr("start 2", kEventWaitMs));
        // Stderr() starts afresh with each start, unlike the copy file.
        EXPECT_EQ(dealer.Stderr().find("start 1"), std::string::npos) << dealer.Stderr();
    }
    // Its end goes with the object; the copy holds what both starts said.
    EXPECT_TRUE(Gone(second));
    EXPECT_EQ(ReadFile(copy), "start 1\nstart 2\n");
}

TEST(DealerLauncher, WaitStderrCountsAndEndsWhenTheDealerDoes)
{
    DealerLauncher dealer;
    ASSERT_TRUE(StartScript(dealer, kReady + "; echo tick >&2; echo tick >&2; exit 0")) << dealer.Why();
    EXPECT_TRUE(dealer.WaitStderr("tick", kEventWaitMs, 2));
    // Its output is closed: no third tick can come, and the wait says so at once.
    EXPECT_FALSE(dealer.WaitStderr("tick", kEventWaitMs, 3));
    // The dealer ended by itself, so its own exit code is reported and not a signal.
    EXPECT_EQ(dealer.Stop().code, 0);
}

TEST(DealerLauncher, ADealerEndsWithTheThreadThatStartedIt)
{
    DealerLauncher dealer;
    // The join ends the starting thread and also makes sure Start has returned before this thread
    // uses the launcher.
    std::thread([&] { EXPECT_TRUE(StartScript(dealer, kReady + "; exec sleep 600")) << dealer.Why(); }).join();
    // The signal and the exit take a moment after the join, so the end is polled for.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !dealer.Running(); }));
    EXPECT_EQ(dealer.Stop().code, -SIGTERM);
}

TEST(DealerPortPick, PortsAreDistinctFreeAndBelowTheSystemsOwnRange)
{
    // The file's first number is the low end of the range; if it cannot be opened, low stays at
    // 32768, the usual Linux value.
    int low = 32768;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low;
    const std::vector<uint16_t> ports = dealerlaunch::PickFreePorts(4);
    ASSERT_EQ(ports.size(), 4u);
    EXPECT_EQ(std::set<uint16_t>(ports.begin(), ports.end()).size(), 4u);
    for (uint16_t port : ports) {
        EXPECT_LT(port, low);
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(fd, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_port = htons(port);
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The bind succeeds only if no other socket holds the port; SO_REUSEADDR is left unset so
        // that it cannot soften the check.
        EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof addr), 0) << port;
        ::close(fd);
    }
}
