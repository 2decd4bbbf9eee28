#include "dealer/TradeGateway.h"
#include "dealer/TradingHours.h"

#include "dealer/AccountCurrency.h"
#include "dealer/Accounts.h"
#include "dealer/DealerLog.h"
#include "dealer/FrameServer.h"
#include "dealer/LoginThrottle.h"
#include "dealer/Market.h"
#include "dealer/OrderChecks.h"
#include "dealer/StateStore.h"
#include "platform/TradeProtocol.h"

#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/steady_timer.hpp>

#include <json/json.h>
#include <openssl/crypto.h>
#include <openssl/rand.h>

#include <cmath>
#include <ctime>
#include <map>
#include <set>

namespace dealer {

using namespace tradeproto;

namespace {

constexpr size_t kSymbolChunk = 2048; // bytes of a group list per page
constexpr size_t kListPage = 50; // items per order/position/deal page
constexpr double kLeverage = 100.0;
// Logins of one connection waiting for their delay; a client sends one and
// waits for the answer.
constexpr unsigned kMaxWaitingLogins = 4;
// Wrong tokens a message-server connection may send before it is closed.
constexpr unsigned kMaxTokenFailures = 3;
// The result code of an order for a product closed by a holiday (its text
// says so, where "market closed" would leave the person guessing).
constexpr uint8_t kRetHoliday = 63;

int64_t Now() { return static_cast<int64_t>(std::time(nullptr)); }

std::string RandomToken()
{
    uint8_t b[16];
    if (RAND_bytes(b, sizeof b) != 1) return {};
    static const char digits[] = "0123456789abcdef";
    std::string s;
    for (uint8_t x : b) {
        s += digits[x >> 4];
        s += digits[x & 15];
    }
    return s;
}

// The address part of a peer ("127.0.0.1:5000" -> "127.0.0.1").
std::string SourceOf(const std::string& peer)
{
    const size_t colon = peer.rfind(':');
    return colon == std::string::npos ? peer : peer.substr(0, colon);
}

uint64_t Fnv1a(const std::vector<uint8_t>& bytes)
{
    uint64_t h = 1469598103934665603ull;
    for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
    return h;
}

bool OnStep(double volume, double step)
{
    const double steps = volume / step;
    return std::fabs(steps - std::round(steps)) < 1e-6;
}

// Lots closer than this are the same lots (lots are kept to 1e-8).
constexpr double kVolumeEpsilon = 1e-8;

// The lots a close asks for against the position's: a positive number, at
// most the position's. The product's minimum and step follow as for any order.
uint8_t CheckCloseVolume(double asked, double held)
{
    if (!(asked > 0) || !std::isfinite(asked)) return kRetInvalidVolume;
    if (asked > held + kVolumeEpsilon) return kRetVolumeAboveMax;
    return kRetOk;
}

} // namespace

struct TradeGateway::Impl : std::enable_shared_from_this<TradeGateway::Impl>
{
    Impl(asio::io_context& i, FrameServer& t, FrameServer& ms, Market& mk) : io(i), trade(t), msg(ms), market(mk) {}

    struct Client
    {
        std::weak_ptr<FrameConnection> conn;
        uint32_t accountId = 0; // 0 until logged in
    };
    using AccountState = TradingState::Balance;
    using PositionEx = TradingState::OpenPosition;
    // What one opening or closing changed, to push once it is stored.
    struct Change
    {
        uint32_t accountId = 0;
        Position p;
        Deal d;
    };

    asio::io_context& io;
    FrameServer& trade;
    FrameServer& msg;
    Market& market;
    Accounts accounts;
    std::map<uint64_t, Client> clients; // trade connections
    std::map<uint32_t, uint64_t> activeByAccount; // account -> trade connection
    std::map<uint64_t, uint32_t> msgClients; // msg connection -> account (0 before login)
    std::map<uint64_t, std::weak_ptr<FrameConnection>> msgConns; // logged-in message clients
    int noticeInterval = 300; // seconds between market notices; 0 none
    int noticeCount = 0;
    std::shared_ptr<asio::steady_timer> noticeTimer;
    std::map<uint32_t, AccountState> state;
    std::map<uint32_t, Order> orders; // pending orders
    std::map<uint32_t, PositionEx> positions; // open positions
    std::vector<std::pair<uint32_t, Deal>> deals; // today's deals by account
    std::map<std::string, uint8_t> tradeState; // symbol -> state override
    // Trade requests still to be carried out without a word back (the
    // dealing desk's late answers), whether the one in hand is such, and
    // the answers held until the desk lets them go (at most kMaxHeld; later
    // ones are lost).
    int answersToHold = 0;
    bool holding = false;
    struct HeldAnswer
    {
        std::weak_ptr<FrameConnection> conn;
        uint16_t cmd = 0;
        uint32_t seq = 0;
        std::vector<uint8_t> payload;
    };
    static constexpr size_t kMaxHeld = 64;
    std::vector<HeldAnswer> heldAnswers;
    // Seconds the clients' order dialogs wait before they send (the company
    // record's kind byte).
    uint8_t orderDelay = 0;
    std::vector<Holiday> deskHolidays; // days the desk closed products
    uint32_t nextOrder = 1001, nextPosition = 5001, nextDeal = 9001;
    StateStore store;
    // The message-server token of an account's trade login, valid while
    // that trade connection lasts.
    struct MsgToken
    {
        std::string token;
        uint64_t tradeConn = 0;
    };
    std::map<uint32_t, MsgToken> msgTokens; // by account
    std::map<uint64_t, unsigned> tokenFailures; // msg connection -> wrong tokens
    LoginThrottle throttle;
    // Logins waiting for their slot, by the throttle's ticket.
    struct PendingLogin
    {
        std::weak_ptr<FrameConnection> conn;
        uint64_t connId = 0;
        LoginReq req;
        uint32_t seq = 0;
        // A check asked on the web port (no connection): where its answer
        // goes, and the service that asked, for the log.
        std::function<void(TradeGateway::PasswordCheck)> answer;
        std::string service;
        bool countWrong = true;
    };
    // The web checks refused unchecked since the last report: at most one
    // line a second, so that a guesser does not flood the log.
    uint64_t laterSinceLog = 0;
    LoginThrottle::Clock::time_point lastLaterLog{};
    std::map<uint64_t, PendingLogin> pendingLogins;
    asio::steady_timer loginTimer{io};

    // ---- state on disk ---------------------------------------------------
    // Replaces the trading state in memory by the stored one.
    bool Reload(std::string& error)
    {
        TradingState st;
        if (!store.Load(st, error)) return false;
        state = std::move(st.balances);
        orders = std::move(st.orders);
        positions = std::move(st.positions);
        deals = std::move(st.deals);
        nextOrder = st.nextOrder;
        nextPosition = st.nextPosition;
        nextDeal = st.nextDeal;
        return true;
    }

    // The end of the trading day: today's deals become the past (kept in the
    // database), and every logged-in trade client is told, so that its day
    // lists start afresh as the dealer's do. Returns how many were told, -1
    // when the change could not be stored.
    int Settle(uint32_t weekend)
    {
        store.Begin();
        store.PutFirstDealOfDay(nextDeal);
        if (!Commit()) return -1;
        deals.clear();
        const Settlement notice{weekend, Now()};
        int told = 0;
        for (const auto& [id, c] : clients) {
            auto conn = c.conn.lock();
            if (!c.accountId || !conn || !conn->IsOpen()) continue;
            conn->Send(kCmdSettlement, 0, Encode(notice));
            ++told;
        }
        DealerLog("gateway: trading day settled, " + std::to_string(told) + " clients told");
        return told;
    }

    // The desk changes a product's trade state now: it holds for every order
    // from then on, and every logged-in trade client is sent the product's
    // new symbol record, as the symbol list of its group now has it. Returns
    // how many were told, -1 when no product has the symbol.
    int ChangeSymbolState(const std::string& symbol, uint8_t newState)
    {
        if (!market.FindBySymbol(symbol)) return -1;
        tradeState[symbol] = newState;
        int told = 0;
        for (const auto& [id, c] : clients) {
            auto conn = c.conn.lock();
            const TradeAccount* acc = c.accountId ? accounts.FindById(c.accountId) : nullptr;
            if (!acc || !conn || !conn->IsOpen()) continue;
            const Product* prod = market.FindBySymbol(symbol);
            for (const Symbol& s : Symbols(*acc))
                if (s.name == TradeName(*acc, *prod)) {
                    conn->Send(kCmdSymbolUpdate, 0, Encode(s));
                    ++told;
                }
        }
        DealerLog("gateway: " + symbol + " trade state " + std::to_string(newState) + ", " + std::to_string(told) +
                  " clients told");
        return told;
    }

    int SetOrderDelay(uint8_t seconds)
    {
        orderDelay = seconds;
        int told = 0;
        for (const auto& [id, c] : clients) {
            auto conn = c.conn.lock();
            if (!c.accountId || !conn || !conn->IsOpen()) continue;
            conn->Send(kCmdCompanyGet, 0, Encode(CompanyGet{orderDelay, 1}));
            ++told;
        }
        DealerLog("gateway: order delay " + std::to_string(seconds) + " s, " + std::to_string(told) + " clients told");
        return told;
    }

