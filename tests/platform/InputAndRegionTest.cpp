/*
 * Checks region arithmetic and clipping, the viewport origin, cursors, mouse capture and focus,
 * and the range and messages of a scroll bar. The drawing tests fill a bitmap through a memory DC
 * and read its pixels. The input tests create windows, send Qt mouse events straight to their
 * widgets and look at what the window procedures recorded. Capture passes from one window to the
 * next, so the steps of that test depend on their order.
 */
#include "win/Gdi.h"
#include "win/Input.h"
#include "win/ScrollBar.h"
#include "win/Window.h"

#include <QApplication>
#include <QCoreApplication>
#include <QMouseEvent>
#include <QWidget>
#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(RegionTest, CombinesRectanglesAndClipsDrawing)
{
    CRgn a, b;
    ASSERT_TRUE(a.CreateRectRgn(0, 0, 10, 10));
    ASSERT_TRUE(b.CreateRectRgn(20, 0, 30, 10));
    // The region is its own target here, so the sources must be read before the result is stored.
    EXPECT_EQ(a.CombineRgn(&a, &b, RGN_OR), COMPLEXREGION);
    EXPECT_EQ(a.m_rect, CRect(0, 0, 30, 10));
    EXPECT_TRUE(a.PtInRegion(25, 5));
    EXPECT_FALSE(a.PtInRegion(15, 5));
    const CRect gap(12, 0, 18, 10);
    // The rectangle lies inside the bounding box of a but touches neither piece, so testing
    // against m_rect alone would give the wrong answer.
    EXPECT_FALSE(a.RectInRegion(&gap));
    EXPECT_EQ(a.OffsetRgn(0, 5), COMPLEXREGION);
    CRect box;
    EXPECT_EQ(a.GetRgnBox(&box), COMPLEXREGION);
    EXPECT_EQ(box, CRect(0, 5, 30, 15));
    CRgn c;
    // A target must be created first, even if it is empty; the uncreated one below is refused.
    c.CreateRectRgn(0, 0, 0, 0);
    // a has moved down to rows 5 to 14, so it shares only (20,5)-(30,10) with b, a single
    // rectangle. Taking b away from that leaves nothing.
    EXPECT_EQ(c.CombineRgn(&a, &b, RGN_AND), SIMPLEREGION);
    EXPECT_EQ(c.CombineRgn(&c, &b, RGN_DIFF), NULLREGION);
    CRgn uncreated;
    EXPECT_EQ(uncreated.CombineRgn(&a, &b, RGN_OR), RGN_ERROR);

    // A two-piece clip leaves the gap untouched.
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, 40, 20);
    dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, 40, 20, RGB(255, 255, 255));
    CRgn clip;
    clip.CreateRectRgn(0, 0, 10, 10);
    clip.CombineRgn(&clip, &b, RGN_OR);
    EXPECT_EQ(dc.SelectClipRgn(&clip), COMPLEXREGION);
    dc.FillSolidRect(0, 0, 40, 20, RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(15, 5), CLR_INVALID); // outside the clip nothing is read
    dc.SelectClipRgn(nullptr);
    EXPECT_EQ(dc.GetPixel(5, 5), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(25, 5), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(15, 5), RGB(255, 255, 255));
}

TEST(ViewportTest, OriginMovesDrawingButNotTheRegionClip)
{
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, 50, 50);
    dc.SelectObject(&bmp);
    dc.FillSolidRect(0, 0, 50, 50, RGB(255, 255, 255));
    CRgn clip;
    clip.CreateRectRgn(10, 10, 30, 30); // device points
    dc.SelectClipRgn(&clip);
    EXPECT_EQ(dc.SetViewportOrg(10, 10), CPoint(0, 0));
    EXPECT_EQ(dc.GetViewportOrg(), CPoint(10, 10));
    dc.FillSolidRect(0, 0, 5, 5, RGB(0, 0, 255)); // lands at (10,10)-(15,15)
    dc.IntersectClipRect(0, 0, 15, 15); // logical: device (10,10)-(25,25)
    // In device points this covers (0,0) to (40,40), more than the clip lets through, so only the
    // clip decides what turns red.
    dc.FillSolidRect(-10, -10, 50, 50, RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(0, 0), RGB(255, 0, 0)); // device (10,10)
    EXPECT_EQ(dc.GetPixel(14, 14), RGB(255, 0, 0)); // device (24,24)
    EXPECT_EQ(dc.GetPixel(16, 16), CLR_INVALID); // outside the rectangle clip
    EXPECT_EQ(dc.OffsetViewportOrg(-10, -10), CPoint(10, 10));
    // Removing the region drops the rectangle clip as well. The origin is back at zero, so the
    // points below are device points.
    dc.SelectClipRgn(nullptr);
    EXPECT_EQ(dc.GetPixel(9, 9), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(12, 12), RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(26, 26), RGB(255, 255, 255)); // kept out by the rectangle clip
}

