#include "marketdata/MarketLinks.h"

#include "core/LangPublic.h"
#include "marketdata/Data.h"

namespace {

// Stays: a provider slot the program fills at start-up.
IConfigMarketData* g_favourites = nullptr;

} // namespace

std::vector<uint32_t> CMarketConfigLink::GetClassificationKeys() const
{
    std::vector<uint32_t> keys;
    for (DWORD k : CData::GetInstance()->m_fenLei.GetKeys()) keys.push_back(k);
    return keys;
}

// Without a target of its own the blob goes to the central store's favourites.
int CMarketConfigLink::AddFavouriteBlock(const CString& name)
{
    return g_favourites ? g_favourites->AddFavouriteBlock(name) : CData::GetInstance()->m_ziXuan.AddBlock(name);
}

int CMarketConfigLink::ClearFavouriteBlock(const CString& name)
{
    return g_favourites ? g_favourites->ClearFavouriteBlock(name) : CData::GetInstance()->m_ziXuan.ClearBlock(name);
}

void CMarketConfigLink::SetFavouriteBlockCodes(const CString& name, const std::vector<int32_t>& codes)
{
    if (g_favourites)
        g_favourites->SetFavouriteBlockCodes(name, codes);
    else
        CData::GetInstance()->m_ziXuan.SetBlockCodes(name, codes);
}

void CMarketConfigLink::FavouriteBlocksLoaded()
{
    if (g_favourites)
        g_favourites->FavouriteBlocksLoaded();
    else
        CData::GetInstance()->m_ziXuan.MarkUserBlocksLoaded();
}

void CMarketConfigLink::SetFavouritesTarget(IConfigMarketData* target) { g_favourites = target; }

void InstallMarketDataLinks()
{
    static CMarketConfigLink link;
    CConfig::SetMarketDataLink(&link);
    // A language switch renames the products.
    SetDictLanguageHandler([](int kind) { CData::GetInstance()->m_dict.ApplyLanguage(kind); });
}
