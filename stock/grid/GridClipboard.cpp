// Cut, copy, paste and select all: the cells travel through the clipboard as
// plain text, one line per row, the fields of a line separated by tabs. Cut
// and paste change cells only in the grid's editable column, and each cell
// passes the same checks and notices as a typed edit.
#include "grid/GridCtrl.h"
#include "win/Dialog.h"

#include <algorithm>

std::unique_ptr<COleDataSource> CGridCtrl::CopySelectionText()
{
    const CCellSpan sel = GetSelectedCellSpan();
    if (sel.GetMinRow() < 0 || sel.GetMinCol() < 0 || sel.GetMaxRow() < 0 || sel.GetMaxCol() < 0 ||
        sel.GetMaxRow() >= m_nRows || sel.GetMaxCol() >= m_nCols || !sel.IsValid())
        return nullptr;

    // The text as the clipboard takes it: UTF-8 stands in for the ANSI code
    // page, so every character keeps all its bytes.
    std::string bytes;
    for (int r = sel.GetMinRow(); r <= sel.GetMaxRow(); ++r) {
        if (RowHeightOr(r) == 0) continue; // hidden rows are left out, line break and all
        CString line;
        for (int c = sel.GetMinCol(); c <= sel.GetMaxCol(); ++c) {
            if (ColWidthOr(c) == 0) continue; // hidden columns are left out with their tab
            const CGridCellBase* cell = GetCell(r, c);
            if (cell && (cell->GetState() & GVIS_SELECTED)) line += cell->GetText();
            if (c < sel.GetMaxCol()) line += u"\t";
        }
        if (r < sel.GetMaxRow()) line += u"\r\n";
        bytes += line.ToUtf8();
    }
    bytes.push_back('\0');
    auto source = std::make_unique<COleDataSource>();
    source->CacheGlobalData(CF_TEXT, std::move(bytes));
    return source;
}

void CGridCtrl::ValidateAndSetCellText(int nRow, int nCol, LPCTSTR text)
{
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell || !cell->IsEditable() || !m_bEditable || (cell->GetState() & GVIS_READONLY)) return;
    if (NotifyParent(nRow, nCol, LVN_BEGINLABELEDIT) < 0) return;
    const CString old = GetItemText(nRow, nCol);
    const CString now = text ? CString(text) : CString();
    if (now == old) return;
    // A pasted or cut value passes the same rules as a typed one, for its
    // own row's range (the owner may have set it on the notice above).
    if (!now.IsEmpty() && !IsValueAcceptable(nRow, nCol, now)) return;
    SetItemText(nRow, nCol, now);
    if (ValidateEdit(nRow, nCol, GetItemText(nRow, nCol)) && NotifyParent(nRow, nCol, LVN_ENDLABELEDIT) >= 0) {
        SetModified(nRow, nCol);
        RedrawCell(nRow, nCol);
    } else {
        SetItemText(nRow, nCol, old);
    }
}

void CGridCtrl::CutSelectionText()
{
    if (!m_bEditable || m_idCurrentCell.col != m_nEditableColumn) return;
    const auto selected = m_SelectedCellMap; // the cells change the map as they go
    for (const auto& [key, cell] : selected) ValidateAndSetCellText(cell.row, cell.col, u"");
}

BOOL CGridCtrl::CanEditCut() const
{
    return m_bEditable && m_nEditableColumn >= 0 && m_idCurrentCell.col == m_nEditableColumn && GetSelectedCount() > 0;
}

BOOL CGridCtrl::CanEditCopy() const { return GetSelectedCount() > 0; }

BOOL CGridCtrl::CanEditPaste() const
{
    if (!IsValid(m_idCurrentCell) || !IsCellEditable(m_idCurrentCell)) return FALSE;
    COleDataObject obj;
    obj.AttachClipboard();
    return obj.IsDataAvailable(CF_TEXT);
}

void CGridCtrl::OnEditCut()
{
    if (!m_bEditable || m_idCurrentCell.col != m_nEditableColumn) return;
    std::unique_ptr<COleDataSource> source = CopySelectionText();
    if (!source) return;
    source->SetClipboard();
    CutSelectionText();
}

void CGridCtrl::OnEditCopy()
{
    if (std::unique_ptr<COleDataSource> source = CopySelectionText()) source->SetClipboard();
}

