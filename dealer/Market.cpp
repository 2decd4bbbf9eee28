/*
 * Turns a JSON product list into a checked catalogue and quotes each product off its own price
 * path: bid, ask and the trading day's figures. Load has to run first, since it fills the parallel
 * vectors that Step and MoveTo index by one position. Both of these write quotes under m_lock,
 * release it, and then call the listeners from a copy of the list. Readers take a copy of a quote
 * through GetQuote, but products are handed out as pointers into the catalogue, which hold until
 * Load runs again.
 */
#include "dealer/Market.h"
#include "dealer/TradingHours.h"
#include "platform/TradeProtocol.h"

#include <algorithm>
#include <cmath>
#include <set>

namespace dealer {

// On false, codeId may hold the characters read before the bad one, so callers must look at the
// result first. With three characters at most, the top byte stays 0.
bool PackProductCode(const std::string& code, uint32_t& codeId)
{
    codeId = 0;
    if (code.empty() || code.size() > 3) return false;
    for (size_t i = 0; i < code.size(); ++i) {
        // Taken as unsigned, a byte from 0x80 up compares as 128 or more and is refused; the lower
        // bound 0x21 keeps out the space.
        const auto c = static_cast<unsigned char>(code[i]);
        if (c < 0x21 || c > 0x7E) return false;
        codeId |= uint32_t(c) << (8 * i);
    }
    return true;
}

namespace {

// A missing optional key returns true and leaves `out` alone, so the caller's default stands. The
// limit counts bytes, not characters, and an empty text passes.
bool ReadText(const Json::Value& v, const char* key, std::string& out, size_t maxBytes, std::string& error,
              bool required = true)
{
    if (!v.isMember(key)) {
        if (!required) return true;
        error = std::string("product without \"") + key + "\"";
        return false;
    }
    if (!v[key].isString() || v[key].asString().size() > maxBytes) {
        error = std::string("product field \"") + key + "\" must be a text of at most " + std::to_string(maxBytes) +
            " bytes";
        return false;
    }
    out = v[key].asString();
    return true;
}

// Works like ReadText: a missing optional key keeps what `out` already holds, so the caller must
// put the default there beforehand. Both bounds are allowed values.
bool ReadNumber(const Json::Value& v, const char* key, double lo, double hi, double& out, std::string& error,
                bool required = true)
{
    if (!v.isMember(key)) {
        if (!required) return true;
        error = std::string("product without \"") + key + "\"";
        return false;
    }
    // The range test is written as a negated "inside", so that a NaN, for which both comparisons
    // are false, is refused too.
    if (!v[key].isNumeric() || !(v[key].asDouble() >= lo && v[key].asDouble() <= hi)) {
        error = std::string("product field \"") + key + "\" out of range";
        return false;
    }
    out = v[key].asDouble();
    return true;
}

// The end of the minute that `t` lies in (a minute ends at a multiple of 60).
uint32_t MinuteEnd(uint32_t t) { return (t / 60u + (t % 60u ? 1u : 0u)) * 60u; }

// The open, high and low of the traded minutes from the one `from` lies in
// up to the one in progress at `now`; true when there was one.
bool FoldMinutes(PricePath& path, const std::string& symbol, uint32_t from, uint32_t now, MarketQuote& q)
{
    bool any = false;
    // Steps by minute ends and includes the minute in progress: from 121 to 250 it visits 180, 240
    // and 300.
    for (uint32_t end = MinuteEnd(from); end <= MinuteEnd(now); end += 60u) {
        if (!IsTradedMinute(symbol, end)) continue;
        const PathBar b = path.Minute(end, now);
        // The first traded minute sets all three figures and later ones only widen high and low.
        // With no traded minute, q is left untouched.
        if (!any) {
            q.open = b.open;
            q.high = b.high;
            q.low = b.low;
        } else {
            q.high = std::max(q.high, b.high);
            q.low = std::min(q.low, b.low);
        }
        any = true;
    }
    return any;
}

// The trading day's open, high, low and the close before it as the history
// tells them: read off the traded minutes of the same price path, so the
// day's figures and the day's chart describe the same day. The day's
// minutes follow its session's open; the close before is the last minute of
// the trading day before it (a week-end or a holiday lies between).
void DayFigures(PricePath& path, const std::string& symbol, uint32_t tradingDay, uint32_t now, MarketQuote& q)
{
    const uint32_t open = SessionOpenTime(SessionOf(symbol, tradingDay), tradingDay);
    // The second at the open itself belongs to the minute that ends there, so the fold starts one
    // second later: an open at 3600 gives 3601, whose minute ends at 3660. Before the open nothing
    // is folded.
    const bool any = now > open && FoldMinutes(path, symbol, open + 1u, now, q);
    // At least one day back, then further until a trading day turns up.
    uint32_t prior = tradingDay - 86400u;
    while (!IsTradingDay(prior)) prior -= 86400u;
    const uint32_t close = SessionCloseTime(SessionOf(symbol, prior), prior);
    q.preClose = path.Minute(close, close).close;
    const double at = path.PriceAt(now);
    // Without a traded minute yet, the day starts flat at the present price, so that Step has a
    // real high and low to widen.
    if (!any) q.open = q.high = q.low = at;
}

} // namespace

double RoundTo(double x, int digits)
{
    // Halves round away from zero. With two digits, 1234.567 becomes 123456.7, then 123457, then
    // 1234.57. A NaN or an infinity comes out as it went in, which is why MoveTo tests its result.
    const double s = std::pow(10.0, digits);
    return std::round(x * s) / s;
}

// Everything is read into local containers first, so a refused configuration leaves the present
// catalogue and quotes as they were. The first fault found ends the reading.
bool Market::Load(const Json::Value& products, uint32_t seed, std::string& error)
{
    std::vector<Product> list;
    std::set<uint32_t> codes;
    std::set<std::string> symbols;
    if (!products.isArray()) {
        error = "\"products\" must be an array";
        return false;
    }
    for (const Json::Value& v : products) {
        if (!v.isObject()) {
            error = "a product must be an object";
            return false;
        }
        Product p;
        // Carries the numbers whose fields are not doubles. Before an optional key it must be set
        // to that field's default, or the value of the key before would slip in. The casts drop
        // fractions: 2.9 digits become 2.
        double d = 0;
        if (!ReadText(v, "code", p.code, 3, error) || !ReadText(v, "symbol", p.symbol, 24, error) ||
            !ReadText(v, "nameGB", p.nameGB, 120, error) || !ReadText(v, "nameBig5", p.nameBig5, 180, error) ||
            !ReadText(v, "nameEn", p.nameEn, 63, error))
            return false;
        if (!PackProductCode(p.code, p.codeId)) {
            error = "product code \"" + p.code + "\" must be one to three printable ASCII characters";
            return false;
        }
        if (!ReadNumber(v, "digits", 0, 9, d, error)) return false;
        p.digits = static_cast<int>(d);
        if (!ReadNumber(v, "contractSize", 1e-6, 1e9, p.contractSize, error) ||
            !ReadNumber(v, "basePrice", 1e-6, 1e9, p.basePrice, error) ||
            !ReadNumber(v, "volatility", 0, 0.1, p.volatility, error))
            return false;
        d = 0;
        if (!ReadNumber(v, "spread", 0, 100000, d, error, false)) return false;
        p.spreadPoints = static_cast<int>(d);
        d = 1;
        // The upper bound is 2^53 - 1; up to there a double holds every whole number exactly, so
        // no permission bit is lost on the way.
        if (!ReadNumber(v, "permission", 0, 9007199254740991.0, d, error, false)) return false;
        p.permission = static_cast<uint64_t>(d);
        d = 1;
        if (!ReadNumber(v, "company", 0, 255, d, error, false)) return false;
        p.company = static_cast<uint8_t>(d);
        // Read before minLots, lotStep and the lot choices, because it is the upper bound for all
        // of them; when missing, the default of 100 serves.
        if (!ReadNumber(v, "maxLots", 0.01, 10000, p.maxLots, error, false)) return false;
        if (!ReadNumber(v, "minLots", 0.01, p.maxLots, p.minLots, error, false)) return false;
        if (!ReadNumber(v, "lotStep", 0.01, p.maxLots, p.lotStep, error, false)) return false;
        // The first pair spells out its type so that the two braced ones after it can take the
        // same. Each field's present value goes into `d` as its default.
        for (auto [key, field] : {std::pair{"range", &p.range}, {"range2", &p.range2}, {"range3", &p.range3}}) {
            d = *field;
            if (!ReadNumber(v, key, 0, 65535, d, error, false)) return false;
            *field = static_cast<uint16_t>(d);
        }
        d = 0;
        if (!ReadNumber(v, "stopLevel", 0, 1000000, d, error, false)) return false;
        p.stopLevel = static_cast<uint32_t>(d);
        d = p.holidayMargin;
        if (!ReadNumber(v, "holidayMargin", 1, 1000, d, error, false)) return false;
        p.holidayMargin = static_cast<uint16_t>(d);
        d = p.threeDaySwapDay;
        if (!ReadNumber(v, "threeDaySwapDay", 0, 6, d, error, false)) return false;
        p.threeDaySwapDay = static_cast<uint8_t>(d);
        double from = 0, to = 0;
        if (!ReadNumber(v, "validFrom", 0, 4102444800.0, from, error, false)) return false;
        if (!ReadNumber(v, "validTo", 0, 4102444800.0, to, error, false)) return false;
        // Either both are zero or both are set with the end later: 100 and 0 is refused, and so is
        // 200 and 200.
        if ((from > 0) != (to > 0) || (to > 0 && to <= from)) {
            error = "product \"" + p.code + "\": \"validFrom\" and \"validTo\" come together, the end after the start";
            return false;
        }
        p.validFrom = static_cast<int64_t>(from);
        p.validTo = static_cast<int64_t>(to);
        d = 1;
        if (!ReadNumber(v, "tradeState", 0, 255, d, error, false)) return false;
        p.tradeState = static_cast<uint8_t>(d);
        if (v.isMember("outsideHours")) {
            if (!v["outsideHours"].isBool()) {
                error = "product \"" + p.code + "\": \"outsideHours\" must be true or false";
                return false;
            }
            p.outsideHours = v["outsideHours"].asBool();
        }
        if (v.isMember("lots")) {
            const Json::Value& lots = v["lots"];
            if (!lots.isArray() || lots.size() > tradeproto::kMaxLotChoices) {
                error = "product \"" + p.code + "\": \"lots\" must be a list of at most 16 lot sizes";
                return false;
            }
            for (const Json::Value& l : lots) {
                if (!l.isNumeric() || !(l.asDouble() >= 0.01 && l.asDouble() <= p.maxLots)) {
                    error = "product \"" + p.code + "\": a lot choice lies outside 0.01 and its maximum lots";
                    return false;
                }
                p.lotChoices.push_back(l.asDouble());
            }
        }
        // `v` is const, so a missing key reads as null here and fails the array test: the
        // classification is required.
        const Json::Value& cls = v["classification"];
        if (!cls.isArray() || cls.size() != 3) {
            error = "product \"" + p.code + "\": \"classification\" must be three bytes";
            return false;
        }
        for (Json::ArrayIndex i = 0; i < 3; ++i) {
            if (!cls[i].isUInt() || cls[i].asUInt() > 255) {
                error = "product \"" + p.code + "\": classification bytes are 0 to 255";
                return false;
            }
            p.cls[i] = static_cast<uint8_t>(cls[i].asUInt());
        }
        // Lookups return the first match, so a second product with the same code or symbol could
        // not be reached by it.
        if (!codes.insert(p.codeId).second || !symbols.insert(p.symbol).second) {
            error = "duplicate product \"" + p.code + "\" / \"" + p.symbol + "\"";
            return false;
        }
        list.push_back(std::move(p));
    }

    // Nothing can be refused from here on. The lock covers the whole exchange, because the other
    // vectors are indexed by product position and must change together with the list.
    std::lock_guard<std::mutex> g(m_lock);
    m_products = std::move(list);
    m_seed = seed;
    m_paths.clear();
    // Built from m_products, as the move has emptied the local list.
    for (const Product& p : m_products) m_paths.emplace_back(p, seed);
    // Day 0 stands for none yet, so the first Step at a real time works out the day's figures.
    m_tradingDays.assign(m_products.size(), 0);
    m_moves.assign(m_products.size(), 1.0);
    m_within.assign(m_products.size(), 0);
    m_quotes.assign(m_products.size(), MarketQuote{});
    // Until the first Step, a quote shows the base price with time 0.
    for (size_t i = 0; i < m_products.size(); ++i) {
        const Product& p = m_products[i];
        MarketQuote& q = m_quotes[i];
        const double price = RoundTo(p.basePrice, p.digits);
        q.preClose = q.open = q.high = q.low = q.price = price;
        // Points are units of the last digit: 35 points at two digits make 0.35.
        const double spread = p.spreadPoints * std::pow(10.0, -p.digits);
        q.bid = price;
        q.ask = RoundTo(price + spread, p.digits);
    }
    return true;
}

// Takes no lock, since only Load changes the list: finish loading before other threads look
// products up. The pointer leads into m_products and holds until the next Load.
const Product* Market::FindBySymbol(const std::string& symbol) const
{
    for (const Product& p : m_products)
        if (p.symbol == symbol) return &p;
    return nullptr;
}

const Product* Market::FindByCode(uint32_t codeId) const
{
    for (const Product& p : m_products)
        if (p.codeId == codeId) return &p;
    return nullptr;
}

bool Market::GetQuote(uint32_t codeId, MarketQuote& out) const
{
    // The quote is copied whole under the lock, so bid, ask and time come from the same update. On
    // false, `out` is unchanged.
    std::lock_guard<std::mutex> g(m_lock);
    for (size_t i = 0; i < m_products.size(); ++i)
        if (m_products[i].codeId == codeId) {
            out = m_quotes[i];
            return true;
        }
    return false;
}

bool Market::CurrentQuote(uint32_t codeId, double& bid, double& ask, uint32_t& time) const
{
    MarketQuote q;
    if (!GetQuote(codeId, q)) return false;
    bid = q.bid;
    ask = q.ask;
    time = q.time;
    return true;
}

void Market::OnQuote(std::function<void(const Product&, double, double, uint32_t)> fn)
{
    // Listeners have a lock of their own and are not removed again, so whatever a callback
    // captures must live as long as the market steps. One added while a step is calling listeners
    // is heard from the next step on.
    std::lock_guard<std::mutex> g(m_listenerLock);
    m_listeners.push_back(std::move(fn));
}

std::vector<uint32_t> Market::Step(uint32_t now, uint32_t within)
{
    // What the listeners need, copied out so that they can be called after the lock is released.
    struct Moved
    {
        size_t index;
        double bid, ask;
    };
    std::vector<Moved> moved;
    std::vector<uint32_t> codes;
    {
        std::lock_guard<std::mutex> g(m_lock);
        for (size_t i = 0; i < m_products.size(); ++i) {
            const Product& p = m_products[i];
            MarketQuote& q = m_quotes[i];
            // The same second and the same step number bring nothing new. This also lets a price
            // set by MoveTo stand until the next second or step number. Time 0 is exempt, since
            // fresh quotes carry it.
            if (q.time == now && now != 0 && m_within[i] == within) continue;
            m_within[i] = within;
            double price = m_paths[i].PriceAt(now);
            // A factor of exactly 1.0 means no move, and the walk's price is used as it is.
            // Otherwise the scaled price is rounded and held within the band MoveTo accepts: 1000
            // to 3000 for a base of 2000.
            if (m_moves[i] != 1.0)
                price = std::clamp(RoundTo(price * m_moves[i], p.digits), p.basePrice * 0.5, p.basePrice * 1.5);
            if (within) {
                // Up to two points either way, the same for the same step.
                uint64_t j = ((uint64_t(m_seed) << 32 ^ p.codeId) * 0x9E3779B97F4A7C15ull ^ now) * 31 + within;
                j = (j ^ (j >> 33)) * 0xFF51AFD7ED558CCDull;
                // The remainder 0 to 4 less 2 gives -2 to 2 points, at two digits -0.02 to 0.02.
                // It is added to the second's own price, not to the last quote, so these offsets
                // do not add up over the steps.
                price = RoundTo(price + (double((j ^ (j >> 29)) % 5) - 2.0) * std::pow(10.0, -p.digits), p.digits);
            }
            // The day turns when the sessions close, as the time-sharing
            // history cuts its days; its figures start at the prior trading
            // day's last minute, the price that history lists as its close.
            const uint32_t tradingDay = TradingDayOf(now);
            // Has to come before high and low are widened below, because DayFigures overwrites
            // both and would lose this step's price.
            if (tradingDay != m_tradingDays[i]) {
                m_tradingDays[i] = tradingDay;
                DayFigures(m_paths[i], p.symbol, tradingDay, now, q);
                q.volume = q.amount = 0;
            }
            // The lots of the step: the same for the same second.
            uint64_t h = (uint64_t(m_seed) << 32 ^ p.codeId) * 0x9E3779B97F4A7C15ull ^ now;
            h = (h ^ (h >> 31)) * 0xBF58476D1CE4E5B9ull;
            // The remainder 0 to 19 plus 1 gives 1 to 20 lots.
            const double lots = double(1 + (h ^ (h >> 29)) % 20);
            q.price = price;
            q.high = std::max(q.high, price);
            q.low = std::min(q.low, price);
            q.curVolume = lots;
            q.volume += lots;
            // Five lots at 2000 with a contract size of 100 add 1,000,000.
            q.amount += lots * price * p.contractSize;
            q.bid = price;
            q.ask = RoundTo(price + p.spreadPoints * std::pow(10.0, -p.digits), p.digits);
            q.time = now;
            moved.push_back({i, q.bid, q.ask});
            codes.push_back(p.codeId);
        }
    }
    // The list is copied so that no lock is held during the calls. std::mutex is not recursive: a
    // listener that asks for a quote would otherwise block on its own thread.
    std::vector<std::function<void(const Product&, double, double, uint32_t)>> listeners;
    {
        std::lock_guard<std::mutex> g(m_listenerLock);
        listeners = m_listeners;
    }
    // All products have their new quotes before the first call, so a listener can read any of them
    // at the same step.
    for (const Moved& m : moved)
        for (auto& fn : listeners) fn(m_products[m.index], m.bid, m.ask, now);
    return codes;
}

bool Market::MoveTo(uint32_t codeId, double bid, uint32_t now)
{
    const Product* product = nullptr;
    double ask = 0;
    {
        std::lock_guard<std::mutex> g(m_lock);
        for (size_t i = 0; i < m_products.size(); ++i) {
            const Product& p = m_products[i];
            if (p.codeId != codeId) continue;
            const double price = RoundTo(bid, p.digits);
            // The finite test is needed because a NaN passes both comparisons. A refused price
            // returns before anything has changed.
            if (!std::isfinite(price) || price < p.basePrice * 0.5 || price > p.basePrice * 1.5) return false;
            MarketQuote& q = m_quotes[i];
            // The walk goes on from here.
            const double walk = m_paths[i].PriceAt(now);
            // The factor is measured against the bare walk, so a new move replaces an earlier one.
            // A walk at 2000 moved to 1900 gives 0.95; when the walk reaches 2010, the quote is
            // 1909.5.
            if (walk > 0) m_moves[i] = price / walk;
            q.price = q.bid = price;
            q.ask = ask = RoundTo(price + p.spreadPoints * std::pow(10.0, -p.digits), p.digits);
            // A jump widens the day's range but adds no lots to volume or amount.
            q.high = std::max(q.high, price);
            q.low = std::min(q.low, price);
            q.time = now;
            product = &p;
            // The listeners get the rounded price that was stored, not the one asked for.
            bid = price;
            break;
        }
    }
    if (!product) return false;
    std::vector<std::function<void(const Product&, double, double, uint32_t)>> listeners;
    {
        std::lock_guard<std::mutex> g(m_listenerLock);
        listeners = m_listeners;
    }
    for (auto& fn : listeners) fn(*product, bid, ask, now);
    return true;
}

} // namespace dealer
