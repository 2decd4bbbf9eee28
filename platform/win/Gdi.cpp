/*
 * Provides the Windows GDI objects and device contexts on top of Qt. Pens, brushes, fonts, regions
 * and bitmaps enter a locked registry of live addresses, and a handle is simply its object's
 * address, so it can be checked before it is followed. A device context keeps its settings in one
 * copyable state, and most drawing asks Prepare for a painter with clip, origin and mode set,
 * while simple fills and lines may write a memory bitmap's pixels directly. Drawing on a visible
 * window outside its paint event collects in a scratch picture that Close copies to the screen. A
 * target must be closed before its state is reset.
 */
#include "win/GdiImpl.h"
#include "win/Window.h"

#include <QBackingStore>
#include <QPainterPath>
#include <QWidget>
#include <QWindow>

#include <malloc.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>
#include <unordered_set>

using namespace gdi;

// ---- the live objects ---------------------------------------------------------

namespace {

// Built on first use. A static GDI object reaches this lock and the registry inside its own
// constructor, so both are finished before it and destroyed after it.
std::mutex& RegistryLock()
{
    static std::mutex m;
    return m;
}

std::unordered_set<const CGdiObject*>& Registry()
{
    static std::unordered_set<const CGdiObject*> s;
    return s;
}

// The limits of one bitmap: larger requests fail instead of exhausting memory.
constexpr int kMaxBitmapSide = 32767;
// About 67 million pixels, or 256 MB at four bytes each. A picture 32767 wide may thus be at most
// 2048 high, although its height alone would pass the side limit.
constexpr qint64 kMaxBitmapPixels = 8192LL * 8192LL;

// Paints make and drop window-sized pictures (megabytes each) many times a
// second. With the allocator's defaults each one is a fresh mapping of the
// process's memory, faulted in page by page and unmapped again, which costs
// more than the painting. Pictures up to 32 MB come from the heap instead, and
// the heap keeps up to 16 MB free at its top for the next paint. Once per
// process, at the first picture.
bool KeepPicturesOnTheHeap()
{
    // Setting the thresholds explicitly also stops glibc from adjusting them by itself. A 3840 by
    // 2160 picture takes 33,177,600 bytes, just under this limit of 33,554,432.
    mallopt(M_MMAP_THRESHOLD, 32 << 20);
    mallopt(M_TRIM_THRESHOLD, 16 << 20);
    return true;
}

std::shared_ptr<QImage> NewImage(int w, int h)
{
    // The static initializer runs once, even when several threads ask for their first picture
    // together.
    [[maybe_unused]] static const bool tuned = KeepPicturesOnTheHeap();
    if (w <= 0 || h <= 0 || w > kMaxBitmapSide || h > kMaxBitmapSide || qint64(w) * h > kMaxBitmapPixels)
        return nullptr;
    auto img = std::make_shared<QImage>(w, h, QImage::Format_ARGB32_Premultiplied);
    if (img->isNull()) return nullptr;
    // QImage leaves its pixels uninitialized, so they are set to opaque black.
    img->fill(0xFF000000u);
    return img;
}

} // namespace

// Registration happens at construction, before any handle exists. An object can therefore be live
// and not yet created, which is why callers test m_hObject as well.
CGdiObject::CGdiObject(Kind kind) : m_kind(kind)
{
    std::lock_guard<std::mutex> lock(RegistryLock());
    Registry().insert(this);
}

CGdiObject::~CGdiObject()
{
    std::lock_guard<std::mutex> lock(RegistryLock());
    Registry().erase(this);
}

// Compares the address without following it, so a dangling pointer may be passed. The lock is
// released on return, so the answer holds only until somebody destroys the object.
bool CGdiObject::IsLive(const CGdiObject* p)
{
    if (!p) return false;
    std::lock_guard<std::mutex> lock(RegistryLock());
    return Registry().count(p) != 0;
}

CGdiObject* CGdiObject::FromHandle(HGDIOBJ h)
{
    auto* p = static_cast<CGdiObject*>(h);
    // Liveness must be tested first, because reading m_hObject of a destroyed object would touch
    // freed memory. The second test turns away an object that is live but whose handle was
    // deleted.
    if (!IsLive(p) || p->m_hObject != h) return nullptr;
    return p;
}

// Returns shared pointers, so the pictures stay alive for the caller after the lock is released,
// even if their bitmaps are deleted meanwhile.
std::vector<std::shared_ptr<QImage>> LiveBitmapPictures()
{
    std::vector<std::shared_ptr<QImage>> out;
    std::lock_guard<std::mutex> lock(RegistryLock());
    for (const CGdiObject* o : Registry())
        if (o->GetKind() == CGdiObject::Kind::Bitmap)
            if (const auto& image = static_cast<const CBitmap*>(o)->ImageData()) out.push_back(image);
    return out;
}

void CGdiObject::MarkCreated() { m_hObject = static_cast<HGDIOBJ>(this); }

// Frees what the handle stood for, while the C++ object stays registered and can be created again.
// A second call finds no handle and returns FALSE.
BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject) return FALSE;
    Release();
    m_hObject = nullptr;
    return TRUE;
}

// Returns what the font or bitmap query returns, or 0 on failure. The buffer must hold the
// complete structure; a shorter one is refused, not partly filled.
int CGdiObject::GetObject(int count, LPVOID buffer) const
{
    if (!m_hObject || !buffer) return 0;
    if (m_kind == Kind::Font) {
        if (count < static_cast<int>(sizeof(LOGFONTW))) return 0;
        return static_cast<const CFont*>(this)->GetLogFont(static_cast<LOGFONTW*>(buffer));
    }
    if (m_kind == Kind::Bitmap) {
        if (count < static_cast<int>(sizeof(BITMAP))) return 0;
        return static_cast<const CBitmap*>(this)->GetBitmap(static_cast<BITMAP*>(buffer));
    }
    return 0;
}

int GetObject(HGDIOBJ h, int count, LPVOID buffer)
{
    const CGdiObject* p = CGdiObject::FromHandle(h);
    return p ? p->GetObject(count, buffer) : 0;
}

template <class T>
static T* TypedFromHandle(HGDIOBJ h, CGdiObject::Kind kind)
{
    CGdiObject* p = CGdiObject::FromHandle(h);
    // The kind is compared before the downcast, so a pen's handle passed where a brush is expected
    // gives null and not a wrongly typed pointer.
    return p && p->GetKind() == kind ? static_cast<T*>(p) : nullptr;
}

// ---- pens, brushes, regions --------------------------------------------------

CPen::CPen() : CGdiObject(Kind::Pen) {}
// A refused style shows only in m_hObject staying null, as a constructor has no result to return.
CPen::CPen(int style, int width, COLORREF color) : CGdiObject(Kind::Pen) { CreatePen(style, width, color); }

BOOL CPen::CreatePen(int style, int width, COLORREF color)
{
    // An existing pen must be deleted before it is created anew. The range test relies on the
    // accepted styles being consecutive numbers from PS_SOLID to PS_NULL.
    if (m_hObject || style < PS_SOLID || style > PS_NULL) return FALSE;
    m_nStyle = style;
    // Negative widths become 0, and the drawing code treats 0 and 1 alike as a one-pixel pen.
    m_nWidth = std::max(width, 0);
    m_color = color & 0x00FFFFFFu;
    MarkCreated();
    return TRUE;
}

CPen* CPen::FromHandle(HPEN h) { return TypedFromHandle<CPen>(h, Kind::Pen); }

CBrush::CBrush() : CGdiObject(Kind::Brush) {}
CBrush::CBrush(COLORREF color) : CGdiObject(Kind::Brush) { CreateSolidBrush(color); }

