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

// A text in device coordinates of the DC: kept where it has landed for good
// (a window, or the window's own double buffer) or with its picture.
void Place(CDC::Impl& d, const QString& text, const QRect& device)
{
    if (!d.memory) {
        if (QWidget* w = d.onWindow ? d.onWindow.data() : g_painting) g_landed.push_back({w, text, device});
        return;
    }
    const std::shared_ptr<QImage>& picture = d.s.image;
    if (!picture) return;
    if (g_painting && picture->width() >= g_painting->width() && picture->height() >= g_painting->height()) {
        g_landed.push_back({g_painting, text, device});
        return;
    }
    tagPictureTexts& kept = g_onPictures[picture.get()];
    if (kept.picture.lock() != picture) kept = tagPictureTexts{picture, {}};
    kept.texts.emplace_back(text, device);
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
    auto it = g_onPictures.find(from.s.image.get());
    if (it == g_onPictures.end() || it->second.picture.lock() != from.s.image) return;
    const QRect source = from.Xform().mapRect(fromLogical);
    if (source.isEmpty()) return;
    const double sx = double(toLogical.width()) / source.width();
    const double sy = double(toLogical.height()) / source.height();
    // Copied, since placing on a small picture may add to this very map.
    const auto texts = it->second.texts;
    for (const auto& [text, box] : texts) {
        if (!box.intersects(source)) continue;
        const QRect moved(toLogical.left() + int((box.left() - source.left()) * sx),
                          toLogical.top() + int((box.top() - source.top()) * sy), int(box.width() * sx),
                          int(box.height() * sy));
        Place(to, text, to.Xform().mapRect(moved));
    }
}

} // namespace gdi