void CGridCtrl::OnEditPaste()
{
    if (!m_bEditable || m_idCurrentCell.col != m_nEditableColumn) return;
    CCellID target;
    const CCellSpan sel = GetSelectedCellSpan();
    if (sel.IsValid())
        target = sel.GetTopLeft();
    else if (IsValid(m_idCurrentCell))
        target = m_idCurrentCell;
    else
        target = GetFirstVisibleDataCell();
    if (!IsValid(target)) return;

    CGridCellBase* cell = GetCell(target.row, target.col);
    if (cell && cell->IsEditing()) {
        if (auto* edit = dynamic_cast<CEdit*>(cell->GetEditWnd())) {
            edit->SendMessage(WM_PASTE, 0, 0);
            return;
        }
    }
    COleDataObject obj;
    obj.AttachClipboard();
    PasteTextIntoCells(target.row, target.col, &obj, TRUE);
}

BOOL CGridCtrl::PasteTextIntoCells(int nRow, int nCol, COleDataObject* pDataObject, BOOL bSelectPasted)
{
    if (!IsValid(nRow, nCol) || !IsCellEditable(nRow, nCol) || !pDataObject ||
        !pDataObject->IsDataAvailable(CF_TEXT))
        return FALSE;
    const std::u16string text = CString(pDataObject->GetTextBytes()).str();

    int lastRow = nRow, lastCol = nCol;
    size_t pos = 0;
    int r = 0; // line number, advanced also by every hidden row skipped
    // Lines end at "\n"; a text whose last line has no "\n" ends there, a
    // trailing "\n" ends it without a further line.
    while (pos < text.size()) {
        size_t eol = text.find(u'\n', pos);
        const bool last = eol == std::u16string::npos;
        if (last) eol = text.size();
        const std::u16string_view line(text.data() + pos, eol - pos);
        pos = last ? text.size() : eol + 1;

        int row = nRow + r;
        while (row < m_nRows && RowHeightOr(row) == 0) {
            ++r;
            row = nRow + r;
        }
        ++r;
        if (line.empty()) continue;

        size_t f = 0;
        int c = 0;
        while (f <= line.size()) {
            size_t end = line.find_first_of(u"\t,", f);
            const bool lastField = end == std::u16string_view::npos;
            if (lastField) end = line.size();
            int col = nCol + c;
            while (col < m_nCols && ColWidthOr(col) == 0) {
                ++c;
                col = nCol + c;
            }
            ++c;
            if (IsValid(row, col)) {
                CString field(std::u16string(line.substr(f, end - f)));
                field.Trim();
                ValidateAndSetCellText(row, col, field);
                SetItemState(row, col, GetItemState(row, col) & ~GVIS_SELECTED);
                lastRow = std::max(lastRow, row);
                lastCol = std::max(lastCol, col);
            }
            if (lastField) break;
            f = end + 1;
        }
    }

    if (bSelectPasted) {
        SetSelectedCellSpan(nRow, nCol, lastRow, lastCol, TRUE, TRUE);
    } else {
        ClearSelectedCells();
        ResetScrollBars();
        if (m_bAllowDraw && IsWindow(m_hWnd)) Invalidate(TRUE);
    }
    return TRUE;
}

void CGridCtrl::OnEditSelectAll()
{
    NotifyParent(m_LeftClickDownCell.row, m_LeftClickDownCell.col, LVN_ITEMCHANGING);
    if (m_bEnableSelection) SetSelectedCellSpan(m_nFixedRows, m_nFixedCols, m_nRows - 1, m_nCols - 1, FALSE, TRUE);
    NotifyParent(m_idCurrentCell.row, m_idCurrentCell.col, LVN_ITEMCHANGED);
}

LRESULT CGridCtrl::OnCommandMsg(WPARAM wParam, LPARAM)
{
    // The framework's edit commands, each only while it is enabled.
    switch (LOWORD(wParam)) {
    case ID_EDIT_CUT:
        if (CanEditCut()) OnEditCut();
        break;
    case ID_EDIT_COPY:
        if (CanEditCopy()) OnEditCopy();
        break;
    case ID_EDIT_PASTE:
        if (CanEditPaste()) OnEditPaste();
        break;
    case ID_EDIT_SELECT_ALL:
        if (CanEditSelectAll()) OnEditSelectAll();
        break;
    default: break;
    }
    return 0;
}
