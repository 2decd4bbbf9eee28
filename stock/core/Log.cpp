#include "core/Log.h"

#include "win/AppFolder.h"
#include "win/PlatformLog.h"
#include "core/StringConv.h"
#include "win/Sync.h"

#include "core/SyncObject.h"

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>

// Stays: the process's one log, which worker threads reach until exit.
std::atomic<int> g_nLogLevel{0};

namespace {
// Never destroyed: worker threads (HTTP, reports) may still log while the
// process exits, after static objects are gone. A destroyed name sent their
// lines to files named by freed memory in the current folder.
CString& LogFile()
{
    static CString* name = new CString();
    return *name;
}

CMyCriticalSection& LogLock()
{
    static CMyCriticalSection* lock = new CMyCriticalSection();
    return *lock;
}

// Prefix, message, line feed and terminator share one buffer of this size.
constexpr int kLineBufferUnits = 3072;
} // namespace

bool SetLogFileName(LPCTSTR name)
{
    if (!name) return false;
    CString n(name);
    if (n.Find(u'.') < 0) return false;
    const CString path = GetAppFolder() + u"log/" + n;
    CMyAutoLock guard(&LogLock());
    LogFile() = path;
    return true;
}

CString GetLogFileName()
{
    CMyAutoLock guard(&LogLock());
    return LogFile();
}

int WriteLogText(int level, const CString& message)
{
    if (level > g_nLogLevel.load(std::memory_order_relaxed)) return 0;
    CMyAutoLock guard(&LogLock());
    if (LogFile().IsEmpty()) return 0;
    // Created for the user alone: the lines name accounts and servers.
    const int fd = ::open(CStringToAnsi(LogFile()).c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) return 0;
    FILE* f = ::fdopen(fd, "a");
    if (!f) {
        ::close(fd);
        return 0;
    }

    using namespace std::chrono;
    const auto now = system_clock::now();
    const std::time_t t = system_clock::to_time_t(now);
    const int ms = static_cast<int>(duration_cast<milliseconds>(now.time_since_epoch()).count() % 1000);
    std::tm lt{};
    localtime_r(&t, &lt);

    CString line;
    line.Format(u"[%d] [0x%x:0x%x] [%d-%02d-%02d %02d:%02d:%02d %03d] ", level, GetCurrentProcessId(),
                GetCurrentThreadId(), lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday, lt.tm_hour, lt.tm_min, lt.tm_sec,
                ms);
    // A line never outgrows the buffer: the message is cut to fit.
    const int room = kLineBufferUnits - 2 - line.GetLength();
    line += room >= message.GetLength() ? message : message.Left(room > 0 ? room : 0);
    line += u'\n';

    const int zq = line.Find(u"ZQ");
    if (zq >= 0) {
        line.SetAt(zq, u'Q');
        line.SetAt(zq + 1, u'K');
    }
    // The log is a text file with Windows line ends: line feeds become CR LF.
    line.Replace(u"\n", u"\r\n");
    const std::string bytes = CStringToAnsi(line);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    return static_cast<int>(bytes.size());
}

void InstallPlatformLogSink()
{
    SetPlatformLogSink([](int level, const char16_t* text) { WriteLog(level, u"%s", text); },
                       [](int level) { return level <= g_nLogLevel.load(std::memory_order_relaxed); });
}

CString MaskAccountText(const CString& account)
{
    const int n = account.GetLength();
    if (n <= 3) return CString(u"***");
    CString out;
    for (int i = 0; i < n - 3; ++i) out += u"*";
    return out + account.Right(3);
}
