// The order ticket's arithmetic, apart from its window: the trading values of
// the chosen product, the lots check, the allowed price bands of pending
// prices and stops, stops between points and prices, and the order records
// the ticket sends (market order, pending order, modification).
#pragma once

#include "platform/TradeRecords.h"
#include "tradesession/SymbolParams.h"
#include "win/CString.h"
#include "win/WinTypes.h"

#include <string>

// The trading values of the product the ticket shows.
struct tagOddProductParams
{
    std::string strSymbol; // trade symbol name (the symbol record's Name)
    bool bHasSymbol = false; // a symbol record stands behind the values
    BYTE bEnable = 0;
    int nDigits = 2;
    double dMinLots = 0.01;
    double dMaxLots = 0;
    double dLotStep = 0;
    DWORD nContract = 0;
    double dPipSize = 1.0;
    double dPointSize = 0.01;
    double dPipsPerUnit = 1.0;
    DWORD nLargePipsRatio = 0;
    BYTE nPipsRatio = 0;
    double dStopPips = 0; // minimum stop distance in pips
    double dMaxStopPips = 0; // maximum; 0 = no maximum
    int nRange = 1; // uRange_, at least 1 (the form's deviation)
    WORD nRangeRaw = 0; // uRange_ as the symbol has it (what a market order sends)
    WORD nRange2 = 0; // the symbol's second and third range values
    WORD nRange3 = 0;
    float fLotPreset[5] = {0, 0, 0, 0, 0};
    int nLotPresetCount = 0;
};

// The values of a symbol record: digits, lots, pips, stop distances, range
// and the lots presets (the first five). Pip and point size as the trade
// store gives them for the name.
void LoadProductParams(const RAVN5_DATA_SYMBOL& symbol, tagOddProductParams& p);

// LargePipsRatio, else PipsRatio, and 1 when both are 0 (never divides by 0).
DWORD PipsRatioInForce(const tagOddProductParams& p);
// How many decimals points take for the ratio (1: 0, 10: 1, 100: 2).
int GetPointDigits(DWORD ratio);

// The lots check of the ticket (CheckLotsAgainst with the product's values).
ELotsCheck CheckLotsValue(double lots, const tagOddProductParams& p, CString* hint);

// Bits of the band kind: 1 the band lies above the reference, 2 below, 4 the
// text begins with language text 63438.
enum EBandKind
{
    BAND_ABOVE = 1,
    BAND_BELOW = 2,
    BAND_PREFIX = 4,
};
// True when `value` lies outside the allowed band around `reference`:
// [ref + min, ref + max] above, [ref - max, ref - min] below, the distances
// StopLevel and MaxStopL in price units (no upper limit when MaxStopL is 0).
// In points mode (kinds 1 and 2) the value is a distance in pips. The text
// (when asked) lists the band with the product's digits.
bool CheckPriceRange(const tagOddProductParams& p, int kind, double reference, double value, bool pointsMode,
                     CString* text);

// What a stop box of the trade dialogs holds. A person who ticks a stop
// and types something that is no level must be told, not have the stop read
// as "none" (which sends the order, or removes the position's stop, without
// protection).
enum EStopText
{
    STOP_TEXT_NONE, // empty, the not-set marker, or a value within 0.001 of 0
    STOP_TEXT_LEVEL, // the whole trimmed text is a number above 0
    STOP_TEXT_BAD, // letters, a number with anything after it, below 0
};
// Reads a stop box's text; `level` gets the value of STOP_TEXT_LEVEL, else 0.
EStopText ReadStopText(const CString& text, const CString& notSet, double& level);

// Distances in pips to stop prices around the reference; a distance within
// 0.001 of 0 gives 0 (no stop).
void PointsToStopPrices(const tagOddProductParams& p, bool buy, double slPips, double tpPips, double reference,
                        double& sl, double& tp);

// What the form holds at a submit.
struct tagOddFormValues
{
    bool bBuy = true;
    int nOrderType = 1; // pending: 0 buy limit, 1 sell limit, 2 buy stop, 3 sell stop
    double dPrice = 0; // pending price as typed
    double dLots = 0;
    bool bStopLoss = false; // box ticked and a value entered
    bool bTakeProfit = false;
    double dStopLoss = 0; // price, or pips in points mode
    double dTakeProfit = 0;
    bool bPointsMode = false;
    int nValidity = 2; // 1 or 2
    double dAsk = 0;
    double dBid = 0;
};

// Who sends.
struct tagOddSender
{
    DWORD nUserId = 0;
    DWORD nAccountId = 0;
    DWORD nGroupId = 0;
    BYTE nRangeKind = 0; // the account's range kind: 0 uRange_, 4 the second, 2 the third
};

// The range a market order carries for the sender's kind.
WORD MarketOrderRange(const tagOddProductParams& p, BYTE rangeKind);

// The order records; `seq` is left 0 for the caller to number. Stops in
// points mode become prices from the reference (the market price, else the
// typed price); losspoint and winpoint carry the distances in the dealer's
// points (10^-digits), the same unit for market and pending orders.
RAVN5_DATA_ORDER BuildMarketOrder(const tagOddProductParams& p, const tagOddFormValues& f, const tagOddSender& s);
RAVN5_DATA_ORDER BuildPendingOrder(const tagOddProductParams& p, const tagOddFormValues& f, const tagOddSender& s);
// A modification of `original` (same id, type, direction, symbol, lots and
// validity) to the form's price and stops.
RAVN5_DATA_ORDER BuildModifyOrder(const tagOddProductParams& p, const tagOddFormValues& f, const tagOddSender& s,
                                  const RAVN5_DATA_ORDER& original);
// True when the modification changes neither price nor stops at the digits.
bool IsModifyUnchanged(const tagOddProductParams& p, const RAVN5_DATA_ORDER& sent, const RAVN5_DATA_ORDER& original);

// Order type byte of a pending type (0..3) and whether that type buys.
BYTE PendingTypeByte(int orderType);
bool PendingTypeBuys(int orderType);
