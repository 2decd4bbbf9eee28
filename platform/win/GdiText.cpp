// Fonts and text output of the device contexts.
#include "win/GdiImpl.h"
#include "win/TextCensus.h"

#include <QFontMetrics>
#include <QImage>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <string>

using namespace gdi;

// ---- fonts ----------------------------------------------------------------------

namespace {

// The size a font gets when its record leaves the height at 0, and the
// largest size a record from a file may ask for.
constexpr int kDefaultPixelSize = 12;
constexpr int kMaxPixelSize = 1000;

const QString kCjkFamily = QStringLiteral("WenQuanYi Micro Hei");

// The faces the program names, mapped to the installed fonts: the Chinese
// faces to the CJK font, the Latin sans faces to a metric-compatible sans
// when there is one, with the CJK font behind for Chinese text.
QStringList FamiliesFor(const QString& face)
{
    static const char16_t* const cjk[] = {u"宋体", u"新宋体", u"黑体", u"微软雅黑"};
    static const char16_t* const latin[] = {u"Arial", u"Tahoma", u"Verdana", u"Microsoft Sans Serif"};
    // An empty face takes the character set's default face, a Chinese one here.
    if (face.isEmpty()) return {kCjkFamily};
    for (const char16_t* f : cjk)
        if (face.compare(QString::fromUtf16(f), Qt::CaseInsensitive) == 0) return {kCjkFamily};
    for (const char16_t* f : latin)
        if (face.compare(QString::fromUtf16(f), Qt::CaseInsensitive) == 0)
            return {QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"), kCjkFamily};
    return {face, kCjkFamily};
}

QString FaceOf(const LOGFONTW& lf)
{
    int n = 0;
    while (n < LF_FACESIZE && lf.lfFaceName[n]) ++n;
    return QString::fromUtf16(lf.lfFaceName, n);
}

} // namespace

QFont gdi::MakeFont(const LOGFONTW& lf)
{
    QFont f;
    f.setFamilies(FamiliesFor(FaceOf(lf)));
    f.setStyleHint(QFont::SansSerif);
    const int weight = lf.lfWeight <= 0 ? FW_NORMAL : std::min<LONG>(lf.lfWeight, 1000);
    f.setWeight(static_cast<QFont::Weight>(weight));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    if (lf.lfQuality == NONANTIALIASED_QUALITY) f.setStyleStrategy(QFont::NoAntialias);
    // Negative: the character (em) height; positive: the cell height, ascent
    // plus descent, which the em size is scaled to.
    const int64_t h = lf.lfHeight;
    int px = kDefaultPixelSize;
    if (h < 0) {
        px = static_cast<int>(std::min<int64_t>(-h, kMaxPixelSize));
    } else if (h > 0) {
        const int cell = static_cast<int>(std::min<int64_t>(h, kMaxPixelSize));
        f.setPixelSize(cell);
        const int natural = QFontMetrics(f).height();
        px = natural > 0 ? std::max(1, static_cast<int>(std::lround(double(cell) * cell / natural))) : cell;
    }
    f.setPixelSize(px);
    return f;
}

const LOGFONTW& gdi::DefaultLogFont()
{
    static const LOGFONTW lf = [] {
        LOGFONTW l{};
        l.lfHeight = -12;
        l.lfWeight = FW_NORMAL;
        l.lfCharSet = GB2312_CHARSET;
        std::u16string face = u"宋体";
        std::copy(face.begin(), face.end(), l.lfFaceName);
        return l;
    }();
    return lf;
}

CFont::CFont() : CGdiObject(Kind::Font) {}
CFont::~CFont()
{
    if (m_font) ForgetFont(m_font.get());
}

BOOL CFont::CreateFontIndirect(const LOGFONTW* lf)
{
    if (m_hObject || !lf) return FALSE;
    std::memcpy(&m_lf, lf, sizeof(LOGFONTW));
    m_lf.lfFaceName[LF_FACESIZE - 1] = 0;
    m_font = std::make_unique<QFont>(MakeFont(m_lf));
    MarkCreated();
    return TRUE;
}

BOOL CFont::CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic, BYTE underline,
                       BYTE strikeOut, BYTE charSet, BYTE outPrecision, BYTE clipPrecision, BYTE quality,
                       BYTE pitchAndFamily, LPCTSTR faceName)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfStrikeOut = strikeOut;
    lf.lfCharSet = charSet;
    lf.lfOutPrecision = outPrecision;
    lf.lfClipPrecision = clipPrecision;
    lf.lfQuality = quality;
    lf.lfPitchAndFamily = pitchAndFamily;
    for (int i = 0; faceName && faceName[i] && i < LF_FACESIZE - 1; ++i) lf.lfFaceName[i] = faceName[i];
    return CreateFontIndirect(&lf);
}

