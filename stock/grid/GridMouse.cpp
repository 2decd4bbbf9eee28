// The grid's mouse: one state machine driven by the left button, the moves
// and the drag timer selects cells and rows, sizes and moves columns, drags
// rows, sorts by a header double click, starts editing, ticks check boxes,
// and shows hover tips and title tips. The divider and row-drop lines are
// drawn over the cells by the paint handler, never onto the screen.
#include "grid/GridCtrl.h"

#include "win/KeyState.h"
#include "win/PopupWindow.h"
#include "win/QtString.h"

#include <QPoint>
#include <QToolTip>
#include <QWidget>

#include <algorithm>

namespace {
// The point is taken by value, so ClientToScreen changes this copy and the caller's client
// coordinates stay usable.
CPoint ToScreen(const CWnd* wnd, CPoint p)
{
    wnd->ClientToScreen(&p);
    return p;
}
} // namespace

// ---- overlay lines ------------------------------------------------------------------

void CGridCtrl::SetOverlayLine(const CRect& line)
{
    // Sizing and row drags call this on mouse moves, so an unchanged line costs no repaint.
    if (line == m_rectOverlayLine) return;
    // The old place is invalidated before the new rectangle is stored; otherwise the line would
    // stay visible where it was. An empty rectangle hides the line, since DrawOverlay then draws
    // nothing.
    if (!m_rectOverlayLine.IsRectEmpty()) InvalidateRect(&m_rectOverlayLine, FALSE);
    m_rectOverlayLine = line;
    if (!m_rectOverlayLine.IsRectEmpty()) InvalidateRect(&m_rectOverlayLine, FALSE);
}

void CGridCtrl::DrawOverlay(CDC* pDC)
{
    if (!pDC || m_rectOverlayLine.IsRectEmpty()) return;
    // The inverse of the grid's background stands out on it, as the
    // platform's inverted strip did.
    pDC->FillSolidRect(&m_rectOverlayLine, 0xFFFFFF & ~m_crGridBkColour);
}

void CGridCtrl::ReleaseHeldCapture()
{
    // The toolkit may refuse a grab (no pointer device); the grid still
    // treats the press as holding the mouse until it lets go.
    m_bHoldCapture = FALSE;
    // The flag is up just while ReleaseCapture runs, so code reached from inside that call can
    // tell a release by the grid itself from a capture lost to another window.
    m_bReleasingCapture = TRUE;
    // The capture is given back only if this grid has it, so another window's capture is left
    // alone.
    if (::GetCapture() == this) ::ReleaseCapture();
    m_bReleasingCapture = FALSE;
}

// ---- title clicks -----------------------------------------------------------------------

void CGridCtrl::OnTitleRowClick(CCellID cell)
{
    if (!IsValid(cell) || !m_bFixedRowSelection) return;
    // The mode is set before OnSelecting, which is passed just the cell. With one fixed column, a
    // click on column 0 of the title row takes the whole grid and a click on column 3 takes column
    // 3. OnLButtonDown later reads the same mode to decide whether a header drag may begin.
    m_MouseMode = cell.col < m_nFixedCols ? MOUSE_SELECT_ALL : MOUSE_SELECT_COL;
    OnSelecting(cell);
}

void CGridCtrl::OnTitleColumnClick(CCellID cell)
{
    if (!IsValid(cell) || !m_bFixedColumnSelection) return;
    // This tests the row but not the column, so a caller may pass a data cell and get its row.
    // OnRButtonDown does that.
    m_MouseMode = cell.row < m_nFixedRows ? MOUSE_SELECT_ALL : MOUSE_SELECT_ROW;
    OnSelecting(cell);
}

// ---- left button ----------------------------------------------------------------------

