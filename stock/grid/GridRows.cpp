// The grid's shape: rows and columns, fixed rows and columns, inserting and
// deleting rows, sizes, auto-size and fit, the geometry from cell to pixel
// and back, and the scroll ranges.
#include "grid/GridCtrl.h"

#include "win/SysColors.h"

#include <algorithm>
#include <climits>
#include <new>

int CGridCtrl::RowHeightOr(int nRow) const
{
    return nRow >= 0 && nRow < m_nRows ? m_arRowHeights[static_cast<size_t>(nRow)] : -1;
}

int CGridCtrl::ColWidthOr(int nCol) const
{
    return nCol >= 0 && nCol < m_nCols ? m_arColWidths[static_cast<size_t>(nCol)] : -1;
}

void CGridCtrl::SyncCellRows() const
{
    if (m_nStaleRowsFrom >= m_nRows) {
        m_nStaleRowsFrom = INT_MAX;
        return;
    }
    for (int r = m_nStaleRowsFrom; r < m_nRows; ++r)
        if (const GridRow* row = m_RowData[static_cast<size_t>(r)].get())
            for (const auto& cell : *row)
                if (cell) cell->SetCoords(r, cell->GetCol());
    m_nStaleRowsFrom = INT_MAX;
}

void CGridCtrl::ResetSelectedRange() { ClearSelectedCells(); }

void CGridCtrl::SetRedrawAll()
{
    if (IsWindow(m_hWnd) && m_bAllowDraw) Invalidate(TRUE);
}

CGridCellBase* CGridCtrl::CreateCell(int nRow, int nCol)
{
    if (!m_pfnCellFactory) return nullptr;
    CGridCellBase* cell = m_pfnCellFactory();
    if (!cell) return nullptr;
    cell->SetGrid(this);
    cell->SetCoords(nRow, nCol);
    UINT state = cell->GetState();
    if (nCol < m_nFixedCols) state |= GVIS_FIXED | GVIS_FIXEDCOL;
    if (nRow < m_nFixedRows) state |= GVIS_FIXED | GVIS_FIXEDROW;
    cell->SetState(state);
    if (CGridDefaultCell* def = cell->GetDefaultCell()) cell->SetFormat(def->GetFormat());
    return cell;
}

void CGridCtrl::DestroyCell(int nRow, int nCol)
{
    if (nRow < 0 || nRow >= static_cast<int>(m_RowData.size())) return;
    GridRow* row = m_RowData[static_cast<size_t>(nRow)].get();
    if (!row || nCol < 0 || nCol >= static_cast<int>(row->size())) return;
    if ((*row)[static_cast<size_t>(nCol)]) {
        // Takes the cell out of the selection before it goes.
        const DWORD key = CellKey(nRow, nCol);
        m_SelectedCellMap.erase(key);
        (*row)[static_cast<size_t>(nCol)].reset();
    }
}

BOOL CGridCtrl::SetRowCount(int nRows)
{
    if (nRows < 0) return FALSE;
    if (nRows == m_nRows) return TRUE;
    BOOL result = TRUE;
    m_idTopLeftCell.col = -1;
    if (m_nFixedRows > nRows) m_nFixedRows = nRows;
    if (m_idCurrentCell.row >= nRows) SetFocusCell(-1, -1);

    for (int r = nRows; r < m_nRows; ++r) {
        for (int c = 0; c < m_nCols; ++c) DestroyCell(r, c);
    }
    if (nRows < m_nRows) {
        m_RowData.resize(static_cast<size_t>(nRows));
        m_nRows = nRows;
    }
    try {
        m_arRowHeights.resize(static_cast<size_t>(nRows));
        m_arRowData.resize(static_cast<size_t>(nRows));
        m_RowData.reserve(static_cast<size_t>(nRows));
        for (int r = m_nRows; r < nRows; ++r) {
            m_arRowHeights[static_cast<size_t>(r)] = m_cellDefault->GetDefaultHeight();
            m_arRowData[static_cast<size_t>(r)] = 1;
            auto row = std::make_unique<GridRow>(static_cast<size_t>(m_nCols));
            m_RowData.push_back(std::move(row));
            ++m_nRows;
            for (int c = 0; c < m_nCols; ++c) (*m_RowData.back())[static_cast<size_t>(c)].reset(CreateCell(r, c));
        }
    } catch (const std::bad_alloc&) {
        result = FALSE;
    }
    // The arrays follow the rows completed.
    m_arRowHeights.resize(static_cast<size_t>(m_nRows));
    m_arRowData.resize(static_cast<size_t>(m_nRows));
    SetModified(-1, -1);
    ResetScrollBars();
    SetRedrawAll();
    return result;
}

