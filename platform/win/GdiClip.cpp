// Questions about a DC's clip.
#include "win/GdiImpl.h"

BOOL CDC::RectVisible(LPCRECT rect) const
{
    if (!rect) return FALSE;
    CRect r(*rect);
    r.NormalizeRect();
    if (r.IsRectEmpty()) return FALSE;
    const gdi::DcState& s = m_pImpl->s;
    if (!s.hasClip) return TRUE;
    return s.clip.intersects(QRect(r.left + s.org.x(), r.top + s.org.y(), r.Width(), r.Height())) ? TRUE : FALSE;
}
