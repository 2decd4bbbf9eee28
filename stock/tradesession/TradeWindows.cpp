// The slots of the trade window roles. The program's composition fills each
// one at start-up; a test installs the providers it drives.
#include "tradesession/TradeWindows.h"

#include "core/Log.h"

#include <mutex>

namespace {

// Stands in for every role whose slot is empty. An empty slot is a wiring
// fault (the start-up check lists it), so each call is logged as one; the
// questions get the answer that starts nothing.
class CUnwiredTradeWindows final : public ITradeDialogs,
                                   public IOrderTicketWindow,
                                   public ICloseDialogs,
                                   public ITradePanes,
                                   public ITradeReportWindows,
                                   public ITradeChartLines,
                                   public ITradeNotices,
                                   public ITradeMiniMode
{
    // Only the name of the call is logged, not its arguments; ShowNotice writes its own line
    // because it adds some.
    static void Unwired(const char16_t* call) { WriteLog(1, u"TradeWindows: no provider for %s", call); }

public:
    // State questions such as this one answer without a log line, so code that asks repeatedly
    // does not fill the log.
    bool IsDialogVisible(ETradeDialog) const override { return false; }
    void BringTradeDialogToTop() override { Unwired(u"BringTradeDialogToTop"); }
    // Without a dialog no request can be waiting in one, so a caller never sees a busy state here.
    bool IsDialogBusy(ETradeDialog) const override { return false; }
    // Logs first, then answers FALSE: no dialog was brought to the top.
    BOOL RaiseDialog(ETradeDialog) override { return Unwired(u"RaiseDialog"), FALSE; }
    void ShowWaitBox(bool) override { Unwired(u"ShowWaitBox"); }
    void CloseTradeDialogs() override { Unwired(u"CloseTradeDialogs"); }
    void OpenTradeSetting() override { Unwired(u"OpenTradeSetting"); }
    void ReloadTradeSetting() override { Unwired(u"ReloadTradeSetting"); }
    // Quotes are dropped in silence; a provider installed later gets only the updates that come
    // after it.
    void OnQuoteUpdate(const tagQuoteSnapshot&) override {}
    void ReloadTexts() override { Unwired(u"ReloadTexts"); }
    void ApplyColourScheme() override { Unwired(u"ApplyColourScheme"); }
    // False for every window, so the main frame finds none to pass over.
    bool IsTradeWindow(const CWnd*) const override { return false; }

    void OpenOrderTicket(const tagOddOpenParam&) override { Unwired(u"OpenOrderTicket"); }
    void OpenModifyOrder(const RAVN5_DATA_ORDER&, int) override { Unwired(u"OpenModifyOrder"); }
    // False tells the caller that the order was not taken; nothing is sent from here.
    bool SendFlashOrder(const RAVN5_DATA_ORDER&) override { return Unwired(u"SendFlashOrder"), false; }
    void ResetTicketProducts() override { Unwired(u"ResetTicketProducts"); }

    void OpenCloseDialog(const RAVN5_CHICANG_INDENT&, bool) override { Unwired(u"OpenCloseDialog"); }
    void OpenBatchCloseDialog(const std::string&, bool) override { Unwired(u"OpenBatchCloseDialog"); }
    void OpenStopsDialog(const RAVN5_CHICANG_INDENT&, int) override { Unwired(u"OpenStopsDialog"); }

    // No dialog can be showing the position, so there is nobody to tell and nothing to log.
    void OnPositionRemoved(const CString&) override {}

    void PaneInsertOrder(const RAVN5_DATA_ORDER&) override { Unwired(u"PaneInsertOrder"); }
    void PaneRemoveOrder(DWORD) override { Unwired(u"PaneRemoveOrder"); }
    void PaneUpdateOrder(const RAVN5_DATA_ORDER&) override { Unwired(u"PaneUpdateOrder"); }
    void PaneInsertRow(const RAVN5_CHICANG_INDENT&) override { Unwired(u"PaneInsertRow"); }
    void PaneUpdateRow(const RAVN5_CHICANG_INDENT&) override { Unwired(u"PaneUpdateRow"); }
    void PaneRemoveRow(const CString&) override { Unwired(u"PaneRemoveRow"); }
    void PaneAddDeal(const RAVN5_DATA_DEAL&) override { Unwired(u"PaneAddDeal"); }
    void PaneAddProfit(const RAVN5_DATA_DEAL&) override { Unwired(u"PaneAddProfit"); }
    // The same empty answer as a grid without rows, so the trade journal cannot tell the two cases
    // apart.
    CString GetJournalGridText(int, int) const override { return {}; }
    // This refresh and the summary update below do nothing and remember nothing, so a provider
    // installed later has to draw its first state itself.
    void RefreshAccountLine() override {}
    void UpdatePositionSummary(const std::string&) override {}
    void ClearPanes() override { Unwired(u"ClearPanes"); }
    void ClearTodayLists() override { Unwired(u"ClearTodayLists"); }
    void ShowPositionsPane(int) override { Unwired(u"ShowPositionsPane"); }
    bool IsPositionsPaneVisible() const override { return false; }
    // Lets a caller that asks first skip the tab and show calls, which would only be logged.
    bool HasPositionsPanel() const override { return false; }
    void SetPositionsTab(int) override { Unwired(u"SetPositionsTab"); }
    void ShowPositionsPanelCentred(bool) override { Unwired(u"ShowPositionsPanelCentred"); }
    void PostPaneContainer(int) override { Unwired(u"PostPaneContainer"); }
    int GetPaneContainerMode() const override { return 0; }
    void RefreshPositionsPanel() override { Unwired(u"RefreshPositionsPanel"); }
    void OnDictionaryArrived() override { Unwired(u"OnDictionaryArrived"); }
    void OnDisplayTimeZoneChanged() override { Unwired(u"OnDisplayTimeZoneChanged"); }
    // The event is lost: its kind, id, symbol and code are neither stored nor written to the log.
    void AddTradeEvent(ETradeEvent, DWORD, const CString&, int, bool, int64_t) override { Unwired(u"AddTradeEvent"); }

    void ShowSwapTable() override { Unwired(u"ShowSwapTable"); }
    bool IsSwapTableVisible() const override { return false; }
    void ShowAccountPane() override { Unwired(u"ShowAccountPane"); }
    void ShowReportWindow(int, int) override { Unwired(u"ShowReportWindow"); }

    void ChartsTradeEvent(DWORD, DWORD, int, int) override { Unwired(u"ChartsTradeEvent"); }
    void RefreshTradeLinesAll() override { Unwired(u"RefreshTradeLinesAll"); }

    // False means that no page holds pushed notices back, so a caller that checks this goes on to
    // ShowNotice, which leaves a trace in the log.
    bool IsLatestNoticePageVisible() const override { return false; }
    void ShowNotice(const tagPushNotice& notice, const CString& caption) override
    {
        // Caption, id and title are kept in the log, while the description and the link are left
        // out. Caption A, id 7 and title B end the line with "ShowNotice [A] 7: B".
        WriteLog(1, u"TradeWindows: no provider for ShowNotice [%s] %d: %s", caption, notice.nDataId,
                 notice.strTitle);
    }
    void ShowMessageCenter(int, const CString&) override { Unwired(u"ShowMessageCenter"); }
    void QueryLatestNotices() override { Unwired(u"QueryLatestNotices"); }
    void ShowSpecification(DWORD, const std::string&) override { Unwired(u"ShowSpecification"); }
    // With no live room to show, both questions about it answer no.
    bool HasLiveRoom() const override { return false; }
    bool IsLiveRoomVisible() const override { return false; }
    void ShowLiveRoom() override { Unwired(u"ShowLiveRoom"); }
    void ShowLiveProgramme(const tagLiveItem&) override { Unwired(u"ShowLiveProgramme"); }

    void SwitchMiniMode(bool) override { Unwired(u"SwitchMiniMode"); }
    void CloseMainWindow() override { Unwired(u"CloseMainWindow"); }
    // Does not stand in the way of the mini mode; the switch itself then ends as a log line in
    // SwitchMiniMode.
    bool IsForeignPopupOpen() const override { return false; }
    // Never answers a question for the user: without a box, not OK.
    int ShowMessageBox(const CString&, const CString&, UINT) override { return Unwired(u"ShowMessageBox"), 0; }
};

// The stand-in has no state; it lives for the process.
CUnwiredTradeWindows g_unwired;
// Stays: the provider slots the composition fills at start-up and empties at exit.
std::mutex g_slotsLock;
// Every member starts as null, so until the first SetTradeWindowSlots each role is served by
// g_unwired. Access from several threads is ordered by g_slotsLock.
tagTradeWindowSlots g_slots;

// Picks the provider of one role by a pointer to its slot member, from which T is deduced.
// TradePanes() passes the panes member, so T is ITradePanes; if that slot is null, the caller gets
// the ITradePanes part of g_unwired. The result is a reference in both cases, so callers need no
// null check.
template <class T>
T& Provided(T* tagTradeWindowSlots::*member)
{
    // Covers only the reading of the slot. The caller uses the reference after the lock is
    // released, so a provider must outlive calls already under way when its slot is emptied or
    // replaced.
    std::lock_guard<std::mutex> lock(g_slotsLock);
    T* p = g_slots.*member;
    return p ? *p : static_cast<T&>(g_unwired);
}

} // namespace

