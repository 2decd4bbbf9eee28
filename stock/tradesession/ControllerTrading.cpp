// The controller's trade entry points (ticket, chart trade lines, one-click
// orders) and its handling of market data changes (prices into the trade
// products, the first prices after the dictionary, the holding totals).
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/SymbolParams.h"

#include "core/Log.h"
#include "core/PriceHelpers.h"
#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/ProfitCalc.h"
#include "tradesession/ProductGroup.h"
#include "tradesession/QuoteSnapshot.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeResults.h"
#include "tradesession/TradeSettingFiles.h"
#include "tradesession/TradeTexts.h"
#include "tradesession/TradeWindows.h"
#include "platform/TextRes.h"
#include "win/Dialog.h"
#include "platform/TradeProtocol.h"

#include <cmath>

namespace {

// Quote slots of the prices the trade side reads.
constexpr int kSlotCurrent = 5;
constexpr int kSlotBuy = 10;
constexpr int kSlotSell = 11;
// Counts pending orders and positions together.
constexpr int kMaxOpenItems = 100;

// Strictly within 0.001 of zero a price counts as missing, so 0.0005 is treated as no price.
bool IsZeroPrice(double price) { return price > -0.001 && price < 0.001; }

// A NaN or infinite slot becomes 0, which IsZeroPrice then reads as a missing price, so neither
// reaches the products or the snapshots.
double SlotValue(const tagQuote& q, int slot)
{
    const float v = q.F(slot);
    return std::isfinite(v) ? static_cast<double>(v) : 0.0;
}

bool GetQuote(DWORD codeId, tagQuote& q, tagRequester* requester = nullptr)
{
    // Code 0 means that no quote code was found, so callers may pass on an unresolved code and
    // just get false.
    if (!codeId) return false;
    return CData::GetInstance()->m_marketData.GetOneMarket(codeId, q, requester, requester != nullptr);
}

// Packs a quote for the dialogs: value 0 is the current price, 1 the buy and 2 the sell price. The
// name comes from the symbol record, or from the quote when the product has no record.
tagQuoteSnapshot MakeSnapshot(const tagTradeProduct& product, const tagQuote& q)
{
    tagQuoteSnapshot snap;
    InitQuoteSnapshot(snap);
    snap.strSymbol = product.pSymbol ? product.pSymbol->Name.ToUtf8() : q.strName.ToUtf8();
    snap.dValues[0] = SlotValue(q, kSlotCurrent);
    snap.dValues[1] = SlotValue(q, kSlotBuy);
    snap.dValues[2] = SlotValue(q, kSlotSell);
    return snap;
}

// The trade product a quote symbol id stands for.
std::shared_ptr<tagTradeProduct> ProductOfQuote(DWORD quoteId)
{
    for (const auto& [name, product] : CTradeData::GetInstance()->GetProductsCopy()) {
        if (!product) continue;
        DWORD code = product->nQuoteCodeId;
        // A product that has had no price yet may lack its code, so it is looked up by trade name.
        // The result stays local here; StorePrices is what writes it to the product.
        if (!code) GetQuoteIdByTradeSymbol(product->strTradeName, code);
        if (code == quoteId) return product;
    }
    return nullptr;
}

// Holding rows are looked up by the id as decimal text, while orders are looked up by the number
// itself.
CString IdText(DWORD id)
{
    CString text;
    text.Format(u"%u", id);
    return text;
}

} // namespace

// Copies the buy and sell prices into the product and notes its quote code, which spares later
// calls the search by name. The current price and the received mark are kept under the source
// name; the mark makes case 2 of OnDataUpdate pass over the product from then on.
void CGoldTraderDlg::StorePrices(tagTradeProduct& product, DWORD codeId, const tagQuote& q)
{
    product.dBuyPrice = SlotValue(q, kSlotBuy);
    product.dSellPrice = SlotValue(q, kSlotSell);
    product.nQuoteCodeId = codeId;
    tagProductQuoteFlags& flags = m_quoteFlags[product.strSourceName];
    flags.dLastPrice = SlotValue(q, kSlotCurrent);
    flags.bReceived = 1;
}

// ---------------------------------------------------------------------------
// entry points

