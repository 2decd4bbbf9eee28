/*
 * Holds a grid of packed colours that is cropped, counted and compared by colour, then written out
 * as a PNG. The rectangle queries first pass their argument through Clip, because At and Set index
 * the pixels without a bounds check. Colour comparisons with a tolerance go through Near. SavePng
 * builds the whole file in memory, with zlib for packing and checksums, before it opens the
 * target.
 */
#include "driver/Picture.h"

#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>

namespace outside {

// The weights add up to 1000, so white gives 255; the division cuts off, so pure green gives
// 149685 / 1000 = 149.
int Luma(Rgb c) { return (Red(c) * 299 + Green(c) * 587 + Blue(c) * 114) / 1000; }

namespace {

// Clamps the edges rather than the size, so that an overhang shortens the result: x = -5, w = 20
// becomes x = 0, w = 15 in a picture 100 wide.
Rect Clip(const Rect& r, int w, int h)
{
    Rect c;
    c.x = std::clamp(r.x, 0, w);
    c.y = std::clamp(r.y, 0, h);
    c.w = std::clamp(r.Right(), 0, w) - c.x;
    c.h = std::clamp(r.Bottom(), 0, h) - c.y;
    return c;
}

// Each channel must pass by itself, the bound included: with tolerance 8, 0x101010 matches
// 0x181818 but not 0x191010.
bool Near(Rgb a, Rgb b, int tolerance)
{
    return std::abs(Red(a) - Red(b)) <= tolerance && std::abs(Green(a) - Green(b)) <= tolerance &&
        std::abs(Blue(a) - Blue(b)) <= tolerance;
}

void PutBe32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<unsigned char>(v >> s));
}

void PutChunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data)
{
    PutBe32(out, static_cast<uint32_t>(data.size()));
    // Taken after the length, because a PNG chunk's checksum covers the type and the data but not
    // the length.
    const size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    const uLong crc = crc32(0L, out.data() + start, static_cast<uInt>(out.size() - start));
    PutBe32(out, static_cast<uint32_t>(crc));
}

} // namespace

Picture Picture::Crop(const Rect& r) const
{
    const Rect c = Clip(r, m_w, m_h);
    Picture p(c.w, c.h);
    for (int y = 0; y < c.h; ++y)
        for (int x = 0; x < c.w; ++x) p.Set(x, y, At(c.x + x, c.y + y));
    return p;
}

int Picture::Count(const Rect& r, Rgb c, int tolerance) const
{
    const Rect k = Clip(r, m_w, m_h);
    int n = 0;
    for (int y = k.y; y < k.Bottom(); ++y)
        for (int x = k.x; x < k.Right(); ++x) n += Near(At(x, y), c, tolerance) ? 1 : 0;
    return n;
}

Rgb Picture::Commonest(const Rect& r) const
{
    const Rect k = Clip(r, m_w, m_h);
    std::map<Rgb, int> counts;
    for (int y = k.y; y < k.Bottom(); ++y)
        for (int x = k.x; x < k.Right(); ++x) ++counts[At(x, y)];
    Rgb best = 0;
    int most = -1;
    // The map runs in ascending colour order and only a larger count wins, so a tie goes to the
    // lowest value; no pixels give 0.
    for (const auto& [c, n] : counts)
        if (n > most) best = c, most = n;
    return best;
}

int Picture::DistinctColours(const Rect& r, int cap) const
{
    const Rect k = Clip(r, m_w, m_h);
    std::set<Rgb> seen;
    // The cap is looked at between rows, and a row once begun is counted to its end.
    for (int y = k.y; y < k.Bottom() && int(seen.size()) < cap; ++y)
        for (int x = k.x; x < k.Right(); ++x) seen.insert(At(x, y));
    return static_cast<int>(seen.size());
}

double Picture::DifferenceShare(const Picture& other, int tolerance) const
{
    // Pictures of unlike size count as wholly different; the empty test also keeps the division
    // below from a zero count.
    if (other.m_w != m_w || other.m_h != m_h || m_pixels.empty()) return 1.0;
    size_t differ = 0;
    for (size_t i = 0; i < m_pixels.size(); ++i) differ += Near(m_pixels[i], other.m_pixels[i], tolerance) ? 0 : 1;
    return double(differ) / double(m_pixels.size());
}

bool Picture::SavePng(const std::string& path) const
{
    if (m_pixels.empty()) return false;
    std::vector<unsigned char> raw;
    raw.reserve(size_t(m_h) * (1 + size_t(m_w) * 3));
    for (int y = 0; y < m_h; ++y) {
        raw.push_back(0); // no filter
        for (int x = 0; x < m_w; ++x) {
            const Rgb c = At(x, y);
            raw.push_back(static_cast<unsigned char>(Red(c)));
            raw.push_back(static_cast<unsigned char>(Green(c)));
            raw.push_back(static_cast<unsigned char>(Blue(c)));
        }
    }
    // The fastest level: a journey keeps several pictures, and screens of
    // flat colours pack well at any level.
    uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
    std::vector<unsigned char> packed(packedSize);
    if (compress2(packed.data(), &packedSize, raw.data(), static_cast<uLong>(raw.size()), Z_BEST_SPEED) != Z_OK)
        return false;
    // compress2 has replaced the buffer's capacity in packedSize with the length it wrote.
    packed.resize(packedSize);

    std::vector<unsigned char> png{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    std::vector<unsigned char> header;
    PutBe32(header, static_cast<uint32_t>(m_w));
    PutBe32(header, static_cast<uint32_t>(m_h));
    header.insert(header.end(), {8, 2, 0, 0, 0}); // 8-bit RGB
    PutChunk(png, "IHDR", header);
    PutChunk(png, "IDAT", packed);
    PutChunk(png, "IEND", {});
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(png.data(), 1, png.size(), f) == png.size();
    // Closing comes first in the expression, so the file is closed after a short write too.
    return std::fclose(f) == 0 && ok;
}

} // namespace outside
