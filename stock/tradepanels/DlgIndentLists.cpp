// The panel's day lists: pending orders with their per-product summary and
// near-market marks, today's deals and today's profit with their summaries,
// and the per-product position summary beside the positions grid.
#include "tradepanels/DlgIndent.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/StringConv.h"
#include "core/UserUsageHabit.h"
#include "grid/GridAdapters.h"
#include "marketdata/MarketFormat.h"
#include "platform/TradeRecords.h"
#include "tradepanels/TradePanelCommon.h"
#include "tradesession/QuoteSnapshot.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeResults.h"
#include "widgets/SkinDialog.h"
#include "widgets/SkinGrid.h"

#include <cmath>
#include <cstdlib>

namespace {

// Keeps the grids of orders, deals, profit and positions in step with the trade store, one record
// at a time. An insert writes the row's cells, passes the record to the matching summary method
// and then asks for a deferred restripe, so a burst of rows is striped once. Summary rows carry
// their running figures in key objects registered in m_sumKeys and reached through the item data
// of column 0, so a row and its key have to go together. Order rows hold only the order id, in
// column 9, and the record is looked up in the store when needed.
constexpr int kListsRoleRowBack = 97;
constexpr int kListsRoleText = 98;
constexpr int kListsRoleSelected = 100;

COLORREF ListsColor(int role) { return CColorManager::GetInstance()->GetColor(role); }

// Returns a copy of the skin's normal font, or a plain 14-high one while no skin resources are
// loaded, so rows can be styled in either case.
LOGFONT ListsGridFont()
{
    if (SkinResources* s = GetSkinResources()) return s->lfNormal;
    LOGFONT lf{};
    lf.lfHeight = 14;
    return lf;
}

CString ListsNum(LPCWSTR fmt, double v)
{
    CString t;
    t.Format(fmt, v);
    return t;
}
CString ListsInt(LPCWSTR fmt, long long v)
{
    CString t;
    t.Format(fmt, v);
    return t;
}

// The product of a trade symbol, whichever name the store keys it by.
std::shared_ptr<tagTradeProduct> ListsProduct(const std::string& symbol)
{
    return CTradeResults::ProductOfTradeSymbol(symbol);
}

// The product's own symbol record decides the decimals; the store's figure for the name is used
// only when there is no product or it has no symbol record.
int ListsDigits(const std::string& symbol)
{
    auto product = ListsProduct(symbol);
    return product && product->pSymbol ? product->pSymbol->Digits : CTradeData::GetInstance()->GetDigits(symbol);
}

// UpdateDealSummary uses this to choose the side: deals with these three reasons count on their
// own side, the others on the opposite one.
bool IsOpeningReason(int reason) { return reason == 1 || reason == 2 || reason == 4; }

// keepColumn4 is TRUE for the pending orders alone, because their column 4 is the price cell that
// MarkNearPrice colours.
void StripeGrid(CGridCtrl2& grid, BOOL keepColumn4)
{
    CGridSkinAdapter a(grid);
    ApplyStripedSkinGridColors(&a, keepColumn4);
}

// The cells of an order row that follow its changes after the price: the
// stops, the validity and the time.
void ListsSetOrderTerms(CGridCtrl2& grid, int row, const RAVN5_DATA_ORDER& order, int digits)
{
    grid.SetItemText(row, 5, FormatPendingStop(order, order.sl, order.losspoint, digits));
    grid.SetItemText(row, 6, FormatPendingStop(order, order.tp, order.winpoint, digits));
    grid.SetItemText(row, 7, LoadLangText(GetPendingValidityText(order)));
    CString time;
    FormatTimeInZone(order.time, time);
    grid.SetItemText(row, 8, time);
}

} // namespace

// Works on whole rows, since column -1 stands for all columns. It also resets the text colour, so
// callers colour single cells, such as a profit or a near price, after this call.
void CDlgIndent::StyleListRow(CGridCtrl2& grid, int row, int height)
{
    grid.SetItemSelectedBkColour(row, -1, ListsColor(kListsRoleSelected));
    grid.SetRowHeight(row, height);
    grid.SetItemBkColour(row, -1, ListsColor(kListsRoleRowBack));
    const LOGFONT lf = ListsGridFont();
    grid.SetItemFont(row, -1, &lf);
    grid.SetItemFgColour(row, -1, ListsColor(kListsRoleText));
}

// The item data has to be read before the row is deleted, because afterwards the same index names
// another row or none. Pointers to the key taken earlier must not be used once this returns.
void CDlgIndent::DeleteSummaryRow(CGridCtrl2& grid, int row)
{
    m_sumKeys.erase(reinterpret_cast<const void*>(grid.GetItemData(row, 0)));
    grid.DeleteRow(row);
}

// Drops the keys but leaves the rows, whose item data then points at nothing usable. Callers
// delete the non-fixed rows straight afterwards.
void CDlgIndent::FreeSummaryKeys(CGridCtrl2& grid)
{
    for (int r = grid.GetFixedRowCount(); r < grid.GetRowCount(); ++r)
        m_sumKeys.erase(reinterpret_cast<const void*>(grid.GetItemData(r, 0)));
}

