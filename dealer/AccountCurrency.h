// Money in the account's currency. A product's prices, and so a position's
// profit and a lot's notional, are amounts of the product's quote currency;
// the gateway books them in the currency of the account, turned the way the
// client turns a position's floating profit: into US dollars through the
// currency's pair with USD (currency first: times the pair's price; USD
// first: divided by it), then from US dollars into the account's currency
// the same way. A currency without such a pair in the market stays as it is,
// as the client leaves it.
#pragma once

#include <functional>
#include <string>

namespace dealer {

class Market;
struct Product;

struct Currencies
{
    std::string base, quote;
};

// The two currencies of a name made of two three-letter codes ("EURJPY":
// EUR and JPY; "XAUUSD": XAU and USD); a product named otherwise ("US500",
// "NAS100") trades in US dollars.
Currencies CurrenciesOf(const std::string& symbol);

// The price a pair converts at: a current quote (the side a position closes
// on) or the product's reference price.
using PairPrice = std::function<double(const Product& pair)>;

// `amount` of `currency` in `account` currency.
double ToAccountCurrency(const Market& market, double amount, const std::string& currency, const std::string& account,
                         const PairPrice& price);

} // namespace dealer
