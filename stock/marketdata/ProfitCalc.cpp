/*
 * Works out what a position earns and in which currency it is shown. CalcPositionProfit turns a
 * price difference into an amount in the product's profit currency, which then goes through US
 * dollars into the account currency. Rates come from the trade store's products first and from
 * market quotes as a fallback. The trading-time and holiday checks stand apart and answer false
 * while the server time is 0.
 */
#include "marketdata/ProfitCalc.h"

#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "core/PriceHelpers.h"
#include "marketdata/TradeStoreLink.h"

#include <cmath>

namespace {

bool NearZero4(double p)
{
    return std::fabs(double(RoundToDigits(4, float(p))) - double(RoundToDigits(4, 0.0f))) <= 1e-5;
}

bool QuoteOfTradeSymbol(const std::string& name, tagQuote& row)
{
    DWORD code = 0;
    if (!GetTradeStoreLink()->GetQuoteIdByTradeSymbol(name, code) || code == 0) return false;
    return CData::GetInstance()->m_marketData.GetOneMarket(code, row, nullptr, false);
}

// An empty slot becomes 0, so that NearZero4 recognizes it as a missing price.
float SlotPrice(const tagQuote& row, int slot)
{
    const float v = row.F(slot);
    return IsEmptyValue(v) ? 0.0f : v;
}

} // namespace

// The profit currency is tested first. EURUSD gives 1, USDJPY gives 2 and EURGBP gives 3.
int GetProfitCurrencyKind(const RAVN5_DATA_SYMBOL* s)
{
    if (!s) return 0;
    if (s->strProfitCurrency_ == u"USD") return 1;
    if (s->strBaseCurrency_ == u"USD") return 2;
    return 3;
}

double CalcPositionProfit(int direction, const tagTradeProduct* p, double openPrice, double lots)
{
    if (!p || !p->pSymbol) return 0;
    if (NearZero4(p->dBuyPrice) || NearZero4(p->dSellPrice)) return 0;
    const RAVN5_DATA_SYMBOL& s = *p->pSymbol;
    // A sell position is valued at the buy price and any other at the sell price. The arguments
    // are swapped between the two cases so that a gain has the same sign in both.
    const int points = direction == 2 ? PriceDiffInPoints(s.Digits, openPrice, p->dBuyPrice)
                                      : PriceDiffInPoints(s.Digits, p->dSellPrice, openPrice);
    if (points == 0) return 0;
    // Volume is counted in whole thousandths of a lot, and anything finer is cut off. With 50
    // points, 0.1 lots, a contract of 100000 and 5 digits, the amount is 50 * 100 * 100 / 100000 =
    // 5 in the profit currency.
    const int64_t thousandths = int64_t(lots * 1000.0);
    const double amount =
        double(points) * double(thousandths) * (double(s.Contract) / 1000.0) / std::pow(10.0, s.Digits);
    // Converting 1.0 yields the rate, which then scales the amount.
    return amount * ConvertToAccountCurrency(direction, p, 1.0);
}

double ConvertToAccountCurrency(int direction, const tagTradeProduct* p, double amount)
{
    if (!p || !p->pSymbol) return amount;
    const RAVN5_DATA_SYMBOL& s = *p->pSymbol;
    const int d = std::max<int>(s.Digits, 2);
    double dollars = amount;
    switch (GetProfitCurrencyKind(&s)) {
    // The product's own price says how much profit currency one dollar buys, so it divides: 15000
    // yen at 150 are 100 dollars.
    case 2: {
        double price = 0;
        if (direction == 2)
            price = p->dBuyPrice;
        else if (direction == 1)
            price = p->dSellPrice;
        else
            break;
        if (!NearZero4(price)) dollars = DividePrices(d, amount, price);
        break;
    }
    // A cross needs another pair. The profit currency against USD multiplies (100 at 1.25 is 125);
    // failing that, USD against the currency divides (100 at 0.8 is 125).
    case 3: {
        int digits = d;
        const int side = direction == 2 ? 2 : 1;
        double r = GetSymbolPrice(s.strProfitCurrency_ + u"USD", side, digits);
        if (!NearZero4(r)) {
            dollars = MultiplyPrices(d, amount, r);
        } else {
            r = GetSymbolPrice(CString(u"USD") + s.strProfitCurrency_, side, digits);
            if (!NearZero4(r)) dollars = DividePrices(d, amount, r);
        }
        break;
    }
    default: break;
    }
    return ConvertFromUsd(dollars);
}

