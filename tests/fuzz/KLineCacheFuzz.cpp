// Fuzz target of the history library's bar cache files ("K_<code>_<period>.dat"
// under "KData/Real"): the input is such a file. It is read as the library
// reads it, decoded as the start-up clean-up decodes it, and a received bar is
// merged into it as the library merges one. Both readers agree on a file the
// library accepts; the merge writes a file the library reads back with every
// old bar of another time unchanged and the new bar in it.
#include "FuzzFiles.h"

#include "core/Log.h"
#include "kdata/KDataCache.h"
#include "marketdata/KLineCacheClean.h"

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr uint32_t kCode = 7;
constexpr int32_t kPeriod = 5;

const std::string& Home()
{
    static const std::string home = [] {
        const std::string dir = fuzzfiles::MakeRunFolder("kcache-fuzz");
        std::filesystem::create_directories(dir + "KData/Real");
        ::setenv("RAVN5_HOME", dir.c_str(), 1);
        g_nLogLevel = 0; // the clean-up logs every section
        SetKDataCacheDemo(false);
        return dir;
    }();
    return home;
}

bool SameBar(const tagKKLineBatchBar& a, const tagKKLineBatchBar& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& home = Home();
    const std::string name = "K_" + std::to_string(kCode) + "_" + std::to_string(kPeriod) + ".dat";
    const std::string path = home + "KData/Real/" + name;
    if (GetKDataCacheFolder() + "/" + name != path) std::abort();
    fuzzfiles::WriteWhole(path, data, size);

    std::vector<tagKKLineBatchBar> old;
    const bool readable = ReadCacheFile(path, old);

    KDataDecode decode;
    decode.SetFolder(CString(home + "KData"));
    decode.SetNow(1700000000);
    (void)decode.DecodeFile(true, name);
    if (readable) {
        std::vector<uint32_t> times;
        for (const auto& s : decode.GetSections()) times.insert(times.end(), s.times.begin(), s.times.end());
        if (times.size() != old.size()) std::abort();
        for (size_t i = 0; i < times.size(); ++i)
            if (times[i] != old[i].nTime) std::abort();
    }

    // A bar at a time taken from the input, so that it sometimes replaces one.
    tagKKLineBatchBar bar{};
    bar.nTime = !readable || old.empty() ? 1700000000u : old[old.size() / 2].nTime;
    bar.fOpen = 1.5f;
    bar.fHigh = 2.5f;
    bar.fLow = 1.0f;
    bar.fClose = 2.0f;
    bar.fVolume = 1234.0f;
    bar.fAmount = 99.0f;
    tagKKLineBatchHead head{};
    head.nCodeId = kCode;
    head.nPeriod = kPeriod;
    head.nCount = 1;
    if (!KeepBarsInCache(head, {bar})) std::abort();

    std::map<uint32_t, tagKKLineBatchBar> expected;
    if (readable) // a damaged file is replaced, not merged
        for (const auto& b : old) expected[b.nTime] = b;
    expected[bar.nTime] = bar;
    std::vector<tagKKLineBatchBar> merged;
    if (!ReadCacheFile(path, merged) || merged.size() != expected.size()) std::abort();
    size_t i = 0;
    for (const auto& [t, b] : expected) {
        const tagKKLineBatchBar& m = merged[i++];
        if (m.nTime != t) std::abort();
        if (!SameBar(m, b)) std::abort();
    }
    return 0;
}
