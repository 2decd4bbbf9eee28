// The start-up clean-up of the history library's bar cache on a fixture folder.
#include "marketdata/KLineCacheClean.h"

#include "kdata/KDataCache.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// A cache file: header, then sections of (20-byte header, 36-byte bars).
std::string CacheFile(const std::vector<std::vector<uint32_t>>& sections, uint16_t declared = 0xFFFF)
{
    std::string out(52, '\0');
    const uint16_t n = declared == 0xFFFF ? uint16_t(sections.size()) : declared;
    std::memcpy(&out[40], &n, 2);
    for (const auto& times : sections) {
        std::string h(20, '\0');
        const uint32_t count = uint32_t(times.size());
        std::memcpy(&h[16], &count, 4);
        out += h;
        for (uint32_t t : times) {
            std::string r(36, '\0');
            std::memcpy(&r[0], &t, 4);
            out += r;
        }
    }
    return out;
}

bool Exists(const std::string& p)
{
    struct stat st
    {};
    return stat(p.c_str(), &st) == 0;
}

} // namespace

TEST(KLineCacheClean, DeletesFilesWithBarsOf180DaysOrMore)
{
    testsupport::TempDir dir;
    const std::string kdata = dir.file("KData");
    ::mkdir(kdata.c_str(), 0755);
    ::mkdir((kdata + "/Real").c_str(), 0755);
    ::mkdir((kdata + "/Demo").c_str(), 0755);
    const uint32_t now = 1'700'000'000;
    const uint32_t limit = now - 15'552'000; // exactly 180 days

    testsupport::WriteFile(kdata + "/Real/K_old.dat", CacheFile({{now - 100, limit}}));
    testsupport::WriteFile(kdata + "/Real/K_young.dat", CacheFile({{limit + 1, now}, {now - 5}}));
    testsupport::WriteFile(kdata + "/Real/K_empty.dat", CacheFile({{}}));
    // Declares three sections but ends in the first: read as far as it goes.
    testsupport::WriteFile(kdata + "/Demo/K_short.dat", CacheFile({{now}}, 3));
    testsupport::WriteFile(kdata + "/Demo/K_tail.dat", CacheFile({{now}, {now - 20'000'000}}));
    testsupport::WriteFile(kdata + "/Demo/other.dat", CacheFile({{now - 20'000'000}}));
    ::mkdir((kdata + "/Real/K_folder").c_str(), 0755);

    KDataDecode decode;
    decode.SetFolder(CString(kdata.c_str()));
    decode.SetNow(now);
    std::vector<std::string> names;
    decode.ListCacheFiles(true, names);
    EXPECT_EQ(names.size(), 3u) << "the folder K_folder is not a cache file";
    EXPECT_FALSE(decode.DecodeFile(true, "K_missing.dat"));
    EXPECT_TRUE(decode.DecodeFile(true, "K_old.dat"));
    EXPECT_FALSE(decode.DecodeFile(false, "K_short.dat"));
    EXPECT_EQ(decode.GetSections().size(), 1u);

    decode.ClearOutdatedFiles();
    EXPECT_FALSE(Exists(kdata + "/Real/K_old.dat"));
    EXPECT_TRUE(Exists(kdata + "/Real/K_young.dat"));
    EXPECT_TRUE(Exists(kdata + "/Real/K_empty.dat"));
    EXPECT_TRUE(Exists(kdata + "/Demo/K_short.dat"));
    EXPECT_FALSE(Exists(kdata + "/Demo/K_tail.dat"));
    EXPECT_TRUE(Exists(kdata + "/Demo/other.dat"));
    EXPECT_TRUE(Exists(kdata + "/Real/K_folder"));

    // A folder without Real or Demo deletes nothing and does not fail.
    KDataDecode none;
    none.SetFolder(CString(dir.file("nothing").c_str()));
    none.ClearOutdatedFiles();
}

// A cache file longer than the history library ever writes one is set aside
// unread; what was set aside stays out of later clean-ups.
TEST(KLineCacheClean, AFileLongerThanTheLibraryWritesIsSetAsideUnread)
{
    testsupport::TempDir dir;
    const std::string kdata = dir.file("KData");
    ::mkdir(kdata.c_str(), 0755);
    ::mkdir((kdata + "/Demo").c_str(), 0755);
    const std::string big = kdata + "/Demo/K_1_5.dat", full = kdata + "/Demo/K_2_5.dat";
    // Sparse files: their length without their disk.
    testsupport::WriteFile(big, CacheFile({{1'700'000'000u - 20'000'000u}}));
    ::truncate(big.c_str(), off_t(kMaxCacheFileBytes + 1));
    testsupport::WriteFile(full, CacheFile({{1'700'000'000u}}));
    ::truncate(full.c_str(), off_t(kMaxCacheFileBytes));

    KDataDecode decode;
    decode.SetFolder(CString(kdata.c_str()));
    decode.SetNow(1'700'000'000);
    decode.ClearOutdatedFiles();
    EXPECT_FALSE(Exists(big));
    EXPECT_TRUE(Exists(big + ".damaged"));
    EXPECT_TRUE(Exists(full)) << "a file at the bound is read";

    std::vector<std::string> names;
    decode.ListCacheFiles(false, names);
    EXPECT_EQ(names, std::vector<std::string>{"K_2_5.dat"});
    decode.ClearOutdatedFiles();
    EXPECT_TRUE(Exists(big + ".damaged"));
    EXPECT_FALSE(Exists(big + ".damaged.damaged"));
}
