// Inside of the device contexts, shared by Gdi.cpp and GdiText.cpp only.
#pragma once

#include "win/Gdi.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
#include <QTextLayout>
#include <functional>
#include <mutex>
#include <vector>
#include <QImage>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QTransform>
#include <QWidget>

namespace gdi {

inline QColor ToQColor(COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); }

// A font for a LOGFONTW: face names mapped to the installed fonts, heights
// with the platform's meaning.
QFont MakeFont(const LOGFONTW& lf);
// The font of a DC that has none selected by the program.
const LOGFONTW& DefaultLogFont();

struct PenSpec
{
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
};

struct BrushSpec
{
    bool null = false;
    COLORREF color = RGB(255, 255, 255);
};

// Everything SaveDC keeps.
struct DcState
{
    CPen* pen = nullptr;
    CBrush* brush = nullptr;
    CFont* font = nullptr;
    CBitmap* bitmap = nullptr;
    PenSpec penSpec;
    BrushSpec brushSpec;
    QFont qfont;
    // Names the font qfont was copied from (the selected font's own QFont),
    // for the text layout cache; valid until that font is deleted.
    const void* fontKey = nullptr;
    std::shared_ptr<QImage> image; // a memory DC's selected pixels (null: the stock bitmap)
    COLORREF text = 0;
    COLORREF bk = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    QPoint pos;
    bool hasClip = false;
    QRegion clip; // in device coordinates (before the viewport origin)
    QPoint org; // viewport origin
};

// ---- text layout cache ----------------------------------------------------------
// DrawText's layout of one text (lines after prefixes, wrapping and ellipsis,
// their advances and their shaped glyphs) is kept, so that a window repainting
// the same texts shapes each of them once. Keyed by the text, the font it was
// copied from, the format bits that change the layout and the width where it
// matters; bounded in size; a font's entries go when the font is deleted and
// all entries when the installed fonts change.

struct TextLine
{
    QString text;
    int width = 0;
    // Shaped once; empty when the line is drawn by the painter's own text call.
    QList<QGlyphRun> runs;
    qreal runAscent = 0; // the baseline within the runs' positions
    bool useRuns = false;
};

// A kept layout drawn once over a plain background: the pixels where the
// text changed that background (ink), as an opaque picture to copy.
struct TextPicture
{
    COLORREF text = 0;
    COLORREF under = 0;
    int width = 0;
    int height = 0;
    UINT place = 0; // the format's alignment bits
    int hints = 0; // the painter's render hints
    int format = 0; // of the picture drawn on
    bool drawn = false; // false: only a mark that the text was drawn once
    QRect ink; // within the rectangle; empty when the text left no mark
    QImage pixels;
};

struct TextLayout
{
    std::vector<TextLine> lines;
    int widest = 0;
    int lineHeight = 0;
    int ascent = 0;
    bool kept = false; // held by the cache, so pictures of it are worth keeping
    // A few pictures of this layout (colours, rectangle sizes), newest last.
    mutable std::mutex pictureLock;
    mutable std::vector<std::shared_ptr<const TextPicture>> pictures;
};

// The text DrawText shows without DT_NOPREFIX: "&x" is x (the access key,
// drawn plain), "&&" one "&".
QString StripPrefixes(const QString& t);
// The layout of a text for DrawText (format: its DT_ bits; width: the
// rectangle's). Never null.
// hold (may be null): a layout entry the caller keeps, tried first and
// replaced by the one found.
std::shared_ptr<const TextLayout> LayoutText(const QFont& font, const void* fontKey, const char16_t* text, int count,
                                             UINT format, int width, std::shared_ptr<const void>* hold = nullptr);
// The advance of a one-line text in a font, as QFontMetrics gives it, kept
// per font and text: sizing a column measures the same texts again and again.
int TextAdvance(const QFont& font, const void* fontKey, const char16_t* text, int count);
// Drops the entries of a font that is going away.
void ForgetFont(const void* fontKey);
void ClearTextCache();
// Off: every call lays its text out afresh (what the cache must match).
void SetTextCacheEnabled(bool on);
size_t TextCacheSize();
bool TextCacheEnabled();
constexpr size_t kTextCacheCapacity = 16384;

// Where DrawText puts a block of lines total pixels high: the first line's
// top, and (result) what DrawText returns.
inline int TextBlockTop(const RECT& rect, UINT format, int total, int* result)
{
    const bool single = (format & DT_SINGLELINE) != 0;
    int y = rect.top;
    if (single && (format & DT_VCENTER))
        y = (rect.top + rect.bottom - total) / 2;
    else if (single && (format & DT_BOTTOM))
        y = rect.bottom - total;
    if (result) *result = (single && (format & (DT_VCENTER | DT_BOTTOM))) ? y + total - rect.top : total;
    return y;
}

// Where DrawText puts a line width pixels wide: its left.
inline int LineLeft(const RECT& rect, UINT format, int width)
{
    if (format & DT_CENTER) return rect.left + (rect.right - rect.left - width) / 2;
    if (format & DT_RIGHT) return rect.right - width;
    return rect.left;
}

