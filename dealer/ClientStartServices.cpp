#include "dealer/ClientStartServices.h"

#include "dealer/DealerConfig.h"
#include "dealer/DealerLog.h"
#include "dealer/JsonText.h"

#include <httplib.h>

#include <memory>
#include <mutex>

namespace dealer {

namespace {

struct StartLogBook
{
    std::mutex lock;
    uint64_t count = 0;
    Json::Value last{Json::objectValue};
};

// The host part of the request's Host header, without the port.
std::string StartRequestHost(const httplib::Request& req)
{
    std::string host = req.get_header_value("Host");
    const size_t colon = host.rfind(':');
    if (colon != std::string::npos && host.find(']') == std::string::npos) host.resize(colon);
    if (host.empty() || host.size() > 255) host = "127.0.0.1";
    return host;
}

} // namespace

void AddClientStartServices(httplib::Server& http, const DealerConfig&)
{
    http.Get("/queryVersion", [](const httplib::Request& req, httplib::Response& res) {
        const std::string company = req.get_param_value("company_id");
        if (company == "9003") {
            res.set_content(R"({"code":"fail","msg":"no version for this platform"})", "application/json");
            return;
        }
        Json::Value data(Json::objectValue);
        std::string version = "5.0.0";
        std::string force = "1";
        if (company == "9001") version = "5.0.1";
        if (company == "9002") {
            version = "5.1.0";
            force = "2";
        }
        data["version"] = version;
        data["isForce"] = force;
        data["comment"] = "Faster quotes\r\n<b>New</b> charts & tools";
        data["url"] = "https://" + StartRequestHost(req) + "/download/ravn5-" + version + ".tar.gz";
        Json::Value v(Json::objectValue);
        v["code"] = "success";
        v["data"] = data;
        res.set_content(ToJson(v), "application/json");
    });

    auto book = std::make_shared<StartLogBook>();
    http.Post("/public/app/startLog", [book](const httplib::Request& req, httplib::Response& res) {
        Json::Value body;
        if (req.body.size() > 64 * 1024 || !ParseJson(req.body, body) || !body.isObject()) {
            DealerLog("web: start log refused (not a JSON object)");
            res.status = 400;
            res.set_content(R"({"code":"fail"})", "application/json");
            return;
        }
        {
            std::lock_guard<std::mutex> g(book->lock);
            ++book->count;
            book->last = body;
        }
        res.set_content(R"({"code":"success"})", "application/json");
    });
    http.Get("/public/app/startLog/last", [book](const httplib::Request&, httplib::Response& res) {
        Json::Value v(Json::objectValue);
        {
            std::lock_guard<std::mutex> g(book->lock);
            v["count"] = Json::UInt64(book->count);
            if (book->count) v["last"] = book->last;
        }
        res.set_content(ToJson(v), "application/json");
    });
}

} // namespace dealer
