/*
 * Keeps public notices and private account messages in memory, answers queries for them as JSON
 * over HTTP, and sends new notices to connected clients. AddMessageBoard makes one Board that its
 * handlers share; one mutex guards the lists, and the methods return copies, so the JSON is built
 * after the lock is released. Answer and Fail give the query replies their common form. Private
 * messages need a web session, which the back office turns into an account. A pushed notice is
 * stored first and then handed to the gateway through onIo.
 */
#include "dealer/MessageBoard.h"

#include "dealer/DealerLog.h"
#include "dealer/JsonText.h"
#include "dealer/TradeGateway.h"
#include "dealer/WebBackOffice.h"

#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <ctime>
#include <map>
#include <mutex>
#include <vector>

namespace dealer {

namespace {

// A page of answers is never longer than this; a pushed text no longer than these.
constexpr int kMaxLimit = 100;
// Both limits count bytes: 200 bytes hold 66 Chinese characters of three bytes in UTF-8. The
// refusal text in the push handler quotes these limits and must change with them.
constexpr size_t kMaxTitle = 200;
constexpr size_t kMaxContent = 8 * 1024;
// Pushed notices kept on the board; the oldest go first.
constexpr size_t kMaxPushed = 500;
// Board stamps this on its messages, so a query for another companyId finds nothing.
const char* const kCompany = "1";
// The order matters: the standing notices list their texts in the same order and are matched by
// index.
const char* const kLangs[] = {"zh_CN", "zh_TW", "en"};

int64_t NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Gives UTC in whole seconds, dropping the milliseconds: 1500 becomes 1970-01-01 00:00:01.
// gmtime_r fills a local buffer, so handlers on several threads do not share one.
std::string TimeText(int64_t ms)
{
    const std::time_t t = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    gmtime_r(&t, &tm);
    char b[32] = {};
    std::strftime(b, sizeof b, "%Y-%m-%d %H:%M:%S", &tm);
    return b;
}

// One language copy of a notice; the copies of a notice share its id. Private messages leave
// `lang` empty. `valid` and `deleted` are only reported: no query filters on them, so a withdrawn
// notice is still returned, with isvalid false.
struct Message
{
    int64_t id = 0;
    std::string company;
    std::string lang;
    std::string title;
    std::string content;
    std::string url;
    int column = 4;
    int subcolumn = 0;
    int64_t timeMs = 0;
    bool valid = true;
    bool deleted = false;
};

Json::Value ItemJson(const Message& m)
{
    Json::Value v(Json::objectValue);
    v["dataid"] = Json::Int64(m.id);
    v["title"] = m.title;
    v["content"] = m.content;
    v["description"] = m.content;
    v["updatetime"] = TimeText(m.timeMs);
    v["updatetimestamp"] = Json::Int64(m.timeMs);
    v["createtime"] = Json::Int64(m.timeMs);
    v["url"] = m.url;
    v["isvalid"] = m.valid;
    v["deleted"] = m.deleted;
    v["lang"] = m.lang;
    v["companyId"] = m.company;
    // Column and subcolumn go out as texts, 4 as "4", while the ids and timestamps stay numbers.
    v["type"]["column"] = std::to_string(m.column);
    v["type"]["subcolumn"] = std::to_string(m.subcolumn);
    v["channel"]["KITU"] = 1;
    return v;
}

std::string Answer(const std::vector<Message>& items)
{
    Json::Value root(Json::objectValue);
    root["code"] = "success";
    // Set up front so that an empty result gives an empty array and not a missing member.
    root["data"] = Json::Value(Json::arrayValue);
    for (const Message& m : items) root["data"].append(ItemJson(m));
    return ToJson(root);
}

// The failure is told by `code` in the body; the HTTP status is not touched.
std::string Fail(const char* message)
{
    Json::Value root(Json::objectValue);
    root["code"] = "fail";
    root["message"] = message;
    return ToJson(root);
}

// A missing or malformed value gives the fallback, while a readable one outside the range is
// pulled to the nearest bound. For a limit of 1 to 100 with fallback 20, "500" gives 100, "0"
// gives 1 and "20x" gives 20.
int IntParam(const httplib::Request& req, const char* key, int fallback, int lo, int hi)
{
    if (!req.has_param(key)) return fallback;
    const std::string s = req.get_param_value(key);
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 10);
    // The empty text needs its own test, since strtol stops at its end and leaves no stray
    // character to notice.
    if (s.empty() || !end || *end) return fallback;
    // Clamped while still a long, so the narrowing to int cannot change the value.
    return static_cast<int>(std::clamp<long>(v, lo, hi));
}

// A filter value that may be written as a number or as a text.
std::string ScalarText(const Json::Value& v)
{
    if (v.isString()) return v.asString();
    // An integer past the signed range is read unsigned (signed, the library throws).
    if (v.isInt64()) return std::to_string(v.asInt64());
    if (v.isUInt64()) return std::to_string(v.asUInt64());
    // Null, true or false, fractions, lists and objects give an empty text, which the filters in
    // Query read as "no filter".
    return {};
}

// Ids tell the kinds apart: standing notices start at 1001, pushed ones at 5000, private messages
// above 100000. The public methods take the lock; the private helpers do not, and PrivateOf relies
// on its caller holding it, as the mutex is not recursive.
class Board
{
public:
    Board()
    {
        // The standing notices of the demo company, in each language.
        const int64_t now = NowMs();
        // Title and content hold one text per entry of kLangs. The age counts back from the moment
        // the board is made, so the notices look equally old after each start.
        struct Seed
        {
            const char* title[3];
            const char* content[3];
            int column, subcolumn;
            int64_t ageHours;
            bool valid;
        };
        const Seed seeds[] = {
            {{"周末交易时间安排", "週末交易時間安排", "Weekend trading hours"},
             {"<p>本周六 04:00 至周一 06:00 休市。</p><p>请提前安排持仓。</p>",
              "<p>本週六 04:00 至週一 06:00 休市。</p><p>請提前安排持倉。</p>",
              "<p>Markets close from Saturday 04:00 to Monday 06:00.</p><p>Please plan your positions.</p>"},
             4, 2, 30, true},
            {{"系统维护公告", "系統維護公告", "System maintenance"},
             {"<p>系统将于周日 <b>02:00</b> 进行例行维护，约一小时。</p>",
              "<p>系統將於週日 <b>02:00</b> 進行例行維護，約一小時。</p>",
              "<p>Routine maintenance on Sunday at <b>02:00</b>, about one hour.</p>"},
             4, 3, 20, true},
            {{"已撤回的公告", "已撤回的公告", "Withdrawn notice"},
             {"<p>-</p>", "<p>-</p>", "<p>-</p>"}, 4, 1, 10, false},
            {{"重要公告：保证金比例调整", "重要公告：保證金比例調整", "Important: margin levels change"},
             {"<p>自下周一起，<b>黄金</b>保证金比例调整为 1%。</p><ul><li>白银不变</li><li>原油不变</li></ul>",
              "<p>自下週一起，<b>黃金</b>保證金比例調整為 1%。</p><ul><li>白銀不變</li><li>原油不變</li></ul>",
              "<p>From next Monday the <b>gold</b> margin level is 1%.</p><ul><li>Silver unchanged</li>"
              "<li>Crude unchanged</li></ul>"},
             4, 1, 2, true},
        };
        // One id per notice, not per language: the four notices take 1001 to 1004 and make twelve
        // messages.
        int64_t id = 1001;
        for (const Seed& s : seeds) {
            for (int l = 0; l < 3; ++l) {
                Message m;
                m.id = id;
                m.company = kCompany;
                m.lang = kLangs[l];
                m.title = s.title[l];
                m.content = s.content[l];
                m.column = s.column;
                m.subcolumn = s.subcolumn;
                m.timeMs = now - s.ageHours * 3600 * 1000;
                m.valid = s.valid;
                m_public.push_back(m);
            }
            ++id;
        }
    }

