/*
 * Runs a dealer as a child process, learns its ports from the READY line it prints, and ends it
 * again. Launch forks the child with two pipes for its output and hands their read ends to a
 * reader thread, which fills m_stdout and m_stderr and sets m_eof under m_mutex, waking waiters
 * through m_cond. The process fields (m_pid, m_status, m_reaped) are used without that lock. Reap
 * alone collects the exit status, and the reader is joined only after that, since it runs until
 * both pipes are closed.
 */
#include "dealerlaunch/DealerLauncher.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstring>
#include <fstream>
#include <random>

namespace dealerlaunch {

namespace {

using Clock = std::chrono::steady_clock;

// Rounds down to whole milliseconds and never goes negative, because poll would take a negative
// timeout as no limit.
int MsLeft(Clock::time_point end)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

// The dealer's output is kept to its last half mebibyte or so: a dealer that
// logs for a long test must not grow the test's memory without end.
constexpr size_t kMaxCapture = 1024 * 1024;

// Cuts to half the cap rather than to the cap, so that the costly erase comes once per half
// mebibyte and not on each append: 1048577 bytes lose the first 524289 and keep 524288. The cut
// may fall inside a line.
void AppendCapped(std::string& s, const char* data, size_t n)
{
    s.append(data, n);
    if (s.size() > kMaxCapture) s.erase(0, s.size() - kMaxCapture / 2);
}

// Goes on after a partial or interrupted write and gives up silently on any other error: the copy
// may end early, the captured text does not depend on it.
void WriteAll(int fd, const char* data, size_t n)
{
    while (n > 0) {
        const ssize_t w = ::write(fd, data, n);
        if (w < 0 && errno == EINTR) continue;
        if (w <= 0) return;
        data += w;
        n -= static_cast<size_t>(w);
    }
}

bool TakeWord(std::string_view& s, std::string_view word)
{
    if (!s.starts_with(word)) return false;
    s.remove_prefix(word.size());
    return true;
}

// Reading into an unsigned refuses a sign or a leading space, and an overflow is an error. The
// view moves on only when a port from 1 to 65535 was read.
bool TakePort(std::string_view& s, uint16_t& port)
{
    unsigned value = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || value == 0 || value > 65535) return false;
    port = static_cast<uint16_t>(value);
    s.remove_prefix(static_cast<size_t>(end - s.data()));
    return true;
}

// The four ports must come in this order with nothing after the last, so even a trailing space
// makes it no READY line.
std::optional<DealerPorts> ReadyLine(std::string_view line)
{
    DealerPorts p;
    if (TakeWord(line, "RAVN5-DEALER READY trade=") && TakePort(line, p.trade) && TakeWord(line, " msg=") &&
        TakePort(line, p.msg) && TakeWord(line, " quote=") && TakePort(line, p.quote) && TakeWord(line, " web=") &&
        TakePort(line, p.web) && line.empty())
        return p;
    return std::nullopt;
}

// A bind to the loopback address is the test, and the socket is closed at once, so the answer
// holds for that moment and reserves nothing.
bool PortFree(uint16_t port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    const bool free = ::bind(fd, reinterpret_cast<const sockaddr*>(&addr), sizeof(addr)) == 0;
    ::close(fd);
    return free;
}

std::string Ended(int code)
{
    return code >= 0 ? "exit code " + std::to_string(code) : "signal " + std::to_string(-code);
}

} // namespace

// Lines before the READY line are skipped. Only a line ended by a newline is read, since a
// half-arrived "web=80" could be the start of "web=8080".
std::optional<DealerPorts> ReadyPorts(std::string_view output)
{
    for (size_t at = 0; at < output.size();) {
        const size_t nl = output.find('\n', at);
        if (nl == std::string_view::npos) break; // a line still being written
        if (auto ports = ReadyLine(output.substr(at, nl - at))) return ports;
        at = nl + 1;
    }
    return std::nullopt;
}

std::vector<std::string> PortArgs(const DealerPorts& ports)
{
    return {"--port-trade", std::to_string(ports.trade), "--port-msg", std::to_string(ports.msg),
            "--port-quote", std::to_string(ports.quote), "--port-web", std::to_string(ports.web)};
}

std::vector<uint16_t> PickFreePorts(size_t count)
{
    // Stays below the range from which the system picks ports for outgoing connections, so that
    // these do not take a chosen port. With a low of 32768 the draw is from 10000 to 32767; a low
    // under 12000 still leaves 10000 to 11999.
    int low = 32768;
    std::ifstream("/proc/sys/net/ipv4/ip_local_port_range") >> low;
    std::mt19937 pick{std::random_device{}()};
    std::uniform_int_distribution<int> in(10000, std::clamp(low, 12000, 65536) - 1);
    std::vector<uint16_t> ports;
    while (ports.size() < count) {
        const auto port = static_cast<uint16_t>(in(pick));
        // PortFree gives the port back, so the same number could be drawn again; the search keeps
        // the list free of duplicates.
        if (std::find(ports.begin(), ports.end(), port) == ports.end() && PortFree(port)) ports.push_back(port);
    }
    return ports;
}

