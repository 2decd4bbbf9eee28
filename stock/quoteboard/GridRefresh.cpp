// The refresh road of the list mode: fetch the block's page from the market
// store, choose and order the records shown, keep the selected product
// selected, keep the row count equal to the block's size and list the codes
// to subscribe.
#include "quoteboard/GridManager.h"

#include "core/ClientConfig.h"
#include "core/Log.h"
#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "marketdata/MarketFormat.h"
#include "tradesession/TradeData.h"

#include <algorithm>
#include <map>
#include <cmath>

namespace {

// Base name and series number of a crypto symbol ("BTCUSD2" -> "BTCUSD", 2).
void SplitSeries(const std::string& name, std::string& base, int& number)
{
    // Anything up to the first slash is dropped, and only the first run of digits counts:
    // "X/ETHUSD3" gives "ETHUSD" and 3. A name without digits gets number 1, so "ETHUSD" ranks
    // level with "ETHUSD1" and before "ETHUSD2".
    const size_t slash = name.find('/');
    const std::string s = slash == std::string::npos ? name : name.substr(slash + 1);
    size_t i = 0;
    while (i < s.size() && !(s[i] >= '0' && s[i] <= '9')) ++i;
    base = s.substr(0, i);
    size_t j = i;
    while (j < s.size() && s[j] >= '0' && s[j] <= '9') ++j;
    number = j > i ? std::atoi(s.substr(i, j - i).c_str()) : 1;
}

// The sort value of a record for a column id (numbers; text columns compare apart).
double SortValue(const tagQuote& q, int id)
{
    auto f = [&](int slot) {
        const float v = q.F(slot);
        // Empty values rank below every real one, so they come first going up and last going down.
        // NaN has to be replaced because it compares false with everything, which would break the
        // strict ordering std::stable_sort requires.
        return (IsEmptyValue(v) || std::isnan(v)) ? -1e300 : double(v);
    };
    // Column ids and record slots are numbered differently: column 2 sorts by slot 10, for
    // example. An id not listed yields 0 for every record, and the stable sort then leaves the
    // page order as it is.
    switch (id) {
    case 1: return f(5);
    case 2: return f(10);
    case 3: return f(11);
    case 4: return f(9);
    case 5: return double(q.U(14));
    case 6: return f(6);
    case 7: return f(7);
    case 9: return f(2);
    case 10: return f(3);
    case 11: return f(4);
    case 12: return f(1);
    case 13: return f(8);
    case 14: return f(17);
    case 17: return f(18);
    case 21: return BoardSpreadPoints(q); // in points, as the column shows it
    case 26: return double(q.nPosition);
    default: return 0;
    }
}

} // namespace

void CGridManager::SortDisplayOrder(const tagMarketPage& page, std::vector<int>& order, int sortId,
                                    int direction) const
{
    // This returns before the direction is looked at, so direction 2 does not reverse these
    // either.
    if (sortId == 0 || sortId == -1 || sortId == 26) return; // the store's own order
    // Names are compared in simplified Chinese whatever the language shown:
    // a language switch renames the rows and tiles without moving them.
    std::map<int, CString> names;
    if (sortId == 8) {
        CDict& dict = CData::GetInstance()->m_dict;
        // The names are gathered once, keyed by record index, so the comparisons need no
        // dictionary lookups. A product without a simplified name sorts by the name in its record.
        for (const int i : order) {
            tagDictItem item;
            const bool known = dict.GetItem(page.rows[i].nCodeId, item) && !item.strNameGB.IsEmpty();
            names[i] = known ? item.strNameGB : page.rows[i].strName;
        }
    }
    auto less = [&](int a, int b) {
        if (sortId == 8) return names[a] < names[b];
        return SortValue(page.rows[a], sortId) < SortValue(page.rows[b], sortId);
    };
    // Descending swaps the arguments instead of reversing the result, so equal records keep page
    // order both ways. Values 5, 7, 5 at indexes 0, 1, 2 give 0, 2, 1 going up and 1, 0, 2 going
    // down.
    if (direction == 2)
        std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return less(b, a); });
    else
        std::stable_sort(order.begin(), order.end(), less);
}

