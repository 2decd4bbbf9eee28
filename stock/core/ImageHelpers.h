// Loading and drawing pictures: images from files beside the program or from
// the program's picture resources, drawn at their natural size or stretched;
// a text drawn into a box in 20-pixel bands; and a skin bitmap stretched into
// any rectangle with its corners kept unscaled (nine-grid).
//
// The program's resources are files in the program folder: a bitmap resource
// n is "img/res/<n>.png", a "PNG" resource n is "img/png/<n>.png".
#pragma once

#include "win/CString.h"
#include "win/Geometry.h"

class CBitmap;
class CDC;
namespace Gdiplus {
class Image;
}
using Image = Gdiplus::Image;

// Paths of the program's picture resources.
CString GetBitmapResourcePath(UINT id);
CString GetPngResourcePath(UINT id);
// Loads bitmap resource id into an empty bitmap; false when it is missing or
// cannot be decoded (the bitmap stays empty).
bool LoadBitmapResource(CBitmap& bitmap, UINT id);
// The same for a picture file.
bool LoadBitmapFile(CBitmap& bitmap, const CString& path);

// True and a new image (the caller deletes it) when the file exists and an
// object could be made, also when the file cannot be decoded (the image's
// status says so); false and null otherwise.
bool LoadImageFromFile(const CString& path, Image** out);
// True and a new image when the "PNG" resource exists and could be read;
// false with *out unchanged otherwise.
bool LoadPngResource(UINT id, Image** out);
void DrawImageAt(CDC* dc, Image* image, int x, int y);
void DrawImageStretched(CDC* dc, Image* image, int left, int top, int right, int bottom);
// The text in bands 20 pixels high: word-wrapped band by band, the last band
// on one line with an end ellipsis.
void DrawTextInLines(CDC* dc, const CString& text, const RECT& rect);
// Stretches the source area of the bitmap into the destination with the
// corners (cornerW x cornerH) unscaled. With bTransparent the pixels of the
// transparent colour are left out; else with bAlpha the per-pixel alpha is
// used; else the result is copied.
void DrawBitmapNineGrid(CDC* dc, CBitmap* bitmap, const RECT& dest, const RECT& src, bool bAlpha, int cornerW,
                        int cornerH, bool bTransparent, COLORREF transparent);
