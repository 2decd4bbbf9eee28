// DrawText's layouts: how a text breaks into lines, where it is cut with an
// ellipsis, the advances of the lines and their shaped glyphs, kept per text
// and font so that repainting the same texts does not shape them again.
#include "win/GdiImpl.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QHash>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

using namespace gdi;

// "&x" marks x as the mnemonic (drawn plain here); "&&" is one "&".
QString gdi::StripPrefixes(const QString& t)
{
    QString out;
    out.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        if (t[i] == u'&') {
            if (i + 1 < t.size() && t[i + 1] == u'&') out += u'&';
            ++i;
            if (i < t.size() && t[i] != u'&') out += t[i];
            continue;
        }
        out += t[i];
    }
    return out;
}

namespace {

QString TrimRightSpaces(QString s)
{
    while (!s.isEmpty() && s.back() == u' ') s.chop(1);
    return s;
}

// Greedy wrapping at the line-break opportunities (between words, and
// between CJK characters); a word wider than the rectangle keeps its line.
QStringList Wrap(const QString& para, const QFontMetrics& fm, int width)
{
    QStringList lines;
    if (para.isEmpty()) return {para};
    QTextBoundaryFinder bf(QTextBoundaryFinder::Line, para);
    QString line;
    qsizetype prev = 0;
    for (qsizetype pos = bf.toNextBoundary(); pos >= 0; pos = bf.toNextBoundary()) {
        if (pos <= prev) continue;
        const QString seg = para.mid(prev, pos - prev);
        prev = pos;
        const QString candidate = line + seg;
        if (!line.isEmpty() && fm.horizontalAdvance(TrimRightSpaces(candidate)) > width) {
            lines << TrimRightSpaces(line);
            line = seg;
        } else {
            line = candidate;
        }
    }
    if (prev < para.size()) line += para.mid(prev);
    lines << TrimRightSpaces(line);
    return lines;
}

// The longest start of the line that fits with "..." after it.
QString Elide(const QString& line, const QFontMetrics& fm, int width)
{
    if (fm.horizontalAdvance(line) <= width) return line;
    const QString dots = QStringLiteral("...");
    qsizetype lo = 0, hi = line.size();
    while (lo < hi) {
        const qsizetype mid = (lo + hi + 1) / 2;
        if (fm.horizontalAdvance(line.left(mid) + dots) <= width)
            lo = mid;
        else
            hi = mid - 1;
    }
    if (lo > 0 && line[lo - 1].isHighSurrogate()) --lo; // never split a surrogate pair
    return line.left(lo) + dots;
}

// The format bits that change a layout; the width counts only where the
// layout depends on it (ellipsis, word wrapping).
constexpr UINT kLayoutBits = DT_NOPREFIX | DT_SINGLELINE | DT_WORDBREAK | DT_END_ELLIPSIS;

UINT LayoutBits(UINT format)
{
    UINT bits = format & kLayoutBits;
    if (bits & DT_SINGLELINE) bits &= ~static_cast<UINT>(DT_WORDBREAK);
    return bits;
}

bool WidthMatters(UINT bits) { return (bits & DT_END_ELLIPSIS) || (bits & DT_WORDBREAK); }

// Lines the glyph runs cannot stand in for exactly are drawn by the painter:
// decorated fonts and control characters (tabs), whose handling differs.
bool RunsDrawAlike(const QFont& font, const QString& line)
{
    if (font.underline() || font.strikeOut() || font.overline()) return false;
    for (QChar c : line)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F) return false;
    return true;
}

