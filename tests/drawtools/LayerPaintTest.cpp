// The objects' layer painted straight into its pixels: the picture is the
// one the DC draws for every plain kind (lines, sine lines, boxes, arrows
// combined by exclusive-or), inside the plot and the DC's clip only, with the
// widget anywhere on the host; a DC that is not the layer's draws as before.
#include "drawtools/DrawPainter.h"

#include "widgets/VirtualScreen.h"
#include "widgets/VirtualWnd.h"
#include "win/Gdi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

tagDrawShape Shape(int type, int x1, int y1, int x2, int y2, COLORREF colour)
{
    tagDrawShape s;
    s.nType = type;
    s.begin = {x1, y1};
    s.end = {x2, y2};
    s.crColour = colour;
    return s;
}

class LayerPaint : public ::testing::Test
{
protected:
    static constexpr int kWidth = 640, kHeight = 420;
    void SetUp() override
    {
        host.CreateWnd(nullptr, CRect(0, 0, kWidth, kHeight), u"layers", true);
        for (int layer : {0, 1}) host.AddLayer(layer);
        // Away from the host's corner, so that widget and picture coordinates differ.
        host.AddWnd(&widget, nullptr, TRUE, CRect(30, 20, 630, 410));
        painter.m_rcPlot = CRect(40, 30, 560, 350);
    }
    void TearDown() override { host.DestroyWindow(); }

    // Stripes of two colours, so that an exclusive-or shows on each.
    static void Ground(CDC* dc)
    {
        for (int y = -20; y < kHeight; y += 8) dc->FillSolidRect(-30, y, kWidth, 4, RGB(20, 24, 28));
        for (int y = -16; y < kHeight; y += 8) dc->FillSolidRect(-30, y, kWidth, 4, RGB(250, 250, 250));
    }
    std::vector<uint32_t> Pixels() const
    {
        const tagLayerBits bits = host.GetLayerBits(1);
        const auto* p = static_cast<const uint32_t*>(bits.pBits);
        return std::vector<uint32_t>(p, p + size_t(bits.nWidth) * size_t(bits.nHeight));
    }
    // The layer after painting the shapes through the DC, or into the pixels.
    std::vector<uint32_t> Paint(bool direct, const CRect* clip)
    {
        CDC* dc = host.GetWndDC(1, &widget);
        EXPECT_NE(dc, nullptr);
        if (!dc) return {};
        Ground(dc);
        const int saved = dc->SaveDC();
        if (clip) dc->IntersectClipRect(clip);
        if (direct)
            painter.DrawLayer(dc, &host, &widget, 1);
        else
            painter.DrawAllShapes(dc);
        dc->RestoreDC(saved);
        host.ReleaseWndDC(1, dc);
        return Pixels();
    }
    static int Differences(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b)
    {
        int n = 0;
        for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i] ? 1 : 0;
        return n;
    }
    // Pixels of a that b has nowhere within reach (where the two pictures
    // differ, each must show the other's value close by: the same line, at
    // most a pixel across, as two rasterisations round a step differently;
    // two at a sine line's peaks).
    static int Strays(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, int reach)
    {
        int n = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const size_t i = size_t(y) * kWidth + size_t(x);
                if (a[i] == b[i]) continue;
                bool near = false;
                for (int dy = -reach; dy <= reach && !near; ++dy)
                    for (int dx = -reach; dx <= reach && !near; ++dx) {
                        const int u = x + dx, v = y + dy;
                        near = u >= 0 && v >= 0 && u < kWidth && v < kHeight && b[size_t(v) * kWidth + size_t(u)] == a[i];
                    }
                n += near ? 0 : 1;
            }
        return n;
    }

    CVirtualScreen host;
    CVirtualWnd widget;
    CDrawLinePainter painter;
};

} // namespace