    // Public notices matching the filter, newest first.
    std::vector<Message> Query(const Json::Value& doc, int skip, int limit)
    {
        std::lock_guard<std::mutex> g(m_lock);
        std::vector<Message> hits;
        // `doc` must be an object, which the handler checks before calling. A missing key reads as
        // null and so does not filter.
        const std::string company = ScalarText(doc["companyId"]);
        const std::string lang = ScalarText(doc["lang"]);
        // The key is the literal text "type.column" with its dot, not a path into a nested object.
        const std::string column = ScalarText(doc["type.column"]);
        for (const Message& m : m_public) {
            if (!company.empty() && m.company != company) continue;
            if (!lang.empty() && m.lang != lang) continue;
            if (!column.empty() && std::to_string(m.column) != column) continue;
            hits.push_back(m);
        }
        return Page(std::move(hits), skip, limit);
    }

    // One notice by id (the language of the filter first, when it names one),
    // or a private message of the account.
    std::vector<Message> ById(int64_t id, const std::string& lang, uint32_t account, bool withAccount)
    {
        std::lock_guard<std::mutex> g(m_lock);
        const Message* found = nullptr;
        for (const Message& m : m_public) {
            if (m.id != id) continue;
            // The first copy is kept as a fallback and replaced by one in the wanted language. Id
            // 1001 with "en" gives the English copy; with an unknown language or none it gives
            // zh_CN, which was stored first.
            if (!found || (!lang.empty() && m.lang == lang)) found = &m;
        }
        // Private messages are searched only when no public notice has the id and the caller has a
        // session, and then only those of that account.
        if (!found && withAccount)
            for (const Message& m : PrivateOf(account))
                if (m.id == id) found = &m;
        if (!found) return {};
        // Copied while the lock is still held, because `found` points into the board's own lists.
        return {*found};
    }

