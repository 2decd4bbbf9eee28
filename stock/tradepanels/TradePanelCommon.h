// Shared rules of the trade panels: money rounding, signed colours, the
// near-stop test, the account figures with the margin level and the margin
// warning that every window showing account figures uses, the texts of a
// deal's reason, and the trade sounds.
#pragma once

#include "tradesession/TradeSound.h"
#include "win/CString.h"
#include "win/Gdi.h"

#include <cstdint>
#include <functional>

struct RAVN5_DATA_DEAL;
struct RAVN5_DATA_ORDER;

// Money in the trade grids: times 100, plus 0.501 (minus for a negative
// value), truncated, divided by 100.
double RoundMoney(double value);
// Two decimals of RoundMoney.
CString FormatMoney(double value);
// A price with its digits.
CString FormatTradePrice(double value, int digits);

// The rise colour above 0.001, the fall colour below -0.001, the neutral
// colour between (the user's rise/fall colour mode decides which is which).
COLORREF GetTradeSignColor(double value);
COLORREF GetTradeRiseColor();
COLORREF GetTradeFallColor();
COLORREF GetTradeNeutralColor();
// The colour of a price move with the tolerance 10^-(digits+1): strictly
// inside it neutral, else rise or fall.
COLORREF GetPriceMoveColor(double move, int digits);

// Near-stop test: within 20 points of the market. A pip ratio of 0 (a
// symbol record without one) never marks: there is no point size to divide by.
bool IsNearStopLevel(int digits, int pipRatio, double closePrice, double stopPrice);
constexpr COLORREF kNearStopColor = 0x0A80DD;

// The eight values of an account block and their three colours.
struct tagAccountFigures
{
    CString strValue[8];
    COLORREF clrEquity = 0;
    COLORREF clrProfit = 0;
    COLORREF clrStopOut = 0;
};
// Computes the figures from balance, floating profit, margin, the margin-call
// threshold and the stop-out margin; not live: values 1..7 read "---".
void ComputeAccountFigures(tagAccountFigures& out, const CString& accountText, double balance, double profit,
                           double margin, double marginCall, double stopOut, bool live);
// The margin level text of every window ("---" without margin).
CString FormatMarginLevel(double balance, double profit, double margin);

// The margin warning: one flag for the whole process, so that the sound
// plays once per crossing whichever window computes the figures first. The
// flag is re-armed when the equity rises above the stop-out margin. Returns
// true when the warning sounded now.
bool RunMarginWarning(double stopOut, double equity);
bool IsMarginWarned();
void ResetMarginWarningForTest();

// The language texts of a deal row by its reason: kind (column 3), open or
// close (column 4) and whether the direction shown is the opposite of the
// deal's. Reasons 128 and 160 (partial and system closes) read as closes.
struct tagDealReasonTexts
{
    UINT nKindText = 0; // 0: empty
    UINT nOpenCloseText = 0;
    bool bOppositeDirection = false;
    bool bSystemComment = false; // column 10 = text 15087
};
tagDealReasonTexts GetDealReasonTexts(int reason);

// The pending-order list's cells of an order: its validity (language text
// 13072 for today, else 13090 until cancelled) and a stop level (empty when
// neither the level nor its point distance is set; with the order's stops
// given in points the distance, 1 for 0; else the level with the digits).
UINT GetPendingValidityText(const RAVN5_DATA_ORDER& order);
CString FormatPendingStop(const RAVN5_DATA_ORDER& order, double level, int points, int digits);

// Language texts of the panel that the tables have no number for.
constexpr UINT kTextCloseMark = 76001; // "平"
constexpr UINT kTextGuestLabel = 76002; // "游   客"
