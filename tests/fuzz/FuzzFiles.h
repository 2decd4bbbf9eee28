// Files of the fuzz targets whose parsers read from disk: one private folder
// per run, and the input written whole as the file the parser opens.
#pragma once

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <fcntl.h>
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
// (Plain calls: a stream's buffer would be one more 4 KiB allocation per input.)
inline void WriteWhole(const std::string& path, const uint8_t* data, size_t size)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) std::abort();
    for (size_t done = 0; done < size;) {
        const ssize_t n = ::write(fd, data + done, size - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) std::abort();
        done += static_cast<size_t>(n);
    }
    if (::close(fd) != 0) std::abort();
}

// The file's bytes; empty when it cannot be read.
inline std::string ReadWhole(const std::string& path)
{
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        bytes.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return bytes;
}

// Whether this input is one of the one in `every` whose slower second door
// (a file beside the bytes in memory) is checked too. It depends only on the
// bytes, so an input always takes the same paths.
inline bool Sampled(const uint8_t* data, size_t size, uint32_t every)
{
    uint32_t h = 2166136261u; // FNV-1a
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    return h % every == 0;
}

// A log sink for the readers' complaints about bad lines: not even formatted.
inline bool NoLogLines(int) { return false; }

} // namespace fuzzfiles
