// Margin levels and the margin that a new order adds.
#include "tradesession/TradeData.h"

#include "core/Log.h"
#include "tradesession/ProductGroup.h"
#include "tradesession/TradeEnvironment.h"

#include <algorithm>

// Adds levels by uID. emplace leaves an existing entry alone, so a repeated uID keeps its first
// record; replacing one is the job of UpdateMarginLevel. The finished flag only goes into the log.
void CTradeData::AddMarginLevels(BOOL finished, const std::vector<RAVN5_SYMBOL_MARGIN_LEVEL>& list)
{
    CMyAutoLock lock(&m_marginLock);
    for (const auto& r : list) {
        m_mapMarginLevels.emplace(r.uID, r);
        WriteLog(4,
                 u"【MarginLevelGetList】: finished=%d, uID=%d,symbolid=%d,status=%d,ModiTime=%I64d,RangeMin=%.2f,"
                 u"rangeMax=%.2f,MarginInit=%.2f,MarginMaint=%.2f",
                 finished ? 1 : 0, static_cast<int32_t>(r.uID), static_cast<int32_t>(r.symbolid),
                 static_cast<int>(r.status), r.ModiTime, r.RangeMin, r.rangeMax, r.MarginInit, r.MarginMaint);
    }
}

// With keep 0 the symbol's old levels are dropped first, so the list replaces them. Otherwise it
// is merged: if uID 5 is already stored, its old record stays. Both steps run under one lock, so
// GetMarginLevels cannot see the symbol half replaced.
void CTradeData::BatchUpdateMarginLevels(DWORD symbolId, DWORD keep, const std::vector<RAVN5_SYMBOL_MARGIN_LEVEL>& list)
{
    CMyAutoLock lock(&m_marginLock);
    if (keep == 0) {
        // erase returns the next valid iterator, which is why the loop header does not advance it.
        for (auto it = m_mapMarginLevels.begin(); it != m_mapMarginLevels.end();)
            it = it->second.symbolid == symbolId ? m_mapMarginLevels.erase(it) : std::next(it);
    }
    for (const auto& r : list) m_mapMarginLevels.emplace(r.uID, r);
}

void CTradeData::AddMarginLevel(const RAVN5_SYMBOL_MARGIN_LEVEL& level)
{
    CMyAutoLock lock(&m_marginLock);
    m_mapMarginLevels.emplace(level.uID, level);
}

// Changes a known level only; an unknown uID returns false and is not added. The entry stays under
// the uID passed in, whatever level.uID says.
bool CTradeData::UpdateMarginLevel(DWORD uID, const RAVN5_SYMBOL_MARGIN_LEVEL& level)
{
    CMyAutoLock lock(&m_marginLock);
    auto it = m_mapMarginLevels.find(uID);
    if (it == m_mapMarginLevels.end()) return false;
    it->second = level;
    return true;
}

void CTradeData::DeleteMarginLevel(DWORD uID)
{
    CMyAutoLock lock(&m_marginLock);
    m_mapMarginLevels.erase(uID);
}

void CTradeData::DeleteSymbolMarginLevels(DWORD symbolId)
{
    CMyAutoLock lock(&m_marginLock);
    for (auto it = m_mapMarginLevels.begin(); it != m_mapMarginLevels.end();)
        it = it->second.symbolid == symbolId ? m_mapMarginLevels.erase(it) : std::next(it);
}

void CTradeData::ClearMarginLevels()
{
    CMyAutoLock lock(&m_marginLock);
    m_mapMarginLevels.clear();
}

// Appends copies to out without clearing it, so the caller passes an empty vector to get this
// symbol's levels alone.
void CTradeData::GetMarginLevels(DWORD symbolId, std::vector<RAVN5_SYMBOL_MARGIN_LEVEL>& out) const
{
    CMyAutoLock lock(&m_marginLock);
    for (const auto& [id, r] : m_mapMarginLevels)
        if (r.symbolid == symbolId) out.push_back(r);
}

