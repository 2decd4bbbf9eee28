// JSON of the web services: answers are written compactly, on one line;
// request bodies are read leniently.
#pragma once

#include <json/reader.h>
#include <json/writer.h>

#include <memory>
#include <string>

namespace dealer {

inline std::string ToJson(const Json::Value& v)
{
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return Json::writeString(b, v);
}

// False when the text is not JSON.
inline bool ParseJson(const std::string& text, Json::Value& out)
{
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    std::string errors;
    return r->parse(text.data(), text.data() + text.size(), &out, &errors);
}

} // namespace dealer
