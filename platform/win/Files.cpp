#include "win/Files.h"

#include <cerrno>
#include <cstdio>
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

bool ReadFileBytes(const std::string& utf8Path, std::string& bytes, size_t maxBytes, bool* tooLarge)
{
    bytes.clear();
    if (tooLarge) *tooLarge = false;
    const int fd = ::open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    auto refuse = [&] {
        ::close(fd);
        bytes.clear();
        bytes.shrink_to_fit();
        if (tooLarge) *tooLarge = true;
        errno = EFBIG;
        return false;
    };
    struct stat st
    {};
    // The size known beforehand saves the growing copies, and tells a file
    // past the bound before any of it is read; a file that grows meanwhile
    // is still read to its end, or to the bound.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
        if (static_cast<uint64_t>(st.st_size) > maxBytes) return refuse();
        bytes.reserve(static_cast<size_t>(st.st_size));
    }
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
        if (static_cast<size_t>(n) > maxBytes - bytes.size()) return refuse();
        bytes.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    return true;
}

namespace {

constexpr char kDamagedSuffix[] = ".damaged";

} // namespace

std::string FreeDamagedPath(const std::string& utf8Path)
{
    const std::string first = utf8Path + kDamagedSuffix;
    if (!FileExists(first)) return first;
    for (int n = 2; n < 1000; ++n) {
        const std::string next = first + "." + std::to_string(n);
        if (!FileExists(next)) return next;
    }
    return first;
}

bool SetFileAside(const std::string& utf8Path, std::string* aside)
{
    const std::string to = FreeDamagedPath(utf8Path);
    if (::rename(utf8Path.c_str(), to.c_str()) != 0) return false;
    if (aside) *aside = to;
    return true;
}

bool IsSetAsideName(const std::string& name)
{
    const size_t at = name.rfind(kDamagedSuffix);
    if (at == std::string::npos) return false;
    // ".damaged" at the end, or followed by ".<number>".
    const size_t rest = at + sizeof kDamagedSuffix - 1;
    if (rest == name.size()) return true;
    if (name[rest] != '.' || rest + 1 == name.size()) return false;
    for (size_t i = rest + 1; i < name.size(); ++i)
        if (name[i] < '0' || name[i] > '9') return false;
    return true;
}
