/*
 * Checks the text made from chart values, then the drawing and input of a button, a splitter and a
 * border strip. The formatting tests call free functions directly. The widget tests share a 400 x
 * 300 host with two layers and a backdrop on layer 0; each adds its widget as a child of that
 * backdrop, sends mouse events to the host's Qt widget, and reads the outcome from grabbed pixels,
 * widget rectangles and the ids that the handler collected.
 */
#include "widgets/ChartValueFormat.h"
#include "widgets/StockWidgets.h"
#include "core/ColorManager.h"
#include "core/GlobalConstants.h"
#include "win/GdiplusImage.h"
#include "support/TestSupport.h"
#include "WidgetTestUtil.h"

#include <QImage>
#include <gtest/gtest.h>

#include <limits>
#include <vector>

using namespace widgettest;

namespace {

TEST(ChartValueFormat, DecimalsShortenedFormsAndPrices)
{
    // All bits set make a NaN, which equals nothing, itself included. It is built from its bits
    // because no ordinary literal gives this exact pattern; it must print as "---".
    const float empty = [] {
        float f;
        const uint32_t bits = 0xFFFFFFFFu;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }();
    struct Case
    {
        int code;
        float value;
        int digits;
        const char* want;
    };
    // Codes 0 to 3 set the decimals themselves, so digits is 0 in those rows, yet 999.5 with code
    // 2 gives "999.50". Code -1 takes the decimals from digits. Code 2 also shortens from a
    // thousand up and drops trailing zeros: 1500000 gives "1.5M" and 2000000 gives "2M", while
    // code -1 leaves 1234.5 unshortened.
    const Case cases[] = {
        {2, 1500000.0f, 0, "1.5M"},      {2, 2000000.0f, 0, "2M"},  {2, 999.5f, 0, "999.50"},
        {2, 1000.0f, 0, "1K"},           {2, -2500.0f, 0, "-2.5K"}, {3, 0.000000005f, 0, "0.000"},
        {2, -1234567.0f, 0, "-1.23M"},   {-1, empty, 2, "---"},     {-1, 1234.5f, 2, "1234.50"},
        {-1, -0.000000001f, 3, "0.000"}, {0, 12.6f, 0, "13"},
        // A small negative value that rounds to zero carries no sign
        // (a MACD title once read "macd:-0.0"); one that does not keeps it.
        {1, -0.03f, 0, "0.0"},           {2, -0.004f, 0, "0.00"},   {-1, -0.004f, 2, "0.00"},
        {0, -0.4f, 0, "0"},              {1, -0.06f, 0, "-0.1"},    {2, -0.005001f, 0, "-0.01"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatChartValue(c.code, c.value, c.digits), CString(c.want)) << c.code << " " << c.value;
    // The information boxes' change in percent.
    EXPECT_EQ(FormatChartPercent(-0.001), CString(u"0.00%"));
    EXPECT_EQ(FormatChartPercent(-0.25), CString(u"-0.25%"));
    // The double nearest to 1.255 lies slightly below it, so two decimals give 1.25 and not 1.26.
    EXPECT_EQ(FormatChartPercent(1.255), CString(u"1.25%"));
}

TEST(ChartValueFormat, VolumeCodesUseTheRegisteredFormatters)
{
    // Must run before the registration below: without a formatter the volume code falls back to a
    // whole number and ignores the 2 digits asked for.
    EXPECT_EQ(FormatChartValue(-3, 1234.0f, 2), CString(u"1234")); // nothing registered yet
    SetChartVolumeFormatters([](CString& out, float) { out = u"signed"; }, [](CString& out, float) { out = u"plain"; });
    EXPECT_EQ(FormatChartValue(-2, 5.0f, 2), CString(u"signed"));
    EXPECT_EQ(FormatChartValue(-3, 5.0f, 2), CString(u"plain"));
    // The formatters are shared by the whole program, so they are cleared again for tests that
    // expect none.
    SetChartVolumeFormatters(nullptr, nullptr);
}

TEST(ChartValueFormat, ScaleTableIsCaseSensitive)
{
    EXPECT_EQ(FindIndicatorScaleInfo(u"kd"), nullptr);
    const tagIndicatorScaleInfo* kd = FindIndicatorScaleInfo(u"KD");
    ASSERT_NE(kd, nullptr);
    // The result points into the table itself, so the subtraction gives its index. An entry
    // inserted ahead of this one changes the number.
    EXPECT_EQ(kd - g_IndicatorScaleInfo, 14);
    // Stops the test on a mismatch, because the next line reads five levels.
    ASSERT_EQ(kd->levelCount, 5);
    EXPECT_EQ(std::vector<float>(kd->levels, kd->levels + 5), (std::vector<float>{0, 20, 50, 80, 100}));
}

// Keeps every reported id in order, so the tests can check how often a report came as well as from
// which widget.
class Handler : public CVirtualButtonEventHandler, public CVirtualSplitterWndEventHandler
{
public:
    std::vector<UINT> buttons, splitters;
    void OnButtonDown(UINT id) override { buttons.push_back(id); }
    void OnSplitterMoved(UINT id) override { splitters.push_back(id); }
};

// A plain widget that fills itself, so that what shows through a widget can be seen.
class Backdrop : public CVirtualWnd
{
public:
    void OnCreate(CVirtualScreen* s, int w, int h) override
    {
        m_pScreen = s;
        m_nWidth = w;
        m_nHeight = h;
    }
    void OnSize(int w, int h) override
    {
        m_nWidth = w;
        m_nHeight = h;
    }
    void OnDraw(int layer, CDC* dc) override
    {
        // Other layers stay untouched. Where this colour appears in the area of a widget on top,
        // that widget painted nothing there.
        if (layer == 0) dc->FillSolidRect(0, 0, m_nWidth, m_nHeight, RGB(0, 0, 90));
    }
};

class StockWidgetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.CreateWnd(nullptr, CRect(0, 0, 400, 300), u"host", true));
        host.AddLayer(0);
        host.AddLayer(1);
        // Starts at (0, 0), so the rectangles of its children are host coordinates too.
        host.AddWnd(&back, nullptr, TRUE, CRect(0, 0, 400, 300));
        w = host.GetWidget();
    }
    QImage Shot()
    {
        PumpMessages(5);
        return Grab(w);
    }
    testsupport::TempAppFolder folder;
    // Declared before the backdrop and so destroyed after it; widgets local to a test are gone
    // earlier still, when its body ends.
    CVirtualScreen host;
    Backdrop back;
    Handler handler;
    QWidget* w = nullptr;
};

