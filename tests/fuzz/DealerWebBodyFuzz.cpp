// Fuzz target of the dealer's web services that read a request body (the
// account centre's JSON and form posts, the start report): the input's first
// byte picks the service, the rest is the body of a POST to it. The request
// goes through the dealer's own routes as a connection's does. Whatever the
// body holds, the answer is a well-formed HTTP answer that refuses or serves
// it, never an internal error; the last start report reads back as JSON.
#include "FuzzFiles.h"

#include "dealer/AccountCentre.h"
#include "dealer/ClientStartServices.h"
#include "dealer/DealerConfig.h"
#include "dealer/LiveSchedule.h"
#include "dealer/WebServer.h"
#include "dealer/WebServices.h"

#include <cstdlib>
#include <memory>
#include <string>

#ifndef RAVN5_DEALER_CONFIG
#error "RAVN5_DEALER_CONFIG names the dealer's configuration file"
#endif

namespace {

const char* const kRoutes[] = {
    "/account/web", "/public/app/startLog", "/public/app/updateImei", "/account/center/invokeApi/invoke", "/loginApi",
};

dealer::WebServer& Server()
{
    static std::unique_ptr<dealer::WebServer> web = [] {
        dealer::DealerConfig cfg;
        std::string error;
        if (!dealer::LoadDealerConfig(RAVN5_DEALER_CONFIG, cfg, error)) std::abort();
        cfg.stateDir = fuzzfiles::MakeRunFolder("dealer-web-fuzz");
        auto server = std::make_unique<dealer::WebServer>(cfg);
        dealer::AddWebServices(server->Http(), cfg);
        dealer::AddClientStartServices(server->Http(), cfg);
        dealer::AddLiveSchedule(server->Http());
        dealer::AccountCentreLinks links;
        links.tradePort = [] { return uint16_t(18001); };
        links.quotePort = [] { return uint16_t(18003); };
        links.onIo = [](std::function<void()>) { return false; }; // no trading gateway here
        dealer::AddAccountCentre(server->Http(), cfg, std::move(links));
        return server;
    }();
    return *web;
}

int Status(const std::string& answer)
{
    if (answer.rfind("HTTP/1.1 ", 0) != 0 || answer.size() < 12) return -1;
    return std::atoi(answer.substr(9, 3).c_str());
}

std::string Post(const char* route, const std::string& body)
{
    return std::string("POST ") + route + " HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: " +
        (!body.empty() && body[0] == '{' ? "application/json" : "application/x-www-form-urlencoded") +
        "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    dealer::WebServer& web = Server();
    const char* route = kRoutes[data[0] % (sizeof kRoutes / sizeof *kRoutes)];
    const std::string body(reinterpret_cast<const char*>(data) + 1, size - 1);
    const int status = Status(web.Answer(Post(route, body)));
    if (status < 200 || status >= 500) std::abort();
    const int last = Status(web.Answer("GET /public/app/startLog/last HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n"));
    if (last != 200) std::abort();
    return 0;
}
