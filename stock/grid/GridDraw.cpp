// Painting the grid: the background, the four areas of cells and the lines
// of the scrolled area, and the requests to repaint single cells, rows and
// columns. Requests outside the paint handler only invalidate; the paint
// handler draws through a memory DC.
#include "grid/GridCtrl.h"

#include <algorithm>

void CGridCtrl::EraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    EraseBkgnd(pDC, client);
}

void CGridCtrl::EraseBkgnd(CDC* pDC, const CRect& clip)
{
    if (!pDC || clip.IsRectEmpty()) return;
    const int F = GetFixedColumnWidth();
    const int H = GetFixedRowHeight();
    CRect V;
    GetVisibleDataCellSpan(&V);
    const CRect c(clip);
    CRect r;
    // Corner, fixed columns, fixed rows, data area, and the rest outside.
    if (r.IntersectRect(c, CRect(c.left, c.top, std::min<int>(F, c.right), std::min<int>(H, c.bottom))))
        pDC->FillSolidRect(&r, m_cellFixedRowColDef->GetBackClr());
    if (r.IntersectRect(c, CRect(c.left, H, std::min<int>(F, c.right), V.bottom)))
        pDC->FillSolidRect(&r, m_cellFixedColDef->GetBackClr());
    if (c.top < H && c.right > F && c.left < V.right) {
        if (r.IntersectRect(c, CRect(F - 1, c.top, V.right, H)))
            pDC->FillSolidRect(&r, m_cellFixedRowDef->GetBackClr());
    }
    if (r.IntersectRect(c, CRect(std::max<int>(F, c.left), std::max<int>(H, c.top), V.right, V.bottom)))
        pDC->FillSolidRect(&r, m_cellDefault->GetBackClr());
    if (r.IntersectRect(c, CRect(V.right, c.top, c.right, c.bottom))) pDC->FillSolidRect(&r, m_crGridBkColour);
    if (r.IntersectRect(c, CRect(c.left, V.bottom, V.right, c.bottom))) pDC->FillSolidRect(&r, m_crGridBkColour);
}

void CGridCtrl::DrawCellArea(CDC* pDC, int firstRow, int lastRow, int firstCol, int lastCol, CPoint origin,
                             const CRect* clip)
{
    if (firstRow < 0 || firstCol < 0) return;
    lastRow = std::min(lastRow, m_nRows - 1);
    lastCol = std::min(lastCol, m_nCols - 1);
    CRect rect;
    rect.bottom = origin.y - 1;
    for (int row = firstRow; row <= lastRow; ++row) {
        const int h = m_arRowHeights[static_cast<size_t>(row)];
        if (h <= 0) continue;
        rect.top = rect.bottom + 1;
        rect.bottom = rect.top + h - 1;
        if (clip && rect.top > clip->bottom) break;
        if (clip && rect.bottom < clip->top) continue;
        rect.right = origin.x - 1;
        for (int col = firstCol; col <= lastCol; ++col) {
            const int w = m_arColWidths[static_cast<size_t>(col)];
            if (w <= 0) continue;
            rect.left = rect.right + 1;
            rect.right = rect.left + w - 1;
            if (clip && rect.left > clip->right) break;
            if (clip && rect.right < clip->left) continue;
            CGridCellBase* cell = GetCell(row, col);
            if (!cell) continue;
            // A cell that only touches the clip's right or bottom edge is
            // drawn only when it may paint outside its own rectangle.
            if (clip && (rect.left >= clip->right || rect.top >= clip->bottom) && cell->DrawsOnlyInside()) continue;
            cell->SetCoords(row, col);
            cell->Draw(pDC, row, col, rect, FALSE);
        }
    }
}

