/*
 * Accepts a log archive posted as a form and stores it beside a JSON file of its fields, both
 * under one numbered name. The checks run from the form to the fields to the archive, before the
 * disk is touched, and the first that fails ends the request with status 400. Requests share one
 * counter and one lock, so uploads are written one at a time.
 */
#include "dealer/LogUploadService.h"

#include "dealer/DealerLog.h"
#include "dealer/JsonText.h"

#include <httplib.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace dealer {

namespace {

constexpr size_t kMaxArchiveBytes = 8u << 20;
constexpr size_t kMaxFieldBytes = 64;
constexpr const char* kFieldNames[] = {"companyId", "customerNo", "deviceType", "platform", "appVerCode"};

std::string UploadAnswer(const char* code, const std::string& msg)
{
    Json::Value v;
    v["code"] = code;
    v["msg"] = msg;
    return ToJson(v);
}

// The limit counts bytes, not characters: 64 pass, 65 do not. Reading them as unsigned keeps UTF-8
// bytes from 0x80 up from comparing as negative and being refused as control characters. An empty
// value passes.
bool PrintableField(const std::string& s)
{
    if (s.size() > kMaxFieldBytes) return false;
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return false;
    return true;
}

} // namespace

void AddLogUploadService(httplib::Server& http, const std::string& stateDir)
{
    const std::string folder = (std::filesystem::path(stateDir) / "uploads").string();
    // Atomics and mutexes cannot be copied but the stored handler must be, hence the shared
    // pointers.
    auto counter = std::make_shared<std::atomic<unsigned>>(0);
    auto lock = std::make_shared<std::mutex>();
    http.Post("/public/app/uploadLog", [folder, counter, lock](const httplib::Request& req, httplib::Response& res) {
        auto refuse = [&res](const char* code, const std::string& why) {
            DealerLog("log upload refused: " + why);
            res.status = 400;
            res.set_content(UploadAnswer(code, why), "application/json");
        };
        if (!req.is_multipart_form_data()) return refuse("1", "not a multipart form");
        Json::Value fields;
        for (const char* name : kFieldNames) {
            if (!req.has_file(name)) return refuse("2", std::string("missing field ") + name);
            const std::string value = req.get_file_value(name).content;
            if (!PrintableField(value)) return refuse("2", std::string("bad field ") + name);
            fields[name] = value;
        }
        if (!req.has_file("file")) return refuse("3", "missing file");
        const httplib::MultipartFormData file = req.get_file_value("file");
        if (file.filename != "log.zip") return refuse("3", "the file is not log.zip");
        // Only the leading signature is compared; the archive is not unpacked.
        if (file.content.size() < 22 || file.content.size() > kMaxArchiveBytes ||
            file.content.compare(0, 4, "PK\x03\x04", 4) != 0)
            return refuse("3", "the file is not a ZIP archive");
        // Taken after the checks, so refused forms never wait for a write.
        std::lock_guard<std::mutex> guard(*lock);
        std::error_code ec;
        std::filesystem::create_directories(folder, ec);
        // The counter yields its old value, so the first upload becomes log-1.
        const std::string base = folder + "/log-" + std::to_string(counter->fetch_add(1) + 1);
        std::ofstream zip(base + ".zip", std::ios::binary | std::ios::trunc);
        zip.write(file.content.data(), static_cast<std::streamsize>(file.content.size()));
        std::ofstream meta(base + ".json", std::ios::trunc);
        meta << ToJson(fields);
        // A folder that could not be created surfaces here too, because the streams then fail to
        // open.
        if (!zip.good() || !meta.good()) {
            res.status = 500;
            res.set_content(UploadAnswer("9", "not stored"), "application/json");
            return;
        }
        DealerLog("log upload stored: " + base + ".zip (" + std::to_string(file.content.size()) + " bytes)");
        res.set_content(UploadAnswer("0", "ok"), "application/json");
    });
}

} // namespace dealer
