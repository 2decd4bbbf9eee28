// Drawing helpers of the frame's bars: skin bitmaps stretched over an area
// and resource bitmaps drawn with their transparent colour left out.
#pragma once

#include "win/Gdi.h"

// The whole bitmap stretched into the rectangle (nothing for an empty bitmap).
void StretchBitmapInto(CDC* dc, CBitmap* bitmap, const CRect& rect);
// The bitmap at (x, y) in its own size, pixels of the key colour left out.
void DrawBitmapKeyed(CDC* dc, CBitmap* bitmap, int x, int y, COLORREF key);
// A bitmap's size (0, 0 for an empty one).
CSize BitmapSize(CBitmap* bitmap);
