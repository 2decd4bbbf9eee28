/*
 * Serves a paged XML list of made-up swap rates over HTTP. Each request takes a fresh product
 * list, checks its parameters with the small parsers below, and gets a short XML refusal at the
 * first failed check. Otherwise the date range becomes a list of weekdays, held as day numbers
 * since 1970, and rows are numbered across days and products. Only the rows of the requested page
 * are built, so nothing is kept between requests.
 */
#include "dealer/SwapReport.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace dealer {

namespace {

// Bounds the work of one request: a longer range is cut to its first 366 calendar days from
// BeginTime, also when the order is "desc".
constexpr int kMaxDays = 366;
constexpr int kMaxPageCount = 100;

// Days since 1970-01-01 of a "YYYY-MM-DD" text; false for anything else.
bool ParseDay(const std::string& text, long& day)
{
    int y = 0, m = 0, d = 0;
    char tail = 0;
    // The %c must find nothing: "2024-1-015" also has ten characters, but leaves a '5' over,
    // giving four conversions instead of three.
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3) return false;
    if (y < 1970 || y > 2100 || m < 1 || m > 12 || d < 1 || d > 31) return false;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    // timegm reads the fields as UTC, so t is a whole multiple of 86400. It also rolls impossible
    // dates over, which the comparison below detects.
    const time_t t = timegm(&tm);
    std::tm back{};
    gmtime_r(&t, &back);
    if (back.tm_mday != d || back.tm_mon != m - 1) return false; // 31 February
    day = static_cast<long>(t / 86400);
    return true;
}

std::string DayText(long day)
{
    const time_t t = static_cast<time_t>(day) * 86400;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[48];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday);
    return buf;
}

std::string Escape(const std::string& s)
{
    std::string out;
    for (char c : s) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

bool ParsePositive(const std::string& s, int max, int& out)
{
    // At most six digits, so atoi cannot overflow; an absent parameter arrives here as empty text
    // and is refused.
    if (s.empty() || s.size() > 6) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    out = std::atoi(s.c_str());
    return out >= 1 && out <= max;
}

bool LoginOk(const std::string& login)
{
    if (login.empty() || login.size() > 32) return false;
    for (unsigned char c : login)
        if (!(std::isalnum(c) || c == '_' || c == '-' || c == '.' || c == '@')) return false;
    return true;
}

std::string Refusal(const char* code) { return std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Result Code=\"") + code + "\" TotalCount=\"0\"/>\n"; }

} // namespace

void AddSwapReport(httplib::Server& http, std::function<std::vector<SwapReportProduct>()> productsOf)
{
    http.Get("/rpt_swap.ucs", [productsOf](const httplib::Request& req, httplib::Response& res) {
        const std::vector<SwapReportProduct> products = productsOf();
        const auto param = [&](const char* key) { return req.has_param(key) ? req.get_param_value(key) : std::string(); };
        int page = 0, perPage = 0;
        long begin = 0, end = 0;
        const std::string by = param("by");
        if (!LoginOk(param("Login"))) {
            res.set_content(Refusal("GT_RET_INVALID_ACCOUNT"), "text/xml; charset=utf-8");
            return;
        }
        if (!ParsePositive(param("page_no"), 1000000, page) || !ParsePositive(param("page_count"), kMaxPageCount, perPage) ||
            !ParseDay(param("BeginTime"), begin) || !ParseDay(param("EndTime"), end) || (by != "desc" && by != "asc")) {
            res.set_content(Refusal("GT_RET_PARAM_ERR"), "text/xml; charset=utf-8");
            return;
        }
        // Swaps are booked on trading days: Monday to Friday.
        std::vector<long> days;
        for (long d = begin; d <= end && d < begin + kMaxDays; ++d) {
            const long weekday = (d + 4) % 7; // 1970-01-01 was a Thursday; 0 = Sunday
            if (weekday != 0 && weekday != 6) days.push_back(d);
        }
        if (by == "desc") std::reverse(days.begin(), days.end());
        // Counts the whole range, not the page, so a client can work out how many pages to ask
        // for.
        const long total = static_cast<long>(days.size() * products.size());
        std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Result Code=\"GT_RET_OK\" TotalCount=\"" +
                          std::to_string(total) + "\">\n";
        const long first = static_cast<long>(page - 1) * perPage;
        // Without products or weekdays total is 0, so the divisions by products.size() are never
        // reached. A page past the end gives an empty list.
        for (long i = first; i < total && i < first + perPage; ++i) {
            // Products vary fastest: with 3 products, row 4 is day 1, product 1.
            const long dayIndex = i / static_cast<long>(products.size());
            const SwapReportProduct& p = products[static_cast<size_t>(i % static_cast<long>(products.size()))];
            const long day = days[static_cast<size_t>(dayIndex)];
            // Long positions pay, short ones earn a little; both move with the day.
            const double swapLong = -(1.0 + (p.codeId % 7) * 0.25 + (day % 5) * 0.05);
            // For codeId 10 and day 19723 this is 0.2 + 0.1 + 0.06 = 0.36.
            const double swapShort = 0.2 + (p.codeId % 3) * 0.1 + (day % 4) * 0.02;
            char rates[64];
            // The format closes swap_long and opens swap_short; the surrounding literals supply
            // the outer quotes.
            std::snprintf(rates, sizeof rates, "%.2f\" swap_short=\"%.2f", swapLong, swapShort);
            xml += "<Swap time=\"" + DayText(day) + "\" code=\"" + Escape(p.symbol) + "\" swap_long=\"" + rates +
                   "\" interest_mode=\"" + ((p.codeId % 2) ? "points" : "percent") + "\"/>\n";
        }
        xml += "</Result>\n";
        res.set_content(xml, "text/xml; charset=utf-8");
    });
}

} // namespace dealer