// The line as shaping would lay it out, when it is a number in a font that
// allows composing; false otherwise.
bool ComposeNumber(TextLine& line, const QFont& font)
{
    const qsizetype n = line.text.size();
    if (n == 0 || n > 64) return false;
    for (QChar c : line.text)
        if (NumberSlot(c.unicode()) < 0) return false;
    const std::shared_ptr<const NumberFace> face = NumberFaceFor(font);
    if (!face->usable) return false;
    QList<quint32> glyphs(n);
    QList<QPointF> at(n);
    qreal x = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const int slot = NumberSlot(line.text[i].unicode());
        glyphs[i] = face->glyph[slot];
        at[i] = QPointF(x, face->baseline);
        x += face->advance[slot];
    }
    QGlyphRun run = face->run;
    run.setGlyphIndexes(glyphs);
    run.setPositions(at);
    run.setBoundingRect(QRectF(0, face->baseline - face->ascent, x, face->ascent + face->descent));
    line.runs = {run};
    line.runAscent = face->ascent;
    line.width = qRound(x);
    line.useRuns = true;
    return true;
}

// Shapes a line once: its glyphs and its advance (the advance as the font
// metrics give it, trailing spaces included). False when the line is left to
// the painter; the caller then measures it with the metrics.
bool ShapeLine(TextLine& line, const QFont& font)
{
    if (line.text.isEmpty() || !RunsDrawAlike(font, line.text)) return false;
    if (ComposeNumber(line, font)) return true;
    QTextLayout layout(line.text, font);
    QTextLine tl;
    if (!LayOneLine(layout, tl)) return false;
    line.runs = layout.glyphRuns();
    line.runAscent = tl.ascent();
    line.width = qRound(tl.horizontalAdvance());
    line.useRuns = !line.runs.isEmpty();
    return true;
}

void MeasureLine(TextLine& line, const QFont& font, const QFontMetrics& fm, bool shape)
{
    if (!shape || !ShapeLine(line, font)) line.width = fm.horizontalAdvance(line.text);
}

std::shared_ptr<TextLayout> MakeLayout(const QFont& font, QString t, UINT format, int width, bool shape)
{
    auto out = std::make_shared<TextLayout>();
    if (!(format & DT_NOPREFIX)) t = StripPrefixes(t);
    const QFontMetrics fm(font);
    QStringList lines;
    if (format & DT_SINGLELINE) {
        t.replace(u'\r', u' ').replace(u'\n', u' ');
        lines << t;
    } else {
        const QStringList paras =
            t.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n').split(u'\n');
        for (const QString& para : paras)
            lines << ((format & DT_WORDBREAK) ? Wrap(para, fm, width) : QStringList{para});
    }
    out->lineHeight = fm.height();
    out->ascent = fm.ascent();
    out->lines.reserve(static_cast<size_t>(lines.size()));
    for (QString& l : lines) {
        TextLine line;
        line.text = std::move(l);
        MeasureLine(line, font, fm, shape);
        // A line that does not fit is cut and measured again; one that fits
        // keeps its single shaping.
        if ((format & DT_END_ELLIPSIS) && line.width > std::max(width, 0)) {
            TextLine cut;
            cut.text = Elide(line.text, fm, std::max(width, 0));
            MeasureLine(cut, font, fm, shape);
            line = std::move(cut);
        }
        out->widest = std::max(out->widest, line.width);
        out->lines.push_back(std::move(line));
    }
    return out;
}

struct Key
{
    const void* font = nullptr;
    UINT bits = 0;
    int width = 0;
    QStringView text; // points into the entry's own copy once stored
    bool operator==(const Key& o) const
    {
        return font == o.font && bits == o.bits && width == o.width && text == o.text;
    }
};

