// The mini window's data areas: the list of the default favourites with live
// prices and optional columns, and the account line with the margin warning.
#include "quoteboard/MiniModeWnd.h"
#include "quoteboard/QuoteBoardState.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/UserUsageHabit.h"
#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "marketdata/MarketFormat.h"
#include "marketdata/State.h"
#include "platform/TextRes.h"
#include "quoteboard/GridManager.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeSound.h"
#include "widgets/PngMenu.h"
#include "win/ControlMessages.h"
#include "win/PopupWindow.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr COLORREF kMiniGrey = 0x7F7F7F;
constexpr COLORREF kMiniPriceText = 0xFFFFFF;
constexpr UINT kMiniCellFormat = DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_LEFT;
// The order here is shared with kOptionalTexts and with the flag arrays read from the title
// settings. OnColumnCommand finds a flag by subtracting ID_MINI_COL_HIGH from the id, so these six
// ids have to stay consecutive in this order.
constexpr int kOptionalIds[kMiniOptionalColumns] = {ID_MINI_COL_HIGH,      ID_MINI_COL_LOW,      ID_MINI_COL_TIME,
                                                    ID_MINI_COL_SELL_RATE, ID_MINI_COL_BUY_RATE, ID_MINI_COL_CHANGE};
// Header texts of the optional columns, in the order of the ids above.
constexpr UINT kOptionalTexts[kMiniOptionalColumns] = {64300, 64303, 30060, 314, 315, 64500};

// The process-wide margin warning flag of the mini window.
#define g_bMiniMarginWarned (QuoteBoardState().bMiniMarginWarned)

// The colour mode is looked up at the call, so a changed user setting shows the next time a cell
// is formatted; cells already painted keep their old colour until then.
COLORREF MiniUp()
{
    return CColorManager::GetInstance()->GetUpColor(CUserUsageHabit::GetInstance()->GetUpDownColorMode());
}
COLORREF MiniDown()
{
    return CColorManager::GetInstance()->GetDownColor(CUserUsageHabit::GetInstance()->GetUpDownColorMode());
}

// Rise above +0.001, fall below -0.001, colour 168 between.
COLORREF MiniSignColour(double v)
{
    if (v > 0.001) return MiniUp();
    if (v < -0.001) return MiniDown();
    return MiniSkinColour(168);
}

// A tenth of the last shown decimal: with 2 digits it is 0.001, so a real step of 0.01 counts as a
// move and float noise does not.
double MiniTolerance(int digits) { return std::pow(10.0, -(digits + 1)); }

// Grey without a reference, rise or fall beyond the tolerance, 0 unchanged.
COLORREF MiniRiseFall(int digits, double value, double reference)
{
    const double t = MiniTolerance(digits);
    // MiniQuoteValue gives 0.0 for an empty field, so a missing reference ends up here and is grey
    // instead of a huge rise. With 2 digits, 1900.50 against 1900.40 differs by 0.10, more than
    // 0.001, and is a rise. The 0 returned at the end is a marker for "no move", not black, and
    // callers have to test for it.
    if (reference < t) return kMiniGrey;
    if (value - reference > t) return MiniUp();
    if (value - reference < -t) return MiniDown();
    return 0;
}

double MiniQuoteValue(const tagQuote& q, int offset)
{
    // The offset counts bytes and the slots of F count from 1 in steps of four bytes: offset 0 is
    // F(1), 40 is F(11) and 64 is F(17). Empty and NaN fields become 0.0, which callers take as no
    // price.
    const float f = q.F(offset / 4 + 1);
    return (IsEmptyValue(f) || std::isnan(f)) ? 0.0 : double(f);
}

CString MiniPriceText(int digits, double value)
{
    CString s;
    FormatPriceOrDash(s, false, digits, value);
    return s;
}

bool MiniRowOdd(int row) { return row % 2 != 0; }

} // namespace

// ---- pure helpers ------------------------------------------------------------------

CString FormatMiniMarginLevel(double balance, double profit, double margin)
{
    // Written as a negated comparison so that a NaN margin also gives dashes, as a zero or
    // negative one does, and the division below cannot be by zero.
    if (!(margin > 1e-6)) return u"---";
    const double v = (balance + profit) / margin;
    // Rounds a positive ratio to a percentage with two decimals. Balance 1000, profit 50 and
    // margin 200 give v = 5.25, then trunc(52500.5) / 100 = 525, shown as 525.00%.
    const double level = std::trunc(v * 100.0 * 100.0 + 0.5) / 100.0;
    CString s;
    s.Format(u"%.2f%%", level);
    return s;
}

