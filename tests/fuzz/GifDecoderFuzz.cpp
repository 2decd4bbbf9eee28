// The animation player's GIF decoder over arbitrary bytes: open, two passes
// of frames (with a rewind between), and the canvas read back after each
// frame: a grid of some 4,000 pixels over the part frames draw into (every
// seventh pixel of a small part), its edges and the pixels just outside it,
// and the screen's corners. (Outside the part the decoder answers the
// background without touching the canvas; every seventh pixel of a large
// part cost more than the decoding.)
#include "widgets/GifDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

unsigned Sample(const tagGifDecoder& d, int x, int y)
{
    if (x < 0 || y < 0 || x >= d.m_nWidth || y >= d.m_nHeight) return 0;
    const bool inside = x >= d.m_rcCanvas[0] && x < d.m_rcCanvas[2] && y >= d.m_rcCanvas[1] && y < d.m_rcCanvas[3];
    const uint8_t pixel = d.PixelAt(x, y);
    const bool opaque = d.MaskAt(x, y);
    // Outside the frames' part nothing was ever drawn.
    if (!inside && (pixel != d.m_nBackground || opaque)) std::abort();
    return pixel + (opaque ? 1u : 0u);
}

unsigned ReadBack(const tagGifDecoder& d)
{
    const int* rc = d.m_rcCanvas;
    unsigned sum = 0;
    const long long area = static_cast<long long>(rc[2] - rc[0]) * (rc[3] - rc[1]);
    int step = 7;
    while (area / (static_cast<long long>(step) * step) > 4096) step *= 2;
    for (int y = rc[1]; y < rc[3]; y += step)
        for (int x = rc[0]; x < rc[2]; x += step) sum += Sample(d, x, y);
    for (int x = rc[0] - 1; x <= rc[2]; ++x) sum += Sample(d, x, rc[1] - 1) + Sample(d, x, rc[3] - 1) + Sample(d, x, rc[3]);
    for (int y = rc[1]; y < rc[3]; ++y) sum += Sample(d, rc[0] - 1, y) + Sample(d, rc[2] - 1, y) + Sample(d, rc[2], y);
    const int w = d.m_nWidth - 1, h = d.m_nHeight - 1;
    sum += Sample(d, 0, 0) + Sample(d, w, 0) + Sample(d, 0, h) + Sample(d, w, h);
    return sum;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tagGifDecoder d;
    if (!d.Open(data, size)) return 0;
    unsigned sum = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int frame = 0; frame < 64 && d.NextFrame() > 0; ++frame) {
            if (!d.HasCanvas()) continue;
            // Every frame lies within the canvas's part of the screen.
            const int* f = d.m_rcFrame;
            if (f[2] > f[0] && f[3] > f[1] &&
                (f[0] < d.m_rcCanvas[0] || f[1] < d.m_rcCanvas[1] || f[2] > d.m_rcCanvas[2] || f[3] > d.m_rcCanvas[3]))
                std::abort();
            sum += ReadBack(d);
        }
        d.Rewind();
    }
    return static_cast<int>(sum & 0);
}
