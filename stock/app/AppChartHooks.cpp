/*
 * One link in a chain of chart hooks: it answers some requests from the program's own objects and
 * passes the others to the hooks it was built over. The favourites calls work on the one list
 * store in CData, where code 0 means no product. The next link is called without a null test, so
 * other hooks must be in place before this one is installed.
 */
#include "app/AppChartHooks.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "kline/KLineView.h"
#include "kline/TitleWnd.h"
#include "marketdata/Data.h"
#include "shell/LayoutManager.h"
#include "shell/MainView.h"
#include "shell/MessageBoxes.h"
#include "tradesession/TradeWindows.h"
#include "widgets/Screenshot.h"

#include <algorithm>
#include <ctime>
#include <memory>

int CAppChartHooks::Ask(const CString& strText, UINT nStyle, CWnd* pOwner)
{
    return m_pNext->Ask(strText, nStyle, pOwner);
}

bool CAppChartHooks::PickProduct(int nMode, CWnd* pOwner, DWORD& nCode, DWORD& nClassKey)
{
    return m_pNext->PickProduct(nMode, pOwner, nCode, nClassKey);
}

bool CAppChartHooks::SelectDay(CWnd* pOwner, int64_t& nDay)
{
    CSelectDayDlg dlg(pOwner);
    if (dlg.DoModal() != IDOK) return false;
    // The tm fields count years from 1900 and months from 0: 15 March 2024 becomes 124, 2 and 15.
    // timegm reads them as UTC, so the result is midnight UTC, 1710460800, whatever the local time
    // zone.
    std::tm parts{};
    parts.tm_year = dlg.m_selDate.wYear - 1900;
    parts.tm_mon = dlg.m_selDate.wMonth - 1;
    parts.tm_mday = dlg.m_selDate.wDay;
    const std::time_t day = timegm(&parts);
    // A day before 1970 counts as no choice, and nDay keeps its value as it does on cancel.
    if (day < 0) return false;
    nDay = int64_t(day);
    return true;
}

bool CAppChartHooks::EditIndicatorParams(CWnd* pOwner, const CString& strName)
{
    return m_pNext->EditIndicatorParams(pOwner, strName);
}

bool CAppChartHooks::EditFormula(CWnd* pOwner, const CString& strName) { return m_pNext->EditFormula(pOwner, strName); }

void CAppChartHooks::ShowFormulaExplanation(CWnd* pOwner, const CString& strName)
{
    m_pNext->ShowFormulaExplanation(pOwner, strName);
}

DWORD CAppChartHooks::StepFavourite(const CString& strList, DWORD nCode, bool bNext)
{
    CZiXuan& fav = CData::GetInstance()->m_ziXuan;
    if (fav.GetBlockCodeCount(strList) <= 0) return 0;
    const int32_t code = bNext ? fav.GetNextCode(strList, int32_t(nCode)) : fav.GetPrevCode(strList, int32_t(nCode));
    return DWORD(code);
}

void CAppChartHooks::AddFavourite(const CString& strList, DWORD nCode)
{
    if (nCode == 0) return;
    CZiXuan& fav = CData::GetInstance()->m_ziXuan;
    // Only a full list skips the save and tells the user the limit; every other result of AddCode
    // is followed by a save.
    if (fav.AddCode(strList, int32_t(nCode)) == CZiXuan::ZX_FULL) {
        CString text;
        text.Format(LoadLangText(50204).GetString(), int(CZiXuan::kMaxCodes));
        m_pNext->Ask(text, MB_OK, nullptr);
        return;
    }
    fav.Save();
}

void CAppChartHooks::OpenOrderTicket(DWORD nCode) { GetTradeWindows()->OpenOrderDialogForSymbol(nCode, 0, 0); }

bool CAppChartHooks::PostToSideToolbar(WPARAM wParam) { return m_pNext->PostToSideToolbar(wParam); }

bool CAppChartHooks::PostToToolsWindow(UINT message)
{
    if (message != WM_TOOLS_RIGHT_BLANK) return m_pNext->PostToToolsWindow(message);
    // The right-blank-bars tool toggles the blank bars (20 or none) of every
    // chart view of the page.
    CMainView* view = CMainView::GetMainView();
    if (!view) return false;
    // Flipped only once a main view is found, so a failed request does not put the flag out of
    // step with the charts. It starts true, so the first request switches the bars off.
    m_bRightBlank = !m_bRightBlank;
    for (auto& [number, chart] : view->GetLayoutManager().m_registeredCharts)
        if (auto* page = dynamic_cast<CKLineView*>(chart)) page->ApplyRightBlankBars(m_bRightBlank);
    return true;
}

int CAppChartHooks::GetUserKind()
{
    // The account's product kind (1 to 5); an account without one sees all.
    const int kind = CConfig::GetInstance()->m_nPrdType;
    // So 3 stays 3, while 0 or 6 becomes 1.
    return kind >= 1 && kind <= 5 ? kind : 1;
}

std::vector<DWORD> CAppChartHooks::GetFavouriteCodes(const CString& strList)
{
    std::vector<int32_t> codes;
    CData::GetInstance()->m_ziXuan.GetBlockCodes(strList, codes);
    std::vector<DWORD> out;
    out.reserve(codes.size());
    for (int32_t c : codes)
        if (c != 0) out.push_back(DWORD(c));
    return out;
}

void CAppChartHooks::RestorePeriodButton() { m_pNext->RestorePeriodButton(); }

void InstallAppChartHooks()
{
    // SetChartViewHooks gets a bare pointer, so the object is kept until the program exits. The
    // test below stops a second call from stacking the hooks on themselves.
    static std::unique_ptr<CAppChartHooks> hooks;
    if (hooks) return;
    hooks = std::make_unique<CAppChartHooks>(GetChartViewHooks());
    SetChartViewHooks(hooks.get());
}