DealerLauncher::~DealerLauncher()
{
    // Stop also joins the reader, which uses this object; destroying a thread that is still
    // joinable would end the program.
    Stop();
    if (m_pidFd >= 0) ::close(m_pidFd);
}

bool DealerLauncher::Start(const std::string& program, const std::vector<std::string>& args, int timeoutMs,
                           const std::string& stderrCopy)
{
    // Kept before the launch, so StartAgain can repeat the command even when this start fails.
    m_program = program;
    m_args = args;
    m_stderrCopy = stderrCopy;
    return Launch(timeoutMs);
}

bool DealerLauncher::StartAgain(int timeoutMs)
{
    if (m_program.empty()) {
        m_why = "no dealer was started before";
        return false;
    }
    return Launch(timeoutMs);
}

bool DealerLauncher::Launch(int timeoutMs)
{
    if (m_pid > 0 && !m_reaped) Stop();
    // A dealer already reaped by Running skips the Stop above, so its reader is joined here: it
    // must not write into the buffers cleared below, and m_reader must not be joinable when it is
    // assigned again.
    Forget();
    if (m_pidFd >= 0) ::close(m_pidFd);
    m_pidFd = -1;
    m_pid = -1;
    m_status = 0;
    m_reaped = false;
    m_ports = {};
    m_why.clear();
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stdout.clear();
        m_stderr.clear();
        m_eof = false;
    }

    // Everything the child needs is made before the fork: after it, the
    // child may only make calls that are safe in a copy of a threaded process.
    std::vector<std::string> all{m_program};
    all.insert(all.end(), m_args.begin(), m_args.end());
    // The pointers lead into the strings of "all", which must not change from here until the exec.
    std::vector<char*> argv;
    for (auto& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);

    int copyFd = -1;
    if (!m_stderrCopy.empty()) {
        copyFd = ::open(m_stderrCopy.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
        if (copyFd < 0) {
            m_why = "cannot write the dealer's error output to " + m_stderrCopy + ": " + std::strerror(errno);
            return false;
        }
    }
    // Close-on-exec keeps the original descriptors out of the dealer, while the copies made by
    // dup2 stay open in it. With the parent's write ends closed after the fork, the reader sees
    // the end of a pipe once the dealer's side is closed.
    int outPipe[2], errPipe[2];
    if (::pipe2(outPipe, O_CLOEXEC) != 0) {
        m_why = std::string("pipe2 failed: ") + std::strerror(errno);
        if (copyFd >= 0) ::close(copyFd);
        return false;
    }
    if (::pipe2(errPipe, O_CLOEXEC) != 0) {
        m_why = std::string("pipe2 failed: ") + std::strerror(errno);
        for (int fd : {outPipe[0], outPipe[1], copyFd})
            if (fd >= 0) ::close(fd);
        return false;
    }

    const pid_t parent = ::getpid();
    m_pid = ::fork();
    if (m_pid == 0) {
        // The dealer ends with the thread that started it, so a crashed test
        // leaves none behind.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // If the parent died before the prctl, no signal would come any more; a changed parent
        // shows that.
        if (::getppid() != parent) ::_exit(126);
        // A blocked or ignored signal stays so across exec, and the SIGTERM of Stop would then not
        // reach the dealer.
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::signal(SIGTERM, SIG_DFL);
        ::signal(SIGINT, SIG_DFL);
        ::signal(SIGPIPE, SIG_DFL);
        const int devnull = ::open("/dev/null", O_RDONLY);
        if (devnull >= 0) ::dup2(devnull, 0);
        ::dup2(outPipe[1], 1);
        ::dup2(errPipe[1], 2);
        ::execv(argv[0], argv.data());
        // Goes into the error pipe, so it shows up in m_why when the launch fails.
        static const char msg[] = "exec of the dealer failed\n";
        (void)!::write(2, msg, sizeof msg - 1);
        ::_exit(127);
    }
    ::close(outPipe[1]);
    ::close(errPipe[1]);
    if (m_pid < 0) {
        m_why = std::string("fork failed: ") + std::strerror(errno);
        for (int fd : {outPipe[0], errPipe[0], copyFd})
            if (fd >= 0) ::close(fd);
        return false;
    }
    // Readable once the process has ended: a stop waits for the end itself.
    m_pidFd = static_cast<int>(::syscall(SYS_pidfd_open, m_pid, 0));
    // From here the reader owns the three descriptors and closes them itself.
    m_reader = std::thread([this, out = outPipe[0], err = errPipe[0], copyFd] { ReaderLoop(out, err, copyFd); });

    std::optional<DealerPorts> ports;
    bool closed = false;
    std::string firstLine;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] {
            ports = ReadyPorts(m_stdout);
            return ports || m_eof;
        });
        // Taken before the Stop below, which joins the reader and so leaves m_eof set in either
        // case.
        closed = m_eof;
        firstLine = m_stdout.substr(0, m_stdout.find('\n'));
    }
    if (ports) {
        m_ports = *ports;
        m_ready = true;
        return true;
    }
    const Ending ending = Stop(1000);
    m_why = closed ? "the dealer ended before its READY line, with " + Ended(ending.code)
                   : "the dealer printed no READY line within " + std::to_string(timeoutMs) + " ms and was stopped";
    if (!firstLine.empty()) m_why += "\nits first line: \"" + firstLine + "\"";
    const std::string err = Stderr();
    m_why += "\nits error output:" + (err.empty() ? std::string(" none") : "\n" + err);
    return false;
}

