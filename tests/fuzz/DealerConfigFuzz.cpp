// Fuzz target of the dealer's configuration (config/dealer.json): the input
// is the file's text. A configuration is refused with a one-line reason and
// the one given left as it was, or taken within its documented bounds; its
// accounts and products are then loaded as the trading gateway and the quote
// server load them. Accounts keep 32-byte hashes and salts of 8 bytes or
// more under names and account ids that each name one account; products keep
// their packed codes, lots within their bounds and finite opening quotes.
#include "dealer/Accounts.h"
#include "dealer/DealerConfig.h"
#include "dealer/Market.h"
#include "platform/Frame.h"
#include "platform/TradeProtocol.h"

#include <cmath>
#include <cstdlib>
#include <set>
#include <string>

namespace {

void CheckLimits(const dealer::DealerConfig::Limits& l)
{
    if (l.maxConnections < 1 || l.maxUnauthenticated < 1 || l.maxGuestSessions < 1) std::abort();
    if (l.maxGuestSessions >= l.maxConnections && l.maxConnections > 1) std::abort();
    for (uint64_t bytes : {l.maxBufferedBytes, l.maxPortBufferedBytes, l.maxConnectionBytes, l.maxQueuedBytes})
        if (bytes < wire::kMaxFrameSize) std::abort();
    if (l.webMaxBodyBytes < 1024 || l.webMaxBodyBytes > (uint64_t(1) << 30)) std::abort();
    if (l.webWorkers < 1 || l.webKeepAliveMaxRequests < 1 || l.webMaxConnections < 1) std::abort();
    for (uint32_t ms : {l.handshakeTimeoutMs, l.loginTimeoutMs, l.frameTimeoutMs, l.idleTimeoutMs,
                        l.webRequestTimeoutMs, l.webHeaderTimeoutMs, l.webKeepAliveTimeoutMs})
        if (ms < 100) std::abort();
}

void CheckAccounts(const Json::Value& config)
{
    dealer::Accounts accounts;
    std::string error;
    if (!accounts.Load(config, error)) {
        if (error.empty()) std::abort();
        return;
    }
    std::set<std::string> names;
    std::set<uint32_t> ids;
    for (const dealer::TradeAccount& a : accounts.All()) {
        if (a.name.empty() || a.name.size() > 64 || a.hash.size() != 32 || a.salt.size() < 8) std::abort();
        if (!names.insert(a.name).second || !ids.insert(a.accountId).second) std::abort();
        if (accounts.Find(a.name) != &a) std::abort();
    }
}

void CheckProducts(const Json::Value& config, uint32_t seed)
{
    dealer::Market market;
    std::string error;
    if (!market.Load(config, seed, error)) {
        if (error.empty()) std::abort();
        return;
    }
    for (const dealer::Product& p : market.Products()) {
        uint32_t codeId = 0;
        if (!dealer::PackProductCode(p.code, codeId) || codeId != p.codeId) std::abort();
        if (p.digits < 0 || p.digits > 9 || p.spreadPoints < 0) std::abort();
        if (!(p.minLots >= 0.01 && p.minLots <= p.maxLots && p.lotStep <= p.maxLots)) std::abort();
        if (p.lotChoices.size() > tradeproto::kMaxLotChoices) std::abort();
        if (market.FindByCode(p.codeId) != &p || market.FindBySymbol(p.symbol) != &p) std::abort();
        dealer::MarketQuote q;
        if (!market.GetQuote(p.codeId, q)) std::abort();
        if (!std::isfinite(q.bid) || !std::isfinite(q.ask) || q.bid > q.ask) std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string text(reinterpret_cast<const char*>(data), size);
    dealer::DealerConfig cfg;
    cfg.seed = 7;
    std::string error;
    if (!dealer::ParseDealerConfig(text, cfg, error)) {
        if (error.empty() || error.find('\n') != std::string::npos) std::abort();
        if (cfg.seed != 7 || cfg.host != "127.0.0.1" || cfg.stateDir != "state" || !cfg.accounts.empty()) std::abort();
        return 0;
    }
    if (!dealer::IsLoopbackHost(cfg.host) || cfg.stateDir.empty()) std::abort();
    if (cfg.quoteIntervalMs < 10 || cfg.quoteIntervalMs > 60000) std::abort();
    if (!cfg.accounts.isArray() || !cfg.products.isArray() || !cfg.accountCentre.isObject()) std::abort();
    CheckLimits(cfg.limits);
    CheckAccounts(cfg.accounts);
    CheckProducts(cfg.products, cfg.seed);
    return 0;
}
