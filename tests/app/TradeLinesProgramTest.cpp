// The trade lines of the composed program against the dealer: a position of
// the chart's product shows its lines once the chart's trade-line command is
// on; its stop-loss line dragged with the mouse opens the stop dialog with the
// dropped price; confirming changes the position's stop at the dealer and the
// line moves with the pushed update.
#include "LoggedInProgram.h"

#include "drawtools/KLineDealLine.h"
#include "kline/KLineView.h"
#include "marketdata/MarketFormat.h"
#include "orders/DlgOdd.h"
#include "orders/DlgSettingStopLoseWin.h"
#include "shell/LayoutManager.h"
#include "shell/MainView.h"
#include "support/TestSupport.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeData.h"

#include "../widgets/WidgetTestUtil.h"

#include <QPixmap>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace testsupport;
using namespace widgettest;

namespace {

CKLineView* FirstChart(CMainView* view)
{
    for (auto& [key, v] : view->GetLayoutManager().m_registeredCharts)
        if (auto* chart = dynamic_cast<CKLineView*>(v); chart && chart->GetSafeHwnd()) return chart;
    return nullptr;
}

// With RAVN5_SNAPSHOT_DIR set, the chart's picture is kept there to look at.
void KeepPicture(CWnd& wnd, const char* name)
{
    const char* dir = std::getenv("RAVN5_SNAPSHOT_DIR");
    if (dir && *dir) wnd.GetWidget()->grab().save(QString::fromUtf8(dir) + "/" + name);
}

double ParseEdit(const CEdit& edit)
{
    CString text;
    edit.GetWindowText(text);
    return std::strtod(text.ToUtf8().c_str(), nullptr);
}

} // namespace