void DealerLauncher::ReaderLoop(int outFd, int errFd, int copyFd)
{
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    int open = 2;
    char buf[4096];
    while (open > 0) {
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !fds[i].revents) continue;
            const ssize_t n = ::read(fds[i].fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR) continue;
            // Written before the lock is taken, so a slow disk does not hold up those who wait for
            // the output.
            if (n > 0 && i == 1 && copyFd >= 0) WriteAll(copyFd, buf, static_cast<size_t>(n));
            std::lock_guard<std::mutex> lock(m_mutex);
            if (n <= 0) {
                ::close(fds[i].fd);
                // poll skips a negative descriptor, so the other pipe is read on alone.
                fds[i].fd = -1;
                --open;
            } else {
                AppendCapped(i == 0 ? m_stdout : m_stderr, buf, static_cast<size_t>(n));
            }
            m_cond.notify_all();
        }
    }
    for (auto& f : fds)
        if (f.fd >= 0) ::close(f.fd);
    if (copyFd >= 0) ::close(copyFd);
    std::lock_guard<std::mutex> lock(m_mutex);
    // Set last, so whoever sees it finds both texts complete.
    m_eof = true;
    m_cond.notify_all();
}

// Returns whether the process has ended; a timeout of 0 looks once, a negative one waits without
// limit. m_status becomes the exit code, or the negated signal (-9 for SIGKILL), or -1 when the
// status cannot be had.
bool DealerLauncher::Reap(int timeoutMs)
{
    if (m_pid <= 0 || m_reaped) return true;
    const auto end = Clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
    for (;;) {
        int status = 0;
        const pid_t r = ::waitpid(m_pid, &status, WNOHANG);
        if (r == m_pid || (r < 0 && errno != EINTR)) {
            m_status = r != m_pid     ? -1
                : WIFEXITED(status)   ? WEXITSTATUS(status)
                : WIFSIGNALED(status) ? -WTERMSIG(status)
                                      : -1;
            m_reaped = true;
            return true;
        }
        const int left = timeoutMs < 0 ? -1 : MsLeft(end);
        if (left == 0) return false;
        if (m_pidFd >= 0) {
            pollfd p{m_pidFd, POLLIN, 0};
            ::poll(&p, 1, left);
        } else {
            // A kernel without process descriptors: look again shortly.
            ::usleep(5000);
        }
    }
}

// Call it only once the process has ended, or the join waits for the dealer to close its pipes.
// The captured output and m_status stay readable.
void DealerLauncher::Forget()
{
    if (m_reader.joinable()) m_reader.join();
    m_ready = false;
}

bool DealerLauncher::Running() { return m_pid > 0 && !Reap(0); }

Ending DealerLauncher::Stop(int timeoutMs)
{
    Ending ending;
    if (m_pid <= 0) return ending;
    // Once reaped, the process number may belong to another process, so no signal is sent; a
    // repeated Stop just returns the stored code.
    if (!m_reaped) {
        ::kill(m_pid, SIGTERM);
        if (!Reap(timeoutMs)) {
            ::kill(m_pid, SIGKILL);
            Reap(-1);
            ending.killed = true;
        }
    }
    Forget();
    ending.code = m_status;
    return ending;
}

void DealerLauncher::Kill()
{
    if (m_pid <= 0) return;
    if (!m_reaped) {
        ::kill(m_pid, SIGKILL);
        Reap(-1);
    }
    Forget();
}

std::string DealerLauncher::Stdout() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stdout;
}

std::string DealerLauncher::Stderr() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_stderr;
}

// Counts in all the error output still kept since the launch, not just in what is new. The end of
// the output cuts the wait short, and the last count decides the result.
bool DealerLauncher::WaitStderr(const std::string& text, int timeoutMs, size_t times) const
{
    // Reads m_stderr, so it must be called with m_mutex held.
    auto seen = [&] {
        size_t n = 0;
        for (size_t at = m_stderr.find(text); at != std::string::npos && n < times; at = m_stderr.find(text, at + 1))
            ++n;
        return n >= times;
    };
    std::unique_lock<std::mutex> lock(m_mutex);
    m_cond.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return seen() || m_eof; });
    return seen();
}

} // namespace dealerlaunch
