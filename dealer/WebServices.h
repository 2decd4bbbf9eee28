// The dealer's general web services: the usage-statistics collector and the
// test routes the client's HTTP layer is checked against.
//
//   GET  /stat/collect       records one usage event (its query, field by field)
//   GET  /stat/last          the last recorded event as JSON ({"count":0} before any)
//   GET  /test/file          ?size=N (default 4096, at most 4 MiB) bytes of a fixed pattern, with a length
//   GET  /test/chunked       the same bytes, chunked
//   GET  /test/truncated     announces ?size=N bytes and closes after half of them
//   GET|POST /test/echo      method, path, query, headers of interest and body as JSON
//   GET  /test/cookie        ?name=&value= sets that cookie
//   GET  /test/redirect      302 to ?to= (a path on this server only)
//   GET  /test/missing       404 with a JSON body
//   GET  /test/slow          sleeps ?ms= (at most 10 s), then answers "done"
#pragma once

#include <cstddef>
#include <string>

namespace httplib {
class Server;
}

namespace dealer {

struct DealerConfig;

void AddWebServices(httplib::Server& http, const DealerConfig& cfg);

// Byte i of the download test files.
inline char TestFileByte(size_t i) { return static_cast<char>((i * 31 + 7) & 0xFF); }

} // namespace dealer
