// What this layer offers the configuration through its interface: the
// market-data link (classification keys; favourites through the favourites
// store). The trade store's links are installed by the trade session layer
// (tradesession/TradeLinks.h).
#pragma once

#include "core/Config.h"

class CMarketConfigLink : public IConfigMarketData
{
public:
    std::vector<uint32_t> GetClassificationKeys() const override;
    int AddFavouriteBlock(const CString& name) override;
    int ClearFavouriteBlock(const CString& name) override;
    void SetFavouriteBlockCodes(const CString& name, const std::vector<int32_t>& codes) override;
    void FavouriteBlocksLoaded() override;

    // The favourites store takes the block operations once it exists.
    static void SetFavouritesTarget(IConfigMarketData* target);
};

// Installs the link (the program's start-up; tests too). Idempotent.
void InstallMarketDataLinks();