// The caller must set digits beforehand, since it is only ever raised. The quote row is asked when
// the store has no such product or its price is still near zero.
double GetSymbolPrice(const CString& name, int side, int& digits)
{
    double price = 0;
    auto product = GetTradeStoreLink()->FindProduct(name);
    if (product) {
        price = side == 2 ? product->dBuyPrice : product->dSellPrice;
        if (product->pSymbol) digits = std::max<int>(digits, product->pSymbol->Digits);
    }
    if (!product || NearZero4(price)) {
        tagQuote row;
        if (QuoteOfTradeSymbol(name.ToUtf8(), row)) price = SlotPrice(row, side == 2 ? 10 : 11);
    }
    digits = std::max(digits, 2);
    return price;
}

// The pair is USD followed by the account currency, so the rate multiplies: 100 dollars at 0.9 are
// 90. With neither a product nor a quote the amount stays in dollars.
double ConvertFromUsd(double amount)
{
    const ITradeStoreLink* store = GetTradeStoreLink();
    const CString currency = store->GetAccountCurrency();
    if (currency == u"USD") return amount;
    const CString name = CString(u"USD") + currency;
    if (auto product = store->FindProduct(name)) return amount * product->dUsdPrice;
    tagQuote row;
    if (QuoteOfTradeSymbol(name.ToUtf8(), row)) return amount * SlotPrice(row, 5);
    return amount;
}

// For a cross the pairs are tried in the same order as in ConvertToAccountCurrency, so the code
// belongs to the rate applied there. Kind 3 also guarantees that pSymbol is set.
DWORD GetProfitQuoteCode(const tagTradeProduct* p)
{
    if (!p) return 0;
    if (GetProfitCurrencyKind(p->pSymbol.get()) != 3) return p->nQuoteCodeId;
    const CString cur = p->pSymbol->strProfitCurrency_;
    const ITradeStoreLink* store = GetTradeStoreLink();
    if (auto q = store->FindProduct(cur + u"USD")) return q->nQuoteCodeId;
    if (auto q = store->FindProduct(CString(u"USD") + cur)) return q->nQuoteCodeId;
    return 0;
}

bool IsInTradingTime(DWORD productId)
{
    const int64_t now = GetServerTime();
    if (now == 0) return false;
    int64_t days = now / 86400, secs = now % 86400;
    // Division rounds toward zero, so a time before 1970 needs a step back: -1 becomes second
    // 86399 of day -1.
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    const int weekday = int(((days % 7) + 7 + 4) % 7); // 1970-01-01 was a Thursday
    const int minute = int(secs / 3600) * 60 + int(secs % 3600 / 60);
    for (const auto& t : GetTradeStoreLink()->GetTradeTimeList()) {
        if (!t || t->Deleted || t->SymbolID != productId || !t->Enable) continue;
        // Sunday is 0 in weekday, and the remainder lets an entry write it as 7 too. Day 3, 4
        // January 1970, gives (3 + 7 + 4) % 7 = 0.
        if (t->DayOfWeek % 7 != weekday) continue;
        // Times are minutes of the day, and both ends belong to the session.
        if (t->StartTime <= minute && minute <= t->EndTime) return true;
    }
    return false;
}

bool IsProductOnHoliday(const CString& name)
{
    const int64_t now = GetServerTime();
    if (now == 0 || name.IsEmpty()) return false;
    const std::u16string wanted(name.GetString());
    for (const auto& h : GetTradeStoreLink()->GetHolidayList()) {
        if (!h || h->Deleted || !h->Enable || now < h->FromTime || now > h->ToTime) continue;
        // "XAU" must not match a holiday of "XAUUSD": compare whole entries.
        const std::u16string list(h->Symbols.GetString());
        size_t start = 0;
        while (start <= list.size()) {
            size_t end = list.find_first_of(u",;| \t\r\n", start);
            if (end == std::u16string::npos) end = list.size();
            if (list.compare(start, end - start, wanted) == 0 && end - start == wanted.size()) return true;
            // Stepping past the separator also ends the loop, as start then exceeds the size after
            // the last entry. Empty entries, as between a comma and a blank, can't equal the
            // non-empty name.
            start = end + 1;
        }
    }
    return false;
}

int GetSymbolTradeState(DWORD codeId)
{
    // The charts draw every price with this: the product's price digits,
    // never its trade state (a state of 1 drew 0.67225 as "0.7").
    tagSymbolTradeInfo info;
    if (!GetTradeStoreLink()->GetSymbolTradeInfo(codeId, info)) return 3;
    return info.nDigits;
}

CString GetTextAfterLastSlash(const CString& text)
{
    const int pos = text.ReverseFind(u'/');
    return pos < 0 ? text : text.Mid(pos + 1);
}

// A text ending in a slash gives an empty string, since substr accepts a start equal to the size.
std::string GetTextAfterLastSlashA(const std::string& text)
{
    const size_t pos = text.rfind('/');
    return pos == std::string::npos ? text : text.substr(pos + 1);
}
