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

} // namespace dealer
