// Every chart-view hook with nothing behind it: dialogs cancelled, lists
// empty. A test's hooks derive from it and override what they drive.
#pragma once

#include "kline/ChartViewHooks.h"
#include "win/Dialog.h"

class TestChartViewHooks : public IChartViewHooks
{
public:
    int Ask(const CString&, UINT, CWnd*) override { return IDCANCEL; }
    bool PickProduct(int, CWnd*, DWORD&, DWORD&) override { return false; }
    bool SelectDay(CWnd*, int64_t&) override { return false; }
    bool EditIndicatorParams(CWnd*, const CString&) override { return false; }
    bool EditFormula(CWnd*, const CString&) override { return false; }
    CString NewFormula(CWnd*) override { return CString(); }
    void ShowFormulaExplanation(CWnd*, const CString&) override {}
    DWORD StepFavourite(const CString&, DWORD, bool) override { return 0; }
    void AddFavourite(const CString&, DWORD) override {}
    void OpenOrderTicket(DWORD) override {}
    bool PostToSideToolbar(WPARAM) override { return false; }
    bool PostToToolsWindow(UINT) override { return false; }
    int GetUserKind() override { return 1; }
    std::vector<DWORD> GetFavouriteCodes(const CString&) override { return {}; }
    void RestorePeriodButton() override {}
};
