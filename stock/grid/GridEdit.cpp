// The grid's side of editing in place: opening an editor on a cell, taking
// its final text back with the owner's consent, and the value rules that a
// typed, offered or pasted text must pass.
#include "grid/GridCtrl.h"
#include "grid/GridValue.h"

#include <cmath>

namespace {
constexpr double kTolerance = 0.0001;
}

bool CGridCtrl::EditRangeOf(int nRow, float& fMin, float& fMax) const
{
    fMin = m_fEditMin;
    fMax = m_fEditMax;
    if (m_fnEditRange) {
        float lo = 0, hi = 0;
        if (m_fnEditRange(nRow, lo, hi)) {
            fMin = lo;
            fMax = hi;
        }
    }
    // A range of 0 to 0 is no range at all.
    return !(fMin == 0.0f && fMax == 0.0f);
}

BOOL CGridCtrl::IsValueAcceptable(int nRow, int nCol, const CString& text) const
{
    const auto* cell = dynamic_cast<const CGridCell*>(GetCell(nRow, nCol));
    const GV_EDITSETTINGS* settings = cell ? cell->GetEditSettings() : nullptr;
    float lo = 0, hi = 0;
    const bool ranged = EditRangeOf(nRow, lo, hi);
    const bool numeric = ranged || (settings && settings->bNumeric);
    if (!numeric) return TRUE;
    CString t(text);
    t.Trim();
    if (t.IsEmpty()) return ranged ? FALSE : TRUE;
    double value = 0;
    if (!ParseGridNumber(t, value)) return FALSE;
    if (settings && settings->bNumeric) {
        // The typing rules of the cell: no sign, a point only where decimals
        // are allowed and not more decimals than allowed.
        if (t[0] == u'-' || t[0] == u'+') return FALSE;
        const int point = t.Find(u'.');
        if (point >= 0) {
            if (!settings->bDecimalPoint || settings->nDecimals <= 0) return FALSE;
            if (t.GetLength() - point - 1 > settings->nDecimals) return FALSE;
        }
        if (value > settings->dMax + kTolerance || value < settings->dMin - kTolerance) return FALSE;
    }
    if (ranged && (value > hi + kTolerance || value < lo - kTolerance)) return FALSE;
    return TRUE;
}

void CGridCtrl::OnEditCell(int nRow, int nCol, CPoint point, UINT nChar)
{
    m_TitleTip.Hide();
    if (!IsValid(nRow, nCol) || !IsCellEditable(nRow, nCol)) return;
    EnsureVisible(nRow, nCol);
    if (!IsCellVisible(nRow, nCol)) return;
    CRect rect;
    if (!GetCellRect(nRow, nCol, &rect)) return;
    if (NotifyParent(nRow, nCol, LVN_BEGINLABELEDIT) < 0) return;
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (cell && cell->Edit(nRow, nCol, rect, point, IDC_GRID_INPLACE_EDIT, nChar, IDC_GRID_INPLACE_SPIN)) {
        m_idEditingCell = CCellID(nRow, nCol);
        m_bEditing = 1;
    }
}

BOOL CGridCtrl::OnEndEditCell(int nRow, int nCol, CString text)
{
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (cell) {
        const CString current = cell->GetText();
        if (text != current) {
            // Refused values leave the cell and the editor as they are.
            if (!IsValueAcceptable(nRow, nCol, text)) return FALSE;
            SetItemText(nRow, nCol, text);
            if (ValidateEdit(nRow, nCol, text) && NotifyParent(nRow, nCol, LVN_ENDLABELEDIT) >= 0) {
                SetModified(nRow, nCol);
                RedrawCell(nRow, nCol);
            } else {
                SetItemText(nRow, nCol, current);
            }
        }
        cell->OnEndEdit();
    }
    m_idEditingCell = CCellID();
    m_bEditing = 0;
    return TRUE;
}

BOOL CGridCtrl::ValidateEdit(int nRow, int nCol, LPCTSTR text)
{
    CGridCellBase* cell = GetCell(nRow, nCol);
    return cell ? cell->ValidateEdit(text) : TRUE;
}

void CGridCtrl::EndEditing()
{
    if (CGridCellBase* cell = GetCell(m_idCurrentCell.row, m_idCurrentCell.col)) cell->EndEdit();
}

void CGridCtrl::MakeColumnEditable(int nCol)
{
    if (!m_bEditable || nCol < 0 || nCol > m_nCols) return;
    m_nEditableColumn = nCol;
    for (int r = m_nFixedRows; r < m_nRows; ++r)
        if (CGridCellBase* cell = GetCell(r, nCol)) cell->SetEditable(TRUE);
}

LRESULT CGridCtrl::OnNotify(WPARAM, LPARAM lParam)
{
    const auto* info = reinterpret_cast<const GV_ITEMINFO*>(lParam);
    if (!info || info->hdr.idFrom != IDC_GRID_INPLACE_EDIT) return 0;
    const int row = info->item.row, col = info->item.col;
    CGridCellBase* cell = GetCell(row, col);
    // A notice of an editor whose cell has gone (rows removed meanwhile) is
    // dropped; only the grid's record of the edit is cleared.
    if (!cell || !cell->IsEditing()) {
        if (info->hdr.code == LVN_ENDLABELEDIT && m_idEditingCell == CCellID(row, col)) {
            m_idEditingCell = CCellID();
            m_bEditing = 0;
        }
        return 0;
    }

    if (info->hdr.code == GVN_VALUEOFFERED) {
        const CString current = cell->GetText();
        if (info->item.strText == current) return 0;
        float lo = 0, hi = 0;
        double value = 0;
        if (EditRangeOf(row, lo, hi) &&
            (!ParseGridNumber(info->item.strText, value) || value > hi || value < lo))
            return -1;
        SetItemText(row, col, info->item.strText);
        if (ValidateEdit(row, col, info->item.strText) && NotifyParent(row, col, GVN_VALUEOFFERED) >= 0) {
            SetModified(row, col);
            RedrawCell(row, col);
            return 1;
        }
        SetItemText(row, col, current);
        return -1;
    }

    if (info->hdr.code != LVN_ENDLABELEDIT) return 0;
    const UINT key = static_cast<UINT>(info->item.lParam);
    if (!OnEndEditCell(row, col, info->item.strText)) {
        // Refused: an edit ended with a key stays open to be put right; one
        // that lost the focus ends, and the cell keeps its text.
        if (key != 0) return -1;
        cell->OnEndEdit();
        m_idEditingCell = CCellID();
        m_bEditing = 0;
        return 0;
    }
    if (key == VK_TAB || (key >= VK_PRIOR && key <= VK_DOWN)) {
        HandleKey(key);
        OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, CPoint(-1, -1), key);
    }
    return 0;
}