// Lays a text out as one unwrapped left-to-right line, as the painter does.
bool LayOneLine(QTextLayout& layout, QTextLine& line);

// ---- numbers ----------------------------------------------------------------------
// Prices change on every flush, so nearly every number drawn is a new text.
// Texts made only of digits and a few signs are composed from the glyphs and
// advances of the font instead of shaped one by one: in a font that neither
// kerns nor joins these characters, the shaped line is exactly that.

constexpr int kNumberCount = 16;
// The character's place in the set of number characters, or -1.
int NumberSlot(char16_t c);

// What shaping gives each of the characters in one font, when composing is safe.
struct NumberFace
{
    bool usable = false;
    QGlyphRun run; // the font and flags of the runs shaping makes
    quint32 glyph[kNumberCount] = {};
    qreal advance[kNumberCount] = {};
    int advance64[kNumberCount] = {}; // in 1/64 pixel, when exact
    qreal baseline = 0; // the glyphs' y within the runs
    qreal ascent = 0; // of the line (the runs' baseline)
    qreal descent = 0;
    int lineHeight = 0; // the font metrics' height and ascent, as a layout has them
    int fontAscent = 0;
    // Every advance and offset a whole number of 1/64 pixel, as the font
    // engine works (glyph positions add up exactly), and glyphs small enough
    // to be drawn from the glyph cache: glyph pictures are then exact.
    bool exact = false;
};

// The face of a font (kept for the few fonts seen lately).
std::shared_ptr<const NumberFace> NumberFaceFor(const QFont& font);
// Forgets the kept faces and the glyph pictures made from them.
void ForgetNumberFaces();

} // namespace gdi

struct CDC::Impl
{
    gdi::DcState s;
    std::vector<gdi::DcState> saved;
    bool memory = false;

    QPainter* painter = nullptr; // the painter in use, own or borrowed
    std::unique_ptr<QPainter> own;
    bool borrowed = false;
    QImage* readable = nullptr; // the pixels drawn on, when they can be read back
    std::shared_ptr<QImage> scratch; // a picture nobody sees
    QTransform base; // device coordinates -> painter coordinates
    // Logical coordinates -> painter coordinates (viewport origin, then base).
    QTransform Xform() const { return QTransform::fromTranslate(s.org.x(), s.org.y()) * base; }
    // A shown window painted outside WM_PAINT: its picture is copied in on
    // first use and what was drawn goes back when the DC closes.
    QPointer<QWidget> window;
    // The window this DC draws on (in or outside WM_PAINT), for the census of
    // where texts landed; null for a memory DC.
    QPointer<QWidget> onWindow;
    QPoint windowOffset; // the window's place in its top-level's backing store
    QSize windowSize;
    bool windowPending = false;
    bool windowDirty = false;

    // Called once (then forgotten) just before the pixels are next drawn on
    // or read: lets an owner fill a picture it kept only as a copy of another
    // until something uses it.
    std::function<void()> beforeAccess;
    void NoteAccess();

    Impl();
    ~Impl();
    void ResetState();
    // Points the memory DC's painter at the state's image.
    void Retarget();
    // Copies in the window's picture when that is still to be done.
    void EnsureWindowPicture();
    void OpenScratch(QSize size);
    void Close();
    // The painter set up for one operation (transform, clip, no smoothing,
    // composition), or null when there is nowhere to draw.
    QPainter* Prepare(QPainter::CompositionMode mode, const QRect* extraClip = nullptr);
    // A memory DC's own 32-bit pixels that a plain fill or copy may write
    // directly (no window, whole-pixel offsets, a clip of at most one
    // rectangle): the picture, the device offset of logical (0, 0) and the
    // clip in device terms. The painter's own writes are immediate, so the
    // two never disagree. False: draw through the painter.
    struct Direct
    {
        QImage* image = nullptr;
        QPoint shift;
        QRect clip;
        // A clip of several rectangles (the DC's own), when the caller
        // accepted one; clip is then its bounding box.
        const QRegion* region = nullptr;
    };
    bool DirectPixels(Direct& out, bool bRegionClip = false);
    // Fills the logical rectangle r with an opaque colour, as the painter would.
    void DirectFill(const Direct& to, const QRect& r, COLORREF color);
    QPainter::CompositionMode PenMode() const;
    QPen MakePen(bool gapFill) const;
    QBrush MakeBrush() const;
    bool NeedsGapFill() const;
    // A deep copy of a rectangle of this DC's pixels (outside parts transparent);
    // false when the pixels cannot be read.
    bool Grab(const QRect& r, QImage& out);
    // The rectangle of DC coordinates that holds readable pixels.
    QRect ReadableBounds();
};

