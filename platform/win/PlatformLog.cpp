#include "win/PlatformLog.h"

#include <atomic>
#include <cstdio>

namespace {
// Stays: the process's log sink, reached by threads until exit.
std::atomic<PlatformLogSink> g_sink{nullptr};
}

void SetPlatformLogSink(PlatformLogSink sink) { g_sink = sink; }

void PlatformLog(int level, const CString& text)
{
    if (PlatformLogSink s = g_sink.load()) {
        s(level, text.GetString());
        return;
    }
    std::fprintf(stderr, "[%d] %s\n", level, text.ToUtf8().c_str());
}