bool CGoldTraderDlg::CheckTradeAvailable(DWORD quoteId)
{
    // The checks run from the general to the particular: login, quote server, symbol, product
    // state, open dialogs. The first that fails ends the call, so the user is not told of a
    // product's state while logged out.
    if (!IsLoggedIn()) {
        PostErrorText(32024);
        return false;
    }
    if (!CheckQuoteServerReady()) return false;
    CTradeData* store = CTradeData::GetInstance();
    if (store->IsQuoteOnlySymbol(quoteId)) {
        PostErrorText(32030);
        return false;
    }
    auto product = ProductOfQuote(quoteId);
    // Stays 0 when no product matches the quote, and the text for state 0 is then shown.
    int state = 0;
    if (!product || !store->IsProductTradable(product->strSourceName, &state)) {
        PostErrorText(GetTradeStateText(state));
        return false;
    }
    // An open ticket, close or stops dialog is brought to the front and the new request is
    // dropped, so input already made there is not replaced.
    if (TradeDialogs().IsDialogVisible(TD_TICKET) || TradeDialogs().IsDialogVisible(TD_CLOSE) || TradeDialogs().IsDialogVisible(TD_STOPS)) {
        TradeDialogs().BringTradeDialogToTop();
        return false;
    }
    return true;
}

void CGoldTraderDlg::OpenOrderTicket(DWORD quoteId, BYTE direction, int mode, const std::string& symbol)
{
    if (!CheckTradeAvailable(quoteId)) return;
    tagOddOpenParam param;
    param.strSymbol = symbol;
    // Each ticket opened through here starts with 0.1 lots.
    param.dLots = 0.1;
    param.bDirection = direction;
    param.nQuoteId = quoteId;
    param.nMode = mode;
    OrderTicketWindow().OpenOrderTicket(param);
}

void CGoldTraderDlg::ApplyChartLineDrag(DWORD quoteId, DWORD id, int kind, double value)
{
    // Kinds 1 and 2 change sl and tp of a holding; 4, 5 and 6 change price, sl and tp of a pending
    // order. Kind 3 and numbers outside 1 to 6 are ignored.
    if (kind != 1 && kind != 2 && (kind < 4 || kind > 6)) return;
    if (!CheckTradeAvailable(quoteId)) return;
    CTradeData* store = CTradeData::GetInstance();
    if (kind <= 3) {
        auto row = store->FindHoldingRow(IdText(id));
        if (!row) return;
        // The dragged value goes into a copy: the stored row keeps its own value, and the dialog
        // receives the new one as a proposal together with the kind of line moved.
        RAVN5_CHICANG_INDENT copy = *row;
        if (kind == 1) copy.sl = value;
        if (kind == 2) copy.tp = value;
        CloseDialogs().OpenStopsDialog(copy, kind);
        return;
    }
    auto order = store->FindOrder(id);
    if (!order) return;
    RAVN5_DATA_ORDER copy = *order;
    if (kind == 4) copy.price = value;
    if (kind == 5) copy.sl = value;
    if (kind == 6) copy.tp = value;
    OrderTicketWindow().OpenModifyOrder(copy, kind);
}

void CGoldTraderDlg::OpenChartLineModify(DWORD quoteId, DWORD id, int kind)
{
    // Wider than for a drag: kinds 0 to 3 lead to the holding's stops and 4 to 7 to the pending
    // order. No value was moved, so the dialogs get the stored record and -1 in place of the kind.
    if (kind < 0 || kind > 7 || !CheckTradeAvailable(quoteId)) return;
    CTradeData* store = CTradeData::GetInstance();
    if (kind <= 3) {
        if (auto row = store->FindHoldingRow(IdText(id))) CloseDialogs().OpenStopsDialog(*row, -1);
        return;
    }
    if (auto order = store->FindOrder(id)) OrderTicketWindow().OpenModifyOrder(*order, -1);
}

