// The positions grid of the panel: holding rows, their close price and
// floating profit, stop levels near the market, and the quote pass.
#include "tradepanels/DlgIndent.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/StringConv.h"
#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "platform/TradeRecords.h"
#include "tradepanels/TradePanelCommon.h"
#include "tradesession/QuoteSnapshot.h"
#include "tradesession/TradeData.h"
#include "tradesession/ProductGroup.h"
#include "tradesession/TradeEnvironment.h"
#include "widgets/SkinDialog.h"

#include <cmath>
#include <cstdlib>

namespace {

// Rows with an odd number take role 97 and even rows role 99 (see StripeRow). ApplySkin reads role
// 97 again for the area under the last row, so that area matches the odd stripes.
constexpr int kRoleRowBack = 97;
constexpr int kRoleRowBackSecond = 99;
constexpr int kRoleCellText = 98;
constexpr int kRoleSelected = 100;
constexpr int kRoleStopText = 98;

COLORREF RowColor(int role) { return CColorManager::GetInstance()->GetColor(role); }

// Counts a value as present when it is 0.001 or more away from zero on either side: 0.0009 reads
// as no value, 0.001 and -0.5 as values. Prices and stop levels are tested with it, so its limit
// is fixed and does not follow a symbol's digits.
bool OutsideZero(double v) { return v <= -0.001 || v >= 0.001; }

LOGFONT GridFont()
{
    // Without loaded skin resources the rows still get a usable font, with only the height set and
    // the other fields zero.
    if (SkinResources* s = GetSkinResources()) return s->lfNormal;
    LOGFONT lf{};
    lf.lfHeight = 14;
    return lf;
}

// Gives the part after the last slash: "A/B/GOLD" becomes "GOLD", and a symbol without a slash
// comes back whole.
CString AfterLastSlash(const std::string& symbol)
{
    const size_t slash = symbol.rfind('/');
    return AnsiToCString(slash == std::string::npos ? symbol : symbol.substr(slash + 1));
}

// The quote store's buy and sale prices of a trade symbol; false when the
// dictionary or the quote does not have it.
bool QuotePricesOf(const std::string& symbol, double& buy, double& sale, bool& mapped)
{
    CTradeData* store = CTradeData::GetInstance();
    const std::string name = store->MapSymbolName(symbol);
    // Set before the first return, so the caller can read it after a failure too. It is false when
    // the store maps the symbol to itself.
    mapped = name != symbol;
    DWORD code = 0;
    if (!GetQuoteIdByTradeSymbol(name, code) || !code) return false;
    tagQuote q;
    InitMarketRecord(q);
    if (!CData::GetInstance()->m_marketData.GetOneMarket(code, q, nullptr, false)) {
        WriteLog(2, u"Indent: insert chicang list dictinfo_id(%d) symbol(%S) GetOneMarket ERROR.", static_cast<int>(code),
                 symbol);
        return false;
    }
    // Both prices must be there. On failure buy and sale keep what the caller had in them, since
    // they are written only below this test.
    if (IsEmptyValue(q.F(10)) || IsEmptyValue(q.F(11))) return false;
    buy = q.F(10);
    sale = q.F(11);
    return true;
}

} // namespace

// Goes from a row to its record through the id text in column 11, not through the row number, so
// rows may shift when others are inserted or deleted. The map holds weak references: the result is
// null for the header row, a row out of range, an unknown id, or a record the owner has already
// released. Callers must test it each time.
std::shared_ptr<RAVN5_CHICANG_INDENT> CDlgIndent::GetRowRecord(int row) const
{
    if (row < 1 || row >= m_gridChiCang.GetRowCount()) return nullptr;
    auto it = m_rowRecords.find(m_gridChiCang.GetItemText(row, 11));
    return it == m_rowRecords.end() ? nullptr : it->second.lock();
}

// Returns 0 when the id is not in the grid. Row 0 is the header, so 0 cannot be mistaken for a
// position.
int CDlgIndent::FindChiCangRow(const CString& idText) const
{
    int row = 0;
    return m_gridChiCang.FindItem(11, idText, 1, row) ? row : 0;
}