// Fills the eight texts by position: account, balance, equity, stop-out, margin, free margin,
// profit and margin level. Sums are built from the amounts already rounded to two places, so the
// equity shown agrees with the balance and profit shown beside it. The zero tests and the margin
// level use the unrounded input.
void ComputeMiniAccountLine(const tagMiniAccountInput& in, tagMiniAccountLine& out)
{
    const double B = RoundPrice(2, in.dBalance);
    const double F = RoundPrice(2, in.dProfit);
    const double M = RoundPrice(2, in.dMargin);
    out.strValue[0] = in.strAccount;
    out.strValue[1].Format(u"%.2f", B);
    FormatPrice(out.strValue[2], 2, F + B);
    FormatPriceOrDash(out.strValue[3], false, 2, RoundPrice(2, in.dStopOut));
    if (std::fabs(in.dMargin) < 1e-4)
        out.strValue[4] = u"0.00";
    else
        FormatPrice(out.strValue[4], 2, M);
    // Free margin is equity less margin. An amount within 0.0001 of zero is written as a fixed
    // 0.00 and does not go through FormatPrice; margin and profit are treated the same way.
    if (std::fabs(in.dBalance + in.dProfit - in.dMargin) < 1e-4)
        out.strValue[5] = u"0.00";
    else
        FormatPrice(out.strValue[5], 2, B + F - M);
    if (std::fabs(in.dProfit) < 1e-4)
        out.strValue[6] = u"0.00";
    else
        FormatPrice(out.strValue[6], 2, F);
    out.strValue[7] = FormatMiniMarginLevel(in.dBalance, in.dProfit, in.dMargin);
    // Without a live connection the amounts are replaced by dashes after they were formatted. Slot
    // 0, the account name, stays readable, and the two colours below are still set.
    if (!in.bLive)
        for (int i = 1; i < 8; ++i) out.strValue[i] = u"---";
    out.clrEquity = MiniSignColour(F + B - in.dBalance);
    out.clrProfit = MiniSignColour(in.dProfit);
}

// Sounds once per fall to the stop-out level and returns true just for the call that played it.
// With a stop-out of 500, equity 600 keeps it armed, 480 sounds, 470 is silent, 510 arms it again
// and 490 sounds again. Equity exactly at the level counts as reached.
bool RunMiniMarginWarning(double balance, double profit, double stopOut)
{
    // Before the first account figures every value is 0: no stop-out level
    // means nothing to warn about, and the warning stays armed.
    if (!(stopOut > 1e-6) || stopOut < balance + profit) {
        g_bMiniMarginWarned = false;
        return false;
    }
    if (g_bMiniMarginWarned) return false;
    PlayTradeSound(4, u"margin_warn.wav");
    // Set after the sound so that the following account updates, which come through here again
    // while equity is still low, stay silent.
    g_bMiniMarginWarned = true;
    return true;
}

// Arms the warning without waiting for equity to recover: the next check at or below the stop-out
// level sounds again.
void ResetMiniMarginWarning() { g_bMiniMarginWarned = false; }

CString MiniSpreadText(int digits, int pipRatio, double buy, double sell)
{
    // A spread is a distance: whichever side of the quote is the higher one.
    const double high = std::max(buy, sell), low = std::min(buy, sell);
    // Stays 0 for a ratio of zero or less, so the text is 0.0. Ratios up to 255 fit the BYTE that
    // PriceDiffInSteps takes; larger ones are worked out here. With 2 digits and ratio 300 a step
    // is 300 * 0.01 = 3.00, so a distance of 6.00 gives 2.0.
    double steps = 0;
    if (pipRatio > 0 && pipRatio <= 255)
        steps = PriceDiffInSteps(digits, BYTE(pipRatio), high, low);
    else if (pipRatio > 255)
        steps = (high - low) / (pipRatio * std::pow(10.0, -digits));
    CString s;
    s.Format(u"%.01f", steps);
    return s;
}

CString MiniChangeText(const tagQuote& q)
{
    // Slot 17 is the same field that offset 64 reads below. All bits set marks it empty; without
    // this test MiniQuoteValue would turn it into 0 and the cell would show 0.00% instead of
    // dashes.
    if (q.U(17) == 0xFFFFFFFFu) return u"---";
    CString s;
    // The field holds a fraction: 0.0123 is shown as 1.23%.
    s.Format(u"%.2f%%", MiniQuoteValue(q, 64) * 100.0);
    return s;
}

// ---- directions ------------------------------------------------------------------

int CDlgMiniMode::GetDirection(DWORD code) const
{
    // The values are those FormatRow stores: 1 for a rise, 2 for a fall, 0 for no known move. A
    // product that found no slot in the table also gives 0.
    for (const auto& e : m_direction)
        if (e.first == code) return e.second;
    return 0;
}

