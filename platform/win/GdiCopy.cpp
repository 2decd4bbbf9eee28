// Copies of pictures onto a DC, written straight into the pixels the DC's
// painter draws on where that is a plain 32-bit picture (a window's backing
// store, a memory DC's bitmap). The painter splits a tall narrow copy (the
// column of a cross-hair) into one span per row and hands runs of them to
// helper threads, which costs far more than the few pixels; rows copied
// here cost what they hold.
#include "win/GdiImpl.h"

#include <QPaintEngine>

#include <cstring>
#include <vector>

namespace {

bool Plain32(const QImage& img)
{
    return img.devicePixelRatio() == 1.0 &&
        (img.format() == QImage::Format_RGB32 || img.format() == QImage::Format_ARGB32_Premultiplied);
}

// The offset by which a painter's coordinates land on its device, when that
// is a whole-pixel shift and nothing else.
bool WholeShift(const QTransform& t, QPoint& shift)
{
    if (t.type() > QTransform::TxTranslate) return false;
    const int dx = int(t.dx()), dy = int(t.dy());
    if (qreal(dx) != t.dx() || qreal(dy) != t.dy()) return false;
    shift = QPoint(dx, dy);
    return true;
}

// Copies an area from one 32-bit picture into another: destination pixel d
// takes source pixel d + from; each rectangle is cut to `limit` first. A
// region comes in bands of pieces side by side (a cross-hair's two columns,
// a box beside them): each row of a band is copied across all its pieces
// before the next, so that a row's memory is reached once, not once per
// piece, down a tall band. opaque: the source's fourth byte means nothing
// and becomes opaque (an RGB picture onto a premultiplied one).
void CopyBands(uchar* bits, qsizetype stride, const uchar* srcBits, qsizetype srcStride, QPoint from,
               const QRegion& area, const QRect& limit, bool opaque)
{
    std::vector<QRect> band;
    auto copyBand = [&] {
        if (band.empty()) return;
        for (int y = band.front().top(); y <= band.front().bottom(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(bits + y * stride);
            const auto* source = reinterpret_cast<const QRgb*>(srcBits + (y + from.y()) * srcStride) + from.x();
            for (const QRect& r : band) {
                const size_t count = size_t(r.width());
                QRgb* out = row + r.left();
                const QRgb* in = source + r.left();
                if (opaque) {
                    for (size_t i = 0; i < count; ++i) out[i] = in[i] | 0xFF000000u;
                } else if (count <= 4) {
                    // A narrow column (a cross-hair's line): a call per row
                    // would cost more than its pixels.
                    for (size_t i = 0; i < count; ++i) out[i] = in[i];
                } else {
                    std::memcpy(out, in, count * sizeof(QRgb));
                }
            }
        }
        band.clear();
    };
    for (const QRect& rect : area) {
        const QRect r = rect.intersected(limit);
        if (r.isEmpty()) continue;
        if (!band.empty() && (band.front().top() != r.top() || band.front().bottom() != r.bottom())) copyBand();
        band.push_back(r);
    }
    copyBand();
}

} // namespace

bool gdi::CopyIntoPainterPixels(QPainter* p, const QImage& src, QPoint srcAt, const QRegion& area)
{
    if (!p || !p->isActive() || !Plain32(src)) return false;
    // Only an opaque source or a copy between premultiplied pictures is a
    // copy of the values; anything else the painter converts.
    QPaintEngine* engine = p->paintEngine();
    if (!engine || engine->type() != QPaintEngine::Raster) return false;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image) return false;
    auto* dst = static_cast<QImage*>(device);
    if (!Plain32(*dst) || !dst->isDetached()) return false;
    const bool opaque = src.format() == QImage::Format_RGB32;
    // Pixels of the same format are copied as they are, as the painter
    // copies them; an opaque picture onto a premultiplied one becomes opaque.
    const bool same = src.format() == dst->format();
    if (!opaque && dst->format() != QImage::Format_ARGB32_Premultiplied) return false;
    if (p->compositionMode() != QPainter::CompositionMode_Source &&
        !(opaque && p->compositionMode() == QPainter::CompositionMode_SourceOver))
        return false;
    if (p->opacity() != 1.0) return false;
    QPoint shift;
    if (!WholeShift(p->deviceTransform(), shift)) return false;

