/*
 * Turns the server's JSON answers about notices into message items, and items into the HTML and
 * plain text that is displayed. The parsers read each member through small tolerant readers, so a
 * missing member or one of another type becomes an empty or zero value and does not fail the whole
 * answer. The builders then escape titles and times, and pass a notice's own HTML through
 * SanitiseNoticeHtml before it enters the detail page. No changing state is kept here: the strings
 * of read and new ids belong to the caller and are handed in on each call.
 */
#include "web/NoticeText.h"

#include "core/LangPublic.h"
#include "tradesession/JsonAnswer.h"

#include <json/json.h>

#include <cctype>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

// Gives a shared null value when the key is missing or v is not an object, so lookups can be
// chained without checks between them. Otherwise the reference points into v and is valid only as
// long as v is.
const Json::Value& Member(const Json::Value& v, const char* key)
{
    static const Json::Value null;
    return v.isObject() && v.isMember(key) ? v[key] : null;
}

// A member read as text: any scalar (a number gives its digits), else empty.
std::string TextOf(const Json::Value& v)
{
    // The order of the tests matters: jsoncpp's isDouble also accepts whole numbers, so the
    // integer reads come first and only fractions or very large reals reach the last one.
    if (v.isString()) return v.asString();
    if (v.isBool()) return v.asBool() ? "true" : "false";
    // A whole number beyond the signed range is read unsigned: the signed
    // read of it throws.
    if (v.isInt64()) return std::to_string(v.asInt64());
    if (v.isUInt64()) return std::to_string(v.asUInt64());
    if (v.isDouble()) {
        // The shortest text that reads back as the same number ("3e+51"):
        // printed in full, a short number in the answer became a title of
        // fifty digits and more.
        char text[32];
        const auto end = std::to_chars(text, text + sizeof text, v.asDouble()).ptr;
        return std::string(text, end);
    }
    return {};
}

// Fractions are cut toward zero, so 12.9 gives 12. Text gives 0 even when it holds digits. The
// limit of 9.2e18 lies just inside the signed range, because casting a real beyond that range is
// undefined.
int64_t Int64Of(const Json::Value& v)
{
    if (v.isInt64()) return static_cast<int64_t>(v.asInt64());
    if (v.isUInt64()) return 0; // beyond the range of an id or a time
    if (v.isDouble()) {
        const double d = v.asDouble();
        return d > 9.2e18 || d < -9.2e18 ? 0 : static_cast<int64_t>(d);
    }
    if (v.isBool()) return v.asBool() ? 1 : 0;
    return 0;
}

bool BoolOf(const Json::Value& v)
{
    if (v.isBool()) return v.asBool();
    if (v.isInt64()) return v.asInt64() != 0;
    // Only values above the signed range get here, so the number cannot be 0.
    if (v.isUInt64()) return true;
    if (v.isDouble()) return v.asDouble() != 0;
    return false;
}

// Reads a small number from text or a number and holds it within a million either way: "12abc"
// gives 12, 2.9 gives 2, 3e51 gives 1000000, and text without leading digits gives 0.
int AtoiOf(const Json::Value& v)
{
    // A real is taken whole (its shortest text may be in exponent form).
    if (v.isDouble() && !v.isInt64()) {
        const double d = v.asDouble();
        return d > 1000000 ? 1000000 : d < -1000000 ? -1000000 : static_cast<int>(d);
    }
    const std::string s = TextOf(v);
    const long n = std::strtol(s.c_str(), nullptr, 10);
    return n > 1000000 ? 1000000 : n < -1000000 ? -1000000 : static_cast<int>(n);
}

bool ParseRoot(const std::string& text, Json::Value& root)
{
    if (text.size() > kNoticeAnswerMax) return false;
    return ReadJsonAnswer(text, root, nullptr) && root.isObject();
}

