#include "dealer/WebServer.h"

#include "dealer/DealerLog.h"

#include <httplib.h>
#include <json/writer.h>

#include <sys/socket.h>

#include <chrono>

namespace dealer {

namespace {

std::string ToJson(const Json::Value& v)
{
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return Json::writeString(b, v);
}

} // namespace

WebServer::WebServer(const DealerConfig& cfg) : m_http(std::make_unique<httplib::Server>())
{
    // Stopping waits for the worker threads, and a worker waits this long on
    // an idle keep-alive connection or a request that stalls half-way; short
    // bounds keep a stop prompt. Requests come from the local client whole.
    m_http->set_keep_alive_timeout(1);
    m_http->set_read_timeout(2);
    m_http->set_write_timeout(5);

    // cpp-httplib's default sets SO_REUSEPORT, which lets a second dealer
    // bind the same port and share its requests; a port in use must fail.
    m_http->set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });

    const uint32_t seed = cfg.seed;
    m_http->Get("/health", [seed](const httplib::Request&, httplib::Response& res) {
        Json::Value v(Json::objectValue);
        v["status"] = "ok";
        v["seed"] = Json::UInt(seed);
        res.set_content(ToJson(v), "application/json");
    });
}

WebServer::~WebServer()
{
    Stop();
}

httplib::Server& WebServer::Http()
{
    return *m_http;
}

bool WebServer::Listen(const std::string& host, uint16_t port, std::string& error)
{
    const std::string where = "web: cannot listen on " + host + ":" + std::to_string(port) + ": ";
    if (!IsLoopbackHost(host)) {
        error = where + "not a loopback address; the demo dealer binds to 127.0.0.1 only";
        return false;
    }
    if (port == 0) {
        const int p = m_http->bind_to_any_port(host);
        if (p <= 0 || p > 65535) {
            error = where + "bind failed";
            return false;
        }
        m_port = static_cast<uint16_t>(p);
    } else {
        if (!m_http->bind_to_port(host, port)) {
            error = where + "bind failed (port in use?)";
            return false;
        }
        m_port = port;
    }
    m_bound = true;
    return true;
}

bool WebServer::Start(std::string& error)
{
    if (!m_bound || m_thread.joinable()) {
        error = "web: server not bound";
        return false;
    }
    m_done = false;
    m_thread = std::thread([this] {
        if (!m_http->listen_after_bind()) DealerLog("web: server stopped with an error");
        m_done = true;
    });
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!m_http->is_running()) {
        if (m_done || std::chrono::steady_clock::now() > end) {
            Stop();
            error = "web: server did not start";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

void WebServer::Stop()
{
    if (m_thread.joinable()) {
        // stop() only acts on a running server, and must be called once: the
        // thread may still be on its way into the accept loop.
        while (!m_done && !m_http->is_running()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        if (!m_done) m_http->stop();
        m_thread.join();
    }
    m_bound = false;
}

} // namespace dealer