// Three frames of 20 x 10: red, green, blue.
QImage ThreeFrames()
{
    // The frames are stacked downwards: frame 2 takes rows 20 to 29.
    QImage img(20, 30, QImage::Format_ARGB32);
    const QColor c[3] = {Qt::red, Qt::green, Qt::blue};
    for (int f = 0; f < 3; ++f)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 20; ++x) img.setPixelColor(x, f * 10 + y, c[f]);
    return img;
}

TEST_F(StockWidgetTest, ButtonReportsOnThePressAndShowsTheLastFrameWhilePressedOrChecked)
{
    // Declared before the button, so the folder object outlives the button and the image loaded
    // from it.
    testsupport::TempDir dir;
    ASSERT_TRUE(ThreeFrames().save(QString::fromStdString(dir.file("strip.png"))));
    CVirtualButton b;
    b.m_nId = 77;
    b.m_pHandler = &handler;
    b.m_strTip = u"Zoom";
    b.m_nFrameCount = 3;
    b.m_pImage = std::make_unique<Gdiplus::Image>(CString(dir.file("strip.png").c_str()).GetString());
    // The rectangle is 20 x 10, the size of one frame: the strip's 30 rows divided by 3 frames.
    host.AddWnd(&b, &back, TRUE, CRect(50, 50, 70, 60));
    EXPECT_EQ(Pixel(Shot(), 55, 55), RGB(255, 0, 0));

    Move(w, QPoint(55, 55));
    EXPECT_EQ(host.GetTipText(), CString(u"Zoom"));
    Press(w, QPoint(55, 55));
    EXPECT_EQ(handler.buttons, std::vector<UINT>{77});
    EXPECT_EQ(Pixel(Shot(), 55, 55), RGB(0, 0, 255)); // frame 2, never frame 1
    // Released elsewhere: the report already happened, the picture returns.
    Move(w, QPoint(200, 200), Qt::LeftButton);
    Release(w, QPoint(200, 200));
    EXPECT_EQ(Pixel(Shot(), 55, 55), RGB(255, 0, 0));
    EXPECT_EQ(handler.buttons.size(), 1u);
    Move(w, QPoint(201, 200));
    EXPECT_EQ(host.GetTipText(), CString());

    b.m_bChecked = TRUE;
    // The checked state is a plain field, and setting it repaints nothing, so the layer with the
    // picture is invalidated by hand.
    host.InvalidateWnd(0, &b);
    EXPECT_EQ(Pixel(Shot(), 55, 55), RGB(0, 0, 255));
    EXPECT_FALSE(b.CanFocus());
}

