// The demo trading gateway and message server: login against the configured
// accounts, the group's lists (symbols, trade times, holidays, margin
// levels), orders, positions and deals, keepalive, server time, kick-out of
// an older login of the same account, and pushes (TradeProtocol.h).
//
// Everything runs on the dealer's io_context thread; quotes from the market
// are posted onto it and trigger pending orders, stop-loss and take-profit.
#pragma once

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace tradeproto {
struct Deal;
}

namespace asio {
class io_context;
}

namespace dealer {

class FrameServer;
class Market;
struct TradeAccount;

class TradeGateway
{
public:
    TradeGateway(asio::io_context& io, FrameServer& trade, FrameServer& msg, Market& market);
    ~TradeGateway();
    TradeGateway(const TradeGateway&) = delete;
    TradeGateway& operator=(const TradeGateway&) = delete;

    // Reads the accounts, opens the trading state (stateFile, a SQLite
    // database created when missing; without one the state lives in memory)
    // and registers the handlers on both servers. Call before the servers
    // listen and after the market is loaded.
    bool Start(const Json::Value& accounts, std::string& error);
    bool Start(const Json::Value& accounts, const std::string& stateFile, std::string& error);

    // Adds a demo account made at run time; it is stored with the trading
    // state and there again after a restart. False with the reason for a
    // name or id already taken or a bad hash. io thread only.
    bool CreateAccount(const TradeAccount& account, std::string& error);

    // A copy of the account of that name or id; false when there is none.
    // io thread only.
    bool FindAccount(const std::string& name, TradeAccount& out) const;
    bool FindAccountById(uint32_t accountId, TradeAccount& out) const;
    // A password check asked on another port (the web port's account
    // services), under the trade port's login throttle: the same slots per
    // account and per address, and every failure logged with the account,
    // the address and `service`. It takes its turn in line unless a check
    // already waits for the account or from the address; then the answer
    // is Later (refused unchecked). A name that does not exist is a wrong
    // password. `done` is called once, on the io thread, at once or at the
    // check's slot (within the throttle's cap), and never when the dealer
    // stops first. io thread only.
    enum class PasswordCheck
    {
        Right,
        Wrong,
        Later,
    };
    // With countWrong false a wrong password counts only when the asker
    // says so with CountWrongPassword: a phone query tries one password on
    // all the phone user's accounts and has guessed wrong only when it
    // opens none of them.
    void CheckPassword(const std::string& name, const std::string& password, const std::string& source,
                       const std::string& service, bool countWrong, std::function<void(PasswordCheck)> done);
    void CountWrongPassword(const std::string& name, const std::string& source, const std::string& service);

    // Today's deals of an account (those since the last settlement), oldest
    // first; io thread only.
    std::vector<tradeproto::Deal> DealsOf(uint32_t accountId) const;
    // The message-server token of the account's latest trade login (empty
    // when it has none); the web login hands it on. io thread only.
    std::string MessageTokenOf(uint32_t accountId) const;

    // Pushed notices of the message server, as JSON texts of the form
    // {"data":{"dataid","lang","title","description","updatetime","url",
    // "type":{"column","subcolumn"}}}. Each logged-in message client gets
    // the welcome notices at its login and the market notice every
    // `seconds` (0 stops it; default 300). io thread only.
    void SetNoticeInterval(int seconds);
    // Pushes one notice of the given push type to every logged-in message
    // client now (a test asks for it); returns how many got it.
    int SendNotice(uint32_t type, const std::string& json);
    // Settles the trading day now: the day's deals leave today's lists and
    // every logged-in trade client gets the settlement notice (weekend: 1 at
    // the end of the week). Returns how many clients were told, -1 when the
    // trading state could not be stored. io thread only.
    int Settle(uint32_t weekend);
    // The dealing desk changes a product's trade state now (1 open, 3 close
    // only, 0 closed): it holds for every order from then on, and every
    // logged-in trade client is sent the product's new symbol record. Returns
    // how many clients were told, -1 when no product has the symbol. io thread
    // only.
    int ChangeSymbolState(const std::string& symbol, uint8_t state);
    // The dealing desk closes a position whole at the market, as a person's
    // close would (a market-close deal), without any client asking: the
    // client of the account learns it from the pushed position and deal.
    // False when there is no such position or no price for it. io thread only.
    bool CloseAtDesk(uint32_t posid);
    // The next `requests` trade requests (orders, changes, cancellations,
    // stops) are carried out, but neither their answer nor the pushes of
    // what they changed reach the client: it learns of them by asking for
    // its lists again, or when ReleaseAnswers sends them late. 0 ends it.
    // io thread only.
    void HoldAnswers(int requests);
    // Sends the held answers now; returns how many reached their client.
    // io thread only.
    int ReleaseAnswers();
    // The company's order delay: the seconds the clients' order dialogs wait
    // after a submit before they send. Every logged-in trade client is sent
    // the company record again; returns how many. io thread only.
    int SetOrderDelay(uint8_t seconds);
    // A holiday of the desk: the products (by symbol) are closed for the
    // rest of today, UTC, their orders refused and their margin the
    // holiday's, and every logged-in trade client is sent the holiday.
    // Returns how many clients were told, -1 when a symbol is unknown. io
    // thread only.
    int CloseForToday(const std::vector<std::string>& symbols);
    // A full book for a benchmark: `positions` market buys of `lots` of the
    // symbol and `pending` limit buys below the market, for the account, as
    // its own orders would open and place them (stored, pushed to its
    // clients). False with the reason when one could not be made. io thread
    // only.
    bool FillBookForDemo(const std::string& account, const std::string& symbol, int positions, double lots,
                         int pending, std::string& why);

    // The JSON text of a notice.
    static std::string NoticeJson(int dataId, const std::string& lang, const std::string& title,
                                  const std::string& description, int column);

    struct Impl;

private:
    std::shared_ptr<Impl> m;
};

} // namespace dealer