// Direction 1 is the buy side and any other value gets the second text. Total rows have direction
// or side 0 and so leave their direction cell unset instead of calling this.
CString CDlgIndent::GetDirectionText(BYTE direction) { return LoadLangText(direction == 1 ? 23558 : 23561); }

// ---------------------------------------------------------------------------
// deferred striping of the day lists

void CDlgIndent::ScheduleListsRestripe(int lists)
{
    // Requests add up as bits, so several lists changed in one burst share a single pass.
    m_nRestripeLists |= lists;
    ScheduleRestripe();
    // With no window the pass runs here at once and the bits do not stay pending.
    if (!m_hWnd) RestripeDayLists();
}

void CDlgIndent::RestripeDayLists()
{
    // The bits are taken and cleared before the work starts, so a request raised during the pass
    // is kept for the next one.
    const int lists = m_nRestripeLists;
    m_nRestripeLists = 0;
    if (lists & kListGuaDan) {
        // Re-striping keeps the near-price marks: they are the list's word
        // about the market, not a colour of the row.
        m_gridGuaDan.SetRedraw(FALSE);
        StripeGrid(m_gridGuaDan, TRUE); // sizes the columns too
        m_gridGuaDan.SetRedraw(TRUE);
        m_gridGuaDan.Invalidate();
    }
    if (lists & kListTodayDeal) {
        m_gridTodayDeal.SetRedraw(FALSE);
        StripeGrid(m_gridTodayDeal, FALSE); // sizes the columns too
        m_gridTodayDeal.SetRedraw(TRUE);
        m_gridTodayDeal.Invalidate();
    }
    if (lists & kListTodayWin) {
        m_gridTodayWin.SetRedraw(FALSE);
        // Striping recolours the profit column, so the loop below works out each sign again from
        // the text of column 7, as the row stores no separate number.
        StripeGrid(m_gridTodayWin, FALSE); // sizes the columns too
        // The profit colours survive the striping.
        for (int r = 1; r < m_gridTodayWin.GetRowCount(); ++r)
            m_gridTodayWin.SetItemFgColour(
                r, 7, GetTradeSignColor(std::atof(m_gridTodayWin.GetItemText(r, 7).ToUtf8().c_str())));
        m_gridTodayWin.SetRedraw(TRUE);
        m_gridTodayWin.Invalidate();
    }
    if (lists & kListDealSum) {
        m_gridDealSum.AutoSizeColumns(0, 20);
        m_gridDealSum.Invalidate();
    }
    if (lists & kListTodayWinSum) {
        m_gridTodayWinSum.AutoSizeColumns(0, 20);
        m_gridTodayWinSum.Invalidate();
    }
}

// ---------------------------------------------------------------------------
// pending orders

int CDlgIndent::OrderPriceStatus(const RAVN5_DATA_ORDER& order)
{
    // Type 2 gives 1 for direction 2 and type 4 gives 1 for direction 1; their opposite directions
    // give 0, and other types always give 1. The result is stored as user data of the price cell.
    if (order.Type == 2) return order.dr == 2 ? 1 : 0;
    if (order.Type == 4) return order.dr == 1 ? 1 : 0;
    return 1;
}

// Searches column 9 for the id as text. Row 0 is the header, so a result of 0 can mean that the
// order is not listed.
int CDlgIndent::FindOrderRow(DWORD id) const
{
    int row = 0;
    return m_gridGuaDan.FindItem(9, ListsInt(u"%u", id), 1, row) ? row : 0;
}

// Rejects row 0 and rows past the end, so the result of FindOrderRow can be passed in without a
// check. A listed order may have left the store already, so callers must handle a null record.
std::shared_ptr<RAVN5_DATA_ORDER> CDlgIndent::GetOrderRecord(int row) const
{
    if (row < 1 || row >= m_gridGuaDan.GetRowCount()) return nullptr;
    const CString id = m_gridGuaDan.GetItemText(row, 9);
    if (id.IsEmpty()) return nullptr;
    return CTradeData::GetInstance()->FindOrder(static_cast<DWORD>(std::strtoul(id.ToUtf8().c_str(), nullptr, 10)));
}