    std::vector<Message> PrivateAll(uint32_t account, int skip, int limit)
    {
        std::lock_guard<std::mutex> g(m_lock);
        // Page takes its list by value, so sorting and cutting leave the stored messages as they
        // are.
        return Page(PrivateOf(account), skip, limit);
    }

    // A new notice in the given languages, one id for all of them.
    std::vector<Message> AddNotice(const std::string& title, const std::string& content, const std::string& url,
                                   int subcolumn, const std::vector<std::string>& langs)
    {
        std::lock_guard<std::mutex> g(m_lock);
        std::vector<Message> made;
        // The id is used up even for an empty `langs`; the push handler refuses that case
        // beforehand.
        const int64_t id = m_nextPushId++;
        for (const std::string& l : langs) {
            Message m;
            m.id = id;
            m.company = kCompany;
            m.lang = l;
            m.title = title;
            m.content = content;
            m.url = url;
            m.column = 4;
            m.subcolumn = subcolumn;
            m.timeMs = NowMs();
            m_public.push_back(m);
            made.push_back(m);
        }
        m_pushed += langs.size();
        // Counts language copies, not notices: 1500 copies are 500 notices in all three languages,
        // and a notice in one language counts once. Copies leave one at a time, so the oldest
        // notice may remain for a while in some of its languages only.
        while (m_pushed > kMaxPushed * 3) {
            // The oldest pushed notice leaves (the standing ones come first).
            auto it = std::find_if(m_public.begin(), m_public.end(), [](const Message& m) { return m.id >= 5000; });
            // Ends the loop if the count and the list should ever disagree; erasing the end
            // iterator is undefined.
            if (it == m_public.end()) break;
            m_public.erase(it);
            --m_pushed;
        }
        return made;
    }

private:
    static std::vector<Message> Page(std::vector<Message> all, int skip, int limit)
    {
        // The stable sort keeps messages of equal time in stored order, so the language copies of
        // a standing notice do not change places between pages.
        std::stable_sort(all.begin(), all.end(), [](const Message& a, const Message& b) { return a.timeMs > b.timeMs; });
        // Must come before the erase, as an iterator past the end is undefined. Of 12 messages,
        // skip 10 and limit 5 leave 2.
        if (skip >= static_cast<int>(all.size())) return {};
        all.erase(all.begin(), all.begin() + skip);
        // Only ever shortens: a resize of a shorter list would fill it up with blank messages.
        if (static_cast<int>(all.size()) > limit) all.resize(static_cast<size_t>(limit));
        return all;
    }