void CGridCtrl::DrawClipped(CDC* pDC, const CRect& clip)
{
    if (!m_bAllowDraw || !pDC || clip.IsRectEmpty()) return;
    EraseBkgnd(pDC, clip);

    const int fixedRowHeight = GetFixedRowHeight();
    const int fixedColWidth = GetFixedColumnWidth();
    const CCellID tl = GetFirstVisibleDataCell(TRUE);
    CRect vis;
    const CCellSpan span = GetVisibleDataCellSpan(&vis, FALSE);
    const int minRow = tl.row, minCol = tl.col;
    const int maxRow = span.GetMaxRow(), maxCol = span.GetMaxCol();
    // The four areas, each one pass over its rows and columns: the corner
    // (never clipped), the fixed columns of the scrolled rows, the fixed rows
    // of the scrolled columns, and the scrolled cells.
    DrawCellArea(pDC, 0, m_nFixedRows - 1, 0, m_nFixedCols - 1, CPoint(0, 0), nullptr);
    DrawCellArea(pDC, minRow, maxRow, 0, m_nFixedCols - 1, CPoint(0, fixedRowHeight), &clip);
    DrawCellArea(pDC, 0, m_nFixedRows - 1, minCol, maxCol, CPoint(fixedColWidth, 0), &clip);
    // EraseBkgnd gave the scrolled area the default cell's colour: a cell
    // drawn without erasing knows what lies under its text.
    m_crErasedCellBack = m_cellDefault->GetBackClr();
    DrawCellArea(pDC, minRow, maxRow, minCol, maxCol, CPoint(fixedColWidth, fixedRowHeight), &clip);
    m_crErasedCellBack = CLR_DEFAULT;

    // Lines of the scrolled area and under the fixed rows.
    CPen linePen(PS_SOLID, 1, m_crGridLineColour);
    CPen fixedPen(PS_SOLID, 1, m_crHeaderLineColour);
    CPen* oldPen = pDC->SelectObject(&fixedPen);
    const int B = vis.bottom, R = vis.right;
    // Lines are drawn only where they cross the clip: the picture is the same
    // and a flush of a few cells does not trace every line of the grid.
    auto vline = [&](int x, int y0, int y1) {
        if (x < clip.left || x >= clip.right) return;
        y0 = std::max<int>(y0, clip.top);
        y1 = std::min<int>(y1, clip.bottom);
        if (y0 >= y1) return;
        pDC->MoveTo(x, y0);
        pDC->LineTo(x, y1);
    };
    auto hline = [&](int y, int x0, int x1) {
        if (y < clip.top || y >= clip.bottom) return;
        x0 = std::max<int>(x0, clip.left);
        x1 = std::min<int>(x1, clip.right);
        if (x0 >= x1) return;
        pDC->MoveTo(x0, y);
        pDC->LineTo(x1, y);
    };
    if (m_nGridLines & GVL_VERT) {
        pDC->SelectObject(&linePen);
        int x = fixedColWidth;
        bool first = true;
        for (int col = minCol; col >= 0 && col <= maxCol && col < m_nCols; ++col) {
            const int w = m_arColWidths[static_cast<size_t>(col)];
            if (w <= 0) continue;
            if (first) {
                vline(0, 0, B);
                first = false;
            }
            x += w;
            if (x - 1 > clip.right) break;
            vline(x - 1, fixedRowHeight, B);
        }
    }
    if (m_nGridLines & GVL_FIXEDHORZ) {
        pDC->SelectObject(&fixedPen);
        int y = 0;
        for (int row = 0; row < m_nFixedRows; ++row) {
            y += RowHeightOr(row);
            hline(y - 1, 0, R);
        }
    }
    if (m_nGridLines & GVL_HORZ) {
        pDC->SelectObject(&linePen);
        int y = fixedRowHeight;
        for (int row = minRow; row >= 0 && row <= maxRow && row < m_nRows; ++row) {
            const int h = m_arRowHeights[static_cast<size_t>(row)];
            if (h <= 0) continue;
            y += h;
            if (y - 1 > clip.bottom) break;
            hline(y - 1, fixedColWidth, R);
        }
    }
    pDC->SelectStockObject(NULL_PEN);
    (void)oldPen;
}

BOOL CGridCtrl::RedrawCell(int nRow, int nCol, CDC* pDC)
{
    if (!m_bAllowDraw || !IsValid(nRow, nCol) || !IsCellVisible(nRow, nCol)) return FALSE;
    CRect rect;
    if (!GetCellRect(nRow, nCol, &rect)) return FALSE;
    if (!pDC) {
        // The window is repainted only by its paint handler: the cell and its
        // lines are invalidated for the next paint.
        CRect r(rect);
        r.right += 1;
        r.bottom += 1;
        InvalidateRect(&r, TRUE);
        return TRUE;
    }
    BOOL result = TRUE;
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (cell) result = cell->Draw(pDC, nRow, nCol, rect, TRUE);
    if (nRow >= m_nFixedRows && nCol >= m_nFixedCols) {
        CPen pen(PS_SOLID, 0, m_crGridLineColour);
        CPen* old = pDC->SelectObject(&pen);
        if (m_nGridLines & GVL_HORZ) {
            pDC->MoveTo(rect.left, rect.bottom);
            pDC->LineTo(rect.right + 1, rect.bottom);
        }
        if (m_nGridLines & GVL_VERT) {
            pDC->MoveTo(rect.right, rect.top);
            pDC->LineTo(rect.right, rect.bottom + 1);
        }
        if (old) pDC->SelectObject(old);
    }
    return result;
}

BOOL CGridCtrl::RedrawRow(int nRow)
{
    if (nRow < 0 || nRow >= m_nRows) return FALSE;
    BOOL all = TRUE;
    for (int col = 0; col < m_nCols; ++col)
        if (!RedrawCell(nRow, col)) all = FALSE;
    return all;
}

BOOL CGridCtrl::RedrawColumn(int nCol)
{
    if (nCol < 0 || nCol >= m_nCols) return FALSE;
    BOOL all = TRUE;
    for (int row = 0; row < m_nRows; ++row)
        if (!RedrawCell(row, nCol)) all = FALSE;
    return all;
}

BOOL CGridCtrl::InvalidateCellRect(int nRow, int nCol)
{
    if (!IsWindow(m_hWnd) || !m_bAllowDraw || !IsValid(nRow, nCol) || !IsCellVisible(nRow, nCol)) return FALSE;
    CRect rect;
    if (!GetCellRect(nRow, nCol, &rect)) return FALSE;
    rect.right += 1;
    rect.bottom += 1;
    InvalidateRect(&rect, TRUE);
    return TRUE;
}
