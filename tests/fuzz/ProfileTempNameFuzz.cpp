// Fuzz target of the reader of the ini writer's temporary file names
// ("<file>.tmp<pid>-<n>"), by which the start-up clean-up decides whose
// write a file left in the program folder was: the input is a file name.
// A name it takes has a process id above zero, taken from the digits after
// the last mark; and the name the writer would make of the input, for a
// process id of the input's bytes, is read back with that id.
#include "win/Profile.h"

#include <cstdlib>
#include <cstring>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string name(reinterpret_cast<const char*>(data), size);
    pid_t pid = -1;
    if (ParseProfileTempName(name, pid)) {
        const size_t mark = name.rfind(kProfileTempMark);
        if (pid <= 0 || mark == std::string::npos || mark == 0) std::abort();
        const std::string digits = name.substr(mark + std::strlen(kProfileTempMark));
        if (std::to_string(pid) != std::to_string(std::stol(digits.substr(0, digits.find('-'))))) std::abort();
    }

    // A writer's own temporary name is always taken for its process.
    uint32_t h = 2166136261u;
    for (size_t i = 0; i < size; ++i) h = (h ^ data[i]) * 16777619u;
    const pid_t writer = static_cast<pid_t>(h % 4194303u) + 1; // within the kernel's largest pid
    const std::string temp = name + kProfileTempMark + std::to_string(writer) + "-" + std::to_string(h % 1000);
    pid_t read = -1;
    if (size > 0 && (!ParseProfileTempName(temp, read) || read != writer)) std::abort();
    return 0;
}
