// A captured picture of the screen (or part of it): 24-bit colours, read at
// places a journey found, compared by colour, saved as PNG for a person.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace outside {

struct Rect
{
    int x = 0, y = 0, w = 0, h = 0;
    int Right() const { return x + w; }
    int Bottom() const { return y + h; }
    int CenterX() const { return x + w / 2; }
    int CenterY() const { return y + h / 2; }
    bool Empty() const { return w <= 0 || h <= 0; }
    bool Contains(int px, int py) const { return px >= x && py >= y && px < Right() && py < Bottom(); }
    bool Intersects(const Rect& o) const { return x < o.Right() && o.x < Right() && y < o.Bottom() && o.y < Bottom(); }
};

// 0xRRGGBB
using Rgb = uint32_t;
inline int Red(Rgb c) { return (c >> 16) & 0xFF; }
inline int Green(Rgb c) { return (c >> 8) & 0xFF; }
inline int Blue(Rgb c) { return c & 0xFF; }
// Perceived brightness, 0 to 255.
int Luma(Rgb c);

class Picture
{
public:
    Picture() = default;
    Picture(int width, int height) : m_w(width), m_h(height), m_pixels(size_t(width) * height) {}
    int Width() const { return m_w; }
    int Height() const { return m_h; }
    bool Empty() const { return m_pixels.empty(); }
    Rgb At(int x, int y) const { return m_pixels[size_t(y) * m_w + x]; }
    void Set(int x, int y, Rgb c) { m_pixels[size_t(y) * m_w + x] = c; }
    // The part inside the rectangle (clipped to the picture).
    Picture Crop(const Rect& r) const;
    // Pixels of the rectangle whose colour is within tolerance of c.
    int Count(const Rect& r, Rgb c, int tolerance = 8) const;
    // The commonest colour in the rectangle.
    Rgb Commonest(const Rect& r) const;
    // Number of distinct colours in the rectangle (up to a cap).
    int DistinctColours(const Rect& r, int cap = 1000) const;
    // Share (0..1) of the pixels that differ from the other picture's at the same place by more than tolerance.
    double DifferenceShare(const Picture& other, int tolerance = 24) const;
    bool SavePng(const std::string& path) const;

private:
    int m_w = 0, m_h = 0;
    std::vector<Rgb> m_pixels;
};

} // namespace outside
