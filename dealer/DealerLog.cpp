/*
 * Builds each log line in full before a single write to stderr, and makes names fit to be put in
 * such a line.
 */
#include "dealer/DealerLog.h"

#include <cstdio>

namespace dealer {

void DealerLog(const std::string& line)
{
    std::string out = "ravn5-dealer: ";
    out.reserve(out.size() + line.size() + 1);
    // Text from the network must not split the line or forge another one.
    for (char c : line) out += (c == '\n' || c == '\r') ? ' ' : c;
    out += '\n';
    std::fwrite(out.data(), 1, out.size(), stderr);
    std::fflush(stderr);
}

std::string LogName(const std::string& name)
{
    constexpr size_t kMax = 64;
    static const char hex[] = "0123456789abcdef";
    std::string out = "\"";
    for (size_t i = 0; i < name.size() && i < kMax; ++i) {
        const auto c = static_cast<unsigned char>(name[i]);
        // Quotes and backslashes are escaped too, so the closing quote and each \x stay
        // unambiguous. A line feed, 0x0a, becomes \x0a.
        if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
            out += static_cast<char>(c);
        } else {
            out += "\\x";
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    out += name.size() > kMax ? "\"..." : "\"";
    return out;
}

} // namespace dealer
