#include "dealer/QuoteServer.h"

#include "dealer/DealerLog.h"
#include "dealer/FrameServer.h"
#include "dealer/History.h"
#include "dealer/Market.h"
#include "platform/KDataProtocol.h"

#include <asio/io_context.hpp>
#include <asio/steady_timer.hpp>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <functional>
#include <map>
#include <set>

namespace dealer {

namespace {

constexpr int kServerTimeEverySeconds = 30;
// Quote sessions of one account at once (a client opens a quote and a
// history session, and may run on a few machines); a newcomer with the
// account's token past it takes the place of the oldest.
constexpr size_t kMaxSessionsPerAccount = 8;

uint32_t NowUtc() { return static_cast<uint32_t>(std::time(nullptr)); }

tagKQuoteRecord MakeRecord(const Product& p, const MarketQuote& q)
{
    tagKQuoteRecord r{};
    r.fPreClose = float(q.preClose);
    r.fOpen = float(q.open);
    r.fHigh = float(q.high);
    r.fLow = float(q.low);
    r.fPrice = float(q.price);
    r.fCurVolume = float(q.curVolume);
    r.fVolume = float(q.volume);
    r.fAmount = float(q.amount);
    r.fChange = float(q.price - q.preClose);
    // The customer buys at the ask and sells at the bid: the buy price is
    // the higher one, and the board's spread (buy - sell) is positive.
    r.fBuy = float(q.ask);
    r.fSell = float(q.bid);
    r.nTime = q.time ? q.time : NowUtc();
    r.fHighBuy = float(q.high + (q.ask - q.bid));
    r.fLowBuy = float(q.low + (q.ask - q.bid));
    r.fHighSell = float(q.high);
    for (int i = 0; i < 3; ++i) r.cls[i] = p.cls[i];
    r.nCodeId = p.codeId;
    return r;
}

// Whether a product is filed under a key: its full key, or the key that keeps
// only the market kind (the whole market group).
bool InClass(const Product& p, uint32_t key)
{
    key &= 0xFFFFFF;
    if (p.ClassKey() == key) return true;
    return (key & 0xFFFF) == 0 && (key >> 16) == p.cls[2];
}

} // namespace

struct QuoteServer::Impl : std::enable_shared_from_this<QuoteServer::Impl>
{
    Impl(asio::io_context& io, FrameServer& s, Market& mk, uint32_t ms, uint32_t seed)
        : server(s), market(mk), timer(io), intervalMs(std::max<uint32_t>(ms, 10)), history(mk, seed, NowUtc())
    {}

    struct Client
    {
        std::weak_ptr<FrameConnection> conn;
        bool loggedIn = false;
        bool guest = false;
        std::string user;
        std::set<uint32_t> subscribed;
    };
    uint32_t maxGuests = UINT32_MAX;
    std::function<bool(const std::string&, const std::string&)> ownsAccount;

    FrameServer& server;
    Market& market;
    asio::steady_timer timer;
    uint32_t intervalMs;
    bool everyStep = false;
    uint32_t stepSecond = 0, stepWithin = 0; // the second of the last step and its number in it
    bool running = false;
    uint32_t lastTimePush = 0;
    std::map<uint64_t, Client> clients;
    History history;

    Client& ClientOf(const std::shared_ptr<FrameConnection>& c)
    {
        Client& cl = clients[c->Id()];
        cl.conn = c;
        return cl;
    }

    void Send(const std::shared_ptr<FrameConnection>& c, uint16_t cmd, uint32_t no, const std::vector<uint8_t>& p)
    {
        if (!c->Send(cmd, no, p)) c->Close("quote: cannot queue command " + std::to_string(cmd));
    }

    std::vector<kdata::DictEntry> Dictionary() const
    {
        std::vector<kdata::DictEntry> out;
        for (const Product& p : market.Products()) {
            kdata::DictEntry e;
            e.codeId = p.codeId;
            for (int i = 0; i < 3; ++i) e.cls[i] = p.cls[i];
            e.digits = p.digits;
            e.pipRatio = 1;
            e.symbol = p.symbol;
            e.nameGB = p.nameGB;
            e.nameBig5 = p.nameBig5;
            e.nameEn = p.nameEn;
            e.permission = p.permission;
            // The product lists of the chart's title and the product picker
            // show a product to the companies of this byte.
            e.attr1 = p.company;
            out.push_back(std::move(e));
        }
        return out;
    }

