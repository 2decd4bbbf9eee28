// The live side of the board: change notifications, refreshes, the quote
// subscription of the products shown, the selection memory of each tab and
// the product linkage.
#include "quoteboard/ReportView.h"

#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/Log.h"
#include "core/SettingsBlobs.h"
#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "shell/MainView.h"
#include "tradesession/GoldTraderDlg.h"
#include "win/Sync.h"

// Chooses by change code how much to redo: mark the board for the timer, refresh the page in
// place, or load the tabs again. The codes that leave the switch normally then have the
// subscription checked, so a changed row count leads to a new one. It returns 0 before the page
// bar exists and for code 16, otherwise 1.
LRESULT CReportView::OnDataUpdate(WPARAM code, LPARAM)
{
    if (!m_pPageBar) return 0;
    switch (code) {
    case 1:
    case 3:
    case 30:
    case 40: Refresh(FALSE); break;
    case 4:
    // Just a mark; BOARD_TIMER_REFRESH picks it up, so a burst of these codes costs one refresh.
    case 12: m_bDirty = 1; break;
    case 13:
        // Code 13 also puts the focus back within the rows and subscribes again; code 14 leaves
        // both alone.
        if (GetBlockKey() == PAGE_KEY_FAVOURITES) RefreshAfterFavouritesChange(true);
        break;
    case 14:
        // Another block's rows are not the favourites' to change.
        if (GetBlockKey() == PAGE_KEY_FAVOURITES) RefreshAfterFavouritesChange(false);
        break;
    case 15: {
        const int before = m_pPageBar->GetActivePage();
        const CString name = GetCurrentPage().strName;
        LoadBlockTabs();
        // The tab is kept by its position. With position 5 and three tabs left, or with no active
        // tab, the first one is taken.
        const int index = (before < 0 || before >= m_pPageBar->GetPageCount()) ? 0 : before;
        m_pPageBar->SetActivePage(index);
        // Another block now stands at that position, so its content has to be shown as if its tab
        // had been activated.
        if (GetCurrentPage().strName != name) PostMessage(WM_PAGEWND_ACTIVATED, WPARAM(index), 0);
        break;
    }
    case 16: return 0;
    case 17:
        if (m_pPageBar) PostMessage(WM_PAGEWND_ACTIVATED, WPARAM(m_pPageBar->GetActivePage()), 0);
        break;
    case 21:
    case 152:
        // Tabs and rows follow the tradable products, which arrive with the
        // trade login: a block that gained or lost products is rebuilt.
        if (ReloadTabsIfProductsChanged()) {
        } else if (m_nListMode) {
            // Reached when no rebuild was needed; after a rebuild the rows are already fresh.
            Refresh(FALSE);
        } else {
            // The tiles get the change as code 152 even when it came in as 21.
            m_cellWnd.PostMessage(WM_DATA_CHANGED, 152, 0);
        }
        WriteLog(3, u"CReportView::OnDataUpdate Update Symbol-------wParam = %d", int(code));
        break;
    case 23: {
        const int index = m_pPageBar->GetActivePage();
        LoadBlockTabs();
        m_pPageBar->SetActivePage(index);
        m_grid.ReloadTitles();
        m_pPageBar->Invalidate(FALSE);
        Refresh(FALSE);
        break;
    }
    case 25: ApplyBlock(nullptr, 1); break;
    case 26: {
        // The dictionary came (again): tabs and rows follow its products.
        m_bDirty = 1;
        if (!ReloadTabsIfProductsChanged()) Refresh(FALSE);
        CGridCtrl* g = m_grid.GetGrid();
        // Row 1 is the first row below the title; its item data is the product code. 0 stands for
        // an empty list and links nothing.
        const LPARAM first = (g && g->GetRowCount() > 1) ? g->GetItemData(1, 0) : 0;
        if (first > 0) {
            ForwardLinkedProduct(DWORD(first), true);
            if (CMainView* mv = CMainView::GetMainView()) mv->PostMessage(WM_DATA_CHANGED, 30, 0);
        }
        // Rows may still be arriving, so the selection is restored and the subscription made once
        // more after three seconds. Setting the same timer id again restarts the wait.
        SetTimer(BOARD_TIMER_DICT, 3000);
        Resubscribe();
        break;
    }
    case 29: Refresh(TRUE); break;
    default: break;
    }
    if (m_bResubscribe || IsSubscriptionStale()) Resubscribe();
    return 1;
}

