// The program folder of the drawing tests: the runtime folder of the source
// tree (read only), so that the pictures the drawing resources load exist.
#pragma once

#include "AppFolder.h"
#include "Gdi.h"

#include <QImage>

#include <cstdlib>
#include <string>

namespace drawingtest {

// While it lives (the singletons load their pictures on first use).
class RuntimeFolder
{
public:
    RuntimeFolder()
    {
        if (const char* old = std::getenv("RAVN5_HOME")) m_old = old;
        if (const char* rt = std::getenv("RAVN5_RUNTIME")) setenv("RAVN5_HOME", rt, 1);
        ResetAppFolderForTest();
    }
    ~RuntimeFolder()
    {
        if (m_old.empty()) unsetenv("RAVN5_HOME");
        else setenv("RAVN5_HOME", m_old.c_str(), 1);
        ResetAppFolderForTest();
    }
    RuntimeFolder(const RuntimeFolder&) = delete;
    RuntimeFolder& operator=(const RuntimeFolder&) = delete;

private:
    std::string m_old;
};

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
