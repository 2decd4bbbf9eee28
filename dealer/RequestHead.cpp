/*
 * Finds the blank line that ends a request head, then walks the lines before it once, copying them
 * into the head that is passed on while settling the body length. ReadRequestHead is called with
 * the bytes received so far and starts over on each call, so it keeps no state between calls. Size
 * and line endings are checked over the whole head before any header is read. A refusal goes out
 * through Refuse, which leaves the output only partly filled.
 */
#include "dealer/RequestHead.h"

#include <string>

namespace dealer {

namespace {

std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

std::string Trim(std::string_view s)
{
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string_view::npos) return {};
    const size_t e = s.find_last_not_of(" \t");
    return std::string(s.substr(b, e - b + 1));
}

// Returns true because a refused head is settled too: the caller must stop waiting for bytes and
// look at the status.
bool Refuse(RequestHead& out, int status, const char* reason)
{
    out.status = status;
    out.reason = reason;
    return true;
}

} // namespace

bool ReadRequestHead(std::string_view in, uint64_t maxBodyBytes, RequestHead& out)
{
    out = RequestHead{};
    const size_t end = in.find("\r\n\r\n");
    if (end == std::string_view::npos) {
        if (in.size() > kMaxRequestHeadBytes) return Refuse(out, 431, "Request Header Fields Too Large");
        return false;
    }
    if (end + 4 > kMaxRequestHeadBytes) return Refuse(out, 431, "Request Header Fields Too Large");
    out.headEnd = end + 4;
    // Lines end with CR LF. The routes end a line at a bare LF too (and a
    // head at an empty line after one), so a head holding one would be read
    // two ways: its body or headers would not be those checked here.
    for (size_t lf = in.find('\n'); lf < out.headEnd; lf = in.find('\n', lf + 1))
        if (lf == 0 || in[lf - 1] != '\r') return Refuse(out, 400, "Bad Request");

    bool haveLength = false;
    size_t lineStart = 0;
    // The bound is where the blank line starts. "GET / HTTP/1.1" gives headEnd 18, so the walk
    // stops at 16, after one line.
    while (lineStart < out.headEnd - 2) {
        const size_t lineEnd = in.find("\r\n", lineStart);
        const std::string_view line = in.substr(lineStart, lineEnd - lineStart);
        lineStart = lineEnd + 2;
        const size_t colon = line.find(':');
        // An empty head means this is the request line, whose target may hold a colon without
        // being a header.
        if (!out.head.empty() && colon != std::string_view::npos) {
            const std::string name = Lower(Trim(line.substr(0, colon)));
            const std::string value = Trim(line.substr(colon + 1));
            if (name == "expect") {
                out.expectContinue = Lower(value) == "100-continue";
                continue;
            }
            if (name == "transfer-encoding") return Refuse(out, 411, "Length Required");
            if (name == "content-length") {
                // Nineteen digits always fit in 64 bits, so stoull below cannot throw.
                if (value.empty() || value.size() > 19 || value.find_first_not_of("0123456789") != std::string::npos)
                    return Refuse(out, 400, "Bad Request");
                const uint64_t v = std::stoull(value);
                if (v > maxBodyBytes) return Refuse(out, 413, "Payload Too Large");
                // Repeated lengths pass when their numbers agree, such as 42 and 042.
                if (haveLength && v != out.bodyLength) return Refuse(out, 400, "Bad Request");
                haveLength = true;
                out.bodyLength = static_cast<size_t>(v);
            }
        }
        out.head.append(line).append("\r\n");
    }
    out.head += "\r\n";
    return true;
}

} // namespace dealer