namespace gdi {
// Calls f(piece) for each part of a rectangle of device points that lies in
// the direct pixels' clip (one part, or one per rectangle of a clip region).
template <class F>
void ForEachClipPiece(const CDC::Impl::Direct& d, const QRect& device, F f)
{
    const QRect area = device.intersected(d.clip);
    if (area.isEmpty()) return;
    if (!d.region) {
        f(area);
        return;
    }
    for (const QRect& c : *d.region)
        if (const QRect piece = area.intersected(c); !piece.isEmpty()) f(piece);
}
// Solid one-colour rectangles written straight into a memory DC's picture,
// honouring the clip: the fills and the plain one-pixel lines of charts are
// many and small, and the painter's set-up for each costs more than the
// pixels. False when the DC is not one whose pixels may be written so (the
// caller then paints through the painter, with the same result).
bool FillDirect(CDC::Impl& d, const QRect& logical, COLORREF color);
// A one-pixel dotted line (on pixels, off pixels, from the start point on)
// drawn rightwards or downwards, the end point left out, written straight
// into a memory DC's pixels as the painter's dashed cosmetic pen draws it;
// false as above.
// phaseAtStart: the dots count from the start point itself, wherever it lies.
bool DottedLineDirect(CDC::Impl& d, QPoint from, QPoint to, COLORREF color, int on, int off, bool phaseAtStart = false);
// A one-pixel solid outline with a solid or no fill (the outline in the pen
// colour on the border pixels, the fill inside); false as above.
bool RectangleDirect(CDC::Impl& d, const QRect& logical, COLORREF pen, const COLORREF* fill);
// DrawTextOver for a number into a memory DC's own pixels, over the plain
// colour under that the caller vouches for within known: each glyph copied
// from a picture of it drawn once over that colour at the same fraction of a
// pixel, so that a new price costs no layout and the pixels are the
// painter's. False when the text, font, format or DC is not one where that
// holds (nothing drawn); else result is DrawText's.
bool DrawNumberOver(CDC::Impl& d, const char16_t* text, int count, const RECT& rect, UINT format, COLORREF under,
                    const RECT& known, int& result);
// Copies the area (the painter's coordinates) from a 32-bit picture, whose
// pixel srcAt lands on the painter's (0, 0), straight into the pixels the
// painter draws on, within its clip and the part of its device being painted,
// exactly as drawing the picture there with the painter's composition mode
// would. False (nothing written) when the painter's device, transform or mode
// is not one where that holds: the caller then draws through the painter.
bool CopyIntoPainterPixels(QPainter* p, const QImage& src, QPoint srcAt, const QRegion& area);
// BitBlt's SRCCOPY of the part (the source's coordinates, all readable) of
// one DC's pixels onto another with its top left at at, through
// CopyIntoPainterPixels: no copy of the part is made first. False (nothing
// written) where that copy does not hold; the caller then blits through the
// painter.
bool BltDirect(CDC::Impl& to, QPoint at, CDC::Impl& from, const QRect& part);
// The same straight into a memory DC's own pixels (see DirectPixels), with
// no painter: part is in the picture's pixels, at in the DC's coordinates.
bool CopyDirect(CDC::Impl& to, QPoint at, const QImage& src, const QRect& part);
// The same for a premultiplied picture drawn over the pixels (source over).
bool BlendDirect(CDC::Impl& to, QPoint at, const QImage& src, const QRect& part);

// The census of where texts landed (see PlacedTexts.h): a text drawn in a
// box of logical coordinates; an opaque paint of a logical rectangle, which
// hides the texts under it; and a copy of a rectangle of one DC's pixels onto
// a rectangle of another, which carries the texts kept on the source picture
// along (an opaque copy hiding what was under it first). Each costs one flag
// test while the census is not asked for.
void NotePlacedText(CDC::Impl& d, const char16_t* text, int count, const QRect& logicalBox);
// The window being painted hands its pixels out to be drawn on straight
// (first: its top-left pixel): a picture made over them draws on the window.
void NoteWindowPixels(const void* first);
// Held by each copy that may carry texts onto a picture: once the copy is
// done, the pixels of the texts it carried are printed, so that a later copy
// can tell whether they still show.
class CPrintPlacedTexts
{
public:
    CPrintPlacedTexts() = default;
    ~CPrintPlacedTexts();
    CPrintPlacedTexts(const CPrintPlacedTexts&) = delete;
    CPrintPlacedTexts& operator=(const CPrintPlacedTexts&) = delete;
};
void NoteCovered(CDC::Impl& d, const QRect& logical);
void CarryPlacedTexts(CDC::Impl& to, const QRect& toLogical, CDC::Impl& from, const QRect& fromLogical, bool opaque);
// The same for a picture copied opaquely without a DC: its part (pixels)
// lands on the DC's logical points moved by offset, or on another picture's
// same pixels.
void CarryPictureTexts(CDC::Impl& to, QPoint offset, const std::shared_ptr<QImage>& from, const QRegion& part);
void CarryBitmapTexts(const std::shared_ptr<QImage>& to, const std::shared_ptr<QImage>& from, const QRegion& part);
} // namespace gdi
