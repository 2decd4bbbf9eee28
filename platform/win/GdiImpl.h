// Inside of the device contexts, shared by Gdi.cpp and GdiText.cpp only.
#pragma once

#include "win/Gdi.h"

#include <QColor>
#include <QFont>
#include <QGlyphRun>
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
constexpr size_t kTextCacheCapacity = 16384;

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
    QPoint windowOffset; // the window's place in its top-level's backing store
    QSize windowSize;
    bool windowPending = false;
    bool windowDirty = false;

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
    };
    bool DirectPixels(Direct& out);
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
// Solid one-colour rectangles written straight into a memory DC's picture,
// honouring the clip: the fills and the plain one-pixel lines of charts are
// many and small, and the painter's set-up for each costs more than the
// pixels. False when the DC is not one whose pixels may be written so (the
// caller then paints through the painter, with the same result).
bool FillDirect(CDC::Impl& d, const QRect& logical, COLORREF color);
// A one-pixel solid outline with a solid or no fill (the outline in the pen
// colour on the border pixels, the fill inside); false as above.
bool RectangleDirect(CDC::Impl& d, const QRect& logical, COLORREF pen, const COLORREF* fill);
} // namespace gdi
