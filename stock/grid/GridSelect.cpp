// The focus cell, the selection and the visibility of cells.
#include "grid/GridCtrl.h"

#include <algorithm>
#include <iterator>

// Moves the focus mark and returns the cell that had it before. A coordinate of -1 passes through
// unclamped, so (-1, -1) leaves no cell focused. Other values are raised to the first data row or
// column: with one fixed row, a request for row 0 lands on row 1.
CCellID CGridCtrl::SetFocusCell(int nRow, int nCol)
{
    const CCellID prev = m_idCurrentCell;
    if (CCellID(nRow, nCol) == prev) return prev;
    if (nRow != -1) nRow = std::max(nRow, m_nFixedRows);
    if (nCol != -1) nCol = std::max(nCol, m_nFixedCols);
    m_idCurrentCell = CCellID(nRow, nCol);

    // Redraws fixed cells only along the axis that changed: going from (4, 2) to (4, 3) repaints
    // the fixed rows of columns 2 and 3, but no fixed columns.
    auto repaintFixed = [this](const CCellID& cell, bool colChanged, bool rowChanged) {
        if (!m_bTrackFocusCell) return;
        if (colChanged)
            for (int r = 0; r < m_nFixedRows; ++r) RedrawCell(r, cell.col);
        if (rowChanged)
            for (int c = 0; c < m_nFixedCols; ++c) RedrawCell(cell.row, c);
    };
    if (IsValid(prev)) {
        SetItemState(prev.row, prev.col, GetItemState(prev.row, prev.col) & ~GVIS_FOCUSED);
        if (m_bEnableSelection) {
            RedrawCell(prev.row, prev.col);
            repaintFixed(prev, prev.col != nCol, prev.row != nRow);
        }
    }
    if (IsValid(m_idCurrentCell)) {
        SetItemState(nRow, nCol, GetItemState(nRow, nCol) | GVIS_FOCUSED);
        if (m_bEnableSelection) {
            RedrawCell(nRow, nCol);
            repaintFixed(m_idCurrentCell, prev.col != nCol, prev.row != nRow);
        }
    }
    return prev;
}

// With bSelect set, the span replaces the selection: old marks go, the cells kept in
// m_PrevSelectedCellMap come back, then the span is marked. With bSelect clear, only the span is
// unmarked and other cells keep their state.
void CGridCtrl::SetSelectedCellSpan(int minRow, int minCol, int maxRow, int maxCol, BOOL, BOOL bSelect)
{
    if (!m_bEnableSelection) return;
    // Repaints go through invalidation: the paint handler redraws the cells.
    CCellSpan visData, visFixed;
    // Without a window the cell states still change; only the invalidation is left out.
    const bool haveWindow = IsWindow(m_hWnd) != 0;
    if (haveWindow) {
        visData = GetVisibleDataCellSpan();
        visFixed = GetVisibleHeaderCellSpan();
    }
    auto onScreen = [&](int r, int c) { return haveWindow && (visData.InRange(r, c) || visFixed.InRange(r, c)); };

    if (minRow >= 0) minRow = std::max(minRow, m_nFixedRows);
    if (maxRow >= 0) maxRow = std::max(maxRow, m_nFixedRows);
    if (!m_bSelectRowsWithFixed) {
        if (minCol >= 0 && minCol < m_nFixedCols) minCol = m_nFixedCols;
        if (maxCol >= 0 && maxCol < m_nFixedCols) maxCol = m_nFixedCols;
    }
    const CCellSpan range(minRow, minCol, maxRow, maxCol);

    if (bSelect) {
        // The loop erases entries from the map, so it walks a copy.
        const auto selected = m_SelectedCellMap;
        for (const auto& [key, cell] : selected) {
            if (!IsValid(cell)) {
                m_SelectedCellMap.erase(key);
                continue;
            }
            SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) & ~GVIS_SELECTED);
            m_SelectedCellMap.erase(key);
            // Cells inside the new span are not invalidated here, because the loops below find
            // them unmarked and repaint them when they mark them again.
            if (!range.InRange(cell) && onScreen(cell.row, cell.col)) InvalidateCellRect(cell.row, cell.col);
        }
        // A negative minRow means clear only, which is how ClearSelectedCells() uses this method.
        if (minRow < 0) return;
        if (!(m_bListMode && m_bSingleRowSelection) && minCol >= 0 && maxRow >= 0 && maxCol >= 0) {
            for (const auto& [key, cell] : m_PrevSelectedCellMap) {
                if (!IsValid(cell)) continue;
                SetItemState(cell.row, cell.col, GetItemState(cell.row, cell.col) | GVIS_SELECTED);
                if (onScreen(cell.row, cell.col)) InvalidateCellRect(cell.row, cell.col);
            }
        }
    }
    if (range.IsValid() && maxRow < m_nRows && maxCol < m_nCols) {
        for (int r = minRow; r <= maxRow; ++r)
            for (int c = minCol; c <= maxCol; ++c) {
                // Cells already in the wanted state, such as those just restored from the kept
                // map, need no second repaint.
                if ((IsCellSelected(r, c) != 0) == (bSelect != 0)) continue;
                const UINT st = GetItemState(r, c);
                SetItemState(r, c, bSelect ? (st | GVIS_SELECTED) : (st & ~GVIS_SELECTED));
                if (onScreen(r, c)) InvalidateCellRect(r, c);
            }
    }
}

