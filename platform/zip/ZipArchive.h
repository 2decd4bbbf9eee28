// ZIP archives in memory and on disk, through libzip: the files to pack are
// given as names and bytes, so a caller can change them (redact) first.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

struct tagZipEntry
{
    std::string strName; // the name inside the archive ("log/1-2-3.txt")
    std::string strData;
};

// Writes a new archive (replacing the file) with the entries, deflated.
// False, and no file left behind, when any step fails; error says which.
bool WriteZipArchive(const std::string& path, const std::vector<tagZipEntry>& entries, std::string* error = nullptr);

// What the entries of one archive may unpack to in all. An archive states
// its sizes itself: a few hundred bytes can claim gigabytes.
inline constexpr size_t kMaxZipUnpackedBytes = 64u << 20;

// Reads every file entry of an archive held in memory. False for anything
// that is not a readable archive, and for one whose entries would unpack to
// more than maxUnpacked bytes (memory follows the bytes unpacked, never a
// size the archive claims).
bool ReadZipArchive(const std::string& bytes, std::vector<tagZipEntry>& out,
                    size_t maxUnpacked = kMaxZipUnpackedBytes);
