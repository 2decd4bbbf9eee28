// What the chart page asks of the program's other windows (the day picker,
// the favourites, the order ticket, the user's product kind), provided by
// the program's own objects. Installed at start-up over the hooks already in
// place, which keep what this provider does not answer (the product picker).
#pragma once

#include "kline/ChartViewHooks.h"

class CAppChartHooks : public IChartViewHooks
{
public:
    explicit CAppChartHooks(IChartViewHooks* pNext) : m_pNext(pNext) {}

    int Ask(const CString& strText, UINT nStyle, CWnd* pOwner) override;
    bool PickProduct(int nMode, CWnd* pOwner, DWORD& nCode, DWORD& nClassKey) override;
    bool SelectDay(CWnd* pOwner, int64_t& nDay) override;
    bool EditIndicatorParams(CWnd* pOwner, const CString& strName) override;
    bool EditFormula(CWnd* pOwner, const CString& strName) override;
    void ShowFormulaExplanation(CWnd* pOwner, const CString& strName) override;
    DWORD StepFavourite(const CString& strList, DWORD nCode, bool bNext) override;
    void AddFavourite(const CString& strList, DWORD nCode) override;
    void OpenOrderTicket(DWORD nCode) override;
    bool PostToSideToolbar(WPARAM wParam) override;
    bool PostToToolsWindow(UINT message) override;
    int GetUserKind() override;
    std::vector<DWORD> GetFavouriteCodes(const CString& strList) override;
    void RestorePeriodButton() override;

private:
    IChartViewHooks* m_pNext;
    // The charts start with their blank bars at the right.
    bool m_bRightBlank = true;
};

// Puts the program's chart hooks in place (once).
void InstallAppChartHooks();
