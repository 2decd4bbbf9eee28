// The region screenshot: the keys and clicks that end a capture, and the
// selection saved as a 24-bit BMP file.
#include "shell/AppHotKeys.h"
#include "shell/RegionScreenshot.h"
#include "support/TestSupport.h"
#include "win/AppMessageFilter.h"
#include "win/Gdi.h"

#include <gtest/gtest.h>

#include <QImage>

#include <filesystem>

namespace {

CString g_shotPath;
int g_shotAsked = 0;
CString ShotSavePath()
{
    ++g_shotAsked;
    return g_shotPath;
}

// A 200 x 100 picture: left half red, right half blue.
class ShotFixture
{
public:
    ShotFixture()
    {
        QImage img(200, 100, QImage::Format_ARGB32_Premultiplied);
        img.fill(QColor(0, 0, 255));
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) img.setPixel(x, y, qRgb(255, 0, 0));
        picture.CreateFromImage(img);
        g_shotAsked = 0;
        g_shotPath = CString(dir.file("shot.bmp"));
        SetScreenshotSavePathDialog(&ShotSavePath);
    }
    ~ShotFixture()
    {
        EndRegionScreenshot();
        SetScreenshotSavePathDialog(nullptr);
    }
    void Select(int x0, int y0, int x1, int y1)
    {
        CWnd* w = GetRegionScreenshotWindow();
        w->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x0, y0));
        w->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x1, y1));
        w->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x1, y1));
    }
    // A double-click as a hand makes it: a press, a pixel's wobble and a
    // release, then the second press as the double-click, which the frame's
    // pre-translation sees. True when the pre-translation took it.
    bool DoubleClick(int x, int y)
    {
        CWnd* w = GetRegionScreenshotWindow();
        w->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        w->SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(x + 1, y + 1));
        w->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(x + 1, y + 1));
        MSG dbl{w->GetSafeHwnd(), WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(x, y), 0, {x, y}};
        return RegionScreenshotPreTranslate(&dbl);
    }
    MSG Msg(UINT m, WPARAM w = 0)
    {
        CWnd* wnd = GetRegionScreenshotWindow();
        return MSG{wnd ? wnd->GetSafeHwnd() : nullptr, m, w, 0, 0, {0, 0}};
    }
    testsupport::TempDir dir;
    CBitmap picture;
};

TEST(RegionScreenshot, EscapeAndRightButtonEndWithoutADialog)
{
    ShotFixture f;
    for (UINT ending : {WM_KEYDOWN, WM_RBUTTONDOWN}) {
        ASSERT_TRUE(StartRegionScreenshotFrom(f.picture, false));
        f.Select(10, 10, 50, 50);
        MSG move = f.Msg(WM_LBUTTONDOWN);
        EXPECT_FALSE(RegionScreenshotPreTranslate(&move)); // not one of the three
        EXPECT_TRUE(IsRegionScreenshotActive());
        MSG end = f.Msg(ending, ending == WM_KEYDOWN ? VK_ESCAPE : 0);
        // Through the application's pre-translation, as the capture window
        // (not the main window) is in front.
        EXPECT_TRUE(PreTranslateAppMessage(&end));
        EXPECT_FALSE(IsRegionScreenshotActive());
    }
    EXPECT_EQ(g_shotAsked, 0);
    MSG late = f.Msg(WM_RBUTTONDOWN);
    EXPECT_FALSE(PreTranslateAppMessage(&late));
}

TEST(RegionScreenshot, DoubleClickSavesTheSelectionAsBmp)
{
    ShotFixture f;
    ASSERT_TRUE(StartRegionScreenshotFrom(f.picture, false));
    f.Select(150, 80, 90, 20); // dragged up and to the left
    // The first click of the double-click keeps the selection.
    EXPECT_TRUE(f.DoubleClick(120, 50));
    EXPECT_FALSE(IsRegionScreenshotActive());
    EXPECT_EQ(g_shotAsked, 1);
    const std::string bytes = testsupport::ReadFile(f.dir.file("shot.bmp"));
    ASSERT_GT(bytes.size(), 54u);
    EXPECT_EQ(bytes.substr(0, 2), "BM");
    EXPECT_EQ(uint8_t(bytes[10]), 54); // no colour table
    EXPECT_EQ(uint8_t(bytes[28]), 24);
    QImage saved;
    ASSERT_TRUE(saved.load(QString::fromStdString(f.dir.file("shot.bmp"))));
    EXPECT_EQ(saved.size(), QSize(60, 60));
    EXPECT_EQ(QColor(saved.pixel(5, 30)), QColor(255, 0, 0)); // x 95: red half
    EXPECT_EQ(QColor(saved.pixel(55, 30)), QColor(0, 0, 255)); // x 145: blue half

    // An empty selection, or a cancelled dialog, saves nothing.
    std::remove(f.dir.file("shot.bmp").c_str());
    ASSERT_TRUE(StartRegionScreenshotFrom(f.picture, false));
    EXPECT_TRUE(f.DoubleClick(60, 60));
    EXPECT_EQ(g_shotAsked, 1);
    ASSERT_TRUE(StartRegionScreenshotFrom(f.picture, false));
    f.Select(0, 0, 20, 20);
    g_shotPath = CString();
    MSG dbl2 = f.Msg(WM_LBUTTONDBLCLK);
    EXPECT_TRUE(RegionScreenshotPreTranslate(&dbl2));
    EXPECT_EQ(g_shotAsked, 2);
    EXPECT_FALSE(std::filesystem::exists(f.dir.file("shot.bmp"))); // the save runs inside the call
}

} // namespace
