// The grid window: construction and creation, cell lookup, notifications to
// the owner, the paint frame and the window messages other than keys,
// scrolling and the mouse.
#include "grid/GridCtrl.h"

#include "win/KeyState.h"
#include "win/PopupWindow.h"
#include "win/SysColors.h"

#include <QPaintEngine>
#include <QPainter>
#include <QRegion>

#include <algorithm>

namespace {
// Shared by all grids: the size handling does not run inside itself.
// Stays: a guard, set only while one size change runs.
bool g_bInSize = false;
} // namespace

BEGIN_MESSAGE_MAP(CGridCtrl, CWnd)
ON_WM_PAINT()
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
ON_WM_SIZE()
ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
ON_MESSAGE(WM_SYSCOLORCHANGE, OnSysColorChange)
ON_MESSAGE(WM_CAPTURECHANGED, OnCaptureChanged)
ON_WM_TIMER()
ON_WM_CHAR()
ON_MESSAGE(WM_IME_CHAR, OnImeChar)
ON_WM_KEYDOWN()
ON_MESSAGE(WM_HSCROLL, OnHScroll)
ON_MESSAGE(WM_VSCROLL, OnVScrollMsg)
ON_MESSAGE(WM_NOTIFY, OnNotify)
ON_MESSAGE(WM_SETFONT, OnSetFont)
ON_MESSAGE(WM_GETFONT, OnGetFont)
ON_WM_DESTROY()
ON_MESSAGE(WM_COMMAND, OnCommandMsg)
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_LBUTTONDBLCLK()
ON_WM_RBUTTONDOWN()
ON_WM_RBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSEWHEEL()
ON_MESSAGE(WM_MOUSELEAVE, OnMouseLeave)
END_MESSAGE_MAP()

CGridCtrl::CGridCtrl(int nRows, int nCols, int nFixedRows, int nFixedCols)
    : m_pfnCellFactory(&CGridCell::CreateObject), m_cellDefault(std::make_unique<CGridDefaultCell>()),
      m_cellFixedColDef(std::make_unique<CGridDefaultCell>()), m_cellFixedRowDef(std::make_unique<CGridDefaultCell>()),
      m_cellFixedRowColDef(std::make_unique<CGridDefaultCell>())
{
    m_crWindowText = GetSysColor(COLOR_WINDOWTEXT);
    m_crWindowColour = GetSysColor(COLOR_WINDOW);
    m_cr3DFace = GetSysColor(COLOR_BTNFACE);
    m_crShadow = GetSysColor(COLOR_BTNSHADOW);
    m_nWheelScrollLines = GetWheelScrollLines();
    if (m_nWheelScrollLines == 0) m_nWheelScrollLines = 3;

    for (CGridDefaultCell* def :
         {m_cellDefault.get(), m_cellFixedColDef.get(), m_cellFixedRowDef.get(), m_cellFixedRowColDef.get()})
        def->SetGrid(this);
    m_cellDefault->SetTextClr(m_crWindowText);
    m_cellDefault->SetBackClr(m_crWindowColour);
    for (CGridDefaultCell* def : {m_cellFixedColDef.get(), m_cellFixedRowDef.get(), m_cellFixedRowColDef.get()}) {
        def->SetTextClr(m_crWindowText);
        def->SetBackClr(m_cr3DFace);
    }
    m_crGridBkColour = m_crShadow;

    SetRowCount(nRows);
    SetColumnCount(nCols);
    SetFixedRowCount(nFixedRows);
    SetFixedColumnCount(nFixedCols);
}

CGridCtrl::~CGridCtrl()
{
    m_bDestroying = TRUE;
    if (m_hWnd) DestroyWindow();
    m_RowData.clear();
    m_pVScroll.reset();
    m_pHScroll.reset();
}

