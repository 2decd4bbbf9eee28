#include "kline/ChartViewHooks.h"

#include "shell/MessageBoxes.h"
#include "shell/ShellHost.h"
#include "win/Window.h"

namespace {

IChartViewHooks g_builtInHooks;
IChartViewHooks* g_pHooks = &g_builtInHooks;

} // namespace

int IChartViewHooks::Ask(const CString& strText, UINT nStyle, CWnd* pOwner)
{
    if (IShellHost* host = GetShellHost()) return host->ShowMessageBoxOwned(strText, nStyle, pOwner);
    return ShowMessageBoxOwned(strText, nStyle, pOwner ? pOwner->GetSafeHwnd() : nullptr);
}

bool IChartViewHooks::PickProduct(int, CWnd*, DWORD&, DWORD&) { return false; }
bool IChartViewHooks::SelectDay(CWnd*, int64_t&) { return false; }
bool IChartViewHooks::EditIndicatorParams(CWnd*, const CString&) { return false; }
bool IChartViewHooks::EditFormula(CWnd*, const CString&) { return false; }
void IChartViewHooks::ShowFormulaExplanation(CWnd*, const CString&) {}
DWORD IChartViewHooks::StepFavourite(const CString&, DWORD, bool) { return 0; }
void IChartViewHooks::AddFavourite(const CString&, DWORD) {}
void IChartViewHooks::OpenOrderTicket(DWORD) {}
bool IChartViewHooks::PostToSideToolbar(WPARAM) { return false; }
void IChartViewHooks::RestorePeriodButton() {}
bool IChartViewHooks::PostToToolsWindow(UINT) { return false; }
int IChartViewHooks::GetUserKind() { return 1; }
std::vector<DWORD> IChartViewHooks::GetFavouriteCodes(const CString&) { return {}; }

IChartViewHooks* GetChartViewHooks() { return g_pHooks; }
void SetChartViewHooks(IChartViewHooks* pHooks) { g_pHooks = pHooks ? pHooks : &g_builtInHooks; }
