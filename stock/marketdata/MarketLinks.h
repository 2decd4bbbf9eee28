// What this layer offers the layers beside it through their interfaces: the
// trade data store's environment (quote dictionary, last prices, clocks, the
// display time zone) and the configuration's market-data link
// (classification keys; favourites through the favourites store).
#pragma once

#include "core/Config.h"
#include "tradesession/TradeEnvironment.h"

class CMarketTradeEnvironment : public ITradeEnvironment
{
public:
    bool GetDictItem(DWORD codeId, tagTradeDictInfo& out) const override;
    bool FindDictItemByName(const CString& name, tagTradeDictInfo& out) const override;
    bool IsDictLoaded() const override;
    int64_t GetServerTime() const override;
    int GetDisplayTimeZone() const override;
    CString FormatTimeInZone(int64_t utc) const override;
    bool GetQuoteLastPrice(DWORD codeId, double& price) const override;
    // The profit rules convert at the product's own close prices; the two
    // prices the trade store passes along are not needed for that.
    double ConvertToAccountCurrency(int side, const tagTradeProduct& product, double price, double price2,
                                    double amount) const override;
};

class CMarketConfigLink : public IConfigMarketData
{
public:
    std::vector<uint32_t> GetClassificationKeys() const override;
    int AddFavouriteBlock(const CString& name) override;
    int ClearFavouriteBlock(const CString& name) override;
    void SetFavouriteBlockCodes(const CString& name, const std::vector<int32_t>& codes) override;

    // The favourites store takes the block operations once it exists.
    static void SetFavouritesTarget(IConfigMarketData* target);
};

// Installs both (the program's start-up; tests too). Idempotent.
void InstallMarketDataLinks();