    void OnStateQuery(const std::shared_ptr<FrameConnection>& c, const wire::Frame& f)
    {
        if (!f.payload.empty()) return c->Close("quote: malformed state query");
        ClientOf(c);
        Send(c, kdata::kCmdServerState, f.requestNo, kdata::EncodeTriple(1, 1, 0));
    }

    void OnLogin(const std::shared_ptr<FrameConnection>& c, const wire::Frame& f)
    {
        kdata::LoginRequest login;
        if (!kdata::DecodeLogin(f.payload, login)) return c->Close("quote: malformed login");
        const int32_t kind = login.kind;
        const std::string& user = login.user;
        // A login is the account's only with the token of the account's live
        // trade login, which only a client that knows the password has; a
        // name alone (an account's, or for a guest a random number) is a
        // guest's. Guests have a cap of their own below the port's, so that
        // a client logging in with its account always finds room; an account
        // has a few sessions, the newest kept, and only a newcomer with the
        // token takes the place of one of them.
        const bool guest = !ownsAccount || !ownsAccount(user, login.token);
        std::vector<std::pair<uint64_t, std::shared_ptr<FrameConnection>>> same;
        size_t guests = 0;
        for (auto& [id, other] : clients) {
            auto oc = other.conn.lock();
            if (id == c->Id() || !other.loggedIn || !oc || !oc->IsOpen()) continue;
            if (other.guest)
                ++guests;
            else if (!guest && other.user == user)
                same.emplace_back(id, oc);
        }
        if (guest && guests >= maxGuests)
            return c->Close("guest quote sessions full (" + std::to_string(maxGuests) + ")");
        if (!guest && same.size() >= kMaxSessionsPerAccount)
            same.front().second->Close("a newer quote session of the same account takes its place");
        Client& cl = ClientOf(c);
        cl.loggedIn = true;
        cl.guest = guest;
        cl.user = user;
        c->SetLoggedIn();
        DealerLog("quote: " + c->Peer() + " logged in as " + (guest ? "guest " : "account ") + "\"" + user +
                  "\" (kind " + std::to_string(kind) + ")");
        Send(c, kdata::kCmdLoginState, f.requestNo, kdata::EncodeTriple(kind ? 2 : 1, 1, 1));
        Send(c, kdata::kCmdServerTime, 0, kdata::EncodeServerTime(NowUtc()));
        if (kind == 0) Send(c, kdata::kCmdDict, 0, kdata::EncodeDict(Dictionary()));
    }

    bool RequireLogin(const std::shared_ptr<FrameConnection>& c, uint16_t cmd)
    {
        auto it = clients.find(c->Id());
        if (it != clients.end() && it->second.loggedIn) return true;
        c->Close("quote: command " + std::to_string(cmd) + " before login");
        return false;
    }

    static float SortValue(const tagKQuoteRecord& r, int column)
    {
        switch (column) {
        case 1: return r.fPrice;
        case 2: return r.fBuy;
        case 3: return r.fSell;
        case 4: return r.fChange;
        case 7: return r.fVolume;
        default: return 0;
        }
    }

