#include "core/UserUsageHabit.h"
#include "widgets/PngButtons.h"
#include "widgets/SkinControls.h"
#include "support/TestSupport.h"
#include "WidgetTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <vector>

using namespace widgettest;

using testsupport::WaitUntil;

namespace {

class Parent : public CWnd
{
public:
    std::vector<std::pair<UINT, WPARAM>> got;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m >= 2000 && m < 2100) got.emplace_back(m, w);
        return CWnd::WindowProc(m, w, l);
    }
};

class ControlsTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(parent.CreateWnd(nullptr, CRect(0, 0, 300, 200), u"", true)); }
    Parent parent;
};

TEST_F(ControlsTest, SkinButtonPostsOnlyForAReleaseOverItself)
{
    CSkinButton b;
    ASSERT_TRUE(b.Create(u"Buy", CRect(10, 10, 110, 40), &parent, 7, 2001));
    QWidget* w = b.GetWidget();
    Move(w, QPoint(5, 5));
    Press(w, QPoint(5, 5));
    Move(w, QPoint(200, 5), Qt::LeftButton); // out: no longer hovered
    Release(w, QPoint(200, 5));
    PumpMessages(10);
    EXPECT_TRUE(parent.got.empty());
    Move(w, QPoint(5, 5));
    Press(w, QPoint(5, 5));
    Release(w, QPoint(5, 5));
    PumpMessages(10);
    ASSERT_EQ(parent.got.size(), 1u);
    EXPECT_EQ(parent.got[0], (std::pair<UINT, WPARAM>(2001, 0)));
}

TEST_F(ControlsTest, SkinButtonLooksFollowTheState)
{
    CSkinButton b;
    ASSERT_TRUE(b.Create(u"", CRect(10, 10, 110, 40), &parent, 7, 2001));
    QWidget* w = b.GetWidget();
    EXPECT_EQ(Pixel(Grab(w), 50, 15), COLORREF(0x3C3C3C));
    EXPECT_EQ(Pixel(Grab(w), 0, 0), COLORREF(0x9F9F9F));
    Move(w, QPoint(5, 5));
    EXPECT_EQ(Pixel(Grab(w), 50, 15), COLORREF(0x5A5A5A));
    Press(w, QPoint(5, 5));
    EXPECT_EQ(Pixel(Grab(w), 50, 15), COLORREF(0x282828));
    Release(w, QPoint(5, 5));
    // Disabled: the pale box, and a press neither captures nor posts.
    b.EnableAndRefresh(FALSE);
    EXPECT_EQ(Pixel(Grab(w), 50, 15), COLORREF(0xF7F3F7));
    EXPECT_EQ(Pixel(Grab(w), 0, 0), COLORREF(0xCECBCE));
    parent.got.clear();
    b.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    EXPECT_EQ(b.m_bPressed, 0);
    EXPECT_EQ(GetCapture(), nullptr);
    // A strip of four frames: the disabled frame is the fourth quarter.
    CBitmap strip;
    QImage img(20, 40, QImage::Format_RGB32);
    const QRgb frames[4] = {qRgb(10, 0, 0), qRgb(20, 0, 0), qRgb(30, 0, 0), qRgb(40, 0, 0)};
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 20; ++x) img.setPixel(x, y, frames[y / 10]);
    strip.CreateFromImage(img);
    b.m_pImage = &strip;
    b.m_nImageWidth = 20;
    b.m_nImageHeight = 40;
    EXPECT_EQ(Pixel(Grab(w), 50, 15), RGB(40, 0, 0));
    b.EnableAndRefresh(TRUE);
    EXPECT_EQ(Pixel(Grab(w), 50, 15), RGB(20, 0, 0)); // the mouse still rests on it
    Leave(w);
    EXPECT_EQ(Pixel(Grab(w), 50, 15), RGB(10, 0, 0));
}