void CDlgMiniMode::SetDirection(DWORD code, int direction)
{
    // Existing entries are searched before a free slot is taken, so a product does not get a
    // second entry. GetDirection returns the first match and would keep finding the older one.
    // Code 0 marks a free slot.
    for (auto& e : m_direction)
        if (e.first == code) {
            e.second = direction;
            return;
        }
    // Filled from the front; once the table is full a new product gets none.
    for (auto& e : m_direction)
        if (e.first == 0) {
            e = {code, direction};
            return;
        }
}

// ---- styling and columns -----------------------------------------------------------

void CDlgMiniMode::StyleList()
{
    m_grid.SetEditable(FALSE);
    m_grid.EnableColumnResize(FALSE);
    m_grid.SetListMode(TRUE);
    m_grid.SetGridLines(0);
    for (int r = 0; r < m_grid.GetRowCount(); ++r) {
        for (int c = 0; c < m_grid.GetColumnCount(); ++c) {
            m_grid.SetItemBkColour(r, c, MiniSkinColour(91));
            m_grid.SetItemFgColour(r, c, MiniSkinColour(92));
        }
        m_grid.SetRowHeight(r, 24);
    }
    for (int c = 0; c < m_grid.GetColumnCount(); ++c) m_grid.SetItemFont(0, c, &m_lfTitle);
    bool f[kMiniOptionalColumns] = {};
    // Comes last because it may change the number of columns and styles the added ones itself. If
    // the settings cannot be read, the present columns are left as they are.
    if (GetMiniGridTitleSettings(f[0], f[1], f[2], f[3], f[4], f[5])) ApplyOptionalColumns(f);
}

// Brings m_optional in line with the flags, then rebuilds headers and cells to match. With high
// and time shown, switching high off and low on erases the first and appends the new one, giving
// time, low. Calling it with unchanged flags restyles the columns but does not rewrite the rows.
void CDlgMiniMode::ApplyOptionalColumns(const bool flags[kMiniOptionalColumns])
{
    m_grid.SetRedraw(FALSE);
    bool added = false, removed = false;
    for (int i = 0; i < kMiniOptionalColumns; ++i) {
        const int id = kOptionalIds[i];
        auto at = std::find(m_optional.begin(), m_optional.end(), id);
        if (flags[i] && at == m_optional.end()) {
            m_optional.push_back(id);
            added = true;
        } else if (!flags[i] && at != m_optional.end()) {
            m_optional.erase(at);
            removed = true;
        }
    }
    // The optional columns stand right of the four fixed ones in the order
    // they were switched on; a removed one leaves the others in their order.
    m_grid.SetColumnCount(4 + int(m_optional.size()));
    CTextRes* texts = CTextRes::GetInstance();
    for (size_t k = 0; k < m_optional.size(); ++k) {
        const int col = 4 + int(k);
        // m_optional holds ids in the order they were switched on, so the place in kOptionalIds
        // has to be searched to find the matching header text.
        const int index =
            int(std::find(std::begin(kOptionalIds), std::end(kOptionalIds), m_optional[k]) - std::begin(kOptionalIds));
        const UINT text = kOptionalTexts[index];
        // Texts 314 and 315 come from LoadLangText, the rest from the text resource; ShowListMenu
        // makes the same distinction for its entries.
        m_grid.SetItemText(0, col, (text == 314 || text == 315) ? LoadLangText(text) : texts->LoadStringW(text));
        m_grid.SetItemData(0, col, LPARAM(m_optional[k]));
        for (int r = 0; r < m_grid.GetRowCount(); ++r) {
            m_grid.SetItemFgColour(r, col, MiniSkinColour(92));
            m_grid.SetItemBkColour(r, col, MiniSkinColour(MiniRowOdd(r) ? 91 : 89));
            m_grid.SetItemSelBkColour(r, col, MiniSkinColour(94));
        }
    }
    for (int c = 0; c < m_grid.GetColumnCount(); ++c) m_grid.SetItemFont(0, c, &m_lfTitle);
    // Rows are written again from their quotes when a column came or went
    // (a removed column shifts the ones right of it).
    if (added || removed) {
        CMarketData& md = CData::GetInstance()->m_marketData;
        // m_rowQuotes is indexed by grid row, with slot 0 standing for the header. Taking the
        // smaller of both sizes keeps r valid in the grid and in the stored quotes.
        const int rows = std::min(m_grid.GetRowCount(), int(m_rowQuotes->size()));
        for (int r = 1; r < rows; ++r) {
            const DWORD code = DWORD(m_grid.GetItemData(r, 0));
            tagQuote q;
            // A new column fetches the current quote and rewrites the whole row. After a removal
            // alone, or when the store has no quote for the product, the optional cells are
            // refilled from the stored quote and the price cells stay untouched.
            if (added && md.GetOneMarket(code, q, nullptr, false)) {
                q.nCodeId = code;
                FormatRow(r, q, false);
                (*m_rowQuotes)[size_t(r)] = q;
            } else {
                for (size_t k = 0; k < m_optional.size(); ++k)
                    FormatOptionalCell(r, 4 + int(k), m_optional[k], (*m_rowQuotes)[size_t(r)]);
            }
        }
    }
    for (int c = 0; c < m_grid.GetColumnCount(); ++c) m_grid.AutoSizeColumn(c, 0, FALSE);
    m_grid.SetRedraw(TRUE, TRUE);
}