void CDlgIndent::InsertOrderList(const RAVN5_DATA_ORDER& order)
{
    CTradeData* store = CTradeData::GetInstance();
    const std::string symbol = CStringToAnsi(order.Symbol);
    const int digits = ListsDigits(symbol);
    auto product = ListsProduct(symbol);
    // An order whose product is unknown gets no row and is not counted in the summary either.
    if (!product) return;

    const int row = m_gridGuaDan.InsertRow(u"", 1);
    if (row < 0) return;
    // Has to come before MarkNearPrice, because it sets the text colour of the whole row and would
    // wipe out the mark.
    StyleListRow(m_gridGuaDan, row, 30);
    m_gridGuaDan.SetItemText(row, 0,
                             store->GetShowNameByLang(CStringToAnsi(order.Symbol), CConfig::GetInstance()->m_nDisplayMode));
    m_gridGuaDan.SetItemText(row, 1, GetDirectionText(order.dr));
    m_gridGuaDan.SetItemText(row, 2, ListsNum(u"%.2f", order.volume));
    m_gridGuaDan.SetItemText(row, 4, FormatTradePrice(order.price, digits));
    const bool swapColours = CUserUsageHabit::GetInstance()->GetUpDownColorMode() != 0;
    // The second value is the cell's image id, chosen by the user's up and down colour mode when
    // the row is made. UpdateOrderList reads it back, so a changed order keeps its image.
    m_gridGuaDan.SetItemUserData(row, 4, OrderPriceStatus(order), swapColours ? 679 : 472);
    MarkNearPrice(row, order, product.get());
    m_gridGuaDan.SetItemText(row, 3, order.Type == 2 ? LoadLangText(12042) : (order.Type == 4 ? LoadLangText(8818) : CString()));
    ListsSetOrderTerms(m_gridGuaDan, row, order, digits);
    // This text is the row's only link to its order: FindOrderRow searches for it and
    // GetOrderRecord parses it back into a number.
    m_gridGuaDan.SetItemText(row, 9, ListsInt(u"%u", order.id));
    m_gridGuaDan.SetCellImage(row, 9, IDP_INDENT_ROW_BUTTON, 2, 1);
    UpdatePendingSummary(order, 1);
    // Columns 4 to 6 are the price and the two stop cells.
    for (int c = 4; c <= 6; ++c) m_gridGuaDan.SetItemMouseOnAndClickFrame(row, c, 0x0000FF);
    // Titles now; striping and sizing once the burst of inserts is over.
    UpdateTabTitleTexts();
    ScheduleListsRestripe(kListGuaDan);
    UpdateQuoteSubscriptions(1);
}

void CDlgIndent::UpdateOrderList(const RAVN5_DATA_ORDER& order)
{
    const int row = FindOrderRow(order.id);
    // A change to an order that is not listed is ignored; it neither adds a row nor touches the
    // summary.
    if (!row) return;
    // The summary first: it reads the lots the row still shows.
    UpdatePendingSummary(order, 2);
    const std::string symbol = CStringToAnsi(order.Symbol);
    auto product = ListsProduct(symbol);
    const int digits = ListsDigits(symbol);
    m_gridGuaDan.SetItemText(row, 2, ListsNum(u"%.2f", order.volume));
    m_gridGuaDan.SetItemText(row, 4, FormatTradePrice(order.price, digits));
    if (product) MarkNearPrice(row, order, product.get());
    // Only the status can change with the order, so the image id is read first and written back
    // unchanged beside the new status.
    int status = 0, image = 0;
    m_gridGuaDan.GetItemUserData(row, 4, status, image);
    m_gridGuaDan.SetItemUserData(row, 4, OrderPriceStatus(order), image);
    ListsSetOrderTerms(m_gridGuaDan, row, order, digits);
    m_gridGuaDan.AutoSizeColumns(0, 20);
    m_gridGuaDan.Invalidate();
}

void CDlgIndent::RemoveOrderList(const RAVN5_DATA_ORDER& order)
{
    const int row = FindOrderRow(order.id);
    if (row) {
        // The summary takes the lots the row shows: the store's record may
        // already be gone or changed.
        RAVN5_DATA_ORDER shown = order;
        // Must be read before the row is deleted. The text has two decimals, so the summary gives
        // back the amount that was on display.
        shown.volume = std::atof(m_gridGuaDan.GetItemText(row, 2).ToUtf8().c_str());
        m_gridGuaDan.DeleteRow(row);
        if (m_gridGuaDan.GetSafeHwnd()) m_gridGuaDan.PostMessage(WM_VSCROLL, SB_TOP, 0);
        m_gridGuaDan.Invalidate();
        WriteLog(1, u"Remove Order List: id=%d", static_cast<int>(order.id));
        UpdatePendingSummary(shown, 0);
    }
    // Titles and quote subscriptions are refreshed even when no row was found.
    UpdateTabTitles();
    UpdateQuoteSubscriptions(1);
}

// For callers that know only the id. It fills in symbol and direction, which the summary needs to
// find the group, and leaves the removal to RemoveOrderList. With an unlisted id the order stays
// bare, and only the titles and subscriptions are refreshed.
void CDlgIndent::RemoveOrderListById(DWORD id)
{
    RAVN5_DATA_ORDER order;
    order.id = id;
    const int row = FindOrderRow(id);
    // The store's record is the first choice because it carries the exact symbol and direction.
    if (auto rec = GetOrderRecord(row)) {
        order = *rec;
    } else if (row) {
        // The store has let the order go: its group is the one whose name
        // and direction the row shows.
        for (int r = 1; r < m_gridGuaDanSum.GetRowCount(); ++r) {
            auto* key = SumKey<tagPendingSumKey>(m_gridGuaDanSum, r);
            if (key && m_gridGuaDanSum.GetItemText(r, 0) == m_gridGuaDan.GetItemText(row, 0) &&
                GetDirectionText(key->direction) == m_gridGuaDan.GetItemText(row, 1)) {
                order.Symbol = key->symbol;
                order.dr = key->direction;
                break;
            }
        }
    }
    RemoveOrderList(order);
}