BOOL CGridCtrl::SetColumnCount(int nCols)
{
    if (nCols < 0) return FALSE;
    if (nCols == m_nCols) return TRUE;
    BOOL result = TRUE;
    m_idTopLeftCell.col = -1;
    if (m_nFixedCols > nCols) m_nFixedCols = nCols;
    if (m_idCurrentCell.col >= nCols) SetFocusCell(-1, -1);

    if (nCols < m_nCols) {
        for (int r = 0; r < m_nRows; ++r)
            for (int c = nCols; c < m_nCols; ++c) DestroyCell(r, c);
    }
    const int oldCols = m_nCols;
    int done = nCols;
    try {
        m_arColWidths.resize(static_cast<size_t>(nCols));
        m_arColResize.resize(static_cast<size_t>(nCols));
        m_arColData.resize(static_cast<size_t>(nCols));
        for (auto& row : m_RowData) row->resize(static_cast<size_t>(nCols));
        for (int c = oldCols; c < nCols; ++c) {
            m_arColWidths[static_cast<size_t>(c)] = m_cellFixedColDef->GetDefaultWidth();
            m_arColResize[static_cast<size_t>(c)] = 1;
            m_arColData[static_cast<size_t>(c)] = 1;
        }
        m_nCols = nCols; // CreateCell looks at the counts
        for (int r = 0; r < m_nRows; ++r)
            for (int c = oldCols; c < nCols; ++c)
                (*m_RowData[static_cast<size_t>(r)])[static_cast<size_t>(c)].reset(CreateCell(r, c));
    } catch (const std::bad_alloc&) {
        result = FALSE;
        done = std::min<int>(nCols, static_cast<int>(m_arColWidths.size()));
    }
    m_nCols = done;
    m_arColOrder.resize(static_cast<size_t>(m_nCols));
    for (int c = 0; c < m_nCols; ++c) m_arColOrder[static_cast<size_t>(c)] = c;
    SetModified(-1, -1);
    ResetScrollBars();
    SetRedrawAll();
    return result;
}

BOOL CGridCtrl::SetFixedRowCount(int nFixedRows)
{
    if (nFixedRows < 0) return FALSE;
    if (nFixedRows == m_nFixedRows) return TRUE;
    ResetSelectedRange();
    m_idTopLeftCell.col = -1;
    if (m_nRows < nFixedRows && !SetRowCount(nFixedRows)) return FALSE;
    if (m_idCurrentCell.row >= 0 && m_idCurrentCell.row < nFixedRows) SetFocusCell(-1, -1);

    if (nFixedRows > m_nFixedRows) {
        for (int r = m_nFixedRows; r < nFixedRows; ++r)
            for (int c = 0; c < m_nCols; ++c) {
                SetItemState(r, c, GetItemState(r, c) | GVIS_FIXED | GVIS_FIXEDROW);
                SetItemBkColour(r, c, CLR_DEFAULT);
                SetItemFgColour(r, c, CLR_DEFAULT);
            }
    } else {
        for (int r = nFixedRows; r < m_nFixedRows; ++r)
            for (int c = 0; c < m_nCols; ++c) {
                if (c < m_nFixedCols) {
                    SetItemState(r, c, GetItemState(r, c) & ~GVIS_FIXEDROW);
                } else {
                    SetItemState(r, c, GetItemState(r, c) & ~(GVIS_FIXED | GVIS_FIXEDROW));
                    SetItemBkColour(r, c, CLR_DEFAULT);
                    SetItemFgColour(r, c, CLR_DEFAULT);
                }
            }
    }
    m_nFixedRows = nFixedRows;
    ResetScrollBars();
    SetRedrawAll();
    return TRUE;
}

