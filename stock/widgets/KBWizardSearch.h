// What the keyboard wizard searches: formulas and products live in the
// market-data layer, and whether a product may be traded in the trade layer,
// both above the widgets. Each registers its part at start-up.
#pragma once

#include "win/CString.h"

#include <string>
#include <utility>
#include <vector>

struct tagKBWizardProduct
{
    CString strSymbol;
    CString strName; // display name in the current language
    DWORD nCodeId = 0;
};

class IKBWizardSearch
{
public:
    virtual ~IKBWizardSearch() = default;
    // Up to 50 formulas whose name contains the text, by name: (name, description).
    virtual void SearchFormulas(const CString& text, std::vector<std::pair<CString, CString>>& out) = 0;
    // The products the product search finds for the text (by code, pinyin
    // initials and name; at most 50), in the order of their symbols' numeric values.
    virtual void SearchProducts(const CString& text, std::vector<tagKBWizardProduct>& out) = 0;
};

// Null: the wizard lists hot keys only.
void SetKBWizardSearch(IKBWizardSearch* pSearch);
IKBWizardSearch* GetKBWizardSearch();

// The trade layer's question about a symbol: false when it cannot tell;
// otherwise true with the tradable flag.
using KBWizardTradeQuery = bool (*)(const std::string& symbol, bool& tradable);
void SetKBWizardTradeQuery(KBWizardTradeQuery query);
KBWizardTradeQuery GetKBWizardTradeQuery();
