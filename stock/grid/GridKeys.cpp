// Keys and scrolling: moving the focus cell, paging, the ends, Tab with
// wrap-around, F2, the clipboard shortcuts, and the scroll messages with the
// page request that follows a vertical scroll.
#include "grid/GridCtrl.h"

#include "win/KeyState.h"

#include <algorithm>

namespace {
// GetKeyState sets the high bit of its short result while the key is down, which makes the value
// negative.
bool KeyDown(int vk) { return GetKeyState(vk) < 0; }
constexpr UINT VK_ADD = 0x6B;
constexpr UINT VK_F2 = 0x71;
} // namespace

// The work sits in HandleKey because the end of an edit in place also calls it, to move on with
// the key that closed the editor.
void CGridCtrl::OnKeyDown(UINT nChar, UINT, UINT) { HandleKey(nChar); }

// Each movement key only works out the target cell in next; the shared block after the switch then
// moves selection and focus and scrolls. Keys that do something else return before that block.
void CGridCtrl::HandleKey(UINT nChar)
{
    if (!IsValid(m_idCurrentCell)) return;
    const bool ctrl = KeyDown(VK_CONTROL), shift = KeyDown(VK_SHIFT);
    // A copy is needed because SetFocusCell changes the current cell while the old address is
    // still in use.
    const CCellID cur = m_idCurrentCell;
    CCellID next = cur;
    bool wrap = false, hScrolled = false, vScrolled = false;

    // A Ctrl shortcut does not return here. It runs on into the second switch, where the letters,
    // Insert and the plus key meet the default case and leave. Home, End and the arrows pass
    // through this switch untouched.
    if (ctrl) {
        switch (nChar) {
        case 'C':
        case VK_INSERT: OnEditCopy(); break;
        case 'X': OnEditCut(); break;
        case 'V': OnEditPaste(); break;
        case 'A': OnEditSelectAll(); break;
        case VK_ADD:
            ExpandColumnsToFit();
            SetRedrawAll();
            break;
        default: break;
        }
    }
    if (shift && nChar == VK_INSERT) {
        OnEditPaste();
        return;
    }

    // This helper and the three after it look for the nearest row or column with a size above
    // zero, which skips hidden ones. They return -1 at the edge, and the target then stays on the
    // current cell. The upward and leftward searches stop at the first cell that is not fixed.
    auto nextRowDown = [this](int r) {
        for (int i = r + 1; i < m_nRows; ++i)
            if (RowHeightOr(i) > 0) return i;
        return -1;
    };
    auto nextRowUp = [this](int r) {
        for (int i = r - 1; i >= m_nFixedRows; --i)
            if (RowHeightOr(i) > 0) return i;
        return -1;
    };
    auto nextColRight = [this](int c) {
        for (int i = c + 1; i < m_nCols; ++i)
            if (ColWidthOr(i) > 0) return i;
        return -1;
    };
    auto nextColLeft = [this](int c) {
        for (int i = c - 1; i >= m_nFixedCols; --i)
            if (ColWidthOr(i) > 0) return i;
        return -1;
    };

    switch (nChar) {
    case VK_DELETE: CutSelectionText(); return;
    case VK_DOWN:
        if (int r = nextRowDown(cur.row); r >= 0) next.row = r;
        break;
    case VK_UP:
        if (int r = nextRowUp(cur.row); r >= 0) next.row = r;
        break;
    case VK_RIGHT:
    case VK_TAB:
        if (nChar == VK_TAB && shift) {
            // Shift+Tab in the first scrolling column wraps to the last visible column of the
            // previous visible row. In the first data row there is nowhere to wrap to.
            if (cur.col <= m_nFixedCols && cur.row > m_nFixedRows) {
                int r = -1;
                for (int i = cur.row - 1; i > m_nFixedRows; --i)
                    if (RowHeightOr(i) > 0) {
                        r = i;
                        break;
                    }
                // The loop above stops short of the first data row, which is the fallback. With
                // one fixed row, from row 3 it tests row 2; from row 2 it tests nothing and row 1
                // is taken.
                next.row = r >= 0 ? r : m_nFixedRows;
                int c = -1;
                for (int i = m_nCols - 1; i >= m_nFixedCols; --i)
                    if (ColWidthOr(i) > 0) {
                        c = i;
                        break;
                    }
                if (c >= 0) next.col = c;
                wrap = true;
            } else if (int c = nextColLeft(cur.col); c >= 0) {
                next.col = c;
            }
            break;
        }
        // Tab in the last column goes to the first visible scrolling column of the next visible
        // row. In the last row it does not wrap, and the Right key never does.
        if (nChar == VK_TAB && cur.col == m_nCols - 1 && cur.row != m_nRows - 1) {
            if (int r = nextRowDown(cur.row); r >= 0) {
                next.row = r;
                int c = m_nFixedCols;
                while (c < m_nCols - 1 && ColWidthOr(c) <= 0) ++c;
                next.col = c;
                wrap = true;
            }
            break;
        }
        if (int c = nextColRight(cur.col); c >= 0) next.col = c;
        break;
    case VK_LEFT:
        if (int c = nextColLeft(cur.col); c >= 0) next.col = c;
        break;
    case VK_NEXT: {
        // The page is measured in rows by comparing the first visible row before and after the
        // scroll, which works because SendMessage returns only once the scroll is handled. If the
        // first visible row goes from 10 to 25, a focus on row 12 moves to row 27, limited to the
        // last row. If nothing moved, the view is already at the end and the focus goes to the
        // last row.
        const CCellID before = GetFirstVisibleDataCell(TRUE);
        SendMessage(WM_VSCROLL, SB_PAGEDOWN, 0);
        vScrolled = true;
        const CCellID after = GetFirstVisibleDataCell(TRUE);
        const int moved = after.row - before.row;
        next.row = moved > 0 ? std::min(m_nRows - 1, cur.row + moved) : m_nRows - 1;
        break;
    }
    case VK_PRIOR: {
        // Mirror of page down: a first visible row going from 25 to 10 takes the focus from row 27
        // to row 12. With no movement the focus goes to the first data row.
        const CCellID before = GetFirstVisibleDataCell(TRUE);
        SendMessage(WM_VSCROLL, SB_PAGEUP, 0);
        vScrolled = true;
        const CCellID after = GetFirstVisibleDataCell(TRUE);
        const int moved = before.row - after.row;
        next.row = moved > 0 ? std::max(m_nFixedRows, cur.row - moved) : m_nFixedRows;
        break;
    }
    case VK_HOME:
        // Without Ctrl the row stays and only the column changes; with Ctrl the top row is taken
        // as well. The loops below then step off hidden columns and rows.
        if (ctrl) {
            SendMessage(WM_VSCROLL, SB_TOP, 0);
            vScrolled = true;
            next.row = m_nFixedRows;
        }
        SendMessage(WM_HSCROLL, SB_LEFT, 0);
        hScrolled = true;
        next.col = m_nFixedCols;
        while (next.col < m_nCols - 1 && ColWidthOr(next.col) <= 0) ++next.col;
        while (next.row < m_nRows - 1 && RowHeightOr(next.row) <= 0) ++next.row;
        break;
    case VK_END:
        if (ctrl) {
            SendMessage(WM_VSCROLL, SB_BOTTOM, 0);
            vScrolled = true;
            next.row = m_nRows - 1;
        }
        SendMessage(WM_HSCROLL, SB_RIGHT, 0);
        hScrolled = true;
        next.col = m_nCols - 1;
        while (next.col > m_nFixedCols + 1 && ColWidthOr(next.col) <= 0) --next.col;
        while (next.row > m_nFixedRows + 1 && RowHeightOr(next.row) <= 0) --next.row;
        break;
    // Returns at once, since the focus does not move. OnEditCell makes its own checks on whether
    // the cell may be edited.
    case VK_F2: OnEditCell(cur.row, cur.col, CPoint(-1, -1), 1); return;
    default: return;
    }

    if (next != cur) {
        // The selection is changed only when no mouse action is under way. The mouse mode is
        // borrowed to tell OnSelecting whether rows or cells are being selected, and must be reset
        // afterwards.
        if (m_MouseMode == MOUSE_NOTHING) {
            m_PrevSelectedCellMap.clear();
            m_MouseMode = m_bListMode ? MOUSE_SELECT_ROW : MOUSE_SELECT_CELLS;
            // The start cell is the fixed end of a range. Holding Shift leaves it in place so that
            // the range grows towards the new cell. Tab uses Shift only for its direction, so it
            // moves the start cell in both cases.
            if (!shift || nChar == VK_TAB) m_SelectionStartCell = next;
            SetFocusCell(next);
            NotifyParent(next.row, next.col, LVN_ITEMCHANGING);
            OnSelecting(next);
            NotifyParent(next.row, next.col, LVN_ITEMCHANGED);
            m_MouseMode = MOUSE_NOTHING;
        }
        // Repeated outside the block above so that the focus also moves while a mouse action is
        // under way.
        SetFocusCell(next);
        if (!IsCellFullyVisible(next.row, next.col)) {
            // A wrapped Tab needs both directions: one line up or down, and the horizontal
            // position at the far end for Shift+Tab or at 0 for Tab.
            if (nChar == VK_TAB && wrap) {
                SendMessage(WM_VSCROLL, shift ? SB_LINEUP : SB_LINEDOWN, 0);
                SetScrollPos32(SB_HORZ, shift ? m_nHScrollMax : 0);
                // The position was set directly, without HScroll, so the stored top left cell must
                // be cleared here, as both scroll methods do after they set a position.
                m_idTopLeftCell = CCellID();
                vScrolled = hScrolled = true;
            } else if (nChar == VK_TAB || nChar == VK_LEFT || nChar == VK_RIGHT) {
                SendMessage(WM_HSCROLL, (nChar == VK_LEFT || (nChar == VK_TAB && shift)) ? SB_LINELEFT : SB_LINERIGHT,
                            0);
                hScrolled = true;
            } else if (nChar == VK_UP || nChar == VK_DOWN) {
                SendMessage(WM_VSCROLL, nChar == VK_UP ? SB_LINEUP : SB_LINEDOWN, 0);
                vScrolled = true;
            }
            EnsureVisible(next.row, next.col);
            SetRedrawAll();
        }
        EnsureVisible(next.row, next.col);
    }
    // Tells the scroll methods that the movement is over. HScroll only ends a running edit on this
    // code, while VScroll also starts the wait for the page request again.
    if (hScrolled) SendMessage(WM_HSCROLL, SB_ENDSCROLL, 0);
    if (vScrolled) SendMessage(WM_VSCROLL, SB_ENDSCROLL, 0);
}

