#include "win/PaintTrace.h"

#include "win/Window.h"
#include "win/WindowCensus.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

namespace painttrace {

namespace detail {
// Read once at start: the trace is asked for for the whole run or not at all.
const bool g_on = [] {
    const char* path = std::getenv("RAVN5_PAINT_TRACE");
    return path && *path;
}();
} // namespace detail

namespace {

// The trace's file, opened at its first line and closed (its buffer
// written) at the program's end. The reader thread of the quotes and the
// GUI thread write to it; the stream's own lock keeps their lines whole.
struct TraceFile
{
    std::FILE* f = nullptr;
    TraceFile()
    {
        f = std::fopen(std::getenv("RAVN5_PAINT_TRACE"), "w");
        if (f) std::setvbuf(f, nullptr, _IOFBF, 1 << 20);
    }
    ~TraceFile()
    {
        if (f) std::fclose(f);
    }
};

std::FILE* File()
{
    static TraceFile file;
    return file.f;
}

std::atomic<int> g_serials{0};
int64_t g_flushed = 0; // GUI thread only

constexpr int64_t kFlushEveryNs = 1000000000;
constexpr int kPathDepth = 8;

} // namespace

int64_t Now()
{
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return int64_t(t.tv_sec) * 1000000000 + t.tv_nsec;
}

void Quote(int64_t arrived, uint32_t codeId, float price)
{
    if (std::FILE* f = File()) std::fprintf(f, "Q %lld %u %.9g\n", static_cast<long long>(arrived), codeId, price);
}

void Paint(int& serial, const CWnd* wnd, int64_t begun)
{
    const int64_t ended = Now();
    std::FILE* f = File();
    if (!f) return;
    if (serial == 0) {
        serial = ++g_serials;
        // The window's class and those of its parents: which view a list
        // or a chart belongs to.
        std::string path = ClassNameOf(wnd);
        int depth = 0;
        for (const CWnd* up = wnd->GetParent(); up && depth < kPathDepth; up = up->GetParent(), ++depth)
            path += "/" + ClassNameOf(up);
        std::fprintf(f, "W %d %s\n", serial, path.c_str());
    }
    std::fprintf(f, "P %d %lld %lld\n", serial, static_cast<long long>(begun), static_cast<long long>(ended));
    if (ended - g_flushed > kFlushEveryNs) {
        g_flushed = ended;
        std::fflush(f);
    }
}

void Flush()
{
    if (std::FILE* f = File()) std::fflush(f);
}

} // namespace painttrace
