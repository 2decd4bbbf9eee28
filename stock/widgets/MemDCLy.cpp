/*
 * Draws into a bitmap of the rectangle's size, which the destructor copies out in a single blit,
 * so the target DC must outlive this object.
 */
#include "widgets/MemDCLy.h"

#include <algorithm>

CMemDCLy::CMemDCLy(CDC* pDC, const CRect& rect, BOOL) : m_pDC(pDC), m_rect(rect)
{
    CreateCompatibleDC(pDC);
    m_bitmap.CreateCompatibleBitmap(pDC, m_rect.Width(), m_rect.Height());
    m_pOldBitmap = SelectObject(&m_bitmap);
}

CMemDCLy::~CMemDCLy()
{
    if (m_pDC && m_rect.Width() > 0 && m_rect.Height() > 0)
        m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, 0, 0, SRCCOPY);
    // A bitmap that is still selected into a DC cannot be deleted, so the previous one goes back
    // first.
    if (m_pOldBitmap) SelectObject(m_pOldBitmap);
    m_bitmap.DeleteObject();
    DeleteDC();
}

void DrawBitmapInRect(CDC* pDC, CBitmap* pBitmap, const CRect& rect)
{
    if (!pDC || !pBitmap || !pBitmap->GetSafeHandle()) return;
    BITMAP bm{};
    pBitmap->GetBitmap(&bm);
    // A 20 by 30 bitmap in a 50 by 10 rectangle is copied as 20 by 10.
    const int w = std::min(rect.Width(), static_cast<int>(bm.bmWidth));
    const int h = std::min(rect.Height(), static_cast<int>(bm.bmHeight));
    if (w <= 0 || h <= 0) return;
    CDC mem;
    mem.CreateCompatibleDC(pDC);
    CBitmap* old = mem.SelectObject(pBitmap);
    pDC->BitBlt(rect.left, rect.top, w, h, &mem, 0, 0, SRCCOPY);
    if (old) mem.SelectObject(old);
}
