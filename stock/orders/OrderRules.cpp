/*
 * Turns a symbol record into product values, checks typed prices and lots against them and builds
 * the order records to send. LoadProductParams has to run first, since the bands, stops and
 * roundings are computed from the digits, ratio and pip size it sets. The three Build functions
 * share OrderRulesStops for the stop fields; the pending and modify ones hand it a copy of the
 * form with the direction corrected. Nothing is kept between calls: all input and output passes
 * through parameters.
 */
#include "orders/OrderRules.h"

#include "core/LangPublic.h"
#include "core/PriceHelpers.h"
#include "marketdata/MarketFormat.h"
#include "tradesession/TradeTexts.h"
#include "platform/TradeProtocol.h"

#include <cmath>
#include <cstdlib>

namespace {

constexpr UINT kTextBandPrefix = 63438;

// Whole pips times the ratio, without sign, capped because the record's field is a WORD: at ratio
// 10, 25 pips give 250 points, while 7000 would give 70000 and become 65535.
WORD OrderRulesPoints(const tagOddProductParams& p, double pips)
{
    const double points = std::trunc(std::fabs(pips)) * static_cast<double>(PipsRatioInForce(p));
    return points > 65535.0 ? WORD(65535) : static_cast<WORD>(points);
}

void OrderRulesStops(const tagOddProductParams& p, const tagOddFormValues& f, double reference, RAVN5_DATA_ORDER& o)
{
    // A ticked box with a value under 0.001 counts as no stop. When neither stop is left, the
    // record's stop fields keep the values they were constructed with.
    const bool any = (f.bStopLoss && std::fabs(f.dStopLoss) >= 0.001) ||
        (f.bTakeProfit && std::fabs(f.dTakeProfit) >= 0.001);
    if (!any) return;
    double sl = 0, tp = 0;
    if (f.bPointsMode) {
        const double slPips = f.bStopLoss ? f.dStopLoss : 0;
        const double tpPips = f.bTakeProfit ? f.dTakeProfit : 0;
        PointsToStopPrices(p, f.bBuy, slPips, tpPips, reference, sl, tp);
        o.losspoint = OrderRulesPoints(p, slPips);
        o.winpoint = OrderRulesPoints(p, tpPips);
    } else {
        // The tick decides, not the number: a value left in an unticked box must not reach the
        // order.
        sl = f.bStopLoss ? f.dStopLoss : 0;
        tp = f.bTakeProfit ? f.dTakeProfit : 0;
    }
    o.sl = RoundByFormat(p.nDigits, sl);
    o.tp = RoundByFormat(p.nDigits, tp);
    o.usedip = 0;
}

} // namespace

void LoadProductParams(const RAVN5_DATA_SYMBOL& s, tagOddProductParams& p)
{
    p.strSymbol = s.Name.ToUtf8();
    p.bHasSymbol = true;
    p.bEnable = s.Enable;
    p.nDigits = s.Digits;
    p.dMinLots = s.MinVolume;
    p.dMaxLots = s.MaxVolume;
    p.dLotStep = s.VolumeStep;
    p.nContract = s.Contract;
    p.nLargePipsRatio = s.LargePipsRatio;
    p.nPipsRatio = s.PipsRatio;
    // PipsRatioInForce reads both ratio fields from `p`, so they must be filled before this line.
    // With 5 digits, ratio 10 and StopLevel 50, the stop distance is 5 pips, a point 0.00001, a
    // pip 0.0001, and one price unit holds 10000 pips.
    const double ratio = static_cast<double>(PipsRatioInForce(p));
    p.dStopPips = s.StopLevel / ratio;
    p.dMaxStopPips = s.MaxStopL / ratio;
    p.nRangeRaw = s.uRange_;
    p.nRange = s.uRange_ ? s.uRange_ : 1;
    p.nRange2 = s.uRange2;
    p.nRange3 = s.uRange3;
    // The trade store's sizes of the symbol, from the record itself (the
    // store is asked by source names, the ticket holds the trade name).
    p.dPointSize = std::pow(10.0, -static_cast<int>(s.Digits));
    p.dPipSize = ratio * p.dPointSize;
    p.dPipsPerUnit = std::pow(10.0, s.Digits) / ratio;
    p.nLotPresetCount = 0;
    // `p` may still hold another product; without clearing, its presets would survive in the slots
    // the new symbol doesn't fill.
    for (float& f : p.fLotPreset) f = 0;
    for (double v : s.PresetVolumes) {
        if (p.nLotPresetCount >= 5) break;
        p.fLotPreset[p.nLotPresetCount++] = static_cast<float>(v);
    }
}

