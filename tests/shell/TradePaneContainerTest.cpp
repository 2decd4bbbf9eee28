// The trade pane container and its drag windows: the pane docks, floats and
// docks back through the container's one message, a drag with the mouse
// tears it off and docks it over the marker, the floating window stays
// reachable, and its size is kept for the next start.
#include "core/Config.h"
#include "core/UserUsageHabit.h"
#include "shell/MainView.h"
#include "shell/TradePaneContainer.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <QWidget>

#include <memory>

using testsupport::TempAppFolder;
using testsupport::WaitUntil;

namespace {

// A pane that records the container's notifications (WM_USER+1, 133).
class RecordingPane : public CWnd
{
public:
    std::vector<LPARAM> states;
    CWnd header;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_USER + 1 && wParam == CHANGE_TRADE_PANE_MODE) states.push_back(lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class PaneContainer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CConfig::GetInstance()->SetCurrentUser(u"paneuser", u"", 0);
        CUserUsageHabit::GetInstance()->ResetMirrors();
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        work = CRect(area.left(), area.top(), area.left() + area.width(), area.top() + area.height());
        ASSERT_TRUE(frame.CreateWnd(nullptr, CRect(work.left + 40, work.top + 40, work.left + 1240, work.top + 760)));
        container = std::make_unique<CPaneManager>();
        ASSERT_TRUE(container->Create(CRect(0, 500, 1200, 720), &frame));
        ASSERT_TRUE(pane.CreateWnd(container.get(), CRect(0, 0, 1200, 220)));
        ASSERT_TRUE(pane.header.CreateWnd(&pane, CRect(0, 0, 1200, 30)));
        trio = std::make_unique<tagTradeDragWnds>();
        trio->Create(&frame, container.get());
        ASSERT_EQ(container->m_pDragWnds, trio.get());
    }
    void TearDown() override
    {
        trio.reset();
        pane.DestroyWindow();
        container.reset();
        frame.DestroyWindow();
    }

    void Request(WPARAM request, CWnd* p = nullptr)
    {
        container->SendMessage(WM_TRADE_PANE_CONTAINER, request, reinterpret_cast<LPARAM>(p ? p->GetSafeHwnd() : nullptr));
    }
    MSG Mouse(UINT message, CWnd* target, int x, int y)
    {
        MSG m{};
        m.hwnd = target ? target->GetSafeHwnd() : nullptr;
        m.message = message;
        m.pt = POINT{x, y};
        return m;
    }
    bool Floating() const { return trio->m_wndFloat.m_pPane == &pane && pane.GetParent() == &trio->m_wndFloat; }
    bool Docked() const { return container->m_pDockPane == &pane && pane.GetParent() == container.get(); }

    TempAppFolder folder;
    CRect work;
    CWnd frame;
    std::unique_ptr<CPaneManager> container;
    RecordingPane pane;
    std::unique_ptr<tagTradeDragWnds> trio;
};

} // namespace

TEST_F(PaneContainer, DocksFloatsAndClosesByItsMessage)
{
    EXPECT_EQ(container->m_nState, 2);
    // The floating window has no frame of its own: only its header is extra.
    const CSize extra = container->GetFloatFrameExtra();
    EXPECT_EQ(extra.cx, 0);
    EXPECT_EQ(extra.cy, kDragWndHeader);

    Request(TRADE_PANE_DOCK, &pane);
    EXPECT_TRUE(Docked());
    EXPECT_TRUE(container->IsWindowVisible());
    EXPECT_FALSE(trio->m_wndFloat.IsWindowVisible());

    Request(TRADE_PANE_FLOAT, &pane);
    EXPECT_EQ(container->m_nState, 1);
    EXPECT_EQ(container->m_nPrevState, 2);
    EXPECT_TRUE(Floating());
    EXPECT_TRUE(trio->m_wndFloat.IsWindowVisible());
    EXPECT_FALSE(container->IsWindowVisible());
    // The floating window keeps its smallest size and a header above the pane.
    CRect fw, pr;
    trio->m_wndFloat.GetWindowRect(&fw);
    pane.GetWindowRect(&pr);
    EXPECT_GE(fw.Width(), kDragWndMinWidth);
    EXPECT_GE(fw.Height(), kDragWndMinHeight);
    EXPECT_EQ(pr.top - fw.top, kDragWndHeader);

    // The re-layout request never changes the state.
    Request(TRADE_PANE_RELAYOUT);
    EXPECT_EQ(container->m_nState, 1);

    Request(TRADE_PANE_DOCK, &pane);
    EXPECT_TRUE(Docked());
    EXPECT_EQ(trio->m_wndFloat.m_pPane, nullptr);
    EXPECT_FALSE(trio->m_wndFloat.IsWindowVisible());
    EXPECT_TRUE(container->IsWindowVisible());

    Request(TRADE_PANE_CLOSE);
    EXPECT_EQ(container->m_nState, 3);
    EXPECT_FALSE(container->IsWindowVisible());
    EXPECT_EQ(container->m_pDockPane, nullptr);

    // The docked pane heard 2 (dock), 1 (float), 2 and 3; a request without a
    // docked pane notifies nobody.
    ASSERT_TRUE(WaitUntil([&] { return pane.states.size() >= 4; }));
    EXPECT_EQ(pane.states, (std::vector<LPARAM>{2, 1, 2, 3}));
}