void CDlgIndent::MarkNearPrice(int row, const RAVN5_DATA_ORDER& order, const tagTradeProduct* product)
{
    // The normal colour goes in first, so an order the market has moved away from loses its mark,
    // and the early returns below leave the cell unmarked.
    m_gridGuaDan.SetItemFgColour(row, 4, ListsColor(kListsRoleText));
    if (!product || !product->pSymbol) return;
    const RAVN5_DATA_SYMBOL& sym = *product->pSymbol;
    const DWORD ratio = GetSymbolPipsRatio(sym);
    // Guards the integer division on the next line.
    if (ratio == 0) return;
    // Turns a price gap into pips. With 5 digits and a ratio of 10 this is 100000 / 10 = 10000, so
    // a gap of 0.00150 is 15 pips.
    const unsigned pointsPerPip = static_cast<unsigned>(std::pow(10.0, sym.Digits)) / ratio;
    // Direction 1 is measured against the product's buy price, the other direction against its
    // sell price.
    const double market = RoundPrice(sym.Digits, order.dr == 1 ? product->dBuyPrice : product->dSellPrice);
    const double pips = RoundPrice(4, static_cast<float>(pointsPerPip * std::fabs(market - order.price)));
    // Twenty pips or less counts as near: 20.0 leaves 0 and is marked, 20.1 leaves 0.1 and is not.
    // Both sides of the price count, since the gap is absolute.
    if (RoundPrice(4, pips - 20.0) <= 0.00001) m_gridGuaDan.SetItemFgColour(row, 4, kNearStopColor);
}

void CDlgIndent::UpdateGuaDanQuotes(const std::string& symbol)
{
    auto product = ListsProduct(symbol);
    if (!product) return;
    m_gridGuaDan.SetRedraw(FALSE);
    for (int r = 1; r < m_gridGuaDan.GetRowCount(); ++r) {
        auto order = GetOrderRecord(r);
        // Compares the product objects, not the names, so an order stored under another name of
        // the same product is still matched. Rows whose order has left the store are skipped.
        if (!order || ListsProduct(CStringToAnsi(order->Symbol)) != product) continue;
        MarkNearPrice(r, *order, product.get());
    }
    m_gridGuaDan.SetRedraw(TRUE);
    m_gridGuaDan.Invalidate();
}

// Groups orders by symbol and direction. A change of 0 removes an order, 1 adds one, and any other
// value is a modification, which leaves the count alone.
void CDlgIndent::UpdatePendingSummary(const RAVN5_DATA_ORDER& order, int change)
{
    CTradeData* store = CTradeData::GetInstance();
    const CString shown = store->GetShowName(CStringToAnsi(order.Symbol));
    m_gridGuaDanSum.SetRedraw(FALSE);
    int found = 0;
    for (int r = 1; r < m_gridGuaDanSum.GetRowCount(); ++r) {
        auto* key = SumKey<tagPendingSumKey>(m_gridGuaDanSum, r);
        if (key && key->symbol == order.Symbol && key->direction == order.dr) {
            found = r;
            break;
        }
    }
    if (found) {
        auto* key = SumKey<tagPendingSumKey>(m_gridGuaDanSum, found);
        bool deleted = false;
        if (change == 0) {
            key->lots -= order.volume;
            // The count, not the lots, decides when the group ends, so a tiny remainder from
            // subtracting doubles cannot keep an empty group alive. Two orders with 0.30 lots that
            // lose 0.10 show 0.20 and 1; the next removal deletes the row.
            if (--key->count <= 0) {
                DeleteSummaryRow(m_gridGuaDanSum, found);
                // The key went with the row, so the flag keeps the code below from reading it.
                deleted = true;
            }
        } else if (change == 1) {
            key->count += 1;
            key->lots += order.volume;
        } else {
            // A modification: the group's lots are the sum over its listed
            // orders as they stand now.
            double lots = 0;
            for (int r = 1; r < m_gridGuaDan.GetRowCount(); ++r) {
                auto rec = GetOrderRecord(r);
                if (rec && rec->id == order.id) {
                    // The changed order counts with its new volume, because its row still shows
                    // the old one at this point. The others count with the lots in their rows:
                    // 0.10 and 0.20, with the second changed to 0.50, make 0.60.
                    lots += order.volume;
                } else if (rec && rec->Symbol == order.Symbol && rec->dr == order.dr) {
                    lots += std::atof(m_gridGuaDan.GetItemText(r, 2).ToUtf8().c_str());
                }
            }
            key->lots = lots;
        }
        if (!deleted) {
            m_gridGuaDanSum.SetItemText(found, 2, ListsNum(u"%.2f", key->lots));
            m_gridGuaDanSum.SetItemText(found, 3, ListsInt(u"%d", key->count));
        }
    } else if (change == 1) {
        // Only an added order opens a group: a change or a removal without
        // a group row has nothing to count.
        const int row = m_gridGuaDanSum.InsertRow(u"", -1);
        // Row 0 is the header, so a data row always has a positive index; a failed insert adds no
        // group.
        if (row > 0) {
            StyleListRow(m_gridGuaDanSum, row, 26);
            m_gridGuaDanSum.SetItemText(row, 0, shown);
            m_gridGuaDanSum.SetItemText(row, 1, GetDirectionText(order.dr));
            m_gridGuaDanSum.SetItemText(row, 2, ListsNum(u"%.2f", order.volume));
            m_gridGuaDanSum.SetItemText(row, 3, u"1");
            NewSumKey(m_gridGuaDanSum, row, tagPendingSumKey{CStringToAnsi(shown), order.dr, order.Symbol, order.volume, 1});
        }
    }
    m_gridGuaDanSum.SetRedraw(TRUE);
    m_gridGuaDanSum.AutoSizeColumns(0, 20);
    m_gridGuaDanSum.Invalidate();
}

