/*
 * Shows a long list of products through a limited set of tiles: the scroll position gives the
 * first product in view, and the tiles at hand are laid out from there. After a scroll or a resize
 * a notice is posted so that its receiver can bind the tiles to their new products. Painting keeps
 * a picture of the view and redraws just the areas marked dirty. Mouse input goes to the tile
 * under the pointer or to the pressed one, in that tile's own coordinates. The tiles are held as
 * plain pointers, so they must outlive their place in the host.
 */
#include "quoteboard/BoardTile.h"

#include "core/ColorManager.h"
#include "core/DataBase.h"
#include "core/PublicDraw.h"
#include "grid/DragMoveCellHander.h"
#include "quoteboard/GridManager.h"
#include "widgets/MemDCLy.h"
#include "win/ComboBox.h"
#include "win/ControlMessages.h"
#include "win/Input.h"
#include "win/PopupWindow.h"

#include <QRegion>

#include <algorithm>

namespace {

// One factory for the process: the composition installs it before the first
// board is made and takes it out at the end.
BoardTileFactory& TileFactory()
{
    static BoardTileFactory factory;
    return factory;
}

constexpr int kScrollBarWidth = 16;

// The parts of the view's picture copied onto the window (points of both),
// each straight from the picture's rows: a block transfer would first copy
// every part aside.
void CopyParts(CDC* to, const CBitmap& from, const std::vector<CRect>& parts)
{
    QRegion area;
    // The region unites the parts, so pixels shared by overlapping parts are copied once.
    for (const CRect& part : parts) area += QRect(part.left, part.top, part.Width(), part.Height());
    CopyPictureArea(to, &from, area);
}
constexpr COLORREF kTipBack = 0xA0D8E7;

} // namespace

void SetBoardTileFactory(BoardTileFactory factory) { TileFactory() = std::move(factory); }

bool HasBoardTileFactory() { return static_cast<bool>(TileFactory()); }

std::unique_ptr<IBoardTile> NewBoardTile()
{
    // Without a factory the result is null, which callers must expect.
    if (TileFactory()) return TileFactory()();
    return nullptr;
}

// ---- tile tip ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgTips, CWnd)
ON_WM_PAINT()
ON_WM_TIMER()
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
END_MESSAGE_MAP()

BOOL CDlgTips::Create(CWnd* parent) { return CreateWnd(parent, CRect(0, 0, 60, 20), u"", false); }

void CDlgTips::ShowTip(BOOL show, const CString& text, BOOL notify)
{
    m_strText = text;
    // The running timer is stopped first, so a tip shown again gets a full second and a hidden one
    // leaves no timer behind.
    KillTimer(kTimerHide);
    if (show) {
        Invalidate(TRUE);
        SetTimer(kTimerHide, 1000);
        ShowWindow(SW_SHOWNA);
        m_bNotifyParent = notify;
    } else {
        ShowWindow(SW_HIDE);
    }
}

void CDlgTips::OnTimer(UINT_PTR id)
{
    if (id != kTimerHide) return;
    if (m_bNotifyParent)
        if (CWnd* parent = GetParent()) parent->PostMessage(WM_USER + 1, WM_TILE_TIP_EXPIRED_CODE, 0);
    ShowWindow(SW_HIDE);
    KillTimer(kTimerHide);
}

void CDlgTips::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paint, rc);
    dc.FillSolidRect(&rc, kTipBack);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(0);
    CFont* old = dc.SelectObject(CPublicDraw::GetInstance()->GetFont(nullptr, 1));
    // A band of 20 pixels about the middle, whatever the height of the tip.
    CRect text(rc.left, rc.CenterPoint().y - 10, rc.right, rc.CenterPoint().y + 10);
    dc.DrawText(m_strText, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    if (old) dc.SelectObject(old);
}

// ---- tile host ---------------------------------------------------------------------

CTradeVirtualWnd::CTradeVirtualWnd() = default;