TEST(TradeLinesProgram, ADraggedStopLineOpensTheStopDialogWithTheDroppedPriceAndMovesWithThePush)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    // A screen's size, so that the chart is as wide as a person sees it.
    program.Frame()->MoveWindow(0, 0, 1400, 900);
    CMainView* main = program.Frame()->GetMainView();
    CKLineView* view = FirstChart(main);
    ASSERT_TRUE(view);
    CKLineWnd& chart = view->m_kline;
    ASSERT_TRUE(WaitUntil(
        [&] { return view->GetChartMode() == CHART_MODE_KLINE && chart.HasBars() && chart.m_nWidth > 500; }, kEventWaitMs));
    auto* layer = dynamic_cast<CKLineDealLine*>(chart.m_pDealLines);
    ASSERT_TRUE(layer);
    const DWORD code = view->GetProductCodeId();
    CTradeData* store = CTradeData::GetInstance();
    auto product = store->FindProductByName(CodeIntToString(code));
    ASSERT_TRUE(product && product->pSymbol);
    CGoldTraderDlg* controller = GetGoldTraderDlg();
    ASSERT_TRUE(controller);

    // The chart's context-menu command turns its trade lines on.
    view->SendMessage(WM_COMMAND, 8004, 0);
    ASSERT_TRUE(view->IsTradeLinesOn());

    // The side with more room on the chart for its stop: a buy when the price
    // stands in the upper half of the plot (its stop lies below), else a sell.
    chart.InvalidateChart();
    view->m_host.PaintLayers();
    ASSERT_GT(layer->GetPlotRect().Height(), 100);
    ASSERT_TRUE(WaitUntil([&] { return product->dBuyPrice > 0; }, kEventWaitMs));
    const bool buy = [&] {
        const CRect plot = layer->GetPlotRect();
        const int y0 = std::clamp(layer->PriceToY(product->dBuyPrice), int(plot.top), int(plot.bottom));
        return plot.bottom - y0 > y0 - plot.top;
    }();

    // A position of the chart's product through the order ticket.
    controller->OpenOrderTicket(code, buy ? 1 : 2, 0, product->strTradeName);
    CDlgOdd* ticket = FindOrderTicket();
    ASSERT_TRUE(ticket);
    ticket->m_editLots.SetWindowText(u"0.10");
    ticket->SendMessage(WM_ODD_SUBMIT);
    ASSERT_TRUE(WaitUntil([&] { return ticket->m_nSubmitState == 2; }, kEventWaitMs));
    ASSERT_EQ(ticket->m_nLastResult, 0);
    const CString id = ticket->m_result.strID;
    ticket->OnCancel();
    ASSERT_TRUE(WaitUntil([&] { return store->FindHoldingRow(id) != nullptr; }, kEventWaitMs));
    const DWORD posId = DWORD(std::strtoul(id.ToUtf8().c_str(), nullptr, 10));
    ASSERT_TRUE(WaitUntil([&] { return layer->FindLine(posId, 0) != nullptr; }, kEventWaitMs));

    // Its first stop loss halfway between the open price and the plot's edge
    // on the stop's side: through the stop dialog as the line menu's "modify"
    // opens it. The market moved while the order went through and the chart
    // may have rescaled with it, so the rows are measured as it stands now.
    const int digits = product->pSymbol->Digits;
    const double open = store->FindHoldingRow(id)->openprice;
    chart.InvalidateChart();
    view->m_host.PaintLayers();
    const CRect plot = layer->GetPlotRect();
    const int yOpen = std::clamp(layer->PriceToY(open), int(plot.top), int(plot.bottom));
    const int room = buy ? plot.bottom - yOpen : yOpen - plot.top;
    ASSERT_GT(room, 40) << "the market moved the open price to the edge of the chart";
    const int firstRow = buy ? yOpen + room / 2 : yOpen - room / 2;
    const double firstSl = RoundByFormat(digits, double(chart.YToPrice(double(firstRow), 0)));
    ASSERT_GT(buy ? open - firstSl : firstSl - open, 0.5) << "the chart's range lies too close to the price";
    controller->OpenChartLineModify(code, posId, 0);
    CDlgSettingStopLoseWin* stops = FindStopsDialog();
    ASSERT_TRUE(stops && stops->IsWindowVisible());
    stops->SetStopLossBox(true);
    CString slText;
    slText.Format(u"%.*f", digits, firstSl);
    stops->m_editStopLoss.SetWindowText(slText);
    stops->OnOK();
    ASSERT_TRUE(WaitUntil([&] { return stops->m_nState == 2; }, kEventWaitMs));
    ASSERT_EQ(stops->m_nResultCode, 0);
    stops->OnOK();
    ASSERT_TRUE(WaitUntil([&] { return layer->FindLine(posId, 1) != nullptr; }, kEventWaitMs));

    // The stop line with the mouse: hover, pick up, move, drop it halfway
    // between where it stands and the plot's edge. The line and the rows are
    // measured as the chart stands now (pushes may have rescaled it while the
    // stop went through); nothing runs between here and the drop.
    chart.InvalidateChart();
    view->m_host.PaintLayers();
    const tagDealLineItem line = *layer->FindLine(posId, 1);
    const CRect plotNow = layer->GetPlotRect();
    const int dropRow = buy ? (line.ptStart.y + plotNow.bottom) / 2 : (line.ptStart.y + plotNow.top) / 2;
    ASSERT_GT(std::abs(dropRow - line.ptStart.y), 10);
    KeepPicture(view->m_host, "tradelines.png");
    ASSERT_TRUE(layer->IsVisibleAt(line.ptStart.y));
    QWidget* w = view->m_host.GetWidget();
    auto at = [&](int x, int y) {
        const CPoint p = view->m_host.WndToHost(&chart, CPoint(x, y));
        return QPoint(p.x, p.y);
    };
    const int x = line.ptStart.x + 80;
    Move(w, at(x, line.ptStart.y));
    ASSERT_EQ(layer->m_bArmed, 1) << "cursor " << chart.m_nCursorX << "," << chart.m_nCursorY << " line " << line.ptStart.x
                                  << "," << line.ptStart.y << " host " << at(x, line.ptStart.y).x() << ","
                                  << at(x, line.ptStart.y).y() << " visible " << w->isVisible() << " cross " << chart.m_bCrossHair;
    Press(w, at(x, line.ptStart.y));
    Release(w, at(x, line.ptStart.y));
    ASSERT_EQ(layer->m_bDragging, 1);
    Move(w, at(x, dropRow));
    KeepPicture(view->m_host, "tradelines-drag.png");
    // The price of the row at the drop, in the scale the drop reads.
    const double dropped = double(chart.YToPrice(double(dropRow), 0));
    Press(w, at(x, dropRow));
    Release(w, at(x, dropRow));

    // The stop dialog shows the dropped price; the line has not moved yet.
    ASSERT_TRUE(WaitUntil([&] { return stops->IsWindowVisible(); }, kEventWaitMs));
    EXPECT_NEAR(ParseEdit(stops->m_editStopLoss), dropped, std::pow(10.0, -digits));
    EXPECT_NEAR(layer->FindLine(posId, 1)->dPrice, firstSl, 1e-6);

    // Confirmed: the dealer changes the stop and the pushed update moves the line.
    const double sent = ParseEdit(stops->m_editStopLoss);
    stops->OnOK();
    ASSERT_TRUE(WaitUntil([&] { return stops->m_nState == 2; }, kEventWaitMs));
    EXPECT_EQ(stops->m_nResultCode, 0);
    ASSERT_TRUE(WaitUntil([&] { return std::fabs(store->FindHoldingRow(id)->sl - sent) < 1e-6; }, kEventWaitMs));
    ASSERT_TRUE(WaitUntil(
        [&] {
            const tagDealLineItem* moved = layer->FindLine(posId, 1);
            return moved && std::fabs(moved->dPrice - sent) < 1e-6;
        },
        kEventWaitMs));
    chart.InvalidateChart();
    view->m_host.PaintLayers();
    KeepPicture(view->m_host, "tradelines-moved.png");
    stops->OnOK();
}
