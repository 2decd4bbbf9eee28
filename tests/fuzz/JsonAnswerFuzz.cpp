// Fuzz target of the reader of servers' JSON answers: any text is either an
// object within the bounds or a refusal with a reason, and never throws.
#include "tradesession/JsonAnswer.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    Json::Value v;
    std::string why;
    bool ok = false;
    try {
        ok = ReadJsonAnswer(text, v, &why);
    } catch (...) {
        std::abort();
    }
    if (ok ? (!v.isObject() || !why.empty()) : (why.empty() || !v.isNull())) std::abort();
    return 0;
}
