// The program as a person restarts it: each kind of state is changed the way
// a person changes it, the program is ended with its exit command and started
// again on the same program folder, and what the person sees afterwards is
// checked. The restored page acts as the page of the first start did.
#include "CensusSupport.h"

#include "core/Config.h"
#include "core/ColorManager.h"
#include "core/HotKeys.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "drawtools/ChartToolsView.h"
#include "drawtools/KLineDealLine.h"
#include "intraday/ChartPanes.h"
#include "kline/KLineView.h"
#include "marketdata/HistoryRequests.h"
#include "marketdata/MarketFormat.h"
#include "orders/DlgOdd.h"
#include "orders/DlgSettingStopLoseWin.h"
#include "grid/GridCtrl.h"
#include "quoteboard/ReportView.h"
#include "shell/MainFrm.h"
#include "shell/MainView.h"
#include "shell/StatusBar.h"
#include "shell/TradePaneContainer.h"
#include "toolkit/CommandBars.h"
#include "toolkit/MenuItems.h"
#include "tradepanels/DlgIndent.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeWindows.h"
#include "toolkit/MenuItems.h"

#include <algorithm>
#include <functional>
#include <cmath>
#include <cstdlib>
#include <vector>


namespace {

constexpr UINT ID_EXIT = 57665;

std::vector<CKLineView*> PageCharts(CMainView* view)
{
    std::vector<CBusinessWnd*> views;
    view->CollectViewsByType(view->GetRoot(), VIEW_KIND_CHART, views);
    std::vector<CKLineView*> charts;
    for (CBusinessWnd* v : views)
        if (auto* c = dynamic_cast<CKLineView*>(v)) charts.push_back(c);
    return charts;
}

std::vector<CBusinessWnd*> RegisteredCharts(CMainView* view)
{
    std::vector<CBusinessWnd*> list;
    for (auto& [id, v] : view->GetLayoutManager().m_registeredCharts)
        if (v) list.push_back(v);
    return list;
}

// Ends the program with its exit command and starts it again.
bool ExitAndStartAgain(LoggedInProgram& program)
{
    program.Frame()->SendMessage(WM_COMMAND, ID_EXIT, 0);
    if (!program.Restart()) return false;
    census::Settle();
    return true;
}

CKLineView* FirstChart(LoggedInProgram& program)
{
    const std::vector<CKLineView*> charts = PageCharts(program.Frame()->GetMainView());
    return charts.empty() ? nullptr : charts.front();
}

CIntradayPaneChart* TickChart(CKLineView* chart)
{
    return chart ? dynamic_cast<CIntradayPaneChart*>(chart->m_pTick.get()) : nullptr;
}

} // namespace

// Every chart of the restored page is the layout manager's: the primary one
// is the page's first chart, the side toolbar is back as itself and its
// switches reach each chart, then and after one more restart.
TEST(RestartJourney, TheRestoredPagesChartsAreRegisteredAndTheSideToolbarActs)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    for (int run = 0; run < 2; ++run) {
        ASSERT_TRUE(ExitAndStartAgain(program)) << "run " << run;
        CMainView* view = program.Frame()->GetMainView();
        const std::vector<CKLineView*> charts = PageCharts(view);
        ASSERT_FALSE(charts.empty()) << "run " << run;
        std::vector<CBusinessWnd*> registered = RegisteredCharts(view);
        EXPECT_EQ(registered.size(), charts.size()) << "run " << run;
        for (CKLineView* c : charts)
            EXPECT_NE(std::find(registered.begin(), registered.end(), c), registered.end()) << "run " << run;
        EXPECT_EQ(view->GetLayoutManager().m_pPrimaryChart, charts.front()) << "run " << run;
        EXPECT_NE(dynamic_cast<CToolsView*>(view->m_pToolsView), nullptr)
            << "the side toolbar did not come back (run " << run << ")";
        CToolsWnd* bar = GetChartToolsWnd();
        ASSERT_TRUE(bar) << "run " << run;
        const int ask = charts.front()->m_kline.m_bAskLine;
        bar->RunCode(109);
        for (CKLineView* c : charts) EXPECT_NE(c->m_kline.m_bAskLine, ask) << "run " << run;
    }
    // The switch was stored: after the two toggles the line shows as at first.
    EXPECT_EQ(GetUserSettingInt(u"ChartParas", u"AskPrice", 1), 1);
}