TEST_F(LayerPaint, EachPlainKindGivesThePictureTheDcDraws)
{
    const COLORREF red = RGB(230, 40, 40), blue = RGB(40, 90, 240);
    struct Case
    {
        const char* what;
        std::vector<tagDrawShape> shapes;
        int reach; // 0: the same pixels; else how far a sloped line's pixels may lie
    };
    const Case cases[] = {
        {"segments",
         {Shape(0, 100, 100, 300, 140, red), Shape(0, 300, 300, 120, 60, blue), Shape(0, 200, 40, 210, 340, red),
          Shape(0, 500, 200, 700, 260, blue), Shape(0, 90, 90, 91, 300, red), Shape(0, 10, 10, 900, 11, blue)},
         1},
        {"straight lines", {Shape(24, 100, 100, 140, 300, red), Shape(24, 100, 300, 400, 290, blue),
                            Shape(24, 200, 50, 200, 90, red), Shape(24, 50, 200, 90, 200, blue)},
         1},
        {"horizontal and vertical", {Shape(1, 120, 200, 0, 0, red), Shape(2, 300, 90, 0, 0, blue)}, 0},
        {"45 degree lines", {Shape(3, 150, 250, 0, 0, red), Shape(25, 150, 100, 0, 0, blue)}, 0},
        {"parallel lines", {Shape(4, 120, 200, 220, 170, red), Shape(4, 300, 100, 330, 250, blue)}, 1},
        {"rectangles", {Shape(21, 100, 80, 260, 200, red), Shape(21, 500, 300, 600, 380, blue),
                        Shape(21, 200, 150, 201, 151, red)},
         0},
        {"sine lines", {Shape(26, 200, 200, 245, 150, red), Shape(26, 100, 120, 102, 300, blue),
                        Shape(26, 300, 220, 480, 230, red)},
         2},
        {"arrows", {Shape(19, 100, 100, 0, 0, red), Shape(20, 130, 101, 0, 0, blue), Shape(29, 160, 102, 0, 0, red),
                    Shape(30, 190, 103, 0, 0, blue), Shape(31, 220, 104, 0, 0, red), Shape(32, 250, 105, 0, 0, blue),
                    Shape(19, 550, 340, 0, 0, red), Shape(19, 100, 100, 0, 0, red)},
         0},
        {"mixed with an arc through the DC", {Shape(27, 200, 200, 260, 150, red), Shape(0, 180, 120, 320, 220, blue),
                                              Shape(19, 250, 160, 0, 0, blue), Shape(26, 220, 200, 260, 170, red)},
         2},
    };
    const CRect part(150, 90, 420, 260); // a partial repaint's area
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        painter.m_shapes = c.shapes;
        for (const CRect* clip : {static_cast<const CRect*>(nullptr), &part}) {
            SCOPED_TRACE(clip ? "clipped" : "whole layer");
            const std::vector<uint32_t> viaDc = Paint(false, clip);
            const std::vector<uint32_t> direct = Paint(true, clip);
            const std::vector<uint32_t> ground = [&] {
                painter.m_shapes.clear();
                auto g = Paint(false, clip);
                painter.m_shapes = c.shapes;
                return g;
            }();
            const int drawn = Differences(viaDc, ground);
            EXPECT_GT(drawn, 0) << "the shapes draw something";
            if (c.reach == 0) {
                EXPECT_EQ(Differences(direct, viaDc), 0);
            } else {
                // Where lines of two colours cross or leave the clip, the
                // two rasterisations may colour a pixel or two differently.
                const int allowed = drawn / 100;
                EXPECT_LE(Strays(direct, viaDc, c.reach), allowed);
                EXPECT_LE(Strays(viaDc, direct, c.reach), allowed);
            }
            // Nothing outside the plot and the clip.
            CRect inside(painter.m_rcPlot.left, painter.m_rcPlot.top, painter.m_rcPlot.right + 1,
                         painter.m_rcPlot.bottom + 1);
            if (clip) inside.IntersectRect(CRect(inside), *clip);
            int outside = 0;
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x) {
                    const size_t i = size_t(y) * kWidth + size_t(x);
                    // Host pixels; the widget lies at (30, 20).
                    if (direct[i] != ground[i] && !inside.PtInRect(CPoint(x - 30, y - 20))) ++outside;
                }
            EXPECT_EQ(outside, 0);
        }
    }
}

TEST_F(LayerPaint, ADcThatIsNotTheLayersDrawsThroughTheDc)
{
    const COLORREF red = RGB(230, 40, 40);
    painter.m_shapes = {Shape(0, 100, 100, 300, 140, red), Shape(26, 200, 200, 245, 150, red)};
    CDC* layer = host.GetWndDC(1, &widget);
    ASSERT_NE(layer, nullptr);
    Ground(layer);
    host.ReleaseWndDC(1, layer);
    const std::vector<uint32_t> ground = Pixels();
    // A picture of its own gets the shapes; the layer's pixels are left alone.
    CDC mem;
    CBitmap bmp;
    ASSERT_TRUE(mem.CreateCompatibleDC(nullptr));
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(nullptr, 600, 400));
    CBitmap* old = mem.SelectObject(&bmp);
    mem.FillSolidRect(0, 0, 600, 400, RGB(0, 0, 0));
    painter.DrawLayer(&mem, &host, &widget, 1);
    EXPECT_EQ(mem.GetPixel(200, 120), red);
    EXPECT_EQ(Differences(Pixels(), ground), 0);
    mem.SelectObject(old);
}