    // The account's private messages, made on first asking (lock held).
    std::vector<Message>& PrivateOf(uint32_t account)
    {
        auto it = m_private.find(account);
        if (it != m_private.end()) return it->second;
        // Inserts the account before the size is read below. The reference stays good when more
        // accounts are added, since std::map does not move its entries.
        std::vector<Message>& list = m_private[account];
        const int64_t now = NowMs();
        // Ten ids are set aside per account, by order of first asking: the first account has size
        // 1 and base 100010, so its messages are 100011 to 100014, and the second starts at
        // 100021.
        const int64_t base = 100000 + static_cast<int64_t>(m_private.size()) * 10;
        auto add = [&](int k, const char* title, const char* content, int subcolumn, int64_t ageHours, bool deleted) {
            Message m;
            m.id = base + k;
            m.company = kCompany;
            m.title = title;
            m.content = content;
            m.column = 9;
            m.subcolumn = subcolumn;
            m.timeMs = now - ageHours * 3600 * 1000;
            m.deleted = deleted;
            list.push_back(m);
        };
        add(1, "账户开通成功 Account opened",
            "<p>您的模拟账户已开通。</p><p>Your demo account is open: happy trading.</p>", 99, 48, false);
        add(2, "存款到账通知 Deposit received", "<p>您的存款 <b>10,000.00 USD</b> 已到账。</p>", 5, 24, false);
        add(3, "已删除的消息 Deleted message", "<p>-</p>", 99, 12, true);
        add(4, "交易提示 Trading tip", "<p>设置止损可以限制亏损。</p><p>A stop-loss limits a loss.</p>", 8, 1, false);
        return list;
    }

    // Guards all the members below, including the id counter and the count.
    std::mutex m_lock;
    std::vector<Message> m_public;
    std::map<uint32_t, std::vector<Message>> m_private;
    // The first value must match the 5000 that AddNotice tests for when it drops old notices; a
    // lower start would keep some of them from being found.
    int64_t m_nextPushId = 5000;
    size_t m_pushed = 0;
};

// Carries one message as an object under `data`, where Answer gives a list, and has no `code`.
std::string PushJson(const Message& m)
{
    Json::Value root(Json::objectValue);
    root["data"] = ItemJson(m);
    return ToJson(root);
}

} // namespace