void CGridCtrl::OnLButtonDown(UINT nFlags, CPoint point)
{
    DropStaleAnchors();
    SetFocus();
    m_LeftClickDownPoint = point;
    m_bLMouseButtonDown = TRUE;
    // The down cell is stored before it is tested. A press that hits no cell thus leaves an
    // invalid cell behind, by which the move and release handlers know that there is nothing to
    // drag or click.
    m_LeftClickDownCell = CellAtPoint(point);
    if (!IsValid(m_LeftClickDownCell)) return;
    const CCellID down = m_LeftClickDownCell;
    // This keeps the row really pressed. Sizing a row may later rewrite m_LeftClickDownCell.row to
    // the row above the divider.
    m_nClickDownRow = down.row;
    // Without Shift the pressed cell becomes the selection anchor. With Shift the old anchor
    // stays, so the selection can stretch from it, and the focus cell serves when there is no
    // valid anchor.
    if (!(nFlags & MK_SHIFT))
        m_SelectionStartCell = down;
    else if (!IsValid(m_SelectionStartCell))
        m_SelectionStartCell = m_idCurrentCell;

    // Editing is closed before the cell is looked up, so the pointer used below is fetched after
    // whatever that did to the grid.
    EndEditing();
    CGridCellBase* cell = GetCell(down.row, down.col);
    if (!cell) return;
    CPoint origin;
    GetCellTopLeft(down.row, down.col, &origin);
    CRect rect;
    GetCellRect(down.row, down.col, &rect);
    // The cell gets the position relative to its own top left corner: a press at (130, 45) in a
    // cell that starts at (100, 40) arrives as (30, 5).
    cell->OnPressed(this, CPoint(point.x - origin.x, point.y - origin.y), &rect);
    CRect textRect = rect;
    cell->GetTextRect(&textRect);
    const bool inText = textRect.PtInRect(point) != 0;
    const bool ctrl = (nFlags & MK_CONTROL) != 0;

    // Editing by a single click is split in two. The press focuses and selects under a normal
    // selection mode, then switches to MOUSE_PREPARE_EDIT, and OnLButtonUp opens the editor. The
    // switch must follow OnSelecting, or the cell would be selected under the wrong mode. The
    // return comes before SetCapture, so no drag starts. Ctrl skips this branch and goes on to the
    // selection code.
    if (!m_bEditOnDblClick && !ctrl && inText && IsCellEditable(down)) {
        SetFocusCell(down);
        m_MouseMode = m_bListMode ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS;
        OnSelecting(down);
        m_MouseMode = MOUSE_PREPARE_EDIT;
        return;
    }
    if (IsCellSelected(down.row, down.col)) {
        SetFocusCell(down);
        // Ctrl on a cell that is already selected takes it out of the selection, or its whole row
        // in list mode. The last argument is FALSE here, where SelectDataRow passes TRUE to
        // select. The return keeps the press from starting a drag.
        if (ctrl) {
            if (m_bListMode)
                SetSelectedCellSpan(down.row, m_bSelectRowsWithFixed ? 0 : m_nFixedCols, down.row, m_nCols - 1, TRUE,
                                    FALSE);
            else
                SetSelectedCellSpan(down.row, down.col, down.row, down.col, TRUE, FALSE);
            return;
        }
    } else if (down.row < m_nFixedRows && m_MouseMode != MOUSE_OVER_COL_DIVIDE &&
               m_MouseMode != MOUSE_OVER_ROW_DIVIDE) {
        // A press on an unselected title drops the focus cell, but a press on a divider does not,
        // because there the user is sizing and not choosing a cell.
        SetFocusCell(-1, -1);
    }

    SetCapture();
    // OnLButtonUp tests this flag, not GetCapture, to decide whether the header drag and the
    // handler drag have to be ended.
    m_bHoldCapture = TRUE;
    // A mouse move normally sets the divider mode beforehand. This covers a press that arrives
    // while no mode is set, so a divider still answers to it.
    if (m_MouseMode == MOUSE_NOTHING) {
        if (m_bAllowColumnResize && MouseOverColumnResizeArea(point)) {
            SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
            m_MouseMode = MOUSE_OVER_COL_DIVIDE;
        } else if (m_bAllowRowResize && MouseOverRowResizeArea(point)) {
            SetCursor(LoadCursor(nullptr, IDC_SIZENS));
            m_MouseMode = MOUSE_OVER_ROW_DIVIDE;
        }
    }

    const int r = m_nResizeCaptureRange;
    CRect client;
    GetClientRect(&client);
    if (m_MouseMode == MOUSE_OVER_COL_DIVIDE) {
        m_MouseMode = MOUSE_SIZING_COL;
        int col = down.col;
        const int visRight = std::min<int>(client.right, GetTotalWidth());
        // A last column narrower than the capture range is hard to hit, so a press close to the
        // right end of the columns is taken for it. With a range of 5, a last column 3 wide and a
        // total width of 200, a press at 198 is 2 from the end and picks the last column.
        if (ColWidthOr(m_nCols - 1) < r && visRight - point.x < r) col = m_nCols - 1;
        CPoint start;
        if (!GetCellTopLeft(0, col, &start)) return;
        const bool nearLeft = point.x - start.x < r;
        // When hidden columns may not be pulled open, zero-width columns left of the divider are
        // passed over. If column 3 is hidden and the press is near the left edge of column 4, c
        // runs from 3 to 2 and col becomes 3; the step to the left below then makes it 2, the
        // visible column that gets sized.
        if (!m_bHiddenColUnhide) {
            int c = nearLeft ? col - 1 : col;
            while (c >= 0 && ColWidthOr(c) == 0) --c;
            if (c < 0) return;
            if (nearLeft) col = c + 1;
        }
        // Near a left edge the divider belongs to the column before it. With a range of 5, a press
        // at 302 on a column 4 that starts at 300 sizes column 3. The narrow last column is
        // excepted: its whole width lies within the range of its left edge, so otherwise a press
        // on it would size its neighbour instead.
        if (nearLeft && !(col == m_nCols - 1 && ColWidthOr(col) < r)) {
            col = std::max(0, col - 1);
            GetCellTopLeft(0, col, &start);
        }
        // The column to size is remembered as the click-down column.
        m_LeftClickDownCell.col = col;
        // The left side lies one pixel right of the column's start. The move and release handlers
        // clamp to it, which keeps the divider from crossing the column's own left edge.
        m_rectConfine = CRect(start.x + 1, 0, start.x + 1 + client.Width() - GetFixedColumnWidth(), client.bottom);
        SetOverlayLine(CRect(point.x, client.top, point.x + 2, client.bottom));
    } else if (m_MouseMode == MOUSE_OVER_ROW_DIVIDE) {
        m_MouseMode = MOUSE_SIZING_ROW;
        int row = down.row;
        CPoint start;
        if (!GetCellTopLeft(row, 0, &start)) return;
        const bool nearTop = point.y - start.y < r;
        // Rows follow the same steps as columns, measured from the top edge, but without the
        // exception for a narrow last one.
        if (!m_bHiddenRowUnhide) {
            int rr = nearTop ? row - 1 : row;
            while (rr >= 0 && RowHeightOr(rr) == 0) --rr;
            if (rr < 0) return;
            if (nearTop) row = rr + 1;
        }
        if (nearTop) {
            row = std::max(0, row - 1);
            GetCellTopLeft(row, 0, &start);
        }
        m_LeftClickDownCell.row = row;
        m_rectConfine = CRect(0, start.y + 1, client.right, start.y + 1 + client.Height() - GetFixedRowHeight());
        SetOverlayLine(CRect(client.left, point.y, client.right, point.y + 2));
    } else {
        NotifyParent(down.row, down.col, LVN_ITEMCHANGING);
        // The copy of the selection has to be taken before OnSelecting changes it. It stays empty
        // without Ctrl, so the earlier selection is not carried along.
        m_PrevSelectedCellMap.clear();
        if (ctrl) m_PrevSelectedCellMap = m_SelectedCellMap;
        // The title row is tested before the title column, so the corner cells, which are in both,
        // go to OnTitleRowClick and take the whole grid if that selection is allowed.
        if (down.row < m_nFixedRows) {
            OnTitleRowClick(down);
        } else if (down.col < m_nFixedCols) {
            OnTitleColumnClick(down);
        } else {
            m_MouseMode = m_bListMode ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS;
            OnSelecting(down);
            // The scroll timer is started for presses on data cells only; a press on a title
            // selects without it.
            m_nTimerID = SetTimer(GRID_TIMER_AUTOSCROLL, m_nDragTimerInterval);
        }
    }

    // The mode is MOUSE_SELECT_COL here only if OnTitleRowClick accepted the press, so a refused
    // title selection also means no column drag.
    if (m_MouseMode == MOUSE_SELECT_COL && m_bColumnMove && down.row == m_nHeaderRow) BeginHeaderDrag(point);
    if (m_MouseMode == MOUSE_SELECT_ROW && m_bRowDrag) {
        // The dragged row is the row of the selection anchor, which without Shift is the pressed
        // row. OnLButtonUp works out the target anew from the release point.
        m_nRowDragSource = m_nRowDragTarget = m_SelectionStartCell.row;
        SetCursor(m_hRowDragCursor ? m_hRowDragCursor : LoadCursor(nullptr, IDC_SIZENS));
    }
    if (m_pDragHandler && m_nClickDownRow >= m_nFixedRows) {
        // GetRowStripRect places the strip by the selected cells, so it has to be asked after
        // OnSelecting has run. The handler gets the pointer both on the screen and relative to the
        // strip's corner.
        const CRect strip = GetRowStripRect();
        const CPoint s = ToScreen(this, point);
        m_pDragHandler->BeginDrag(s.x, s.y, point.x - strip.left, point.y - strip.top);
    }
    m_LastMousePoint = point;
}

