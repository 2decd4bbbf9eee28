// Reading a JSON answer of a server (pushed notices, the account centre,
// the version query, the real/demo switch, the server list, the live
// schedule): one reader for all of them, bounded in size and nesting, that
// turns every failure into a refusal with its reason and never throws.
#pragma once

#include <json/value.h>

#include <cstddef>
#include <string>

// The largest answer read, and the deepest nesting of arrays and objects.
constexpr size_t kMaxJsonAnswerBytes = 4u * 1024u * 1024u;
constexpr int kMaxJsonAnswerDepth = 64;

// True when `text` is a JSON object within the bounds, which is then in
// `out`. Otherwise false, `out` null and `why` (when given) a short reason
// for the log: empty, too long, nested too deeply, not JSON, not an object.
bool ReadJsonAnswer(const std::string& text, Json::Value& out, std::string* why = nullptr);