    bool CloseAtDesk(uint32_t posid)
    {
        auto it = positions.find(posid);
        if (it == positions.end()) return false;
        const Product* prod = market.FindBySymbol(it->second.p.symbol);
        double bid = 0, ask = 0;
        uint32_t t = 0;
        if (!prod || !market.CurrentQuote(prod->codeId, bid, ask, t)) return false;
        store.Begin();
        const Change closed = ClosePosition(posid, it->second.p.dr == 1 ? bid : ask, kDealMarketClose);
        if (!Commit()) return false;
        SendChange(closed, kCmdPositionUpdate, 0);
        DealerLog("gateway: position " + std::to_string(posid) + " closed by the desk");
        return true;
    }

    // Ends a change: commits it with the next ids. When that fails the change
    // is undone in memory too, and the caller answers with an error.
    bool Commit()
    {
        store.PutNextIds(nextOrder, nextPosition, nextDeal);
        if (store.Commit()) return true;
        DealerLog("gateway: cannot store a change, undoing it: " + store.LastError());
        std::string error;
        if (!Reload(error)) DealerLog("gateway: " + error);
        return false;
    }

    void StoreBalance(uint32_t accountId)
    {
        const AccountState& st = state[accountId];
        store.PutBalance(accountId, st.balance, st.margin);
    }

    // The account's balance starts from the configuration the first time it
    // is used (its first login); false when that could not be stored.
    bool StartAccount(const TradeAccount& acc)
    {
        if (state.count(acc.accountId)) return true;
        state[acc.accountId].balance = acc.balance;
        store.Begin();
        StoreBalance(acc.accountId);
        return Commit();
    }

    // ---- holidays ---------------------------------------------------------
    // A holiday names the products it closes by their quote code, as their
    // symbol records' source does: the client matches it against that.
    static std::string CodesOf(const std::vector<const Product*>& products)
    {
        std::string codes;
        for (const Product* p : products) codes += (codes.empty() ? "" : ",") + p->code;
        return codes;
    }

    // Christmas closes every product (the time-sharing history skips it
    // too), then the days the desk closed.
    std::vector<Holiday> Holidays() const
    {
        std::vector<const Product*> all;
        for (const Product& p : market.Products()) all.push_back(&p);
        Holiday h;
        h.id = 1;
        h.fromTime = kChristmas2026;
        h.toTime = kChristmas2026 + 86400 - 1;
        h.enable = 1;
        h.name = "Christmas";
        h.symbols = CodesOf(all);
        std::vector<Holiday> list{h};
        list.insert(list.end(), deskHolidays.begin(), deskHolidays.end());
        return list;
    }

    // Whether a holiday covers the product now (with deskOnly, one the desk
    // set: Christmas charges its margin but trades on, so that the demo
    // works every day of the year).
    bool OnHoliday(const Product& prod, bool deskOnly = false) const
    {
        const int64_t now = Now();
        for (const Holiday& h : deskOnly ? deskHolidays : Holidays()) {
            if (!h.enable || now < h.fromTime || now > h.toTime) continue;
            size_t start = 0;
            while (start <= h.symbols.size()) {
                size_t end = h.symbols.find(',', start);
                if (end == std::string::npos) end = h.symbols.size();
                if (h.symbols.compare(start, end - start, prod.code) == 0 && end - start == prod.code.size())
                    return true;
                start = end + 1;
            }
        }
        return false;
    }

    // The desk closes the products for the rest of today (UTC): the logged-in
    // clients are sent the holiday. The number of clients told, or -1 when a
    // symbol is unknown.
    int CloseForToday(const std::vector<std::string>& symbols)
    {
        std::vector<const Product*> products;
        for (const std::string& name : symbols) {
            const Product* p = market.FindBySymbol(name);
            if (!p) return -1;
            products.push_back(p);
        }
        Holiday h;
        h.id = static_cast<uint32_t>(2 + deskHolidays.size());
        h.fromTime = Now() / 86400 * 86400;
        h.toTime = h.fromTime + 86400 - 1;
        h.enable = 1;
        h.name = "Desk holiday";
        h.symbols = CodesOf(products);
        deskHolidays.push_back(h);
        int told = 0;
        for (const auto& [id, c] : clients) {
            auto conn = c.conn.lock();
            if (!c.accountId || !conn || !conn->IsOpen()) continue;
            conn->Send(kCmdHolidayAdd, 0, Encode(h));
            ++told;
        }
        DealerLog("gateway: holiday today for " + h.symbols + ", " + std::to_string(told) + " clients told");
        return told;
    }

    // ---- lists ----------------------------------------------------------
    std::vector<Symbol> Symbols(const TradeAccount& acc) const
    {
        std::vector<Symbol> out;
        uint32_t id = 1;
        for (const Product& p : market.Products()) {
            Symbol s;
            s.id = id++;
            s.groupId = acc.groupId;
            s.companyId = 1;
            s.contract = static_cast<uint32_t>(p.contractSize);
            s.quoteCode = p.codeId;
            s.name = TradeName(acc, p);
            // The source is the quote side's product code ("101"): the client
            // keys its products by it and packs it into the quote code id.
            s.source = p.code;
            s.dipName = p.nameEn.empty() ? p.symbol : p.nameEn;
            const Currencies currencies = CurrenciesOf(p.symbol);
            s.baseCurrency = currencies.base;
            s.profitCurrency = currencies.quote;
            s.marginCurrency = "USD";
            s.marginInitial = PerLotMargin(p);
            s.marginMaintenance = s.marginInitial;
            s.marginStopout = s.marginInitial / 2;
            s.marginHedged = p.marginHedged;
            s.holidayMarginInitial = HolidayPerLotMargin(p);
            s.holidayMarginMaintenance = s.holidayMarginInitial;
            s.holidayMarginStopout = s.holidayMarginInitial / 2;
            s.holidayMarginHedged = p.marginHedged;
            s.threeDaySwapDay = p.threeDaySwapDay;
            s.enable = 1;
            s.digits = static_cast<uint8_t>(p.digits);
            s.pipsRatio = 1;
            s.tradeState = SymbolState(p);
            // The quote server's prices already carry the product's spread;
            // the client adds a symbol's spread on top of the quotes, so the
            // symbols announce none.
            s.spread = 0;
            s.minVolume = p.minLots;
            s.volumeStep = p.lotStep;
            s.maxVolume = p.maxLots;
            s.mlVolume = p.maxLots;
            s.presetVolumes = p.lotChoices;
            s.range = p.range;
            s.range2 = p.range2;
            s.range3 = p.range3;
            if (p.validTo > 0) {
                s.type = 2; // a dated contract
                s.startTime = p.validFrom;
                s.endTime = p.validTo;
            }
            s.stopLevel = p.stopLevel;
            // Overnight interest in percent a year: long positions pay, short
            // ones earn a little (derived from the code, the same every run).
            s.buyRate = -(1.0 + (p.codeId % 7) * 0.25);
            s.sellRate = 0.2 + (p.codeId % 3) * 0.1;
            out.push_back(std::move(s));
        }
        return out;
    }

    // The lot tiers of gold's margin, which a group with tiered margins
    // charges (the demo groups charge the fixed margin of the symbol list).
    std::vector<MarginLevel> MarginLevels(const TradeAccount& acc) const
    {
        std::vector<MarginLevel> out;
        const Product* gold = market.FindBySymbol("XAUUSD");
        for (const Symbol& s : Symbols(acc)) {
            if (!gold || s.source != gold->code) continue;
            out.push_back({1, s.id, 0, 10, double(s.marginInitial), double(s.marginInitial), s.marginHedged});
            out.push_back({2, s.id, 10, 50, double(s.marginInitial) * 2, double(s.marginInitial) * 2, s.marginHedged});
        }
        return out;
    }

    std::vector<TradeTime> TradeTimes(const TradeAccount& acc) const
    {
        std::vector<TradeTime> out;
        uint32_t id = 1;
        for (const Symbol& s : Symbols(acc)) {
            // A product outside its trading hours has its windows switched off.
            const Product* p = ProductByCode(s.source);
            const uint8_t enable = p && p->outsideHours ? 0 : 1;
            for (uint8_t day = 0; day < 7; ++day) out.push_back({id++, s.id, day, 0, enable, 0, 1440});
        }
        return out;
    }

    // The state set at run time, else the product's configured one.
    uint8_t SymbolState(const Product& p) const
    {
        auto it = tradeState.find(p.symbol);
        return it == tradeState.end() ? p.tradeState : it->second;
    }
    // A product outside its trading hours counts as closed.
    uint8_t SymbolState(const std::string& symbol) const
    {
        const Product* p = market.FindBySymbol(symbol);
        if (!p) {
            auto it = tradeState.find(symbol);
            return it == tradeState.end() ? 1 : it->second;
        }
        return p->outsideHours ? 0 : SymbolState(*p);
    }

    Account AccountRecord(const TradeAccount& a)
    {
        AccountState& st = state[a.accountId];
        Account r;
        r.accId = a.accountId;
        r.userId = a.userId;
        r.groupId = a.groupId;
        r.enable = a.enabled ? 1 : 0;
        r.status = 0;
        r.balance = st.balance;
        r.margin = st.margin;
        r.equity = st.balance + FloatingProfit(a.accountId);
        r.name = a.name;
        return r;
    }

