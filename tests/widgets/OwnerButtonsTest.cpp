/*
 * Tests owner-drawn buttons and two drawing helpers by sending mouse events to real widgets and
 * reading pixels back. A click shows in two places: m_bPressed changes at once on the button,
 * while the notification is posted and reaches Parent only when PumpMessages runs. State looks are
 * checked with one flat colour per state, stacked in the order normal, hover, pressed, disabled,
 * so that a single pixel tells which one was drawn.
 */
#include "widgets/MemDCLy.h"
#include "widgets/OwnerButtons.h"
#include "support/TestSupport.h"
#include "WidgetTestUtil.h"

#include <QImage>
#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using namespace widgettest;

namespace {

class Parent : public CWnd
{
public:
    std::vector<std::pair<UINT, WPARAM>> got;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        // Keeps the notifications of the buttons: 1127 from the skin button, 2001 as chosen by the
        // tests for others, WM_COMMAND from the radio. The list is never cleared, so counts add up
        // within a test.
        if (m == 1127 || m == 2001 || m == WM_COMMAND) got.emplace_back(m, w);
        return CWnd::WindowProc(m, w, l);
    }
};

// A skin of four states stacked vertically, each one flat colour.
void MakeStateSkin(CBitmap& bmp, int w, int stateH, const std::vector<QColor>& colors)
{
    QImage img(w, stateH * static_cast<int>(colors.size()), QImage::Format_ARGB32);
    for (size_t s = 0; s < colors.size(); ++s)
        for (int y = 0; y < stateH; ++y)
            for (int x = 0; x < w; ++x) img.setPixelColor(x, static_cast<int>(s) * stateH + y, colors[s]);
    bmp.CreateFromImage(img);
}

class ButtonTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(parent.CreateWnd(nullptr, CRect(0, 0, 300, 200), u"", true)); }
    Parent parent;
};

TEST_F(ButtonTest, SkinButtonReportsOnlyAReleaseOverItself)
{
    CSkinButtonEx b;
    ASSERT_TRUE(b.Create(u"OK", CRect(10, 10, 110, 40), &parent));
    QWidget* w = b.GetWidget();
    Move(w, QPoint(5, 5));
    Press(w, QPoint(5, 5));
    EXPECT_EQ(b.m_bPressed, 1);
    Release(w, QPoint(5, 5));
    PumpMessages(10);
    ASSERT_EQ(parent.got.size(), 1u);
    EXPECT_EQ(parent.got[0], (std::pair<UINT, WPARAM>(1127, 0)));
    // Released outside: nothing, and the pressed look goes.
    Press(w, QPoint(5, 5));
    Release(w, QPoint(200, 5));
    PumpMessages(10);
    EXPECT_EQ(parent.got.size(), 1u);
    EXPECT_EQ(b.m_bPressed, 0);
    // A disabled button takes no press.
    b.EnableWindow(FALSE);
    Press(w, QPoint(5, 5));
    EXPECT_EQ(b.m_bPressed, 0);
}

// A press dragged off the button and let go there posts nothing and gives
// the mouse back: the next click elsewhere reaches its own window.
TEST_F(ButtonTest, APressDraggedOffAndLetGoPostsNothingAndFreesTheMouse)
{
    CSkinButtonEx skin;
    ASSERT_TRUE(skin.Create(u"OK", CRect(10, 10, 110, 40), &parent));
    CPngButton2 png;
    png.m_nNotifyMsg = 2001;
    ASSERT_TRUE(png.Create(u"", CRect(10, 50, 110, 80), &parent, 9));
    // Both buttons go through the same steps in turn. got must be empty after each, and the skin
    // button must have let go of the mouse before the second one is pressed.
    for (COwnerButtonBase* b : std::initializer_list<COwnerButtonBase*>{&skin, &png}) {
        QWidget* w = b->GetWidget();
        Move(w, QPoint(5, 5));
        Press(w, QPoint(5, 5));
        EXPECT_EQ(GetCapture(), b);
        Move(w, QPoint(200, 5));
        Release(w, QPoint(200, 5));
        PumpMessages(10);
        EXPECT_TRUE(parent.got.empty());
        EXPECT_EQ(b->m_bPressed, 0);
        EXPECT_NE(GetCapture(), b) << "the button keeps the mouse after the release";
    }
}

