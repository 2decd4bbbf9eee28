// Files of the fuzz targets whose parsers read from disk: one private folder
// per run, and the input written whole as the file the parser opens.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <unistd.h>
#include <vector>

namespace fuzzfiles {

// Where run folders go: the shared-memory file system when the machine has
// one (a target writes a file at every execution; on a disk that, and the
// syncs of the writers under test, cost more than the parsing), else the
// temporary folder.
inline std::filesystem::path RunFolderBase()
{
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    if (std::filesystem::is_directory(shm, ec) && ::access(shm.c_str(), W_OK) == 0) return shm;
    return std::filesystem::temp_directory_path();
}

// The run folders made so far; they are removed when the run ends normally.
// (Never destroyed: the exit handler that removes them runs after the
// statics made before it was registered are gone.)
inline std::vector<std::string>& RunFolders()
{
    static auto* folders = new std::vector<std::string>;
    return *folders;
}

inline void RemoveRunFolders()
{
    std::error_code ec;
    for (const std::string& dir : RunFolders()) std::filesystem::remove_all(dir, ec);
}

// A new folder, made on first use and kept for the run; its path ends with '/'.
inline std::string MakeRunFolder(const char* name)
{
    std::string dir = (RunFolderBase() / (std::string("ravn5-") + name + "-XXXXXX")).string();
    if (!::mkdtemp(dir.data())) std::abort();
    static std::once_flag cleanUp;
    std::call_once(cleanUp, [] { std::atexit(RemoveRunFolders); });
    RunFolders().push_back(dir);
    return dir + "/";
}

// Replaces the file with the bytes; a file that cannot be written ends the run.
inline void WriteWhole(const std::string& path, const uint8_t* data, size_t size)
{
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    if (std::fclose(f) != 0) std::abort();
}

} // namespace fuzzfiles