TEST_F(ControlsTest, AVerticalTextShowsEveryLetterAlsoOnALowButton)
{
    // Letters stand one under another, here seven bars. On a button lower
    // than their column they close up from its top, so the bars run into one
    // line over the whole height (cut off at both ends, the middle ones only
    // showed, each with a gap); in a tall button the column stays centred.
    CSkinButton b;
    b.m_bVerticalText = 1;
    b.m_crText = 0xFFFFFF;
    ASSERT_TRUE(b.Create(u"|||||||", CRect(10, 10, 37, 70), &parent, 8, 2002));
    auto inkRows = [&](int from, int to) {
        const QImage img = Grab(b.GetWidget());
        int rows = 0;
        for (int y = from; y < to; ++y) {
            bool ink = false;
            for (int x = 2; x < img.width() - 2; ++x) ink = ink || qGray(img.pixel(x, y)) > 170;
            rows += ink;
        }
        return rows;
    };
    EXPECT_GE(inkRows(4, 56), 44); // of 52 rows; the middle bars alone cover about 30
    b.MoveWindow(10, 10, 27, 190);
    EXPECT_EQ(inkRows(0, 8), 0);
    EXPECT_GT(inkRows(60, 130), 0);
}

TEST_F(ControlsTest, CheckBoxTogglesOnThePressAndRadioPostsAgainWhenChecked)
{
    CMySkinCheckBox check;
    ASSERT_TRUE(check.Create(u"Sound", CRect(0, 0, 100, 20), &parent, 8, 2002));
    Press(check.GetWidget(), QPoint(5, 5));
    EXPECT_EQ(check.m_bChecked, 1); // before the release
    Release(check.GetWidget(), QPoint(5, 5));
    EXPECT_EQ(check.m_bChecked, 1);
    // Without pictures of its marks the box draws its own, in the text colour
    // on the dark background: ticked, the middle of the square is filled.
    check.m_crBackground = RGB(0x2B, 0x2A, 0x2A);
    check.m_crTextColor = RGB(0xD6, 0xD6, 0xD6);
    const CPoint middle(2 + 6, (20 - 18) / 2 + 2 + 7);
    EXPECT_EQ(Pixel(Grab(check.GetWidget()), middle.x, middle.y), check.m_crTextColor);
    check.m_bChecked = 0;
    EXPECT_EQ(Pixel(Grab(check.GetWidget()), middle.x, middle.y), check.m_crBackground);
    EXPECT_EQ(Pixel(Grab(check.GetWidget()), 2, middle.y), check.m_crTextColor); // the square's edge

    CMySkinRadioButton radio;
    ASSERT_TRUE(radio.Create(u"Market", CRect(0, 30, 100, 50), &parent, 9, 2003));
    parent.got.clear();
    Click(radio.GetWidget(), QPoint(5, 5));
    EXPECT_TRUE(radio.GetCheck());
    Click(radio.GetWidget(), QPoint(5, 5));
    EXPECT_TRUE(radio.GetCheck());
    PumpMessages(10);
    EXPECT_EQ(parent.got.size(), 2u);
    radio.SetCheck(FALSE);
    EXPECT_FALSE(radio.GetCheck());
}

TEST_F(ControlsTest, PngButtonPostsItsIdAndTogglesEvenWhenReleasedOutside)
{
    CPngButtonEx b;
    ASSERT_TRUE(b.Create(u"OK", CRect(10, 10, 110, 40), &parent, 1234, 2010));
    b.m_bToggleMode = 1;
    QWidget* w = b.GetWidget();
    Move(w, QPoint(5, 5));
    Press(w, QPoint(5, 5));
    Release(w, QPoint(300, 5));
    PumpMessages(10);
    EXPECT_TRUE(parent.got.empty());
    EXPECT_EQ(b.m_bToggled, 1);
    EXPECT_EQ(b.FaceState(), 1);
    Press(w, QPoint(5, 5));
    Release(w, QPoint(5, 5));
    PumpMessages(10);
    ASSERT_EQ(parent.got.size(), 1u);
    EXPECT_EQ(parent.got[0], (std::pair<UINT, WPARAM>(2010, 1234)));
    EXPECT_EQ(b.FaceState(), 0);
    b.EnableAndRefresh(FALSE);
    EXPECT_EQ(b.FaceState(), 3);
}