// Loads the tabs again, keeps or finds back the tab the person was on, and shows the block anew
// only if something differs. For example, with tabs A, B, C and B active, B goes: C moves to its
// index and stands in, and B is noted. When B returns while C is still shown, B is selected again.
bool CReportView::ReloadTabsIfProductsChanged()
{
    const int index = m_pPageBar->GetActivePage();
    const int tabs = m_pPageBar->GetPageCount();
    const CString current = GetCurrentPage().strName;
    if (current != m_strStandInTab) m_strVanishedTab.Empty();
    const CString name = m_strVanishedTab.IsEmpty() ? current : m_strVanishedTab;
    LoadBlockTabs();
    // The block shown stays shown when it is still there, in the order the
    // person chose for it. A block whose products are gone for a moment (the
    // trade side logging in again) is kept in mind until they are back.
    const bool back = !m_strVanishedTab.IsEmpty() && m_pPageBar->HasPage(m_strVanishedTab);
    const bool same = !name.IsEmpty() && m_pPageBar->HasPage(name);
    if (same) {
        m_pPageBar->SelectPageByName(name);
        m_strVanishedTab.Empty();
    } else {
        m_pPageBar->SetActivePage((index >= 0 && index < m_pPageBar->GetPageCount()) ? index : 0);
        m_strVanishedTab = name;
        m_strStandInTab = GetCurrentPage().strName;
    }
    const CGridCtrl* g = m_grid.GetGrid();
    const int rows = g ? g->GetRowCount() - g->GetFixedRowCount() : 0;
    const int shown = m_nListMode ? rows : int(m_cellWnd.GetActiveTiles().size());
    // No rebuild when no lost tab came back, the number of tabs is the same and as many products
    // are shown as the block has tradable ones.
    if (!back && m_pPageBar->GetPageCount() == tabs && shown == CountBlockProducts(true)) return false;
    OnShowTypeInner(same && !back);
    return true;
}

// Brings both views to the new number of favourites, applies the block's stored sort and fetches
// the page. With refocus it also repairs the focus row and subscribes again.
void CReportView::RefreshAfterFavouritesChange(bool refocus)
{
    CGridCtrl* g = m_grid.GetGrid();
    const int count = CountBlockProducts(true);
    if (g) {
        // The order counts: the record count first, then the rows made from it, and then the
        // focus, which is limited by the new row count.
        g->SetRecordCount(count);
        m_grid.SyncRowCount();
        if (refocus) {
            const CCellID f = g->GetFocusCell();
            // If the focus was on row 5 and the grid now has 5 rows, title included, it moves to
            // row 4, the last product.
            if (f.row >= g->GetFixedRowCount()) g->SetFocusCell(std::min(f.row, g->GetRowCount() - 1), 0);
        }
    }
    m_pPageBar->Invalidate(FALSE);
    if (!m_nListMode) {
        const tagPageInfo page = GetCurrentPage();
        m_cellWnd.SetPage(count, &page);
        m_cellWnd.SendMessage(WM_DATA_CHANGED, DC_USER_CONFIG, 0);
        m_cellWnd.Invalidate(FALSE);
    }
    tagPageAttr attr;
    m_pPageBar->GetPageAttributes(attr, GetBlockKey());
    // A record without a direction has 0 there and is sorted with direction 1.
    ApplyBlockSort(attr.nKind, attr.nVisible ? attr.nVisible : 1);
    Refresh(TRUE);
    if (refocus) Resubscribe();
}

// Fetches the current page for the view that is shown; a window given by the caller matters to the
// list alone. It does nothing without a valid page.
void CReportView::Refresh(BOOL force, const GV_PAGEREQUEST* window)
{
    if (!HasValidPage()) return;
    const tagPageInfo page = GetCurrentPage();
    if (m_nListMode) {
        // A request still pending from the hidden view is dropped, so it can't fetch for a view
        // nobody sees. The other branch does the same for the grid.
        m_cellWnd.CancelPendingPageRequest();
        m_grid.UpdateMarketDataEx(page, window, force);
    } else {
        m_grid.CancelPageRequest();
        m_cellWnd.UpdateRptMarketData(page, force);
    }
    // Comes last, because the row of a restored layout may have arrived with this very refresh.
    TakeRestoredSelection();
}

