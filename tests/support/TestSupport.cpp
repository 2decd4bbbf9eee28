/*
 * Gives tests private folders, scoped environment values, a bounded wait, raw file access and a
 * clock they drive. The scoped objects change state shared by the whole process, the environment
 * or the installed clock, when built and put the earlier value back when destroyed. Nested ones
 * must therefore end in reverse order of creation.
 */
#include "support/TestSupport.h"
#include "win/Profile.h"

#include "win/AppFolder.h"
#include "win/Clock.h"
#include "win/Window.h"
#include "win/Sync.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testsupport {

TempDir::TempDir()
{
    // mkdtemp fills in the six X in place, so this must be a writable string ending in them;
    // afterwards it holds the real path.
    std::string tmpl = (std::filesystem::temp_directory_path() / "ravn5-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    m_path = tmpl;
}

TempDir::~TempDir()
{
    // With an error_code a file system failure does not throw, which in a destructor would end the
    // program.
    std::error_code ec;
    std::filesystem::remove_all(m_path, ec);
}

TempAppFolder::TempAppFolder()
{
    if (const char* src = std::getenv("RAVN5_RUNTIME"); src && std::filesystem::is_directory(src))
        std::filesystem::copy(src, m_dir.path(), std::filesystem::copy_options::recursive);
    // Copied before setenv, which may invalidate the pointer getenv returned.
    if (const char* prev = std::getenv("RAVN5_HOME")) m_previousHome = prev;
    setenv("RAVN5_HOME", m_dir.path().c_str(), 1);
    ResetAppFolderForTest();
}

TempAppFolder::~TempAppFolder()
{
    // Empty stands for "was not set". m_dir is destroyed after this body, so the variable has left
    // the folder before the folder is removed.
    if (m_previousHome.empty())
        unsetenv("RAVN5_HOME");
    else
        setenv("RAVN5_HOME", m_previousHome.c_str(), 1);
    ResetAppFolderForTest();
}

ScopedEnv::ScopedEnv(const char* name, const std::string& value) : m_name(name)
{
    if (const char* prev = std::getenv(name)) {
        m_previous = prev;
        // Tells a variable set to an empty value from an absent one.
        m_hadPrevious = true;
    }
    setenv(name, value.c_str(), 1);
}

ScopedEnv::~ScopedEnv()
{
    if (m_hadPrevious)
        setenv(m_name.c_str(), m_previous.c_str(), 1);
    else
        unsetenv(m_name.c_str());
}

bool WaitUntil(const std::function<bool()>& cond, int timeoutMs)
{
    // A test's patience is real time, whatever clock the program reads.
    uint64_t end = RealTickCount64() + static_cast<uint64_t>(timeoutMs);
    // The condition is tested before the deadline, so one that already holds succeeds even with a
    // time-out of 0.
    while (!cond()) {
        if (RealTickCount64() >= end) return false;
        // Another thread (a test server's) has no queue to run: it only
        // looks again a moment later.
        if (IsGuiThread())
            PumpMessages(5);
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

int ClosedLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    // Port 0 lets the system choose; getsockname then writes the chosen port into `a`.
    const bool bound = ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0;
    ::close(fd);
    return bound ? ntohs(a.sin_port) : 0;
}

// A file that cannot be opened reads as empty.
std::string ReadFile(const std::string& path)
{
    std::ifstream f(path, std::ios::binary);
    std::ostringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

void WriteFile(const std::string& path, const std::string& bytes)
{
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    {
        std::ofstream f(path, std::ios::binary | std::ios::trunc);
        f << bytes;
    }
    // The program keeps settings it read until a profile is written; a file
    // written here is such a write.
    InvalidateProfileCache();
}

} // namespace testsupport

namespace testsupport {

TestClock::TestClock() : TestClock(GetClock().Now(), GetClock().TickCount64()) {}

// Installed last, when both times can already be read.
TestClock::TestClock(int64_t now, uint64_t tick) : m_now(now), m_tickMs(tick) { m_previous = SetClock(this); }

TestClock::~TestClock() { SetClock(m_previous); }

void TestClock::Advance(uint64_t ms)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_tickMs += ms;
    // Milliseconds short of a second are carried over: two calls of 600 add 0 s, then 1 s with 200
    // left.
    m_carryMs += ms;
    m_now += static_cast<int64_t>(m_carryMs / 1000);
    m_carryMs %= 1000;
}

void TestClock::SetNow(int64_t now)
{
    std::lock_guard<std::mutex> guard(m_lock);
    m_now = now;
}

int64_t TestClock::Now() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_now;
}

uint64_t TestClock::TickCount64() const
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_tickMs;
}

} // namespace testsupport
