/*
 * Checks a pushed JSON text, turns it into a notice record and shows it in the pop-up.
 * HandlePushMessage first sorts out pushes by type and by the visible page, then has
 * ParsePushMessage read the text, and compares languages last because the language is known only
 * from the parsed text. A failed parse logs its reason, while a push that is merely not shown is
 * dropped without a log line here.
 */
#include "tradesession/PushMessages.h"

#include "core/Log.h"
#include "tradesession/JsonAnswer.h"
#include "platform/TextRes.h"

#include <json/json.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace {

constexpr size_t kMaxPushText = 64 * 1024;

// A member that is absent reads as empty; one of another kind is an error.
bool ReadText(const Json::Value& data, const char* key, CString& out)
{
    // An absent member leaves out as it was, which is empty for a fresh record. A JSON null is
    // present but not a string, so it is refused.
    if (!data.isMember(key)) return true;
    const Json::Value& v = data[key];
    if (!v.isString()) return false;
    out = CString(v.asString());
    return true;
}

int ReadDecimal(const Json::Value& v)
{
    // Leading digits as a number (anything else 0), held within an int.
    if (!v.isString()) return 0;
    // "12ab" gives 12 and "ab" gives 0. The limits matter where long has 64 bits: "3000000000"
    // becomes 2147483647 instead of being cut to a wrong int.
    const long n = std::strtol(v.asCString(), nullptr, 10);
    return n > INT_MAX ? INT_MAX : n < INT_MIN ? INT_MIN : static_cast<int>(n);
}

} // namespace

bool ParsePushMessage(const std::string& text, tagPushNotice& notice)
{
    // The caller's record is cleared first and written again only at the end, from n, so a failure
    // half way leaves no partly filled notice.
    notice = tagPushNotice();
    // The size is tested before parsing, so an oversized text costs no parsing work.
    if (text.size() > kMaxPushText) {
        WriteLog(1, u"Push dropped: %d bytes", static_cast<int>(text.size()));
        return false;
    }
    Json::Value root;
    std::string why;
    if (!ReadJsonAnswer(text, root, &why)) {
        WriteLog(1, u"Push dropped: %S", why);
        return false;
    }
    const Json::Value& data = root["data"];
    if (!data.isObject()) {
        WriteLog(1, u"Push dropped: no data object");
        return false;
    }
    tagPushNotice n;
    if (!ReadText(data, "description", n.strDescription) || !ReadText(data, "updatetime", n.strUpdateTime) ||
        !ReadText(data, "url", n.strUrl) || !ReadText(data, "title", n.strTitle)) {
        WriteLog(1, u"Push dropped: a text field is not a text");
        return false;
    }
    if (n.strTitle.IsEmpty() && n.strDescription.IsEmpty()) {
        WriteLog(1, u"Push dropped: neither title nor description");
        return false;
    }
    if (data.isMember("dataid")) {
        // A number in quotes is refused here, unlike the column fields below, which are read from
        // strings.
        if (!data["dataid"].isInt()) {
            WriteLog(1, u"Push dropped: dataid is not a number");
            return false;
        }
        n.nDataId = data["dataid"].asInt();
    }
    // The time stamp, when it is a number of milliseconds the pop-up can show.
    const Json::Value& stamp = data["updatetimestamp"];
    // A missing, non-integer or non-positive stamp does not reject the push; the field just keeps
    // its default.
    if (stamp.isInt64() && stamp.asInt64() > 0) n.nUpdateTimeMs = static_cast<int64_t>(stamp.asInt64());
    const Json::Value& lang = data["lang"];
    const std::string l = lang.isString() ? lang.asString() : std::string();
    // Any other language, also a missing one, counts as 0.
    n.nLang = l == "zh_TW" ? 1 : l == "en" ? 2 : 0;
    const Json::Value& type = data["type"];
    if (type.isObject()) {
        n.nColumn = ReadDecimal(type["column"]);
        n.nSubColumn = ReadDecimal(type["subcolumn"]);
    }
    notice = n;
    return true;
}

bool HandlePushMessage(int type, const std::string& text, int language)
{
    if (type != 1 && type != 2) return false;
    if (TradeNotices().IsLatestNoticePageVisible()) return false;
    tagPushNotice notice;
    if (!ParsePushMessage(text, notice)) return false;
    if (notice.nLang != language) return false;
    TradeNotices().ShowNotice(notice, CTextRes::GetInstance()->LoadStringW(63390));
    return true;
}
