/*
 * Keeps received bars on disk, one file per product and period, and reads them back. A save takes
 * the lock, reads the old file, merges old and new bars in a map ordered by bar time, drops the
 * earliest beyond the limit, and replaces the file through a temporary one. Reading takes no lock;
 * the rename gives a reader either the old file or the new one.
 */
#include "kdata/KDataCache.h"

#include "win/AppFolder.h"
#include "win/Files.h"

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <sys/stat.h>

namespace {

// Stays: the cache files' mode and lock, shared by the data threads of the process.
std::atomic<bool> g_demo{false};
std::mutex g_fileLock;
constexpr size_t kHeader = 52, kSection = 20, kRecord = 36;
static_assert(kMaxCacheFileBytes == kHeader + kSection + kMaxCachedBars * kRecord);

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v) { std::memcpy(b.data() + at, &v, 4); }
uint32_t Get32(const std::string& b, size_t at)
{
    uint32_t v;
    std::memcpy(&v, b.data() + at, 4);
    return v;
}

// The whole-number volume kept beside a bar's float one. A volume no 32-bit
// number holds (a damaged cache file, an infinite or NaN value) is clamped:
// converting it as it stands is undefined.
int32_t WholeVolume(float v)
{
    // NaN is the one value that differs from itself, and it would pass both range checks below.
    if (!(v == v)) return 0;
    if (v >= 2147483648.0f) return INT32_MAX;
    if (v <= -2147483648.0f) return INT32_MIN;
    return int32_t(v);
}

} // namespace

void SetKDataCacheDemo(bool demo) { g_demo = demo; }

std::string GetKDataCacheFolder()
{
    std::string folder = GetAppFolderUtf8();
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "KData/" + (g_demo ? "Demo" : "Real");
}

bool ReadCacheFile(const std::string& path, std::vector<tagKKLineBatchBar>& bars)
{
    bars.clear();
    std::string buf;
    if (!ReadFileBytes(path, buf, kMaxCacheFileBytes)) return false;
    if (buf.size() < kHeader) return false;
    uint16_t sections = 0;
    std::memcpy(&sections, buf.data() + 40, 2);
    size_t pos = kHeader;
    for (uint16_t s = 0; s < sections; ++s) {
        if (pos + kSection > buf.size()) return false;
        const uint32_t count = Get32(buf, pos + 16);
        pos += kSection;
        // Dividing avoids the overflow that multiplying a huge count could cause. With 100 bytes
        // left, 100 / 36 gives 2, so a count of 3 is refused. On false, bars may already hold
        // earlier sections, so callers use it only on true.
        if (count > (buf.size() - pos) / kRecord) return false;
        for (uint32_t i = 0; i < count; ++i, pos += kRecord) {
            tagKKLineBatchBar b;
            std::memcpy(&b, buf.data() + pos, sizeof b);
            bars.push_back(b);
        }
    }
    return true;
}

bool KeepBarsInCache(const tagKKLineBatchHead& head, const std::vector<tagKKLineBatchBar>& bars)
{
    if (bars.empty()) return true;
    std::lock_guard<std::mutex> g(g_fileLock);
    const std::string folder = GetKDataCacheFolder();
    // Parent folder first: mkdir makes one level at a time. An existing folder just makes it fail,
    // which does no harm.
    const std::string base = folder.substr(0, folder.rfind('/'));
    ::mkdir(base.c_str(), 0755);
    ::mkdir(folder.c_str(), 0755);
    const std::string path =
        folder + "/K_" + std::to_string(head.nCodeId) + "_" + std::to_string(head.nPeriod) + ".dat";
    std::map<uint32_t, tagKKLineBatchBar> merged;
    std::vector<tagKKLineBatchBar> old;
    if (ReadCacheFile(path, old))
        for (const auto& b : old) merged[b.nTime] = b;
    // New bars go in after the old ones, so a bar with the same time replaces the stored one. An
    // unreadable old file is dropped and rebuilt from these bars alone.
    for (const auto& b : bars) merged[b.nTime] = b;
    while (merged.size() > kMaxCachedBars) merged.erase(merged.begin());

    // Zero-filled, so header fields not set below are written as 0.
    std::vector<uint8_t> out(kHeader + kSection + merged.size() * kRecord, 0);
    std::memcpy(out.data(), "RAVNKDAT", 8);
    Put32(out, 8, 1); // version
    const uint16_t one = 1;
    std::memcpy(out.data() + 40, &one, 2);
    size_t pos = kHeader;
    Put32(out, pos, head.nCodeId);
    Put32(out, pos + 4, uint32_t(head.nPeriod));
    Put32(out, pos + 16, uint32_t(merged.size()));
    pos += kSection;
    for (const auto& [t, b] : merged) {
        (void)t;
        std::memcpy(out.data() + pos, &b, sizeof b);
        // Written after the struct copy, which could otherwise overwrite offset 28.
        const int32_t whole = WholeVolume(b.fVolume);
        std::memcpy(out.data() + pos + 28, &whole, 4);
        pos += kRecord;
    }
    const std::string tmp = path + ".tmp";
    FILE* f = std::fopen(tmp.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(out.data(), 1, out.size(), f) == out.size();
    // fclose comes first in the test, so the file is closed even after a short write; it can
    // itself fail while flushing.
    if (std::fclose(f) != 0 || !ok) {
        std::remove(tmp.c_str());
        return false;
    }
    return std::rename(tmp.c_str(), path.c_str()) == 0;
}
