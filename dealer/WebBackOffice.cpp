/*
 * Serves the report login and a fixed set of news pages over HTTP, keeping web sessions and report
 * tokens in two maps under one mutex. A session made by OpenSession is exchanged at /sso/register
 * for a report token, /rgsLogin.rgs redirects with that token as the ticket, and /tradeRecord.do
 * accepts the ticket and prints the account's deals. Account data comes from the gateway through
 * m_onIo, which is called with m_lock released, so a slow io thread does not hold up session
 * lookups. The news pages come from a constant table and need no login.
 */
#include "dealer/WebBackOffice.h"

#include "dealer/DealerLog.h"
#include "dealer/JsonText.h"
#include "dealer/TradeGateway.h"
#include "platform/TradeProtocol.h"

#include <httplib.h>
#include <openssl/rand.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

namespace dealer {

namespace {

// Counted from the moment an entry is issued. A lookup does not extend it, so a session in
// constant use still ends after the hour.
constexpr int64_t kLifetimeSeconds = 3600;
// Applies to each map by itself: 1024 sessions and, apart from them, 1024 report tokens.
constexpr size_t kMaxEntries = 1024;

// Wall-clock time, because Login::expire is given out as seconds since 1970. Setting the system
// clock therefore shortens or lengthens the life of the entries already stored.
int64_t NowSeconds()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

// Sixteen random bytes written as 32 lower-case hex digits, so a token needs no escaping in a URL.
// If the random generator fails the result is empty, a key FindLive refuses.
std::string NewToken()
{
    unsigned char b[16];
    if (RAND_bytes(b, sizeof b) != 1) return {};
    static const char hex[] = "0123456789abcdef";
    std::string s;
    for (unsigned char c : b) {
        // High half first: the byte 0xA7 becomes "a7".
        s += hex[c >> 4];
        s += hex[c & 15];
    }
    return s;
}

// Makes text fit for element content and for attributes in double quotes; a single quote passes
// unchanged. Working byte by byte does not harm UTF-8, since the bytes of its multi-byte
// characters never equal these ASCII ones.
std::string Html(const std::string& text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '&': out += "&amp;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// The title is escaped here, but the body goes in as markup, so callers must pass text through
// Html before building it in.
std::string Page(const std::string& title, const std::string& body)
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>" + Html(title) +
           "</title><style>body{font-family:sans-serif;margin:16px;color:#333}h1{font-size:18px;color:#bb8f30}"
           "td,th{border-bottom:1px solid #ddd;padding:4px 10px;text-align:right}th{background:#f4efe4}"
           "a{color:#1a5fb4}</style></head><body>" +
           body + "</body></html>";
}

// A news page in each of its languages: 0 both Chinese and English (the
// page asked for without a language), 1 simplified Chinese ("zh_CN"),
// 2 traditional Chinese ("zh_TW"), 3 English ("en").
constexpr int kNewsLanguages = 4;
// The first index of items is the language, the second the headline. Each language needs all three
// headlines: a shorter list would leave a null pointer that NewsBody turns into a string.
struct NewsPage
{
    const char* path;
    const char* title[kNewsLanguages];
    const char* items[kNewsLanguages][3];
};

// AddRoutes makes a route of every row, so a new page needs only a row here. Add it at the end:
// NewsBody takes the title of its link to /news/comment from row 3.
const NewsPage kNewsPages[] = {
    {"/news/instant",
     {"实时资讯 Live News", "实时资讯", "即時資訊", "Live News"},
     {{"现货黄金小幅走高，美元指数回落 — Spot gold edges higher as the dollar eases",
       "欧洲央行官员：通胀回落速度慢于预期 — ECB official: inflation easing slower than expected",
       "原油库存意外下降 — Crude inventories fall unexpectedly"},
      {"现货黄金小幅走高，美元指数回落", "欧洲央行官员：通胀回落速度慢于预期", "原油库存意外下降"},
      {"現貨黃金小幅走高，美元指數回落", "歐洲央行官員：通脹回落速度慢於預期", "原油庫存意外下降"},
      {"Spot gold edges higher as the dollar eases", "ECB official: inflation easing slower than expected",
       "Crude inventories fall unexpectedly"}}},
    {"/news/ssjp",
     {"实时解盘 Commentary", "实时解盘", "即時解盤", "Commentary"},
     {{"黄金短线关注 2,350 支撑 — Gold: 2,350 support in focus",
       "白银震荡整理，等待方向 — Silver consolidates, awaiting direction",
       "非农前瞻：市场预期温和 — Payrolls preview: modest expectations"},
      {"黄金短线关注 2,350 支撑", "白银震荡整理，等待方向", "非农前瞻：市场预期温和"},
      {"黃金短線關注 2,350 支撐", "白銀震盪整理，等待方向", "非農前瞻：市場預期溫和"},
      {"Gold: 2,350 support in focus", "Silver consolidates, awaiting direction",
       "Payrolls preview: modest expectations"}}},
    {"/news/cjrl",
     {"财经日历 Economic Calendar", "财经日历", "財經日曆", "Economic Calendar"},
     {{"20:30 美国 非农就业人数 — US Non-farm payrolls", "22:00 美国 ISM 制造业指数 — US ISM manufacturing",
       "02:00 美联储 利率决议 — Fed rate decision"},
      {"20:30 美国 非农就业人数", "22:00 美国 ISM 制造业指数", "02:00 美联储 利率决议"},
      {"20:30 美國 非農就業人數", "22:00 美國 ISM 製造業指數", "02:00 美聯儲 利率決議"},
      {"20:30 US Non-farm payrolls", "22:00 US ISM manufacturing", "02:00 Fed rate decision"}}},
    {"/news/comment",
     {"市场评论 Market Comment", "市场评论", "市場評論", "Market Comment"},
     {{"本周回顾：避险需求支撑贵金属 — Week in review: haven demand supports metals",
       "技术分析：金价上升通道未破 — Technicals: gold's rising channel intact",
       "外汇：日元走弱延续 — FX: yen weakness continues"},
      {"本周回顾：避险需求支撑贵金属", "技术分析：金价上升通道未破", "外汇：日元走弱延续"},
      {"本週回顧：避險需求支撐貴金屬", "技術分析：金價上升通道未破", "外匯：日圓走弱延續"},
      {"Week in review: haven demand supports metals", "Technicals: gold's rising channel intact",
       "FX: yen weakness continues"}}},
    {"/news/video",
     {"财经视频 Finance Video", "财经视频", "財經視頻", "Finance Video"},
     {{"早盘点评（回放）— Morning briefing (replay)", "午间解盘（回放）— Midday analysis (replay)",
       "夜盘直播预告 — Evening live preview"},
      {"早盘点评（回放）", "午间解盘（回放）", "夜盘直播预告"},
      {"早盤點評（回放）", "午間解盤（回放）", "夜盤直播預告"},
      {"Morning briefing (replay)", "Midday analysis (replay)", "Evening live preview"}}},
    {"/live/room",
     {"直播间 Live Room", "直播间", "直播間", "Live Room"},
     {{"早盘点评 09:30 — Morning briefing", "午间解盘 14:00 — Midday analysis", "夜盘直播 23:00 — Evening live"},
      {"早盘点评 09:30", "午间解盘 14:00", "夜盘直播 23:00"},
      {"早盤點評 09:30", "午間解盤 14:00", "夜盤直播 23:00"},
      {"Morning briefing 09:30", "Midday analysis 14:00", "Evening live 23:00"}}},
};

// The page's language from its "lang" parameter; any other value is the
// page without one.
int NewsLanguage(const std::string& lang)
{
    // The match is exact, so "zh_tw" counts as no language. The result is used unchecked as an
    // index and must stay below kNewsLanguages.
    return lang == "zh_CN" ? 1 : lang == "zh_TW" ? 2 : lang == "en" ? 3 : 0;
}

std::string NewsBody(const NewsPage& p, int language)
{
    // Indexed like the titles, so the inner link stays in the reader's language: 2 leads to
    // /news/comment?lang=zh_TW, 0 to the page without a parameter.
    static const char* const kLangParam[kNewsLanguages] = {"", "?lang=zh_CN", "?lang=zh_TW", "?lang=en"};
    std::string body = "<h1 id=\"title\">" + Html(p.title[language]) + "</h1><ul id=\"items\">";
    for (const char* item : p.items[language]) body += "<li class=\"item\">" + Html(item) + "</li>";
    body += std::string("</ul><p><a id=\"inner\" href=\"/news/comment") + kLangParam[language] + "\">" +
            Html(kNewsPages[3].title[language]) +
            "</a> | "
            "<a id=\"outer\" href=\"https://www.example.org/markets\">example.org</a> | "
            "<a id=\"mail\" href=\"mailto:desk@example.org\">desk@example.org</a></p>";
    return body;
}

// Two decimals, used for lots as well as profit: 0.1 becomes "0.10".
std::string Money(double v)
{
    char b[64];
    std::snprintf(b, sizeof b, "%.2f", v);
    return b;
}

// Five significant digits, not five decimals, with trailing zeros dropped: 2350.40 becomes
// "2350.4" and 1.08500 becomes "1.085".
std::string Price(double v)
{
    char b[64];
    std::snprintf(b, sizeof b, "%.5g", v);
    return b;
}

} // namespace

// The gateway is not owned and must outlive this object. It may be null: logins then get a random
// token and the trade report has no rows.
WebBackOffice::WebBackOffice(std::function<bool(std::function<void()>)> onIo, TradeGateway* gateway)
    : m_onIo(std::move(onIo)), m_gateway(gateway)
{
}

// The caller must hold m_lock, since a lookup may also erase. The entry is copied out, so it can
// be used after the lock is released; on false, out is left as it was.
bool WebBackOffice::FindLive(std::map<std::string, Entry>& book, const std::string& key, Entry& out)
{
    if (key.empty()) return false;
    auto it = book.find(key);
    if (it == book.end()) return false;
    // The last second still counts: an entry stored at 1000 expires at 4600, is found at 4600 and
    // is erased by a lookup at 4601.
    if (it->second.expire < NowSeconds()) {
        book.erase(it);
        return false;
    }
    out = it->second;
    return true;
}

// The caller must hold m_lock. An entry already under the key is replaced.
void WebBackOffice::Store(std::map<std::string, Entry>& book, const std::string& key, const Entry& e)
{
    // Expired entries go first; a full book drops its oldest-expiring one.
    const int64_t now = NowSeconds();
    // Erasing invalidates the iterator, so the walk goes on from the one erase returns.
    for (auto it = book.begin(); it != book.end();) it = it->second.expire < now ? book.erase(it) : std::next(it);
    if (book.size() >= kMaxEntries) {
        // The book holds at least kMaxEntries here, so begin() is a real entry. With one lifetime
        // for all, the earliest expiry belongs to the entry issued first; on a tie the first in
        // key order goes.
        auto oldest = book.begin();
        for (auto it = book.begin(); it != book.end(); ++it)
            if (it->second.expire < oldest->second.expire) oldest = it;
        book.erase(oldest);
    }
    book[key] = e;
}

// Opens a session without checking anything about the account. The sid is the key that later
// requests must show; the token is only returned to the caller and not stored here.
WebBackOffice::Login WebBackOffice::OpenSession(uint32_t accountId, const std::string& name)
{
    Login l;
    l.customerId = accountId;
    l.expire = NowSeconds() + kLifetimeSeconds;
    if (m_gateway) {
        TradeGateway* g = m_gateway;
        // Capturing by reference works because m_onIo waits for the task. If the task does not
        // run, the token stays empty and the fallback below fills it.
        m_onIo([&] { l.token = g->MessageTokenOf(accountId); });
    }
    // Without a trade login the web session still gets a token of its own.
    if (l.token.empty()) l.token = NewToken();
    l.sid = NewToken();
    std::lock_guard<std::mutex> guard(m_lock);
    Store(m_sessions, l.sid, Entry{accountId, name, l.expire});
    return l;
}

// Copies the account out under the lock. On false neither output is changed.
bool WebBackOffice::SessionAccount(const std::string& sid, uint32_t& accountId, std::string& name)
{
    Entry e;
    std::lock_guard<std::mutex> guard(m_lock);
    if (!FindLive(m_sessions, sid, e)) return false;
    accountId = e.accountId;
    name = e.name;
    return true;
}

// Works through self rather than this: the back-office handlers each hold the shared_ptr, which
// keeps the object alive as long as the server has the routes. Handlers may run on several threads
// at once, hence the lock around each map access.
void WebBackOffice::AddRoutes(httplib::Server& http, const std::shared_ptr<WebBackOffice>& self)
{
    using Req = const httplib::Request&;
    using Res = httplib::Response&;

    http.Get("/sso/register", [self](Req req, Res res) {
        Entry e;
        bool ok = false;
        std::string ticket;
        {
            std::lock_guard<std::mutex> guard(self->m_lock);
            // FindLive must come first because it fills e, which the next test reads. The login
            // name is compared as decimal text, so "007" does not match account 7.
            ok = self->FindLive(self->m_sessions, req.get_param_value("_sid"), e) &&
                 req.get_param_value("loginname") == std::to_string(e.accountId) &&
                 req.get_param_value("weblinkId") == "KITU_REPORT";
            if (ok) {
                ticket = NewToken();
                // e is a copy of the session's entry with a new expiry: the report token names the
                // same account but runs its own hour, even if the session ends sooner.
                e.expire = NowSeconds() + kLifetimeSeconds;
                self->Store(self->m_reportTokens, ticket, e);
            }
        }
        Json::Value root(Json::objectValue);
        // The HTTP status is not set for a refusal; the client has to read "code".
        root["code"] = ok ? "success" : "fail";
        root["data"] = ticket;
        if (!ok) root["message"] = "no such web session";
        res.set_content(ToJson(root), "application/json");
    });

    http.Get("/rgsLogin.rgs", [self](Req req, Res res) {
        Entry e;
        const std::string token = req.get_param_value("token");
        bool ok = false;
        {
            std::lock_guard<std::mutex> guard(self->m_lock);
            ok = self->FindLive(self->m_reportTokens, token, e);
        }
        // The service must be this server's trade record: the login sends the
        // browser nowhere else.
        const std::string service = req.get_param_value("service");
        const size_t scheme = service.find("://");
        // The search starts behind "://" so its slashes are not taken for the path. For scheme
        // http and host h:81, scheme is 4 and path is 11, which makes the host the 4 characters
        // from position 7. Without a path, substr stops at the end of the text and rest is empty,
        // so the service is refused.
        const size_t path = scheme == std::string::npos ? std::string::npos : service.find('/', scheme + 3);
        const std::string host = scheme == std::string::npos ? std::string() : service.substr(scheme + 3, path - scheme - 3);
        const std::string rest = path == std::string::npos ? std::string() : service.substr(path);
        // The host must equal the Host header, port included. rfind from position 0 is a test for
        // a prefix, which leaves room for a query behind the page name.
        const bool ours = host == req.get_header_value("Host") && rest.rfind("/tradeRecord.do", 0) == 0;
        if (!ok || !ours) {
            res.status = 403;
            res.set_content(Page("403", "<h1 id=\"title\">登录失败 Login refused</h1>"), "text/html; charset=utf-8");
            // The token is judged first: when both are wrong the log says "token".
            DealerLog(std::string("web: back-office login refused (") + (ok ? "service" : "token") + ")");
            return;
        }
        const std::string sep = rest.find('?') == std::string::npos ? "?" : "&";
        // Only the path and query are sent, so the browser stays on the host it asked. The token
        // is not used up and serves as the ticket until it expires.
        res.set_redirect(rest + sep + "ticket=" + token);
    });

    http.Get("/tradeRecord.do", [self](Req req, Res res) {
        Entry e;
        bool ok = false;
        {
            std::lock_guard<std::mutex> guard(self->m_lock);
            // The lookup leaves the ticket in place, so the page can be reloaded while it lives.
            ok = self->FindLive(self->m_reportTokens, req.get_param_value("ticket"), e);
        }
        if (!ok) {
            res.status = 403;
            res.set_content(Page("403", "<h1 id=\"title\">请先登录 Please log in first</h1>"),
                            "text/html; charset=utf-8");
            return;
        }
        std::vector<tradeproto::Deal> deals;
        if (self->m_gateway) {
            TradeGateway* g = self->m_gateway;
            self->m_onIo([&] { deals = g->DealsOf(e.accountId); });
        }
        // The client writes the zone's sign as it stands ("GMT+8"), which the
        // query's form decoding reads as a blank: the blank is the plus.
        std::string zone = req.get_param_value("timeZones");
        std::replace(zone.begin(), zone.end(), ' ', '+');
        // The zone is only shown; no value in the table is converted by it.
        std::string body = "<h1 id=\"title\">交易报表 Trade Report</h1><p id=\"account\">" + Html(e.name) +
                           "</p><p id=\"zone\">" + Html(zone) +
                           "</p><table id=\"deals\"><tr><th>#</th><th>Symbol</th><th>Side</th><th>Lots</th>"
                           "<th>Price</th><th>Profit</th></tr>";
        for (const tradeproto::Deal& d : deals) {
            // A deal with dr 1 and status 2 reads "Buy (close)"; a dr other than 1 reads "Sell".
            body += "<tr class=\"deal\"><td>" + std::to_string(d.id) + "</td><td>" + Html(d.symbol) + "</td><td>" +
                    (d.dr == 1 ? "Buy" : "Sell") + (d.status == 2 ? " (close)" : "") + "</td><td>" +
                    Money(d.volume) + "</td><td>" + Price(d.price) + "</td><td>" + Money(d.profit) + "</td></tr>";
        }
        body += "</table><p id=\"count\">" + std::to_string(deals.size()) + "</p>";
        res.set_content(Page("Trade Report", body), "text/html; charset=utf-8");
    });

    for (const NewsPage& p : kNewsPages) {
        // The handler outlives this loop, so it keeps a pointer to the row, which lasts as long as
        // the program.
        const NewsPage* page = &p;
        http.Get(p.path, [page](Req req, Res res) {
            const int language = NewsLanguage(req.get_param_value("lang"));
            res.set_content(Page(page->title[language], NewsBody(*page, language)), "text/html; charset=utf-8");
        });
    }
}

} // namespace dealer