// Finds the decimals for a record's prices in up to three steps: the caller's start value, then
// the trade info found by the mapped name, then the info found by the product's quote code. A
// later hit replaces an earlier one, and a lookup that fails leaves the value as it was.
int CDlgIndent::DigitsOfRecord(const RAVN5_CHICANG_INDENT& record, int start) const
{
    int digits = start;
    CTradeData* store = CTradeData::GetInstance();
    tagSymbolTradeInfo info;
    if (store->GetSymbolTradeInfoByName(info, nullptr, store->MapSymbolName(record.strSymbol))) digits = info.nDigits;
    // With nDictFlag at 0 the answer by name is not final, so the quote code is tried as well. A
    // released product skips this step.
    if (info.nDictFlag == 0) {
        auto product = record.pProduct.lock();
        tagSymbolTradeInfo byId;
        if (product && store->GetSymbolTradeInfo(product->nQuoteCodeId, byId)) digits = byId.nDigits;
    }
    return digits;
}

void CDlgIndent::StripeRow(CGridCtrl2& grid, int row)
{
    const COLORREF back = RowColor(row % 2 == 0 ? kRoleRowBackSecond : kRoleRowBack);
    grid.SetItemBkColour(row, -1, back);
}

// Posts at most one restripe message at a time; the flag stays set until OnRestripe clears it.
// Without a window nothing is posted and the flag stays clear, so a later call can still schedule
// the pass.
void CDlgIndent::ScheduleRestripe()
{
    // A burst of insertions (the login fill) re-stripes and sizes the grid
    // once, when the burst is over, not once per row.
    if (m_bRestripePending || !m_hWnd) return;
    m_bRestripePending = true;
    PostMessage(WM_INDENT_RESTRIPE, 0, 0);
}

LRESULT CDlgIndent::OnRestripe(WPARAM, LPARAM)
{
    // Cleared before the work, so a row inserted from here on can schedule another pass.
    m_bRestripePending = false;
    if (m_nRestripeLists) RestripeDayLists();
    m_gridChiCang.SetRedraw(FALSE);
    for (int r = 1; r < m_gridChiCang.GetRowCount(); ++r) {
        StripeRow(m_gridChiCang, r);
        // The record is not needed here: the profit sign is read back from the text the cell
        // already shows.
        m_gridChiCang.SetItemFgColour(r, 9, GetTradeSignColor(std::atof(m_gridChiCang.GetItemText(r, 9).ToUtf8().c_str())));
    }
    m_gridChiCang.AutoSizeColumns(0, 20);
    m_gridChiCang.SetRedraw(TRUE);
    m_gridChiCang.Invalidate();
    UpdateTabTitles();
    return 0;
}

