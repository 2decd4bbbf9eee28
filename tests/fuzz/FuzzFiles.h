// Files of the fuzz targets whose parsers read from disk: one private folder
// per run, and the input written whole as the file the parser opens.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace fuzzfiles {

// A new folder under the temporary folder, made on first use and kept for the
// run; its path ends with '/'.
inline std::string MakeRunFolder(const char* name)
{
    std::string dir = (std::filesystem::temp_directory_path() / (std::string("ravn5-") + name + "-XXXXXX")).string();
    if (!::mkdtemp(dir.data())) std::abort();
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
