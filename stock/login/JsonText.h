// Reading the JSON answers of the account, configuration and version
// services.
#pragma once

#include <json/reader.h>
#include <json/value.h>

#include <memory>
#include <string>

// True when `text` is a JSON object, which is then in `out`.
inline bool ParseJsonObject(const std::string& text, Json::Value& out)
{
    if (text.empty()) return false;
    Json::CharReaderBuilder builder;
    const std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
    std::string errors;
    return reader->parse(text.data(), text.data() + text.size(), &out, &errors) && out.isObject();
}