void CGridManager::CryptoOrder(const tagMarketPage& page, std::vector<int>& out)
{
    struct Entry
    {
        std::string base;
        int number;
        int index;
    };
    std::vector<Entry> a, b;
    CTradeData* td = CTradeData::GetInstance();
    for (int i = 0; i < page.nCount && i < kKDataMaxPageRows; ++i) {
        const tagQuote& q = page.rows[i];
        if (q.nCodeId == 0) continue;
        tagSymbolTradeInfo info;
        if (!td->GetSymbolTradeInfo(q.nCodeId, info) || !info.nTradable) continue;
        Entry e{{}, 1, i};
        // The split uses the trade name, not the quote's name. The three named bases form the
        // first group and all others follow: SOLUSD, ETHUSD2, ETHUSD, BTCUSD come out as BTCUSD,
        // ETHUSD, ETHUSD2, SOLUSD.
        SplitSeries(info.strTradeName.ToUtf8(), e.base, e.number);
        (e.base == "BTCUSD" || e.base == "ETHUSD" || e.base == "LTCUSD" ? a : b).push_back(e);
    }
    // Products that share base and number are all kept, in page order.
    auto byName = [](const Entry& x, const Entry& y) {
        return x.base != y.base ? x.base < y.base : x.number < y.number;
    };
    std::stable_sort(a.begin(), a.end(), byName);
    std::stable_sort(b.begin(), b.end(), byName);
    for (const auto* g : {&a, &b})
        for (const Entry& e : *g) out.push_back(e.index);
    // The store's position index follows, so that the next page comes in this order.
    CData* data = CData::GetInstance();
    // The index is shared with the market store, so it is read and rewritten entirely under the
    // quote lock.
    data->m_marketData.WithQuoteLock([&] {
        auto& index = data->ClassIndexLocked(kBoardCryptoKey);
        std::map<int32_t, DWORD> byPosition;
        // The inverted copy is taken before any position is written, so the lookups below still
        // see the old positions.
        for (const auto& [code, pos] : index) byPosition[pos] = code;
        for (size_t k = 0; k < out.size(); ++k) {
            // Store positions count from 1 and page indexes from 0. With out = {2, 0, 1}, the
            // product at position 3 moves to 1, the one at 1 to 2 and the one at 2 to 3.
            auto it = byPosition.find(out[k] + 1);
            if (it != byPosition.end()) index[it->second] = int32_t(k + 1);
        }
    });
}

void CGridManager::BuildDisplayOrder(DWORD key, const tagMarketPage& page, int sortId, int order,
                                     std::vector<int>& out)
{
    // CryptoOrder appends to out and derives store positions from its indexes, so it must start
    // empty.
    out.clear();
    // The crypto block ignores the sort column and direction. Building its order also rewrites
    // positions in the store, so this call is not read-only.
    if (key == kBoardCryptoKey) {
        CryptoOrder(page, out);
        return;
    }
    for (int i = 0; i < page.nCount && i < kKDataMaxPageRows; ++i)
        if (IsBoardProductTradable(page.rows[i].nCodeId)) out.push_back(i);
    SortDisplayOrder(page, out, sortId, order);
}

void CGridManager::GetSortOrder(int& sortId, int& direction) const
{
    sortId = 0;
    direction = 1;
    if (!m_pGrid) return;
    sortId = m_pGrid->GetSortColumnId() == -1 ? 0 : m_pGrid->GetSortColumnId();
    direction = m_pGrid->GetSortAscending() ? 1 : 2;
}

void CGridManager::BeginPage()
{
    // Only the pointers change hands. The current page now holds the records of two refreshes ago,
    // so its rows mean nothing until the caller refills them. Call this once per refresh: a second
    // call would turn the emptied page into the previous one.
    std::swap(m_pPrevious, m_pCurrent);
    m_previousIndex.clear();
    // The index is built after the swap, from the page last shown; if a code occurs twice, its
    // first record is kept.
    for (int i = 0; i < m_pPrevious->nCount && i < kKDataMaxPageRows; ++i)
        if (m_pPrevious->rows[i].nCodeId) m_previousIndex.emplace(m_pPrevious->rows[i].nCodeId, i);
    m_pCurrent->nCount = 0;
}

