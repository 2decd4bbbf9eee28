// The program's one implementation of the trade windows (see
// AppTradeWindows.cpp); main() installs it with SetTradeWindows.
#pragma once

#include "tradesession/TradeWindows.h"

class CAppTradeWindows : public ITradeWindows
{
public:
    // ---- order ticket ----
    bool IsDialogVisible(ETradeDialog dialog) const override;
    bool DialogWaitsFor(ETradeDialog dialog, DWORD id) const override;
    void BringTradeDialogToTop() override;
    void OpenOrderTicket(const tagOddOpenParam& param) override;
    void OpenModifyOrder(const RAVN5_DATA_ORDER& order, int kind) override;
    bool SendFlashOrder(const RAVN5_DATA_ORDER& order) override; // the one-click panel
    void OpenTradePreferences() override;
    void OnOrderResult(ETradeDialog dialog, const RAVN5_DATA_ORDER& order, int result) override;
    void OnPositionResult(ETradeDialog dialog, const RAVN5_CHICANG_INDENT& row, int result) override;
    void OnFailure(int kind, DWORD ret, const std::string& comment) override;

    // ---- close dialog, stop-loss/take-profit dialog ----
    void OpenCloseDialog(const RAVN5_CHICANG_INDENT& row) override;
    void OpenStopsDialog(const RAVN5_CHICANG_INDENT& row, int mode) override;
    void OnCloseDeal(const RAVN5_DATA_DEAL& deal) override;

    // ---- the positions pane ----
    void PaneInsertRow(const RAVN5_CHICANG_INDENT& row) override;
    void PaneUpdateRow(const RAVN5_CHICANG_INDENT& row) override;
    void PaneRemoveRow(const CString& idText) override;
    void RefreshAccountLine() override;
    void ClearPanes() override;
    void ClearTodayLists() override;
    void ShowPositionsPane(int show) override;
    bool IsPositionsPaneVisible() const override;
    void PaneInsertOrder(const RAVN5_DATA_ORDER& order) override;
    void PaneUpdateOrder(const RAVN5_DATA_ORDER& order) override;
    void PaneRemoveOrder(DWORD id) override;
    void PaneAddDeal(const RAVN5_DATA_DEAL& deal) override;
    void PaneAddProfit(const RAVN5_DATA_DEAL& deal) override;
    void UpdatePositionSummary(const std::string& symbol) override;
    void AddTradeEvent(ETradeEvent kind, DWORD id, const CString& symbol, int code, bool) override;
    void AddTradeEventLine(int64_t time, int type, const CString& kind, const CString& content,
                           const CString& kindTraditional, const CString& contentTraditional) override;
    void ShowAccountPane() override;
    // The report windows, the message centre and the contract specification
    // are not in this version: each says so by name.
    void ShowReportWindow(int index, int page) override;
    void ShowMessageCenter(int id, const CString& url) override;
    void ShowSpecification(DWORD codeId, const std::string& json) override;

    // ---- the mini mode ----
    void SwitchMiniMode(bool on) override;
    void ApplyColourScheme() override;
    // ---- trade entry points ----
    void OpenOrderDialogForSymbol(DWORD code, int direction, int option) override;
    bool PlaceFlashOrderForSymbol(DWORD code, int direction, int range, double lots) override;
    bool IsTradeWindow(const CWnd* wnd) const override;
    void ShowWaitBox(bool show) override;
    void CloseTradeDialogs() override;

    // ---- every window ----
    void OnQuoteUpdate(const tagQuoteSnapshot& quote) override;
    void ReloadTexts() override;
};