BOOL CBrush::CreateSolidBrush(COLORREF color)
{
    if (m_hObject) return FALSE;
    m_bNull = false;
    m_color = color & 0x00FFFFFFu;
    MarkCreated();
    return TRUE;
}

CBrush* CBrush::FromHandle(HBRUSH h) { return TypedFromHandle<CBrush>(h, Kind::Brush); }

// The region object is allocated from the start, so methods can dereference m_region even before a
// handle exists.
CRgn::CRgn() : CGdiObject(Kind::Rgn), m_region(std::make_unique<QRegion>()) {}
CRgn::~CRgn() = default;

namespace {
int RegionKind(const QRegion& r)
{
    if (r.isEmpty()) return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}
} // namespace

const QRegion& CRgn::GetRegion() const { return *m_region; }

void CRgn::SetRegion(const QRegion& region)
{
    // Only a created region takes new contents; otherwise the call does nothing.
    if (!m_hObject) return;
    *m_region = region;
    Sync();
}

void CRgn::Release()
{
    *m_region = QRegion();
    m_rect.SetRectEmpty();
}

void CRgn::Sync()
{
    const QRect b = m_region->boundingRect();
    // QRect::right() is the last pixel inside, while CRect's right edge lies just outside, so the
    // edges come from left plus width: a box at 10 of width 5 ends at 15, not 14.
    m_rect = b.isEmpty() ? CRect() : CRect(b.left(), b.top(), b.left() + b.width(), b.top() + b.height());
}

BOOL CRgn::CreateRectRgn(int left, int top, int right, int bottom)
{
    if (m_hObject) return FALSE;
    SetRectRgn(left, top, right, bottom);
    MarkCreated();
    return TRUE;
}

void CRgn::SetRectRgn(int left, int top, int right, int bottom)
{
    CRect r(left, top, right, bottom);
    // Swapped edges are put in order first, because QRegion needs a positive width and height.
    r.NormalizeRect();
    *m_region = QRegion(r.left, r.top, r.Width(), r.Height());
    Sync();
    // The box of a created rectangle region is the rectangle as given, even when empty.
    m_rect = r;
}

int CRgn::CombineRgn(const CRgn* a, const CRgn* b, int mode)
{
    if (!m_hObject || !a || !CGdiObject::IsLive(a)) return RGN_ERROR;
    if (mode != RGN_COPY && (!b || !CGdiObject::IsLive(b))) return RGN_ERROR;
    // The result is built in a local region, so this region may also be one of the two operands.
    // RGN_COPY reads only the first, which is why the second may be null then.
    QRegion r;
    switch (mode) {
    case RGN_AND: r = a->GetRegion().intersected(b->GetRegion()); break;
    case RGN_OR: r = a->GetRegion().united(b->GetRegion()); break;
    case RGN_XOR: r = a->GetRegion().xored(b->GetRegion()); break;
    case RGN_DIFF: r = a->GetRegion().subtracted(b->GetRegion()); break;
    case RGN_COPY: r = a->GetRegion(); break;
    default: return RGN_ERROR;
    }
    *m_region = r;
    Sync();
    return RegionKind(r);
}

int CRgn::OffsetRgn(int dx, int dy)
{
    if (!m_hObject) return RGN_ERROR;
    m_region->translate(dx, dy);
    // The box is moved along and not recomputed, since Sync would lose the rectangle kept for an
    // empty region.
    m_rect.OffsetRect(dx, dy);
    return RegionKind(*m_region);
}

BOOL CRgn::PtInRegion(int x, int y) const { return m_hObject && m_region->contains(QPoint(x, y)) ? TRUE : FALSE; }

BOOL CRgn::RectInRegion(LPCRECT rect) const
{
    if (!m_hObject || !rect) return FALSE;
    const CRect r(*rect);
    return m_region->intersects(QRect(r.left, r.top, r.Width(), r.Height())) ? TRUE : FALSE;
}

int CRgn::GetRgnBox(LPRECT rect) const
{
    if (!m_hObject || !rect) return RGN_ERROR;
    *rect = m_rect;
    return RegionKind(*m_region);
}

BOOL CRgn::CreateRectRgnIndirect(LPCRECT rect)
{
    return rect ? CreateRectRgn(rect->left, rect->top, rect->right, rect->bottom) : FALSE;
}

// ---- bitmaps -------------------------------------------------------------------

CBitmap::CBitmap() : CGdiObject(Kind::Bitmap) {}
CBitmap::~CBitmap() = default;

// The DC argument is not used: each bitmap has 32 bits per pixel.
BOOL CBitmap::CreateCompatibleBitmap(CDC*, int width, int height)
{
    if (m_hObject) return FALSE;
    // A zero side gives a one-by-one bitmap, as on Windows. Negative sides go on to NewImage,
    // which refuses them.
    if (width == 0 || height == 0) width = height = 1;
    m_image = NewImage(width, height);
    if (!m_image) return FALSE;
    MarkCreated();
    return TRUE;
}

BOOL CBitmap::CreateFromImage(const QImage& image)
{
    if (m_hObject || image.isNull()) return FALSE;
    if (image.width() > kMaxBitmapSide || image.height() > kMaxBitmapSide ||
        qint64(image.width()) * image.height() > kMaxBitmapPixels)
        return FALSE;
    // Qt shares the pixels when the format already matches, so the caller's image and this one may
    // use the same buffer until one is written. DirectPixels checks for that.
    m_image = std::make_shared<QImage>(image.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    if (m_image->isNull()) {
        // A failed conversion must not leave a null image behind, because m_image being set means
        // that there are pixels.
        m_image.reset();
        return FALSE;
    }
    MarkCreated();
    return TRUE;
}

QImage* CBitmap::GetImage() const { return m_image.get(); }

int CBitmap::GetBitmap(BITMAP* bm) const
{
    if (!bm || !m_image) return 0;
    bm->bmType = 0;
    bm->bmWidth = m_image->width();
    bm->bmHeight = m_image->height();
    bm->bmWidthBytes = static_cast<LONG>(m_image->bytesPerLine());
    bm->bmPlanes = 1;
    bm->bmBitsPixel = 32;
    // QImage::bits() detaches shared pixels first, so the pointer leads to this bitmap's own
    // buffer. It is valid while that buffer lives.
    bm->bmBits = m_image->bits();
    return static_cast<int>(sizeof(BITMAP));
}

CBitmap* CBitmap::FromHandle(HBITMAP h) { return TypedFromHandle<CBitmap>(h, Kind::Bitmap); }

// Drops only the bitmap's own reference. A DC that has it selected holds another one and can go on
// drawing.
void CBitmap::Release() { m_image.reset(); }

// ---- stock objects ---------------------------------------------------------------

namespace {

struct StockObjects
{
    // Indexed directly by the stock numbers WHITE_BRUSH to BLACK_BRUSH, so the colours in the
    // constructor must keep that order.
    CBrush brushes[5];
    CBrush nullBrush;
    CPen whitePen{PS_SOLID, 1, RGB(255, 255, 255)};
    CPen blackPen{PS_SOLID, 1, RGB(0, 0, 0)};
    CPen nullPen{PS_NULL, 1, 0};
    CFont font;
    CBitmap bitmap; // a memory DC's bitmap before the program selects one
    StockObjects()
    {
        const COLORREF grey[5] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128), RGB(64, 64, 64),
                                  RGB(0, 0, 0)};
        for (int i = 0; i < 5; ++i) brushes[i].CreateSolidBrush(grey[i]);
        nullBrush.CreateSolidBrush(0);
        // Must follow CreateSolidBrush, which clears the flag. The brush needs a handle so that it
        // can be selected, and the flag makes it paint nothing.
        nullBrush.m_bNull = true;
        font.CreateFontIndirect(&DefaultLogFont());
        bitmap.CreateCompatibleBitmap(nullptr, 1, 1);
    }
};