// A chart's pane count chosen from the menu holds across a restart in each
// chart mode, and the tick chart keeps the indicator put on its sub-pane.
TEST(RestartJourney, PaneCountAndTickIndicatorComeBack)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    program.Frame()->MoveWindow(0, 0, 1600, 1000);
    CKLineView* chart = FirstChart(program);
    ASSERT_TRUE(chart);
    CBusinessWnd::SetActive(chart);
    // Three panes, from the chart's window combination menu.
    chart->SendMessage(WM_COMMAND, 33326, 0);
    census::Settle();
    ASSERT_EQ(chart->m_kline.GetVisiblePaneCount(), 3);
    // The tick chart with "KDJ" on its first sub-pane.
    chart->SetChartMode(CHART_MODE_TICK);
    census::Settle();
    CIntradayPaneChart* tick = TickChart(chart);
    ASSERT_TRUE(tick);
    ASSERT_GE(tick->GetVisiblePaneCount(), 2);
    tick->m_nSelectedSubPane = 0;
    tick->SetIndicator(u"KDJ");
    ASSERT_EQ(tick->m_subIndicators[0]->strName, CString(u"KDJ"));
    chart->SetChartMode(CHART_MODE_KLINE);
    census::Settle();

    ASSERT_TRUE(ExitAndStartAgain(program));
    chart = FirstChart(program);
    ASSERT_TRUE(chart);
    EXPECT_EQ(chart->m_kline.GetVisiblePaneCount(), 3) << "the K-line chart's pane count was lost";
    EXPECT_EQ(chart->GetActivePaneCount(), chart->m_kline.GetVisiblePaneCount()) << "the menu shows another count";
    EXPECT_EQ(chart->m_pFenShi->GetVisiblePaneCount(), 3);
    tick = TickChart(chart);
    ASSERT_TRUE(tick);
    EXPECT_EQ(tick->GetVisiblePaneCount(), 3);
    EXPECT_EQ(tick->m_subIndicators[0]->strName, CString(u"KDJ")) << "the tick chart's indicator was lost";
}

// The right-hand column (quick trade and trade detail) keeps its fixed width
// on the restored page, on a small screen and a large one; the board keeps
// at least its own.
TEST(RestartJourney, TheColumnsKeepTheirWidthsAt1280And1920)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    for (const CSize screen : {CSize(1280, 800), CSize(1920, 1080)}) {
        program.Frame()->MoveWindow(0, 0, screen.cx, screen.cy);
        census::Settle();
        ASSERT_TRUE(ExitAndStartAgain(program)) << screen.cx;
        program.Frame()->MoveWindow(0, 0, screen.cx, screen.cy);
        census::Settle();
        CMainView* view = program.Frame()->GetMainView();
        CBusinessWnd* detail = census::PageView(view, VIEW_KIND_TRADE_DETAIL);
        CBusinessWnd* board = census::PageView(view, VIEW_KIND_BOARD);
        ASSERT_TRUE(detail && board) << screen.cx;
        EXPECT_EQ(detail->rect.Width(), 300) << "at " << screen.cx << " px";
        EXPECT_GE(board->rect.Width(), 400) << "at " << screen.cx << " px";
    }
}

// The chosen skin holds across a restart, whichever it is.
TEST(RestartJourney, TheChosenSkinComesBack)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    CMainFrame* frame = program.Frame();
    frame->SendMessage(WM_COMMAND, ID_COLOR_SCHEME_FIRST + 1, 0);
    census::Settle();
    ASSERT_TRUE(CConfig::GetInstance()->IsWhiteSkin());
    ASSERT_TRUE(ExitAndStartAgain(program));
    EXPECT_EQ(CUserUsageHabit::GetInstance()->GetTheme(), 1) << "the white skin came back black";
    EXPECT_TRUE(CConfig::GetInstance()->IsWhiteSkin());
    EXPECT_TRUE(CColorManager::GetInstance()->IsWhiteSkin());
    // Back to black, as a person would leave it, which holds as well.
    program.Frame()->SendMessage(WM_COMMAND, ID_COLOR_SCHEME_FIRST, 0);
    ASSERT_TRUE(ExitAndStartAgain(program));
    EXPECT_EQ(CUserUsageHabit::GetInstance()->GetTheme(), 0);
    EXPECT_FALSE(CConfig::GetInstance()->IsWhiteSkin());
}

