// The positions panel against the demo dealer: a position opened on the
// dealer appears with its floating profit, moves with quotes, shows the
// account's figures, follows a language switch and disappears when the
// session closes it.
#include "tradesession/TradeDealerFixture.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/StringConv.h"
#include "marketdata/MarketFormat.h"
#include "orders/ClosePosEntry.h"
#include "orders/DlgPingCang.h"
#include "platform/ClientStore.h"
#include "platform/TradeProtocol.h"
#include "tradepanels/DlgIndent.h"
#include "tradepanels/IndentFeed.h"
#include "tradepanels/IndentPane.h"
#include "tradepanels/IndentEventList.h"
#include "tradepanels/TradePanelCommon.h"
#include "shell/MessageBoxes.h"
#include "support/DealerMarket.h"
#include "support/TradeClock.h"
#include "widgets/PngMenu.h"
#include "tradesession/QuoteSnapshot.h"
#include "tradesession/TradeLinks.h"
#include "tradesession/TradeResults.h"
#include "tradesession/RecordingTradeWindows.h"
#include "win/AppFolder.h"
#include "tradesession/TradeSettings.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <utility>

using namespace testsupport;

BEGIN_MESSAGE_MAP(CodeObserver, CWnd)
ON_MESSAGE(WM_USER + 1, OnCode)
END_MESSAGE_MAP()

namespace {

// The program's forwarding of the pane feed (as the application's trade
// windows do it), recording the close dialogs the panel asks for.
struct PanelFeedWindows : TestTradeWindows
{
    std::vector<CString> closeDialogs;
    std::vector<bool> quickCloses; // whether each may close at once
    void OpenCloseDialog(const RAVN5_CHICANG_INDENT& row, bool quickClose) override
    {
        closeDialogs.push_back(row.strID);
        quickCloses.push_back(quickClose);
    }
    std::vector<std::pair<CString, int>> stopsDialogs;
    void OpenStopsDialog(const RAVN5_CHICANG_INDENT& row, int mode) override { stopsDialogs.push_back({row.strID, mode}); }
    void PaneInsertRow(const RAVN5_CHICANG_INDENT& row) override { IndentPaneInsertRow(row); }
    void PaneUpdateRow(const RAVN5_CHICANG_INDENT& row) override { IndentPaneUpdateRow(row); }
    void PaneRemoveRow(const CString& idText) override { IndentPaneRemoveRow(idText); }
    void RefreshAccountLine() override { IndentRefreshAccountLine(); }
    void ClearPanes() override { IndentClearPanes(); }
    void ClearTodayLists() override { IndentClearTodayLists(); }
    void ShowPositionsPane(int show) override { IndentShowPositionsPane(show); }
    bool IsPositionsPaneVisible() const override { return IsIndentPaneVisible(); }
    void OnQuoteUpdate(const tagQuoteSnapshot& quote) override { IndentOnQuoteUpdate(quote); }
    void ReloadTexts() override { IndentReloadTexts(); }
    void PaneInsertOrder(const RAVN5_DATA_ORDER& order) override { IndentPaneInsertOrder(order); }
    void PaneUpdateOrder(const RAVN5_DATA_ORDER& order) override { IndentPaneUpdateOrder(order); }
    void PaneRemoveOrder(DWORD id) override { IndentPaneRemoveOrder(id); }
    void PaneAddDeal(const RAVN5_DATA_DEAL& deal) override { IndentPaneAddDeal(deal); }
    void PaneAddProfit(const RAVN5_DATA_DEAL& deal) override { IndentPaneAddProfit(deal); }
    void UpdatePositionSummary(const std::string& symbol) override { IndentUpdatePositionSummary(symbol); }
    void AddTradeEvent(ETradeEvent kind, DWORD id, const CString& symbol, int code, bool, int64_t time) override
    {
        IndentAddTradeEvent(kind, id, symbol, code, time);
    }
};

// Whether a text has a Chinese character (an English list shows none).
// A press and release of the mouse in the middle of a grid cell, as a
// person clicks it.
void ClickGridCell(CGridCtrl2& grid, int row, int col)
{
    grid.EnsureVisible(row, col);
    CRect rc;
    ASSERT_TRUE(grid.GetCellRect(row, col, &rc));
    const LPARAM at = MAKELPARAM(rc.CenterPoint().x, rc.CenterPoint().y);
    grid.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, at);
    grid.SendMessage(WM_LBUTTONUP, 0, at);
}