// ---- the list ------------------------------------------------------------------------

void CDlgMiniMode::RefreshCustomProductList()
{
    // Rebuilds the list from the favourites block: old rows go, the headers are written again in
    // the current language, one row is added per tradable product, and the quote subscription is
    // moved from the old products to the new ones.
    auto page = std::make_unique<tagMarketPage>();
    CData::GetInstance()->m_marketData.GetSortedMarkets(MiniFavouritesBlock(), 0xFF, 0, 1, 0, *page, nullptr, false);
    m_grid.SetRedraw(FALSE);
    m_grid.DeleteNonFixedRows();
    m_grid.SetGridBkColor(MiniSkinColour(88));
    if (m_grid.GetRowCount() > 0) {
        CTextRes* texts = CTextRes::GetInstance();
        const CString headers[4] = {texts->LoadStringW(40609), LoadLangText(339), LoadLangText(338),
                                    texts->LoadStringW(63306)};
        for (int c = 0; c < 4 && c < m_grid.GetColumnCount(); ++c) {
            m_grid.SetItemBkColour(0, c, MiniSkinColour(89));
            m_grid.SetItemFgColour(0, c, MiniSkinColour(92));
            m_grid.SetItemText(0, c, headers[c]);
        }
    }
    WriteLog(1, u"CDlgMiniMode::RefreshCustomProductList 自选num=%d\n", page->nCount);
    CDataInterface* di = CDataInterface::GetInstance();
    // m_subscribed records what this list asked for last time. It has to be handed back before it
    // is cleared, or the old products would stay subscribed.
    di->m_subscription.RemoveCodes(false, 0, m_subscribed);
    m_subscribed.clear();
    for (int i = 0; i < page->nCount && i < kKDataMaxPageRows; ++i) {
        const tagQuote& q = page->rows[i];
        // Unused page entries have code 0. Products that are not tradable get neither a row nor a
        // subscription, so grid rows and page indexes can drift apart.
        if (q.nCodeId == 0 || !IsBoardProductTradable(q.nCodeId)) continue;
        // The next row's index equals the present row count, so the count must be below the size
        // of m_rowQuotes or the store further down would write past its end. Products beyond that
        // are left out.
        if (m_grid.GetRowCount() >= int(m_rowQuotes->size())) break;
        m_subscribed.push_back(q.nCodeId);
        const int row = m_grid.InsertRow(u"");
        if (row < 0) break;
        // The product code kept in column 0 is what quote updates, clicks and the menu use to get
        // from a row to its product.
        m_grid.SetItemData(row, 0, LPARAM(q.nCodeId));
        m_grid.SetRowHeight(row, 24);
        // The stored quotes are not cleared before a rebuild. If the order is unchanged, the row's
        // slot still holds the product's former quote and the price is compared with that, which
        // is why the new quote is stored after this call.
        FormatRow(row, q, true);
        (*m_rowQuotes)[size_t(row)] = q;
    }
    for (int c = 0; c < m_grid.GetColumnCount(); ++c) m_grid.AutoSizeColumn(c, 0, FALSE);
    m_grid.SetRedraw(TRUE, TRUE);
    if (m_grid.GetSafeHwnd()) m_grid.Invalidate(FALSE);
    // The new codes are added after the old ones were removed, so a product in both lists ends up
    // subscribed. The subscription is sent after both changes.
    di->m_subscription.AddCodes(false, 0, m_subscribed);
    di->SendSubscription(true);
}

