/*
 * Holds the checks and price arithmetic for closing a position and for moving its stop loss and
 * take profit. The functions share no state: each works from the row, product parameters and
 * prices passed in. For a close, ClosePriceOf gives the price, CheckCloseLots and ParseCloseBand
 * test the typed input, and BuildCloseOrder makes the record. For the stops, ComputeStopBands
 * works out the intervals and proposals, which StopLimitText and IsLevelOutOfRange then read.
 */
#include "orders/CloseRules.h"

#include "core/PriceHelpers.h"
#include "core/LangPublic.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/ProfitCalc.h"
#include "platform/TradeProtocol.h"
#include "tradesession/SymbolText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace {

CString CloseRulesPrice(int digits, double value)
{
    CString out;
    FormatPrice(out, digits, value);
    return out;
}

} // namespace

double ClosePriceOf(bool buyPosition, double bid, double ask)
{
    const double price = buyPosition ? bid : ask;
    return std::isfinite(price) && price > 0.0 ? price : 0.0;
}

RAVN5_DATA_ORDER BuildCloseOrder(const RAVN5_CHICANG_INDENT& row, const tagOddProductParams& p, double lots,
                                 double price, WORD range, const tagOddSender& s)
{
    RAVN5_DATA_ORDER o;
    // The row keeps the position id as text; text that does not start with a number gives 0 here.
    const DWORD posid = static_cast<DWORD>(std::strtoul(row.strID.ToUtf8().c_str(), nullptr, 10));
    o.id = posid;
    o.pos = posid;
    o.OrderRef = posid;
    o.AccountID = s.nAccountId;
    o.UserID = s.nUserId;
    o.GroupID = s.nGroupId;
    o.dr = row.dr == 1 ? 2 : 1;
    o.Type = tradeproto::kOrderMarketClose;
    o.Status = 1;
    o.Symbol = CString(row.strSymbol);
    o.volume = lots;
    // Without a symbol record the digits are not known, so the price goes out as given.
    o.price = p.bHasSymbol ? RoundByFormat(p.nDigits, price) : price;
    o.range = range;
    o.validity = 1;
    return o;
}

bool CheckCloseLots(double lots, double positionLots, double step)
{
    if (!std::isfinite(lots) || lots < 1e-4 || lots > positionLots + 1e-6) return false;
    if (std::fabs(step) < 1e-6) return true;
    const double d = lots / step;
    // 0.3 / 0.1 comes out just below 3; with 0.501 added it floors to 3 and passes. 0.25 / 0.1
    // gives 2.5, whose nearest is 3, half a step away, so it is refused.
    const double nearest = std::floor(d + 0.501);
    return std::fabs(nearest - d) < 0.001;
}

int ParseCloseBand(const CString& text, int maximum)
{
    const std::string t = CString(text).Trim().ToUtf8();
    if (t.empty()) return -1;
    char* end = nullptr;
    const long v = std::strtol(t.c_str(), &end, 10);
    // Text without digits, or with a tail as in "12a", gives the same -2 as a number beyond the
    // maximum.
    if (end == t.c_str() || *end != '\0' || v < 0 || v > maximum) return -2;
    return static_cast<int>(v);
}

int CloseBandMaximum(const tagOddProductParams* p)
{
    if (!p || !p->bHasSymbol) return 100;
    return p->nRangeRaw ? p->nRangeRaw : 1;
}

tagStopBands ComputeStopBands(const tagOddProductParams& p, bool buy, double close)
{
    // dStopPips and dMaxStopPips are already divided by the ratio in force,
    // which is never 0.
    tagStopBands b;
    b.dMinDist = p.dStopPips * p.dPipSize;
    b.dMaxDist = p.dMaxStopPips * p.dPipSize;
    // 1e12 stands in for "no maximum" and puts the far end of each interval beyond real prices.
    const double far = b.dMaxDist > 0 ? b.dMaxDist : 1e12;
    // Below the market: stop loss of a buy, take profit of a sell.
    const double belowLow = close - far, belowHigh = close - b.dMinDist;
    const double aboveLow = close + b.dMinDist, aboveHigh = close + far;
    if (buy) {
        b.dSlLow = belowLow, b.dSlHigh = belowHigh, b.dTpLow = aboveLow, b.dTpHigh = aboveHigh;
        b.dSlNearest = belowHigh, b.dTpNearest = aboveLow;
    } else {
        b.dSlLow = aboveLow, b.dSlHigh = aboveHigh, b.dTpLow = belowLow, b.dTpHigh = belowHigh;
        b.dSlNearest = aboveLow, b.dTpNearest = belowHigh;
    }
    // A proposal lies on a multiple of ten points, away from the market.
    CString text;
    // The flag is false for a level below the market and true for one above it. The text is read
    // back so that the proposed number has just the digits the text shows.
    FormatPriceWithDigits(text, p.nDigits, !buy, b.dSlNearest);
    b.dSlDefault = std::strtod(text.ToUtf8().c_str(), nullptr);
    FormatPriceWithDigits(text, p.nDigits, buy, b.dTpNearest);
    b.dTpDefault = std::strtod(text.ToUtf8().c_str(), nullptr);
    return b;
}

CString StopLimitText(const tagOddProductParams& p, bool buy, bool stopLoss, const tagStopBands& b)
{
    // A buy's stop loss and a sell's take profit lie below the market, the other two above it.
    const bool below = stopLoss == buy;
    CString text = below ? u"≤" : u"≥";
    text += CloseRulesPrice(p.nDigits, stopLoss ? b.dSlNearest : b.dTpNearest);
    return text;
}

bool IsLevelOutOfRange(const tagOddProductParams& p, const tagStopBands& b, bool stopLoss, double level,
                       CString* text)
{
    // An unknown product has no bands to test against: nothing is reported and the text is left
    // untouched.
    if (!p.bHasSymbol) return false;
    const double low = stopLoss ? b.dSlLow : b.dTpLow;
    const double high = stopLoss ? b.dSlHigh : b.dTpHigh;
    const bool out = !IsPriceInRange(p.nDigits, level, high, low);
    if (text) {
        CString format, range;
        // With 2 digits this builds "(%.2f - %.2f)", which the next call fills in.
        format.Format(u"(%%.%df - %%.%df)", p.nDigits, p.nDigits);
        range.Format(format.GetString(), std::max(low, 0.0), b.dMaxDist > 0 ? high : std::max(high, low));
        *text = LoadLangText(stopLoss ? 63441 : 63447) + u"\r\n" + range;
    }
    return out;
}

double ExpectedProfitAt(const RAVN5_CHICANG_INDENT& row, const tagOddProductParams& p,
                        const tagTradeProduct* product, double level)
{
    // A level this close to 0 means "not set", not a price of 0.
    if (std::fabs(level) < 0.001) return 0;
    // A buy opened at 1200.00 with a level of 1210.00 has a difference of 10; with 0.5 lots and a
    // contract of 100 the amount is 500 before conversion.
    const double diff = row.dr == 1 ? level - row.openprice : row.openprice - level;
    const double amount = RoundByFormat(p.nDigits, diff) * row.lots * static_cast<double>(p.nContract);
    return ConvertToAccountCurrency(row.dr == 1 ? 1 : 2, product, amount);
}