    // Where the painter may draw, in the device's pixels: its own clip and
    // the part of the device the paint is for.
    QRegion where(dst->rect());
    if (p->hasClipping()) where &= p->clipRegion().translated(shift);
    const QRegion system = engine->systemClip();
    if (!system.isEmpty()) where &= system;
    const QRegion target = area.translated(shift) & where;
    // Device point d takes the source pixel at d - shift + srcAt.
    const QPoint from = srcAt - shift;
    const QRect readable = src.rect().translated(-from);
    uchar* bits = const_cast<uchar*>(dst->constBits()); // detached: writing does not touch a copy
    const qsizetype stride = dst->bytesPerLine();
    // The fourth byte of a 32-bit RGB picture means nothing: onto another
    // format it becomes opaque, as the painter's conversion makes it.
    CopyBands(bits, stride, src.constBits(), src.bytesPerLine(), from, target, readable, !same);
    return true;
}

bool gdi::CopyDirect(CDC::Impl& to, QPoint at, const QImage& src, const QRect& part)
{
    CDC::Impl::Direct direct;
    if (!Plain32(src) || !to.DirectPixels(direct, true)) return false;
    QImage& dst = *direct.image;
    if (dst.constBits() == src.constBits()) return false;
    const bool opaque = src.format() == QImage::Format_RGB32;
    if (!opaque && (dst.format() != QImage::Format_ARGB32_Premultiplied)) return false;
    const bool same = src.format() == dst.format();
    const QRect readable = part.intersected(src.rect());
    // Device point d takes the source pixel at d + from.
    const QPoint from = part.topLeft() - at - direct.shift;
    uchar* bits = const_cast<uchar*>(dst.constBits()); // DirectPixels: detached
    const qsizetype stride = dst.bytesPerLine();
    ForEachClipPiece(direct, readable.translated(-from), [&](const QRect& r) {
        const size_t count = size_t(r.width());
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(bits + y * stride) + r.left();
            const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y + from.y())) + r.left() + from.x();
            if (same) {
                std::memcpy(out, in, count * sizeof(QRgb));
            } else {
                for (size_t i = 0; i < count; ++i) out[i] = in[i] | 0xFF000000u;
            }
        }
    });
    return true;
}

namespace {

// Each of the four bytes of x times a / 255, rounded as the painter rounds.
inline QRgb ByteMul(QRgb x, uint a)
{
    uint t = (x & 0xff00ffu) * a;
    t = (t + ((t >> 8) & 0xff00ffu) + 0x800080u) >> 8;
    t &= 0xff00ffu;
    x = ((x >> 8) & 0xff00ffu) * a;
    x = x + ((x >> 8) & 0xff00ffu) + 0x800080u;
    x &= 0xff00ff00u;
    return x | t;
}

} // namespace

bool gdi::BlendDirect(CDC::Impl& to, QPoint at, const QImage& src, const QRect& part)
{
    CDC::Impl::Direct direct;
    if (src.format() != QImage::Format_ARGB32_Premultiplied || src.devicePixelRatio() != 1.0) return false;
    if (to.s.rop2 != R2_COPYPEN || !to.DirectPixels(direct, true)) return false;
    QImage& dst = *direct.image;
    if (dst.constBits() == src.constBits()) return false;
    // An opaque picture keeps its fourth byte opaque, whatever was there.
    const QRgb keep = dst.format() == QImage::Format_RGB32 ? 0xFF000000u : 0u;
    const QRect readable = part.intersected(src.rect());
    // Device point d takes the source pixel at d + from.
    const QPoint from = part.topLeft() - at - direct.shift;
    uchar* bits = const_cast<uchar*>(dst.constBits()); // DirectPixels: detached
    const qsizetype stride = dst.bytesPerLine();
    ForEachClipPiece(direct, readable.translated(-from), [&](const QRect& r) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            auto* out = reinterpret_cast<QRgb*>(bits + y * stride) + r.left();
            const auto* in = reinterpret_cast<const QRgb*>(src.constScanLine(y + from.y())) + r.left() + from.x();
            for (int i = 0; i < r.width(); ++i) {
                const QRgb s = in[i];
                if (s >= 0xFF000000u)
                    out[i] = s;
                else if (s != 0)
                    out[i] = (s + ByteMul(out[i], qAlpha(~s))) | keep;
            }
        }
    });
    return true;
}

bool gdi::BltDirect(CDC::Impl& to, QPoint at, CDC::Impl& from, const QRect& part)
{
    from.NoteAccess();
    from.EnsureWindowPicture();
    const QImage* src = from.readable;
    QPoint shift;
    if (!src || !Plain32(*src) || !WholeShift(from.Xform(), shift)) return false;
    if (CopyDirect(to, at, *src, part.translated(shift))) return true;
    QPainter* p = to.Prepare(QPainter::CompositionMode_Source);
    QPaintEngine* engine = p ? p->paintEngine() : nullptr;
    QPaintDevice* device = engine ? engine->paintDevice() : nullptr;
    // A copy within one picture (a scroll) may overlap itself: the painter
    // orders its rows.
    if (!device || (device->devType() == QInternal::Image && static_cast<QImage*>(device)->constBits() == src->constBits()))
        return false;
    return gdi::CopyIntoPainterPixels(p, *src, part.topLeft() + shift - at, QRegion(QRect(at, part.size())));
}

