#include "win/Files.h"

#include <sys/stat.h>

bool FileExists(const std::string& utf8Path)
{
    struct stat st
    {};
    return !utf8Path.empty() && ::stat(utf8Path.c_str(), &st) == 0;
}

bool FileExists(const CString& path) { return FileExists(path.ToUtf8()); }
