/*
 * Checks that colours and skin bitmaps follow the user's theme, which is set on CUserUsageHabit
 * and read back through CColorManager. Theme 0 gives the black skin and theme 1 the white one.
 * Expected values are written out per skin, so an edit to a colour table or a bitmap has to be
 * repeated here. Both objects are singletons, so the fixture puts the theme back to 0 before and
 * after each test.
 */
#include "core/ColorManager.h"
#include "core/UserUsageHabit.h"
#include "core/Config.h"
#include "DrawingTestUtil.h"
#include "core/ImageHelpers.h"

#include <QImage>
#include <gtest/gtest.h>

using drawingtest::Canvas;

namespace {

class ColorManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        cm = CColorManager::GetInstance();
        CUserUsageHabit::GetInstance()->SetTheme(0);
    }
    void TearDown() override
    {
        CUserUsageHabit::GetInstance()->SetTheme(0);
    }
    drawingtest::RuntimeFolder runtime;
    CColorManager* cm = nullptr;
};

TEST_F(ColorManagerTest, RolesReadTheTableOfTheCurrentSkin)
{
    struct Case
    {
        int role;
        COLORREF black, white;
    };
    // Roles 27 and 72 have the same colour in both skins; the others tell the skins apart.
    const Case cases[] = {
        {0, RGB(0, 0, 0), RGB(255, 255, 255)},       {48, RGB(26, 26, 26), RGB(251, 251, 251)},
        {94, RGB(26, 26, 26), RGB(255, 255, 255)},   {166, RGB(80, 80, 80), RGB(185, 196, 203)},
        {27, RGB(255, 255, 255), RGB(255, 255, 255)}, {72, RGB(30, 144, 255), RGB(30, 144, 255)},
    };
    // The skin is the user's theme; a theme out of range is refused and leaves the skin.
    for (int skin : {0, 1, 2}) {
        // The order matters: theme 2 is refused, so the white skin of the pass before stays, which
        // is why skin 2 expects the white column.
        CUserUsageHabit::GetInstance()->SetTheme(skin);
        for (const Case& c : cases)
            EXPECT_EQ(cm->GetColor(c.role), skin >= 1 ? c.white : c.black) << c.role << " skin " << skin;
    }
    // Numbers without a role, such as -1 and 178, give white.
    EXPECT_EQ(cm->GetColor(-1), RGB(255, 255, 255));
    EXPECT_EQ(cm->GetColor(178), RGB(255, 255, 255));
}

TEST_F(ColorManagerTest, RiseFallShadesAndModes)
{
    // Each skin has its own shades of the rise/fall pairs.
    struct Case
    {
        int theme;
        COLORREF green, red;
    };
    for (const Case& c : {Case{0, RGB(58, 153, 32), RGB(204, 49, 49)}, Case{1, RGB(46, 150, 34), RGB(215, 50, 50)}}) {
        CUserUsageHabit::GetInstance()->SetTheme(c.theme);
        // Roles 162 and 172 share the green and 163 and 173 the red, so the two pairs have to
        // change together.
        EXPECT_EQ(cm->GetColor(162), c.green) << c.theme;
        EXPECT_EQ(cm->GetColor(172), c.green) << c.theme;
        EXPECT_EQ(cm->GetColor(163), c.red) << c.theme;
        EXPECT_EQ(cm->GetColor(173), c.red) << c.theme;
        EXPECT_EQ(cm->GetUpColor(1), c.red) << c.theme; // mode 1: up is red
        EXPECT_EQ(cm->GetDownColor(1), c.green) << c.theme;
        // Mode 0 swaps the pair: up is green and down is red.
        EXPECT_EQ(cm->GetUpColor(0), c.green) << c.theme;
        EXPECT_EQ(cm->GetDownColor(0), c.red) << c.theme;
    }
    // Read straight from the two tables, so the current skin plays no part.
    EXPECT_EQ(cm->m_crWhite[102], RGB(46, 150, 34)); // the other pairs stay
    EXPECT_EQ(cm->m_crBlack[103], RGB(255, 102, 85));
}

