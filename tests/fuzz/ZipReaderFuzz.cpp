// Fuzz target of the ZIP reader: any bytes are an archive or a refusal; the
// entries of an archive that reads are written to a new archive, which reads
// back to the same entries.
#include "zip/ZipArchive.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<tagZipEntry> entries;
    if (!ReadZipArchive(std::string(reinterpret_cast<const char*>(data), size), entries)) return 0;
    static const std::string path =
        (std::filesystem::temp_directory_path() / ("ravn5-zip-fuzz-" + std::to_string(::getpid()) + ".zip")).string();
    if (!WriteZipArchive(path, entries)) return 0; // names the writer refuses (empty, duplicate)
    std::ifstream in(path, std::ios::binary);
    const std::string again((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<tagZipEntry> back;
    if (!ReadZipArchive(again, back) || back.size() != entries.size()) std::abort();
    for (size_t i = 0; i < back.size(); ++i)
        if (back[i].strName != entries[i].strName || back[i].strData != entries[i].strData) std::abort();
    ::unlink(path.c_str());
    return 0;
}