// Two quick clicks reach the window as a press and a double click; each
// is a click of the button (a second 确定 must not be lost), and a check box
// flips twice.
TEST_F(ControlsTest, PngButtonsTakeAQuickSecondClick)
{
    CPngButtonEx b;
    ASSERT_TRUE(b.Create(u"OK", CRect(10, 10, 110, 40), &parent, 1234, 2010));
    CPngCheckBox box;
    ASSERT_TRUE(box.Create(u"", CRect(10, 50, 30, 70), &parent, 1235, 2011));
    for (CPngButtonEx* button : {&b, static_cast<CPngButtonEx*>(&box)}) {
        QWidget* w = button->GetWidget();
        Click(w, QPoint(5, 5));
        Mouse(w, QEvent::MouseButtonDblClick, QPoint(5, 5), Qt::LeftButton, Qt::LeftButton);
        Release(w, QPoint(5, 5));
    }
    PumpMessages(10);
    const std::vector<std::pair<UINT, WPARAM>> want{{2010, 1234}, {2010, 1234}, {2011, 1235}, {2011, 1235}};
    EXPECT_EQ(parent.got, want);
    EXPECT_EQ(box.m_bChecked, 0);
    EXPECT_EQ(b.m_bPressed, 0);
}

// A dialog's button whose picture has no disabled face (the formula
// manager's and most dialogs') must still look disabled in either skin: its
// face fades into the dialog's ground and its text loses contrast.
TEST_F(ControlsTest, DialogLookButtonLooksDisabledInBothSkins)
{
    testsupport::TempAppFolder home; // the program's pictures
    const auto luma = [](COLORREF c) { return (GetRValue(c) * 3 + GetGValue(c) * 6 + GetBValue(c)) / 10; };
    // How far the text stands out from the face beside it.
    const auto contrast = [&](const QImage& img) {
        const int face = luma(Pixel(img, 4, img.height() / 2));
        int most = 0;
        for (int y = 4; y < img.height() - 4; ++y)
            for (int x = 20; x < img.width() - 20; ++x) most = std::max(most, std::abs(luma(Pixel(img, x, y)) - face));
        return most;
    };
    const int theme = CUserUsageHabit::GetInstance()->GetTheme();
    for (const bool white : {false, true}) {
        SCOPED_TRACE(white ? "white skin" : "black skin");
        CUserUsageHabit::GetInstance()->SetTheme(white ? 1 : 0);
        CPngButtonEx b;
        ASSERT_TRUE(b.Create(u"Delete", CRect(10, 10, 110, 38), &parent, 1127, 2010));
        b.UseDialogLook(white ? 640 : 645, nullptr);
        const QImage enabled = Grab(b.GetWidget());
        b.EnableAndRefresh(FALSE);
        const QImage disabled = Grab(b.GetWidget());
        EXPECT_NE(Pixel(enabled, 4, 14), Pixel(disabled, 4, 14)) << "the disabled face is the enabled one";
        EXPECT_GT(contrast(enabled), contrast(disabled) + 40) << "the disabled text reads as enabled";
    }
    CUserUsageHabit::GetInstance()->SetTheme(theme);
}

TEST(WebLinkTest, OnlyWebAddressesAreOpened)
{
    // Refused before the desktop is asked: no other scheme, no host-less address.
    for (const char16_t* bad :
         {u"file:///etc/passwd", u"javascript:alert(1)", u"sh -c reboot", u"http://", u"ftp://x.org/"})
        EXPECT_FALSE(OpenWebLink(bad)) << CString(bad).ToUtf8();
}

} // namespace
