// The program's trade windows: the one implementation of ITradeWindows that
// the trading controller drives, each method forwarding to the library that
// builds the window.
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
};

CAppTradeWindows g_appTradeWindows;

} // namespace

void InstallAppTradeWindows() { SetTradeWindows(&g_appTradeWindows); }