BOOL CGridCtrl::Create(const RECT& rect, CWnd* parent, UINT nID, DWORD)
{
    // The id goes with the window, as every control's does: the owner finds
    // the grid among its children by it (GetDlgItem) and the census reports it.
    if (!CreateWnd(parent, rect, u"", true, nID)) return FALSE;

    // The arrays already hold one entry per row and column (the structure
    // operations keep them so); every row and column takes the default size.
    for (int r = 0; r < m_nRows; ++r) {
        m_arRowHeights[static_cast<size_t>(r)] = m_cellDefault->GetDefaultHeight();
        m_arRowData[static_cast<size_t>(r)] = 1;
    }
    for (int c = 0; c < m_nCols; ++c) {
        m_arColWidths[static_cast<size_t>(c)] = m_cellDefault->GetDefaultWidth();
        m_arColResize[static_cast<size_t>(c)] = 1;
        m_arColData[static_cast<size_t>(c)] = 1;
    }

    m_pVScroll = std::make_unique<CScrollBar>();
    m_pVScroll->Create(SBS_VERT, CRect(0, 0, 0, 0), this, IDC_GRID_VSCROLL);
    SetTimer(GRID_TIMER_FLASH, 2000);
    m_TitleTip.SetParentWnd(this);
    m_DragShowWnd.Create(this);

    // Let the size handling run once for the new window.
    CRect rc;
    GetClientRect(&rc);
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    return TRUE;
}

void CGridCtrl::OnDestroy()
{
    m_pendingInvalid.clear();
    m_bInvalidBurst = FALSE;
    m_pInvalidWatch.reset();
    KillTimer(GRID_TIMER_FLASH);
    KillTimer(GRID_TIMER_PAGEREQUEST);
    KillTimer(GRID_TIMER_AUTOSCROLL);
    m_TitleTip.DestroyWindow();
    m_DragShowWnd.DestroyWindow();
}

CGridDefaultCell* CGridCtrl::GetDefaultCell(BOOL bFixedRow, BOOL bFixedCol) const
{
    if (bFixedRow && bFixedCol) return m_cellFixedRowColDef.get();
    if (bFixedRow) return m_cellFixedRowDef.get();
    if (bFixedCol) return m_cellFixedColDef.get();
    return m_cellDefault.get();
}

CGridCellBase* CGridCtrl::GetCell(int nRow, int nCol) const
{
    if (nRow < 0 || nRow >= m_nRows || nCol < 0 || nCol >= m_nCols) return nullptr;
    const GridRow* row = m_RowData[static_cast<size_t>(nRow)].get();
    if (!row || nCol >= static_cast<int>(row->size())) return nullptr;
    const int stored = m_arColOrder[static_cast<size_t>(nCol)];
    // A column order entry outside the row is a broken invariant; the grid
    // answers no cell rather than read past the row.
    if (stored < 0 || stored >= static_cast<int>(row->size())) return nullptr;
    return (*row)[static_cast<size_t>(stored)].get();
}

std::unique_ptr<CGridCellBase> CGridCtrl::SetCell(int nRow, int nCol, std::unique_ptr<CGridCellBase> cell)
{
    if (nRow < 0 || nRow >= m_nRows || nCol < 0 || nCol >= m_nCols || !cell) return cell;
    GridRow* row = m_RowData[static_cast<size_t>(nRow)].get();
    if (!row || nCol >= static_cast<int>(row->size())) return cell;
    cell->SetCoords(nRow, nCol);
    std::swap((*row)[static_cast<size_t>(nCol)], cell);
    return cell;
}

int CGridCtrl::GetColumnOrder(int nCol) const
{
    return nCol >= 0 && nCol < static_cast<int>(m_arColOrder.size()) ? m_arColOrder[static_cast<size_t>(nCol)] : -1;
}

LRESULT CGridCtrl::NotifyParent(int nRow, int nCol, UINT nCode, int32_t lValue)
{
    CWnd* owner = GetOwner();
    if (!IsWindow(m_hWnd) || !owner || !IsWindow(owner->m_hWnd)) return 0;
    NM_GRIDVIEW nm{};
    nm.hdr.hwndFrom = m_hWnd;
    nm.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    nm.hdr.code = nCode;
    nm.iRow = nRow;
    nm.iColumn = nCol;
    nm.lValue = lValue;
    return owner->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&nm));
}

