#include "dealer/Dealer.h"
#include "dealer/ClientStartServices.h"

#include "dealer/AccountCentre.h"
#include "dealer/LiveSchedule.h"
#include "dealer/SwapReport.h"
#include "dealer/LogUploadService.h"
#include "dealer/DealerLog.h"
#include "dealer/DemoMarketControl.h"
#include "dealer/DealerTls.h"
#include "dealer/FrameServer.h"
#include "dealer/Market.h"
#include "dealer/QuoteServer.h"
#include "dealer/TradeGateway.h"
#include "dealer/WebServer.h"
#include "dealer/WebServices.h"

#include <asio/io_context.hpp>
#include <asio/post.hpp>
#include <asio/ssl/context.hpp>
#include <openssl/crypto.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>

namespace dealer {

struct Dealer::Impl
{
    explicit Impl(DealerConfig c)
        : cfg(std::move(c)), trade(io, "trade"), msg(io, "msg"), quote(io, "quote"), web(cfg),
          quoteServer(io, quote, market, cfg.quoteIntervalMs, cfg.seed), gateway(io, trade, msg, market)
    {
        quoteServer.SetQuoteEveryStep(cfg.quoteEveryStep);
        AddWebServices(web.Http(), cfg);
        AddClientStartServices(web.Http(), cfg);
        AddLiveSchedule(web.Http());
        // The market's products are loaded before the dealer serves.
        AddSwapReport(web.Http(), [this] {
            std::vector<SwapReportProduct> list;
            for (const Product& p : market.Products()) list.push_back({p.symbol, p.codeId});
            return list;
        });
        AddLogUploadService(web.Http(), cfg.stateDir);
        AccountCentreLinks links;
        links.tradePort = [this] { return trade.Port(); };
        links.quotePort = [this] { return quote.Port(); };
        links.onIo = [this](std::function<void()> task) { return RunOnIo(std::move(task)); };
        links.gateway = &gateway;
        AddAccountCentre(web.Http(), cfg, std::move(links));
        AddDemoMarketControl(
            web.Http(), market, gateway, [this](std::function<void()> task) { return RunOnIo(std::move(task)); },
            [this](uint32_t code, int period, int32_t count, std::vector<HistoryBar>& out) {
                return quoteServer.NewestBars(code, period, count, out);
            });
    }

    // Runs the task on the io thread and waits (a web worker asking the
    // gateway). The task may hold references to the caller's stack, so the
    // wait ends only when it ran or the io thread stopped for good (then it
    // never runs); false in that case.
    bool RunOnIo(std::function<void()> task)
    {
        auto done = std::make_shared<std::promise<void>>();
        std::future<void> f = done->get_future();
        asio::post(io, [task = std::move(task), done] {
            task();
            done->set_value();
        });
        while (f.wait_for(std::chrono::milliseconds(100)) != std::future_status::ready)
            if (io.stopped() || stopping) return false;
        return true;
    }

    DealerConfig cfg;
    // Declared before the servers: their sockets belong to it and it must
    // outlive them.
    asio::io_context io;
    FrameServer trade;
    FrameServer msg;
    FrameServer quote;
    WebServer web;
    Market market;
    QuoteServer quoteServer;
    TradeGateway gateway;
    bool stopped = false;
    // Set first thing in Stop(): web workers waiting for the io thread give
    // up, so that stopping the web server (which joins them) cannot hang.
    std::atomic<bool> stopping{false};
    int lockFd = -1; // held while the dealer owns its state folder
};

Dealer::Dealer(DealerConfig cfg) : m(std::make_unique<Impl>(std::move(cfg))) {}

Dealer::~Dealer()
{
    Stop();
    if (m->lockFd >= 0) ::close(m->lockFd);
}

bool Dealer::Start(std::string& error)
{
    const DealerConfig& c = m->cfg;
    if (!IsLoopbackHost(c.host)) {
        error = "host \"" + c.host + "\" is not a loopback address; the demo dealer binds to 127.0.0.1 only";
        return false;
    }
    // The trade, message and quote ports speak TLS with the certificate of
    // the state folder.
    auto tls = LoadServerTls(c.stateDir, error);
    if (!tls) return false;
    // The three ports share one budget of buffered bytes.
    auto budget = std::make_shared<FrameBufferBudget>(FrameBufferBudget{c.limits.maxBufferedBytes, 0, {}});
    for (FrameServer* s : {&m->trade, &m->msg, &m->quote}) {
        s->SetLimits(c.limits);
        s->SetTls(tls);
        s->SetBufferBudget(budget);
    }
    if (!m->market.Load(c.products, c.seed, error)) return false;
    if (!PrepareStateDir(c.stateDir, error)) return false;
    // Two dealers on one state would hand out the same ids.
    const std::string lockPath = (std::filesystem::path(c.stateDir) / "dealer.lock").string();
    m->lockFd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m->lockFd < 0 || ::flock(m->lockFd, LOCK_EX | LOCK_NB) != 0) {
        error = "the state folder \"" + c.stateDir + "\" is in use by another dealer";
        return false;
    }
    if (!m->gateway.Start(c.accounts, (std::filesystem::path(c.stateDir) / "dealer.db").string(), error)) return false;
    // A quote login is an account's with the token of the account's live
    // trade login; a name alone is a guest's.
    m->quoteServer.SetGuestPolicy(c.limits.maxGuestSessions,
                                  [gw = &m->gateway](const std::string& user, const std::string& token) {
                                      TradeAccount account;
                                      if (token.empty() || !gw->FindAccount(user, account)) return false;
                                      const std::string live = gw->MessageTokenOf(account.accountId);
                                      return live.size() == token.size() &&
                                          CRYPTO_memcmp(live.data(), token.data(), live.size()) == 0;
                                  });
    m->quoteServer.Start();
    if (!m->trade.Listen(c.host, c.portTrade, error) || !m->msg.Listen(c.host, c.portMsg, error) ||
        !m->quote.Listen(c.host, c.portQuote, error) || !m->web.Listen(c.host, c.portWeb, error) ||
        !m->web.Start(error)) {
        Stop();
        return false;
    }
    m->stopped = false;
    m->stopping = false;
    return true;
}

std::string Dealer::ReadyLine() const
{
    return "RAVN5-DEALER READY trade=" + std::to_string(m->trade.Port()) + " msg=" + std::to_string(m->msg.Port()) +
        " quote=" + std::to_string(m->quote.Port()) + " web=" + std::to_string(m->web.Port());
}

void Dealer::Run()
{
    // Keep running while the listeners wait, until Stop() ends the loop.
    auto guard = asio::make_work_guard(m->io);
    m->io.run();
}

void Dealer::Stop()
{
    if (m->stopped) return;
    m->stopping = true;
    m->stopped = true;
    m->trade.Stop();
    m->msg.Stop();
    m->quoteServer.Stop();
    m->quote.Stop();
    m->web.Stop();
    m->io.stop();
}

const DealerConfig& Dealer::Config() const { return m->cfg; }

asio::io_context& Dealer::Io() { return m->io; }

FrameServer& Dealer::Trade() { return m->trade; }

FrameServer& Dealer::Msg() { return m->msg; }

Market& Dealer::GetMarket() { return m->market; }

FrameServer& Dealer::Quote() { return m->quote; }

WebServer& Dealer::Web() { return m->web; }

} // namespace dealer