// The release runs in a fixed order: finish what the mode stands for, report a row drop, release
// the capture and end the drags, reset the mode, and last the click reactions. The flag stop marks
// a release without a usable down cell or column position; it skips the row drop and the click
// reactions but not the clean-up between them.
void CGridCtrl::OnLButtonUp(UINT, CPoint point)
{
    DropStaleAnchors();
    // The confine rectangle is copied and cleared at once, so no exit from this handler can leave
    // it behind for the next press.
    const CRect confine = m_rectConfine;
    m_rectConfine = CRect();
    CPoint origin;
    CPoint rel(0, 0);
    if (GetCellTopLeft(m_idCurrentCell.row, m_idCurrentCell.col, &origin))
        rel = CPoint(point.x - origin.x, point.y - origin.y);
    // The mode is reset before the click reactions, and they still need to know whether a column
    // was being sized.
    const int modeBefore = m_MouseMode;
    // A title dragged beyond the start zone moved its column: its release is
    // no click (no sort, no other reaction to a click on the title).
    const bool titleDragged = m_bColumnMove && m_DragShowWnd.IsDragging();

    bool stop = false;
    switch (m_MouseMode) {
    case MOUSE_PREPARE_EDIT: OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, rel, 1); break;
    case MOUSE_SIZING_COL: {
        // The line is taken away before the early exits below, so it vanishes however the sizing
        // ends.
        SetOverlayLine(CRect());
        // A divider pressed and let go in place keeps its width. A release at exactly (0, 0)
        // changes nothing either.
        if (point == m_LeftClickDownPoint || (point.x == 0 && point.y == 0)) break;
        CPoint start;
        if (!GetCellTopLeft(0, m_LeftClickDownCell.col, &start)) {
            stop = true;
            break;
        }
        // For a column that starts at 100, a release at 180 gives a width of 80. A release at 60
        // is pulled back to 101, the left side of the confine rectangle, and gives a width of 1.
        const int x = confine.IsRectEmpty() ? point.x : std::max<int>(point.x, confine.left);
        const int width = std::max(x - start.x, m_bAllowColHide ? 0 : 1);
        if (IsColumnResizable(m_LeftClickDownCell.col)) SetColumnWidth(m_LeftClickDownCell.col, width);
        // The widths have changed, so the scroll ranges are worked out again before the repaint.
        ResetScrollBars();
        Invalidate(TRUE);
        break;
    }
    case MOUSE_SIZING_ROW: {
        SetOverlayLine(CRect());
        if (point == m_LeftClickDownPoint || (point.x == 0 && point.y == 0)) break;
        CPoint start;
        if (!GetCellTopLeft(m_LeftClickDownCell.row, 0, &start)) {
            stop = true;
            break;
        }
        const int y = confine.IsRectEmpty() ? point.y : std::max<int>(point.y, confine.top);
        SetRowHeight(m_LeftClickDownCell.row, std::max(y - start.y, m_bAllowRowHide ? 0 : 1));
        ResetScrollBars();
        Invalidate(TRUE);
        break;
    }
    default: {
        const CCellID cell = CellAtPoint(point);
        // A title let go where it was pressed is a click, unless it was
        // dragged: then the capture stays for the release's end of the drag
        // below, which takes the drag's picture off the screen.
        const CGridCellBase* head = GetCell(m_nHeaderRow, cell.col);
        // This click is handled here in full: it sends NM_CLICK and returns, so the focus change,
        // the cell's OnClick and the WM_COMMAND further down do not run. It therefore has to do
        // its own clean-up of capture, drag, mode, button flag and timer. A title without a header
        // cell qualifies; one whose data is above 26 takes the ordinary path.
        if (m_bSortOnClick && m_bLMouseButtonDown && cell == m_LeftClickDownCell &&
            cell.row == m_nFixedRows - 1 && IsValid(cell) && !titleDragged && (!head || head->GetData() <= 26)) {
            ReleaseHeldCapture();
            NotifyParent(cell.row, cell.col, NM_CLICK);
            m_DragShowWnd.EndDrag();
            m_MouseMode = MOUSE_NOTHING;
            m_bLMouseButtonDown = FALSE;
            KillTimer(GRID_TIMER_AUTOSCROLL);
            return;
        }
        if (!IsValid(m_LeftClickDownCell)) {
            stop = true;
            break;
        }
        // A press on row 0 sends no LVN_ITEMCHANGED.
        if (m_nClickDownRow > 0) {
            SetFocusCell(m_LeftClickDownCell);
            NotifyParent(m_LeftClickDownCell.row, m_LeftClickDownCell.col, LVN_ITEMCHANGED);
        }
        CGridCellBase* down = GetCell(m_LeftClickDownCell.row, m_LeftClickDownCell.col);
        if (down && m_bCheckClicks && down->HasCheckBox() && !down->IsCheckDisabled()) {
            // The exclusive or flips the check bit alone and leaves the other state bits as they
            // are. It acts on the cell that was pressed.
            down->SetState(down->GetState() ^ GVIS_CHECKED);
            RedrawCell(m_LeftClickDownCell.row, m_LeftClickDownCell.col);
        }
        break;
    }
    }

    // The grid does not move the row itself; it tells its owner the source and the target. A row 3
    // let go over row 7 sends 3 and 7, while a release on row 3 or outside the cells sends
    // nothing.
    if (!stop && m_MouseMode == MOUSE_SELECT_ROW && m_bRowDrag) {
        const CCellID cell = CellAtPoint(point);
        m_nRowDragTarget = cell.row;
        SetOverlayLine(CRect());
        // Rows removed during the drag leave no valid source: nothing is reported.
        if (m_nRowDragSource >= m_nFixedRows && m_nRowDragSource < m_nRows && m_nRowDragTarget >= 0 &&
            m_nRowDragTarget < m_nRows && m_nRowDragSource != m_nRowDragTarget) {
            CWnd* owner = GetOwner();
            if (owner && IsWindow(owner->m_hWnd))
                owner->SendMessage(WM_GRID_ROWDRAGGED, static_cast<WPARAM>(m_nRowDragSource),
                                   static_cast<LPARAM>(m_nRowDragTarget));
        }
        // SendMessage returns after the owner has handled the drop, which may have changed the
        // rows, so the cell is tested against the grid as it now is before its row is selected.
        if (IsValid(cell) && m_bEnableSelection) SelectRows(cell, FALSE, TRUE);
        m_nRowDragSource = m_nRowDragTarget = -1;
    }

    // The drags must end while the mode still stands. EndHeaderDrag moves the column only in
    // MOUSE_SELECT_COL, and EndDragHandler counts a drop as inside only in MOUSE_SELECT_ROW, so
    // resetting the mode first would lose both.
    if (m_bHoldCapture) {
        ReleaseHeldCapture();
        KillTimer(GRID_TIMER_AUTOSCROLL);
        m_nTimerID = 0;
        EndHeaderDrag(point);
        if (m_pDragHandler && m_pDragHandler->IsDragging()) EndDragHandler(point);
    }
    // However the press ended, its title's picture does not outlive it.
    if (m_DragShowWnd.IsArmed()) m_DragShowWnd.EndDrag();
    KillTimer(GRID_TIMER_AUTOSCROLL);
    m_MouseMode = MOUSE_NOTHING;
    m_bLMouseButtonDown = FALSE;
    SetCursor(LoadCursor(nullptr, IDC_ARROW));
    if (stop || !IsValid(m_LeftClickDownCell)) {
        // A release that counts as no click still clears the focus when it falls outside the
        // cells.
        if (!IsValid(CellAtPoint(point))) SetFocusCell(-1, -1);
        return;
    }

    // The cell is looked up after a possible column move or row drop, so it is the one that now
    // lies under the pointer.
    const CCellID under = CellAtPoint(point);
    if (CGridCellBase* cell = GetCell(under.row, under.col); cell && cell->IsPressed() && !titleDragged) {
        // NM_CLICK names the pressed cell, though the test for a pressed state looks at the cell
        // under the pointer. Letting go of a column divider in row 0 is not reported as a click.
        if (!(m_LeftClickDownCell.row == 0 && modeBefore == MOUSE_SIZING_COL))
            NotifyParent(m_LeftClickDownCell.row, m_LeftClickDownCell.col, NM_CLICK);
    }
    // The cell is fetched again because the notifications above run the parent's code, which may
    // have replaced cells.
    if (CGridCellBase* cell = GetCell(m_LeftClickDownCell.row, m_LeftClickDownCell.col)) {
        CPoint o;
        CPoint r(0, 0);
        if (GetCellTopLeft(m_LeftClickDownCell.row, m_LeftClickDownCell.col, &o)) r = CPoint(point.x - o.x, point.y - o.y);
        CRect rect;
        GetCellRect(m_LeftClickDownCell.row, m_LeftClickDownCell.col, &rect);
        cell->OnClick(this, r, &rect);
    }
    SetFocusCell(IsValid(under) ? under : CCellID());
    // The command is posted and not sent, so the owner gets it after this handler has finished
    // with the grid.
    if (CWnd* owner = GetOwner(); owner && IsWindow(owner->m_hWnd))
        owner->PostMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), 0), reinterpret_cast<LPARAM>(m_hWnd));
}

