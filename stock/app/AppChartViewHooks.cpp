#include "app/AppChartViewHooks.h"
#include "drawtools/ChartToolsView.h"

#include "app/AppTradeWindows.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "formuladlg/FormulaDialogs.h"
#include "kline/KLineView.h"
#include "kline/TitleWnd.h"
#include "shell/LayoutManager.h"
#include "shell/MainView.h"
#include "marketdata/Data.h"
#include "orders/TradeEntry.h"
#include "quoteboard/DlgProduct.h"
#include "shell/MessageBoxes.h"
#include "shell/ShellHost.h"
#include "shell/ToolBar.h"
#include "widgets/Screenshot.h"
#include "win/Window.h"

#include <algorithm>
#include <ctime>

namespace {

// Names of the chart's dialogs and windows not in this version.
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

bool CAppChartViewHooks::SelectDay(CWnd* pOwner, int64_t& nDay)
{
    CSelectDayDlg dlg(pOwner);
    if (dlg.DoModal() != IDOK) return false;
    std::tm parts{};
    parts.tm_year = dlg.m_selDate.wYear - 1900;
    parts.tm_mon = dlg.m_selDate.wMonth - 1;
    parts.tm_mday = dlg.m_selDate.wDay;
    const std::time_t day = timegm(&parts);
    if (day < 0) return false;
    nDay = int64_t(day);
    return true;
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

CString CAppChartViewHooks::NewFormula(CWnd* pOwner) { return RunNewFormulaEditor(pOwner); }

void CAppChartViewHooks::ShowFormulaExplanation(CWnd* pOwner, const CString& strName)
{
    ::ShowFormulaExplanation(pOwner, strName);
}

std::vector<DWORD> CAppChartViewHooks::GetFavouriteCodes(const CString& strList)
{
    std::vector<int32_t> codes;
    CData::GetInstance()->m_ziXuan.GetBlockCodes(strList, codes);
    std::vector<DWORD> out;
    out.reserve(codes.size());
    for (int32_t c : codes)
        if (c != 0) out.push_back(DWORD(c));
    return out;
}

DWORD CAppChartViewHooks::StepFavourite(const CString& strList, DWORD nCode, bool bNext)
{
    CZiXuan& fav = CData::GetInstance()->m_ziXuan;
    if (fav.GetBlockCodeCount(strList) <= 0) return 0;
    const int32_t code = bNext ? fav.GetNextCode(strList, int32_t(nCode)) : fav.GetPrevCode(strList, int32_t(nCode));
    return DWORD(code);
}

void CAppChartViewHooks::AddFavourite(const CString& strList, DWORD nCode)
{
    if (nCode == 0) return;
    CZiXuan& fav = CData::GetInstance()->m_ziXuan;
    if (fav.AddCode(strList, int32_t(nCode)) == CZiXuan::ZX_FULL) {
        CString text;
        text.Format(LoadLangText(50204).GetString(), int(CZiXuan::kMaxCodes));
        Ask(text, MB_OK, nullptr);
        return;
    }
    fav.Save();
}

// The chart's "new order": the order ticket through the controller's checks.
void CAppChartViewHooks::OpenOrderTicket(DWORD nCode) { OpenOrderDialogForSymbol(nCode, 0, 0); }

// The chart side toolbar carries out the chart menu's line commands; false
// when the main view has no tools strip.
bool CAppChartViewHooks::PostToSideToolbar(WPARAM wParam)
{
    CToolsWnd* bar = GetChartToolsWnd();
    return bar && bar->PostMessage(WM_TOOLS_COMMAND, wParam, 0);
}

bool CAppChartViewHooks::PostToToolsWindow(UINT message)
{
    if (CToolsWnd* bar = GetChartToolsWnd()) return bar->PostMessage(message, 0, 0);
    if (message != WM_TOOLS_RIGHT_BLANK) {
        LogFeatureNotBuilt(kFeatureSideToolbar);
        return false;
    }
    // The right-blank-bars tool toggles the blank bars (20 or none) of every
    // chart view of the page.
    CMainView* view = CMainView::GetMainView();
    if (!view) return false;
    m_bRightBlank = !m_bRightBlank;
    for (auto& [number, chart] : view->GetLayoutManager().m_registeredCharts)
        if (auto* page = dynamic_cast<CKLineView*>(chart)) page->ApplyRightBlankBars(m_bRightBlank);
    return true;
}

int CAppChartViewHooks::GetUserKind()
{
    // The account's product kind (1 to 5); an account without one sees all.
    const int kind = CConfig::GetInstance()->m_nPrdType;
    return kind >= 1 && kind <= 5 ? kind : 1;
}

void CAppChartViewHooks::RestorePeriodButton()
{
    // A cancelled custom period leaves the toolbar marking the period the
    // chart still shows.
    CZQToolBar::RestoreSelectedPeriod();
}
