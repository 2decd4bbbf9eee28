/*
 * Shows a copied piece of the board in a layered popup that follows the pointer and then glides to
 * its drop. The calls run in order: Create once, then CaptureImage and Arm for a press, OnDragMove
 * for pointer moves and EndDrag on release. OnDragMove turns an armed press into a drag; EndDrag
 * picks the target and hands over to a timer. StepSlide does the rest on timer ticks and calls the
 * drop handler last, so the drop is reported after EndDrag has returned.
 */
#include "quoteboard/DragCellMoveWnd.h"

#include "widgets/MemDCLy.h"
#include "win/PopupWindow.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

BEGIN_MESSAGE_MAP(CDragCellMoveWnd, CWnd)
ON_WM_PAINT()
ON_WM_TIMER()
END_MESSAGE_MAP()

CDragCellMoveWnd::~CDragCellMoveWnd() { DestroyWindow(); }

BOOL CDragCellMoveWnd::Create(CWnd*)
{
    // A second call keeps the existing window and still reports success.
    if (GetSafeHwnd()) return TRUE;
    if (!CreateWnd(nullptr, CRect(0, 0, 500, 36), u"", false)) return FALSE;
    MakeToolPopup(this);
    // 178 is 70 percent of 255, the same opacity StepSlide starts its fade from.
    SetLayeredWindowAttributes(this, 0, 178, LWA_ALPHA);
    return TRUE;
}

BOOL CDragCellMoveWnd::CaptureImage(CDC* source, const CRect& rect)
{
    if (!source) return FALSE;
    // The old DC goes first, because GDI does not delete a bitmap that is still selected into a
    // DC.
    m_dcPicture.DeleteDC();
    m_bmpPicture.DeleteObject();
    m_rcPicture = CRect(0, 0, rect.Width(), rect.Height());
    m_dcPicture.CreateCompatibleDC(source);
    // An empty rectangle still asks for a bitmap of at least one pixel each way.
    if (m_bmpPicture.CreateCompatibleBitmap(source, std::max(1, rect.Width()), std::max(1, rect.Height()))) {
        m_dcPicture.SelectObject(&m_bmpPicture);
        m_dcPicture.BitBlt(0, 0, rect.Width(), rect.Height(), source, rect.left, rect.top, SRCCOPY);
    }
    Invalidate(FALSE);
    return TRUE;
}

void CDragCellMoveWnd::Arm(CPoint press, CPoint grab)
{
    m_ptPress = press;
    m_ptGrab = grab;
    m_bArmed = TRUE;
    m_bDragging = FALSE;
    ShowWindow(SW_HIDE);
    SetLayeredWindowAttributes(this, 0, 178, LWA_ALPHA);
    KillTimer(DRAGCELL_TIMER_SLIDE);
}

BOOL CDragCellMoveWnd::OnDragMove(int x, int y)
{
    if (!m_bArmed) return FALSE;
    if (!m_bDragging) {
        // The pointer must leave a box of 5 pixels around the press: from (100,100), a move to
        // (105,95) is still a click, one to (106,100) starts the drag.
        if (std::abs(x - m_ptPress.x) <= 5 && std::abs(y - m_ptPress.y) <= 5) return FALSE;
        m_bDragging = TRUE;
        // The move that starts the drag only raises this flag and shows nothing; the next move
        // clears it and brings up the window.
        m_bCapturePending = TRUE;
        KillTimer(DRAGCELL_TIMER_SLIDE);
        return TRUE;
    }
    m_bCapturePending = FALSE;
    MoveWindow(x - m_ptGrab.x, y - m_ptGrab.y, m_rcPicture.Width(), m_rcPicture.Height(), FALSE);
    ShowWindow(SW_SHOWNA);
    return TRUE;
}