BOOL CGridCtrl::SetFixedColumnCount(int nFixedCols)
{
    if (nFixedCols < 0 || nFixedCols > m_nCols) return FALSE;
    if (nFixedCols == m_nFixedCols) return TRUE;
    ResetSelectedRange();
    m_idTopLeftCell.col = -1;
    if (nFixedCols > m_nFixedCols) {
        // Growing is not used by the program; the cells follow the rule of new cells.
        for (int r = 0; r < m_nRows; ++r)
            for (int c = m_nFixedCols; c < nFixedCols; ++c)
                SetItemState(r, c, GetItemState(r, c) | GVIS_FIXED | GVIS_FIXEDCOL);
    } else {
        for (int r = 0; r < m_nRows; ++r)
            for (int c = nFixedCols; c < m_nFixedCols; ++c) {
                if (r < m_nFixedRows) {
                    SetItemState(r, c, GetItemState(r, c) & ~GVIS_FIXEDCOL);
                } else {
                    SetItemState(r, c, GetItemState(r, c) & ~(GVIS_FIXED | GVIS_FIXEDCOL));
                    SetItemBkColour(r, c, CLR_DEFAULT);
                    SetItemFgColour(r, c, CLR_DEFAULT);
                }
            }
    }
    m_nFixedCols = nFixedCols;
    ResetScrollBars();
    SetRedrawAll();
    return TRUE;
}

int CGridCtrl::InsertRow(LPCTSTR heading, int nRow)
{
    if (nRow >= 0 && (nRow < m_nFixedRows || nRow > m_nRows)) return -1;
    if (nRow < -1) return -1;
    m_idTopLeftCell.col = -1;
    ResetSelectedRange();
    if (m_nCols == 0 && !SetColumnCount(1)) return -1;

    const bool append = nRow == -1 || nRow == m_nRows;
    if (nRow == -1) nRow = m_nRows;
    try {
        auto row = std::make_unique<GridRow>(static_cast<size_t>(m_nCols));
        m_arRowHeights.insert(m_arRowHeights.begin() + nRow, 0);
        m_arRowData.insert(m_arRowData.begin() + nRow, BYTE{1});
        m_RowData.insert(m_RowData.begin() + nRow, std::move(row));
    } catch (const std::bad_alloc&) {
        m_arRowHeights.resize(static_cast<size_t>(m_nRows));
        m_arRowData.resize(static_cast<size_t>(m_nRows));
        return -1;
    }
    ++m_nRows;
    // The rows below shift down: their cells learn their new row when they
    // are asked, so that filling a list from the top stays linear.
    m_nStaleRowsFrom = std::min(m_nStaleRowsFrom, nRow + 1);
    for (int c = 0; c < m_nCols; ++c)
        (*m_RowData[static_cast<size_t>(nRow)])[static_cast<size_t>(c)].reset(CreateCell(nRow, c));

    SetItemText(nRow, 0, heading);
    int height;
    if (heading && heading[0]) {
        CGridCellBase* cell = GetCell(nRow, 0);
        height = cell ? cell->MeasureTextSize(nullptr, cell->GetText()).cy : 0;
    } else {
        height = m_cellFixedRowDef->GetDefaultHeight();
    }
    m_arRowHeights[static_cast<size_t>(nRow)] = height;

    if (m_idCurrentCell.row != -1 && nRow < m_idCurrentCell.row) m_idCurrentCell.row++;
    if (m_nEditableColumn >= 0 && m_bEditable) {
        if (CGridCellBase* cell = GetCell(nRow, m_nEditableColumn)) cell->SetEditable(TRUE);
    }
    if (m_bStripes) ApplyRowStripes(append ? nRow : -1);
    ResetScrollBars();
    SetModified(-1, -1);
    return nRow;
}

