// What the chart page asks of windows that other subsystems own: the product
// picker, the day and formula dialogs, the favourites lists, the order
// ticket and the side toolbar. A call upward: the program's composition
// provides every member; until it does, a stand-in logs each call as a
// wiring fault, its dialogs count as cancelled and its lists as empty.
#pragma once

#include "win/CString.h"
#include "win/WinTypes.h"

#include <cstdint>
#include <vector>

class CWnd;

class IChartViewHooks
{
public:
    virtual ~IChartViewHooks() = default;
    // Message boxes: the button pressed (IDYES ...).
    virtual int Ask(const CString& strText, UINT nStyle, CWnd* pOwner) = 0;
    // The product picker in a mode (2 change product, 3 overlay): true with
    // the picked code and its classification key.
    virtual bool PickProduct(int nMode, CWnd* pOwner, DWORD& nCode, DWORD& nClassKey) = 0;
    // A date; day is 00:00:00 UTC of it.
    virtual bool SelectDay(CWnd* pOwner, int64_t& nDay) = 0;
    virtual bool EditIndicatorParams(CWnd* pOwner, const CString& strName) = 0;
    virtual bool EditFormula(CWnd* pOwner, const CString& strName) = 0;
    // The editor on a new formula: the name it was saved under, empty when cancelled.
    virtual CString NewFormula(CWnd* pOwner) = 0;
    virtual void ShowFormulaExplanation(CWnd* pOwner, const CString& strName) = 0;
    // Favourites lists: the neighbour of a code (wrapping; the first entry
    // when the code is not listed; 0 when the list is empty) and adding one.
    virtual DWORD StepFavourite(const CString& strList, DWORD nCode, bool bNext) = 0;
    virtual void AddFavourite(const CString& strList, DWORD nCode) = 0;
    virtual void OpenOrderTicket(DWORD nCode) = 0;
    // Message 0x465 to the side toolbar; false when it has no window.
    virtual bool PostToSideToolbar(WPARAM wParam) = 0;
    // A message to the chart side toolbar window; false when it has no window.
    virtual bool PostToToolsWindow(UINT message) = 0;
    // The user kind (1 to 5) that selects the product classifications the
    // title bar offers.
    virtual int GetUserKind() = 0;
    // The codes of a named favourites list in their order (empty when none).
    virtual std::vector<DWORD> GetFavouriteCodes(const CString& strList) = 0;
    // The toolbar shows the period it showed before a cancelled custom period.
    virtual void RestorePeriodButton() = 0;
};

// The hooks in use (never null); null restores the stand-in.
IChartViewHooks* GetChartViewHooks();
void SetChartViewHooks(IChartViewHooks* pHooks);
// Whether a provider is installed (not the stand-in).
bool HasChartViewHooks();
