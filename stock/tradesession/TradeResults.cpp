#include "tradesession/TradeResults.h"

#include "core/BehaviorReport.h"
#include "core/Log.h"
#include "core/StringConv.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/ProfitCalc.h"
#include "tradesession/ControllerTypes.h"
#include "tradesession/SessionStateMachine.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeSettings.h"
#include "tradesession/TradeEnvironment.h"
#include "tradesession/TradeEventStore.h"
#include "tradesession/TradeTexts.h"
#include "tradesession/TradeWindows.h"
#include "platform/TradeProtocol.h"

#include <cmath>
#include <optional>

using namespace tradeproto;

namespace {

bool IsMarketType(BYTE type) { return type == kOrderMarket || type == 1; }
bool IsPendingType(BYTE type) { return type == kOrderLimit || type == kOrderStop; }
bool IsLiveStatus(BYTE status) { return status == kOrderPlaced || status == kOrderModified; }

CString IdText(DWORD id)
{
    CString text;
    text.Format(u"%u", id);
    return text;
}

// Chart change kinds of the trade lines: 3 positions, 7 pending orders.
constexpr int kChartPositions = 3;
constexpr int kChartOrders = 7;

// Who asked for the request of this number, or null.
ITradeRequestSink* AskerOf(const tagOrderRequest* req) { return req ? req->pSink : nullptr; }

// The asker that still waits for this order id (a market or one-click
// order's position), with its request kind.
const tagAwaitedAnswer* WaiterForOrder(DWORD orderId)
{
    const tagAwaitedAnswer* a = CTradeData::GetInstance()->FindAwaitedOrder(orderId);
    return a && a->pSink && a->pSink->WaitsFor(orderId) ? a : nullptr;
}

// The asker that still waits for this position id (a close).
std::optional<tagAwaitedAnswer> WaiterForPosition(DWORD positionId)
{
    auto a = CTradeData::GetInstance()->FindAwaitedPosition(positionId);
    if (a && a->pSink && a->pSink->WaitsFor(positionId)) return a;
    return std::nullopt;
}

int SymbolDigits(const RAVN5_CHICANG_INDENT& row)
{
    if (auto product = row.pProduct.lock())
        if (product->pSymbol) return product->pSymbol->Digits;
    return 5;
}

} // namespace

std::shared_ptr<tagTradeProduct> CTradeResults::ProductOfTradeSymbol(const std::string& tradeName)
{
    return CTradeData::GetInstance()->ProductOfTradeName(tradeName);
}

DWORD CTradeResults::CodeIdOfSymbol(const CString& symbol) const
{
    auto product = ProductOfTradeSymbol(symbol.ToUtf8());
    if (!product) return 0;
    // Before the product's first quote only its quote code text tells.
    return product->nQuoteCodeId ? product->nQuoteCodeId : CodeStringToInt(product->strSourceName.c_str());
}

// ---------------------------------------------------------------------------
// orders

void CTradeResults::OnOrderAdd(const RAVN5_DATA_ORDER& o)
{
    CTradeData* store = CTradeData::GetInstance();
    const tagOrderRequest* req = store->FindRequest(o.seq);
    const DWORD kind = req ? req->nKind : 0;
    if (o.Type == kOrderMarketClose) {
        if (kind == REQ_MARKET_CLOSE) {
            // The position's close and deal follow: its asker waits for them.
            if (ITradeRequestSink* asker = AskerOf(req)) {
                store->AwaitPosition(o.pos ? o.pos : req->nPosition, {asker, kind});
                asker->OnOrderResult(o, 0);
                store->RemoveRequest(o.seq);
            } else {
                store->RemoveRequest(o.seq);
            }
        }
        return;
    }
    if (IsMarketType(o.Type)) {
        // The dealer accepted the order: its product offers these lots next.
        if (auto product = ProductOfTradeSymbol(o.Symbol.ToUtf8()))
            CTradeSettings::GetInstance()->RememberLots(*product, o.volume);
        ITradeRequestSink* asker = (kind == REQ_MARKET_ORDER || kind == REQ_FLASH_ORDER) ? AskerOf(req) : nullptr;
        // The order's position follows: its asker waits for it by order id.
        if (asker) {
            store->AwaitOrder(o.id, {asker, kind});
            asker->OnOrderResult(o, 0);
        }
        if (req) store->RemoveRequest(o.seq);
        return;
    }
    if (!IsPendingType(o.Type)) return;
    TradePanes().AddTradeEvent(TE_NEW_PENDING, o.id, o.Symbol, 0, o.seq != 0, 0);
    CTradeEventStore::GetInstance()->AddNewPendingOrderEvent(&o);
    // Listed before the ticket hears of it: its journal copies the panel's
    // first pending-order row.
    if (IsLiveStatus(o.Status)) {
        TradePanes().PaneInsertOrder(o);
        TradeChartLines().ChartsTradeEvent(CodeIdOfSymbol(o.Symbol), o.id, kChartOrders, 1);
    }
    if (kind == REQ_PENDING_ORDER) {
        if (ITradeRequestSink* asker = AskerOf(req)) asker->OnOrderResult(o, IsLiveStatus(o.Status) ? 0 : -1);
        store->RemoveRequest(o.seq);
    }
}