    void OnMarketRequest(const std::shared_ptr<FrameConnection>& c, const wire::Frame& f)
    {
        tagKMarketRequest q{};
        if (!kdata::DecodeMarketRequest(f.payload, q)) return c->Close("quote: malformed market request");
        if (!RequireLogin(c, f.command)) return;
        struct Row
        {
            const Product* p;
            tagKQuoteRecord r;
        };
        std::vector<Row> rows;
        for (const Product& p : market.Products()) {
            if (!InClass(p, uint32_t(q.nKey))) continue;
            MarketQuote mq;
            market.GetQuote(p.codeId, mq);
            rows.push_back({&p, MakeRecord(p, mq)});
        }
        // Ascending by the column; positions of a descending page count from
        // the end, as the client files them.
        const int column = q.nColumn == 21 ? 0 : q.nColumn;
        std::stable_sort(rows.begin(), rows.end(), [column](const Row& a, const Row& b) {
            if (column == 0) return a.p->symbol < b.p->symbol;
            if (column == 8) return a.p->nameEn < b.p->nameEn;
            return SortValue(a.r, column) < SortValue(b.r, column);
        });
        kdata::MarketPage page;
        page.head.nKey = uint32_t(q.nKey) & 0xFFFFFF;
        page.head.nColumn = uint16_t(q.nColumn);
        page.head.nOrder = uint16_t(q.nOrder);
        page.head.nStart = uint16_t(q.nStart);
        const size_t total = rows.size();
        const size_t want = std::min<size_t>(size_t(q.nCount), kKDataMaxPageRows);
        for (size_t i = 0; i < want && size_t(q.nStart) + i < total; ++i) {
            const size_t pos = size_t(q.nStart) + i;
            page.rows.push_back(rows[q.nOrder == 2 ? total - 1 - pos : pos].r);
        }
        page.head.nCount = uint16_t(page.rows.size());
        Send(c, kdata::kCmdMarketPage, f.requestNo, kdata::EncodeMarketPage(page));
    }

    void OnZiXuan(const std::shared_ptr<FrameConnection>& c, const wire::Frame& f)
    {
        kdata::ZiXuanRequest z;
        if (!kdata::DecodeZiXuan(f.payload, z)) return c->Close("quote: malformed product quote request");
        if (!RequireLogin(c, f.command)) return;
        // Answered as a page of classification 0, so that the answer never
        // takes a place in a classification's sorted page.
        kdata::MarketPage page;
        for (const tagKCodeKey& e : z.entries) {
            const Product* p = market.FindByCode(uint32_t(e.nCodeId));
            if (!p) continue;
            MarketQuote mq;
            market.GetQuote(p->codeId, mq);
            page.rows.push_back(MakeRecord(*p, mq));
        }
        page.head.nCount = uint16_t(page.rows.size());
        Send(c, kdata::kCmdMarketPage, f.requestNo, kdata::EncodeMarketPage(page));
    }

    void OnCancel(const std::shared_ptr<FrameConnection>& c, const wire::Frame& f)
    {
        tagKCancelRequest q{};
        if (!kdata::DecodeCancel(f.payload, q)) return c->Close("quote: malformed cancel");
        // Answers go out at once, so there is nothing pending to drop.
    }

    void OnSubscribe(const std::shared_ptr<FrameConnection>& c, const wire::Frame& f)
    {
        std::vector<uint32_t> codes;
        if (!kdata::DecodeSubscription(f.payload, codes))
            return c->Close("quote: malformed subscription (more than " + std::to_string(kKDataMaxSubscription) +
                            " products or bad length)");
        if (!RequireLogin(c, f.command)) return;
        Client& cl = ClientOf(c);
        cl.subscribed.clear();
        for (uint32_t code : codes)
            if (market.FindByCode(code)) cl.subscribed.insert(code);
    }

    // ---- history ----

    void OnKLineRequest(const std::shared_ptr<FrameConnection>& c, const wire::Frame& f)
    {
        tagKKLineRequest q{};
        if (!kdata::DecodeKLineRequest(f.payload, q)) return c->Close("quote: malformed bar request");
        if (!RequireLogin(c, f.command)) return;
        std::vector<HistoryBar> bars;
        history.GetBars(uint32_t(q.nCodeId), q.nPeriod, 0, uint32_t(q.nStartTime), q.nCount, bars);
        kdata::KLineBatch batch;
        batch.head = tagKKLineBatchHead{uint32_t(q.nCodeId), q.nPeriod, 0, uint32_t(bars.size())};
        for (const HistoryBar& b : bars)
            batch.bars.push_back(tagKKLineBatchBar{b.time, b.open, b.high, b.low, b.close, b.volume, b.amount});
        std::vector<uint8_t> payload;
        if (kdata::EncodeKLineBatch(batch, payload)) Send(c, kdata::kCmdKLine, f.requestNo, payload);
    }

