// The decoder's canvas covers only the part of the screen the frames draw
// into; every picture must still come out exactly as from a canvas of the
// whole screen (GifReferenceDecoder.h), frame by frame, pass after pass.
#include "GifReferenceDecoder.h"
#include "widgets/GifDecoder.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// ---- a small GIF writer: four-colour tables, 3-bit LZW codes ----------------------------

struct Frame
{
    int left = 0, top = 0, w = 1, h = 1;
    int disposal = 0;
    int transparent = -1; // palette index, or -1
    bool localTable = false;
    bool interlace = false;
    std::vector<uint8_t> pixels; // w*h entries 0..3; repeats when shorter
    // The data ends (with its end code) after this many pixels: a frame
    // declared large that draws only its first rows.
    size_t drawn = SIZE_MAX;
};

struct Picture
{
    int width = 8, height = 8;
    bool globalTable = true;
    uint8_t background = 0;
    std::vector<Frame> frames;
};

void Put16(std::vector<uint8_t>& out, int v)
{
    out.push_back(static_cast<uint8_t>(v & 0xFF));
    out.push_back(static_cast<uint8_t>((v >> 8) & 0xFF));
}

void PutTable(std::vector<uint8_t>& out, uint32_t salt)
{
    const uint32_t colours[4] = {0xFFFFFF, 0xFF0000, 0x00FF00, 0x0000FF};
    for (uint32_t c : colours) {
        c ^= salt;
        out.push_back(static_cast<uint8_t>(c >> 16));
        out.push_back(static_cast<uint8_t>(c >> 8));
        out.push_back(static_cast<uint8_t>(c));
    }
}

// Code size 2: clear 4, end 5. A clear code after every two pixels keeps the
// codes 3 bits wide.
void PutImageData(std::vector<uint8_t>& out, const Frame& f)
{
    std::vector<int> codes{4};
    const size_t count = std::min(static_cast<size_t>(f.w) * static_cast<size_t>(f.h), f.drawn);
    for (size_t i = 0; i < count; ++i) {
        codes.push_back(f.pixels.empty() ? static_cast<int>(i % 4) : f.pixels[i % f.pixels.size()] & 3);
        if (i % 2 == 1) codes.push_back(4);
    }
    codes.push_back(5);
    std::vector<uint8_t> packed;
    uint32_t bits = 0;
    int nbits = 0;
    for (int c : codes) {
        bits |= static_cast<uint32_t>(c) << nbits;
        nbits += 3;
        while (nbits >= 8) {
            packed.push_back(static_cast<uint8_t>(bits & 0xFF));
            bits >>= 8;
            nbits -= 8;
        }
    }
    if (nbits > 0) packed.push_back(static_cast<uint8_t>(bits & 0xFF));
    out.push_back(2);
    for (size_t i = 0; i < packed.size(); i += 255) {
        const size_t n = std::min<size_t>(255, packed.size() - i);
        out.push_back(static_cast<uint8_t>(n));
        out.insert(out.end(), packed.begin() + static_cast<std::ptrdiff_t>(i),
                   packed.begin() + static_cast<std::ptrdiff_t>(i + n));
    }
    out.push_back(0);
}

std::vector<uint8_t> Write(const Picture& p)
{
    std::vector<uint8_t> out{'G', 'I', 'F', '8', '9', 'a'};
    Put16(out, p.width);
    Put16(out, p.height);
    out.push_back(p.globalTable ? 0x81 : 0x00);
    out.push_back(p.background);
    out.push_back(0);
    if (p.globalTable) PutTable(out, 0);
    uint32_t salt = 0x010101;
    for (const Frame& f : p.frames) {
        out.insert(out.end(), {0x21, 0xF9, 4});
        out.push_back(static_cast<uint8_t>((f.disposal << 2) | (f.transparent >= 0 ? 1 : 0)));
        Put16(out, 3);
        out.push_back(static_cast<uint8_t>(std::max(f.transparent, 0)));
        out.push_back(0);
        out.push_back(0x2C);
        Put16(out, f.left);
        Put16(out, f.top);
        Put16(out, f.w);
        Put16(out, f.h);
        out.push_back(static_cast<uint8_t>((f.localTable ? 0x81 : 0) | (f.interlace ? 0x40 : 0)));
        if (f.localTable) PutTable(out, salt += 0x030507);
        PutImageData(out, f);
    }
    out.push_back(0x3B);
    return out;
}

// ---- the comparison ----------------------------------------------------------------------

