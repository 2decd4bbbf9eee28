#include "widgets/PageWnd.h"
#include "widgets/TabCtlBarEx.h"
#include "core/ColorManager.h"
#include "support/TestSupport.h"
#include "WidgetTestUtil.h"

#include <gtest/gtest.h>

using namespace widgettest;
using testsupport::MessageRecorder;

namespace {

// A parent window that records one message number.
class NotifiedParent : public CWnd
{
public:
    explicit NotifiedParent(UINT msg) : m_msg(msg) {}
    std::vector<WPARAM> got;
    LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
    {
        if (m == m_msg) got.push_back(w);
        return CWnd::WindowProc(m, w, l);
    }
    UINT m_msg;
};

class TabBarTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(parent.CreateWnd(nullptr, CRect(0, 0, 500, 200), u"", true)); }
    QImage Shot(CWnd& w)
    {
        PumpMessages(5);
        return Grab(w.GetWidget());
    }
    testsupport::TempAppFolder folder;
    NotifiedParent parent{1124};
};

TEST_F(TabBarTest, LayoutFollowsStyleMarginGapAndFixedWidth)
{
    CTabCtlBarEx bar;
    bar.m_nStyle = 2;
    ASSERT_TRUE(bar.Create(CRect(0, 0, 400, 30), &parent, 0xFF0));
    bar.m_nTabWidth = 80;
    bar.m_nGap = 2;
    bar.AddTab(u"One");
    EXPECT_EQ(bar.AddTab(u"Two"), 2);
    EXPECT_EQ(bar.GetTabRect(0), CRect(1, 8, 81, 30));
    EXPECT_EQ(bar.GetTabRect(1).left, 1 + 82);
    bar.m_nStyle = 1;
    bar.m_nTabWidth = -1;
    bar.Relayout();
    EXPECT_EQ(bar.GetTabRect(0).top, 6);
    EXPECT_GT(bar.GetTabRect(0).Width(), 10); // text width + 10
    EXPECT_EQ(bar.GetTabRect(1).left, bar.GetTabRect(0).right + 2);
}

TEST_F(TabBarTest, ClickHoverAndSelectionPaintAndNotify)
{
    CTabCtlBarEx bar;
    ASSERT_TRUE(bar.Create(CRect(0, 0, 400, 30), &parent, 0xFF0));
    bar.m_nNotifyMsg = 1124;
    bar.m_nTabWidth = 60;
    bar.m_crBack = RGB(10, 10, 10);
    bar.m_crSelFill = RGB(200, 0, 0);
    bar.m_crSelLine = RGB(0, 200, 0);
    bar.m_crFrame = RGB(0, 0, 200);
    bar.AddTab(u"A");
    bar.AddTab(u"B");
    QWidget* w = bar.GetWidget();
    Move(w, QPoint(90, 20));
    EXPECT_EQ(bar.m_nHover, 1);
    Press(w, QPoint(90, 20));
    Release(w, QPoint(90, 20));
    PumpMessages(10);
    EXPECT_EQ(parent.got, std::vector<WPARAM>{1});
    QImage img = Shot(bar);
    EXPECT_EQ(Pixel(img, 64, 10), RGB(200, 0, 0)); // the selected tab's fill (style 1)
    EXPECT_EQ(Pixel(img, 64, 29), RGB(0, 200, 0)); // its line along the bottom row
    EXPECT_EQ(Pixel(img, 4, 10), RGB(10, 10, 10)); // the other tab on the background
    // The same tab again, or -1, posts nothing.
    bar.SetCurSel(1);
    bar.SetCurSel(-1);
    bar.SetCurSel(2); // no such tab
    EXPECT_EQ(bar.GetCurSel(), 1);
    Click(w, QPoint(90, 20));
    PumpMessages(10);
    EXPECT_EQ(parent.got.size(), 1u);
    Leave(w);
    EXPECT_EQ(bar.m_nHover, -1);
    // Disabled: clicks are ignored.
    bar.EnableWindow(FALSE);
    Move(w, QPoint(20, 20));
    Click(w, QPoint(20, 20));
    PumpMessages(10);
    EXPECT_EQ(bar.GetCurSel(), 1);
}

