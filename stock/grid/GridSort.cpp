// Sorting the data rows by one column, by the grid itself or, for an owner
// that keeps the rows in its own order, by handing the request to the owner.
#include "grid/GridCtrl.h"

#include <cstdlib>
#include <cwchar>

namespace {

int Sign(long long d) { return d < 0 ? -1 : (d > 0 ? 1 : 0); }

// The C runtime's wide text-to-long: blanks, an optional sign, digits up to
// the first other character; 0 without digits. Saturates instead of
// overflowing.
long WideToLong(LPCTSTR s)
{
    // Null counts as 0, like a text without digits.
    if (!s) return 0;
    while (*s == u' ' || *s == u'\t' || *s == u'\n' || *s == u'\r' || *s == u'\v' || *s == u'\f') ++s;
    bool negative = false;
    if (*s == u'+' || *s == u'-') negative = *s++ == u'-';
    long long v = 0;
    for (; *s >= u'0' && *s <= u'9'; ++s) {
        v = v * 10 + (*s - u'0');
        // Capping after each digit keeps the next multiplication within range. The cap is one
        // above the positive limit so that the negative limit can be reached: "99999999999" gives
        // 2147483647, with a minus sign -2147483648.
        if (v > 0x80000000LL) v = 0x80000000LL;
    }
    if (negative) v = -v;
    if (v > 0x7FFFFFFFLL) v = 0x7FFFFFFFLL;
    return static_cast<long>(v);
}

double WideToDouble(LPCTSTR s)
{
    if (!s) return 0.0;
    const std::string narrow = CString(s).ToUtf8();
    return std::strtod(narrow.c_str(), nullptr);
}

} // namespace

int CGridCtrl::pfnCellTextCompare(const CGridCellBase* a, const CGridCellBase* b, LPARAM)
{
    // A missing cell compares equal to everything, here and in the other comparisons, so sorting
    // gives it no definite place.
    if (!a || !b) return 0;
    LPCTSTR x = a->GetText(), y = b->GetText();
    for (;; ++x, ++y) {
        // A null text reads as empty. Code units are compared by value, so case matters and "Z"
        // sorts before "a"; a text that is the beginning of another comes first.
        const char16_t cx = x ? *x : 0, cy = y ? *y : 0;
        if (cx != cy) return cx < cy ? -1 : 1;
        if (cx == 0) return 0;
    }
}

int CGridCtrl::pfnCellNumericCompare(const CGridCellBase* a, const CGridCellBase* b, LPARAM)
{
    if (!a || !b) return 0;
    // The subtraction is done in long long, since the difference of two extreme values would not
    // fit a 32-bit long.
    return Sign(static_cast<long long>(WideToLong(a->GetText())) - WideToLong(b->GetText()));
}

int CGridCtrl::pfnCellDecimalCompare(const CGridCellBase* a, const CGridCellBase* b, LPARAM)
{
    if (!a || !b) return 0;
    const float d = static_cast<float>(WideToDouble(a->GetText())) - static_cast<float>(WideToDouble(b->GetText()));
    // Values no more than this far apart count as equal, so 1.00005 and 1.0 are not swapped.
    const float t = 0.0001f;
    return d > t ? 1 : (d < -t ? -1 : 0);
}

int CGridCtrl::pfnCellDataCompare(const CGridCellBase* a, const CGridCellBase* b, LPARAM)
{
    if (!a || !b) return 0;
    // Only the low 32 bits count, and they are unsigned: data of -1 becomes 4294967295 and ranks
    // highest.
    const auto x = static_cast<uint32_t>(a->GetData()), y = static_cast<uint32_t>(b->GetData());
    return x < y ? -1 : (x > y ? 1 : 0);
}

BOOL CGridCtrl::SortItems(int nCol, BOOL bAscending, LPARAM data, BOOL bNotify)
{
    if (nCol >= 0 && nCol < m_nCols) {
        const auto* head = dynamic_cast<const CGridCell*>(GetCell(m_nHeaderRow, nCol));
        if (head && head->IsNotSortable()) return FALSE;
    }
    if (m_bOwnerSort) {
        const CGridCellBase* head = GetCell(m_nHeaderRow, nCol);
        const int id = head ? static_cast<int>(head->GetData()) : -1;
        // A column whose header data is listed in m_LocalSortIds is sorted here without a request.
        // For other columns the rows stay as they are, and TRUE means that the sort was taken on,
        // not that rows have moved.
        if (m_LocalSortIds.count(id)) {
            bNotify = FALSE;
        } else {
            m_bAscending = bAscending;
            SetSortColumn(nCol, bNotify);
            ClearSelectedCells();
            SetFocusCell(-1, -1);
            return TRUE;
        }
    }

    PFNCELLCOMPARE compare = nullptr;
    switch (GetColumnKind(nCol)) {
    case 1: compare = pfnCellTextCompare; break;
    case 2: compare = pfnCellNumericCompare; break;
    case 3: compare = pfnCellDecimalCompare; break;
    case 4: compare = pfnCellDataCompare; break;
    default: break;
    }
    BOOL result = FALSE;
    if (compare) {
        m_bAscending = bAscending;
        SetSortColumn(nCol, bNotify);
        // The marks live in the cell objects and travel with their rows, while the selection map
        // and the focus hold coordinates. Both are cleared before any row moves, or they would
        // point at the wrong cells.
        ClearSelectedCells();
        SetFocusCell(-1, -1);
        DropStaleAnchors();
        // With fewer than two data rows the sort column still changes, but the result stays FALSE.
        if (nCol < m_nCols && m_nRows - m_nFixedRows >= 2) {
            SortRows(compare, nCol, bAscending, data, m_nFixedRows, m_nRows - 1);
            result = TRUE;
        }
    }
    if (m_bStripes) ApplyRowStripes(-1);
    return result;
}