bool HasChinese(const CString& text)
{
    const std::string utf8 = text.ToUtf8();
    for (unsigned char c : utf8)
        if (c >= 0xE0) return true;
    return false;
}

int g_dealerBoxAnswer = 1;
std::vector<CString> g_dealerBoxes;
int DealerBoxHook(const CString& text, UINT)
{
    g_dealerBoxes.push_back(text);
    return g_dealerBoxAnswer;
}

class PanelDealerTest : public TradeDealerFixture
{
protected:
    void SetUp() override
    {
        TradeDealerFixture::SetUp();
        if (HasFatalFailure()) return;
        CConfig::GetInstance()->SetCurrentUser(u"demo01", u"", 0);
        CLangPublic::GetInstance()->SetLanguage(2);
        SetTradeWindowSlots(SlotsOf(&windows));
        SetIndentPaneMode(PANE_MODE_DOCKED);
        parent.CreateWnd(nullptr, CRect(0, 0, 1130, 320), u"", true);
        panel = CreatePositionsPanel(&parent);
        ASSERT_NE(panel, nullptr);
    }
    void TearDown() override
    {
        SetMessageBoxAnswerHook(nullptr);
        SetIndentMenuTracker(nullptr);
        SetIndentLoginProbe(nullptr);
        SetIndentControllerProbe(nullptr);
        dlg.reset();
        DestroyPositionsPanel();
        parent.DestroyWindow();
        SetTradeWindowSlots({});
        CLangPublic::GetInstance()->SetLanguage(0);
        TradeDealerFixture::TearDown();
    }
    void Login()
    {
        ASSERT_TRUE(CreateController(dlg, &hooks));
        SetIndentLoginProbe([this] { return dlg && dlg->IsLoggedIn(); });
        SetIndentControllerProbe([this] { return dlg.get(); });
        StartDealerLogin(*dlg);
        ASSERT_TRUE(WaitDealerLogin(*dlg, hooks));
    }
    DWORD Send(const RAVN5_DATA_ORDER& o, DWORD kind) { return SendDealerOrder(*dlg, o, kind); }
    // A market order for gold (dr 1 buy, 2 sell).
    DWORD SendGold(BYTE dr, double volume)
    {
        RAVN5_DATA_ORDER market;
        market.Symbol = u"XAUUSD";
        market.dr = dr;
        market.Type = tradeproto::kOrderMarket;
        market.volume = volume;
        return Send(market, REQ_MARKET_ORDER);
    }
    CString Cell(int row, int col) const { return panel->m_gridChiCang.GetItemText(row, col); }

    RecordingHooks hooks;
    PanelFeedWindows windows;
    CWnd parent;
    CDlgIndent* panel = nullptr;
    std::unique_ptr<CGoldTraderDlg> dlg;
};

