// The program's provider of what the chart page asks of other windows
// (kline/ChartViewHooks.h); the composition root installs it.
#pragma once

#include "kline/ChartViewHooks.h"

class CAppChartViewHooks : public IChartViewHooks
{
public:
    int Ask(const CString& strText, UINT nStyle, CWnd* pOwner) override;
    bool PickProduct(int nMode, CWnd* pOwner, DWORD& nCode, DWORD& nClassKey) override;
    bool SelectDay(CWnd* pOwner, int64_t& nDay) override;
    bool EditIndicatorParams(CWnd* pOwner, const CString& strName) override;
    bool EditFormula(CWnd* pOwner, const CString& strName) override;
    CString NewFormula(CWnd* pOwner) override;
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
    // The charts start with their blank bars at the right.
    bool m_bRightBlank = true;
};