int CGridManager::UpdateMarketDataEx(const tagPageInfo& page, const GV_PAGEREQUEST* request, BOOL active)
{
    WriteLog(5, u"CGridManager::UpdateMarketDataEx(). Active:%d", active ? 1 : 0);
    if (!request && HasGridWindow()) request = m_pGrid->GetPageRequest();
    if (!request || !m_pGrid) return 0;
    // Copied because the pointer may be the grid's own request, which could change while the
    // refresh works on the grid.
    const GV_PAGEREQUEST req = *request;
    // Only the low 24 bits identify the block: 0x01080306 becomes 0x080306, the crypto key.
    const DWORD key = DWORD(page.nKey) & 0xFFFFFF;

    tagRequester ids{};
    // An active refresh hands over the ids of the last request with a fresh one; a passive refresh
    // passes null and leaves the stored ids alone.
    if (active) ids = {m_nPageRequestId, m_nPageRequestKey, NextRequestId()};
    // This must precede the fetch, which writes into *m_pCurrent and would otherwise overwrite the
    // quotes needed for comparison.
    BeginPage();
    CMarketData& md = CData::GetInstance()->m_marketData;
    // Neither fetch receives the request's sort column; ShowCurrentPage applies it afterwards
    // through BuildDisplayOrder.
    const int order = req.nSortDirection == 2 ? 2 : 1;
    if (key == PAGE_KEY_FAVOURITES) {
        for (tagQuote& q : m_pCurrent->rows) InitMarketRecord(q);
        md.GetSortedMarkets(page.strName, key, 0, order, 0, *m_pCurrent, active ? &ids : nullptr, active != 0);
    } else {
        md.GetMarketPage(key, 0, order, 0, 100, *m_pCurrent, active ? &ids : nullptr, active != 0);
    }
    if (active) {
        m_nPageRequestId = ids.nReqId;
        m_nPageRequestKey = int32_t(key);
    }
    return ShowCurrentPage(key, req);
}

int CGridManager::ShowPage(const tagPageInfo& page, const GV_PAGEREQUEST& request, const tagMarketPage& fetched)
{
    if (!m_pGrid) return 0;
    BeginPage();
    // The count is limited to the fixed array: 620 becomes 500 and -1 becomes 0.
    const int n = std::clamp(fetched.nCount, 0, kKDataMaxPageRows);
    for (int i = 0; i < n; ++i) m_pCurrent->rows[i] = fetched.rows[i];
    // Records past the new count still come from an older page after the swap, so those with a
    // code are reset.
    for (int i = n; i < kKDataMaxPageRows; ++i)
        if (m_pCurrent->rows[i].nCodeId) InitMarketRecord(m_pCurrent->rows[i]);
    m_pCurrent->nCount = n;
    return ShowCurrentPage(DWORD(page.nKey) & 0xFFFFFF, request);
}

namespace {
// Whether a record shows the same as the product's record of the refresh before.
bool SameQuote(const tagQuote& a, const tagQuote* b)
{
    // A product with no previous record counts as changed. Differences in other fields, such as
    // the name, are not noticed here.
    return b && a.nFilled == b->nFilled && a.nPosition == b->nPosition &&
        std::equal(std::begin(a.slots), std::end(a.slots), std::begin(b->slots));
}
} // namespace

