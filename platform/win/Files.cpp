#include "win/Files.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool FileExists(const std::string& utf8Path)
{
    struct stat st
    {};
    return !utf8Path.empty() && ::stat(utf8Path.c_str(), &st) == 0;
}

bool FileExists(const CString& path) { return FileExists(path.ToUtf8()); }

bool ReadFileBytes(const std::string& utf8Path, std::string& bytes)
{
    bytes.clear();
    const int fd = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st
    {};
    // The size known beforehand saves the growing copies; a file that grows
    // meanwhile is still read to its end.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) bytes.reserve(static_cast<size_t>(st.st_size));
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int error = errno; // what the caller may report, not close's
            ::close(fd);
            bytes.clear();
            errno = error;
            return false;
        }
        if (n == 0) break;
        bytes.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}
