#include "widgets/PngMenu.h"
#include "widgets/VirtualScreen.h"
#include "win/Input.h"
#include "win/ScrollBar.h"
#include "support/TestSupport.h"
#include "WidgetTestUtil.h"

#include <gtest/gtest.h>

#include <QTimer>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace widgettest;

namespace {

// A widget that records what reaches it and fills its area with a colour on
// layer 0 (and, when asked, a band on another layer).
class Probe : public CVirtualWnd
{
public:
    explicit Probe(std::string name, COLORREF color = RGB(200, 0, 0)) : m_color(color), m_name(std::move(name)) {}
    COLORREF m_color;
    std::vector<std::string>* log = nullptr;
    std::map<int, int> draws; // layer -> OnDraw calls
    std::vector<CPoint> points;
    std::vector<UINT> timers;
    std::vector<UINT> chars, keys;
    std::vector<short> wheels;
    std::vector<UINT> messages;
    int overlayLayer = -2; // a layer on which a band is drawn too
    COLORREF overlayColor = RGB(0, 0, 255);
    BOOL canFocus = TRUE;
    int cursorShape = -1; // IDC_* number to set, or none
    int* sharedTicks = nullptr;
    std::function<void()> onPress; // runs inside either button's press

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
        ++draws[layer];
        if (layer == 0) dc->FillSolidRect(0, 0, m_nWidth, m_nHeight, m_color);
        if (layer == overlayLayer) dc->FillSolidRect(0, 0, m_nWidth, 4, overlayColor);
    }
    BOOL CanFocus() override { return canFocus; }
    BOOL OnSetCursor(CPoint) override
    {
        if (cursorShape < 0) return FALSE;
        ::SetCursor(::LoadCursor(nullptr, MAKEINTRESOURCE(static_cast<uintptr_t>(cursorShape))));
        return TRUE;
    }
    void OnMouseEnter() override { Log("enter"); }
    void OnMouseLeave() override { Log("leave"); }
    void OnMouseMove(CPoint pt) override { Log("move", pt); }
    void OnLButtonDown(CPoint pt) override
    {
        Log("ldown", pt);
        if (onPress) onPress();
    }
    void OnLButtonUp(CPoint pt) override { Log("lup", pt); }
    void OnLButtonDblClk(CPoint pt) override { Log("ldbl", pt); }
    void OnRButtonDown(CPoint pt) override
    {
        Log("rdown", pt);
        if (onPress) onPress();
    }
    void OnRButtonUp(CPoint pt) override { Log("rup", pt); }
    void OnMouseWheel(short d) override { wheels.push_back(d); }
    void OnChar(UINT c) override { chars.push_back(c); }
    void OnKeyUp(UINT c) override { keys.push_back(c); }
    void OnTimer(UINT id) override
    {
        timers.push_back(id);
        if (sharedTicks) ++*sharedTicks;
    }
    void OnMessage(UINT m, WPARAM, LPARAM) override { messages.push_back(m); }

private:
    void Log(const char* what, CPoint pt = CPoint(-9, -9))
    {
        std::string s = m_name + ":" + what;
        if (pt.x != -9) s += "(" + std::to_string(pt.x) + "," + std::to_string(pt.y) + ")";
        if (log) log->push_back(s);
    }
    std::string m_name;
};

class HostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.CreateWnd(nullptr, CRect(0, 0, 400, 300), u"host", true));
        host.AddLayer(0);
        host.AddLayer(1);
        host.AddLayer(2);
        // Parent P at (10,10)-(210,210); its child C at (30,30)-(130,130) on
        // the host; S overlaps P and is added after it; E is elsewhere.
        for (Probe* p : {&P, &C, &S, &E}) p->log = &log;
        host.AddWnd(&P, nullptr, TRUE, CRect(10, 10, 210, 210));
        host.AddWnd(&C, &P, TRUE, CRect(20, 20, 120, 120));
        host.AddWnd(&S, nullptr, TRUE, CRect(150, 150, 300, 280));
        host.AddWnd(&E, nullptr, TRUE, CRect(320, 10, 390, 80));
        w = host.GetWidget();
        ASSERT_NE(w, nullptr);
        PumpMessages(20);
    }
    void ResetDraws()
    {
        for (Probe* p : {&P, &C, &S, &E}) p->draws.clear();
    }

    std::vector<std::string> log;
    Probe P{"P", RGB(200, 0, 0)}, C{"C", RGB(0, 200, 0)}, S{"S", RGB(0, 0, 200)}, E{"E", RGB(200, 200, 0)};
    CVirtualScreen host;
    QWidget* w = nullptr;
};

