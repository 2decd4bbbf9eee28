// A trade window set that records what the controller asks of it, with the
// visibility and waiting state a test sets.
#pragma once

#include "tradesession/TradeData.h"
#include "tradesession/TradeWindows.h"

#include <string>
#include <type_traits>
#include <utility>
#include <vector>

// Every trade window role with nothing behind it: a test's recorder derives
// from it and overrides the calls it records.
struct TestTradeWindows : ITradeDialogs,
                          IOrderTicketWindow,
                          ICloseDialogs,
                          ITradePanes,
                          ITradeReportWindows,
                          ITradeChartLines,
                          ITradeNotices,
                          ITradeMiniMode
{
    bool IsDialogVisible(ETradeDialog) const override { return false; }
    void BringTradeDialogToTop() override {}
    bool IsDialogBusy(ETradeDialog) const override { return false; }
    // A recorder that doesn't override this reports that no dialog was raised, and
    // RecordingTradeWindows leaves it so: its raised counter belongs to BringTradeDialogToTop.
    BOOL RaiseDialog(ETradeDialog) override { return FALSE; }
    void ShowWaitBox(bool) override {}
    void CloseTradeDialogs() override {}
    void OnQuoteUpdate(const tagQuoteSnapshot&) override {}
    void ReloadTexts() override {}
    void ApplyColourScheme() override {}
    bool IsTradeWindow(const CWnd*) const override { return false; }
    void OpenTradeSetting() override {}
    // Counted here instead of in a derived recorder, so a test built on TestTradeWindows alone can
    // also check how often the settings were reloaded.
    void ReloadTradeSetting() override { ++tradeSettingReloads; }
    int tradeSettingReloads = 0;
    void OpenOrderTicket(const tagOddOpenParam&) override {}
    void OpenModifyOrder(const RAVN5_DATA_ORDER&, int) override {}
    // The plain base refuses a flash order, whereas RecordingTradeWindows accepts one until its
    // acceptFlash is cleared.
    bool SendFlashOrder(const RAVN5_DATA_ORDER&) override { return false; }
    void ResetTicketProducts() override {}
    void OpenCloseDialog(const RAVN5_CHICANG_INDENT&, bool) override {}
    void OpenBatchCloseDialog(const std::string&, bool) override {}
    void OpenStopsDialog(const RAVN5_CHICANG_INDENT&, int) override {}
    void OnPositionRemoved(const CString&) override {}
    void PaneInsertOrder(const RAVN5_DATA_ORDER&) override {}
    void PaneRemoveOrder(DWORD) override {}
    void PaneUpdateOrder(const RAVN5_DATA_ORDER&) override {}
    void PaneInsertRow(const RAVN5_CHICANG_INDENT&) override {}
    void PaneUpdateRow(const RAVN5_CHICANG_INDENT&) override {}
    void PaneRemoveRow(const CString&) override {}
    void PaneAddDeal(const RAVN5_DATA_DEAL&) override {}
    void PaneAddProfit(const RAVN5_DATA_DEAL&) override {}
    CString GetJournalGridText(int, int) const override { return {}; }
    void RefreshAccountLine() override {}
    void UpdatePositionSummary(const std::string&) override {}
    void ClearPanes() override {}
    void ClearTodayLists() override {}
    void ShowPositionsPane(int) override {}
    bool IsPositionsPaneVisible() const override { return false; }
    bool HasPositionsPanel() const override { return false; }
    void SetPositionsTab(int) override {}
    void ShowPositionsPanelCentred(bool) override {}
    void PostPaneContainer(int) override {}
    int GetPaneContainerMode() const override { return 0; }
    void RefreshPositionsPanel() override {}
    void AddTradeEvent(ETradeEvent, DWORD, const CString&, int, bool, int64_t) override {}
    void OnDictionaryArrived() override {}
    void OnDisplayTimeZoneChanged() override {}
    void ShowSwapTable() override {}
    bool IsSwapTableVisible() const override { return false; }
    void ShowAccountPane() override {}
    void ShowReportWindow(int, int) override {}
    void ChartsTradeEvent(DWORD, DWORD, int, int) override {}
    void RefreshTradeLinesAll() override {}
    bool IsLatestNoticePageVisible() const override { return false; }
    void ShowNotice(const tagPushNotice&, const CString&) override {}
    void ShowMessageCenter(int, const CString&) override {}
    void QueryLatestNotices() override {}
    void ShowSpecification(DWORD, const std::string&) override {}
    bool HasLiveRoom() const override { return false; }
    bool IsLiveRoomVisible() const override { return false; }
    void ShowLiveRoom() override {}
    void ShowLiveProgramme(const tagLiveItem&) override {}
    void SwitchMiniMode(bool) override {}
    void CloseMainWindow() override {}
    bool IsForeignPopupOpen() const override { return false; }
    // 0 is none of the standard Windows button results (IDOK is 1), so a caller that compares the
    // answer with a button sees none chosen.
    int ShowMessageBox(const CString&, const CString&, UINT) override { return 0; }
};

