/*
 * Registers two handlers that share one in-memory programme list: one renders it as JSON, the
 * other replaces it whole. The list is touched only under its lock, so a reader gets either the
 * old schedule or the new one. Nothing is written to disk, so each registration starts from the
 * built-in list.
 */
#include "dealer/LiveSchedule.h"

#include <httplib.h>
#include <json/value.h>
#include <json/writer.h>

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace dealer {

namespace {

struct LiveProgramme
{
    std::string start;
    std::string end;
    std::string title;
    std::string lecturer;
};

struct Schedule
{
    std::mutex lock;
    std::vector<LiveProgramme> programmes{
        {"09:30", "10:30", "早盘点评", "王老师"},
        {"14:00", "15:00", "午间解盘", "李老师"},
        {"20:00", "21:30", "非农前瞻", "张老师"},
        {"23:00", "01:00", "夜盘直播", "陈老师"},
    };
};

std::string Compact(const Json::Value& v)
{
    Json::StreamWriterBuilder w;
    w["indentation"] = "";
    w["emitUTF8"] = true;
    return Json::writeString(w, v);
}

void Answer(httplib::Response& res, const Json::Value& v)
{
    res.set_content(Compact(v), "application/json; charset=utf-8");
}

} // namespace

void AddLiveSchedule(httplib::Server& http)
{
    // Both lambdas hold a copy of this pointer, which keeps the schedule alive after the function
    // returns.
    auto schedule = std::make_shared<Schedule>();
    http.Get("/live/list", [schedule](const httplib::Request&, httplib::Response& res) {
        Json::Value root(Json::objectValue);
        root["result"] = 0;
        root["exception"] = "";
        root["msg"] = "ok";
        // Created as an array so that an empty schedule is answered as [] and not as null.
        Json::Value data(Json::arrayValue);
        std::lock_guard<std::mutex> guard(schedule->lock);
        for (const LiveProgramme& p : schedule->programmes) {
            Json::Value item(Json::objectValue);
            item["startTime"] = p.start;
            item["endTime"] = p.end;
            item["title"] = p.title;
            item["lecturer"] = p.lecturer;
            data.append(item);
        }
        root["data"] = data;
        Answer(res, root);
    });
    http.Post("/demo/liveSchedule", [schedule](const httplib::Request& req, httplib::Response& res) {
        std::vector<LiveProgramme> programmes;
        // Without a start the vector stays empty, and the swap below clears the schedule.
        if (req.has_param("start"))
            programmes.push_back({req.get_param_value("start"), req.get_param_value("end"),
                                  req.get_param_value("title"), req.get_param_value("lecturer")});
        // Counted before the move, which leaves the vector's contents unspecified.
        const size_t count = programmes.size();
        {
            std::lock_guard<std::mutex> guard(schedule->lock);
            schedule->programmes = std::move(programmes);
        }
        Json::Value v(Json::objectValue);
        v["code"] = "success";
        v["programmes"] = Json::UInt(count);
        Answer(res, v);
    });
}

} // namespace dealer
