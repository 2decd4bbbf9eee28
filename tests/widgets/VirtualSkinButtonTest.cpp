#include "widgets/VirtualSkinButton.h"
#include "widgets/MemDCLy.h"
#include "support/TestSupport.h"
#include "WidgetTestUtil.h"

#include <QImage>
#include <gtest/gtest.h>

#include <vector>

using namespace widgettest;

namespace {

// A real window that hosts one root widget: it paints it and hands it the mouse.
class TileHost : public CWnd
{
public:
    CVirtualWndBase root;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        const CPoint pt(GET_X_LPARAM(l), GET_Y_LPARAM(l));
        switch (m) {
        case WM_PAINT: {
            CPaintDC paint(this);
            CRect rc;
            GetClientRect(&rc);
            CMemDCLy dc(&paint, rc);
            dc.FillSolidRect(&rc, RGB(0, 0, 0));
            root.OnDraw(&dc);
            return 0;
        }
        case WM_MOUSEMOVE: root.OnMouseMove(pt); return 0;
        case WM_MOUSELEAVE: root.OnMouseLeave(); return 0;
        case WM_LBUTTONDOWN: root.OnLButtonDown(pt); return 0;
        case WM_LBUTTONUP: root.OnLButtonUp(pt); return 0;
        case WM_LBUTTONDBLCLK: root.OnLButtonDblClk(pt); return 0;
        default: return CWnd::WindowProc(m, w, l);
        }
    }
};

class Tile : public ISkinBtnEventHandler
{
public:
    std::vector<UINT> clicks, dblClicks;
    void OnSkinBtnClick(UINT id) override { clicks.push_back(id); }
    void OnSkinBtnDblClick(UINT id) override { dblClicks.push_back(id); }
};

// Four states of 40 x 20 stacked: red, green, blue, grey.
void MakeStrip(CBitmap& bmp)
{
    QImage img(40, 80, QImage::Format_ARGB32);
    const QColor c[4] = {QColor(200, 0, 0), QColor(0, 200, 0), QColor(0, 0, 200), QColor(100, 100, 100)};
    for (int s = 0; s < 4; ++s)
        for (int y = 0; y < 20; ++y)
            for (int x = 0; x < 40; ++x) img.setPixelColor(x, s * 20 + y, c[s]);
    bmp.CreateFromImage(img);
}

class SkinButtonTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.CreateWnd(nullptr, CRect(0, 0, 200, 100), u"", true));
        host.root.CreateBase(&host, 200, 100, nullptr);
        MakeStrip(strip);
        ASSERT_TRUE(button.Create(CRect(10, 10, 50, 30), &host, &host.root, 2, &tile));
        button.m_pStrip = &strip;
        button.m_nStripWidth = 40;
        button.m_nStateHeight = 20;
        // The click region: the strip less its bottom-right 10 x 10 corner.
        CRgn whole, corner;
        whole.CreateRectRgn(0, 0, 40, 20);
        corner.CreateRectRgn(30, 10, 40, 20);
        region.CreateRectRgn(0, 0, 0, 0);
        region.CombineRgn(&whole, &corner, RGN_DIFF);
        button.SetClickRegion(&region);
        w = host.GetWidget();
    }
    COLORREF At(int x, int y)
    {
        host.Invalidate(FALSE);
        PumpMessages(5);
        return Pixel(Grab(w), x, y);
    }
    testsupport::TempAppFolder folder;
    TileHost host;
    Tile tile;
    CBitmap strip;
    CRgn region;
    CVirtualSkinButton button;
    QWidget* w = nullptr;
};

TEST_F(SkinButtonTest, StatesFollowHoverPressAndRelease)
{
    EXPECT_EQ(At(20, 20), RGB(200, 0, 0));
    Move(w, QPoint(20, 15));
    EXPECT_EQ(At(20, 20), RGB(0, 200, 0)); // hover
    Press(w, QPoint(20, 15));
    EXPECT_EQ(At(20, 20), RGB(0, 0, 200)); // hover and pressed
    Release(w, QPoint(20, 15));
    EXPECT_EQ(tile.clicks, std::vector<UINT>{2});
    EXPECT_EQ(At(20, 20), RGB(0, 200, 0));
    button.m_bEnabled = 0;
    EXPECT_EQ(At(20, 20), RGB(100, 100, 100));
}

TEST_F(SkinButtonTest, ClicksCountOnlyInsideTheRegionAndTheButton)
{
    // A press inside the rectangle but outside the region does nothing.
    Move(w, QPoint(45, 25));
    Press(w, QPoint(45, 25));
    EXPECT_EQ(button.m_bPressed, 0);
    // Leaving the region clears the press: the release reports nothing.
    Move(w, QPoint(20, 15));
    Press(w, QPoint(20, 15));
    Move(w, QPoint(45, 25), Qt::LeftButton);
    EXPECT_EQ(button.m_bPressed, 0);
    Release(w, QPoint(20, 15));
    EXPECT_TRUE(tile.clicks.empty());
    // Disabled during the press: the release clears it and reports nothing.
    Move(w, QPoint(20, 15));
    Press(w, QPoint(20, 15));
    button.m_bEnabled = 0;
    Release(w, QPoint(20, 15));
    EXPECT_EQ(button.m_bPressed, 0);
    EXPECT_TRUE(tile.clicks.empty());
    // Disabled: double clicks are ignored; enabled they are reported.
    host.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(20, 15));
    EXPECT_TRUE(tile.dblClicks.empty());
    button.m_bEnabled = 1;
    host.SendMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(20, 15));
    EXPECT_EQ(tile.dblClicks, std::vector<UINT>{2});
}

TEST_F(SkinButtonTest, ReleaseOutsideTheButtonReportsNothing)
{
    CVirtualSkinButton plain; // no region: the whole button reacts, no hover look
    ASSERT_TRUE(plain.Create(CRect(100, 10, 160, 40), &host, &host.root, 1, &tile));
    plain.SetText(u"Buy");
    host.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(110, 20));
    EXPECT_EQ(plain.CurrentState(), 0);
    host.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(110, 20));
    EXPECT_EQ(plain.CurrentState(), 1); // a held press shows state 1
    EXPECT_EQ(At(102, 12), COLORREF(0x5A5A5A));
    EXPECT_EQ(At(100, 10), COLORREF(0x9F9F9F)); // the frame
    host.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(190, 20));
    EXPECT_TRUE(tile.clicks.empty());
    EXPECT_EQ(At(102, 12), COLORREF(0x3C3C3C));
}

} // namespace
