// The program's trade windows: the one implementation of ITradeWindows that
// the trading controller drives, each method forwarding to the library that
// builds the window.
#include "tradepanels/DlgAccount.h"
#include "tradepanels/IndentFeed.h"
#include "tradesession/TradeWindows.h"

namespace {

class CAppTradeWindows : public ITradeWindows
{
public:
    // ---- the positions pane ----
    void PaneInsertRow(const RAVN5_CHICANG_INDENT& row) override { IndentPaneInsertRow(row); }
    void PaneUpdateRow(const RAVN5_CHICANG_INDENT& row) override { IndentPaneUpdateRow(row); }
    void PaneRemoveRow(const CString& idText) override { IndentPaneRemoveRow(idText); }
    void RefreshAccountLine() override { IndentRefreshAccountLine(); }
    void ClearPanes() override { IndentClearPanes(); }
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
    void AddTradeEvent(ETradeEvent kind, DWORD id, const CString& symbol, int code, bool) override
    {
        IndentAddTradeEvent(kind, id, symbol, code);
    }
    void AddTradeEventLine(int64_t time, int type, const CString& kind, const CString& content,
                           const CString& kindTraditional, const CString& contentTraditional) override
    {
        IndentAddTradeEventLine(time, type, kind, content, kindTraditional, contentTraditional);
    }
    void ShowAccountPane() override { ShowAccountSummaryWindow(); }
};

CAppTradeWindows g_appTradeWindows;

} // namespace

void InstallAppTradeWindows() { SetTradeWindows(&g_appTradeWindows); }