    void OnUptrendRequest(const std::shared_ptr<FrameConnection>& c, const wire::Frame& f)
    {
        tagKUptrendRequest q{};
        if (!kdata::DecodeUptrendRequest(f.payload, q)) return c->Close("quote: malformed time-sharing request");
        if (!RequireLogin(c, f.command)) return;
        std::vector<HistoryDay> days;
        history.GetDays(uint32_t(q.nCodeId), uint32_t(q.nStartDay), q.nCount, days);
        for (const HistoryDay& d : days) {
            kdata::UptrendDay day;
            day.head.nCodeId = uint32_t(q.nCodeId);
            day.head.nDay = d.day;
            day.head.fClose = d.close;
            // The day itself, the trading day before and the one after (0: none).
            day.head.nValues[0] = int32_t(d.day);
            day.head.nValues[1] = int32_t(d.previousDay);
            day.head.nValues[2] = int32_t(d.nextDay);
            for (const HistoryPoint& p : d.points) {
                if (day.points.size() >= kdata::kMaxUptrendPoints) break;
                day.points.push_back(tagKUptrendDayPoint{p.time, p.price, p.average, p.volume});
            }
            day.head.nCount = int32_t(day.points.size());
            std::vector<uint8_t> payload;
            if (kdata::EncodeUptrendDay(day, payload)) Send(c, kdata::kCmdUptrend, f.requestNo, payload);
        }
    }

    void OnTickRequest(const std::shared_ptr<FrameConnection>& c, const wire::Frame& f)
    {
        tagKTickRequest q{};
        if (!kdata::DecodeTickRequest(f.payload, q)) return c->Close("quote: malformed tick request");
        if (!RequireLogin(c, f.command)) return;
        std::vector<HistoryTick> ticks;
        history.GetTicks(uint32_t(q.nCodeId), q.nPosition, q.nCount, ticks);
        const uint32_t newest = history.NewestTickIndex(uint32_t(q.nCodeId));
        // A frame holds at most kMaxTicks ticks: a longer answer goes out in
        // pages, the newest first, so that the chart following the newest
        // tick has its right end at once; the store joins the pages by index.
        size_t end = ticks.size();
        do {
            const size_t begin = end > kdata::kMaxTicks ? end - kdata::kMaxTicks : 0;
            kdata::TickBatch batch;
            batch.head.nCodeId = uint32_t(q.nCodeId);
            batch.head.nValue = int32_t(newest); // the newest index the dealer has
            for (size_t i = begin; i < end; ++i) {
                const HistoryTick& t = ticks[i];
                batch.ticks.push_back(tagKTickBatchTick{t.time, t.price, t.volume, t.field4, t.index});
            }
            batch.head.nCount = uint32_t(batch.ticks.size());
            std::vector<uint8_t> payload;
            if (kdata::EncodeTickBatch(batch, payload)) Send(c, kdata::kCmdTicks, f.requestNo, payload);
            end = begin;
        } while (end > 0);
    }

    void OnClearData(const std::shared_ptr<FrameConnection>& c, const wire::Frame& f)
    {
        tagKClearData q{};
        if (!kdata::DecodeClearData(f.payload, q)) return c->Close("quote: malformed clear-data request");
        // The dealer keeps no per-client history: nothing to drop.
    }

    void Tick()
    {
        if (!running) return;
        const uint32_t now = NowUtc();
        if (now != stepSecond) {
            stepSecond = now;
            stepWithin = 0;
        }
        const std::vector<uint32_t> moved = market.Step(now, everyStep ? ++stepWithin : 0);
        std::map<uint32_t, tagKQuoteRecord> records;
        for (uint32_t code : moved) {
            MarketQuote mq;
            if (const Product* p = market.FindByCode(code); p && market.GetQuote(code, mq))
                records[code] = MakeRecord(*p, mq);
        }
        const bool pushTime = now - lastTimePush >= uint32_t(kServerTimeEverySeconds);
        if (pushTime) lastTimePush = now;
        for (auto it = clients.begin(); it != clients.end();) {
            auto conn = it->second.conn.lock();
            if (!conn || !conn->IsOpen()) {
                it = clients.erase(it);
                continue;
            }
            if (it->second.loggedIn) {
                std::vector<tagKQuoteRecord> batch;
                for (uint32_t code : it->second.subscribed)
                    if (auto r = records.find(code); r != records.end()) batch.push_back(r->second);
                if (!batch.empty()) conn->Send(kdata::kCmdQuotes, 0, kdata::EncodeQuotes(batch));
                if (pushTime) conn->Send(kdata::kCmdServerTime, 0, kdata::EncodeServerTime(now));
            }
            ++it;
        }
        Arm();
    }