void CGridCtrl::SetItemFlash(int nRow, int nCol)
{
    if (CGridCellBase* cell = GetCell(nRow, nCol)) cell->SetFlash(TRUE);
}

// ---- painting -------------------------------------------------------------------------

void CGridCtrl::OnPaint()
{
    // Cells still waiting for a paint request that some other paint
    // overtook ask for their own.
    FlushInvalidCells();
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    if (!m_bAllowDraw || client.IsRectEmpty()) return;
    // The bars stand on the grid's own ground, in either skin.
    for (CScrollBar* bar : {m_pVScroll.get(), m_pHScroll.get()})
        if (bar) bar->SetGround(m_crGridBkColour);

    // The area to repaint as the rectangles the window system handed over,
    // so that a flush of a few changed cells redraws only those cells.
    std::vector<CRect> parts;
    // What goes to the window: the parts within the client area.
    QRegion drawn;
    bool exact = false; // the parts are the window system's own rectangles
    const QRect clientArea(client.left, client.top, client.Width(), client.Height());
    if (QPainter* p = dc.GetPainter()) {
        const QRegion system = p->paintEngine() ? p->paintEngine()->systemClip() : QRegion();
        if (!system.isEmpty()) {
            const QRegion area = p->deviceTransform().inverted().map(system);
            if (area.rectCount() <= 64) {
                for (const QRect& r : area)
                    parts.emplace_back(r.left(), r.top(), r.left() + r.width(), r.top() + r.height());
                drawn = area.intersected(clientArea);
                exact = true;
            }
        }
    }
    if (parts.empty()) {
        parts.emplace_back(dc.m_ps.rcPaint);
        CRect part(dc.m_ps.rcPaint);
        if (part.IntersectRect(part, client)) drawn = QRect(part.left, part.top, part.Width(), part.Height());
    }

    // The grid draws through a memory DC kept from paint to paint (a new
    // picture of the whole window for every paint would cost more than the
    // drawing). Over the window's own picture when the paint's area is known
    // rectangle by rectangle: a flush of a few cells then writes each pixel
    // once, where drawing into a picture of the grid's own and copying it to
    // the window wrote it twice, at scattered places of two large pictures.
    // Both pictures are kept, so that paints of either kind in turn cost no
    // new picture.
    tagBackPicture* onWindow = exact && !drawn.isEmpty() ? SelectWindowPicture(&dc, client) : nullptr;
    tagBackPicture* back = onWindow ? onWindow : SelectOwnPicture(&dc, client);
    if (!back) return;
    // One pass for all the areas: the geometry, pens and clip are made once,
    // each area costs only its own cells; drawn into the grid's own picture,
    // the areas then go to the window in one copy of just their pixels.
    DrawPlan plan;
    BuildDrawPlan(plan);
    CRgn clip;
    for (size_t i = 0; i < parts.size(); ++i) {
        // The next area's pixels are fetched while this one is drawn: the
        // rows of a cell lie far apart in a large picture, where the memory
        // does not see them coming, and a flush of scattered cells otherwise
        // waits for every one of them.
        if (i + 1 < parts.size()) PrefetchArea(back->bmp, parts[i + 1]);
        CRect part = parts[i];
        if (!part.IntersectRect(part, client)) continue;
        if (clip.m_hObject)
            clip.SetRectRgn(&part);
        else
            clip.CreateRectRgnIndirect(&part);
        back->dc->SelectClipRgn(&clip);
        DrawPart(back->dc.get(), plan, part);
    }
    back->dc->SelectClipRgn(nullptr);
    if (!onWindow) CopyPictureArea(&dc, &back->bmp, drawn);
    // The sizing or row-drop line goes over the cells, not into the picture.
    DrawOverlay(&dc);
}