// The current mode chooses the meaning: on a divider the double click fits the column or row to
// its content, and with no mode set it edits, sorts or ticks. In other modes it does nothing.
void CGridCtrl::OnLButtonDblClk(UINT, CPoint point)
{
    const CCellID cell = CellAtPoint(point);
    if (!IsValid(cell)) return;
    const int r = m_nResizeCaptureRange;
    if (m_MouseMode == MOUSE_OVER_COL_DIVIDE) {
        CPoint start;
        if (!GetCellTopLeft(0, cell.col, &start)) return;
        // With a range of 5, a double click at 302 on a column 4 that starts at 300 means column
        // 3. If column 3 is hidden, the loop goes on to column 2, so a zero-width column is not
        // fitted.
        int col = point.x - start.x < r ? cell.col - 1 : cell.col;
        while (col >= 0 && ColWidthOr(col) == 0) --col;
        if (col < 0) return;
        if (IsColumnResizable(m_LeftClickDownCell.col >= 0 ? m_LeftClickDownCell.col : col))
            AutoSizeColumn(col, m_nAutoSizeColumnStyle, TRUE);
        Invalidate(TRUE);
        return;
    }
    if (m_MouseMode == MOUSE_OVER_ROW_DIVIDE) {
        CPoint start;
        if (!GetCellTopLeft(cell.row, 0, &start)) return;
        int row = point.y - start.y < r ? cell.row - 1 : cell.row;
        while (row >= 0 && RowHeightOr(row) == 0) --row;
        if (row < 0) return;
        AutoSizeRow(row, TRUE);
        Invalidate(TRUE);
        return;
    }
    if (m_MouseMode != MOUSE_NOTHING) return;

    CGridCellBase* pCell = GetCell(cell.row, cell.col);
    CPoint origin;
    GetCellTopLeft(cell.row, cell.col, &origin);
    const CPoint rel(point.x - origin.x, point.y - origin.y);
    CRect rect;
    GetCellRect(cell.row, cell.col, &rect);
    CRect textRect = rect;
    if (pCell) pCell->GetTextRect(&textRect);
    const bool inText = textRect.PtInRect(point) != 0;

    // Only data cells are edited, and only when the click is within the text rectangle, so a
    // double click beside the text falls through to the steps below.
    if (m_bEditOnDblClick && cell.row >= m_nFixedRows && cell.col >= m_nFixedCols && inText &&
        (IsValid(m_LeftClickDownCell) || m_bListMode))
        OnEditCell(cell.row, cell.col, rel, 1);

    if (cell.row == m_nFixedRows - 1 && m_bSortOnClick) {
        const CGridCellBase* head = GetCell(m_nHeaderRow, cell.col);
        const int id = head ? static_cast<int>(head->GetData()) : -1;
        // A title without a cell, or with data of -1, does not sort, and data of 26 sorts only if
        // m_bSortPosition is set. The sort asks for the opposite of the current m_bAscending.
        if (head && id != -1 && (id != 26 || m_bSortPosition)) {
            HCURSOR old = SetCursor(LoadCursor(nullptr, IDC_WAIT));
            SortItems(cell.col, !m_bAscending, 0, TRUE);
            Invalidate(TRUE);
            SetCursor(old ? old : LoadCursor(nullptr, IDC_ARROW));
        }
    }
    if (pCell) pCell->OnDblClick(rel);

    // A double click anywhere else in a data row works the check box in column 0. Cells that have
    // a box of their own are left out, as is column 0 itself.
    if (pCell && !pCell->HasCheckBox() && cell.row >= m_nFixedRows && m_bCheckClicks && cell.col != 0) {
        CGridCellBase* box = GetCell(cell.row, 0);
        if (box && box->HasCheckBox() && !box->IsCheckDisabled()) {
            const bool tick = !(box->GetState() & GVIS_CHECKED);
            // In single-check mode the other boxes are cleared only when this one is about to be
            // ticked. Unticking needs no such pass and may leave no row ticked.
            if (tick && m_bSingleCheck) {
                for (int rr = m_nFixedRows; rr < m_nRows; ++rr)
                    if (CGridCellBase* other = GetCell(rr, 0); other && rr != cell.row && other->HasCheckBox())
                        other->SetState(other->GetState() & ~GVIS_CHECKED);
                RedrawColumn(0);
            }
            box->SetState(tick ? (box->GetState() | GVIS_CHECKED) : (box->GetState() & ~GVIS_CHECKED));
            RedrawCell(cell.row, 0);
            // The title's box follows the rows, so it is set after the row's box has changed. With
            // two of three enabled boxes ticked, ticking the third also ticks the title, and
            // unticking one clears it.
            if (m_nFixedRows > 0)
                if (CGridCellBase* head = GetCell(m_nFixedRows - 1, 0); head && head->HasCheckBox()) {
                    head->SetState(AreAllChecked() ? (head->GetState() | GVIS_CHECKED)
                                                   : (head->GetState() & ~GVIS_CHECKED));
                    RedrawCell(m_nFixedRows - 1, 0);
                }
        }
    }
    // The parent is told last, so it sees the new sort order and check states.
    NotifyParent(cell.row, cell.col, NM_DBLCLK);
}

// ---- right button ---------------------------------------------------------------------

void CGridCtrl::OnRButtonDown(UINT, CPoint point)
{
    DropStaleAnchors();
    // While this flag is set, OnMouseMove shows no title tips.
    m_bRMouseButtonDown = TRUE;
    const CCellID cell = CellAtPoint(point);
    m_SelectionStartCell = cell;
    // Any cell from row 1 down goes through the row selection, data cells included. Both title
    // handlers test the cell first, so a press outside the cells selects nothing.
    if (cell.row >= 1)
        OnTitleColumnClick(cell);
    else
        OnTitleRowClick(cell);
}

void CGridCtrl::OnRButtonUp(UINT, CPoint point)
{
    m_bRMouseButtonDown = FALSE;
    EndEditing();
    const CCellID cell = CellAtPoint(point);
    if (IsValid(cell)) {
        // Dropping the focus first makes the next call a change of focus even if the same cell
        // already had it.
        SetFocusCell(-1, -1);
        // The focus is kept off the titles: with one fixed row and one fixed column, a right click
        // on (0, 0) focuses (1, 1). The notification below still names the cell really clicked.
        SetFocusCell(std::max(cell.row, m_nFixedRows), std::max(cell.col, m_nFixedCols));
        CPoint origin;
        GetCellTopLeft(cell.row, cell.col, &origin);
        if (CGridCellBase* c = GetCell(cell.row, cell.col)) c->OnRClick(CPoint(point.x - origin.x, point.y - origin.y));
        NotifyParent(cell.row, cell.col, NM_RCLICK);
    } else {
        NotifyParent(-1, -1, NM_RCLICK);
    }
}

