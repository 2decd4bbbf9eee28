// Questions about a DC's clip.
#include "win/GdiImpl.h"

BOOL CDC::RectVisible(LPCRECT rect) const
{
    if (!rect) return FALSE;
    CRect r(*rect);
    // Must precede the empty test, or a rectangle given right to left would count as empty.
    r.NormalizeRect();
    if (r.IsRectEmpty()) return FALSE;
    const gdi::DcState& s = m_pImpl->s;
    if (!s.hasClip) return TRUE;
    // The clip is stored with org added: when org.x() is 10, a left edge of 0 is tested at 10.
    return s.clip.intersects(QRect(r.left + s.org.x(), r.top + s.org.y(), r.Width(), r.Height())) ? TRUE : FALSE;
}

int CDC::GetClipBox(LPRECT rect) const
{
    if (!rect) return RGN_ERROR;
    const gdi::DcState& s = m_pImpl->s;
    // Stays empty without a clip or picture, giving NULLREGION.
    QRect box;
    if (s.hasClip) {
        box = s.clip.boundingRect();
    } else if (const QImage* img = s.image.get()) {
        box = img->rect();
    } else if (m_pImpl->readable) {
        box = m_pImpl->readable->rect();
    }
    box.translate(-s.org);
    rect->left = box.left();
    rect->top = box.top();
    // RECT edges are exclusive, unlike QRect::right(): left 0 and width 10 give 10, not 9.
    rect->right = box.left() + box.width();
    rect->bottom = box.top() + box.height();
    if (box.isEmpty()) return NULLREGION;
    return (s.hasClip && s.clip.rectCount() > 1) ? COMPLEXREGION : SIMPLEREGION;
}
