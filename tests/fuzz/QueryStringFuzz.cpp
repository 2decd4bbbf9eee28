// Fuzz target of the reader of "key=value&key=value" texts (the account
// service's start report and the answers read the same way): the input is
// such a text, read up to its first zero byte as the program hands it over.
// Each key and value together fit the piece's 259 characters, neither holds
// a '&', a key holds no '='; there is at most one entry per piece, and the
// entries written back as a query read back as the same entries.
#include "core/HttpRequest.h"

#include <cstdlib>
#include <map>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::map<std::string, std::string> pairs;
    ParseQueryString(text.c_str(), pairs);
    const std::string given = text.c_str(); // up to the first zero
    size_t pieces = 1;
    for (char c : given) pieces += c == '&';
    if (pairs.empty() || pairs.size() > pieces) std::abort();
    std::string again;
    for (const auto& [key, value] : pairs) {
        if (key.size() + value.size() > 259 || key.find_first_of("&=") != std::string::npos ||
            value.find('&') != std::string::npos)
            std::abort();
        if (!again.empty()) again += '&';
        again += key + "=" + value;
    }
    std::map<std::string, std::string> reread;
    ParseQueryString(again.c_str(), reread);
    if (reread != pairs) std::abort();
    return 0;
}