// Builds the whole row of one position at the top of the grid, just under the header, so later
// insertions push earlier ones down. A record whose product is gone gets no row. Row-wide colours
// and font come first and the colours of single cells after them, because the row-wide calls would
// overwrite them. The tab texts are updated at once, while striping, column widths and tab widths
// wait for the posted pass.
void CDlgIndent::InsertChiCangList(const std::shared_ptr<RAVN5_CHICANG_INDENT>& record)
{
    if (!record) return;
    auto product = record->pProduct.lock();
    if (!product) return;
    const RAVN5_CHICANG_INDENT& rec = *record;
    // The symbol's own digits, or 2 without a symbol, are only the starting value; the trade info
    // overrides them when it is found.
    const int digits = DigitsOfRecord(rec, product->pSymbol ? product->pSymbol->Digits : 2);

    const int row = m_gridChiCang.InsertRow(rec.strID, 1);
    // Leaving here, before the map is touched, keeps the map free of ids that have no row.
    if (row < 0) return;
    m_rowRecords[rec.strID] = record;
    // Column 11 does two jobs: its text is the key GetRowRecord and FindChiCangRow look for, and
    // its picture is the button that OnChiCangCellNotify answers with the close menu. Changing
    // this text cuts the row off from its record.
    m_gridChiCang.SetItemText(row, 11, rec.strID);
    m_gridChiCang.SetItemData(row, 11, 0);
    m_gridChiCang.SetCellImage(row, 11, IDP_INDENT_ROW_BUTTON, 2, 1);
    m_gridChiCang.SetItemSelectedBkColour(row, -1, RowColor(kRoleSelected));
    m_gridChiCang.SetRowHeight(row, 30);
    m_gridChiCang.SetItemBkColour(row, -1, RowColor(kRoleRowBack));
    m_gridChiCang.SetItemFgColour(row, -1, RowColor(kRoleCellText));
    const LOGFONT lf = GridFont();
    m_gridChiCang.SetItemFont(row, -1, &lf);
    m_gridChiCang.SetCellMouseMoveShowPic(row, 5, TRUE);
    m_gridChiCang.SetCellMouseMoveShowPic(row, 6, TRUE);
    m_gridChiCang.SetItemUserData(row, 4, 4, 0);

    CString name = CTradeData::GetInstance()->GetShowNameByLang(rec.strSymbol, CConfig::GetInstance()->m_nDisplayMode);
    // A product without a display name shows the tail of its trade symbol instead of an empty
    // cell.
    if (name.IsEmpty()) name = AfterLastSlash(rec.strSymbol);
    m_gridChiCang.SetItemText(row, 0, name);
    m_gridChiCang.SetItemText(row, 1, LoadLangText(rec.dr == 1 ? 23558 : 23561));
    CString lots;
    lots.Format(u"%.2f", rec.lots);
    m_gridChiCang.SetItemText(row, 2, lots);
    m_gridChiCang.SetItemText(row, 3, FormatTradePrice(rec.openprice, digits));

    double buy = product->dBuyPrice, sale = product->dSellPrice;
    // Both sides must be present before the product's prices are used; with one missing, the pair
    // is taken from the quote store instead.
    bool found = OutsideZero(buy) && OutsideZero(sale);
    if (!found) {
        WriteLog(1, u"InsertChiCangList: 0buy=%.5f,sale=%.5f.", buy, sale);
        bool mapped = false;
        found = QuotePricesOf(rec.strSymbol, buy, sale, mapped);
        if (!found && !mapped) WriteLog(2, u"Indent: insert chicang list NOT find symbol source(%S)", rec.strSymbol);
        if (!found) WriteLog(2, u"Indent: insert chicang list symbol(%S) GetOneStockInfo ERROR.", rec.strSymbol);
    }
    if (found) {
        double close = 0;
        // Tested again because QuotePricesOf refuses only empty values, not values close to zero.
        // With such a price the close cell stays unwritten.
        if (OutsideZero(buy) && OutsideZero(sale)) {
            // A position is closed on the opposite side: a buy (dr 1) at the sale price, a sell at
            // the buy price. For a buy opened at 1.1000 with sale at 1.1012 the move below is
            // +0.0012; for a sell opened at 1.1000 with buy at 1.1014 it is -0.0014. A positive
            // move thus means a gain in both directions.
            close = rec.dr == 1 ? sale : buy;
            const CString text = FormatTradePrice(close, digits);
            m_gridChiCang.SetItemText(row, 4, text);
            WriteLog(4, u"Indent : insert chicnag str=%s", text);
        }
        const double move = rec.dr == 1 ? close - rec.openprice : rec.openprice - close;
        m_gridChiCang.SetItemFgColour(row, 4, GetPriceMoveColor(move, digits));
    } else {
        WriteLog(2, u"InsertChiCangList: id(%s) can NOT find pingcang price.\n", rec.strID);
    }
    m_gridChiCang.SetItemText(row, 8, FormatTradePrice(RoundPrice(2, rec.swap), 2));
    m_gridChiCang.SetItemText(row, 9, FormatTradePrice(RoundPrice(2, rec.profit), 2));
    m_gridChiCang.SetItemFgColour(row, 9, GetTradeSignColor(rec.profit));
    // A stop level within 0.001 of zero means none is set, and its cell stays blank.
    if (OutsideZero(rec.sl)) {
        m_gridChiCang.SetItemText(row, 5, FormatTradePrice(rec.sl, digits));
        m_gridChiCang.SetItemMouseOnAndClickFrame(row, 5, 0xFF);
    }
    if (OutsideZero(rec.tp)) {
        m_gridChiCang.SetItemText(row, 6, FormatTradePrice(rec.tp, digits));
        m_gridChiCang.SetItemMouseOnAndClickFrame(row, 6, 0xFF);
    }
    // Must follow the row-wide text colour above, since it gives the two stop cells their own
    // colour.
    MarkNearStopLevels(row, &rec);
    m_gridChiCang.SetItemText(row, 7, FormatTradePrice(RoundPrice(2, rec.commission), 2));
    CString time;
    FormatTimeInZone(rec.opentime, time);
    m_gridChiCang.SetItemText(row, 10, time);
    for (int c = 4; c <= 6; ++c) m_gridChiCang.SetItemMouseOnAndClickFrame(row, c, 0xFF);

    // The titles' texts now, their measured widths with the deferred pass.
    UpdateTabTitleTexts();
    ScheduleRestripe();
    AddRowSubscription(rec);
}