void CopyPictureAt(CDC* to, int x, int y, const CBitmap* from)
{
    const gdi::CPrintPlacedTexts printAfter;
    const QImage* src = from ? from->GetImage() : nullptr;
    if (src && to) gdi::CarryPictureTexts(*to->m_pImpl, QPoint(x, y), from->ImageData(), QRegion(src->rect()));
    if (src && to && gdi::CopyDirect(*to->m_pImpl, QPoint(x, y), *src, src->rect())) return;
    QPainter* p = src && to ? to->GetPainter() : nullptr;
    if (!p) return;
    p->setCompositionMode(QPainter::CompositionMode_Source);
    if (gdi::CopyIntoPainterPixels(p, *src, QPoint(-x, -y), QRegion(QRect(QPoint(x, y), src->size())))) return;
    p->drawImage(QPoint(x, y), *src);
}

void BlendPictureAt(CDC* to, int x, int y, const QImage& src, const RECT& part)
{
    const QRect r(part.left, part.top, part.right - part.left, part.bottom - part.top);
    if (!to || r.isEmpty() || gdi::BlendDirect(*to->m_pImpl, QPoint(x, y), src, r)) return;
    if (QPainter* p = to->GetPainter()) p->drawImage(QPoint(x, y), src, r);
}

void CopyPictureArea(CDC* to, const CBitmap* from, const QRegion& area)
{
    const gdi::CPrintPlacedTexts printAfter;
    const QImage* src = from ? from->GetImage() : nullptr;
    QPainter* p = src && to ? to->GetPainter() : nullptr;
    if (!p) return;
    gdi::CarryPictureTexts(*to->m_pImpl, QPoint(0, 0), from->ImageData(), area);
    p->setCompositionMode(QPainter::CompositionMode_Source);
    if (gdi::CopyIntoPainterPixels(p, *src, QPoint(0, 0), area)) return;
    const QRect bounds = src->rect();
    for (const QRect& rect : area) {
        const QRect r = rect.intersected(bounds);
        if (r.isEmpty()) continue;
        // A view of just that part, so that no conversion walks the whole picture.
        const QImage part(src->constScanLine(r.top()) + r.left() * 4, r.width(), r.height(), src->bytesPerLine(),
                          src->format());
        p->drawImage(r.topLeft(), part);
    }
}

void CopyBitmapArea(CBitmap* to, const CBitmap* from, const QRegion& area)
{
    const gdi::CPrintPlacedTexts printAfter;
    QImage* dst = to ? to->GetImage() : nullptr;
    const QImage* src = from ? from->GetImage() : nullptr;
    if (!dst || !src || dst->size() != src->size() || dst->format() != src->format() || dst->depth() != 32) return;
    gdi::CarryBitmapTexts(to->ImageData(), from->ImageData(), area);
    uchar* bits = dst->bits(); // once: each call checks that the picture is not shared
    CopyBands(bits, dst->bytesPerLine(), src->constBits(), src->bytesPerLine(), QPoint(0, 0), area, dst->rect(),
              false);
}

void* GetPaintPixels(CDC* pPaintDC, int cx, int cy, long long& stride)
{
    QPainter* p = pPaintDC ? pPaintDC->GetPainter() : nullptr;
    QPaintEngine* engine = p && p->isActive() ? p->paintEngine() : nullptr;
    if (!engine || engine->type() != QPaintEngine::Raster || p->hasClipping()) return nullptr;
    QPaintDevice* device = engine->paintDevice();
    if (!device || device->devType() != QInternal::Image) return nullptr;
    auto* shown = static_cast<QImage*>(device);
    if (shown->format() != QImage::Format_RGB32 || shown->devicePixelRatio() != 1.0 || !shown->isDetached())
        return nullptr;
    QPoint shift;
    if (!WholeShift(p->deviceTransform(), shift)) return nullptr;
    if (!shown->rect().contains(QRect(shift, QSize(cx, cy)))) return nullptr;
    stride = shown->bytesPerLine();
    // Detached: writing through the bits touches no copy of the picture.
    uchar* first = const_cast<uchar*>(shown->constBits()) + shift.y() * stride + shift.x() * 4;
    gdi::NoteWindowPixels(first);
    return first;
}
