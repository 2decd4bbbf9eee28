// What the market stores ask of the trade data store: its products, the
// symbol trade checks, the account currency, trade times and holidays, and a
// place for the session clock and for the market window's observer. The
// trade store sits above this layer, so it installs its implementation here
// at start-up (InstallTradeSessionLinks); until then every question gets the
// "not known" answer listed with it.
//
// The two records below are the trade store's; they live here because the
// profit rules and the trade-info cache read their fields.
#pragma once

#include "platform/TradeRecords.h"
#include "win/CString.h"
#include "win/WinTypes.h"
#include "win/Window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// One product of the group; shared by both product maps.
struct tagTradeProduct
{
    std::string strTradeName; // the symbol record's Name
    std::string strSourceName; // the symbol record's Source (key of the first map)
    CString strDisplayName; // the symbol record's DipName (key of the second map)
    std::shared_ptr<RAVN5_DATA_SYMBOL> pSymbol; // registry record, null when unknown
    double dBuyPrice = 0; // latest prices, set by the controller from quotes
    double dSellPrice = 0;
    double dUsdPrice = 0; // the price used for dollar conversion
    DWORD nSymbolId = 0;
    DWORD nQuoteCodeId = 0; // 0 in a product built from a symbol record here
    std::vector<std::shared_ptr<RAVN5_CHICANG_INDENT>> holdingRows;
    int nHoldingCount = 0;
    // The lots the product offers before anything else is known (its first
    // preset, else its minimum), set when the product is made. What a window
    // offers is the trade settings' to say (CTradeSettings::LotsToOffer).
    double dDefaultLots = 1.0;
};

// Result of the symbol trade checks.
struct tagSymbolTradeInfo
{
    int nDigits = 2;
    int nTradable = 0;
    int nCode = 0; // trade state, or 404 / 405 / 406
    CString strDisplayName;
    CString strTradeName;
    CString strCode;
    int nPipsRatio = 1;
    int nReserved = 0;
    int nDictFlag = 1; // 0 when the quote dictionary does not know the name
};

class ITradeStoreLink
{
public:
    virtual ~ITradeStoreLink() = default;

    // A product by trade name (a name with "." also without them), or null.
    virtual std::shared_ptr<tagTradeProduct> FindProduct(const CString& tradeName) const = 0;
    // A product by source name, the code text of its quote id; or null.
    virtual std::shared_ptr<tagTradeProduct> FindProductBySource(const std::string& sourceName) const = 0;
    // The symbol trade checks of a quote code id (false: not known).
    virtual bool GetSymbolTradeInfo(DWORD codeId, tagSymbolTradeInfo& info) const = 0;
    // A trade name as the group shows it (the name itself when not mapped).
    virtual std::string MapSymbolName(const std::string& tradeName) const = 0;
    // The quote code id of a trade name (false before the group or when unknown).
    virtual bool GetQuoteIdByTradeSymbol(const std::string& tradeName, DWORD& codeId) const = 0;
    // The current group's currency (empty while no group).
    virtual CString GetAccountCurrency() const = 0;
    virtual std::vector<std::shared_ptr<RAVN5_TRADETIME_INFO>> GetTradeTimeList() const = 0;
    virtual std::vector<std::shared_ptr<RAVN5_HOLIDAY_INFO>> GetHolidayList() const = 0;
    // The session clock as the quote source reports it (UTC seconds).
    virtual void SetSessionTime(int64_t utc) = 0;
    // Registers a window for the trade store's change codes.
    virtual void AddObserver(HWND hWnd) = 0;
};

// The installed link (never null: a default one answers "not known").
ITradeStoreLink* GetTradeStoreLink();
// Installs a link (not owned); null restores the default.
void SetTradeStoreLink(ITradeStoreLink* link);
