// A child process of a journey: started with its own arguments and
// environment, its output going to files, stopped with a signal and waited
// for. Nothing of the program runs inside the journey's own process.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <source_location>
#include <string>
#include <vector>

namespace outside {

class ChildProcess
{
public:
    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // env: the variables added to (or replacing those of) the journey's own;
    // "-NAME" leaves NAME out.
    // passFd: a descriptor of the journey's that the child gets as its fd 3.
    bool Start(const std::string& program, const std::vector<std::string>& args, const std::vector<std::string>& env,
               const std::string& stdoutFile, const std::string& stderrFile, int passFd = -1);
    pid_t Pid() const { return m_pid; }
    bool Running();
    // The exit code, or -signal; only once ended.
    int ExitCode() const { return m_status; }
    bool Ended();
    // Waits until the process ends (up to timeoutMs); true when it did.
    bool WaitEnd(int timeoutMs);
    // SIGTERM, then SIGKILL after timeoutMs; returns the exit code.
    int Stop(int timeoutMs = 30000);
    void Signal(int sig) const;

private:
    pid_t m_pid = -1;
    bool m_ended = true;
    int m_status = 0;
};

// One line of the journey's trail on its error output: each action of the
// person's hands and each long wait, with the seconds since the journey's
// process began. The suite shows it for a failed entry: the steps that led
// to the failure, the waits that took long and what the screen held.
void Trail(const std::string& what);

// Text helpers of the journeys.
std::string ReadText(const std::string& path);
bool WriteText(const std::string& path, const std::string& text);
bool FileExists(const std::string& path);
// Copies a folder tree (files and folders, modes kept).
bool CopyTree(const std::string& from, const std::string& to);
// A fresh private folder under the system's temporary folder, removed with the object.
class ScratchDir
{
public:
    explicit ScratchDir(const std::string& tag = "journey");
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& Path() const { return m_path; }
    std::string File(const std::string& rel) const { return m_path + "/" + rel; }
    // Kept after the journey (for a failure's evidence).
    void Keep() { m_keep = true; }

private:
    std::string m_path;
    bool m_keep = false;
};

// How long a journey waits for what the program shows or writes. Every wait
// ends as soon as it is there; the bound ends a wait whose event never comes,
// and it lies well inside the suite's time-out for an entry (900 s), so that
// a fault shows as its own failure, with its message and its pictures, and
// never as the suite's kill: a journey with a fault back fails within two
// minutes of its start. With six busy processes on every core the longest
// wait of the journeys took 3.4 s (the dealer's start), a step of the
// screen under 2 s.
constexpr int kWaitMs = 90000;
// The steps that take longest on a loaded machine, with room to spare: the
// program's start, a log-in to the main frame and the first web page of a run.
constexpr int kLongWaitMs = 180000;

// What a wait that ends without its event does: a journey fails with the
// message (what was waited for and where) and keeps its evidence; without
// a handler (a benchmark) the wait only returns false.
using WaitUnmetHandler = std::function<void(const std::string& message, const std::source_location& where)>;
void OnWaitUnmet(WaitUnmetHandler handler);
// Once a wait has ended unmet, the journey has failed: every later wait
// looks once and gives up, so that the journey ends at once instead of
// waiting out each of its later steps. A new journey waits again.
void ResumeWaits();
bool WaitsGivenUp();

// While one lives, a wait that ends unmet answers a question ("does the tip
// show within 5 s?"): the asker decides what it means, the journey does not
// fail by it, and a journey that has failed still waits it out.
class Question
{
public:
    Question();
    ~Question();
    Question(const Question&) = delete;
    Question& operator=(const Question&) = delete;
};

// One wait of the driver's, from its start to its end: what it waits for,
// where it was asked for and until when. The outermost wait reports; a wait
// inside another (a census inside a wait for a window) only ends.
class Waiting
{
public:
    Waiting(int timeoutMs, std::string what, const std::source_location& where);
    ~Waiting();
    Waiting(const Waiting&) = delete;
    Waiting& operator=(const Waiting&) = delete;
    // The bound has passed, or the journey has already failed a wait.
    bool Over() const;
    // What the wait found in the end, for its message ("the program ended").
    void Found(const std::string& what) { m_found = what; }
    // The wait ended without its event: reports it (see OnWaitUnmet) and
    // returns false.
    bool Unmet();

private:
    std::chrono::steady_clock::time_point m_begun, m_end;
    std::string m_what, m_found;
    std::source_location m_where;
    bool m_outermost = false;
    bool m_question = false;
};

// Waits for the condition, checking it every few milliseconds; true once it
// holds, false when timeoutMs passed first. `what` names the event for the
// message of a wait that ends unmet.
bool WaitFor(const std::function<bool()>& cond, int timeoutMs = kWaitMs, const std::string& what = {},
             const std::source_location& where = std::source_location::current());

} // namespace outside
