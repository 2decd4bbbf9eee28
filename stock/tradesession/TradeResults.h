// The answers of the trading gateway to the client's orders and the changes it
// reports: the holding rows and their floating profit and margin, the
// account totals derived from them, the request matching that hands each
// answer to the dialog waiting for it, and the one-time first fills of the
// positions pane after a login. GUI thread only, one received command at a
// time.
#pragma once

#include "platform/TradeRecords.h"
#include "win/CString.h"
#include "win/WinTypes.h"

#include <memory>
#include <string>

struct tagTradeProduct;
class CSessionStateMachine;

class CTradeResults
{
public:
    explicit CTradeResults(CSessionStateMachine& session) : m_session(session) {}

    // ---- orders ----
    void OnOrderAdd(const RAVN5_DATA_ORDER& order);
    void OnOrderUpdate(const RAVN5_DATA_ORDER& order);
    // order: the cancelled order the reply carries, or null.
    void OnOrderCancelled(DWORD id, const RAVN5_DATA_ORDER* order, bool bySystem);
    void OnSimpleResponse(WORD reqCmd, DWORD id, DWORD ret, const std::string& comment, DWORD seq);
    void OnOrderSystem(DWORD id, int ret, const std::string& comment);

    // ---- deals ----
    // A new deal: its event line, the panes' deal and profit lists, the
    // close dialog waiting for it.
    void OnDealAdded(const RAVN5_DATA_DEAL& deal, DWORD seq);

    // ---- positions ----
    void OnPositionAdd(const _st_Data2_Pos& pos);
    // seq: the request number of the answer, 0 for a change of the server.
    void OnPositionUpdate(const _st_Data2_Pos& pos, DWORD seq);
    void OnPositionClosed(const _st_Data2_Pos& pos);
    void OnPositionChanged(const _st_Data2_Pos& pos);

    // ---- profit and margin ----
    // The trade product of a trade symbol name (null when none).
    static std::shared_ptr<tagTradeProduct> ProductOfTradeSymbol(const std::string& tradeName);
    // A holding row built from a position, linked to its product.
    static std::shared_ptr<RAVN5_CHICANG_INDENT> BuildRow(const _st_Data2_Pos& pos);
    // Floating profit and net result of the row at its product's prices;
    // returns the net result (0 and a log line without product or quote).
    static double RecaleChicangProfit(RAVN5_CHICANG_INDENT& row);
    // The row's margin from its lots (hundredths, halves away from zero) and
    // the symbol's per-lot factor (the holiday one on a holiday); 0 without
    // product or symbol record.
    static double RecalcRowMargin(RAVN5_CHICANG_INDENT& row);
    // Recomputes the rows of a product and its per-symbol totals; returns the
    // sum of their net results.
    static double RecalcProductRows(tagTradeProduct& product);
    // The product's rows and those of every product whose profit depends on
    // the quote code.
    static double RecalcRowsOfQuote(tagTradeProduct& product, DWORD quoteCode);
    // The store's account totals (net result, floating profit, margin) summed
    // over all holding rows.
    static void RecalcTotals();

    // ---- first fills after the login (once each per login) ----
    void FillPendingOrdersOnce();
    void FillTodayDealsOnce();
    void FillPositionsOnce();
    // Today's lists of the panel show the deals (new ones go there at once).
    bool AreDealsShown() const { return m_bDealsShown != 0; }
    void ResetFirstFills() { m_bOrdersShown = m_bDealsShown = m_bPositionsShown = 0; }

private:
    void RebuildSymbolTotals(const std::string& symbol);
    void AfterPositionChange(const std::string& symbol);
    DWORD CodeIdOfSymbol(const CString& symbol) const;

    CSessionStateMachine& m_session;
    int m_bOrdersShown = 0;
    int m_bDealsShown = 0;
    int m_bPositionsShown = 0;
};
