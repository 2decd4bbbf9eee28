/*
 * A translucent pop-up that carries a copied picture along with the pointer. A drag runs Create,
 * Place, CaptureImage, Arm, then DragTo for the moves and EndDrag for the release. Place comes
 * before CaptureImage because the placed size sets the bitmap's size while the window itself is
 * still empty. The armed and dragging flags carry the state: DragTo refuses moves until Arm has
 * run, and EndDrag clears both.
 */
#include "grid/DragShowWnd.h"

#include "widgets/MemDCLy.h"
#include "win/PopupWindow.h"
#include "win/SysColors.h"

#include <cstdlib>

CDragShowWnd::~CDragShowWnd() { DestroyWindow(); }

BOOL CDragShowWnd::Create(CWnd*)
{
    if (GetSafeHwnd()) return TRUE;
    if (!CreateWnd(nullptr, CRect(0, 0, 0, 0), u"", false)) return FALSE;
    MakeToolPopup(this);
    SetLayeredWindowAttributes(this, 0, 178, LWA_ALPHA);
    return TRUE;
}

void CDragShowWnd::Place(const CRect& rect)
{
    m_rectPlaced = rect;
    ShowWindow(SW_HIDE);
    MoveWindow(rect.left, rect.top, rect.Width(), rect.Height(), FALSE);
}

BOOL CDragShowWnd::CaptureImage(CDC* pDC, const CRect& rect)
{
    if (!pDC) return FALSE;
    // The DC goes first, as a bitmap still selected into a DC cannot be deleted.
    m_dcPicture.DeleteDC();
    m_bmpPicture.DeleteObject();
    CRect client;
    GetClientRect(&client);
    if (client.IsRectEmpty()) client = CRect(0, 0, m_rectPlaced.Width(), m_rectPlaced.Height());
    m_dcPicture.CreateCompatibleDC(pDC);
    m_bHasPicture = m_bmpPicture.CreateCompatibleBitmap(pDC, client.Width(), client.Height());
    if (m_bHasPicture) {
        m_dcPicture.SelectObject(&m_bmpPicture);
        m_dcPicture.BitBlt(0, 0, rect.Width(), rect.Height(), pDC, rect.left, rect.top, SRCCOPY);
    }
    Invalidate(FALSE);
    return TRUE;
}

void CDragShowWnd::Arm(CPoint offset, CPoint ptScreen)
{
    m_ptOffset = offset;
    m_ptStart = m_ptLast = ptScreen;
    m_bArmed = TRUE;
    m_bDragging = m_bJustStarted = FALSE;
    ShowWindow(SW_HIDE);
}

// The move that starts the drag only sets the flags; the window appears with the next one. After a
// press at x = 100, 105 is still a click and 106 starts a drag.
BOOL CDragShowWnd::DragTo(int x, int y)
{
    if (!m_bArmed) return FALSE;
    if (m_bDragging) {
        m_bJustStarted = FALSE;
        MoveWindow(x - m_ptOffset.x, y - m_ptOffset.y, m_rectPlaced.Width(), m_rectPlaced.Height(), FALSE);
        // SW_SHOWNA shows the window without activating it, so the focus stays where it was.
        ShowWindow(SW_SHOWNA);
        if (std::abs(x - m_ptLast.x) > 3 || std::abs(y - m_ptLast.y) > 3) m_ptLast = CPoint(x, y);
        return TRUE;
    }
    if (std::abs(x - m_ptStart.x) > 5 || std::abs(y - m_ptStart.y) > 5) {
        m_bDragging = m_bJustStarted = TRUE;
        return TRUE;
    }
    return FALSE;
}

void CDragShowWnd::EndDrag()
{
    ShowWindow(SW_HIDE);
    m_bDragging = m_bArmed = m_bJustStarted = FALSE;
}

LRESULT CDragShowWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ERASEBKGND) return 1;
    if (message != WM_PAINT) return CWnd::WindowProc(message, wParam, lParam);
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paint, rc);
    dc.FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
    if (m_bHasPicture) dc.BitBlt(0, 0, rc.Width(), rc.Height(), &m_dcPicture, 0, 0, SRCCOPY);
    return 0;
}