// The bar and the tip are destroyed before the host window they belong to. The back bitmap is
// taken out of its device context first, because a bitmap still selected cannot be deleted.
CTradeVirtualWnd::~CTradeVirtualWnd()
{
    if (m_pScrollBar && m_pScrollBar->GetSafeHwnd()) m_pScrollBar->DestroyWindow();
    m_pScrollBar.reset();
    if (m_tip.GetSafeHwnd()) m_tip.DestroyWindow();
    if (m_pOldBackBitmap) m_backDC.SelectObject(m_pOldBackBitmap);
    DestroyWindow();
}

// Records an area for the next paint. Once everything is dirty the list is no longer extended, but
// the window is still told.
void CTradeVirtualWnd::OnWidgetInvalidated(const CRect& hostRect)
{
    if (hostRect.IsRectEmpty()) return;
    if (!m_bAllDirty) {
        // Overlapping areas of one tile merge, so that a quote leaves a few.
        bool merged = false;
        for (CRect& d : m_dirty) {
            CRect both;
            // An area from 0 to 10 and one from 5 to 15 both ways become one from 0 to 15. Merging
            // stops at the first overlap, so entries of the list may still overlap each other.
            if (both.IntersectRect(d, hostRect)) {
                d.UnionRect(d, hostRect);
                merged = true;
                break;
            }
        }
        if (!merged) m_dirty.push_back(hostRect);
        // Past 400 areas the view is redrawn whole, and the next paint replaces the list.
        if (m_dirty.size() > 400) m_bAllDirty = true;
    }
    CWnd::InvalidateRect(&hostRect, FALSE);
}

void CTradeVirtualWnd::InvalidateAll()
{
    m_bAllDirty = true;
    m_dirty.clear();
    CWnd::Invalidate(FALSE);
}

BOOL CTradeVirtualWnd::Create(const RECT& rect, CWnd* parent)
{
    if (!CreateWnd(parent, rect, u"", true, IDC_TILE_HOST)) return FALSE;
    // Runs before the bar and the tip exist, so the layout has to work with a null bar.
    RecalcLayout();
    m_pScrollBar = std::make_unique<CScrollBar>();
    if (m_pScrollBar->Create(SBS_VERT, CRect(0, 0, 0, 0), this, IDC_TILE_HOST_SCROLL)) {
        m_pScrollBar->SetDlgCtrlID(IDC_TILE_HOST_SCROLL);
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS, 0, 0, 0, 0, 0};
        m_pScrollBar->SetScrollInfo(&si, FALSE);
        m_pScrollBar->ShowWindow(SW_HIDE);
    } else {
        // The host goes on without a bar; the other methods test the pointer before they use it.
        m_pScrollBar.reset();
    }
    // Hidden until a tile asks for it (a child shows with its parent otherwise).
    if (m_tip.Create(this)) m_tip.ShowWindow(SW_HIDE);
    return TRUE;
}

// Replaces the tiles without placing them: PositionTiles or RecalcLayout must follow. An index
// that still fits is kept, even if a different tile now stands there; the others are cleared
// without a call to any tile.
void CTradeVirtualWnd::SetTiles(std::vector<IBoardTile*> tiles)
{
    m_tiles = std::move(tiles);
    if (!Valid(m_nHover)) m_nHover = -1;
    if (!Valid(m_nPressed)) m_nPressed = -1;
    if (!Valid(m_nSelected)) m_nSelected = -1;
}

bool CTradeVirtualWnd::ScrollBarShown() const { return m_pScrollBar && m_pScrollBar->IsWindowVisible(); }

// How many tiles fill the view at any scroll position. With tiles of 200 by 150 in a client area
// of 1000 by 700 there are 978 / 206 = 4 columns and 700 / 156 + 2 = 6 rows, so 24 tiles. The two
// extra rows cover those cut off at the top and the bottom.
int CTradeVirtualWnd::GetVisibleCapacity() const
{
    CRect rc;
    GetClientRect(&rc);
    const int step = m_nTileHeight + 6;
    const int usable = rc.Width() - kScrollBarWidth; // the bar may come with the tiles
    const int cols = std::max(1, (usable - 6) / (m_nTileWidth + 6));
    const int rows = std::max(1, rc.Height() / step + 2);
    return cols * rows;
}

