// The flicker-free drawing surface of the owner-drawn windows: a memory DC
// over a rectangle of a target DC whose picture is copied to the target when
// it goes out of scope.
#pragma once

#include "win/Gdi.h"

class CMemDCLy : public CDC
{
public:
    // Pixel (0, 0) is the rectangle's top-left corner (callers pass the client
    // rectangle, so they draw in client coordinates). The third argument is
    // not used.
    CMemDCLy(CDC* pDC, const CRect& rect, BOOL bUnused = FALSE);
    ~CMemDCLy() override;
    CMemDCLy(const CMemDCLy&) = delete;
    CMemDCLy& operator=(const CMemDCLy&) = delete;

private:
    CBitmap m_bitmap;
    CBitmap* m_pOldBitmap = nullptr;
    CDC* m_pDC;
    CRect m_rect;
};

// Copies the bitmap unscaled from its top-left corner into the rectangle
// (the part that fits); nothing when the bitmap has no handle.
void DrawBitmapInRect(CDC* pDC, CBitmap* pBitmap, const CRect& rect);