TEST_F(ButtonTest, SkinButtonShowsTheStateOfItsLook)
{
    // The button holds only a pointer to the skin, so the bitmap is declared first and outlives
    // it.
    CBitmap skin;
    MakeStateSkin(skin, 100, 30, {QColor(10, 0, 0), QColor(20, 0, 0), QColor(30, 0, 0), QColor(40, 0, 0)});
    CSkinButtonEx b;
    ASSERT_TRUE(b.Create(u"", CRect(10, 10, 110, 40), &parent));
    b.m_pSkin = &skin;
    b.m_nSkinWidth = 100;
    b.m_nStateHeight = 30;
    QWidget* w = b.GetWidget();
    EXPECT_EQ(Pixel(Grab(w), 50, 15), RGB(10, 0, 0));
    Move(w, QPoint(50, 15)); // hover
    EXPECT_EQ(Pixel(Grab(w), 50, 15), RGB(20, 0, 0));
    Press(w, QPoint(50, 15)); // hover and pressed
    EXPECT_EQ(Pixel(Grab(w), 50, 15), RGB(30, 0, 0));
    Release(w, QPoint(50, 15));
    // The pointer hasn't left the button, yet the disabled look is expected and not the hover one.
    b.EnableWindow(FALSE);
    EXPECT_EQ(Pixel(Grab(w), 50, 15), RGB(40, 0, 0));
}

TEST_F(ButtonTest, SkinWithCapsIsStretchedBetweenItsCaps)
{
    // 20 wide: caps of 5 in red, a middle column in green at x = 5.
    QImage img(20, 40, QImage::Format_ARGB32);
    // Blue fills the rest of the middle, so stretching the whole middle would show blue at x = 50.
    // Green there means that column 5 alone is repeated.
    img.fill(QColor(0, 0, 255));
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 5; ++x) img.setPixelColor(x, y, QColor(255, 0, 0));
        for (int x = 15; x < 20; ++x) img.setPixelColor(x, y, QColor(255, 0, 0));
        img.setPixelColor(5, y, QColor(0, 255, 0));
    }
    CBitmap skin;
    skin.CreateFromImage(img);
    CSkinButtonEx b;
    ASSERT_TRUE(b.Create(u"", CRect(0, 0, 100, 30), &parent));
    b.m_pSkin = &skin;
    // One state is 20 by 10 and the button 100 by 30: the caps keep their 5 columns at x 0 to 4
    // and 95 to 99, column 5 fills the 90 between, and the height grows threefold.
    b.m_nSkinWidth = 20;
    b.m_nStateHeight = 10;
    b.m_nLeftCap = b.m_nRightCap = 5;
    const QImage shot = Grab(b.GetWidget());
    EXPECT_EQ(Pixel(shot, 2, 29), RGB(255, 0, 0)); // cap scaled to the full height
    EXPECT_EQ(Pixel(shot, 50, 15), RGB(0, 255, 0));
    EXPECT_EQ(Pixel(shot, 97, 15), RGB(255, 0, 0));
}

TEST_F(ButtonTest, FlatButtonExReportsClicksWithItsId)
{
    CButtonEx b;
    ASSERT_TRUE(b.Create(u"Retry", CRect(10, 10, 110, 40), &parent, 77, 2001));
    QWidget* w = b.GetWidget();
    EXPECT_EQ(Pixel(Grab(w), 50, 2), RGB(0x3C, 0x3C, 0x3C)); // flat, neither hover nor pressed
    Click(w, QPoint(5, 5));
    PumpMessages(10);
    ASSERT_EQ(parent.got.size(), 1u);
    // The id given to Create comes back in wParam; the skin button above, created without one,
    // sends 0.
    EXPECT_EQ(parent.got[0], (std::pair<UINT, WPARAM>(2001, 77)));
}