// ---------------------------------------------------------------------------
// today's deals and profit

void CDlgIndent::InsertTodayDeal(const RAVN5_DATA_DEAL& deal)
{
    CTradeData* store = CTradeData::GetInstance();
    const std::string symbol = CStringToAnsi(deal.Symbol);
    const tagDealReasonTexts texts = GetDealReasonTexts(deal.Reason);
    const int row = m_gridTodayDeal.InsertRow(u"", 1);
    if (row < 0) return;
    StyleListRow(m_gridTodayDeal, row, 30);
    m_gridTodayDeal.SetItemText(row, 0, ListsInt(u"%d", static_cast<int>(deal.id)));
    m_gridTodayDeal.SetItemText(row, 2, store->GetShowNameByLang(symbol, CConfig::GetInstance()->m_nDisplayMode));
    // A text id of 0 means that the deal has no kind text, and the cell stays empty.
    m_gridTodayDeal.SetItemText(row, 3, texts.nKindText ? LoadLangText(texts.nKindText) : CString());
    m_gridTodayDeal.SetItemText(row, 4, LoadLangText(texts.nOpenCloseText));
    // Some reasons show the deal from the other side: direction 1 then appears as 2, and any other
    // direction as 1. Only the cell is flipped; the summary works out its own side from the
    // reason.
    const BYTE shownSide = texts.bOppositeDirection ? (deal.dr == 1 ? 2 : 1) : deal.dr;
    m_gridTodayDeal.SetItemText(row, 5, GetDirectionText(shownSide));
    m_gridTodayDeal.SetItemText(row, 6, ListsNum(u"%.2f", deal.volume));
    m_gridTodayDeal.SetItemText(row, 7, ListsNum(u"%.2f", RoundPrice(2, deal.Commission)));
    m_gridTodayDeal.SetItemText(row, 8, FormatTradePrice(deal.price, ListsDigits(symbol)));
    CString time;
    FormatTimeInZone(deal.time, time);
    m_gridTodayDeal.SetItemText(row, 9, time);
    if (texts.bSystemComment) m_gridTodayDeal.SetItemText(row, 10, LoadLangText(15087));
    UpdateDealSummary(deal);
    UpdateTabTitleTexts();
    ScheduleListsRestripe(kListTodayDeal);
}

void CDlgIndent::InsertTodayWin(const RAVN5_DATA_DEAL& deal)
{
    CTradeData* store = CTradeData::GetInstance();
    const std::string symbol = CStringToAnsi(deal.Symbol);
    const int digits = ListsDigits(symbol);
    const int row = m_gridTodayWin.InsertRow(u"", 1);
    if (row < 0) return;
    StyleListRow(m_gridTodayWin, row, 30);
    m_gridTodayWin.SetItemText(row, 0, store->GetShowNameByLang(symbol, CConfig::GetInstance()->m_nDisplayMode));
    m_gridTodayWin.SetItemText(row, 1, GetDirectionText(deal.dr));
    m_gridTodayWin.SetItemText(row, 2, ListsNum(u"%.2f", deal.volume));
    m_gridTodayWin.SetItemText(row, 3, FormatTradePrice(deal.openprice, digits));
    m_gridTodayWin.SetItemText(row, 4, FormatTradePrice(deal.price, digits));
    m_gridTodayWin.SetItemText(row, 5, FormatTradePrice(deal.Swap, 2));
    m_gridTodayWin.SetItemText(row, 6, ListsNum(u"%.2f", RoundPrice(2, deal.Commission)));
    m_gridTodayWin.SetItemText(row, 7, FormatTradePrice(deal.Profit, 2));
    m_gridTodayWin.SetItemText(row, 8, ListsInt(u"%d", static_cast<int>(deal.id)));
    // A position id of 0 leaves the cell empty instead of showing a zero.
    if (deal.posid) m_gridTodayWin.SetItemText(row, 9, ListsInt(u"%d", static_cast<int>(deal.posid)));
    CString t1, t2;
    FormatTimeInZone(deal.opentime, t1);
    FormatTimeInZone(deal.time, t2);
    m_gridTodayWin.SetItemText(row, 10, t1);
    m_gridTodayWin.SetItemText(row, 11, t2);
    // Coloured here so that the row is right at once; RestripeDayLists repeats it after the
    // stripes have gone over the row.
    m_gridTodayWin.SetItemFgColour(row, 7, GetTradeSignColor(deal.Profit));
    UpdateTodayWinSummary(deal);
    UpdateTabTitleTexts();
    ScheduleListsRestripe(kListTodayWin);
}

