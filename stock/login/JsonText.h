// Reading the JSON answers of the account, configuration and version
// services, through the one bounded reader of server answers.
#pragma once

#include "tradesession/JsonAnswer.h"

#include <json/value.h>

#include <string>

// True when `text` is a JSON object, which is then in `out`.
inline bool ParseJsonObject(const std::string& text, Json::Value& out) { return ReadJsonAnswer(text, out); }