// Sets a block up from the start: rows and first record, stored sort, the caller's own sort if
// given, fetch, subscription. The sort has to stand before the fetch, since the page is fetched in
// that order.
void CReportView::ApplyBlock(const GV_PAGEREQUEST* window, int topRecord, const std::function<void()>& sortAfter)
{
    if (!HasValidPage()) return;
    if (m_nListMode) {
        ApplyBlockGridFlags();
        if (CGridCtrl* g = m_grid.GetGrid()) {
            g->SortByDefaultColumn();
            const int count = CountBlockProducts(true);
            m_grid.ResetRows(count);
            // A first record that is negative or beyond the block starts at 1: with 12 products,
            // 15 becomes 1 and 12 stays.
            g->SetFirstRecord((topRecord < 0 || topRecord > count) ? 1 : topRecord);
        }
    } else if (CGridCtrl* g = m_grid.GetGrid()) {
        // The tiles follow the grid's sort, which starts at the block's
        // default column as the grid's would.
        g->SetDefaultSortById(GetBlockKey() == PAGE_KEY_FAVOURITES);
        g->SortByDefaultColumn();
    }
    tagPageAttr attr;
    m_pPageBar->GetPageAttributes(attr, GetBlockKey());
    ApplyBlockSort(attr.nKind, attr.nVisible == 2 ? 2 : 1);
    if (sortAfter) sortAfter();
    Refresh(TRUE, window);
    Resubscribe();
    m_grid.RefreshLayout();
}

void CReportView::ApplyBlockSort(int column, int direction)
{
    // When the client ini sets this key to 0, the stored sort is neither applied nor overwritten
    // here.
    if (GetClientIniInt(u"FUNCCTL", u"reportviewsort", 1) == 0 || !HasValidPage()) return;
    RememberBlockSort(column, direction);
    // One sort for both views: the tiles read the grid's.
    m_grid.SetSortMark(column, direction);
}

// The record is kept under the block's key, so each block has its own sort. A direction other than
// 2 is stored as 1.
void CReportView::RememberBlockSort(int column, int direction)
{
    if (!HasValidPage()) return;
    // The block's sort record: its column and, beside it, its direction.
    tagPageAttr attr;
    attr.nKey = int32_t(GetBlockKey());
    attr.nKind = column;
    attr.nVisible = direction == 2 ? 2 : 1;
    m_pPageBar->SetPageAttributes(GetBlockKey(), attr);
}

// Refreshes at most once in 5000 ticks and returns 1 when it did. The tick source must be set
// before the first call.
int CReportView::RequestRefresh()
{
    const DWORD now = m_tick();
    // 0 means that no refresh has run yet. The unsigned difference also holds when the counter
    // wraps: from 0xFFFFFF00 to 0x100 is 0x200, or 512 ticks.
    if (m_dwLastRefresh != 0 && now - m_dwLastRefresh < 5000) return 0;
    // A tick of exactly 0 is stored as 1, because 0 is taken as the mark for no refresh yet.
    m_dwLastRefresh = now ? now : 1;
    Refresh(TRUE);
    return 1;
}

// Compares counts, not codes: the rows or tiles in view against the products last subscribed.
bool CReportView::IsSubscriptionStale() const
{
    if (m_nListMode) {
        const CGridCtrl* g = const_cast<CGridManager&>(m_grid).GetGrid();
        const int rows = g ? g->GetRowCount() - g->GetFixedRowCount() : 0;
        return rows != int(m_subscribed.size());
    }
    return const_cast<CDeepReportWnd&>(m_cellWnd).GetActiveTiles().size() != m_subscribed.size();
}

// Replaces the whole subscription: the old codes go out, those of the shown view go in, and one
// send follows. m_subscribed must hold exactly what was added, as the next call removes by that
// list.
void CReportView::Resubscribe()
{
    CDataInterface* di = CDataInterface::GetInstance();
    di->m_subscription.RemoveCodes(false, 0, m_subscribed);
    std::vector<DWORD> codes;
    const int mismatch =
        m_nListMode ? m_grid.CollectSubscriptionCodes(codes) : m_cellWnd.CollectSubscriptionCodes(codes);
    // A mismatch reported while collecting asks for another try, which OnDataUpdate makes on a
    // later change.
    m_bResubscribe = mismatch != 0 ? 1 : 0;
    di->m_subscription.AddCodes(false, 0, codes);
    m_subscribed = std::move(codes);
    di->SendSubscription(true);
}

