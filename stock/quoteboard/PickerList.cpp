#include "quoteboard/PickerList.h"

#include "core/ColorManager.h"

namespace {

// Skin entries of the lists: those of the program's skinned grids (header
// ground and text, cell ground and text, the selected cell), so that the
// text reads on its ground in both skins.
constexpr int kPickListBack = 97;
constexpr int kPickListText = 98;
constexpr int kPickSelBack = 100;
constexpr int kPickHeadText = 96;
constexpr int kPickHeadBack = 95;

COLORREF PickColour(int entry) { return CColorManager::GetInstance()->GetColor(entry); }

} // namespace

BOOL CPickerList::CreateList(const RECT& rect, CWnd* parent, UINT nId, const std::vector<tagPickerColumn>& columns,
                             BOOL bHeadings, BOOL bMultiSelect)
{
    if (!Create(rect, parent, nId)) return FALSE;
    SetListMode(TRUE);
    SetSingleRowSelection(bMultiSelect ? FALSE : TRUE);
    SetGridLines(0);
    SetHeaderSort(FALSE);
    SetEditable(FALSE);
    EnableRowResize(FALSE);
    EnableTitleTips(FALSE);
    SetFixedRowSelection(FALSE);
    const int cols = static_cast<int>(columns.size());
    if (!SetColumnCount(cols) || !SetFixedColumnCount(0) || !SetRowCount(bHeadings ? 1 : 0) ||
        !SetFixedRowCount(bHeadings ? 1 : 0))
        return FALSE;
    SetGridBkColor(PickColour(kPickListBack));
    for (int c = 0; c < cols; ++c) {
        SetColumnWidth(c, columns[size_t(c)].nWidth);
        if (bHeadings) {
            SetItemText(0, c, columns[size_t(c)].strHeading);
            SetItemFormat(0, c, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        }
    }
    for (BOOL fixedRow : {TRUE, FALSE}) {
        CGridDefaultCell* cell = GetDefaultCell(fixedRow, FALSE);
        cell->SetBackClr(PickColour(fixedRow ? kPickHeadBack : kPickListBack));
        cell->SetTextClr(PickColour(fixedRow ? kPickHeadText : kPickListText));
    }
    // A row in the default cell's colours takes that cell's selected ground,
    // not its own: without the skin's, a selected row stood near black with
    // its dark text on the white skin and barely apart from the black one's.
    GetDefaultCell(FALSE, FALSE)->SetSelBackClr(PickColour(kPickSelBack));
    return TRUE;
}

int CPickerList::InsertItem(int nItem, const CString& col0, const CString& col1, LPARAM data)
{
    const int count = GetItemCount();
    if (nItem < 0 || nItem > count) nItem = count;
    const int row = InsertRow(col0, nItem == count ? -1 : Row(nItem));
    if (row < 0) return -1;
    GV_ITEM it{};
    it.mask = GVIF_TEXT | GVIF_FORMAT;
    it.row = row;
    it.col = 0;
    it.strText = col0; // stored unchanged
    it.nFormat = DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
    CGridCtrl::SetItem(&it);
    if (GetColumnCount() > 1) {
        it.col = 1;
        it.strText = col1;
        CGridCtrl::SetItem(&it);
    }
    CGridCtrl::SetItemData(row, 0, data);
    return row - GetFixedRowCount();
}

BOOL CPickerList::DeleteItem(int nItem)
{
    if (nItem < 0 || nItem >= GetItemCount()) return FALSE;
    // The rows below move up: the list shows them where they are now, as a
    // list control does (the grid leaves the redraw to its caller, and the
    // rows below a taken row stood on screen where they had been).
    if (!DeleteRow(Row(nItem))) return FALSE;
    Invalidate();
    return TRUE;
}

void CPickerList::DeleteAllRows()
{
    ClearSelection();
    DeleteNonFixedRows();
    Invalidate();
}

CString CPickerList::GetItemText(int nItem, int nCol) const
{
    if (nItem < 0 || nItem >= GetItemCount()) return CString();
    return CGridCtrl::GetItemText(Row(nItem), nCol);
}

LPARAM CPickerList::GetItemData(int nItem) const
{
    if (nItem < 0 || nItem >= GetItemCount()) return 0;
    return CGridCtrl::GetItemData(Row(nItem), 0);
}

int CPickerList::FindItem(const CString& text, int nStart) const
{
    for (int i = std::max(0, nStart); i < GetItemCount(); ++i)
        if (GetItemText(i) == text) return i;
    return -1;
}

std::vector<int> CPickerList::GetSelectedItems() const
{
    std::vector<int> out;
    for (int i = 0; i < GetItemCount(); ++i)
        if (IsCellSelected(Row(i), 0)) out.push_back(i);
    return out;
}

int CPickerList::GetFirstSelected() const
{
    for (int i = 0; i < GetItemCount(); ++i)
        if (IsCellSelected(Row(i), 0)) return i;
    return -1;
}

void CPickerList::SelectItem(int nItem, BOOL bSelect)
{
    if (nItem < 0 || nItem >= GetItemCount()) return;
    for (int c = 0; c < GetColumnCount(); ++c) {
        const UINT st = GetItemState(Row(nItem), c);
        SetItemState(Row(nItem), c, bSelect ? (st | GVIS_SELECTED) : (st & ~GVIS_SELECTED));
    }
    if (bSelect) SetFocusCell(Row(nItem), 0);
    RedrawRow(Row(nItem));
}

void CPickerList::ClearSelection()
{
    ClearSelectedCells();
    SetFocusCell(-1, -1);
}

void CPickerList::EnsureItemVisible(int nItem)
{
    if (nItem >= 0 && nItem < GetItemCount()) EnsureVisible(Row(nItem), 0);
}

std::vector<CString> CPickerList::GetAllTexts() const
{
    std::vector<CString> out;
    for (int i = 0; i < GetItemCount(); ++i) out.push_back(GetItemText(i));
    return out;
}