// The slots of every role the object provides.
template <class W>
tagTradeWindowSlots SlotsOf(W* w)
{
    // Roles that W does not derive from keep the value a default tagTradeWindowSlots gives them.
    tagTradeWindowSlots s;
    // The test has to be if constexpr: for a W without the role, the assignment would not convert
    // and the template would not compile. W is the static type of the pointer, so a recorder
    // passed through a pointer to one role fills that slot alone.
    if constexpr (std::is_base_of_v<ITradeDialogs, W>) s.dialogs = w;
    if constexpr (std::is_base_of_v<IOrderTicketWindow, W>) s.ticket = w;
    if constexpr (std::is_base_of_v<ICloseDialogs, W>) s.closeDialogs = w;
    if constexpr (std::is_base_of_v<ITradePanes, W>) s.panes = w;
    if constexpr (std::is_base_of_v<ITradeReportWindows, W>) s.reports = w;
    if constexpr (std::is_base_of_v<ITradeChartLines, W>) s.chartLines = w;
    if constexpr (std::is_base_of_v<ITradeNotices, W>) s.notices = w;
    if constexpr (std::is_base_of_v<ITradeMiniMode, W>) s.miniMode = w;
    return s;
}

// Overrides part of the no-op set with versions that append their arguments to vectors or bump a
// counter, and answers queries from plain fields that a test sets beforehand. Calls it does not
// override, such as PaneUpdateOrder or PaneAddDeal, leave no trace, so a test that needs them must
// add an override.
struct RecordingTradeWindows : TestTradeWindows
{
    // The request id each dialog is waiting for, indexed by ETradeDialog, with 0 for none. The
    // array has five places, as does visible, so a further dialog value means enlarging both.
    DWORD waitsFor[5] = {0, 0, 0, 0, 0};
    bool hasPositionsPanel = false;
    std::vector<int> paneContainerPosts;
    bool HasPositionsPanel() const override { return hasPositionsPanel; }
    void PostPaneContainer(int wParam) override { paneContainerPosts.push_back(wParam); }
    bool latestNoticeVisible = false;
    std::vector<int> messageCentreItems;
    void ShowMessageCenter(int id, const CString&) override { messageCentreItems.push_back(id); }

    // Results are stored by value, so a test can inspect the order after the controller's own
    // record has changed or gone.
    struct OrderResult
    {
        ETradeDialog dialog;
        RAVN5_DATA_ORDER order;
        int result;
    };
    std::vector<OrderResult> orderResults;
    std::vector<std::pair<ETradeDialog, RAVN5_CHICANG_INDENT>> positionResults;
    // The dialog and the message text are not kept, so a failure cannot be traced to its asker
    // from here.
    std::vector<std::pair<int, DWORD>> failures; // kind, ret
    std::vector<std::pair<ETradeDialog, DWORD>> closeDeals; // dialog, position id

    // The asker of one dialog: what reaches it is recorded with its dialog.
    struct Asker : ITradeRequestSink
    {
        // The asker keeps a reference to its recorder, so copying a RecordingTradeWindows would
        // give a copy whose askers still write into the original.
        Asker(RecordingTradeWindows& w, ETradeDialog d) : windows(w), dialog(d) {}
        // The first test keeps 0 from matching: with waitsFor at 0, an id of 0 would otherwise
        // count as awaited. With waitsFor at 7, only id 7 gives true.
        bool WaitsFor(DWORD id) const override { return windows.waitsFor[dialog] && windows.waitsFor[dialog] == id; }
        void OnOrderResult(const RAVN5_DATA_ORDER& o, int result) override
        {
            windows.orderResults.push_back({dialog, o, result});
        }
        // Unlike OnOrderResult, this drops the result code; only the dialog and the row can be
        // checked.
        void OnPositionResult(const RAVN5_CHICANG_INDENT& row, int) override
        {
            windows.positionResults.push_back({dialog, row});
        }
        void OnFailure(int kind, DWORD ret, const std::string&) override { windows.failures.push_back({kind, ret}); }
        void OnCloseDeal(const RAVN5_DATA_DEAL& d) override { windows.closeDeals.push_back({dialog, d.posid}); }
        RecordingTradeWindows& windows;
        ETradeDialog dialog;
    };
    Asker ticket{*this, TD_TICKET};
    Asker flash{*this, TD_FLASH};
    Asker close{*this, TD_CLOSE};
    Asker stops{*this, TD_STOPS};
    // The asker that sends requests of that kind.
    ITradeRequestSink* AskerFor(DWORD kind)
    {
        switch (kind) {
        case REQ_FLASH_ORDER: return &flash;
        case REQ_MARKET_CLOSE: return &close;
        case REQ_STOP_LOSS_WIN: return &stops;
        // A cancel has no asker, so callers must be ready for null here, and its outcome does not
        // show up in orderResults or failures by way of an asker.
        case REQ_CANCEL_ORDER: return nullptr;
        // Every kind not listed above falls to the ticket, including a newly added one until it
        // gets its own case.
        default: return &ticket;
        }
    }
    ~RecordingTradeWindows() override
    {
        // The askers are members and so are destroyed only after this body; withdrawing them here
        // happens while their addresses are still valid. An asker added to the class must join
        // this list, or CTradeData is not told that it is going.
        for (const ITradeRequestSink* a : {&ticket, &flash, &close, &stops})
            CTradeData::GetInstance()->ForgetRequestSink(a);
    }

