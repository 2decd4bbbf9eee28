/*
 * Passes the calls of two styling interfaces on to one grid, turning BOOL results into bool and
 * some single calls into several grid calls. Both adapters keep nothing but a reference to the
 * grid, so they must not outlive it, and a change made through one is seen through the other.
 * Background colours go to the grid's default cells, which cells without a colour of their own
 * fall back on.
 */
#include "grid/GridAdapters.h"

#include "grid/GridCtrl.h"

// ---- the core's grid styling --------------------------------------------------------

HWND CGridPublicAdapter::GetSafeHwnd() const { return m_grid.GetSafeHwnd(); }
int CGridPublicAdapter::GetRowCount() const { return m_grid.GetRowCount(); }
int CGridPublicAdapter::GetColumnCount() const { return m_grid.GetColumnCount(); }
void CGridPublicAdapter::DeleteAllItems() { m_grid.DeleteAllItems(); }

// The grid's two skin bitmaps are its default button bitmap, with the flag as
// its alpha flag, and its check-box strip.
void CGridPublicAdapter::SetSkinBitmaps(CBitmap* first, CBitmap* second, BOOL flag)
{
    m_grid.SetDefaultButtonBitmap(first, flag);
    m_grid.SetCheckBoxBitmap(second);
}

void CGridPublicAdapter::SetFixedBkColor(COLORREF color)
{
    // Visits three default cells: the corner, the fixed rows and the fixed columns. The pair
    // FALSE, FALSE is the data area's default cell, which keeps its colour here and is set by
    // SetDefCellColor.
    for (BOOL fixedRow : {TRUE, FALSE})
        for (BOOL fixedCol : {TRUE, FALSE})
            if (fixedRow || fixedCol)
                if (CGridDefaultCell* def = m_grid.GetDefaultCell(fixedRow, fixedCol)) def->SetBackClr(color);
}

void CGridPublicAdapter::ResetScrollBars() { m_grid.ResetScrollBars(); }

// A grid whose window does not exist yet is skipped; it has nothing to repaint.
void CGridPublicAdapter::Invalidate()
{
    if (IsWindow(m_grid.GetSafeHwnd())) m_grid.Invalidate();
}

void CGridPublicAdapter::ClearFocusAndSelection()
{
    // Row and column -1 name no cell, so the grid is left without a focus cell as well as without
    // a selection.
    m_grid.SetFocusCell(-1, -1);
    m_grid.ClearSelectedCells();
}

void CGridPublicAdapter::SetListMode(BOOL on) { m_grid.SetListMode(on); }

void CGridPublicAdapter::SetReadOnlyHeaderSwitches()
{
    m_grid.SetEditable(FALSE);
    m_grid.EnableColumnResize(FALSE);
    m_grid.EnableRowResize(FALSE);
    m_grid.SetFixedRowSelection(FALSE);
}

bool CGridPublicAdapter::SetRowCount(int rows) { return m_grid.SetRowCount(rows) != FALSE; }
bool CGridPublicAdapter::SetColumnCount(int cols) { return m_grid.SetColumnCount(cols) != FALSE; }
bool CGridPublicAdapter::SetFixedRowCount(int rows) { return m_grid.SetFixedRowCount(rows) != FALSE; }
bool CGridPublicAdapter::SetFixedColumnCount(int cols) { return m_grid.SetFixedColumnCount(cols) != FALSE; }

void CGridPublicAdapter::SetItemText(int row, int col, const CString& text)
{
    m_grid.SetItemText(row, col, text.GetString());
}

void CGridPublicAdapter::SetItemFormat(int row, int col, UINT format) { m_grid.SetItemFormat(row, col, format); }
void CGridPublicAdapter::SetItemBkColour(int row, int col, COLORREF color) { m_grid.SetItemBkColour(row, col, color); }
void CGridPublicAdapter::SetItemFgColour(int row, int col, COLORREF color) { m_grid.SetItemFgColour(row, col, color); }
void CGridPublicAdapter::SetRowHeight(int row, int height) { m_grid.SetRowHeight(row, height); }
void CGridPublicAdapter::ExpandColumnsToFit() { m_grid.ExpandColumnsToFit(); }

// The cell's background bitmap, stretched over the cell.
void CGridPublicAdapter::SetItemBitmap(int row, int col, CBitmap* bitmap)
{
    // The cell gets the bitmap's pointer, not a copy, so the bitmap must live as long as the cell
    // shows it. A position without a cell is ignored.
    if (CGridCellBase* cell = m_grid.GetCell(row, col)) cell->SetBackBitmap(bitmap, FALSE);
}

// The fixed-row colour pair is the grid's row stripes (odd, even).
void CGridPublicAdapter::SetFixedRowColors(COLORREF first, COLORREF second, BOOL on)
{
    m_grid.SetRowStripes(on, first, second);
    // The stripes are applied only when switched on; switching them off changes the setting
    // without this pass over the rows.
    if (on) m_grid.ApplyRowStripes(-1);
}