int CGridManager::ShowCurrentPage(DWORD key, const GV_PAGEREQUEST& req)
{
    // The selection before the refresh.
    CGridCtrl& g = *m_pGrid;
    int selRow = -1;
    LPARAM selData = 0;
    const CCellSpan sel = g.GetSelectedCellSpan();
    const CCellSpan vis = HasGridWindow() ? g.GetVisibleDataCellSpan() : CCellSpan();
    if (sel.IsValid() && vis.IsValid()) {
        selRow = sel.GetMinRow();
        if (selRow >= vis.GetMinRow() && selRow <= g.GetRecordCount())
            selData = g.GetCell(selRow, 0) ? g.GetItemData(selRow, 0) : -1;
    }

    const int order = req.nSortDirection == 2 ? 2 : 1;
    BuildDisplayOrder(key, *m_pCurrent, req.nSortColumnId, order, m_order);
    // The selected row's code is read from the grid before any row is rewritten, then looked up in
    // the new page. A product that has left the page gives null, and the selection is then not
    // moved.
    const tagQuote* selected = GetSelectedQuote();
    const DWORD selectedCode = selected ? selected->nCodeId : 0;

    // Rows are formatted and invalidated one by one: a row whose product and
    // quote did not change is neither rewritten nor repainted. When more rows
    // change than a screen holds (a re-sort, another block), drawing is
    // suspended for the loop and the grid is repainted once.
    if (m_rowCodes.size() < size_t(g.GetRowCount())) m_rowCodes.resize(size_t(g.GetRowCount()), 0);
    m_changed.assign(m_order.size(), 0);
    int changed = 0;
    m_nVisibleFirst = vis.IsValid() ? vis.GetMinRow() : 0;
    // Without a visible span the range is 0 to -1, which is empty, so no row counts as visible.
    m_nVisibleLast = vis.IsValid() ? vis.GetMaxRow() : -1;
    {
        // This pass only marks changes. It must skip records and advance rows exactly as the
        // writing loop below, or the marks would belong to other rows.
        int r = g.GetFixedRowCount();
        for (size_t k = 0; k < m_order.size(); ++k) {
            const tagQuote& q = m_pCurrent->rows[m_order[k]];
            if (key != PAGE_KEY_FAVOURITES && q.ClassKey() != key) continue;
            if (r < g.GetRowCount()) {
                const bool sameRow = m_rowCodes[size_t(r)] == q.nCodeId && q.nCodeId != 0;
                if (!sameRow || !SameQuote(q, PreviousOf(q.nCodeId))) {
                    m_changed[k] = 1;
                    if (r >= m_nVisibleFirst && r <= m_nVisibleLast) ++changed;
                }
            }
            ++r;
        }
    }
    // With 20 rows in view, 11 changes suspend drawing (22 > 20) and 10 do not. If drawing is
    // already off, bulk stays false, so the caller's suspension is not lifted here.
    const bool bulk = changed * 2 > (m_nVisibleLast - m_nVisibleFirst + 1) && g.IsDrawingAllowed();
    if (bulk) g.SetRedraw(FALSE);
    int row = g.GetFixedRowCount();
    // Row 0 is a title row, so 0 can stand for "selected product not found".
    int newSel = 0;
    for (size_t k = 0; k < m_order.size(); ++k) {
        const int i = m_order[k];
        const tagQuote& q = m_pCurrent->rows[i];
        if (key != PAGE_KEY_FAVOURITES && q.ClassKey() != key) continue;
        if (selectedCode && q.nCodeId == selectedCode) newSel = row;
        if (row == selRow && m_pParent && !m_nQuietReports) {
            const tagQuote* prevAtRow = (i < m_pPrevious->nCount) ? &m_pPrevious->rows[i] : nullptr;
            // An unfilled record counts as no product on either side of the comparison.
            const DWORD p = prevAtRow && prevAtRow->nFilled ? prevAtRow->nCodeId : 0;
            const DWORD c = q.nFilled ? q.nCodeId : 0;
            if (c != p) {
                if (selData == 0)
                    ::PostMessage(m_pParent->GetSafeHwnd(), WM_BOARD_ROW_PRODUCT, 2, 0);
                else if (DWORD(selData) != c && selRow == 1)
                    ::PostMessage(m_pParent->GetSafeHwnd(), WM_BOARD_ROW_PRODUCT, 1, 0);
            }
        }
        if (row < g.GetRowCount()) {
            if (m_changed[k]) FormatRow(row, i, q.cls[2]);
            // The code is recorded even for rows left unformatted, since the next refresh compares
            // against it.
            m_rowCodes[size_t(row)] = q.nCodeId;
        }
        ++row;
    }
    if (bulk) g.SetRedraw(TRUE);

    if (g.GetRowCount() > g.GetFixedRowCount() && newSel > 0) {
        // The selected product may lie beyond the grid's present rows; the first data row is
        // selected in that case.
        if (newSel >= g.GetRowCount()) newSel = g.GetFixedRowCount();
        const CCellID focus = g.GetFocusCell();
        if (focus.row != newSel) {
            g.SelectRows(CCellID(newSel, 0), FALSE, TRUE);
            g.SetFocusCell(newSel, 0);
        }
    }
    return 0;
}

void CGridManager::CancelPageRequest()
{
    if (m_nPageRequestId != 0) {
        WriteLog(3, u"REQ Cancel, ID:%d, CodeID:%d.", m_nPageRequestId, 0);
        CDataInterface::GetInstance()->SendCancelRequest(m_nPageRequestId, m_nPageRequestKey, 0);
    }
    // Cleared ids mean nothing is pending, so a second call sends no cancel.
    m_nPageRequestId = 0;
    m_nPageRequestKey = 0;
}