    // The price a position of the direction closes at now: the bid for a
    // buy, the ask for a sell (0 without a quote). Profits turn into the
    // account's currency at the pairs' prices of the same side, as the
    // client values an open position.
    PairPrice ClosingPrice(uint8_t dr) const
    {
        return [this, dr](const Product& pair) {
            double bid = 0, ask = 0;
            uint32_t t = 0;
            if (!market.CurrentQuote(pair.codeId, bid, ask, t)) return 0.0;
            return dr == 1 ? bid : ask;
        };
    }
    // Fixed figures (a lot's margin) turn at the products' reference prices.
    static double ReferencePrice(const Product& pair) { return pair.basePrice; }

    std::string CurrencyOf(uint32_t accountId)
    {
        const TradeAccount* a = accounts.FindById(accountId);
        return a ? a->currency : "USD";
    }

    // The position's profit at the close price, in the account's currency,
    // rounded to cents.
    double Profit(const Position& p, double closePrice, const std::string& currency) const
    {
        const Product* prod = market.FindBySymbol(p.symbol);
        const double contract = prod ? prod->contractSize : 1.0;
        const double diff = p.dr == 1 ? closePrice - p.price : p.price - closePrice;
        const double amount = ToAccountCurrency(market, diff * contract * p.volume, CurrenciesOf(p.symbol).quote,
                                                currency, ClosingPrice(p.dr));
        return std::round(amount * 100.0) / 100.0;
    }

    double FloatingProfit(uint32_t accountId)
    {
        const std::string currency = CurrencyOf(accountId);
        double sum = 0;
        for (const auto& [id, px] : positions) {
            if (px.accountId != accountId) continue;
            double bid = 0, ask = 0;
            uint32_t t = 0;
            const Product* prod = market.FindBySymbol(px.p.symbol);
            if (prod && market.CurrentQuote(prod->codeId, bid, ask, t))
                sum += Profit(px.p, px.p.dr == 1 ? bid : ask, currency);
        }
        return sum;
    }

    // ---- sending ---------------------------------------------------------
    std::shared_ptr<FrameConnection> ConnOf(uint32_t accountId)
    {
        auto it = activeByAccount.find(accountId);
        if (it == activeByAccount.end()) return nullptr;
        auto c = clients.find(it->second);
        if (c == clients.end()) return nullptr;
        auto conn = c->second.conn.lock();
        return conn && conn->IsOpen() ? conn : nullptr;
    }

    // ---- a group's trade names -------------------------------------------
    const Product* ProductByCode(const std::string& code) const
    {
        for (const Product& p : market.Products())
            if (p.code == code) return &p;
        return nullptr;
    }

    // The product's name in the account's trade records.
    static const std::string& TradeName(const TradeAccount& acc, const Product& p)
    {
        return acc.tradesByCode ? p.code : p.symbol;
    }

    // A product named by the client, as the books name it; a name the
    // account's group does not trade under becomes empty (no product).
    void FromClient(const TradeAccount& acc, std::string& name) const
    {
        if (!acc.tradesByCode) return;
        const Product* p = ProductByCode(name);
        name = p ? p->symbol : std::string();
    }

    // A record of the books, as the account's group names its product.
    void ToClient(uint32_t accountId, std::string& symbol)
    {
        const TradeAccount* acc = accounts.FindById(accountId);
        if (!acc || !acc->tradesByCode) return;
        if (const Product* p = market.FindBySymbol(symbol)) symbol = p->code;
    }
    void ToClient(uint32_t accountId, Order& o) { ToClient(accountId, o.symbol); }
    void ToClient(uint32_t accountId, Position& p) { ToClient(accountId, p.symbol); }
    void ToClient(uint32_t accountId, Deal& d) { ToClient(accountId, d.symbol); }
    void ToClient(uint32_t accountId, OrderCancel& c) { ToClient(accountId, c.order.symbol); }
    template <class T>
    void ToClient(uint32_t, T&)
    {}

    void Hold(const std::shared_ptr<FrameConnection>& conn, uint16_t cmd, uint32_t seq, std::vector<uint8_t> payload)
    {
        if (heldAnswers.size() < kMaxHeld) heldAnswers.push_back({conn, cmd, seq, std::move(payload)});
    }

    // Sends the held answers now, late; how many reached an open connection.
    int ReleaseAnswers()
    {
        int sent = 0;
        for (const HeldAnswer& h : heldAnswers)
            if (auto conn = h.conn.lock(); conn && conn->IsOpen() && conn->Send(h.cmd, h.seq, h.payload)) ++sent;
        heldAnswers.clear();
        DealerLog("gateway: " + std::to_string(sent) + " held answers sent late");
        return sent;
    }

    template <class T>
    void Push(uint32_t accountId, uint16_t cmd, const T& rec, uint32_t seq = 0)
    {
        T named = rec;
        ToClient(accountId, named);
        auto conn = ConnOf(accountId);
        if (!conn) return;
        if (holding) return Hold(conn, cmd, seq, Encode(named));
        conn->Send(cmd, seq, Encode(named));
    }

    void Reply(const std::shared_ptr<FrameConnection>& conn, uint16_t reqCmd, uint32_t seq, uint32_t ret,
               uint32_t id = 0)
    {
        SimpleResponse r;
        r.cmd = reqCmd;
        r.id = id;
        r.ret = ret;
        r.comment = ret ? "refused" : "ok";
        if (holding) return Hold(conn, kCmdSimpleResponse, seq, Encode(r));
        conn->Send(kCmdSimpleResponse, seq, Encode(r));
    }

    void PushAccount(uint32_t accountId)
    {
        if (TradeAccount* a = accounts.FindById(accountId)) Push(accountId, kCmdAccountUpdate, AccountRecord(*a));
    }

    // The logged-in account of a trade connection, or null (after a refusal).
    TradeAccount* LoggedIn(const std::shared_ptr<FrameConnection>& conn)
    {
        auto it = clients.find(conn->Id());
        if (it == clients.end() || !it->second.accountId) return nullptr;
        return accounts.FindById(it->second.accountId);
    }

    // ---- handlers --------------------------------------------------------
    void OnLogin(const std::shared_ptr<FrameConnection>& conn, const wire::Frame& f)
    {
        LoginReq req;
        if (!Decode(f.payload, req)) return conn->Close("malformed login request");
        size_t waiting = 0;
        for (const auto& [ticket, p] : pendingLogins) waiting += p.connId == conn->Id();
        if (waiting >= kMaxWaitingLogins) return conn->Close("too many logins waiting");
        const uint64_t ticket = throttle.Enqueue(req.account, SourceOf(conn->Peer()), conn->Id(), req.device,
                                                 LoginThrottle::Clock::now());
        pendingLogins[ticket] = PendingLogin{conn, conn->Id(), std::move(req), f.requestNo};
        PumpLogins();
    }

    // Checks every login whose account and source have a free slot, then
    // waits for the next slot on one timer. Other clients are served
    // meanwhile; a login never waits on guesses that arrive after it beyond
    // the account's next slot when its source has not been guessing.
    void PumpLogins()
    {
        const auto now = LoginThrottle::Clock::now();
        while (auto login = throttle.TakeDue(now)) {
            auto it = pendingLogins.find(login->ticket);
            if (it == pendingLogins.end()) continue;
            PendingLogin p = std::move(it->second);
            pendingLogins.erase(it);
            if (p.answer) {
                CheckAskedPassword(*login, p);
                continue;
            }
            auto conn = p.conn.lock();
            if (!conn || !conn->IsOpen()) continue;
            CheckLogin(conn, *login, p.req, p.seq);
            if (conn->IsOpen() && !conn->LoggedIn()) NoteWaiting(*conn, {});
        }
        NoteAllWaiting();
        const auto next = throttle.NextDue();
        if (next == LoginThrottle::Clock::time_point::max()) {
            loginTimer.cancel();
            return;
        }
        loginTimer.expires_at(next);
        loginTimer.async_wait([weak = weak_from_this()](const asio::error_code& ec) {
            if (auto self = weak.lock(); self && !ec) self->PumpLogins();
        });
    }

    // A connection whose password waits for its slot, or that has failed,
    // tells the failures of its own logins, so that guessers make room for
    // newcomers first (its address's failures the port asks for itself),
    // and whether one of its logins is first in line (`next`, from the
    // throttle), so that it keeps its place until its check. The failures
    // of the account it names are not its own: the owner's first login
    // would carry the guessers' and give way to them every time.
    void NoteWaiting(FrameConnection& conn, const std::set<uint64_t>& next)
    {
        bool waiting = false;
        bool first = false;
        for (const auto& [ticket, p] : pendingLogins)
            if (p.connId == conn.Id()) {
                waiting = true;
                first = first || next.count(ticket);
            }
        conn.SetLoginWaiting(waiting, throttle.ConnectionFailures(conn.Id()), first);
    }

    // What the waiting logins have against them grows with the checks, and
    // which is first in line changes as logins come, are checked and go.
    void NoteAllWaiting()
    {
        const auto next = throttle.NextInLine(LoginThrottle::Clock::now());
        for (const auto& [ticket, p] : pendingLogins)
            if (auto conn = p.conn.lock(); conn && conn->IsOpen()) NoteWaiting(*conn, next);
    }