BOOL CGridCtrl::DeleteRow(int nRow)
{
    if (nRow < 0 || nRow >= m_nRows) return FALSE;
    ResetSelectedRange();
    if (!m_RowData[static_cast<size_t>(nRow)]) return FALSE;
    for (int c = 0; c < m_nCols; ++c) DestroyCell(nRow, c);
    m_RowData.erase(m_RowData.begin() + nRow);
    m_arRowHeights.erase(m_arRowHeights.begin() + nRow);
    m_arRowData.erase(m_arRowData.begin() + nRow);
    --m_nRows;
    if (nRow < m_nFixedRows) --m_nFixedRows;
    m_nStaleRowsFrom = std::min(m_nStaleRowsFrom, nRow);

    if (m_idCurrentCell.row == nRow)
        m_idCurrentCell = CCellID();
    else if (m_idCurrentCell.row > nRow)
        m_idCurrentCell.row--;
    m_idTopLeftCell = CCellID();

    if (m_bStripes) ApplyRowStripes(-1);
    ResetScrollBars();
    SetModified(-1, -1);
    return TRUE;
}

BOOL CGridCtrl::DeleteNonFixedRows()
{
    const BYTE stripes = m_bStripes;
    m_bStripes = 0;
    for (int r = m_nRows - 1; r >= m_nFixedRows; --r) DeleteRow(r);
    m_bStripes = stripes;
    return TRUE;
}

BOOL CGridCtrl::DeleteAllItems()
{
    ResetSelectedRange();
    m_arColWidths.clear();
    m_arColResize.clear();
    m_arColData.clear();
    m_arColOrder.clear();
    m_arRowHeights.clear();
    m_arRowData.clear();
    m_SelectedCellMap.clear();
    m_RowData.clear();
    m_idCurrentCell = CCellID();
    m_nRows = m_nFixedRows = m_nCols = m_nFixedCols = 0;
    ResetScrollBars();
    SetModified(-1, -1);
    return TRUE;
}

// ---- sizes -----------------------------------------------------------------------------

int CGridCtrl::GetRowHeight(int nRow) const { return RowHeightOr(nRow); }
int CGridCtrl::GetColumnWidth(int nCol) const { return ColWidthOr(nCol); }

BOOL CGridCtrl::SetRowHeight(int nRow, int height)
{
    if (nRow < 0 || nRow >= m_nRows || height < 0) return FALSE;
    m_arRowHeights[static_cast<size_t>(nRow)] = height;
    ResetScrollBars();
    return TRUE;
}

BOOL CGridCtrl::SetColumnWidth(int nCol, int width)
{
    if (nCol < 0 || nCol >= m_nCols || width < 0) return FALSE;
    m_arColWidths[static_cast<size_t>(nCol)] = width;
    ResetScrollBars();
    return TRUE;
}

int CGridCtrl::GetFixedRowHeight() const
{
    int h = 0;
    for (int r = 0; r < m_nFixedRows; ++r) h += RowHeightOr(r);
    return h;
}

int CGridCtrl::GetFixedColumnWidth() const
{
    int w = 0;
    for (int c = 0; c < m_nFixedCols; ++c) w += ColWidthOr(c);
    return w;
}

int CGridCtrl::GetTotalHeight() const
{
    int h = 0;
    for (int v : m_arRowHeights) h += v;
    return h;
}

int CGridCtrl::GetTotalWidth() const
{
    int w = 0;
    for (int v : m_arColWidths) w += v;
    return w;
}

BOOL CGridCtrl::IsColumnResizable(int nCol) const
{
    return nCol >= 0 && nCol < m_nCols && m_arColResize[static_cast<size_t>(nCol)] != 0;
}