// ---- moves ------------------------------------------------------------------------------

void CGridCtrl::OnMouseMove(UINT, CPoint point)
{
    DropStaleAnchors();
    // The platform's leave request is good for one leave. The flag avoids asking again on each
    // move, and OnMouseLeave clears it so that the next move into the grid asks anew.
    if (!m_bMouseTracking) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, m_hWnd, 0};
        m_bMouseTracking = TrackMouseEvent(&tme);
    }
    // The users of a move come in order: the header drag, the handler drag, selecting or sizing
    // with the button down, and last the divider and hover checks. One that takes the move
    // returns, so the later ones do not see it.
    if (MoveHeaderDrag(point)) return;
    if (m_pDragHandler && m_pDragHandler->IsDragging()) {
        CRect strip = GetRowStripRect();
        CPoint tl = ToScreen(this, strip.TopLeft());
        // The strip is shifted by the difference between its screen and client corner, which keeps
        // its size.
        strip.OffsetRect(tl.x - strip.left, tl.y - strip.top);
        const CPoint s = ToScreen(this, point);
        if (m_pDragHandler->MoveDrag(s.x, s.y, strip)) {
            m_LastMousePoint = point;
            // Once the handler has taken the move, the scroll timer is stopped, so the grid does
            // not scroll and select beneath the drag.
            KillTimer(GRID_TIMER_AUTOSCROLL);
            m_nTimerID = 0;
            return;
        }
    }

    CRect client;
    GetClientRect(&client);
    if (m_bLMouseButtonDown && m_MouseMode != MOUSE_NOTHING && IsValid(m_LeftClickDownCell)) {
        switch (m_MouseMode) {
        case MOUSE_SELECT_COL:
        case MOUSE_SELECT_ROW:
        case MOUSE_SELECT_CELLS: {
            const CCellID cell = CellAtPoint(point);
            if (!IsValid(cell)) return;
            // Moves within one cell change nothing, so the selection is redone only when the
            // pointer reaches another cell.
            if (cell != m_idCurrentCell) {
                // During a row drag the selection stays on the source row while the focus follows
                // the pointer. When cells are being selected, the focus is kept off the titles.
                if (!(m_bRowDrag && m_MouseMode == MOUSE_SELECT_ROW)) OnSelecting(cell);
                if ((cell.row >= m_nFixedRows && cell.col >= m_nFixedCols) || m_MouseMode != MOUSE_SELECT_CELLS)
                    SetFocusCell(cell);
            }
            if (m_bRowDrag && m_MouseMode == MOUSE_SELECT_ROW) {
                // The drop place: a line at the top of the row under the pointer.
                CRect rc;
                if (cell.row >= m_nFixedRows && GetCellRect(cell.row, m_nFixedCols, &rc))
                    SetOverlayLine(CRect(client.left, rc.top, client.right, rc.top + 2));
            }
            break;
        }
        case MOUSE_SIZING_ROW: {
            // The same clamp as in OnLButtonUp, so the line shows where the edge will land.
            const int y = std::max<int>(point.y, m_rectConfine.top);
            SetOverlayLine(CRect(client.left, y, client.right, y + 2));
            break;
        }
        case MOUSE_SIZING_COL: {
            const int x = std::max<int>(point.x, m_rectConfine.left);
            SetOverlayLine(CRect(x, client.top, x + 2, client.bottom));
            break;
        }
        default: break;
        }
        m_LastMousePoint = point;
        return;
    }

    // Columns are tested before rows, so where both ranges meet the column divider wins. The
    // cursor is set only when the mode changes, not on each move along the divider.
    if (m_bAllowColumnResize && MouseOverColumnResizeArea(point)) {
        if (m_MouseMode != MOUSE_OVER_COL_DIVIDE) SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
        m_MouseMode = MOUSE_OVER_COL_DIVIDE;
    } else if (m_bAllowRowResize && MouseOverRowResizeArea(point)) {
        if (m_MouseMode != MOUSE_OVER_ROW_DIVIDE) SetCursor(LoadCursor(nullptr, IDC_SIZENS));
        m_MouseMode = MOUSE_OVER_ROW_DIVIDE;
    } else if (m_MouseMode != MOUSE_NOTHING) {
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
        m_MouseMode = MOUSE_NOTHING;
    }
    if (m_MouseMode == MOUSE_NOTHING) {
        const CCellID last = CellAtPoint(m_LastMousePoint);
        if (const CGridCellBase* c = GetCell(last.row, last.col); c && c->HasHandCursor())
            SetCursor(LoadCursor(nullptr, IDC_HAND));
        const CCellID cell = CellAtPoint(point);
        CGridCellBase* pCell = GetCell(cell.row, cell.col);
        // The old cell is told of the leave before the new one is entered. The stored cell is
        // cleared even if it no longer exists, so a removed cell cannot stay hovered.
        if (IsValid(m_idHoverCell) && m_idHoverCell != cell) {
            if (CGridCellBase* hot = GetCell(m_idHoverCell.row, m_idHoverCell.col)) {
                CRect rc;
                GetCellRect(m_idHoverCell.row, m_idHoverCell.col, &rc);
                hot->OnMouseLeave(this, &rc, point);
            }
            m_idHoverCell = CCellID();
        }
        if (pCell && pCell->IsButton()) {
            CRect rc;
            GetCellRect(cell.row, cell.col, &rc);
            // A button hears of the pointer once per entry, because the stored cell then equals
            // the cell under the pointer on later moves. Cells that are not buttons are not
            // stored.
            if (m_idHoverCell != cell) pCell->OnMouseEnter(this, &rc, point);
            m_idHoverCell = cell;
        }
        if (pCell && pCell->HasHoverTip() && !pCell->GetHoverTip().IsEmpty()) {
            CRect rc;
            if (GetCellRect(pCell->GetRow(), pCell->GetCol(), &rc)) {
                rc = pCell->GetHoverTipRect(rc);
                // The last tip's rectangle is remembered, so moves within the same area do not
                // start the tip again.
                if (rc != m_rectHoverTip) {
                    ShowHoverTip(pCell->GetHoverTip(), rc);
                    m_rectHoverTip = rc;
                }
            }
        }
        if (m_bTitleTips && !m_bRMouseButtonDown && pCell && !pCell->IsEditing()) {
            const CString tip = pCell->GetTitleTipText();
            // GetTipTextRect works on textRect through a pointer, so the full cell rectangle is
            // fetched separately for the tip window.
            CRect textRect, cellRect;
            if (!tip.IsEmpty() && GetCellRect(cell.row, cell.col, &textRect) &&
                pCell->GetTipTextRect(&textRect) && GetCellRect(cell.row, cell.col, &cellRect))
                m_TitleTip.Show(tip, 0, &cellRect, pCell->GetFont(), m_crTTipTextClr, m_crTTipBackClr, textRect);
        }
    }
    m_LastMousePoint = point;
}

