#include "app/AppChartViewHooks.h"

#include "app/AppTradeWindows.h"
#include "core/Log.h"
#include "formuladlg/FormulaDialogs.h"
#include "kline/KLineView.h"
#include "marketdata/Data.h"
#include "orders/TradeEntry.h"
#include "quoteboard/DlgProduct.h"
#include "shell/MessageBoxes.h"
#include "shell/ShellHost.h"
#include "win/Window.h"

#include <algorithm>

namespace {

// Names of the chart's dialogs and windows not in this version.
constexpr UINT kFeatureDayPicker = 79110;
constexpr UINT kFeatureSideToolbar = 79114;

} // namespace

int CAppChartViewHooks::Ask(const CString& strText, UINT nStyle, CWnd* pOwner)
{
    if (IShellHost* host = GetShellHost()) return host->ShowMessageBoxOwned(strText, nStyle, pOwner);
    return ShowMessageBoxOwned(strText, nStyle, pOwner ? pOwner->GetSafeHwnd() : nullptr);
}

bool CAppChartViewHooks::PickProduct(int nMode, CWnd* pOwner, DWORD& nCode, DWORD& nClassKey)
{
    return RunProductPicker(nMode, pOwner, nCode, nClassKey);
}

// The day picker is not in this version: the user is told so, and the
// command ends as if cancelled.
bool CAppChartViewHooks::SelectDay(CWnd*, int64_t&)
{
    ShowFeatureNotBuilt(kFeatureDayPicker);
    return false;
}

// The formula dialogs: the parameters of the chart's period (the formula's
// defaults on the time-sharing and tick charts), the editor, the explanation.
bool CAppChartViewHooks::EditIndicatorParams(CWnd* pOwner, const CString& strName)
{
    int period = 0, defaultsMode = 0;
    if (auto* view = dynamic_cast<CKLineView*>(pOwner)) {
        period = view->m_kline.m_nPeriod;
        defaultsMode = view->GetChartMode() == CHART_MODE_FENSHI || view->GetChartMode() == CHART_MODE_TICK;
    }
    return RunIndicatorParamDialog(pOwner, strName, period, defaultsMode);
}

bool CAppChartViewHooks::EditFormula(CWnd* pOwner, const CString& strName) { return RunFormulaEditor(pOwner, strName); }

void CAppChartViewHooks::ShowFormulaExplanation(CWnd* pOwner, const CString& strName)
{
    ::ShowFormulaExplanation(pOwner, strName);
}

std::vector<DWORD> CAppChartViewHooks::GetFavouriteCodes(const CString& strList)
{
    std::vector<int32_t> codes;
    CData::GetInstance()->m_ziXuan.GetBlockCodes(strList, codes);
    return std::vector<DWORD>(codes.begin(), codes.end());
}

DWORD CAppChartViewHooks::StepFavourite(const CString& strList, DWORD nCode, bool bNext)
{
    const std::vector<DWORD> codes = GetFavouriteCodes(strList);
    if (codes.empty()) return 0;
    auto it = std::find(codes.begin(), codes.end(), nCode);
    if (it == codes.end()) return codes.front();
    const size_t i = static_cast<size_t>(it - codes.begin());
    const size_t n = codes.size();
    return bNext ? codes[(i + 1) % n] : codes[(i + n - 1) % n];
}

void CAppChartViewHooks::AddFavourite(const CString& strList, DWORD nCode)
{
    CZiXuan& lists = CData::GetInstance()->m_ziXuan;
    lists.AddCode(strList, static_cast<int32_t>(nCode));
    lists.Save();
}

// The chart's "new order": the order ticket through the controller's checks.
void CAppChartViewHooks::OpenOrderTicket(DWORD nCode) { OpenOrderDialogForSymbol(nCode, 0, 0); }

// The chart side toolbar is not in this version: there is no window to take
// the message (the caller learns so from false).
bool CAppChartViewHooks::PostToSideToolbar(WPARAM)
{
    LogFeatureNotBuilt(kFeatureSideToolbar);
    return false;
}

bool CAppChartViewHooks::PostToToolsWindow(UINT)
{
    LogFeatureNotBuilt(kFeatureSideToolbar);
    return false;
}

// Every product classification is offered: the login side keeps no user
// kind in this version.
int CAppChartViewHooks::GetUserKind() { return 1; }

void CAppChartViewHooks::RestorePeriodButton()
{
    // Not in this version: the toolbar is not told which period to show
    // again after a cancelled custom period.
    WriteLog(2, u"Chart: custom period cancelled; the period toolbar is not restored in this version");
}
