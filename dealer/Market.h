// The dealer's product catalogue and live prices. Prices follow each
// product's price path (PricePath.h), a function of the seed and the time, so
// the history and the live quotes are one walk and a restart carries on with
// it; the quote server steps it at its configured rate, the trading gateway
// reads the current quotes. All public operations are thread-safe.
#pragma once

#include "dealer/PricePath.h"

#include <json/value.h>

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace dealer {

// A price rounded to the product's digits.
double RoundTo(double x, int digits);

struct Product
{
    uint32_t codeId = 0; // `code` packed little-endian (first character lowest)
    std::string code; // at most three ASCII characters, e.g. "101"
    std::string symbol; // trade name, e.g. "XAUUSD"
    std::string nameGB, nameBig5, nameEn;
    int digits = 2;
    double contractSize = 1;
    uint8_t cls[3] = {0, 0, 0}; // classification bytes 0, 1, 2 (byte 2: market kind)
    double basePrice = 0; // opening price of the walk
    double volatility = 0; // relative standard deviation of one step
    int spreadPoints = 0; // ask - bid in points
    uint64_t permission = 1; // company modes the product is offered to
    uint8_t company = 1; // the companies whose product lists show it (bit mask)
    // What the trade gateway announces for the product's symbol.
    std::vector<double> lotChoices; // the lot presets the client offers
    double maxLots = 100.0;
    double minLots = 0.01;
    double lotStep = 0.01;
    // The accepted price deviations in points: the symbol's own and the two
    // that accounts of the other range types use.
    uint16_t range = 0, range2 = 0, range3 = 0;
    // A dated contract trades between these UTC seconds (both 0: not dated).
    int64_t validFrom = 0, validTo = 0;
    // The nearest a stop may lie to the market, in points (0: anywhere).
    uint32_t stopLevel = 0;
    // The share of the fixed margin each leg of a hedged pair holds, in
    // percent; the gateway holds the full margin on both legs, so 100.
    uint16_t marginHedged = 100;
    // The fixed margin on a market holiday, in percent of the usual one.
    uint16_t holidayMargin = 100;
    // The weekday that books three days of swap (0 Sunday .. 6 Saturday).
    uint8_t threeDaySwapDay = 3;
    uint8_t tradeState = 1; // 1 open, 3 close only, other values closed
    bool outsideHours = false; // no trading window at all: never tradable now

    uint32_t ClassKey() const { return uint32_t(cls[0]) | uint32_t(cls[1]) << 8 | uint32_t(cls[2]) << 16; }
};

// One product's quote as the walk has it now.
struct MarketQuote
{
    double preClose = 0, open = 0, high = 0, low = 0, price = 0;
    double bid = 0, ask = 0;
    double volume = 0, curVolume = 0, amount = 0;
    uint32_t time = 0;
};

// "101" -> 3223601; false for an empty code, more than three characters or
// a character outside printable ASCII.
bool PackProductCode(const std::string& code, uint32_t& codeId);

class Market
{
public:
    Market() = default;
    Market(const Market&) = delete;
    Market& operator=(const Market&) = delete;

    // Reads the `products` array of the configuration. False with the reason
    // for a malformed entry or a duplicate code or symbol.
    bool Load(const Json::Value& products, uint32_t seed, std::string& error);

    const std::vector<Product>& Products() const { return m_products; }
    const Product* FindBySymbol(const std::string& symbol) const;
    const Product* FindByCode(uint32_t codeId) const;
    bool CurrentQuote(uint32_t codeId, double& bid, double& ask, uint32_t& time) const;
    bool GetQuote(uint32_t codeId, MarketQuote& out) const;

    // Called after every step for every product that moved, outside the
    // market's lock, on the thread that stepped.
    void OnQuote(std::function<void(const Product&, double bid, double ask, uint32_t time)> fn);

    // Moves every product to its price at `now` (UTC seconds). Returns the
    // products with a new quote (a step within the same second as the one
    // before brings none). A step numbered within the second (`within` from
    // 1) moves every product again, a few points about the second's price.
    std::vector<uint32_t> Step(uint32_t now, uint32_t within = 0);

    // Moves one product's price to `bid` now, as a market jump would (a test
    // makes a stop-loss or a pending order trigger); the walk goes on from
    // there and the listeners hear of it as after a step. False for an
    // unknown product or a price outside the walk's band (half to one and a
    // half times its base).
    bool MoveTo(uint32_t codeId, double bid, uint32_t now);

private:
    std::vector<Product> m_products;
    mutable std::mutex m_lock;
    std::vector<MarketQuote> m_quotes; // parallel to m_products
    std::vector<PricePath> m_paths; // parallel to m_products
    // The factor a move put between a product's walk and its quotes (1 for
    // none): the walk goes on from a moved price instead of snapping back
    // at the next second. Parallel to m_products.
    std::vector<double> m_moves;
    std::vector<uint32_t> m_tradingDays; // the trading day each quote's figures belong to
    std::vector<uint32_t> m_within; // the step within the second each quote is of
    uint32_t m_seed = 0;
    std::mutex m_listenerLock;
    std::vector<std::function<void(const Product&, double, double, uint32_t)>> m_listeners;
};

} // namespace dealer
