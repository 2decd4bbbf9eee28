/*
 * Writes a short report when one of five fatal signals arrives, then restores the default action
 * and raises the signal again, so the process still ends by it. InstallCrashHandler copies the
 * folder and version into fixed buffers before it registers the handler, which builds its path
 * from them on the stack. The handler creates the file but not the folder; if the open fails, the
 * report is skipped.
 */
#include "shell/CrashHandler.h"

#include "win/Profile.h"

#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <execinfo.h>
#include <fcntl.h>
#include <unistd.h>

namespace {

// Stays: read by the crash signal handler, which may reach nothing else.
char g_folder[1024] = {};
char g_version[64] = {};
bool g_installed = false;

void WriteText(int fd, const char* s)
{
    size_t n = std::strlen(s);
    // A write may take only part of the text, so the rest is sent again; an error or a zero count
    // gives up.
    while (n > 0) {
        const ssize_t w = ::write(fd, s, n);
        if (w <= 0) return;
        s += w;
        n -= static_cast<size_t>(w);
    }
}

// Decimal text of a number without the C library's formatting (async-signal-safe).
void NumberText(long v, char* out)
{
    char tmp[24];
    int i = 0;
    const bool neg = v < 0;
    unsigned long u = neg ? static_cast<unsigned long>(-v) : static_cast<unsigned long>(v);
    // Digits come out lowest first and are reversed below: 120 is stored as "021". The do-while
    // gives 0 its one digit.
    do {
        tmp[i++] = static_cast<char>('0' + u % 10);
        u /= 10;
    } while (u && i < 22);
    int o = 0;
    if (neg) out[o++] = '-';
    while (i) out[o++] = tmp[--i];
    out[o] = 0;
}

void OnFatalSignal(int sig)
{
    // Large enough for the longest folder, 1023 characters, plus about 52 for the name.
    char path[1200];
    char num[24];
    std::strcpy(path, g_folder);
    std::strcat(path, "/crash-");
    NumberText(static_cast<long>(std::time(nullptr)), num);
    std::strcat(path, num);
    std::strcat(path, "-");
    NumberText(static_cast<long>(::getpid()), num);
    std::strcat(path, num);
    std::strcat(path, ".txt");
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd >= 0) {
        WriteText(fd, "signal: ");
        NumberText(sig, num);
        WriteText(fd, num);
        WriteText(fd, "\nversion: ");
        WriteText(fd, g_version);
        WriteText(fd, "\nbacktrace:\n");
        void* frames[64];
        const int n = ::backtrace(frames, 64);
        ::backtrace_symbols_fd(frames, n, fd);
        ::close(fd);
    }
    // The default action ends the process (and leaves a core when allowed).
    std::signal(sig, SIG_DFL);
    ::raise(sig);
}

} // namespace

bool ShouldInstallCrashReporter(const std::u16string& serverIni)
{
    return GetPrivateProfileIntW(u"dumpMinOSVer", u"usedmp", 1, serverIni.c_str()) != 0;
}

bool InstallCrashHandler(const std::string& logFolder, const std::string& version)
{
    // The ">=" keeps a byte for the terminator: a 1023-character folder fits, 1024 is refused.
    if (logFolder.size() >= sizeof(g_folder) || version.size() >= sizeof(g_version)) return false;
    std::strcpy(g_folder, logFolder.c_str());
    std::strcpy(g_version, version.c_str());
    // backtrace() loads its unwinder on first use; do that now, not in the handler.
    void* warm[1];
    ::backtrace(warm, 1);
    struct sigaction sa{};
    sa.sa_handler = &OnFatalSignal;
    sigemptyset(&sa.sa_mask);
    // The action is reset on entry, so the same fault inside the handler cannot loop.
    sa.sa_flags = SA_RESETHAND;
    for (int sig : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        if (::sigaction(sig, &sa, nullptr) != 0) return false;
    g_installed = true;
    return true;
}

bool IsCrashHandlerInstalled() { return g_installed; }
