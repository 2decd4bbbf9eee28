#include "DrawingTestUtil.h"
#include "win/GdiplusImage.h"
#include "core/ImageHelpers.h"
#include "support/TestSupport.h"

#include <QImage>
#include <filesystem>
#include <gtest/gtest.h>

using drawingtest::Canvas;

namespace {

CString U16(const std::string& s) { return CString(QString::fromStdString(s).toStdU16String()); }

TEST(ImageHelpersTest, LoadingFromFilesAndResources)
{
    testsupport::TempAppFolder app;
    Image* img = reinterpret_cast<Image*>(0x1);
    EXPECT_FALSE(LoadImageFromFile(U16(app.file("img/none.png")), &img));
    EXPECT_EQ(img, nullptr);

    // A file that exists but is no picture still gives an object.
    testsupport::WriteFile(app.file("img/broken.png"), "not a picture");
    ASSERT_TRUE(LoadImageFromFile(U16(app.file("img/broken.png")), &img));
    ASSERT_NE(img, nullptr);
    EXPECT_EQ(img->GetLastStatus(), Gdiplus::UnknownImageFormat);
    delete img;

    Image* keep = reinterpret_cast<Image*>(0x1);
    EXPECT_FALSE(LoadPngResource(424242, &keep));
    EXPECT_EQ(keep, reinterpret_cast<Image*>(0x1)); // unchanged

    QImage red(3, 2, QImage::Format_ARGB32);
    red.fill(QColor(255, 0, 0));
    std::filesystem::create_directories(app.file("img/png"));
    ASSERT_TRUE(red.save(QString::fromStdString(app.file("img/png/77.png"))));
    ASSERT_TRUE(LoadPngResource(77, &keep));
    ASSERT_NE(keep, nullptr);
    EXPECT_EQ(keep->GetWidth(), 3u);
    EXPECT_EQ(keep->GetHeight(), 2u);

    Canvas c(10, 10);
    DrawImageAt(&c.dc, keep, 4, 5);
    EXPECT_EQ(c.At(4, 5), RGB(255, 0, 0));
    EXPECT_EQ(c.At(6, 6), RGB(255, 0, 0));
    EXPECT_EQ(c.At(7, 5), RGB(255, 255, 255));
    DrawImageStretched(&c.dc, keep, 0, 0, 2, 10);
    EXPECT_EQ(c.At(1, 9), RGB(255, 0, 0));
    DrawImageAt(&c.dc, nullptr, 0, 0); // nothing
    delete keep;

    CBitmap bmp;
    EXPECT_TRUE(LoadBitmapResource(bmp, 53103)); // the close button strip
    EXPECT_FALSE(LoadBitmapResource(bmp, 424242));
}

TEST(ImageHelpersTest, TextInBandsOfTwentyPixels)
{
    Canvas c(200, 60);
    c.dc.SetBkMode(TRANSPARENT);
    c.dc.SetTextColor(RGB(0, 0, 0));
    auto inked = [&](int top, int bottom) {
        for (int y = top; y < bottom; ++y)
            for (int x = 0; x < 200; ++x)
                if (c.At(x, y) != RGB(255, 255, 255)) return true;
        return false;
    };
    // 59 pixels: two bands; a short text fills only the first.
    DrawTextInLines(&c.dc, u"short", CRect(0, 0, 200, 59));
    EXPECT_TRUE(inked(0, 20));
    EXPECT_FALSE(inked(20, 60));

    // A long text continues in the second band, which ends it on one line.
    c.dc.FillSolidRect(0, 0, 200, 60, RGB(255, 255, 255));
    CString longText;
    for (int i = 0; i < 30; ++i) longText += u"word ";
    DrawTextInLines(&c.dc, longText, CRect(0, 0, 200, 59));
    EXPECT_TRUE(inked(0, 20));
    EXPECT_TRUE(inked(20, 40));
    EXPECT_FALSE(inked(40, 60));

    // Less than one band: nothing.
    c.dc.FillSolidRect(0, 0, 200, 60, RGB(255, 255, 255));
    DrawTextInLines(&c.dc, u"short", CRect(0, 0, 200, 19));
    EXPECT_FALSE(inked(0, 60));
    DrawTextInLines(nullptr, u"short", CRect(0, 0, 200, 40));
}

// A 20 x 20 source: 4-pixel red corners, a blue middle, green edges.
CBitmap* MakeNineGridSource(CBitmap& bmp)
{
    QImage img(20, 20, QImage::Format_ARGB32);
    img.fill(QColor(0, 0, 255));
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const bool edgeX = x < 4 || x >= 16, edgeY = y < 4 || y >= 16;
            if (edgeX && edgeY)
                img.setPixelColor(x, y, QColor(255, 0, 0));
            else if (edgeX || edgeY)
                img.setPixelColor(x, y, QColor(0, 255, 0));
        }
    img.setPixelColor(0, 0, QColor(255, 0, 255)); // a transparent corner pixel
    bmp.CreateFromImage(img);
    return &bmp;
}

TEST(ImageHelpersTest, NineGridKeepsTheCornersUnscaled)
{
    CBitmap bmp;
    MakeNineGridSource(bmp);
    Canvas c(100, 60, RGB(10, 10, 10));
    DrawBitmapNineGrid(&c.dc, &bmp, CRect(0, 0, 100, 60), CRect(0, 0, 20, 20), false, 4, 4, true, RGB(255, 0, 255));
    EXPECT_EQ(c.At(0, 0), RGB(10, 10, 10)); // transparent colour left out
    EXPECT_EQ(c.At(3, 3), RGB(255, 0, 0)); // corner
    EXPECT_EQ(c.At(4, 3), RGB(0, 255, 0)); // top edge begins right after it
    EXPECT_EQ(c.At(96, 56), RGB(255, 0, 0)); // lower-right corner, 4 x 4
    EXPECT_EQ(c.At(95, 56), RGB(0, 255, 0));
    EXPECT_EQ(c.At(50, 30), RGB(0, 0, 255)); // middle stretched

    // Corners 0 x 0: a plain stretch of the source area.
    Canvas plain(40, 40);
    DrawBitmapNineGrid(&plain.dc, &bmp, CRect(0, 0, 40, 40), CRect(0, 0, 20, 20), false, 0, 0, false, 0);
    EXPECT_EQ(plain.At(7, 7), RGB(255, 0, 0)); // the 4-pixel corner doubled
    EXPECT_EQ(plain.At(8, 7), RGB(0, 255, 0));
    DrawBitmapNineGrid(nullptr, &bmp, CRect(0, 0, 40, 40), CRect(0, 0, 20, 20), false, 0, 0, false, 0);
    DrawBitmapNineGrid(&plain.dc, nullptr, CRect(0, 0, 40, 40), CRect(0, 0, 20, 20), false, 0, 0, false, 0);
}

} // namespace