TEST_F(StockWidgetTest, SplitterIsInvisibleUntilDraggedAndStopsAtItsLimits)
{
    CVirtualSplitterWnd s;
    // With orientation 0 the bar moves up and down and keeps its x range.
    s.m_nOrientation = 0;
    s.m_nId = 5;
    s.m_pHandler = &handler;
    s.m_crBar = RGB(250, 250, 0);
    // The limits are distances from where the bar stands, and they shift as it moves. Once a drag
    // has used up the 60 downwards, -40 - 60 = -100 and 60 - 60 = 0 remain.
    s.m_nLowerLimit = -40;
    s.m_nUpperLimit = 60;
    host.AddWnd(&s, &back, TRUE, CRect(0, 100, 400, 104));
    EXPECT_EQ(Pixel(Shot(), 10, 101), RGB(0, 0, 90));

    Move(w, QPoint(10, 102));
    Press(w, QPoint(10, 102));
    EXPECT_EQ(Pixel(Shot(), 10, 101), RGB(250, 250, 0));
    // Far below the upper limit: the bar's top goes to 100 + 60 - 2.
    Move(w, QPoint(10, 290), Qt::LeftButton);
    EXPECT_EQ(host.GetWndRect(&s), CRect(0, 158, 400, 162));
    // Further down does nothing more; back up inside the limits moves again.
    Move(w, QPoint(10, 295), Qt::LeftButton);
    EXPECT_EQ(host.GetWndRect(&s).top, 158);
    // The bar's top stays two pixels above the pointer, so 140 puts it at 138.
    Move(w, QPoint(10, 140), Qt::LeftButton); // 140 - 158 = -18 within [-100, 0]
    EXPECT_EQ(host.GetWndRect(&s).top, 138);
    // Three moves have reported nothing; the single report comes with the release.
    EXPECT_TRUE(handler.splitters.empty());
    Release(w, QPoint(10, 140));
    EXPECT_EQ(handler.splitters, std::vector<UINT>{5});
    // Row 139 lies inside the bar's final place, 138 to 141, yet shows the backdrop: the bar is
    // drawn only during the drag.
    EXPECT_EQ(Pixel(Shot(), 10, 139), RGB(0, 0, 90));
}

TEST_F(StockWidgetTest, BorderStripTakesTheSkinsBorderColour)
{
    CVirtualBorderWnd border;
    host.AddWnd(&border, &back, TRUE, CRect(0, 200, 400, 202));
    // Read from the colour manager instead of written as a constant, so the check holds whichever
    // colour the skin gives.
    const COLORREF want = CColorManager::GetInstance()->GetColor(168);
    EXPECT_EQ(Pixel(Shot(), 30, 201), want);
    EXPECT_FALSE(border.CanFocus());
}

} // namespace