void CDlgIndent::UpdateDealSummary(const RAVN5_DATA_DEAL& deal)
{
    // Deals with other reasons change sides. A deal with direction 2 and reason 1 counts on side
    // 2, but with reason 3 on side 1, next to the deals of direction 1 that have an opening
    // reason.
    const BYTE side = IsOpeningReason(deal.Reason) ? (deal.dr == 1 ? 1 : 2) : (deal.dr == 1 ? 2 : 1);
    const CString shown = CTradeData::GetInstance()->GetShowName(CStringToAnsi(deal.Symbol));
    m_gridDealSum.SetRedraw(FALSE);
    int found = 0;
    for (int r = 1; r < m_gridDealSum.GetRowCount() && !found; ++r) {
        auto* key = SumKey<tagDealSumKey>(m_gridDealSum, r);
        if (key && key->symbol == deal.Symbol && key->side == side) found = r;
    }
    if (found) {
        auto* key = SumKey<tagDealSumKey>(m_gridDealSum, found);
        // Lots are only ever added, whatever the reason, so the figure is the day's traded volume
        // and not a net position.
        key->lots += deal.volume;
        m_gridDealSum.SetItemText(found, 2, ListsNum(u"%.2f", key->lots));
    } else {
        const int row = m_gridDealSum.InsertRow(u"", -1);
        if (row > 0) {
            StyleListRow(m_gridDealSum, row, 26);
            m_gridDealSum.SetItemText(row, 0, shown);
            m_gridDealSum.SetItemText(row, 1, GetDirectionText(side));
            m_gridDealSum.SetItemText(row, 2, ListsNum(u"%.2f", deal.volume));
            NewSumKey(m_gridDealSum, row, tagDealSumKey{CStringToAnsi(shown), side, deal.Symbol, deal.volume});
        }
    }
    m_gridDealSum.SetRedraw(TRUE);
    m_gridDealSum.Invalidate();
    ScheduleListsRestripe(kListDealSum);
}

void CDlgIndent::UpdateTodayWinSummary(const RAVN5_DATA_DEAL& deal)
{
    const CString shown = CTradeData::GetInstance()->GetShowName(CStringToAnsi(deal.Symbol));
    m_gridTodayWinSum.SetRedraw(FALSE);
    // The old total row goes; it is rebuilt below.
    for (int r = m_gridTodayWinSum.GetRowCount() - 1; r >= 1; --r) {
        auto* key = SumKey<tagTodayWinSumKey>(m_gridTodayWinSum, r);
        // Direction 0 marks the total row. It has to go before the rows are summed, or it would be
        // counted in the new total, and before a new product is appended, which would otherwise
        // land below it. Walking upwards keeps the deletion from shifting rows still to be
        // visited.
        if (key && key->direction == 0) DeleteSummaryRow(m_gridTodayWinSum, r);
    }
    // Rounds only the text. The keys keep the raw sums, so rounding errors do not pile up from
    // deal to deal.
    auto setFigures = [this](int row, const tagTodayWinSumKey& k) {
        m_gridTodayWinSum.SetItemText(row, 2, ListsNum(u"%.2f", k.lots));
        m_gridTodayWinSum.SetItemText(row, 3, ListsNum(u"%.2f", RoundPrice(2, k.swap)));
        m_gridTodayWinSum.SetItemText(row, 4, ListsNum(u"%.2f", RoundPrice(2, k.commission)));
        m_gridTodayWinSum.SetItemText(row, 5, ListsNum(u"%.2f", RoundPrice(2, k.profit)));
        m_gridTodayWinSum.SetItemFgColour(row, 5, GetTradeSignColor(k.profit));
    };
    int found = 0;
    for (int r = 1; r < m_gridTodayWinSum.GetRowCount() && !found; ++r) {
        auto* key = SumKey<tagTodayWinSumKey>(m_gridTodayWinSum, r);
        if (key && key->symbol == deal.Symbol && key->direction == deal.dr) found = r;
    }
    if (found) {
        auto* key = SumKey<tagTodayWinSumKey>(m_gridTodayWinSum, found);
        key->lots += deal.volume;
        key->commission += deal.Commission;
        key->profit += deal.Profit;
        key->swap += deal.Swap;
        setFigures(found, *key);
    } else {
        const int row = m_gridTodayWinSum.InsertRow(u"", -1);
        if (row > 0) {
            StyleListRow(m_gridTodayWinSum, row, 26);
            m_gridTodayWinSum.SetItemText(row, 0, shown);
            m_gridTodayWinSum.SetItemText(row, 1, GetDirectionText(deal.dr));
            // The braced values go by position: lots, swap, profit, commission. The cells follow
            // another order, with commission in column 4 and profit in column 5.
            auto* key = NewSumKey(m_gridTodayWinSum, row,
                                  tagTodayWinSumKey{CStringToAnsi(shown), deal.dr, deal.Symbol, deal.volume, deal.Swap,
                                                    deal.Profit, deal.Commission});
            setFigures(row, *key);
        }
    }
    if (m_gridTodayWinSum.GetRowCount() > 1) {
        tagTodayWinSumKey total{"total", 0, CString(), 0, 0, 0, 0};
        // Sums the keys and not the cell texts. Products with profits of 12.50 and -4.00 give a
        // total of 8.50.
        for (int r = 1; r < m_gridTodayWinSum.GetRowCount(); ++r) {
            auto* key = SumKey<tagTodayWinSumKey>(m_gridTodayWinSum, r);
            if (!key) continue;
            total.lots += key->lots;
            total.swap += key->swap;
            total.profit += key->profit;
            total.commission += key->commission;
        }
        const int row = m_gridTodayWinSum.InsertRow(u"", -1);
        if (row > 0) {
            StyleListRow(m_gridTodayWinSum, row, 26);
            m_gridTodayWinSum.SetItemText(row, 0, LoadLangText(31396));
            auto* key = NewSumKey(m_gridTodayWinSum, row, total);
            setFigures(row, *key);
        }
    }
    m_gridTodayWinSum.SetRedraw(TRUE);
    m_gridTodayWinSum.Invalidate();
    ScheduleListsRestripe(kListTodayWinSum);
}