StockObjects& Stock()
{
    // Lives for the whole process, as the platform's stock objects do; never
    // freed, so that no font outlives the font system at exit.
    static StockObjects* s = new StockObjects;
    return *s;
}

CGdiObject* StockObject(int index)
{
    StockObjects& s = Stock();
    switch (index) {
    case WHITE_BRUSH:
    case LTGRAY_BRUSH:
    case GRAY_BRUSH:
    case DKGRAY_BRUSH:
    case BLACK_BRUSH: return &s.brushes[index];
    case NULL_BRUSH: return &s.nullBrush;
    case WHITE_PEN: return &s.whitePen;
    case BLACK_PEN: return &s.blackPen;
    case NULL_PEN: return &s.nullPen;
    // Both font numbers lead to the same font object.
    case SYSTEM_FONT:
    case DEFAULT_GUI_FONT: return &s.font;
    default: return nullptr;
    }
}

} // namespace

// ---- the DC's inside -------------------------------------------------------------

CDC::Impl::Impl() { ResetState(); }
CDC::Impl::~Impl() { Close(); }

// Sets the defaults of a new DC: black pen, white brush, stock font, stock bitmap, no saved
// levels. It drops the reference to the selected picture, so a painter still working on that
// picture must be closed beforehand.
void CDC::Impl::ResetState()
{
    StockObjects& st = Stock();
    s = DcState();
    s.pen = &st.blackPen;
    s.brush = &st.brushes[WHITE_BRUSH];
    s.font = &st.font;
    s.bitmap = &st.bitmap;
    // Pen and brush are held twice: the pointer is what the next SelectObject returns, and the
    // copied values are what drawing uses.
    s.penSpec = PenSpec{PS_SOLID, 1, 0};
    s.brushSpec = BrushSpec{false, RGB(255, 255, 255)};
    s.qfont = st.font.GetQFont();
    s.fontKey = &st.font.GetQFont();
    saved.clear();
}

// Points a memory DC's painter at the bitmap now selected. Callers hold the previous picture until
// this returns, since the old painter has to end while its picture exists.
void CDC::Impl::Retarget()
{
    if (!memory) return;
    if (own) own->end();
    own.reset();
    painter = nullptr;
    readable = nullptr;
    // With the stock bitmap selected there is no picture and so no painter, and drawing calls that
    // need one fail or do nothing.
    if (!s.image) return;
    own = std::make_unique<QPainter>();
    if (own->begin(s.image.get())) {
        painter = own.get();
        readable = s.image.get();
    } else {
        own.reset();
    }
}

// Ends work on the present target and may be called repeatedly. A borrowed painter is only
// restored, as its owner goes on using it; an owned one must end before the scratch picture is
// read below.
void CDC::Impl::Close()
{
    if (borrowed && painter) painter->restore();
    borrowed = false;
    if (own) own->end();
    own.reset();
    painter = nullptr;
    readable = nullptr;
    // A window that was only read or measured is not dirty, so it is not redrawn here.
    if (windowDirty && scratch && window && window->isVisible()) {
        // What was drawn goes into the window's picture and is shown.
        QBackingStore* store = window->backingStore();
        QPaintDevice* dev = store ? store->paintDevice() : nullptr;
        // A device takes one painter at a time; if the window's store is already being painted,
        // this drawing is dropped.
        if (dev && !dev->paintingActive()) {
            const QRegion region(QRect(windowOffset, windowSize));
            store->beginPaint(region);
            QPainter p;
            // The device is asked for again because beginPaint may have replaced it.
            if (store->paintDevice() && p.begin(store->paintDevice())) {
                // Source mode replaces the window's pixels outright, without blending.
                p.setCompositionMode(QPainter::CompositionMode_Source);
                p.drawImage(windowOffset, *scratch);
                p.end();
            }
            store->endPaint();
            store->flush(region);
        }
    }
    window = nullptr;
    windowPending = windowDirty = false;
    scratch.reset();
    base = QTransform();
}

void CDC::Impl::OpenScratch(QSize size)
{
    scratch = NewImage(std::max(size.width(), 1), std::max(size.height(), 1));
    // When the wanted size is refused, a single pixel still gives a painter to measure text with.
    if (!scratch) scratch = NewImage(1, 1);
    own = std::make_unique<QPainter>();
    if (scratch && own->begin(scratch.get())) {
        painter = own.get();
        readable = scratch.get();
    } else {
        own.reset();
    }
}

// Delayed until the first drawing or reading, so a DC opened only to measure text does not copy
// the window's pixels.
void CDC::Impl::EnsureWindowPicture()
{
    if (!windowPending) return;
    windowPending = false;
    OpenScratch(windowSize);
    QBackingStore* store = window && window->isVisible() ? window->backingStore() : nullptr;
    QPaintDevice* dev = store ? store->paintDevice() : nullptr;
    // If the shown pixels cannot be reached as an image, the scratch picture stays opaque black.
    if (!painter || !dev || dev->devType() != QInternal::Image) return;
    const QImage* shown = static_cast<const QImage*>(dev);
    const qreal dpr = shown->devicePixelRatio();
    // The store is measured in device pixels and the scratch picture in logical ones. At a ratio
    // of 2, a window at (10, 20) is read from (20, 40).
    const QRectF from(windowOffset.x() * dpr, windowOffset.y() * dpr, windowSize.width() * dpr,
                      windowSize.height() * dpr);
    painter->setCompositionMode(QPainter::CompositionMode_Source);
    painter->drawImage(QRectF(QPointF(0, 0), QSizeF(windowSize)), *shown, from);
}

// Only pen figures use this mode. Drawing the same figure twice with R2_XORPEN brings back the old
// pixels, which suits rubber-band outlines.
QPainter::CompositionMode CDC::Impl::PenMode() const
{
    switch (s.rop2) {
    case R2_XORPEN: return QPainter::RasterOp_SourceXorDestination;
    case R2_NOTXORPEN: return QPainter::RasterOp_NotSourceXorDestination;
    default: return QPainter::CompositionMode_SourceOver;
    }
}

void CDC::Impl::NoteAccess()
{
    if (!beforeAccess) return;
    // The hook fires once. It is moved out and cleared before the call, so it may draw on this
    // same DC without calling itself again.
    const std::function<void()> f = std::move(beforeAccess);
    beforeAccess = nullptr;
    f();
}

