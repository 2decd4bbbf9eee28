/*
 * Draws whole bitmaps through a temporary memory context; both drawing calls ask BitmapSize first,
 * and its 0 by 0 answer for a null or empty bitmap makes them draw nothing.
 */
#include "shell/ChromeDraw.h"

CSize BitmapSize(CBitmap* bitmap)
{
    BITMAP bm{};
    if (!bitmap || !bitmap->GetSafeHandle() || !bitmap->GetBitmap(&bm)) return CSize(0, 0);
    return CSize(bm.bmWidth, bm.bmHeight);
}

void StretchBitmapInto(CDC* dc, CBitmap* bitmap, const CRect& rect)
{
    const CSize size = BitmapSize(bitmap);
    if (size.cx <= 0 || size.cy <= 0 || rect.IsRectEmpty()) return;
    CDC mem;
    mem.CreateCompatibleDC(dc);
    CBitmap* old = mem.SelectObject(bitmap);
    dc->StretchBlt(rect.left, rect.top, rect.Width(), rect.Height(), &mem, 0, 0, size.cx, size.cy, SRCCOPY);
    // Deselects the caller's bitmap before the context goes, leaving it free for use elsewhere.
    mem.SelectObject(old);
}

void DrawBitmapKeyed(CDC* dc, CBitmap* bitmap, int x, int y, COLORREF key)
{
    const CSize size = BitmapSize(bitmap);
    if (size.cx <= 0 || size.cy <= 0) return;
    CDC mem;
    mem.CreateCompatibleDC(dc);
    CBitmap* old = mem.SelectObject(bitmap);
    dc->TransparentBlt(x, y, size.cx, size.cy, &mem, 0, 0, size.cx, size.cy, key);
    mem.SelectObject(old);
}
