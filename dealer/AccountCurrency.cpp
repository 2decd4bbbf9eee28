/*
 * Converts money amounts between currencies with the US dollar as the bridge. CurrenciesOf splits
 * a product name into its two currencies, and ToAccountCurrency multiplies an amount by two
 * UsdRate factors, one into dollars and one out of them. Prices come only from the caller's
 * callback, so nothing is stored here.
 */
#include "dealer/AccountCurrency.h"

#include "dealer/Market.h"

namespace dealer {

namespace {

const char* const kUsd = "USD";

bool IsCurrencyCode(const std::string& s)
{
    if (s.size() != 3) return false;
    for (char c : s)
        if (c < 'A' || c > 'Z') return false;
    return true;
}

// Dollars for one unit of the currency (units for one dollar when `fromUsd`),
// through its pair with USD; 0 when the market has none or no price.
double UsdRate(const Market& market, const std::string& currency, bool fromUsd, const PairPrice& price)
{
    if (currency == kUsd) return 1;
    // The pair that names the currency first wins; if it has no price the result is 0 and the
    // reverse pair isn't tried.
    if (const Product* p = market.FindBySymbol(currency + kUsd)) {
        const double r = price(*p);
        return r > 0 ? (fromUsd ? 1 / r : r) : 0;
    }
    if (const Product* p = market.FindBySymbol(kUsd + currency)) {
        const double r = price(*p);
        return r > 0 ? (fromUsd ? r : 1 / r) : 0;
    }
    return 0;
}

} // namespace

Currencies CurrenciesOf(const std::string& symbol)
{
    if (symbol.size() == 6) {
        Currencies c{symbol.substr(0, 3), symbol.substr(3, 3)};
        // "NAS100" also has six characters, but "100" fails the letter check, so it falls through
        // to dollars.
        if (IsCurrencyCode(c.base) && IsCurrencyCode(c.quote)) return c;
    }
    return {kUsd, kUsd};
}

double ToAccountCurrency(const Market& market, double amount, const std::string& currency, const std::string& account,
                         const PairPrice& price)
{
    // Equal currencies return before any price lookup, so the amount stays exact.
    if (currency == account) return amount;
    const double toUsd = UsdRate(market, currency, false, price);
    const double fromUsd = UsdRate(market, account, true, price);
    // A rate of 0 means none was found, and its step is skipped rather than zeroing the amount.
    // With USDJPY at 150 and EURUSD at 1.25, 15000 JPY becomes 100 USD, then 80 EUR.
    if (toUsd > 0) amount *= toUsd;
    if (fromUsd > 0) amount *= fromUsd;
    return amount;
}

} // namespace dealer