    // Every failed password check, whichever port asked: the account asked
    // for and the address, never the password.
    static void LogWrongPassword(const std::string& where, const LoginThrottle::Login& login)
    {
        DealerLog(where + ": wrong account or password: " + LogName(login.account) + " from " + login.source);
    }

    void AskPassword(const std::string& name, const std::string& password, const std::string& source,
                     const std::string& service, bool countWrong,
                     std::function<void(TradeGateway::PasswordCheck)> done)
    {
        // The web port waits for no one: one check in line per account and
        // per address, the others refused unchecked.
        if (throttle.AnyWaiting(name, source)) {
            ++laterSinceLog;
            const auto now = LoginThrottle::Clock::now();
            if (now - lastLaterLog >= std::chrono::seconds(1)) {
                DealerLog(service + ": " + std::to_string(laterSinceLog) +
                          " password checks refused unchecked while another waits for its account or address (last " +
                          LogName(name) + " from " + source + ")");
                laterSinceLog = 0;
                lastLaterLog = now;
            }
            done(TradeGateway::PasswordCheck::Later);
            return;
        }
        const uint64_t ticket = throttle.Enqueue(name, source, 0, {}, LoginThrottle::Clock::now());
        PendingLogin p;
        p.req.account = name;
        p.req.password = password;
        p.answer = std::move(done);
        p.service = service;
        p.countWrong = countWrong;
        pendingLogins[ticket] = std::move(p);
        PumpLogins();
    }

    void CheckAskedPassword(const LoginThrottle::Login& login, const PendingLogin& p)
    {
        const auto now = LoginThrottle::Clock::now();
        if (!accounts.Find(p.req.account) || !accounts.CheckPassword(p.req.account, p.req.password)) {
            if (p.countWrong) CountWrong(p.service, login, now);
            p.answer(TradeGateway::PasswordCheck::Wrong);
            return;
        }
        throttle.Succeeded(login, {}, now);
        p.answer(TradeGateway::PasswordCheck::Right);
    }

    void CountWrong(const std::string& service, const LoginThrottle::Login& login, LoginThrottle::Clock::time_point now)
    {
        // A login waiting meanwhile finds its slot further off when the
        // timer wakes it and waits again.
        LogWrongPassword(service, login);
        throttle.Failed(login, now);
    }

    void CheckLogin(const std::shared_ptr<FrameConnection>& conn, const LoginThrottle::Login& login, const LoginReq& req,
                    uint32_t seq)
    {
        LoginInfo info;
        info.id = seq;
        const TradeAccount* acc = accounts.Find(req.account);
        if (!acc || !accounts.CheckPassword(req.account, req.password)) {
            info.ret = kRetWrongPassword;
            info.comment = "wrong account or password";
            LogWrongPassword("gateway: login refused", login);
            throttle.Failed(login, LoginThrottle::Clock::now());
            conn->Send(kCmdUserLoginInfo, seq, Encode(info));
            return;
        }
        // The client's next login to the account is checked at once with
        // a new device token.
        const std::string device = RandomToken();
        throttle.Succeeded(login, device, LoginThrottle::Clock::now());
        if (!acc->enabled) {
            info.ret = kRetAccountDisabled;
            info.comment = "account disabled";
            DealerLog("gateway: login refused, account " + acc->name + " disabled");
            conn->Send(kCmdUserLoginInfo, seq, Encode(info));
            return;
        }
        if (!StartAccount(*acc)) {
            info.ret = kRetCommonError;
            info.comment = "server error";
            conn->Send(kCmdUserLoginInfo, seq, Encode(info));
            return;
        }
        // One login per account: an older session is told and dropped.
        if (auto old = ConnOf(acc->accountId); old && old->Id() != conn->Id()) {
            ForceLogout fl{acc->userId, 1};
            old->Send(kCmdForceLogout, 0, Encode(fl));
            clients[old->Id()].accountId = 0;
            old->Close("the account logged in on another connection");
            DealerLog("gateway: account " + acc->name + " logged in elsewhere, older session kicked out");
        }
        conn->SetLoggedIn();
        clients[conn->Id()] = Client{conn, acc->accountId};
        activeByAccount[acc->accountId] = conn->Id();
        info.ret = kRetOk;
        info.comment = "ok";
        info.token = RandomToken();
        // The message server opens only with the token of the account's
        // latest trade login.
        msgTokens[acc->accountId] = MsgToken{info.token, conn->Id()};
        info.device = device;
        info.userId = acc->userId;
        info.userName = acc->name;
        info.account = AccountRecord(*acc);
        conn->Send(kCmdUserLoginInfo, seq, Encode(info));
        DealerLog("gateway: login ok, account " + acc->name);
    }

    void OnInitLoginInfo(const std::shared_ptr<FrameConnection>& conn, const wire::Frame& f)
    {
        TradeAccount* acc = LoggedIn(conn);
        if (!acc) return Reply(conn, kReqInitLoginInfo, f.requestNo, kRetInvalidAccount);
        Page<Account> list;
        list.finished = 1;
        list.items.push_back(AccountRecord(*acc));
        conn->Send(kCmdUserAccountList, 0, Encode(list));
        Group g;
        g.id = acc->groupId;
        g.name = acc->groupName;
        g.currency = acc->currency;
        g.company = acc->company;
        conn->Send(kCmdGroupGet, 0, Encode(g));
        conn->Send(kCmdAccountGet, 0, Encode(AccountRecord(*acc)));
        // The company record: its kind byte is the order delay (seconds) the
        // client's order dialogs wait before they send; none unless the desk
        // sets one.
        conn->Send(kCmdCompanyGet, 0, Encode(CompanyGet{orderDelay, 1}));
        ListVersion v;
        v.symbolListId = 1;
        v.symbolListVersion = Fnv1a(BuildListBlob(Symbols(*acc)));
        v.tradeTimeListId = 2;
        v.tradeTimeListVersion = Fnv1a(BuildListBlob(TradeTimes(*acc)));
        conn->Send(kCmdGroupListVersion, 0, Encode(v));
        Page<Holiday> hol;
        hol.finished = 1;
        hol.items = Holidays();
        conn->Send(kCmdHolidayList, 0, Encode(hol));
        Page<MarginLevel> ml;
        ml.finished = 1;
        ml.items = MarginLevels(*acc);
        conn->Send(kCmdMarginLevelList, 0, Encode(ml));
        SendTime(conn, 0);
    }

    void SendTime(const std::shared_ptr<FrameConnection>& conn, uint32_t seq)
    {
        conn->Send(kCmdServerTime, seq, Encode(ServerTime{Now()}));
    }

    template <class T>
    void SendBlobPage(const std::shared_ptr<FrameConnection>& conn, const wire::Frame& f, uint16_t cmd,
                      const std::vector<T>& items)
    {
        PageReq req;
        if (!Decode(f.payload, req)) return conn->Close("malformed page request");
        const std::vector<uint8_t> blob = BuildListBlob(items);
        BlobPage page;
        page.getAll = static_cast<uint32_t>(blob.size());
        const size_t start = req.offset <= blob.size() ? req.offset : blob.size();
        const size_t n = std::min(kSymbolChunk, blob.size() - start);
        page.bytes.assign(blob.begin() + static_cast<std::ptrdiff_t>(start),
                          blob.begin() + static_cast<std::ptrdiff_t>(start + n));
        page.offset = static_cast<uint32_t>(start + n);
        page.finished = start + n >= blob.size() ? 1 : 0;
        conn->Send(cmd, f.requestNo, Encode(page));
    }

    template <class T>
    void SendPage(const std::shared_ptr<FrameConnection>& conn, uint32_t seq, uint16_t cmd, const std::vector<T>& all,
                  uint32_t offset, uint32_t extra)
    {
        Page<T> page;
        const size_t start = offset <= all.size() ? offset : all.size();
        const size_t n = std::min(kListPage, all.size() - start);
        page.items.assign(all.begin() + static_cast<std::ptrdiff_t>(start),
                          all.begin() + static_cast<std::ptrdiff_t>(start + n));
        page.offset = static_cast<uint32_t>(start + n);
        page.finished = start + n >= all.size() ? 1 : 0;
        page.extra = extra;
        conn->Send(cmd, seq, Encode(page));
    }

    void OnList(const std::shared_ptr<FrameConnection>& conn, const wire::Frame& f)
    {
        PageReq req;
        if (!Decode(f.payload, req)) return conn->Close("malformed page request");
        TradeAccount* acc = LoggedIn(conn);
        if (!acc) return Reply(conn, f.command, f.requestNo, kRetInvalidAccount);
        switch (f.command) {
        case kReqGroupSymbols: return SendBlobPage(conn, f, kCmdGroupSymbolList, Symbols(*acc));
        case kReqGroupTradeTimes: return SendBlobPage(conn, f, kCmdGroupTradeTimeList, TradeTimes(*acc));
        case kReqMarginLevels:
            return SendPage(conn, f.requestNo, kCmdMarginLevelList, std::vector<MarginLevel>(), req.offset, 0);
        case kReqMarginBatch:
            return SendPage(conn, f.requestNo, kCmdMarginBatchUpdate, std::vector<MarginLevel>(), req.offset, req.key);
        default: break;
        }
        // Account lists answer only for the session's own account.
        if (req.key != acc->accountId) return Reply(conn, f.command, f.requestNo, kRetInvalidAccount);
        if (f.command == kReqOrderList) {
            std::vector<Order> list;
            for (const auto& [id, o] : orders)
                if (o.accountId == acc->accountId) list.push_back(o);
            for (Order& o : list) ToClient(acc->accountId, o);
            SendPage(conn, f.requestNo, kCmdOrderList, list, req.offset, 0);
        } else if (f.command == kReqPositionList) {
            std::vector<Position> list;
            for (const auto& [id, px] : positions)
                if (px.accountId == acc->accountId) list.push_back(px.p);
            for (Position& p : list) ToClient(acc->accountId, p);
            SendPage(conn, f.requestNo, kCmdPositionList, list, req.offset, 0);
        } else {
            std::vector<Deal> list;
            for (const auto& [a, d] : deals)
                if (a == acc->accountId) list.push_back(d);
            for (Deal& d : list) ToClient(acc->accountId, d);
            SendPage(conn, f.requestNo, kCmdDealTodayList, list, req.offset, static_cast<uint32_t>(list.size()));
        }
    }

