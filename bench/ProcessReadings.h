// What a running process uses, read from /proc as a person's system monitor
// reads it: its CPU time, its resident and proportional memory, and the
// processes it started (the web engine's helpers).
#pragma once

#include <dirent.h>
#include <sys/types.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace procread {

inline std::string ReadProcFile(pid_t pid, const char* name)
{
    std::ifstream f("/proc/" + std::to_string(pid) + "/" + name);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

// User and system CPU seconds of all its threads so far.
inline double CpuSeconds(pid_t pid)
{
    const std::string stat = ReadProcFile(pid, "stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(stat.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// A "Key:   123 kB" line of a /proc file, in MiB (0 when absent).
inline double KilobyteLine(const std::string& text, const std::string& key)
{
    std::istringstream lines(text);
    std::string line;
    while (std::getline(lines, line))
        if (line.rfind(key + ":", 0) == 0) return std::atof(line.c_str() + key.size() + 1) / 1024.0;
    return 0;
}

// Resident memory (VmRSS), in MiB.
inline double ResidentMb(pid_t pid) { return KilobyteLine(ReadProcFile(pid, "status"), "VmRSS"); }

// Proportional memory (Pss: each shared page divided among the processes
// that map it), in MiB.
inline double ProportionalMb(pid_t pid) { return KilobyteLine(ReadProcFile(pid, "smaps_rollup"), "Pss"); }

// Whether the process has a file mapped whose path contains the part.
inline bool Maps(pid_t pid, const std::string& part) { return ReadProcFile(pid, "maps").find(part) != std::string::npos; }

// Every living process under this one (children, their children, ...).
inline std::vector<pid_t> Descendants(pid_t root)
{
    std::multimap<pid_t, pid_t> children;
    if (DIR* proc = opendir("/proc")) {
        while (dirent* e = readdir(proc)) {
            const pid_t pid = std::atoi(e->d_name);
            if (pid <= 0) continue;
            const std::string stat = ReadProcFile(pid, "stat");
            const size_t close = stat.rfind(')');
            if (close == std::string::npos || close + 4 >= stat.size() || stat[close + 2] == 'Z') continue;
            children.emplace(std::atoi(stat.c_str() + close + 4), pid);
        }
        closedir(proc);
    }
    std::vector<pid_t> out;
    std::vector<pid_t> todo{root};
    while (!todo.empty()) {
        const pid_t p = todo.back();
        todo.pop_back();
        for (auto [it, end] = children.equal_range(p); it != end; ++it) {
            out.push_back(it->second);
            todo.push_back(it->second);
        }
    }
    return out;
}

} // namespace procread