void CTradeResults::OnOrderUpdate(const RAVN5_DATA_ORDER& o)
{
    CTradeData* store = CTradeData::GetInstance();
    if (IsMarketType(o.Type)) {
        if (const tagAwaitedAnswer* a = WaiterForOrder(o.id)) a->pSink->OnOrderResult(o, 0);
        return;
    }
    if (o.Type == kOrderMarketClose) {
        if (auto a = WaiterForPosition(o.pos)) a->pSink->OnOrderResult(o, 0);
        return;
    }
    if (!IsPendingType(o.Type)) return;
    if (!IsLiveStatus(o.Status)) {
        // Filled (2) or cancelled by the server.
        TradePanes().PaneRemoveOrder(o.id);
        if (o.Status != kOrderFilled) {
            TradePanes().AddTradeEvent(TE_CANCEL_ORDER_SYSTEM, o.id, o.Symbol, o.Status, false, 0);
            CTradeEventStore::GetInstance()->AddCancelOrderEvent(&o, o.Status, true);
        }
        TradeChartLines().ChartsTradeEvent(CodeIdOfSymbol(o.Symbol), o.id, kChartOrders, 0);
        return;
    }
    TradePanes().AddTradeEvent(TE_MODIFY_PENDING, o.id, o.Symbol, 0, o.seq != 0, 0);
    TradeChartLines().ChartsTradeEvent(CodeIdOfSymbol(o.Symbol), o.id, kChartOrders, 2);
    TradePanes().PaneUpdateOrder(o);
    const tagOrderRequest* req = store->FindRequest(o.seq);
    if (req && req->nKind == REQ_MODIFY_ORDER) {
        if (ITradeRequestSink* asker = AskerOf(req)) asker->OnOrderResult(o, 0);
        store->RemoveRequest(o.seq);
    }
}

void CTradeResults::OnOrderCancelled(DWORD id, const RAVN5_DATA_ORDER* o, bool bySystem)
{
    TradePanes().PaneRemoveOrder(id);
    if (!o) return;
    TradePanes().AddTradeEvent(bySystem ? TE_CANCEL_ORDER_SYSTEM : TE_CANCEL_ORDER, id, o->Symbol, o->Status, !bySystem,
                               0);
    CTradeEventStore::GetInstance()->AddCancelOrderEvent(o, o->Status, bySystem);
    TradeChartLines().ChartsTradeEvent(CodeIdOfSymbol(o->Symbol), id, kChartOrders, 0);
}

