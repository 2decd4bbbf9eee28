// Fuzz target of the message server's detail and latest-notice answers (the
// message centre's right-hand page and the notice pop-up): the first byte is
// the display time zone, the rest the answer. A detail that does not parse
// leaves the item empty; a found one or a listed notice has texts no longer
// than the answer (nothing made up) and, with a time stamp, a time text of
// the form "yyyy-mm-dd hh:mm:ss" at most.
#include "web/NoticeText.h"

#include <cstdlib>
#include <string>

namespace {

void CheckItem(const tagMessageItem& item, size_t answerSize)
{
    if (item.title.size() > answerSize || item.content.size() > answerSize || item.url.size() > answerSize)
        std::abort();
    if (item.timeMs != 0 && item.time.size() > 32) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1) return 0;
    const int zone = int(int8_t(data[0])) % 24;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);

    tagMessageItem item;
    item.id = 42;
    bool found = true;
    const bool parsed = ParseMessageDetail(text, zone, item, found);
    if (!parsed && (found || item.id != 0 || !item.title.empty())) std::abort();
    if (parsed && found) CheckItem(item, text.size());
    if (parsed && !found && (item.id != 0 || !item.content.empty())) std::abort();

    for (const tagMessageItem& notice : ParseNoticeList(text, zone)) {
        CheckItem(notice, text.size());
        if (notice.column != 4) std::abort();
    }
    return 0;
}
