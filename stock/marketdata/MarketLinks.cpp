#include "marketdata/MarketLinks.h"

#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/ProfitCalc.h"

namespace {

IConfigMarketData* g_favourites = nullptr;

void ToTradeDict(const tagDictItem& e, tagTradeDictInfo& out)
{
    out.nCodeId = e.nCodeId;
    out.nKind = e.cls[2];
    out.nDigits = e.nDigits;
    out.nPipsRatio = e.nPipRatio;
    out.nPermission = e.nPermission;
    out.strSymbolName = e.strSymbol;
    out.strNames[0] = e.strNameGB;
    out.strNames[1] = e.strNameBig5;
    out.strNames[2] = e.strNameEn;
}

} // namespace

bool CMarketTradeEnvironment::GetDictItem(DWORD codeId, tagTradeDictInfo& out) const
{
    tagDictItem e;
    if (!CData::GetInstance()->m_dict.GetItem(codeId, e)) return false;
    ToTradeDict(e, out);
    return true;
}

bool CMarketTradeEnvironment::FindDictItemByName(const CString& name, tagTradeDictInfo& out) const
{
    tagDictItem e;
    if (!CData::GetInstance()->m_dict.FindItemByName(name, e)) return false;
    ToTradeDict(e, out);
    return true;
}

bool CMarketTradeEnvironment::IsDictLoaded() const
{
    return CData::GetInstance()->m_dict.GetGeneration() > 0;
}

int64_t CMarketTradeEnvironment::GetServerTime() const
{
    return ::GetServerTime();
}

int CMarketTradeEnvironment::GetDisplayTimeZone() const
{
    return g_nDisplayTimeZone;
}

CString CMarketTradeEnvironment::FormatTimeInZone(int64_t utc) const
{
    CString out;
    ::FormatTimeInZone(utc, out);
    return out;
}

bool CMarketTradeEnvironment::GetQuoteLastPrice(DWORD codeId, double& price) const
{
    return CData::GetInstance()->m_marketData.GetLastPrice(codeId, price);
}

double CMarketTradeEnvironment::ConvertToAccountCurrency(int side, const tagTradeProduct& product, double, double,
                                                         double amount) const
{
    return ::ConvertToAccountCurrency(side, &product, amount);
}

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

void CMarketConfigLink::SetFavouritesTarget(IConfigMarketData* target)
{
    g_favourites = target;
}

void InstallMarketDataLinks()
{
    static CMarketTradeEnvironment env;
    static CMarketConfigLink link;
    SetTradeEnvironment(&env);
    CConfig::SetMarketDataLink(&link);
}
