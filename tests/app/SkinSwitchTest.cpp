// A change of skin in the running program, as the display settings make it:
// the frame's board and chart, the docked positions panel and the order
// ticket open beside the frame paint in the new skin at once, and a ticket
// hidden during the change shows the new skin when it is opened again. The
// quick-trade panel's lots band and the trade list's header take the skin's
// ground as the grids' headers do.
#include "LoggedInProgram.h"

#include "core/UserUsageHabit.h"
#include "intraday/FenbiView.h"
#include "orders/DlgOdd.h"
#include "shell/BusinessWnd.h"
#include "shell/LayoutManager.h"
#include "shell/LayoutRecord.h"
#include "shell/MainView.h"
#include "support/TestSupport.h"
#include "tradepanels/DlgIndent.h"
#include "tradesession/TradeWindows.h"

#include <QImage>
#include <QPixmap>

#include <algorithm>
#include <vector>

using namespace testsupport;

namespace {

// The median brightness (0..255) of what a window shows: the colour most of
// it is painted in, whatever lines and texts lie over it.
int MedianBrightness(QWidget* w)
{
    const QImage image = w->grab().toImage();
    std::vector<int> values;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) values.push_back(qGray(image.pixel(x, y)));
    if (values.empty()) return -1;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The median brightness of a part of a window.
int MedianBrightness(QWidget* w, const CRect& part)
{
    const QImage image = w->grab().toImage().copy(part.left, part.top, part.Width(), part.Height());
    std::vector<int> values;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) values.push_back(qGray(image.pixel(x, y)));
    if (values.empty()) return -1;
    std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
    return values[values.size() / 2];
}

// The skin as the display settings switch it: the user's theme, then the
// frame's theme step.
void SwitchSkin(CMainFrame* frame, int theme)
{
    CUserUsageHabit::GetInstance()->SetTheme(theme);
    frame->ApplyUserTheme();
}

CBusinessWnd* PageView(CMainView* view, int kind)
{
    std::vector<CBusinessWnd*> views;
    view->CollectViewsByType(view->GetRoot(), kind, views);
    return views.empty() ? nullptr : views.front();
}

} // namespace