TEST_F(PanelDealerTest, APositionAppearsMovesWithQuotesAndGoesWhenClosed)
{
    Login();
    CTradeData* store = CTradeData::GetInstance();
    SendGold(1, 1.0);
    ASSERT_TRUE(WaitUntil([&] { return panel->m_gridChiCang.GetDataRowCount() == 1; }));
    auto row = store->GetHoldingRows().begin()->second;
    auto product = row->pProduct.lock();
    ASSERT_TRUE(product && product->pSymbol);
    const int digits = product->pSymbol->Digits;
    EXPECT_EQ(Cell(1, 11), row->strID);
    EXPECT_EQ(Cell(1, 1), CString(u"Buy"));
    EXPECT_EQ(Cell(1, 3), FormatTradePrice(row->openprice, digits));
    EXPECT_EQ(panel->m_strTabTitle[0], CString(u"Positions(1)"));

    // The quote moves: the controller recalculates the row in the account's
    // currency (USD here) and ticks the panel.
    product->dBuyPrice = row->openprice + 3.0;
    product->dSellPrice = row->openprice + 2.5;
    CTradeResults::RecalcRowsOfQuote(*product, product->nQuoteCodeId);
    CTradeResults::RecalcTotals();
    tagQuoteSnapshot q;
    InitQuoteSnapshot(q);
    q.strSymbol = product->strTradeName;
    q.dValues[1] = product->dBuyPrice;
    q.dValues[2] = product->dSellPrice;
    TradeDialogs().OnQuoteUpdate(q);
    TradePanes().RefreshAccountLine();
    EXPECT_GT(row->profit, 0);
    EXPECT_EQ(Cell(1, 4), FormatTradePrice(row->openprice + 2.5, digits));
    EXPECT_EQ(Cell(1, 9), FormatMoney(row->profit));
    EXPECT_EQ(panel->m_gridChiCang.GetItemFgColour(1, 9), GetTradeRiseColor());

    // The account block: the account with its currency, live figures.
    const RAVN5_ACCOUNT_INFO& acc = store->GetCurrentAccount();
    EXPECT_TRUE(panel->m_strAccountValue[0].Find(u"(USD)") > 0) << panel->m_strAccountValue[0].ToUtf8();
    CString balance;
    balance.Format(u"%.2f", RoundPrice(2, acc.Balance));
    EXPECT_EQ(panel->m_strAccountValue[1], balance);
    EXPECT_EQ(panel->m_strAccountValue[6], FormatTradePrice(RoundPrice(2, store->m_dHoldingProfitTotal), 2));
    EXPECT_EQ(Cell(1, 9), panel->m_strAccountValue[6]);

    // A language switch reloads every text of the panel.
    CLangPublic::GetInstance()->SetLanguage(0);
    TradeDialogs().ReloadTexts();
    EXPECT_EQ(panel->m_gridChiCang.GetItemText(0, 0), CString(u"商品"));
    EXPECT_EQ(Cell(1, 1), CString(u"买入"));
    EXPECT_EQ(panel->m_strTabTitle[0], CString(u"持仓(1)"));

    // A double click on the row asks for the close dialog of its position;
    // the session's own close request then takes the row away.
    panel->OnChiCangDblClk(1, 0);
    ASSERT_EQ(windows.closeDialogs.size(), 1u);
    EXPECT_EQ(windows.closeDialogs[0], row->strID);
    RAVN5_DATA_ORDER close;
    close.pos = static_cast<DWORD>(std::stoul(row->strID.ToUtf8()));
    close.volume = row->lots;
    close.Type = tradeproto::kOrderMarket;
    Send(close, REQ_MARKET_CLOSE);
    ASSERT_TRUE(WaitUntil([&] { return panel->m_gridChiCang.GetDataRowCount() == 0; }));
    EXPECT_EQ(panel->m_strTabTitle[0], CString(u"持仓"));
    // With no position left the side summary folds away.
    EXPECT_EQ(panel->m_bExpand, 0);
}

