// JSON of the web services: answers are written compactly, on one line;
// request bodies are read leniently.
#pragma once

#include <json/reader.h>
#include <json/writer.h>

#include <exception>
#include <memory>
#include <string>

namespace dealer {

inline std::string ToJson(const Json::Value& v)
{
    Json::StreamWriterBuilder b;
    b["indentation"] = "";
    return Json::writeString(b, v);
}

// Request bodies nest no deeper than this: what the services read is flat.
constexpr int kMaxJsonBodyDepth = 64;

// False when the text is not JSON or nests deeper than kMaxJsonBodyDepth. The
// reader throws past its depth limit; that is a refusal here like any other,
// never an exception out of a service.
inline bool ParseJson(const std::string& text, Json::Value& out)
{
    Json::CharReaderBuilder b;
    b["stackLimit"] = kMaxJsonBodyDepth;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    std::string errors;
    try {
        return r->parse(text.data(), text.data() + text.size(), &out, &errors);
    } catch (const std::exception&) {
        out = Json::Value();
        return false;
    }
}

// A member read as its type, or the fallback when it is absent or of another
// type: the library throws when a value is read as a type it does not hold.
inline std::string TextOr(const Json::Value& obj, const char* key, const std::string& fallback)
{
    const Json::Value& v = obj[key];
    return v.isString() ? v.asString() : fallback;
}

inline unsigned UIntOr(const Json::Value& obj, const char* key, unsigned fallback)
{
    const Json::Value& v = obj[key];
    return v.isUInt() ? v.asUInt() : fallback;
}

inline int IntOr(const Json::Value& obj, const char* key, int fallback)
{
    const Json::Value& v = obj[key];
    return v.isInt() ? v.asInt() : fallback;
}

} // namespace dealer