void CTradeResults::OnSimpleResponse(WORD reqCmd, DWORD id, DWORD ret, const std::string& comment, DWORD seq)
{
    CTradeData* store = CTradeData::GetInstance();
    switch (reqCmd) {
    case kCmdGroupSymbolList:
    case kCmdOrderList:
    case kCmdDealTodayList:
    case kCmdPositionList:
    case kReqGroupSymbols:
    case kReqOrderList:
    case kReqDealTodayList:
    case kReqPositionList:
        if (ret == 0) return;
        m_session.SetListFailed();
        m_session.OnLoginRefused(static_cast<int>(ret));
        return;
    case 0x1307:
    case 0x1314:
    case kReqLogin: m_session.OnLoginRefused(static_cast<int>(ret)); return;
    case kCmdOrderAdd:
    case kCmdOrderUpdate:
    case 0x1708:
    case kCmdOrderCancel:
    case kReqPendOrder:
    case kReqUpdateOrder:
    case kReqCancelOrder: {
        if (const tagOrderRequest* req = store->FindRequest(seq)) {
            // A success is followed by the order or position itself, whose
            // handler takes the request out.
            if (ret == 0) return;
            const int kind = static_cast<int>(req->nKind);
            ITradeRequestSink* asker = AskerOf(req);
            store->RemoveRequest(seq);
            TradePanes().AddTradeEvent(TE_FAILURE, static_cast<DWORD>(kind), CString(), static_cast<int>(ret), true,
                                       0);
            CTradeEventStore::GetInstance()->AddFailureEvent(static_cast<int>(ret), kind);
            // The refusal goes to whoever sent the request, in front or not.
            if (asker)
                asker->OnFailure(kind, ret, comment);
            else
                WriteLog(1, u"TradeResults: refusal %d of request %u (kind %d) has no asker", static_cast<int>(ret),
                         seq, kind);
            return;
        }
        if (ret == 0) return;
        if (reqCmd == 0x1708) {
            OnOrderSystem(id, static_cast<int>(ret), comment);
            return;
        }
        // Without its request number the refusal names the order or
        // position: it goes to the asker that still waits for that id.
        if (const tagAwaitedAnswer* a = WaiterForOrder(id))
            a->pSink->OnFailure(static_cast<int>(a->nKind), ret, comment);
        else if (auto p = WaiterForPosition(id))
            p->pSink->OnFailure(static_cast<int>(p->nKind), ret, comment);
        return;
    }
    case kCmdPositionUpdate:
    case kReqUpdatePosition:
        if (const tagOrderRequest* req = store->FindRequest(seq)) {
            const int kind = static_cast<int>(req->nKind);
            if (ret != 0) {
                TradePanes().AddTradeEvent(TE_FAILURE, static_cast<DWORD>(kind), CString(), static_cast<int>(ret), true,
                                       0);
                CTradeEventStore::GetInstance()->AddFailureEvent(static_cast<int>(ret), kind);
            }
            // A success is followed by the position itself, which the dialog
            // waits for: its handler takes the request out.
            if (kind == REQ_STOP_LOSS_WIN && ret != 0) {
                if (ITradeRequestSink* asker = AskerOf(req)) asker->OnFailure(kind, ret, comment);
                store->RemoveRequest(seq);
            }
        }
        return;
    default: return;
    }
}

void CTradeResults::OnOrderSystem(DWORD id, int ret, const std::string& comment)
{
    // The system's answer names the order (or the closed position): it goes
    // to the asker that still waits for that id.
    std::optional<tagAwaitedAnswer> waiter;
    if (const tagAwaitedAnswer* a = WaiterForOrder(id))
        waiter = *a;
    else
        waiter = WaiterForPosition(id);
    if (waiter && waiter->nKind != REQ_MARKET_CLOSE)
        waiter->pSink->OnFailure(static_cast<int>(waiter->nKind), static_cast<DWORD>(ret), comment);
    if (waiter && waiter->nKind == REQ_MARKET_CLOSE) {
        // One line in the real-time list, worded in the language in use like
        // every other refusal.
        if (ret != 0) {
            TradePanes().AddTradeEvent(TE_FAILURE, REQ_MARKET_CLOSE, CString(), ret, true, 0);
            CTradeEventStore::GetInstance()->AddFailureEvent(ret, REQ_MARKET_CLOSE);
        }
        waiter->pSink->OnFailure(REQ_MARKET_CLOSE, static_cast<DWORD>(ret), comment);
    }
    if (ret == 0) return;
    // The comment is an argument of the line, so a "%" in it stays as it is.
    WriteLog(2, u"CGoldTraderDlg::OnOrderSystem ,id=%u,ret=%d,comment=\"%S\"", id, ret, comment);
    CTradeData* store = CTradeData::GetInstance();
    if (auto order = store->FindOrder(id)) {
        TradePanes().PaneRemoveOrder(id);
        TradeChartLines().ChartsTradeEvent(CodeIdOfSymbol(order->Symbol), id, kChartOrders, 0);
        store->DeleteOrder(id);
    }
}

