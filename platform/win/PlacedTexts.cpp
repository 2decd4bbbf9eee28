#include "win/PlacedTexts.h"

#include "GdiImpl.h"
#include "win/Window.h"

#include <map>
#include <memory>

namespace {

// The census lives on the GUI thread, which alone paints windows; a picture
// painted elsewhere never reaches one while the census is open.
bool g_open = false;
QWidget* g_painting = nullptr;
std::vector<tagPlacedText> g_landed;

// Texts drawn on a picture smaller than the window being painted, waiting to
// be copied somewhere. The weak pointer tells a picture from a later one that
// took its address.
struct tagPictureTexts
{
    std::weak_ptr<QImage> picture;
    std::vector<std::pair<QString, QRect>> texts; // the picture's pixels
};
std::map<const QImage*, tagPictureTexts> g_onPictures;

bool Watching() { return g_open && IsGuiThread(); }

// A text on a picture's pixels: kept for good when the picture is the double
// buffer of the window being painted, else with the picture.
void PlaceOnPicture(const std::shared_ptr<QImage>& picture, const QString& text, const QRect& pixels)
{
    if (!picture) return;
    if (g_painting && picture->width() >= g_painting->width() && picture->height() >= g_painting->height()) {
        g_landed.push_back({g_painting, text, pixels});
        return;
    }
    tagPictureTexts& kept = g_onPictures[picture.get()];
    if (kept.picture.lock() != picture) kept = tagPictureTexts{picture, {}};
    kept.texts.emplace_back(text, pixels);
}

// The texts kept on the part of a picture (a copy: placing them may add to the map).
std::vector<std::pair<QString, QRect>> TextsOn(const std::shared_ptr<QImage>& picture, const QRect& part)
{
    std::vector<std::pair<QString, QRect>> out;
    auto it = picture ? g_onPictures.find(picture.get()) : g_onPictures.end();
    if (it == g_onPictures.end() || it->second.picture.lock() != picture) return out;
    for (const auto& t : it->second.texts)
        if (t.second.intersects(part)) out.push_back(t);
    return out;
}

// A text in device coordinates of the DC.
void Place(CDC::Impl& d, const QString& text, const QRect& device)
{
    if (!d.memory) {
        if (QWidget* w = d.onWindow ? d.onWindow.data() : g_painting) g_landed.push_back({w, text, device});
        return;
    }
    PlaceOnPicture(d.s.image, text, device);
}

} // namespace

void StartPlacedTexts()
{
    g_landed.clear();
    g_onPictures.clear();
    g_open = true;
}

bool PlacedTextsOpen() { return g_open; }

std::vector<tagPlacedText> StopPlacedTexts()
{
    g_open = false;
    g_onPictures.clear();
    return std::move(g_landed);
}

CPaintingWindowScope::CPaintingWindowScope(QWidget* widget) : m_pPrevious(g_painting) { g_painting = widget; }

CPaintingWindowScope::~CPaintingWindowScope() { g_painting = m_pPrevious; }

namespace gdi {

void NotePlacedText(CDC::Impl& d, const char16_t* text, int count, const QRect& logicalBox)
{
    if (!Watching() || !text) return;
    const QString t = count < 0 ? QString::fromUtf16(text) : QString::fromUtf16(text, count);
    if (t.trimmed().isEmpty()) return;
    Place(d, t, d.Xform().mapRect(logicalBox));
}

void CarryPlacedTexts(CDC::Impl& to, const QRect& toLogical, CDC::Impl& from, const QRect& fromLogical)
{
    if (!Watching() || !from.memory || !from.s.image) return;
    const QRect source = from.Xform().mapRect(fromLogical);
    if (source.isEmpty()) return;
    const double sx = double(toLogical.width()) / source.width();
    const double sy = double(toLogical.height()) / source.height();
    for (const auto& [text, box] : TextsOn(from.s.image, source)) {
        const QRect moved(toLogical.left() + int((box.left() - source.left()) * sx),
                          toLogical.top() + int((box.top() - source.top()) * sy), int(box.width() * sx),
                          int(box.height() * sy));
        Place(to, text, to.Xform().mapRect(moved));
    }
}

void CarryPictureTexts(CDC::Impl& to, QPoint offset, const std::shared_ptr<QImage>& from, const QRect& part)
{
    if (!Watching()) return;
    for (const auto& [text, box] : TextsOn(from, part)) Place(to, text, to.Xform().mapRect(box.translated(offset)));
}

void CarryBitmapTexts(const std::shared_ptr<QImage>& to, const std::shared_ptr<QImage>& from, const QRect& part)
{
    if (!Watching()) return;
    for (const auto& [text, box] : TextsOn(from, part)) PlaceOnPicture(to, text, box);
}

} // namespace gdi