// On the restored page a pending order's line dragged with the mouse opens
// the order's change at the dropped price; confirmed, the dealer moves the
// order and the line follows its answer. A change of the order made in
// another window moves the line too.
TEST(RestartJourney, ADraggedPendingOrderLineMovesTheOrderAtTheDealer)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    ASSERT_TRUE(ExitAndStartAgain(program));
    program.Frame()->MoveWindow(0, 0, 1400, 900);
    census::Settle();
    CKLineView* view = FirstChart(program);
    ASSERT_TRUE(view);
    if (!view->IsTradeLinesOn()) view->SendMessage(WM_COMMAND, 8004, 0);
    auto* layer = dynamic_cast<CKLineDealLine*>(view->m_kline.m_pDealLines);
    ASSERT_TRUE(layer);
    // The pending-order lines, from the chart's side toolbar.
    CToolsWnd* bar = GetChartToolsWnd();
    ASSERT_TRUE(bar);
    if (!layer->GetConsignLineFlag()) bar->RunCode(112);
    ASSERT_TRUE(layer->GetConsignLineFlag());
    const DWORD code = view->GetProductCodeId();
    CTradeData* store = CTradeData::GetInstance();
    auto product = store->FindProductByName(CodeIntToString(code));
    ASSERT_TRUE(product && product->pSymbol);
    QWidget* w = view->m_host.GetWidget();
    ASSERT_TRUE(w);
    // The line layer learns its plot at a painting.
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            w->grab();
            return product->dSellPrice > 0 && layer->GetPlotRect().Height() > 100;
        },
        kEventWaitMs));
    const int digits = product->pSymbol->Digits;
    // A buy limit a little below the market: the chart's scale takes its line in.
    const double price = RoundByFormat(digits, product->dSellPrice * 0.997);

    CGoldTraderDlg* controller = GetGoldTraderDlg();
    ASSERT_TRUE(controller);
    // The ticket on its pending-order side.
    controller->OpenOrderTicket(code, 1, 1, product->strTradeName);
    CDlgOdd* ticket = FindOrderTicket();
    ASSERT_TRUE(ticket);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ticket->m_quote.dValues[1] > 0; }, kEventWaitMs));
    ticket->SetPendingType(0);
    CString text;
    text.Format(u"%.*f", digits, price);
    ticket->m_editPrice.SetWindowText(text);
    ticket->m_editLots.SetWindowText(u"0.10");
    ticket->OnSubmit();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ticket->m_nSubmitState == 2; }, kEventWaitMs));
    ASSERT_EQ(ticket->m_nLastResult, 0) << ticket->GetResultText().ToUtf8();
    const DWORD orderId = DWORD(std::strtoul(ticket->m_result.strID.ToUtf8().c_str(), nullptr, 10));
    ticket->OnCancel();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return layer->FindLine(orderId, DEAL_LINE_ORDER) != nullptr; }, kEventWaitMs))
        << "the pending order drew no line on the restored chart";
    auto lineAt = [&](double want) {
        const tagDealLineItem* line = layer->FindLine(orderId, DEAL_LINE_ORDER);
        return line && std::fabs(line->dPrice - want) < 1e-6;
    };

    // Drag: pick the line up on its body and drop it a third of the way up
    // to the market. The line's place is that of its last painting that
    // showed it, and the chart's history may still be arriving and moving the
    // scale: wait for a painting with the line at its price on the scale as
    // it stands, and room above it for the drop.
    tagDealLineItem line{};
    int dropY = 0;
    // The line's points are the chart's; the chart lies inside the view's screen.
    const CRect chartRect = view->m_host.GetWndRect(&view->m_kline);
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
            w->grab();
            line = *layer->FindLine(orderId, DEAL_LINE_ORDER);
            dropY = chartRect.top + layer->PriceToY(price + (product->dSellPrice - price) / 3);
            return layer->IsVisibleAt(line.ptStart.y) && std::abs(line.ptStart.y - layer->PriceToY(price)) <= 1 &&
                dropY < chartRect.top + line.ptStart.y - 2;
        },
        kEventWaitMs))
        << "the line stands at row " << line.ptStart.y << ", its price at row " << layer->PriceToY(price)
        << ", the drop at row " << dropY - chartRect.top;
    const QPoint body(chartRect.left + line.ptStart.x + 60, chartRect.top + line.ptStart.y);
    const QPoint drop(body.x(), dropY);
    auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    };
    send(QEvent::MouseMove, body, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, body, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, body, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(layer->m_bDragging, 1) << "the line was not picked up";
    send(QEvent::MouseMove, drop, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, drop, Qt::LeftButton, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, drop, Qt::LeftButton, Qt::NoButton);
    // The price of the drop point on the chart's scale of the drop, before
    // more of the market (or of its history) can move the scale.
    const double dropped = RoundByFormat(digits, double(view->m_kline.YToPrice(double(drop.y() - chartRect.top), 0)));
    census::Settle();
    // The order's change opens at the dropped price; the line waits for the dealer.
    CDlgOdd* change = FindOrderTicket();
    ASSERT_TRUE(change && change->IsWindowVisible()) << "the drop opened no change of the order";
    EXPECT_TRUE(lineAt(price)) << "the line moved before the dealer answered";
    CString droppedText;
    droppedText.Format(u"%.*f", digits, dropped);
    ASSERT_EQ(change->m_editPrice.GetWindowTextString().ToUtf8(), droppedText.ToUtf8());
    change->OnSubmit();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return change->m_nSubmitState == 2; }, kEventWaitMs))
        << change->GetResultText().ToUtf8();
    ASSERT_EQ(change->m_nLastResult, 0) << change->GetResultText().ToUtf8();
    change->OnCancel();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return lineAt(dropped); }, kEventWaitMs))
        << "the line did not follow the dealer's answer";

    // Changed in the order's own window, as from the pending-orders list.
    const double moved = RoundByFormat(digits, price - 10 * std::pow(10.0, -digits));
    OrderTicketWindow().OpenModifyOrder(*store->FindOrder(orderId), -1);
    CDlgOdd* modify = FindOrderTicket();
    ASSERT_TRUE(modify && modify->IsWindowVisible());
    text.Format(u"%.*f", digits, moved);
    modify->m_editPrice.SetWindowText(text);
    modify->OnSubmit();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return modify->m_nSubmitState == 2; }, kEventWaitMs));
    ASSERT_EQ(modify->m_nLastResult, 0) << modify->GetResultText().ToUtf8();
    modify->OnCancel();
    EXPECT_TRUE(testsupport::WaitUntil([&] { return lineAt(moved); }, kEventWaitMs))
        << "the line did not follow a change made in another window";
}