void CGridCtrl::OnDraw(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    DrawClipped(pDC, client);
}

void CGridCtrl::GetGridClientRect(LPRECT rect) const
{
    GetClientRect(rect);
    if (rect && m_pHScroll && (m_nBarState & 0x1)) rect->bottom -= GetSystemMetrics(SM_CYHSCROLL);
    if (rect) rect->bottom = std::max(rect->top, rect->bottom);
}

// ---- messages ------------------------------------------------------------------------

void CGridCtrl::OnSize(UINT, int, int)
{
    if (g_bInSize || !IsWindow(m_hWnd)) return;
    g_bInSize = true;
    EndEditing();
    ResetScrollBars();
    CRect rc;
    GetGridClientRect(&rc);
    if (m_pVScroll && m_pVScroll->GetSafeHwnd()) {
        const int top = m_bScrollOverHeader ? rc.top : std::min<int>(rc.bottom, rc.top + GetFixedRowHeight());
        m_pVScroll->MoveWindow(rc.right - 16, top, 16, std::max(0, static_cast<int>(rc.bottom) - top));
    }
    if (m_pHScroll && m_pHScroll->GetSafeHwnd()) {
        CRect full;
        GetClientRect(&full);
        const int h = GetSystemMetrics(SM_CYHSCROLL);
        m_pHScroll->MoveWindow(0, full.bottom - h, full.Width(), h);
    }
    g_bInSize = false;
}

LRESULT CGridCtrl::OnGetDlgCode(WPARAM, LPARAM)
{
    LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
    if (m_bHandleTabKey && GetKeyState(VK_CONTROL) >= 0) code |= DLGC_WANTTAB;
    return code;
}

LRESULT CGridCtrl::OnSysColorChange(WPARAM, LPARAM)
{
    const COLORREF text = GetSysColor(COLOR_WINDOWTEXT), window = GetSysColor(COLOR_WINDOW),
                   shadow = GetSysColor(COLOR_BTNSHADOW);
    for (CGridDefaultCell* def :
         {m_cellDefault.get(), m_cellFixedColDef.get(), m_cellFixedRowDef.get(), m_cellFixedRowColDef.get()}) {
        if (def->GetTextClr() == m_crWindowText) def->SetTextClr(text);
        if (def->GetBackClr() == m_crWindowColour) def->SetBackClr(window);
    }
    if (m_crGridBkColour == m_crShadow) m_crGridBkColour = shadow;
    m_crWindowText = text;
    m_crWindowColour = window;
    m_cr3DFace = GetSysColor(COLOR_BTNFACE);
    m_crShadow = shadow;
    return 0;
}

LRESULT CGridCtrl::OnCaptureChanged(WPARAM, LPARAM)
{
    // The drag timer never outlives the capture, and a header drag ends
    // where the pointer is; the mouse mode stays.
    KillTimer(GRID_TIMER_AUTOSCROLL);
    m_nTimerID = 0;
    m_bHoldCapture = FALSE;
    // Letting go of the mouse itself is no loss: the release ends the drag.
    if (m_DragShowWnd.IsArmed() && !m_bReleasingCapture) {
        CPoint p;
        ::GetCursorPos(&p);
        ScreenToClient(&p);
        EndHeaderDrag(p);
    }
    return 0;
}

void CGridCtrl::OnTimer(UINT_PTR id)
{
    if (id == GRID_TIMER_FLASH) {
        FlashTick();
    } else if (id == GRID_TIMER_AUTOSCROLL) {
        OnDragTimer();
    } else if (id == GRID_TIMER_PAGEREQUEST) {
        KillTimer(GRID_TIMER_PAGEREQUEST);
        SendPageRequest(m_nFirstRecord, m_nRows - m_nFixedRows);
    }
}