void CDlgMiniMode::OnQuoteChanged(DWORD code)
{
    const int rows = std::min(m_grid.GetRowCount(), int(m_rowQuotes->size()));
    // Row 0 is the header. A product that is not in the list falls through the loop and changes
    // nothing.
    for (int r = 1; r < rows; ++r) {
        if (DWORD(m_grid.GetItemData(r, 0)) != code) continue;
        tagQuote q;
        // A product whose quote the store no longer holds keeps its row.
        if (!CData::GetInstance()->m_marketData.GetOneMarket(code, q, nullptr, false)) return;
        q.nCodeId = code;
        // FormatRow reads the old quote from m_rowQuotes to find the price move. Storing the new
        // quote first would make it compare the quote with itself and see no change.
        FormatRow(r, q, false);
        (*m_rowQuotes)[size_t(r)] = q;
        m_grid.RedrawRow(r);
        return;
    }
}

// Texts and colours of one row from a quote; the price cells compare it with
// the row's stored quote of the same product.
void CDlgMiniMode::FormatRow(int row, const tagQuote& q, bool rebuild)
{
    tagSymbolTradeInfo info;
    CTradeData* td = CTradeData::GetInstance();
    td->GetSymbolTradeInfo(q.nCodeId, info);
    const int digits = BoardDigitsOf(q.nCodeId);
    // The shared pointer has to live as long as sym, which is a plain pointer into it.
    const std::shared_ptr<tagTradeProduct> product = FindBoardProduct(q.nCodeId);
    const RAVN5_DATA_SYMBOL* sym = product ? product->pSymbol.get() : nullptr;
    const bool odd = MiniRowOdd(row);
    const COLORREF stripe = MiniSkinColour(odd ? 91 : 89);
    for (int c = 0; c < 4; ++c) {
        m_grid.SetItemFont(row, c, &m_lfRow);
        m_grid.SetItemFormat(row, c, kMiniCellFormat);
        m_grid.SetItemFgColour(row, c, MiniSkinColour(92));
        // A price cell keeps the colour of its last move until the next one.
        if (rebuild || c == 0 || c == 3) m_grid.SetItemBkColour(row, c, stripe);
        m_grid.SetItemSelBkColour(row, c, MiniSkinColour(94));
    }
    m_grid.SetItemText(row, 0,
                       td->GetShowNameByLang(info.strTradeName.ToUtf8(), CConfig::GetInstance()->m_nDisplayMode));

    // The previous quote of this product is the stored row quote that holds it.
    const tagQuote* previous = nullptr;
    const int rows = std::min(m_grid.GetRowCount(), int(m_rowQuotes->size()));
    for (int r = 1; r < rows; ++r)
        if ((*m_rowQuotes)[size_t(r)].nCodeId == q.nCodeId) {
            previous = &(*m_rowQuotes)[size_t(r)];
            break;
        }
    const double t = MiniTolerance(digits);
    for (int c = 1; c <= 2; ++c) {
        // Column 1 is the sell price at offset 40, column 2 the buy price at offset 36.
        // OnListClick depends on the same column order.
        const int offset = c == 1 ? 40 : 36;
        const double price = MiniQuoteValue(q, offset);
        const double before = previous ? MiniQuoteValue(*previous, offset) : 0.0;
        m_grid.SetItemText(row, c, MiniPriceText(digits, price));
        m_grid.SetItemFgColour(row, c, kMiniPriceText);
        m_grid.HideItemSelection(row, c);
        const COLORREF move = MiniRiseFall(digits, price, before);
        // With 2 digits, 1900.40 followed by 1900.50 paints the rise colour and stores direction
        // 1. A first price, with nothing before it, gives grey and direction 0. Since a move is
        // certain here, whatever is neither of these is a fall, stored as 2.
        if (move != 0) {
            m_grid.SetItemBkColour(row, c, move);
            SetDirection(q.nCodeId, before < t ? 0 : (price - before > t ? 1 : 2));
        } else {
            // The direction is kept per product, not per cell, so an unchanged buy price takes the
            // colour of a sell price that has just moved. With no known direction a live update
            // leaves the cell as it is, and a rebuild paints it grey.
            const int direction = GetDirection(q.nCodeId);
            if (direction == 1)
                m_grid.SetItemBkColour(row, c, MiniUp());
            else if (direction == 2)
                m_grid.SetItemBkColour(row, c, MiniDown());
            else if (rebuild)
                m_grid.SetItemBkColour(row, c, kMiniGrey);
        }
        // A rebuild runs with redrawing off and repaints the whole grid at its end, so single
        // cells are redrawn just for updates.
        if (!rebuild) m_grid.RedrawCell(row, c);
    }
    int ratio = 0;
    // A non-zero LargePipsRatio takes precedence over PipsRatio. Without a symbol record the ratio
    // is not used and the spread reads 0.0.
    if (sym) ratio = sym->LargePipsRatio ? int(sym->LargePipsRatio) : int(sym->PipsRatio);
    m_grid.SetItemText(row, 3,
                       sym ? MiniSpreadText(digits, ratio, MiniQuoteValue(q, 36), MiniQuoteValue(q, 40)) : u"0.0");
    for (size_t k = 0; k < m_optional.size(); ++k) FormatOptionalCell(row, 4 + int(k), m_optional[k], q);
}

