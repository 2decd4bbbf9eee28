// The market-data services the widgets call through their own interfaces:
// the keyboard wizard's formula and product search and the chart's volume
// texts. The program registers them once at start-up.
#pragma once

#include "widgets/KBWizardSearch.h"

class CKBWizardMarketSearch : public IKBWizardSearch
{
public:
    void SearchFormulas(const CString& text, std::vector<std::pair<CString, CString>>& out) override;
    void SearchProducts(const CString& text, std::vector<tagKBWizardProduct>& out) override;
};

// Registers the search above and the volume formatters.
void RegisterMarketDataWidgetServices();
