// The texts of the notice pages: one message of a list, the parsing of the
// message server's list and detail answers, the read marks, the message
// times, the category names, and the HTML that the pages are filled with.
//
// Everything from the server that reaches a page goes through here: texts
// are escaped, a message body is cut down to a fixed set of tags with no
// attributes but a link's http(s) address. The helpers keep no state.
#pragma once

#include "win/CString.h"

#include <cstdint>
#include <string>
#include <vector>

// Texts of the notice pages (language tables).
constexpr UINT IDS_MSGCENTRE_TITLE = 61489;
constexpr UINT IDS_NOTICE_LATEST = 79300, IDS_NOTICE_CATEGORY_FIRST = 79301, IDS_NOTICE_MINE = 79310,
               IDS_NOTICE_NONE = 79311, IDS_NOTICE_DETAILS = 79312, IDS_NOTICE_SKIP_OLD = 79313,
               IDS_NOTICE_LOADING = 79314, IDS_NOTICE_CLOSE = 79315, IDS_NOTICE_NO_NEWS = 79316;

// One notice or message of a list (texts as the server sent them, UTF-8).
struct tagMessageItem
{
    int64_t id = 0;
    int bNew = 0;
    std::string title;
    std::string content;
    std::string time; // the list's own time text, in the display time zone
    int64_t timeMs = 0; // "updatetimestamp" (ms since 1970), 0 when the answer has none
    std::string url;
    int column = 0;
    int subcolumn = 0;
};

// The longest answer a page reads; a longer one is cut and fails to parse.
constexpr size_t kNoticeAnswerMax = 4 * 1024 * 1024;
// The longest read-ids text kept (the newest ids stay).
constexpr size_t kReadIdsMax = 1199;

// The token of an id in the read-ids text: "|<low 32 bits>|".
std::string ReadIdToken(int64_t id);
// The read ids with the new ones appended; when the whole is longer than
// maxChars the oldest tokens go, so the newest ids always stay.
std::string AppendReadIds(const std::string& readIds, const std::string& newIds, size_t maxChars = kReadIdsMax);

// A list answer. Fills items (elements that are null, not valid, or deleted
// in a private list are skipped), marks an item new when its token is not in
// readIds (and appends the token to newIds), and sets pendingRow to the
// 1-based row of requestedId in this list (untouched when it is not there). Returns the number of
// elements of "data", or -1 when the text is not a JSON object (items are
// left as they were then). zoneHours: the display time zone of the times.
int ParseMessageList(const std::string& text, bool privateList, const std::string& readIds, int requestedId,
                     int zoneHours, std::vector<tagMessageItem>& items, std::string& newIds, int& pendingRow);
// A detail answer: false when it does not parse; found is false when "data"
// is empty or its first element null.
bool ParseMessageDetail(const std::string& text, int zoneHours, tagMessageItem& item, bool& found);
// The latest-notice page's list ("data" an array or a single object); the
// time is "updatetimestamp" in the display time zone zoneHours, or
// "updatetime" as sent when the answer has no time stamp. Empty for
// anything else.
std::vector<tagMessageItem> ParseNoticeList(const std::string& text, int zoneHours);
// The items' times again in another display time zone (those with a time stamp).
void RetimeMessageItems(std::vector<tagMessageItem>& items, int zoneHours);

// "%Y-%m-%d %H:%M:%S" of the milliseconds shifted by the zone; empty beyond
// the year 3000.
CString FormatMessageTime(int64_t ms, int zoneHours);

// The category of a subcolumn (1..9, 99), else "latest notice", in the
// language in use: the pop-up's caption.
CString GetNoticeCategoryText(int subcolumn);
// The list's label: the category in brackets, or the "no notices" text for
// any other subcolumn.
CString GetCategoryLabel(int subcolumn);

// Text made safe for HTML content and attribute values.
CString HtmlEscape(const CString& text);
std::string HtmlEscapeUtf8(const std::string& text);
// A message body cut down to a fixed set of tags without attributes (a link
// keeps an escaped http(s) address); scripts, styles, frames, objects and
// forms go with their content; other tags go, their text stays.
std::string SanitiseNoticeHtml(const std::string& html);

// The label and title of a row: the category label and the title, cut to 18
// characters with "..." (before escaping).
CString BuildRowText(const tagMessageItem& item);
// The list element's rows.
CString BuildRowHtml(int row, const tagMessageItem& item, const CString& newMark);
CString BuildPlaceholderRow(int subcolumn, const CString& time);
// The detail page from its template: the placeholders <!--ZQ_TITLE-->,
// <!--ZQ_DATETIME--> and <!--ZQ_CONTENT--> take the escaped title, the
// escaped time and the cleaned body (a body that is an http(s) address
// becomes a link to it, which leaves through the desktop's browser).
std::string BuildDetailPage(const std::string& templ, const std::string& title, const std::string& time,
                            const std::string& content, bool contentIsBody);

// The pop-up's plain text of a notice body and its link caption.
void HtmlToPopupText(const CString& html, int language, CString& text, CString& linkCaption);
