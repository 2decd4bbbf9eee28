// Helpers shared by the tests.
#pragma once

#include "win/Clock.h"

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>

namespace testsupport {

// A fresh temporary folder, removed with the object.
class TempDir
{
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::string& path() const { return m_path; }
    std::string file(const std::string& name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

// A temporary copy of the program folder (runtime/ of the source tree):
// RAVN5_HOME points at it while the object lives.
class TempAppFolder
{
public:
    TempAppFolder();
    ~TempAppFolder();
    const std::string& path() const { return m_dir.path(); }
    std::string file(const std::string& rel) const { return m_dir.file(rel); }

private:
    TempDir m_dir;
    std::string m_previousHome;
};

// Sets an environment variable while the object lives; the previous value
// (or its absence) comes back afterwards.
class ScopedEnv
{
public:
    ScopedEnv(const char* name, const std::string& value);
    ~ScopedEnv();
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

private:
    std::string m_name;
    std::string m_previous;
    bool m_hadPrevious = false;
};

// How long a test waits for an event (an answer, a window, a log line, a
// closed connection). The event ends the wait; the bound only ends a test
// whose event never comes, and it is as long as the suite's own time-out for
// a test program (scripts/test.sh), so that a loaded machine is never taken
// for a fault.
inline constexpr int kEventWaitMs = 900000;

// Runs the GUI thread's queue until the condition holds or the time runs out
// (on another thread it only waits); true when the condition holds.
bool WaitUntil(const std::function<bool()>& cond, int timeoutMs = kEventWaitMs);

// A loopback port nothing listens on (bound once, then released); 0 when
// none could be had.
int ClosedLoopbackPort();

// A clock the test drives: installed while the object lives (the program's
// due times and deadlines read it), it stands still until Advance.
class TestClock final : public IClock
{
public:
    // Starts where the real clock stands, so no tick count the program took
    // before goes backwards.
    TestClock();
    // Starts at `now` (seconds, UTC) and tick count `tick` (milliseconds).
    TestClock(int64_t now, uint64_t tick);
    ~TestClock() override;
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;
    // Moves both the tick count and the wall time on by `ms`.
    void Advance(uint64_t ms);
    void SetNow(int64_t now);
    int64_t Now() const override;
    uint64_t TickCount64() const override;

private:
    mutable std::mutex m_lock;
    int64_t m_now;
    uint64_t m_tickMs;
    uint64_t m_carryMs = 0;
    IClock* m_previous = nullptr;
};

std::string ReadFile(const std::string& path);
void WriteFile(const std::string& path, const std::string& bytes);

} // namespace testsupport

#include "win/CString.h"
#include "win/Window.h"
#include <ostream>
#include <utility>
#include <vector>

namespace testsupport {
// A message window that records every message of one number (by default the
// change notification WM_USER+1) as (wParam, lParam) pairs.
class MessageRecorder : public CWnd
{
public:
    explicit MessageRecorder(UINT message = WM_USER + 1) : m_message(message) { CreateMessageWindow(); }
    std::vector<std::pair<WPARAM, LPARAM>> got;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == m_message) got.emplace_back(wParam, lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }

private:
    UINT m_message;
};
} // namespace testsupport
// Readable CString values in test failures.
inline void PrintTo(const CString& s, std::ostream* os) { *os << '"' << s.ToUtf8() << '"'; }