// ---------------------------------------------------------------------------
// deals

void CTradeResults::OnDealAdded(const RAVN5_DATA_DEAL& d, DWORD seq)
{
    CTradeData* store = CTradeData::GetInstance();
    // Until today's list has been shown, a deal that arrives by itself (the
    // dealer's stop-loss while the program logs in) is only kept in the
    // store: the list's first fill shows each kept deal, once.
    const bool shown = m_bDealsShown != 0;
    // Both event lists follow one rule: a deal from before the session's
    // first server time is today's business, not news.
    if (shown && CTradeEventStore::GetInstance()->AddDealEvent(&d))
        TradePanes().AddTradeEvent(TE_DEAL, d.id, d.Symbol, d.Reason, seq != 0, d.time);
    switch (shown ? d.Reason : 0) {
    case kDealMarketOpen:
    case 2:
    case 4: TradePanes().PaneAddDeal(d); break;
    case kDealMarketClose:
    case kDealStopLoss:
    case kDealTakeProfit:
    case 64:
    case 128:
    case 160:
        TradePanes().PaneAddDeal(d);
        TradePanes().PaneAddProfit(d);
        break;
    default: break;
    }
    if (d.Reason == kDealMarketClose || d.Reason == 128) {
        // The deal of a close goes to whoever asked for it: by the request
        // number, or by the position it closes. The close dialog tells its
        // own deal (also one arriving after the close was answered) from
        // others by the position.
        const tagOrderRequest* req = store->FindRequest(seq);
        ITradeRequestSink* asker = req && req->nKind == REQ_MARKET_CLOSE ? AskerOf(req) : nullptr;
        if (!asker)
            if (auto a = store->FindAwaitedPosition(d.posid)) asker = a->pSink;
        if (asker) asker->OnCloseDeal(d);
    }
}

// ---------------------------------------------------------------------------
// positions

std::shared_ptr<RAVN5_CHICANG_INDENT> CTradeResults::BuildRow(const _st_Data2_Pos& p)
{
    auto row = std::make_shared<RAVN5_CHICANG_INDENT>();
    row->strID = IdText(p.posid);
    row->strSymbol = p.Symbol.ToUtf8();
    row->lots = p.volume;
    row->opentime = p.time;
    row->openprice = p.price;
    row->swap = p.swap;
    row->dr = p.dr;
    row->sl = p.sl;
    row->tp = p.tp;
    auto product = ProductOfTradeSymbol(row->strSymbol);
    row->pProduct = product;
    row->profitQuoteCode = GetProfitQuoteCode(product.get());
    return row;
}

double CTradeResults::RecaleChicangProfit(RAVN5_CHICANG_INDENT& row)
{
    auto product = row.pProduct.lock();
    if (!product || !product->pSymbol ||
        (std::fabs(product->dBuyPrice) < 1e-3 && std::fabs(product->dSellPrice) < 1e-3)) {
        WriteLog(2, u"RecaleChicangProfit error.");
        return 0;
    }
    row.profit = RoundPrice(2, CalcPositionProfit(row.dr, product.get(), row.openprice, row.lots));
    row.commission = RoundPrice(2, row.commission);
    row.netResult = RoundPrice(2, row.swap) + row.profit + row.commission;
    return row.netResult;
}

double CTradeResults::RecalcRowMargin(RAVN5_CHICANG_INDENT& row)
{
    auto product = row.pProduct.lock();
    if (!product || !product->pSymbol) return 0;
    const RAVN5_DATA_SYMBOL& s = *product->pSymbol;
    // Lots in hundredths, halves away from zero (1.125 counts as 1.13).
    const int64_t hundredths = static_cast<int64_t>(row.lots * 100.0 + (row.lots > 0 ? 0.5 : -0.5));
    const DWORD factor = IsProductOnHoliday(s.Source) ? s.holidayMarginInitial : s.marginInitial;
    row.margin = static_cast<double>(hundredths * static_cast<int64_t>(factor)) / 100.0;
    return row.margin;
}

