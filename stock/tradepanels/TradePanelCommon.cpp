/*
 * Turns raw account, order and price numbers into the texts, text numbers and colours that trade
 * panels show. Account figures are rounded to cents first, then summed, formatted and coloured by
 * sign, with small tolerances so that floating-point residue does not count as a gain or loss.
 * Most functions depend only on their arguments and the user's colour settings. The margin warning
 * is the exception: it keeps a flag in the shared panel state between calls, so its result depends
 * on earlier ones.
 */
#include "tradepanels/TradePanelCommon.h"
#include "tradepanels/TradePanelsState.h"

#include "core/ColorManager.h"
#include "core/Log.h"
#include "core/UserUsageHabit.h"
#include "marketdata/MarketFormat.h"
#include "tradesession/TradeStartParam.h"
#include "win/AppFolder.h"
#include "platform/TradeRecords.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace {

constexpr int kRoleNeutral = 174;
#define g_bMarginWarned (TradePanelsState().bMarginWarned)

} // namespace

// Adds slightly more than a half away from zero, then truncates, so a half stored just too low
// still rounds up: 1.005 scales to 100.4999..., becomes 101.0009... and gives 1.01. The scaled
// value must fit in 64 bits.
double RoundMoney(double value)
{
    const double scaled = value * 100.0 + (value < 0 ? -0.501 : 0.501);
    return static_cast<double>(static_cast<int64_t>(scaled)) / 100.0;
}

CString FormatMoney(double value) { return FormatTradePrice(RoundMoney(value), 2); }

CString FormatTradePrice(double value, int digits)
{
    if (digits < 0) digits = 0;
    if (digits > 10) digits = 10;
    CString text;
    text.Format(u"%.*f", digits, value);
    // "-0.00" reads as zero.
    if (text.GetLength() > 0 && text[0] == u'-') {
        bool zero = true;
        for (int i = 1; i < text.GetLength(); ++i)
            if (text[i] != u'0' && text[i] != u'.') zero = false;
        if (zero) text = text.Mid(1);
    }
    return text;
}

COLORREF GetTradeRiseColor()
{
    return CColorManager::GetInstance()->GetUpColor(CUserUsageHabit::GetInstance()->GetUpDownColorMode());
}

COLORREF GetTradeFallColor()
{
    return CColorManager::GetInstance()->GetDownColor(CUserUsageHabit::GetInstance()->GetUpDownColorMode());
}

COLORREF GetTradeNeutralColor() { return CColorManager::GetInstance()->GetColor(kRoleNeutral); }

COLORREF GetTradeSignColor(double value)
{
    if (value > 0.001) return GetTradeRiseColor();
    if (value < -0.001) return GetTradeFallColor();
    return GetTradeNeutralColor();
}

COLORREF GetPriceMoveColor(double move, int digits)
{
    // A tenth of the last shown digit: with 2 digits it is 0.001, so a move of 0.0005 is neutral
    // and one of 0.01 is coloured.
    const double tolerance = std::pow(10.0, -(digits + 1));
    if (move > -tolerance && move < tolerance) return GetTradeNeutralColor();
    return move > 0 ? GetTradeRiseColor() : GetTradeFallColor();
}

bool IsNearStopLevel(int digits, int pipRatio, double closePrice, double stopPrice)
{
    if (pipRatio <= 0 || digits < 0 || digits > 9) return false;
    int64_t pow10 = 1;
    for (int i = 0; i < digits; ++i) pow10 *= 10;
    // With 5 digits and a ratio of 10 this is 10000, so a gap of 0.0015 counts as 15 and is near,
    // while 0.0025 counts as 25 and is not. Exactly 20 is still near.
    const int64_t pointsPerUnit = pow10 / pipRatio;
    const double close = RoundByFormat(digits, closePrice);
    const float distance = static_cast<float>(static_cast<double>(pointsPerUnit) * std::fabs(close - stopPrice));
    const double rounded = RoundByFormat(4, static_cast<double>(distance));
    return RoundByFormat(4, rounded - 20.0) <= 1e-5;
}