void CTradeVirtualWnd::ShowScrollBarControl(bool show, const CRect& client, int usableRight)
{
    if (!m_pScrollBar) return;
    if (show) {
        m_pScrollBar->MoveWindow(usableRight, client.top + m_nScrollBarTop, kScrollBarWidth,
                                 client.Height() - m_nScrollBarTop, TRUE);
        m_pScrollBar->ShowWindow(SW_SHOWNA);
    } else {
        m_pScrollBar->ShowWindow(SW_HIDE);
    }
}

// Computes columns, rows and scroll range from the client size and the product count, then places
// the tiles and marks everything dirty. It must run after a change of either, since painting and
// hit testing use the numbers it leaves.
void CTradeVirtualWnd::RecalcLayout()
{
    if (!GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    int usableRight = rc.right - (ScrollBarShown() ? kScrollBarWidth : 0);
    const int step = m_nTileHeight + 6;
    auto columnsFor = [&](int right) { return std::max(1, (right - rc.left - 6) / (m_nTileWidth + 6)); };
    m_nColumns = columnsFor(usableRight);
    auto rowsFor = [&](int cols) {
        // Rounds up: 10 products in 4 columns take 3 rows.
        int rows = (m_nProductCount + cols - 1) / cols;
        const int h = rc.Height();
        // A row is added when the rows overflow the view and its height is not a whole number of
        // steps: with a step of 106 and a height of 500, 5 rows need 536 and 494 % 106 is 70, so
        // they become 6.
        if (rows * step + 6 > h && (h - 6) % step != 0) ++rows;
        return rows;
    };
    m_nRows = rowsFor(m_nColumns);
    bool scroll = m_nRows * m_nTileHeight > rc.Height() && m_nProductCount > 0;
    // The bar takes 16 pixels: the columns are counted again without them.
    if (scroll && !ScrollBarShown() && m_pScrollBar) {
        usableRight = rc.right - kScrollBarWidth;
        m_nColumns = columnsFor(usableRight);
        // The need for a bar is not tested again, since fewer columns never give fewer rows.
        m_nRows = rowsFor(m_nColumns);
    }
    if (scroll) {
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, 0, 0};
        // The present position is read first, so that a new layout keeps the place in the list.
        if (m_pScrollBar) m_pScrollBar->GetScrollInfo(&si, SIF_POS);
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_TRACKPOS;
        si.nMin = 0;
        si.nMax = m_nRows * step + 6;
        si.nPage = UINT(rc.Height());
        si.nTrackPos = m_nTileHeight;
        // Keeps the last page full: a range of 642 with a page of 500 allows positions up to 142.
        // A view that has grown pulls the position back.
        si.nPos = std::clamp(si.nPos, 0, std::max(0, si.nMax - int(si.nPage)));
        if (m_pScrollBar) {
            m_pScrollBar->SetScrollInfo(&si, TRUE);
            // Read back because the bar may have adjusted what it was given; the members below
            // take its values.
            m_pScrollBar->GetScrollInfo(&si, SIF_ALL);
        }
        m_nTopMargin = 6;
        m_nScrollPos = std::max(0, si.nPos);
        m_nPageHeight = int(si.nPage);
        ShowScrollBarControl(true, rc, usableRight);
    } else {
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
        if (m_pScrollBar) m_pScrollBar->SetScrollInfo(&si, TRUE);
        m_nScrollPos = 0;
        m_nPageHeight = rc.Height();
        m_nTopMargin = 6;
        usableRight = rc.right;
        // The 16 pixels of a bar shown until now go back to the tiles.
        m_nColumns = columnsFor(usableRight);
        ShowScrollBarControl(false, rc, usableRight);
    }
    // A single row has no empty columns: 3 products where 5 would fit give 3 columns.
    if (m_nRows == 1 && m_nProductCount > 0) m_nColumns = std::min(m_nColumns, m_nProductCount);
    if (m_nColumns > 0) m_nLeftMargin = 6;
    PositionTiles();
    // The combo boxes lose their text selection shortly afterwards, when the new layout is in
    // place.
    SetTimer(TILE_HOST_TIMER_COMBOS, 20);
    InvalidateAll();
}

