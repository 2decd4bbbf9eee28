// What the trade data store needs from the rest of the program: the quote
// dictionary, the symbol registry, the trade-server clock, the configuration
// and a few market-data services. The store sits below the configuration and
// beside the market-data stores, so it reaches them through this interface;
// the program installs its implementation at start-up, tests install fakes.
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
    DWORD nCodeId = 0;          // product code id
    int nKind = 0;              // 3 quote only; 4 and 5 show no currencies in the contract specification
    int nDigits = 2;
    WORD nPipsRatio = 1;
    uint64_t nPermission = 0;   // 64-bit permission mask
    CString strSymbolName;      // the entry's symbol name (the trade name in dictionary modes)
    CString strNames[3];        // display names: simplified, traditional, English
};

class ITradeEnvironment
{
public:
    virtual ~ITradeEnvironment() = default;

    // Quote dictionary (false: no entry).
    virtual bool GetDictItem(DWORD codeId, tagTradeDictInfo& out) const { return false; }
    virtual bool FindDictItemByName(const CString& name, tagTradeDictInfo& out) const { return false; }
    virtual bool IsDictLoaded() const { return false; }

    // Symbol registry: the shared record of a symbol id, or null.
    virtual std::shared_ptr<RAVN5_DATA_SYMBOL> FindRegistrySymbol(DWORD symbolId) const { return nullptr; }

    // Trade-server clock in UTC seconds; 0 while not known.
    virtual int64_t GetServerTime() const { return 0; }
    // Display time zone in whole hours (-12..12).
    virtual int GetDisplayTimeZone() const { return 0; }
    // A UTC time as the program shows it in the display time zone.
    virtual CString FormatTimeInZone(int64_t utc) const { return CString(); }

    // Configuration of the current login.
    virtual CString GetUserName() const { return CString(); }
    virtual bool IsDemo() const { return false; }
    // Client configuration "company-mode" (kind 1): ANDed with permission masks.
    virtual int GetCompanyMode() const { return -1; }
    // Client configuration "symbolparam-ndigits" (kind 4).
    virtual int GetDefaultSymbolDigits() const { return 2; }
    // Client ini [FUNCCTL] "endtime-show" (default 1).
    virtual int GetEndTimeShow() const { return 1; }
    // Spread display mode: 1 floating, 2 fixed, other by the symbol's spread.
    virtual int IsSpreadFloat() const { return 0; }
    // The configured gold and silver codes.
    virtual CString GetXauUsdCode() const { return CString(); }
    virtual CString GetXagUsdCode() const { return CString(); }

    // Last price of a quote code id (false: no quote).
    virtual bool GetQuoteLastPrice(DWORD codeId, double& price) const { return false; }
    // An amount in a product's profit currency converted into the account
    // currency at the given prices (the market data layer's profit rules).
    // Without the market data layer the amount stays as it is.
    virtual double ConvertToAccountCurrency(int side, const tagTradeProduct& product, double price,
                                            double price2, double amount) const { return amount; }

    // Tells the cell-mode windows that something they show changed (code 36).
    virtual void NotifyDeepReport(WPARAM code, LPARAM lParam) const {}
};

// The installed environment (never null: a default one answers "not known").
ITradeEnvironment* GetTradeEnvironment();
// Installs an environment (not owned); null restores the default.
void SetTradeEnvironment(ITradeEnvironment* env);