TEST_F(PanelDealerTest, PendingOrdersListedSummedAndCancelledOneByOneAndAllAtOnce)
{
    Login();
    ASSERT_TRUE(WaitPastTheSessionsFirstSecond());
    CIndentEventList::GetInstance()->Clear();
    g_dealerBoxes.clear();
    g_dealerBoxAnswer = 1; // OK
    SetMessageBoxAnswerHook(DealerBoxHook);
    std::shared_ptr<tagTradeProduct> gold;
    for (const auto& [name, product] : CTradeData::GetInstance()->GetProductsCopy())
        if (product && product->strTradeName == "XAUUSD") gold = product;
    ASSERT_TRUE(gold);
    RAVN5_DATA_ORDER limit;
    limit.Symbol = u"XAUUSD";
    limit.Type = tradeproto::kOrderLimit;
    limit.volume = 1.0;
    for (int i = 0; i < 3; ++i) {
        limit.dr = i < 2 ? 1 : 2;
        // Far from the demo price of gold (about 2,350): never filled.
        limit.price = limit.dr == 1 ? 1000.0 + i : 5000.0;
        Send(limit, REQ_PENDING_ORDER);
    }
    ASSERT_TRUE(WaitUntil([&] { return panel->m_gridGuaDan.GetDataRowCount() == 3; }))
        << panel->m_gridGuaDan.GetDataRowCount() << " rows, " << CTradeData::GetInstance()->GetOrders().size() << " orders";
    ASSERT_EQ(panel->m_gridGuaDanSum.GetDataRowCount(), 2);
    EXPECT_EQ(panel->m_gridGuaDanSum.GetItemText(1, 2), CString(u"2.00"));
    EXPECT_EQ(panel->m_gridGuaDanSum.GetItemText(1, 3), CString(u"2"));
    // One line for each new order, in the language in force (English).
    ASSERT_EQ(panel->m_gridRealInfo.GetDataRowCount(), 3);
    for (int r = 1; r <= 3; ++r) {
        EXPECT_FALSE(HasChinese(panel->m_gridRealInfo.GetItemText(r, 1))) << panel->m_gridRealInfo.GetItemText(r, 1).ToUtf8();
        EXPECT_FALSE(HasChinese(panel->m_gridRealInfo.GetItemText(r, 2))) << panel->m_gridRealInfo.GetItemText(r, 2).ToUtf8();
    }

    // One by one: the selected row through the cancel button, confirmed.
    const CString firstId = panel->m_gridGuaDan.GetItemText(1, 9);
    panel->m_gridGuaDan.SetSelectedCellSpan(1, 0, 1, 9);
    panel->SendMessage(WM_INDENT_CANCELORDER, 0, 0);
    ASSERT_EQ(panel->m_nCancelsSent, 1) << (g_dealerBoxes.empty() ? std::string() : g_dealerBoxes.back().ToUtf8());
    ASSERT_TRUE(WaitUntil([&] { return panel->m_gridGuaDan.GetDataRowCount() == 2; }));
    int row = 0;
    EXPECT_FALSE(panel->m_gridGuaDan.FindItem(9, firstId, 1, row));
    // The newest row was the sell order: its group goes, the buys stay.
    ASSERT_EQ(panel->m_gridGuaDanSum.GetDataRowCount(), 1);
    EXPECT_EQ(panel->m_gridGuaDanSum.GetItemText(1, 1), CDlgIndent::GetDirectionText(1));
    EXPECT_EQ(panel->m_gridGuaDanSum.GetItemText(1, 3), CString(u"2"));

    // The order id cell's button cancels that order, confirmed.
    const CString buttonId = panel->m_gridGuaDan.GetItemText(1, 9);
    g_dealerBoxes.clear();
    ClickGridCell(panel->m_gridGuaDan, 1, 9);
    EXPECT_EQ(g_dealerBoxes.size(), 1u);
    ASSERT_EQ(panel->m_nCancelsSent, 2);
    ASSERT_TRUE(WaitUntil([&] { return panel->m_gridGuaDan.GetDataRowCount() == 1; }));
    EXPECT_FALSE(panel->m_gridGuaDan.FindItem(9, buttonId, 1, row));

    // All at once from the order menu.
    SetIndentMenuTracker([](CPngMenu&, CWnd*) { return UINT(1478); });
    panel->OnGuaDanRClick(1, 0);
    EXPECT_EQ(panel->m_nCancelsSent, 3);
    ASSERT_TRUE(WaitUntil([&] { return panel->m_gridGuaDan.GetDataRowCount() == 0; }));
    EXPECT_EQ(panel->m_gridGuaDanSum.GetDataRowCount(), 0);
    EXPECT_EQ(panel->m_strTabTitle[1], LoadLangText(16009));
}

