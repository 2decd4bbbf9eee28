// Numbers drawn without shaping: the glyphs and advances of the number
// characters in a font, found once, and pictures of those glyphs over a plain
// colour, from which a new price is copied glyph by glyph (glyphs whose inks
// meet, from one picture of them drawn together).
#include "win/GdiImpl.h"

#include <QFontMetrics>
#include <QPainter>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

using namespace gdi;

namespace {

constexpr char16_t kNumberChars[] = u"0123456789.,-+%:";

// Every ordered pair of the characters once, in one text (a de Bruijn
// sequence): shaping it shows any pair that kerns, joins or changes font.
QString NumberPairs()
{
    QString out;
    std::vector<int> a(2 * 2 + 1, 0);
    std::vector<int> seq;
    const int k = kNumberCount, n = 2;
    auto db = [&](auto&& self, int t, int p) -> void {
        if (t > n) {
            if (n % p == 0)
                for (int j = 1; j <= p; ++j) seq.push_back(a[static_cast<size_t>(j)]);
            return;
        }
        a[static_cast<size_t>(t)] = a[static_cast<size_t>(t - p)];
        self(self, t + 1, p);
        for (int j = a[static_cast<size_t>(t - p)] + 1; j < k; ++j) {
            a[static_cast<size_t>(t)] = j;
            self(self, t + 1, t);
        }
    };
    db(db, 1, 1);
    for (int i : seq) out += QChar(kNumberChars[i]);
    out += QChar(kNumberChars[seq.front()]); // the pair that wraps round
    return out;
}

std::shared_ptr<const NumberFace> MakeNumberFace(const QFont& font)
{
    auto face = std::make_shared<NumberFace>();
    const QString text = NumberPairs();
    QTextLayout layout(text, font);
    QTextLine tl;
    if (!gdi::LayOneLine(layout, tl)) return face;
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1) return face;
    const QGlyphRun& run = runs.front();
    const QList<quint32> glyphs = run.glyphIndexes();
    const QList<QPointF> at = run.positions();
    if (glyphs.size() != text.size() || at.size() != text.size() || at.front().x() != 0) return face;
    bool seen[kNumberCount] = {};
    for (qsizetype i = 0; i < text.size(); ++i) {
        const int slot = NumberSlot(text[i].unicode());
        const qreal next = i + 1 < text.size() ? at[i + 1].x() : tl.horizontalAdvance();
        const qreal advance = next - at[i].x();
        if (at[i].y() != at.front().y()) return face;
        if (!seen[slot]) {
            seen[slot] = true;
            face->glyph[slot] = glyphs[i];
            face->advance[slot] = advance;
        } else if (face->glyph[slot] != glyphs[i] || face->advance[slot] != advance) {
            return face;
        }
    }
    face->run = run;
    face->baseline = at.front().y();
    face->ascent = tl.ascent();
    face->descent = tl.descent();
    const QFontMetrics fm(font);
    face->lineHeight = fm.height();
    face->fontAscent = fm.ascent();
    face->usable = true;
    auto whole64 = [](qreal v) { return v * 64 == std::round(v * 64) && std::abs(v) < (1 << 20); };
    // Large glyphs the painter fills as outlines, a run as one shape: the
    // glyphs of a run then blend where they meet, unlike glyph pictures.
    constexpr int kLargestCachedGlyph = 64;
    face->exact = whole64(face->baseline) && whole64(face->ascent) && face->lineHeight <= kLargestCachedGlyph;
    for (qreal a : face->advance) face->exact = face->exact && whole64(a) && a >= 0;
    if (face->exact)
        for (int i = 0; i < kNumberCount; ++i) face->advance64[i] = static_cast<int>(face->advance[i] * 64);
    return face;
}

// The faces of the fonts seen lately (a few fonts draw all the numbers).
struct NumberFaces
{
    std::mutex lock;
    std::vector<std::pair<QFont, std::shared_ptr<const NumberFace>>> faces;
};

NumberFaces& TheNumberFaces()
{
    static auto* faces = new NumberFaces; // never destroyed, like the layouts
    return *faces;
}

} // namespace

std::shared_ptr<const NumberFace> gdi::NumberFaceFor(const QFont& font)
{
    NumberFaces& n = TheNumberFaces();
    {
        std::lock_guard<std::mutex> g(n.lock);
        for (const auto& f : n.faces)
            if (f.first == font) return f.second;
    }
    std::shared_ptr<const NumberFace> made = MakeNumberFace(font);
    std::lock_guard<std::mutex> g(n.lock);
    if (n.faces.size() >= 16) n.faces.erase(n.faces.begin());
    n.faces.emplace_back(font, made);
    return made;
}


