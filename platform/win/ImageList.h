// An image list: equal-sized images cut from strip bitmaps, with a colour
// that counts as transparent (the mask).
#pragma once

#include "win/Gdi.h"

#include <vector>

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;
constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;

class CImageList
{
public:
    CImageList();
    ~CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // Images of cx x cy; the initial count and growth only reserve room.
    BOOL Create(int cx, int cy, UINT flags, int initial, int grow);
    BOOL DeleteImageList();
    bool IsCreated() const { return m_cx > 0; }
    // Cuts the bitmap into images of the list's width, left to right; with
    // ILC_MASK the pixels of the mask colour become transparent. Returns the
    // index of the first new image, -1 on failure.
    int Add(CBitmap* bitmap, COLORREF mask);
    int GetImageCount() const { return static_cast<int>(m_images.size()); }
    CSize GetImageSize() const { return CSize(m_cx, m_cy); }
    // One image (its masked pixels transparent); null outside the list.
    const CBitmap* GetImage(int index) const
    {
        return index >= 0 && index < GetImageCount() ? m_images[static_cast<size_t>(index)].get() : nullptr;
    }
    // Draws one image with its top-left corner at the point.
    BOOL Draw(CDC* dc, int index, POINT pt, UINT style);

private:
    int m_cx = 0;
    int m_cy = 0;
    UINT m_flags = 0;
    std::vector<std::unique_ptr<CBitmap>> m_images;
};