TEST_F(TabBarTest, RoundedStyleFillsTheSelectedTabAndOpensItDownwards)
{
    CTabCtlBarEx bar;
    bar.m_nStyle = 2;
    ASSERT_TRUE(bar.Create(CRect(0, 0, 400, 30), &parent, 0xFF0));
    bar.m_nTabWidth = 60;
    bar.m_crBack = RGB(10, 10, 10);
    bar.m_crFrame = RGB(0, 0, 200);
    bar.m_crSelFill2 = RGB(240, 240, 240);
    bar.AddTab(u"A");
    bar.AddTab(u"B");
    bar.SetCurSel(0);
    const QImage img = Shot(bar);
    EXPECT_EQ(Pixel(img, 5, 20), RGB(240, 240, 240));
    EXPECT_EQ(Pixel(img, 1, 20), RGB(0, 0, 200)); // the frame
    EXPECT_EQ(Pixel(img, 30, 29), RGB(240, 240, 240)); // bottom row opened
    EXPECT_EQ(Pixel(img, 200, 29), RGB(0, 0, 200)); // the bottom line elsewhere
}

class PageWndTest : public ::testing::Test
{
protected:
    void SetUp() override { ASSERT_TRUE(parent.CreateWnd(nullptr, CRect(0, 0, 700, 200), u"", true)); }
    testsupport::TempAppFolder folder;
    NotifiedParent parent{WM_PAGEWND_ACTIVATED};
};

TEST_F(PageWndTest, ArrowsScrollOverflowingTabs)
{
    CPageWnd bar;
    ASSERT_TRUE(bar.Create(u"", 0, CRect(0, 0, 580, 22), &parent));
    for (int i = 0; i < 5; ++i) bar.InsertPage(-1, u"P", static_cast<DWORD>(i + 1));
    EXPECT_FALSE(bar.HasArrows()); // 5 x 59 px fit
    for (int i = 5; i < 10; ++i) bar.InsertPage(-1, u"P", static_cast<DWORD>(i + 1));
    // Ten standard tabs need 590 px: the arrows show at once, and a resize
    // keeps them.
    EXPECT_TRUE(bar.HasArrows());
    bar.MoveWindow(0, 0, 585, 22);
    PumpMessages(5);
    ASSERT_TRUE(bar.HasArrows());
    EXPECT_FALSE(bar.m_btnLeft.IsWindowEnabled());
    bar.SendMessage(WM_PAGEWND_RIGHTARROW);
    EXPECT_EQ(bar.GetFirstVisible(), 1);
    EXPECT_FALSE(bar.m_btnRight.IsWindowEnabled());
    EXPECT_TRUE(bar.m_btnLeft.IsWindowEnabled());
    // With arrows, tabs start at 16: x = 20 is the first visible tab.
    EXPECT_EQ(bar.HitTab(CPoint(20, 10)), 1);
    bar.SendMessage(WM_PAGEWND_LEFTARROW);
    EXPECT_EQ(bar.GetFirstVisible(), 0);
    EXPECT_EQ(bar.HitTab(CPoint(20, 10)), 0);
}

