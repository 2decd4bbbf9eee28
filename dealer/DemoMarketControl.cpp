/*
 * Adds HTTP routes under /demo that let tests and benchmarks steer the running dealer: prices,
 * positions, settlement, held answers, order delay and product states. A handler checks its
 * parameters, hands changes to the market or gateway to onIo as a job, and answers with JSON whose
 * "code" is "success" or "fail". Quotes and bars are read directly on the handler's thread.
 * Results come back through local variables that the job captures by reference, so onIo must not
 * return before the job has finished or been given up.
 */
#include "dealer/DemoMarketControl.h"

#include "dealer/DealerLog.h"
#include "dealer/History.h"
#include "dealer/JsonText.h"
#include "dealer/Market.h"
#include "dealer/TradeGateway.h"

#include <httplib.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

namespace dealer {

namespace {

// The HTTP status is left alone, so a caller has to look at "code" to tell a refusal from a
// success.
std::string Fail(const std::string& why)
{
    Json::Value root(Json::objectValue);
    root["code"] = "fail";
    root["msg"] = why;
    return ToJson(root);
}

// A price as a plain decimal of at most 32 characters; false otherwise.
bool ParsePrice(const std::string& text, double& out)
{
    if (text.empty() || text.size() > 32) return false;
    char* end = nullptr;
    // strtod sets errno on failure but does not clear it, so an older error would otherwise count
    // against this text.
    errno = 0;
    out = std::strtod(text.c_str(), &end);
    // Each test stops something different: errno a number out of range such as 1e999, the end
    // pointer trailing text as in "1.5x", isfinite the words "inf" and "nan". out may have been
    // written even when this is false.
    return errno == 0 && end == text.c_str() + text.size() && std::isfinite(out) && out > 0;
}

// The most positions and pending orders one book fill makes.
constexpr long kMaxBook = 500;

// A count from 0 to kMaxBook (absent: 0); -1 otherwise.
long Count(const std::string& text)
{
    // A missing parameter reads as an empty string, so leaving it out and sending it empty both
    // mean none.
    if (text.empty()) return 0;
    // Four characters cannot overflow a long, which spares an errno check.
    if (text.size() > 4) return -1;
    char* end = nullptr;
    const long n = std::strtol(text.c_str(), &end, 10);
    // "500" gives 500, while "501" and "12a" give -1. Callers test for a negative result.
    return end == text.c_str() + text.size() && n >= 0 && n <= kMaxBook ? n : -1;
}

} // namespace

// The handlers keep references to market and gateway, which must therefore outlive the server's
// last request; onIo and newestBars are copied into them. An empty onIo is answered like a dealer
// that is stopping.
void AddDemoMarketControl(httplib::Server& http, Market& market, TradeGateway& gateway,
                          std::function<bool(std::function<void()>)> onIo, NewestBarsFn newestBars)
{
    http.Post("/demo/movePrice", [&market, onIo](const httplib::Request& req, httplib::Response& res) {
        const std::string symbol = req.get_param_value("symbol");
        double bid = 0;
        // A missing bid is an empty string, which ParsePrice refuses, so it needs no test of its
        // own.
        if (symbol.empty() || symbol.size() > 32 || !ParsePrice(req.get_param_value("bid"), bid))
            return res.set_content(Fail("symbol and a positive bid are needed"), "application/json");
        const Product* product = market.FindBySymbol(symbol);
        if (!product) return res.set_content(Fail("no such symbol"), "application/json");
        const uint32_t code = product->codeId;
        // Two outcomes are kept apart: onIo returning false means the move was not carried out,
        // while moved staying false means MoveTo refused the price.
        bool moved = false;
        if (!onIo || !onIo([&] { moved = market.MoveTo(code, bid, static_cast<uint32_t>(std::time(nullptr))); }))
            return res.set_content(Fail("the dealer is stopping"), "application/json");
        if (!moved) return res.set_content(Fail("the price is outside the product's band"), "application/json");
        // Read back from the market, so the answer and the log show the quote it holds now and not
        // the number that was sent.
        MarketQuote q;
        market.GetQuote(code, q);
        DealerLog("market: " + symbol + " moved to " + std::to_string(q.bid));
        Json::Value root(Json::objectValue);
        root["code"] = "success";
        root["bid"] = q.bid;
        root["ask"] = q.ask;
        res.set_content(ToJson(root), "application/json");
    });

    // The product's quote as the dealer holds it now, for a test that checks
    // which side of it a window shows.
    http.Get("/demo/quote", [&market](const httplib::Request& req, httplib::Response& res) {
        const std::string symbol = req.get_param_value("symbol");
        if (symbol.empty() || symbol.size() > 32)
            return res.set_content(Fail("a symbol is needed"), "application/json");
        const Product* product = market.FindBySymbol(symbol);
        if (!product) return res.set_content(Fail("no such symbol"), "application/json");
        MarketQuote q;
        // A known product may still have no quote; this is reported apart from an unknown symbol.
        if (!market.GetQuote(product->codeId, q)) return res.set_content(Fail("no quote yet"), "application/json");
        Json::Value root(Json::objectValue);
        root["code"] = "success";
        root["bid"] = q.bid;
        root["ask"] = q.ask;
        res.set_content(ToJson(root), "application/json");
    });

    http.Get("/demo/bars", [&market, newestBars](const httplib::Request& req, httplib::Response& res) {
        const std::string symbol = req.get_param_value("symbol"), period = req.get_param_value("period"),
                          count = req.get_param_value("count");
        // An overlong symbol skips the lookup and is answered like an unknown one.
        const Product* product = symbol.size() <= 32 ? market.FindBySymbol(symbol) : nullptr;
        if (!product) return res.set_content(Fail("no such symbol"), "application/json");
        char* end = nullptr;
        // When the text is too long, strtol is not called and end stays null, which makes periodOk
        // false.
        const long p = period.size() <= 3 ? std::strtol(period.c_str(), &end, 10) : -1;
        // Has to be settled before the count is parsed, because end is reused there. The empty
        // test is needed too: strtol on "" leaves end at the end of the text and would pass as 0.
        const bool periodOk = !period.empty() && end == period.c_str() + period.size();
        // Six characters are enough for 100000, the largest count the refusal below names.
        const long n = count.size() <= 6 ? std::strtol(count.c_str(), &end, 10) : -1;
        const bool countOk =
            !count.empty() && end == count.c_str() + count.size() && n > 0 && n <= long(History::kMaxBarsPerAnswer);
        std::vector<HistoryBar> bars;
        // newestBars is called once both numbers are valid, and a false from it gets the same
        // answer as a bad parameter.
        if (!periodOk || !countOk || !newestBars || !newestBars(product->codeId, int(p), int32_t(n), bars))
            return res.set_content(Fail("a period code and a count from 1 to 100000 are needed"), "application/json");
        // Created as an array, so an answer without bars carries [] and not null.
        Json::Value root(Json::objectValue), list(Json::arrayValue);
        root["code"] = "success";
        for (const HistoryBar& b : bars) {
            Json::Value bar(Json::objectValue);
            bar["time"] = Json::UInt(b.time);
            bar["open"] = b.open;
            bar["high"] = b.high;
            bar["low"] = b.low;
            bar["close"] = b.close;
            bar["volume"] = b.volume;
            list.append(bar);
        }
        root["bars"] = list;
        res.set_content(ToJson(root), "application/json");
    });

    // A full book for a benchmark: the account's positions and pending orders.
    http.Post("/demo/fillBook", [&gateway, onIo](const httplib::Request& req, httplib::Response& res) {
        const std::string account = req.get_param_value("account"), symbol = req.get_param_value("symbol");
        // Either count may be left out and is then 0; a bad one is -1 and is refused below.
        const long positions = Count(req.get_param_value("positions")), pending = Count(req.get_param_value("pending"));
        double lots = 0;
        // Lots follow the same rule as a price: a finite number above 0.
        if (account.empty() || account.size() > 64 || symbol.empty() || symbol.size() > 32 || positions < 0 ||
            pending < 0 || !ParsePrice(req.get_param_value("lots"), lots))
            return res.set_content(Fail("account, symbol, lots and counts of positions and pending orders up to " +
                                        std::to_string(kMaxBook) + " are needed"),
                                   "application/json");
        bool filled = false;
        // Set beforehand for the case that the job does not run. When it does run, FillBookForDemo
        // receives this string to put its own reason in.
        std::string why = "the dealer is stopping";
        if (!onIo ||
            !onIo([&] { filled = gateway.FillBookForDemo(account, symbol, int(positions), lots, int(pending), why); }))
            filled = false;
        if (!filled) return res.set_content(Fail(why), "application/json");
        Json::Value root(Json::objectValue);
        root["code"] = "success";
        res.set_content(ToJson(root), "application/json");
    });

    http.Post("/demo/settlement", [&gateway, onIo](const httplib::Request& req, httplib::Response& res) {
        // has_param separates an absent parameter, which means 0, from one sent empty, which is
        // refused.
        const std::string weekend = req.has_param("weekend") ? req.get_param_value("weekend") : "0";
        if (weekend != "0" && weekend != "1") return res.set_content(Fail("weekend is 0 or 1"), "application/json");
        // A negative value marks failure, so a settlement that reached 0 clients still counts as a
        // success.
        int told = -1;
        if (!onIo || !onIo([&] { told = gateway.Settle(weekend == "1" ? 1 : 0); }))
            return res.set_content(Fail("the dealer is stopping"), "application/json");
        if (told < 0) return res.set_content(Fail("the trading state could not be stored"), "application/json");
        Json::Value root(Json::objectValue);
        root["code"] = "success";
        root["clients"] = told;
        res.set_content(ToJson(root), "application/json");
    });

    // The dealing desk closes a position (as a dealer may, for example at a
    // client's telephoned request): the client sees a close it did not send.
    http.Post("/demo/closePosition", [&gateway, onIo](const httplib::Request& req, httplib::Response& res) {
        const std::string text = req.get_param_value("posid");
        char* end = nullptr;
        errno = 0;
        // Ten characters hold the largest 32-bit number, 4294967295, but also 4294967296, so the
        // range test below is still needed before the cast. 0 stands for a missing or overlong
        // text and is refused with it.
        const unsigned long posid = text.size() > 0 && text.size() <= 10 ? std::strtoul(text.c_str(), &end, 10) : 0;
        if (!posid || errno != 0 || end != text.c_str() + text.size() || posid > 0xFFFFFFFFul)
            return res.set_content(Fail("a position number is needed"), "application/json");
        // One flag covers both reasons named in the refusal, since CloseAtDesk reports just true
        // or false.
        bool closed = false;
        if (!onIo || !onIo([&] { closed = gateway.CloseAtDesk(static_cast<uint32_t>(posid)); }))
            return res.set_content(Fail("the dealer is stopping"), "application/json");
        if (!closed) return res.set_content(Fail("no such open position, or no price for it"), "application/json");
        Json::Value root(Json::objectValue);
        root["code"] = "success";
        res.set_content(ToJson(root), "application/json");
    });

    // The desk holds the answers of the next trade requests (count, 0 to
    // 10; 0 ends it): what a client does when its order is not answered.
    http.Post("/demo/holdAnswers", [&gateway, onIo](const httplib::Request& req, httplib::Response& res) {
        const std::string text = req.get_param_value("requests");
        char* end = nullptr;
        // Empty text or more than two characters gives -1, which the range test refuses before
        // end, still null then, is looked at.
        const long requests = !text.empty() && text.size() <= 2 ? std::strtol(text.c_str(), &end, 10) : -1;
        if (requests < 0 || requests > 10 || end != text.c_str() + text.size())
            return res.set_content(Fail("requests is a count from 0 to 10"), "application/json");
        // HoldAnswers hands nothing back, so the sole failure to report is that the job could not
        // be run.
        if (!onIo || !onIo([&] { gateway.HoldAnswers(static_cast<int>(requests)); }))
            return res.set_content(Fail("the dealer is stopping"), "application/json");
        DealerLog("gateway: the answers of the next " + text + " trade requests are held");
        Json::Value root(Json::objectValue);
        root["code"] = "success";
        res.set_content(ToJson(root), "application/json");
    });

    // The held answers go now, late.
    http.Post("/demo/releaseAnswers", [&gateway, onIo](const httplib::Request&, httplib::Response& res) {
        // Takes no parameters; the count that ReleaseAnswers returns is passed on as "sent".
        int sent = -1;
        if (!onIo || !onIo([&] { sent = gateway.ReleaseAnswers(); }))
            return res.set_content(Fail("the dealer is stopping"), "application/json");
        Json::Value root(Json::objectValue);
        root["code"] = "success";
        root["sent"] = sent;
        res.set_content(ToJson(root), "application/json");
    });

    // The company's order delay in whole seconds (0 to 30): the logged-in
    // clients are sent the company record again.
    http.Post("/demo/orderDelay", [&gateway, onIo](const httplib::Request& req, httplib::Response& res) {
        const std::string text = req.get_param_value("seconds");
        char* end = nullptr;
        // Parsed like the count of held answers: at most two characters, -1 for a text of the
        // wrong length. The limit of 30 keeps the cast to uint8_t exact.
        const long seconds = !text.empty() && text.size() <= 2 ? std::strtol(text.c_str(), &end, 10) : -1;
        if (seconds < 0 || seconds > 30 || end != text.c_str() + text.size())
            return res.set_content(Fail("seconds from 0 to 30 are needed"), "application/json");
        int told = -1;
        if (!onIo || !onIo([&] { told = gateway.SetOrderDelay(static_cast<uint8_t>(seconds)); }))
            return res.set_content(Fail("the dealer is stopping"), "application/json");
        Json::Value root(Json::objectValue);
        root["code"] = "success";
        root["told"] = told;
        res.set_content(ToJson(root), "application/json");
    });

    // The desk closes products for the rest of today (a holiday of their
    // own): symbols, comma-separated, at most 32 of them.
    http.Post("/demo/holiday", [&gateway, onIo](const httplib::Request& req, httplib::Response& res) {
        const std::string text = req.get_param_value("symbols");
        std::vector<std::string> symbols;
        // "EURUSD,USDJPY" gives a piece from 0 to 6, then one from 7 to 13; start becomes 14, past
        // the size, and the loop ends. Since start may equal the size, a trailing comma yields an
        // empty last piece. Text that is empty or over 1024 bytes yields no pieces.
        for (size_t start = 0; !text.empty() && text.size() <= 1024 && start <= text.size();) {
            size_t end = text.find(',', start);
            if (end == std::string::npos) end = text.size();
            symbols.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        for (const std::string& s : symbols)
            if (s.empty() || s.size() > 32) symbols.clear();
        // Also catches the text the loop did not split. The limit counts entries, so a symbol
        // named twice counts twice.
        if (symbols.empty() || symbols.size() > 32)
            return res.set_content(Fail("symbols, comma-separated, are needed"), "application/json");
        int told = -1;
        if (!onIo || !onIo([&] { told = gateway.CloseForToday(symbols); }))
            return res.set_content(Fail("the dealer is stopping"), "application/json");
        // Told apart from 0, which is a success that reached no client.
        if (told < 0) return res.set_content(Fail("no product has one of those symbols"), "application/json");
        Json::Value root(Json::objectValue);
        root["code"] = "success";
        root["told"] = told;
        res.set_content(ToJson(root), "application/json");
    });

    // The dealing desk opens a product, leaves it to closing only, or closes
    // it (state 1, 3 or 0): the logged-in clients are sent its new record.
    http.Post("/demo/symbolState", [&gateway, onIo](const httplib::Request& req, httplib::Response& res) {
        const std::string symbol = req.get_param_value("symbol"), text = req.get_param_value("state");
        // The state is compared as exact text, so "01" or "1 " is refused, and the stoi below can
        // neither throw nor exceed a uint8_t.
        if (symbol.empty() || symbol.size() > 32 || (text != "0" && text != "1" && text != "3"))
            return res.set_content(Fail("a symbol and a state of 0, 1 or 3 are needed"), "application/json");
        // Starts negative, and a negative result from ChangeSymbolState is answered as an unknown
        // symbol; 0 or more goes back to the caller as "told".
        int told = -1;
        if (!onIo || !onIo([&] { told = gateway.ChangeSymbolState(symbol, static_cast<uint8_t>(std::stoi(text))); }))
            return res.set_content(Fail("the dealer is stopping"), "application/json");
        if (told < 0) return res.set_content(Fail("no product has that symbol"), "application/json");
        Json::Value root(Json::objectValue);
        root["code"] = "success";
        root["told"] = told;
        res.set_content(ToJson(root), "application/json");
    });
}

} // namespace dealer
