// The trade-detail widgets in the program as composed, logged in to the
// dealer: the chart's trade strip switched on from the chart's menu shows its
// price ladder, and a double click on the default page's short trade list
// switches it to the full list and back.
#include "LoggedInProgram.h"

#include "intraday/FenbiView.h"
#include "intraday/TradeWnd.h"
#include "core/Config.h"
#include "kline/KLineView.h"
#include "marketdata/State.h"
#include "shell/LayoutManager.h"
#include "shell/MainView.h"
#include "support/TestSupport.h"

#include "../widgets/WidgetTestUtil.h"

using namespace testsupport;
using namespace widgettest;

namespace {

CKLineView* ShownKLineChart(CMainView* view)
{
    for (auto& [key, v] : view->GetLayoutManager().m_registeredCharts)
        if (auto* chart = dynamic_cast<CKLineView*>(v); chart && chart->GetSafeHwnd() && chart->IsWindowVisible())
            return chart;
    return nullptr;
}

// A person's double click as the toolkit delivers it: press, release, a
// second press, the double click, the second release.
void PersonDoubleClick(QWidget* w, QPoint p)
{
    Move(w, p);
    Press(w, p);
    Release(w, p);
    Press(w, p);
    Mouse(w, QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton);
    Release(w, p);
}

} // namespace

TEST(TradeDetailProgram, TheChartsTradePanelShowsThePriceLadder)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    // A person's screen: the chart page wide enough for the whole strip.
    program.Frame()->GetWidget()->resize(1600, 900);
    CKLineView* chart = ShownKLineChart(program.Frame()->GetMainView());
    ASSERT_TRUE(chart);
    ASSERT_TRUE(WaitUntil([&] {
        CRect rc;
        chart->GetClientRect(&rc);
        return rc.Width() > 2 * CTradeWnd::kWidth;
    }, kEventWaitMs));
    auto* strip = dynamic_cast<CTradeWnd*>(chart->m_pTradeStrip.get());
    ASSERT_TRUE(strip) << "the composed program hands the chart its trade strip";
    ASSERT_TRUE(WaitUntil([] { return CState::GetInstance()->m_bDataReady.load(); }, kEventWaitMs));
    // As a person chooses it from the chart's right-click menu.
    if (chart->m_bTradePanel) chart->PostMessage(WM_COMMAND, 33350, 0);
    ASSERT_TRUE(WaitUntil([&] { return !chart->m_bTradePanel; }, kEventWaitMs));
    chart->PostMessage(WM_COMMAND, 33350, 0);
    ASSERT_TRUE(WaitUntil([&] { return chart->m_host.IsWndShown(strip) != FALSE; }, kEventWaitMs));

    CPriceWnd& prices = strip->m_priceWnd;
    const int n = prices.GetPriceLevelCount();
    ASSERT_GE(n, 1);
    const CRect panel = chart->m_host.GetWndRect(&prices);
    for (int k = 0; k < n; ++k)
        for (CPriceButton* b : {&prices.m_firstSide[k], &prices.m_secondSide[k]}) {
            EXPECT_TRUE(chart->m_host.IsWndShown(b)) << "level " << k;
            const CRect r = chart->m_host.GetWndRect(b);
            EXPECT_EQ(r.Size(), CSize(54, 20)) << "level " << k;
            // Inside the panel's left half, where the ladder stands.
            EXPECT_GE(r.left, 0);
            EXPECT_LE(r.right, panel.Width() / 2);
        }
    // The ladder fills with the product's prices as quotes come.
    EXPECT_TRUE(WaitUntil([&] { return !prices.m_firstSide[0].m_strText.IsEmpty(); }, kEventWaitMs));
    // Each tick answer refreshes the stores; the strip's list, live already,
    // asks the dealer for nothing more (it once asked again at each refresh,
    // and each answer brought the next refresh). The refreshes are handed to
    // the page directly, so no other news (a dictionary) comes in between.
    ASSERT_TRUE(WaitUntil([&] { return strip->m_listWnd.m_nCount > 0; }, kEventWaitMs));
    const int request = strip->m_listWnd.m_nRequestId;
    for (int i = 0; i < 3; ++i) chart->OnDataChanged(DC_REFRESH_ALL, LPARAM(-1));
    EXPECT_EQ(strip->m_listWnd.m_nRequestId, request);
    // The buttons are hit where they stand on the chart page.
    const CPoint c = chart->m_host.GetWndRect(&prices.m_firstSide[0]).CenterPoint();
    const CPoint host = chart->m_host.WndToHost(&prices, c);
    EXPECT_EQ(chart->m_host.HitTestWnd(host), &prices.m_firstSide[0]);
    if (const char* dir = std::getenv("RAVN5_SNAPSHOT_DIR"); dir && *dir)
        program.Frame()->GetWidget()->grab().save(QString::fromUtf8(dir) + "/trade-strip.png");
}