int CFont::GetLogFont(LOGFONTW* lf) const
{
    if (!m_hObject || !lf) return 0;
    std::memcpy(lf, &m_lf, sizeof(LOGFONTW));
    return static_cast<int>(sizeof(LOGFONTW));
}

const QFont& CFont::GetQFont() const
{
    if (m_font) return *m_font;
    // Built once and kept for the process, so that it never outlives the font system.
    static const QFont* fallback = new QFont(MakeFont(DefaultLogFont()));
    return *fallback;
}

CFont* CFont::FromHandle(HFONT h)
{
    CGdiObject* p = CGdiObject::FromHandle(h);
    return p && p->GetKind() == Kind::Font ? static_cast<CFont*>(p) : nullptr;
}

void CFont::Release()
{
    if (m_font) ForgetFont(m_font.get());
    m_font.reset();
}

// ---- text ------------------------------------------------------------------------

namespace {

QString TextOf(LPCTSTR text, int count)
{
    if (!text) return QString();
    if (count < 0) count = static_cast<int>(std::char_traits<char16_t>::length(text));
    return QString::fromUtf16(text, count);
}

} // namespace

CSize CDC::GetTextExtent(const CString& text) const { return GetTextExtent(text.GetString(), text.GetLength()); }

CSize CDC::GetTextExtent(LPCTSTR text, int count) const
{
    const QFontMetrics fm(m_pImpl->s.qfont);
    return CSize(TextAdvance(m_pImpl->s.qfont, m_pImpl->s.fontKey, text, count), fm.height());
}

BOOL CDC::GetTextMetrics(LPTEXTMETRIC tm) const
{
    if (!tm) return FALSE;
    const QFont& f = m_pImpl->s.qfont;
    const QFontMetrics fm(f);
    tm->tmHeight = fm.height();
    tm->tmAscent = fm.ascent();
    tm->tmDescent = fm.descent();
    tm->tmInternalLeading = std::max(0, fm.height() - f.pixelSize());
    tm->tmExternalLeading = std::max(0, fm.leading());
    tm->tmAveCharWidth = fm.averageCharWidth();
    tm->tmMaxCharWidth = fm.maxWidth();
    tm->tmWeight = static_cast<LONG>(f.weight());
    return TRUE;
}

BOOL CDC::TextOut(int x, int y, const CString& text) { return TextOut(x, y, text.GetString(), text.GetLength()); }