class Tracker : public CWnd
{
public:
    int captureLost = 0;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m == WM_CAPTURECHANGED) ++captureLost;
        // The cursor is set while the move is handled, and the message then goes on to the base
        // class.
        if (m == WM_MOUSEMOVE) ::SetCursor(::LoadCursor(nullptr, IDC_HAND));
        return CWnd::WindowProc(m, w, l);
    }
};

TEST(InputTest, CursorsCaptureAndFocus)
{
    EXPECT_EQ(CursorShapeOf(LoadCursor(nullptr, IDC_SIZEWE)), static_cast<int>(Qt::SizeHorCursor));
    EXPECT_EQ(CursorShapeOf(LoadCursor(nullptr, IDC_ARROW)), static_cast<int>(Qt::ArrowCursor));
    EXPECT_EQ(LoadCursor(nullptr, MAKEINTRESOURCE(1)), nullptr);

    Tracker a, b;
    ASSERT_TRUE(a.CreateWnd(nullptr, CRect(0, 0, 100, 100), u"", true));
    ASSERT_TRUE(b.CreateWnd(nullptr, CRect(0, 0, 100, 100), u"", true));
    QMouseEvent move(QEvent::MouseMove, QPointF(5, 5), a.GetWidget()->mapToGlobal(QPointF(5, 5)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    // sendEvent delivers the event before it returns, so the cursor can be checked at once.
    QCoreApplication::sendEvent(a.GetWidget(), &move);
    EXPECT_EQ(a.GetWidget()->cursor().shape(), Qt::PointingHandCursor);

    TRACKMOUSEEVENT tme{sizeof(TRACKMOUSEEVENT), TME_LEAVE, a.GetSafeHwnd(), 0};
    EXPECT_TRUE(TrackMouseEvent(&tme));
    tme.hwndTrack = nullptr;
    EXPECT_FALSE(TrackMouseEvent(&tme));

    // Each call returns the window that held the capture before: none at first, then a.
    EXPECT_EQ(a.SetCapture(), nullptr);
    EXPECT_EQ(GetCapture(), &a);
    EXPECT_EQ(b.SetCapture(), &a); // a loses it and is told
    EXPECT_EQ(a.captureLost, 1);
    EXPECT_TRUE(ReleaseCapture());
    EXPECT_EQ(b.captureLost, 1);
    EXPECT_EQ(GetCapture(), nullptr);

    // Qt gives the keyboard focus only within the active window, so b is made active first.
    QApplication::setActiveWindow(b.GetWidget());
    b.SetFocus();
    EXPECT_EQ(GetFocus(), &b);
}

} // namespace

namespace {

class BarParent : public CWnd
{
public:
    std::vector<std::pair<UINT, WPARAM>> got;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        // Notes the scroll messages in the order they arrive and still passes them on.
        if (m == WM_VSCROLL || m == WM_HSCROLL) got.emplace_back(m, w);
        return CWnd::WindowProc(m, w, l);
    }
};

TEST(ScrollBarTest, KeepsItsPositionInRangeAndReportsPageClicks)
{
    BarParent parent;
    ASSERT_TRUE(parent.CreateWnd(nullptr, CRect(0, 0, 100, 200), u"", true));
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(SBS_VERT, CRect(0, 0, 12, 100), &parent, 7));
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 99, 10, 500, 0};
    // With a range of 0 to 99 and a page of 10, the last position is 99 - 10 + 1 = 90, and the 500
    // asked for is cut to that.
    EXPECT_EQ(bar.SetScrollInfo(&si), 90); // max - page + 1
    // The old position is returned, while the new one is raised from -5 to 0.
    EXPECT_EQ(bar.SetScrollPos(-5), 90);
    EXPECT_EQ(bar.GetScrollPos(), 0);
    SCROLLINFO bad{0, SIF_ALL, 0, 0, 0, 0, 0};
    // A size field of 0 marks the record as not filled in, so it is refused.
    EXPECT_FALSE(bar.GetScrollInfo(&bad));
    // A press below the thumb pages down.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 95), bar.GetWidget()->mapToGlobal(QPointF(5, 95)),
                      Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    // The position is 0, so the thumb is at the top and y 95 of 100 lies below it.
    QCoreApplication::sendEvent(bar.GetWidget(), &press);
    ASSERT_EQ(parent.got.size(), 1u);
    EXPECT_EQ(parent.got[0].first, WM_VSCROLL);
    EXPECT_EQ(LOWORD(parent.got[0].second), SB_PAGEDOWN);
}

} // namespace