// Maps tiles to products by place: tile 0 shows product m_nFirstVisible, tile 1 the next, and so
// on. It sets rectangles and visibility but requests no repaint; the callers do that.
void CTradeVirtualWnd::PositionTiles()
{
    CRect rc;
    GetClientRect(&rc);
    m_nScrollPos = std::max(0, m_nScrollPos);
    const int step = m_nTopMargin + m_nTileHeight;
    // With a step of 106, 4 columns and a position of 250, two rows are passed and the first
    // product is number 8. The remaining 38 pixels put that row's top at -32.
    m_nFirstVisible = (m_nScrollPos / step) * m_nColumns;
    // The first row starts where the scroll position puts it, so that the
    // view moves by pixels.
    int top = rc.top + m_nTopMargin - (m_nScrollPos % step);
    size_t i = 0;
    int n = m_nFirstVisible;
    // Ends when either the products or the tiles run out, so a short set of tiles leaves the
    // bottom of the view empty.
    while (n < m_nProductCount && i < m_tiles.size()) {
        for (int c = 0; c < m_nColumns && i < m_tiles.size() && n < m_nProductCount; ++c) {
            CVirtualWndBase* w = m_tiles[i]->GetWidget();
            const int left = c * (m_nTileWidth + m_nLeftMargin) + m_nLeftMargin + rc.left;
            w->m_rect = CRect(left, top, left + m_nTileWidth, top + m_nTileHeight);
            w->OnSize(m_nTileWidth, m_nTileHeight);
            w->SetVisible(TRUE, TRUE);
            ++i;
            ++n;
        }
        top += m_nTileHeight + m_nTopMargin;
    }
    // Tiles left over get an empty rectangle and are hidden, so they are neither painted nor hit.
    for (; i < m_tiles.size(); ++i) {
        CVirtualWndBase* w = m_tiles[i]->GetWidget();
        w->m_rect = CRect();
        w->SetVisible(FALSE, TRUE);
    }
    // A product index, not a tile index; one less than m_nFirstVisible when nothing was placed.
    m_nLastVisible = n - 1;
}

// The index is a place among the tiles, not a product number. Selecting the selected tile again
// runs both its OnUnselect and its OnSelect.
BOOL CTradeVirtualWnd::SetSelectedCell(int index)
{
    if (index < 0 || index >= int(m_tiles.size())) return FALSE;
    if (Valid(m_nSelected)) m_tiles[size_t(m_nSelected)]->OnUnselect();
    m_nSelected = index;
    m_tiles[size_t(index)]->OnSelect();
    return TRUE;
}

IBoardTile* CTradeVirtualWnd::GetSelectedTile() const { return Valid(m_nSelected) ? m_tiles[size_t(m_nSelected)] : nullptr; }

BOOL CTradeVirtualWnd::ShowTipAt(BOOL show, const CString& text, const CRect& rect)
{
    if (!GetSafeHwnd() || !m_tip.GetSafeHwnd()) return FALSE;
    // Moved before it is shown, so that it does not appear at its previous place first.
    if (show) m_tip.MoveWindow(rect, TRUE);
    m_tip.ShowTip(show, text, TRUE);
    return TRUE;
}

LRESULT CTradeVirtualWnd::ResetComboSelections()
{
    for (IBoardTile* t : m_tiles) {
        for (const auto& c : t->GetWidget()->GetControls()) {
            auto* combo = dynamic_cast<CComboBox*>(c->pWnd);
            if (!combo || !combo->GetSafeHwnd() || !c->bShow) continue;
            // The pair -1, -1 removes the selection from the edit part of the combo box.
            combo->SetEditSel(-1, -1);
            combo->Invalidate(FALSE);
        }
    }
    return 0;
}