void ComparePixels(const tagGifDecoder& d, const gifreference::tagWholeScreenGif& r, const std::string& label)
{
    for (int c = 0; c < 256; ++c) ASSERT_EQ(d.PaletteAt(c), r.PaletteAt(c)) << label << " entry " << c;
    const long long area = static_cast<long long>(d.m_nWidth) * d.m_nHeight;
    const int* u = d.m_rcCanvas;
    for (int y = 0; y < d.m_nHeight; ++y) {
        const bool rowInside = y >= u[1] - 1 && y <= u[3];
        for (int x = 0; x < d.m_nWidth; ++x) {
            const bool inside = rowInside && x >= u[0] - 1 && x <= u[2];
            if (area > (1 << 20) && !inside && (x % 97 != 0 || y % 89 != 0)) continue;
            ASSERT_EQ(d.PixelAt(x, y), r.PixelAt(x, y)) << label << " at " << x << "," << y;
            ASSERT_EQ(d.MaskAt(x, y), r.MaskAt(x, y)) << label << " at " << x << "," << y;
        }
    }
}

// Both decoders over the bytes, two passes; every pixel of screens up to a
// million pixels, else every pixel of the frames' rows and columns and a
// sparse grid elsewhere. Returns the frames seen.
int ExpectSameAsWholeScreen(const std::vector<uint8_t>& bytes, const std::string& name)
{
    tagGifDecoder d;
    gifreference::tagWholeScreenGif r;
    const bool opened = d.Open(bytes.data(), bytes.size());
    EXPECT_EQ(opened, r.Open(bytes.data(), bytes.size())) << name;
    if (!opened) return 0;
    EXPECT_EQ(d.HasCanvas(), r.HasCanvas()) << name;
    int frames = 0;
    for (int pass = 0; pass < 2; ++pass) {
        for (int i = 0; i < 64; ++i) {
            const int got = d.NextFrame();
            EXPECT_EQ(got, r.NextFrame()) << name << " frame " << i;
            if (got <= 0) break;
            ++frames;
            EXPECT_EQ(d.HasCanvas(), r.HasCanvas()) << name << " frame " << i;
            EXPECT_EQ(d.m_nDelay, r.m_nDelay) << name;
            EXPECT_EQ(d.m_nLoopCount, r.m_nLoopCount) << name;
            EXPECT_EQ(d.m_bFullScreen, r.m_bFullScreen) << name;
            EXPECT_TRUE(std::equal(std::begin(d.m_rcFrame), std::end(d.m_rcFrame), std::begin(r.m_rcFrame))) << name;
            if (!d.HasCanvas()) continue;
            ComparePixels(d, r, name + " frame " + std::to_string(i));
            if (::testing::Test::HasFatalFailure()) return frames;
        }
        d.Rewind();
        r.Rewind();
    }
    return frames;
}

std::vector<uint8_t> FileBytes(const std::filesystem::path& path)
{
    const std::string s = testsupport::ReadFile(path.string());
    return std::vector<uint8_t>(s.begin(), s.end());
}

TEST(GifCanvas, TheShippedPicturesDrawAsOnAWholeScreenCanvas)
{
    int files = 0, frames = 0;
    for (const auto& entry : std::filesystem::directory_iterator(RAVN5_GIF_FIXTURES)) {
        frames += ExpectSameAsWholeScreen(FileBytes(entry.path()), entry.path().filename().string());
        ++files;
    }
    EXPECT_GE(files, 18);
    EXPECT_GT(frames, 20);
}

TEST(GifCanvas, FramesAtOffsetsDisposalsAndTablesDrawAsOnAWholeScreenCanvas)
{
    const std::vector<uint8_t> stripes{0, 1, 2, 3, 3, 2, 1};
    struct Case
    {
        const char* name;
        Picture picture;
    };
    const Case cases[] = {
        {"one frame inside", {40, 30, true, 2, {{5, 7, 6, 4, 0, -1, false, false, stripes}}}},
        {"background then restore",
         {40,
          30,
          true,
          1,
          {{0, 0, 40, 30, 0, -1, false, false, {3}},
           {5, 5, 4, 4, 2, -1, false, false, stripes},
           {20, 10, 6, 3, 3, 1, false, false, stripes},
           {21, 11, 8, 8, 3, -1, false, false, {0, 2}},
           {0, 0, 3, 3, 1, 2, false, false, stripes}}}},
        {"frames partly and wholly off the screen",
         {40,
          30,
          true,
          0,
          {{30, 25, 20, 20, 3, -1, false, false, stripes},
           {38, 0, 9, 2, 2, -1, false, false, stripes},
           {45, 40, 3, 3, 0, -1, false, false, stripes},
           {2, 2, 2, 2, 0, 3, false, false, stripes}}}},
        {"local tables clear the canvas",
         {32,
          16,
          true,
          3,
          {{1, 1, 5, 5, 3, -1, false, false, stripes},
           {10, 2, 4, 4, 0, 0, true, false, stripes},
           {2, 3, 3, 3, 2, -1, false, false, {1}},
           {12, 8, 7, 7, 0, -1, true, false, stripes}}}},
        {"no table until a frame brings one",
         {24, 24, false, 0, {{3, 3, 4, 4, 0, -1, false, false, stripes}, {8, 9, 5, 6, 3, -1, true, false, stripes},
                             {9, 10, 2, 2, 0, -1, false, false, {2}}}}},
        {"interlaced at an offset", {30, 40, true, 1, {{4, 6, 9, 17, 0, -1, false, true, stripes}}}},
        {"an empty frame and frames wholly off the screen",
         {20, 20, true, 2, {{3, 3, 0, 5, 2, -1, false, false, stripes}, {25, 1, 3, 3, 3, -1, false, false, stripes}}}},
        {"a large screen with small frames",
         {4000,
          3000,
          true,
          1,
          {{1000, 2000, 3, 2, 3, -1, false, false, stripes},
           {3990, 2990, 20, 20, 2, 0, false, false, stripes},
           {1001, 2001, 2, 2, 0, -1, false, false, {0}}}}},
        // The canvas is made of 64 x 64 tiles as frames draw into them: frames
        // across tile edges, disposal 3 over tiles in use and over tiles the
        // frame makes, disposal 2 over part of a tile.
        {"frames across tile edges with every disposal",
         {200,
          150,
          true,
          1,
          {{60, 60, 10, 10, 3, -1, false, false, stripes},
           {0, 0, 130, 70, 0, -1, false, false, stripes},
           {62, 30, 70, 70, 3, 2, false, false, {2, 0, 3}},
           {63, 63, 3, 3, 2, -1, false, false, {3}},
           {120, 100, 80, 50, 3, -1, false, false, stripes},
           {50, 50, 100, 90, 2, 0, false, true, stripes},
           {1, 1, 1, 1, 0, -1, false, false, {2}}}}},
        {"large frames that draw only their first rows",
         {1200,
          900,
          true,
          2,
          {{0, 0, 1200, 900, 3, -1, false, false, stripes, 2500},
           {100, 0, 64, 2, 2, -1, false, false, stripes},
           {0, 0, 1000, 800, 3, 1, false, true, stripes, 7000},
           {5, 0, 1100, 700, 0, -1, false, false, {3}, 1300}}}},
    };
    for (const Case& c : cases) EXPECT_GT(ExpectSameAsWholeScreen(Write(c.picture), c.name), 0) << c.name;
}

