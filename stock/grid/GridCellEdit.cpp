// Opening and ending the in-place editor of an ordinary cell.
#include "grid/GridCell.h"
#include "grid/GridCtrl.h"
#include "grid/InPlaceEdit.h"
#include "grid/GridValue.h"

// Builds the editor over the cell's rectangle from its current text and the first typed character,
// then applies the optional edit settings and spin range; the click point is not used.
BOOL CGridCell::Edit(int row, int col, CRect rect, CPoint, UINT id, UINT firstChar, UINT spinId)
{
    // A cell already in editing gets no second editor: the character goes to the open one.
    if (m_bEditing) {
        if (m_pEditWnd) m_pEditWnd->SendMessage(WM_CHAR, firstChar, 0);
        return TRUE;
    }
    m_bEditing = TRUE;
    const UINT format = GetFormat();
    // Right alignment wins if the format carries both flags.
    const DWORD style = (format & DT_RIGHT) ? ES_RIGHT : ((format & DT_CENTER) ? ES_CENTER : ES_LEFT);
    // The editor owns itself: it is deleted once its window is gone.
    auto* edit = new CInPlaceEdit(m_pGrid, rect, style, id, row, col, GetText(), firstChar, m_bWithSpin, spinId);
    // Without a window the editor's self-deletion never comes, so it is deleted here.
    if (!edit->GetSafeHwnd()) {
        delete edit;
        m_pEditWnd = nullptr;
        return TRUE;
    }
    m_pEditWnd = edit;
    if (m_pEditSettings) {
        edit->SetEditSettings(*m_pEditSettings);
        if (m_pEditSettings->bNumberStyle)
            edit->ModifyStyle(0, ES_NUMBER);
        else
            edit->ModifyStyle(ES_NUMBER, 0);
    }
    if (m_bWithSpin && m_pSpinRange && edit->GetSpin()) {
        CNumSpinCtrl* spin = edit->GetSpin();
        spin->SetRangeAndDelta(m_pSpinRange->dMin, m_pSpinRange->dMax, m_pSpinRange->dStep);
        double value = 0;
        // Text that is no number or lies outside the range starts the spin at the minimum: with a
        // range of 1 to 10, "25" gives 1.
        const bool inRange = ParseGridNumber(m_strText, value) && value >= m_pSpinRange->dMin &&
            value <= m_pSpinRange->dMax;
        spin->SetPos(inRange ? value : m_pSpinRange->dMin);
    }
    return TRUE;
}

void CGridCell::EndEdit()
{
    // The cast gives null when no editor is open or the window is of another class, and the call
    // then does nothing.
    if (auto* edit = dynamic_cast<CInPlaceEdit*>(m_pEditWnd)) edit->EndEdit();
}