void CTradeVirtualWnd::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    // The strip of the bar is not part of the picture, so showing or hiding the bar changes the
    // picture's size and leads to a new bitmap.
    if (ScrollBarShown()) rc.right -= kScrollBarWidth;
    if (rc.Width() <= 0 || rc.Height() <= 0) return;
    if (m_backSize != CSize(rc.Width(), rc.Height())) {
        // The old bitmap must leave the device context before it can be deleted. The new one has
        // no content yet, hence everything is marked dirty.
        if (m_pOldBackBitmap) m_backDC.SelectObject(m_pOldBackBitmap);
        m_backBitmap.DeleteObject();
        if (!m_backDC.GetSafeHdc()) m_backDC.CreateCompatibleDC(&paint);
        m_backBitmap.CreateCompatibleBitmap(&paint, rc.Width(), rc.Height());
        m_pOldBackBitmap = m_backDC.SelectObject(&m_backBitmap);
        m_backSize = CSize(rc.Width(), rc.Height());
        m_bAllDirty = true;
    }
    if (m_bAllDirty) {
        m_dirty.assign(1, rc);
        m_bAllDirty = false;
    }
    // Only the areas that changed are drawn again into the view's picture:
    // each area with the tiles it meets, one tile at a time with the area
    // as a plain rectangle clip, so that the tiles' fills and numbers go
    // straight into the picture's pixels and the tiles skip their parts
    // outside it.
    const COLORREF back = GetBoardColors().back;
    if (m_pScrollBar) m_pScrollBar->SetGround(back);
    m_nLastPaintTiles = 0;
    CRect drawn;
    std::vector<CRect> areas;
    for (const CRect& area : m_dirty) {
        CRect r;
        if (!r.IntersectRect(area, rc)) continue;
        // The bounding box of all areas, compared further down with what the window has to show.
        drawn.UnionRect(drawn, r);
        areas.push_back(r);
        // A tile draws every pixel of its own area: the view's ground goes
        // only where an area reaches beyond one tile.
        const bool inTile = std::any_of(m_tiles.begin(), m_tiles.end(), [&](IBoardTile* t) {
            const CVirtualWndBase* w = t->GetWidget();
            CRect meet;
            // True when the area lies wholly inside one visible tile.
            return w->m_bVisible && meet.IntersectRect(r, w->m_rect) && meet == r;
        });
        if (!inTile) m_backDC.FillSolidRect(&r, back);
    }
    for (IBoardTile* t : m_tiles) {
        CVirtualWndBase* w = t->GetWidget();
        if (!w->m_bVisible) continue;
        const CRect place = w->m_rect;
        bool any = false;
        for (const CRect& r : areas) {
            CRect meet;
            if (!meet.IntersectRect(place, r)) continue;
            any = true;
            const int saved = m_backDC.SaveDC();
            // The clip is set while the origin is still the view's; after the shift the same
            // numbers would mean a place displaced by the tile's position. Saving and restoring
            // keeps clip and origin from reaching the next tile.
            m_backDC.IntersectClipRect(meet.left, meet.top, meet.right, meet.bottom);
            m_backDC.SetViewportOrg(place.left, place.top);
            w->OnDraw(&m_backDC);
            m_backDC.RestoreDC(saved);
        }
        // Counts a tile once, however many areas it was drawn for.
        if (any) ++m_nLastPaintTiles;
    }
    m_dirty.clear();
    m_rcLastPaint = drawn;
    ++m_nPaints;
    // What the window shows again: the changed areas, or the whole area the
    // window system asks for.
    const CRect show = m_rcPaint.IsRectEmpty() ? rc : m_rcPaint;
    // Area by area is enough just when their bounding box is the requested rectangle. Otherwise,
    // as when a covered part of the window comes free, the whole rectangle is copied; the picture
    // is complete, so no tile need be drawn for that.
    if (!areas.empty() && drawn == show) {
        CopyParts(&paint, m_backBitmap, areas);
    } else {
        CRect copy;
        if (copy.IntersectRect(show, rc)) CopyParts(&paint, m_backBitmap, {copy});
    }
    // The tiles' real child windows are moved after the picture is up, to follow the rectangles
    // that were painted.
    for (IBoardTile* t : m_tiles) t->GetWidget()->RepositionControls();
}

void CTradeVirtualWnd::OnSize(UINT, int, int)
{
    // The layout comes first, so that whoever receives the notice finds the new columns and first
    // product.
    RecalcLayout();
    NotifyRebind(0);
    if (m_bRefreshTimer) SetTimer(TILE_HOST_TIMER_REFRESH, 1000);
    if (CWnd* parent = GetParent()) parent->PostMessage(WM_BOARD_CHILD_RESIZED, IDC_TILE_HOST, 0);
}