void CGridCtrl::ClearSelectedCells()
{
    // The call below returns before it would restore the kept cells, but the next selection would
    // bring them back if they stayed in this map.
    m_PrevSelectedCellMap.clear();
    SetSelectedCellSpan(-1, -1, -1, -1, FALSE, TRUE);
}

void CGridCtrl::SelectWholeGrid()
{
    // With no data rows nothing gets marked: for one row that is fixed, the last row 0 is raised
    // to 1, which fails the check against m_nRows.
    if (m_bEnableSelection) SetSelectedCellSpan(m_nFixedRows, m_nFixedCols, m_nRows - 1, m_nCols - 1, FALSE, TRUE);
}

void CGridCtrl::SelectRows(CCellID cell, BOOL bForceRepaint, BOOL bSelect)
{
    if (!m_bEnableSelection || !IsValid(cell) || cell.row < m_nFixedRows) return;
    const int firstCol = m_bSelectRowsWithFixed ? 0 : m_nFixedCols;
    // In single-row list mode the start cell is ignored and one row is marked. Otherwise the block
    // runs from the start row to this one in either direction: start 7 and cell 3 give rows 3 to
    // 7. A start row of -1 makes the minimum negative, so selecting then only clears.
    if (m_bListMode && m_bSingleRowSelection) {
        SetSelectedCellSpan(cell.row, firstCol, cell.row, m_nCols - 1, bForceRepaint, bSelect);
    } else {
        SetSelectedCellSpan(std::min(m_SelectionStartCell.row, cell.row), firstCol,
                            std::max(m_SelectionStartCell.row, cell.row), m_nCols - 1, bForceRepaint, bSelect);
    }
}

void CGridCtrl::SelectCells(CCellID cell, BOOL bForceRepaint, BOOL bSelect)
{
    if (!m_bEnableSelection || !IsValid(cell) || cell.row < m_nFixedRows || cell.col < m_nFixedCols) return;
    SetSelectedCellSpan(std::min(m_SelectionStartCell.row, cell.row), std::min(m_SelectionStartCell.col, cell.col),
                        std::max(m_SelectionStartCell.row, cell.row), std::max(m_SelectionStartCell.col, cell.col),
                        bForceRepaint, bSelect);
}

void CGridCtrl::OnSelecting(const CCellID& cell)
{
    if (!m_bEnableSelection) return;
    switch (m_MouseMode) {
    case MOUSE_SELECT_ALL: SelectWholeGrid(); break;
    case MOUSE_SELECT_ROW: SelectRows(cell, FALSE, TRUE); break;
    case MOUSE_SELECT_CELLS: SelectCells(cell, FALSE, TRUE); break;
    default: break;
    }
}

CCellSpan CGridCtrl::GetSelectedCellSpan() const
{
    // Starts inside out so that the first cell sets all four limits: (2, 3) and (5, 1) give rows 2
    // to 5, columns 1 to 3. With nothing selected the inverted span is returned, and callers must
    // expect it.
    CCellSpan span(m_nRows, m_nCols, -1, -1);
    for (const auto& [key, cell] : m_SelectedCellMap) {
        span.m_nMinRow = std::min(span.m_nMinRow, cell.row);
        span.m_nMinCol = std::min(span.m_nMinCol, cell.col);
        span.m_nMaxRow = std::max(span.m_nMaxRow, cell.row);
        span.m_nMaxCol = std::max(span.m_nMaxCol, cell.col);
    }
    return span;
}