void FillItem(const Json::Value& e, int zoneHours, tagMessageItem& item)
{
    item.id = Int64Of(Member(e, "dataid"));
    item.title = TextOf(Member(e, "title"));
    item.content = TextOf(Member(e, "content"));
    item.url = TextOf(Member(e, "url"));
    item.timeMs = Int64Of(Member(e, "updatetimestamp"));
    item.time = FormatMessageTime(item.timeMs, zoneHours).ToUtf8();
    const Json::Value& type = Member(e, "type");
    item.column = AtoiOf(Member(type, "column"));
    // When "type" is missing, type refers to the shared null value, and both numbers come out as
    // 0.
    item.subcolumn = AtoiOf(Member(type, "subcolumn"));
}

CString Utf8(const std::string& s) { return CString(s.c_str()); }

} // namespace

// Only the low 32 bits count, printed as a signed number: 5 gives |5| and 4294967295 gives |-1|.
// Ids that agree in those bits share one token. The bars on both sides keep a search for 5 from
// matching inside 15.
std::string ReadIdToken(int64_t id)
{
    char b[24];
    std::snprintf(b, sizeof b, "|%d|", static_cast<int>(static_cast<uint32_t>(id)));
    return b;
}

std::string AppendReadIds(const std::string& readIds, const std::string& newIds, size_t maxChars)
{
    std::string all = readIds + newIds;
    if (all.size() <= maxChars) return all;
    // The oldest tokens go whole: the cut starts at a token's opening bar.
    size_t start = all.size() - maxChars;
    while (start < all.size()) {
        // A token starts at a bar that follows another bar, or the start of the text, and has no
        // bar after it. With |1||22||3| and a limit of 6, the scan begins at offset 4, passes the
        // closing bar at 6 and stops at 7, which leaves |3|.
        if (all[start] == '|' && (start == 0 || all[start - 1] == '|') &&
            start + 1 < all.size() && all[start + 1] != '|')
            break;
        ++start;
    }
    return all.substr(start);
}

// Returns -1 for an unreadable answer and leaves items as they were; otherwise items is replaced.
// The result counts the array's elements before filtering, so it can be larger than items. Tokens
// are added to newIds, and pendingRow is written only on a match, so the caller must set both
// beforehand.
int ParseMessageList(const std::string& text, bool privateList, const std::string& readIds, int requestedId,
                     int zoneHours, std::vector<tagMessageItem>& items, std::string& newIds, int& pendingRow)
{
    Json::Value root;
    if (!ParseRoot(text, root)) return -1;
    const Json::Value& data = Member(root, "data");
    if (!data.isArray()) {
        items.clear();
        return 0;
    }
    items.clear();
    for (const Json::Value& e : data) {
        if (!e.isObject()) continue;
        if (privateList && BoolOf(Member(e, "deleted"))) continue;
        if (!BoolOf(Member(e, "isvalid"))) continue;
        tagMessageItem item;
        FillItem(e, zoneHours, item);
        const std::string token = ReadIdToken(item.id);
        if (readIds.find(token) == std::string::npos) {
            item.bNew = 1;
            if (newIds.find(token) == std::string::npos) newIds += token;
        }
        items.push_back(std::move(item));
        // The row is counted from 1, since it is the size after the push. An id with high bits set
        // cannot match a 32-bit request, and a request of 0 matches nothing.
        if (static_cast<uint32_t>(items.back().id) == static_cast<uint32_t>(requestedId) &&
            (items.back().id >> 32) == 0 && requestedId != 0)
            pendingRow = static_cast<int>(items.size());
    }
    return static_cast<int>(data.size());
}

// False means the answer could not be read. An answer that was read but holds no notice gives true
// with found false and an empty item. Of an array only the first element is used.
bool ParseMessageDetail(const std::string& text, int zoneHours, tagMessageItem& item, bool& found)
{
    found = false;
    item = tagMessageItem();
    Json::Value root;
    if (!ParseRoot(text, root)) return false;
    const Json::Value& data = Member(root, "data");
    const Json::Value* first = nullptr;
    if (data.isArray() && !data.empty()) first = &data[0];
    else if (data.isObject()) first = &data;
    if (!first || !first->isObject()) return true;
    FillItem(*first, zoneHours, item);
    found = true;
    return true;
}

