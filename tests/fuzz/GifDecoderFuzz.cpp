// The animation player's GIF decoder over arbitrary bytes: open, two passes
// of frames (with a rewind between), and the canvas read back: a grid of some
// 4,000 pixels over the part frames draw into (every seventh pixel of a small
// part), its edges and the pixels just outside it (every pixel of them for a
// small part, one in 61 for a large one), and the screen's corners.
// (Outside the part the decoder answers the background without touching the
// canvas; every seventh pixel of a large part cost more than the decoding.)
//
// Reading back cost ten times the decoding, so it is done where a fault
// would show: after the last frame of each pass, and after one frame in eight
// before it (which ones is chosen by the input's bytes, so an input always
// takes the same paths). The canvas's tile table is checked whole at the end
// of each pass: every tile in use found from its place and back, no place
// pointing to a tile out of use.
#include "widgets/GifDecoder.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

// The read-back's own branches are no paths of the decoder: left out of the
// coverage the fuzzer steers by (each compare there cost a call).
#if defined(__clang__)
#define NO_COVERAGE __attribute__((no_sanitize("coverage")))
#else
#define NO_COVERAGE
#endif

namespace {

NO_COVERAGE unsigned Sample(const tagGifDecoder& d, int x, int y)
{
    if (x < 0 || y < 0 || x >= d.m_nWidth || y >= d.m_nHeight) return 0;
    const bool inside = x >= d.m_rcCanvas[0] && x < d.m_rcCanvas[2] && y >= d.m_rcCanvas[1] && y < d.m_rcCanvas[3];
    const uint8_t pixel = d.PixelAt(x, y);
    const bool opaque = d.MaskAt(x, y);
    // Outside the frames' part nothing was ever drawn.
    if (!inside && (pixel != d.m_nBackground || opaque)) std::abort();
    return pixel + (opaque ? 1u : 0u);
}

NO_COVERAGE unsigned ReadBack(const tagGifDecoder& d)
{
    const int* rc = d.m_rcCanvas;
    unsigned sum = 0;
    const long long area = static_cast<long long>(rc[2] - rc[0]) * (rc[3] - rc[1]);
    int step = 7;
    while (area / (static_cast<long long>(step) * step) > 4096) step *= 2;
    for (int y = rc[1]; y < rc[3]; y += step)
        for (int x = rc[0]; x < rc[2]; x += step) sum += Sample(d, x, y);
    // Along the edges every pixel of a small part; of a large one a pixel in
    // 61 (some in every tile of the edge, at a different place in each) and
    // both ends.
    const int along = (rc[2] - rc[0]) + (rc[3] - rc[1]) > 2048 ? 61 : 1;
    for (int x = rc[0] - 1; x <= rc[2]; x = x < rc[2] && x + along > rc[2] ? rc[2] : x + along)
        sum += Sample(d, x, rc[1] - 1) + Sample(d, x, rc[3] - 1) + Sample(d, x, rc[3]);
    for (int y = rc[1]; y < rc[3]; y = y < rc[3] - 1 && y + along > rc[3] - 1 ? rc[3] - 1 : y + along)
        sum += Sample(d, rc[0] - 1, y) + Sample(d, rc[2] - 1, y) + Sample(d, rc[2], y);
    const int w = d.m_nWidth - 1, h = d.m_nHeight - 1;
    sum += Sample(d, 0, 0) + Sample(d, w, 0) + Sample(d, 0, h) + Sample(d, w, h);
    return sum;
}

void CheckTiles(const tagGifDecoder& d)
{
    if (d.m_nTilesUsed > d.m_tiles.size() || d.m_tileSlot.size() != d.m_tiles.size()) std::abort();
    for (size_t i = 0; i < d.m_nTilesUsed; ++i)
        if (d.m_tileSlot[i] >= d.m_tileOf.size() || d.m_tileOf[d.m_tileSlot[i]] != i + 1) std::abort();
    size_t inUse = 0;
    for (uint32_t id : d.m_tileOf)
        if (id != 0 && (id > d.m_nTilesUsed || ++inUse > d.m_nTilesUsed)) std::abort();
    if (inUse != d.m_nTilesUsed) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tagGifDecoder d;
    if (!d.Open(data, size)) return 0;
    unsigned pick = 0;
    for (size_t i = size > 16 ? size - 16 : 0; i < size; ++i) pick = pick * 31 + data[i];
    unsigned sum = 0;
    for (int pass = 0; pass < 2; ++pass) {
        int frame = 0;
        for (; frame < 64 && d.NextFrame() > 0; ++frame) {
            if (!d.HasCanvas()) continue;
            // Every frame lies within the canvas's part of the screen.
            const int* f = d.m_rcFrame;
            if (f[2] > f[0] && f[3] > f[1] &&
                (f[0] < d.m_rcCanvas[0] || f[1] < d.m_rcCanvas[1] || f[2] > d.m_rcCanvas[2] || f[3] > d.m_rcCanvas[3]))
                std::abort();
            if (((static_cast<unsigned>(frame) + pick) & 7) == 0) sum += ReadBack(d);
        }
        if (frame > 0 && d.HasCanvas()) {
            sum += ReadBack(d);
            CheckTiles(d);
        }
        d.Rewind();
    }
    return static_cast<int>(sum & 0);
}