// The product that commands and the tab memory refer to, or 0. For the list it comes from the
// focus row's item data, so it doesn't depend on a filled quote.
DWORD CReportView::CurrentRowCode() const
{
    // With the tiles shown the hidden grid's focus says nothing: the
    // selected tile is the product a command means.
    if (!m_nListMode) {
        IBoardTile* t = const_cast<CDeepReportWnd&>(m_cellWnd).GetHost().GetSelectedTile();
        return t ? t->GetProductCode() : 0;
    }
    const CGridCtrl* g = const_cast<CGridManager&>(m_grid).GetGrid();
    if (!g) return 0;
    const CCellID f = g->GetFocusCell();
    // A focus on a title row or beyond the rows means no product.
    if (f.row < g->GetFixedRowCount() || f.row >= g->GetRowCount()) return 0;
    const LPARAM code = g->GetItemData(f.row, 0);
    return code > 0 ? DWORD(code) : 0;
}

// Without a product or without the trade dialog the linked product stays as it is.
void CReportView::ForwardToLinkage(DWORD code)
{
    if (!code || !GetGoldTraderDlg()) return;
    if (CMainView* mv = CMainView::GetMainView()) mv->SetLinkedProduct(code, true);
}

// Passes the newly chosen product to the linkage and notes its row and code for the tab.
// RestoreSelection uses the row, while OnRowProduct uses the code to find the product after the
// rows have moved.
void CReportView::OnSelectionChanged()
{
    // The person chose a row: what a restored layout left gives way.
    m_nRestoredCode = 0;
    if (!HasValidPage()) return;
    if (const tagQuote* q = m_grid.GetSelectedQuote(); q && q->nFilled) ForwardToLinkage(q->nCodeId);
    const int tab = m_pPageBar->GetActivePage();
    // The memory has kBoardMaxTabs slots; a tab beyond them keeps no selection.
    if (tab < 0 || tab >= kBoardMaxTabs) return;
    tagTabMemory& mem = m_tabs[size_t(tab)];
    if (CGridCtrl* g = m_grid.GetGrid()) mem.nFocusRow = g->GetFocusCell().row;
    mem.nCode = int32_t(CurrentRowCode());
    mem.bRemembered = 1;
}

void CReportView::RestoreSelection()
{
    if (!m_pPageBar) return;
    const int tab = m_pPageBar->GetActivePage();
    CGridCtrl* g = m_grid.GetGrid();
    if (tab < 0 || tab >= kBoardMaxTabs || !g) return;
    const int row = m_tabs[size_t(tab)].nFocusRow;
    // A tab without a remembered choice has row 0, the title, and so leaves the focus where it is.
    // A row past the end, after the block has shrunk, does the same.
    if (row >= g->GetFixedRowCount() && row < g->GetRowCount()) {
        g->EnsureVisible(row, 0);
        g->SetFocusCell(row, 0);
    }
    // The list's restored focus row is the product the linked charts follow;
    // the tiles keep theirs until a person picks one, so re-showing them (a
    // skin or trade-mode change) leaves the charts' product alone.
    if (m_nListMode) ForwardToLinkage(CurrentRowCode());
}

// Answers the grid's report on its rows: 1 shows the block again, 2 checks that the tab's
// remembered product is still the current one and selects it again if its row has moved.
LRESULT CReportView::OnRowProduct(WPARAM wParam, LPARAM)
{
    if (!HasValidPage()) return 0;
    // The refreshes this answer runs report no further change (no loop).
    ++m_grid.m_nQuietReports;
    if (wParam == 1) {
        OnShowTypeInner();
    } else if (wParam == 2) {
        const int tab = m_pPageBar->GetActivePage();
        if (tab >= 0 && tab < kBoardMaxTabs) {
            tagTabMemory& mem = m_tabs[size_t(tab)];
            const DWORD c = CurrentRowCode();
            CGridCtrl* g = m_grid.GetGrid();
            // No product was remembered for this tab, so there is none to look for.
            if (mem.nCode == -1) {
                if (mem.nFocusRow == 1 && g && g->GetRowCount() > 1 && DWORD(g->GetItemData(1, 0)) == c)
                    OnShowTypeInner();
            } else if (DWORD(mem.nCode) != c && m_grid.FindRowByCode(DWORD(mem.nCode), FALSE) >= 0) {
                SelectProductInBlocks(DWORD(mem.nCode));
                // Read back from the grid instead of assumed, as the selection may have ended on
                // another row.
                mem.nCode = int32_t(CurrentRowCode());
                mem.bRemembered = 1;
            }
        }
    }
    // Must be reached on every path after the increment; a return in between would leave the
    // reports muted.
    --m_grid.m_nQuietReports;
    return 0;
}

