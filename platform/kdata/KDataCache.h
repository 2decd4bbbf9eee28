// The history library's own cache of received bars: one file per product and
// base period, "K_<code id>_<period>.dat" under "KData/Real" or "KData/Demo"
// of the program folder. Layout (little-endian): a 52-byte header with the
// section count at byte 40; per section a 20-byte header (code id, period,
// a reserved word, a byte, a 16-bit value, the record count at 16) and its
// 36-byte records (the bar time first, then the six prices and volumes, the
// whole-number volume and a flag). The program prunes files with old bars at
// start-up.
#pragma once

#include "platform/KDataInterface.h"

#include <cstddef>
#include <string>
#include <vector>

// The library keeps at most this many bars of a product and period, in one
// section: a file longer than kMaxCacheFileBytes was not written by it.
constexpr size_t kMaxCachedBars = 200000;
constexpr size_t kMaxCacheFileBytes = 52 + 20 + kMaxCachedBars * 36;

// Real (default) or demo environment of the cache folder.
void SetKDataCacheDemo(bool demo);
std::string GetKDataCacheFolder();
// Merges bars into the product's cache file (written whole, then renamed over
// the old one). False when the file cannot be written.
bool KeepBarsInCache(const tagKKLineBatchHead& head, const std::vector<tagKKLineBatchBar>& bars);
// Reads a cache file's bars; false when it is missing, malformed or longer
// than the library writes one.
bool ReadCacheFile(const std::string& path, std::vector<tagKKLineBatchBar>& bars);
