#include "win/PlacedTexts.h"

#include "GdiImpl.h"
#include "win/Window.h"

#include <QApplication>
#include <QEvent>
#include <QHash>

#include <algorithm>
#include <map>
#include <memory>
#include <unordered_map>

namespace {

// The census's record lives on the GUI thread, which alone paints windows; a
// picture painted elsewhere is left out until a copy on the GUI thread lands
// it somewhere.
bool g_armed = false;
QWidget* g_painting = nullptr;
QRegion g_paintArea; // what the window being painted draws on (its own coordinates)
const void* g_windowPixels = nullptr; // its pixels, where a picture draws on them straight

// The print of a box's pixels: a hash of each of its rows and of each of
// its columns, and which of them held ink (a pixel other than the most
// common one of its row, the ground).
struct tagPrint
{
    std::vector<size_t> rows, cols;
    std::vector<uint8_t> inkRows, inkCols; // bytes, not bits: set for every pixel
};

// A text as its box shows it. On a picture, the print is taken of the box's
// pixels when the picture is first copied after the text was drawn: a later
// copy that finds most of its inked rows and most of its inked columns
// changed knows that something drew over the text without a call the census
// sees (pixels written straight, a picture drawn over it), and the text is
// gone. A line drawn across it (the price line, a cursor) changes a few rows
// or a few columns only: the text still shows to a person.
struct tagKeptText
{
    QString text;
    QRect rect;
    uint64_t nOrder = 0; // when it was drawn, the oldest go first past the bound
    tagPrint print;
    bool bPrinted = false;
};
// By box: a text drawn in a box replaces the one drawn there before.
using KeptTexts = std::unordered_map<uint64_t, tagKeptText>;

uint64_t BoxKey(const QRect& r)
{
    const auto part = [](int v) { return static_cast<uint64_t>(static_cast<uint16_t>(v)); };
    return part(r.x()) << 48 | part(r.y()) << 32 | part(r.width()) << 16 | part(r.height());
}

// A window's texts; the guard tells a window from a later one at its address.
struct tagWindowTexts
{
    QPointer<QWidget> widget;
    KeptTexts texts;
    bool bPainted = false; // since it was last shown
};
std::map<const QWidget*, tagWindowTexts> g_onWindows;

// A picture's texts, in its pixels; the weak pointer tells a picture from a
// later one that took its address.
struct tagPictureTexts
{
    std::weak_ptr<QImage> picture;
    KeptTexts texts;
};
std::map<const QImage*, tagPictureTexts> g_onPictures;

// A place drawn on again and again without ever being painted over keeps at
// most this many texts (the oldest go first).
constexpr size_t kMaxTextsPerPlace = 4096;
uint64_t g_order = 0;

bool Watching() { return g_armed && IsGuiThread(); }

// Texts carried onto pictures by the copy under way, printed once it is done;
// texts drawn on pictures during a window's paint, printed once the paint is
// done.
using Unprinted = std::vector<std::pair<std::weak_ptr<QImage>, uint64_t>>;
Unprinted g_unprinted;
Unprinted g_drawnInPaint;

// Records of windows and pictures that are gone, dropped once the maps have
// doubled since the last sweep.
void SweepGone()
{
    static size_t s_sweptAt = 64;
    if (g_onWindows.size() + g_onPictures.size() < 2 * s_sweptAt) return;
    std::erase_if(g_onWindows, [](const auto& e) { return e.second.widget.isNull(); });
    std::erase_if(g_onPictures, [](const auto& e) { return e.second.picture.expired(); });
    s_sweptAt = std::max<size_t>(64, g_onWindows.size() + g_onPictures.size());
}

KeptTexts& OfWindow(QWidget* w)
{
    tagWindowTexts& kept = g_onWindows[w];
    if (kept.widget.data() != w) kept = tagWindowTexts{w, {}};
    return kept.texts;
}

KeptTexts* OfPicture(const std::shared_ptr<QImage>& picture, bool create)
{
    if (!picture) return nullptr;
    auto it = g_onPictures.find(picture.get());
    if (it == g_onPictures.end()) {
        if (!create) return nullptr;
        SweepGone();
        it = g_onPictures.emplace(picture.get(), tagPictureTexts{picture, {}}).first;
    } else if (it->second.picture.lock() != picture) {
        it->second = tagPictureTexts{picture, {}};
    }
    return &it->second.texts;
}

void Keep(KeptTexts& texts, const QString& text, const QRect& box)
{
    if (texts.size() >= kMaxTextsPerPlace) {
        std::vector<uint64_t> orders;
        for (const auto& [key, t] : texts) orders.push_back(t.nOrder);
        std::nth_element(orders.begin(), orders.begin() + orders.size() / 2, orders.end());
        const uint64_t median = orders[orders.size() / 2];
        std::erase_if(texts, [&](const auto& e) { return e.second.nOrder < median; });
    }
    texts[BoxKey(box)] = tagKeptText{text, box, ++g_order};
}

// A row's ground: its most common pixel, the lowest of equals (a title's
// ground may shade from its top to its bottom). Most rows of a text's box are
// ground for more than half their width, and then one vote over the row finds
// it; only a row without such a pixel is sorted. The census prints every text
// a window copies, many times a second while quotes move, so this is most of
// what it costs.
uint32_t GroundOf(const uint32_t* row, size_t w, std::vector<uint32_t>& sorted)
{
    uint32_t candidate = row[0];
    size_t votes = 0;
    for (size_t x = 0; x < w; ++x) {
        if (votes == 0) {
            candidate = row[x];
            votes = 1;
        } else {
            votes += row[x] == candidate ? 1 : size_t(-1);
        }
    }
    if (size_t(std::count(row, row + w, candidate)) * 2 > w) return candidate;
    sorted.assign(row, row + w);
    std::sort(sorted.begin(), sorted.end());
    uint32_t ground = sorted.front();
    size_t best = 0;
    for (size_t i = 0; i < w;) {
        size_t k = i;
        while (k < w && sorted[k] == sorted[i]) ++k;
        if (k - i > best) best = k - i, ground = sorted[i];
        i = k;
    }
    return ground;
}

// The print of a box's pixels (the part inside the picture).
tagPrint PrintOf(const QImage& picture, const QRect& box)
{
    tagPrint print;
    const QRect r = box.intersected(picture.rect());
    if (r.isEmpty() || picture.depth() != 32) return print;
    const auto line = [&](int y) { return reinterpret_cast<const uint32_t*>(picture.constScanLine(y)) + r.left(); };
    const size_t w = size_t(r.width()), h = size_t(r.height());
    print.rows.assign(h, 0);
    print.cols.assign(w, 0);
    print.inkRows.assign(h, 0);
    print.inkCols.assign(w, 0);
    size_t* cols = print.cols.data();
    uint8_t* inkCols = print.inkCols.data();
    std::vector<uint32_t> sorted;
    for (size_t y = 0; y < h; ++y) {
        const uint32_t* row = line(r.top() + int(y));
        const uint32_t ground = GroundOf(row, w, sorted);
        size_t hash = 0;
        uint8_t ink = 0;
        for (size_t x = 0; x < w; ++x) {
            const uint32_t v = row[x];
            const uint8_t inked = v != ground ? 1 : 0;
            hash = hash * 31 + v;
            cols[x] = cols[x] * 31 + v;
            ink |= inked;
            inkCols[x] |= inked;
        }
        print.rows[y] = hash;
        print.inkRows[y] = ink;
    }
    return print;
}

// Whether the pixels changed in most of the rows and most of the columns
// that held the text's ink since the print was taken.
bool Overdrawn(const tagPrint& was, const tagPrint& now)
{
    if (was.rows.size() != now.rows.size() || was.cols.size() != now.cols.size()) return true;
    const auto most = [](const std::vector<size_t>& a, const std::vector<size_t>& b, const std::vector<uint8_t>& ink) {
        size_t inked = 0, changed = 0;
        for (size_t i = 0; i < a.size(); ++i) {
            if (!ink[i]) continue;
            ++inked;
            changed += a[i] != b[i] ? 1 : 0;
        }
        return inked == 0 ? a != b : changed * 2 > inked;
    };
    return most(was.rows, now.rows, was.inkRows) && most(was.cols, now.cols, was.inkCols);
}

// Whether half of a text's box or more lies in the area: what a copy of
// the area carries, and what a window's paint of it draws anew.
bool MostlyIn(const QRect& rect, const QRegion& area)
{
    const QRect box = rect.isEmpty() ? QRect(rect.topLeft(), QSize(1, 1)) : rect;
    long long in = 0;
    for (const QRect& r : area) {
        const QRect meet = r.intersected(box);
        in += static_cast<long long>(meet.width()) * meet.height();
    }
    return in * 2 >= static_cast<long long>(box.width()) * box.height();
}

// Whether the area holds the whole of a text's box. (QRegion::contains
// asks only whether the two meet: a grid's one-pixel line would hide every
// cell's text it touches.)
bool Hides(const QRegion& area, const QRect& rect)
{
    const QRect box = rect.isEmpty() ? QRect(rect.topLeft(), QSize(1, 1)) : rect;
    if (!area.boundingRect().contains(box)) return false;
    return area.rectCount() == 1 || (QRegion(box) - area).isEmpty();
}

// Drops the texts that an opaque paint of the area hides whole (a text it
// hides in part still shows the rest to a person).
void Cover(KeptTexts& texts, const QRegion& area)
{
    if (area.isEmpty() || texts.empty()) return;
    std::erase_if(texts, [&](const auto& e) { return Hides(area, e.second.rect); });
}

// The window a DC that is not a memory DC draws on.
QWidget* WindowOf(CDC::Impl& d) { return d.onWindow ? d.onWindow.data() : g_painting; }

// A text in device coordinates of the DC: drawn there, or carried there by a
// copy. A text drawn during a window's paint is printed once the paint is
// done (what is drawn after it in the same pass, a curve across a title,
// belongs to what shows), one drawn outside a paint when its picture is
// first copied; a carried text once the copy is done.
void Place(CDC::Impl& d, const QString& text, const QRect& device, bool carried)
{
    if (!d.memory) {
        QWidget* w = WindowOf(d);
        if (w && (w != g_painting || g_paintArea.intersects(device))) Keep(OfWindow(w), text, device);
        return;
    }
    KeptTexts* kept = OfPicture(d.s.image, true);
    if (!kept) return;
    Keep(*kept, text, device);
    if (carried)
        g_unprinted.emplace_back(d.s.image, BoxKey(device));
    else if (g_painting)
        g_drawnInPaint.emplace_back(d.s.image, BoxKey(device));
    // The double buffer of the window being painted, or a picture over the
    // window's own pixels, shows where it is drawn, in the area being painted.
    const QImage& picture = *d.s.image;
    const bool onWindow = g_windowPixels && picture.constBits() == g_windowPixels;
    if (g_painting && (onWindow || (picture.width() >= g_painting->width() && picture.height() >= g_painting->height())) &&
        g_paintArea.intersects(device))
        Keep(OfWindow(g_painting), text, device);
}

// The area of the DC's logical rectangle that a paint reaches (its clip), in
// device coordinates.
QRegion Reached(CDC::Impl& d, const QRect& logical)
{
    QRegion area(d.Xform().mapRect(logical));
    if (d.s.hasClip) area &= d.base.map(d.s.clip);
    return area;
}

void CoverOn(CDC::Impl& d, const QRegion& device)
{
    if (!d.memory) {
        // A paint reaches only the area being painted.
        if (QWidget* w = WindowOf(d)) Cover(OfWindow(w), w == g_painting ? device & g_paintArea : device);
        return;
    }
    if (KeptTexts* kept = OfPicture(d.s.image, false)) Cover(*kept, device);
}

// Takes the prints of the texts listed, as their pictures show them now.
void PrintTexts(Unprinted& texts)
{
    if (texts.empty()) return;
    for (const auto& [weak, key] : texts) {
        const std::shared_ptr<QImage> picture = weak.lock();
        KeptTexts* kept = picture ? OfPicture(picture, false) : nullptr;
        auto it = kept ? kept->find(key) : KeptTexts::iterator();
        if (!kept || it == kept->end()) continue;
        it->second.print = PrintOf(*picture, it->second.rect);
        it->second.bPrinted = true;
    }
    texts.clear();
}

// The texts kept on the part of a picture that its pixels still show (a
// copy: placing them may change the map).
std::vector<tagKeptText> TextsOn(const std::shared_ptr<QImage>& picture, const QRegion& part)
{
    std::vector<tagKeptText> out;
    KeptTexts* kept = OfPicture(picture, false);
    if (!kept) return out;
    for (auto it = kept->begin(); it != kept->end();) {
        tagKeptText& t = it->second;
        if (!MostlyIn(t.rect, part)) {
            ++it;
            continue;
        }
        tagPrint print = PrintOf(*picture, t.rect);
        if (t.bPrinted && Overdrawn(t.print, print)) {
            it = kept->erase(it);
            continue;
        }
        t.print = std::move(print);
        t.bPrinted = true;
        out.push_back(t);
        ++it;
    }
    return out;
}

} // namespace

