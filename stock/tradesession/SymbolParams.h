// The order dialogs' view of each symbol of the account's group, keyed by
// the symbol's display name: lots, digits, pip ratio, stop distance, price
// step and trade state as the ticket, the close dialog and the panes read
// them. Filled from the symbol list at every login, rewritten when a symbol
// changes, emptied at every login and every session reset. GUI thread only.
#pragma once

#include "platform/TradeRecords.h"
#include "win/CString.h"
#include "win/WinTypes.h"

#include <map>
#include <memory>
#include <string>

struct tagSymbolParam
{
    std::string strName; // display name
    std::string strSecondName;
    double dDefaultLots = 1.0; // as the product's: first preset, else minimum (InitialLotsOf)
    DWORD nContract = 0;
    int nDigits = 0;
    // LargePipsRatio, else PipsRatio, else 1: never 0.
    DWORD nPipRatio = 1;
    // The symbol's minimum stop distance in pips (twice, as the dialogs
    // keep a lower and an upper copy).
    double dStopLevel = 0;
    double dStopLevel2 = 0;
    std::string strSource;
    BYTE bTradeState = 0;
    BYTE bEnable = 0;
    double dPointSize = 1; // 10^-digits
    double dPriceStep = 0.0001;
    double dMinVolume = 0;
    double dVolumeStep = 0;
    double dMaxVolume = 0;
};

// The lots check of every order path. Lots must lie within [minimum,
// maximum] and be a whole multiple of the step (a step within 1e-6 of 0 lets
// any lots pass); lots within 0.001 of the maximum pass the step test. The
// hint gets what failed, in the user's language.
enum ELotsCheck
{
    LOTS_OK = 0,
    LOTS_NOT_STEP = 1, // not a multiple of the step
    LOTS_OUT_OF_RANGE = 2, // below 0.0001, below the minimum or above the maximum
};
ELotsCheck CheckLotsAgainst(double lots, double minLots, double maxLots, double step, CString* hint);

class CSymbolParamMap
{
public:
    static CSymbolParamMap& Instance();

    // Adds the symbol's record under its display name (a record already
    // there is rewritten, keeping its default lots).
    void Insert(const RAVN5_DATA_SYMBOL& symbol, const CString& xauCode, const CString& xagCode);
    // Rewrites the record of the symbol's display name, when there is one;
    // the default lots and the name stay.
    bool Update(const RAVN5_DATA_SYMBOL& symbol, const CString& xauCode, const CString& xagCode);
    void Remove(const std::string& displayName);
    std::shared_ptr<const tagSymbolParam> Find(const std::string& displayName) const;
    size_t Size() const { return m_map.size(); }
    void Clear() { m_map.clear(); }

    // The values of one symbol (gold and silver codes decide the price step).
    static void Fill(tagSymbolParam& param, const RAVN5_DATA_SYMBOL& symbol, const CString& xauCode,
                     const CString& xagCode);

private:
    std::map<std::string, std::shared_ptr<tagSymbolParam>> m_map;
};
