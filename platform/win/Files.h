#pragma once
// Questions about files that the program asks in many places.

#include "win/CString.h"

#include <string>

// True when something exists at the path (a link counts by its target).
bool FileExists(const std::string& utf8Path);
bool FileExists(const CString& path);

// The whole file's bytes in `bytes` (replaced), read with plain calls and no
// stream buffer; false, with `bytes` empty, when it cannot be opened or read.
bool ReadFileBytes(const std::string& utf8Path, std::string& bytes);
