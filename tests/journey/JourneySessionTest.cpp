// The trade session as a person lives through it: another client logs in on
// the same account and this one is put out (it says so and stops trading),
// also after an account switch; the dealer's line drops and the program
// logs in again with every list as it was.
#include "JourneySupport.h"

#include "login/AccountRecords.h"
#include "login/LoginWnd.h"
#include "login/RealDemoLogic.h"
#include "orders/DlgFlashTradeShow.h"
#include "orders/DlgOdd.h"
#include "orders/DlgPingCang.h"
#include "orders/TradeEntry.h"
#include "platform/TextRes.h"
#include "quoteboard/ReportView.h"
#include "shell/BusinessWnd.h"
#include "shell/MainView.h"
#include "support/DealerLogin.h"
#include "tradesession/ControllerTypes.h"
#include "tradesession/GoldTraderDlg.h"
#include "widgets/PageWnd.h"

using namespace journey;

namespace {

CDlgLogin* LoginWindow()
{
    return static_cast<CDlgLogin*>(CLoginDialogManager::GetInstance()->GetLoginDlg());
}

// Logged in as the account, the frame shown again after it.
bool LoggedInAs(DWORD accountId)
{
    CGoldTraderDlg* controller = GetGoldTraderDlg();
    CMainFrame* frame = CMainFrame::GetMainFrame();
    return controller && controller->GetSessionMachine().GetState(0) == SESSION_LOGGED_IN &&
        CTradeData::GetInstance()->GetCurrentAccount().AccID == accountId && frame && frame->IsWindowVisible();
}

// Another client logs in on the account: this program is put out. It says
// why in its login window, hides the frame and neither trades nor logs in
// again by itself (which would put the other client out in turn).
void ExpectPutOutByAnotherLogin(LoggedInProgram& program, const std::string& account, const std::string& password)
{
    CGoldTraderDlg* controller = GetGoldTraderDlg();
    ASSERT_TRUE(controller);
    testsupport::LoopbackClient other;
    ASSERT_TRUE(other.Connect(program.dealer.TradePort()) && other.Handshake());
    ASSERT_TRUE(testsupport::TradeLogIn(other, account, password));
    const CString why = LoadLangText(26012);
    ASSERT_TRUE(WaitUntil([&] {
        CDlgLogin* login = LoginWindow();
        return login && login->IsWindowVisible() && login->GetTipText() == why;
    }, kEventWaitMs)) << "the program did not say it was logged out ("
                       << (LoginWindow() ? LoginWindow()->GetTipText().ToUtf8() : std::string("no login window")) << ")";
    EXPECT_FALSE(program.Frame()->IsWindowVisible());
    EXPECT_NE(controller->GetSessionMachine().GetState(0), SESSION_LOGGED_IN);
    EXPECT_FALSE(controller->GetSessionMachine().IsAutoReconnect());
    EXPECT_FALSE(controller->IsTimerActive(TIMER_RECONNECT));
    EXPECT_EQ(g_bLoginSwitchingAccount, 0);
    // An order now goes nowhere.
    program.Reset();
    EXPECT_FALSE(PlaceFlashOrderForSymbol(QuoteCodeOf("101"), 0, 0, 0.10));
    EXPECT_TRUE(other.IsConnected());
}

} // namespace

TEST_F(Journey, ASecondClientOnTheSameAccountPutsThisOneOut)
{
    ASSERT_TRUE(WaitUntil([] { return LoggedInAs(50001); }, kEventWaitMs));
    ExpectPutOutByAnotherLogin(program, "demo01", "Demo#2024");
}

// The account centre hands out the other demo account; the program switches
// to it, and a second client on that account still puts this one out.
TEST_F(Journey, AnAccountSwitchThenASecondClientPutsThisOneOut)
{
    ASSERT_TRUE(WaitUntil([] { return LoggedInAs(50001); }, kEventWaitMs));
    CGoldTraderDlg* controller = GetGoldTraderDlg();
    auto* answer = new tagNewDemoResult;
    answer->nStatus = 0;
    answer->strDemoAccount = "demo02";
    answer->strPassword = "Demo#2025";
    CRealDemoLogic::PostRecord(controller->GetSafeHwnd(), WM_NEW_DEMO_RESULT, 0, answer);
    ASSERT_TRUE(WaitUntil([] { return LoggedInAs(50002); }, kEventWaitMs)) << "the switch to demo02 did not end";
    ASSERT_TRUE(WaitUntil([] { return g_bLoginSwitchingAccount == 0; }, kEventWaitMs))
        << "the account switch stayed in force after its login";
    ExpectPutOutByAnotherLogin(program, "demo02", "Demo#2025");
}