// Returns whether a row was really deleted; the titles, subscriptions and summary are brought up
// to date either way. The row has to go first, because UpdateQuoteSubscriptions collects its codes
// from the rows still in the grid and CollapseSummaryIfEmpty counts them.
bool CDlgIndent::RemoveChiCangList(const CString& idText)
{
    bool removed = false;
    int row = 0;
    if (m_gridChiCang.FindItem(11, idText, 1, row)) {
        m_gridChiCang.DeleteRow(row);
        m_rowRecords.erase(idText);
        m_gridChiCang.Invalidate();
        WriteLog(3, u"RemoveChiCangList: indent_id=%s", idText);
        removed = true;
        ScheduleRestripe();
    }
    UpdateTabTitles();
    UpdateQuoteSubscriptions(0);
    CollapseSummaryIfEmpty();
    return removed;
}

// Rewrites the changing cells of one row from the given record. Two arguments have a special zero:
// row 0 means search for the record's id, and digits 0 means look the decimals up. priceZero says
// that the caller has no usable price, so the close price is fetched here; otherwise the text in
// column 4 is left alone and only its colour is set.
void CDlgIndent::UpdateChiCangList(const RAVN5_CHICANG_INDENT* record, int row, int digits, bool priceZero)
{
    if (!record) return;
    if (row == 0) {
        for (int r = 1; r < m_gridChiCang.GetRowCount(); ++r) {
            if (m_gridChiCang.GetItemText(r, 11) == record->strID) {
                row = r;
                break;
            }
        }
        if (row == 0) return;
    }
    if (row < 1 || row >= m_gridChiCang.GetRowCount()) return;
    CTradeData* store = CTradeData::GetInstance();
    const std::string mapped = store->MapSymbolName(record->strSymbol);
    tagSymbolTradeInfo info;
    if (digits == 0) {
        digits = 2;
        if (store->GetSymbolTradeInfoByName(info, nullptr, mapped)) digits = info.nDigits;
        if (info.nDictFlag == 0) {
            auto p = record->pProduct.lock();
            store->GetSymbolTradeInfo(p ? p->nQuoteCodeId : 0, info);
            digits = info.nDigits;
        }
    } else {
        // The digits are known here, but info is still filled because its nPipsRatio decides on
        // the near-stop mark below.
        store->GetSymbolTradeInfoByName(info, nullptr, mapped);
    }
    // The product is looked up by mapped name first; the record's own reference is the fallback,
    // and it may be released. Every use below allows for null.
    auto product = store->GetProduct(mapped);
    if (!product) product = record->pProduct.lock();
    // One tenth of the last shown decimal: with 5 digits it is 0.000001, so a price of 0.0000005
    // counts as zero while 0.00001 does not.
    const double tolerance = std::pow(10.0, -(digits + 1));
    auto nearZero = [&](double v) { return v > -tolerance && v < tolerance; };

    if (priceZero) {
        double buy = 0, sale = 0;
        bool have = false;
        // The product's own prices are preferred, and the quote store is asked only when one of
        // them is missing.
        if (product && OutsideZero(product->dBuyPrice) && OutsideZero(product->dSellPrice)) {
            buy = product->dBuyPrice;
            sale = product->dSellPrice;
            have = true;
        } else {
            if (product) WriteLog(1, u"UpdateChiCangList: 0buy=%.5f,sale=%.5f.", product->dBuyPrice, product->dSellPrice);
            bool m = false;
            have = QuotePricesOf(record->strSymbol, buy, sale, m);
            if (!have) WriteLog(2, u"indent4: ERROR bOK.");
        }
        if (have) {
            if (nearZero(buy) || nearZero(sale)) {
                WriteLog(2, u"update chicang: more than one price is ZEOR. buy_price=%.5f, sale_price=%.5f, scale=%d",
                         buy, sale, digits);
            } else {
                const CString text = FormatTradePrice(record->dr == 1 ? sale : buy, digits);
                m_gridChiCang.SetItemText(row, 4, text);
                WriteLog(2, u"update chicang:buy_price=%.5f, sale_price=%.5f, close_pirce=%s", buy, sale, text);
            }
        }
    }
    // With no decimals or one, the colour follows the sign of the profit and not the price move.
    if (digits == 0 || digits == 1) {
        m_gridChiCang.SetItemFgColour(row, 4, GetTradeSignColor(record->profit));
    } else {
        double close = 0;
        if (product && !nearZero(product->dBuyPrice) && !nearZero(product->dSellPrice))
            close = record->dr == 1 ? product->dSellPrice : product->dBuyPrice;
        const double move = record->dr == 1 ? close - record->openprice : record->openprice - close;
        m_gridChiCang.SetItemFgColour(row, 4, GetPriceMoveColor(move, digits));
    }
    CString lots;
    lots.Format(u"%.2f", record->lots);
    m_gridChiCang.SetItemText(row, 2, lots);
    m_gridChiCang.SetItemText(row, 8, FormatMoney(record->swap));
    m_gridChiCang.SetItemText(row, 9, FormatMoney(record->profit));
    m_gridChiCang.SetItemFgColour(row, 9, GetTradeSignColor(record->profit));
    // One unit of the last decimal, 0.01 with 2 digits. Only a stop above it is shown, so zero and
    // negative levels leave the cell blank.
    const double step = std::pow(10.0, -digits);
    const double close = product ? (record->dr == 1 ? product->dSellPrice : product->dBuyPrice) : 0;
    for (int c = 5; c <= 6; ++c) {
        const double stop = c == 5 ? record->sl : record->tp;
        // Emptied and recoloured first, so a stop that was removed, or is no longer near the
        // market, does not leave its old text or mark behind.
        m_gridChiCang.SetItemText(row, c, u"");
        m_gridChiCang.SetItemFgColour(row, c, RowColor(kRoleStopText));
        if (stop > step) {
            if (info.nPipsRatio != 0 && product && IsNearStopLevel(digits, info.nPipsRatio, close, stop))
                m_gridChiCang.SetItemFgColour(row, c, kNearStopColor);
            m_gridChiCang.SetItemText(row, c, FormatTradePrice(stop, digits));
        }
    }
    m_gridChiCang.SetItemText(row, 7, FormatMoney(record->commission));
    m_gridChiCang.RedrawRow(row);
}

