// Filling and styling cells: the item record, texts, data, states, colours
// and fonts of one cell or a whole row, the modified marks and row stripes.
// None of these repaints; callers ask for it.
#include "grid/GridCtrl.h"

namespace {

// Every "ZQ" becomes "IVRO", scanned from the left without overlaps.
CString ReplaceZq(LPCTSTR text)
{
    // A null text counts as empty here, so the result is an empty string.
    CString in(text ? text : u"");
    CString out;
    const int n = in.GetLength();
    for (int i = 0; i < n; ++i) {
        if (i + 1 < n && in[i] == u'Z' && in[i + 1] == u'Q') {
            out += u"IVRO";
            // This step passes the Q and the loop's own step passes the Z. Without it the Q would
            // be copied after the replacement. For "ZZQ" the first Z is copied because another Z
            // follows it, then the pair at index 1 matches, giving "ZIVRO".
            ++i;
        } else {
            out += in[i];
        }
    }
    return out;
}

} // namespace

// The mask decides which fields of the record are applied; the others keep their values in the
// cell. The modified mark is set before the fields, so a record that carries a state has the last
// word on that bit too.
BOOL CGridCtrl::SetItem(const GV_ITEM* pItem)
{
    if (!pItem) return FALSE;
    CGridCellBase* cell = GetCell(pItem->row, pItem->col);
    if (!cell) return FALSE;
    SetModified(pItem->row, pItem->col);
    if (pItem->mask & GVIF_TEXT) cell->SetText(pItem->strText.GetString());
    if (pItem->mask & GVIF_PARAM) cell->SetData(pItem->lParam);
    if (pItem->mask & GVIF_IMAGE) cell->SetImage(pItem->iImage);
    // The state goes through SetItemState, not straight to the cell, because the map of selected
    // cells has to follow the selected bit.
    if (pItem->mask & GVIF_STATE) SetItemState(pItem->row, pItem->col, pItem->nState);
    if (pItem->mask & GVIF_FORMAT) cell->SetFormat(pItem->nFormat);
    if (pItem->mask & GVIF_BKCLR) cell->SetBackClr(pItem->crBkClr);
    if (pItem->mask & GVIF_FGCLR) cell->SetTextClr(pItem->crFgClr);
    if (pItem->mask & GVIF_FONT) cell->SetFont(&pItem->lfFont);
    if (pItem->mask & GVIF_MARGIN) cell->SetMargin(pItem->nMargin);
    return TRUE;
}

// The stored text can differ from the one passed in, since each "ZQ" is replaced on the way.
// Putting back a text that was stored through here is harmless: "IVRO" neither contains "ZQ" nor
// forms one with its neighbours, so a second pass changes nothing.
BOOL CGridCtrl::SetItemText(int nRow, int nCol, LPCTSTR text)
{
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell) return FALSE;
    cell->SetText(ReplaceZq(text).GetString());
    SetModified(nRow, nCol);
    return TRUE;
}

CString CGridCtrl::GetItemText(int nRow, int nCol) const
{
    const CGridCellBase* cell = GetCell(nRow, nCol);
    return cell ? CString(cell->GetText()) : CString();
}

BOOL CGridCtrl::SetItemData(int nRow, int nCol, LPARAM data)
{
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell) return FALSE;
    cell->SetData(data);
    SetModified(nRow, nCol);
    return TRUE;
}

LPARAM CGridCtrl::GetItemData(int nRow, int nCol) const
{
    const CGridCellBase* cell = GetCell(nRow, nCol);
    return cell ? cell->GetData() : 0;
}

BOOL CGridCtrl::SetItemState(int nRow, int nCol, UINT state)
{
    // The selected-cell map follows the selected bit, kept before the lookup.
    const BOOL selected = IsCellSelected(nRow, nCol);
    const DWORD key = CellKey(nRow, nCol);
    // Only a change of the selected bit touches the map. Removing asks for no valid address, while
    // adding does.
    if (selected && !(state & GVIS_SELECTED)) {
        m_SelectedCellMap.erase(key);
    } else if (!selected && (state & GVIS_SELECTED) && IsValid(nRow, nCol)) {
        // Only addresses inside the grid enter the map.
        m_SelectedCellMap[key] = CCellID(nRow, nCol);
    }
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell) return FALSE;
    // The new state replaces the old one as a whole. A caller that wants to add one bit must first
    // read the state and combine the two, as SetModified does.
    cell->SetState(state);
    return TRUE;
}

UINT CGridCtrl::GetItemState(int nRow, int nCol) const
{
    const CGridCellBase* cell = GetCell(nRow, nCol);
    return cell ? cell->GetState() : 0;
}

BOOL CGridCtrl::SetItemFormat(int nRow, int nCol, UINT format)
{
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell) return FALSE;
    cell->SetFormat(format);
    return TRUE;
}

BOOL CGridCtrl::SetItemImage(int nRow, int nCol, int image)
{
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell) return FALSE;
    cell->SetImage(image);
    SetModified(nRow, nCol);
    return TRUE;
}