    // Checks shared by new orders, modifications and closes; 0 when fine. A
    // product left to closing only (state 3) still takes closes.
    uint8_t CheckOrder(const Order& o, const Product*& prod, double& bid, double& ask, bool closing = false)
    {
        prod = market.FindBySymbol(o.symbol);
        if (!prod) return kRetUnknownSymbol;
        const uint8_t st = SymbolState(o.symbol);
        if (st != 1 && !(closing && st == 3)) return kRetMarketClosed;
        if (OnHoliday(*prod, true)) return kRetHoliday;
        uint32_t t = 0;
        if (!market.CurrentQuote(prod->codeId, bid, ask, t)) return kRetMarketClosed;
        if (o.dr != 1 && o.dr != 2) return kRetInvalidParam;
        if (!(o.volume > 0) || !std::isfinite(o.volume)) return kRetInvalidVolume;
        if (o.volume < prod->minLots - 1e-9) return kRetVolumeBelowMin;
        if (o.volume > prod->maxLots + 1e-9) return kRetVolumeAboveMax;
        if (!OnStep(o.volume, prod->lotStep)) return kRetVolumeStep;
        return kRetOk;
    }

    // The fixed margin of one lot that the symbol list announces, in US
    // dollars (the client takes it as dollars): the lot's notional at the
    // product's reference price and the gateway's leverage, in its quote
    // currency, turned into dollars at the reference prices; at least 1. One
    // figure for the list, the charge and the client's estimate.
    uint32_t PerLotMargin(const Product& prod) const
    {
        const double notional = prod.basePrice * prod.contractSize / kLeverage;
        const double m =
            std::round(ToAccountCurrency(market, notional, CurrenciesOf(prod.symbol).quote, "USD", ReferencePrice));
        return m < 1 ? 1u : m > 1e9 ? 1000000000u : static_cast<uint32_t>(m);
    }

    uint32_t HolidayPerLotMargin(const Product& prod) const
    {
        const double m = std::round(double(PerLotMargin(prod)) * prod.holidayMargin / 100.0);
        return m < 1 ? 1u : m > 1e9 ? 1000000000u : static_cast<uint32_t>(m);
    }

    // What an order of `volume` lots holds, in the account's currency: the
    // announced per-lot margin (on the holiday the announced holiday margin),
    // so that the client's estimate and the gateway's charge agree.
    double RequiredMargin(const Product& prod, double volume, const std::string& currency) const
    {
        const uint32_t perLot = OnHoliday(prod) ? HolidayPerLotMargin(prod) : PerLotMargin(prod);
        const double dollars = std::round(perLot * volume * 100.0) / 100.0;
        return std::round(ToAccountCurrency(market, dollars, "USD", currency, ReferencePrice) * 100.0) / 100.0;
    }

    // `bid` and `ask` are the market's, for the band a stop must lie in.
    // Stops also keep the product's stop distance from `ref` (half a point
    // of leeway for prices typed at the product's digits).
    bool StopsValid(const Product& prod, uint8_t dr, double ref, double sl, double tp, double bid, double ask) const
    {
        if (sl < 0 || tp < 0 || !std::isfinite(sl) || !std::isfinite(tp)) return false;
        if ((sl != 0 && !PriceInBand(sl, bid, ask)) || (tp != 0 && !PriceInBand(tp, bid, ask))) return false;
        const double point = std::pow(10.0, -prod.digits);
        const double gap = prod.stopLevel > 0 ? prod.stopLevel * point - point / 2 : 0.0;
        if (dr == 1) return (sl == 0 || sl < ref - gap) && (tp == 0 || tp > ref + gap);
        return (sl == 0 || sl > ref + gap) && (tp == 0 || tp < ref - gap);
    }

    // Opens a position from a filled order, in memory and in the open change.
    Change OpenPosition(TradeAccount& acc, const Order& o, double price, double margin, uint8_t reason)
    {
        PositionEx px;
        px.accountId = acc.accountId;
        px.margin = margin;
        px.p.posid = nextPosition++;
        px.p.userId = acc.userId;
        px.p.orderId = o.id;
        px.p.dr = o.dr;
        px.p.status = 1;
        px.p.symbol = o.symbol;
        px.p.comment = o.comment;
        px.p.volume = o.volume;
        px.p.price = price;
        px.p.curPrice = price;
        px.p.sl = o.sl;
        px.p.tp = o.tp;
        px.p.time = Now();
        positions[px.p.posid] = px;
        store.PutPosition(px);
        AccountState& st = state[acc.accountId];
        st.margin += margin;
        StoreBalance(acc.accountId);
        Deal d;
        d.id = nextDeal++;
        d.posid = px.p.posid;
        d.dr = o.dr;
        d.status = 1;
        d.reason = reason;
        d.symbol = o.symbol;
        d.volume = o.volume;
        d.price = price;
        d.time = px.p.time;
        d.openPrice = price;
        d.openTime = px.p.time;
        d.aSrc = st.balance;
        d.aDst = st.balance;
        deals.emplace_back(acc.accountId, d);
        store.AddDeal(acc.accountId, d);
        return {acc.accountId, px.p, d};
    }

    // Closes `volume` lots of a position at the price (the whole position
    // for 0 or its own volume), in memory and in the open change. A part
    // closed leaves the rest open under the same ticket, open price and
    // stops, holding its share of the margin; the change then carries the
    // rest (status 1) and the deal the part.
    Change ClosePosition(uint32_t posid, double price, uint8_t reason, double volume = 0)
    {
        auto it = positions.find(posid);
        if (it == positions.end()) return {};
        PositionEx px = it->second;
        const bool whole = !(volume > 0) || volume > px.p.volume - kVolumeEpsilon;
        Position left; // what stays open of a part closed
        if (whole) {
            positions.erase(it);
            store.DeletePosition(posid);
        } else {
            PositionEx& rest = it->second;
            const double share = volume / px.p.volume;
            px.p.volume = volume;
            px.margin = rest.margin * share;
            // Lots are hundredths and the like: 0.15 - 0.05 is kept as 0.1,
            // not as the binary difference.
            rest.p.volume = std::round((rest.p.volume - volume) * 1e8) / 1e8;
            rest.margin -= px.margin;
            rest.p.curPrice = price;
            store.PutPosition(rest);
            left = rest.p;
        }
        AccountState& st = state[px.accountId];
        const double profit = Profit(px.p, price, CurrencyOf(px.accountId));
        const double before = st.balance;
        st.balance += profit;
        st.margin = std::max(0.0, st.margin - px.margin);
        StoreBalance(px.accountId);
        px.p.status = 2;
        px.p.curPrice = price;
        px.p.closeTime = Now();
        Deal d;
        d.id = nextDeal++;
        d.posid = posid;
        d.dr = px.p.dr; // a closing deal names the side of the position it closes
        d.status = 2;
        d.reason = reason;
        d.symbol = px.p.symbol;
        d.volume = px.p.volume;
        d.price = price;
        d.time = px.p.closeTime;
        d.openPrice = px.p.price;
        d.openTime = px.p.time;
        d.profit = profit;
        d.aSrc = before;
        d.aDst = st.balance;
        deals.emplace_back(px.accountId, d);
        store.AddDeal(px.accountId, d);
        if (!whole) {
            DealerLog("gateway: position " + std::to_string(posid) + " closed in part, reason " + std::to_string(reason));
            return {px.accountId, left, d};
        }
        DealerLog("gateway: position " + std::to_string(posid) + " closed, reason " + std::to_string(reason));
        return {px.accountId, px.p, d};
    }

    // The pushes of a stored opening (position add) or closing (position update).
    void SendChange(const Change& c, uint16_t positionCmd, uint32_t seq)
    {
        Push(c.accountId, positionCmd, c.p, seq);
        Push(c.accountId, kCmdDealAdd, c.d, seq);
        PushAccount(c.accountId);
    }

