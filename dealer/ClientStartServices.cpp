/*
 * Answers a client's version query and takes in its start and device reports. The version answer
 * is built afresh for each request from the company id and the Host header. Each report path gets
 * its own in-memory book, shared by the POST handler that fills it and the GET handler that reads
 * it back, so counts start at zero with each run.
 */
#include "dealer/ClientStartServices.h"

#include "dealer/DealerConfig.h"
#include "dealer/DealerLog.h"
#include "dealer/JsonText.h"

#include <httplib.h>

#include <memory>
#include <mutex>
#include <string>

namespace dealer {

namespace {

// The web server runs handlers on several threads, so count and last are read and written only
// under lock, which keeps them a matching pair.
struct ReportBook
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

// A report a client posts (a JSON object) at `path`, counted, the last kept
// for GET `path`/last ({"count":0} before any).
void AddReportBook(httplib::Server& http, const std::string& path, const std::string& what)
{
    // Both handlers hold the book by shared pointer, because they outlive this call.
    auto book = std::make_shared<ReportBook>();
    http.Post(path, [book, what](const httplib::Request& req, httplib::Response& res) {
        Json::Value body;
        // The size test comes first, so a body over 64 KiB is never parsed. A refused report
        // leaves the count and the last report as they were.
        if (req.body.size() > 64 * 1024 || !ParseJson(req.body, body) || !body.isObject()) {
            DealerLog("web: " + what + " refused (not a JSON object)");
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
    http.Get(path + "/last", [book](const httplib::Request&, httplib::Response& res) {
        Json::Value v(Json::objectValue);
        {
            std::lock_guard<std::mutex> g(book->lock);
            v["count"] = Json::UInt64(book->count);
            // Before the first report the key is left out, so the answer is just the zero count.
            if (book->count) v["last"] = book->last;
        }
        // The answer is a copy, so it is turned into text after the lock is released.
        res.set_content(ToJson(v), "application/json");
    });
}

} // namespace

void AddClientStartServices(httplib::Server& http, const DealerConfig&)
{
    http.Get("/queryVersion", [](const httplib::Request& req, httplib::Response& res) {
        const std::string company = req.get_param_value("company_id");
        // The refusal is told by the code in the body; the HTTP status is not set to an error.
        if (company == "9003") {
            res.set_content(R"({"code":"fail","msg":"no version for this platform"})", "application/json");
            return;
        }
        Json::Value data(Json::objectValue);
        std::string version = "5.0.0";
        // The flag is sent as text, "1" for an optional version and "2" for a forced one.
        std::string force = "1";
        if (company == "9001") version = "5.0.1";
        if (company == "9002") {
            version = "5.1.0";
            force = "2";
        }
        data["version"] = version;
        data["isForce"] = force;
        data["comment"] = "Faster quotes\r\n<b>New</b> charts & tools";
        // The file name follows the version chosen above: company 9002 gets
        // /download/ravn5-5.1.0.tar.gz.
        data["url"] = "https://" + StartRequestHost(req) + "/download/ravn5-" + version + ".tar.gz";
        Json::Value v(Json::objectValue);
        v["code"] = "success";
        v["data"] = data;
        res.set_content(ToJson(v), "application/json");
    });

    // The start report of the login window, and the device report the trade
    // side sends once a trade login has its login information.
    AddReportBook(http, "/public/app/startLog", "start log");
    // A second call makes a separate book, so device reports don't change the start log's count.
    AddReportBook(http, "/public/app/updateImei", "device report");
}

} // namespace dealer