void CDlgMiniMode::FormatOptionalCell(int row, int col, int id, const tagQuote& q)
{
    // Guards against a column index from m_optional that the grid does not have at this moment.
    if (col >= m_grid.GetColumnCount()) return;
    const int digits = BoardDigitsOf(q.nCodeId);
    const std::shared_ptr<tagTradeProduct> product = FindBoardProduct(q.nCodeId);
    const RAVN5_DATA_SYMBOL* sym = product ? product->pSymbol.get() : nullptr;
    m_grid.SetItemBkColour(row, col, MiniSkinColour(MiniRowOdd(row) ? 91 : 89));
    m_grid.SetItemFormat(row, col, kMiniCellFormat);
    m_grid.SetItemFont(row, col, &m_lfRow);
    CString text;
    switch (id) {
    case ID_MINI_COL_HIGH:
    case ID_MINI_COL_LOW: {
        const double v = MiniQuoteValue(q, id == ID_MINI_COL_HIGH ? 8 : 12);
        const double preClose = MiniQuoteValue(q, 0);
        text = MiniPriceText(digits, v);
        COLORREF c = MiniRiseFall(digits, v, preClose);
        // Here 0 means the price equals the reference, so it is replaced by the plain text colour
        // of the skin: black on white, white otherwise.
        if (c == 0) c = CColorManager::GetInstance()->IsWhiteSkin() ? 0x000000 : 0xFFFFFF;
        m_grid.SetItemFgColour(row, col, c);
        break;
    }
    case ID_MINI_COL_TIME: {
        const uint32_t time = q.U(14);
        if (time == 0xFFFFFFFFu) {
            text = u"---";
        } else {
            tagDateTimeParts p{};
            // A time of 0 is not converted; the parts keep their zeros and the cell shows 0-0-0
            // 00:00:00.
            if (time != 0) SplitTimeInZone(int64_t(time), p);
            text.Format(u"%d-%d-%d %02d:%02d:%02d", p.nYear, p.nMonth, p.nDay, p.nHour, p.nMinute, p.nSecond);
        }
        m_grid.SetItemFgColour(row, col, MiniSkinColour(92));
        break;
    }
    case ID_MINI_COL_SELL_RATE:
    case ID_MINI_COL_BUY_RATE:
        // The rates come from the product's symbol record and not from the quote, so they read the
        // same whichever quote is passed in.
        if (sym)
            text.Format(u"%.2f%%", id == ID_MINI_COL_SELL_RATE ? sym->SellRate : sym->BuyRate);
        else
            text = u"---";
        break;
    case ID_MINI_COL_CHANGE: {
        text = MiniChangeText(q);
        if (q.U(15) != 0 && text != u"---") {
            // The colour follows the rounded text, not the raw value: a rise of 0.004% is shown as
            // 0.00%, has no digit from 1 to 9 and gets the neutral colour.
            bool zeros = true;
            for (int i = 0; i < text.GetLength(); ++i)
                if (text[i] >= u'1' && text[i] <= u'9') zeros = false;
            m_grid.SetItemFgColour(row, col, text[0] == u'-' ? MiniDown() : (zeros ? MiniSkinColour(168) : MiniUp()));
        }
        break;
    }
    default: break;
    }
    m_grid.SetItemText(row, col, text);
}

// ---- menu and clicks -------------------------------------------------------------------

LRESULT CDlgMiniMode::OnGridNotify(WPARAM, LPARAM lParam)
{
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    // The control id is checked through the common header first; the larger NM_GRIDVIEW layout is
    // valid just for messages of this grid.
    if (!hdr || hdr->idFrom != IDC_MINI_GRID) return 0;
    const auto* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
    if (hdr->code == NM_CLICK)
        OnListClick(nm->iRow, nm->iColumn);
    else if (hdr->code == NM_RCLICK)
        ShowListMenu();
    return 0;
}