void CGoldTraderDlg::CloseOrCancelChartLine(DWORD id, int kind)
{
    CTradeData* store = CTradeData::GetInstance();
    CTextRes* texts = CTextRes::GetInstance();
    // Kind 4 cancels a pending order and kind 0 closes a holding; for other kinds nothing happens.
    if (kind == 4) {
        CloseAllDialogs();
        // 1 is IDOK; any other answer, closing the box included, keeps the order.
        if (TradeMiniMode().ShowMessageBox(texts->LoadStringW(31015), texts->LoadStringW(31018), MB_OKCANCEL | MB_ICONQUESTION) != 1)
            return;
        // The order may have been filled or cancelled while the question waited.
        auto order = store->FindOrder(id);
        // The session is also fetched after the question, because the connection may have ended
        // while the box was open.
        CZqConSession* session = GetSession();
        if (!order || !session) return;
        RAVN5_DATA_ORDER request = *order;
        request.seq = NextRequestNumber();
        // Entered before the order is sent, so that the number is already on record when an answer
        // comes.
        store->AddRequest({request.seq, REQ_CANCEL_ORDER});
        // The store's current account comes first; the session's account id stands in while the
        // store has none.
        request.AccountID = store->GetCurrentAccount().AccID ? store->GetCurrentAccount().AccID : m_session.GetAccountId();
        WriteLog(1, u"Chart line: cancel order id=%u seq=%u", request.id, request.seq);
        session->CancelOrder(request);
        return;
    }
    if (kind != 0) return;
    auto row = store->FindHoldingRow(IdText(id));
    if (!row) return;
    // This path asks IsSymbolClosable and does not go through CheckTradeAvailable, so a product
    // refused for opening can still be closed if this test allows it. Without a symbol record the
    // refusal text is chosen with 0 for both values.
    if (!store->IsSymbolClosable(row->strSymbol)) {
        int enable = 0, state = 0;
        if (auto product = CTradeResults::ProductOfTradeSymbol(row->strSymbol); product && product->pSymbol) {
            enable = product->pSymbol->Enable;
            state = product->pSymbol->uTradeState;
        }
        TradeMiniMode().ShowMessageBox(GetCloseRefusalText(enable, state), texts->LoadStringW(31018), MB_ICONWARNING);
        return;
    }
    // CheckTradeAvailable is not called on this path, so the test for an open trade dialog is made
    // here.
    for (ETradeDialog d : {TD_TICKET, TD_CLOSE, TD_STOPS})
        if (TradeDialogs().IsDialogVisible(d)) {
            TradeDialogs().BringTradeDialogToTop();
            return;
        }
    // Ends without a message, unlike the login check in CheckTradeAvailable.
    if (!IsLoggedIn()) return;
    CloseDialogs().OpenCloseDialog(*row, false);
}

// Sends a market order without a dialog after a chain of checks: product tradable, number of open
// items, lots above zero, product with both prices, lot bounds and step. The first that fails
// returns false, and among them only the missing product, record or price does so without a
// message.
bool CGoldTraderDlg::PlaceFlashOrder(const std::string& symbol, BYTE direction, WORD range, double lots)
{
    CTradeData* store = CTradeData::GetInstance();
    int state = 0;
    if (!store->IsProductTradable(symbol, &state)) {
        PostErrorText(GetTradeStateText(state));
        return false;
    }
    // The limit refuses at equality: 60 pending orders and 40 positions make 100, and no further
    // order goes out.
    if (static_cast<int>(store->GetOrders().size() + store->GetPositionCount()) >= kMaxOpenItems) {
        CString text;
        text.Format(CTextRes::GetInstance()->LoadStringW(46174).GetString(), kMaxOpenItems);
        m_session.Hooks().ShowMessage(text);
        return false;
    }
    // Lots are rounded to four decimals first, so 0.00004 counts as zero. With the comparison
    // negated, a NaN result is refused too.
    if (!(RoundToDigits(4, static_cast<float>(lots)) > 1e-5f)) {
        m_session.Hooks().ShowMessage(CTextRes::GetInstance()->LoadStringW(46175));
        return false;
    }
    auto product = store->FindProductByName(symbol);
    if (!product || !product->pSymbol || IsZeroPrice(product->dBuyPrice) || IsZeroPrice(product->dSellPrice))
        return false;
    // Every one-click path (the quick-trade panel, the tiles, the one-click
    // panel) comes through here: lots outside the product's bounds or off its
    // step are refused with the reason, and nothing is sent.
    const RAVN5_DATA_SYMBOL& limits = *product->pSymbol;
    CString why;
    if (CheckLotsAgainst(lots, limits.MinVolume, limits.MaxVolume, limits.VolumeStep, &why) != LOTS_OK) {
        m_session.Hooks().ShowMessage(why);
        return false;
    }
    RAVN5_DATA_ORDER order;
    order.AccountID = m_session.GetAccountId();
    order.dr = direction;
    order.Type = tradeproto::kOrderMarket;
    order.Status = 1;
    order.Symbol = CString(product->strTradeName);
    order.volume = lots;
    // Direction 1 is priced at the buy price and any other at the sell price, rounded to the
    // symbol's digits.
    order.price = RoundByFormat(product->pSymbol->Digits, direction == 1 ? product->dBuyPrice : product->dSellPrice);
    // The dealer fills a market order at its own price: the deviation the
    // caller allows is logged, not sent.
    WriteLog(3, u"FlashOrder range=%d", static_cast<int>(range));
    // Its lots become the product's default only when the dealer accepts it
    // (the one-click result window writes them then).
    return OrderTicketWindow().SendFlashOrder(order);
}

