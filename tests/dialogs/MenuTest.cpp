#include "widgets/PngMenu.h"
#include "widgets/PopMenuWnd.h"
#include "support/TestSupport.h"
#include "WidgetTestUtil.h"

#include <QGuiApplication>
#include <QScreen>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

using namespace widgettest;

using testsupport::WaitUntil;

namespace {

// Acts on the tracked menu window from inside TrackPopupMenu's loop.
UINT Track(CPngMenu& menu, std::function<void(CWnd*)> act)
{
    QTimer::singleShot(0, [act] {
        ASSERT_TRUE(WaitUntil(
            [] { return CPngMenu::GetTrackingWindow() && CPngMenu::GetTrackingWindow()->IsWindowVisible(); }));
        act(CPngMenu::GetTrackingWindow());
    });
    return menu.TrackPopupMenu(100, 100, nullptr);
}

void BuildMenu(CPngMenu& m)
{
    ASSERT_TRUE(m.InsertItem(0, MF_BYPOSITION, 501, u"Show"));
    ASSERT_TRUE(m.InsertItem(1, MF_BYPOSITION | MF_SEPARATOR, 0, u""));
    ASSERT_TRUE(m.InsertItem(2, MF_BYPOSITION | MF_GRAYED, 502, u"Disabled"));
    ASSERT_TRUE(m.InsertItem(3, MF_BYPOSITION, 503, u"Exit"));
    m.m_pFirstItem = m.GetItem(0);
    m.m_pLastItem = m.GetItem(3);
}

TEST(PngMenuTest, InsertsOnlyByPositionAndMirrorsTheTree)
{
    CPngMenu m;
    EXPECT_FALSE(m.InsertItem(0, MF_BYCOMMAND, 1, u"x"));
    EXPECT_EQ(m.GetItemCount(), 0);
    BuildMenu(m);
    EXPECT_EQ(m.GetMenuItemCount(), 4u);
    EXPECT_EQ(m.GetMenuItemID(1), 0u);
    EXPECT_EQ(m.GetItem(1)->nKind, 1);
    // A popup copies its submenu.
    CMenu sub;
    sub.AppendItem(601, u"One");
    sub.AppendSeparator();
    ASSERT_TRUE(m.InsertItem(1, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(&sub), u"More"));
    EXPECT_EQ(m.m_pCurrentItem, m.GetItem(1));
    ASSERT_NE(m.GetItem(1)->pSubMenu, nullptr);
    EXPECT_EQ(m.GetItem(1)->pSubMenu->GetItemCount(), 2);
    CString text;
    m.GetMenuString(1, text, MF_BYPOSITION);
    EXPECT_EQ(text, CString(u"More"));
}

TEST(PngMenuTest, TracksTheMouseChoosesAndCloses)
{
    CPngMenu m;
    BuildMenu(m);
    // Hover paints the selected colour; a click on an item chooses it.
    QImage hovered;
    EXPECT_EQ(Track(m,
                    [&](CWnd* w) {
                        Move(w->GetWidget(), QPoint(100, 2 + 34 + 10));
                        hovered = Grab(w->GetWidget());
                        Click(w->GetWidget(), QPoint(100, 2 + 34 + 10 + 32));
                    }),
              503u);
    ASSERT_FALSE(hovered.isNull());
    EXPECT_EQ(Pixel(hovered, 100, 2 + 34 + 2), RGB(255, 255, 255)); // the disabled item stays white
    // A click on the disabled item chooses nothing; Esc closes without a choice.
    EXPECT_EQ(Track(m,
                    [](CWnd* w) {
                        Click(w->GetWidget(), QPoint(100, 2 + 34 + 10));
                        Key(w->GetWidget(), QEvent::KeyPress, Qt::Key_Escape);
                    }),
              0u);
    // Keys: Down skips the separator and the disabled item.
    EXPECT_EQ(Track(m,
                    [](CWnd* w) {
                        Key(w->GetWidget(), QEvent::KeyPress, Qt::Key_Down);
                        Key(w->GetWidget(), QEvent::KeyPress, Qt::Key_Down);
                        Key(w->GetWidget(), QEvent::KeyPress, Qt::Key_Return);
                    }),
              503u);
    // A press outside closes it.
    EXPECT_EQ(Track(m, [](CWnd* w) { Press(w->GetWidget(), QPoint(-50, -50)); }), 0u);
    EXPECT_EQ(CPngMenu::GetTrackingWindow(), nullptr);
}

// A menu opened near the screen's lower right corner opens above and to the
// left of the point, whole on the screen.
TEST(PngMenuTest, AMenuNearTheScreensEdgeStaysOnTheScreen)
{
    CPngMenu m;
    for (int i = 0; i < 15; ++i) ASSERT_TRUE(m.InsertItem(UINT(i), MF_BYPOSITION, UINT_PTR(600 + i), u"Item"));
    m.m_pFirstItem = m.GetItem(0);
    m.m_pLastItem = m.GetItem(14);
    const QRect room = QGuiApplication::primaryScreen()->availableGeometry();
    QRect shown;
    QTimer::singleShot(0, [&] {
        ASSERT_TRUE(WaitUntil([] { return CPngMenu::GetTrackingWindow() && CPngMenu::GetTrackingWindow()->IsWindowVisible(); }));
        CWnd* w = CPngMenu::GetTrackingWindow();
        shown = w->GetWidget()->geometry();
        Key(w->GetWidget(), QEvent::KeyPress, Qt::Key_Escape);
    });
    m.TrackPopupMenu(room.right() - 5, room.bottom() - 5, nullptr);
    ASSERT_FALSE(shown.isEmpty());
    ASSERT_GT(shown.height(), room.height() / 2) << "a tall menu";
    EXPECT_TRUE(room.contains(shown)) << shown.x() << "," << shown.y() << " " << shown.width() << "x" << shown.height();
}

// A popup item opens its submenu when the mouse rests on it, as menus do;
// going back to another item of the menu closes the submenu, and a choice
// in the submenu is the menu's answer.
TEST(PngMenuTest, ASubmenuOpensOnHoverAndClosesWhenTheMouseGoesBack)
{
    CPngMenu m;
    CMenu sub;
    sub.AppendItem(701, u"Inside");
    sub.AppendItem(702, u"Also inside");
    ASSERT_TRUE(m.InsertItem(0, MF_BYPOSITION, 501, u"First"));
    ASSERT_TRUE(m.InsertItem(1, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(&sub), u"More"));
    ASSERT_TRUE(m.InsertItem(2, MF_BYPOSITION, 503, u"Last"));
    // The steps run from a polling timer, so that they go on inside the
    // submenu's own loop as well as the menu's.
    bool opened = false, closedOnReturn = false, reopened = false;
    int step = 0;
    CWnd* top = nullptr;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        CWnd* tracking = CPngMenu::GetTrackingWindow();
        if (!tracking || !tracking->IsWindowVisible()) return;
        const int moreY = 2 + 32 + 16;
        if (step == 0) {
            top = tracking;
            Move(top->GetWidget(), QPoint(60, moreY));
            step = 1;
        } else if (step == 1 && tracking != top) {
            opened = true;
            // Back over "First": the submenu goes, the menu stays.
            QWidget* inner = tracking->GetWidget();
            Move(inner, inner->mapFromGlobal(top->GetWidget()->mapToGlobal(QPoint(60, 2 + 16))));
            step = 2;
        } else if (step == 2 && tracking == top) {
            closedOnReturn = true;
            Move(top->GetWidget(), QPoint(60, moreY));
            step = 3;
        } else if (step == 3 && tracking != top) {
            reopened = true;
            Click(tracking->GetWidget(), QPoint(60, 2 + 32 + 16));
            step = 4;
        }
    });
    poll.start(5);
    const UINT chosen = m.TrackPopupMenu(100, 100, nullptr);
    poll.stop();
    EXPECT_TRUE(opened) << "resting on the popup item opened nothing";
    EXPECT_TRUE(closedOnReturn) << "the submenu stayed open over the menu's other item";
    EXPECT_TRUE(reopened);
    EXPECT_EQ(chosen, 702u);
    EXPECT_EQ(CPngMenu::GetTrackingWindow(), nullptr);
}