void CDlgMiniMode::OnListClick(int row, int col)
{
    // The top left header cell acts as a button that switches how product names are shown.
    // FormatRow reads that mode, so the list is rebuilt to show it.
    if (row == 0 && col == 0) {
        CConfig::GetInstance()->CycleDisplayMode();
        // Every trade view follows, this list included.
        if (GetGoldTraderDlg()) RefreshCustomProductList();
        return;
    }
    if (row < 1 || row >= m_grid.GetRowCount() || (col != 1 && col != 2)) return;
    const DWORD code = DWORD(m_grid.GetItemData(row, 0));
    tagQuote q;
    // The quote itself is not used further; the call makes sure that no ticket opens for a product
    // the store has no quote for.
    if (!CData::GetInstance()->m_marketData.GetOneMarket(code, q, nullptr, false)) return;
    if (CGoldTraderDlg* dlg = GetGoldTraderDlg()) {
        tagSymbolTradeInfo info;
        CTradeData::GetInstance()->GetSymbolTradeInfo(code, info);
        // The ticket's direction byte: 1 buy, 2 sell (the sell price opens a sale).
        dlg->OpenOrderTicket(code, BYTE(col == 1 ? 2 : 1), 0, info.strTradeName.ToUtf8());
    }
}

void CDlgMiniMode::ShowListMenu()
{
    CPngMenu menu;
    CTextRes* texts = CTextRes::GetInstance();
    const CCellID focus = m_grid.GetFocusCell();
    // The menu acts on the focused cell. With the focus on the header or outside the rows, the
    // specification entry is greyed, as it is for dictionary items whose first class is 3.
    bool specEnabled = focus.row >= 1 && focus.row < m_grid.GetRowCount();
    if (specEnabled) {
        tagDictItem item;
        const DWORD code = DWORD(m_grid.GetItemData(focus.row, 0));
        if (CData::GetInstance()->m_dict.GetItem(code, item) && item.cls[0] == 3) specEnabled = false;
    }
    UINT position = 0;
    menu.InsertItem(position++, MF_BYPOSITION | MF_STRING | (specEnabled ? 0u : MF_GRAYED), ID_MINI_SPECIFICATION,
                    texts->LoadStringW(7510));
    bool f[kMiniOptionalColumns] = {};
    GetMiniGridTitleSettings(f[0], f[1], f[2], f[3], f[4], f[5]);
    for (int i = 0; i < kMiniOptionalColumns; ++i) {
        const UINT text = kOptionalTexts[i];
        menu.InsertItem(position++, MF_BYPOSITION | MF_STRING | (f[i] ? MF_CHECKED : 0u), UINT(kOptionalIds[i]),
                        (text == 314 || text == 315) ? LoadLangText(text) : texts->LoadStringW(text));
    }
    POINT pt{0, 0};
    ::GetCursorPos(&pt);
    // A menu closed without a choice returns 0, and nothing is run.
    if (const UINT cmd = menu.TrackPopupMenu(pt.x, pt.y, this)) OnColumnCommand(cmd);
}

LRESULT CDlgMiniMode::OnCommandMsg(WPARAM wParam, LPARAM lParam)
{
    const UINT id = LOWORD(wParam);
    // The whole range 4001 to 4009 is kept from the default handling, although OnColumnCommand
    // acts just on 4002 to 4008; 4001 and 4009 are taken and do nothing.
    if (id >= 4001 && id <= 4009) {
        OnColumnCommand(id);
        return 0;
    }
    return CDialog::DefWindowProc(WM_COMMAND, wParam, lParam);
}

void CDlgMiniMode::OnColumnCommand(UINT id)
{
    if (id < 4002 || id > 4008) return;
    bool f[kMiniOptionalColumns] = {};
    const bool read = GetMiniGridTitleSettings(f[0], f[1], f[2], f[3], f[4], f[5]);
    if (id == ID_MINI_SPECIFICATION) {
        const CCellID focus = m_grid.GetFocusCell();
        if (focus.row >= 1 && focus.row < m_grid.GetRowCount())
            CGoldTraderDlg::ShowSymbolSpecification(DWORD(m_grid.GetItemData(focus.row, 0)));
    } else {
        // Flips one flag in the set read from the settings, so the other columns keep their state
        // when the set is applied and saved.
        f[id - ID_MINI_COL_HIGH] = !f[id - ID_MINI_COL_HIGH];
        ApplyOptionalColumns(f);
    }
    // Skipped when the settings could not be read: the flags would then not be the stored ones,
    // and saving them would overwrite the person's choice.
    if (read) SetMiniGridTitleSettings(f[0], f[1], f[2], f[3], f[4], f[5]);
}

// ---- account line ----------------------------------------------------------------------

