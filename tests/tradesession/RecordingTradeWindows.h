// A trade window set that records what the controller asks of it, with the
// visibility and waiting state a test sets.
#pragma once

#include "tradesession/TradeWindows.h"

#include <string>
#include <utility>
#include <vector>

struct RecordingTradeWindows : ITradeWindows
{
    bool visible[5] = {false, false, false, false, false};
    DWORD waitsFor[5] = {0, 0, 0, 0, 0};
    bool latestNoticeVisible = false;

    struct OrderResult
    {
        ETradeDialog dialog;
        RAVN5_DATA_ORDER order;
        int result;
    };
    std::vector<OrderResult> orderResults;
    std::vector<std::pair<ETradeDialog, RAVN5_CHICANG_INDENT>> positionResults;
    std::vector<std::pair<int, DWORD>> failures; // kind, ret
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
    bool acceptFlash = true;

    bool IsDialogVisible(ETradeDialog d) const override { return visible[d]; }
    bool DialogWaitsFor(ETradeDialog d, DWORD id) const override { return waitsFor[d] != 0 && waitsFor[d] == id; }
    void BringTradeDialogToTop() override { ++raised; }
    void OpenOrderTicket(const tagOddOpenParam& p) override { tickets.push_back(p); }
    void OpenModifyOrder(const RAVN5_DATA_ORDER& o, int kind) override { modifyDialogs.push_back({o, kind}); }
    void OpenStopsDialog(const RAVN5_CHICANG_INDENT& row, int mode) override { stopsDialogs.push_back({row, mode}); }
    bool SendFlashOrder(const RAVN5_DATA_ORDER& o) override
    {
        flashOrders.push_back(o);
        return acceptFlash;
    }
    void OnOrderResult(ETradeDialog d, const RAVN5_DATA_ORDER& o, int result) override
    {
        orderResults.push_back({d, o, result});
    }
    void OnPositionResult(ETradeDialog d, const RAVN5_CHICANG_INDENT& row, int) override
    {
        positionResults.push_back({d, row});
    }
    void OnFailure(int kind, DWORD ret, const std::string&) override { failures.push_back({kind, ret}); }
    void PaneInsertOrder(const RAVN5_DATA_ORDER& o) override { paneOrders.push_back(o.id); }
    void PaneRemoveOrder(DWORD id) override { paneRemovedOrders.push_back(id); }
    void PaneInsertRow(const RAVN5_CHICANG_INDENT& row) override { paneRows.push_back(row.strID); }
    void PaneRemoveRow(const CString& id) override { paneRemovedRows.push_back(id); }
    void ShowPositionsPane(int show) override { positionsPaneShows.push_back(show); }
    void ShowSwapTable() override { ++swapTableShows; }
    void AddTradeEvent(ETradeEvent kind, DWORD, const CString&, int, bool) override { events.push_back(kind); }
    bool IsLatestNoticePageVisible() const override { return latestNoticeVisible; }
    void ShowNotice(const tagPushNotice& n, const CString&) override { notices.push_back(n); }

    bool SawEvent(ETradeEvent e) const
    {
        for (ETradeEvent x : events)
            if (x == e) return true;
        return false;
    }
};

// Installs a recorder for the life of a test.
struct ScopedTradeWindows
{
    explicit ScopedTradeWindows(ITradeWindows* w) { SetTradeWindows(w); }
    ~ScopedTradeWindows() { SetTradeWindows(nullptr); }
};
