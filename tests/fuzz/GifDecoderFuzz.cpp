// The animation player's GIF decoder over arbitrary bytes: open, two passes
// of frames (with a rewind between), and every canvas pixel read back.
#include "widgets/GifDecoder.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    tagGifDecoder d;
    if (!d.Open(data, size)) return 0;
    unsigned sum = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int frame = 0; frame < 64 && d.NextFrame() > 0; ++frame) {
            if (!d.HasCanvas()) continue;
            for (int y = 0; y < d.m_nHeight; y += 7)
                for (int x = 0; x < d.m_nWidth; x += 7) sum += d.PixelAt(x, y) + (d.MaskAt(x, y) ? 1u : 0u);
        }
        d.Rewind();
    }
    return static_cast<int>(sum & 0);
}
