#include "widgets/KBWizardSearch.h"

namespace {
// Stays: providers the higher libraries install at start-up.
IKBWizardSearch* g_pSearch = nullptr;
KBWizardTradeQuery g_pfnTradeQuery = nullptr;
} // namespace

void SetKBWizardSearch(IKBWizardSearch* pSearch) { g_pSearch = pSearch; }
IKBWizardSearch* GetKBWizardSearch() { return g_pSearch; }
void SetKBWizardTradeQuery(KBWizardTradeQuery query) { g_pfnTradeQuery = query; }
KBWizardTradeQuery GetKBWizardTradeQuery() { return g_pfnTradeQuery; }
