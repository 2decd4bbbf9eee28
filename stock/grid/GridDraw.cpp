// Painting the grid: the background, the four areas of cells and the lines
// of the scrolled area, and the requests to repaint single cells, rows and
// columns. Requests outside the paint handler only invalidate; the paint
// handler draws through a memory DC.
#include "grid/GridCtrl.h"

#include <QEvent>
#include <QImage>
#include <QRegion>

#include <algorithm>
#include <cstdint>
#include <cstring>

void CGridCtrl::EraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    EraseBkgnd(pDC, client);
}

void CGridCtrl::EraseBkgnd(CDC* pDC, const CRect& clip)
{
    if (!pDC || clip.IsRectEmpty()) return;
    CRect V;
    GetVisibleDataCellSpan(&V);
    EraseBkgnd(pDC, clip, GetFixedColumnWidth(), GetFixedRowHeight(), V);
}

void CGridCtrl::EraseBkgnd(CDC* pDC, const CRect& clip, int F, int H, const CRect& V)
{
    if (!pDC || clip.IsRectEmpty()) return;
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

// ---- one paint's geometry ---------------------------------------------------------------

namespace {

void GridAddBands(std::vector<CGridCtrl::DrawPlan::Band>& out, const std::vector<int>& sizes, int first, int last,
                  int origin)
{
    if (first < 0) return;
    last = std::min(last, static_cast<int>(sizes.size()) - 1);
    int at = origin;
    for (int i = first; i <= last; ++i) {
        const int size = sizes[static_cast<size_t>(i)];
        if (size <= 0) continue;
        out.push_back({i, at, at + size});
        at += size;
    }
}

// The first band that may meet a clip starting at lo: bands before it end
// before lo.
std::vector<CGridCtrl::DrawPlan::Band>::const_iterator GridFirstBand(
    const std::vector<CGridCtrl::DrawPlan::Band>& bands, int lo)
{
    return std::partition_point(bands.begin(), bands.end(),
                                [lo](const CGridCtrl::DrawPlan::Band& b) { return b.end - 1 < lo; });
}

} // namespace

void CGridCtrl::BuildDrawPlan(DrawPlan& plan)
{
    plan.fixedRowHeight = GetFixedRowHeight();
    plan.fixedColWidth = GetFixedColumnWidth();
    const CCellID tl = GetFirstVisibleDataCell(TRUE);
    const CCellSpan span = GetVisibleDataCellSpan(&plan.vis, FALSE);
    GridAddBands(plan.fixedRows, m_arRowHeights, 0, m_nFixedRows - 1, 0);
    GridAddBands(plan.fixedCols, m_arColWidths, 0, m_nFixedCols - 1, 0);
    GridAddBands(plan.rows, m_arRowHeights, tl.row, span.GetMaxRow(), plan.fixedRowHeight);
    GridAddBands(plan.cols, m_arColWidths, tl.col, span.GetMaxCol(), plan.fixedColWidth);
}

namespace {

using GridBandIt = std::vector<CGridCtrl::DrawPlan::Band>::const_iterator;

// Draws the cells of the given rows and columns from the first ones given;
// with a clip rectangle, only the cells that meet it.
void GridDrawCells(CGridCtrl& grid, CDC* pDC, const std::vector<CGridCtrl::DrawPlan::Band>& rows,
                   const std::vector<CGridCtrl::DrawPlan::Band>& cols, const CRect* clip, GridBandIt firstRow,
                   GridBandIt firstCol)
{
    if (rows.empty() || cols.empty()) return;
    // An area the clip lies beside or below.
    if (clip && (clip->bottom < rows.front().start || clip->top > rows.back().end - 1 ||
                 clip->right < cols.front().start || clip->left > cols.back().end - 1))
        return;
    CRect rect;
    for (auto r = firstRow; r != rows.end(); ++r) {
        rect.top = r->start;
        rect.bottom = r->end - 1;
        if (clip && rect.top > clip->bottom) break;
        for (auto c = firstCol; c != cols.end(); ++c) {
            rect.left = c->start;
            rect.right = c->end - 1;
            if (clip && rect.left > clip->right) break;
            CGridCellBase* cell = grid.GetCell(r->index, c->index);
            if (!cell) continue;
            // A cell that only touches the clip's right or bottom edge is
            // drawn only when it may paint outside its own rectangle.
            if (clip && (rect.left >= clip->right || rect.top >= clip->bottom) && cell->DrawsOnlyInside()) continue;
            cell->SetCoords(r->index, c->index);
            cell->Draw(pDC, r->index, c->index, rect, FALSE);
        }
    }
}

} // namespace

void CGridCtrl::DrawClipped(CDC* pDC, const CRect& clip)
{
    if (!m_bAllowDraw || !pDC || clip.IsRectEmpty()) return;
    DrawPlan plan;
    BuildDrawPlan(plan);
    DrawPart(pDC, plan, clip);
}

namespace {

// Writes one colour into a rectangle of an opaque picture, as a solid fill of
// the DC writes it.
void GridFillPixels(QImage& image, int x0, int y0, int x1, int y1, COLORREF clr)
{
    if (x0 >= x1 || y0 >= y1) return;
    const QRgb value = qRgb(GetRValue(clr), GetGValue(clr), GetBValue(clr));
    uchar* bits = const_cast<uchar*>(image.constBits());
    const qsizetype stride = image.bytesPerLine();
    QRgb* first = reinterpret_cast<QRgb*>(bits + y0 * stride) + x0;
    if (x1 - x0 == 1) {
        // A column of a line: one store a row.
        for (int y = y0; y < y1; ++y) *(reinterpret_cast<QRgb*>(bits + y * stride) + x0) = value;
        return;
    }
    // One row of the colour, then copies of it: wide copies, not a store a
    // pixel.
    std::fill_n(first, x1 - x0, value);
    const size_t bytes = size_t(x1 - x0) * sizeof(QRgb);
    for (int y = y0 + 1; y < y1; ++y) std::memcpy(reinterpret_cast<QRgb*>(bits + y * stride) + x0, first, bytes);
}

} // namespace

CGridCtrl::tagBackPicture* CGridCtrl::SelectOwnPicture(CDC* pPaintDC, const CRect& client)
{
    tagBackPicture& pic = m_back;
    if (pic.dc && pic.size == client.Size()) return &pic;
    pic.dc.reset();
    pic.bmp.DeleteObject();
    if (!pic.bmp.CreateCompatibleBitmap(pPaintDC, client.Width(), client.Height())) return nullptr;
    // Every cell is painted opaque: a picture without alpha is copied to
    // the window as it is, where a premultiplied one would be converted.
    if (QImage* pixels = pic.bmp.GetImage()) *pixels = pixels->convertToFormat(QImage::Format_RGB32);
    pic.dc = std::make_unique<CDC>();
    pic.dc->CreateCompatibleDC(pPaintDC);
    pic.dc->SelectObject(&pic.bmp);
    pic.size = client.Size();
    return &pic;
}

CGridCtrl::tagBackPicture* CGridCtrl::SelectWindowPicture(CDC* pPaintDC, const CRect& client)
{
    // Only a window painted into a plain image of the grid's own format (a
    // raster window's backing store), at a whole-pixel place, with nothing
    // but the paint's area as the clip: what the grid draws there is then
    // the very pixels the copy from its own picture would have written.
    long long stride = 0;
    auto* first = static_cast<uchar*>(GetPaintPixels(pPaintDC, client.Width(), client.Height(), stride));
    if (!first) return nullptr;
    tagBackPicture& pic = m_onWindow;
    // The same place of the same picture as the last paint: the DC drawing
    // there still stands.
    if (pic.dc && pic.first == first && pic.stride == stride && pic.size == client.Size()) return &pic;
    pic.dc.reset();
    pic.bmp.DeleteObject();
    pic.first = nullptr;
    if (!pic.bmp.CreateCompatibleBitmap(pPaintDC, 1, 1)) return nullptr;
    QImage* pixels = pic.bmp.GetImage();
    if (!pixels) return nullptr;
    // A picture over the window's pixels, not a copy of them.
    *pixels = QImage(first, client.Width(), client.Height(), qsizetype(stride), QImage::Format_RGB32);
    pic.dc = std::make_unique<CDC>();
    pic.dc->CreateCompatibleDC(pPaintDC);
    pic.dc->SelectObject(&pic.bmp);
    pic.size = client.Size();
    pic.first = first;
    pic.stride = stride;
    return &pic;
}

void CGridCtrl::PrefetchArea(const CBitmap& picture, const CRect& r)
{
    const QImage* image = picture.GetImage();
    if (!image || image->depth() != 32) return;
    const QRect area = QRect(r.left, r.top, r.Width(), r.Height()).intersected(image->rect());
    if (area.isEmpty()) return;
    const uchar* bits = image->constBits();
    const qsizetype stride = image->bytesPerLine();
    // Each cache line of each row once, for writing.
    constexpr uintptr_t kLine = 64;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const uchar* row = bits + y * stride;
        const uintptr_t last = reinterpret_cast<uintptr_t>(row + area.right() * 4);
        for (uintptr_t at = reinterpret_cast<uintptr_t>(row + area.left() * 4) & ~(kLine - 1); at <= last; at += kLine)
            __builtin_prefetch(reinterpret_cast<const void*>(at), 1, 3);
    }
}

