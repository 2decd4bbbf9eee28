#include "dealer/LiveSchedule.h"

#include <httplib.h>
#include <json/value.h>
#include <json/writer.h>

namespace dealer {

namespace {

struct LiveProgramme
{
    const char* start;
    const char* end;
    const char* title;
    const char* lecturer;
};

constexpr LiveProgramme kLiveProgrammes[] = {
    {"09:30", "10:30", "早盘点评", "王老师"},
    {"14:00", "15:00", "午间解盘", "李老师"},
    {"20:00", "21:30", "非农前瞻", "张老师"},
    {"23:00", "01:00", "夜盘直播", "陈老师"},
};

} // namespace

void AddLiveSchedule(httplib::Server& http)
{
    http.Get("/live/list", [](const httplib::Request&, httplib::Response& res) {
        Json::Value root(Json::objectValue);
        root["result"] = 0;
        root["exception"] = "";
        root["msg"] = "ok";
        Json::Value data(Json::arrayValue);
        for (const LiveProgramme& p : kLiveProgrammes)
        {
            Json::Value item(Json::objectValue);
            item["startTime"] = p.start;
            item["endTime"] = p.end;
            item["title"] = p.title;
            item["lecturer"] = p.lecturer;
            data.append(item);
        }
        root["data"] = data;
        Json::StreamWriterBuilder w;
        w["indentation"] = "";
        w["emitUTF8"] = true;
        res.set_content(Json::writeString(w, root), "application/json; charset=utf-8");
    });
}

} // namespace dealer
