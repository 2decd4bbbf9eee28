/*
 * Passes calls between the trade store and the market stores, so that neither has to call the
 * other directly. One adapter answers the trade store from the quote dictionary, symbol registry,
 * market data and configuration; the other answers the market stores from CTradeData. Neither
 * adapter has data members: a call looks up the singleton or free function it needs at that
 * moment, so an answer reflects the state at the time of the call. InstallTradeSessionLinks
 * registers both adapters and has to run before calls can arrive through them.
 */
#include "tradesession/TradeLinks.h"

#include "core/ClientConfig.h"
#include "core/Config.h"
#include "marketdata/Data.h"
#include "marketdata/DeepReportData.h"
#include "marketdata/InterfaceSymbol.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/MarketLinks.h"
#include "marketdata/ProfitCalc.h"
#include "tradesession/ProductGroup.h"
#include "tradesession/TradeData.h"

namespace {

// Shared by both dictionary lookups, so an item found by id and one found by name are filled
// alike. The kind comes from the third element of cls, and strNames has a fixed order that readers
// must index by: 0 GB, 1 Big5, 2 English.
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

// ---------------------------------------------------------------------------
// The trade store's environment

bool CTradeEnvironment::GetDictItem(DWORD codeId, tagTradeDictInfo& out) const
{
    tagDictItem e;
    // On a miss the method returns before the copy, so out keeps whatever the caller had in it.
    if (!CData::GetInstance()->m_dict.GetItem(codeId, e)) return false;
    ToTradeDict(e, out);
    return true;
}

bool CTradeEnvironment::FindDictItemByName(const CString& name, tagTradeDictInfo& out) const
{
    tagDictItem e;
    if (!CData::GetInstance()->m_dict.FindItemByName(name, e)) return false;
    ToTradeDict(e, out);
    return true;
}

// A dictionary whose generation is still 0 counts as not loaded.
bool CTradeEnvironment::IsDictLoaded() const { return CData::GetInstance()->m_dict.GetGeneration() > 0; }

std::shared_ptr<RAVN5_DATA_SYMBOL> CTradeEnvironment::FindRegistrySymbol(DWORD symbolId) const
{
    return CInterfaceSymbol::GetInstance()->FindShared(symbolId);
}

// The leading :: is essential: inside the class the bare name finds this method first, and the
// call would recurse without end.
int64_t CTradeEnvironment::GetServerTime() const { return ::GetServerTime(); }

int CTradeEnvironment::GetDisplayTimeZone() const { return g_nDisplayTimeZone; }

CString CTradeEnvironment::FormatTimeInZone(int64_t utc) const
{
    // The free function writes through a reference, while the interface returns by value; the
    // local string bridges the two.
    CString out;
    ::FormatTimeInZone(utc, out);
    return out;
}

CString CTradeEnvironment::GetUserName() const { return CConfig::GetInstance()->GetUserName(); }

bool CTradeEnvironment::IsDemo() const { return CConfig::GetInstance()->IsDemo(); }

int CTradeEnvironment::GetCompanyMode() const { return CClientConfig::GetInstance()->GetConfigInt(CFG_COMPANY_MODE); }

int CTradeEnvironment::GetDefaultSymbolDigits() const
{
    return CClientConfig::GetInstance()->GetConfigInt(CFG_SYMBOLPARAM_NDIGITS);
}

int CTradeEnvironment::GetEndTimeShow() const { return GetFuncCtlSwitch(FUNCCTL_ENDTIME_SHOW) ? 1 : 0; }

int CTradeEnvironment::IsSpreadFloat() const { return ::IsSpreadFloat(); }

CString CTradeEnvironment::GetXauUsdCode() const
{
    return CClientConfig::GetInstance()->GetConfigString(CFG_CODE_XAUUSD);
}

CString CTradeEnvironment::GetXagUsdCode() const
{
    return CClientConfig::GetInstance()->GetConfigString(CFG_CODE_XAGUSD);
}

bool CTradeEnvironment::GetQuoteLastPrice(DWORD codeId, double& price) const
{
    return CData::GetInstance()->m_marketData.GetLastPrice(codeId, price);
}

double CTradeEnvironment::ConvertToAccountCurrency(int side, const tagTradeProduct& product, double, double,
                                                   double amount) const
{
    // The product goes on by address, so the free function gets a non-null pointer from here.
    return ::ConvertToAccountCurrency(side, &product, amount);
}

void CTradeEnvironment::NotifyDeepReport(WPARAM code, LPARAM lParam) const
{
    CDeepReportData::GetInstance()->NotifyObservers(code, lParam);
}

// ---------------------------------------------------------------------------
// The market stores' view of the trade store

std::shared_ptr<tagTradeProduct> CTradeStoreLink::FindProduct(const CString& tradeName) const
{
    return CTradeData::GetInstance()->FindProduct(tradeName);
}

std::shared_ptr<tagTradeProduct> CTradeStoreLink::FindProductBySource(const std::string& sourceName) const
{
    // A source name is looked up with FindProductByName, a trade name with FindProduct above; the
    // two kinds of name must not be swapped.
    return CTradeData::GetInstance()->FindProductByName(sourceName);
}

bool CTradeStoreLink::GetSymbolTradeInfo(DWORD codeId, tagSymbolTradeInfo& info) const
{
    return CTradeData::GetInstance()->GetSymbolTradeInfo(codeId, info);
}

std::string CTradeStoreLink::MapSymbolName(const std::string& tradeName) const
{
    return CTradeData::GetInstance()->MapSymbolName(tradeName);
}

bool CTradeStoreLink::GetQuoteIdByTradeSymbol(const std::string& tradeName, DWORD& codeId) const
{
    // Answered by the free function rather than by a CTradeData method; the :: keeps the call from
    // finding this method again.
    return ::GetQuoteIdByTradeSymbol(tradeName, codeId);
}

CString CTradeStoreLink::GetAccountCurrency() const { return CTradeData::GetInstance()->GetGroup().Currency; }

std::vector<std::shared_ptr<RAVN5_TRADETIME_INFO>> CTradeStoreLink::GetTradeTimeList() const
{
    return CTradeData::GetInstance()->GetTradeTimeList();
}

std::vector<std::shared_ptr<RAVN5_HOLIDAY_INFO>> CTradeStoreLink::GetHolidayList() const
{
    return CTradeData::GetInstance()->GetHolidayList();
}

// This and AddObserver are the non-const calls of the link: through them the market side changes
// the trade store instead of reading it.
void CTradeStoreLink::SetSessionTime(int64_t utc) { CTradeData::GetInstance()->SetSessionTime(utc); }

void CTradeStoreLink::AddObserver(HWND hWnd) { CTradeData::GetInstance()->AddObserver(hWnd); }

void InstallTradeSessionLinks()
{
    // Function-local statics are built at the first call and live until the program exits, so the
    // registered pointers do not dangle while it runs. A repeated call registers the same two
    // addresses again.
    static CTradeEnvironment env;
    static CTradeStoreLink store;
    InstallMarketDataLinks();
    SetTradeEnvironment(&env);
    SetTradeStoreLink(&store);
}