void CDlgIndent::ClearTodayLists()
{
    // The settlement starts a new trading day: every day list and both of
    // their summaries start empty.
    for (CGridCtrl2* g : {&m_gridTodayDeal, &m_gridTodayWin, &m_gridTodayWinSum, &m_gridDealSum}) {
        g->SetRedraw(FALSE);
        // The keys go first, while the rows still hold the pointers that lead to them.
        FreeSummaryKeys(*g);
        g->DeleteNonFixedRows();
        g->SetRedraw(TRUE);
    }
    UpdateTabTitles();
}

// ---------------------------------------------------------------------------
// per-product position summary

void CDlgIndent::UpdatePositionSummary(const std::string& symbol)
{
    // Refreshes both sides of one product, then looks after the total row, which stays last.
    // Without a product, only the clean-up and the total row are handled.
    CTradeData* store = CTradeData::GetInstance();
    const std::string mapped = store->MapSymbolName(symbol);
    auto product = ListsProduct(symbol);
    // Rows, totals and holdings all go by the product's trade symbol, so a
    // product named either way is one product.
    const std::string key = product ? product->strTradeName : mapped;
    if (product) {
        bool holds = false;
        for (const auto& [id, row] : store->GetHoldingRows())
            if (row && (row->strSymbol == key || store->MapSymbolName(row->strSymbol) == mapped)) holds = true;
        if (holds) {
            double buyLots = 0, buyAvg = 0, buyProfit = 0, sellLots = 0, sellAvg = 0, sellProfit = 0;
            // The totals may be filed under any of three names, so they are tried in turn: trade
            // name, name as passed in, mapped name. If none is found, the figures stay 0 and both
            // side rows are removed.
            auto totals = store->FindSymbolPositionTotals(key);
            if (!totals) totals = store->FindSymbolPositionTotals(symbol);
            if (!totals) totals = store->FindSymbolPositionTotals(mapped);
            if (totals) {
                buyLots = totals->buyLots;
                buyProfit = totals->buyNet;
                sellLots = totals->sellLots;
                sellProfit = totals->sellNet;
                auto avg = [](double amount, double lots) {
                    // A side without lots gets an average of 0 instead of a division by zero. An
                    // amount of 2.2010 over 2.00 lots gives 1.1005.
                    return (lots > -0.000001 && lots < 0.000001) ? 0.0 : amount / lots;
                };
                buyAvg = avg(totals->buyAmount, buyLots);
                sellAvg = avg(totals->sellAmount, sellLots);
            }
            // Drawing is switched on again near the end of the method, after the total row has
            // been handled.
            m_gridChiCangSum.SetRedraw(FALSE);
            UpdateSummarySide(true, buyLots, buyAvg, buyProfit, key);
            UpdateSummarySide(false, sellLots, sellAvg, sellProfit, key);
        } else {
            m_gridChiCangSum.SetRedraw(FALSE);
            // One product can have a buy row and a sell row, so the loop does not stop at the
            // first match; it runs upwards because deleting shifts the rows below.
            for (int r = m_gridChiCangSum.GetRowCount() - 1; r >= 1; --r) {
                auto* rowKey = SumKey<tagChiCangSumKey>(m_gridChiCangSum, r);
                if (rowKey && rowKey->symbol == key) DeleteSummaryRow(m_gridChiCangSum, r);
            }
            m_gridChiCangSum.SetRedraw(TRUE);
            m_gridChiCangSum.Invalidate(TRUE);
        }
    }
    // With no holdings left at all, the total row goes together with the rest.
    if (store->GetHoldingRows().empty() && m_gridChiCangSum.GetRowCount() > 1) {
        FreeSummaryKeys(m_gridChiCangSum);
        m_gridChiCangSum.DeleteNonFixedRows();
        m_gridChiCangSum.Invalidate(TRUE);
    }
    const int rows = m_gridChiCangSum.GetRowCount();
    if (rows > 1) {
        auto* last = SumKey<tagChiCangSumKey>(m_gridChiCangSum, rows - 1);
        // The total row is known by the symbol "all" in its key and is looked for only in the last
        // place.
        if (last && last->symbol == "all") {
            // Two rows are the header and the total.
            if (rows == 2) {
                // Only the total row is left: nothing to total.
                DeleteSummaryRow(m_gridChiCangSum, rows - 1);
            } else {
                // Profit and lots come from the store's account-wide figures, not from adding up
                // the rows shown above.
                const double total = store->m_dHoldingProfitTotal;
                m_gridChiCangSum.SetItemText(rows - 1, 4, ListsNum(u"%.2f", RoundMoney(total)));
                m_gridChiCangSum.SetItemFgColour(rows - 1, 4, GetTradeSignColor(total));
                m_gridChiCangSum.SetItemText(rows - 1, 2, ListsNum(u"%.2f", store->GetTotalLots()));
                m_gridChiCangSum.SetItemBkColour(rows - 1, -1, ListsColor(kListsRoleRowBack));
            }
        } else {
            const int row = m_gridChiCangSum.InsertRow(u"", -1);
            if (row > 0) {
                StyleListRow(m_gridChiCangSum, row, 30);
                m_gridChiCangSum.SetItemText(row, 0, LoadLangText(31396));
                NewSumKey(m_gridChiCangSum, row, tagChiCangSumKey{"all", 0});
            }
        }
    }
    for (int r = 1; r < m_gridChiCangSum.GetRowCount(); ++r) {
        m_gridChiCangSum.SetItemBkColour(r, -1, ListsColor(kListsRoleRowBack));
        m_gridChiCangSum.SetItemSelectedBkColour(r, -1, ListsColor(kListsRoleSelected));
    }
    m_gridChiCangSum.SetRedraw(TRUE);
    m_gridChiCangSum.AutoSizeColumns(0, 20);
    m_gridChiCangSum.Invalidate();
}

