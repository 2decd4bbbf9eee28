/*
 * Keeps a locked copy of trade facts per quote code. Refresh collects them from the trade store
 * and swaps in the whole set, while Get hands out copies. IsQuoteTradable picks the store or the
 * copy according to the calling thread.
 */
#include "marketdata/TradeInfoCache.h"
#include "win/AppContext.h"

#include "marketdata/MarketFormat.h"
#include "marketdata/TradeStoreLink.h"
#include "win/Window.h"

namespace {
// The context owns the object; the slot only numbers its place there.
constinit CContextSlot<CTradeInfoCache> kTradeInfoCacheSlot;
} // namespace

CTradeInfoCache* CTradeInfoCache::GetInstance()
{
    return kTradeInfoCacheSlot.Get([] { return new CTradeInfoCache(); },
                                   [](void* p) { delete static_cast<CTradeInfoCache*>(p); });
}

// Copies the entry while the lock is held, so the caller's data can't change under a later
// Refresh. On a miss, out is left as it was.
bool CTradeInfoCache::Get(DWORD codeId, tagQuoteTradeInfo& out) const
{
    std::lock_guard<std::mutex> g(m_lock);
    auto it = m_info.find(codeId);
    if (it == m_info.end()) return false;
    out = it->second;
    return true;
}

// The entry lasts until the next Refresh, which replaces the whole map.
void CTradeInfoCache::Set(DWORD codeId, const tagQuoteTradeInfo& info)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_info[codeId] = info;
}

CString CTradeInfoCache::GetAccountCurrency() const
{
    std::lock_guard<std::mutex> g(m_lock);
    return m_strAccountCurrency;
}

void CTradeInfoCache::SetAccountCurrency(const CString& currency)
{
    std::lock_guard<std::mutex> g(m_lock);
    m_strAccountCurrency = currency;
}

void CTradeInfoCache::Clear()
{
    std::lock_guard<std::mutex> g(m_lock);
    m_info.clear();
    m_strAccountCurrency.Empty();
}

namespace {

tagQuoteTradeInfo ReadTradeInfo(const ITradeStoreLink* td, DWORD codeId)
{
    tagQuoteTradeInfo info;
    // Without a product, or with one lacking its symbol, bHasProduct stays false and digits and
    // spreads stay 0.
    if (auto product = td->FindProductBySource(CodeIntToString(codeId)); product && product->pSymbol) {
        info.bHasProduct = true;
        info.nDigits = product->pSymbol->Digits <= 9 ? product->pSymbol->Digits : 9;
        info.nSpread1 = product->pSymbol->Spread;
        info.nSpread2 = product->pSymbol->Spread2;
    }
    tagSymbolTradeInfo ti;
    td->GetSymbolTradeInfo(codeId, ti);
    info.bTradable = ti.nTradable != 0;
    if (!ti.strTradeName.IsEmpty()) info.strMappedName = CString(td->MapSymbolName(ti.strTradeName.ToUtf8()));
    return info;
}

} // namespace

// Must run on the GUI thread, because it reads the trade store directly. Codes left out of the
// list lose their entries, and an empty list empties the map.
void CTradeInfoCache::Refresh(const std::vector<DWORD>& codes)
{
    const ITradeStoreLink* td = GetTradeStoreLink();
    std::map<DWORD, tagQuoteTradeInfo> fresh;
    for (DWORD code : codes) fresh[code] = ReadTradeInfo(td, code);
    const CString currency = td->GetAccountCurrency();
    // Taken only after all reading is done, so other threads wait just for the swap and never see
    // a half-filled map.
    std::lock_guard<std::mutex> g(m_lock);
    m_info = std::move(fresh);
    m_strAccountCurrency = currency;
}

bool IsQuoteTradable(DWORD codeId)
{
    if (IsGuiThread()) {
        tagSymbolTradeInfo ti;
        GetTradeStoreLink()->GetSymbolTradeInfo(codeId, ti);
        return ti.nTradable != 0;
    }
    tagQuoteTradeInfo info;
    // A code that no Refresh or Set has stored counts as not tradable.
    return CTradeInfoCache::GetInstance()->Get(codeId, info) && info.bTradable;
}
