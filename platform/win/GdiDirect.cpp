// Solid fills written straight into a memory DC's picture (see GdiImpl.h).
#include "win/GdiImpl.h"

#include <algorithm>

namespace {

// The picture of a memory DC that draws through its own painter with no
// transform beyond the viewport origin; null otherwise.
QImage* DirectPicture(CDC::Impl& d)
{
    if (!d.memory || !d.s.image || !d.painter || d.readable != d.s.image.get() || d.window) return nullptr;
    if (!d.base.isIdentity()) return nullptr;
    QImage* img = d.s.image.get();
    const QImage::Format f = img->format();
    if (f != QImage::Format_ARGB32_Premultiplied && f != QImage::Format_RGB32 && f != QImage::Format_ARGB32)
        return nullptr;
    return img;
}

void FillDevice(QImage* img, const QRegion* clip, QRect r, uint32_t pixel)
{
    r = r.intersected(img->rect());
    if (r.isEmpty()) return;
    uchar* bits = img->bits();
    const qsizetype stride = img->bytesPerLine();
    auto fill = [&](const QRect& part) {
        for (int y = part.top(); y <= part.bottom(); ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bits + y * stride);
            std::fill(row + part.left(), row + part.left() + part.width(), pixel);
        }
    };
    if (!clip) {
        fill(r);
        return;
    }
    for (const QRect& c : *clip) {
        const QRect part = c.intersected(r);
        if (!part.isEmpty()) fill(part);
    }
}

} // namespace

bool gdi::FillDirect(CDC::Impl& d, const QRect& logical, COLORREF color)
{
    QImage* img = DirectPicture(d);
    if (!img) return false;
    if (logical.isEmpty()) return true;
    const uint32_t pixel = 0xFF000000u | uint32_t(GetRValue(color)) << 16 | uint32_t(GetGValue(color)) << 8 | GetBValue(color);
    FillDevice(img, d.s.hasClip ? &d.s.clip : nullptr, logical.translated(d.s.org), pixel);
    return true;
}

bool gdi::RectangleDirect(CDC::Impl& d, const QRect& logical, COLORREF pen, const COLORREF* fill)
{
    // Outlines of two pixels or more each way; anything smaller the painter draws.
    if (logical.width() < 2 || logical.height() < 2 || !DirectPicture(d)) return false;
    const int l = logical.left(), t = logical.top(), r = logical.right(), b = logical.bottom();
    if (fill && logical.width() > 2 && logical.height() > 2) FillDirect(d, QRect(l + 1, t + 1, r - l - 1, b - t - 1), *fill);
    FillDirect(d, QRect(l, t, r - l + 1, 1), pen);
    FillDirect(d, QRect(l, b, r - l + 1, 1), pen);
    FillDirect(d, QRect(l, t + 1, 1, b - t - 1), pen);
    FillDirect(d, QRect(r, t + 1, 1, b - t - 1), pen);
    return true;
}