int gdi::NumberSlot(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    switch (c) {
    case u'.': return 10;
    case u',': return 11;
    case u'-': return 12;
    case u'+': return 13;
    case u'%': return 14;
    case u':': return 15;
    default: return -1;
    }
}

// ---- glyph pictures -----------------------------------------------------------------

namespace {

// Glyph positions are whole 1/64 pixels: a glyph drawn at each fraction.
constexpr int kFractions = 64;
// A board's colours over its backgrounds in its fonts; each set holds up to
// 16 x 64 small pictures.
constexpr size_t kGlyphSets = 32;

// A glyph drawn once over a plain colour: the pixels it changed, placed from
// the pen's whole pixel and the line's top.
struct GlyphInk
{
    QRect ink; // empty: the glyph left no mark
    QImage pixels;
    // The pixels' first line and line length, read once: the copy of a
    // number runs per glyph per line.
    const uchar* bits = nullptr;
    qsizetype stride = 0;
};

// A glyph's line into the picture: a few pixels, copied in fixed-size moves
// the compiler keeps in registers rather than through a call per line.
inline void CopyPixels(uchar* dst, const uchar* src, size_t bytes)
{
    if (bytes >= 16 && bytes <= 32) {
        uint64_t a[2], b[2];
        std::memcpy(a, src, 16);
        std::memcpy(b, src + bytes - 16, 16);
        std::memcpy(dst, a, 16);
        std::memcpy(dst + bytes - 16, b, 16);
    } else if (bytes >= 8 && bytes < 16) {
        uint64_t a, b;
        std::memcpy(&a, src, 8);
        std::memcpy(&b, src + bytes - 8, 8);
        std::memcpy(dst, &a, 8);
        std::memcpy(dst + bytes - 8, &b, 8);
    } else if (bytes == 4) {
        std::memcpy(dst, src, 4);
    } else {
        std::memcpy(dst, src, bytes);
    }
}

// The glyphs of one face in one text colour over one colour, as one painter
// set-up (hints, picture format and resolution) draws them.
struct GlyphSet
{
    QFont font;
    std::shared_ptr<const NumberFace> face;
    COLORREF text = 0;
    COLORREF under = 0;
    int hints = 0;
    QImage::Format format = QImage::Format_Invalid;
    int dpmX = 0;
    int dpmY = 0;
    // Made when first needed; never dropped while the set lives.
    std::array<std::unique_ptr<const GlyphInk>, kNumberCount * kFractions> glyphs;
    // Glyphs whose inks meet (a digit's ink reaching into the next one's
    // column), drawn together as the painter blends them, by GroupKey.
    std::unordered_map<uint64_t, std::unique_ptr<const GlyphInk>> groups;

    bool Matches(const QFont& f, COLORREF t, COLORREF u, int h, const QImage& image) const
    {
        return text == t && under == u && hints == h && format == image.format() && dpmX == image.dotsPerMeterX() &&
            dpmY == image.dotsPerMeterY() && font == f;
    }
};

struct GlyphSets
{
    std::mutex lock;
    std::vector<std::shared_ptr<GlyphSet>> sets; // the latest used last, the first to go first
};

GlyphSets& TheGlyphSets()
{
    static auto* sets = new GlyphSets; // never destroyed, like the faces
    return *sets;
}

// The glyph of a slot with its pen at the given fraction of a pixel, drawn
// as DrawText's painter draws it inside a run; null when it cannot be drawn.
std::unique_ptr<const GlyphInk> MakeGlyphs(const GlyphSet& set, const int* slots, int count, int fraction)
{
    const NumberFace& face = *set.face;
    // Room around the pen for ink beyond the line's box and advance.
    const int pad = face.lineHeight + 2;
    qreal advance = 0;
    QList<quint32> indexes;
    QList<QPointF> positions;
    for (int i = 0; i < count; ++i) {
        indexes.push_back(face.glyph[slots[i]]);
        positions.push_back(QPointF(advance, face.baseline));
        advance += face.advance[slots[i]];
    }
    const int w = static_cast<int>(std::ceil(advance)) + 2 * pad;
    const int h = face.lineHeight + 2 * pad;
    thread_local QImage scratch;
    if (scratch.format() != set.format || scratch.width() < w || scratch.height() < h) {
        scratch = QImage(std::max(w, scratch.width()), std::max(h, scratch.height()), set.format);
        if (scratch.isNull()) return nullptr;
    }
    scratch.setDotsPerMeterX(set.dpmX);
    scratch.setDotsPerMeterY(set.dpmY);
    const QRect area(0, 0, w, h);
    {
        QPainter p(&scratch);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.fillRect(area, ToQColor(set.under));
        p.setClipRect(area);
        p.setRenderHints(p.renderHints(), false);
        p.setRenderHints(QPainter::RenderHints(set.hints), true);
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        p.setPen(ToQColor(set.text));
        QGlyphRun run = face.run;
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        run.setBoundingRect(QRectF(0, face.baseline - face.ascent, advance, face.ascent + face.descent));
        // The pen and the line's top where a laid-out line puts them.
        p.drawGlyphRun(QPointF(pad + fraction / qreal(kFractions), pad + face.fontAscent - face.ascent), run);
    }
    auto out = std::make_unique<GlyphInk>();
    const QRgb plain = qRgb(GetRValue(set.under), GetGValue(set.under), GetBValue(set.under));
    int left = w, right = -1, top = h, bottom = -1;
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(scratch.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            if (line[x] == plain) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = y;
        }
    }
    if (right < 0) return out;
    const QRect ink(QPoint(left, top), QPoint(right, bottom));
    out->pixels = scratch.copy(ink);
    if (out->pixels.isNull()) return nullptr;
    out->bits = std::as_const(out->pixels).constBits();
    out->stride = out->pixels.bytesPerLine();
    out->ink = ink.translated(-pad, -pad);
    return out;
}

