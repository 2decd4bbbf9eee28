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

bool gdi::DottedLineDirect(CDC::Impl& d, QPoint from, QPoint to, COLORREF color, int on, int off, bool phaseAtStart)
{
    const bool across = from.y() == to.y() && to.x() > from.x();
    const bool down = from.x() == to.x() && to.y() > from.y();
    CDC::Impl::Direct direct;
    if ((!across && !down) || on <= 0 || off < 0 || !d.DirectPixels(direct, true)) return false;
    const QRgb value = qRgb(GetRValue(color), GetGValue(color), GetBValue(color));
    const int period = on + off;
    const QRect line = across ? QRect(from.x(), from.y(), to.x() - from.x(), 1) : QRect(from.x(), from.y(), 1, to.y() - from.y());
    // The painter cuts a line at one pixel before its device's edge first,
    // and its dots count from there.
    QPoint start = from + direct.shift;
    if (!phaseAtStart) start = QPoint(std::max(start.x(), -1), std::max(start.y(), -1));
    uchar* bits = const_cast<uchar*>(direct.image->constBits()); // DirectPixels: detached
    const qsizetype stride = direct.image->bytesPerLine();
    ForEachClipPiece(direct, line.translated(direct.shift), [&](const QRect& piece) {
        if (across) {
            // Dot by dot: the first one that reaches the piece, then a period on.
            auto* row = reinterpret_cast<QRgb*>(bits + piece.top() * stride);
            int x = start.x() + (piece.left() - start.x()) / period * period;
            for (; x <= piece.right(); x += period) {
                const int a = std::max(x, piece.left()), b = std::min(x + on - 1, piece.right());
                if (a <= b) std::fill(row + a, row + b + 1, value);
            }
        } else {
            for (int y = piece.top(); y <= piece.bottom(); ++y)
                if ((y - start.y()) % period < on) reinterpret_cast<QRgb*>(bits + y * stride)[piece.left()] = value;
        }
    });
    return true;
}

BOOL DashedRowAt(CDC* to, int x1, int x2, int y, int on, int off, COLORREF color)
{
    return to && x2 > x1 && to->m_pImpl->s.rop2 == R2_COPYPEN &&
        gdi::DottedLineDirect(*to->m_pImpl, QPoint(x1, y), QPoint(x2, y), color, on, off, true);
}