TEST_F(PanelDealerTest, DealsProfitAndSummaryAfterTradesThenAClockChangeAndTheSettlement)
{
    Login();
    CTradeData* store = CTradeData::GetInstance();
    SendGold(1, 1.0);
    SendGold(1, 2.0);
    ASSERT_TRUE(WaitUntil([&] { return panel->m_gridChiCang.GetDataRowCount() == 2; }));
    ASSERT_TRUE(WaitUntil([&] { return panel->m_gridTodayDeal.GetDataRowCount() >= 2; }));
    // Every quote tick brings the summary up to date; the first one also
    // makes the total row.
    TradePanes().UpdatePositionSummary("XAUUSD");
    // The per-product summary: one buy row of 3 lots and the total row.
    ASSERT_EQ(panel->m_gridChiCangSum.GetDataRowCount(), 2);
    EXPECT_EQ(panel->m_gridChiCangSum.GetItemText(1, 2), CString(u"3.00"));
    EXPECT_EQ(panel->m_gridChiCangSum.GetItemText(1, 1), LoadLangText(23558));

    // Close the first position: a closing deal in both lists.
    const CString id = panel->m_gridChiCang.GetItemText(2, 11);
    RAVN5_DATA_ORDER close;
    close.pos = static_cast<DWORD>(std::stoul(id.ToUtf8()));
    ASSERT_TRUE(store->FindHoldingRow(id));
    close.volume = store->FindHoldingRow(id)->lots;
    close.Type = tradeproto::kOrderMarket;
    Send(close, REQ_MARKET_CLOSE);
    ASSERT_TRUE(WaitUntil([&] { return panel->m_gridTodayWin.GetDataRowCount() == 1; }));
    const int deals = panel->m_gridTodayDeal.GetDataRowCount();
    EXPECT_EQ(panel->m_gridTodayDeal.GetItemText(1, 4), LoadLangText(76001));
    // A buy position closes with a sale; the profit list names the position's side.
    EXPECT_EQ(panel->m_gridTodayDeal.GetItemText(1, 5), CDlgIndent::GetDirectionText(2));
    EXPECT_EQ(panel->m_gridTodayWin.GetItemText(1, 1), CDlgIndent::GetDirectionText(1));
    EXPECT_EQ(panel->m_gridTodayWin.GetItemText(1, 9), id);
    ASSERT_EQ(panel->m_gridTodayWinSum.GetDataRowCount(), 2);
    auto deal = store->FindDeal(static_cast<DWORD>(std::stoul(panel->m_gridTodayWin.GetItemText(1, 8).ToUtf8())));
    ASSERT_TRUE(deal);
    EXPECT_EQ(panel->m_gridTodayWinSum.GetItemText(2, 5), FormatMoney(deal->Profit));
    ASSERT_TRUE(WaitUntil([&] {
        TradePanes().UpdatePositionSummary("XAUUSD");
        return panel->m_gridChiCangSum.GetItemText(1, 2) == CString(u"2.00");
    }));

    // A clock change rewrites the time cells in the new zone.
    const CString before = panel->m_gridTodayWin.GetItemText(1, 11);
    panel->m_gridTodayWin.SetItemText(1, 11, u"x");
    TradeDialogs().ReloadTexts();
    EXPECT_EQ(panel->m_gridTodayWin.GetItemText(1, 11), before);

    // The dealer's settlement notice empties the day lists; positions stay.
    ASSERT_TRUE(SettleDealerDay(dealer));
    ASSERT_TRUE(WaitUntil([&] { return panel->m_gridTodayDeal.GetDataRowCount() == 0; }));
    EXPECT_EQ(panel->m_gridTodayWin.GetDataRowCount(), 0);
    EXPECT_EQ(panel->m_gridTodayWinSum.GetDataRowCount(), 0);
    EXPECT_EQ(panel->m_gridChiCang.GetDataRowCount(), 1);
    EXPECT_GT(deals, 0);

    // A burst of events keeps the list bounded.
    for (int i = 0; i < 700; ++i) TradePanes().AddTradeEvent(TE_DEAL, 5000u + i, u"XAUUSD", 1, false, 0);
    EXPECT_EQ(panel->m_gridRealInfo.GetDataRowCount(), CDlgIndent::kMaxRealInfoRows);
    EXPECT_EQ(CIndentEventList::GetInstance()->GetCount(), CIndentEventList::kMaxLines);
}