void CDlgMiniMode::UpdateAccountLine()
{
    const int hidden = GetUserSettingInt(u"IndentInfo", u"AccountHide", 0) != 0 ? 1 : 0;
    m_bHidden = hidden;
    CTradeData* store = CTradeData::GetInstance();
    const RAVN5_ACCOUNT_INFO& acc = store->GetCurrentAccount();
    const tagTradeUserInfo& user = store->GetUser();
    const CString currency = store->GetGroup().Currency;
    tagMiniAccountInput in;
    // The user name is preferred; without one the numeric id takes its place, in both cases
    // followed by the account currency in brackets.
    if (!user.Name().IsEmpty())
        in.strAccount.Format(u"%s(%s)", user.Name(), currency);
    else
        in.strAccount.Format(u"%d(%s)", static_cast<int>(user.uID), currency);
    in.dBalance = acc.Balance;
    // The profit is the store's running total of the open positions, while balance, margin and
    // stop-out come from the account record.
    in.dProfit = store->m_dHoldingProfitTotal;
    in.dMargin = acc.Margin;
    in.dStopOut = acc.MarginStopout;
    const int state = CState::GetInstance()->m_nTradeServerState.load();
    in.bLive = state == 1 || state == 3;
    tagMiniAccountLine line;
    ComputeMiniAccountLine(in, line);
    for (int i = 0; i < 8; ++i) m_strValue[i] = line.strValue[i];
    m_clrValue[0] = line.clrEquity;
    m_clrValue[1] = line.clrProfit;
    // Runs on the raw figures at each refresh of the account line; the flag inside keeps it from
    // sounding repeatedly.
    RunMiniMarginWarning(in.dBalance, in.dProfit, in.dStopOut);
    if (m_hWnd) Invalidate(FALSE);
}

void CDlgMiniMode::ToggleAccountHide()
{
    const int stored = GetUserSettingInt(u"IndentInfo", u"AccountHide", 0);
    m_bHidden = stored == 0 ? 1 : 0;
    // Saved before UpdateAccountLine is called, because that reads m_bHidden back from the setting
    // and would otherwise undo the toggle.
    SetUserSettingInt(u"IndentInfo", u"AccountHide", m_bHidden);
    if (m_bHidden)
        m_btnHideAccount.m_image.SetImage(662, 3, 0, u"png");
    else
        m_btnHideAccount.m_image.SetImage(654, 4, 0, u"png");
    UpdateAccountLine();
}

void CDlgMiniMode::ToggleExpanded()
{
    m_bExpanded = m_bExpanded ? 0 : 1;
    if (m_bExpanded)
        m_btnExpand.m_image.SetImage(655, 3, 0, u"png");
    else
        m_btnExpand.m_image.SetImage(656, 4, 0, u"png");
    if (m_btnExpand.GetSafeHwnd()) m_btnExpand.Invalidate(FALSE);
    // The grid starts 2 pixels below label 7 when expanded and below label 2 when collapsed. The
    // other edges of m_rcGrid stay, so the list gives up or gains the height of the account lines.
    m_rcGrid.top = 2 + (m_bExpanded ? m_rcLabel[7].bottom : m_rcLabel[2].bottom);
    if (m_grid.GetSafeHwnd()) m_grid.MoveWindow(m_rcGrid);
    Invalidate(FALSE);
}

void CDlgMiniMode::NotifyAccountSwitched()
{
    std::vector<int32_t> codes;
    // The codes are read for the log count; RefreshCustomProductList fetches the favourites
    // itself.
    CData::GetInstance()->m_ziXuan.GetBlockCodes(MiniFavouritesBlock(), codes);
    WriteLog(1, u"MiniMode: notifyswitchaccount count=%d", int(codes.size()));
    RefreshCustomProductList();
    Invalidate(FALSE);
}

// ---- change notifications -------------------------------------------------------------

LRESULT CDlgMiniMode::OnDataUpdate(WPARAM code, LPARAM lParam)
{
    // Codes 1 and 4 carry a product code in lParam and update one row. The codes that rebuild the
    // list ignore lParam, and 174 and 181 refresh the account line, which also runs the margin
    // warning.
    switch (code) {
    case 1:
    case 4: OnQuoteChanged(DWORD(lParam)); break;
    case 13:
    case 15:
    case 25:
        WriteLog(1, u"CDlgMiniMode:OnDataUpdate wParam=%d\n", int(code));
        RefreshCustomProductList();
        Invalidate(FALSE);
        break;
    case 40:
    case 152:
        RefreshCustomProductList();
        Invalidate(FALSE);
        break;
    case 23:
        m_btnProducts.SetWindowText(CTextRes::GetInstance()->LoadStringW(64100));
        Invalidate(FALSE);
        break;
    case 174: UpdateAccountLine(); break;
    case 181:
        UpdateAccountLine();
        Invalidate(FALSE);
        break;
    default: break;
    }
    return 0;
}
