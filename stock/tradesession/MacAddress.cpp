// The login record's adapter address.
#include "tradesession/ControllerTypes.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

// The address of the first network adapter (by name order, the loopback
// left out) as "%02X-%02X-%02X-%02X-%02X-%02X"; empty when none can be read.
CString GetMacAddress()
{
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator("/sys/class/net", ec))
        if (e.path().filename() != "lo") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        std::FILE* f = std::fopen(("/sys/class/net/" + n + "/address").c_str(), "r");
        if (!f) continue;
        unsigned b[6] = {};
        const int got = std::fscanf(f, "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
        std::fclose(f);
        if (got != 6 || (b[0] | b[1] | b[2] | b[3] | b[4] | b[5]) == 0) continue;
        CString text;
        text.Format(u"%02X-%02X-%02X-%02X-%02X-%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
        return text;
    }
    return CString();
}