TEST(SkinSwitch, FrameBoardChartPanelAndOpenDialogsTakeTheOtherSkin)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    CMainFrame* frame = program.Frame();
    CMainView* view = frame->GetMainView();
    ASSERT_TRUE(view);
    // The system page: board and chart side by side, whatever page an
    // earlier user of this process left.
    frame->SendMessage(WM_COMMAND, 32980, 0);
    LoggedInProgram::Settle();
    SwitchSkin(frame, 0);

    tagOddOpenParam param;
    param.strSymbol = "XAUUSD";
    OrderTicketWindow().OpenOrderTicket(param);
    CDlgOdd* ticket = FindOrderTicket();
    ASSERT_TRUE(ticket && ticket->IsWindowVisible());
    CBusinessWnd* board = PageView(view, VIEW_KIND_BOARD);
    CBusinessWnd* chart = PageView(view, VIEW_KIND_CHART);
    ASSERT_TRUE(board && chart) << "the system page shows the board and a chart";
    // The positions panel as the trade menu shows it; after some earlier
    // tests of this process it stays closed, and is then left out.
    frame->SendMessage(WM_COMMAND, 33722, 0);
    WaitUntil([] { return GetPositionsPanel() && GetPositionsPanel()->IsWindowVisible(); }, 2000);
    CDlgIndent* panel = GetPositionsPanel();
    const bool withPanel = panel && panel->GetWidget() && panel->IsWindowVisible();
    // The default page's trade-detail view: the quick-trade panel above the
    // short trade list.
    auto* detail = dynamic_cast<CFenbiView*>(view->GetLayoutManager().m_pTradeDetail);
    ASSERT_TRUE(detail) << "the default page holds the trade-detail view";
    ASSERT_TRUE(WaitUntil([&] {
        return detail->m_screen.IsWndShown(&detail->m_tradePanel) && detail->m_screen.IsWndShown(&detail->m_shortList);
    }, kEventWaitMs));

    // Chosen windows of the picture, each with the control whose colours
    // the skin sets when it is applied rather than when it paints.
    auto look = [&] {
        LoggedInProgram::Settle();
        std::vector<std::pair<const char*, int>> seen = {
            {"board", MedianBrightness(board->GetWidget())},
            {"chart", MedianBrightness(chart->GetWidget())},
            {"order ticket", MedianBrightness(ticket->GetWidget())},
            {"ticket's buy choice", MedianBrightness(ticket->m_radioMarketBuy.GetWidget())},
            {"ticket's lot button", MedianBrightness(ticket->m_btnLots[0].GetWidget())},
        };
        // The quick-trade panel's band of trade mode and lots, and the
        // short list's header: once the light bars of the black skin.
        const CRect quick = detail->m_screen.GetWndRect(&detail->m_tradePanel);
        const CRect band(quick.left + 2, quick.top + 113, quick.right - 2, quick.top + 164);
        const CRect list = detail->m_screen.GetWndRect(&detail->m_shortList);
        const CRect header(list.left + 2, list.top + 1, list.right - 2, list.top + 24);
        seen.emplace_back("quick-trade lots band", MedianBrightness(detail->m_screen.GetWidget(), band));
        seen.emplace_back("trade list header", MedianBrightness(detail->m_screen.GetWidget(), header));
        seen.emplace_back("quick-trade lot button",
                          MedianBrightness(detail->m_screen.GetWidget(), detail->m_screen.GetWndRect(&detail->m_tradePanel.m_lotButtons[0])));
        if (withPanel) {
            seen.emplace_back("positions panel", MedianBrightness(panel->GetWidget()));
            // Its pane's close button: it stood dark in the white skin.
            seen.emplace_back("trade pane's close button", MedianBrightness(panel->m_top.m_btnClose.GetWidget()));
        }
        return seen;
    };
    auto expectSkin = [&](const std::vector<std::pair<const char*, int>>& seen, bool white, const char* when) {
        for (const auto& [name, brightness] : seen) {
            if (white)
                EXPECT_GT(brightness, 160) << name << " " << when;
            else
                EXPECT_LT(brightness, 110) << name << " " << when;
        }
    };
    expectSkin(look(), false, "in the black skin");

    SwitchSkin(frame, 1);
    expectSkin(look(), true, "after the switch to white");

    // Hidden during the switch back, the ticket shows the black skin when
    // it opens again.
    ticket->ShowWindow(SW_HIDE);
    SwitchSkin(frame, 0);
    OrderTicketWindow().OpenOrderTicket(param);
    ASSERT_EQ(FindOrderTicket(), ticket);
    ASSERT_TRUE(ticket->IsWindowVisible());
    expectSkin(look(), false, "after the switch back to black");

    // The Tools menu's colour schemes, as a person picks them there: they
    // leave the display settings' theme as it is.
    frame->SendMessage(WM_COMMAND, 33212, 0);
    expectSkin(look(), true, "after the Tools menu's white scheme");
    // It is the user's theme too, which the message boxes follow and the
    // next start restores.
    EXPECT_EQ(CUserUsageHabit::GetInstance()->GetTheme(), 1);
    frame->SendMessage(WM_COMMAND, 33211, 0);
    expectSkin(look(), false, "after the Tools menu's black scheme");
}

// The account block's deposit button beside the balance shows its "+" on a
// green disc in either skin: its pictures are named by the environment's
// server ini and shipped.
TEST(SkinSwitch, TheAccountBlocksDepositButtonShowsItsPictureInEitherSkin)
{
    LoggedInProgram program;
    program.env.KeepShippedServerList();
    ASSERT_TRUE(program.LogIn());
    CMainFrame* frame = program.Frame();
    TradePanes().ShowPositionsPane(1);
    ASSERT_TRUE(WaitUntil([] { return GetPositionsPanel() && GetPositionsPanel()->IsWindowVisible(); }, kEventWaitMs));
    CDlgIndent* panel = GetPositionsPanel();
    for (int theme : {0, 1}) {
        SwitchSkin(frame, theme);
        LoggedInProgram::Settle();
        CPngButtonEx& button = panel->m_btnGoFront;
        ASSERT_TRUE(button.IsWindowVisible()) << "theme " << theme;
        EXPECT_FALSE(button.m_image.IsEmpty()) << "theme " << theme;
        EXPECT_EQ(CRect(panel->m_rcAccountItem[17]).Width(), 20);
        const QImage face = button.GetWidget()->grab().toImage();
        int green = 0;
        for (int y = 0; y < face.height(); ++y)
            for (int x = 0; x < face.width(); ++x) {
                const QColor c = face.pixelColor(x, y);
                if (c.green() > c.red() + 50 && c.green() > c.blue() + 40) ++green;
            }
        EXPECT_GT(green, face.width() * face.height() / 4) << "theme " << theme << ": no disc drawn";
    }
}
