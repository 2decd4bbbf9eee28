// The arithmetic of closing positions and of setting a position's stop loss
// and take profit, apart from the dialogs: the close price of a position,
// the close order record, the lots and band checks, the allowed stop bands
// around the close price, the proposed levels and the expected profit.
#pragma once

#include "core/Log.h" // MaskAccountText

#include "orders/OrderRules.h"
#include "platform/TradeRecords.h"
#include "win/CString.h"
#include "win/WinTypes.h"

struct tagTradeProduct;

// The price a position is closed at: a buy position at the sale price (bid),
// a sell position at the buy price (ask). 0 when that side has no price yet:
// a close is never sent at a price of 0 or of the other side.
double ClosePriceOf(bool buyPosition, double bid, double ask);

// The close request of one position: kind market close for the position id,
// the opposite direction, the lots, the price (rounded to the digits) and
// the accepted deviation `range`, which is the band the user checked.
RAVN5_DATA_ORDER BuildCloseOrder(const RAVN5_CHICANG_INDENT& row, const tagOddProductParams& p, double lots,
                                 double price, WORD range, const tagOddSender& s);

// Lots of a close: at least 1e-4, at most the position's lots, a whole
// multiple of the step (a step within 1e-6 of 0 lets any lots pass).
bool CheckCloseLots(double lots, double positionLots, double step);

// The band of a close: the trimmed text must hold an integer within
// [0, maximum]. -1 for an empty text, -2 out of range, else the band.
int ParseCloseBand(const CString& text, int maximum);
// The band maximum of a product: its range, 1 when it has 0; 100 unknown.
int CloseBandMaximum(const tagOddProductParams* p);

// Stop-loss and take-profit of an open position against its close price.
struct tagStopBands
{
    double dMinDist = 0; // StopLevel in price units
    double dMaxDist = 0; // MaxStopL in price units; 0 = no maximum
    // Allowed intervals [low, high] of each level.
    double dSlLow = 0, dSlHigh = 0;
    double dTpLow = 0, dTpHigh = 0;
    // Nearest allowed levels and what a ticked box proposes.
    double dSlNearest = 0, dTpNearest = 0;
    double dSlDefault = 0, dTpDefault = 0;
};
// The ratio in force never divides by 0 (see PipsRatioInForce).
tagStopBands ComputeStopBands(const tagOddProductParams& p, bool buyPosition, double closePrice);
// "≤1234.06" / "≥1235.06": the limit text beside each level's edit.
CString StopLimitText(const tagOddProductParams& p, bool buyPosition, bool stopLoss, const tagStopBands& b);
// True when the level lies outside its allowed interval; `text` (when
// given) gets the level's message and the interval on a second line.
bool IsLevelOutOfRange(const tagOddProductParams& p, const tagStopBands& b, bool stopLoss, double level,
                       CString* text);
// Profit of closing the position at `level` in the account currency (USD
// products; crosses through the store's conversion).
double ExpectedProfitAt(const RAVN5_CHICANG_INDENT& row, const tagOddProductParams& p,
                        const tagTradeProduct* product, double level);