// ---------------------------------------------------------------------------
// market data changes

LRESULT CGoldTraderDlg::OnDataUpdate(WPARAM wParam, LPARAM lParam)
{
    // The low byte tells the kind of change. For 1 and 4 lParam is the quote code, with 0 standing
    // for every product.
    switch (wParam & 0xFF) {
    case 1:
    case 4: UpdateProductQuotes(static_cast<DWORD>(lParam)); break;
    case 2: {
        CTradeData* store = CTradeData::GetInstance();
        for (const auto& [name, product] : store->GetProductsCopy()) {
            // Products that already have a price are passed over, so this case only fills the
            // gaps.
            if (!product || m_quoteFlags[product->strSourceName].bReceived) continue;
            DWORD code = product->nQuoteCodeId;
            if (!code) GetQuoteIdByTradeSymbol(product->strTradeName, code);
            tagDictItem item;
            // Without a quote code or a dictionary entry the product is left for a later change,
            // and its request is not used up.
            if (!code || !CData::GetInstance()->m_dict.GetItem(code, item)) continue;
            tagQuote q;
            if (GetQuote(code, q)) {
                StorePrices(*product, code, q);
                // Needs the prices stored just before; the dialogs and the position summary follow
                // once the rows are recalculated.
                m_results.RecalcRowsOfQuote(*product, code);
                const tagQuoteSnapshot snap = MakeSnapshot(*product, q);
                TradeDialogs().OnQuoteUpdate(snap);
                TradePanes().UpdatePositionSummary(snap.strSymbol);
                continue;
            }
            // The requester lives in this map entry and not in a local, so it is still there after
            // the handler returns.
            tagProductQuoteFlags& flags = m_quoteFlags[product->strSourceName];
            if (!flags.bRequested) {
                // Asked once: the request subscribes the product's quote.
                flags.bRequested = 1;
                GetQuote(code, q, &flags.requester);
            }
            WriteLog(2, u"OnDataUpdate: get one market error codeid=%d", static_cast<int>(code));
        }
        break;
    }
    case 18:
    case 21: TradePanes().RefreshAccountLine(); break;
    case 25:
        WriteLog(1, u"recv DMP_DICT.");
        // Runs before the panes and dialogs are told, so they reload with prices and rows in
        // place.
        FirstReqTick();
        CTradeData::GetInstance()->m_bDictReceived = 1;
        TradePanes().OnDictionaryArrived();
        TradeDialogs().ReloadTexts();
        // The tiles take the products' names, which the dictionary brings.
        m_tradeWnd.ChangeLange();
        break;
    case 40:
        TradePanes().OnDisplayTimeZoneChanged();
        TradeDialogs().ReloadTexts();
        break;
    default: break;
    }
    return 0;
}

void CGoldTraderDlg::UpdateProductQuotes(DWORD codeId)
{
    CTradeData* store = CTradeData::GetInstance();
    // Shared by both branches below. The order matters: the rows are recalculated from the stored
    // prices, and the dialogs and summary are told afterwards.
    auto apply = [&](tagTradeProduct& product, DWORD code, const tagQuote& q) {
        StorePrices(product, code, q);
        m_results.RecalcRowsOfQuote(product, code);
        const tagQuoteSnapshot snap = MakeSnapshot(product, q);
        TradeDialogs().OnQuoteUpdate(snap);
        TradePanes().UpdatePositionSummary(snap.strSymbol);
    };
    if (codeId) {
        // A code that matches no product still ends in the account line's refresh, while a
        // matching product without a quote returns before it.
        if (auto product = store->FindProductByName(CodeIntToString(codeId))) {
            tagQuote q;
            if (!GetQuote(codeId, q)) return;
            apply(*product, codeId, q);
        }
    } else {
        for (const auto& [name, product] : store->GetProductsCopy()) {
            if (!product) continue;
            DWORD code = product->nQuoteCodeId;
            if (!code) GetQuoteIdByTradeSymbol(product->strTradeName, code);
            tagQuote q;
            // GetQuote refuses a code that is still 0, so an unresolved product is passed over and
            // the loop goes on.
            if (GetQuote(code, q)) apply(*product, code, q);
        }
    }
    TradePanes().RefreshAccountLine();
    // The tiles show the prices just copied in.
    if (m_tradeWnd.GetSafeHwnd() && m_tradeWnd.IsWindowVisible()) m_tradeWnd.Invalidate(FALSE);
}