BOOL CGridCtrl::AutoSizeColumn(int nCol, UINT nAutoSizeStyle, BOOL bResetScroll)
{
    if (nCol < 0 || nCol >= m_nCols || ColWidthOr(nCol) <= 0 || !IsColumnResizable(nCol)) return FALSE;
    CClientDC dc(this);
    if (!dc.GetSafeHdc()) return FALSE;
    if (nAutoSizeStyle == 0) nAutoSizeStyle = m_nAutoSizeColumnStyle;
    const int first = (nAutoSizeStyle & GVS_HEADER) ? 0 : m_nFixedRows;
    const int last = (nAutoSizeStyle & GVS_DATA) ? m_nRows - 1 : m_nFixedRows - 1;
    int width = 0;
    for (int r = first; r <= last; ++r) {
        CGridCellBase* cell = GetCell(r, nCol);
        if (!cell) continue;
        int w = cell->MeasureCellSize(&dc).cx;
        if (m_bSortOnClick && nCol == m_nSortColumn && r == m_nHeaderRow) w += 5; // room for the sort mark
        if (w > width) width = w + 5;
    }
    m_arColWidths[static_cast<size_t>(nCol)] = width;
    if (bResetScroll) ResetScrollBars();
    return TRUE;
}

BOOL CGridCtrl::AutoSizeRow(int nRow, BOOL bResetScroll)
{
    if (nRow < 0 || nRow >= m_nRows || RowHeightOr(nRow) <= 0) return FALSE;
    CClientDC dc(this);
    if (!dc.GetSafeHdc()) return FALSE;
    int height = 0;
    for (int c = 0; c < m_nCols; ++c)
        if (CGridCellBase* cell = GetCell(nRow, c)) height = std::max<int>(height, cell->MeasureCellSize(&dc).cy);
    m_arRowHeights[static_cast<size_t>(nRow)] = height;
    for (int c = 0; c < m_nCols; ++c) {
        CGridCellBase* cell = GetCell(nRow, c);
        CBitmap* bmp = cell ? cell->GetButtonBitmap() : nullptr;
        if (!bmp || !CGdiObject::IsLive(bmp) || !bmp->GetSafeHandle()) continue;
        BITMAP bm{};
        bmp->GetBitmap(&bm);
        if (height < bm.bmHeight / 3 + 2) m_arRowHeights[static_cast<size_t>(nRow)] = bm.bmHeight / 3 + 2;
    }
    if (bResetScroll) ResetScrollBars();
    return TRUE;
}

void CGridCtrl::AutoSizeRows()
{
    for (int r = 0; r < m_nRows; ++r)
        if (RowHeightOr(r) > 0) AutoSizeRow(r, FALSE);
    ResetScrollBars();
}

void CGridCtrl::ExpandColumnsToFit()
{
    int n = m_nCols;
    for (int c = 0; c < m_nCols; ++c)
        if (!IsColumnResizable(c)) --n;
    for (int c = 0; c < n; ++c)
        if (ColWidthOr(c) > 0) AutoSizeColumn(c, 0, FALSE);
    int A = 0;
    for (int c = 0; c < m_nCols; ++c)
        if (ColWidthOr(c) > 0 && IsColumnResizable(c)) A += ColWidthOr(c);
    CRect rc;
    GetGridClientRect(&rc);
    const int W = rc.Width();
    if (n > 0 && A < W) {
        const int grow = (W - A - 20) / n + 1;
        for (int c = 0; c < n; ++c)
            if (ColWidthOr(c) > 0 && IsColumnResizable(c)) m_arColWidths[static_cast<size_t>(c)] += grow;
    }
    ResetScrollBars();
}

void CGridCtrl::SetGridLines(int nWhichLines)
{
    m_nGridLines = nWhichLines;
    ResetScrollBars();
    SetRedrawAll();
}