TEST_F(ColorManagerTest, TheConfigurationTakesItsRiseFallColoursFromTheScheme)
{
    CConfig* cfg = CConfig::GetInstance();
    const COLORREF up = cfg->GetRiseFallColor(2, 11.0f, 10.0f);
    const COLORREF down = cfg->GetRiseFallColor(2, 9.0f, 10.0f);
    // The test does not set which colour means up, so both assignments pass. The shades are those
    // of the black skin that SetUp chose.
    EXPECT_TRUE((up == RGB(58, 153, 32) && down == RGB(204, 49, 49)) ||
                (up == RGB(204, 49, 49) && down == RGB(58, 153, 32)));
    EXPECT_EQ(cfg->GetRiseFallColorOrEqual(2, 10.0f, 10.0f), cm->GetColor(174));
}

TEST_F(ColorManagerTest, SkinBitmapsFollowTheSkin)
{
    EXPECT_EQ(cm->GetSkinBitmap(13), nullptr);
    EXPECT_EQ(cm->GetSkinBitmap(23), nullptr);
    struct Size
    {
        unsigned kind;
        int w, h;
    };
    for (const Size& s : {Size{0, 2, 46}, Size{1, 91, 23}, Size{3, 97, 42}, Size{4, 75, 60}, Size{5, 94, 248},
                          Size{16, 8, 24}, Size{19, 28, 14}, Size{20, 14, 28}, Size{22, 129, 87}}) {
        CBitmap* b = cm->GetSkinBitmap(s.kind);
        // Stops the test here, because the next lines dereference the pointer.
        ASSERT_NE(b, nullptr);
        BITMAP bm{};
        ASSERT_TRUE(b->GetBitmap(&bm)) << s.kind;
        EXPECT_EQ(bm.bmWidth, s.w) << s.kind;
        EXPECT_EQ(bm.bmHeight, s.h) << s.kind;
    }
    CUserUsageHabit::GetInstance()->SetTheme(1);
    // White skin: kind 4 is the image of kind 3.
    const QImage three = *cm->GetSkinBitmap(3)->GetImage();
    // Compares image contents, not pointers. In the black skin the two kinds differ even in size,
    // 97x42 against 75x60.
    EXPECT_EQ(*cm->GetSkinBitmap(4)->GetImage(), three);
    // Both pointers are taken under the white skin and compared after the switch to black, so they
    // tell a shared bitmap from one held per skin.
    CBitmap* whiteTile = cm->GetSkinBitmap(5);
    CBitmap* whiteBar = cm->GetSkinBitmap(0);
    CUserUsageHabit::GetInstance()->SetTheme(0);
    EXPECT_EQ(cm->GetSkinBitmap(5), whiteTile); // shared kinds: one bitmap for both skins
    EXPECT_NE(cm->GetSkinBitmap(0), whiteBar);
}

TEST_F(ColorManagerTest, EachSkinDrawsItsOwnStatusBarBackground)
{
    // The status bar stretches kind 0 over its height: dark in black, light in white.
    for (int skin : {0, 1}) {
        CUserUsageHabit::GetInstance()->SetTheme(skin);
        Canvas c(40, 46, RGB(255, 0, 0));
        // The source is the whole 2x46 bitmap and the target is just as high, so only the width is
        // stretched, from 2 to 40.
        const CRect dest(0, 0, 40, 46), src(0, 0, 2, 46);
        DrawBitmapNineGrid(&c.dc, cm->GetSkinBitmap(0), dest, src, false, 0, 0, false, 0);
        const COLORREF px = c.At(20, 1);
        if (skin == 0)
            EXPECT_LT(GetRValue(px), 80) << std::hex << px;
        else
            EXPECT_GT(GetRValue(px), 230) << std::hex << px;
        // The left and right ends of one row must match, so the stretch leaves no seam or side
        // border.
        EXPECT_EQ(c.At(0, 23), c.At(39, 23));
    }
}

} // namespace
