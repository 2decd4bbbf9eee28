// The program folder of the drawing tests: a private copy of the runtime
// folder, so that the pictures the drawing resources load exist and nothing
// the tests do can touch the source tree.
#pragma once

#include "win/AppFolder.h"
#include "win/Gdi.h"
#include "support/TestSupport.h"

#include <QImage>

#include <string>

namespace drawingtest {

// While it lives (the singletons load their pictures on first use).
using RuntimeFolder = testsupport::TempAppFolder;

// A memory DC over a fresh bitmap of the given size, filled with a colour.
struct Canvas
{
    CDC dc;
    CBitmap bmp;
    Canvas(int w, int h, COLORREF fill = RGB(255, 255, 255))
    {
        dc.CreateCompatibleDC(nullptr);
        bmp.CreateCompatibleBitmap(&dc, w, h);
        dc.SelectObject(&bmp);
        dc.FillSolidRect(0, 0, w, h, fill);
    }
    COLORREF At(int x, int y) { return dc.GetPixel(x, y); }
};

} // namespace drawingtest
