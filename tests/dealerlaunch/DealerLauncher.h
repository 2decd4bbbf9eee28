// Starts the demo dealer's binary as a child process and knows it only from
// outside: its command line, the READY line it prints once every port
// listens, its output and its signals. Nothing of the program, no test
// framework and no Qt, so that the in-process tests and the journeys start
// their dealers the same way; each keeps its own failures and reports.
#pragma once

#include <sys/types.h>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace dealerlaunch {

// The four loopback ports a dealer listens on.
struct DealerPorts
{
    uint16_t trade = 0, msg = 0, quote = 0, web = 0;
    bool operator==(const DealerPorts&) const = default;
};

// The ports of the line "RAVN5-DEALER READY trade=<port> msg=<port>
// quote=<port> web=<port>" in what the dealer wrote to its standard output.
// Only a whole line counts: "web=8" may still become "web=8080". Nothing
// when there is no such line or a port in it is 0 or out of range.
std::optional<DealerPorts> ReadyPorts(std::string_view output);

// The dealer's arguments that put it on these ports (0: one it chooses).
std::vector<std::string> PortArgs(const DealerPorts& ports);

// `count` different loopback ports that are free now, all below the lowest
// port the system hands out for a connection of its own choosing: a dealer
// started again on them finds them still free, where one of those would be
// taken by some connection while the dealer was down. A port can still be
// taken before the dealer listens on it (its error output then says
// "Address already in use").
std::vector<uint16_t> PickFreePorts(size_t count);

// How a dealer's process ended: its exit code, or -signal; -1 when none was
// started. `killed`: it was still there at the end of a stop's bound.
struct Ending
{
    int code = -1;
    bool killed = false;
};

// One dealer process at a time, started again as often as asked. It gets
// SIGTERM when the thread that started it ends (so a crashed test leaves
// none behind): start it on the test's own thread.
class DealerLauncher
{
public:
    DealerLauncher() = default;
    // Stops a dealer still running (SIGTERM, then SIGKILL after kStopMs).
    ~DealerLauncher();
    DealerLauncher(const DealerLauncher&) = delete;
    DealerLauncher& operator=(const DealerLauncher&) = delete;

    // How long a stop without a bound of its own waits for the dealer to
    // end after SIGTERM (it ends at once; the bound is for a loaded machine).
    static constexpr int kStopMs = 30000;

    // Starts `program` with `args` (a running dealer is stopped first) and
    // waits for its READY line, up to timeoutMs; the wait ends at once when
    // the dealer ends first. True once it is READY; otherwise the dealer is
    // gone and Why() says what happened, with its error output.
    // stderrCopy: a file that every start's error output is appended to as
    // it comes (it outlives the process: a failed run's evidence).
    bool Start(const std::string& program, const std::vector<std::string>& args, int timeoutMs,
               const std::string& stderrCopy = {});
    // Starts it again with the program and arguments of the last Start: with
    // ports given there, on the same ports.
    bool StartAgain(int timeoutMs);

    bool Ready() const { return m_ready; }
    // The ports of its READY line; kept after it ends, until the next start.
    const DealerPorts& Ports() const { return m_ports; }
    pid_t Pid() const { return m_pid; }
    // Why the last start failed.
    const std::string& Why() const { return m_why; }

    // True while the process of the last start has not ended.
    bool Running();
    // Sends SIGTERM and waits up to timeoutMs for the end, then SIGKILL.
    // A dealer that has already ended keeps the ending it had.
    Ending Stop(int timeoutMs = kStopMs);
    // Ends it at once with SIGKILL: no chance to save anything, and its
    // clients see their connections drop.
    void Kill();

    // What the dealer of the last start has written so far.
    std::string Stdout() const;
    std::string Stderr() const;
    // Waits up to timeoutMs for `text` to be on its error output `times`
    // times; false at once when the dealer has closed its output short of it.
    bool WaitStderr(const std::string& text, int timeoutMs, size_t times = 1) const;

private:
    bool Launch(int timeoutMs);
    void ReaderLoop(int outFd, int errFd, int copyFd);
    bool Reap(int timeoutMs);
    void Forget();

    std::string m_program;
    std::vector<std::string> m_args;
    std::string m_stderrCopy;

    pid_t m_pid = -1;
    int m_pidFd = -1;
    int m_status = 0;
    bool m_reaped = false;
    bool m_ready = false;
    DealerPorts m_ports;
    std::string m_why;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_cond;
    std::string m_stdout;
    std::string m_stderr;
    bool m_eof = false;
    std::thread m_reader;
};

} // namespace dealerlaunch