void CDragCellMoveWnd::EndDrag(BOOL cancel, int x, int y)
{
    if (cancel) {
        ShowWindow(SW_HIDE);
        m_pTarget = nullptr;
    } else if (m_bArmed && m_bDragging) {
        // The picture lies under the cursor: hidden, it is not the window
        // found there. The glide shows it again from its first step.
        ShowWindow(SW_HIDE);
        m_pTarget = FindDropTarget(x, y);
        // Without a target the picture returns to where its corner was at the press: press
        // (300,200) and grab (40,10) give (260,190).
        CPoint dest = m_ptPress - m_ptGrab;
        if (m_pTarget) {
            CRect rc;
            m_pTarget->GetWindowRect(&rc);
            dest = CPoint((rc.left + rc.right) / 2 - m_rcPicture.Width() / 2,
                          (rc.top + rc.bottom) / 2 - m_rcPicture.Height() / 2);
        }
        StartSlide(dest);
    }
    m_bArmed = m_bDragging = m_bCapturePending = FALSE;
}

CWnd* CDragCellMoveWnd::FindDropTarget(int x, int y) const
{
    // The search climbs from the window under the point through its parents. A hidden or disabled
    // window is passed over, but its parents are still tested.
    for (CWnd* w = WindowFromPoint(CPoint(x, y)); w; w = w->GetParent()) {
        if (!w->IsWindowVisible() || !w->IsWindowEnabled()) continue;
        for (const TargetTest& test : m_targets)
            if (test(w)) return w;
    }
    return nullptr;
}

void CDragCellMoveWnd::StartSlide(CPoint destination)
{
    CRect rc;
    GetWindowRect(&rc);
    // A step that shrinks by one each tick covers s(s+1)/2 pixels, so s is about the root of twice
    // the distance. For 200 across and 50 down the steps are 20 and 10, covering 210 and 55, and
    // the fade step is 70 / 20 = 3.
    int sx = int(std::sqrt(2.0f * float(std::abs(rc.left - destination.x))));
    int sy = int(std::sqrt(2.0f * float(std::abs(rc.top - destination.y))));
    if (sx || sy) m_nFadeStep = 70 / std::max(sx, sy);
    if (rc.left > destination.x) sx = -sx;
    if (rc.top > destination.y) sy = -sy;
    m_nStepX = sx;
    m_nStepY = sy;
    m_nFadeCount = 0;
    SetTimer(DRAGCELL_TIMER_SLIDE, 15);
}

void CDragCellMoveWnd::StepSlide()
{
    // Both steps at zero mean the glide is over. A drop already at its destination gets here on
    // the first tick.
    if (m_nStepX == 0 && m_nStepY == 0) {
        ShowWindow(SW_HIDE);
        SetLayeredWindowAttributes(this, 0, 178, LWA_ALPHA);
        KillTimer(DRAGCELL_TIMER_SLIDE);
        if (CWnd* target = m_pTarget) {
            // Cleared before the handler runs, so one drop is reported once.
            m_pTarget = nullptr;
            if (m_onDrop) m_onDrop(target);
        }
        return;
    }
    CRect rc;
    GetWindowRect(&rc);
    MoveWindow(rc.left + m_nStepX, rc.top + m_nStepY, rc.Width(), rc.Height(), FALSE);
    ShowWindow(SW_SHOWNA);
    // Each axis runs down to zero on its own, so the shorter one stops first.
    m_nStepX += m_nStepX > 0 ? -1 : (m_nStepX < 0 ? 1 : 0);
    m_nStepY += m_nStepY > 0 ? -1 : (m_nStepY < 0 ? 1 : 0);
    // Percent of full opacity turned into a byte: with a fade step of 3 the ticks give 178, then
    // 67 percent, which is 170.
    const int alpha = (70 - m_nFadeStep * m_nFadeCount) * 255 / 100;
    SetLayeredWindowAttributes(this, 0, BYTE(std::clamp(alpha, 0, 255)), LWA_ALPHA);
    if (70 - m_nFadeStep * (m_nFadeCount + 1) >= 0) ++m_nFadeCount;
}

void CDragCellMoveWnd::OnTimer(UINT_PTR id)
{
    if (id == DRAGCELL_TIMER_SLIDE) StepSlide();
}

void CDragCellMoveWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect client;
    GetClientRect(&client);
    CMemDCLy mem(&dc, client);
    if (m_bmpPicture.GetSafeHandle())
        mem.StretchBlt(0, 0, client.Width(), client.Height(), &m_dcPicture, 0, 0, m_rcPicture.Width(),
                       m_rcPicture.Height(), SRCCOPY);
}