CString FormatMarginLevel(double balance, double profit, double margin)
{
    // The negated test also sends a NaN margin to the dashes.
    if (!(margin > 1e-6)) return CString(u"---");
    const double e = RoundByFormat(2, balance + profit);
    const double m = RoundByFormat(2, margin);
    const double ratio = (m > -1e-6 && m < 1e-6) ? 0.0 : e / m;
    CString text;
    text.Format(u"%.2f%%", ratio * 100.0 * 100.0 / 100.0);
    return text;
}

void ComputeAccountFigures(tagAccountFigures& out, const CString& accountText, double balance, double profit,
                           double margin, double marginCall, double stopOut, bool live)
{
    const double B = RoundPrice(2, balance);
    const double F = RoundPrice(2, profit);
    const double M = RoundPrice(2, margin);
    out.strValue[0] = accountText;
    out.strValue[1].Format(u"%.2f", B);
    // Adds the rounded parts so the total agrees with the figures shown: 100.004 and 0.004 give
    // 100.00, where the raw sum would show 100.01.
    FormatPrice(out.strValue[2], 2, F + B);
    FormatPriceOrDash(out.strValue[3], false, 2, RoundPrice(2, stopOut));
    if (std::fabs(margin) < 0.0001)
        out.strValue[4] = u"0.00";
    else
        FormatPrice(out.strValue[4], 2, M);
    if (std::fabs(balance + profit - margin) < 0.0001)
        out.strValue[5] = u"0.00";
    else
        FormatPrice(out.strValue[5], 2, B + F - M);
    if (std::fabs(profit) < 0.0001)
        out.strValue[6] = u"0.00";
    else
        FormatPrice(out.strValue[6], 2, F);
    out.strValue[7] = FormatMarginLevel(balance, profit, margin);
    // Must come after the slots are filled, since it overwrites them; slot 0, the account text,
    // stays.
    if (!live)
        for (int i = 1; i < 8; ++i) out.strValue[i] = u"---";
    out.clrEquity = GetTradeSignColor(F + B - balance);
    out.clrProfit = GetTradeSignColor(profit);
    out.clrStopOut = (live && marginCall >= balance + profit && marginCall > 1e-6) ? GetTradeFallColor()
                                                                                    : GetTradeNeutralColor();
}

// Returns true only on the call that plays the sound. With a stopOut of 500, equity of 480 warns,
// 470 stays silent, 510 re-arms, and 500 warns again because equality counts.
bool RunMarginWarning(double stopOut, double equity)
{
    // Above the stop-out margin (or not comparable) the warning is re-armed.
    if (!(stopOut >= equity)) {
        g_bMarginWarned = false;
        return false;
    }
    if (g_bMarginWarned) return false;
    PlayTradeSound(4, u"margin_warn.wav");
    g_bMarginWarned = true;
    return true;
}

bool IsMarginWarned() { return g_bMarginWarned; }
void ResetMarginWarningForTest() { g_bMarginWarned = false; }

UINT GetPendingValidityText(const RAVN5_DATA_ORDER& order) { return order.validity == 1 ? 13072u : 13090u; }

CString FormatPendingStop(const RAVN5_DATA_ORDER& order, double level, int points, int digits)
{
    if (std::fabs(level) < 0.001 && points == 0) return CString();
    if (order.usedip) {
        CString text;
        // Zero points get this far only when a level is set, and are shown as 1.
        text.Format(u"%d", points == 0 ? 1 : points);
        return text;
    }
    return FormatTradePrice(level, digits);
}

tagDealReasonTexts GetDealReasonTexts(int reason)
{
    tagDealReasonTexts t;
    // Matches whole values, not bits: 160 shares its texts with 64, not with 32 or 128. An unknown
    // reason gets 0 as its first text number.
    switch (reason) {
    case 1: t = {15093, 7600, false, false}; break;
    case 2: t = {8821, 7600, false, false}; break;
    case 4: t = {8818, 7600, false, false}; break;
    case 8:
    case 128: t = {15093, kTextCloseMark, true, false}; break;
    case 16: t = {29279, kTextCloseMark, true, false}; break;
    case 32: t = {29282, kTextCloseMark, true, false}; break;
    case 64:
    case 160: t = {15093, kTextCloseMark, true, true}; break;
    default: t = {0, kTextCloseMark, true, false}; break;
    }
    return t;
}