LRESULT CGridCtrl::OnHScroll(WPARAM wParam, LPARAM)
{
    HScroll(LOWORD(wParam), HIWORD(wParam));
    return 0;
}

LRESULT CGridCtrl::OnVScrollMsg(WPARAM wParam, LPARAM lParam)
{
    // Only the grid's own scroll bar (or the grid itself) scrolls it.
    if (lParam != 0 && (!m_pVScroll || reinterpret_cast<HWND>(lParam) != m_pVScroll->GetSafeHwnd())) return 0;
    // Messages sent by HandleKey carry no scroll bar handle, so they pass the check above.
    VScroll(LOWORD(wParam), HIWORD(wParam));
    return 0;
}

// Any scroll code ends a running edit first. The switch then works out the new position, and the
// code after it stores that position and repaints as little as the move allows.
void CGridCtrl::HScroll(UINT nSBCode, UINT nPos)
{
    EndEditing();
    const int P = GetScrollPos32(SB_HORZ);
    // Taken before the position changes, because the line steps start from this column and the
    // thumb codes compare with it afterwards.
    const CCellID tl = GetFirstVisibleDataCell();
    CRect rect;
    GetGridClientRect(&rect);
    const int fixedW = GetFixedColumnWidth();
    int next = P;
    bool repaint = false, whole = false;
    switch (nSBCode) {
    case SB_LINELEFT:
        if (P > 0 && tl.col > m_nFixedCols) {
            int c = tl.col - 1;
            while (c > m_nFixedCols && ColWidthOr(c) <= 0) --c;
            // One step is the width of the nearest visible column to the left. From position 150
            // with a column of 60 it goes to 90; from 40 it stops at 0.
            next = std::max(0, P - ColWidthOr(c));
            repaint = true;
        }
        break;
    case SB_LINERIGHT:
        if (P < m_nHScrollMax) {
            int c = tl.col;
            while (c < m_nCols - 1 && ColWidthOr(c) <= 0) ++c;
            next = P + std::max(0, ColWidthOr(c));
            repaint = true;
        }
        break;
    case SB_PAGELEFT:
        if (P > 0) {
            // A page is the client width without the fixed columns, as these do not scroll. With a
            // width of 500, of which 100 is fixed, position 650 goes to 250 and the next step
            // stops at 0.
            next = std::max(0, P - (rect.Width() - fixedW));
            repaint = true;
        }
        break;
    case SB_PAGERIGHT:
        if (P < m_nHScrollMax) {
            next = std::min(m_nHScrollMax, P + (rect.Width() - fixedW));
            repaint = true;
        }
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        next = static_cast<int>(nPos);
        repaint = true;
        break;
    case SB_LEFT:
        if (P > 0) {
            next = 0;
            repaint = whole = true;
        }
        break;
    case SB_RIGHT:
        if (P < m_nHScrollMax) {
            next = m_nHScrollMax;
            repaint = whole = true;
        }
        break;
    // Codes without a movement, such as SB_ENDSCROLL, leave here.
    default: return;
    }
    if (!repaint) return;
    SetScrollPos32(SB_HORZ, next);
    m_idTopLeftCell = CCellID();
    // The position is read back instead of trusting next, so a step that left it unchanged causes
    // no repaint.
    if (nSBCode == SB_LINERIGHT && GetScrollPos32(SB_HORZ) == P) return;
    // While the thumb is dragged within the same first column, the new position is kept but
    // nothing is repainted.
    if ((nSBCode == SB_THUMBPOSITION || nSBCode == SB_THUMBTRACK) && GetFirstVisibleDataCell() == tl) return;
    if (whole) {
        SetRedrawAll();
    } else if (IsWindow(m_hWnd) && m_bAllowDraw) {
        // Fixed columns stay where they are, so the area starts to their right. It does start at
        // the top, because the header cells move along sideways.
        CRect r(fixedW, 0, rect.right, rect.bottom);
        InvalidateRect(&r, TRUE);
    }
}