    void OnPendOrder(const std::shared_ptr<FrameConnection>& conn, const wire::Frame& f)
    {
        Order o;
        if (!Decode(f.payload, o)) return conn->Close("malformed order request");
        TradeAccount* acc = LoggedIn(conn);
        if (!acc) return Reply(conn, f.command, f.requestNo, kRetInvalidAccount);
        if (!acc->enabled) return Reply(conn, f.command, f.requestNo, kRetAccountDisabled);
        if (uint8_t ret = CheckAccountMayTrade(*acc)) return Reply(conn, f.command, f.requestNo, ret);
        FromClient(*acc, o.symbol);
        const Product* prod = nullptr;
        double bid = 0, ask = 0;
        if (o.pos) {
            // A market close of an open position: its own side, and the lots
            // asked for (all of them, or a part the product trades in).
            auto it = positions.find(o.pos);
            if (it == positions.end() || it->second.accountId != acc->accountId)
                return Reply(conn, f.command, f.requestNo, kRetPositionNotFound);
            const Position& held = it->second.p;
            if (uint8_t ret = CheckCloseVolume(o.volume, held.volume))
                return Reply(conn, f.command, f.requestNo, ret);
            Order c = o;
            c.symbol = held.symbol;
            c.dr = held.dr;
            // The whole position is closed at its own volume, whatever the
            // product's step: it was opened under the product's rules.
            if (o.volume > held.volume - kVolumeEpsilon) c.volume = held.volume;
            if (uint8_t ret = CheckOrder(c, prod, bid, ask, true)) return Reply(conn, f.command, f.requestNo, ret);
            store.Begin();
            const Change closed = ClosePosition(o.pos, c.dr == 1 ? bid : ask, kDealMarketClose, c.volume);
            if (!Commit()) return Reply(conn, f.command, f.requestNo, kRetCommonError);
            Reply(conn, f.command, f.requestNo, kRetOk, o.pos);
            // The close as an order record of its own (market close, filled),
            // for the client's close dialog waiting on this request.
            Order co = c;
            co.id = o.pos;
            co.pos = o.pos;
            co.type = kOrderMarketClose;
            co.status = kOrderFilled;
            co.accountId = acc->accountId;
            co.userId = acc->userId;
            co.seq = f.requestNo;
            co.price = c.dr == 1 ? bid : ask;
            co.time = Now();
            Push(acc->accountId, kCmdOrderAdd, co, f.requestNo);
            SendChange(closed, kCmdPositionUpdate, f.requestNo);
            return;
        }
        if (uint8_t ret = CheckOrder(o, prod, bid, ask)) return Reply(conn, f.command, f.requestNo, ret);
        o.accountId = acc->accountId;
        o.userId = acc->userId;
        o.seq = f.requestNo;
        o.time = Now();
        AccountState& st = state[acc->accountId];
        if (o.type == kOrderMarket) {
            if (uint8_t ret = CheckPriceDeviation(o, bid, ask, prod->digits))
                return Reply(conn, f.command, f.requestNo, ret);
            const double price = o.dr == 1 ? ask : bid;
            if (!StopsValid(*prod, o.dr, o.dr == 1 ? bid : ask, o.sl, o.tp, bid, ask))
                return Reply(conn, f.command, f.requestNo, kRetInvalidStops);
            const double margin = RequiredMargin(*prod, o.volume, acc->currency);
            const double free = st.balance + FloatingProfit(acc->accountId) - st.margin;
            if (margin > free) return Reply(conn, f.command, f.requestNo, kRetNoMoney);
            o.id = nextOrder++;
            o.price = price;
            o.status = kOrderFilled;
            store.Begin();
            const Change opened = OpenPosition(*acc, o, price, margin, kDealMarketOpen);
            if (!Commit()) return Reply(conn, f.command, f.requestNo, kRetCommonError);
            Reply(conn, f.command, f.requestNo, kRetOk, o.id);
            Push(acc->accountId, kCmdOrderAdd, o, f.requestNo);
            SendChange(opened, kCmdPositionAdd, f.requestNo);
            DealerLog("gateway: market order " + std::to_string(o.id) + " filled");
            return;
        }
        if (o.type != kOrderLimit && o.type != kOrderStop) return Reply(conn, f.command, f.requestNo, kRetInvalidParam);
        if (!PendingPriceValid(o, bid, ask)) return Reply(conn, f.command, f.requestNo, kRetInvalidPrice);
        if (!StopsValid(*prod, o.dr, o.price, o.sl, o.tp, bid, ask))
            return Reply(conn, f.command, f.requestNo, kRetInvalidStops);
        if (RequiredMargin(*prod, o.volume, acc->currency) > st.balance + FloatingProfit(acc->accountId) - st.margin)
            return Reply(conn, f.command, f.requestNo, kRetNoMoney);
        o.id = nextOrder++;
        o.status = kOrderPlaced;
        orders[o.id] = o;
        store.Begin();
        store.PutOrder(o);
        if (!Commit()) return Reply(conn, f.command, f.requestNo, kRetCommonError);
        Reply(conn, f.command, f.requestNo, kRetOk, o.id);
        Push(acc->accountId, kCmdOrderAdd, o, f.requestNo);
    }

    static bool PendingPriceValid(const Order& o, double bid, double ask)
    {
        if (!PriceInBand(o.price, bid, ask)) return false;
        if (o.dr == 1) return o.type == kOrderLimit ? o.price < ask : o.price > ask;
        return o.type == kOrderLimit ? o.price > bid : o.price < bid;
    }

    // A full book for the benchmarks, as the account's own orders would
    // make it: `count` market buys of the symbol filled at the ask, and
    // `pending` limit buys placed below the market half a tenth of a percent
    // apart, each stored and pushed to the account's clients.
    bool FillBookForDemo(const std::string& name, const std::string& symbol, int count, double lots, int pending,
                         std::string& why)
    {
        const TradeAccount* found = accounts.Find(name);
        TradeAccount* acc = found ? accounts.FindById(found->accountId) : nullptr;
        if (!acc) return why = "no such account", false;
        Order o;
        o.symbol = symbol;
        o.dr = 1;
        o.type = kOrderMarket;
        o.volume = lots;
        o.accountId = acc->accountId;
        o.userId = acc->userId;
        const Product* prod = nullptr;
        double bid = 0, ask = 0;
        if (CheckOrder(o, prod, bid, ask) != kRetOk) return why = "the symbol does not trade those lots now", false;
        if (!StartAccount(*acc)) return why = "the trading state could not be stored", false;
        AccountState& st = state[acc->accountId];
        for (int i = 0; i < count; ++i) {
            const double margin = RequiredMargin(*prod, lots, acc->currency);
            if (margin > st.balance + FloatingProfit(acc->accountId) - st.margin) return why = "no money", false;
            o.id = nextOrder++;
            o.price = ask;
            o.status = kOrderFilled;
            o.time = Now();
            store.Begin();
            const Change opened = OpenPosition(*acc, o, ask, margin, kDealMarketOpen);
            if (!Commit()) return why = "the trading state could not be stored", false;
            Push(acc->accountId, kCmdOrderAdd, o, 0);
            SendChange(opened, kCmdPositionAdd, 0);
        }
        const double scale = std::pow(10.0, prod->digits);
        for (int i = 0; i < pending; ++i) {
            Order p = o;
            p.type = kOrderLimit;
            p.price = std::round(bid * (1.0 - 0.0005 * (i + 1)) * scale) / scale;
            if (!PendingPriceValid(p, bid, ask)) return why = "a pending price fell outside the band", false;
            p.id = nextOrder++;
            p.status = kOrderPlaced;
            p.time = Now();
            orders[p.id] = p;
            store.Begin();
            store.PutOrder(p);
            if (!Commit()) return why = "the trading state could not be stored", false;
            Push(acc->accountId, kCmdOrderAdd, p, 0);
        }
        DealerLog("gateway: demo book of " + name + ": " + std::to_string(count) + " positions, " +
                  std::to_string(pending) + " pending orders of " + symbol);
        return true;
    }

    void OnUpdateOrder(const std::shared_ptr<FrameConnection>& conn, const wire::Frame& f)
    {
        Order req;
        if (!Decode(f.payload, req)) return conn->Close("malformed order request");
        TradeAccount* acc = LoggedIn(conn);
        if (!acc) return Reply(conn, f.command, f.requestNo, kRetInvalidAccount);
        if (uint8_t ret = CheckAccountMayTrade(*acc)) return Reply(conn, f.command, f.requestNo, ret);
        auto it = orders.find(req.id);
        if (it == orders.end() || it->second.accountId != acc->accountId)
            return Reply(conn, f.command, f.requestNo, kRetOrderNotFound);
        Order o = it->second;
        // A modification names the order's volume; one that is not a volume
        // is refused rather than taken as "unchanged".
        if (!(req.volume > 0) || !std::isfinite(req.volume))
            return Reply(conn, f.command, f.requestNo, kRetInvalidVolume);
        o.price = req.price;
        o.sl = req.sl;
        o.tp = req.tp;
        o.volume = req.volume;
        const Product* prod = nullptr;
        double bid = 0, ask = 0;
        if (uint8_t ret = CheckOrder(o, prod, bid, ask)) return Reply(conn, f.command, f.requestNo, ret);
        if (!PendingPriceValid(o, bid, ask)) return Reply(conn, f.command, f.requestNo, kRetInvalidPrice);
        if (!StopsValid(*prod, o.dr, o.price, o.sl, o.tp, bid, ask))
            return Reply(conn, f.command, f.requestNo, kRetInvalidStops);
        o.status = kOrderModified;
        o.seq = f.requestNo;
        it->second = o;
        store.Begin();
        store.PutOrder(o);
        if (!Commit()) return Reply(conn, f.command, f.requestNo, kRetCommonError);
        Reply(conn, f.command, f.requestNo, kRetOk, o.id);
        Push(acc->accountId, kCmdOrderUpdate, o, f.requestNo);
    }