// Posted, so several changes can finish before the receiver acts. The reason is 0 after a scroll
// or a resize and 1 from the refresh timer; wParam 1 tells this notice from the double click's 0.
void CTradeVirtualWnd::NotifyRebind(LPARAM why)
{
    CWnd* to = m_pNotifyWnd ? m_pNotifyWnd : GetParent();
    if (to) to->PostMessage(WM_TILE_HOST_NOTIFY, 1, why);
}

void CTradeVirtualWnd::OnTimer(UINT_PTR id)
{
    if (id == TILE_HOST_TIMER_REFRESH) {
        // Works once per start. Starting it again restarts the wait, so the refresh comes a second
        // after the last scroll or resize.
        KillTimer(TILE_HOST_TIMER_REFRESH);
        if (m_bRefreshTimer) NotifyRebind(1);
    } else if (id == TILE_HOST_TIMER_COMBOS) {
        KillTimer(TILE_HOST_TIMER_COMBOS);
        ResetComboSelections();
    }
}

// Stores the position in the bar and in the member. The upper limit is left to the callers, which
// also have to place the tiles.
void CTradeVirtualWnd::SetScrollPosition(int pos)
{
    if (m_pScrollBar) {
        SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
        m_pScrollBar->SetScrollInfo(&si, TRUE);
    }
    m_nScrollPos = std::max(0, pos);
}

void CTradeVirtualWnd::AfterScroll(int oldPos)
{
    // A shift of one or two pixels does not ask for new products.
    if (std::abs(m_nScrollPos - oldPos) > 2) {
        NotifyRebind(0);
        if (m_bRefreshTimer) SetTimer(TILE_HOST_TIMER_REFRESH, 1000);
    }
}

void CTradeVirtualWnd::OnVScroll(int code, int thumb)
{
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    // Without a bar all values stay 0, and so does the target.
    if (m_pScrollBar) m_pScrollBar->GetScrollInfo(&si, SIF_ALL);
    const int step = m_nTopMargin + m_nTileHeight;
    int target = si.nPos;
    switch (code) {
    case SB_LINEUP: target = si.nPos - step; break;
    case SB_LINEDOWN: target = si.nPos + step; break;
    case SB_PAGEUP: target = si.nPos - int(si.nPage); break;
    case SB_PAGEDOWN: target = si.nPos + int(si.nPage); break;
    case SB_THUMBPOSITION: target = si.nTrackPos; break;
    case SB_THUMBTRACK: target = thumb; break;
    case SB_TOP: target = 0; break;
    case SB_BOTTOM: target = si.nMax - int(si.nPage); break;
    default: break;
    }
    // The upper limit comes before the lower one, so that content shorter than a page ends at 0
    // and not below. With a range of 642 and a page of 500, a page down from 100 aims at 600 and
    // stops at 142.
    target = std::min(target, si.nMax - int(si.nPage));
    target = std::max(target, 0);
    const int old = m_nScrollPos;
    SetScrollPosition(target);
    PositionTiles();
    InvalidateAll();
    AfterScroll(old);
}

void CTradeVirtualWnd::OnMouseWheel(short delta)
{
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    if (m_pScrollBar) m_pScrollBar->GetScrollInfo(&si, SIF_ALL);
    // A wheel notch is 120 and moves one row; turning away from the user is positive and goes up.
    // A delta of 240 with a row of 106 moves 212 pixels, while one below 120 divides to 0.
    int target = si.nPos - (m_nTileHeight + m_nTopMargin) * (delta / 120);
    target = std::max(si.nMin, std::min(target, si.nMax - int(si.nPage)));
    const int old = m_nScrollPos;
    SetScrollPosition(target);
    // At an end of the list the position stays, and nothing is placed or painted again.
    if (std::abs(m_nScrollPos - old) > 2) {
        PositionTiles();
        InvalidateAll();
        AfterScroll(old);
    }
}