void SetTradeWindowSlots(const tagTradeWindowSlots& slots)
{
    std::lock_guard<std::mutex> lock(g_slotsLock);
    // The whole set is replaced: passing a record with only panes filled empties the other roles.
    // To change one role, copy the current set, alter the member and install the copy.
    g_slots = slots;
}

const tagTradeWindowSlots& GetTradeWindowSlots() { return g_slots; }

// Reads all slots under one lock, so the list describes a single installed set and not a mix of
// two.
std::vector<std::string> CheckTradeWindowSlots()
{
    std::lock_guard<std::mutex> lock(g_slotsLock);
    std::vector<std::string> missing;
    // Takes a const void* because the slots point to unrelated interface types and only null
    // matters here.
    auto check = [&](const void* p, const char* name) {
        if (!p) missing.emplace_back(name);
    };
    // The names come out in this fixed order. With only dialogs and panes installed the list
    // starts with IOrderTicketWindow and ICloseDialogs. A new slot needs its own line here, or its
    // absence goes unreported.
    check(g_slots.dialogs, "ITradeDialogs");
    check(g_slots.ticket, "IOrderTicketWindow");
    check(g_slots.closeDialogs, "ICloseDialogs");
    check(g_slots.panes, "ITradePanes");
    check(g_slots.reports, "ITradeReportWindows");
    check(g_slots.chartLines, "ITradeChartLines");
    check(g_slots.notices, "ITradeNotices");
    check(g_slots.miniMode, "ITradeMiniMode");
    return missing;
}

// The accessors look the slot up on each call, so a fresh call sees a newly installed provider
// while a stored reference keeps pointing to the earlier one.
ITradeDialogs& TradeDialogs() { return Provided(&tagTradeWindowSlots::dialogs); }
IOrderTicketWindow& OrderTicketWindow() { return Provided(&tagTradeWindowSlots::ticket); }
ICloseDialogs& CloseDialogs() { return Provided(&tagTradeWindowSlots::closeDialogs); }
ITradePanes& TradePanes() { return Provided(&tagTradeWindowSlots::panes); }
ITradeReportWindows& TradeReportWindows() { return Provided(&tagTradeWindowSlots::reports); }
ITradeChartLines& TradeChartLines() { return Provided(&tagTradeWindowSlots::chartLines); }
ITradeNotices& TradeNotices() { return Provided(&tagTradeWindowSlots::notices); }
ITradeMiniMode& TradeMiniMode() { return Provided(&tagTradeWindowSlots::miniMode); }