// Returns the painter ready for one drawing, or null without a usable target. The mode, opacity,
// hints, transform and clip are set afresh on each call, so nothing left by an earlier drawing
// carries over.
QPainter* CDC::Impl::Prepare(QPainter::CompositionMode mode, const QRect* extraClip)
{
    NoteAccess();
    // Must come before the painter test, because for a window DC this step creates the painter.
    EnsureWindowPicture();
    if (!painter || !painter->isActive()) return nullptr;
    if (window) windowDirty = true;
    // The clip is fixed in device terms first; the viewport origin then moves
    // only what is drawn.
    painter->setTransform(base);
    painter->setOpacity(1.0);
    painter->setRenderHint(QPainter::Antialiasing, false);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter->setCompositionMode(mode);
    // Rectangles meet as rectangles: the usual case (a paint's clip box and a
    // text's rectangle) needs no region arithmetic.
    const bool simple = !s.hasClip || s.clip.rectCount() == 1;
    if (simple && (s.hasClip || extraClip)) {
        // The DC's clip is already in device terms, while the extra one is in drawing coordinates
        // and has to be shifted. With the origin at (10, 5), an extra clip at (0, 0) lands at (10,
        // 5).
        QRect clip = s.hasClip ? s.clip.boundingRect() : extraClip->translated(s.org);
        if (s.hasClip && extraClip) clip = clip.intersected(extraClip->translated(s.org));
        if (!clip.isEmpty()) {
            painter->setClipRect(clip);
            if (!s.org.isNull()) painter->setTransform(Xform());
            return painter;
        }
    }
    // The optional tells "no clip", which draws everywhere, from "empty clip", which must draw
    // nothing.
    std::optional<QRegion> clip;
    auto meet = [&clip](const QRegion& r) { clip = clip ? clip->intersected(r) : r; };
    if (s.hasClip) meet(s.clip);
    if (extraClip) meet(QRegion(extraClip->translated(s.org)));
    if (clip && clip->rectCount() <= 1)
        // What one drawing meets of a partial repaint's strips is mostly one
        // of them: a rectangle clips far faster than a region.
        painter->setClipRect(clip->boundingRect());
    else if (clip)
        painter->setClipRegion(*clip);
    else
        painter->setClipping(false);
    if (!s.org.isNull()) painter->setTransform(Xform());
    return painter;
}

namespace {

// The limit is 4096 pixels: a cell of 200 by 20 is written directly, while 100 by 50 goes to the
// painter.
constexpr int64_t kDirectFillPixels = 64 * 64;

} // namespace

// Decides whether pixels may be written without the painter and, if so, describes where. With
// bRegionClip the caller promises to respect a clip of several rectangles, passed in out.region;
// without it such a clip is refused.
bool CDC::Impl::DirectPixels(Direct& out, bool bRegionClip)
{
    // Direct writes do not pass through Prepare, so the access hook has to run here.
    NoteAccess();
    // Accepts only a memory DC whose readable picture is the selected bitmap, with its painter
    // active.
    if (!memory || !readable || readable != s.image.get() || window || !painter || !painter->isActive()) return false;
    QImage& img = *readable;
    // Only a picture nobody shares: writing into a shared one would change its copies.
    if (!img.isDetached() || img.devicePixelRatio() != 1.0) return false;
    if (img.format() != QImage::Format_ARGB32_Premultiplied && img.format() != QImage::Format_RGB32) return false;
    if (!base.isIdentity()) return false;
    const bool region = s.hasClip && s.clip.rectCount() > 1;
    if (region && !bRegionClip) return false;
    out.image = &img;
    out.shift = s.org;
    // Cutting the clip to the picture keeps later writes inside its buffer.
    out.clip = s.hasClip ? s.clip.boundingRect().intersected(img.rect()) : img.rect();
    out.region = region ? &s.clip : nullptr;
    return true;
}

void CDC::Impl::DirectFill(const Direct& to, const QRect& r, COLORREF color)
{
    const QRgb value = qRgb(GetRValue(color), GetGValue(color), GetBValue(color));
    // bits() could detach the image and move the writes to another buffer than the painter's.
    // DirectPixels has made sure that the pixels are not shared, so the cast changes no other
    // image.
    uchar* bits = const_cast<uchar*>(to.image->constBits());
    const qsizetype stride = to.image->bytesPerLine();
    ForEachClipPiece(to, r.translated(to.shift), [&](const QRect& area) {
        // One row of the colour, then copies of it: a pixel-by-pixel store
        // loop stalls on scattered rows (a few cells of a large picture),
        // where wide copies keep many cache lines in flight.
        QRgb* first = reinterpret_cast<QRgb*>(bits + area.top() * stride) + area.left();
        if (area.width() <= 4) {
            // A narrow column (a one-pixel line): stores, not a call per row.
            for (int y = area.top(); y <= area.bottom(); ++y)
                std::fill_n(reinterpret_cast<QRgb*>(bits + y * stride) + area.left(), area.width(), value);
            return;
        }
        std::fill(first, first + area.width(), value);
        const size_t bytes = static_cast<size_t>(area.width()) * sizeof(QRgb);
        for (int y = area.top() + 1; y <= area.bottom(); ++y)
            std::memcpy(reinterpret_cast<QRgb*>(bits + y * stride) + area.left(), first, bytes);
    });
}

bool CDC::Impl::NeedsGapFill() const
{
    const PenSpec& p = s.penSpec;
    // Wide pens are drawn solid and have no gaps, so only one-pixel dashed and dotted styles
    // qualify.
    return s.bkMode == OPAQUE && p.width <= 1 && p.style >= PS_DASH && p.style <= PS_DASHDOTDOT;
}