struct KeyHash
{
    size_t operator()(const Key& k) const
    {
        size_t h = qHash(k.text, 0);
        auto mix = [&h](size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
        mix(std::hash<const void*>()(k.font));
        mix(static_cast<size_t>(k.bits) << 32 | static_cast<uint32_t>(k.width));
        return h;
    }
};

struct Entry
{
    // The key (its text is the copy below).
    const void* fontKey = nullptr;
    UINT bits = 0;
    int width = 0;
    uint64_t generation = 0; // of the cache when made: a hold on an older one is let go
    QString text; // the key's text
    // The font laid out with: a font made later at the same address is told
    // apart by it (copies of one font compare by a pointer).
    QFont font;
    std::shared_ptr<const TextLayout> layout;
};

using Map = std::unordered_map<Key, std::shared_ptr<Entry>, KeyHash>;

// The advances measured in one font (the font itself tells apart a later
// font made at the same address).
struct FontAdvances
{
    QFont font;
    QHash<QString, int> advances;
};

// Two generations: a hit in the older one moves to the current one; when the
// current one holds half the capacity, the older one is dropped. Bounded, and
// close to least-recently-used without a list to update on every hit.
struct Cache
{
    std::mutex lock;
    Map current, previous;
    std::unordered_map<const void*, FontAdvances> advances;
    size_t advanceCount = 0;
    std::atomic<bool> enabled{true};
    bool watching = false;
    // Changes when the kept layouts stop being valid (fonts installed, the
    // cache turned off or cleared); read without the lock by held entries.
    std::atomic<uint64_t> generation{1};

    void ForgetAdvances(const void* fontKey)
    {
        auto it = advances.find(fontKey);
        if (it == advances.end()) return;
        advanceCount -= static_cast<size_t>(it->second.advances.size());
        advances.erase(it);
    }

    void Add(std::shared_ptr<Entry> e, const Key& key)
    {
        if (current.size() >= kTextCacheCapacity / 2) {
            previous = std::move(current);
            current = Map();
        }
        Key stored = key;
        stored.text = QStringView(e->text);
        current.emplace(stored, std::move(e));
    }
};

Cache& TheCache()
{
    static Cache* cache = new Cache; // never destroyed: fonts may go after static destruction
    return *cache;
}

void WatchFontDatabase(Cache& c)
{
    if (c.watching || !qGuiApp) return;
    c.watching = true;
    QObject::connect(qGuiApp, &QGuiApplication::fontDatabaseChanged, qGuiApp, [] { ClearTextCache(); });
}

} // namespace

bool gdi::LayOneLine(QTextLayout& layout, QTextLine& tl)
{
    QTextOption option;
    option.setWrapMode(QTextOption::NoWrap);
    option.setTextDirection(Qt::LeftToRight); // the painter's default direction
    layout.setTextOption(option);
    layout.beginLayout();
    tl = layout.createLine();
    if (!tl.isValid()) {
        layout.endLayout();
        return false;
    }
    tl.setPosition(QPointF(0, 0));
    layout.endLayout();
    return true;
}

std::shared_ptr<const TextLayout> gdi::LayoutText(const QFont& font, const void* fontKey, const char16_t* text,
                                                  int count, UINT format, int width, std::shared_ptr<const void>* hold)
{
    if (!text) count = 0;
    if (count < 0) count = static_cast<int>(std::char_traits<char16_t>::length(text));
    Key key;
    key.font = fontKey;
    key.bits = LayoutBits(format);
    key.width = WidthMatters(key.bits) ? width : 0;
    key.text = QStringView(text, count);

    Cache& c = TheCache();
    // The caller's own hold first: no look-up, no lock.
    if (hold && *hold && fontKey) {
        const auto* held = static_cast<const Entry*>(hold->get());
        if (held->generation == c.generation.load(std::memory_order_acquire) && held->fontKey == fontKey &&
            held->bits == key.bits && held->width == key.width && held->text == key.text && held->font == font)
            return held->layout;
    }
    auto keep = [hold](std::shared_ptr<Entry> e) {
        if (hold) *hold = std::move(e);
    };
    {
        std::lock_guard<std::mutex> g(c.lock);
        if (!c.enabled || !fontKey) {
            if (hold) hold->reset();
            return MakeLayout(font, key.text.toString(), key.bits, width, false);
        }
        WatchFontDatabase(c);
        auto it = c.current.find(key);
        if (it != c.current.end() && it->second->font == font) {
            keep(it->second);
            return it->second->layout;
        }
        auto old = c.previous.find(key);
        if (old != c.previous.end() && old->second->font == font) {
            std::shared_ptr<Entry> e = old->second;
            c.previous.erase(old);
            c.Add(e, key);
            keep(e);
            return e->layout;
        }
    }
    // Shaped outside the lock; two threads laying out the same text both store it.
    auto e = std::make_shared<Entry>();
    e->fontKey = fontKey;
    e->bits = key.bits;
    e->width = key.width;
    e->generation = c.generation.load(std::memory_order_acquire);
    e->text = key.text.toString();
    e->font = font;
    {
        std::shared_ptr<TextLayout> layout = MakeLayout(font, e->text, key.bits, width, true);
        layout->kept = true;
        e->layout = std::move(layout);
    }
    std::lock_guard<std::mutex> g(c.lock);
    if (c.enabled) {
        c.current.erase(key);
        c.previous.erase(key);
        c.Add(e, key);
        keep(e);
    }
    return e->layout;
}

