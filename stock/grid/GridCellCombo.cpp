/*
 * Implements a cell that edits its text through a drop-down list window and shows an arrow box
 * when it can be edited. Edit creates the list and keeps it in m_pEditWnd; GetEditWnd and EndEdit
 * reach it again through GetList. While m_bEditing is set, Draw leaves out both arrow and text.
 */
#include "grid/GridCellCombo.h"

#include "grid/GridCtrl.h"
#include "grid/InPlaceList.h"
#include "win/SysColors.h"

#include <algorithm>

CGridCellCombo::CGridCellCombo() = default;
CGridCellCombo::~CGridCellCombo() = default;
CGridCellBase* CGridCellCombo::CreateObject() { return new CGridCellCombo; }

// The cast gives null when no window is kept or it is of another type, so callers must test the
// result.
CInPlaceList* CGridCellCombo::GetList() const { return dynamic_cast<CInPlaceList*>(m_pEditWnd); }

CWnd* CGridCellCombo::GetEditWnd() const
{
    const CInPlaceList* list = GetList();
    return list ? list->GetEditField() : nullptr;
}

BOOL CGridCellCombo::Draw(CDC* pDC, int row, int col, CRect rect, BOOL erase)
{
    const int arrow = GetSystemMetrics(SM_CYHSCROLL);
    if (pDC && IsEditable() && m_pGrid && m_pGrid->IsEditable() && !IsReadOnly() && !m_bEditing &&
        arrow < rect.Width() && arrow < rect.Height()) {
        const int w = GetSystemMetrics(SM_CXVSCROLL);
        CRect box(rect.right - w, rect.top, rect.right, rect.bottom);
        pDC->FillSolidRect(&box, 0x2B2A2A);
        // With a top of 100 and a height of 20, the triangle starts at 108 and its tip is at 112.
        const int left = rect.right - 12, top = rect.top + (rect.Height() - 4) / 2;
        const POINT tri[3] = {{left, top}, {left + 8, top}, {left + 4, top + 4}};
        CBrush fill(0xCDCDCD);
        CPen frame(PS_SOLID, 1, 0x9B9B9B);
        CBrush* ob = pDC->SelectObject(&fill);
        CPen* op = pDC->SelectObject(&frame);
        pDC->Polygon(tri, 3);
        // The old pen and brush go back first, because the local ones are destroyed at the end of
        // this block.
        if (op) pDC->SelectObject(op);
        if (ob) pDC->SelectObject(ob);
        // Narrows the area passed on, so the text stays clear of the arrow.
        rect.right -= w;
    }
    if (!m_bEditing) return CGridCell::Draw(pDC, row, col, rect, erase);
    // The open list shows the text; the cell under it shows none.
    const CString text = m_strText;
    // The base Draw reads the member, so it is emptied for that call and restored afterwards.
    m_strText.Empty();
    const BOOL drawn = CGridCell::Draw(pDC, row, col, rect, erase);
    m_strText = text;
    return drawn;
}

CSize CGridCellCombo::MeasureCellSize(CDC* pDC)
{
    CSize size = CGridCell::MeasureCellSize(pDC);
    size.cx += GetSystemMetrics(SM_CXVSCROLL);
    size.cy = std::max<LONG>(size.cy, GetSystemMetrics(SM_CYHSCROLL));
    return size;
}

BOOL CGridCellCombo::Edit(int row, int col, CRect rect, CPoint, UINT id, UINT firstChar, UINT)
{
    m_bEditing = TRUE;
    auto* list = new CInPlaceList(m_pGrid, rect, m_dwStyle, id, row, col, m_Strings, m_strText, firstChar);
    if (!list->GetSafeHwnd()) {
        delete list;
        m_pEditWnd = nullptr;
        return TRUE;
    }
    m_pEditWnd = list;
    // Without settings the list keeps its own limits.
    if (m_pEditSettings) {
        list->m_dMax = m_pEditSettings->dMax;
        list->m_dMin = m_pEditSettings->dMin;
    }
    return TRUE;
}

void CGridCellCombo::EndEdit()
{
    if (CInPlaceList* list = GetList()) list->EndEdit();
}