BOOL CGridCtrl::IsCellSelected(int nRow, int nCol) const
{
    if (!m_bEnableSelection) return FALSE;
    const CGridCellBase* cell = GetCell(nRow, nCol);
    return cell && (cell->GetState() & GVIS_SELECTED) != 0;
}

BOOL CGridCtrl::IsCellVisible(int nRow, int nCol)
{
    CPoint origin;
    if (!IsWindow(m_hWnd) || !GetCellTopLeft(nRow, nCol, &origin)) return FALSE;
    CRect rect;
    GetGridClientRect(&rect);
    // Only the top left corner is tested against the right and bottom edges, so a cell cut off
    // there still counts as visible.
    return origin.x < rect.right && origin.y < rect.bottom;
}

BOOL CGridCtrl::IsCellFullyVisible(int nRow, int nCol)
{
    if (!IsCellVisible(nRow, nCol)) return FALSE;
    CRect cell, rect;
    if (!GetCellRect(nRow, nCol, &cell)) return FALSE;
    GetGridClientRect(&rect);
    return cell.right + 1 <= rect.right && cell.bottom + 1 <= rect.bottom;
}

void CGridCtrl::EnsureVisible(int nRow, int nCol)
{
    if (!m_bAllowDraw || !IsValid(nRow, nCol)) return;
    CWnd* focus = GetFocus();
    // Taken once, before scrolling, so the loops below count from the starting view. Each sends
    // one scroll step per column or row that has a size: with column 5 the last visible, column 8
    // wanted and column 7 of zero width, two steps go out.
    const CCellSpan vis = GetVisibleDataCellSpan();
    for (int c = vis.GetMaxCol() + 1; c <= nCol; ++c)
        if (ColWidthOr(c) > 0) SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
    for (int c = vis.GetMinCol() - 1; c >= nCol; --c)
        if (ColWidthOr(c) > 0) SendMessage(WM_HSCROLL, SB_LINELEFT, 0);
    for (int r = vis.GetMaxRow() + 1; r <= nRow; ++r)
        if (RowHeightOr(r) > 0) SendMessage(WM_VSCROLL, SB_LINEDOWN, 0);
    for (int r = vis.GetMinRow() - 1; r >= nRow; --r)
        if (RowHeightOr(r) > 0) SendMessage(WM_VSCROLL, SB_LINEUP, 0);
    CRect rect, client;
    GetGridClientRect(&client);
    // A wide column may still be cut off at the right. Scrolling goes on until it fits or its left
    // edge reaches the fixed columns; the guard ends the loop if scrolling has no effect.
    for (int guard = 0; guard < m_nCols && GetCellRect(nRow, nCol, &rect) && rect.right > client.right &&
         rect.left > GetFixedColumnWidth() && (m_nBarState & 0x1);
         ++guard)
        SendMessage(WM_HSCROLL, SB_LINERIGHT, 0);
    if (focus && focus != this) focus->SetFocus();
}

void CGridCtrl::DropStaleAnchors()
{
    // Rows or columns may have gone while a press, a selection drag or a row
    // drag was under way; an anchor past the grid names no cell any more.
    auto drop = [this](CCellID& cell) {
        if (cell.IsValid() && !IsValid(cell)) cell = CCellID();
    };
    drop(m_SelectionStartCell);
    drop(m_LeftClickDownCell);
    drop(m_idHoverCell);
    if (m_idEditingCell.IsValid() && !IsValid(m_idEditingCell)) {
        m_idEditingCell = CCellID();
        m_bEditing = 0;
    }
    // Source and target belong together, so one row past the end cancels the whole drag.
    if (m_nRowDragSource >= m_nRows || m_nRowDragTarget >= m_nRows) m_nRowDragSource = m_nRowDragTarget = -1;
    // Entries left here could name valid cells again once the grid grows, and would then be
    // selected unasked.
    for (auto it = m_PrevSelectedCellMap.begin(); it != m_PrevSelectedCellMap.end();)
        it = IsValid(it->second) ? std::next(it) : m_PrevSelectedCellMap.erase(it);
}