TEST_F(HostTest, ClicksReachTheFrontmostWidgetInItsOwnCoordinates)
{
    Click(w, QPoint(50, 60)); // inside the child
    Click(w, QPoint(15, 15)); // the parent only
    Click(w, QPoint(180, 180)); // P and S overlap: P was added first
    Click(w, QPoint(250, 250)); // S only
    Click(w, QPoint(395, 295)); // nobody
    const std::vector<std::string> want = {"C:ldown(20,30)",   "C:lup(20,30)",   "P:ldown(5,5)",     "P:lup(5,5)",
                                           "P:ldown(170,170)", "P:lup(170,170)", "S:ldown(100,100)", "S:lup(100,100)"};
    std::vector<std::string> clicks;
    for (const auto& s : log)
        if (s.find("down") != std::string::npos || s.find("up") != std::string::npos) clicks.push_back(s);
    EXPECT_EQ(clicks, want);
    EXPECT_EQ(host.HitTestWnd(CPoint(50, 60)), &C);
}

TEST_F(HostTest, ChildOutsideItsParentIsHitOnlyInsideTheParent)
{
    Probe D("D");
    D.log = &log;
    host.AddWnd(&D, &P, TRUE, CRect(150, 150, 300, 300)); // host (160,160)-(310,310), clipped by P at 210
    EXPECT_EQ(host.HitTestWnd(CPoint(200, 200)), &D);
    EXPECT_EQ(host.HitTestWnd(CPoint(215, 215)), &S);
    EXPECT_EQ(host.GetNodeVisibleRect(nullptr), CRect());
    host.ShowWnd(&P, FALSE);
    // Hidden through the parent: neither the child nor the parent is hit.
    EXPECT_EQ(host.HitTestWnd(CPoint(50, 60)), nullptr);
    EXPECT_EQ(host.HitTestWnd(CPoint(200, 200)), &S);
    EXPECT_FALSE(host.IsWndShown(&C));
}

TEST_F(HostTest, HoverFollowsTheMouseAndLeavingTheHostEndsIt)
{
    Move(w, QPoint(50, 60));
    Move(w, QPoint(51, 60));
    Move(w, QPoint(15, 15));
    Leave(w);
    const std::vector<std::string> want = {"C:enter", "C:move(20,30)", "C:move(21,30)", "C:leave",
                                           "P:enter", "P:move(5,5)",   "P:leave"};
    EXPECT_EQ(log, want);
    EXPECT_EQ(host.GetHoverWnd(), nullptr);
}

TEST_F(HostTest, PressingWidgetKeepsTheMovesUntilItsRelease)
{
    Press(w, QPoint(50, 60));
    Move(w, QPoint(280, 250), Qt::LeftButton); // over S, outside C
    Press(w, QPoint(280, 250), Qt::RightButton, Qt::LeftButton); // the other button: not delivered
    Release(w, QPoint(280, 250), Qt::RightButton);
    Release(w, QPoint(280, 250));
    Move(w, QPoint(281, 250));
    // Hover changes while the button is held; the moves stay with C.
    const std::vector<std::string> want = {"C:ldown(20,30)", "S:enter", "C:move(250,220)", "C:lup(250,220)",
                                           "S:move(131,100)"};
    EXPECT_EQ(log, want);
}

TEST_F(HostTest, LeavingWithTheButtonHeldReleasesAtMinusOne)
{
    Move(w, QPoint(50, 60));
    Press(w, QPoint(50, 60));
    Leave(w);
    ASSERT_GE(log.size(), 2u);
    EXPECT_EQ(log[log.size() - 2], "C:lup(-1,-1)");
    EXPECT_EQ(log.back(), "C:leave");
    // The release that follows outside the host reaches nobody.
    log.clear();
    Release(w, QPoint(500, 500));
    EXPECT_TRUE(log.empty());
}

// A press that opens a menu: the person lets the button go over the menu and
// clicks its item there, so the host never hears that release. The next
// press of either button must act all the same.
TEST_F(HostTest, APressWhoseMenuTookItsReleaseLeavesNoButtonHeld)
{
    for (Qt::MouseButton button : {Qt::LeftButton, Qt::RightButton}) {
        SCOPED_TRACE(button == Qt::LeftButton ? "left" : "right");
        const std::string up = button == Qt::LeftButton ? "lup" : "rup";
        log.clear();
        UINT chosen = 0;
        C.onPress = [&] {
            CPngMenu menu;
            menu.InsertItem(0, MF_BYPOSITION | MF_STRING, 7, u"MACD");
            QTimer::singleShot(0, [button] {
                CWnd* menuWnd = CPngMenu::GetTrackingWindow();
                ASSERT_NE(menuWnd, nullptr);
                QWidget* m = menuWnd->GetWidget();
                Release(m, QPoint(1, 1), button); // the opening press ends over the menu's edge
                Click(m, QPoint(20, 18)); // the first item
            });
            chosen = menu.TrackPopupMenu(100, 100, &host);
        };
        Move(w, QPoint(50, 60));
        Press(w, QPoint(50, 60), button);
        C.onPress = nullptr;
        EXPECT_EQ(chosen, 7u);
        const std::vector<std::string> pressed = {"C:enter", "C:move(20,30)",
                                                  button == Qt::LeftButton ? "C:ldown(20,30)" : "C:rdown(20,30)",
                                                  "C:" + up + "(-1,-1)", "C:leave"};
        EXPECT_EQ(log, pressed);
        EXPECT_EQ(host.GetCaptureWnd(), nullptr);
        log.clear();
        Move(w, QPoint(330, 40));
        Press(w, QPoint(330, 40), button);
        Release(w, QPoint(330, 40), button);
        const std::vector<std::string> next = {"E:enter", "E:move(10,30)",
                                               button == Qt::LeftButton ? "E:ldown(10,30)" : "E:rdown(10,30)",
                                               "E:" + up + "(10,30)"};
        EXPECT_EQ(log, next);
        Leave(w);
    }
}

