#include "marketdata/MarketLinks.h"

#include "marketdata/Data.h"

namespace {

IConfigMarketData* g_favourites = nullptr;

} // namespace

std::vector<uint32_t> CMarketConfigLink::GetClassificationKeys() const
{
    std::vector<uint32_t> keys;
    for (DWORD k : CData::GetInstance()->m_fenLei.GetKeys()) keys.push_back(k);
    return keys;
}

int CMarketConfigLink::AddFavouriteBlock(const CString& name)
{
    return g_favourites ? g_favourites->AddFavouriteBlock(name) : -1;
}

int CMarketConfigLink::ClearFavouriteBlock(const CString& name)
{
    return g_favourites ? g_favourites->ClearFavouriteBlock(name) : -1;
}

void CMarketConfigLink::SetFavouriteBlockCodes(const CString& name, const std::vector<int32_t>& codes)
{
    if (g_favourites) g_favourites->SetFavouriteBlockCodes(name, codes);
}

void CMarketConfigLink::SetFavouritesTarget(IConfigMarketData* target) { g_favourites = target; }

void InstallMarketDataLinks()
{
    static CMarketConfigLink link;
    CConfig::SetMarketDataLink(&link);
}