TEST(TradeDetailProgram, ADoubleClickOnTheShortListSwitchesToTheFullListAndBack)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    auto* view = dynamic_cast<CFenbiView*>(program.Frame()->GetMainView()->GetLayoutManager().m_pTradeDetail);
    ASSERT_TRUE(view) << "the default page holds the trade-detail view";
    ASSERT_TRUE(WaitUntil([&] { return view->m_screen.IsWndShown(&view->m_shortList) != FALSE; }, kEventWaitMs));
    ASSERT_NE(view->m_nListMode, 3);
    QWidget* w = view->m_screen.GetWidget();
    const CRect list = view->m_screen.GetWndRect(&view->m_shortList);
    ASSERT_GT(list.Height(), 0);
    const CPoint p = list.CenterPoint();
    PersonDoubleClick(w, QPoint(p.x, p.y));
    ASSERT_TRUE(WaitUntil([&] { return view->m_nListMode == 3; }, kEventWaitMs));
    EXPECT_TRUE(view->m_screen.IsWndShown(&view->m_fullList));
    EXPECT_FALSE(view->m_screen.IsWndShown(&view->m_shortList));
    // A double click on the full list brings the panel and the short list back.
    const CPoint q = view->m_screen.GetWndRect(&view->m_fullList).CenterPoint();
    PersonDoubleClick(w, QPoint(q.x, q.y));
    ASSERT_TRUE(WaitUntil([&] { return view->m_nListMode != 3; }, kEventWaitMs));
    EXPECT_TRUE(view->m_screen.IsWndShown(&view->m_shortList));
}

// The collapse button (id 1001) stands in the title strip left of the close
// button in the skin's colours; a person's click folds the column to a line
// and the chart page's right fold button opens it again at its old width.
TEST(TradeDetailProgram, TheCollapseButtonFoldsTheColumnAndTheChartOpensItAgain)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    CMainView* mv = program.Frame()->GetMainView();
    auto* view = dynamic_cast<CFenbiView*>(mv->GetLayoutManager().m_pTradeDetail);
    ASSERT_TRUE(view);
    LoggedInProgram::Settle(2);
    auto* button = dynamic_cast<CPngButtonEx*>(view->GetDlgItem(int(CFenbiView::IDC_FENBI_COLLAPSE)));
    ASSERT_NE(button, nullptr);
    ASSERT_TRUE(button->IsWindowVisible());
    EXPECT_FALSE(button->m_image.IsEmpty()) << "its picture ships in the skin's folder";
    CRect client, own;
    view->GetClientRect(&client);
    button->GetWindowRect(&own);
    POINT corner{own.left, own.top};
    view->ScreenToClient(&corner);
    own.OffsetRect(corner.x - own.left, corner.y - own.top);
    EXPECT_EQ(own, CRect(client.right - 34, 1, client.right - 20, 15));
    EXPECT_EQ(button->m_crBack, CConfig::GetInstance()->IsWhiteSkin() ? COLORREF(0xEEEEEE) : COLORREF(0x1A1A1A));
    const int width = client.Width();
    ASSERT_GT(width, 100);

    QWidget* w = button->GetWidget();
    const QPoint mid(own.Width() / 2, own.Height() / 2);
    Move(w, mid);
    Press(w, mid);
    Release(w, mid);
    ASSERT_TRUE(WaitUntil(
        [&] {
            LoggedInProgram::Settle();
            view->GetClientRect(&client);
            return view->m_bCollapsed && client.Width() <= 1;
        },
        kEventWaitMs));
    EXPECT_FALSE(button->IsWindowVisible());
    EXPECT_EQ(view->m_bCloseBtn, 0) << "a folded column shows no title buttons";

    CKLineView* chart = ShownKLineChart(mv);
    ASSERT_TRUE(chart);
    chart->ToggleMainViewPane(false);
    ASSERT_TRUE(WaitUntil(
        [&] {
            LoggedInProgram::Settle();
            view->GetClientRect(&client);
            return !view->m_bCollapsed && client.Width() == width;
        },
        kEventWaitMs));
    EXPECT_TRUE(button->IsWindowVisible());
    EXPECT_EQ(view->m_bCloseBtn, 1);
}