// However the release was lost, a second press of the same button tells it:
// the first press ends at (-1, -1) and the second is taken.
TEST_F(HostTest, ASecondPressOfTheHeldButtonEndsTheFirst)
{
    Press(w, QPoint(50, 60));
    Press(w, QPoint(330, 40));
    Release(w, QPoint(330, 40));
    const std::vector<std::string> want = {"C:ldown(20,30)", "C:lup(-1,-1)", "E:ldown(10,30)", "E:lup(10,30)"};
    EXPECT_EQ(log, want);
}

TEST_F(HostTest, HidingTheCapturedWidgetsParentDropsTheRelease)
{
    Press(w, QPoint(50, 60));
    host.ShowWnd(&P, FALSE);
    log.clear();
    Release(w, QPoint(50, 60));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(host.GetCaptureWnd(), nullptr);
}

TEST_F(HostTest, DoubleClickGoesToTheLastReleasingWidget)
{
    Press(w, QPoint(50, 60));
    Release(w, QPoint(50, 60));
    Mouse(w, QEvent::MouseButtonDblClick, QPoint(52, 60), Qt::LeftButton, Qt::LeftButton);
    Release(w, QPoint(52, 60));
    const std::vector<std::string> want = {"C:ldown(20,30)", "C:lup(20,30)", "C:ldbl(22,30)"};
    EXPECT_EQ(log, want);
}

TEST_F(HostTest, FocusFollowsPressesOfFocusableWidgetsOnly)
{
    S.canFocus = FALSE;
    host.SetDefaultFocus(&E);
    host.SetDefaultFocus(&S); // a focus exists already: no change
    EXPECT_EQ(host.GetFocusWnd(), &E);
    Click(w, QPoint(50, 60));
    EXPECT_EQ(host.GetFocusWnd(), &C);
    Click(w, QPoint(250, 250)); // S cannot take the focus
    EXPECT_EQ(host.GetFocusWnd(), &C);
    Key(w, QEvent::KeyPress, Qt::Key_A, "a");
    Key(w, QEvent::KeyRelease, Qt::Key_A, "a");
    Wheel(w, QPoint(250, 250), -120);
    EXPECT_EQ(C.chars, std::vector<UINT>{'a'});
    EXPECT_EQ(C.keys, std::vector<UINT>{'A'});
    EXPECT_EQ(C.wheels, std::vector<short>{-120});
    EXPECT_TRUE(S.chars.empty());
}

TEST_F(HostTest, CursorComesFromTheWidgetOrItsAncestorsElseTheArrow)
{
    P.cursorShape = 32644; // IDC_SIZEWE
    Move(w, QPoint(50, 60)); // C says nothing, its parent sets the cursor
    EXPECT_EQ(w->cursor().shape(), Qt::SizeHorCursor);
    Move(w, QPoint(250, 250));
    EXPECT_EQ(w->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(HostTest, WidgetTimersReachTheirWidgetAndDieWithIt)
{
    host.SetWndTimer(&C, 7, 5);
    host.SetWndTimer(&C, 7, 5); // the same own id twice: two host timers
    ASSERT_TRUE(testsupport::WaitUntil([&] { return C.timers.size() >= 6; }));
    for (UINT id : C.timers) EXPECT_EQ(id, 7u);

    int ticks = 0;
    auto doomed = std::make_unique<Probe>("X");
    doomed->sharedTicks = &ticks;
    host.AddWnd(doomed.get(), nullptr, TRUE, CRect(0, 250, 20, 270));
    host.SetWndTimer(doomed.get(), 1, 5);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ticks > 0; }));
    doomed.reset(); // deleted while its timer runs
    const int after = ticks;
    const size_t before = C.timers.size();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return C.timers.size() > before + 4; }));
    EXPECT_EQ(ticks, after);

    EXPECT_TRUE(host.KillWndTimer(&C, 7));
    PumpMessages(20);
    const size_t stopped = C.timers.size();
    PumpMessages(40);
    EXPECT_EQ(C.timers.size(), stopped);
}

