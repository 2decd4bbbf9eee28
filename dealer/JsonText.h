// JSON answers of the web services are written compactly, on one line.
#pragma once

#include <json/writer.h>

#include <string>

namespace dealer {

inline std::string ToJson(const Json::Value& v)
{
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return Json::writeString(b, v);
}

} // namespace dealer