// A long menu runs on in columns of equal length instead of a list taller
// than a screen's half; an item of the second column is chosen where it is
// drawn.
TEST(PngMenuTest, ALongMenuRunsOnInColumns)
{
    CPngMenu m;
    const int n = 40;
    for (int i = 0; i < n; ++i) ASSERT_TRUE(m.InsertItem(UINT(i), MF_BYPOSITION, UINT_PTR(600 + i), u"Indicator"));
    QRect shown;
    QImage picture;
    const UINT chosen = Track(m, [&](CWnd* w) {
        shown = w->GetWidget()->geometry();
        picture = Grab(w->GetWidget());
        // The first row of the second column: item n / 2.
        Click(w->GetWidget(), QPoint(shown.width() / 2 + 60, 2 + 16));
    });
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_LE(shown.height(), 20 * 32 + 4);
    EXPECT_GE(shown.width(), 2 * 160);
    EXPECT_EQ(chosen, UINT(600 + n / 2));
    // The second column has its own light icon column at its left edge.
    ASSERT_FALSE(picture.isNull());
    EXPECT_EQ(Pixel(picture, shown.width() / 2 + 20, 2 + 16), Pixel(picture, 20, 2 + 16));
}

TEST(PngMenuTest, DrawsItemsAsTheSkinSays)
{
    CPngMenu m;
    BuildMenu(m);
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, 200, 40);
    dc.SelectObject(&bmp);
    // A normal item: icon column grey, white beyond, the thin line above the bottom.
    DRAWITEMSTRUCT dis{503, 0, &dc, {0, 0, 180, 32}, m.GetItem(0)};
    m.DrawItem(&dis);
    EXPECT_EQ(dc.GetPixel(20, 3), COLORREF(0xE6E6E6));
    EXPECT_EQ(dc.GetPixel(150, 3), RGB(255, 255, 255));
    EXPECT_EQ(dc.GetPixel(100, 31), COLORREF(0xE6E6E6));
    // Selected: the highlight, no icon column.
    dis.itemState = ODS_SELECTED;
    m.DrawItem(&dis);
    EXPECT_EQ(dc.GetPixel(20, 3), COLORREF(0xEFE7DA));
    // Disabled and selected: still white.
    dis.itemData = m.GetItem(2);
    dis.itemState = ODS_SELECTED | ODS_GRAYED;
    m.DrawItem(&dis);
    EXPECT_EQ(dc.GetPixel(20, 3), RGB(255, 255, 255));
    EXPECT_EQ(m.GetItem(2)->bEnabled, 0);
    MEASUREITEMSTRUCT mis{0, 100, 30};
    m.MeasureItem(&mis);
    EXPECT_EQ(mis.itemWidth, 16u);
    EXPECT_EQ(mis.itemHeight, 2u);
}