// Brings one side's row in line with its figures: it updates the row, deletes it when the lots are
// exactly 0, or inserts one when there are lots but no row yet. The symbol must be the same name
// that was stored in the key, or the existing row is not found.
void CDlgIndent::UpdateSummarySide(bool buy, double lots, double average, double profit, const std::string& symbol)
{
    CTradeData* store = CTradeData::GetInstance();
    const CString shown = store->GetShowName(symbol);
    const int digits = ListsDigits(symbol);
    const BYTE side = buy ? 1 : 2;
    int found = 0;
    for (int r = m_gridChiCangSum.GetRowCount() - 1; r >= 1 && !found; --r) {
        auto* key = SumKey<tagChiCangSumKey>(m_gridChiCangSum, r);
        if (key && key->symbol == symbol && key->side == side) found = r;
    }
    if (found && lots == 0) {
        DeleteSummaryRow(m_gridChiCangSum, found);
    } else if (found) {
        m_gridChiCangSum.SetItemText(found, 2, ListsNum(u"%.2f", lots));
        m_gridChiCangSum.SetItemText(found, 3, FormatTradePrice(average, digits));
        m_gridChiCangSum.SetItemText(found, 4, ListsNum(u"%.2f", RoundPrice(2, profit)));
        // The sign is taken from the unrounded profit, while the cell shows two decimals.
        m_gridChiCangSum.SetItemFgColour(found, 4, GetTradeSignColor(profit));
    } else if (lots > 0) {
        CGridSkinAdapter a(m_gridChiCangSum);
        ApplySkinGridColorsExcept(&a, 4);
        // Inserted right under the header, so the total row keeps its last place, where
        // UpdatePositionSummary looks for it.
        const int row = m_gridChiCangSum.InsertRow(u"", 1);
        if (row > 0) {
            StyleListRow(m_gridChiCangSum, row, 26);
            m_gridChiCangSum.SetItemText(row, 0, shown);
            m_gridChiCangSum.SetItemText(row, 1, GetDirectionText(side));
            m_gridChiCangSum.SetItemText(row, 2, ListsNum(u"%.2f", lots));
            m_gridChiCangSum.SetItemText(row, 3, FormatTradePrice(average, digits));
            m_gridChiCangSum.SetItemText(row, 4, ListsNum(u"%.2f", RoundPrice(2, profit)));
            m_gridChiCangSum.SetItemFgColour(row, 4, GetTradeSignColor(profit));
            NewSumKey(m_gridChiCangSum, row, tagChiCangSumKey{symbol, side});
        }
    }
}
