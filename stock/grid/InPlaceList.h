// The drop-down list a combo cell edits with: a typed-number combo box over
// the cell with the cell's options, and, for the drop-down style, an edit
// field in which the user types. It reports the final text to the grid as an
// in-place editor does and deletes itself once it has ended.
#pragma once

#include "grid/GridDefs.h"
#include "widgets/TradeCombobox.h"
#include "win/Dialog.h"

#include <memory>
#include <vector>

constexpr DWORD CBS_DROPDOWNLIST = 0x0003;
constexpr UINT IDC_COMBOEDIT = 1001;

class CInPlaceList;

// The list's edit field: it takes the typing, hands every character to the
// list (which applies its number rules) and shows the list's text.
class CComboEdit : public CEdit
{
public:
    explicit CComboEdit(CInPlaceList* list);
    BOOL Create(const RECT& rect, CWnd* parent, UINT id);
    // Shows the list's text and caret.
    void Mirror();

protected:
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    LRESULT OnKeyUp(WPARAM, LPARAM);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    LRESULT OnKillFocus(WPARAM, LPARAM);
    LRESULT OnSysChar(WPARAM, LPARAM) { return 0; }
    LRESULT OnChangeReflect(WPARAM, LPARAM);
    LRESULT OnGetDlgCode(WPARAM, LPARAM) { return DLGC_WANTALLKEYS; }
    DECLARE_MESSAGE_MAP()

private:
    CInPlaceList* m_pList;
    BOOL m_bMirroring = FALSE;
};

class CInPlaceList : public CTradeCombobox
{
public:
    CInPlaceList(CWnd* pParent, const CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nColumn,
                 const std::vector<CString>& options, const CString& sInitText, UINT nFirstChar);
    ~CInPlaceList() override;

    // Reports the text to the grid and closes the list.
    void EndEdit();
    // The edit field, null for a list without one.
    CComboEdit* GetEditField() const { return m_pEdit.get(); }
    // A text typed or pasted into the edit field, checked as typing is.
    void TakeEditText(const CString& text);
    void SetLastKey(UINT key) { m_nLastChar = key; }
    void RestoreInitialText();
    // The widest option plus a scroll-bar arrow and a "0", at most 200.
    int GetDroppedWidthWanted() const;
    const CString& GetInitialText() const { return m_sInitText; }
    // While the list checks a typed text it may flicker its window, which
    // takes the focus from the edit field for a moment.
    BOOL IsChecking() const { return m_bChecking; }
    void SetChecking(BOOL on) { m_bChecking = on; }

protected:
    void PostNcDestroy() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    BOOL OnNotifyReflect(UINT code) override;

private:
    int m_nRow, m_nCol;
    CString m_sInitText;
    UINT m_nLastChar = 0;
    BOOL m_bEnded = FALSE;
    BOOL m_bChecking = FALSE;
    std::unique_ptr<CComboEdit> m_pEdit;
};