// The wheel is turned into posted scroll messages, one per page or line. A setting of -1 is the
// platform's value for scrolling by pages, so a delta of -240, two notches of 120, posts two
// SB_PAGEDOWN.
BOOL CGridCtrl::OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
{
    if (m_nWheelScrollLines == static_cast<UINT>(-1)) {
        const int n = zDelta / 120;
        for (int i = 0; i < std::abs(n); ++i) PostMessage(WM_VSCROLL, n > 0 ? SB_PAGEUP : SB_PAGEDOWN, 0);
    } else {
        // Multiplying before dividing lets part of a notch count: at 3 lines a notch, a delta of
        // 120 posts three line steps and a delta of 40 posts one.
        const int n = zDelta * static_cast<int>(m_nWheelScrollLines) / 120;
        for (int i = 0; i < std::abs(n); ++i) PostMessage(WM_VSCROLL, n > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
    }
    // The default handling hands the wheel on to the window the grid lies in
    // (the quote board steps its selected row by it).
    return static_cast<BOOL>(DefWindowProc(WM_MOUSEWHEEL, MAKEWPARAM(nFlags, static_cast<WORD>(zDelta)),
                                           MAKELPARAM(pt.x, pt.y)));
}

LRESULT CGridCtrl::OnMouseLeave(WPARAM, LPARAM)
{
    // The layer delivers the leave to the window itself; a handler drag
    // ends here as the message pre-translation would end it.
    MSG leave{m_hWnd, WM_MOUSELEAVE, 0, 0, 0, {0, 0}};
    PreTranslateMessage(&leave);
    m_bMouseTracking = FALSE;
    if (IsValid(m_idHoverCell))
        if (CGridCellBase* hot = GetCell(m_idHoverCell.row, m_idHoverCell.col); hot && hot->IsButton()) {
            CRect rc;
            GetCellRect(m_idHoverCell.row, m_idHoverCell.col, &rc);
            hot->OnMouseLeave(this, &rc, CPoint(0, 0));
        }
    return 0;
}

BOOL CGridCtrl::PreTranslateMessage(MSG* pMsg)
{
    if (!pMsg) return FALSE;
    // A handler drag ends when the mouse leaves the grid.
    if (pMsg->message == WM_MOUSELEAVE && m_pDragHandler && m_pDragHandler->IsDragging()) {
        // The same order as in OnLButtonUp: the capture goes first, then the header drag and the
        // handler drag end. The pointer's place is asked of the system because the leave message
        // carries none.
        ReleaseHeldCapture();
        KillTimer(GRID_TIMER_AUTOSCROLL);
        m_nTimerID = 0;
        CPoint p;
        ::GetCursorPos(&p);
        ScreenToClient(&p);
        EndHeaderDrag(p);
        EndDragHandler(p);
    }
    // The message is not consumed, so it goes on to its normal handling whether or not a drag was
    // ended.
    return FALSE;
}

// While a drag is outside the data area, the grid sends itself the arrow key for that side and
// then stretches the selection to the cell just inside the edge. The key goes first, so the cell
// is looked up after any scrolling it caused. The two directions are handled apart, so a pointer
// beyond a corner sends both keys.
void CGridCtrl::OnDragTimer()
{
    CPoint p;
    if (!::GetCursorPos(&p)) return;
    ScreenToClient(&p);
    CRect R;
    GetClientRect(&R);
    // The fixed rows and columns count as outside, so holding the pointer over the titles steps up
    // or left.
    const int H = GetFixedRowHeight(), W = GetFixedColumnWidth();
    auto extend = [this](CPoint at) {
        if (!m_bEnableSelection) return;
        const CCellID cell = CellAtPoint(at);
        if (!IsValid(cell)) return;
        switch (m_MouseMode) {
        case MOUSE_SELECT_ALL: SelectWholeGrid(); break;
        case MOUSE_SELECT_ROW: SelectRows(cell, FALSE, TRUE); break;
        case MOUSE_SELECT_CELLS: SelectCells(cell, FALSE, TRUE); break;
        default: break;
        }
    };
    // The other coordinate is clamped so that the point tested stays at the grid. In a client area
    // of 400 by 300, a pointer at (150, 320) sends VK_DOWN and extends to the cell at (150, 299).
    const int x = std::clamp<int>(p.x, R.left, R.right), y = std::clamp<int>(p.y, R.top, R.bottom);
    if (p.y > R.bottom) {
        SendMessage(WM_KEYDOWN, VK_DOWN, 0);
        extend(CPoint(x, R.bottom - 1));
    } else if (p.y < H) {
        SendMessage(WM_KEYDOWN, VK_UP, 0);
        extend(CPoint(x, H + 1));
    }
    if (p.x > R.right) {
        SendMessage(WM_KEYDOWN, VK_RIGHT, 0);
        extend(CPoint(R.right - 1, y));
    } else if (p.x < W) {
        SendMessage(WM_KEYDOWN, VK_LEFT, 0);
        extend(CPoint(W + 1, y));
    }
}

void CGridCtrl::EndDragHandler(CPoint point)
{
    if (!m_pDragHandler || !m_pDragHandler->IsDragging()) return;
    const CPoint s = ToScreen(this, point);
    m_pDragHandler->EndDrag(s.x, s.y, IsInsideDrop(point) != 0);
}

BOOL CGridCtrl::IsInsideDrop(CPoint point) const
{
    // Both the mode and the row-drag setting are needed, so a drag that was not started by
    // selecting a row counts as dropped outside. Title rows do not count as a place to drop.
    if (m_MouseMode != MOUSE_SELECT_ROW || !m_bRowDrag) return FALSE;
    const CCellID cell = const_cast<CGridCtrl*>(this)->CellAtPoint(point);
    return cell.row >= m_nFixedRows && cell.row < m_nRows;
}

// ---- hover tips ---------------------------------------------------------------------------

void CGridCtrl::ShowHoverTip(const CString& text, const CRect& rect)
{
    m_strHoverTip = text;
    // The toolkit's tool tip stands in for the platform's tool-tip control:
    // the text shows while the pointer rests in the cell's rectangle.
    if (QWidget* w = GetWidget()) {
        const QRect area(rect.left, rect.top, rect.Width(), rect.Height());
        // Qt takes the tip away once the pointer leaves the area given here. The display time is
        // in milliseconds, so a delay of 500 shows the tip for 5000.
        QToolTip::showText(w->mapToGlobal(area.center()), ToQString(text), w, area,
                           static_cast<int>(m_nHoverTipDelay) * 10);
    }
}

// The text and the switch belong to the cell, but the delay is one value for the whole grid: the
// last call sets it for all tips.
BOOL CGridCtrl::SetItemTip(int nRow, int nCol, BOOL bShow, const CString& text, UINT nDelay)
{
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell) return FALSE;
    cell->SetHasHoverTip(bShow);
    cell->SetHoverTip(text);
    m_nHoverTipDelay = nDelay;
    return TRUE;
}

// ---- header drag and column move -------------------------------------------------------

void CGridCtrl::BeginHeaderDrag(CPoint point)
{
    CPoint o;
    if (!GetCell(m_LeftClickDownCell.row, m_LeftClickDownCell.col) ||
        !GetCellTopLeft(m_LeftClickDownCell.row, m_LeftClickDownCell.col, &o))
        return;
    // This only arms the drag, with the grip's offset inside the title and the screen position of
    // the press. The picture is made in MoveHeaderDrag once the drag has really started, so a
    // plain click draws none.
    m_DragShowWnd.Create(this);
    m_DragShowWnd.Arm(CPoint(point.x - o.x, point.y - o.y), ToScreen(this, point));
}

