// The log writer: a written line opens, appends and closes the file under the
// lock; a filtered line must cost one comparison.
#include "win/AppFolder.h"
#include "core/Log.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

namespace {

struct LogFolder
{
    std::filesystem::path dir;
    LogFolder()
    {
        dir = std::filesystem::temp_directory_path() / "ravn5-logbench";
        std::filesystem::create_directories(dir / "log");
        setenv("RAVN5_HOME", dir.c_str(), 1);
        ResetAppFolderForTest();
        SetLogFileName(u"bench.txt");
    }
    ~LogFolder() { std::filesystem::remove_all(dir); }
};

void BM_LogLineWritten(benchmark::State& state)
{
    static LogFolder folder;
    g_nLogLevel = 1;
    int i = 0;
    for (auto _ : state) WriteLog(1, u"order %d sent, price %.2f, symbol %s", ++i, 1923.45, u"XAUUSD");
    g_nLogLevel = 0;
}
BENCHMARK(BM_LogLineWritten);

void BM_LogLineFilteredOut(benchmark::State& state)
{
    g_nLogLevel = 1;
    int i = 0;
    for (auto _ : state) benchmark::DoNotOptimize(WriteLog(5, u"view update %d", ++i));
    g_nLogLevel = 0;
}
BENCHMARK(BM_LogLineFilteredOut);

} // namespace
