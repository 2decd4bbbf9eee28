// The history library's own bar cache file: a received bar merged into a file
// whose bars hold volumes beyond any 32-bit number keeps every bar and clamps
// the whole-number volume beside each.
#include "kdata/KDataCache.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <limits>

namespace {

// What the library writes for one section of bars: the 52-byte header, the
// 20-byte section header, 36-byte records (bar, whole volume, flag).
std::string CacheFileOf(uint32_t code, int32_t period, const std::vector<tagKKLineBatchBar>& bars)
{
    std::string out(52, '\0');
    const uint16_t one = 1;
    std::memcpy(&out[40], &one, 2);
    std::string h(20, '\0');
    const uint32_t count = uint32_t(bars.size());
    std::memcpy(&h[0], &code, 4);
    std::memcpy(&h[4], &period, 4);
    std::memcpy(&h[16], &count, 4);
    out += h;
    for (const tagKKLineBatchBar& b : bars) {
        std::string r(36, '\0');
        std::memcpy(&r[0], &b, sizeof b);
        out += r;
    }
    return out;
}

tagKKLineBatchBar Bar(uint32_t time, float volume) { return {time, 1.f, 2.f, 0.5f, 1.5f, volume, 10.f}; }

int32_t WholeVolumeAt(const std::string& file, size_t record)
{
    int32_t v = 0;
    std::memcpy(&v, file.data() + 52 + 20 + record * 36 + 28, 4);
    return v;
}

} // namespace

TEST(KLineCacheFile, VolumesBeyondAnyWholeNumberAreClampedWhenMerged)
{
    testsupport::TempAppFolder app;
    SetKDataCacheDemo(false);
    const std::string path = GetKDataCacheFolder() + "/K_7_5.dat";
    std::filesystem::create_directories(GetKDataCacheFolder());
    const float inf = std::numeric_limits<float>::infinity();
    testsupport::WriteFile(path, CacheFileOf(7, 5,
                                             {Bar(100, 1.85e12f), Bar(200, -3e10f), Bar(300, inf),
                                              Bar(400, std::numeric_limits<float>::quiet_NaN()), Bar(500, 42.9f)}));

    tagKKLineBatchHead head{7, 5, 0, 1};
    ASSERT_TRUE(KeepBarsInCache(head, {Bar(600, 7.f)}));

    std::vector<tagKKLineBatchBar> bars;
    ASSERT_TRUE(ReadCacheFile(path, bars));
    ASSERT_EQ(bars.size(), 6u);
    EXPECT_EQ(bars[0].fVolume, 1.85e12f); // the float volume itself is kept as it was
    const std::string file = testsupport::ReadFile(path);
    const int32_t expected[] = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
                                std::numeric_limits<int32_t>::max(), 0, 42, 7};
    for (size_t i = 0; i < 6; ++i) EXPECT_EQ(WholeVolumeAt(file, i), expected[i]) << "record " << i;
}