namespace {

// The program's reconnect countdown, its seconds run as the test says.
bool RunReconnectCountdown(CGoldTraderDlg* controller)
{
    for (int tick = 0; tick < 40 && controller->IsTimerActive(TIMER_RECONNECT); ++tick)
        controller->OnTimer(TIMER_RECONNECT);
    return !controller->IsTimerActive(TIMER_RECONNECT);
}

CReportView* Board(CMainFrame* frame)
{
    std::vector<CBusinessWnd*> views;
    frame->GetMainView()->CollectViewsByType(frame->GetMainView()->GetRoot(), VIEW_KIND_BOARD, views);
    return views.empty() ? nullptr : dynamic_cast<CReportView*>(views.front());
}

// What the person sees of the account and the board: each list's rows.
struct tagListsSeen
{
    int positions = 0, pending = 0, deals = 0, closed = 0, tabs = 0;
    std::vector<CString> tabNames;
    bool operator==(const tagListsSeen& o) const
    {
        return positions == o.positions && pending == o.pending && deals == o.deals && closed == o.closed &&
            tabNames == o.tabNames;
    }
};

tagListsSeen ListsSeen(CMainFrame* frame)
{
    tagListsSeen seen;
    if (CDlgIndent* panel = GetPositionsPanel()) {
        seen.positions = panel->m_gridChiCang.GetDataRowCount();
        seen.pending = panel->m_gridGuaDan.GetDataRowCount();
        seen.deals = panel->m_gridTodayDeal.GetDataRowCount();
        seen.closed = panel->m_gridTodayWin.GetDataRowCount();
    }
    if (CReportView* board = Board(frame); board && board->GetPageBar()) {
        seen.tabs = board->GetPageBar()->GetPageCount();
        for (int i = 0; i < seen.tabs; ++i) seen.tabNames.push_back(board->GetPageBar()->GetPageName(i));
    }
    return seen;
}

std::string Describe(const tagListsSeen& s)
{
    return "positions " + std::to_string(s.positions) + ", pending " + std::to_string(s.pending) + ", deals " +
        std::to_string(s.deals) + ", closed " + std::to_string(s.closed) + ", tabs " + std::to_string(s.tabs);
}

} // namespace

// An open position, a closed one and a pending order; the line to the
// dealer's trade and message servers drops; the program counts down, logs
// in again, and every list shows what it showed before.
TEST_F(Journey, AReconnectAfterTheLineDropsKeepsEveryList)
{
    CTradeData* store = CTradeData::GetInstance();
    ASSERT_TRUE(WaitUntil([] { return LoggedInAs(50001) && GetPositionsPanel(); }, kEventWaitMs));
    ASSERT_TRUE(WaitUntil([] { return HasTradePrices("101"); }, kEventWaitMs));
    CDlgIndent* panel = GetPositionsPanel();
    // Two one-click buys; the first is closed again through the close dialog.
    for (size_t n = 1; n <= 2; ++n) {
        ASSERT_TRUE(PlaceFlashOrderForSymbol(QuoteCodeOf("101"), 0, 0, 0.10)) << n;
        ASSERT_TRUE(WaitUntil([&] { return PanelPositionRows() == n; }, kEventWaitMs)) << n;
        if (CDlgFlashTradeShow* flash = FindFlashTradePanel()) flash->OnOK();
    }
    const int row = panel->m_gridChiCang.GetFixedRowCount();
    const CString closed = panel->m_gridChiCang.GetItemText(row, 11);
    panel->m_gridChiCang.SetFocusCell(row, 1);
    panel->OnMenuCommand(1379);
    CDlgPingCang* close = FindCloseDialog();
    ASSERT_TRUE(close && close->IsWindowVisible());
    close->SendMessage(WM_PC_MAIN);
    ASSERT_TRUE(WaitUntil([&] { return store->FindHoldingRow(closed) == nullptr && PanelPositionRows() == 1; },
                          kEventWaitMs));
    close->OnCancel();
    // A buy limit far under the market through the ticket.
    OpenOrderDialogForSymbol(QuoteCodeOf("101"), 0, 1);
    CDlgOdd* ticket = FindOrderTicket();
    ASSERT_TRUE(ticket && WaitUntil([&] { return ticket->m_quote.dValues[1] > 0; }, kEventWaitMs));
    ticket->SetPendingType(0);
    ticket->m_editPrice.SetWindowText(u"1000.00");
    ticket->m_editLots.SetWindowText(u"0.10");
    ticket->OnSubmit();
    ASSERT_TRUE(WaitUntil([&] { return ticket->m_nSubmitState == 2; }, kEventWaitMs));
    ASSERT_EQ(ticket->m_nLastResult, 0) << ticket->GetResultText().ToUtf8();
    ticket->CloseAfterResult();
    ASSERT_TRUE(WaitUntil([&] { return panel->m_gridGuaDan.GetDataRowCount() == 1; }, kEventWaitMs));
    ASSERT_TRUE(WaitUntil([&] {
        const tagListsSeen s = ListsSeen(program.Frame());
        return s.deals == 3 && s.closed == 1 && s.tabs > 0;
    }, kEventWaitMs)) << Describe(ListsSeen(program.Frame()));
    const tagListsSeen before = ListsSeen(program.Frame());

    // The line drops.
    CGoldTraderDlg* controller = GetGoldTraderDlg();
    ASSERT_GT(LoggedInProgram::DropConnectionsTo(program.dealer.TradePort()), 0);
    LoggedInProgram::DropConnectionsTo(program.dealer.MsgPort());
    ASSERT_TRUE(WaitUntil([&] { return controller->IsTimerActive(TIMER_RECONNECT); }, kEventWaitMs));
    ASSERT_TRUE(RunReconnectCountdown(controller));
    ASSERT_TRUE(WaitUntil([&] { return controller->GetSessionMachine().GetState(0) == SESSION_LOGGED_IN; },
                          kEventWaitMs));
    // Every list comes back as it was (the panel may be emptied on the way).
    EXPECT_TRUE(WaitUntil([&] { return ListsSeen(program.Frame()) == before; }, kEventWaitMs))
        << "before: " << Describe(before) << "; after: " << Describe(ListsSeen(program.Frame()));
    EXPECT_EQ(panel, GetPositionsPanel());
    EXPECT_TRUE(program.Frame()->IsWindowVisible());
}