    void OnCancelOrder(const std::shared_ptr<FrameConnection>& conn, const wire::Frame& f)
    {
        Order req;
        if (!Decode(f.payload, req)) return conn->Close("malformed order request");
        TradeAccount* acc = LoggedIn(conn);
        if (!acc) return Reply(conn, f.command, f.requestNo, kRetInvalidAccount);
        if (uint8_t ret = CheckAccountMayTrade(*acc)) return Reply(conn, f.command, f.requestNo, ret);
        auto it = orders.find(req.id);
        if (it == orders.end() || it->second.accountId != acc->accountId)
            return Reply(conn, f.command, f.requestNo, kRetOrderNotFound);
        OrderCancel c;
        c.order = it->second;
        c.order.status = kOrderCancelled;
        orders.erase(it);
        store.Begin();
        store.DeleteOrder(c.order.id);
        if (!Commit()) return Reply(conn, f.command, f.requestNo, kRetCommonError);
        c.accountId = acc->accountId;
        c.orderId = c.order.id;
        c.ret = kRetOk;
        c.seq = f.requestNo;
        Push(acc->accountId, kCmdOrderCancel, c, f.requestNo);
    }

    void OnUpdatePosition(const std::shared_ptr<FrameConnection>& conn, const wire::Frame& f)
    {
        Position req;
        if (!Decode(f.payload, req)) return conn->Close("malformed position request");
        TradeAccount* acc = LoggedIn(conn);
        if (!acc) return Reply(conn, f.command, f.requestNo, kRetInvalidAccount);
        if (uint8_t ret = CheckAccountMayTrade(*acc)) return Reply(conn, f.command, f.requestNo, ret);
        auto it = positions.find(req.posid);
        if (it == positions.end() || it->second.accountId != acc->accountId)
            return Reply(conn, f.command, f.requestNo, kRetPositionNotFound);
        Position& p = it->second.p;
        const Product* prod = market.FindBySymbol(p.symbol);
        double bid = 0, ask = 0;
        uint32_t t = 0;
        if (!prod || !market.CurrentQuote(prod->codeId, bid, ask, t))
            return Reply(conn, f.command, f.requestNo, kRetMarketClosed);
        if (!StopsValid(*prod, p.dr, p.dr == 1 ? bid : ask, req.sl, req.tp, bid, ask))
            return Reply(conn, f.command, f.requestNo, kRetInvalidStops);
        p.sl = req.sl;
        p.tp = req.tp;
        store.Begin();
        store.PutPosition(it->second);
        if (!Commit()) return Reply(conn, f.command, f.requestNo, kRetCommonError);
        Reply(conn, f.command, f.requestNo, kRetOk, p.posid);
        Push(it->second.accountId, kCmdPositionUpdate, p, f.requestNo);
    }

    // A new quote: pending orders that the price crossed fill, positions whose
    // stop-loss or take-profit it reached close.
    void OnQuote(const std::string& symbol, double bid, double ask)
    {
        if (SymbolState(symbol) != 1) return;
        std::vector<uint32_t> fill;
        for (const auto& [id, o] : orders) {
            if (o.symbol != symbol) continue;
            const bool hit = o.dr == 1 ? (o.type == kOrderLimit ? ask <= o.price : ask >= o.price)
                                       : (o.type == kOrderLimit ? bid >= o.price : bid <= o.price);
            if (hit) fill.push_back(id);
        }
        for (uint32_t id : fill) {
            auto it = orders.find(id);
            if (it == orders.end()) continue;
            Order o = it->second;
            TradeAccount* acc = accounts.FindById(o.accountId);
            const Product* prod = market.FindBySymbol(symbol);
            if (!acc || !prod) continue;
            orders.erase(it);
            const double price = o.dr == 1 ? ask : bid;
            o.status = kOrderFilled;
            store.Begin();
            store.DeleteOrder(id);
            const Change opened = OpenPosition(*acc, o, price, RequiredMargin(*prod, o.volume, acc->currency),
                                               o.type == kOrderLimit ? kDealPendingOpen : kDealPendingStopOpen);
            if (!Commit()) continue;
            Push(o.accountId, kCmdOrderUpdate, o, 0);
            SendChange(opened, kCmdPositionAdd, 0);
            DealerLog("gateway: pending order " + std::to_string(id) + " triggered");
        }
        std::vector<std::pair<uint32_t, std::pair<double, uint8_t>>> close;
        for (const auto& [id, px] : positions) {
            const Position& p = px.p;
            if (p.symbol != symbol) continue;
            const double ref = p.dr == 1 ? bid : ask;
            if (p.sl > 0 && (p.dr == 1 ? ref <= p.sl : ref >= p.sl))
                close.push_back({id, {ref, kDealStopLoss}});
            else if (p.tp > 0 && (p.dr == 1 ? ref >= p.tp : ref <= p.tp))
                close.push_back({id, {ref, kDealTakeProfit}});
        }
        for (const auto& [id, c] : close) {
            if (!positions.count(id)) continue;
            store.Begin();
            const Change closed = ClosePosition(id, c.first, c.second);
            if (Commit()) SendChange(closed, kCmdPositionUpdate, 0);
        }
    }

    void OnTradeClosed(uint64_t id)
    {
        throttle.ConnectionClosed(id);
        if (std::erase_if(pendingLogins, [id](const auto& kv) { return kv.second.connId == id; })) NoteAllWaiting();
        auto it = clients.find(id);
        if (it == clients.end()) return;
        const uint32_t acc = it->second.accountId;
        clients.erase(it);
        // The message-server token ends with the trade session it came with.
        if (auto t = msgTokens.find(acc); t != msgTokens.end() && t->second.tradeConn == id) msgTokens.erase(t);
        auto a = activeByAccount.find(acc);
        if (a != activeByAccount.end() && a->second == id) activeByAccount.erase(a);
    }

    // ---- message server --------------------------------------------------
    void OnMsgLogin(const std::shared_ptr<FrameConnection>& conn, const wire::Frame& f)
    {
        MsgLoginReq req;
        if (!Decode(f.payload, req)) return conn->Close("malformed message-server login");
        const TradeAccount* acc = accounts.Find(req.account);
        const std::string* issued = nullptr;
        if (acc) {
            auto it = msgTokens.find(acc->accountId);
            if (it != msgTokens.end()) issued = &it->second.token;
        }
        const bool match = issued && !issued->empty() && issued->size() == req.token.size() &&
            CRYPTO_memcmp(issued->data(), req.token.data(), issued->size()) == 0;
        const uint8_t ret = match ? 0 : 1;
        if (!match) DealerLog("msg: login refused, the token is not the one of a live trade login of the account");
        conn->Send(kAckMsgLogin, f.requestNo, Encode(MsgLoginAck{ret}));
        if (ret) {
            // Guessing tokens on one connection ends after a few tries.
            if (++tokenFailures[conn->Id()] >= kMaxTokenFailures)
                conn->Close(std::to_string(kMaxTokenFailures) + " wrong message-server tokens");
            return;
        }
        tokenFailures.erase(conn->Id());
        conn->SetLoggedIn();
        msgClients[conn->Id()] = acc->accountId;
        msgConns[conn->Id()] = conn;
        conn->Send(kPushNotice, 0,
                   Encode(PushNotice{1, TradeGateway::NoticeJson(1, "en", "Welcome", "Demo trading server", 1)}));
        conn->Send(kPushNotice, 0,
                   Encode(PushNotice{1, TradeGateway::NoticeJson(2, "zh_CN", "欢迎", "模拟交易服务器", 1)}));
        ArmNoticeTimer();
    }

    int PushToAll(uint32_t type, const std::string& json)
    {
        int n = 0;
        for (auto it = msgConns.begin(); it != msgConns.end();) {
            auto c = it->second.lock();
            if (!c || !c->IsOpen()) {
                it = msgConns.erase(it);
                continue;
            }
            c->Send(kPushNotice, 0, Encode(PushNotice{type, json}));
            ++n;
            ++it;
        }
        return n;
    }

    // The scheduled market notice: one timer for all clients, running while
    // any is logged in.
    void ArmNoticeTimer()
    {
        if (noticeInterval <= 0 || noticeTimer) return;
        noticeTimer = std::make_shared<asio::steady_timer>(io, std::chrono::seconds(noticeInterval));
        std::weak_ptr<Impl> weak = shared_from_this();
        noticeTimer->async_wait([weak](const asio::error_code& ec) {
            auto self = weak.lock();
            if (ec || !self) return;
            self->noticeTimer.reset();
            const int id = 100 + ++self->noticeCount;
            self->PushToAll(2, TradeGateway::NoticeJson(id, "zh_CN", "市场提示", "行情波动加剧，请注意风险", 2));
            if (self->PushToAll(2,
                                TradeGateway::NoticeJson(id + 1000, "en", "Market notice",
                                                         "Markets are volatile: mind your risk", 2)) > 0)
                self->ArmNoticeTimer();
        });
    }