QImage* CGridCtrl::DirectGroundFor(CDC* pDC, const CRect& clip, const DrawPlan& plan)
{
    // Only the picture of the grid's memory DC (its own or the part of the
    // window's it draws on), opaque and not shared, and only where the
    // area lies in the scrolled cells: there the ground is one colour and the
    // lines are the grid's own, so a flush of a few cells writes them
    // straight into the picture instead of a fill call each.
    if (!pDC || (pDC != m_back.dc.get() && pDC != m_onWindow.dc.get())) return nullptr;
    QImage* image = (pDC == m_back.dc.get() ? m_back : m_onWindow).bmp.GetImage();
    if (!image || image->format() != QImage::Format_RGB32 || !image->isDetached()) return nullptr;
    if (clip.left < plan.fixedColWidth || clip.top < plan.fixedRowHeight || clip.right > plan.vis.right ||
        clip.bottom > plan.vis.bottom)
        return nullptr;
    if (!image->rect().contains(QRect(clip.left, clip.top, clip.Width(), clip.Height()))) return nullptr;
    return image;
}

void CGridCtrl::DrawPart(CDC* pDC, DrawPlan& plan, const CRect& clip)
{
    if (!m_bAllowDraw || !pDC || clip.IsRectEmpty()) return;
    const int fixedRowHeight = plan.fixedRowHeight;
    const int fixedColWidth = plan.fixedColWidth;
    QImage* direct = DirectGroundFor(pDC, clip, plan);
    if (direct)
        GridFillPixels(*direct, clip.left, clip.top, clip.right, clip.bottom, m_cellDefault->GetBackClr());
    else
        EraseBkgnd(pDC, clip, fixedColWidth, fixedRowHeight, plan.vis);

    // Where the clip starts among the scrolled rows and columns, found once
    // for their cells and their lines.
    const GridBandIt firstRow = GridFirstBand(plan.rows, clip.top);
    const GridBandIt firstCol = GridFirstBand(plan.cols, clip.left);
    // The four areas, each one pass over its rows and columns: the corner
    // (never clipped), the fixed columns of the scrolled rows, the fixed rows
    // of the scrolled columns, and the scrolled cells.
    GridDrawCells(*this, pDC, plan.fixedRows, plan.fixedCols, nullptr, plan.fixedRows.begin(), plan.fixedCols.begin());
    GridDrawCells(*this, pDC, plan.rows, plan.fixedCols, &clip, firstRow, GridFirstBand(plan.fixedCols, clip.left));
    GridDrawCells(*this, pDC, plan.fixedRows, plan.cols, &clip, GridFirstBand(plan.fixedRows, clip.top), firstCol);
    // EraseBkgnd gave the scrolled area the default cell's colour: a cell
    // drawn without erasing knows what lies under its text.
    m_crErasedCellBack = m_cellDefault->GetBackClr();
    GridDrawCells(*this, pDC, plan.rows, plan.cols, &clip, firstRow, firstCol);
    m_crErasedCellBack = CLR_DEFAULT;

    // Lines of the scrolled area and under the fixed rows, each the row or
    // column of pixels a one-pixel solid pen gives, written as a fill: a
    // flush of a few cells pays no pen for the two lines of each cell.
    const int B = plan.vis.bottom, R = plan.vis.right;
    // Lines are drawn only where they cross the clip: the picture is the same
    // and a flush of a few cells does not trace every line of the grid.
    COLORREF lineClr = m_crGridLineColour;
    auto vline = [&](int x, int y0, int y1) {
        if (x < clip.left || x >= clip.right) return;
        y0 = std::max<int>(y0, clip.top);
        y1 = std::min<int>(y1, clip.bottom);
        if (y0 >= y1) return;
        if (direct)
            GridFillPixels(*direct, x, y0, x + 1, y1, lineClr);
        else
            pDC->FillSolidRect(x, y0, 1, y1 - y0, lineClr);
    };
    auto hline = [&](int y, int x0, int x1) {
        if (y < clip.top || y >= clip.bottom) return;
        x0 = std::max<int>(x0, clip.left);
        x1 = std::min<int>(x1, clip.right);
        if (x0 >= x1) return;
        if (direct)
            GridFillPixels(*direct, x0, y, x1, y + 1, lineClr);
        else
            pDC->FillSolidRect(x0, y, x1 - x0, 1, lineClr);
    };
    if ((m_nGridLines & GVL_VERT) && !plan.cols.empty()) {
        vline(0, 0, B); // the grid's left border
        // Each column's line lies on its last pixel.
        for (auto c = firstCol; c != plan.cols.end(); ++c) {
            if (c->end - 1 > clip.right) break;
            vline(c->end - 1, fixedRowHeight, B);
        }
    }
    if (m_nGridLines & GVL_FIXEDHORZ) {
        lineClr = m_crHeaderLineColour;
        int y = 0;
        for (int row = 0; row < m_nFixedRows; ++row) {
            y += RowHeightOr(row);
            hline(y - 1, 0, R);
        }
        lineClr = m_crGridLineColour;
    }
    if ((m_nGridLines & GVL_HORZ) && !plan.rows.empty()) {
        for (auto r = firstRow; r != plan.rows.end(); ++r) {
            if (r->end - 1 > clip.bottom) break;
            hline(r->end - 1, fixedColWidth, R);
        }
    }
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
        InvalidateCellArea(r);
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
    if (!IsWindow(m_hWnd) || !m_bAllowDraw) return FALSE;
    // The cell's place, worked out once: it is visible when it starts inside
    // the client area (a quote flush invalidates many cells).
    CRect rect, client;
    if (!GetCellRect(nRow, nCol, &rect)) return FALSE;
    GetGridClientRect(&client);
    if (rect.left >= client.right || rect.top >= client.bottom) return FALSE;
    rect.right += 1;
    rect.bottom += 1;
    InvalidateCellArea(rect);
    return TRUE;
}