// Handles a tick for one row: writes the close and open price cells, then hands the row to
// UpdateChiCangList for the rest. That call also sets the colour of column 4 again, so its choice
// is the one that stays. A quote whose close side is zero is reported through the last argument,
// and the price is then taken from the product or the quote store.
void CDlgIndent::UpdateMarketChiCangList(double buyPrice, double salePrice, const RAVN5_CHICANG_INDENT* record, int row)
{
    if (!record || row < 1 || row >= m_gridChiCang.GetRowCount()) return;
    const double close = record->dr == 1 ? salePrice : buyPrice;
    const double open = std::atof(m_gridChiCang.GetItemText(row, 3).ToUtf8().c_str());
    const double move = record->dr == 1 ? close - open : open - close;
    const int digits = DigitsOfRecord(*record, 2);
    const double tolerance = std::pow(10.0, -(digits + 1));
    m_gridChiCang.SetItemFgColour(row, 4, GetPriceMoveColor(move, digits));
    const CString text = FormatTradePrice(close, digits);
    m_gridChiCang.SetItemText(row, 4, text);
    WriteLog(4, u"update MarketChicangList:curprice=%.5f, close_pirce=%s", close, text);
    m_gridChiCang.RedrawCell(row, 4);
    m_gridChiCang.SetItemText(row, 3, FormatTradePrice(record->openprice, digits));
    m_gridChiCang.RedrawCell(row, 3);
    UpdateChiCangList(record, row, digits, close > -tolerance && close < tolerance);
}

