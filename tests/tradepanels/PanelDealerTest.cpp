// The positions panel against the demo dealer: a position opened on the
// dealer appears with its floating profit, moves with quotes, shows the
// account's figures, follows a language switch and disappears when the
// session closes it.
#include "session/SessionFixture.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "marketdata/MarketFormat.h"
#include "platform/ClientStore.h"
#include "platform/TradeProtocol.h"
#include "tradepanels/DlgIndent.h"
#include "tradepanels/IndentFeed.h"
#include "tradepanels/IndentPane.h"
#include "tradepanels/TradePanelCommon.h"
#include "tradesession/QuoteSnapshot.h"
#include "tradesession/TradeLinks.h"
#include "tradesession/TradeResults.h"
#include "tradesession/TradeWindows.h"
#include "win/AppFolder.h"

#include <gtest/gtest.h>

using namespace testsupport;

BEGIN_MESSAGE_MAP(CodeObserver, CWnd)
ON_MESSAGE(WM_USER + 1, OnCode)
END_MESSAGE_MAP()

namespace {

// The program's forwarding of the pane feed (as the application's trade
// windows do it), recording the close dialogs the panel asks for.
struct PanelFeedWindows : ITradeWindows
{
    std::vector<CString> closeDialogs;
    void OpenCloseDialog(const RAVN5_CHICANG_INDENT& row) override { closeDialogs.push_back(row.strID); }
    void PaneInsertRow(const RAVN5_CHICANG_INDENT& row) override { IndentPaneInsertRow(row); }
    void PaneUpdateRow(const RAVN5_CHICANG_INDENT& row) override { IndentPaneUpdateRow(row); }
    void PaneRemoveRow(const CString& idText) override { IndentPaneRemoveRow(idText); }
    void RefreshAccountLine() override { IndentRefreshAccountLine(); }
    void ClearPanes() override { IndentClearPanes(); }
    void ShowPositionsPane(int show) override { IndentShowPositionsPane(show); }
    bool IsPositionsPaneVisible() const override { return IsIndentPaneVisible(); }
    void OnQuoteUpdate(const tagQuoteSnapshot& quote) override { IndentOnQuoteUpdate(quote); }
    void ReloadTexts() override { IndentReloadTexts(); }
};

class PanelDealerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ResetAppFolderForTest();
        CTradeData::DestroyInstance();
        InstallTradeSessionLinks();
        ASSERT_TRUE(dealer.Ready());
        ASSERT_EQ(CClientStore::GetInstance()->OpenDb(u"demo01"), 1);
        CConfig::GetInstance()->SetCurrentUser(u"demo01", u"", 0);
        CLangPublic::GetInstance()->SetLanguage(2);
        SetTradeWindows(&windows);
        SetIndentPaneMode(PANE_MODE_DOCKED);
        parent.CreateWnd(nullptr, CRect(0, 0, 1130, 320), u"", true);
        panel = CreatePositionsPanel(&parent);
        ASSERT_NE(panel, nullptr);
    }
    void TearDown() override
    {
        SetIndentLoginProbe(nullptr);
        dlg.reset();
        DestroyPositionsPanel();
        parent.DestroyWindow();
        SetTradeWindows(nullptr);
        CClientStore::GetInstance()->CloseDb();
        CTradeData::DestroyInstance();
        CLangPublic::GetInstance()->SetLanguage(0);
        ResetAppFolderForTest();
    }
    void Login()
    {
        ini = WriteServerIni(dir, {"127.0.0.1:" + std::to_string(dealer.TradePort())}, dealer.MsgPort());
        dlg = std::make_unique<CGoldTraderDlg>(u"Demo");
        dlg->SetServerIniPath(CString(ini));
        dlg->SetHooks(&hooks);
        ASSERT_TRUE(dlg->Create());
        SetIndentLoginProbe([this] { return dlg && dlg->IsLoggedIn(); });
        dlg->GetHostRotation().SetHostIndex(0, 1);
        dlg->PostMessage(WM_TRADE_START_CONNECT, 0, 0);
        const CSessionStateMachine& s = dlg->GetSessionMachine();
        ASSERT_TRUE(WaitUntil(
            [&] { return s.GetState(0) == SESSION_LOGGED_IN && hooks.mainWindowShown > 0 && s.IsDealsComplete(); },
            10000));
    }
    DWORD Send(RAVN5_DATA_ORDER o, DWORD kind)
    {
        o.seq = NextRequestNumber();
        o.AccountID = dlg->GetSessionMachine().GetAccountId();
        CTradeData::GetInstance()->AddRequest({o.seq, kind});
        EXPECT_EQ(dlg->GetSession()->PendOrder(o), 1);
        return o.seq;
    }
    CString Cell(int row, int col) const { return panel->m_gridChiCang.GetItemText(row, col); }

    TempAppFolder app;
    TempDir dir;
    DealerProcess dealer;
    RecordingHooks hooks;
    PanelFeedWindows windows;
    CWnd parent;
    CDlgIndent* panel = nullptr;
    std::unique_ptr<CGoldTraderDlg> dlg;
    std::string ini;
};

TEST_F(PanelDealerTest, APositionAppearsMovesWithQuotesAndGoesWhenClosed)
{
    Login();
    CTradeData* store = CTradeData::GetInstance();
    RAVN5_DATA_ORDER buy;
    buy.Symbol = u"XAUUSD";
    buy.dr = 1;
    buy.Type = tradeproto::kOrderMarket;
    buy.volume = 1.0;
    Send(buy, REQ_MARKET_ORDER);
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
    GetTradeWindows()->OnQuoteUpdate(q);
    GetTradeWindows()->RefreshAccountLine();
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
    GetTradeWindows()->ReloadTexts();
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
    close.Type = tradeproto::kOrderMarket;
    Send(close, REQ_MARKET_CLOSE);
    ASSERT_TRUE(WaitUntil([&] { return panel->m_gridChiCang.GetDataRowCount() == 0; }));
    EXPECT_EQ(panel->m_strTabTitle[0], CString(u"持仓"));
    // With no position left the side summary folds away.
    EXPECT_EQ(panel->m_bExpand, 0);
}

} // namespace