TEST_F(PaneContainer, TheFloatingWindowsButtonsAskTheContainer)
{
    Request(TRADE_PANE_DOCK, &pane);
    Request(TRADE_PANE_FLOAT, &pane);
    ASSERT_TRUE(Floating());
    // The dock button (▽) docks the floating panel back.
    trio->m_wndFloat.SendMessage(WM_DRAGWND_DOCK, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return Docked(); }));
    Request(TRADE_PANE_FLOAT, &pane);
    ASSERT_TRUE(Floating());
    // The close button (×) closes it: the floating window goes.
    trio->m_wndFloat.SendMessage(WM_DRAGWND_CLOSE, 0, 0);
    ASSERT_TRUE(WaitUntil([&] { return container->m_nState == 3; }));
    EXPECT_FALSE(trio->m_wndFloat.IsWindowVisible());
    EXPECT_EQ(trio->m_wndFloat.m_pPane, nullptr);
    EXPECT_EQ(trio->m_wndFloat.m_bMayShow, 0);
}

TEST_F(PaneContainer, ADragTearsTheDockedPaneOffAndDocksItOverTheMarker)
{
    Request(TRADE_PANE_DOCK, &pane);
    ASSERT_TRUE(Docked());
    CRect c;
    container->GetWindowRect(&c);
    const CPoint press(c.left + 100, c.top + 10);
    trio->FilterMouseMessage(Mouse(WM_LBUTTONDOWN, &pane.header, press.x, press.y), &pane.header);
    ASSERT_EQ(trio->m_bDragging, 1);

    // Three pixels either way are not yet a drag.
    trio->FilterMouseMessage(Mouse(WM_MOUSEMOVE, nullptr, press.x + 3, press.y - 3), &pane.header);
    PumpMessages(50);
    EXPECT_TRUE(Docked());

    // Four pixels tear it off: the container floats it.
    trio->FilterMouseMessage(Mouse(WM_MOUSEMOVE, nullptr, press.x + 4, press.y), &pane.header);
    ASSERT_TRUE(WaitUntil([&] { return Floating(); }));
    EXPECT_EQ(container->m_nState, 1);
    EXPECT_FALSE(container->IsWindowVisible());

    // The same drag now moves the floating window and shows the marker.
    const CPoint middle(work.left + 600, work.top + 200);
    trio->FilterMouseMessage(Mouse(WM_MOUSEMOVE, nullptr, middle.x, middle.y), &pane.header);
    CRect fw;
    trio->m_wndFloat.GetWindowRect(&fw);
    EXPECT_EQ(fw.left, middle.x - trio->m_nGrabX);
    EXPECT_EQ(fw.top, middle.y - trio->m_nGrabY);
    ASSERT_TRUE(trio->m_wndAim.IsWindowVisible());
    EXPECT_FALSE(trio->m_wndShadow.IsWindowVisible());

    // Over the marker the preview shows; the release there docks the pane.
    CRect aim;
    trio->m_wndAim.GetWindowRect(&aim);
    const CPoint over = aim.CenterPoint();
    trio->FilterMouseMessage(Mouse(WM_MOUSEMOVE, nullptr, over.x, over.y), &pane.header);
    EXPECT_TRUE(trio->m_wndShadow.IsWindowVisible());
    trio->FilterMouseMessage(Mouse(WM_LBUTTONUP, nullptr, over.x, over.y), &pane.header);
    EXPECT_EQ(trio->m_bDragging, 0);
    EXPECT_FALSE(trio->m_wndAim.IsWindowVisible());
    EXPECT_FALSE(trio->m_wndShadow.IsWindowVisible());
    ASSERT_TRUE(WaitUntil([&] { return Docked(); }));
    EXPECT_EQ(container->m_nState, 2);
    EXPECT_TRUE(container->IsWindowVisible());
}

