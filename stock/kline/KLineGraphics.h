// Anti-aliased thin lines written straight into a layer's pixels (the
// indicator curves of the K-line chart when the configuration asks for them).
#pragma once

#include "win/WinTypes.h"

#include <cstdint>

// 32-bit pixels (bytes blue, green, red and a fourth), rows from the top;
// drawing coordinates are the widget's, the origin is the widget's place in
// the picture.
struct tagPixelCanvas
{
    void* pBits = nullptr;
    int nWidth = 0;
    int nHeight = 0;
    int nOriginX = 0;
    int nOriginY = 0;
};

class CTGraphics
{
public:
    virtual ~CTGraphics() = default;
    // Pixels outside this rectangle (widget coordinates) are left alone too:
    // a partial repaint must not blend a line twice where it did not repaint.
    void SetClip(int left, int top, int right, int bottom)
    {
        m_bClip = true;
        m_clip[0] = left;
        m_clip[1] = top;
        m_clip[2] = right;
        m_clip[3] = bottom;
    }
    // Both end pixels get the colour; between them each step blends the two
    // pixels the line passes with the colour by its distance from them.
    // Pixels outside the canvas are neither read nor written.
    void DrawAntialiasedLine(const tagPixelCanvas& canvas, int x1, int y1, int x2, int y2, COLORREF colour) const;

private:
    bool Inside(int x, int y) const
    {
        return !m_bClip || (x >= m_clip[0] && y >= m_clip[1] && x < m_clip[2] && y < m_clip[3]);
    }
    void Put(const tagPixelCanvas& c, int x, int y, COLORREF colour) const;
    void Blend(const tagPixelCanvas& c, int x, int y, COLORREF colour, float keep) const;
    bool m_bClip = false;
    int m_clip[4] = {0, 0, 0, 0};
};
