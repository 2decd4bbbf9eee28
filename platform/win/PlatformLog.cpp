/*
 * Holds the process-wide sink and level filter in atomics, so lines may be logged from several
 * threads. The level is checked first, then the line goes to the sink or standard error.
 */
#include "win/PlatformLog.h"

#include <atomic>
#include <cstdio>

namespace {
// Stays: the process's log sink, reached by threads until exit.
std::atomic<PlatformLogSink> g_sink{nullptr};
std::atomic<PlatformLogFilter> g_wanted{nullptr};
} // namespace

void SetPlatformLogSink(PlatformLogSink sink, PlatformLogFilter wanted)
{
    g_sink = sink;
    g_wanted = wanted;
}

bool PlatformLogWanted(int level)
{
    const PlatformLogFilter wanted = g_wanted.load();
    return !wanted || wanted(level);
}

void PlatformLog(int level, const CString& text)
{
    if (!PlatformLogWanted(level)) return;
    // The pointer is read once, so the one tested is the one called.
    if (PlatformLogSink s = g_sink.load()) {
        s(level, text.GetString());
        return;
    }
    std::fprintf(stderr, "[%d] %s\n", level, text.ToUtf8().c_str());
}