// A dealer that restarts keeps the day's deals; once the client is logged in
// again its lists show them, whether the dictionary came before or not.
TEST_F(PanelDealerTest, AfterTheDealerRestartsTodaysDealsAndClosedPositionsAreShownAgain)
{
    Login();
    SendGold(1, 1.0);
    ASSERT_TRUE(WaitUntil([&] { return panel->m_gridChiCang.GetDataRowCount() == 1; }));
    RAVN5_DATA_ORDER close;
    close.pos = static_cast<DWORD>(std::stoul(panel->m_gridChiCang.GetItemText(1, 11).ToUtf8()));
    close.volume = 1.0;
    close.Type = tradeproto::kOrderMarket;
    Send(close, REQ_MARKET_CLOSE);
    ASSERT_TRUE(WaitUntil([&] { return panel->m_gridTodayWin.GetDataRowCount() == 1; }));
    ASSERT_TRUE(WaitUntil([&] { return panel->m_gridTodayDeal.GetDataRowCount() == 2; }));

    // What shows blocks of the products (the board) hears when they are all in again.
    CodeObserver products;
    ASSERT_TRUE(products.CreateMessageWindow());
    CTradeData::GetInstance()->AddObserver(products.m_hWnd);
    ASSERT_TRUE(dealer.Restart()) << dealer.Stderr();
    ini = WriteServerIni(dir, {"127.0.0.1:" + std::to_string(dealer.TradePort())}, dealer.MsgPort());
    // The session starts over on the server list, as its reconnection does.
    CSessionStateMachine& session = dlg->GetSessionMachine();
    session.ResetSession();
    EXPECT_EQ(panel->m_gridTodayDeal.GetDataRowCount(), 0);
    session.OnReconnectNow();
    ASSERT_TRUE(WaitUntil([&] { return dlg->IsLoggedIn(); }, kEventWaitMs));
    ASSERT_TRUE(WaitUntil([&] { return panel->m_gridTodayDeal.GetDataRowCount() == 2; }, kEventWaitMs));
    EXPECT_EQ(panel->m_gridTodayWin.GetDataRowCount(), 1);
    EXPECT_EQ(panel->m_gridTodayWin.GetItemText(1, 9), CString(std::to_string(close.pos)));
    EXPECT_TRUE(WaitUntil([&] {
        for (const auto& [code, symbol] : products.codes)
            if (code == TC_SYMBOL_UPDATE && symbol == 0) return true;
        return false;
    }));
    products.DestroyWindow();
}

