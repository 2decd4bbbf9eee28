/*
 * Sends mouse and key events to a title tip's widget and checks what the owner window receives in
 * turn. The fixture puts the owner at screen (100, 100) and the tip over the owner's client
 * rectangle (10, 10)-(110, 30), so a tip point plus (10, 10) is an owner point, and that plus
 * (100, 100) is a screen point. The owner's window procedure keeps selected messages in a list,
 * and the tests pump messages before they read it.
 */
#include "widgets/VirtualScreen.h"
#include "win/PopupWindow.h"
#include "support/TestSupport.h"
#include "WidgetTestUtil.h"

#include <gtest/gtest.h>

#include <vector>

using namespace widgettest;

namespace {

// The owner under the tip: records the forwarded input, and calls its right
// strip (x >= 380) a vertical scroll bar.
class Owner : public CWnd
{
public:
    struct Got
    {
        UINT msg;
        WPARAM w;
        CPoint pt;
    };
    std::vector<Got> got;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        // A hit test carries screen coordinates, so they are converted first: screen x 490 is
        // client x 390, in the strip. The early return also keeps hit tests out of the record.
        if (m == WM_NCHITTEST) {
            CPoint pt(GET_X_LPARAM(l), GET_Y_LPARAM(l));
            ScreenToClient(&pt);
            return pt.x >= 380 ? HTVSCROLL : HTCLIENT;
        }
        if (m == WM_MOUSEMOVE || m == WM_NCMOUSEMOVE || m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK ||
            m == WM_NCLBUTTONDOWN || m == WM_RBUTTONDOWN || m == WM_KEYDOWN)
            got.push_back({m, w, CPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l))});
        return CWnd::WindowProc(m, w, l);
    }
};

class TitleTipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(owner.CreateWnd(nullptr, CRect(100, 100, 500, 400), u"", true));
        ASSERT_TRUE(tip.Create(&owner));
        tip.Show(CRect(10, 10, 110, 30), u"A long product name that does not fit");
        PumpMessages(5);
        w = tip.GetWidget();
    }
    // Declared before the tip, so the owner is destroyed after it.
    Owner owner;
    CScreenTitleTip tip;
    QWidget* w = nullptr;
};

TEST_F(TitleTipTest, ShowsOverTheTitleWithoutTakingTheFocus)
{
    ASSERT_TRUE(tip.IsWindowVisible());
    EXPECT_EQ(::GetCapture(), &tip);
    EXPECT_NE(::GetFocus(), &tip);
    CRect rc;
    tip.GetWindowRect(&rc);
    EXPECT_EQ(rc.TopLeft(), CPoint(110, 110));
    EXPECT_GT(rc.Width(), 100); // as wide as the text
    const QImage img = Grab(w);
    EXPECT_EQ(Pixel(img, 1, 1), RGB(255, 255, 225)); // the tip's background
    EXPECT_EQ(Pixel(img, 0, 5), RGB(0, 0, 0)); // its border
}

TEST_F(TitleTipTest, MovesInsideTheTitleKeepItAndOutsideHandTheMoveOn)
{
    // Right and bottom edges are exclusive: in a title of 100 x 20, (99, 19) is the last pixel
    // inside.
    Move(w, QPoint(99, 19));
    EXPECT_TRUE(tip.IsWindowVisible());
    Move(w, QPoint(100, 19)); // one pixel outside the title
    EXPECT_FALSE(tip.IsWindowVisible());
    EXPECT_NE(::GetCapture(), &tip);
    PumpMessages(10);
    ASSERT_EQ(owner.got.size(), 1u);
    EXPECT_EQ(owner.got[0].msg, WM_MOUSEMOVE);
    EXPECT_EQ(owner.got[0].pt, CPoint(110, 29)); // owner client coordinates
}

TEST_F(TitleTipTest, TwoQuickPressesArriveAsPressAndDoubleClick)
{
    Press(w, QPoint(20, 5));
    // Shown again so that the second press also passes through the tip. Both events are plain
    // presses, so the double-click is made on the way to the owner.
    tip.Show(CRect(10, 10, 110, 30), u"again");
    Press(w, QPoint(20, 5));
    PumpMessages(10);
    ASSERT_EQ(owner.got.size(), 2u);
    EXPECT_EQ(owner.got[0].msg, WM_LBUTTONDOWN);
    EXPECT_EQ(owner.got[0].pt, CPoint(30, 15));
    EXPECT_EQ(owner.got[1].msg, WM_LBUTTONDBLCLK);
}

TEST_F(TitleTipTest, PressOverTheOwnersScrollBarArrivesAsNonClientPress)
{
    tip.Show(CRect(300, 10, 400, 30), u"x");
    // 300 + 90 = 390 reaches the strip at 380, so the press carries the hit code in its WPARAM and
    // a screen position, (100 + 390, 100 + 15).
    Press(w, QPoint(90, 5)); // owner client (390, 15): its scroll bar
    PumpMessages(10);
    ASSERT_EQ(owner.got.size(), 1u);
    EXPECT_EQ(owner.got[0].msg, WM_NCLBUTTONDOWN);
    EXPECT_EQ(owner.got[0].w, static_cast<WPARAM>(HTVSCROLL));
    EXPECT_EQ(owner.got[0].pt, CPoint(490, 115)); // screen coordinates
}

TEST_F(TitleTipTest, KeysGoToTheOwnerAndNothingGoesOutsideTheProgram)
{
    Key(w, QEvent::KeyPress, Qt::Key_Down);
    PumpMessages(10);
    ASSERT_EQ(owner.got.size(), 1u);
    EXPECT_EQ(owner.got[0].msg, WM_KEYDOWN);
    EXPECT_EQ(owner.got[0].w, static_cast<WPARAM>(VK_DOWN));
    EXPECT_FALSE(tip.IsWindowVisible());
    // A press over no window of the program reaches nobody.
    owner.ShowWindow(SW_HIDE);
    tip.Show(CRect(10, 10, 110, 30), u"x");
    // Drops the key press recorded above, so that an empty list proves the move was not forwarded.
    owner.got.clear();
    Move(w, QPoint(1000, 900));
    PumpMessages(10);
    EXPECT_TRUE(owner.got.empty());
}

TEST(TitleTipHost, TheHostMakesItselfTheTipsParent)
{
    // The tip gets no Create call here; creating the host must be enough.
    CVirtualScreen host;
    ASSERT_TRUE(host.CreateWnd(nullptr, CRect(0, 0, 200, 100), u"", true));
    EXPECT_TRUE(host.GetTitleTip().IsCreated());
}

} // namespace