// The font travels as a window message, so it needs both a created font and an existing grid
// window; otherwise the call does nothing. Callers therefore set it after the grid's window is
// made. The TRUE asks the grid to redraw at once.
void CGridPublicAdapter::SetGridFont(CFont* font)
{
    if (!font || !font->GetSafeHandle() || !IsWindow(m_grid.GetSafeHwnd())) return;
    SendMessage(m_grid.GetSafeHwnd(), WM_SETFONT, reinterpret_cast<WPARAM>(font->GetSafeHandle()), TRUE);
}

void CGridPublicAdapter::SetGridLines(int mode) { m_grid.SetGridLines(mode); }

void CGridPublicAdapter::SetGridColors(COLORREF line, COLORREF fixedLine, COLORREF back)
{
    m_grid.SetGridLineColor(line);
    m_grid.SetHeaderLineColor(fixedLine);
    m_grid.SetGridBkColor(back);
}

void CGridPublicAdapter::SetDefCellColor(COLORREF color)
{
    if (CGridDefaultCell* def = m_grid.GetDefaultCell(FALSE, FALSE)) def->SetBackClr(color);
}

// ---- the skin helpers ------------------------------------------------------------------

void CGridSkinAdapter::ClearSetupSwitches()
{
    // Unlike SetReadOnlyHeaderSwitches this also turns list mode off, and it leaves row resizing
    // and fixed-row selection as they are.
    m_grid.SetEditable(FALSE);
    m_grid.EnableColumnResize(FALSE);
    m_grid.SetListMode(FALSE);
}

void CGridSkinAdapter::SetGridBkColor(COLORREF color) { m_grid.SetGridBkColor(color); }

// The second colour fills the data area that no cell colours itself.
void CGridSkinAdapter::SetGridSecondColor(COLORREF color)
{
    if (CGridDefaultCell* def = m_grid.GetDefaultCell(FALSE, FALSE)) def->SetBackClr(color);
}

bool CGridSkinAdapter::SetRowCount(int rows) { return m_grid.SetRowCount(rows) != FALSE; }
bool CGridSkinAdapter::SetColumnCount(int cols) { return m_grid.SetColumnCount(cols) != FALSE; }
bool CGridSkinAdapter::SetFixedRowCount(int rows) { return m_grid.SetFixedRowCount(rows) != FALSE; }
bool CGridSkinAdapter::SetFixedColumnCount(int cols) { return m_grid.SetFixedColumnCount(cols) != FALSE; }
int CGridSkinAdapter::GetRowCount() const { return m_grid.GetRowCount(); }
int CGridSkinAdapter::GetColumnCount() const { return m_grid.GetColumnCount(); }

// Through the item record, so that the text is stored as it is given.
void CGridSkinAdapter::SetItem(int row, int col, const CString& text, UINT format)
{
    GV_ITEM item;
    item.row = row;
    item.col = col;
    // The mask names the fields that are filled in; text and format are set together by one call.
    item.mask = GVIF_TEXT | GVIF_FORMAT;
    item.strText = text;
    item.nFormat = format;
    m_grid.SetItem(&item);
}

void CGridSkinAdapter::SetItemBkColour(int row, int col, COLORREF color) { m_grid.SetItemBkColour(row, col, color); }
void CGridSkinAdapter::SetItemFgColour(int row, int col, COLORREF color) { m_grid.SetItemFgColour(row, col, color); }

void CGridSkinAdapter::SetItemSelectedBkColour(int row, int col, COLORREF color)
{
    m_grid.SetItemSelBkColour(row, col, color);
}

void CGridSkinAdapter::SetItemFont(int row, int col, const LOGFONT& font) { m_grid.SetItemFont(row, col, &font); }
void CGridSkinAdapter::SetRowHeight(int row, int height) { m_grid.SetRowHeight(row, height); }

// Each visible column fitted to its contents (flags: the auto-size style, 0
// the grid's own), then widened by extra pixels.
void CGridSkinAdapter::AutoSizeColumns(int flags, int extra)
{
    for (int c = 0; c < m_grid.GetColumnCount(); ++c) {
        // A width of 0 marks a hidden column. Without this test the fitting would bring it back
        // into view.
        if (m_grid.GetColumnWidth(c) <= 0) continue;
        // The extra pixels are added only to a column that was really fitted, so a failed fit does
        // not widen it. A fitted width of 60 with extra 8 gives 68.
        if (m_grid.AutoSizeColumn(c, static_cast<UINT>(flags), FALSE))
            m_grid.SetColumnWidth(c, m_grid.GetColumnWidth(c) + extra);
    }
    // Once after the loop, since the scroll range depends on the sum of all the widths.
    m_grid.ResetScrollBars();
}

void CGridSkinAdapter::Invalidate()
{
    // FALSE leaves out the background erase before the repaint.
    if (IsWindow(m_grid.GetSafeHwnd())) m_grid.Invalidate(FALSE);
}
