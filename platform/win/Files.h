#pragma once
// Questions about files that the program asks in many places.

#include "win/CString.h"

#include <cstdint>
#include <string>

// True when something exists at the path (a link counts by its target).
bool FileExists(const std::string& utf8Path);
bool FileExists(const CString& path);

// The whole file's bytes in `bytes` (replaced), read with plain calls and no
// stream buffer; false, with `bytes` empty, when it cannot be opened or read,
// or when it holds more than maxBytes: then *tooLarge (when given) is set,
// and no more than the bound and one read's chunk was ever held.
bool ReadFileBytes(const std::string& utf8Path, std::string& bytes, size_t maxBytes = SIZE_MAX,
                   bool* tooLarge = nullptr);

// Where a damaged file is kept: the first of "<path>.damaged",
// "<path>.damaged.2", ... that is not taken, so that a file kept aside
// earlier is never replaced by a later one.
std::string FreeDamagedPath(const std::string& utf8Path);
// Renames a damaged file to that name (given back in *aside); false when it
// could not be renamed.
bool SetFileAside(const std::string& utf8Path, std::string* aside = nullptr);
// True for the name of a file that was set aside.
bool IsSetAsideName(const std::string& name);