std::unique_ptr<const GlyphInk> MakeGlyph(const GlyphSet& set, int slot, int fraction)
{
    return MakeGlyphs(set, &slot, 1, fraction);
}

// A group of up to 8 glyphs with its first pen's fraction, as one number.
constexpr int kMaxGroup = 8;
uint64_t GroupKey(const int* slots, int count, int fraction)
{
    uint64_t key = uint64_t(count) << 40 | uint64_t(fraction) << 32;
    for (int i = 0; i < count; ++i) key |= uint64_t(slots[i]) << (4 * i);
    return key;
}
// Enough for every group a board's prices bring; beyond it the general way.
constexpr size_t kMaxGroups = 8192;

// The set for the DC's font and colours, made when missing (under the lock).
std::shared_ptr<GlyphSet> GlyphSetFor(GlyphSets& all, const QFont& font, COLORREF text, COLORREF under, int hints,
                                      const QImage& image)
{
    for (auto it = all.sets.rbegin(); it != all.sets.rend(); ++it) {
        if (!(*it)->Matches(font, text, under, hints, image)) continue;
        // The set goes last, where the search starts and the oldest go first.
        std::rotate(it.base() - 1, it.base(), all.sets.end());
        return all.sets.back();
    }
    auto set = std::make_shared<GlyphSet>();
    set->face = NumberFaceFor(font);
    set->font = font;
    set->text = text;
    set->under = under;
    set->hints = hints;
    set->format = image.format();
    set->dpmX = image.dotsPerMeterX();
    set->dpmY = image.dotsPerMeterY();
    if (all.sets.size() >= kGlyphSets) all.sets.erase(all.sets.begin());
    all.sets.push_back(set);
    return set;
}

} // namespace

void gdi::ForgetNumberFaces()
{
    {
        NumberFaces& n = TheNumberFaces();
        std::lock_guard<std::mutex> g(n.lock);
        n.faces.clear();
    }
    GlyphSets& s = TheGlyphSets();
    std::lock_guard<std::mutex> g(s.lock);
    s.sets.clear();
}

