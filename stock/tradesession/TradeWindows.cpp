// The stand-in for the trade windows until their library installs its own:
// each request is logged, so that a run without them shows what the
// controller wanted.
#include "tradesession/TradeWindows.h"

#include "core/Log.h"
#include "tradesession/TradeData.h"
#include "tradesession/GoldTraderDlg.h"
#include "platform/ZqConSession.h"

#include <atomic>

void ITradeWindows::BringTradeDialogToTop() { WriteLog(2, u"TradeWindows: bring the trade dialog to the top"); }

void ITradeWindows::OpenOrderTicket(const tagOddOpenParam& p)
{
    WriteLog(2, u"TradeWindows: order ticket %S dr=%d mode=%d", p.strSymbol, static_cast<int>(p.bDirection), p.nMode);
}

void ITradeWindows::OpenModifyOrder(const RAVN5_DATA_ORDER& order, int kind)
{
    WriteLog(2, u"TradeWindows: modify order %u kind=%d", order.id, kind);
}

void ITradeWindows::OpenStopsDialog(const RAVN5_CHICANG_INDENT& row, int mode)
{
    WriteLog(2, u"TradeWindows: stops dialog %s mode=%d", row.strID, mode);
}

void ITradeWindows::OpenCloseDialog(const RAVN5_CHICANG_INDENT& row)
{
    WriteLog(2, u"TradeWindows: close dialog %s", row.strID);
}

bool ITradeWindows::SendFlashOrder(const RAVN5_DATA_ORDER& order)
{
    // Without the one-click panel the order still goes out: it is recorded
    // as a one-click request so that its answer finds its kind.
    CGoldTraderDlg* dlg = GetGoldTraderDlg();
    CZqConSession* session = dlg ? dlg->GetSession() : nullptr;
    if (!session) return false;
    RAVN5_DATA_ORDER o = order;
    o.seq = NextRequestNumber();
    CTradeData::GetInstance()->AddRequest({o.seq, REQ_FLASH_ORDER});
    WriteLog(1, u"FlashOrder: %s dr=%d volume=%.2f price=%.5f seq=%u", o.Symbol, static_cast<int>(o.dr), o.volume,
             o.price, o.seq);
    return session->PendOrder(o) == 1;
}

void ITradeWindows::OnOrderResult(ETradeDialog dialog, const RAVN5_DATA_ORDER& order, int result)
{
    WriteLog(3, u"TradeWindows: order result dialog=%d id=%u result=%d", static_cast<int>(dialog), order.id, result);
}

void ITradeWindows::OnPositionResult(ETradeDialog dialog, const RAVN5_CHICANG_INDENT& row, int result)
{
    WriteLog(3, u"TradeWindows: position result dialog=%d id=%s result=%d", static_cast<int>(dialog), row.strID,
             result);
}

void ITradeWindows::OnFailure(int kind, DWORD ret, const std::string& comment)
{
    // The comment comes from the server: the log writer gets it as an
    // argument, never as part of a format.
    WriteLog(2, u"TradeWindows: request kind %d refused ret=%d comment=\"%S\"", kind, static_cast<int>(ret), comment);
}

void ITradeWindows::ShowPositionsPane(int show) { WriteLog(2, u"TradeWindows: positions pane (%d)", show); }
void ITradeWindows::ShowSwapTable() { WriteLog(2, u"TradeWindows: swap table"); }
void ITradeWindows::ShowAccountPane() { WriteLog(2, u"TradeWindows: account pane"); }

void ITradeWindows::ShowReportWindow(int index, int page)
{
    WriteLog(2, u"TradeWindows: report window %d page %d", index, page);
}

void ITradeWindows::ShowNotice(const tagPushNotice& notice, const CString& caption)
{
    WriteLog(1, u"Notice [%s] %d: %s", caption, notice.nDataId, notice.strTitle);
}

namespace {

ITradeWindows g_defaultWindows;
std::atomic<ITradeWindows*> g_windows{nullptr};

} // namespace

ITradeWindows* GetTradeWindows()
{
    ITradeWindows* w = g_windows.load();
    return w ? w : &g_defaultWindows;
}

void SetTradeWindows(ITradeWindows* windows) { g_windows = windows; }