// The language chosen from the menu comes back when the program is started
// again from its desktop entry (no link naming a language) and the person
// logs in by hand; the menu names its keys after every start, whether the
// language changed or not.
TEST(RestartJourney, TheChosenLanguageComesBackAndTheMenuNamesItsKeys)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    program.StartWithoutLink();
    auto menuText = [&](UINT id) {
        const tagMenuItem* item = FindMenuCommand(program.Frame()->GetMainView()->GetMainMenu(), id);
        return item ? item->strText : CString(u"(missing)");
    };
    constexpr UINT kPrint = 57607;
    for (const int lang : {2, 1, 1, 0}) {
        SCOPED_TRACE(lang);
        program.Frame()->SendMessage(WM_COMMAND, 32860 + UINT(lang), 0);
        census::Settle();
        ASSERT_EQ(CLangPublic::GetInstance()->m_nLangType, lang);
        ASSERT_TRUE(ExitAndStartAgain(program));
        EXPECT_EQ(CLangPublic::GetInstance()->m_nLangType, lang) << "the chosen language did not come back";
        // The menu is the chosen language's, with the keys of its items.
        const tagMenuItem* checked = FindMenuCommand(program.Frame()->GetMainView()->GetMainMenu(), 32860 + UINT(lang));
        ASSERT_TRUE(checked);
        EXPECT_TRUE(checked->bChecked);
        const CString print = menuText(kPrint);
        EXPECT_EQ(print.Left(print.Find(u'\t')), LoadLangText(4966)) << print.ToUtf8();
        EXPECT_TRUE(print.Right(7) == u"\tCtrl+P") << print.ToUtf8();
    }
}

// Two and four charts chosen in the system settings show on the restored
// page and come back after a restart with their charts registered.
TEST(RestartJourney, TwoAndFourChartsFromTheSystemSettings)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    for (const int mode : {2, 1}) {
        const size_t want = mode == 2 ? 4 : 2;
        CUserUsageHabit::GetInstance()->SetChartMode(mode);
        program.Frame()->ApplyChartModeLayout();
        census::Settle();
        CMainView* view = program.Frame()->GetMainView();
        ASSERT_EQ(PageCharts(view).size(), want) << "mode " << mode;
        ASSERT_EQ(RegisteredCharts(view).size(), want) << "mode " << mode;
        ASSERT_TRUE(ExitAndStartAgain(program)) << mode;
        view = program.Frame()->GetMainView();
        const std::vector<CKLineView*> charts = PageCharts(view);
        ASSERT_EQ(charts.size(), want) << "mode " << mode;
        EXPECT_EQ(RegisteredCharts(view).size(), want) << "mode " << mode;
        for (size_t i = 0; i < charts.size(); ++i) EXPECT_EQ(charts[i]->GetChartNumber(), int(i) + 1);
    }
}

