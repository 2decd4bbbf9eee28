// Fuzz target of the message server's pushed notices: the input is the JSON
// text of a push. A parsed notice has a title or a description and a known
// language; a refused text leaves the record at its defaults. Push types
// other than 1 and 2 are never shown.
#include "tradesession/PushMessages.h"

#include <cstdlib>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    tagPushNotice notice;
    if (ParsePushMessage(text, notice)) {
        if (notice.strTitle.IsEmpty() && notice.strDescription.IsEmpty()) std::abort();
        if (notice.nLang < 0 || notice.nLang > 2) std::abort();
    } else if (!notice.strTitle.IsEmpty() || notice.nDataId != 0) {
        std::abort();
    }
    // The controller's path (the default windows only log the notice): shown
    // exactly when it parses.
    const bool parsed = ParsePushMessage(text, notice);
    if (HandlePushMessage(1, text, notice.nLang) != parsed) std::abort();
    if (HandlePushMessage(3, text, notice.nLang)) std::abort();
    return 0;
}
