/*
 * Draws a scroll bar as a track and a thumb, and turns mouse actions into scroll messages for the
 * parent window. m_info holds range, page and position, and GetThumb derives the thumb's pixels
 * from it for painting, hit-testing and dragging alike. The mouse handlers leave m_info.nPos
 * alone: they send a code, and the thumb moves when the parent answers with SetScrollInfo or
 * SetScrollPos.
 */
#include "win/ScrollBar.h"
#include "win/Gdi.h"

#include <algorithm>

BEGIN_MESSAGE_MAP(CScrollBar, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CScrollBar::CScrollBar() = default;

BOOL CScrollBar::Create(DWORD style, const RECT& rect, CWnd* parent, UINT id)
{
    m_style = style;
    m_nId = id;
    return CreateWnd(parent, rect, u"", true);
}

BOOL CScrollBar::GetScrollInfo(LPSCROLLINFO info, UINT mask) const
{
    if (!info || info->cbSize != sizeof(SCROLLINFO)) return FALSE;
    // The record's own fMask wins; the mask argument counts only when fMask is 0.
    const UINT m = info->fMask ? info->fMask : mask;
    if (m & SIF_RANGE) {
        info->nMin = m_info.nMin;
        info->nMax = m_info.nMax;
    }
    if (m & SIF_PAGE) info->nPage = m_info.nPage;
    if (m & SIF_POS) info->nPos = m_info.nPos;
    if (m & SIF_TRACKPOS) info->nTrackPos = m_info.nTrackPos;
    return TRUE;
}

int CScrollBar::SetScrollInfo(LPSCROLLINFO info, BOOL redraw)
{
    if (!info || info->cbSize != sizeof(SCROLLINFO)) return m_info.nPos;
    if (info->fMask & SIF_RANGE) {
        m_info.nMin = info->nMin;
        m_info.nMax = std::max(info->nMin, info->nMax);
    }
    if (info->fMask & SIF_PAGE) m_info.nPage = info->nPage;
    if (info->fMask & SIF_POS) m_info.nPos = info->nPos;
    // As the platform keeps it: min <= pos <= max - page + 1.
    const int page = static_cast<int>(std::min<UINT>(m_info.nPage, static_cast<UINT>(m_info.nMax - m_info.nMin + 1)));
    // Range 0 to 100 with page 10 gives a last position of 100 - 9 = 91; with page 0 it is 100.
    // The clamp runs whichever fields were set, so a smaller range or a larger page also pulls the
    // position back.
    const int top = std::max(m_info.nMin, m_info.nMax - std::max(page - 1, 0));
    m_info.nPos = std::clamp(m_info.nPos, m_info.nMin, top);
    if (redraw) Invalidate(FALSE);
    return m_info.nPos;
}

int CScrollBar::SetScrollPos(int pos, BOOL redraw)
{
    const int old = m_info.nPos;
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(&si, redraw);
    return old;
}

void CScrollBar::SetScrollRange(int minPos, int maxPos, BOOL redraw)
{
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE, minPos, maxPos, 0, 0, 0};
    SetScrollInfo(&si, redraw);
}

int CScrollBar::Length() const
{
    CRect rc;
    GetClientRect(&rc);
    return IsVertical() ? rc.Height() : rc.Width();
}

void CScrollBar::GetThumb(int& start, int& length) const
{
    const int total = Length();
    const int span = m_info.nMax - m_info.nMin + 1;
    const int page = m_info.nPage > 0 ? static_cast<int>(m_info.nPage) : 1;
    // A 200-pixel bar with range 0 to 100 and page 10 gets a thumb of 200 * 10 / 101 = 19 pixels.
    // The minimum of 8 gives way on a shorter bar, because clamp needs ordered bounds.
    length = span > 0 ? std::clamp(total * page / span, std::min(8, total), total) : total;
    const int travel = span - page;
    start = travel > 0 ? (total - length) * (m_info.nPos - m_info.nMin) / travel : 0;
}

void CScrollBar::Notify(int code, int pos)
{
    if (CWnd* parent = GetParent())
        parent->SendMessage(IsVertical() ? WM_VSCROLL : WM_HSCROLL, MAKEWPARAM(code, pos),
                            reinterpret_cast<LPARAM>(m_hWnd));
}

void CScrollBar::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    dc.FillSolidRect(&rc, m_crTrack);
    int start = 0, length = 0;
    GetThumb(start, length);
    CRect thumb = IsVertical() ? CRect(rc.left + 1, start, rc.right - 1, start + length)
                               : CRect(start, rc.top + 1, start + length, rc.bottom - 1);
    dc.FillSolidRect(&thumb, m_crThumb);
}

void CScrollBar::SetGround(COLORREF ground)
{
    if (ground == m_crGround) return;
    m_crGround = ground;
    const int r = GetRValue(ground), g = GetGValue(ground), b = GetBValue(ground);
    // The weights add up to 1000, so brightness is compared with 128 without a division. Ground
    // 47, 47, 47 gives 47000, which is dark: track 59, thumb 117.
    const bool light = r * 299 + g * 587 + b * 114 >= 128 * 1000;
    auto shade = [&](int by) {
        auto c = [by](int v) { return std::clamp(v + by, 0, 255); };
        return RGB(c(r), c(g), c(b));
    };
    m_crTrack = light ? shade(-18) : shade(12);
    m_crThumb = light ? shade(-70) : shade(70);
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CScrollBar::OnLButtonDown(UINT, CPoint pt)
{
    int start = 0, length = 0;
    GetThumb(start, length);
    const int at = Along(pt);
    if (at < start)
        Notify(SB_PAGEUP, 0);
    else if (at >= start + length)
        Notify(SB_PAGEDOWN, 0);
    else {
        m_bDragging = true;
        m_nDragOffset = at - start;
        // With the capture held, moves and the release still arrive when the pointer leaves the
        // bar.
        SetCapture();
    }
}

void CScrollBar::OnMouseMove(UINT, CPoint pt)
{
    if (!m_bDragging) return;
    int start = 0, length = 0;
    GetThumb(start, length);
    const int room = Length() - length;
    const int span = m_info.nMax - m_info.nMin + 1 - std::max<int>(static_cast<int>(m_info.nPage), 1);
    // Reverses GetThumb: with 181 pixels of room and 91 steps, a thumb start of 90 gives 90 * 91 /
    // 181 = 45. A thumb that fills the bar has no room and stays at the minimum.
    const int pos = room > 0 ? m_info.nMin + std::clamp(Along(pt) - m_nDragOffset, 0, room) * span / room : m_info.nMin;
    // Stored before the parent is told, so its handler can read this position through
    // GetScrollInfo.
    m_info.nTrackPos = pos;
    Notify(SB_THUMBTRACK, pos);
}

void CScrollBar::OnLButtonUp(UINT, CPoint)
{
    if (!m_bDragging) return;
    m_bDragging = false;
    ReleaseCapture();
    Notify(SB_THUMBPOSITION, m_info.nTrackPos);
    Notify(SB_ENDSCROLL, 0);
}
