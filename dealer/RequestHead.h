// The head of a request that a web connection receives: where it ends, how
// long its body is, and the head as the routes get it. The routes (cpp-httplib)
// read one request from memory once it is whole, so the body's length is
// settled here, where a chunked body is refused and "Expect: 100-continue" is
// answered by the connection instead of passed on.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace dealer {

// Bytes of request line and headers, the blank line included.
constexpr size_t kMaxRequestHeadBytes = 64 * 1024;

struct RequestHead
{
    int status = 0; // 0: accepted; else the status of the refusal
    const char* reason = ""; // the refusal's reason phrase
    size_t headEnd = 0; // bytes of the head in the input, blank line included
    size_t bodyLength = 0;
    bool expectContinue = false;
    std::string head; // as passed on: without Expect, ending in the blank line
};

// Reads the head at the start of the bytes received. False while it is not
// whole and may still come (within kMaxRequestHeadBytes); true when it is
// read, `out.status` telling whether it was accepted: a head too long (431),
// a line ended by a bare LF or a malformed or disagreeing Content-Length
// (400), a Transfer-Encoding (411), a body over the limit (413).
bool ReadRequestHead(std::string_view in, uint64_t maxBodyBytes, RequestHead& out);

} // namespace dealer
