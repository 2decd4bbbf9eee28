#include "tradesession/JsonAnswer.h"

#include <json/reader.h>

#include <exception>
#include <memory>

namespace {

// The deepest nesting of arrays and objects outside strings. The JSON
// library would throw past its own limit; this count stops such a text
// before it is parsed.
int NestingDepth(const std::string& text, int stopAbove)
{
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > deepest) deepest = depth;
            if (deepest > stopAbove) return deepest;
        } else if ((c == ']' || c == '}') && depth > 0) {
            --depth;
        }
    }
    return deepest;
}

// The reader of answers, made once for each thread that reads them (its
// settings, a document of their own, cost more than parsing a short answer).
// A reader starts each parse afresh; it is never shared between threads.
std::unique_ptr<Json::CharReader> MakeAnswerReader()
{
    Json::CharReaderBuilder builder;
    builder["stackLimit"] = kMaxJsonAnswerDepth + 8;
    builder["rejectDupKeys"] = false;
    return std::unique_ptr<Json::CharReader>(builder.newCharReader());
}

bool Refuse(Json::Value& out, std::string* why, const char* reason)
{
    out = Json::Value();
    if (why) *why = reason;
    return false;
}

} // namespace

bool ReadJsonAnswer(const std::string& text, Json::Value& out, std::string* why)
{
    if (text.empty()) return Refuse(out, why, "empty answer");
    if (text.size() > kMaxJsonAnswerBytes) return Refuse(out, why, "answer too long");
    if (NestingDepth(text, kMaxJsonAnswerDepth) > kMaxJsonAnswerDepth) return Refuse(out, why, "answer nested too deeply");
    bool ok = false;
    try {
        thread_local const std::unique_ptr<Json::CharReader> reader = MakeAnswerReader();
        // No error text: the refusal names its reason, and formatting one costs a parse's worth.
        ok = reader->parse(text.data(), text.data() + text.size(), &out, nullptr);
    } catch (const std::exception&) {
        ok = false;
    }
    if (!ok) return Refuse(out, why, "not JSON");
    if (!out.isObject()) return Refuse(out, why, "not a JSON object");
    return true;
}
