/*
 * Cuts strip bitmaps into equal cells, keeps each cell as a bitmap of its own and blends one onto
 * a device context on request. Create has to come first: a positive m_cx marks the list as
 * created, and Add divides by it. Masking is done once, in Add, so Draw relies on the alpha
 * channel alone.
 */
#include "win/ImageList.h"

#include <QImage>

CImageList::CImageList() = default;
CImageList::~CImageList() = default;

BOOL CImageList::Create(int cx, int cy, UINT flags, int initial, int grow)
{
    if (IsCreated() || cx <= 0 || cy <= 0) return FALSE;
    m_cx = cx;
    m_cy = cy;
    m_flags = flags;
    m_images.reserve(static_cast<size_t>(std::max(initial, 0) + std::max(grow, 0)));
    return TRUE;
}

BOOL CImageList::DeleteImageList()
{
    if (!IsCreated()) return FALSE;
    m_images.clear();
    m_cx = m_cy = 0;
    return TRUE;
}

int CImageList::Add(CBitmap* bitmap, COLORREF mask)
{
    if (!IsCreated() || !bitmap || !CGdiObject::IsLive(bitmap) || !bitmap->GetImage()) return -1;
    QImage src = bitmap->GetImage()->convertToFormat(QImage::Format_ARGB32);
    // Leftover columns are dropped: a strip 50 pixels wide with cells of 16 gives 3 images.
    const int count = src.width() / m_cx;
    if (count <= 0) return -1;
    const QRgb key = qRgb(GetRValue(mask), GetGValue(mask), GetBValue(mask)) & 0x00FFFFFFu;
    const int first = GetImageCount();
    for (int i = 0; i < count; ++i) {
        QImage part = src.copy(i * m_cx, 0, m_cx, std::min(m_cy, src.height()));
        // Copying beyond the source fills the extra rows with transparent pixels, so a low strip
        // is padded at the bottom.
        if (part.height() < m_cy) part = part.copy(0, 0, m_cx, m_cy);
        if (m_flags & ILC_MASK) {
            for (int y = 0; y < part.height(); ++y) {
                auto* line = reinterpret_cast<QRgb*>(part.scanLine(y));
                for (int x = 0; x < part.width(); ++x)
                    if ((line[x] & 0x00FFFFFFu) == key) line[x] = 0;
            }
        }
        auto b = std::make_unique<CBitmap>();
        if (!b->CreateFromImage(part)) return -1;
        m_images.push_back(std::move(b));
    }
    return first;
}

BOOL CImageList::Draw(CDC* dc, int index, POINT pt, UINT)
{
    if (!dc || index < 0 || index >= GetImageCount()) return FALSE;
    CDC mem;
    mem.CreateCompatibleDC(dc);
    CBitmap* old = mem.SelectObject(m_images[static_cast<size_t>(index)].get());
    const BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    const BOOL ok = dc->AlphaBlend(pt.x, pt.y, m_cx, m_cy, &mem, 0, 0, m_cx, m_cy, bf);
    // Takes the list's bitmap out of the temporary context before that context is destroyed.
    if (old) mem.SelectObject(old);
    return ok;
}