// Makes two passes over one copy of the products. The first gives prices to products lacking them,
// so that the three fills in between run with prices in place; the second recalculates each
// product's rows and hands the quote to the dialogs. Margins, totals and the links between rows
// and products come last, when the rows exist.
void CGoldTraderDlg::FirstReqTick()
{
    CTradeData* store = CTradeData::GetInstance();
    const auto products = store->GetProductsCopy();
    for (const auto& [name, product] : products) {
        // One missing side is enough to fetch: a product with a buy price but a sell price of 0 is
        // read again.
        if (!product || (!IsZeroPrice(product->dBuyPrice) && !IsZeroPrice(product->dSellPrice))) continue;
        DWORD code = 0;
        tagQuote q;
        if (!GetQuoteIdByTradeSymbol(product->strTradeName, code) || !GetQuote(code, q)) continue;
        WriteLog(1, u"FirstReqTick: 1buy=%.5f,sale=%.5f,cur=%.5f", SlotValue(q, kSlotBuy), SlotValue(q, kSlotSell),
                 SlotValue(q, kSlotCurrent));
        StorePrices(*product, code, q);
    }
    m_results.FillPositionsOnce();
    m_results.FillPendingOrdersOnce();
    m_results.FillTodayDealsOnce();
    for (const auto& [name, product] : products) {
        if (!product) continue;
        m_results.RecalcProductRows(*product);
        TradePanes().UpdatePositionSummary(product->strTradeName);
        DWORD code = 0;
        tagQuote q;
        // A product without a quote has had its rows and summary brought up to date above; only
        // the price step is left out.
        if (!GetQuoteIdByTradeSymbol(product->strTradeName, code) || !GetQuote(code, q)) continue;
        WriteLog(1, u"FirstReqTick: 2buy=%.5f,sale=%.5f,cur=%.5f", SlotValue(q, kSlotBuy), SlotValue(q, kSlotSell),
                 SlotValue(q, kSlotCurrent));
        StorePrices(*product, code, q);
        TradeDialogs().OnQuoteUpdate(MakeSnapshot(*product, q));
        TradePanes().RefreshAccountLine();
    }
    // The margin of every row from its lots and the symbol's factor, and
    // the two totals.
    for (const auto& [id, row] : store->GetHoldingRows()) CTradeResults::RecalcRowMargin(*row);
    // Has to follow the loop, because the totals depend on the margins just set.
    CTradeResults::RecalcTotals();
    LinkHoldingRowsToProducts();
}

// Ties rows and products in both directions: the product lists its rows, and the row points back
// through a weak pointer, which does not keep the product alive. Running it again adds no row
// twice, since each is first searched for by its id.
void CGoldTraderDlg::LinkHoldingRowsToProducts()
{
    CTradeData* store = CTradeData::GetInstance();
    for (const auto& [id, row] : store->GetHoldingRows()) {
        auto product = CTradeResults::ProductOfTradeSymbol(row->strSymbol);
        if (!product) continue;
        bool known = false;
        // Empty entries in the list are tolerated and count as no match.
        for (const auto& r : product->holdingRows) known |= r && r->strID == id;
        if (!known) {
            product->holdingRows.push_back(row);
            // The count mirrors the list's size and must be set whenever a row is added.
            product->nHoldingCount = static_cast<int>(product->holdingRows.size());
        }
        // Only an empty or expired link is set; a row that still reaches a living product keeps
        // it.
        if (!row->pProduct.lock()) row->pProduct = product;
        TradePanes().UpdatePositionSummary(product->strTradeName);
    }
}