void CTradeVirtualWnd::OnMouseMove(CPoint pt)
{
    // A leave request is good for one leave message, so WM_MOUSELEAVE clears the flag and the next
    // move asks again.
    if (!m_bTracking) {
        TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, GetSafeHwnd(), 0};
        TrackMouseEvent(&tme);
        m_bTracking = 1;
    }
    if (m_tiles.empty()) return;
    // The row under the point counts from the first shown row, which the
    // pixel scroll may have moved up.
    const int step = m_nTopMargin + m_nTileHeight;
    // With a step of 106 and a position of 250, the rows are 38 pixels up: y 80 gives 118 / 106,
    // row 1.
    const int row = (pt.y + (m_nScrollPos % step)) / step;
    // Held to the last column, since a point to the right of it would otherwise count as a tile of
    // the next row.
    const int col = std::min(pt.x / (m_nTileWidth + m_nLeftMargin), m_nColumns - 1);
    int hover = row * m_nColumns + col;
    // The division also assigns the gaps to a tile, so the rectangle has the last word.
    if (!Valid(hover) || !Tile(hover)->m_bVisible || !Tile(hover)->m_rect.PtInRect(pt)) hover = -1;
    if (hover != m_nHover) {
        // The old tile hears of the leave before the new one hears of the entry, and neither is
        // told again while the pointer stays.
        if (Valid(m_nHover)) Tile(m_nHover)->OnMouseLeave();
        m_nHover = hover;
        if (Valid(hover)) Tile(hover)->OnMouseEnter();
    }
    if (Valid(m_nHover)) {
        CVirtualWndBase* t = Tile(m_nHover);
        t->OnMouseMove(t->HostToWnd(pt));
        if (m_tiles[size_t(m_nHover)]->OnSetCursor(this, 1, WM_MOUSEMOVE)) {
        } else {
            ::SetCursor(::LoadCursor(nullptr, IDC_ARROW));
        }
    }
    if (Valid(m_nPressed) && m_pDragHandler && m_pDragHandler->IsDragging()) {
        CPoint screen = pt;
        ClientToScreen(&screen);
        // The drag handler works in screen coordinates, so the tile's rectangle is moved there and
        // then shrunk by a pixel on each side.
        CRect r = Tile(m_nPressed)->m_rect;
        CPoint tl = r.TopLeft();
        ClientToScreen(&tl);
        r.OffsetRect(tl.x - r.left, tl.y - r.top);
        r.DeflateRect(1, 1);
        m_pDragHandler->MoveDrag(screen.x, screen.y, r);
    }
}

void CTradeVirtualWnd::OnLButtonDown(CPoint pt)
{
    if (::GetFocus() != this) SetFocus();
    // Relies on the hover found by the last mouse move; a press in a gap does nothing beyond
    // taking the focus.
    if (!Valid(m_nHover)) return;
    // With the capture the release arrives here even when the pointer has left the window.
    SetCapture();
    m_nPressed = m_nHover;
    SetSelectedCell(m_nPressed);
    CVirtualWndBase* t = Tile(m_nPressed);
    const CPoint local = t->HostToWnd(pt);
    t->OnLButtonDown(local);
    if (m_tiles[size_t(m_nPressed)]->IsDragArea(local.x, local.y) && m_pDragHandler) {
        CPoint screen = pt;
        ClientToScreen(&screen);
        m_pDragHandler->BeginDrag(screen.x, screen.y, local.x, local.y);
    }
}

void CTradeVirtualWnd::OnLButtonUp(CPoint pt)
{
    if (!Valid(m_nPressed)) return;
    CVirtualWndBase* t = Tile(m_nPressed);
    t->OnLButtonUp(t->HostToWnd(pt));
    m_nPressed = -1;
    ReleaseCapture();
    // Asked after the capture is released, because WM_CAPTURECHANGED ends a running drag as well.
    if (m_pDragHandler && m_pDragHandler->IsDragging()) {
        CPoint screen = pt;
        ClientToScreen(&screen);
        m_pDragHandler->EndDrag(screen.x, screen.y, false);
    }
}

void CTradeVirtualWnd::OnLButtonDblClk(CPoint pt)
{
    if (!Valid(m_nHover)) return;
    // Kept in a local, because the handlers called below could change m_nHover.
    const int hover = m_nHover;
    SetSelectedCell(hover);
    CVirtualWndBase* t = Tile(hover);
    const CPoint local = t->HostToWnd(pt);
    t->OnLButtonDblClk(local);
    if (t->IsOnOwnSurface(local.x, local.y)) {
        m_pDoubleClicked = m_tiles[size_t(hover)];
        CWnd* to = m_pNotifyWnd ? m_pNotifyWnd : GetParent();
        // Sent, not posted, so the receiver can use the address of the member at once. It points
        // to the tile pointer, not to the tile.
        if (to) to->SendMessage(WM_TILE_HOST_NOTIFY, 0, reinterpret_cast<LPARAM>(&m_pDoubleClicked));
    }
}