double CTradeResults::RecalcProductRows(tagTradeProduct& product)
{
    CTradeData* store = CTradeData::GetInstance();
    store->ClearOneProductInfo(product.strTradeName);
    double total = 0;
    for (const auto& row : product.holdingRows) {
        if (!row) continue;
        RecaleChicangProfit(*row);
        RecalcRowMargin(*row);
        tagSymbolPositionTotals t;
        t.strSymbol = row->strSymbol;
        t.dr = row->dr;
        (row->dr == 2 ? t.sellLots : t.buyLots) = row->lots;
        (row->dr == 2 ? t.sellAmount : t.buyAmount) = row->lots * row->openprice;
        (row->dr == 2 ? t.sellNet : t.buyNet) = row->netResult;
        store->AddProductInfo(t);
        total += row->netResult;
    }
    return total;
}

double CTradeResults::RecalcRowsOfQuote(tagTradeProduct& product, DWORD quoteCode)
{
    double total = RecalcProductRows(product);
    for (const auto& [name, other] : CTradeData::GetInstance()->GetProductsCopy()) {
        if (!other || other.get() == &product) continue;
        if (quoteCode && GetProfitQuoteCode(other.get()) == quoteCode) total += RecalcProductRows(*other);
    }
    RecalcTotals();
    return total;
}

void CTradeResults::RecalcTotals()
{
    // Summed afresh from the rows each time, so that the totals cannot drift
    // from the rows they stand for.
    CTradeData* store = CTradeData::GetInstance();
    double net = 0, profit = 0, margin = 0;
    for (const auto& [id, row] : store->GetHoldingRows()) {
        net += row->netResult;
        profit += row->profit;
        margin += row->margin;
    }
    store->m_dHoldingNetTotal = net;
    store->m_dHoldingProfitTotal = profit;
    store->m_dHoldingMarginTotal = margin;
}

void CTradeResults::RebuildSymbolTotals(const std::string& symbol)
{
    CTradeData* store = CTradeData::GetInstance();
    store->RemoveSymbolPositionTotals(symbol);
    for (const auto& [id, row] : store->GetHoldingRows()) {
        if (row->strSymbol != symbol) continue;
        tagSymbolPositionTotals t;
        t.strSymbol = symbol;
        t.dr = row->dr;
        (row->dr == 2 ? t.sellLots : t.buyLots) = row->lots;
        (row->dr == 2 ? t.sellAmount : t.buyAmount) = row->lots * row->openprice;
        (row->dr == 2 ? t.sellNet : t.buyNet) = row->netResult;
        store->AddProductInfo(t);
    }
}

void CTradeResults::AfterPositionChange(const std::string& symbol)
{
    RecalcTotals();
    // The product's summary rows follow its positions, also when its quotes
    // stop (a product no longer held may not tick again).
    TradePanes().UpdatePositionSummary(symbol);
    TradePanes().RefreshAccountLine();
    TradeChartLines().RefreshTradeLinesAll();
}

void CTradeResults::OnPositionAdd(const _st_Data2_Pos& p)
{
    CTradeData* store = CTradeData::GetInstance();
    auto row = BuildRow(p);
    if (store->FindHoldingRow(row->strID)) return;
    store->AddHoldingRow(row);
    TradePanes().PaneInsertRow(*row);
    TradeChartLines().ChartsTradeEvent(CodeIdOfSymbol(CString(row->strSymbol)), p.posid, kChartPositions, 1);
    RecalcRowMargin(*row);
    RecaleChicangProfit(*row);
    RebuildSymbolTotals(row->strSymbol);
    // The position of a market or one-click order: its asker waits for it
    // by the order id.
    if (const tagAwaitedAnswer* a = WaiterForOrder(p.OrderID)) a->pSink->OnPositionResult(*row, 0);
    AfterPositionChange(row->strSymbol);
}

