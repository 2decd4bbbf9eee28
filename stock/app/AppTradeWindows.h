// The program's providers of the trading controller's window roles (see
// tradesession/TradeWindows.h). The composition root installs one of each.
#pragma once

#include "orders/ClosePosEntry.h"
#include "tradesession/TradeWindows.h"

// The order side (ticket, one-click panel, close and stops dialogs and their
// answers) as the order library provides it; the group calls also reach the
// positions panel and the mini window.
class CAppTradeDialogs : public COrderWindows
{
public:
    void OnQuoteUpdate(const tagQuoteSnapshot& quote) override;
    void ReloadTexts() override;
    void ApplyColourScheme() override;
};

class CAppTradePanes : public ITradePanes
{
public:
    void PaneInsertOrder(const RAVN5_DATA_ORDER& order) override;
    void PaneRemoveOrder(DWORD id) override;
    void PaneUpdateOrder(const RAVN5_DATA_ORDER& order) override;
    void PaneInsertRow(const RAVN5_CHICANG_INDENT& row) override;
    void PaneUpdateRow(const RAVN5_CHICANG_INDENT& row) override;
    void PaneRemoveRow(const CString& idText) override;
    void PaneAddDeal(const RAVN5_DATA_DEAL& deal) override;
    void PaneAddProfit(const RAVN5_DATA_DEAL& deal) override;
    CString GetJournalGridText(int grid, int column) const override;
    void RefreshAccountLine() override;
    void UpdatePositionSummary(const std::string& symbol) override;
    void ClearPanes() override;
    void ClearTodayLists() override;
    void ShowPositionsPane(int show) override;
    bool IsPositionsPaneVisible() const override;
    bool HasPositionsPanel() const override;
    void SetPositionsTab(int tab) override;
    void ShowPositionsPanelCentred(bool floatSize) override;
    void PostPaneContainer(int wParam) override;
    int GetPaneContainerMode() const override;
    void RefreshPositionsPanel() override;
    void AddTradeEvent(ETradeEvent kind, DWORD id, const CString& symbol, int code, bool manual,
                       int64_t time) override;
    void OnDictionaryArrived() override;
    void OnDisplayTimeZoneChanged() override;
};

class CAppTradeReportWindows : public ITradeReportWindows
{
public:
    void ShowSwapTable() override;
    bool IsSwapTableVisible() const override;
    void ShowAccountPane() override;
    void ShowReportWindow(int index, int page) override;
};

class CAppTradeChartLines : public ITradeChartLines
{
public:
    void ChartsTradeEvent(DWORD codeId, DWORD id, int change, int what) override;
    void RefreshTradeLinesAll() override;
};

class CAppTradeNotices : public ITradeNotices
{
public:
    bool IsLatestNoticePageVisible() const override;
    void ShowNotice(const tagPushNotice& notice, const CString& caption) override;
    void ShowMessageCenter(int id, const CString& url) override;
    void QueryLatestNotices() override;
    void ShowSpecification(DWORD codeId, const std::string& json) override;
    bool HasLiveRoom() const override;
    bool IsLiveRoomVisible() const override;
    void ShowLiveRoom() override;
    void ShowLiveProgramme(const tagLiveItem& item) override;
};

class CAppTradeMiniMode : public ITradeMiniMode
{
public:
    void SwitchMiniMode(bool on) override;
    void CloseMainWindow() override;
    bool IsForeignPopupOpen() const override;
    int ShowMessageBox(const CString& text, const CString& caption, UINT style) override;
};

// For a feature that the controller feeds without the user asking (each
// quote, each deal): the first call of the run is logged, naming it.
void LogFeatureNotBuilt(UINT featureText);