bool gdi::DrawNumberOver(CDC::Impl& d, const char16_t* text, int count, const RECT& rect, UINT format,
                         COLORREF under, const RECT& known, int& result)
{
    constexpr int kMaxChars = 64;
    if (!text) return false;
    if (count < 0) count = static_cast<int>(std::char_traits<char16_t>::length(text));
    if (count <= 0 || count > kMaxChars) return false;
    // Measuring, unclipped and wrapped texts take the general way.
    if (format & (DT_CALCRECT | DT_NOCLIP)) return false;
    const bool single = (format & DT_SINGLELINE) != 0;
    if ((format & DT_WORDBREAK) && !single) return false;
    const CRect box(rect);
    const CRect vouched(known);
    if (box.Width() <= 0 || box.Height() <= 0 || vouched.IsRectEmpty() || d.s.bkMode != TRANSPARENT) return false;
    int slots[kMaxChars];
    for (int i = 0; i < count; ++i)
        if ((slots[i] = NumberSlot(text[i])) < 0) return false;
    const QFont& font = d.s.qfont;
    if (font.underline() || font.strikeOut() || font.overline()) return false;
    // With the cache off every text is laid out afresh: what the kept
    // layouts, and these pictures, must match.
    if (!TextCacheEnabled()) return false;
    CDC::Impl::Direct direct;
    if (!d.DirectPixels(direct, true)) return false;
    const QImage& image = *direct.image;
    const int hints =
        static_cast<int>(d.painter->renderHints() & ~(QPainter::Antialiasing | QPainter::SmoothPixmapTransform));

    // The glyphs, made where missing, under the lock; the set lives on while
    // they are copied.
    const GlyphInk* inks[kMaxChars];
    int pens[kMaxChars];
    int fractions[kMaxChars];
    std::shared_ptr<GlyphSet> set;
    int lineWidth = 0;
    {
        GlyphSets& all = TheGlyphSets();
        std::lock_guard<std::mutex> g(all.lock);
        set = GlyphSetFor(all, font, d.s.text, under, hints, image);
        const NumberFace& face = *set->face;
        if (!face.usable || !face.exact) return false;
        // Pens in whole 1/64 pixels (the face is exact): the pixel and its
        // fraction without a floating-point floor per glyph.
        static_assert(kFractions == 64);
        int x64 = 0;
        for (int i = 0; i < count; ++i) {
            const int fraction = x64 & (kFractions - 1);
            auto& glyph = set->glyphs[static_cast<size_t>(slots[i] * kFractions + fraction)];
            if (!glyph) glyph = MakeGlyph(*set, slots[i], fraction);
            if (!glyph) return false;
            inks[i] = glyph.get();
            pens[i] = x64 >> 6;
            fractions[i] = fraction;
            x64 += face.advance64[slots[i]];
        }
        lineWidth = (x64 + kFractions / 2) >> 6; // rounded as the layout rounds
    }
    const NumberFace& face = *set->face;
    // A number cut with an ellipsis is laid out.
    if ((format & DT_END_ELLIPSIS) && lineWidth > box.Width()) return false;

    const int top = TextBlockTop(rect, format, face.lineHeight, &result);
    const int left = LineLeft(rect, format, lineWidth);
    // Glyphs whose inks meet are blended into each other by the painter:
    // they are copied from a picture of them drawn together. Every piece's
    // ink within the vouched area, and no two pieces overlapping.
    struct Piece
    {
        const GlyphInk* ink;
        int pen;
    };
    Piece pieces[kMaxChars];
    int pieceCount = 0;
    int rightmost = std::numeric_limits<int>::min();
    for (int i = 0; i < count;) {
        int j = i + 1;
        if (!inks[i]->ink.isEmpty()) {
            // Inks compared along the line, relative to the line's left.
            int groupRight = inks[i]->ink.right() + pens[i];
            while (j < count && !inks[j]->ink.isEmpty() && inks[j]->ink.left() + pens[j] <= groupRight) {
                groupRight = std::max(groupRight, inks[j]->ink.right() + pens[j]);
                ++j;
            }
        }
        const GlyphInk* piece = inks[i];
        if (j - i > 1) {
            if (j - i > kMaxGroup) return false;
            GlyphSets& all = TheGlyphSets();
            std::lock_guard<std::mutex> g(all.lock);
            auto& group = set->groups[GroupKey(slots + i, j - i, fractions[i])];
            if (!group && set->groups.size() <= kMaxGroups) group = MakeGlyphs(*set, slots + i, j - i, fractions[i]);
            if (!group) return false;
            piece = group.get();
        }
        if (!piece->ink.isEmpty()) {
            const QRect r = piece->ink.translated(left + pens[i], top);
            if (!vouched.PtInRect(CPoint(r.left(), r.top())) || !vouched.PtInRect(CPoint(r.right(), r.bottom())) ||
                r.left() <= rightmost)
                return false;
            rightmost = r.right();
            pieces[pieceCount++] = Piece{piece, pens[i]};
        }
        i = j;
    }
    const QRect boxArea = QRect(box.left, box.top, box.Width(), box.Height()).translated(direct.shift);
    uchar* bits = const_cast<uchar*>(image.constBits());
    const qsizetype stride = image.bytesPerLine();
    // The text's rectangle within the clip: one part, or one per rectangle of
    // a clip region (a partial repaint's strips).
    ForEachClipPiece(direct, boxArea, [&](const QRect& clip) {
        for (int i = 0; i < pieceCount; ++i) {
            const GlyphInk& g = *pieces[i].ink;
            const QRect at = g.ink.translated(left + pieces[i].pen, top).translated(direct.shift);
            const QRect to = at.intersected(clip);
            if (to.isEmpty()) continue;
            const QPoint from = to.topLeft() - at.topLeft();
            const qsizetype srcStride = g.stride;
            const uchar* src = g.bits + from.y() * srcStride + from.x() * sizeof(QRgb);
            uchar* dst = bits + to.top() * stride + to.left() * sizeof(QRgb);
            const size_t bytes = static_cast<size_t>(to.width()) * sizeof(QRgb);
            for (int row = 0; row < to.height(); ++row) {
                CopyPixels(dst, src, bytes);
                src += srcStride;
                dst += stride;
            }
        }
    });
    return true;
}