bool CGridCtrl::MoveHeaderDrag(CPoint point)
{
    // False lets OnMouseMove treat the move as an ordinary one.
    if (!m_DragShowWnd.IsArmed()) return false;
    if (m_DragShowWnd.JustStarted()) {
        CGridCellBase* cell = GetCell(m_LeftClickDownCell.row, m_LeftClickDownCell.col);
        CRect rc;
        if (cell && GetCellRect(m_LeftClickDownCell.row, m_LeftClickDownCell.col, &rc)) {
            CRect client;
            GetClientRect(&client);
            CDC mem;
            CBitmap bmp;
            CClientDC screen(this);
            mem.CreateCompatibleDC(&screen);
            // The bitmap is as large as the client area because the cell is drawn at its own
            // client position; CaptureImage then cuts the title out of it.
            if (bmp.CreateCompatibleBitmap(&screen, client.Width(), client.Height())) {
                CBitmap* old = mem.SelectObject(&bmp);
                cell->Draw(&mem, m_LeftClickDownCell.row, m_LeftClickDownCell.col, rc, TRUE);
                CRect screenRect = rc;
                const CPoint tl = ToScreen(this, rc.TopLeft());
                screenRect.OffsetRect(tl.x - rc.left, tl.y - rc.top);
                // The window and the captured area are both made one pixel wider and taller, so
                // they match in size and take in the title's right and bottom edge.
                screenRect.right += 1;
                screenRect.bottom += 1;
                m_DragShowWnd.Place(screenRect);
                m_DragShowWnd.CaptureImage(&mem, CRect(rc.left, rc.top, rc.right + 1, rc.bottom + 1));
                // The old bitmap goes back before bmp and mem are destroyed, since GDI does not
                // delete a bitmap that is still selected into a device context.
                if (old) mem.SelectObject(old);
            }
        }
    }
    const CPoint s = ToScreen(this, point);
    const CPoint down = ToScreen(this, m_LeftClickDownPoint);
    // The height is that of the press, so the picture slides sideways only, whatever the pointer
    // does vertically.
    return m_DragShowWnd.DragTo(s.x, down.y) != 0;
}

void CGridCtrl::EndHeaderDrag(CPoint point)
{
    // The picture is removed whatever the mode, before the test that may return.
    if (m_DragShowWnd.IsArmed()) m_DragShowWnd.EndDrag();
    if (m_MouseMode != MOUSE_SELECT_COL || !m_bColumnMove) return;
    const CCellID cell = CellAtPoint(point);
    // A release over a data cell counts as well, since only its column matters. If that is the
    // column pressed, MoveColumn gets equal numbers and its loop does nothing.
    if (m_LeftClickDownCell.row < m_nFixedRows && IsValid(cell) && cell != m_LeftClickDownCell &&
        IsValid(m_LeftClickDownCell))
        MoveColumn(m_LeftClickDownCell.col, cell.col);
}

void CGridCtrl::MoveColumn(int nFrom, int nTo)
{
    if (nFrom < 0 || nTo < 0 || nFrom >= m_nCols || nTo >= m_nCols) return;
    // The column travels by swaps with its neighbour, so those in between keep their order. Moving
    // 0 to 2 in A B C D gives B C A D; one direct swap would give C B A D.
    if (nFrom > nTo)
        for (int c = nFrom; c > nTo; --c) SwapColumns(c, c - 1);
    else
        for (int c = nFrom; c < nTo; ++c) SwapColumns(c, c + 1);
}

void CGridCtrl::SwapColumns(int a, int b)
{
    // A swap into the fixed columns is refused by the test on b. With one fixed column, moving 3
    // to 0 swaps 3 with 2 and 2 with 1, then the last step is refused and the column stays at 1.
    if (a > m_nCols || b > m_nCols || a == b || a == -1 || b == -1 || b < m_nFixedCols || !m_bColumnMove) return;
    if (a < 0 || b < 0 || a >= m_nCols || b >= m_nCols) return;
    // The order array gives the slot in the row's storage for a column on screen. The cells change
    // slots and the array itself stays as it is.
    const size_t sa = static_cast<size_t>(m_arColOrder[static_cast<size_t>(a)]);
    const size_t sb = static_cast<size_t>(m_arColOrder[static_cast<size_t>(b)]);
    for (int r = 0; r < m_nRows; ++r) {
        GridRow* row = m_RowData[static_cast<size_t>(r)].get();
        if (!row || sa >= row->size() || sb >= row->size()) continue;
        auto& ca = (*row)[sa];
        auto& cb = (*row)[sb];
        // The button flags are read before the swap and set again by position, so being a button
        // stays with the column's place and does not travel with the cell.
        const BOOL buttonA = ca ? ca->IsButton() : FALSE, buttonB = cb ? cb->IsButton() : FALSE;
        std::swap(ca, cb);
        if (ca) {
            // A cell keeps its own row and column, which the hover tip code reads, so they must be
            // renewed after the swap.
            ca->SetCoords(r, a);
            ca->SetButton(buttonA);
            ca->SetState((ca->GetState() | GVIS_MODIFIED) & ~GVIS_FOCUSED);
        }
        if (cb) {
            cb->SetCoords(r, b);
            cb->SetButton(buttonB);
            cb->SetState(cb->GetState() | GVIS_MODIFIED);
        }
    }
    // The editable column and the sort column are stored by number, so both follow their content
    // to the new place. An editable column of 0 is left alone.
    if (m_nEditableColumn != 0 && (m_nEditableColumn == a || m_nEditableColumn == b))
        MakeColumnEditable(m_nEditableColumn == a ? b : a);
    std::swap(m_arColWidths[static_cast<size_t>(a)], m_arColWidths[static_cast<size_t>(b)]);
    std::swap(m_arColData[static_cast<size_t>(a)], m_arColData[static_cast<size_t>(b)]);
    if (m_nSortColumn == a)
        m_nSortColumn = b;
    else if (m_nSortColumn == b)
        m_nSortColumn = a;
    // The selected cells moved with their columns.
    m_SelectedCellMap.clear();
    // The map is keyed by row and column, so its old keys would name the wrong cells. It is built
    // again from the state bits, which went along with the cells.
    for (int r = 0; r < m_nRows; ++r)
        for (int c = 0; c < m_nCols; ++c)
            if (const CGridCellBase* cell = GetCell(r, c); cell && (cell->GetState() & GVIS_SELECTED))
                m_SelectedCellMap[CellKey(r, c)] = CCellID(r, c);
    ResetScrollBars();
    if (m_bAllowDraw && IsWindow(m_hWnd)) Invalidate(TRUE);
}

// ---- check boxes ---------------------------------------------------------------------------

BOOL CGridCtrl::SetItemCheck(int nRow, int nCol, BOOL bTick)
{
    CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell || !cell->HasCheckBox()) return FALSE;
    cell->SetState(bTick ? (cell->GetState() | GVIS_CHECKED) : (cell->GetState() & ~GVIS_CHECKED));
    SetModified(nRow, nCol);
    return TRUE;
}

BOOL CGridCtrl::IsItemChecked(int nRow, int nCol) const
{
    const CGridCellBase* cell = GetCell(nRow, nCol);
    // A disabled box reads as not checked even when its check bit is set.
    return cell && cell->HasCheckBox() && !cell->IsCheckDisabled() && (cell->GetState() & GVIS_CHECKED);
}