DWORD PipsRatioInForce(const tagOddProductParams& p)
{
    const DWORD r = p.nLargePipsRatio ? p.nLargePipsRatio : p.nPipsRatio;
    return r ? r : 1;
}

// Integer division only, so a ratio between powers of ten rounds down (50 gives 1) and anything
// below 10, also 0, gives 0.
int GetPointDigits(DWORD ratio)
{
    int n = 0;
    while (ratio >= 10) {
        ratio /= 10;
        ++n;
    }
    return n;
}

ELotsCheck CheckLotsValue(double lots, const tagOddProductParams& p, CString* hint)
{
    return CheckLotsAgainst(lots, p.dMinLots, p.dMaxLots, p.dLotStep, hint);
}

bool CheckPriceRange(const tagOddProductParams& p, int kind, double reference, double value, bool pointsMode,
                     CString* text)
{
    // Without a symbol record there is no band to test against: the answer is "not outside" and
    // `text` stays untouched.
    if (!p.bHasSymbol) return false;
    // From here on `value` is a price: with reference 1.2000 and a pip of 0.0001, 50 pips become
    // 1.2050 above or 1.1950 below. With BAND_PREFIX the value is taken as a price already.
    if (pointsMode && (kind & (BAND_ABOVE | BAND_BELOW)) && !(kind & BAND_PREFIX))
        value = (kind & BAND_ABOVE) ? reference + p.dPipSize * value : reference - p.dPipSize * value;
    const double minD = p.dStopPips * p.dPipSize;
    const bool unlimited = p.dMaxStopPips <= 0;
    // 1e12 only stands for "no far end" in the comparison; the text below leaves that end out.
    const double maxD = unlimited ? 1e12 : p.dMaxStopPips * p.dPipSize;
    double low = 0, high = 0;
    if (kind & BAND_ABOVE) {
        low = reference + minD;
        high = reference + maxD;
    } else {
        low = reference - maxD;
        high = reference - minD;
    }
    if (text) {
        *text = (kind & BAND_PREFIX) ? LoadLangText(kTextBandPrefix) : CString();
        CString format;
        // Formatted twice: the doubled percent signs survive the first pass, so 5 digits give
        // "(%.5f - %.5f)", which the second pass fills with the limits.
        format.Format(u"(%%.%df - %%.%df)", p.nDigits, p.nDigits);
        CString band;
        if (unlimited) {
            // Only the near end binds.
            CString one;
            one.Format((kind & BAND_ABOVE) ? u"(>= %%.%df)" : u"(<= %%.%df)", p.nDigits);
            band.Format(one.GetString(), (kind & BAND_ABOVE) ? low : high);
        } else {
            band.Format(format.GetString(), low, high);
        }
        *text += u"\r\n";
        *text += band;
    }
    // NaN and infinity count as outside. The test comes after the text, so the caller can still
    // show the allowed band.
    if (!std::isfinite(value)) return true;
    return !IsPriceInRange(p.nDigits, value, high, low);
}

void PointsToStopPrices(const tagOddProductParams& p, bool buy, double slPips, double tpPips, double reference,
                        double& sl, double& tp)
{
    sl = std::fabs(slPips) < 0.001 ? 0 : (buy ? reference - slPips * p.dPipSize : reference + slPips * p.dPipSize);
    tp = std::fabs(tpPips) < 0.001 ? 0 : (buy ? reference + tpPips * p.dPipSize : reference - tpPips * p.dPipSize);
}

WORD MarketOrderRange(const tagOddProductParams& p, BYTE rangeKind)
{
    if (rangeKind == 4) return p.nRange2;
    if (rangeKind == 2) return p.nRange3;
    // Kind 0 and any other kind: the symbol's own range (0 when it has none).
    return p.nRangeRaw;
}

