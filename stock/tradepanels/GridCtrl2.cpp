/*
 * Extends the base grid with data attached to single cells, setters that work on a whole row, and
 * messages to the parent about image clicks and tip areas. The attached data lives in a map keyed
 * by the cell's address, so the row deletions here must drop a row's entries before the base class
 * deletes its cells. The mouse handlers let the base grid act first and then check that the window
 * still exists before they notify the parent. Pictures are cached per grid and shared by the cells
 * that show the same number.
 */
#include "tradepanels/GridCtrl2.h"
#include "core/ImageHelpers.h"

BEGIN_MESSAGE_MAP(CGridCtrl2, CGridCtrl)
ON_MESSAGE(WM_LBUTTONUP, OnLButtonUpMsg)
ON_MESSAGE(WM_MOUSEMOVE, OnMouseMoveMsg)
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeaveMsg)
END_MESSAGE_MAP()

BOOL CGridCtrl2::Create(const RECT& rect, CWnd* parent, UINT nID, LPCTSTR name, DWORD style)
{
    m_strName = name ? CString(name) : CString();
    return CGridCtrl::Create(rect, parent, nID, style);
}

// Returns null when there is no such cell, so the setters below quietly do nothing for it. With
// create false, a cell without data also gives null and no entry is added. The pointer stays valid
// until that cell's entry is erased, since adding to a std::map does not move its elements.
CGridCtrl2::tagCellExtra* CGridCtrl2::Extra(int nRow, int nCol, bool create)
{
    const CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell) return nullptr;
    auto it = m_extras.find(cell);
    if (it != m_extras.end()) return &it->second;
    return create ? &m_extras[cell] : nullptr;
}

const CGridCtrl2::tagCellExtra* CGridCtrl2::Extra(int nRow, int nCol) const
{
    const CGridCellBase* cell = GetCell(nRow, nCol);
    if (!cell) return nullptr;
    auto it = m_extras.find(cell);
    return it == m_extras.end() ? nullptr : &it->second;
}

// Must be called while the row's cells still exist, as it finds the entries through their
// addresses. An entry left behind could be picked up by a new cell allocated at the same address.
void CGridCtrl2::ForgetRow(int nRow)
{
    if (m_extras.empty()) return;
    for (int c = 0; c < GetColumnCount(); ++c)
        if (const CGridCellBase* cell = GetCell(nRow, c)) m_extras.erase(cell);
}

BOOL CGridCtrl2::SetItemFgColour(int nRow, int nCol, COLORREF clr)
{
    if (nCol != -1) return CGridCtrl::SetItemFgColour(nRow, nCol, clr);
    BOOL ok = TRUE;
    // A failure in one column does not stop the others, but makes the result FALSE. The other
    // row-wide setters work the same way.
    for (int c = 0; c < GetColumnCount(); ++c) ok &= CGridCtrl::SetItemFgColour(nRow, c, clr);
    return ok;
}

BOOL CGridCtrl2::SetItemBkColour(int nRow, int nCol, COLORREF clr)
{
    if (nCol != -1) return CGridCtrl::SetItemBkColour(nRow, nCol, clr);
    BOOL ok = TRUE;
    for (int c = 0; c < GetColumnCount(); ++c) ok &= CGridCtrl::SetItemBkColour(nRow, c, clr);
    return ok;
}

BOOL CGridCtrl2::SetItemSelectedBkColour(int nRow, int nCol, COLORREF clr)
{
    if (nCol != -1) return CGridCtrl::SetItemSelBkColour(nRow, nCol, clr);
    BOOL ok = TRUE;
    for (int c = 0; c < GetColumnCount(); ++c) ok &= CGridCtrl::SetItemSelBkColour(nRow, c, clr);
    return ok;
}

BOOL CGridCtrl2::SetItemFont(int nRow, int nCol, const LOGFONT* plf)
{
    if (nCol != -1) return CGridCtrl::SetItemFont(nRow, nCol, plf);
    BOOL ok = TRUE;
    for (int c = 0; c < GetColumnCount(); ++c) ok &= CGridCtrl::SetItemFont(nRow, c, plf);
    return ok;
}

COLORREF CGridCtrl2::GetItemFgColour(int nRow, int nCol) const
{
    const CGridCellBase* cell = GetCell(nRow, nCol);
    return cell ? cell->GetTextClr() : CLR_DEFAULT;
}