void CTradeVirtualWnd::OnRButtonDown(CPoint pt)
{
    // Finds the tile under the pointer first, so that the click does not act on an old hover.
    OnMouseMove(pt);
    if (Valid(m_nHover)) {
        SetCapture();
        m_nPressed = m_nHover;
        SetSelectedCell(m_nPressed);
        CVirtualWndBase* t = Tile(m_nPressed);
        t->OnRButtonDown(t->HostToWnd(pt));
    }
    CRect rc;
    GetClientRect(&rc);
    if (ScrollBarShown()) rc.right -= kScrollBarWidth;
    CWnd* parent = GetParent();
    // The parent is told of a right click between the tiles too, but not of one on the bar's
    // strip.
    if (parent && rc.PtInRect(pt)) {
        NMHDR hdr{GetSafeHwnd(), IDC_TILE_HOST, NM_RCLICK};
        parent->SendMessage(WM_NOTIFY, IDC_TILE_HOST, reinterpret_cast<LPARAM>(&hdr));
    }
}

void CTradeVirtualWnd::OnRButtonUp(CPoint pt)
{
    if (!Valid(m_nPressed)) return;
    CVirtualWndBase* t = Tile(m_nPressed);
    t->OnRButtonUp(t->HostToWnd(pt));
    m_nPressed = -1;
    ReleaseCapture();
}

LRESULT CTradeVirtualWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Meaningful for the mouse messages in client coordinates; the wheel message carries screen
    // coordinates, and its branch does not use the point.
    const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    switch (message) {
    // Reports the background as erased: OnPaint covers the view itself, and erasing before it
    // would flicker.
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: OnPaint(); return 0;
    case WM_SIZE: OnSize(UINT(wParam), LOWORD(lParam), HIWORD(lParam)); return 0;
    case WM_TIMER:
        if (wParam == TILE_HOST_TIMER_REFRESH || wParam == TILE_HOST_TIMER_COMBOS) {
            OnTimer(UINT_PTR(wParam));
            return 0;
        }
        // Timers of other ids go on to the base class.
        break;
    case WM_VSCROLL: OnVScroll(LOWORD(wParam), short(HIWORD(wParam))); return 0;
    case WM_MOUSEWHEEL:
        OnMouseWheel(GET_WHEEL_DELTA_WPARAM(wParam));
        return 0;
    case WM_MOUSEMOVE: OnMouseMove(pt); return 0;
    case WM_LBUTTONDOWN: OnLButtonDown(pt); return 0;
    case WM_LBUTTONUP: OnLButtonUp(pt); return 0;
    case WM_LBUTTONDBLCLK: OnLButtonDblClk(pt); return 0;
    case WM_RBUTTONDOWN: OnRButtonDown(pt); return 0;
    case WM_RBUTTONUP: OnRButtonUp(pt); return 0;
    case WM_MOUSELEAVE:
        m_bTracking = 0;
        if (Valid(m_nHover)) {
            Tile(m_nHover)->OnMouseLeave();
            // Cleared, so that a click without a new move finds no tile.
            m_nHover = -1;
        }
        break;
    case WM_CAPTURECHANGED:
        if (m_pDragHandler && m_pDragHandler->IsDragging()) {
            POINT cur{};
            ::GetCursorPos(&cur);
            // Ends the drag when the capture is lost in the middle of it. The message has no
            // pointer position, so the cursor is asked, in screen coordinates like the other drag
            // calls.
            m_pDragHandler->EndDrag(cur.x, cur.y, false);
        }
        break;
    case WM_TILE_RESET_COMBOS: return ResetComboSelections();
    case WM_USER + 1:
        // The tip's own expiry notice ends here; other codes of this message go to the base class.
        if (wParam == WM_TILE_TIP_EXPIRED_CODE) return 0;
        break;
    default: break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