// The request is read through a pointer during this call and not kept. Its sort is stored before
// the refresh fetches the page.
LRESULT CReportView::OnPageRequest(WPARAM wParam, LPARAM)
{
    if (!wParam) return 0;
    const auto* window = reinterpret_cast<const GV_PAGEREQUEST*>(wParam);
    // The order asked for (a column title clicked) is the block's own: the
    // tab shows it again when the person comes back to it.
    RememberBlockSort(window->nSortColumnId, window->nSortDirection);
    Refresh(TRUE, window);
    return 0;
}

void CReportView::OnTimer(UINT_PTR id)
{
    if (id == BOARD_TIMER_REFRESH) {
        if (m_bDirty) {
            Refresh(FALSE);
            m_bDirty = 0;
        }
    } else if (id == BOARD_TIMER_DICT) {
        // This timer is meant to fire once, so it is stopped before the work starts.
        KillTimer(BOARD_TIMER_DICT);
        RestoreSelection();
        if (CMainView* mv = CMainView::GetMainView()) mv->PostMessage(WM_DATA_CHANGED, 30, 0);
        Resubscribe();
    }
}

// In list mode the product comes from the selected quote, not from the focus row as in
// CurrentRowCode.
DWORD CReportView::GetSelectedProduct()
{
    if (m_nListMode) {
        const tagQuote* q = m_grid.GetSelectedQuote();
        return q ? q->nCodeId : 0;
    }
    IBoardTile* t = m_cellWnd.GetHost().GetSelectedTile();
    return t ? t->GetProductCode() : 0;
}

// Selects the product, changing to another block if needed. It notes beforehand whether the block
// shown had the product, to tell afterwards whether the tab was changed for it.
void CReportView::SelectProduct(DWORD nCodeId)
{
    bool had = false;
    CFenLei& fenLei = CData::GetInstance()->m_fenLei;
    if (m_pPageBar) had = fenLei.ContainsCode(GetBlockKey(), nCodeId);
    SelectProductInBlocks(nCodeId);
    // The new tab's block has the product but its row hasn't come yet. The code is put into the
    // tab's memory, and OnRowProduct selects it once the row is there.
    if (!had && m_pPageBar && fenLei.ContainsCode(GetBlockKey(), nCodeId) && m_grid.FindRowByCode(nCodeId, FALSE) < 0) {
        const int tab = m_pPageBar->GetActivePage();
        if (tab >= 0 && tab < kBoardMaxTabs) {
            m_tabs[size_t(tab)].nCode = int32_t(nCodeId);
            m_tabs[size_t(tab)].bRemembered = 1;
        }
    }
}

// Looks in the current block first and then through the other tabs in order, taking the first
// whose block contains the product. Nothing happens if it is already the current one.
void CReportView::SelectProductInBlocks(DWORD code)
{
    if (!m_pPageBar || CurrentRowCode() == code) return;
    CFenLei& fenLei = CData::GetInstance()->m_fenLei;
    const int type = CConfig::GetInstance()->m_nPrdType;
    auto remember = [&](int row) {
        const int tab = m_pPageBar->GetActivePage();
        if (tab >= 0 && tab < kBoardMaxTabs) m_tabs[size_t(tab)].nFocusRow = row;
    };
    // For product types 3 and 5 the other tabs aren't searched; the product is looked for among
    // the current rows alone.
    if (type != 3 && type != 5 && !fenLei.ContainsCode(GetBlockKey(), code)) {
        const int original = m_pPageBar->GetActivePage();
        for (int i = 0; i < m_pPageBar->GetPageCount(); ++i) {
            if (i == original) continue;
            // The block key is that of the active page, so each tab is made active to be tested.
            // The favourites are passed over as a target.
            m_pPageBar->SetActivePage(i);
            const DWORD key = GetBlockKey();
            if (key == PAGE_KEY_FAVOURITES || !fenLei.ContainsCode(key, code)) continue;
            // The rows of the new block must be loaded before the product can be found among them.
            OnShowTypeInner();
            const int row = m_grid.FindRowByCode(code, TRUE);
            if (row >= 0) remember(row);
            RestoreSelection();
            return;
        }
        // No other block has the product, so the tab bar goes back to where it was; the rows were
        // not touched.
        m_pPageBar->SetActivePage(original);
        return;
    }
    const int row = m_grid.FindRowByCode(code, TRUE);
    if (row >= 0) {
        remember(row);
        RestoreSelection();
    }
}
