// RAVN5 entry point. The application shell grows the full start-up here; for
// now the process starts Qt, chooses its daily log, writes its first lines and
// ends cleanly.
#include "core/Log.h"
#include "core/StartupCleanup.h"

#include <QApplication>

#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/utsname.h>

namespace {

constexpr const char* kVersion = "5.0.0";

void ChooseDailyLog()
{
    const std::time_t t = std::time(nullptr);
    std::tm lt{};
    localtime_r(&t, &lt);
    CString name;
    name.Format(u"%d-%d-%d.txt", lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday);
    SetLogFileName(name);
    g_nLogLevel = 1;
}

void OsVersion(int& major, int& minor)
{
    major = minor = 0;
    utsname u{};
    if (uname(&u) == 0) std::sscanf(u.release, "%d.%d", &major, &minor);
}

} // namespace

int main(int argc, char** argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("RAVN5 %s\n", kVersion);
            return 0;
        }
    }

    QApplication app(argc, argv);
    InstallPlatformLogSink();
    ChooseDailyLog();
    WriteLog(1, u"It is starting...");
    PrepareProgramFolder();
    int major = 0, minor = 0;
    OsVersion(major, minor);
    WriteLog(1, u"os ver:%d.%d", major, minor);
    return 0;
}
