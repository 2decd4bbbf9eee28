/*
 * Adapts four trade windows to the ITradeRequestSink interface, so that whoever sends a request
 * can get its answers without knowing the window. Each sink passes a call to the free functions of
 * its window and leaves out the arguments these don't take. Answers that a window's requests can't
 * produce end in NotAsked. The functions at the end hand out the sinks.
 */
#include "orders/RequestSinks.h"

#include "core/Log.h"
#include "orders/ClosePosEntry.h"
#include "orders/DlgFlashTradeShow.h"
#include "orders/OrderTicketEntry.h"

namespace {

// An answer of a kind the asker never asks for (a ticket sends no close) is
// a routing fault: logged.
void NotAsked(const char16_t* asker, const char16_t* answer)
{
    // The answer is only logged and then dropped; the window doesn't hear of it.
    WriteLog(1, u"RequestSinks: %s got a %s it never asks for", asker, answer);
}

// The one sink that passes on the request kind of a failure, because the ticket sends several
// kinds; the failure's text is left out.
class COrderTicketSink final : public ITradeRequestSink
{
public:
    bool WaitsFor(DWORD id) const override { return OrderTicketWaitsFor(id); }
    void OnOrderResult(const RAVN5_DATA_ORDER& order, int result) override { OrderTicketOnOrderResult(order, result); }
    void OnPositionResult(const RAVN5_CHICANG_INDENT& row, int result) override
    {
        OrderTicketOnPositionResult(row, result);
    }
    void OnFailure(int kind, DWORD ret, const std::string&) override { OrderTicketOnFailure(kind, ret); }
    void OnCloseDeal(const RAVN5_DATA_DEAL&) override { NotAsked(u"the order ticket", u"closing deal"); }
};

// Takes orders and positions as the ticket does, but its failures carry only the return code.
class CFlashPanelSink final : public ITradeRequestSink
{
public:
    bool WaitsFor(DWORD id) const override { return FlashPanelWaitsFor(id); }
    void OnOrderResult(const RAVN5_DATA_ORDER& order, int result) override { FlashPanelOnOrderResult(order, result); }
    void OnPositionResult(const RAVN5_CHICANG_INDENT& row, int result) override
    {
        FlashPanelOnPositionResult(row, result);
    }
    void OnFailure(int, DWORD ret, const std::string&) override { FlashPanelOnFailure(ret); }
    void OnCloseDeal(const RAVN5_DATA_DEAL&) override { NotAsked(u"the one-click panel", u"closing deal"); }
};

// Takes all three answers, and is the only sink that accepts a closing deal. An order arrives
// without its result, a position with it.
class CCloseDialogSink final : public ITradeRequestSink
{
public:
    bool WaitsFor(DWORD id) const override { return CloseDialogWaitsFor(id); }
    void OnOrderResult(const RAVN5_DATA_ORDER& order, int) override { CloseDialogOnOrder(order); }
    void OnPositionResult(const RAVN5_CHICANG_INDENT& row, int result) override
    {
        CloseDialogOnPosition(row, result);
    }
    void OnFailure(int, DWORD ret, const std::string&) override { CloseDialogOnFailure(ret); }
    void OnCloseDeal(const RAVN5_DATA_DEAL& deal) override { CloseDialogOnDeal(deal); }
};

// Position rows are the only successful answer here, as stops are set on an existing position;
// orders and deals are logged.
class CStopsDialogSink final : public ITradeRequestSink
{
public:
    bool WaitsFor(DWORD id) const override { return StopsDialogWaitsFor(id); }
    void OnOrderResult(const RAVN5_DATA_ORDER&, int) override { NotAsked(u"the stops dialog", u"order"); }
    void OnPositionResult(const RAVN5_CHICANG_INDENT& row, int result) override
    {
        StopsDialogOnPosition(row, result);
    }
    void OnFailure(int, DWORD ret, const std::string&) override { StopsDialogOnFailure(ret); }
    void OnCloseDeal(const RAVN5_DATA_DEAL&) override { NotAsked(u"the stops dialog", u"closing deal"); }
};

} // namespace

// Stateless forwarders: one each for the process.
ITradeRequestSink* OrderTicketRequestSink()
{
    // Built on the first call and kept until the program ends, so callers may hold the pointer but
    // must not delete it. The other three accessors work the same way.
    static COrderTicketSink sink;
    return &sink;
}

ITradeRequestSink* FlashPanelRequestSink()
{
    static CFlashPanelSink sink;
    return &sink;
}

ITradeRequestSink* CloseDialogRequestSink()
{
    static CCloseDialogSink sink;
    return &sink;
}

ITradeRequestSink* StopsDialogRequestSink()
{
    static CStopsDialogSink sink;
    return &sink;
}
