/*
 * Puts the statistics and test handlers on the server's router. The two statistics handlers share
 * one mutex-guarded record, which one fills and the other reads back as JSON. The download
 * handlers take their size from the query through one bounded parser and draw their bytes from one
 * generator, so their bodies can be compared byte for byte while the framing differs. The
 * remaining handlers keep no state between requests and answer from the request alone.
 */
#include "dealer/WebServices.h"

#include "dealer/DealerConfig.h"
#include "dealer/DealerLog.h"
#include "dealer/JsonText.h"

#include <httplib.h>
#include <json/writer.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <memory>
#include <mutex>
#include <thread>

namespace dealer {

namespace {

constexpr size_t kDefaultFileSize = 4096;
constexpr size_t kMaxFileSize = 4u << 20;
// The wait runs on the thread that answers the request, so this bounds how long one request can
// occupy it.
constexpr long kMaxSlowMs = 10000;

// A non-negative decimal number no larger than max; def when absent or bad.
size_t NumberParam(const httplib::Request& req, const char* key, size_t def, size_t max)
{
    if (!req.has_param(key)) return def;
    const std::string s = req.get_param_value(key);
    // The length check comes before stoull: ten digits reach at most 9999999999, which fits 64
    // bits, so the conversion can't throw. Malformed and too large differ: with the file limits
    // "-1" or "12k" gives 4096, while "5000000" is cut to 4194304.
    if (s.empty() || s.size() > 10 || !std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return def;
    return std::min<size_t>(std::stoull(s), max);
}

// Bytes of the half-open range [begin, end). begin must not exceed end, or the unsigned difference
// wraps and reserve throws; the providers below test the offset before they call.
std::string TestFileBytes(size_t begin, size_t end)
{
    std::string s;
    s.reserve(end - begin);
    for (size_t i = begin; i < end; ++i) s += TestFileByte(i);
    return s;
}

// The pairs of the request's query in the order they were sent, decoded.
Json::Value OrderedQuery(const std::string& target)
{
    Json::Value fields(Json::arrayValue);
    const size_t q = target.find('?');
    if (q == std::string::npos) return fields;
    const std::string query = target.substr(q + 1);
    size_t pos = 0;
    for (;;) {
        const size_t amp = query.find('&', pos);
        // Empty pieces are dropped and a name without '=' gets an empty value: "?a=1&&b" yields
        // [["a","1"],["b",""]].
        const std::string piece = query.substr(pos, amp == std::string::npos ? std::string::npos : amp - pos);
        if (!piece.empty()) {
            // Only the first '=' separates, so "k=x=y" gives the value "x=y". Decoding follows the
            // splitting, so an encoded %26 or %3D stays part of its text; the true flag also turns
            // '+' into a space.
            const size_t eq = piece.find('=');
            Json::Value pair(Json::arrayValue);
            pair.append(httplib::detail::decode_url(piece.substr(0, eq), true));
            pair.append(eq == std::string::npos ? std::string()
                                                : httplib::detail::decode_url(piece.substr(eq + 1), true));
            fields.append(pair);
        }
        if (amp == std::string::npos) break;
        // After a trailing '&' pos equals the query's length, which substr accepts; the piece is
        // empty and the loop ends.
        pos = amp + 1;
    }
    return fields;
}

// The usage events received, for the tests to read back.
struct StatsLog
{
    // Guards both fields below, since requests may be handled on several threads at once.
    std::mutex lock;
    uint64_t count = 0;
    Json::Value last{Json::objectValue};
};

} // namespace

void AddWebServices(httplib::Server& http, const DealerConfig&)
{
    // Both handlers hold a reference, so the log outlives this call for as long as the router
    // keeps them.
    auto stats = std::make_shared<StatsLog>();

    http.Get("/stat/collect", [stats](const httplib::Request& req, httplib::Response& res) {
        Json::Value ev(Json::objectValue);
        // Read from the raw target because the parsed parameters don't keep the order sent. An
        // event without a query still counts, with an empty list.
        ev["fields"] = OrderedQuery(req.target);
        Json::Value params(Json::objectValue);
        // The first value of a repeated name wins: "a=1&a=2" gives params {"a":"1"}, while fields
        // keeps both pairs.
        for (const Json::Value& pair : ev["fields"])
            if (!params.isMember(pair[0].asString())) params[pair[0].asString()] = pair[1];
        ev["params"] = params;
        ev["userAgent"] = req.get_header_value("User-Agent");
        {
            // Numbering and storing under one lock keeps the stored event the one with the highest
            // seq.
            std::lock_guard<std::mutex> g(stats->lock);
            ev["seq"] = Json::UInt64(++stats->count);
            stats->last = ev;
        }
        res.set_content("{\"code\":\"0\"}", "application/json");
    });

    http.Get("/stat/last", [stats](const httplib::Request&, httplib::Response& res) {
        Json::Value v;
        {
            std::lock_guard<std::mutex> g(stats->lock);
            // Works on a copy, so adding the count leaves the stored event alone and the JSON is
            // written after the lock is released.
            v = stats->last;
            v["count"] = Json::UInt64(stats->count);
        }
        res.set_content(ToJson(v), "application/json");
    });

    http.Get("/test/file", [](const httplib::Request& req, httplib::Response& res) {
        const size_t size = NumberParam(req, "size", kDefaultFileSize, kMaxFileSize);
        res.set_content(TestFileBytes(0, size), "application/octet-stream");
    });

    http.Get("/test/chunked", [](const httplib::Request& req, httplib::Response& res) {
        const size_t size = NumberParam(req, "size", kDefaultFileSize, kMaxFileSize);
        // The provider runs after this handler has returned, hence size is captured by value. It
        // is called again with the offset reached so far: 2500 bytes go out as 1000, 1000 and 500,
        // and the call at 2500 ends the body.
        res.set_chunked_content_provider("application/octet-stream", [size](size_t offset, httplib::DataSink& sink) {
            if (offset >= size) {
                sink.done();
                return true;
            }
            const std::string piece = TestFileBytes(offset, std::min(size, offset + 1000));
            return sink.write(piece.data(), piece.size());
        });
    });

    // No length and no chunks: the end of the body is the end of the connection.
    http.Get("/test/nolength", [](const httplib::Request& req, httplib::Response& res) {
        const size_t size = NumberParam(req, "size", kDefaultFileSize, kMaxFileSize);
        res.set_content_provider("application/octet-stream", [size](size_t offset, httplib::DataSink& sink) {
            if (offset >= size) {
                sink.done();
                return true;
            }
            const std::string piece = TestFileBytes(offset, std::min(size, offset + 1000));
            return sink.write(piece.data(), piece.size());
        });
    });

    http.Get("/test/truncated", [](const httplib::Request& req, httplib::Response& res) {
        // At least 2, so that half is at least one byte and still short of the announced length:
        // size=5 announces 5 and sends 2.
        const size_t size = std::max<size_t>(2, NumberParam(req, "size", kDefaultFileSize, kMaxFileSize));
        res.set_content_provider(size, "application/octet-stream",
                                 [size](size_t offset, size_t, httplib::DataSink& sink) {
                                     if (offset >= size / 2) return false; // closes the connection
                                     const std::string piece = TestFileBytes(offset, size / 2);
                                     return sink.write(piece.data(), piece.size());
                                 });
    });

    auto echo = [](const httplib::Request& req, httplib::Response& res) {
        Json::Value v(Json::objectValue);
        v["method"] = req.method;
        v["path"] = req.path;
        Json::Value query(Json::objectValue);
        for (const auto& [k, val] : req.params) query[k] = val;
        v["query"] = query;
        Json::Value headers(Json::objectValue);
        // An absent header is left out, which tells it apart from one sent empty.
        for (const char* h : {"Content-Type", "User-Agent", "Cookie", "X-Test"})
            if (req.has_header(h)) headers[h] = req.get_header_value(h);
        v["headers"] = headers;
        v["body"] = req.body;
        res.set_content(ToJson(v), "application/json");
    };
    http.Get("/test/echo", echo);
    http.Post("/test/echo", echo);

    http.Get("/test/cookie", [](const httplib::Request& req, httplib::Response& res) {
        const std::string name = req.get_param_value("name");
        const std::string value = req.get_param_value("value");
        // Letters and digits only, so neither text can bring a ';' or a line break into the
        // header. An empty value passes, an empty name doesn't. The casts matter because isalnum
        // is undefined for negative char values.
        const bool plain = !name.empty() &&
            std::all_of(name.begin(), name.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }) &&
            std::all_of(value.begin(), value.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); });
        if (!plain) {
            res.status = 400;
            return;
        }
        res.set_header("Set-Cookie", name + "=" + value + "; Path=/");
        res.set_content("{\"code\":\"0\"}", "application/json");
    });

    http.Get("/test/redirect", [](const httplib::Request& req, httplib::Response& res) {
        // A missing parameter reads as empty and ends in the 400. "/" alone passes; "//host" and
        // "/\host" don't, as browsers take both for another host.
        const std::string to = req.get_param_value("to");
        // Only a path of this server: the dealer is no open redirector.
        if (to.empty() || to[0] != '/' || (to.size() > 1 && (to[1] == '/' || to[1] == '\\'))) {
            res.status = 400;
            return;
        }
        res.set_redirect(to, 302);
    });

    http.Get("/test/missing", [](const httplib::Request&, httplib::Response& res) {
        res.status = 404;
        res.set_content("{\"error\":\"not found\"}", "application/json");
    });

    http.Get("/test/slow", [](const httplib::Request& req, httplib::Response& res) {
        const size_t ms = NumberParam(req, "ms", 1000, kMaxSlowMs);
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
        res.set_content("done", "text/plain");
    });
}

} // namespace dealer