// ---- bursts of cell invalidations -------------------------------------------------------

namespace {

// Catches the paint request of the grid's top-level window, before the window
// system gathers what to repaint.
class GridPaintRequestWatch : public QObject
{
public:
    explicit GridPaintRequestWatch(CGridCtrl* grid) : m_grid(grid) {}
    bool eventFilter(QObject* watched, QEvent* e) override
    {
        if (e->type() == QEvent::UpdateRequest) m_grid->FlushInvalidCells();
        return QObject::eventFilter(watched, e);
    }

private:
    CGridCtrl* m_grid;
};

// The union of many rectangles, added from the top down and left to right:
// most then extend the region at its end instead of merging into it.
QRegion GridUnionOf(std::vector<QRect>& rects)
{
    std::sort(rects.begin(), rects.end(), [](const QRect& a, const QRect& b) {
        return a.top() != b.top() ? a.top() < b.top() : a.left() < b.left();
    });
    QRegion out;
    for (const QRect& r : rects) out += r;
    return out;
}

} // namespace

void CGridCtrl::WatchPaintRequests(QWidget* top)
{
    if (m_pWatchedTop == top && m_pInvalidWatch) return;
    if (!m_pInvalidWatch) m_pInvalidWatch = std::make_unique<GridPaintRequestWatch>(this);
    if (m_pWatchedTop) m_pWatchedTop->removeEventFilter(m_pInvalidWatch.get());
    top->installEventFilter(m_pInvalidWatch.get());
    m_pWatchedTop = top;
}

void CGridCtrl::InvalidateCellArea(const CRect& rect)
{
    QWidget* w = GetWidget();
    QWidget* top = w ? w->window() : nullptr;
    // A hidden window gets no paint request to join: it is painted whole when shown.
    const QRect area(rect.left, rect.top, rect.Width(), rect.Height());
    if (!top || !w->isVisible() || !w->updatesEnabled() || !w->rect().intersects(area)) {
        InvalidateRect(&rect, TRUE);
        return;
    }
    if (!m_bInvalidBurst || m_pWatchedTop != top) {
        FlushInvalidCells();
        WatchPaintRequests(top);
        InvalidateRect(&rect, TRUE);
        m_bInvalidBurst = TRUE;
        return;
    }
    m_pendingInvalid.push_back(area);
}

void CGridCtrl::FlushInvalidCells()
{
    m_bInvalidBurst = FALSE;
    if (m_pendingInvalid.empty()) return;
    std::vector<QRect> rects;
    rects.swap(m_pendingInvalid);
    if (QWidget* w = GetWidget()) w->update(GridUnionOf(rects));
}