// With gapFill it returns the solid pen in the background colour that DrawFigure lays under a
// dashed line; otherwise the real pen. Width 0 is Qt's cosmetic pen, one pixel wide under any
// scaling.
QPen CDC::Impl::MakePen(bool gapFill) const
{
    const PenSpec& p = s.penSpec;
    if (p.style == PS_NULL) return QPen(Qt::NoPen);
    if (p.width > 1) {
        // A wide pen is solid with round ends and joins.
        QPen pen(ToQColor(p.color), p.width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        return pen;
    }
    // One pixel: a cosmetic pen; a flat cap leaves out the end point as the platform does.
    QPen pen(gapFill ? ToQColor(s.bk) : ToQColor(p.color), 0, Qt::SolidLine, Qt::FlatCap, Qt::MiterJoin);
    if (gapFill) return pen;
    switch (p.style) {
    // The numbers alternate drawn and skipped lengths, in pixels for this pen: a dash is 18 on and
    // 6 off, repeating every 24.
    case PS_DASH: pen.setDashPattern({18, 6}); break;
    case PS_DOT: pen.setDashPattern({3, 3}); break;
    case PS_DASHDOT: pen.setDashPattern({9, 6, 3, 6}); break;
    case PS_DASHDOTDOT: pen.setDashPattern({9, 3, 3, 3, 3, 3}); break;
    default: break;
    }
    return pen;
}

QBrush CDC::Impl::MakeBrush() const
{
    if (s.brushSpec.null) return QBrush(Qt::NoBrush);
    return QBrush(ToQColor(s.brushSpec.color));
}

// The picture's area in drawing coordinates. With the origin moved to x = 10, a memory bitmap 100
// wide is readable from x = -10 up to 89.
QRect CDC::Impl::ReadableBounds()
{
    EnsureWindowPicture();
    if (!readable) return QRect();
    const qreal dpr = readable->devicePixelRatio();
    const QRect device(0, 0, qRound(readable->width() / dpr), qRound(readable->height() / dpr));
    return Xform().inverted().mapRect(device);
}

// Copies a rectangle of the target into a separate image of exactly the requested size, which
// later drawing on the same DC cannot change.
bool CDC::Impl::Grab(const QRect& r, QImage& out)
{
    NoteAccess();
    EnsureWindowPicture();
    if (!readable || r.isEmpty()) return false;
    const qreal dpr = readable->devicePixelRatio();
    QRect dev = Xform().mapRect(r);
    if (dpr != 1.0)
        dev =
            QRect(qRound(dev.x() * dpr), qRound(dev.y() * dpr), qRound(dev.width() * dpr), qRound(dev.height() * dpr));
    // Parts of the rectangle outside the picture come back as zero, that is fully transparent,
    // pixels.
    out = readable->copy(dev);
    if (out.format() != QImage::Format_ARGB32_Premultiplied)
        out = out.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // A high-density source yields more pixels than asked for. They are reduced here, and the
    // ratio is set to 1 so that a later drawImage places them one to one.
    if (out.size() != r.size()) out = out.scaled(r.size(), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    out.setDevicePixelRatio(1.0);
    return !out.isNull();
}

// ---- CDC ---------------------------------------------------------------------------

CDC::CDC() : m_pImpl(std::make_unique<Impl>()) {}

CDC::~CDC() { DeleteDC(); }

// The new DC starts on the stock bitmap and so has no painter: drawing shows nothing until a real
// bitmap is selected.
BOOL CDC::CreateCompatibleDC(CDC*)
{
    if (m_hDC) return FALSE;
    m_pImpl->Close();
    m_pImpl->ResetState();
    m_pImpl->memory = true;
    m_pImpl->onWindow = nullptr;
    m_hDC = reinterpret_cast<HDC>(this);
    return TRUE;
}

// Closing comes first, as that shows pending window drawing. The result tells whether there was a
// handle, so calling it again, as derived destructors lead to, does no harm.
BOOL CDC::DeleteDC()
{
    if (!m_pImpl) return FALSE;
    m_pImpl->Close();
    m_pImpl->ResetState();
    m_pImpl->memory = false;
    const bool had = m_hDC != nullptr;
    m_hDC = nullptr;
    return had ? TRUE : FALSE;
}

QPainter* CDC::GetPainter() { return m_pImpl->Prepare(QPainter::CompositionMode_SourceOver); }

// Returns the previous pen so that the caller can put it back. The values are copied now, so
// deleting or recreating the pen later does not change what this DC draws until it is selected
// again.
CPen* CDC::SelectObject(CPen* pen)
{
    if (!CGdiObject::IsLive(pen) || !pen->m_hObject) return nullptr;
    CPen* old = m_pImpl->s.pen;
    m_pImpl->s.pen = pen;
    m_pImpl->s.penSpec = PenSpec{pen->m_nStyle, pen->m_nWidth, pen->m_color};
    return old;
}

CBrush* CDC::SelectObject(CBrush* brush)
{
    if (!CGdiObject::IsLive(brush) || !brush->m_hObject) return nullptr;
    CBrush* old = m_pImpl->s.brush;
    m_pImpl->s.brush = brush;
    m_pImpl->s.brushSpec = BrushSpec{brush->m_bNull, brush->m_color};
    return old;
}

CFont* CDC::SelectObject(CFont* font)
{
    if (!CGdiObject::IsLive(font) || !font->m_hObject) return nullptr;
    CFont* old = m_pImpl->s.font;
    m_pImpl->s.font = font;
    // The DC keeps its own copy of the Qt font, so it can still draw after the font object
    // releases its own.
    m_pImpl->s.qfont = font->GetQFont();
    m_pImpl->s.fontKey = &font->GetQFont();
    return old;
}

CBitmap* CDC::SelectObject(CBitmap* bitmap)
{
    // Bitmaps can be selected only into memory DCs.
    if (!m_pImpl->memory || !CGdiObject::IsLive(bitmap) || !bitmap->m_hObject) return nullptr;
    CBitmap* old = m_pImpl->s.bitmap;
    const std::shared_ptr<QImage> keep = m_pImpl->s.image; // alive until its painter has ended
    m_pImpl->s.bitmap = bitmap;
    // The stock bitmap is never drawn on, so that DCs never share its pixels.
    m_pImpl->s.image = bitmap == &Stock().bitmap ? nullptr : bitmap->ImageData();
    m_pImpl->Retarget();
    return old;
}

int CDC::SelectObject(CRgn* rgn) { return SelectClipRgn(rgn); }

CGdiObject* CDC::SelectObject(CGdiObject* o)
{
    if (!CGdiObject::IsLive(o)) return nullptr;
    // A region ends in the default branch: its own overload returns an int, not a previous object.
    switch (o->GetKind()) {
    case CGdiObject::Kind::Pen: return SelectObject(static_cast<CPen*>(o));
    case CGdiObject::Kind::Brush: return SelectObject(static_cast<CBrush*>(o));
    case CGdiObject::Kind::Font: return SelectObject(static_cast<CFont*>(o));
    case CGdiObject::Kind::Bitmap: return SelectObject(static_cast<CBitmap*>(o));
    default: return nullptr;
    }
}

CGdiObject* CDC::SelectStockObject(int index)
{
    CGdiObject* o = StockObject(index);
    return o ? SelectObject(o) : nullptr;
}

COLORREF CDC::SetTextColor(COLORREF color)
{
    COLORREF old = m_pImpl->s.text;
    m_pImpl->s.text = color & 0x00FFFFFFu;
    return old;
}
COLORREF CDC::GetTextColor() const { return m_pImpl->s.text; }

COLORREF CDC::SetBkColor(COLORREF color)
{
    COLORREF old = m_pImpl->s.bk;
    m_pImpl->s.bk = color & 0x00FFFFFFu;
    return old;
}
COLORREF CDC::GetBkColor() const { return m_pImpl->s.bk; }

int CDC::SetBkMode(int mode)
{
    // Both valid modes are nonzero, so 0 tells the caller that nothing changed.
    if (mode != TRANSPARENT && mode != OPAQUE) return 0;
    int old = m_pImpl->s.bkMode;
    m_pImpl->s.bkMode = mode;
    return old;
}
int CDC::GetBkMode() const { return m_pImpl->s.bkMode; }

int CDC::SetROP2(int mode)
{
    // Only these three modes have a counterpart in PenMode; others are refused and the current one
    // stays.
    if (mode != R2_COPYPEN && mode != R2_XORPEN && mode != R2_NOTXORPEN) return 0;
    int old = m_pImpl->s.rop2;
    m_pImpl->s.rop2 = mode;
    return old;
}
int CDC::GetROP2() const { return m_pImpl->s.rop2; }

// Copies the complete state, including a share in the selected picture, and returns a level
// counted from 1.
int CDC::SaveDC()
{
    m_pImpl->saved.push_back(m_pImpl->s);
    return static_cast<int>(m_pImpl->saved.size());
}

BOOL CDC::RestoreDC(int savedDC)
{
    Impl& d = *m_pImpl;
    const int depth = static_cast<int>(d.saved.size());
    // Negative numbers count back from the newest level: with three saved, -1 means level 3 and -3
    // means level 1.
    const int level = savedDC < 0 ? depth + 1 + savedDC : savedDC;
    if (level < 1 || level > depth) return FALSE;
    // Compared before the saved state is moved away. A new painter is set up only when the picture
    // really differs.
    const bool retarget = d.saved[static_cast<size_t>(level - 1)].image != d.s.image;
    const std::shared_ptr<QImage> keep = d.s.image; // alive until its painter has ended
    d.s = std::move(d.saved[static_cast<size_t>(level - 1)]);
    // The restored level and those saved after it are discarded.
    d.saved.resize(static_cast<size_t>(level - 1));
    if (retarget) d.Retarget();
    return TRUE;
}

int CDC::SelectClipRgn(CRgn* rgn)
{
    Impl& d = *m_pImpl;
    if (!rgn) {
        d.s.hasClip = false;
        d.s.clip = QRegion();
        return SIMPLEREGION;
    }
    if (!CGdiObject::IsLive(rgn) || !rgn->m_hObject) return RGN_ERROR;
    // The region is copied, so the caller may delete it at once. It is taken in device coordinates
    // and a moved viewport does not shift it. An empty region still counts as a clip, and then
    // nothing is drawn.
    d.s.hasClip = true;
    d.s.clip = rgn->GetRegion();
    if (d.s.clip.isEmpty()) return NULLREGION;
    return d.s.clip.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    const QPoint old = m_pImpl->s.org;
    m_pImpl->s.org = QPoint(x, y);
    return CPoint(old.x(), old.y());
}

CPoint CDC::OffsetViewportOrg(int dx, int dy)
{
    const QPoint old = m_pImpl->s.org;
    m_pImpl->s.org = old + QPoint(dx, dy);
    return CPoint(old.x(), old.y());
}

CPoint CDC::GetViewportOrg() const { return CPoint(m_pImpl->s.org.x(), m_pImpl->s.org.y()); }

int CDC::IntersectClipRect(int left, int top, int right, int bottom)
{
    Impl& d = *m_pImpl;
    CRect r(left, top, right, bottom);
    r.NormalizeRect();
    // The rectangle comes in drawing coordinates and is stored in device ones, so later changes of
    // the origin leave the clip in place. With the origin at (10, 5), a left edge of 0 is stored
    // as 10.
    const QRegion add(r.left + d.s.org.x(), r.top + d.s.org.y(), r.Width(), r.Height());
    d.s.clip = d.s.hasClip ? d.s.clip.intersected(add) : add;
    d.s.hasClip = true;
    if (d.s.clip.isEmpty()) return NULLREGION;
    return d.s.clip.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

// ---- filling and shapes --------------------------------------------------------------

void CDC::FillSolidRect(LPCRECT rect, COLORREF color)
{
    if (rect) FillSolidRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top, color);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF color)
{
    // The background colour stays changed afterwards, as on Windows, and also when the rectangle
    // is empty.
    SetBkColor(color);
    if (cx <= 0 || cy <= 0) return;
    gdi::NoteCovered(*m_pImpl, QRect(x, y, cx, cy));
    // Small fills (a cell, a line) are written directly, which saves the
    // painter's set-up; large ones are left to the painter, which spreads
    // them over threads.
    Impl::Direct direct;
    // The product is taken in 64 bits, since two large sides would overflow an int.
    if (int64_t(cx) * cy <= kDirectFillPixels && m_pImpl->DirectPixels(direct, true)) {
        m_pImpl->DirectFill(direct, QRect(x, y, cx, cy), color);
        return;
    }
    if (QPainter* p = m_pImpl->Prepare(QPainter::CompositionMode_SourceOver))
        p->fillRect(QRect(x, y, cx, cy), ToQColor(color));
}

void CDC::FillRect(LPCRECT rect, CBrush* brush)
{
    // Uses the brush passed in, not the selected one. A null brush paints nothing.
    if (!rect || !CGdiObject::IsLive(brush) || !brush->m_hObject || brush->m_bNull) return;
    const CRect r(*rect);
    if (r.IsRectEmpty()) return;
    gdi::NoteCovered(*m_pImpl, QRect(r.left, r.top, r.Width(), r.Height()));
    if (QPainter* p = m_pImpl->Prepare(QPainter::CompositionMode_SourceOver))
        p->fillRect(QRect(r.left, r.top, r.Width(), r.Height()), ToQColor(brush->m_color));
}

namespace {

// The figure a shape's outline follows for the DC's pen: a one-pixel pen
// covers the pixels from left to right - 1; a wide pen is centred on them.
QRectF OutlineRect(int l, int t, int r, int b, bool wide)
{
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    const qreal off = wide ? 0.5 : 0.0;
    // For edges 10 and 20 the width is 9: a thin pen starting at 10 covers pixels 10 to 19. A wide
    // pen gets the same width but starts at 10.5, the pixel's centre.
    return QRectF(l + off, t + off, std::max(r - l - 1, 0), std::max(b - t - 1, 0));
}

QPointF PenPoint(int x, int y, bool wide) { return wide ? QPointF(x + 0.5, y + 0.5) : QPointF(x, y); }

} // namespace

// Draws a figure with the pen (and the brush when filled). A styled one-pixel
// pen in opaque background mode first draws its gaps in the background colour.
template <class Draw>
static BOOL DrawFigure(CDC::Impl& d, bool filled, Draw draw)
{
    // The pen's raster mode applies to the fill as well, since both are drawn with this painter.
    QPainter* p = d.Prepare(d.PenMode());
    if (!p) return FALSE;
    const bool wide = d.s.penSpec.style != PS_NULL && d.s.penSpec.width > 1;
    if (d.NeedsGapFill()) {
        p->setBrush(filled ? d.MakeBrush() : QBrush(Qt::NoBrush));
        p->setPen(d.MakePen(true));
        draw(p, wide);
        // The first pass has already filled the figure. Filling again would cover the inner part
        // of the gap lines just drawn, or undo the fill in an XOR mode.
        filled = false;
    }
    p->setBrush(filled ? d.MakeBrush() : QBrush(Qt::NoBrush));
    p->setPen(d.MakePen(false));
    draw(p, wide);
    p->setBrush(Qt::NoBrush);
    return TRUE;
}

BOOL CDC::Rectangle(int left, int top, int right, int bottom)
{
    {
        // A plain outline and fill go straight into a memory DC's pixels.
        Impl& d = *m_pImpl;
        const PenSpec& pen = d.s.penSpec;
        if (pen.style == PS_SOLID && pen.width <= 1 && d.s.rop2 == R2_COPYPEN) {
            const int l = std::min(left, right), r = std::max(left, right);
            const int t = std::min(top, bottom), b = std::max(top, bottom);
            const COLORREF fill = d.s.brushSpec.color;
            // QRect built from two points includes both of them, hence the minus one on the
            // exclusive right and bottom edges.
            if (gdi::RectangleDirect(d, QRect(QPoint(l, t), QPoint(r - 1, b - 1)), pen.color,
                                     d.s.brushSpec.null ? nullptr : &fill))
                return TRUE;
        }
    }
    return DrawFigure(*m_pImpl, true,
                      [&](QPainter* p, bool wide) { p->drawRect(OutlineRect(left, top, right, bottom, wide)); });
}

BOOL CDC::RoundRect(int left, int top, int right, int bottom, int width, int height)
{
    return DrawFigure(*m_pImpl, true, [&](QPainter* p, bool wide) {
        // GDI gives the full width and height of the corner ellipse, while Qt wants radii: 12
        // becomes 6.
        p->drawRoundedRect(OutlineRect(left, top, right, bottom, wide), std::abs(width) / 2.0, std::abs(height) / 2.0,
                           Qt::AbsoluteSize);
    });
}

BOOL CDC::Ellipse(int left, int top, int right, int bottom)
{
    return DrawFigure(*m_pImpl, true,
                      [&](QPainter* p, bool wide) { p->drawEllipse(OutlineRect(left, top, right, bottom, wide)); });
}

BOOL CDC::Arc(int left, int top, int right, int bottom, int xStart, int yStart, int xEnd, int yEnd)
{
    return DrawFigure(*m_pImpl, false, [&](QPainter* p, bool wide) {
        const QRectF box = OutlineRect(left, top, right, bottom, wide);
        const QPointF c = box.center();
        // A floor of half a pixel keeps the angle calculation meaningful for a box without width
        // or height.
        const qreal rx = std::max<qreal>(box.width() / 2, 0.5), ry = std::max<qreal>(box.height() / 2, 0.5);
        // The radials meet the ellipse at these parameter angles (counter-clockwise, y up).
        auto angle = [&](int x, int y) {
            const qreal dx = (x + (wide ? 0.5 : 0.0)) - c.x(), dy = c.y() - (y + (wide ? 0.5 : 0.0));
            // Qt measures arcs by the ellipse's parameter, so the offsets are scaled by the
            // opposite radii. With radii 20 and 10, the point 20 right and 10 up gives atan2(200,
            // 200), which is 45 degrees, although it is seen at about 27.
            return std::atan2(dy * rx, dx * ry) * 180.0 / M_PI;
        };
        const qreal a0 = angle(xStart, yStart);
        // The arc runs counter-clockwise from start to end: from 90 to 0 degrees the difference is
        // -90, which becomes 270.
        qreal span = angle(xEnd, yEnd) - a0;
        while (span <= 0) span += 360.0; // the same radial twice draws the whole ellipse
        QPainterPath path;
        path.arcMoveTo(box, a0);
        path.arcTo(box, a0, span);
        p->drawPath(path);
    });
}

BOOL CDC::Polygon(const POINT* points, int count)
{
    // Fewer than two points fail before the painter is touched.
    if (!points || count < 2) return FALSE;
    return DrawFigure(*m_pImpl, true, [&](QPainter* p, bool wide) {
        QPolygonF poly;
        poly.reserve(count);
        for (int i = 0; i < count; ++i) poly << PenPoint(points[i].x, points[i].y, wide);
        p->drawPolygon(poly, Qt::OddEvenFill);
    });
}

BOOL CDC::Polyline(const POINT* points, int count)
{
    if (!points || count < 2) return FALSE;
    return DrawFigure(*m_pImpl, false, [&](QPainter* p, bool wide) {
        QPolygonF poly;
        poly.reserve(count);
        for (int i = 0; i < count; ++i) poly << PenPoint(points[i].x, points[i].y, wide);
        p->drawPolyline(poly);
    });
}

CPoint CDC::MoveTo(int x, int y)
{
    const QPoint old = m_pImpl->s.pos;
    m_pImpl->s.pos = QPoint(x, y);
    return CPoint(old.x(), old.y());
}

BOOL CDC::LineTo(int x, int y)
{
    Impl& d = *m_pImpl;
    const QPoint from = d.s.pos;
    // The position moves even if nothing can be drawn, so the next line starts from the right
    // place.
    d.s.pos = QPoint(x, y);
    // A plain one-pixel line drawn rightwards or downwards (grid lines,
    // borders) is a one-pixel-wide fill of the same pixels: the start point
    // and not the end point.
    const PenSpec& pen = d.s.penSpec;
    // A line without length meets none of these tests and goes on to DrawFigure. From (5, 3) to
    // (9, 3) the pixels 5 to 8 are filled; drawn back from 9 to 5, it is again 5 to 8, so the
    // start at 9 is left out.
    const bool right = from.y() == y && x > from.x(), down = from.x() == x && y > from.y();
    const bool left = from.y() == y && x < from.x(), up = from.x() == x && y < from.y();
    if (pen.style == PS_SOLID && pen.width <= 1 && d.s.rop2 == R2_COPYPEN && (right || down || left || up)) {
        // Straight into a memory DC's pixels: the pixels the painter gives,
        // which for a line leftwards or upwards are the end point and not
        // the start point.
        const QRect line = right ? QRect(from.x(), y, x - from.x(), 1)
            : down               ? QRect(x, from.y(), 1, y - from.y())
            : left               ? QRect(x, y, from.x() - x, 1)
                                 : QRect(x, y, 1, from.y() - y);
        // A false result means that the pixels cannot be written directly, and the slower ways
        // below are tried.
        if (gdi::FillDirect(d, line, pen.color)) return TRUE;
    }
    // A dotted grid line over a transparent background: its dots straight
    // into the pixels, as the painter's dashed pen (3 on, 3 off) gives them.
    if (pen.style == PS_DOT && pen.width <= 1 && d.s.rop2 == R2_COPYPEN && d.s.bkMode == TRANSPARENT && (right || down) &&
        gdi::DottedLineDirect(d, from, QPoint(x, y), pen.color, 3, 3))
        return TRUE;
    if (pen.style == PS_SOLID && pen.width <= 1 && d.s.rop2 == R2_COPYPEN && (right || down)) {
        QPainter* p = d.Prepare(QPainter::CompositionMode_SourceOver);
        if (!p) return FALSE;
        // The fill equals the line only while the transform does no more than shift. Otherwise the
        // general way below draws it.
        if (p->transform().type() <= QTransform::TxTranslate) {
            const QRect r = right ? QRect(from.x(), y, x - from.x(), 1) : QRect(x, from.y(), 1, y - from.y());
            p->fillRect(r, ToQColor(pen.color));
            return TRUE;
        }
    }
    return DrawFigure(*m_pImpl, false, [&](QPainter* p, bool wide) {
        p->drawLine(PenPoint(from.x(), from.y(), wide), PenPoint(x, y, wide));
    });
}

CPoint CDC::GetCurrentPosition() const { return CPoint(m_pImpl->s.pos.x(), m_pImpl->s.pos.y()); }

COLORREF CDC::SetPixel(int x, int y, COLORREF color)
{
    QPainter* p = m_pImpl->Prepare(QPainter::CompositionMode_SourceOver);
    if (!p) return CLR_INVALID;
    p->fillRect(QRect(x, y, 1, 1), ToQColor(color));
    // Returned also for a pixel that the clip hides, because clipping is left to the painter.
    return color & 0x00FFFFFFu;
}

COLORREF CDC::GetPixel(int x, int y) const
{
    Impl& d = *m_pImpl;
    d.NoteAccess();
    // ReadableBounds comes first because it may bring in the window's picture, and only then does
    // readable have its final value.
    if (!d.ReadableBounds().contains(x, y) || !d.readable) return CLR_INVALID;
    // The clip is in device coordinates, so the origin is added before asking. A clipped pixel is
    // reported as invalid, as on Windows.
    if (d.s.hasClip && !d.s.clip.contains(QPoint(x, y) + d.s.org)) return CLR_INVALID;
    const qreal dpr = d.readable->devicePixelRatio();
    const QPoint dev = d.Xform().map(QPoint(x, y)) * dpr;
    if (!d.readable->rect().contains(dev)) return CLR_INVALID;
    const QRgb px = d.readable->pixel(dev);
    return RGB(qRed(px), qGreen(px), qBlue(px));
}

// ---- block transfers ----------------------------------------------------------------

namespace {

// Raster codes without an entry give no mode, and the transfer functions then return FALSE before
// drawing.
std::optional<QPainter::CompositionMode> BltMode(DWORD rop)
{
    switch (rop) {
    case SRCCOPY: return QPainter::CompositionMode_Source;
    case SRCINVERT: return QPainter::RasterOp_SourceXorDestination;
    case SRCPAINT: return QPainter::RasterOp_SourceOrDestination;
    case SRCAND: return QPainter::RasterOp_SourceAndDestination;
    default: return std::nullopt;
    }
}

} // namespace

BOOL CDC::BitBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, DWORD rop)
{
    const gdi::CPrintPlacedTexts printAfter;
    if (!src || width <= 0 || height <= 0) return FALSE;
    const auto mode = BltMode(rop);
    if (!mode) return FALSE;
    gdi::CarryPlacedTexts(*m_pImpl, QRect(x, y, width, height), *src->m_pImpl, QRect(xSrc, ySrc, width, height),
                          rop == SRCCOPY);
    // Only the part the source really has is transferred.
    QRect sr(xSrc, ySrc, width, height);
    // Whatever is cut off at the left or top also shifts the destination. Copying from x = -10 in
    // a source 50 wide keeps source pixels from 0 on and places them 10 further right.
    const QRect have = sr.intersected(src->m_pImpl->ReadableBounds());
    if (have.isEmpty()) return FALSE;
    // A plain copy goes straight from the source's pixels where it can.
    if (rop == SRCCOPY && src != this &&
        gdi::BltDirect(*m_pImpl, QPoint(x + have.x() - sr.x(), y + have.y() - sr.y()), *src->m_pImpl, have))
        return TRUE;
    // The general way takes a copy first, so a DC can be copied onto itself with overlapping
    // areas. That is also why the direct way excludes this DC as source.
    QImage part;
    if (!src->m_pImpl->Grab(have, part)) return FALSE;
    QPainter* p = m_pImpl->Prepare(*mode);
    if (!p) return FALSE;
    p->drawImage(QPoint(x + have.x() - sr.x(), y + have.y() - sr.y()), part);
    return TRUE;
}

BOOL CDC::StretchBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                     DWORD rop)
{
    const gdi::CPrintPlacedTexts printAfter;
    if (!src || width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return FALSE;
    const auto mode = BltMode(rop);
    if (!mode) return FALSE;
    gdi::CarryPlacedTexts(*m_pImpl, QRect(x, y, width, height), *src->m_pImpl, QRect(xSrc, ySrc, srcWidth, srcHeight),
                          rop == SRCCOPY);
    QImage part;
    if (!src->m_pImpl->Grab(QRect(xSrc, ySrc, srcWidth, srcHeight), part)) return FALSE;
    // Nearest-pixel scaling repeats or drops pixels and mixes no colours, so the raster operations
    // work on the source's own values.
    if (part.size() != QSize(width, height))
        part = part.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    QPainter* p = m_pImpl->Prepare(*mode);
    if (!p) return FALSE;
    p->drawImage(QPoint(x, y), part);
    return TRUE;
}

BOOL CDC::TransparentBlt(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                         UINT transparent)
{
    const gdi::CPrintPlacedTexts printAfter;
    if (!src || width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0) return FALSE;
    gdi::CarryPlacedTexts(*m_pImpl, QRect(x, y, width, height), *src->m_pImpl, QRect(xSrc, ySrc, srcWidth, srcHeight),
                          false);
    QImage part;
    if (!src->m_pImpl->Grab(QRect(xSrc, ySrc, srcWidth, srcHeight), part)) return FALSE;
    if (part.size() != QSize(width, height))
        part = part.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // The colour is compared without alpha. Scaling before this test does no harm, because it
    // creates no blended colours that would narrowly miss the key.
    const QRgb key = qRgb(GetRValue(transparent), GetGValue(transparent), GetBValue(transparent)) & 0x00FFFFFFu;
    for (int row = 0; row < part.height(); ++row) {
        auto* line = reinterpret_cast<QRgb*>(part.scanLine(row));
        for (int col = 0; col < part.width(); ++col)
            if ((qUnpremultiply(line[col]) & 0x00FFFFFFu) == key) line[col] = 0;
    }
    QPainter* p = m_pImpl->Prepare(QPainter::CompositionMode_SourceOver);
    if (!p) return FALSE;
    p->drawImage(QPoint(x, y), part);
    return TRUE;
}

BOOL CDC::AlphaBlend(int x, int y, int width, int height, CDC* src, int xSrc, int ySrc, int srcWidth, int srcHeight,
                     BLENDFUNCTION blend)
{
    const gdi::CPrintPlacedTexts printAfter;
    if (!src || width <= 0 || height <= 0 || srcWidth <= 0 || srcHeight <= 0 || blend.BlendOp != AC_SRC_OVER)
        return FALSE;
    // As on the platform, a source rectangle reaching outside the source fails.
    const QRect sr(xSrc, ySrc, srcWidth, srcHeight);
    if (!src->m_pImpl->ReadableBounds().contains(sr)) return FALSE;
    gdi::CarryPlacedTexts(*m_pImpl, QRect(x, y, width, height), *src->m_pImpl, sr, false);
    QImage part;
    if (!src->m_pImpl->Grab(sr, part)) return FALSE;
    if (part.size() != QSize(width, height))
        part = part.scaled(width, height, Qt::IgnoreAspectRatio, Qt::FastTransformation);
    // With AC_SRC_ALPHA the pixels are used as they are, in the premultiplied form that GDI also
    // expects. Otherwise their alpha is forced to 255, so only the constant alpha counts.
    if (!(blend.AlphaFormat & AC_SRC_ALPHA)) {
        // Without per-pixel alpha the source counts as opaque.
        for (int row = 0; row < part.height(); ++row) {
            auto* line = reinterpret_cast<QRgb*>(part.scanLine(row));
            for (int col = 0; col < part.width(); ++col) line[col] |= 0xFF000000u;
        }
    }
    QPainter* p = m_pImpl->Prepare(QPainter::CompositionMode_SourceOver);
    if (!p) return FALSE;
    // The constant alpha multiplies whatever alpha the pixels have: 128 gives an opacity of about
    // 0.5.
    p->setOpacity(blend.SourceConstantAlpha / 255.0);
    p->drawImage(QPoint(x, y), part);
    p->setOpacity(1.0);
    return TRUE;
}

// ---- window DCs ------------------------------------------------------------------------

void CDC::OpenOnWindow(CWnd* wnd)
{
    Impl& d = *m_pImpl;
    // Closing first shows what was drawn on an earlier target before that target is forgotten.
    d.Close();
    d.ResetState();
    d.memory = false;
    m_hDC = reinterpret_cast<HDC>(this);
    // Widgets may be used only on the GUI thread. Elsewhere, or without a valid window, the DC
    // falls back to a scratch picture of one pixel.
    QWidget* w = (wnd && IsWindow(wnd->m_hWnd) && IsGuiThread()) ? wnd->GetWidget() : nullptr;
    const QSize size = w ? w->size() : QSize(1, 1);
    d.onWindow = w;
    if (w && wnd->GetPaintPainter() && wnd->GetPaintPainter()->isActive()) {
        // Inside WM_PAINT: the window's own painter, left as it was found.
        d.painter = wnd->GetPaintPainter();
        // Paired with the restore in Close, which runs when the DC is deleted or reopened.
        d.painter->save();
        d.borrowed = true;
        // The painter's present transform becomes the base, so drawing coordinates count from this
        // window's corner and the viewport origin is added on top.
        d.base = d.painter->transform();
        if (d.painter->device() && d.painter->device()->devType() == QInternal::Image)
            d.readable = static_cast<QImage*>(d.painter->device());
        return;
    }
    if (w && w->isVisible()) {
        // The window's picture as it stands, copied in when first drawn on or read.
        d.window = w;
        // The backing store belongs to the top-level window, so a child has to know where it lies
        // inside it.
        d.windowOffset = w->mapTo(w->window(), QPoint(0, 0));
        d.windowSize = size;
        d.windowPending = true;
        return;
    }
    // Nobody sees this picture; it still measures text and reads back what was drawn.
    d.OpenScratch(size);
}

CPaintDC::CPaintDC(CWnd* wnd) : m_pWnd(wnd)
{
    OpenOnWindow(wnd);
    // Within a paint event only the invalid part is reported; outside one, the client area is.
    if (wnd && wnd->GetPaintPainter())
        m_ps.rcPaint = wnd->m_rcPaint;
    else if (wnd)
        wnd->GetClientRect(&m_ps.rcPaint);
    m_ps.fErase = FALSE;
}

// Deleting here returns the borrowed painter to the window in the state in which it was found.
CPaintDC::~CPaintDC() { DeleteDC(); }

// Outside a paint event, what is drawn stays in the scratch picture and reaches the screen when
// this object is destroyed, so its lifetime should be kept short.
CClientDC::CClientDC(CWnd* wnd) : m_pWnd(wnd) { OpenOnWindow(wnd); }

CClientDC::~CClientDC() { DeleteDC(); }