TEST_F(HostTest, DeletedWidgetIsNeitherHitNorCalled)
{
    auto doomed = std::make_unique<Probe>("X");
    doomed->log = &log;
    host.AddWnd(doomed.get(), nullptr, TRUE, CRect(320, 100, 390, 200));
    Move(w, QPoint(330, 150));
    Press(w, QPoint(330, 150));
    doomed.reset(); // hovered and captured
    log.clear();
    Move(w, QPoint(331, 150), Qt::LeftButton);
    Release(w, QPoint(331, 150));
    Leave(w);
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(host.HitTestWnd(CPoint(330, 150)), nullptr);
    Grab(w); // painting skips it
}

TEST_F(HostTest, PrivateMessagesBelowTheMarkReachTheirWidget)
{
    host.RegisterWndMessage(&C, 1229);
    EXPECT_EQ(host.SendMessage(1229, 1, 2), 0);
    host.SendMessage(1230, 1, 2); // at the mark
    host.SendMessage(1000, 1, 2); // below 1024
    EXPECT_EQ(C.messages, std::vector<UINT>{1229});
    host.RegisterWndMessage(&E, 1100); // a lower number keeps the higher one routed
    host.SendMessage(1100, 0, 0);
    host.SendMessage(1229, 0, 0);
    EXPECT_EQ(E.messages, std::vector<UINT>{1100});
    EXPECT_EQ(C.messages, (std::vector<UINT>{1229, 1229}));
}

// A widget with a command handler and a pre-translation that eats key presses.
class Commander : public Probe
{
public:
    Commander() : Probe("K") {}
    std::vector<UINT> commands;
    int pretranslated = 0;
    void OnOk() { commands.push_back(601); }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        ++pretranslated;
        return msg->message == WM_KEYDOWN;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Commander, CVirtualWnd)
ON_COMMAND(601, OnOk)
END_MESSAGE_MAP()