BOOL CGridCtrl::AreAllChecked() const
{
    int counted = 0;
    for (int r = m_nFixedRows; r < m_nRows; ++r) {
        const CGridCellBase* cell = GetCell(r, 0);
        // Disabled boxes are passed over, but a row with no box at all makes the answer FALSE.
        if (cell && cell->HasCheckBox() && cell->IsCheckDisabled()) continue;
        if (!cell || !cell->HasCheckBox() || !(cell->GetState() & GVIS_CHECKED)) return FALSE;
        ++counted;
    }
    // With no enabled box to count, as in a grid without data rows, the answer is FALSE, so the
    // title's box is not ticked for an empty list.
    return counted > 0;
}

void CGridCtrl::MakeCheckBoxColumn(int nCol)
{
    // This switches the whole grid to single check, not just this column, and the boxes start out
    // cleared so that no more than one can be ticked by double clicks. Just the rows present now
    // get a box.
    m_bSingleCheck = TRUE;
    for (int r = m_nFixedRows; r < m_nRows; ++r)
        if (CGridCellBase* cell = GetCell(r, nCol)) {
            cell->SetCheckBox(TRUE);
            cell->SetState(cell->GetState() & ~GVIS_CHECKED);
            SetModified(r, nCol);
        }
}

// ---- rows, strip and records ----------------------------------------------------------------

BOOL CGridCtrl::SelectDataRow(int nRow)
{
    if (m_nRows <= m_nFixedRows || nRow < m_nFixedRows) return FALSE;
    // A row past the end wraps to the first data row: with one fixed row and 11 rows in total, row
    // 11 selects row 1, while row 0 was refused above.
    if (nRow >= m_nRows) nRow = m_nFixedRows;
    // The anchor moves too, so a later click with Shift extends from this row.
    m_SelectionStartCell = CCellID(nRow, 0);
    SetSelectedCellSpan(nRow, 0, nRow, m_nCols - 1, FALSE, TRUE);
    SetFocusCell(nRow, 0);
    return TRUE;
}

CRect CGridCtrl::GetRowStripRect()
{
    const CCellSpan sel = GetSelectedCellSpan();
    const CCellSpan vis = GetVisibleDataCellSpan();
    if (!sel.IsValid() || !vis.IsValid()) return CRect();
    CRect client;
    GetClientRect(&client);
    const int row = sel.GetMinRow();
    const int h = RowHeightOr(row);
    // The rows in view are taken to be as high as the selected one. For row 7 with row 5 first in
    // view, a height of 20 and titles 24 high, the top is 2 * 20 + 24 - 1 = 63 and the bottom 84.
    const int top = (row - vis.GetMinRow()) * h + GetFixedRowHeight() - 1;
    int right = client.right;
    // The strip ends with the last column when the columns do not fill the client area. Otherwise
    // 16 pixels are left out for a visible scroll bar.
    if (GetTotalWidth() < client.Width())
        right = GetTotalWidth();
    else if (m_pVScroll && m_pVScroll->IsWindowVisible())
        right = client.right - 16;
    return CRect(client.left, top, right, top + 1 + h);
}

void CGridCtrl::DrawRowStrip(CDC* pDC)
{
    if (!pDC) return;
    const CRect strip = GetRowStripRect();
    CRect client;
    GetClientRect(&client);
    CRect area = client;
    // A selected row that reaches below the client area still gets its full height in the bitmap.
    area.bottom = std::max(area.bottom, strip.bottom);
    CClientDC screen(this);
    CDC mem;
    CBitmap bmp;
    mem.CreateCompatibleDC(&screen);
    if (!bmp.CreateCompatibleBitmap(&screen, area.Width(), area.Height())) return;
    CBitmap* old = mem.SelectObject(&bmp);
    DrawClipped(&mem, area);
    // The grid is drawn at its own coordinates and the strip is copied to the target's origin, so
    // the caller gets the row at (0, 0).
    pDC->BitBlt(0, 0, strip.Width(), strip.Height(), &mem, strip.left, strip.top, SRCCOPY);
    if (old) mem.SelectObject(old);
}

void CGridCtrl::GoToRecord(int nIndex)
{
    if (!m_bEnableSelection || nIndex < m_nFixedRows) return;
    // A number past the last record goes back to record 1.
    if (nIndex > m_nRecordCount) nIndex = 1;
    CRect client;
    GetGridClientRect(&client);
    const int rowH = m_nRows > m_nFixedRows ? RowHeightOr(m_nFixedRows) : 0;
    // This is the number of whole rows that fit below the titles. With no data row, or no room for
    // one, there is nothing to go to.
    const int n = rowH > 0 ? (client.Height() - GetFixedRowHeight()) / rowH : 0;
    if (n <= 0) return;
    const int before = m_nFirstRecord;
    // The first record shown changes only when the wanted one is out of view. If record 8 is first
    // and record 3 is wanted, first becomes 3, the scroll position 2 row heights, and the record
    // is in row 1.
    int first = m_nFirstRecord;
    if (nIndex > first + n)
        first = nIndex - n;
    else if (nIndex < first)
        first = nIndex;
    m_idTopLeftCell = CCellID();
    const int pos = rowH * std::max(0, first - 1);
    SetScrollPos32(SB_VERT, pos);
    // The scroll bar gets the position read back from the grid, not pos, so it shows what was
    // really set.
    if (m_pVScroll) m_pVScroll->SetScrollPos(GetScrollPos32(SB_VERT), TRUE);
    SetRedrawAll();
    const int row = nIndex - first + 1;
    SetFocusCell(row, 0);
    SelectRows(CCellID(row, 0), FALSE, TRUE);
    // The parent and the timer hear only of a changed page. The timer is stopped and started
    // again, so a quick run of calls leads to one request, a second after the last of them.
    if (first != before) {
        m_nFirstRecord = first;
        if (GetParent()) GetParent()->PostMessage(WM_USER + 1, 1, 0);
        KillTimer(GRID_TIMER_PAGEREQUEST);
        SetTimer(GRID_TIMER_PAGEREQUEST, 1000);
    }
}

// The grid owns the result and overwrites it on the next call, so a caller must neither delete it
// nor rely on old values. The first call returns the defaults, 1 and 500, whatever is in view;
// later calls describe the visible rows, and fall back to the defaults when there are none.
GV_PAGEREQUEST* CGridCtrl::GetPageRequest()
{
    const bool existed = m_pPageRequest != nullptr;
    if (!existed) m_pPageRequest = std::make_unique<GV_PAGEREQUEST>();
    const CCellSpan vis = IsWindow(m_hWnd) ? GetVisibleDataCellSpan() : CCellSpan();
    if (existed && vis.IsValid()) {
        // Rows 5 to 14 in view give a start of 5 and a count of 10. A sort id of -1 becomes 0, as
        // does 26 unless m_bSortPosition is set, and the direction is 1 for ascending and 2 for
        // descending.
        int id = m_nSortColumnId == -1 ? 0 : m_nSortColumnId;
        if (id == 26 && !m_bSortPosition) id = 0;
        *m_pPageRequest = GV_PAGEREQUEST{vis.GetMinRow(), vis.GetMaxRow() - vis.GetMinRow() + 1, id,
                                         m_bAscending ? 1 : 2};
    } else {
        *m_pPageRequest = GV_PAGEREQUEST{1, 500, 0, 1};
    }
    return m_pPageRequest.get();
}