// For the colour census: a text's colour and the ground under its box
// (logical coordinates) as it is about to be drawn.
static void NoteTextGround(CDC::Impl& d, const char16_t* text, int count, const QRect& box)
{
    if (!ColourCensusOpen() || !text) return;
    // Only the part a person can see: inside the picture and the clip.
    QRect seen = box & d.ReadableBounds();
    if (d.s.hasClip) seen &= d.s.clip.boundingRect().translated(-d.s.org);
    if (seen.isEmpty()) return;
    COLORREF ground = d.s.bk;
    if (d.s.bkMode != OPAQUE) {
        QImage pixels;
        if (!d.Grab(seen, pixels)) return;
        std::map<QRgb, int> counts;
        for (int y = 0; y < pixels.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(pixels.constScanLine(y));
            for (int x = 0; x < pixels.width(); ++x)
                if (qAlpha(line[x]) == 255) ++counts[line[x] & 0xFFFFFFu];
        }
        if (counts.empty()) return;
        const auto most = std::max_element(counts.begin(), counts.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; });
        ground = RGB(qRed(most->first), qGreen(most->first), qBlue(most->first));
    }
    NoteDrawnColours(text, count, d.s.text, ground);
}

// Text with its cell's top-left corner at (x, y); in opaque background mode
// the cell is filled with the background colour first.
static BOOL TextAt(CDC::Impl& d, int x, int y, UINT options, LPCRECT rect, const QString& t, const int* dx)
{
    QRect box;
    if (rect) box = QRect(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
    const bool clipped = rect && (options & ETO_CLIPPED);
    QPainter* p = d.Prepare(QPainter::CompositionMode_SourceOver, clipped ? &box : nullptr);
    if (!p) return FALSE;
    if (rect && (options & ETO_OPAQUE) && box.isValid()) {
        gdi::NoteCovered(d, box);
        p->fillRect(box, ToQColor(d.s.bk));
    }
    if (t.isEmpty()) return TRUE;
    const QFontMetrics fm(d.s.qfont);
    NoteTextGround(d, reinterpret_cast<const char16_t*>(t.utf16()), static_cast<int>(t.size()),
                   QRect(x, y, fm.horizontalAdvance(t), fm.height()));
    gdi::NotePlacedText(d, reinterpret_cast<const char16_t*>(t.utf16()), static_cast<int>(t.size()),
                        QRect(x, y, fm.horizontalAdvance(t), fm.height()));
    p->setFont(d.s.qfont);
    p->setPen(ToQColor(d.s.text));
    if (!dx) {
        if (d.s.bkMode == OPAQUE) p->fillRect(QRect(x, y, fm.horizontalAdvance(t), fm.height()), ToQColor(d.s.bk));
        p->drawText(QPoint(x, y + fm.ascent()), t);
        return TRUE;
    }
    // Explicit advances: one per UTF-16 unit, a surrogate pair drawn whole.
    int cx = x;
    for (qsizetype i = 0; i < t.size(); ++i) {
        const qsizetype n = (t[i].isHighSurrogate() && i + 1 < t.size()) ? 2 : 1;
        const QString ch = t.mid(i, n);
        if (d.s.bkMode == OPAQUE) p->fillRect(QRect(cx, y, dx[i], fm.height()), ToQColor(d.s.bk));
        p->drawText(QPoint(cx, y + fm.ascent()), ch);
        for (qsizetype k = 0; k < n; ++k) cx += dx[i + k];
        i += n - 1;
    }
    return TRUE;
}

BOOL CDC::TextOut(int x, int y, LPCTSTR text, int count)
{
    NoteDrawnText(text, count);
    return TextAt(*m_pImpl, x, y, 0, nullptr, TextOf(text, count), nullptr);
}

BOOL CDC::ExtTextOut(int x, int y, UINT options, LPCRECT rect, const CString& text, const int* dx)
{
    NoteDrawnText(text.GetString(), text.GetLength());
    return TextAt(*m_pImpl, x, y, options, rect, TextOf(text.GetString(), text.GetLength()), dx);
}

int CDC::DrawText(const CString& text, LPRECT rect, UINT format)
{
    return DrawText(text.GetString(), text.GetLength(), rect, format);
}

namespace {

// Where DrawText puts each line of a layout: (x, y) of the line's top-left.
template <class F>
void PlaceLines(const TextLayout& layout, const RECT& rect, UINT format, int top, F f)
{
    int y = top;
    for (const TextLine& l : layout.lines) {
        f(l, LineLeft(rect, format, l.width), y);
        y += layout.lineHeight;
    }
}

// The lines' glyphs (or the painter's own text for the lines it draws),
// each line over its box of the background colour when there is one.
void PaintLines(QPainter* p, const TextLayout& layout, const QFont& font, const RECT& rect, UINT format, int top,
                QPoint shift, const QColor* back = nullptr)
{
    bool fontSet = false;
    PlaceLines(layout, rect, format, top, [&](const TextLine& l, int x, int y) {
        x += shift.x();
        y += shift.y();
        if (back && l.width > 0) p->fillRect(QRect(x, y, l.width, layout.lineHeight), *back);
        if (l.useRuns) {
            // The runs' baseline is at runAscent; the painter's at y + ascent.
            const QPointF at(x, y + layout.ascent - l.runAscent);
            for (const QGlyphRun& run : l.runs) p->drawGlyphRun(at, run);
        } else if (!l.text.isEmpty()) {
            if (!fontSet) p->setFont(font);
            fontSet = true;
            p->drawText(QPoint(x, y + layout.ascent), l.text);
        }
    });
}

constexpr UINT kPlaceBits = DT_CENTER | DT_RIGHT | DT_VCENTER | DT_BOTTOM;
constexpr size_t kPicturesPerLayout = 4;

// Draws the layout once over a plain rectangle of the colour under, on a
// picture like the target, and keeps the part where the text left its mark.
// The painter draws glyphs at the same offsets from whole pixels as on the
// target, so the pixels are the ones the target would get.
std::shared_ptr<const TextPicture> MakePicture(const TextLayout& layout, const QFont& font, const QImage& target,
                                               int hints, COLORREF textColor, COLORREF under, const RECT& rect,
                                               UINT format, int top)
{
    auto pic = std::make_shared<TextPicture>();
    pic->text = textColor;
    pic->under = under;
    pic->width = rect.right - rect.left;
    pic->height = rect.bottom - rect.top;
    pic->place = format & kPlaceBits;
    pic->hints = hints;
    pic->format = target.format();
    pic->drawn = true;
    // One scratch picture per thread, grown as needed: it keeps its paint
    // engine, and a clip of the rectangle's size stands for the rectangle.
    thread_local QImage scratch;
    if (scratch.format() != target.format() || scratch.width() < pic->width || scratch.height() < pic->height) {
        scratch = QImage(std::max(pic->width, scratch.width()), std::max(pic->height, scratch.height()), target.format());
        if (scratch.isNull()) return nullptr;
    }
    scratch.setDotsPerMeterX(target.dotsPerMeterX());
    scratch.setDotsPerMeterY(target.dotsPerMeterY());
    const QRect area(0, 0, pic->width, pic->height);
    {
        QPainter p(&scratch);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(area, ToQColor(under));
        p.setClipRect(area);
        // Exactly the target's hints (a new painter starts with some on).
        p.setRenderHints(p.renderHints(), false);
        p.setRenderHints(QPainter::RenderHints(hints), true);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setPen(ToQColor(textColor));
        PaintLines(&p, layout, font, rect, format, top, QPoint(-rect.left, -rect.top));
    }
    const QRgb plain = qRgb(GetRValue(under), GetGValue(under), GetBValue(under));
    int left = pic->width, right = -1, topInk = pic->height, bottom = -1;
    for (int y = 0; y < pic->height; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = 0; x < pic->width; ++x) {
            if (line[x] == plain) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            topInk = std::min(topInk, y);
            bottom = y;
        }
    }
    if (right >= 0) {
        pic->ink = QRect(QPoint(left, topInk), QPoint(right, bottom));
        pic->pixels = scratch.copy(pic->ink);
        // Opaque throughout: copied, never blended.
        if (pic->pixels.format() == QImage::Format_ARGB32_Premultiplied)
            pic->pixels.reinterpretAsFormat(QImage::Format_RGB32);
    }
    return pic;
}

} // namespace