// A negative start means row 0, so fixed header rows are searched too unless the caller starts
// below them. The comparison is case-sensitive, and row is left unchanged when nothing matches.
int CGridCtrl2::FindItem(int nCol, LPCTSTR text, int startRow, int& row) const
{
    if (nCol < 0 || nCol >= GetColumnCount() || !text) return 0;
    const CString wanted(text);
    for (int r = startRow < 0 ? 0 : startRow; r < GetRowCount(); ++r) {
        const CGridCellBase* cell = GetCell(r, nCol);
        if (cell && wanted == cell->GetText()) {
            row = r;
            return 1;
        }
    }
    return 0;
}

void CGridCtrl2::SetItemUserData(int nRow, int nCol, int a, int b)
{
    if (tagCellExtra* e = Extra(nRow, nCol, true)) {
        e->nUser[0] = a;
        e->nUser[1] = b;
        // Marks the pair as set, so that a stored 0, 0 can be told from a cell without user data.
        e->bUser = true;
    }
}

void CGridCtrl2::SetCellMouseMoveShowPic(int nRow, int nCol, BOOL show)
{
    if (tagCellExtra* e = Extra(nRow, nCol, true)) e->bShowPic = show != FALSE;
}

void CGridCtrl2::SetItemMouseOnAndClickFrame(int nRow, int nCol, COLORREF frame)
{
    if (tagCellExtra* e = Extra(nRow, nCol, true)) {
        e->bFrame = true;
        e->crFrame = frame;
    }
}

CBitmap* CGridCtrl2::CellImageBitmap(UINT pngId)
{
    auto it = m_cellImages.find(pngId);
    if (it == m_cellImages.end()) {
        auto bitmap = std::make_unique<CBitmap>();
        // A failed load is cached as null, so a missing picture is looked for once and not again
        // for each cell. The map owns the bitmaps, and the pointers handed out stay valid as long
        // as the grid object keeps them.
        if (!LoadBitmapFile(*bitmap, GetPngResourcePath(pngId))) bitmap.reset();
        it = m_cellImages.emplace(pngId, std::move(bitmap)).first;
    }
    return it->second.get();
}

// The number is recorded even if the picture is missing or frames is 0. Nothing is drawn then, but
// a click on the cell is still reported, because the click check looks at the number and not at
// the bitmap.
void CGridCtrl2::SetCellImage(int nRow, int nCol, UINT pngId, int frames, int direction)
{
    if (tagCellExtra* e = Extra(nRow, nCol, true)) {
        e->nImage = pngId;
        e->nFrames = frames;
    }
    if (CGridCellBase* cell = GetCell(nRow, nCol))
        cell->SetRightImage(static_cast<int>(pngId), frames > 0 ? CellImageBitmap(pngId) : nullptr, frames,
                            direction == 1);
}

bool CGridCtrl2::GetItemUserData(int nRow, int nCol, int& a, int& b) const
{
    const tagCellExtra* e = Extra(nRow, nCol);
    if (!e || !e->bUser) return false;
    a = e->nUser[0];
    b = e->nUser[1];
    return true;
}

bool CGridCtrl2::HasMouseMovePic(int nRow, int nCol) const
{
    const tagCellExtra* e = Extra(nRow, nCol);
    return e && e->bShowPic;
}

bool CGridCtrl2::GetClickFrame(int nRow, int nCol, COLORREF& frame) const
{
    const tagCellExtra* e = Extra(nRow, nCol);
    if (!e || !e->bFrame) return false;
    frame = e->crFrame;
    return true;
}

// 0 stands for no image, so a cell given picture number 0 does not act as a button.
UINT CGridCtrl2::GetCellImage(int nRow, int nCol) const
{
    const tagCellExtra* e = Extra(nRow, nCol);
    return e ? e->nImage : 0;
}

void CGridCtrl2::AutoSizeColumns(UINT style, int extra)
{
    for (int c = 0; c < GetColumnCount(); ++c) {
        if (GetColumnWidth(c) <= 0) continue;
        // The column is first fitted to its content and the margin is added to the new width: a
        // fitted width of 80 with extra 10 gives 90. If the fit fails, no margin is added.
        if (AutoSizeColumn(c, style, FALSE)) SetColumnWidth(c, GetColumnWidth(c) + extra);
    }
    ResetScrollBars();
}

