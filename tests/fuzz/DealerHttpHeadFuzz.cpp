// Fuzz target of the dealer's reader of request heads (the web port): the
// input is what one connection sends, requests one after another. Each is
// cut as the connection cuts it and answered by routes that take every path,
// as the connection's worker answers it. A request let through reaches the
// routes without a Transfer-Encoding or an Expect (those are the reader's to
// refuse or answer) and with the body the reader cut for it; a head is read
// the same whether or not its last byte has come; every answer is HTTP.
#include "dealer/DealerConfig.h"
#include "dealer/RequestHead.h"
#include "dealer/WebServer.h"

#include <httplib.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

namespace {

// What the routes saw of the last request (the answers are made on this thread).
struct Seen
{
    bool called = false;
    std::string method;
    std::string body;
    bool transferEncoding = false;
    bool expect = false;
} g_seen;

dealer::WebServer& Server()
{
    static const std::unique_ptr<dealer::WebServer> web = [] {
        auto server = std::make_unique<dealer::WebServer>(dealer::DealerConfig{});
        const auto record = [](const httplib::Request& req, httplib::Response& res) {
            g_seen.called = true;
            g_seen.method = req.method;
            g_seen.body = req.body;
            g_seen.transferEncoding = req.has_header("Transfer-Encoding");
            g_seen.expect = req.has_header("Expect");
            res.set_content("{}", "application/json");
        };
        httplib::Server& http = server->Http();
        http.Get(".*", record);
        http.Post(".*", record);
        http.Put(".*", record);
        http.Patch(".*", record);
        http.Delete(".*", record);
        http.Options(".*", record);
        return server;
    }();
    return *web;
}

bool ReadsBody(const std::string& method)
{
    return method == "POST" || method == "PUT" || method == "PATCH" || method == "DELETE";
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    dealer::WebServer& web = Server();
    const uint64_t maxBody = dealer::DealerConfig{}.limits.webMaxBodyBytes;
    std::string_view in(reinterpret_cast<const char*>(data), size);
    dealer::RequestHead head;
    while (dealer::ReadRequestHead(in, maxBody, head)) {
        if (head.status == 0) {
            if (head.headEnd < 4 || head.headEnd > in.size() || head.bodyLength > maxBody) std::abort();
            if (head.head.size() < 4 || head.head.compare(head.head.size() - 4, 4, "\r\n\r\n") != 0) std::abort();
        } else if (head.status < 400 || head.status > 431) {
            std::abort();
        }
        // One byte short of the head is not yet a head (unless already too long).
        dealer::RequestHead early;
        if (head.headEnd > 0 && dealer::ReadRequestHead(in.substr(0, head.headEnd - 1), maxBody, early) &&
            early.status != 431)
            std::abort();
        if (head.status != 0) break;
        if (in.size() - head.headEnd < head.bodyLength) break; // the body is still to come
        const std::string_view body = in.substr(head.headEnd, head.bodyLength);
        g_seen = Seen{};
        const std::string answer = web.Answer(head.head + std::string(body));
        if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.rfind("HTTP/1.1 100", 0) == 0) std::abort();
        if (g_seen.called) {
            if (g_seen.transferEncoding || g_seen.expect) std::abort();
            if (ReadsBody(g_seen.method) && g_seen.body != body) std::abort();
        }
        in.remove_prefix(head.headEnd + head.bodyLength);
    }
    return 0;
}
