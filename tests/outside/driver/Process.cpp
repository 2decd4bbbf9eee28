/*
 * Runs child processes, handles the journeys' text files and scratch folders, and bounds their
 * waits. WaitFor polls a condition under a Waiting object; these objects and the Question objects
 * count themselves in one shared Waits record, without a lock. An outermost wait that ends unmet
 * outside a Question is told on the trail and to the handler, then marks the record as given up,
 * and later waits are cut short until ResumeWaits. ChildProcess builds on this: Ended reaps the
 * child, WaitEnd polls Ended, and Stop and the destructor rely on WaitEnd.
 */
#include "driver/Process.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <spawn.h>
#include <sstream>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace outside {

namespace fs = std::filesystem;

ChildProcess::~ChildProcess()
{
    // Can block for up to 10 s after SIGTERM and up to 10 s more after SIGKILL.
    if (m_pid > 0 && !m_ended) Stop(10000);
}

bool ChildProcess::Start(const std::string& program, const std::vector<std::string>& args,
                         const std::vector<std::string>& env, const std::string& stdoutFile,
                         const std::string& stderrFile, int passFd)
{
    // Keyed by name, so that a variable appears once in the child's environment. The caller's
    // entries are applied in order over the inherited ones, and a later entry for the same name
    // wins.
    std::map<std::string, std::string> vars;
    for (char** e = environ; *e; ++e) {
        const std::string s = *e;
        const size_t eq = s.find('=');
        if (eq != std::string::npos) vars[s.substr(0, eq)] = s.substr(eq + 1);
    }
    for (const std::string& s : env) {
        if (!s.empty() && s[0] == '-') {
            vars.erase(s.substr(1));
            continue;
        }
        const size_t eq = s.find('=');
        if (eq != std::string::npos) vars[s.substr(0, eq)] = s.substr(eq + 1);
    }
    std::vector<std::string> envStrings;
    for (const auto& [k, v] : vars) envStrings.push_back(k + "=" + v);
    std::vector<char*> envp;
    // envp and argv point into the strings of envStrings and argStrings, so neither vector may
    // change between here and posix_spawn.
    for (std::string& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    std::vector<std::string> argStrings{program};
    argStrings.insert(argStrings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& s : argStrings) argv.push_back(s.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    // Append mode lets both outputs name the same file, as Program::Start does, without one
    // overwriting the other.
    posix_spawn_file_actions_addopen(&actions, 1, stdoutFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, stderrFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (passFd >= 0) posix_spawn_file_actions_adddup2(&actions, passFd, 3);
    // Its own process group, so that a stop reaches the helpers it starts too.
    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
    // Group 0 means a new group numbered like the child's own pid, which is why kill(-m_pid)
    // reaches it elsewhere.
    posix_spawnattr_setpgroup(&attr, 0);
    const int rc = posix_spawn(&m_pid, program.c_str(), &actions, &attr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        // With -1, Signal and Stop do nothing and Ended answers true.
        m_pid = -1;
        return false;
    }
    m_ended = false;
    m_status = 0;
    return true;
}

bool ChildProcess::Ended()
{
    // A process never started counts as ended. One already reaped must not be waited for again,
    // since its pid may by then belong to another process.
    if (m_pid <= 0 || m_ended) return true;
    int status = 0;
    if (::waitpid(m_pid, &status, WNOHANG) != m_pid) return false;
    m_ended = true;
    // An exit with code 3 is stored as 3, a death by SIGKILL as -9.
    m_status = WIFEXITED(status) ? WEXITSTATUS(status) : (WIFSIGNALED(status) ? -WTERMSIG(status) : -1);
    // What it left behind in its group (web helpers) goes with it.
    ::kill(-m_pid, SIGKILL);
    return true;
}

bool ChildProcess::Running() { return !Ended(); }

bool ChildProcess::WaitEnd(int timeoutMs)
{
    // Whoever waits for an end decides what a process still running means
    // (a stop goes on to kill it).
    const Question asking;
    return WaitFor([this] { return Ended(); }, timeoutMs);
}

// Reaches the child alone, not its group. m_ended changes only when Ended is called, so this does
// not itself notice that the child has gone.
void ChildProcess::Signal(int sig) const
{
    if (m_pid > 0 && !m_ended) ::kill(m_pid, sig);
}

// SIGTERM goes to the child only, which leaves it to close its helpers itself; after the time-out
// SIGKILL goes to the whole group. The last WaitEnd is still needed to reap the child and fetch
// its status. A child never started gives 0.
int ChildProcess::Stop(int timeoutMs)
{
    if (m_pid <= 0) return 0;
    if (!m_ended) {
        ::kill(m_pid, SIGTERM);
        if (!WaitEnd(timeoutMs)) {
            ::kill(-m_pid, SIGKILL);
            ::kill(m_pid, SIGKILL);
            WaitEnd(10000);
        }
    }
    return m_status;
}

void Trail(const std::string& what)
{
    static const auto begun = std::chrono::steady_clock::now();
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - begun).count();
    char when[32];
    std::snprintf(when, sizeof when, "[journey %7.1f s] ", s);
    std::cerr << when << what << std::endl;
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

bool WriteText(const std::string& path, const std::string& text)
{
    std::error_code ec;
    // The error is not looked at here: without the folder the open below fails, and the stream's
    // state reports it.
    fs::create_directories(fs::path(path).parent_path(), ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
    return static_cast<bool>(out);
}

bool FileExists(const std::string& path)
{
    std::error_code ec;
    return fs::exists(path, ec);
}

bool CopyTree(const std::string& from, const std::string& to)
{
    std::error_code ec;
    fs::create_directories(to, ec);
    // Files already in the target are overwritten, and those that exist only there stay.
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
    return !ec;
}

ScratchDir::ScratchDir(const std::string& tag)
{
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/ravn5-" + tag + "-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs a writable buffer ending in a zero.
    // If it fails, m_path stays empty and the destructor removes nothing.
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    if (::mkdtemp(buf.data())) m_path = buf.data();
}

ScratchDir::~ScratchDir()
{
    if (m_keep || m_path.empty()) return;
    std::error_code ec;
    fs::remove_all(m_path, ec);
}

namespace {

// The journey's waits: one thread takes them, one at a time (a wait inside
// another is part of it).
struct Waits
{
    WaitUnmetHandler unmet;
    // Set by the first reported unmet wait, cleared by ResumeWaits.
    bool givenUp = false;
    // Number of Waiting objects alive; the one that finds 0 is the outermost.
    int depth = 0;
    // Number of Question objects alive; they may nest.
    int questions = 0;
};
Waits& TheWaits()
{
    static Waits w;
    return w;
}

std::string Place(const std::source_location& where)
{
    const std::string file = where.file_name();
    const size_t slash = file.rfind('/');
    return (slash == std::string::npos ? file : file.substr(slash + 1)) + ":" + std::to_string(where.line());
}

} // namespace

void OnWaitUnmet(WaitUnmetHandler handler) { TheWaits().unmet = std::move(handler); }
void ResumeWaits() { TheWaits().givenUp = false; }
// A living Question hides the given-up state, so its waits still get their full time.
bool WaitsGivenUp() { return TheWaits().givenUp && TheWaits().questions == 0; }

Question::Question() { ++TheWaits().questions; }
Question::~Question() { --TheWaits().questions; }

// Both flags are fixed at the start: a Question made later, inside the condition, does not turn
// this wait into a question.
Waiting::Waiting(int timeoutMs, std::string what, const std::source_location& where)
    : m_begun(std::chrono::steady_clock::now()), m_end(m_begun + std::chrono::milliseconds(timeoutMs)),
      m_what(std::move(what)), m_where(where), m_outermost(TheWaits().depth++ == 0),
      m_question(TheWaits().questions > 0)
{}

Waiting::~Waiting()
{
    --TheWaits().depth;
    // A wait that took long is told on the trail: the figures that the
    // bounds are set from.
    const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_begun).count();
    if (m_outermost && s >= 10) {
        char took[32];
        std::snprintf(took, sizeof took, "%.1f", s);
        Trail(std::string("waited ") + took + " s for " + (m_what.empty() ? "the condition" : m_what) + " at " +
              Place(m_where));
    }
}

bool Waiting::Over() const { return std::chrono::steady_clock::now() >= m_end || WaitsGivenUp(); }

bool Waiting::Unmet()
{
    Waits& w = TheWaits();
    // An inner wait stays silent so that the outermost one reports once, with its own description.
    if (!m_outermost || m_question || w.givenUp) return false;
    const long s = std::lround(std::chrono::duration<double>(std::chrono::steady_clock::now() - m_begun).count());
    const std::string message = "waited " + std::to_string(s) + " s in vain for " +
        (m_what.empty() ? "the condition" : m_what) + " at " + Place(m_where) + (m_found.empty() ? "" : ": " + m_found);
    Trail(message);
    if (w.unmet) {
        // The handler's own waits (a census of the screen) are questions.
        const Question asking;
        w.unmet(message, m_where);
    }
    // Set with or without a handler, and only after the handler has returned.
    w.givenUp = true;
    return false;
}

bool WaitFor(const std::function<bool()>& cond, int timeoutMs, const std::string& what,
             const std::source_location& where)
{
    Waiting wait(timeoutMs, what, where);
    for (;;) {
        if (cond()) return true;
        // The condition is asked once more after the bound, since the event may have come between
        // the first look and the clock's. It therefore runs up to twice even with a time-out of 0
        // and must bear repeated calls.
        if (wait.Over()) return cond() || wait.Unmet();
        std::this_thread::sleep_for(std::chrono::milliseconds(40));
    }
}

} // namespace outside