    void Arm()
    {
        timer.expires_after(std::chrono::milliseconds(intervalMs));
        std::weak_ptr<Impl> self = shared_from_this();
        timer.async_wait([self](const asio::error_code& ec) {
            if (ec) return;
            if (auto s = self.lock()) s->Tick();
        });
    }
};

QuoteServer::QuoteServer(asio::io_context& io, FrameServer& server, Market& market, uint32_t intervalMs, uint32_t seed)
    : m(std::make_shared<Impl>(io, server, market, intervalMs, seed))
{}

QuoteServer::~QuoteServer() { Stop(); }

void QuoteServer::SetGuestPolicy(uint32_t maxGuests,
                                 std::function<bool(const std::string& user, const std::string& token)> ownsAccount)
{
    m->maxGuests = maxGuests;
    m->ownsAccount = std::move(ownsAccount);
}

void QuoteServer::SetQuoteEveryStep(bool every) { m->everyStep = every; }

void QuoteServer::Start()
{
    std::weak_ptr<Impl> w = m;
    auto bind = [w](void (Impl::*fn)(const std::shared_ptr<FrameConnection>&, const wire::Frame&)) {
        return [w, fn](const std::shared_ptr<FrameConnection>& c, const wire::Frame& f) {
            if (auto s = w.lock()) ((*s).*fn)(c, f);
        };
    };
    m->server.SetHandler(kdata::kCmdStateQuery, bind(&Impl::OnStateQuery));
    m->server.SetHandler(kdata::kCmdLogin, bind(&Impl::OnLogin));
    m->server.SetHandler(kdata::kCmdMarketReq, bind(&Impl::OnMarketRequest));
    m->server.SetHandler(kdata::kCmdZiXuanReq, bind(&Impl::OnZiXuan));
    m->server.SetHandler(kdata::kCmdCancel, bind(&Impl::OnCancel));
    m->server.SetHandler(kdata::kCmdSubscribe, bind(&Impl::OnSubscribe));
    m->server.SetHandler(kdata::kCmdKLineReq, bind(&Impl::OnKLineRequest));
    m->server.SetHandler(kdata::kCmdUptrendReq, bind(&Impl::OnUptrendRequest));
    m->server.SetHandler(kdata::kCmdTickReq, bind(&Impl::OnTickRequest));
    m->server.SetHandler(kdata::kCmdClearData, bind(&Impl::OnClearData));
    // Today's bars and the tick list grow with the walk.
    Market& mk = m->market;
    History& hist = m->history;
    mk.OnQuote([&mk, &hist](const Product& p, double bid, double /*ask*/, uint32_t time) {
        MarketQuote q;
        const double volume = mk.GetQuote(p.codeId, q) ? q.curVolume : 0.0;
        hist.OnQuote(p.codeId, bid, volume, time);
    });
    m->running = true;
    m->lastTimePush = NowUtc();
    // The first step at once: quotes and trades start at the walk's price of
    // now, where the history ends, not at the configured base price.
    m->Tick();
}

bool QuoteServer::NewestBars(uint32_t codeId, int period, int32_t count, std::vector<HistoryBar>& out)
{
    // Every bar begun by the end of time: the newest ones, the bar in
    // progress included.
    return count > 0 && m->history.GetBars(codeId, period, 0, UINT32_MAX, -count, out);
}

void QuoteServer::Stop()
{
    if (!m->running) return;
    m->running = false;
    m->timer.cancel();
}

} // namespace dealer
