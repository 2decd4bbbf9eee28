// Solid fills written straight into a memory DC's picture (see GdiImpl.h).
#include "win/GdiImpl.h"

#include <algorithm>

bool gdi::FillDirect(CDC::Impl& d, const QRect& logical, COLORREF color)
{
    CDC::Impl::Direct direct;
    if (!d.DirectPixels(direct, true)) return false;
    if (!logical.isEmpty()) d.DirectFill(direct, logical, color);
    return true;
}

bool gdi::RectangleDirect(CDC::Impl& d, const QRect& logical, COLORREF pen, const COLORREF* fill)
{
    // Outlines of two pixels or more each way; anything smaller the painter draws.
    CDC::Impl::Direct direct;
    if (logical.width() < 2 || logical.height() < 2 || !d.DirectPixels(direct, true)) return false;
    const int l = logical.left(), t = logical.top(), r = logical.right(), b = logical.bottom();
    if (fill && logical.width() > 2 && logical.height() > 2) FillDirect(d, QRect(l + 1, t + 1, r - l - 1, b - t - 1), *fill);
    FillDirect(d, QRect(l, t, r - l + 1, 1), pen);
    FillDirect(d, QRect(l, b, r - l + 1, 1), pen);
    FillDirect(d, QRect(l, t + 1, 1, b - t - 1), pen);
    FillDirect(d, QRect(r, t + 1, 1, b - t - 1), pen);
    return true;
}