void CGridCtrl::FlashTick()
{
    // The flash column is marked by the data 1 of its header-row cell.
    int flashCol = -1;
    for (int c = 0; c < m_nCols; ++c) {
        const CGridCellBase* head = GetCell(m_nHeaderRow, c);
        if (head && head->GetData() == 1) {
            flashCol = c;
            break;
        }
    }
    if (flashCol < 0) return;
    for (int r = m_nFixedRows; r < m_nRows; ++r) {
        CGridCellBase* cell = GetCell(r, flashCol);
        if (cell && cell->IsFlashing()) {
            cell->SetFlash(FALSE);
            InvalidateCellRect(r, flashCol);
        }
    }
}

void CGridCtrl::OnChar(UINT nChar, UINT, UINT)
{
    if (GetKeyState(VK_CONTROL) >= 0 && !m_bLMouseButtonDown && m_MouseMode == MOUSE_NOTHING && nChar != VK_ESCAPE &&
        !(nChar == VK_TAB && m_bHandleTabKey)) {
        OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, CPoint(-1, -1), nChar);
    }
}

LRESULT CGridCtrl::OnImeChar(WPARAM w, LPARAM)
{
    if (GetKeyState(VK_CONTROL) >= 0 && !m_bLMouseButtonDown && m_MouseMode == MOUSE_NOTHING && w != VK_ESCAPE)
        OnEditCell(m_idCurrentCell.row, m_idCurrentCell.col, CPoint(-1, -1), static_cast<UINT>(w));
    return 0;
}

LRESULT CGridCtrl::OnSetFont(WPARAM wParam, LPARAM)
{
    const LRESULT result = DefWindowProc(WM_SETFONT, wParam, 0);
    LOGFONT lf{};
    if (GetObject(reinterpret_cast<HGDIOBJ>(wParam), sizeof(LOGFONT), &lf) != sizeof(LOGFONT)) return result;
    CGdiObject* obj = CGdiObject::FromHandle(reinterpret_cast<HGDIOBJ>(wParam));
    if (!obj || obj->GetKind() != CGdiObject::Kind::Font) return result;
    for (CGridDefaultCell* def :
         {m_cellDefault.get(), m_cellFixedColDef.get(), m_cellFixedRowDef.get(), m_cellFixedRowColDef.get()})
        def->SetFont(&lf);
    ResetScrollBars();
    if (IsWindow(m_hWnd) && m_bAllowDraw) Invalidate(TRUE);
    return result;
}

LRESULT CGridCtrl::OnGetFont(WPARAM, LPARAM)
{
    CFont* font = m_cellDefault->GetFontObject();
    return font ? reinterpret_cast<LRESULT>(font->GetSafeHandle()) : 0;
}

// ---- page request ----------------------------------------------------------------------

void CGridCtrl::SendPageRequest(int nFirst, int nCount)
{
    CWnd* owner = GetOwner();
    if (!IsWindow(m_hWnd) || !owner || !IsWindow(owner->m_hWnd)) return;
    if (!m_pPageRequest) m_pPageRequest = std::make_unique<GV_PAGEREQUEST>();
    *m_pPageRequest = GV_PAGEREQUEST{nFirst, nCount, m_nSortColumnId, m_bAscending ? 1 : 2};
    if (m_nSortColumnId != -1)
        owner->SendMessage(WM_GRID_PAGEREQUEST, reinterpret_cast<WPARAM>(m_pPageRequest.get()), 0);
}

void CGridCtrl::SetRedraw(BOOL allow, BOOL resetScroll)
{
    m_bAllowDraw = allow;
    if (allow) {
        if (resetScroll || m_bScrollResetPending) ResetScrollBars();
        if (IsWindow(m_hWnd)) Invalidate(TRUE);
    }
}

int CGridCtrl::GetColumnKind(int nCol) const
{
    return nCol >= 0 && nCol < m_nCols ? m_arColData[static_cast<size_t>(nCol)] : 0;
}

void CGridCtrl::SetColumnKind(int nCol, int kind)
{
    if (nCol >= 0 && nCol < m_nCols) m_arColData[static_cast<size_t>(nCol)] = kind;
}