// Splits the volume over the tiers and charges each part at its tier's MarginInit. With tiers 0-10
// at 1000 and 10-20 at 1500, volume 15 gives 5 * 1500 + 10 * 1000 = 17500. The levels come by
// value because they are sorted here; no levels give 0.
double TieredMargin(std::vector<RAVN5_SYMBOL_MARGIN_LEVEL> levels, double volume)
{
    std::stable_sort(levels.begin(), levels.end(),
                     [](const auto& a, const auto& b) { return a.RangeMin < b.RangeMin; });
    double total = 0;
    bool reached = false;
    // Runs from the highest tier down, so once the tier holding the volume is found, all lower
    // ones count in full.
    for (size_t i = levels.size(); i-- > 0;) {
        const auto& t = levels[i];
        double part = 0;
        bool adds = true;
        // The top tier has no cap: volume 25 in the example charges 15 lots at 1500 there, giving
        // 32500 in total.
        if (i + 1 == levels.size() && volume > t.rangeMax) {
            part = volume - t.RangeMin;
            reached = true;
        } else if (!reached && t.RangeMin < volume && volume <= t.rangeMax) {
            part = volume - t.RangeMin;
            // The second condition covers a volume in a gap between tiers: with 0-10 and 12-20,
            // volume 11 adds nothing for the upper tier and the full 10 for the lower.
            reached = true;
        } else if (reached || volume > t.rangeMax) {
            part = t.rangeMax - t.RangeMin;
        } else {
            adds = false;
        }
        if (adds) total += part * t.MarginInit;
    }
    return total;
}

// Multiplies by the price of "USD" plus the account currency: at a USDHKD price of 7.8, 100
// becomes 780. The product's own price comes first, then the last quote; with neither, the amount
// comes back unchanged, as if the rate were 1.
double CTradeData::ConvertFromUsd(double amount) const
{
    const CString& currency = m_group.Currency;
    if (currency == u"USD" || currency.IsEmpty()) return amount;
    const CString name = CString(u"USD") + currency;
    if (auto product = FindProduct(name); product && product->dUsdPrice != 0) return amount * product->dUsdPrice;
    DWORD code = 0;
    double last = 0;
    if (GetQuoteIdByTradeSymbol(name.ToUtf8(), code) && GetTradeEnvironment()->GetQuoteLastPrice(code, last))
        return amount * last;
    return amount;
}

// Returns the margin that an order would add in the account currency. Without tiers that is a flat
// amount per lot; with them it is the tiered margin after the order minus the one before, so lots
// already held on the same side push the new ones into higher tiers.
double CTradeData::CalcOrderMargin(DWORD quoteId, int sideFlag, double lots) const
{
    if (lots < 0.001) return 0;
    // Matches the mapping in the row loop below, where dr 1 gives side 1 and anything else side 2;
    // a sideFlag of 0 therefore counts the rows whose dr is not 1.
    const BYTE side = sideFlag == 0 ? 2 : 1;
    auto product = FindProductByName(TradeCodeIntToString(quoteId));
    if (m_group.LevelMargin != 1) {
        if (!product || !product->pSymbol) return 0;
        return product->pSymbol->marginInitial * lots * ConvertFromUsd(1.0);
    }
    // Lots already held on this side and their recorded USD rates.
    double held = 0, heldRate = 0;
    std::shared_ptr<tagTradeProduct> rowProduct;
    for (const auto& [id, row] : m_mapHoldingRows) {
        // The row holds its product weakly; if the product is gone, lock returns null and the row
        // is skipped.
        auto p = row->pProduct.lock();
        if (p && p->nQuoteCodeId == quoteId) {
            rowProduct = p;
            break;
        }
    }
    if (!rowProduct) rowProduct = product;
    if (rowProduct) {
        for (const auto& row : rowProduct->holdingRows) {
            if ((row->dr == 1 ? 1 : 2) != side) continue;
            held += row->lots;
            // Weighted by lots, so that heldRate / held is the average rate of the held lots.
            heldRate += row->usdRate * row->lots;
        }
    }
    const DWORD symbolId = rowProduct && rowProduct->pSymbol ? rowProduct->pSymbol->id
                                                             : (product && product->pSymbol ? product->pSymbol->id : 0);
    if (symbolId == 0) return 0;
    std::vector<RAVN5_SYMBOL_MARGIN_LEVEL> levels;
    GetMarginLevels(symbolId, levels);
    // With the tiers 0-10 at 1000 and 10-20 at 1500, 8 lots held and 4 ordered: after is 13000,
    // before is 8000, and a USD account gets 5000.
    const double total = held + lots;
    const double after = TieredMargin(levels, total);
    const double before = held > 0.001 ? TieredMargin(levels, held) : 0;
    if (m_group.Currency == u"USD") return after - before;
    const double r = ConvertFromUsd(1.0);
    const double rateBefore = held > 0.001 ? heldRate / held : 1;
    // Mixes today's rate for the new lots with the recorded rates of the held ones. With 8 lots
    // held at 7.8 and 4 new at 7.5, the average is (30 + 62.4) / 12 = 7.7, and the result 7.7 *
    // 13000 - 7.8 * 8000 = 37700.
    const double rateAfter = total > 0.001 ? (r * lots + heldRate) / total : 1;
    return rateAfter * after - rateBefore * before;
}
