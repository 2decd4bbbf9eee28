#include "marketdata/WidgetServices.h"

#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/PinyinSearch.h"
#include "widgets/ChartValueFormat.h"

#include <algorithm>
#include <map>
#include <memory>
#include <set>

void CKBWizardMarketSearch::SearchFormulas(const CString& text, std::vector<std::pair<CString, CString>>& out)
{
    out.clear();
    std::map<CString, std::unique_ptr<std::pair<CString, CString>>> found;
    CData::GetInstance()->m_kline.SearchFormulas(text, found);
    for (auto& [name, entry] : found)
        if (entry) out.push_back(*entry);
}

void CKBWizardMarketSearch::SearchProducts(const CString& text, std::vector<tagKBWizardProduct>& out)
{
    out.clear();
    // The dictionary's own search keys its results by the symbol's numeric
    // value alone, so symbols without digits (XAUUSD, EURUSD, ...) would
    // collapse into one row; here the order is the same but every product
    // found is kept.
    const std::vector<tagDictItem> items = CData::GetInstance()->m_dict.GetAllItems();
    std::vector<const tagDictItem*> entries;
    entries.reserve(items.size());
    for (const tagDictItem& e : items) entries.push_back(&e);
    std::set<DWORD> found;
    ::SearchProducts(entries, text, found);
    std::vector<const tagDictItem*> hits;
    for (const tagDictItem* e : entries)
        if (found.count(e->nCodeId)) hits.push_back(e);
    std::stable_sort(hits.begin(), hits.end(), [](const tagDictItem* a, const tagDictItem* b) {
        return WToI(a->strSymbol) < WToI(b->strSymbol);
    });
    for (const tagDictItem* e : hits) out.push_back({e->strSymbol, e->strName, e->nCodeId});
}

void RegisterMarketDataWidgetServices()
{
    static CKBWizardMarketSearch search;
    SetKBWizardSearch(&search);
    SetChartVolumeFormatters(&FormatSignedVolume, &FormatVolume);
}
