#include "widgets/GifDecoder.h"
#include "widgets/GifPlayer.h"
#include "widgets/PngButtons.h"
#include "support/TestSupport.h"

#include <QImage>
#include <QWidget>
#include <QImageReader>
#include <gtest/gtest.h>

#include <string>
#include <vector>

using testsupport::WaitUntil;

namespace {

std::string Fixture(const std::string& name) { return std::string(RAVN5_GIF_FIXTURES) + "/" + name; }

std::vector<uint8_t> Bytes(const std::string& name)
{
    const std::string s = testsupport::ReadFile(Fixture(name));
    return std::vector<uint8_t>(s.begin(), s.end());
}

constexpr uint32_t kWhite = 0xFFFFFF, kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

struct Decoded
{
    std::vector<uint8_t> bytes;
    tagGifDecoder d;
    explicit Decoded(const std::string& name) : bytes(Bytes(name)) {}
    bool Open() { return d.Open(bytes.data(), bytes.size()); }
    uint32_t Colour(int x, int y) const { return d.PaletteAt(d.PixelAt(x, y)); }
    int CountFrames()
    {
        int n = 0;
        while (d.NextFrame() > 0 && n < 100) ++n;
        return n;
    }
};

TEST(GifDecoderTest, FirstFrameMatchesAnIndependentDecoder)
{
    // The gradient grows the LZW code width; Qt's own GIF reader must agree.
    Decoded g("one_frame.gif");
    ASSERT_TRUE(g.Open());
    ASSERT_EQ(g.d.NextFrame(), 1);
    QImageReader reader(QString::fromStdString(Fixture("one_frame.gif")));
    const QImage ref = reader.read().convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(ref.isNull());
    ASSERT_EQ(ref.width(), g.d.m_nWidth);
    ASSERT_EQ(ref.height(), g.d.m_nHeight);
    for (int y = 0; y < ref.height(); ++y)
        for (int x = 0; x < ref.width(); ++x) ASSERT_EQ(g.Colour(x, y), ref.pixel(x, y) & 0xFFFFFFu) << x << "," << y;
    EXPECT_EQ(g.d.NextFrame(), 0);
}

TEST(GifDecoderTest, FrameCountsDelaysVersionAndLoopCount)
{
    struct Case
    {
        const char* file;
        int version;
        int frames;
        std::vector<int> delays;
        int loop;
    };
    const Case cases[] = {
        {"two_frames.gif", 89, 2, {10, 20}, -1},
        {"three_frames_loop2.gif", 89, 3, {5, 1, 7}, 2}, // a delay of 0 counts as 1
        {"gif87a.gif", 87, 2, {1, 1}, -1},
        {"interlaced.gif", 89, 1, {10}, -1},
    };
    for (const Case& c : cases) {
        Decoded g(c.file);
        ASSERT_TRUE(g.Open()) << c.file;
        EXPECT_EQ(g.d.m_nVersion, c.version) << c.file;
        std::vector<int> delays;
        while (g.d.NextFrame() > 0 && delays.size() < 100) delays.push_back(g.d.m_nDelay);
        EXPECT_EQ(static_cast<int>(delays.size()), c.frames) << c.file;
        EXPECT_EQ(delays, c.delays) << c.file;
        EXPECT_EQ(g.d.m_nLoopCount, c.loop) << c.file;
        // A rewind plays the same pass again.
        g.d.Rewind();
        EXPECT_EQ(g.CountFrames(), c.frames) << c.file;
    }
}

TEST(GifDecoderTest, InterlacedRowsLandInPlace)
{
    Decoded g("interlaced.gif");
    ASSERT_TRUE(g.Open());
    ASSERT_EQ(g.d.NextFrame(), 1);
    const uint32_t pal[4] = {kWhite, kRed, kGreen, kBlue};
    for (int r = 0; r < 8; ++r) EXPECT_EQ(g.Colour(1, r), pal[r % 4]) << r;
}

TEST(GifDecoderTest, TransparencyDisposalAndLocalTables)
{
    {
        Decoded g("transparent.gif");
        ASSERT_TRUE(g.Open());
        ASSERT_EQ(g.d.NextFrame(), 1);
        EXPECT_EQ(g.Colour(0, 0), kBlue);
        ASSERT_EQ(g.d.NextFrame(), 1);
        // Index 0 was transparent: the blue of frame 1 shows through; the
        // transparent entry of the palette turned white.
        EXPECT_EQ(g.Colour(0, 0), kBlue);
        EXPECT_EQ(g.Colour(1, 0), kRed);
        EXPECT_TRUE(g.d.MaskAt(0, 0));
        EXPECT_EQ(g.d.PaletteAt(0), kWhite);
    }
    {
        Decoded g("disposal.gif");
        ASSERT_TRUE(g.Open());
        ASSERT_EQ(g.d.NextFrame(), 1); // blue
        ASSERT_EQ(g.d.NextFrame(), 1); // red 2x2 at (1,1), disposal 2
        EXPECT_EQ(g.Colour(1, 1), kRed);
        ASSERT_EQ(g.d.NextFrame(), 1); // green at (0,0), disposal 3; the red went to background
        EXPECT_EQ(g.Colour(1, 1), kWhite);
        EXPECT_FALSE(g.d.MaskAt(1, 1));
        EXPECT_EQ(g.Colour(0, 0), kGreen);
        ASSERT_EQ(g.d.NextFrame(), 1); // the canvas as before frame 3, plus a red pixel
        EXPECT_EQ(g.Colour(0, 0), kBlue);
        EXPECT_EQ(g.Colour(3, 3), kRed);
        EXPECT_EQ(g.Colour(1, 1), kWhite);
    }
    {
        Decoded g("local_table.gif");
        ASSERT_TRUE(g.Open());
        ASSERT_EQ(g.d.NextFrame(), 1);
        EXPECT_EQ(g.Colour(3, 3), kRed);
        ASSERT_EQ(g.d.NextFrame(), 1);
        // Only the new frame's 2x2 remains; the rest is the background.
        EXPECT_EQ(g.Colour(0, 0), 0x090909u);
        EXPECT_TRUE(g.d.MaskAt(0, 0));
        EXPECT_FALSE(g.d.MaskAt(3, 3));
    }
}

TEST(GifDecoderTest, DamagedFilesAreRefusedOrShowWhatDecoded)
{
    struct Case
    {
        const char* file;
        bool opens;
        int frames;
    };
    const Case cases[] = {
        {"bad_truncated_header.gif", false, 0}, {"bad_truncated_table.gif", false, 0},
        {"bad_signature.gif", false, 0},        {"bad_huge_screen.gif", false, 0},
        {"bad_code_size.gif", true, 1},         {"bad_truncated_data.gif", true, 1},
        {"bad_outside_screen.gif", true, 2},    {"bad_undefined_code.gif", true, 1},
        {"bad_no_colour_table.gif", true, 1},   {"bad_endless_blocks.gif", true, 0},
    };
    for (const Case& c : cases) {
        Decoded g(c.file);
        ASSERT_EQ(g.Open(), c.opens) << c.file;
        if (!c.opens) continue;
        EXPECT_EQ(g.CountFrames(), c.frames) << c.file;
    }
    // The part of a frame that decoded before the data ended is shown.
    Decoded cut("bad_truncated_data.gif");
    Decoded whole("one_frame.gif");
    ASSERT_TRUE(cut.Open() && whole.Open());
    cut.d.NextFrame();
    whole.d.NextFrame();
    for (int x = 0; x < 40; ++x) EXPECT_EQ(cut.Colour(x, 0), whole.Colour(x, 0)) << x;
    // A frame partly off the screen is drawn where it overlaps.
    Decoded off("bad_outside_screen.gif");
    ASSERT_TRUE(off.Open());
    off.d.NextFrame();
    EXPECT_EQ(off.Colour(3, 3), kGreen);
    EXPECT_EQ(off.Colour(1, 1), kWhite);
    // Nothing of a frame without any colour table is drawn.
    Decoded none("bad_no_colour_table.gif");
    ASSERT_TRUE(none.Open());
    none.d.NextFrame();
    EXPECT_FALSE(none.d.HasCanvas());
}

// ---- the player -------------------------------------------------------------------

uint32_t Centre(const CGifPlayer& p)
{
    const QImage f = p.CurrentFrame();
    return f.isNull() ? 0 : (f.pixel(f.width() / 2, f.height() / 2) & 0xFFFFFFu);
}

// Drives the player's ticks by hand, collecting the colour after each.
std::vector<uint32_t> Ticks(CGifPlayer& p, int n)
{
    std::vector<uint32_t> seen{Centre(p)};
    for (int i = 0; i < n && p.IsTicking(); ++i) {
        p.OnTick();
        seen.push_back(Centre(p));
    }
    return seen;
}

TEST(GifPlayerTest, LoopsAsTheFileSays)
{
    CGifPlayer p;
    EXPECT_EQ(p.GetImageSize(), CSize(0, 0));
    // Two frames, no loop count: for ever (no longer stopped at the first end).
    ASSERT_TRUE(p.LoadFromFile(CString(Fixture("two_frames.gif")).GetString()));
    EXPECT_EQ(p.GetImageSize(), CSize(4, 4));
    p.Play();
    EXPECT_EQ(p.NextInterval(), 100); // the first tick always after 100 ms
    EXPECT_EQ(Ticks(p, 5), (std::vector<uint32_t>{kRed, kGreen, kRed, kGreen, kRed, kGreen}));
    EXPECT_TRUE(p.IsTicking());
    EXPECT_EQ(p.NextInterval(), 200);
    // GIF87a: loops too, instead of stopping after one tick.
    ASSERT_TRUE(p.LoadFromFile(CString(Fixture("gif87a.gif")).GetString()));
    p.Play();
    EXPECT_EQ(Ticks(p, 3), (std::vector<uint32_t>{kRed, kBlue, kRed, kBlue}));
    EXPECT_TRUE(p.IsTicking());
    // Loop count 2: three passes, then it rests on the last frame.
    ASSERT_TRUE(p.LoadFromFile(CString(Fixture("three_frames_loop2.gif")).GetString()));
    p.Play();
    const std::vector<uint32_t> seen = Ticks(p, 20);
    EXPECT_EQ(seen, (std::vector<uint32_t>{kRed, kGreen, kBlue, kRed, kGreen, kBlue, kRed, kGreen, kBlue, kBlue}));
    EXPECT_FALSE(p.IsTicking());
    // A later Play starts again from the first frame with a fresh count.
    p.Play();
    EXPECT_EQ(Ticks(p, 2), (std::vector<uint32_t>{kRed, kGreen, kBlue}));
    // A frame of delay 0 is followed after 10 ms.
    p.Play();
    p.OnTick();
    EXPECT_EQ(p.NextInterval(), 10);
}

TEST(GifPlayerTest, OneFrameStopsAndStopEndsTicks)
{
    CGifPlayer p;
    ASSERT_TRUE(p.LoadFromFile(CString(Fixture("interlaced.gif")).GetString()));
    p.Play();
    p.OnTick();
    EXPECT_FALSE(p.IsTicking());
    ASSERT_TRUE(p.LoadFromFile(CString(Fixture("two_frames.gif")).GetString()));
    p.Play();
    p.Stop();
    EXPECT_FALSE(p.IsTicking());
    const uint32_t before = Centre(p);
    p.OnTick(); // a tick after Stop changes nothing
    EXPECT_EQ(Centre(p), before);
    EXPECT_FALSE(p.LoadFromFile(CString(Fixture("bad_signature.gif")).GetString()));
    EXPECT_TRUE(p.CurrentFrame().isNull());
}

TEST(GifPlayerTest, TicksOnTheGuiThreadAndInvalidatesItsTargets)
{
    class Host : public CWnd
    {
    public:
        CGifPlayer* player = nullptr;
        int paints = 0;
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
        {
            if (m == WM_PAINT) {
                CPaintDC dc(this);
                player->DrawTarget(m_hWnd, &dc);
                ++paints;
                return 0;
            }
            return CWnd::WindowProc(m, w, l);
        }
    } host;
    CGifPlayer p;
    host.player = &p;
    ASSERT_TRUE(host.CreateWnd(nullptr, CRect(0, 0, 40, 40), u"", true));
    p.m_targets.push_back({host.GetSafeHwnd(), {0, 0, 20, 20}});
    p.m_bTransparent = 0;
    p.m_bStretch = 1;
    ASSERT_TRUE(p.LoadFromFile(CString(Fixture("two_frames.gif")).GetString()));
    p.Play();
    // The player's own timer advances it (no window timer given).
    ASSERT_TRUE(WaitUntil([&] { return Centre(p) == kGreen; }, testsupport::kEventWaitMs));
    // The target repaints the current frame, stretched over its 20 x 20 rectangle.
    const QImage shot = host.GetWidget()->grab().toImage();
    EXPECT_EQ(shot.pixel(19, 19) & 0xFFFFFFu, Centre(p));
    EXPECT_GT(host.paints, 0);
    p.Stop();
    host.DestroyWindow();
}

TEST(GifImageTest, OneFrameIsStaticAndSeveralAnimate)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateWnd(nullptr, CRect(0, 0, 100, 100), u"", true));
    CGifImage still;
    ASSERT_TRUE(still.LoadImageFile(CString(Fixture("interlaced.gif")).GetString()));
    ASSERT_TRUE(still.Create(&parent, 0, 0, 0, 0));
    CRect rc;
    still.GetClientRect(&rc);
    EXPECT_EQ(rc.Size(), CSize(3, 8)); // sized to the picture
    EXPECT_EQ(still.m_nFrameCount, 1);
    CGifImage moving;
    ASSERT_TRUE(moving.LoadImageFile(CString(Fixture("two_frames.gif")).GetString()));
    ASSERT_TRUE(moving.Create(&parent, 10, 10, 20, 20));
    EXPECT_EQ(moving.m_delays, (std::vector<int>{10, 20}));
    ASSERT_TRUE(WaitUntil([&] { return moving.m_nFrame == 1; }, testsupport::kEventWaitMs));
    EXPECT_EQ(moving.GetPicture()->pixel(0, 0) & 0xFFFFFFu, kGreen);
    parent.DestroyWindow();
}

} // namespace
