// Fuzz target of what the notice pages take from the message server: the
// input is a notice body for the cleaner and, as it stands, a list answer.
// A cleaned body holds only the plain tags (a link with an escaped http(s)
// address), no attribute else and no bracket of a tag left open; a list
// answer yields items or leaves the list as it was.
#include "web/NoticeText.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace {

bool Allowed(const std::string& tag)
{
    static const char* const kTags[] = {"p",  "br", "b",  "strong", "i",  "em", "u",     "ul",    "ol",
                                        "li", "h1", "h2", "h3",     "h4", "hr", "table", "tbody", "thead",
                                        "tr", "td", "th", "span",   "div", "blockquote", "a"};
    std::string name = tag;
    if (!name.empty() && name[0] == '/') name = name.substr(1);
    for (const char* t : kTags)
        if (name == t) return true;
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    const std::string out = SanitiseNoticeHtml(text);
    for (size_t i = 0; i < out.size(); ++i) {
        if (out[i] != '<') continue;
        const size_t end = out.find('>', i);
        if (end == std::string::npos) std::abort(); // a tag left open
        const std::string tag = out.substr(i + 1, end - i - 1);
        if (tag.rfind("a href=\"", 0) == 0) {
            const std::string href = tag.substr(8, tag.size() - 9);
            // A scheme is read without regard to case ("HTTP://" is http).
            std::string scheme = href.substr(0, 8);
            for (char& c : scheme) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (tag.back() != '"' || (scheme.rfind("http://", 0) != 0 && scheme.rfind("https://", 0) != 0) ||
                href.find_first_of("\"<> ") != std::string::npos)
                std::abort();
            continue;
        }
        if (!Allowed(tag)) std::abort();
        i = end;
    }
    std::vector<tagMessageItem> items(1);
    items[0].id = 42;
    std::string newIds;
    int pending = -1;
    if (ParseMessageList(text, true, "", 7, 0, items, newIds, pending) < 0 && (items.size() != 1 || items[0].id != 42))
        std::abort();
    for (const tagMessageItem& item : items)
        if (item.bNew && newIds.find(ReadIdToken(item.id)) == std::string::npos) std::abort();
    return 0;
}