// Touches the profit cell only, for quotes that change what a position is worth but not its own
// price.
void CDlgIndent::SetProfitCell(const RAVN5_CHICANG_INDENT* record, int row)
{
    if (!record || row < 1 || row >= m_gridChiCang.GetRowCount()) return;
    m_gridChiCang.SetItemText(row, 9, FormatMoney(record->profit));
    m_gridChiCang.SetItemFgColour(row, 9, GetTradeSignColor(record->profit));
    m_gridChiCang.RedrawCell(row, 9);
}

// Colours the two stop cells from the product's symbol: white by default, kNearStopColor when
// IsNearStopLevel finds the level close to the closing price. Products without a symbol keep their
// colours, and symbols with 0 digits are not marked.
void CDlgIndent::MarkNearStopLevels(int row, const RAVN5_CHICANG_INDENT* record)
{
    if (!record) return;
    auto product = record->pProduct.lock();
    if (!product || !product->pSymbol) return;
    const RAVN5_DATA_SYMBOL& sym = *product->pSymbol;
    const int digits = sym.Digits;
    const double close = record->dr == 1 ? product->dSellPrice : product->dBuyPrice;
    const double step = std::pow(10.0, -digits);
    const int ratio = static_cast<int>(GetSymbolPipsRatio(sym));
    for (int c = 5; c <= 6; ++c) {
        m_gridChiCang.SetItemFgColour(row, c, 0xFFFFFF);
        const double stop = c == 5 ? record->sl : record->tp;
        if (stop > step && digits != 0 && IsNearStopLevel(digits, ratio, close, stop))
            m_gridChiCang.SetItemFgColour(row, c, kNearStopColor);
    }
}

// Passes one quote to the rows it concerns. A row of the same symbol gets new prices and all
// dependent cells; a row that merely names the quote's id as its profitQuoteCode gets a new
// profit. A symbolId of 0 matches by symbol alone. Redrawing is held off during the loop, and the
// pending orders follow at the end.
void CDlgIndent::OnQuoteUpdate(const tagQuoteSnapshot* quote, DWORD symbolId, const std::string& symbol)
{
    if (!quote) return;
    CTradeData* store = CTradeData::GetInstance();
    m_gridChiCang.SetRedraw(FALSE);
    for (int r = 1; r < m_gridChiCang.GetRowCount(); ++r) {
        auto rec = GetRowRecord(r);
        if (!rec) continue;
        const bool sameSymbol = rec->strSymbol == symbol;
        if (!sameSymbol && !(symbolId && rec->profitQuoteCode == symbolId)) continue;
        // The values come from the store's holding, found by id. A position the store no longer
        // has is skipped, and its row is left for RemoveChiCangList.
        auto held = store->FindHolding(rec->strID);
        if (!held) continue;
        if (sameSymbol)
            UpdateMarketChiCangList(quote->dValues[1], quote->dValues[2], held.get(), r);
        else
            SetProfitCell(held.get(), r);
    }
    m_gridChiCang.SetRedraw(TRUE);
    m_gridChiCang.Invalidate();
    UpdateGuaDanQuotes(symbol);
}

// Writes names only and leaves the repaint to the caller; RefreshAllSymbolNames invalidates the
// grid afterwards.
void CDlgIndent::RefreshChiCangNames()
{
    const int mode = CConfig::GetInstance()->m_nDisplayMode;
    for (int r = 1; r < m_gridChiCang.GetRowCount(); ++r) {
        auto rec = GetRowRecord(r);
        if (!rec) break;
        m_gridChiCang.SetItemText(r, 0, CTradeData::GetInstance()->GetShowNameByLang(rec->strSymbol, mode));
    }
}