int CDC::DrawText(LPCTSTR text, int count, LPRECT rect, UINT format)
{
    return DrawTextOver(text, count, rect, format, 0, RECT{0, 0, 0, 0});
}

int CDC::DrawTextOver(LPCTSTR text, int count, LPRECT rect, UINT format, COLORREF under, const RECT& underRect,
                      CTextLayoutHold* hold)
{
    if (!text || !rect) return 0;
    Impl& d = *m_pImpl;
    // The censuses note what a person reads: an access-key mark is not drawn.
    const char16_t* seen = text;
    int seenCount = count < 0 ? static_cast<int>(std::char_traits<char16_t>::length(text)) : count;
    QString stripped;
    if (!(format & DT_NOPREFIX) && std::char_traits<char16_t>::find(text, size_t(seenCount), u'&')) {
        stripped = gdi::StripPrefixes(QString::fromUtf16(text, seenCount));
        seen = reinterpret_cast<const char16_t*>(stripped.utf16());
        seenCount = static_cast<int>(stripped.size());
    }
    NoteDrawnText(seen, seenCount);
    // A census notes a line that its box cuts (clipped or ended with an ellipsis).
    if (TextCensusOpen() && (format & DT_SINGLELINE) && !(format & (DT_CALCRECT | DT_NOCLIP))) {
        const int need = TextAdvance(d.s.qfont, d.s.fontKey, text, count);
        if (need > rect->right - rect->left) NoteCutText(text, count, rect->right - rect->left, need);
    }
    if (!(format & DT_CALCRECT)) {
        const QRect box(rect->left, rect->top, rect->right - rect->left, rect->bottom - rect->top);
        NoteTextGround(d, seen, seenCount, box);
        gdi::NotePlacedText(d, seen, seenCount, box);
    }
    // A number over a plain colour: copied glyph by glyph, never laid out.
    if (int drawn = 0; DrawNumberOver(d, text, count, *rect, format, under, underRect, drawn)) return drawn;
    const int width = rect->right - rect->left;
    const int height = rect->bottom - rect->top;
    const std::shared_ptr<const TextLayout> layout =
        LayoutText(d.s.qfont, d.s.fontKey, text, count, format, width, hold ? &hold->m_entry : nullptr);

    const int lineHeight = layout->lineHeight;
    const int total = static_cast<int>(layout->lines.size()) * lineHeight;
    if (format & DT_CALCRECT) {
        rect->right = rect->left + layout->widest;
        rect->bottom = rect->top + total;
        return total;
    }

    int result = 0;
    const int y = TextBlockTop(*rect, format, total, &result);

    const QRect box(rect->left, rect->top, width, height);
    // A rectangle wholly outside the clip gets no mark: partial repaints
    // draw every text and leave the choice to the clip.
    if (!(format & DT_NOCLIP) && d.s.hasClip && !d.s.clip.intersects(box.translated(d.s.org))) return result;
    const CRect known(underRect);
    const bool maybePicture =
        layout->kept && !known.IsRectEmpty() && d.s.bkMode == TRANSPARENT && !(format & DT_NOCLIP) && width > 0 && height > 0;
    // A memory DC's pixels take the picture directly; else the painter copies it.
    Impl::Direct direct;
    const bool writeDirect = maybePicture && d.DirectPixels(direct, true);
    QPainter* p = nullptr;
    if (!writeDirect) {
        p = d.Prepare(QPainter::CompositionMode_SourceOver, (format & DT_NOCLIP) ? nullptr : &box);
        if (!p) return result;
    }

    // Over a known plain background a kept layout is copied from its picture:
    // the text clipped to its rectangle, on an image, moved by whole pixels.
    const QTransform device = p ? p->deviceTransform() : QTransform();
    QPaintDevice* target = p ? p->device() : direct.image;
    if (maybePicture && target && target->devType() == QInternal::Image && device.type() <= QTransform::TxTranslate &&
        device.dx() == std::floor(device.dx()) && device.dy() == std::floor(device.dy())) {
        const QImage& image = *static_cast<const QImage*>(target);
        // The hints the painter draws text with (Prepare turns these two off).
        const int hints = static_cast<int>(
            (p ? p->renderHints() : d.painter->renderHints()) & ~(QPainter::Antialiasing | QPainter::SmoothPixmapTransform));
        if (image.format() == QImage::Format_ARGB32_Premultiplied || image.format() == QImage::Format_RGB32) {
            // A text seen once gets only a mark: a price drawn once and then
            // replaced is drawn directly, and the picture waits for the second time.
            std::shared_ptr<const TextPicture> pic;
            bool seen = false;
            auto same = [&](const TextPicture& k) {
                return k.text == d.s.text && k.under == under && k.width == width && k.height == height &&
                    k.place == (format & kPlaceBits) && k.hints == hints && k.format == image.format();
            };
            {
                std::lock_guard<std::mutex> g(layout->pictureLock);
                for (auto& k : layout->pictures) {
                    if (!same(*k)) continue;
                    seen = true;
                    if (k->drawn) pic = k;
                    break;
                }
            }
            if (!pic) {
                std::shared_ptr<const TextPicture> made;
                if (seen) {
                    made = MakePicture(*layout, d.s.qfont, image, hints, d.s.text, under, *rect, format, y);
                } else {
                    auto mark = std::make_shared<TextPicture>();
                    mark->text = d.s.text;
                    mark->under = under;
                    mark->width = width;
                    mark->height = height;
                    mark->place = format & kPlaceBits;
                    mark->hints = hints;
                    mark->format = image.format();
                    made = std::move(mark);
                }
                if (made) {
                    std::lock_guard<std::mutex> g(layout->pictureLock);
                    auto& list = layout->pictures;
                    std::erase_if(list, [&](const auto& k) { return same(*k); });
                    if (list.size() >= kPicturesPerLayout) list.erase(list.begin());
                    list.push_back(made);
                    if (seen) pic = made;
                }
            }
            const QRect ink = pic ? pic->ink.translated(rect->left, rect->top) : QRect();
            const bool inside = known.PtInRect(CPoint(ink.left(), ink.top())) &&
                known.PtInRect(CPoint(ink.right(), ink.bottom()));
            if (pic && (ink.isEmpty() || inside)) {
                if (ink.isEmpty()) return result;
                if (!writeDirect) {
                    p->drawImage(ink.topLeft(), pic->pixels);
                    return result;
                }
                // The rows of the picture, within the text's rectangle and the clip.
                const QRect at = ink.translated(direct.shift);
                uchar* bits = const_cast<uchar*>(direct.image->constBits());
                const qsizetype stride = direct.image->bytesPerLine();
                ForEachClipPiece(direct, at.intersected(box.translated(direct.shift)), [&](const QRect& to) {
                    const QPoint from = to.topLeft() - at.topLeft();
                    for (int row = 0; row < to.height(); ++row) {
                        const QRgb* src =
                            reinterpret_cast<const QRgb*>(pic->pixels.constScanLine(from.y() + row)) + from.x();
                        QRgb* dst = reinterpret_cast<QRgb*>(bits + (to.top() + row) * stride) + to.left();
                        std::copy(src, src + to.width(), dst);
                    }
                });
                return result;
            }
        }
    }
    if (!p) {
        p = d.Prepare(QPainter::CompositionMode_SourceOver, (format & DT_NOCLIP) ? nullptr : &box);
        if (!p) return result;
    }

    p->setPen(ToQColor(d.s.text));
    const QColor back = ToQColor(d.s.bk);
    PaintLines(p, *layout, d.s.qfont, *rect, format, y, QPoint(), d.s.bkMode == OPAQUE ? &back : nullptr);
    return result;
}