void CTradeResults::OnPositionUpdate(const _st_Data2_Pos& p, DWORD seq)
{
    CTradeData* store = CTradeData::GetInstance();
    auto stored = store->FindHoldingRow(IdText(p.posid));
    switch (p.Status) {
    case 1:
        if (stored) {
            const int digits = SymbolDigits(*stored);
            if (!IsPriceEqual(digits, stored->sl, p.sl) || !IsPriceEqual(digits, stored->tp, p.tp))
            {
                TradePanes().AddTradeEvent(TE_STOPS_CHANGED, p.posid, p.Symbol, 0, seq != 0, 0);
                CTradeEventStore::GetInstance()->AddStopsChangedEvent(stored.get(), &p, seq != 0);
            }
        }
        OnPositionChanged(p);
        break;
    case 2:
        OnPositionClosed(p);
        ReportBehaviorEvent("Trade", "Sell", "", p.dr == 2 ? "1" : "0");
        break;
    case 6:
    case 8:
        if (stored) {
            const int digits = SymbolDigits(*stored);
            const bool cleared = IsPriceEqual(digits, p.sl, 0) && IsPriceEqual(digits, p.tp, 0);
            if (cleared && (!IsPriceEqual(digits, stored->sl, 0) || !IsPriceEqual(digits, stored->tp, 0)))
            {
                TradePanes().AddTradeEvent(TE_STOPS_CANCELLED, p.posid, p.Symbol, 0, false, 0);
                CTradeEventStore::GetInstance()->AddStopsCancelledEvent(stored.get(), &p);
            }
        }
        OnPositionChanged(p);
        break;
    default: break;
    }
    if (const tagOrderRequest* req = store->FindRequest(seq)) {
        if (req->nKind == REQ_STOP_LOSS_WIN) {
            if (ITradeRequestSink* asker = AskerOf(req)) asker->OnPositionResult(stored ? *stored : *BuildRow(p), 0);
            store->RemoveRequest(seq);
        }
    }
    TradeChartLines().RefreshTradeLinesAll();
}

void CTradeResults::OnPositionClosed(const _st_Data2_Pos& p)
{
    CTradeData* store = CTradeData::GetInstance();
    auto row = BuildRow(p);
    RecaleChicangProfit(*row);
    GetTradeEnvironment()->NotifyDeepReport(36, 0);
    TradeChartLines().ChartsTradeEvent(CodeIdOfSymbol(CString(row->strSymbol)), p.posid, kChartPositions, 0);
    store->DeleteHoldingRow(row->strID);
    RebuildSymbolTotals(row->strSymbol);
    TradePanes().PaneRemoveRow(row->strID);
    CloseDialogs().OnPositionRemoved(row->strID);
    if (auto a = WaiterForPosition(p.posid)) a->pSink->OnPositionResult(*row, 0);
    AfterPositionChange(row->strSymbol);
}

void CTradeResults::OnPositionChanged(const _st_Data2_Pos& p)
{
    CTradeData* store = CTradeData::GetInstance();
    auto row = BuildRow(p);
    auto stored = store->FindHoldingRow(row->strID);
    if (!stored) return;
    RecalcRowMargin(*row);
    RecaleChicangProfit(*row);
    store->UpdateHoldingRow(row.get());
    RebuildSymbolTotals(row->strSymbol);
    TradePanes().PaneUpdateRow(*stored);
    TradeChartLines().ChartsTradeEvent(CodeIdOfSymbol(CString(row->strSymbol)), p.posid, kChartPositions, 2);
    if (auto a = WaiterForPosition(p.posid)) a->pSink->OnPositionResult(*stored, 0);
    AfterPositionChange(row->strSymbol);
}

// ---------------------------------------------------------------------------
// first fills

void CTradeResults::FillPendingOrdersOnce()
{
    if (m_bOrdersShown) return;
    m_bOrdersShown = 1;
    for (const auto& [id, order] : CTradeData::GetInstance()->GetOrders()) TradePanes().PaneInsertOrder(*order);
}

void CTradeResults::FillTodayDealsOnce()
{
    // Only the whole list: a fill from part of it would stay part (also after
    // a reconnection, when the list comes again later than the dictionary).
    if (m_bDealsShown || !m_session.IsDealsComplete()) return;
    m_bDealsShown = 1;
    for (const auto& deal : CTradeData::GetInstance()->GetDealList()) OnDealAdded(*deal, 0);
}

void CTradeResults::FillPositionsOnce()
{
    if (m_bPositionsShown) return;
    m_bPositionsShown = 1;
    std::map<DWORD, std::shared_ptr<_st_Data2_Pos>> positions;
    CTradeData::GetInstance()->GetPositionsCopy(positions);
    for (const auto& [id, pos] : positions) OnPositionAdd(*pos);
    TradePanes().RefreshAccountLine();
}