// The handlers keep `gateway` as a plain pointer, so it must outlive the server's use of them. It
// may be null, as may `office`: then nothing is sent, or no private message is served.
void AddMessageBoard(httplib::Server& http, std::shared_ptr<WebBackOffice> office,
                     std::function<bool(std::function<void()>)> onIo, TradeGateway* gateway)
{
    // Each handler holds a share, so the board lives on after this function returns.
    auto board = std::make_shared<Board>();
    using Req = const httplib::Request&;
    using Res = httplib::Response&;
    auto account = [office](Req req, uint32_t& id) {
        std::string name;
        return office && office->SessionAccount(req.get_param_value("_sid"), id, name);
    };

    http.Get("/queryPrivateMsg/queryAll", [board, account](Req req, Res res) {
        uint32_t id = 0;
        if (!account(req, id)) return res.set_content(Fail("no such web session"), "application/json");
        const int limit = IntParam(req, "_limit", 20, 1, kMaxLimit);
        const int skip = IntParam(req, "_skip", 0, 0, 1 << 20);
        res.set_content(Answer(board->PrivateAll(id, skip, limit)), "application/json");
    });

    http.Get("/queryPrivateMsg/queryById", [board, account](Req req, Res res) {
        uint32_t id = 0;
        if (!account(req, id)) return res.set_content(Fail("no such web session"), "application/json");
        // A missing or unreadable id becomes 0, which no message has, so the answer is an empty
        // list and not a failure.
        const long long dataid = std::strtoll(req.get_param_value("dataid").c_str(), nullptr, 10);
        std::vector<Message> hit;
        // Looks only through the session's own account, so another account's id finds nothing. The
        // limit of 100 covers the four messages PrivateOf makes.
        for (const Message& m : board->PrivateAll(id, 0, kMaxLimit))
            if (m.id == dataid) hit.push_back(m);
        res.set_content(Answer(hit), "application/json");
    });

    http.Get("/queryMsg/query", [board, account](Req req, Res res) {
        Json::Value doc;
        if (!ParseJson(req.get_param_value("_doc"), doc) || !doc.isObject())
            return res.set_content(Fail("_doc is not a JSON object"), "application/json");
        const int limit = IntParam(req, "_limit", 10, 1, kMaxLimit);
        const int skip = IntParam(req, "_skip", 0, 0, 1 << 20);
        // With an id the other filters, the skip and the limit play no part, and the language is
        // only a preference.
        if (doc.isMember("dataid")) {
            const Json::Value& d = doc["dataid"];
            // Stricter than the other filter values: 1001 is accepted, but the text "1001" is
            // refused.
            if (!d.isInt64()) return res.set_content(Fail("dataid is not a number"), "application/json");
            uint32_t id = 0;
            // A session is optional here; without one only the public notices are searched.
            const bool withAccount = account(req, id);
            res.set_content(Answer(board->ById(d.asInt64(), ScalarText(doc["lang"]), id, withAccount)),
                            "application/json");
            return;
        }
        res.set_content(Answer(board->Query(doc, skip, limit)), "application/json");
    });

    http.Post("/demo/pushNotice", [board, onIo, gateway](Req req, Res res) {
        const std::string title = req.get_param_value("title");
        std::string content = req.get_param_value("content");
        const std::string url = req.get_param_value("url");
        if (title.empty() || title.size() > kMaxTitle || content.size() > kMaxContent || url.size() > 2048)
            return res.set_content(Fail("a title of 1 to 200 bytes, content up to 8 KB"), "application/json");
        if (content.empty()) content = "<p>" + title + "</p>";
        std::vector<std::string> langs;
        const std::string lang = req.get_param_value("lang");
        // No language given means all three; otherwise it must match one exactly, and an unknown
        // one leaves the list empty for the refusal below.
        for (const char* l : kLangs)
            if (lang.empty() || lang == l) langs.push_back(l);
        if (langs.empty()) return res.set_content(Fail("lang is zh_CN, zh_TW or en"), "application/json");
        const int subcolumn = IntParam(req, "subcolumn", 1, -1, 1000);
        // Stored before it is sent, so a client that hears of the notice can already query it by
        // id.
        const std::vector<Message> made = board->AddNotice(title, content, url, subcolumn, langs);
        int clients = 0;
        if (gateway && onIo) {
            // The function works on this handler's locals by reference, so onIo must not return
            // while it may still run later; the count is also read right afterwards.
            onIo([&] {
                // Takes the largest count of the language copies and not their sum: 5, 5 and 3
                // give 5.
                for (const Message& m : made) clients = std::max(clients, gateway->SendNotice(1, PushJson(m)));
            });
        }
        DealerLog("msg: pushed notice " + std::to_string(made.empty() ? 0 : made.front().id) + " to " +
                  std::to_string(clients) + " clients");
        Json::Value root(Json::objectValue);
        root["code"] = "success";
        root["dataid"] = Json::Int64(made.empty() ? 0 : made.front().id);
        root["clients"] = clients;
        res.set_content(ToJson(root), "application/json");
    });
}

} // namespace dealer