// Built like HScroll, with one difference that matters: a code without a movement does not return
// early, because the timer at the end has to be set for it too.
void CGridCtrl::VScroll(UINT nSBCode, UINT nPos)
{
    EndEditing();
    const int P = GetScrollPos32(SB_VERT);
    const CCellID tl = GetFirstVisibleDataCell();
    CRect rect;
    GetGridClientRect(&rect);
    const int fixedH = GetFixedRowHeight();
    int next = P;
    bool set = false, whole = false;
    switch (nSBCode) {
    case SB_LINEDOWN:
        if (P < m_nVScrollMax) {
            // If the first row is hidden, the height of the next visible one is used, since a step
            // of zero would leave the view where it is.
            int r = tl.row;
            while (r < m_nRows - 1 && RowHeightOr(r) <= 0) ++r;
            next = P + std::max(0, RowHeightOr(r));
            set = true;
        }
        break;
    case SB_LINEUP:
        if (P > 0 && tl.row > m_nFixedRows) {
            int r = tl.row - 1;
            while (r > m_nFixedRows && RowHeightOr(r) <= 0) --r;
            next = std::max(0, P - RowHeightOr(r));
            set = true;
        }
        break;
    case SB_PAGEDOWN:
        if (P < m_nVScrollMax) {
            // A page is the client height without the fixed rows, limited to the end of the range.
            next = std::min(m_nVScrollMax, P + (rect.Height() - fixedH));
            set = true;
        }
        break;
    case SB_PAGEUP:
        if (P > 0) {
            next = std::max(0, P - (rect.Height() - fixedH));
            set = true;
        }
        break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        next = static_cast<int>(nPos);
        set = true;
        break;
    case SB_TOP:
        if (P > 0) {
            next = 0;
            set = whole = true;
        }
        break;
    case SB_BOTTOM:
        if (P < m_nVScrollMax) {
            next = m_nVScrollMax;
            set = whole = true;
        }
        break;
    default: break;
    }
    if (set) {
        SetScrollPos32(SB_VERT, next);
        // A separate scroll bar is given the position as read back, so that it shows what the grid
        // really uses.
        if (m_pVScroll) m_pVScroll->SetScrollPos(GetScrollPos32(SB_VERT), TRUE);
        m_idTopLeftCell = CCellID();
        bool repaint = true;
        // Two cases can cancel the repaint: a line down that left the position unchanged, and a
        // thumb movement that kept the same first cell.
        if (nSBCode == SB_LINEDOWN) repaint = GetScrollPos32(SB_VERT) != P;
        if (nSBCode == SB_THUMBPOSITION || nSBCode == SB_THUMBTRACK) repaint = GetFirstVisibleDataCell() != tl;
        if (repaint) {
            if (whole || nSBCode == SB_LINEDOWN || nSBCode == SB_THUMBPOSITION || nSBCode == SB_THUMBTRACK) {
                SetRedrawAll();
            } else if (IsWindow(m_hWnd) && m_bAllowDraw) {
                // Page and line up steps repaint only the part below the fixed rows, over the full
                // width, because the fixed columns move vertically with the data.
                CRect r(0, fixedH, rect.right, rect.bottom);
                InvalidateRect(&r, TRUE);
            }
        }
    }
    // The owner's page request follows one second after the last vertical scroll.
    if (GetVisibleDataCellSpan().IsValid()) {
        // Stopping and setting the timer again restarts the full second, so a quick run of scrolls
        // keeps putting the request off until the run ends. With no valid span of visible data
        // cells the timer is left alone.
        KillTimer(GRID_TIMER_PAGEREQUEST);
        SetTimer(GRID_TIMER_PAGEREQUEST, 1000);
    }
}