namespace {

// Passes every history request on to the program's own sink and counts the
// chart data (bar) requests on the way.
class CountingHistorySink : public IHistoryRequestSink
{
public:
    CountingHistorySink() : m_pNext(GetHistoryRequestSink()) { SetHistoryRequestSink(this); }
    ~CountingHistorySink() override { SetHistoryRequestSink(nullptr); }
    bool IsAvailable() const override { return m_pNext->IsAvailable(); }
    int RequestKLine(const tagKKLineRequest& req) override
    {
        ++m_nKLine;
        return m_pNext->RequestKLine(req);
    }
    int RequestUptrend(const tagKUptrendRequest& req) override { return m_pNext->RequestUptrend(req); }
    int RequestTick(const tagKTickRequest& req) override { return m_pNext->RequestTick(req); }
    int Cancel(const tagKCancelRequest& req) override { return m_pNext->Cancel(req); }
    int ClearData(const tagKClearData& req) override { return m_pNext->ClearData(req); }
    int Take()
    {
        const int n = m_nKLine;
        m_nKLine = 0;
        return n;
    }

private:
    IHistoryRequestSink* m_pNext;
    int m_nKLine = 0;
};

} // namespace

// On the restored page, maximising the chart, restoring it and changing the
// skin each ask the history for the chart's bars at most once.
TEST(RestartJourney, MaximiseRestoreAndSkinChangeAskForTheBarsAtMostOnce)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    ASSERT_TRUE(ExitAndStartAgain(program));
    CMainFrame* frame = program.Frame();
    CMainView* view = frame->GetMainView();
    CKLineView* chart = FirstChart(program);
    ASSERT_TRUE(chart);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return chart->m_kline.HasBars(); }, kEventWaitMs));
    census::Settle();
    // A new size asks for the bars that fit it once, when the size settles.
    auto sizeSettled = [&] { return testsupport::WaitUntil([&] { return !chart->m_kline.m_bSizeChanged; }, kEventWaitMs); };
    // The person's click on the chart's title bar makes it the active view first.
    CBusinessWnd::SetActive(chart);
    census::Settle();
    ASSERT_TRUE(sizeSettled());
    CountingHistorySink requests;
    view->SendMessage(WM_PANE_REQUEST, PANE_MAXIMISE, reinterpret_cast<LPARAM>(chart));
    census::Settle();
    ASSERT_TRUE(sizeSettled());
    EXPECT_LE(requests.Take(), 1) << "maximise";
    view->SendMessage(WM_PANE_REQUEST, PANE_RESTORE, reinterpret_cast<LPARAM>(chart));
    census::Settle();
    ASSERT_TRUE(sizeSettled());
    EXPECT_LE(requests.Take(), 1) << "restore";
    frame->SendMessage(WM_COMMAND, ID_COLOR_SCHEME_FIRST + 1, 0);
    census::Settle();
    EXPECT_LE(requests.Take(), 1) << "skin change";
}

// Charts → Refresh charts asks the dealer for the chart's bars again and says
// so on the status bar's event line; chosen again at once, it asks nothing
// (a chart reloads at most once in 5 s) and the line says why.
TEST(RestartJourney, RefreshChartsAsksForTheBarsAgainAndSaysSo)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    CMainFrame* frame = program.Frame();
    CKLineView* chart = FirstChart(program);
    ASSERT_TRUE(chart);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return chart->m_kline.HasBars(); }, kEventWaitMs));
    CBusinessWnd::SetActive(chart);
    census::Settle();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return !chart->m_kline.m_bSizeChanged; }, kEventWaitMs));
    CZQStatusBar* bar = CZQStatusBar::GetInstance();
    ASSERT_TRUE(bar);
    // The page was made a moment ago: the person chooses the command later.
    testsupport::TestClock clock;
    clock.Advance(6000);
    CountingHistorySink requests;
    frame->SendMessage(WM_COMMAND, 33235, 0);
    census::Settle();
    EXPECT_GE(requests.Take(), 1) << "the bars are not asked for again";
    EXPECT_TRUE(testsupport::WaitUntil([&] { return chart->m_kline.HasBars(); }, kEventWaitMs));
    EXPECT_EQ(bar->GetEventText(), LoadLangText(kTextChartsRefreshed));

    frame->SendMessage(WM_COMMAND, 33235, 0);
    census::Settle();
    EXPECT_EQ(requests.Take(), 0) << "asked again within 5 s";
    EXPECT_EQ(bar->GetEventText(), LoadLangText(kTextChartsJustRefreshed));
}