TEST_F(PageWndTest, ClicksSelectionsAndKeys)
{
    CPageWnd bar;
    ASSERT_TRUE(bar.Create(u"", 0, CRect(0, 0, 600, 22), &parent));
    bar.InsertPage(-1, u"Metals", 0x010203);
    bar.InsertPage(-1, u"Fx", 0x040506);
    bar.InsertPage(-1, u"Fav", PAGE_KEY_FAVOURITES);
    QWidget* w = bar.GetWidget();
    Click(w, QPoint(70, 10)); // second tab (1 + 59 ..)
    Click(w, QPoint(70, 10)); // the active tab again still posts
    Click(w, QPoint(500, 10)); // beside the tabs
    PumpMessages(10);
    EXPECT_EQ(parent.got, (std::vector<WPARAM>{1, 1}));
    const QImage img = Grab(w);
    EXPECT_EQ(Pixel(img, 70, 3), CColorManager::GetInstance()->GetColor(91));
    EXPECT_EQ(Pixel(img, 20, 3), CColorManager::GetInstance()->GetColor(90));

    bar.SelectPageByName(u"Fx"); // already active: nothing
    bar.SelectPageByName(u"Nope");
    bar.SelectPageByName(u"Fav");
    PumpMessages(10);
    EXPECT_EQ(parent.got, (std::vector<WPARAM>{1, 1, 2}));
    EXPECT_EQ(bar.GetActivePageInfo().nKey, 255);

    // A key that differs only in byte 1 activates the existing page.
    bar.ActivatePage(u"Other", 0x01FF03);
    EXPECT_EQ(bar.GetActivePage(), 0);
    EXPECT_EQ(bar.GetPageCount(), 3);
    bar.ActivatePage(u"New", 0x07000009);
    EXPECT_EQ(bar.GetPageCount(), 4);
    EXPECT_EQ(bar.GetActivePage(), 0); // inserting makes the first page active
    bar.SetActivePage(3);
    EXPECT_EQ(bar.GetActivePageInfo().nKey, 9);
    EXPECT_EQ(bar.GetActivePageInfo().strName, CString(u"New"));
    bar.SetActivePage(17); // no such page: refused
    EXPECT_EQ(bar.GetActivePage(), 3);

    tagPageAttr attr;
    attr.nKind = 5;
    attr.nVisible = 7;
    bar.GetPageAttributes(attr, 0x777); // unknown: the caller's values stay
    EXPECT_EQ(attr.nKind, 5);
    bar.GetPageAttributes(attr, PAGE_KEY_FAVOURITES);
    EXPECT_EQ(attr.nKind, 26);
    bar.SetPageAttributes(0x040506, tagPageAttr{0, 3, 0});
    bar.GetPageAttributes(attr, 0x040506);
    EXPECT_EQ(attr.nKind, 3);
    EXPECT_EQ(attr.nVisible, 0);

    bar.RemoveAllPages();
    const tagPageInfo none = bar.GetActivePageInfo();
    EXPECT_EQ(none.nKey, -1);
    EXPECT_EQ(none.nReserved, -1);
    EXPECT_TRUE(none.strName.IsEmpty());
    EXPECT_FALSE(bar.HasPage(u"Fx"));
}

// A name longer than a standard tab widens its tab: the text of one tab never
// runs into the next, and clicks land on the tab that shows the name.
TEST_F(PageWndTest, ALongNameWidensItsTab)
{
    CPageWnd bar;
    ASSERT_TRUE(bar.Create(u"", 0, CRect(0, 0, 600, 22), &parent));
    bar.InsertPage(-1, u"Fx", 1);
    bar.InsertPage(-1, u"Precious Metals and more", 2);
    bar.InsertPage(-1, u"Fav", PAGE_KEY_FAVOURITES);
    ASSERT_FALSE(bar.HasArrows());
    // The second tab starts at 1 + 59 and is wider than 59 px.
    EXPECT_EQ(bar.HitTab(CPoint(61, 10)), 1);
    EXPECT_EQ(bar.HitTab(CPoint(1 + 2 * PAGE_TAB_WIDTH + 5, 10)), 1);
    int third = 61;
    while (third < 600 && bar.HitTab(CPoint(third, 10)) == 1) ++third;
    EXPECT_EQ(bar.HitTab(CPoint(third, 10)), 2);
    EXPECT_GT(third - 61, 2 * PAGE_TAB_WIDTH) << "the tab is as wide as its name";
}

TEST_F(PageWndTest, MoreThanTwentyPagesAreMeasuredAndShown)
{
    CPageWnd bar;
    ASSERT_TRUE(bar.Create(u"", 0, CRect(0, 0, 690, 22), &parent));
    // Eleven standard tabs fit; the pages beyond the twentieth count too.
    for (int i = 0; i < 11; ++i) bar.InsertPage(-1, u"", static_cast<DWORD>(i));
    EXPECT_FALSE(bar.HasArrows());
    for (int i = 11; i < 20; ++i) bar.InsertPage(-1, u"", static_cast<DWORD>(i));
    EXPECT_TRUE(bar.HasArrows());
    for (int i = 20; i < 30; ++i) bar.InsertPage(-1, u"", static_cast<DWORD>(i));
    EXPECT_TRUE(bar.HasArrows());
    EXPECT_EQ(bar.GetPageCount(), 30);
    bar.SendMessage(WM_PAGEWND_RIGHTARROW);
    EXPECT_EQ(bar.HitTab(CPoint(20, 10)), 30 - 685 / 59);
}

} // namespace