TEST_F(PaneContainer, AReleaseAwayFromTheMarkerLeavesThePaneFloating)
{
    Request(TRADE_PANE_DOCK, &pane);
    Request(TRADE_PANE_FLOAT, &pane);
    ASSERT_TRUE(Floating());
    CRect fw;
    trio->m_wndFloat.GetWindowRect(&fw);
    // Taken by the floating window's caption band.
    const CPoint grab(fw.left + 300, fw.top + 5);
    trio->FilterMouseMessage(Mouse(WM_LBUTTONDOWN, &trio->m_wndFloat, grab.x, grab.y), &pane.header);
    ASSERT_EQ(trio->m_bDragging, 1);
    EXPECT_EQ(trio->m_nGrabX, 300);
    trio->FilterMouseMessage(Mouse(WM_MOUSEMOVE, nullptr, work.left + 500, work.top + 100), &pane.header);
    trio->FilterMouseMessage(Mouse(WM_LBUTTONUP, nullptr, work.left + 500, work.top + 100), &pane.header);
    EXPECT_FALSE(trio->m_wndAim.IsWindowVisible());
    PumpMessages(50);
    EXPECT_TRUE(Floating());
    EXPECT_EQ(container->m_nState, 1);
}

TEST_F(PaneContainer, AMoveWithoutTheButtonEndsADragWhoseReleaseNeverCame)
{
    Request(TRADE_PANE_DOCK, &pane);
    Request(TRADE_PANE_FLOAT, &pane);
    ASSERT_TRUE(Floating());
    CRect fw;
    trio->m_wndFloat.GetWindowRect(&fw);
    trio->FilterMouseMessage(Mouse(WM_LBUTTONDOWN, &trio->m_wndFloat, fw.left + 300, fw.top + 5), &pane.header);
    ASSERT_EQ(trio->m_bDragging, 1);
    // Moves reach the drag through the program's mouse watch, as the toolkit gives them.
    quint64 stamp = 1000;
    auto move = [&](int x, int y, Qt::MouseButtons held) {
        const QPointF global(x, y);
        QMouseEvent e(QEvent::MouseMove, frame.GetWidget()->mapFromGlobal(global), global, Qt::NoButton, held,
                      Qt::NoModifier);
        e.setTimestamp(++stamp);
        QApplication::sendEvent(frame.GetWidget(), &e);
    };
    move(work.left + 500, work.top + 100, Qt::LeftButton);
    EXPECT_EQ(trio->m_bDragging, 1);
    CRect held;
    trio->m_wndFloat.GetWindowRect(&held);
    EXPECT_EQ(held.left, work.left + 200);
    move(work.left + 700, work.top + 300, Qt::NoButton);
    EXPECT_EQ(trio->m_bDragging, 0);
    CRect after;
    trio->m_wndFloat.GetWindowRect(&after);
    EXPECT_EQ(after, held) << "the window followed a mouse without its button";
    PumpMessages(50);
    EXPECT_TRUE(Floating());
}

