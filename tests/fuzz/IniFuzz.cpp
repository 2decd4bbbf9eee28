// Fuzz target of the ini reader (server lists, settings, the program's own
// configuration): the input is an ini file; its sections, their lines and a
// value of each are read through the calls the program makes, into buffers
// of several sizes.
#include "win/Profile.h"

#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace {

const std::u16string& IniPath()
{
    static const std::u16string path = []() -> std::u16string {
        std::string name = (std::filesystem::temp_directory_path() / "ravn5-ini-fuzz-XXXXXX").string();
        const int fd = ::mkstemp(name.data());
        if (fd < 0) std::abort();
        ::close(fd);
        return CString(name).GetString();
    }();
    return path;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::u16string& path = IniPath();
    {
        FILE* f = std::fopen(CString(path.c_str()).ToUtf8().c_str(), "wb");
        if (!f) std::abort();
        if (size) std::fwrite(data, 1, size, f);
        std::fclose(f);
    }
    const LPCWSTR file = path.c_str();
    char16_t names[4096];
    const DWORD n = GetPrivateProfileSectionNamesW(names, 4096, file);
    if (n >= 4096) std::abort();
    int sections = 0;
    for (const char16_t* s = names; *s && sections < 32; s += std::char_traits<char16_t>::length(s) + 1, ++sections) {
        char16_t lines[512];
        const DWORD m = GetPrivateProfileSectionW(s, lines, 512, file);
        if (m >= 512) std::abort();
        char16_t value[16];
        const DWORD v = GetPrivateProfileStringW(s, lines[0] ? lines : u"host1", u"def", value, 16, file);
        if (v >= 16) std::abort();
        (void)GetPrivateProfileIntW(s, u"count", -1, file);
        (void)GetPrivateProfileCString(s, u"port1", u"", file);
    }
    return 0;
}