int gdi::TextAdvance(const QFont& font, const void* fontKey, const char16_t* text, int count)
{
    if (!text) count = 0;
    if (count < 0) count = static_cast<int>(std::char_traits<char16_t>::length(text));
    const QString t = QString::fromUtf16(text, count);
    Cache& c = TheCache();
    if (fontKey && count > 0) {
        std::lock_guard<std::mutex> g(c.lock);
        if (c.enabled) {
            WatchFontDatabase(c);
            auto it = c.advances.find(fontKey);
            if (it != c.advances.end() && it->second.font == font) {
                auto hit = it->second.advances.constFind(t);
                if (hit != it->second.advances.constEnd()) return hit.value();
            }
        }
    }
    const int advance = QFontMetrics(font).horizontalAdvance(t);
    if (!fontKey || count == 0) return advance;
    std::lock_guard<std::mutex> g(c.lock);
    if (!c.enabled) return advance;
    // Bounded like the layouts: past the capacity the advances start afresh.
    if (c.advanceCount >= 2 * kTextCacheCapacity) {
        c.advances.clear();
        c.advanceCount = 0;
    }
    FontAdvances& f = c.advances[fontKey];
    if (!(f.font == font)) {
        c.advanceCount -= static_cast<size_t>(f.advances.size());
        f.advances.clear();
        f.font = font;
    }
    if (!f.advances.contains(t)) {
        f.advances.insert(t, advance);
        ++c.advanceCount;
    }
    return advance;
}

void gdi::ForgetFont(const void* fontKey)
{
    Cache& c = TheCache();
    std::lock_guard<std::mutex> g(c.lock);
    for (Map* m : {&c.current, &c.previous})
        std::erase_if(*m, [fontKey](const auto& kv) { return kv.first.font == fontKey; });
    c.ForgetAdvances(fontKey);
}

void gdi::ClearTextCache()
{
    ForgetNumberFaces();
    Cache& c = TheCache();
    std::lock_guard<std::mutex> g(c.lock);
    ++c.generation;
    c.current.clear();
    c.previous.clear();
    c.advances.clear();
    c.advanceCount = 0;
}

bool gdi::TextCacheEnabled()
{
    return TheCache().enabled.load(std::memory_order_relaxed);
}

void gdi::SetTextCacheEnabled(bool on)
{
    ForgetNumberFaces();
    Cache& c = TheCache();
    std::lock_guard<std::mutex> g(c.lock);
    ++c.generation;
    c.enabled = on;
    c.current.clear();
    c.previous.clear();
    c.advances.clear();
    c.advanceCount = 0;
}

size_t gdi::TextCacheSize()
{
    Cache& c = TheCache();
    std::lock_guard<std::mutex> g(c.lock);
    return c.current.size() + c.previous.size();
}