void CGridCtrl::SetListMode(BOOL on)
{
    ResetSelectedRange();
    // The sort mark moves to column 0.
    InvalidateCellRect(m_nHeaderRow, m_nSortColumn);
    m_nSortColumn = 0;
    InvalidateCellRect(m_nHeaderRow, 0);
    if (const CGridCellBase* head = GetCell(m_nHeaderRow, 0))
        if (head->GetData() != -1) m_nSortColumnId = static_cast<int>(head->GetData());
    m_bListMode = on;
    m_bFixedColumnSelection = FALSE;
    ResetScrollBars();
    SetRedrawAll();
}

// ---- geometry ------------------------------------------------------------------------------

CCellID CGridCtrl::GetFirstVisibleDataCell(BOOL bForce)
{
    if (m_idTopLeftCell.row >= 0 && m_idTopLeftCell.col >= 0 && !bForce) return m_idTopLeftCell;
    const int V = GetScrollPos32(SB_VERT);
    const int H = m_bOwnHScroll ? GetScrollPos32(SB_HORZ) : m_nOwnerHOffset;

    int col = m_nFixedCols, sum = 0;
    while (H > 0 && col < m_nCols - 1) {
        sum += ColWidthOr(col);
        ++col;
        if (sum >= H) break;
    }
    if (!m_bOwnHScroll && H != 0 && sum >= H) col = std::max(0, col - 1);
    int row = m_nFixedRows;
    sum = 0;
    while (V > 0 && sum < V && row < m_nRows - 1) {
        sum += RowHeightOr(row);
        ++row;
    }
    m_idTopLeftCell = CCellID(row, col);
    return m_idTopLeftCell;
}

CCellSpan CGridCtrl::GetVisibleDataCellSpan(LPRECT rect, BOOL bForce)
{
    CRect client;
    GetGridClientRect(&client);
    const CCellID tl = GetFirstVisibleDataCell(bForce);

    int bottom = GetFixedRowHeight();
    int row = tl.row;
    for (; row < m_nRows; ++row) {
        bottom += RowHeightOr(row);
        if (bottom >= client.bottom) {
            bottom = client.bottom;
            break;
        }
    }
    const int maxRow = std::min(row, m_nRows - 1);
    int right = GetFixedColumnWidth();
    int col = tl.col;
    for (; col < m_nCols; ++col) {
        right += ColWidthOr(col);
        if (right >= client.right) {
            right = client.right;
            break;
        }
    }
    const int maxCol = std::min(col, m_nCols - 1);
    if (rect) *rect = CRect(0, 0, right, bottom);
    return CCellSpan(tl.row, tl.col, maxRow, maxCol);
}

CCellSpan CGridCtrl::GetVisibleHeaderCellSpan()
{
    CRect client;
    GetGridClientRect(&client);
    const CCellSpan data = GetVisibleDataCellSpan(nullptr, FALSE);
    int right = 0, col = 0;
    for (; col < m_nFixedCols; ++col) {
        right += ColWidthOr(col);
        if (right >= client.right) break;
    }
    return CCellSpan(data.GetMinRow(), 0, data.GetMaxRow(), std::min(col, m_nCols - 1));
}

BOOL CGridCtrl::GetCellTopLeft(int nRow, int nCol, LPPOINT p)
{
    if (!p || !IsValid(nRow, nCol)) return FALSE;
    const CCellID tl = GetFirstVisibleDataCell();
    if ((nRow >= m_nFixedRows && nRow < tl.row) || (nCol >= m_nFixedCols && nCol < tl.col)) return FALSE;
    int x = 0;
    if (nCol < m_nFixedCols) {
        for (int c = 0; c < nCol; ++c) x += ColWidthOr(c);
    } else {
        x = GetFixedColumnWidth();
        for (int c = tl.col; c < nCol; ++c) x += ColWidthOr(c);
    }
    int y = 0;
    if (nRow < m_nFixedRows) {
        for (int r = 0; r < nRow; ++r) y += RowHeightOr(r);
    } else {
        y = GetFixedRowHeight();
        for (int r = tl.row; r < nRow; ++r) y += RowHeightOr(r);
    }
    p->x = x;
    p->y = y;
    return TRUE;
}

