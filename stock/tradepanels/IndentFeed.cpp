#include "tradepanels/IndentFeed.h"

#include "platform/TradeRecords.h"
#include "tradepanels/DlgIndent.h"
#include "tradesession/ProductGroup.h"
#include "tradesession/QuoteSnapshot.h"
#include "tradesession/TradeData.h"

void IndentPaneInsertRow(const RAVN5_CHICANG_INDENT& row)
{
    CDlgIndent* panel = GetPositionsPanel();
    if (!panel) return;
    // The row keeps the store's own record (weakly), never the caller's copy.
    auto stored = CTradeData::GetInstance()->FindHoldingRow(row.strID);
    if (stored) panel->InsertChiCangList(stored);
}

void IndentPaneUpdateRow(const RAVN5_CHICANG_INDENT& row)
{
    if (CDlgIndent* panel = GetPositionsPanel()) panel->UpdateChiCangList(&row, 0, 0, true);
}

void IndentPaneRemoveRow(const CString& idText)
{
    if (CDlgIndent* panel = GetPositionsPanel()) panel->RemoveChiCangList(idText);
}

void IndentRefreshAccountLine()
{
    if (CDlgIndent* panel = GetPositionsPanel()) panel->RefreshAccountLine();
}

void IndentClearPanes()
{
    if (CDlgIndent* panel = GetPositionsPanel()) panel->ClearAll();
}

void IndentShowPositionsPane(int show)
{
    if (CDlgIndent* panel = GetPositionsPanel()) panel->ShowWindowResetScroll(show);
}

bool IsIndentPaneVisible()
{
    CDlgIndent* panel = GetPositionsPanel();
    return panel && panel->GetSafeHwnd() && panel->IsWindowVisible();
}

void IndentOnQuoteUpdate(const tagQuoteSnapshot& quote)
{
    CDlgIndent* panel = GetPositionsPanel();
    if (!panel) return;
    DWORD code = 0;
    if (auto product = CTradeData::GetInstance()->GetProduct(quote.strSymbol)) {
        code = product->nQuoteCodeId;
        if (!code && product->pSymbol) code = product->pSymbol->QuoteCode;
    }
    if (!code) GetQuoteIdByTradeSymbol(quote.strSymbol, code);
    panel->OnQuoteUpdate(&quote, code, quote.strSymbol);
}

void IndentReloadTexts()
{
    // The controller also asks for this after a clock or time-zone change.
    CDlgIndent* panel = GetPositionsPanel();
    if (!panel) return;
    panel->ReloadTexts();
    panel->OnTimeZoneChanged();
}

void IndentTimeZoneChanged()
{
    if (CDlgIndent* panel = GetPositionsPanel()) panel->OnTimeZoneChanged();
}