// On the restored page the chart's trade lines follow the dealer: a new
// position draws its line, and a stop set from the positions list's stops
// dialog draws the stop line at the price the dealer took.
TEST(RestartJourney, TradeLinesFollowTheDealerOnTheRestoredPage)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    ASSERT_TRUE(ExitAndStartAgain(program));
    program.Frame()->MoveWindow(0, 0, 1400, 900);
    CKLineView* view = FirstChart(program);
    ASSERT_TRUE(view);
    if (!view->IsTradeLinesOn()) view->SendMessage(WM_COMMAND, 8004, 0);
    ASSERT_TRUE(view->IsTradeLinesOn());
    auto* layer = dynamic_cast<CKLineDealLine*>(view->m_kline.m_pDealLines);
    ASSERT_TRUE(layer);
    const DWORD code = view->GetProductCodeId();
    CTradeData* store = CTradeData::GetInstance();
    auto product = store->FindProductByName(CodeIntToString(code));
    ASSERT_TRUE(product && product->pSymbol);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return product->dBuyPrice > 0; }, kEventWaitMs));
    CGoldTraderDlg* controller = GetGoldTraderDlg();
    ASSERT_TRUE(controller);

    controller->OpenOrderTicket(code, 1, 0, product->strTradeName);
    CDlgOdd* ticket = FindOrderTicket();
    ASSERT_TRUE(ticket);
    ticket->m_editLots.SetWindowText(u"0.10");
    ticket->SendMessage(WM_ODD_SUBMIT);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return ticket->m_nSubmitState == 2; }, kEventWaitMs));
    ASSERT_EQ(ticket->m_nLastResult, 0);
    const CString id = ticket->m_result.strID;
    ticket->OnCancel();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return store->FindHoldingRow(id) != nullptr; }, kEventWaitMs));
    const DWORD posId = DWORD(std::strtoul(id.ToUtf8().c_str(), nullptr, 10));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return layer->FindLine(posId, 0) != nullptr; }, kEventWaitMs))
        << "the new position drew no line on the restored chart";

    // A stop a tenth below the open price, from the list's stops dialog.
    const int digits = product->pSymbol->Digits;
    const double sl = RoundByFormat(digits, store->FindHoldingRow(id)->openprice * 0.9);
    CloseDialogs().OpenStopsDialog(*store->FindHoldingRow(id), 0);
    CDlgSettingStopLoseWin* stops = FindStopsDialog();
    ASSERT_TRUE(stops && stops->IsWindowVisible());
    stops->SetStopLossBox(true);
    CString text;
    text.Format(u"%.*f", digits, sl);
    stops->m_editStopLoss.SetWindowText(text);
    stops->OnOK();
    ASSERT_TRUE(testsupport::WaitUntil([&] { return stops->m_nState == 2; }, kEventWaitMs));
    ASSERT_EQ(stops->m_nResultCode, 0);
    stops->OnOK();
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
            const tagDealLineItem* line = layer->FindLine(posId, 1);
            return line && std::fabs(line->dPrice - sl) < 1e-6;
        },
        kEventWaitMs))
        << "the stop set from the list drew no line";
}