BOOL CGridCtrl::GetCellRect(int nRow, int nCol, LPRECT rect)
{
    CPoint origin;
    if (!rect || !GetCellTopLeft(nRow, nCol, &origin)) return FALSE;
    rect->left = origin.x;
    rect->top = origin.y;
    rect->right = origin.x + ColWidthOr(nCol) - 1;
    rect->bottom = origin.y + RowHeightOr(nRow) - 1;
    return TRUE;
}

CCellID CGridCtrl::CellAtPoint(CPoint point)
{
    CCellID cell;
    const CCellID tl = GetFirstVisibleDataCell(TRUE);
    const int fixedW = GetFixedColumnWidth();
    const int fixedH = GetFixedRowHeight();

    if (point.x < 0) {
        cell.col = -1;
    } else if (point.x < fixedW) {
        int x = 0, col = 0;
        for (; col < m_nFixedCols; ++col) {
            x += ColWidthOr(col);
            if (x > point.x) break;
        }
        cell.col = col;
    } else {
        int x = fixedW, col = tl.col;
        cell.col = -1;
        for (; col >= 0 && col < m_nCols; ++col) {
            x += ColWidthOr(col);
            if (x > point.x) {
                cell.col = col;
                break;
            }
        }
    }
    if (point.y < 0) {
        cell.row = -1;
    } else if (point.y < fixedH) {
        int y = 0, row = 0;
        for (; row < m_nFixedRows; ++row) {
            y += RowHeightOr(row);
            if (y > point.y) break;
        }
        cell.row = row;
    } else {
        int y = fixedH, row = tl.row;
        cell.row = -1;
        for (; row >= 0 && row < m_nRows; ++row) {
            y += RowHeightOr(row);
            if (y > point.y) {
                cell.row = row;
                break;
            }
        }
    }
    return cell;
}

BOOL CGridCtrl::MouseOverRowResizeArea(CPoint point)
{
    if (point.x >= GetFixedColumnWidth()) return FALSE;
    const CCellID id = CellAtPoint(point);
    CPoint start;
    if (!GetCellTopLeft(id.row, id.col, &start)) return FALSE;
    const int endy = start.y + GetRowHeight(id.row);
    return (point.y - start.y < m_nResizeCaptureRange && id.row != 0) || endy - point.y < m_nResizeCaptureRange;
}

BOOL CGridCtrl::MouseOverColumnResizeArea(CPoint point)
{
    if (point.y <= 0 || point.y >= GetFixedRowHeight()) return FALSE;
    const CCellID id = CellAtPoint(point);
    CPoint start;
    if (!GetCellTopLeft(id.row, id.col, &start)) return FALSE;
    const int endx = start.x + GetColumnWidth(id.col);
    if (point.x - start.x < m_nResizeCaptureRange && id.col != 0) return IsColumnResizable(id.col - 1);
    if (endx - point.x < m_nResizeCaptureRange) return IsColumnResizable(id.col);
    return FALSE;
}

int CGridCtrl::GetScrollPos32(int nBar) const { return nBar == SB_HORZ ? m_siHorz.nPos : m_siVert.nPos; }

BOOL CGridCtrl::SetScrollPos32(int nBar, int nPos, BOOL bRedraw)
{
    SCROLLINFO& si = nBar == SB_HORZ ? m_siHorz : m_siVert;
    const int page = static_cast<int>(si.nPage);
    const int top = std::max(si.nMin, si.nMax - std::max(page - 1, 0));
    si.nPos = std::clamp(nPos, si.nMin, top);
    if (nBar == SB_HORZ && m_pHScroll) m_pHScroll->SetScrollPos(si.nPos, bRedraw);
    return TRUE;
}