// The close mode decides only whether the dialog may send at once: the
// menu's close and a double click on a position always show it. Single
// clicks: the price cell opens the close dialog (not in mode 2, which closes
// on a double click), the stop cells the stops dialog.
TEST_F(PanelDealerTest, ClicksOnAPositionOpenItsDialogsAsTheCloseModeSays)
{
    Login();
    SendGold(1, 1.0);
    ASSERT_TRUE(WaitUntil([&] { return panel->m_gridChiCang.GetDataRowCount() == 1; }));
    const CString id = Cell(1, 11);
    SetMessageBoxAnswerHook(DealerBoxHook);
    g_dealerBoxes.clear();
    SetIndentMenuTracker([](CPngMenu&, CWnd*) { return 1379u; });

    struct Case
    {
        int mode;
        const char* what;
        std::function<void()> act;
        int closes; // close dialogs asked for (0 or 1)
        bool quick;
        int stops;
    };
    const std::vector<Case> cases = {
        {1, "menu close", [&] { panel->OnChiCangRClick(1, 2); }, 1, false, 0},
        {2, "menu close", [&] { panel->OnChiCangRClick(1, 2); }, 1, false, 0},
        {1, "double click", [&] { panel->OnChiCangDblClk(1, 2); }, 1, false, 0},
        {2, "id cell button", [&] { ClickGridCell(panel->m_gridChiCang, 1, 11); }, 1, false, 0},
        {0, "id cell button", [&] { ClickGridCell(panel->m_gridChiCang, 1, 11); }, 1, false, 0},
        {0, "price click", [&] { panel->OnChiCangClick(1, 4); }, 1, true, 0},
        {1, "price click", [&] { panel->OnChiCangClick(1, 4); }, 1, true, 0},
        {2, "price click", [&] { panel->OnChiCangClick(1, 4); }, 0, false, 0},
        {2, "price double click", [&] { panel->OnChiCangDblClk(1, 4); }, 1, true, 0},
        {1, "stop-loss click", [&] { panel->OnChiCangClick(1, 5); }, 0, false, 1},
        {0, "take-profit click", [&] { panel->OnChiCangClick(1, 6); }, 0, false, 1},
        {0, "other cell click", [&] { panel->OnChiCangClick(1, 2); }, 0, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.what) + " in close mode " + std::to_string(c.mode));
        CTradeSettings::GetInstance()->SetCloseMode(c.mode);
        windows.closeDialogs.clear();
        windows.quickCloses.clear();
        windows.stopsDialogs.clear();
        c.act();
        EXPECT_TRUE(g_dealerBoxes.empty());
        ASSERT_EQ(static_cast<int>(windows.closeDialogs.size()), c.closes);
        if (c.closes) {
            EXPECT_EQ(windows.closeDialogs[0], id);
            EXPECT_EQ(windows.quickCloses[0], c.quick);
        }
        ASSERT_EQ(static_cast<int>(windows.stopsDialogs.size()), c.stops);
        if (c.stops) {
            EXPECT_EQ(windows.stopsDialogs[0].first, id);
            EXPECT_EQ(windows.stopsDialogs[0].second, -1);
        }
    }

    // The header's first cell switches the product-name mode.
    const int before = CConfig::GetInstance()->m_nDisplayMode;
    panel->OnChiCangClick(0, 0);
    EXPECT_NE(CConfig::GetInstance()->m_nDisplayMode, before);
    CConfig::GetInstance()->m_nDisplayMode = before;
    panel->OnChiCangClick(0, 4);
    EXPECT_EQ(CConfig::GetInstance()->m_nDisplayMode, before);

    // Logged out, nothing opens.
    CTradeSettings::GetInstance()->SetCloseMode(0);
    windows.closeDialogs.clear();
    SetIndentLoginProbe([] { return false; });
    panel->OnChiCangDblClk(1, 2);
    panel->OnChiCangClick(1, 4);
    EXPECT_TRUE(windows.closeDialogs.empty());
}

} // namespace

TEST_F(PanelDealerTest, TheBatchCloseButtonOpensTheCloseDialogListingTheSelectedSidesPositions)
{
    // The close dialog as the program installs it; the rest stays the panel's feed.
    COrderWindows orders;
    tagTradeWindowSlots slots = SlotsOf(&windows);
    slots.closeDialogs = &orders;
    SetTradeWindowSlots(slots);
    Login();
    for (BYTE dr : {BYTE(1), BYTE(1), BYTE(2)}) SendGold(dr, 1.0);
    ASSERT_TRUE(WaitUntil([&] { return panel->m_gridChiCang.GetDataRowCount() == 3; }));
    struct Case { const char16_t* side; bool buy; size_t rows; };
    for (const Case& c : {Case{u"Sell", false, 1u}, Case{u"Buy", true, 2u}}) {
        SCOPED_TRACE(CString(c.side).ToUtf8());
        int row = 1;
        while (row <= 3 && Cell(row, 1) != CString(c.side)) ++row;
        ASSERT_LE(row, 3);
        panel->m_gridChiCang.SetSelectedCellSpan(row, 0, row, 9);
        panel->SendMessage(WM_INDENT_BATCHCLOSE, 0, 0);
        CDlgPingCang* d = FindCloseDialog();
        ASSERT_TRUE(d && d->IsWindowVisible());
        EXPECT_EQ(d->m_bBatch, 1);
        EXPECT_EQ(d->m_strBatchSymbol, "XAUUSD");
        EXPECT_EQ(d->m_bBuySide != 0, c.buy);
        ASSERT_EQ(d->GetBatchRows().size(), c.rows);
        for (const auto& r : d->GetBatchRows()) EXPECT_EQ(r.row.dr == 1, c.buy);
        d->ShowWindow(SW_HIDE);
    }
    DestroyCloseDialog();
}