// The quote list put in the chart's place with the toolbar's quote button
// gives the place back to a chart with K-line, time-sharing and back, also
// on the page a restart restored with the list there.
TEST(RestartJourney, TheQuoteListInTheChartsPlaceGoesBackToAChart)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    CMainFrame* frame = program.Frame();
    auto slotBoard = [&]() -> CBusinessWnd* {
        std::vector<CBusinessWnd*> boards;
        CMainView* view = program.Frame()->GetMainView();
        view->CollectViewsByType(view->GetRoot(), VIEW_KIND_BOARD, boards);
        return boards.size() == 2 ? boards[1] : nullptr;
    };
    auto listInTheChartsPlace = [&] {
        CKLineView* chart = FirstChart(program);
        if (!chart) return false;
        CBusinessWnd::SetActive(chart);
        program.Frame()->SendMessage(WM_COMMAND, 33229, 0);
        census::Settle();
        return slotBoard() != nullptr && FirstChart(program) == nullptr;
    };
    ASSERT_TRUE(listInTheChartsPlace());
    CBusinessWnd::SetActive(slotBoard());
    frame->SendMessage(WM_COMMAND, 33233, 0);
    census::Settle();
    ASSERT_TRUE(FirstChart(program)) << "K-line left the quote list in the chart's place";
    EXPECT_EQ(FirstChart(program)->GetChartMode(), CHART_MODE_KLINE);
    EXPECT_EQ(slotBoard(), nullptr);

    ASSERT_TRUE(listInTheChartsPlace());
    ASSERT_TRUE(ExitAndStartAgain(program));
    frame = program.Frame();
    ASSERT_TRUE(slotBoard()) << "the page came back without the list in the chart's place";
    CBusinessWnd::SetActive(slotBoard());
    frame->SendMessage(WM_COMMAND, 33232, 0);
    census::Settle();
    ASSERT_TRUE(FirstChart(program)) << "time-sharing left the restored list in the chart's place";
    EXPECT_EQ(FirstChart(program)->GetChartMode(), CHART_MODE_FENSHI);
    EXPECT_EQ(frame->GetMainView()->GetLayoutManager().m_pPrimaryChart, FirstChart(program));

    // And back from the list with the back command.
    ASSERT_TRUE(listInTheChartsPlace());
    ASSERT_TRUE(ExitAndStartAgain(program));
    frame = program.Frame();
    ASSERT_TRUE(slotBoard());
    CBusinessWnd::SetActive(slotBoard());
    frame->SendMessage(WM_COMMAND, 32977, 0);
    census::Settle();
    EXPECT_TRUE(FirstChart(program)) << "back left the restored list in the chart's place";
    EXPECT_EQ(slotBoard(), nullptr);
}

// The board's grid sorted by a click on a column title keeps that order
// across a restart, with the grid mode itself.
TEST(RestartJourney, TheBoardsSortColumnComesBack)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    auto board = [&] {
        return dynamic_cast<CReportView*>(census::PageView(program.Frame()->GetMainView(), VIEW_KIND_BOARD));
    };
    ASSERT_TRUE(board());
    CBusinessWnd::SetActive(board());
    program.Frame()->SendMessage(WM_COMMAND, 33229, 0);
    census::Settle();
    CGridCtrl* grid = board()->GetGridManager().GetGrid();
    ASSERT_TRUE(grid && grid->IsWindowVisible());
    ASSERT_TRUE(testsupport::WaitUntil([&] { return grid->GetRowCount() > grid->GetFixedRowCount(); }, kEventWaitMs));
    // The third column's title, clicked twice: sorted by it, descending or ascending.
    grid->OnTitleColumnClick(CCellID(0, 2));
    grid->OnTitleColumnClick(CCellID(0, 2));
    census::Settle();
    int column = 0, direction = 0;
    board()->GetGridManager().GetSortOrder(column, direction);
    ASSERT_NE(column, 0);

    ASSERT_TRUE(ExitAndStartAgain(program));
    ASSERT_TRUE(board());
    grid = board()->GetGridManager().GetGrid();
    ASSERT_TRUE(grid && grid->IsWindowVisible()) << "the grid mode was lost";
    int columnAfter = 0, directionAfter = 0;
    board()->GetGridManager().GetSortOrder(columnAfter, directionAfter);
    EXPECT_EQ(columnAfter, column);
    EXPECT_EQ(directionAfter, direction);
}

// An object drawn on the chart is there again after a restart, at the same
// place.
TEST(RestartJourney, DrawnObjectsComeBack)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    CKLineView* chart = FirstChart(program);
    ASSERT_TRUE(chart);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return chart->m_kline.HasBars(); }, kEventWaitMs));
    IKLineDrawingManager* mgr = chart->m_kline.m_pDrawMgr[0];
    ASSERT_TRUE(mgr);
    const size_t before = mgr->GetObjects().size();
    IKLineDrawingManager::tagObject line{};
    line.head.nType = 1;
    line.head.nTextBytes = 2;
    line.head.nBeginTime = 1700000000;
    line.head.fBeginPrice = 2400.5f;
    line.head.nEndTime = 1700086400;
    line.head.fEndPrice = 2450.25f;
    line.head.crColor = RGB(255, 0, 0);
    mgr->AddObject(line);
    ASSERT_EQ(mgr->GetObjects().size(), before + 1);

    ASSERT_TRUE(ExitAndStartAgain(program));
    chart = FirstChart(program);
    ASSERT_TRUE(chart && chart->m_kline.m_pDrawMgr[0]);
    const std::vector<IKLineDrawingManager::tagObject> after = chart->m_kline.m_pDrawMgr[0]->GetObjects();
    ASSERT_EQ(after.size(), before + 1) << "the drawn line did not come back";
    EXPECT_EQ(after.back().head.nBeginTime, 1700000000u);
    EXPECT_FLOAT_EQ(after.back().head.fEndPrice, 2450.25f);
}