TEST(GifCanvas, ALargeDeclaredScreenCostsOnlyTheFramesPart)
{
    // 4000 x 3000 declared, two frames at its far ends of 3 x 2 and 4 x 4: the
    // canvas spans their union, not the 12 M pixels of the screen.
    Picture p{4000, 3000, true, 1, {{100, 200, 3, 2, 0, -1, false, false, {2}}, {150, 260, 4, 4, 0, -1, false, false, {3}}}};
    const std::vector<uint8_t> bytes = Write(p);
    tagGifDecoder d;
    ASSERT_TRUE(d.Open(bytes.data(), bytes.size()));
    EXPECT_EQ(std::vector<int>(std::begin(d.m_rcCanvas), std::end(d.m_rcCanvas)), (std::vector<int>{100, 200, 154, 264}));
    EXPECT_LE(d.CanvasBytes(), sizeof(tagGifDecoder::tagTile));
    ASSERT_EQ(d.NextFrame(), 1);
    ASSERT_EQ(d.NextFrame(), 1);
    EXPECT_EQ(d.PixelAt(101, 201), 2);
    EXPECT_EQ(d.PixelAt(153, 263), 3);
    EXPECT_EQ(d.PixelAt(3999, 2999), 1); // the background, never opaque
    EXPECT_FALSE(d.MaskAt(3999, 2999));
    EXPECT_TRUE(d.MaskAt(150, 260));
    // A frame declared over the whole of a large screen that draws its first
    // 3 1/2 rows holds the tiles of those rows only.
    Picture big{4000, 3000, true, 1, {{0, 0, 4000, 3000, 0, -1, false, false, {2}, 14000}}};
    const std::vector<uint8_t> bigBytes = Write(big);
    tagGifDecoder b;
    ASSERT_TRUE(b.Open(bigBytes.data(), bigBytes.size()));
    ASSERT_EQ(b.NextFrame(), 1);
    EXPECT_EQ(b.m_nTilesUsed, size_t{63});
    EXPECT_LT(b.CanvasBytes(), size_t{400} * 1024);
    EXPECT_EQ(b.PixelAt(3999, 2), 2);
    EXPECT_TRUE(b.MaskAt(1999, 3));
    EXPECT_FALSE(b.MaskAt(2000, 3));
    EXPECT_EQ(b.PixelAt(2000, 3), 1);
    EXPECT_EQ(b.PixelAt(3999, 2999), 1);
    // A picture whose frames all lie off the screen has an empty canvas.
    Picture off{64, 64, true, 2, {{70, 0, 3, 3, 0, -1, false, false, {1}}}};
    const std::vector<uint8_t> offBytes = Write(off);
    tagGifDecoder o;
    ASSERT_TRUE(o.Open(offBytes.data(), offBytes.size()));
    EXPECT_EQ(o.CanvasBytes(), 0u);
    ASSERT_EQ(o.NextFrame(), 1);
    EXPECT_EQ(o.PixelAt(63, 0), 2);
    EXPECT_FALSE(o.MaskAt(63, 0));
}

} // namespace