namespace {

// Sees every window shown and painted, the toolkit's own (a web page, a
// tree) as well as the program's.
class CPaintWatch : public QObject
{
protected:
    bool eventFilter(QObject* object, QEvent* e) override
    {
        if (e->type() != QEvent::Show && e->type() != QEvent::Paint) return false;
        if (!object->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(object);
        if (e->type() == QEvent::Show)
            NoteWindowShown(w);
        else if (Watching())
            g_onWindows[w].bPainted = true;
        return false;
    }
};

} // namespace

void ArmPlacedTexts()
{
    if (g_armed) return;
    g_armed = true;
    if (qApp) qApp->installEventFilter(new CPaintWatch);
}


std::vector<tagPlacedText> ShownPlacedTexts()
{
    std::vector<tagPlacedText> out;
    if (!Watching()) return out;
    for (const auto& [key, kept] : g_onWindows) {
        if (kept.widget.isNull()) continue;
        for (const auto& [box, t] : kept.texts) out.push_back({kept.widget, t.text, t.rect});
    }
    return out;
}

void NoteWindowShown(QWidget* widget)
{
    if (!Watching() || !widget) return;
    OfWindow(widget).clear();
    g_onWindows[widget].bPainted = false;
}

bool WindowPaintedSinceShown(QWidget* widget)
{
    if (!g_armed) return true;
    auto it = g_onWindows.find(widget);
    return it != g_onWindows.end() && it->second.widget.data() == widget && it->second.bPainted;
}

CPaintingWindowScope::CPaintingWindowScope(QWidget* widget, const QRegion& painted)
    : m_pPrevious(g_painting), m_previousArea(g_paintArea), m_pPreviousPixels(g_windowPixels)
{
    g_painting = widget;
    g_paintArea = painted;
    g_windowPixels = nullptr;
    if (!Watching() || !widget) return;
    SweepGone();
    KeptTexts& texts = OfWindow(widget);
    g_onWindows[widget].bPainted = true;
    std::erase_if(texts, [&](const auto& e) { return MostlyIn(e.second.rect, painted); });
}

CPaintingWindowScope::~CPaintingWindowScope()
{
    PrintTexts(g_drawnInPaint);
    g_painting = m_pPrevious;
    g_paintArea = m_previousArea;
    g_windowPixels = m_pPreviousPixels;
}

namespace gdi {

void NoteWindowPixels(const void* first)
{
    if (Watching() && g_painting) g_windowPixels = first;
}

CPrintPlacedTexts::~CPrintPlacedTexts() { PrintTexts(g_unprinted); }

void NotePlacedText(CDC::Impl& d, const char16_t* text, int count, const QRect& logicalBox)
{
    if (!Watching() || !text) return;
    const QString t = count < 0 ? QString::fromUtf16(text) : QString::fromUtf16(text, count);
    if (t.trimmed().isEmpty()) return;
    // A text wholly outside the clip changes no pixel.
    const QRect probe = logicalBox.isEmpty() ? QRect(logicalBox.topLeft(), QSize(1, 1)) : logicalBox;
    if (Reached(d, probe).isEmpty()) return;
    Place(d, t, d.Xform().mapRect(logicalBox), false);
}

void NoteCovered(CDC::Impl& d, const QRect& logical)
{
    if (!Watching() || logical.isEmpty()) return;
    CoverOn(d, Reached(d, logical));
}

void CarryPlacedTexts(CDC::Impl& to, const QRect& toLogical, CDC::Impl& from, const QRect& fromLogical, bool opaque)
{
    if (!Watching()) return;
    std::vector<tagKeptText> carried;
    QRect source;
    if (from.memory && from.s.image) {
        source = from.Xform().mapRect(fromLogical);
        if (!source.isEmpty()) carried = TextsOn(from.s.image, QRegion(source));
    }
    // Taken before the copy hides anything: a picture may be copied onto itself.
    if (opaque) CoverOn(to, Reached(to, toLogical));
    if (carried.empty()) return;
    const double sx = double(toLogical.width()) / source.width();
    const double sy = double(toLogical.height()) / source.height();
    for (const tagKeptText& t : carried) {
        const QRect& box = t.rect;
        const QRect moved(toLogical.left() + int((box.left() - source.left()) * sx),
                          toLogical.top() + int((box.top() - source.top()) * sy), int(box.width() * sx),
                          int(box.height() * sy));
        Place(to, t.text, to.Xform().mapRect(moved), true);
    }
}

void CarryPictureTexts(CDC::Impl& to, QPoint offset, const std::shared_ptr<QImage>& from, const QRegion& part)
{
    if (!Watching()) return;
    const std::vector<tagKeptText> carried = TextsOn(from, part);
    QRegion reached;
    for (const QRect& r : part) reached += Reached(to, r.translated(offset));
    CoverOn(to, reached);
    for (const tagKeptText& t : carried) Place(to, t.text, to.Xform().mapRect(t.rect.translated(offset)), true);
}

void CarryBitmapTexts(const std::shared_ptr<QImage>& to, const std::shared_ptr<QImage>& from, const QRegion& part)
{
    if (!Watching()) return;
    const std::vector<tagKeptText> carried = TextsOn(from, part);
    if (KeptTexts* kept = OfPicture(to, false)) Cover(*kept, part);
    if (carried.empty()) return;
    KeptTexts* kept = OfPicture(to, true);
    for (const tagKeptText& t : carried) {
        Keep(*kept, t.text, t.rect);
        g_unprinted.emplace_back(to, BoxKey(t.rect));
    }
}

} // namespace gdi
