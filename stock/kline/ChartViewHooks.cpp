#include "kline/ChartViewHooks.h"

#include "core/Log.h"

namespace {

// Stands in while no provider is installed: each call is a wiring fault,
// logged; dialogs count as cancelled, lists as empty, nothing is asked.
class CUnwiredChartViewHooks final : public IChartViewHooks
{
    static void Unwired(const char16_t* call) { WriteLog(1, u"ChartViewHooks: no provider for %s", call); }

public:
    // Unwired returns void, so the comma expression logs first and then yields its right-hand
    // value, here IDCANCEL. The reference arguments of the picker and day calls stay untouched
    // when false comes back.
    int Ask(const CString&, UINT, CWnd*) override { return Unwired(u"Ask"), IDCANCEL; }
    bool PickProduct(int, CWnd*, DWORD&, DWORD&) override { return Unwired(u"PickProduct"), false; }
    bool SelectDay(CWnd*, int64_t&) override { return Unwired(u"SelectDay"), false; }
    bool EditIndicatorParams(CWnd*, const CString&) override { return Unwired(u"EditIndicatorParams"), false; }
    bool EditFormula(CWnd*, const CString&) override { return Unwired(u"EditFormula"), false; }
    CString NewFormula(CWnd*) override { return Unwired(u"NewFormula"), CString(); }
    void ShowFormulaExplanation(CWnd*, const CString&) override { Unwired(u"ShowFormulaExplanation"); }
    DWORD StepFavourite(const CString&, DWORD, bool) override { return Unwired(u"StepFavourite"), 0; }
    void AddFavourite(const CString&, DWORD) override { Unwired(u"AddFavourite"); }
    void OpenOrderTicket(DWORD) override { Unwired(u"OpenOrderTicket"); }
    bool PostToSideToolbar(WPARAM) override { return Unwired(u"PostToSideToolbar"), false; }
    bool PostToToolsWindow(UINT) override { return Unwired(u"PostToToolsWindow"), false; }
    // Answers without a log line; 1 is the lowest kind in the interface's range of 1 to 5.
    int GetUserKind() override { return 1; }
    std::vector<DWORD> GetFavouriteCodes(const CString&) override { return {}; }
    void RestorePeriodButton() override { Unwired(u"RestorePeriodButton"); }
};

// Stays: a stand-in without state, and the provider slot the composition fills.
CUnwiredChartViewHooks g_unwiredHooks;
// Not an owning pointer: replacing a provider deletes nothing, so a provider has to outlive its
// time in this slot.
IChartViewHooks* g_pHooks = &g_unwiredHooks;

} // namespace

IChartViewHooks* GetChartViewHooks() { return g_pHooks; }
void SetChartViewHooks(IChartViewHooks* pHooks) { g_pHooks = pHooks ? pHooks : &g_unwiredHooks; }
// Compares addresses, so it turns false again after SetChartViewHooks(nullptr).
bool HasChartViewHooks() { return g_pHooks != &g_unwiredHooks; }
