// The one-line editor a grid opens over a cell. Driven by the cell's edit
// settings it takes digits only, digits with a decimal point and a fixed
// number of decimals, or digits and letters; it drops superfluous leading
// zeros, cuts extra decimals, refuses a value above its maximum, may carry a
// numeric spin control and may let the owner veto each change. It grows to
// the right as the text gets longer and deletes itself once it has ended.
#pragma once

#include "grid/GridDefs.h"
#include "win/Dialog.h"
#include "win/NumSpinCtrl.h"

#include <memory>

struct GV_EDITSETTINGS;

class CInPlaceEdit : public CEdit
{
public:
    // Creates the window over the rectangle and begins editing. nFirstChar
    // is the key or character that started the edit (1: the left button).
    CInPlaceEdit(CWnd* pParent, const CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nColumn,
                 const CString& sInitText, UINT nFirstChar, BOOL bWithSpin = FALSE, UINT nSpinID = 0);
    ~CInPlaceEdit() override;

    void SetEditSettings(const GV_EDITSETTINGS& settings);
    // Ends the edit: the text goes to the grid; unless the grid refuses a
    // text typed with an ending key, the window closes and the editor goes.
    void EndEdit();
    void MoveEditor(const CRect& rect);

    CNumSpinCtrl* GetSpin() const { return m_pSpin.get(); }
    UINT GetExitKey() const { return m_nLastChar; }
    const CString& GetLastValidText() const { return m_sLastValid; }
    BOOL IsNumeric() const { return m_bNumeric; }

    BYTE m_bNumeric = 0;
    BYTE m_bLetters = 0;
    BYTE m_bDecimalPoint = 0;
    BYTE m_bKeepAtMinimum = 0;
    BYTE m_bValidate = 0;
    double m_dMax = 9999999999999.0;
    double m_dMin = 0.0;
    int m_nDecimals = 0;

protected:
    void PostNcDestroy() override;
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    LRESULT OnKillFocus(WPARAM, LPARAM);
    LRESULT OnGetDlgCode(WPARAM, LPARAM) { return DLGC_WANTALLKEYS; }
    LRESULT OnSysChar(WPARAM, LPARAM) { return 0; }
    LRESULT OnChangeReflect(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void WriteOwn(const CString& text, bool selectAll = false);
    void Restore() { WriteOwn(m_sLastValid); }
    CString MinimumText() const;
    // The owner's answer to an offered change; false when it vetoes.
    bool Offer(const CString& text);
    void Grow();
    void EndWithKey(UINT nChar);

    int m_nRow, m_nColumn;
    CString m_sInitText;
    UINT m_nLastChar = 0;
    BOOL m_bExitOnArrows;
    CRect m_Rect;
    BOOL m_bWithSpin;
    // Inside the edit at its right end, so that it goes with the edit.
    std::unique_ptr<CNumSpinCtrl> m_pSpin;
    CString m_sLastValid;
    BOOL m_bOwnChange = FALSE;
    BOOL m_bEnded = FALSE;
};