TEST_F(HostTest, CommandsAndPreTranslationOfAttachedControlsGoToTheirWidget)
{
    Commander k;
    host.AddWnd(&k, nullptr, TRUE, CRect(0, 250, 40, 290));
    CWnd ctrl, stranger;
    ASSERT_TRUE(ctrl.CreateWnd(&host, CRect(0, 0, 10, 10), u"", true));
    ASSERT_TRUE(stranger.CreateWnd(&host, CRect(0, 0, 10, 10), u"", true));
    host.AddWndControl(&k, &ctrl, 601, TRUE, u"", CRect(0, 0, 10, 10));
    host.SendMessage(WM_COMMAND, MAKEWPARAM(601, 0), 0);
    host.SendMessage(WM_COMMAND, MAKEWPARAM(602, 0), 0); // no such control
    EXPECT_EQ(k.commands, std::vector<UINT>{601});
    MSG key{ctrl.GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    MSG chr{ctrl.GetSafeHwnd(), WM_CHAR, 'a', 0, 0, {0, 0}};
    MSG other{stranger.GetSafeHwnd(), WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    EXPECT_TRUE(host.PreTranslateMessage(&key));
    EXPECT_FALSE(host.PreTranslateMessage(&chr));
    EXPECT_FALSE(host.PreTranslateMessage(&other));
    EXPECT_EQ(k.pretranslated, 2);
}

TEST_F(HostTest, AttachedControlsFollowTheirWidget)
{
    CWnd ctrl;
    ASSERT_TRUE(ctrl.CreateWnd(&host, CRect(0, 0, 10, 10), u"", true));
    host.AddWndControl(&C, &ctrl, 501, TRUE, u"tip", CRect(5, 5, 25, 15));
    CRect r;
    ctrl.GetWindowRect(&r);
    CPoint tl(r.left, r.top);
    host.ScreenToClient(&tl);
    EXPECT_EQ(tl, CPoint(35, 35));
    host.MoveWnd(&P, CRect(50, 10, 250, 210));
    ctrl.GetWindowRect(&r);
    tl = CPoint(r.left, r.top);
    host.ScreenToClient(&tl);
    EXPECT_EQ(tl, CPoint(75, 35));
    host.ShowWnd(&P, FALSE); // the control's widget is no longer shown
    EXPECT_FALSE(ctrl.IsWindowVisible());
    host.ShowWnd(&P, TRUE);
    EXPECT_TRUE(ctrl.IsWindowVisible());
    // The owner destroys its control first: the host passes over it.
    ctrl.DestroyWindow();
    host.MoveWnd(&P, CRect(10, 10, 210, 210));
    host.ShowWnd(&P, FALSE);
}

TEST_F(HostTest, TipTextBelongsToTheHoveredWidget)
{
    host.SetTipText(u"nobody hovered");
    EXPECT_TRUE(w->toolTip().isEmpty());
    Move(w, QPoint(50, 60));
    host.SetTipText(u"Gold");
    EXPECT_EQ(w->toolTip(), QString("Gold"));
    host.SetTipText(u"");
    EXPECT_TRUE(w->toolTip().isEmpty());
}

// ---- painting ------------------------------------------------------------------

TEST_F(HostTest, PaintsEachWidgetInItsColourChildrenOverParents)
{
    const QImage img = Grab(w);
    EXPECT_EQ(Pixel(img, 15, 15), RGB(200, 0, 0)); // P
    EXPECT_EQ(Pixel(img, 50, 60), RGB(0, 200, 0)); // C over P
    EXPECT_EQ(Pixel(img, 180, 180), RGB(200, 0, 0)); // P over S (added first)
    EXPECT_EQ(Pixel(img, 250, 250), RGB(0, 0, 200)); // S
}

TEST_F(HostTest, RepaintsOnlyTheInvalidatedLayersAndWidgets)
{
    Grab(w);
    ResetDraws();
    C.overlayLayer = 2;
    host.InvalidateWnd(2, &C);
    Grab(w);
    // Layer 2 rebuilt from layer 1 within C's area: only C draws, only there.
    EXPECT_EQ(C.draws[2], 1);
    EXPECT_EQ(C.draws[0] + C.draws[1], 0);
    EXPECT_EQ(E.draws[0] + E.draws[1] + E.draws[2], 0);
    EXPECT_EQ(S.draws[0] + S.draws[1] + S.draws[2], 0);

    ResetDraws();
    host.InvalidateWnd(0, &E);
    Grab(w);
    EXPECT_EQ(E.draws[0], 1);
    EXPECT_EQ(E.draws[1], 1);
    EXPECT_EQ(E.draws[2], 1);
    EXPECT_EQ(C.draws[0], 0);
}

TEST_F(HostTest, WidgetBetweenTwoDirtyRectanglesIsNotAskedToDraw)
{
    Grab(w);
    ResetDraws();
    host.InvalidateLayerRect(0, CRect(0, 0, 5, 5));
    host.InvalidateLayerRect(0, CRect(395, 290, 400, 300));
    Grab(w);
    EXPECT_EQ(E.draws[0], 0);
    EXPECT_EQ(C.draws[0], 0);
    EXPECT_TRUE(host.IsLayerRectDirty(0, CRect(100, 100, 101, 101))); // no marks left: dirty everywhere
    EXPECT_FALSE(host.IsLayerRectDirty(7, CRect(0, 0, 1, 1)));
}

TEST_F(HostTest, PixelsOutsideTheInvalidatedAreaStayAsTheyWere)
{
    Grab(w);
    // Both change colour, only E is invalidated.
    E.m_color = RGB(0, 255, 255);
    S.m_color = RGB(255, 255, 255);
    host.InvalidateWnd(0, &E);
    QImage img = Grab(w);
    EXPECT_EQ(Pixel(img, 350, 50), RGB(0, 255, 255));
    EXPECT_EQ(Pixel(img, 250, 250), RGB(0, 0, 200));
    // A part of a widget: only that part.
    S.m_color = RGB(10, 20, 30);
    const CRect part(70, 70, 80, 80); // host (220,220)-(230,230)
    host.InvalidateWnd(0, &S, &part);
    img = Grab(w);
    EXPECT_EQ(Pixel(img, 225, 225), RGB(10, 20, 30));
    EXPECT_EQ(Pixel(img, 240, 240), RGB(0, 0, 200));
}

// Several rectangles of a widget at once (a cursor's old and new marks):
// each piece within the widget repaints on the layer and those above it, a
// piece past the widget's edge is cut there, and nothing else repaints.
TEST_F(HostTest, SeveralRectanglesOfAWidgetRepaintJustThosePieces)
{
    Grab(w);
    ResetDraws();
    S.m_color = RGB(10, 20, 30);
    P.m_color = RGB(1, 2, 3);
    // In S's coordinates: a piece given twice, one past S's right edge and
    // one wholly above S, over P.
    host.InvalidateWndRects(0, &S,
                            {CRect(70, 70, 80, 80), CRect(70, 70, 80, 80), CRect(140, 10, 200, 20), CRect(0, -150, 10, -100)});
    QImage img = Grab(w);
    EXPECT_EQ(Pixel(img, 225, 225), RGB(10, 20, 30));
    EXPECT_EQ(Pixel(img, 295, 165), RGB(10, 20, 30));
    EXPECT_EQ(Pixel(img, 240, 240), RGB(0, 0, 200)); // between the pieces
    EXPECT_EQ(Pixel(img, 155, 20), RGB(200, 0, 0)); // outside S: P keeps its picture
    EXPECT_EQ(S.draws[0], 1);
    EXPECT_EQ(S.draws[2], 1);
    EXPECT_EQ(P.draws[0] + P.draws[1] + P.draws[2], 0);
    EXPECT_EQ(E.draws[0] + C.draws[0], 0);

    // Nothing given, or nothing within the widget: nothing repaints.
    ResetDraws();
    host.InvalidateWndRects(0, &S, {});
    host.InvalidateWndRects(0, &S, {CRect(200, 0, 260, 40)});
    img = Grab(w);
    EXPECT_EQ(S.draws[0] + S.draws[1] + S.draws[2], 0);
    EXPECT_EQ(Pixel(img, 250, 250), RGB(0, 0, 200));
}

TEST_F(HostTest, HigherLayerLiesOverLowerAndResizeRepaintsAll)
{
    E.overlayLayer = 1;
    host.InvalidateWnd(0, &E);
    QImage img = Grab(w);
    EXPECT_EQ(Pixel(img, 340, 11), RGB(0, 0, 255)); // E's band on layer 1
    EXPECT_EQ(Pixel(img, 340, 40), RGB(200, 200, 0));
    ResetDraws();
    host.MoveWindow(0, 0, 420, 320);
    PumpMessages(20);
    Grab(w);
    for (Probe* p : {&P, &C, &S, &E})
        for (int layer : {0, 1, 2}) EXPECT_EQ(p->draws[layer], 1) << layer;
    const tagLayerBits bits = host.GetLayerBits(1);
    EXPECT_NE(bits.pBits, nullptr);
    EXPECT_EQ(bits.nWidth, 420);
    EXPECT_EQ(bits.nHeight, 320);
    EXPECT_EQ(host.GetLayerBits(9).pBits, nullptr);
}

TEST_F(HostTest, MiddleLayerWithNothingOnItPassesTheLayerBelowThrough)
{
    Grab(w); // nothing is drawn on layer 1 yet
    P.m_color = RGB(10, 100, 10);
    host.InvalidateWnd(0, &P);
    QImage img = Grab(w);
    EXPECT_EQ(Pixel(img, 15, 15), RGB(10, 100, 10));

    // Drawn on later: shown over layer 0, which stays right around it.
    E.overlayLayer = 1;
    host.InvalidateWnd(1, &E);
    img = Grab(w);
    EXPECT_EQ(Pixel(img, 340, 11), RGB(0, 0, 255));
    EXPECT_EQ(Pixel(img, 340, 40), RGB(200, 200, 0));
    host.InvalidateLayerRect(2, CRect(0, 0, 400, 300)); // rebuilt from layer 1 everywhere
    img = Grab(w);
    EXPECT_EQ(Pixel(img, 15, 15), RGB(10, 100, 10));
    EXPECT_EQ(Pixel(img, 340, 11), RGB(0, 0, 255));

    // Taken off again: what lies below shows, also after it changes.
    E.overlayLayer = -2;
    host.InvalidateWnd(1, &E);
    img = Grab(w);
    EXPECT_EQ(Pixel(img, 340, 11), RGB(200, 200, 0));
    P.m_color = RGB(1, 2, 3);
    host.InvalidateWnd(0, &P);
    E.m_color = RGB(9, 9, 9);
    host.InvalidateWnd(0, &E);
    img = Grab(w);
    EXPECT_EQ(Pixel(img, 15, 15), RGB(1, 2, 3));
    EXPECT_EQ(Pixel(img, 340, 11), RGB(9, 9, 9));

    // Drawn on once more: the layer takes everything below it that changed
    // meanwhile, so a later rebuild from it shows no old picture.
    E.overlayLayer = 1;
    host.InvalidateWnd(1, &E);
    host.InvalidateLayerRect(2, CRect(0, 0, 400, 300));
    img = Grab(w);
    EXPECT_EQ(Pixel(img, 15, 15), RGB(1, 2, 3));
    EXPECT_EQ(Pixel(img, 50, 60), RGB(0, 200, 0));
    EXPECT_EQ(Pixel(img, 340, 11), RGB(0, 0, 255));
    EXPECT_EQ(Pixel(img, 340, 40), RGB(9, 9, 9));
}

TEST_F(HostTest, WindowDrawingStaysOffTheLayersBelowTheTop)
{
    // A widget drawing on the window itself: the top layer is the window's
    // picture, yet a rebuild of the top from below shows no stale drawing.
    class WindowBand : public Probe
    {
    public:
        WindowBand() : Probe("B", RGB(5, 5, 5)) {}
        bool band = true;
        void OnDraw(int layer, CDC* dc) override
        {
            Probe::OnDraw(layer, dc);
            if (layer == -1 && band) dc->FillSolidRect(0, 0, m_nWidth, 3, RGB(250, 250, 250));
        }
    } b;
    host.AddWnd(&b, nullptr, TRUE, CRect(20, 240, 100, 280));
    QImage img = Grab(w);
    EXPECT_EQ(Pixel(img, 30, 241), RGB(250, 250, 250));
    EXPECT_EQ(Pixel(img, 30, 250), RGB(5, 5, 5));
    b.band = false;
    host.InvalidateLayerRect(2, CRect(0, 0, 400, 300));
    img = Grab(w);
    EXPECT_EQ(Pixel(img, 30, 241), RGB(5, 5, 5));
    EXPECT_EQ(Pixel(img, 15, 15), RGB(200, 0, 0));
}

// A widget that says where it draws on the top layer: elsewhere the window
// shows the layers below directly, and the top layer's own pixels there are
// filled again only when something reads or draws on them.
TEST_F(HostTest, TheTopLayerWhereItsWidgetsDrawNothingShowsTheLayersBelow)
{
    class Titled : public Probe
    {
    public:
        Titled() : Probe("T", RGB(40, 40, 40)) {}
        bool inkKnown = true;
        void OnDraw(int layer, CDC* dc) override
        {
            Probe::OnDraw(layer, dc);
            if (layer != 2) return;
            dc->FillSolidRect(0, 0, m_nWidth, 5, RGB(250, 250, 0)); // its title band
            dc->FillSolidRect(10, 30, 5, 5, RGB(0, 250, 250)); // outside what it declares
        }
        BOOL GetTopLayerInk(int layer, std::vector<CRect>& rects) override
        {
            if (!inkKnown) return FALSE;
            if (layer == 2) rects.emplace_back(0, 0, m_nWidth, 5);
            return TRUE;
        }
    } t;
    host.AddWnd(&t, nullptr, TRUE, CRect(220, 100, 320, 200));
    QImage img = Grab(w);
    EXPECT_EQ(Pixel(img, 250, 102), RGB(250, 250, 0)) << "the band it declared";
    EXPECT_EQ(Pixel(img, 232, 132), RGB(40, 40, 40)) << "drawing outside its ink never shows";
    EXPECT_EQ(Pixel(img, 15, 15), RGB(200, 0, 0)) << "other widgets as before";

    // Layer 0 changes: the window shows it through the top layer at once.
    t.m_color = RGB(90, 10, 10);
    host.InvalidateWnd(0, &t);
    img = Grab(w);
    EXPECT_EQ(Pixel(img, 250, 140), RGB(90, 10, 10));
    EXPECT_EQ(Pixel(img, 250, 102), RGB(250, 250, 0));

    // The top layer's pixels read outside the paint are whole.
    const tagLayerBits bits = host.GetLayerBits(2);
    ASSERT_NE(bits.pBits, nullptr);
    const QImage top(static_cast<const uchar*>(bits.pBits), bits.nWidth, bits.nHeight, bits.nWidth * 4,
                     QImage::Format_RGB32);
    EXPECT_EQ(Pixel(top, 250, 140), RGB(90, 10, 10));
    EXPECT_EQ(Pixel(top, 15, 15), RGB(200, 0, 0));

    // Marks on the window over an area the top layer left to the one below.
    t.m_color = RGB(10, 90, 10);
    host.InvalidateWnd(0, &t);
    Grab(w);
    CDC* dc = host.GetWndDC(-1, &t);
    ASSERT_NE(dc, nullptr);
    dc->FillSolidRect(40, 40, 4, 4, RGB(255, 255, 255));
    host.ReleaseWndDC(-1, dc);
    img = Grab(w);
    EXPECT_EQ(Pixel(img, 261, 141), RGB(255, 255, 255));
    EXPECT_EQ(Pixel(img, 305, 170), RGB(10, 90, 10));

    // Without a declaration the whole widget may draw there again.
    t.inkKnown = false;
    host.InvalidateWnd(2, &t);
    img = Grab(w);
    EXPECT_EQ(Pixel(img, 232, 132), RGB(0, 250, 250));
    EXPECT_EQ(Pixel(img, 305, 170), RGB(10, 90, 10));
}

// Writes one pixel straight into the layer's bits while it draws, with the
// reserved byte left at 0.
class BitsWriter : public Probe
{
public:
    BitsWriter() : Probe("W") {}
    void OnDraw(int layer, CDC* dc) override
    {
        Probe::OnDraw(layer, dc);
        if (layer != 1) return;
        const tagLayerBits bits = m_pScreen->GetLayerBits(1);
        auto* px = static_cast<uint8_t*>(bits.pBits) + (250 * bits.nWidth + 30) * 4;
        px[0] = 0x30;
        px[1] = 0x20;
        px[2] = 0x10;
        px[3] = 0;
    }
};

TEST_F(HostTest, LayerBitsAreBlueGreenRedFromTheTop)
{
    Grab(w);
    const tagLayerBits bits = host.GetLayerBits(0);
    const auto* px = static_cast<const uint8_t*>(bits.pBits) + (60 * bits.nWidth + 50) * 4; // inside C
    EXPECT_EQ(px[0], 0);
    EXPECT_EQ(px[1], 200);
    EXPECT_EQ(px[2], 0);

    BitsWriter bw;
    host.AddWnd(&bw, nullptr, TRUE, CRect(20, 240, 60, 260));
    const QImage img = Grab(w);
    EXPECT_EQ(Pixel(img, 30, 250), RGB(0x10, 0x20, 0x30)); // shown, reserved byte or not
    EXPECT_EQ(Pixel(img, 31, 250), RGB(200, 0, 0));
}

TEST_F(HostTest, MarksOnTheWindowStayUntilTheirAreaIsRepainted)
{
    Grab(w);
    auto mark = [&] {
        CDC* dc = host.GetWndDC(-1, &E);
        ASSERT_NE(dc, nullptr);
        CPen pen(PS_SOLID, 1, RGB(255, 255, 255));
        CPen* old = dc->SelectObject(&pen);
        dc->SetROP2(R2_XORPEN);
        dc->MoveTo(0, 10);
        dc->LineTo(200, 10); // clipped to E (70 wide)
        dc->SelectObject(old);
        host.ReleaseWndDC(-1, dc);
    };
    mark();
    QImage img = Grab(w);
    EXPECT_EQ(Pixel(img, 330, 20), RGB(200, 200, 0) ^ RGB(255, 255, 255));
    EXPECT_EQ(Pixel(img, 395, 20), RGB(0, 0, 0)); // right of E: the line was clipped to E
    mark(); // drawn again by exclusive-or: gone
    img = Grab(w);
    EXPECT_EQ(Pixel(img, 330, 20), RGB(200, 200, 0));
    mark();
    host.InvalidateWnd(0, &E); // a repaint of the area removes it too
    img = Grab(w);
    EXPECT_EQ(Pixel(img, 330, 20), RGB(200, 200, 0));
}

TEST_F(HostTest, LayerContextOutsideThePaintIsMovedAndClippedToTheWidget)
{
    Grab(w);
    CDC* dc = host.GetWndDC(1, &E);
    ASSERT_NE(dc, nullptr);
    EXPECT_EQ(host.GetWndDC(1, &C), dc); // nested: as prepared by the first request
    dc->FillSolidRect(0, 0, 500, 5, RGB(1, 2, 3));
    host.ReleaseWndDC(1, dc);
    host.ReleaseWndDC(1, dc);
    host.InvalidateLayerRect(2, CRect(0, 0, 400, 300));
    const QImage img = Grab(w);
    EXPECT_EQ(Pixel(img, 321, 11), RGB(1, 2, 3));
    EXPECT_EQ(Pixel(img, 319, 11), Pixel(img, 319, 30)); // left of E: untouched
    EXPECT_EQ(host.GetWndDC(5, &E), nullptr);
}

} // namespace

namespace {

class Scroller : public Probe
{
public:
    Scroller() : Probe("B") {}
    std::vector<std::pair<UINT, int>> scrolls;
    void OnScroll(UINT id, int pos) override { scrolls.emplace_back(id, pos); }
};

TEST_F(HostTest, ScrollBarMovesReachTheWidgetThatAttachedIt)
{
    Scroller b;
    host.AddWnd(&b, nullptr, TRUE, CRect(320, 100, 390, 290));
    CScrollBar bar;
    ASSERT_TRUE(bar.Create(SBS_VERT, CRect(0, 0, 12, 100), &host, 601));
    host.AddWndControl(&b, &bar, 601, TRUE, u"", CRect(50, 0, 62, 180));
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100, 10, 50, 0};
    bar.SetScrollInfo(&si);
    const LPARAM h = reinterpret_cast<LPARAM>(bar.GetSafeHwnd());
    struct Case
    {
        int code;
        int track;
        int want;
    };
    const Case cases[] = {
        {SB_LINEDOWN, 0, 51}, {SB_LINEUP, 0, 50},      {SB_PAGEDOWN, 0, 60},
        {SB_PAGEUP, 0, 50},   {SB_THUMBTRACK, 75, 75}, {SB_BOTTOM, 0, 90}, // at most max - page
        {SB_TOP, 0, 0},       {SB_LINEUP, 0, 0}, // at least min: unchanged, not reported
        {SB_ENDSCROLL, 0, 0},
    };
    std::vector<std::pair<UINT, int>> want;
    for (const Case& c : cases) {
        const int before = bar.GetScrollPos();
        host.SendMessage(WM_VSCROLL, MAKEWPARAM(c.code, c.track), h);
        EXPECT_EQ(bar.GetScrollPos(), c.want) << c.code;
        if (c.want != before) want.emplace_back(601u, c.want);
    }
    EXPECT_EQ(b.scrolls, want);
    host.SendMessage(WM_VSCROLL, MAKEWPARAM(SB_LINEDOWN, 0), 0); // the window's own bar: ignored
    EXPECT_EQ(bar.GetScrollPos(), 0);
}

} // namespace