    void Register()
    {
        auto self = shared_from_this();
        auto bind = [self](void (Impl::*fn)(const std::shared_ptr<FrameConnection>&, const wire::Frame&)) {
            return [self, fn](const std::shared_ptr<FrameConnection>& c, const wire::Frame& f) { ((*self).*fn)(c, f); };
        };
        trade.SetHandler(kReqLogin, bind(&Impl::OnLogin));
        trade.SetHandler(kReqInitLoginInfo, bind(&Impl::OnInitLoginInfo));
        for (uint16_t c : {kReqGroupSymbols, kReqGroupTradeTimes, kReqMarginLevels, kReqMarginBatch, kReqOrderList,
                           kReqPositionList, kReqDealTodayList})
            trade.SetHandler(c, bind(&Impl::OnList));
        trade.SetHandler(kReqKeepLive, [self](const std::shared_ptr<FrameConnection>& c, const wire::Frame& f) {
            if (!self->LoggedIn(c)) return self->Reply(c, f.command, f.requestNo, kRetInvalidAccount);
            c->Send(kCmdKeepalive, f.requestNo, {});
        });
        trade.SetHandler(kReqServerTime, [self](const std::shared_ptr<FrameConnection>& c, const wire::Frame& f) {
            self->SendTime(c, f.requestNo);
        });
        trade.SetHandler(kReqLogout, [self](const std::shared_ptr<FrameConnection>& c, const wire::Frame& f) {
            c->Send(kCmdUserLogout2, f.requestNo, Encode(LogoutAnswer{0, "bye"}));
            // The token ends with the session it was issued to.
            if (TradeAccount* acc = self->LoggedIn(c)) self->msgTokens.erase(acc->accountId);
            self->OnTradeClosed(c->Id());
        });
        // A trade request whose answer the desk holds is carried out all the
        // same, so that the books hold what the client has not heard of.
        auto answered = [self](void (Impl::*fn)(const std::shared_ptr<FrameConnection>&, const wire::Frame&)) {
            return [self, fn](const std::shared_ptr<FrameConnection>& c, const wire::Frame& f) {
                self->holding = self->answersToHold > 0;
                if (self->holding) {
                    --self->answersToHold;
                    DealerLog("gateway: the answer to request " + std::to_string(f.requestNo) + " is held");
                }
                ((*self).*fn)(c, f);
                self->holding = false;
            };
        };
        trade.SetHandler(kReqPendOrder, answered(&Impl::OnPendOrder));
        trade.SetHandler(kReqUpdateOrder, answered(&Impl::OnUpdateOrder));
        trade.SetHandler(kReqCancelOrder, answered(&Impl::OnCancelOrder));
        trade.SetHandler(kReqUpdatePosition, answered(&Impl::OnUpdatePosition));
        trade.SetClosedHandler([self](uint64_t id) { self->OnTradeClosed(id); });
        trade.SetSourceRecord([self](const std::string& address) {
            const auto now = LoginThrottle::Clock::now();
            return FrameServer::SourceRecord{self->throttle.SourceFailures(address, now),
                                             self->throttle.SourceAsks(address, now)};
        });

        msg.SetHandler(kReqLoginMsg, bind(&Impl::OnMsgLogin));
        msg.SetHandler(kReqKeepaliveMsg, [](const std::shared_ptr<FrameConnection>& c, const wire::Frame& f) {
            c->Send(kAckMsgKeepalive, f.requestNo, {});
        });
        msg.SetClosedHandler([self](uint64_t id) {
            self->msgClients.erase(id);
            self->msgConns.erase(id);
            self->tokenFailures.erase(id);
        });

        std::weak_ptr<Impl> weak = self;
        market.OnQuote([weak](const Product& p, double bid, double ask, uint32_t) {
            auto s = weak.lock();
            if (!s) return;
            std::string symbol = p.symbol;
            asio::post(s->io, [weak, symbol, bid, ask] {
                if (auto s2 = weak.lock()) s2->OnQuote(symbol, bid, ask);
            });
        });
    }
};

TradeGateway::TradeGateway(asio::io_context& io, FrameServer& trade, FrameServer& msg, Market& market)
    : m(std::make_shared<Impl>(io, trade, msg, market))
{}

TradeGateway::~TradeGateway() = default;

bool TradeGateway::Start(const Json::Value& accounts, std::string& error)
{
    return Start(accounts, std::string(), error);
}

bool TradeGateway::Start(const Json::Value& accounts, const std::string& stateFile, std::string& error)
{
    if (!m->accounts.Load(accounts, error)) return false;
    if (!m->store.Open(stateFile, error)) return false;
    TradingState st;
    if (!m->store.Load(st, error)) return false;
    for (TradeAccount& a : st.createdAccounts) {
        const std::string name = a.name;
        if (!m->accounts.Add(std::move(a)))
            DealerLog("gateway: created account " + name + " clashes with a configured one; skipped");
    }
    if (!m->Reload(error)) return false;
    m->Register();
    return true;
}

bool TradeGateway::CreateAccount(const TradeAccount& account, std::string& error)
{
    if (account.name.empty() || account.name.size() > 64 || account.hash.size() != 32 || account.salt.size() < 8) {
        error = "bad name, salt or hash";
        return false;
    }
    if (m->accounts.Find(account.name) || m->accounts.FindById(account.accountId)) {
        error = "an account of that name or id exists";
        return false;
    }
    m->store.Begin();
    m->store.AddCreatedAccount(account);
    if (!m->Commit()) {
        error = "cannot store the account";
        return false;
    }
    m->accounts.Add(account);
    return true;
}

bool TradeGateway::FindAccount(const std::string& name, TradeAccount& out) const
{
    const TradeAccount* a = m->accounts.Find(name);
    if (!a) return false;
    out = *a;
    return true;
}

bool TradeGateway::FindAccountById(uint32_t accountId, TradeAccount& out) const
{
    const TradeAccount* a = m->accounts.FindById(accountId);
    if (!a) return false;
    out = *a;
    return true;
}

void TradeGateway::CheckPassword(const std::string& name, const std::string& password, const std::string& source,
                                 const std::string& service, bool countWrong, std::function<void(PasswordCheck)> done)
{
    m->AskPassword(name, password, source, service, countWrong, std::move(done));
}

void TradeGateway::CountWrongPassword(const std::string& name, const std::string& source, const std::string& service)
{
    m->CountWrong(service, LoginThrottle::Login{0, name, source, 0, {}, false}, LoginThrottle::Clock::now());
}

std::vector<tradeproto::Deal> TradeGateway::DealsOf(uint32_t accountId) const
{
    std::vector<Deal> list;
    for (const auto& [a, d] : m->deals)
        if (a == accountId) list.push_back(d);
    return list;
}

std::string TradeGateway::MessageTokenOf(uint32_t accountId) const
{
    auto it = m->msgTokens.find(accountId);
    return it == m->msgTokens.end() ? std::string() : it->second.token;
}


void TradeGateway::SetNoticeInterval(int seconds)
{
    m->noticeInterval = seconds;
    if (m->noticeTimer) {
        m->noticeTimer->cancel();
        m->noticeTimer.reset();
    }
    if (!m->msgConns.empty()) m->ArmNoticeTimer();
}

int TradeGateway::SendNotice(uint32_t type, const std::string& json) { return m->PushToAll(type, json); }

int TradeGateway::Settle(uint32_t weekend) { return m->Settle(weekend); }
bool TradeGateway::CloseAtDesk(uint32_t posid) { return m->CloseAtDesk(posid); }
void TradeGateway::HoldAnswers(int requests) { m->answersToHold = requests; }
int TradeGateway::ReleaseAnswers() { return m->ReleaseAnswers(); }
int TradeGateway::SetOrderDelay(uint8_t seconds) { return m->SetOrderDelay(seconds); }
int TradeGateway::CloseForToday(const std::vector<std::string>& symbols) { return m->CloseForToday(symbols); }
int TradeGateway::ChangeSymbolState(const std::string& symbol, uint8_t state)
{
    return m->ChangeSymbolState(symbol, state);
}

bool TradeGateway::FillBookForDemo(const std::string& account, const std::string& symbol, int positions, double lots,
                                   int pending, std::string& why)
{
    return m->FillBookForDemo(account, symbol, positions, lots, pending, why);
}

std::string TradeGateway::NoticeJson(int dataId, const std::string& lang, const std::string& title,
                                     const std::string& description, int column)
{
    Json::Value data(Json::objectValue);
    data["dataid"] = dataId;
    data["lang"] = lang;
    data["title"] = title;
    data["description"] = description;
    char stamp[32] = {};
    const std::time_t now = std::time(nullptr);
    std::tm tm{};
    gmtime_r(&now, &tm);
    std::strftime(stamp, sizeof(stamp), "%Y-%m-%d %H:%M:%S", &tm);
    data["updatetime"] = stamp;
    // The same moment in milliseconds: the client shows it in its own time zone.
    data["updatetimestamp"] = Json::Int64(static_cast<int64_t>(now) * 1000);
    data["url"] = "";
    Json::Value type(Json::objectValue);
    type["column"] = std::to_string(column);
    type["subcolumn"] = "0";
    data["type"] = type;
    Json::Value root(Json::objectValue);
    root["data"] = data;
    Json::StreamWriterBuilder writer;
    writer["indentation"] = "";
    return Json::writeString(writer, root);
}

} // namespace dealer
