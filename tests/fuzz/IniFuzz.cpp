// Fuzz target of the ini reader (server lists, settings, the program's own
// configuration): the input is an ini file's bytes. Its sections, their lines
// and a value of each are read through the queries the program makes, into
// buffers of several sizes, from the bytes in memory; the file functions, given
// a file of those bytes, answer the same. The file door (a file written and
// read twice for each input) is checked for one input in 64.
#include "FuzzFiles.h"

#include "win/PlatformLog.h"
#include "win/Profile.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace {

void Quiet(int, const char16_t*) {}

const std::string& IniPath()
{
    static const std::string path = [] {
        SetPlatformLogSink(Quiet, fuzzfiles::NoLogLines);
        return fuzzfiles::MakeRunFolder("ini-fuzz") + "fuzz.ini";
    }();
    return path;
}

bool SameList(const char16_t* a, DWORD na, const char16_t* b, DWORD nb)
{
    return na == nb && std::memcmp(a, b, (na + 1) * sizeof(char16_t)) == 0; // with the zero that ends the list
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string& path = IniPath();
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const CProfileText text(bytes);
    char16_t names[4096];
    const DWORD n = text.GetSectionNames(names, 4096);
    if (n >= 4096) std::abort();
    int sections = 0;
    for (const char16_t* s = names; *s && sections < 32; s += std::char_traits<char16_t>::length(s) + 1, ++sections) {
        char16_t lines[512];
        const DWORD m = text.GetSection(s, lines, 512);
        if (m >= 512) std::abort();
        char16_t value[16];
        const DWORD v = text.GetString(s, lines[0] ? lines : u"host1", u"def", value, 16);
        if (v >= 16) std::abort();
        (void)text.GetInt(s, u"count", -1);
        (void)text.GetCString(s, u"port1", u"");
    }

    // The file door reads the same bytes the same way.
    if (!fuzzfiles::Sampled(data, size, 64)) return 0;
    fuzzfiles::WriteWhole(path, data, size);
    const CString filePath(path);
    const LPCWSTR file = filePath.GetString();
    char16_t fromFile[4096];
    const DWORD nf = GetPrivateProfileSectionNamesW(fromFile, 4096, file);
    if (!SameList(names, n, fromFile, nf)) std::abort();
    if (n > 0) {
        char16_t lines[512], linesFromFile[512];
        const DWORD m = text.GetSection(names, lines, 512);
        if (!SameList(lines, m, linesFromFile, GetPrivateProfileSectionW(names, linesFromFile, 512, file)))
            std::abort();
        // The first key of the section answers the same through the text's
        // index of keys as through the file's search of its lines.
        std::u16string key(lines);
        key.resize(std::min(key.find(u'='), key.size()));
        char16_t value[64], valueFromFile[64];
        const DWORD v = text.GetString(names, key.c_str(), u"none", value, 64);
        if (v != GetPrivateProfileStringW(names, key.c_str(), u"none", valueFromFile, 64, file) ||
            std::u16string(value) != std::u16string(valueFromFile))
            std::abort();
    }
    return 0;
}
