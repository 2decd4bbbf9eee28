// The pager strip: which links and go-to numbers change the page and tell
// the owner, and that nothing changes while the owner's query runs.
#include "orders/DlgQueryPage.h"

#include "support/TestSupport.h"

#include <gtest/gtest.h>

using namespace testsupport;

namespace {

// Sends a whole click to the centre of a link. The point is worked out once, before the first
// message, so it stays put even if handling the click changes the strip's rectangles. SendMessage
// returns after the strip has handled each message, so callers can check the outcome at once.
void PagerClick(CDlgQueryPage& strip, const CRect& link)
{
    const CPoint c = link.CenterPoint();
    strip.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM(c.x, c.y));
    strip.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(c.x, c.y));
    strip.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(c.x, c.y));
}

} // namespace

TEST(PagerStripTest, LinksAndGoToChangeThePageOnlyWhenAllowed)
{
    MessageRecorder owner(WM_QP_PAGE);
    CDlgQueryPage strip;
    strip.m_hOwner = owner.GetSafeHwnd();
    ASSERT_TRUE(strip.Create(IDD_QUERY_PAGE));
    strip.MoveWindow(0, 0, 600, 40);
    struct Case
    {
        int cur, count;
        // A pointer to member, so the rectangle is taken from the live strip when the case runs,
        // not when the table is built.
        CRect CDlgQueryPage::*link;
        int expect; // new page, 0 none
    } cases[] = {
        {1, 5, &CDlgQueryPage::m_rcFirst, 0}, {1, 5, &CDlgQueryPage::m_rcPrev, 0},
        {1, 5, &CDlgQueryPage::m_rcNext, 2},  {1, 5, &CDlgQueryPage::m_rcLast, 5},
        {5, 5, &CDlgQueryPage::m_rcNext, 0},  {5, 5, &CDlgQueryPage::m_rcLast, 0},
        {3, 5, &CDlgQueryPage::m_rcPrev, 2},  {3, 5, &CDlgQueryPage::m_rcFirst, 1},
    };
    // For example, page 3 of 5 with the previous link expects one message and page 2, while page 1
    // of 5 with the same link expects no message and page 1 kept.
    for (const Case& c : cases) {
        owner.got.clear();
        strip.m_nCurPage = c.cur;
        strip.m_nPageCount = c.count;
        PagerClick(strip, strip.*(c.link));
        EXPECT_EQ(owner.got.size(), c.expect ? 1u : 0u) << c.cur << "/" << c.count;
        EXPECT_EQ(strip.m_nCurPage, c.expect ? c.expect : c.cur);
        // The pressed state has to be cleared after refused clicks too.
        EXPECT_EQ(strip.m_bPressed, 0);
    }
    struct GoCase
    {
        const char16_t* text;
        int expect;
    } goCases[] = {{u"0", 0}, {u"-1", 0}, {u"6", 0}, {u"abc", 0}, {u"99999999999", 0}, {u"4", 4}, {u"3", 3}};
    for (const GoCase& g : goCases) {
        owner.got.clear();
        strip.m_nCurPage = 3;
        strip.m_nPageCount = 5;
        strip.m_editGo.SetWindowText(g.text);
        strip.SendMessage(WM_QP_PAGE, 0, 0); // the go button
        EXPECT_EQ(owner.got.size(), g.expect ? 1u : 0u) << CString(g.text).ToUtf8();
        EXPECT_EQ(strip.m_nCurPage, g.expect ? g.expect : 3);
    }
    // While the owner's query runs nothing changes the page.
    owner.got.clear();
    // The page count is still 5 from the loop above, so next (to 3) and go to 4 would both be
    // accepted if the strip were not busy.
    strip.m_bBusy = 1;
    strip.m_nCurPage = 2;
    PagerClick(strip, strip.m_rcNext);
    strip.m_editGo.SetWindowText(u"4");
    strip.SendMessage(WM_QP_PAGE, 0, 0);
    EXPECT_TRUE(owner.got.empty());
    EXPECT_EQ(strip.m_nCurPage, 2);
    strip.DestroyWindow();
}