std::vector<tagMessageItem> ParseNoticeList(const std::string& text, int zoneHours)
{
    std::vector<tagMessageItem> list;
    Json::Value root;
    if (!ParseRoot(text, root)) return list;
    const Json::Value& data = Member(root, "data");
    auto add = [&](const Json::Value& e) {
        if (!e.isObject() || !BoolOf(Member(e, "isvalid"))) return;
        tagMessageItem item;
        item.id = Int64Of(Member(e, "dataid"));
        item.title = TextOf(Member(e, "title"));
        item.content = TextOf(Member(e, "content"));
        item.timeMs = Int64Of(Member(e, "updatetimestamp"));
        // An entry without a time stamp keeps the time text the server sent. RetimeMessageItems
        // relies on this and leaves entries with a stamp of 0 alone.
        item.time = item.timeMs != 0 ? FormatMessageTime(item.timeMs, zoneHours).ToUtf8()
                                     : TextOf(Member(e, "updatetime"));
        item.url = TextOf(Member(e, "url"));
        item.column = 4;
        list.push_back(std::move(item));
    };
    if (data.isArray())
        for (const Json::Value& e : data) add(e);
    else if (data.isObject())
        add(data);
    return list;
}

void RetimeMessageItems(std::vector<tagMessageItem>& items, int zoneHours)
{
    for (tagMessageItem& item : items)
        if (item.timeMs != 0) item.time = FormatMessageTime(item.timeMs, zoneHours).ToUtf8();
}

// Shifts the count of seconds by the zone and formats it as UTC, so the machine's own time zone
// plays no part. For 1700000000000 and zone 8, the UTC time 2023-11-14 22:13:20 becomes 2023-11-15
// 06:13:20. A time outside the range below gives an empty text.
CString FormatMessageTime(int64_t ms, int zoneHours)
{
    const int64_t s = ms / 1000;
    if (s > 32535244799LL || s < -62135596800LL) return {};
    const std::time_t t = static_cast<std::time_t>(s + static_cast<int64_t>(zoneHours) * 3600);
    std::tm tm{};
    if (!gmtime_r(&t, &tm)) return {};
    char b[32] = {};
    std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", &tm);
    return CString(b);
}

CString GetNoticeCategoryText(int subcolumn)
{
    // The nine category texts must have consecutive ids in the order of the subcolumns: 3 reads
    // the first id plus 2.
    if (subcolumn >= 1 && subcolumn <= 9) return LoadLangText(IDS_NOTICE_CATEGORY_FIRST + static_cast<UINT>(subcolumn - 1));
    if (subcolumn == 99) return LoadLangText(IDS_NOTICE_MINE);
    return LoadLangText(IDS_NOTICE_LATEST);
}

CString GetCategoryLabel(int subcolumn)
{
    if ((subcolumn >= 1 && subcolumn <= 9) || subcolumn == 99) return u"【" + GetNoticeCategoryText(subcolumn) + u"】";
    return LoadLangText(IDS_NOTICE_NONE);
}

CString HtmlEscape(const CString& text)
{
    CString out;
    for (int i = 0; i < text.GetLength(); ++i) {
        switch (text[i]) {
        case u'<': out += u"&lt;"; break;
        case u'>': out += u"&gt;"; break;
        case u'&': out += u"&amp;"; break;
        case u'"': out += u"&quot;"; break;
        case u'\'': out += u"&#39;"; break;
        default: out += CString(std::u16string(1, text[i]).c_str());
        }
    }
    return out;
}

// Works byte by byte on UTF-8, because the bytes of a multi-byte character are all 0x80 or above
// and cannot equal one of these marks.
std::string HtmlEscapeUtf8(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + 16);
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c;
        }
    }
    return out;
}