// An item that opens a submenu draws an arrow at its right end; a command
// item leaves that place white.
TEST(PngMenuTest, AnItemWithASubmenuShowsItsArrow)
{
    CPngMenu m;
    CMenu sub;
    sub.AppendItem(701, u"Inside");
    ASSERT_TRUE(m.InsertItem(0, MF_BYPOSITION, 501, u"Plain"));
    ASSERT_TRUE(m.InsertItem(1, MF_BYPOSITION | MF_POPUP, reinterpret_cast<UINT_PTR>(&sub), u"More"));
    CDC dc;
    dc.CreateCompatibleDC(nullptr);
    CBitmap bmp;
    bmp.CreateCompatibleBitmap(&dc, 200, 40);
    dc.SelectObject(&bmp);
    auto darkAtRightEnd = [&](tagPNGMENUITEM* item) {
        DRAWITEMSTRUCT dis{0, 0, &dc, {0, 0, 180, 32}, item};
        m.DrawItem(&dis);
        int dark = 0;
        for (int y = 4; y < 28; ++y)
            for (int x = 160; x < 175; ++x)
                if (GetRValue(dc.GetPixel(x, y)) < 0x80) ++dark;
        return dark;
    };
    EXPECT_EQ(darkAtRightEnd(m.GetItem(0)), 0);
    EXPECT_GT(darkAtRightEnd(m.GetItem(1)), 6);
}

// ---- the popup list --------------------------------------------------------------------

class Owner : public CWnd
{
public:
    std::vector<WPARAM> got;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m == 1129) got.push_back(w);
        return CWnd::WindowProc(m, w, l);
    }
};

class PopMenuTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(owner.CreateWnd(nullptr, CRect(0, 0, 300, 200), u"", true));
        ASSERT_TRUE(pop.Create(&owner, 10003));
        pop.m_hOwner = owner.GetSafeHwnd();
        pop.m_nNotifyMsg = 1129;
        pop.m_crBack = 0xFFFFFF;
        pop.m_crHover = 0xEDEDED;
        pop.AddItem(u"简体中文", 0, nullptr);
        pop.AddItem(u"繁體中文", 0, nullptr);
        pop.AddItem(u"English", 0, nullptr);
        CPoint a(10, 10);
        owner.ClientToScreen(&a);
        pop.m_rcAnchor = CRect(a.x, a.y, a.x + 60, a.y + 20);
    }
    void TearDown() override { owner.DestroyWindow(); }
    std::vector<WPARAM> Posted()
    {
        PumpMessages(10);
        return owner.got;
    }
    Owner owner;
    CPopMenuWnd pop;
};

TEST_F(PopMenuTest, OpensTracksTheMouseAndChooses)
{
    CRect rc;
    pop.GetClientRect(&rc);
    EXPECT_EQ(rc.Height(), 82); // 3 x 26 + 4
    pop.ShowPopup(TRUE, 10, 30);
    ASSERT_TRUE(pop.IsWindowVisible());
    EXPECT_TRUE(pop.IsGrabbing());
    QWidget* w = pop.GetWidget();
    Move(w, QPoint(20, 2 + 26 + 5));
    EXPECT_EQ(pop.m_nHot, 1);
    EXPECT_EQ(Pixel(Grab(w), 60, 2 + 26 + 13), COLORREF(0xEDEDED));
    EXPECT_EQ(Pixel(Grab(w), 60, 2 + 13), COLORREF(0xFFFFFF));
    Click(w, QPoint(20, 2 + 26 + 5));
    EXPECT_FALSE(pop.IsWindowVisible());
    EXPECT_FALSE(pop.IsGrabbing());
    EXPECT_EQ(Posted(), (std::vector<WPARAM>{1}));
    // No grab remains: Enter elsewhere posts nothing.
    Key(owner.GetWidget(), QEvent::KeyPress, Qt::Key_Return);
    EXPECT_EQ(Posted().size(), 1u);
}

TEST_F(PopMenuTest, KeysWrapAndEnterPostsTheHotIndex)
{
    // Never hovered: Enter posts 0, the first item.
    pop.ShowPopup(TRUE, 10, 30);
    Key(pop.GetWidget(), QEvent::KeyPress, Qt::Key_Return);
    EXPECT_EQ(Posted(), (std::vector<WPARAM>{0}));
    // After the mouse left: -1.
    pop.ShowPopup(TRUE, 10, 30);
    Move(pop.GetWidget(), QPoint(20, 10));
    Leave(pop.GetWidget());
    Key(pop.GetWidget(), QEvent::KeyPress, Qt::Key_Return);
    EXPECT_EQ(Posted().back(), static_cast<WPARAM>(static_cast<intptr_t>(-1)));
    // Up from none goes to the last; Down from the last to the first.
    pop.ShowPopup(TRUE, 10, 30);
    Key(pop.GetWidget(), QEvent::KeyPress, Qt::Key_Up);
    EXPECT_EQ(pop.m_nHot, 2);
    Key(pop.GetWidget(), QEvent::KeyPress, Qt::Key_Down);
    EXPECT_EQ(pop.m_nHot, 0);
    pop.ShowPopup(FALSE, 0, 0);
}

TEST_F(PopMenuTest, APressOutsideClosesButNotOnTheAnchor)
{
    pop.ShowPopup(TRUE, 10, 30);
    QWidget* w = pop.GetWidget();
    // The anchor lies above the list: (10,10)-(70,30) of the owner; the list starts at y 30.
    Press(w, QPoint(20, -10));
    EXPECT_TRUE(pop.IsWindowVisible());
    Press(w, QPoint(200, 150));
    EXPECT_FALSE(pop.IsWindowVisible());
    EXPECT_TRUE(Posted().empty());
}

} // namespace
