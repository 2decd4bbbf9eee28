// What the trade data store needs from the rest of the program: the quote
// dictionary, the symbol registry, the trade-server clock, the configuration,
// the profit rules and the cell-mode change channel. The store asks through
// this interface so that tests can answer for the rest of the program; the
// program installs CTradeEnvironment (tradesession/TradeLinks.h) at start-up.
// Without an installed implementation every question gets the "not known"
// answer listed with it.
#pragma once

#include "win/CString.h"
#include "win/WinTypes.h"

#include <cstdint>
#include <memory>

struct RAVN5_DATA_SYMBOL;
struct tagTradeProduct;

// The fields of a quote dictionary entry that the trade side reads.
struct tagTradeDictInfo
{
    DWORD nCodeId = 0; // product code id
    int nKind = 0; // 3 quote only; 4 and 5 show no currencies in the contract specification
    int nDigits = 2;
    WORD nPipsRatio = 1;
    uint64_t nPermission = 0; // 64-bit permission mask
    CString strSymbolName; // the entry's symbol name (the trade name in dictionary modes)
    CString strNames[3]; // display names: simplified, traditional, English
};

class ITradeEnvironment
{
public:
    virtual ~ITradeEnvironment() = default;

    // Quote dictionary (false: no entry).
    virtual bool GetDictItem(DWORD codeId, tagTradeDictInfo& out) const = 0;
    virtual bool FindDictItemByName(const CString& name, tagTradeDictInfo& out) const = 0;
    virtual bool IsDictLoaded() const = 0;

    // Symbol registry: the shared record of a symbol id, or null.
    virtual std::shared_ptr<RAVN5_DATA_SYMBOL> FindRegistrySymbol(DWORD symbolId) const = 0;

    // Trade-server clock in UTC seconds; 0 while not known.
    virtual int64_t GetServerTime() const = 0;
    // Display time zone in whole hours (-12..12).
    virtual int GetDisplayTimeZone() const = 0;
    // A UTC time as the program shows it in the display time zone.
    virtual CString FormatTimeInZone(int64_t utc) const = 0;

    // Configuration of the current login.
    virtual CString GetUserName() const = 0;
    virtual bool IsDemo() const = 0;
    // Client configuration "company-mode" (kind 1): ANDed with permission masks.
    virtual int GetCompanyMode() const = 0;
    // Client configuration "symbolparam-ndigits" (kind 4).
    virtual int GetDefaultSymbolDigits() const = 0;
    // Client ini [FUNCCTL] "endtime-show" (default 1).
    virtual int GetEndTimeShow() const = 0;
    // Spread display mode: 1 floating, 2 fixed, other by the symbol's spread.
    virtual int IsSpreadFloat() const = 0;
    // The configured gold and silver codes.
    virtual CString GetXauUsdCode() const = 0;
    virtual CString GetXagUsdCode() const = 0;

    // Last price of a quote code id (false: no quote).
    virtual bool GetQuoteLastPrice(DWORD codeId, double& price) const = 0;
    // An amount in a product's profit currency converted into the account
    // currency at the given prices (the market data layer's profit rules);
    // "not known": the amount as it is.
    virtual double ConvertToAccountCurrency(int side, const tagTradeProduct& product, double price, double price2,
                                            double amount) const = 0;

    // Tells the cell-mode windows that something they show changed (code 36).
    virtual void NotifyDeepReport(WPARAM code, LPARAM lParam) const = 0;
};

// The installed environment (never null: a default one answers "not known").
ITradeEnvironment* GetTradeEnvironment();
// Installs an environment (not owned); null restores the default.
void SetTradeEnvironment(ITradeEnvironment* env);