RAVN5_DATA_ORDER BuildMarketOrder(const tagOddProductParams& p, const tagOddFormValues& f, const tagOddSender& s)
{
    RAVN5_DATA_ORDER o;
    o.GroupID = s.nGroupId;
    o.UserID = s.nUserId;
    o.AccountID = s.nAccountId;
    o.dr = f.bBuy ? 1 : 2;
    o.Type = tradeproto::kOrderMarket;
    o.Status = 1;
    o.Symbol = CString(p.strSymbol);
    o.volume = f.dLots;
    o.range = MarketOrderRange(p, s.nRangeKind);
    // A buy deals at the ask, a sell at the bid. The stops are measured from this unrounded price
    // and rounded on their own.
    const double price = f.bBuy ? f.dAsk : f.dBid;
    o.price = RoundByFormat(p.nDigits, price);
    o.validity = 1;
    OrderRulesStops(p, f, price, o);
    return o;
}

RAVN5_DATA_ORDER BuildPendingOrder(const tagOddProductParams& p, const tagOddFormValues& f, const tagOddSender& s)
{
    RAVN5_DATA_ORDER o;
    o.GroupID = s.nGroupId;
    o.UserID = s.nUserId;
    o.AccountID = s.nAccountId;
    // The pending type fixes the direction; the form's bBuy is not looked at. The copy `g` carries
    // the derived side, or the stops could land on the wrong side of the price.
    const bool buy = PendingTypeBuys(f.nOrderType);
    o.dr = buy ? 1 : 2;
    o.Type = PendingTypeByte(f.nOrderType);
    o.Status = 1;
    o.Symbol = CString(p.strSymbol);
    o.volume = f.dLots;
    o.price = f.dPrice;
    o.validity = f.nValidity == 2 ? 2 : 1;
    tagOddFormValues g = f;
    g.bBuy = buy;
    OrderRulesStops(p, g, f.dPrice, o);
    return o;
}

RAVN5_DATA_ORDER BuildModifyOrder(const tagOddProductParams& p, const tagOddFormValues& f, const tagOddSender& s,
                                  const RAVN5_DATA_ORDER& original)
{
    RAVN5_DATA_ORDER o;
    // Identity, side, type, lots and validity come from the original, so the form can only change
    // price and stops.
    o.id = original.id;
    o.OrderRef = original.id;
    o.GroupID = s.nGroupId;
    o.UserID = s.nUserId;
    o.AccountID = s.nAccountId;
    o.dr = original.dr;
    o.Type = original.Type;
    o.Status = 1;
    o.Symbol = original.Symbol;
    o.volume = original.volume; // the lots of a pending order cannot change
    o.price = f.dPrice;
    o.validity = original.validity;
    tagOddFormValues g = f;
    g.bBuy = original.dr == 1;
    OrderRulesStops(p, g, f.dPrice, o);
    return o;
}

bool IsModifyUnchanged(const tagOddProductParams& p, const RAVN5_DATA_ORDER& sent, const RAVN5_DATA_ORDER& original)
{
    return IsPriceEqual(p.nDigits, sent.price, original.price) && std::fabs(sent.volume - original.volume) < 0.001 &&
        IsPriceEqual(p.nDigits, sent.sl, original.sl) && IsPriceEqual(p.nDigits, sent.tp, original.tp);
}

// A type outside 0..3 falls through to a limit order here and to a sell in PendingTypeBuys.
BYTE PendingTypeByte(int orderType)
{
    return orderType == 2 || orderType == 3 ? tradeproto::kOrderStop : tradeproto::kOrderLimit;
}

bool PendingTypeBuys(int orderType) { return orderType == 0 || orderType == 2; }

EStopText ReadStopText(const CString& text, const CString& notSet, double& level)
{
    level = 0;
    CString t = text;
    t.Trim();
    if (t.IsEmpty() || t == notSet) return STOP_TEXT_NONE;
    const std::string utf8 = t.ToUtf8();
    char* end = nullptr;
    // strtod also accepts "nan" and "inf", and turns "1e999" into infinity; the finite test below
    // rejects them.
    const double v = std::strtod(utf8.c_str(), &end);
    // The whole text is the number: "2400x" is not 2400, "abc" not 0.
    if (end == utf8.c_str() || *end != '\0' || !std::isfinite(v)) return STOP_TEXT_BAD;
    // Tested before the sign, so "-0.0005" still means no stop while "-5" is bad input.
    if (std::fabs(v) < 0.001) return STOP_TEXT_NONE;
    if (v < 0) return STOP_TEXT_BAD;
    level = v;
    return STOP_TEXT_LEVEL;
}