namespace {

// Changes ASCII letters only and keeps the length, so an offset found in the lowered text is also
// right in the original. AttributeValue and SanitiseNoticeHtml depend on that.
std::string Lower(std::string s)
{
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

bool IsKeptTag(const std::string& name)
{
    static const char* const kKept[] = {"p",  "br", "b",  "strong", "i",  "em", "u",     "ul",    "ol",
                                        "li", "h1", "h2", "h3",     "h4", "hr", "table", "tbody", "thead",
                                        "tr", "td", "th", "span",   "div", "blockquote", "a"};
    for (const char* k : kKept)
        if (name == k) return true;
    return false;
}

// Tags whose content goes with them.
bool IsDroppedWithContent(const std::string& name)
{
    static const char* const kDropped[] = {"script", "style", "iframe", "frame", "frameset", "object", "embed",
                                           "applet", "form", "textarea", "select", "noscript", "template",
                                           "svg", "math", "title", "head", "xmp", "plaintext", "noembed"};
    for (const char* k : kDropped)
        if (name == k) return true;
    return false;
}

// The value of an attribute in a tag's text (lower-case name), unquoted.
std::string AttributeValue(const std::string& tag, const char* name)
{
    const std::string lower = Lower(tag);
    const std::string key = name;
    size_t pos = 0;
    while ((pos = lower.find(key, pos)) != std::string::npos) {
        // The name must follow a blank, a line break or a slash, so a search for href passes over
        // data-href.
        const bool startOk = pos > 0 && (lower[pos - 1] == ' ' || lower[pos - 1] == '\t' || lower[pos - 1] == '\n' ||
                                         lower[pos - 1] == '/' || lower[pos - 1] == '\r');
        size_t i = pos + key.size();
        while (i < lower.size() && (lower[i] == ' ' || lower[i] == '\t')) ++i;
        if (!startOk || i >= lower.size() || lower[i] != '=') {
            pos += key.size();
            continue;
        }
        ++i;
        while (i < lower.size() && (lower[i] == ' ' || lower[i] == '\t')) ++i;
        if (i >= tag.size()) return {};
        // The value is cut from the original tag, not the lowered copy, because the path of an
        // address can depend on case. A quote that is never closed gives an empty value.
        const char q = tag[i];
        if (q == '"' || q == '\'') {
            const size_t end = tag.find(q, i + 1);
            return end == std::string::npos ? std::string() : tag.substr(i + 1, end - i - 1);
        }
        size_t end = i;
        while (end < tag.size() && tag[end] != ' ' && tag[end] != '>' && tag[end] != '\t') ++end;
        return tag.substr(i, end - i);
    }
    return {};
}

bool IsHttpAddress(const std::string& s)
{
    const std::string l = Lower(s);
    if (l.rfind("http://", 0) != 0 && l.rfind("https://", 0) != 0) return false;
    // Read as unsigned so that bytes of non-ASCII characters, negative where char is signed, do
    // not fall below 0x21. Blanks, control characters and quotes are refused.
    for (unsigned char c : s)
        if (c < 0x21 || c == '"' || c == '\'' || c == '<' || c == '>' || c == '\\' || c == '`') return false;
    return true;
}

// A character reference or named entity that may stay as written.
size_t EntityLength(const std::string& html, size_t amp)
{
    // Returns the length from the ampersand through the semicolon, or 0 when the form does not
    // fit. For &#39; the digits start at offset 2 and the semicolon is at 4, which gives 5. Names
    // are not looked up, and at most 10 letters or digits are allowed.
    size_t i = amp + 1;
    if (i < html.size() && html[i] == '#') {
        ++i;
        if (i < html.size() && (html[i] == 'x' || html[i] == 'X')) ++i;
    }
    const size_t start = i;
    while (i < html.size() && i - start < 10 && std::isalnum(static_cast<unsigned char>(html[i]))) ++i;
    if (i == start || i >= html.size() || html[i] != ';') return 0;
    return i - amp + 1;
}

} // namespace

// Copies text with its special marks escaped and writes every kept tag anew from its bare name, so
// no attribute of the input gets through except a checked href on a link. Each branch must move i
// forward, or the loop would not end.
std::string SanitiseNoticeHtml(const std::string& html)
{
    std::string out;
    out.reserve(html.size());
    size_t i = 0;
    while (i < html.size()) {
        const char c = html[i];
        if (c == '&') {
            const size_t n = EntityLength(html, i);
            if (n) {
                out.append(html, i, n);
                i += n;
            } else {
                out += "&amp;";
                ++i;
            }
            continue;
        }
        if (c == '>') {
            out += "&gt;";
            ++i;
            continue;
        }
        if (c == '"') {
            out += "&quot;";
            ++i;
            continue;
        }
        if (c != '<') {
            out += c;
            ++i;
            continue;
        }
        // A comment goes whole.
        if (html.compare(i, 4, "<!--") == 0) {
            const size_t end = html.find("-->", i + 4);
            i = end == std::string::npos ? html.size() : end + 3;
            continue;
        }
        size_t j = i + 1;
        const bool closing = j < html.size() && html[j] == '/';
        if (closing) ++j;
        size_t nameEnd = j;
        while (nameEnd < html.size() && std::isalnum(static_cast<unsigned char>(html[nameEnd]))) ++nameEnd;
        if (nameEnd == j) {
            // Not a tag: the bracket is text.
            out += "&lt;";
            ++i;
            continue;
        }
        const std::string name = Lower(html.substr(j, nameEnd - j));
        // The end of the tag, outside quotes.
        size_t end = nameEnd;
        // Tracks the open quote, so a closing bracket inside a quoted attribute value does not end
        // the tag.
        char quote = 0;
        while (end < html.size()) {
            const char d = html[end];
            if (quote) {
                if (d == quote) quote = 0;
            } else if (d == '"' || d == '\'') {
                quote = d;
            } else if (d == '>') {
                break;
            }
            ++end;
        }
        if (end >= html.size()) break; // an unfinished tag ends the body
        const std::string tag = html.substr(i, end - i + 1);
        i = end + 1;
        if (!closing && IsDroppedWithContent(name)) {
            const std::string close = "</" + name;
            const std::string lower = Lower(html);
            const size_t stop = lower.find(close, i);
            // Without a closing tag the rest of the body is dropped along with the element.
            if (stop == std::string::npos) {
                i = html.size();
            } else {
                const size_t gt = html.find('>', stop);
                i = gt == std::string::npos ? html.size() : gt + 1;
            }
            continue;
        }
        // Only the tag itself goes; the text around and inside it is still copied by later passes.
        if (!IsKeptTag(name)) continue;
        if (closing) {
            out += "</" + name + ">";
        } else if (name == "a") {
            const std::string href = AttributeValue(tag, "href");
            // A link whose address fails the test is still opened, without an address, so that its
            // closing tag has a partner.
            if (IsHttpAddress(href))
                out += "<a href=\"" + HtmlEscapeUtf8(href) + "\">";
            else
                out += "<a>";
        } else if (name == "br" || name == "hr") {
            out += "<" + name + ">";
        } else {
            out += "<" + name + ">";
        }
    }
    return out;
}

CString BuildRowText(const tagMessageItem& item)
{
    CString text = GetCategoryLabel(item.subcolumn) + Utf8(item.title);
    // The category label counts toward the 18 characters, and the dots come on top, so a cut row
    // has 21.
    if (text.GetLength() > 18) text = text.Left(18) + u"...";
    return text;
}

CString BuildRowHtml(int row, const tagMessageItem& item, const CString& newMark)
{
    // The escaping follows the shortening done in BuildRowText; the other way round, the cut could
    // split an escape in the middle. newMark is inserted as given, so it must already be valid
    // HTML.
    const CString text = HtmlEscape(BuildRowText(item));
    const CString time = HtmlEscape(Utf8(item.time));
    CString html;
    if (item.bNew)
        html.Format(u"<li><a href=\"#\" style=\"padding-left:0\" class=\"clearfix\"><div class=\"n-con\"><p><div "
                    u"id=ButtonList%d class=\"biaot\">%s<i>%s</i><span class=\"time\">%s</span></div></p></div></a></li>",
                    row, text, newMark, time);
    else
        html.Format(u"<li><a href=\"#\" style=\"padding-left:0\"><div class=\"n-con\"><p><div id=ButtonList%d "
                    u"class=\"biaot\">%s<span class=\"time\">%s</span></div></p></div></a></li>",
                    row, text, time);
    return html;
}

CString BuildPlaceholderRow(int subcolumn, const CString& time)
{
    CString html;
    html.Format(u"<li><a href=\"#\" ><div class=\"n-con\"><p><div id=ButtonList%d class=\"biaot\">%s<span "
                u"class=\"time\">%s</span></div></p></div></a></li>",
                1, HtmlEscape(GetCategoryLabel(subcolumn)), HtmlEscape(time));
    return html;
}

namespace {

} // namespace

std::string BuildDetailPage(const std::string& templ, const std::string& title, const std::string& time,
                            const std::string& content, bool contentIsBody)
{
    // Stays empty when the content is neither marked as a body nor a web address.
    std::string body;
    if (contentIsBody) {
        body = SanitiseNoticeHtml(content);
    } else if (IsHttpAddress(content)) {
        const std::string a = HtmlEscapeUtf8(content);
        body = "<p><a href=\"" + a + "\">" + a + "</a></p>";
    }
    // Placeholders are replaced in one pass each, over the template only: a
    // title holding a placeholder's text stays text.
    std::string out;
    size_t pos = 0;
    while (pos < templ.size()) {
        const size_t next = templ.find("<!--ZQ_", pos);
        if (next == std::string::npos) {
            out.append(templ, pos, std::string::npos);
            break;
        }
        out.append(templ, pos, next - pos);
        // The numbers 15, 18 and 17 are the lengths of the three markers and must change together
        // with their text. An unknown marker has only its first 7 characters copied here, and the
        // rest follows as ordinary template text.
        if (templ.compare(next, 15, "<!--ZQ_TITLE-->") == 0) {
            out += HtmlEscapeUtf8(title);
            pos = next + 15;
        } else if (templ.compare(next, 18, "<!--ZQ_DATETIME-->") == 0) {
            out += HtmlEscapeUtf8(time);
            pos = next + 18;
        } else if (templ.compare(next, 17, "<!--ZQ_CONTENT-->") == 0) {
            out += body;
            pos = next + 17;
        } else {
            out += "<!--ZQ_";
            pos = next + 7;
        }
    }
    return out;
}

void HtmlToPopupText(const CString& html, int language, CString& text, CString& linkCaption)
{
    linkCaption = LoadLangText(IDS_NOTICE_DETAILS);
    (void)language; // the language tables give the caption of the language in use
    CString s = html;
    s.Replace(u"<br/>", u"\n");
    s.Replace(u"<p>", u"");
    s.Replace(u"</p>", u"");
    s.Replace(u"&nbsp;", u" ");
    // Removes one image tag per pass. A tag without its end leaves the loop, as the same tag would
    // otherwise be found again without end.
    for (;;) {
        const int img = s.Find(u"<img");
        if (img < 0) break;
        const int end = s.Find(u"/>", img);
        if (end < 0) break;
        s = s.Left(img) + s.Mid(end + 2);
    }
    // Set before the link is handled, so a body with no link, or with a link tag that never ends,
    // is still returned. When the tag is complete, only the tag goes and the link's words stay.
    text = s;
    const int a = s.Find(u"<a ");
    if (a >= 0) {
        const int gt = s.Find(u'>', a);
        if (gt >= 0) {
            s = s.Left(a) + s.Mid(gt + 1);
            s.Replace(u"</a>", u"");
            text = s;
        }
    }
}
