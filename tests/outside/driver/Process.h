// A child process of a journey: started with its own arguments and
// environment, its output going to files, stopped with a signal and waited
// for. Nothing of the program runs inside the journey's own process.
#pragma once

#include <sys/types.h>

#include <functional>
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
// process began. A journey that runs into the suite's time-out is ended
// without its own report; the trail, which the suite shows for a failed
// entry, says which step it was waiting on and what the screen held.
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

// How long a journey waits for what the program shows or writes: every wait
// ends as soon as it is there; the bound only ends a journey whose event never
// comes, and it is as long as the suite's own time-out for a test
// (scripts/test.sh), so that a loaded machine is never taken for a fault.
constexpr int kWaitMs = 900000;

// Waits for the condition, checking it every few milliseconds; true once it
// holds, false when timeoutMs passed first.
bool WaitFor(const std::function<bool()>& cond, int timeoutMs = kWaitMs);

} // namespace outside