// Cells, heights and row data are parallel arrays and must be swapped together. Each cell also
// stores its own coordinates, which are set anew afterwards.
void CGridCtrl::SwapRows(int a, int b)
{
    if (a == b) return;
    std::swap(m_RowData[static_cast<size_t>(a)], m_RowData[static_cast<size_t>(b)]);
    std::swap(m_arRowHeights[static_cast<size_t>(a)], m_arRowHeights[static_cast<size_t>(b)]);
    std::swap(m_arRowData[static_cast<size_t>(a)], m_arRowData[static_cast<size_t>(b)]);
    for (int r : {a, b})
        if (GridRow* row = m_RowData[static_cast<size_t>(r)].get())
            for (auto& cell : *row)
                if (cell) cell->SetCoords(r, cell->GetCol());
}

// Quicksort over the rows low to high, both included. Keys 3, 1, 2 ascending: the pivot is 1, the
// outer rows swap to 1, 3, 2, and the remaining range 3, 2 goes on the stack and ends as 2, 3.
// Equal keys may change their order.
void CGridCtrl::SortRows(PFNCELLCOMPARE compare, int nCol, BOOL bAscending, LPARAM data, int low, int high)
{
    // An explicit stack keeps a long sorted run from nesting deeply.
    std::vector<std::pair<int, int>> todo{{low, high}};
    while (!todo.empty()) {
        const auto [lo, hi] = todo.back();
        todo.pop_back();
        if (hi <= lo) continue;
        // The pivot is the cell object itself, which moves with its row.
        const CGridCellBase* pivot = GetCell((lo + hi) / 2, nCol);
        int i = lo, j = hi;
        while (i <= j) {
            if (bAscending) {
                while (i < hi && compare(GetCell(i, nCol), pivot, data) < 0) ++i;
                while (j > lo && compare(GetCell(j, nCol), pivot, data) > 0) --j;
            } else {
                while (i < hi && compare(GetCell(i, nCol), pivot, data) > 0) ++i;
                while (j > lo && compare(GetCell(j, nCol), pivot, data) < 0) --j;
            }
            if (i <= j) {
                // Rows with equal keys stay put, but both indexes still move on, otherwise the
                // loop would not end.
                if (compare(GetCell(i, nCol), GetCell(j, nCol), data) != 0) SwapRows(i, j);
                ++i;
                --j;
            }
        }
        if (lo < j) todo.emplace_back(lo, j);
        if (i < hi) todo.emplace_back(i, hi);
    }
}

void CGridCtrl::SetSortColumn(int nCol, BOOL bNotify)
{
    if (m_nSortColumn >= 0) InvalidateCellRect(m_nHeaderRow, m_nSortColumn);
    m_nSortColumn = nCol;
    InvalidateCellRect(m_nHeaderRow, nCol);
    if (const CGridCellBase* head = GetCell(m_nHeaderRow, nCol))
        if (head->GetData() != -1) m_nSortColumnId = static_cast<int>(head->GetData());
    if (nCol != -1 && bNotify) SendPageRequest(m_nFirstRecord, m_nRows - m_nFixedRows);
}

// Only moves the sort mark: no rows are sorted and no request is sent. The id is kept even if no
// header carries it; the column is then -1. The first matching header wins.
void CGridCtrl::SetSortColumnById(int nId)
{
    m_nSortColumnId = nId;
    int found = -1;
    for (int c = 0; c < m_nCols; ++c) {
        const CGridCellBase* head = GetCell(m_nHeaderRow, c);
        if ((head ? static_cast<int>(head->GetData()) : -1) == nId) {
            found = c;
            break;
        }
    }
    if (m_nSortColumn >= 0) InvalidateCellRect(m_nHeaderRow, m_nSortColumn);
    m_nSortColumn = found;
    InvalidateCellRect(m_nHeaderRow, found);
}

void CGridCtrl::SortByDefaultColumn()
{
    if (!m_bSortOnClick) return;
    // Column 0 is used when the search is off or finds no header.
    int col = 0;
    if (m_bDefaultSortById) {
        for (int c = 0; c < m_nCols; ++c) {
            const CGridCellBase* head = GetCell(m_nHeaderRow, c);
            if (head && head->GetData() == 26) {
                col = c;
                break;
            }
        }
    }
    const CGridCellBase* head = GetCell(m_nHeaderRow, col);
    if (!head || head->GetData() == -1) return;
    // Notification is off, so this sort sends no page request.
    SortItems(col, TRUE, 0, FALSE);
    if (IsWindow(m_hWnd)) Invalidate(TRUE);
}