BOOL CGridCtrl2::DeleteRow(int nRow)
{
    // Checked first, so that a bad index neither drops cell data nor reaches the base class.
    if (nRow < 0 || nRow >= GetRowCount()) return FALSE;
    ForgetRow(nRow);
    return CGridCtrl::DeleteRow(nRow);
}

BOOL CGridCtrl2::DeleteNonFixedRows()
{
    // Starts below the fixed rows, whose cells remain and keep their data.
    for (int r = GetFixedRowCount(); r < GetRowCount(); ++r) ForgetRow(r);
    return CGridCtrl::DeleteNonFixedRows();
}

LRESULT CGridCtrl2::OnLButtonUpMsg(WPARAM wParam, LPARAM lParam)
{
    // The casts to short keep the sign: with the mouse captured, a release left of the grid can
    // arrive as 0xFFFB, which must be read as -5 and not 65531.
    const CPoint point(static_cast<short>(LOWORD(static_cast<uintptr_t>(lParam))),
                       static_cast<short>(HIWORD(static_cast<uintptr_t>(lParam))));
    // Read before the base class handles the release, so the comparison below does not depend on
    // what that handling does to the stored cell.
    const CCellID down = GetClickDownCell();
    CGridCtrl::OnLButtonUp(static_cast<UINT>(wParam), point);
    // The press and the release on the same cell with an image: its button.
    const CCellID up = CellAtPoint(point);
    if (IsWindow(m_hWnd) && IsValid(up) && up == down && GetCellImage(up.row, up.col))
        NotifyParent(up.row, up.col, GVN_CELLBUTTON);
    return 0;
}

// With ten rows, a record of 1, 0, -1, 2 covers rows 1 to 9 and columns 0 to 2. The -1 is resolved
// on each call, so such a record follows the grid as rows are added or removed.
bool CGridCtrl2::InTipArea(CCellID cell) const
{
    if (!IsValid(cell)) return false;
    for (const tagGridTipRecord& tip : m_listTips) {
        if (!tip.bEnable) continue;
        const int lastRow = tip.n[2] < 0 ? GetRowCount() - 1 : tip.n[2];
        const int lastCol = tip.n[3] < 0 ? GetColumnCount() - 1 : tip.n[3];
        if (cell.row >= tip.n[0] && cell.row <= lastRow && cell.col >= tip.n[1] && cell.col <= lastCol) return true;
    }
    return false;
}

// Reports changes, not every mouse move. The state starts at -1, so the first call with a tip
// record present sends a message even when the pointer is outside. With an empty list nothing is
// sent and the state is kept.
void CGridCtrl2::TrackTipArea(bool inside)
{
    if (m_listTips.empty() || m_nTipAreaTold == (inside ? 1 : 0)) return;
    // Stored before the message goes out, because SendMessage runs the parent's handler at once
    // and a mouse event handled inside it would otherwise send the same message again.
    m_nTipAreaTold = inside ? 1 : 0;
    if (CWnd* parent = GetParent(); parent && IsWindow(parent->m_hWnd))
        parent->SendMessage(inside ? WM_GRID2_TIP_ENTER : WM_GRID2_TIP_LEAVE, 0, 0);
}

LRESULT CGridCtrl2::OnMouseMoveMsg(WPARAM wParam, LPARAM lParam)
{
    const CPoint point(static_cast<short>(LOWORD(static_cast<uintptr_t>(lParam))),
                       static_cast<short>(HIWORD(static_cast<uintptr_t>(lParam))));
    CGridCtrl::OnMouseMove(static_cast<UINT>(wParam), point);
    if (IsWindow(m_hWnd)) TrackTipArea(InTipArea(CellAtPoint(point)));
    return 0;
}

LRESULT CGridCtrl2::OnMouseLeaveMsg(WPARAM wParam, LPARAM lParam)
{
    const LRESULT result = CGridCtrl::OnMouseLeave(wParam, lParam);
    // Leaving the window counts as leaving the tip area, whichever cell the pointer was on last.
    if (IsWindow(m_hWnd)) TrackTipArea(false);
    return result;
}