TEST_F(PaneContainer, ADraggedWindowStaysWithinReachOfTheWorkArea)
{
    Request(TRADE_PANE_DOCK, &pane);
    Request(TRADE_PANE_FLOAT, &pane);
    ASSERT_TRUE(Floating());
    CRect fw;
    trio->m_wndFloat.GetWindowRect(&fw);
    trio->FilterMouseMessage(Mouse(WM_LBUTTONDOWN, &trio->m_wndFloat, fw.left + 10, fw.top + 5), &pane.header);
    ASSERT_EQ(trio->m_bDragging, 1);
    struct
    {
        CPoint cursor;
        const char* edge;
    } cases[] = {
        {CPoint(work.left + 200, work.bottom - 1), "bottom"},
        {CPoint(work.left, work.top + 200), "left"},
        {CPoint(work.right - 1, work.top + 200), "right"},
    };
    for (const auto& k : cases) {
        // The grab point far inside the window pushes it past the edge.
        trio->m_nGrabX = k.edge == std::string("left") ? fw.Width() + 50 : 0;
        trio->m_nGrabY = 0;
        trio->FilterMouseMessage(Mouse(WM_MOUSEMOVE, nullptr, k.cursor.x, k.cursor.y), &pane.header);
        CRect now;
        trio->m_wndFloat.GetWindowRect(&now);
        const std::string edge = k.edge;
        if (edge == "bottom") {
            EXPECT_EQ(now.top, work.bottom - 30);
        } else if (edge == "left") {
            EXPECT_EQ(now.right, work.left + 15);
        } else {
            EXPECT_EQ(now.left, work.right - 15);
        }
    }
    // A cursor outside the work area leaves the window where it is.
    CRect before, after;
    trio->m_wndFloat.GetWindowRect(&before);
    trio->FilterMouseMessage(Mouse(WM_MOUSEMOVE, nullptr, work.right + 500, work.bottom + 500), &pane.header);
    trio->m_wndFloat.GetWindowRect(&after);
    EXPECT_EQ(before, after);
    trio->FilterMouseMessage(Mouse(WM_LBUTTONUP, nullptr, work.left + 10, work.top + 10), &pane.header);
}

TEST_F(PaneContainer, AFloatingWindowOffEveryScreenComesBack)
{
    Request(TRADE_PANE_DOCK, &pane);
    // The frame was left on a screen that is gone: the floating window,
    // centred on it, would show on none.
    frame.MoveWindow(-9000, -9000, 1200, 720);
    container->m_rcFloat = CRect(0, 0, 1200, 400);
    Request(TRADE_PANE_FLOAT, &pane);
    ASSERT_TRUE(Floating());
    CRect fw;
    trio->m_wndFloat.GetWindowRect(&fw);
    CRect shown;
    EXPECT_TRUE(shown.IntersectRect(fw, work)) << fw.left << "," << fw.top;
}

TEST_F(PaneContainer, TheFloatingSizeIsKeptForTheNextStart)
{
    Request(TRADE_PANE_DOCK, &pane);
    Request(TRADE_PANE_FLOAT, &pane);
    ASSERT_TRUE(Floating());
    CRect fw;
    trio->m_wndFloat.GetWindowRect(&fw);
    trio->m_wndFloat.MoveWindow(fw.left, fw.top, 1300, 450);
    // The program ends while the panel floats: the floating window stores
    // its size (the pane goes with it).
    trio.reset();
    EXPECT_EQ(GetUserSettingInt(u"IndentInfo", u"FloatWidth", 0), 1300);
    EXPECT_EQ(GetUserSettingInt(u"IndentInfo", u"FloatHeight", 0), 450);

    // The next start reads the size back and floats the docked pane at it.
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    habit->ResetMirrors();
    habit->m_nFloatWidth = GetUserSettingInt(u"IndentInfo", u"FloatWidth", 0);
    habit->m_nFloatHeight = GetUserSettingInt(u"IndentInfo", u"FloatHeight", 0);
    CPaneManager next;
    ASSERT_TRUE(next.Create(CRect(0, 500, 1200, 720), &frame));
    RecordingPane again;
    ASSERT_TRUE(again.CreateWnd(&next, CRect(0, 0, 1200, 220)));
    tagTradeDragWnds nextTrio;
    nextTrio.Create(&frame, &next);
    next.SendMessage(WM_TRADE_PANE_CONTAINER, TRADE_PANE_DOCK, reinterpret_cast<LPARAM>(again.GetSafeHwnd()));
    next.SendMessage(WM_TRADE_PANE_CONTAINER, TRADE_PANE_FLOAT, reinterpret_cast<LPARAM>(again.GetSafeHwnd()));
    ASSERT_EQ(nextTrio.m_wndFloat.m_pPane, &again);
    nextTrio.m_wndFloat.GetWindowRect(&fw);
    EXPECT_EQ(fw.Width(), 1300);
    EXPECT_EQ(fw.Height(), 450);
}