TEST_F(ButtonTest, PngButtonSlicesByState)
{
    testsupport::TempDir dir;
    QImage strip(30, 40, QImage::Format_ARGB32);
    const QColor colors[4] = {QColor(1, 0, 0), QColor(2, 0, 0), QColor(3, 0, 0), QColor(4, 0, 0)};
    // Slice s gets red s + 1, so a pixel names its slice: red 3 is slice 2, pressed.
    for (int s = 0; s < 4; ++s)
        for (int y = 0; y < 10; ++y)
            for (int x = 0; x < 30; ++x) strip.setPixelColor(x, s * 10 + y, colors[s]);
    const std::string path = dir.file("strip.png");
    ASSERT_TRUE(strip.save(QString::fromStdString(path)));
    CPngButton2 b;
    b.m_nNotifyMsg = 2001;
    ASSERT_TRUE(b.Create(u"", CRect(0, 0, 30, 10), &parent, 9));
    b.SetPngImage(CString(QString::fromStdString(path).toStdU16String()), 4, 1);
    EXPECT_EQ(b.m_nImageWidth, 30);
    EXPECT_EQ(b.m_nImageHeight, 40);
    QWidget* w = b.GetWidget();
    EXPECT_EQ(Pixel(Grab(w), 5, 5), RGB(1, 0, 0));
    Move(w, QPoint(5, 5));
    EXPECT_EQ(b.CurrentSlice(), 1);
    Press(w, QPoint(5, 5));
    EXPECT_EQ(Pixel(Grab(w), 5, 5), RGB(3, 0, 0));
    Release(w, QPoint(5, 5));
    PumpMessages(10);
    ASSERT_EQ(parent.got.size(), 1u);
    EXPECT_EQ(parent.got[0], (std::pair<UINT, WPARAM>(2001, 9)));
    Leave(w);
    b.EnableWindow(FALSE);
    EXPECT_EQ(Pixel(Grab(w), 5, 5), RGB(4, 0, 0)); // four states: slice 3 when disabled
    // With three states there is no disabled slice, so the disabled button falls back to slice 0.
    b.m_nStateCount = 3;
    EXPECT_EQ(b.CurrentSlice(), 0);
}

TEST_F(ButtonTest, RadioWithoutBitmapsShowsACircleOnlyWhenChecked)
{
    CRadioEx r;
    ASSERT_TRUE(r.Create(u"", CRect(0, 0, 120, 24), &parent, 5));
    // On a black background anything else at (12, 12) must be the circle; the click at x = 60 lies
    // well away from it and still checks the radio.
    r.m_crBack = RGB(0, 0, 0);
    QWidget* w = r.GetWidget();
    EXPECT_EQ(Pixel(Grab(w), 12, 12), RGB(0, 0, 0));
    Click(w, QPoint(60, 12));
    EXPECT_EQ(r.GetCheck(), 1);
    EXPECT_NE(Pixel(Grab(w), 12, 12), RGB(0, 0, 0)); // the circle, drawn with the DC's brush
    PumpMessages(10);
    ASSERT_EQ(parent.got.size(), 1u);
    EXPECT_EQ(parent.got[0].first, WM_COMMAND);
    EXPECT_EQ(LOWORD(parent.got[0].second), 5);
}

TEST(MemDCTest, DrawingReachesTheTargetWhenItEnds)
{
    CDC target;
    target.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&target, 50, 50);
    target.SelectObject(&bmp);
    target.FillSolidRect(0, 0, 50, 50, RGB(255, 255, 255));
    {
        // Drawing goes to a buffer whose (0, 0) lands on (10, 10) of the target, so the 30 by 30
        // fill covers 10 to 39 and (40, 40) stays white. The copy is made when mem is destroyed,
        // which is why it has a block of its own.
        CMemDCLy mem(&target, CRect(10, 10, 40, 40));
        mem.FillSolidRect(0, 0, 30, 30, RGB(0, 0, 255));
        EXPECT_EQ(target.GetPixel(20, 20), RGB(255, 255, 255)); // not yet
    }
    EXPECT_EQ(target.GetPixel(10, 10), RGB(0, 0, 255));
    EXPECT_EQ(target.GetPixel(39, 39), RGB(0, 0, 255));
    EXPECT_EQ(target.GetPixel(40, 40), RGB(255, 255, 255));

    CBitmap small;
    // The 5 by 5 bitmap is drawn unscaled into the 8 by 8 rectangle: pixels 0 to 4 turn black, and
    // the white of the first fill stays from 5 on.
    small.CreateCompatibleBitmap(&target, 5, 5); // black
    DrawBitmapInRect(&target, &small, CRect(0, 0, 8, 8));
    EXPECT_EQ(target.GetPixel(4, 4), RGB(0, 0, 0));
    EXPECT_EQ(target.GetPixel(5, 5), RGB(255, 255, 255)); // only the part the bitmap has
    CBitmap none;
    // No image behind the bitmap: the call must simply return, and no pixel is checked.
    DrawBitmapInRect(&target, &none, CRect(0, 0, 8, 8));
}

} // namespace