int CGridManager::CollectSubscriptionCodes(std::vector<DWORD>& out) const
{
    out.clear();
    for (int i = 0; i < kKDataMaxPageRows; ++i) {
        const DWORD code = m_pCurrent->rows[i].nCodeId;
        if (i < m_pCurrent->nCount && IsBoardProductTradable(code)) out.push_back(code);
    }
    // The list is filled even when -1 is returned: 40 tradable codes against 38 data rows give -1
    // with all 40 in out. Without a grid there is nothing to compare and the result is 0.
    if (m_pGrid && int(out.size()) != m_pGrid->GetRowCount() - m_pGrid->GetFixedRowCount()) return -1;
    return 0;
}

const tagQuote* CGridManager::GetSelectedQuote()
{
    if (!HasGridWindow()) return nullptr;
    CGridCtrl& g = *m_pGrid;
    const CCellSpan sel = g.GetSelectedCellSpan();
    const CCellSpan vis = g.GetVisibleDataCellSpan();
    if (!sel.IsValid() || !vis.IsValid()) return nullptr;
    const int r = sel.GetMinRow();
    // With one title row, the last data row's number equals the record count, so the upper bound
    // is inclusive.
    if (r < vis.GetMinRow() || r > g.GetRecordCount()) return nullptr;
    const LPARAM m = g.GetItemData(r, 0);
    if (m <= 0) return nullptr;
    for (int i = 0; i < m_pCurrent->nCount && i < kKDataMaxPageRows; ++i) {
        const tagQuote& q = m_pCurrent->rows[i];
        if (q.nCodeId != DWORD(m)) continue;
        auto product = FindBoardProduct(q.nCodeId);
        if (product && product->pSymbol)
            g.SetEditRange(float(product->pSymbol->MinVolume), float(product->pSymbol->MaxVolume));
        // The pointer leads into the current page, so its contents change when later refreshes
        // reuse that page.
        return &q;
    }
    return nullptr;
}

int CGridManager::FindRowByCode(DWORD code, BOOL select)
{
    if (!HasGridWindow()) return -1;
    CGridCtrl& g = *m_pGrid;
    for (int r = 1; r < g.GetRowCount(); ++r) {
        if (g.GetItemData(r, 0) != LPARAM(code)) continue;
        if (select) g.SelectDataRow(r);
        return r;
    }
    return -1;
}

void CGridManager::ResetRows(int n)
{
    if (!m_pGrid) return;
    CGridCtrl& g = *m_pGrid;
    g.DeleteNonFixedRows();
    // The new rows hold placeholders, so the remembered codes must go, or the next refresh could
    // skip rows as unchanged.
    m_rowCodes.clear();
    g.SetRedraw(FALSE);
    for (int i = 0; i < n; ++i) {
        const int r = g.InsertRow(u"---");
        if (r < 0) {
            // A failed insert leaves the record count as it was, but drawing still has to be
            // resumed.
            g.SetRedraw(TRUE, TRUE);
            return;
        }
        StyleDataRow(r);
    }
    if (n > 0) TipPriceColumns(TradeModeTip());
    g.SetRecordCount(n);
    g.SetFirstRecord(1);
    // Off unless the client's ini file sets it; when on, the rebuilt rows are requested at once,
    // sorted by the first column.
    if (GetClientIniInt(u"FUNCCTL", u"grid-sort", 0) != 0 && g.GetColumnCount() > 0) {
        g.SetSortColumn(0);
        g.SendPageRequest(g.GetFirstRecord(), g.GetRowCount() - g.GetFixedRowCount());
    }
    g.SetRedraw(TRUE, TRUE);
    g.Invalidate();
}

void CGridManager::SyncRowCount()
{
    if (!m_pGrid) return;
    CGridCtrl& g = *m_pGrid;
    g.SetRedraw(FALSE);
    // At most one of the two loops below does any work: rows are added or removed until the data
    // rows equal the record count.
    const int target = std::max(0, g.GetRecordCount());
    bool added = false;
    while (g.GetRowCount() - g.GetFixedRowCount() < target) {
        const int r = g.InsertRow(u"---");
        if (r < 0) break;
        StyleDataRow(r);
        for (int c = 0; c < g.GetColumnCount(); ++c) g.SetItemText(r, c, u"---");
        added = true;
    }
    if (added) g.AutoSizeRows();
    while (g.GetRowCount() - g.GetFixedRowCount() > target)
        if (!g.DeleteRow(g.GetRowCount() - 1)) break;
    // Forces every row to be rewritten at the next refresh; otherwise an unchanged quote could
    // leave "---" standing in its row.
    m_rowCodes.clear();
    g.SetRedraw(TRUE, TRUE);
    g.Invalidate();
}