// The positions panel floated by the person floats again after a restart;
// docked again, it comes back docked.
TEST(RestartJourney, TheFloatingOrDockedPositionsPanelComesBackSo)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    auto floats = [] {
        CPaneManager* container = CPaneManager::GetInstance();
        CDragWnd* floatWnd = container ? container->GetFloatWnd() : nullptr;
        return floatWnd && GetPositionsPanel() && floatWnd->m_pPane == GetPositionsPanel() &&
               floatWnd->IsWindowVisible() && container->m_pDockPane == nullptr;
    };
    auto docked = [] {
        CPaneManager* container = CPaneManager::GetInstance();
        return container && GetPositionsPanel() && container->m_pDockPane == GetPositionsPanel();
    };
    ASSERT_TRUE(testsupport::WaitUntil(docked, kEventWaitMs));
    for (const WPARAM how : {TRADE_PANE_FLOAT, TRADE_PANE_DOCK}) {
        const bool floating = how == TRADE_PANE_FLOAT;
        CPaneManager::GetInstance()->SendMessage(WM_TRADE_PANE_CONTAINER, how,
                                                 reinterpret_cast<LPARAM>(GetPositionsPanel()->GetSafeHwnd()));
        ASSERT_TRUE(testsupport::WaitUntil(floating ? std::function<bool()>(floats) : std::function<bool()>(docked),
                                           kEventWaitMs))
            << (floating ? "float" : "dock");
        census::Settle();
        ASSERT_TRUE(ExitAndStartAgain(program)) << (floating ? "float" : "dock");
        EXPECT_TRUE(testsupport::WaitUntil(floating ? std::function<bool()>(floats) : std::function<bool()>(docked),
                                           kEventWaitMs))
            << (floating ? "the floating panel came back docked" : "the docked panel came back floating");
    }
}

// The main menu's drop-downs show the keys of their commands on every start,
// as the key route runs them: the frame's keys (print, close, exit) and the
// user's hot keys (F12 the positions panel), a key the person changed too.
TEST(RestartJourney, TheMainMenuShowsItsKeysAfterARestart)
{
    LoggedInProgram program;
    ASSERT_TRUE(program.LogIn());
    auto shown = [&](UINT command) {
        CCommandBars* bars = program.Frame()->GetCommandBars();
        CMenuBar* bar = bars ? bars->GetMenuBar() : nullptr;
        if (!bar) return CString();
        MenuItems items = bar->GetItems();
        const tagMenuItem* item = FindMenuCommand(items, command);
        if (!item) return CString();
        const int tab = item->strText.Find(u'\t');
        return tab < 0 ? CString() : item->strText.Mid(tab + 1);
    };
    const std::pair<UINT, const char16_t*> kKeys[] = {
        {57607, u"Ctrl+P"}, {33210, u"Ctrl+F4"}, {ID_EXIT, u"Ctrl+Alt+X"}, {33722, u"F12"}, {50900, u"F4"}};
    // The user's hot keys arrive with the trade login, after the frame shows.
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !shown(33722).IsEmpty(); }, kEventWaitMs));
    for (const auto& [command, key] : kKeys) EXPECT_EQ(shown(command), key) << "first start, command " << command;
    // The person gives the positions panel another key; it is stored.
    std::vector<tagHotKeyItem*> keys;
    CConfig::GetInstance()->GetHotKeyList(keys);
    for (tagHotKeyItem* hk : keys)
        if (hk->nId == 38) std::copy_n(u"CTRL+F12", 9, hk->szKey);
    CConfig::GetInstance()->SaveHotKeys();

    ASSERT_TRUE(ExitAndStartAgain(program));
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !shown(33722).IsEmpty(); }, kEventWaitMs));
    for (const auto& [command, key] : kKeys)
        EXPECT_EQ(shown(command), command == 33722 ? CString(u"Ctrl+F12") : CString(key))
            << "after a restart, command " << command;
}