// Shared loop behind the colour and font setters; column -1 stands for the whole row. It stops
// with FALSE at the first missing cell, and the cells before it keep the new value. It sets no
// modified mark. The value pointer is used only during the call, so callers may pass the address
// of a parameter.
BOOL CGridCtrl::CellSetAll(int nRow, int nCol, void (*apply)(CGridCellBase*, const void*), const void* value)
{
    if (nCol == -1) {
        for (int c = 0; c < m_nCols; ++c) {
            CGridCellBase* cell = GetCell(nRow, c);
            if (!cell) return FALSE;
            apply(cell, value);
        }
        return TRUE;
    }
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell) return FALSE;
    apply(cell, value);
    return TRUE;
}

BOOL CGridCtrl::SetItemBkColour(int nRow, int nCol, COLORREF clr)
{
    return CellSetAll(
        nRow, nCol, [](CGridCellBase* c, const void* v) { c->SetBackClr(*static_cast<const COLORREF*>(v)); }, &clr);
}

COLORREF CGridCtrl::GetItemBkColour(int nRow, int nCol) const
{
    const CGridCellBase* cell = GetCell(nRow, nCol);
    return cell ? cell->GetBackClr() : 0;
}

BOOL CGridCtrl::SetItemFgColour(int nRow, int nCol, COLORREF clr)
{
    return CellSetAll(
        nRow, nCol, [](CGridCellBase* c, const void* v) { c->SetTextClr(*static_cast<const COLORREF*>(v)); }, &clr);
}

BOOL CGridCtrl::SetItemSelBkColour(int nRow, int nCol, COLORREF clr)
{
    return CellSetAll(
        nRow, nCol, [](CGridCellBase* c, const void* v) { c->SetSelBackClr(*static_cast<const COLORREF*>(v)); }, &clr);
}

// The font pointer is handed on as it is, whereas the colour setters pass the address of their own
// copy.
BOOL CGridCtrl::SetItemFont(int nRow, int nCol, const LOGFONT* plf)
{
    return CellSetAll(
        nRow, nCol, [](CGridCellBase* c, const void* v) { c->SetFont(static_cast<const LOGFONT*>(v)); }, plf);
}

// Does two jobs. With a valid column it marks one cell as modified; with a negative column it
// marks nothing and instead refreshes the header of the sort column, whatever the row is.
BOOL CGridCtrl::SetModified(int nRow, int nCol)
{
    if (nCol < 0) {
        // Refreshes the sort column's header and its id.
        InvalidateCellRect(m_nHeaderRow, m_nSortColumn);
        InvalidateCellRect(m_nHeaderRow, m_nSortColumn);
        // Header data of -1 leaves the sort column's id as it was.
        if (const CGridCellBase* head = GetCell(m_nHeaderRow, m_nSortColumn))
            if (head->GetData() != -1) m_nSortColumnId = static_cast<int>(head->GetData());
        return TRUE;
    }
    if (nRow < 0) return FALSE;
    const CGridCellBase* cell = GetCell(nRow, nCol);
    // The bit is added to the current state, so the selected bit survives and the selection map
    // stays unchanged. With no cell there is no state to keep, and SetItemState returns FALSE.
    return SetItemState(nRow, nCol, (cell ? cell->GetState() : 0) | GVIS_MODIFIED);
}

BOOL CGridCtrl::HideItemSelection(int nRow, int nCol)
{
    if (nRow < 0 || nRow >= m_nRows) return FALSE;
    if (nCol < 0) {
        // For a whole row, missing cells are skipped and no modified mark is set; the single-cell
        // path below does set it.
        for (int c = 0; c < m_nCols; ++c)
            if (CGridCellBase* cell = GetCell(nRow, c)) cell->SetShowSelection(FALSE);
        return TRUE;
    }
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell) return FALSE;
    cell->SetShowSelection(FALSE);
    SetModified(nRow, nCol);
    return TRUE;
}

BOOL CGridCtrl::SetItemButton(int nRow, int nCol)
{
    if (!m_bAllowButtons) return FALSE;
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell) return FALSE;
    cell->SetButton(TRUE);
    SetModified(nRow, nCol);
    return TRUE;
}

BOOL CGridCtrl::IsCellEditable(int nRow, int nCol) const
{
    const CGridCellBase* cell = GetCell(nRow, nCol);
    return cell && cell->IsEditable() && m_bEditable && !(cell->GetState() & GVIS_READONLY);
}

// The colour depends on the parity of the row's index, hidden rows included: row 3 gets the odd
// colour, row 4 the even one. Inserting or removing a row therefore shifts the stripes of all rows
// below it until they are applied again.
void CGridCtrl::ApplyRowStripes(int nRow)
{
    if (!m_bStripes) return;
    if (nRow == -1) {
        // The full pass starts at row 1, so row 0 is not coloured by it. Rows without row data are
        // skipped.
        for (int r = 1; r < m_nRows; ++r)
            if (m_arRowData[static_cast<size_t>(r)]) SetItemBkColour(r, -1, (r % 2) ? m_crStripeOdd : m_crStripeEven);
        ResetScrollBars();
        SetRedrawAll();
        return;
    }
    if (nRow < 0 || nRow >= m_nRows) return;
    if (!m_arRowData[static_cast<size_t>(nRow)]) return;
    SetItemBkColour(nRow, -1, (nRow % 2) ? m_crStripeOdd : m_crStripeEven);
    RedrawRow(nRow);
}