void CGridCtrl::ResetScrollBars()
{
    m_idTopLeftCell = CCellID();
    if (!IsWindow(m_hWnd)) return;
    // Sizes changed while drawing is off are measured once it is back on:
    // a range left from before a column grew would stop the bar short of
    // the last columns.
    if (!m_bAllowDraw) {
        m_bScrollResetPending = TRUE;
        return;
    }
    m_bScrollResetPending = FALSE;
    CRect rect;
    GetClientRect(&rect);
    if (rect.IsRectEmpty()) return;

    const int fixedW = GetFixedColumnWidth(), fixedH = GetFixedRowHeight();
    if (rect.Width() <= fixedW || rect.Height() <= fixedH) {
        if (m_pHScroll) m_pHScroll->EnableWindow(FALSE);
        if (m_pVScroll) m_pVScroll->EnableWindow(FALSE);
        return;
    }
    const int SH = GetTotalHeight() - fixedH;
    const int SW = GetTotalWidth() - fixedW;
    int VW = rect.right - fixedW;
    if (rect.bottom - fixedH < SH && m_bOwnHScroll) VW -= GetSystemMetrics(SM_CXVSCROLL);
    int VH = rect.bottom - fixedH;
    if (VW < SW && m_bOwnHScroll) VH -= GetSystemMetrics(SM_CYHSCROLL);

    if (VH < SH) {
        m_nVScrollMax = SH - 1;
        if (m_pVScroll) {
            m_pVScroll->EnableWindow(TRUE);
            m_pVScroll->ShowWindow(SW_SHOW);
        }
    } else {
        m_nVScrollMax = 0;
        if (m_pVScroll) {
            m_pVScroll->EnableWindow(FALSE);
            m_pVScroll->ShowWindow(SW_HIDE);
        }
    }
    if (VW < SW) {
        m_nHScrollMax = SW - 1;
        if (m_bOwnHScroll) m_nBarState |= 0x1;
    } else {
        m_nHScrollMax = 0;
        if (m_bOwnHScroll) m_nBarState &= ~0x1u;
    }

    if (m_bOwnHScroll) {
        if (!m_pHScroll) {
            m_pHScroll = std::make_unique<CScrollBar>();
            const int h = GetSystemMetrics(SM_CYHSCROLL);
            m_pHScroll->Create(SBS_HORZ, CRect(0, rect.bottom - h, rect.right, rect.bottom), this, 0);
        }
        m_siHorz.nMin = 0;
        m_siHorz.nMax = m_nHScrollMax;
        m_siHorz.nPage = m_nHScrollMax > 0 ? static_cast<UINT>(VW) : 0;
        SetScrollPos32(SB_HORZ, m_siHorz.nPos, FALSE);
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE, 0, m_nHScrollMax, m_siHorz.nPage, 0, 0};
        m_pHScroll->SetScrollInfo(&si, TRUE);
        m_pHScroll->ShowWindow((m_nBarState & 0x1) ? SW_SHOW : SW_HIDE);
        m_pHScroll->EnableWindow((m_nBarState & 0x1) != 0);
    } else if (CWnd* owner = GetOwner(); owner && IsWindow(owner->m_hWnd)) {
        SCROLLINFO si{28,  SIF_RANGE | SIF_PAGE,
                      0,   std::max(0, m_nHScrollMax - static_cast<int>(rect.right) + fixedW + 180),
                      100, 0,
                      0};
        owner->SendMessage(WM_GRID_HSCROLLRANGE, reinterpret_cast<WPARAM>(&si), 0);
    }

    m_siVert.nMin = 0;
    m_siVert.nMax = m_nVScrollMax;
    m_siVert.nPage = m_nVScrollMax > 0 ? static_cast<UINT>(VH) : 0;
    SetScrollPos32(SB_VERT, m_siVert.nPos, FALSE);
    if (m_pVScroll) {
        SCROLLINFO si{
            sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, m_nVScrollMax, m_siVert.nPage, 0, 0};
        m_pVScroll->SetScrollInfo(&si, TRUE);
        m_pVScroll->SetScrollPos(m_siVert.nPos, TRUE);
    }
}