    // The pane vectors keep ids in call order, repeats included, so a test can check the sequence
    // as well as the count.
    std::vector<DWORD> paneOrders; // inserted order ids
    std::vector<DWORD> paneRemovedOrders;
    std::vector<CString> paneRows;
    std::vector<CString> paneRemovedRows;
    std::vector<ETradeEvent> events;
    std::vector<tagPushNotice> notices;
    std::vector<int> positionsPaneShows;
    int swapTableShows = 0;
    int raised = 0;
    std::vector<tagOddOpenParam> tickets;
    std::vector<std::pair<RAVN5_CHICANG_INDENT, int>> stopsDialogs;
    std::vector<std::pair<RAVN5_DATA_ORDER, int>> modifyDialogs;
    std::vector<RAVN5_DATA_ORDER> flashOrders;
    // The answer SendFlashOrder gives; clear it to play a window that turns the order down.
    bool acceptFlash = true;

    // Indexed by ETradeDialog. The recorder does not change it itself: opening a ticket is
    // recorded in tickets, but the dialog stays invisible until the test sets its flag.
    bool visible[5] = {false, false, false, false, false};
    bool IsDialogVisible(ETradeDialog d) const override { return visible[d]; }
    void BringTradeDialogToTop() override { ++raised; }
    void OpenOrderTicket(const tagOddOpenParam& p) override { tickets.push_back(p); }
    void OpenModifyOrder(const RAVN5_DATA_ORDER& o, int kind) override { modifyDialogs.push_back({o, kind}); }
    void OpenStopsDialog(const RAVN5_CHICANG_INDENT& row, int mode) override { stopsDialogs.push_back({row, mode}); }
    bool SendFlashOrder(const RAVN5_DATA_ORDER& o) override
    {
        // Recorded before the answer, so a refused order is listed in flashOrders too.
        flashOrders.push_back(o);
        return acceptFlash;
    }
    void PaneInsertOrder(const RAVN5_DATA_ORDER& o) override { paneOrders.push_back(o.id); }
    void PaneRemoveOrder(DWORD id) override { paneRemovedOrders.push_back(id); }
    void PaneInsertRow(const RAVN5_CHICANG_INDENT& row) override { paneRows.push_back(row.strID); }
    void PaneRemoveRow(const CString& id) override { paneRemovedRows.push_back(id); }
    void ShowPositionsPane(int show) override { positionsPaneShows.push_back(show); }
    void ShowSwapTable() override { ++swapTableShows; }
    // Only the kind survives; the id, text and other arguments of the event cannot be checked
    // through this recorder.
    void AddTradeEvent(ETradeEvent kind, DWORD, const CString&, int, bool, int64_t) override { events.push_back(kind); }
    bool IsLatestNoticePageVisible() const override { return latestNoticeVisible; }
    void ShowNotice(const tagPushNotice& n, const CString&) override { notices.push_back(n); }

    // Tells whether the event came at least once. For the number or order of events, look at the
    // events vector.
    bool SawEvent(ETradeEvent e) const
    {
        for (ETradeEvent x : events)
            if (x == e) return true;
        return false;
    }
};

// Installs a recorder (each role it provides) for the life of a test.
struct ScopedTradeWindows
{
    template <class W>
    explicit ScopedTradeWindows(W* w)
    {
        // The slots hold plain pointers to w and nothing here owns it, so declare the recorder
        // before this object: locals are destroyed in reverse order, and the slots are then
        // emptied while the recorder still exists.
        SetTradeWindowSlots(SlotsOf(w));
    }
    // Empties the slots instead of restoring earlier ones, so when scopes are nested the end of
    // the inner one leaves the outer recorder uninstalled as well.
    ~ScopedTradeWindows() { SetTradeWindowSlots({}); }
};
