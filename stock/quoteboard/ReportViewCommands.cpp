// What the user does on the board besides switching tabs: menus, commands,
// favourites, column toggles, clicks on price cells, lot edits, reordering
// favourites by dragging rows, and the tile host's notices.
#include "quoteboard/ReportView.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/SettingsBlobs.h"
#include "core/StockPublic.h"
#include "core/StringConv.h"
#include "core/UserUsageHabit.h"
#include "grid/GridCellCombo.h"
#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "platform/TextRes.h"
#include "shell/LayoutManager.h"
#include "shell/MainView.h"
#include "shell/MessageBoxes.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeSettings.h"
#include "widgets/PngMenu.h"
#include "win/ControlMessages.h"
#include "win/PopupWindow.h"

#include <cmath>
#include <cstring>

namespace {

// One switchable column: its id in the visible column list and the width it gets when it is
// switched on. A toggle is known by its index in the table below, and that same index is its slot
// in m_toggles and its offset from ID_BOARD_TOGGLE_FIRST.
struct tagColumnToggle
{
    int id;
    int width;
};
// "自选股最多只能添加%d个，数量超出" and its translations.
constexpr UINT IDS_FAVOURITES_FULL = 72502;
// The order is fixed by the command ids: command 52224 is index 2, so it switches column 5 with a
// width of 140. The texts in BuildGridMenu follow the same order, so moving an entry means moving
// its text and its command too.
constexpr tagColumnToggle kToggles[6] = {{10, 65}, {11, 65}, {5, 140}, {15, 65}, {16, 65}, {14, 65}};

// Appends at the end by using the present item count as the position. A disabled entry is greyed
// and stays in the menu, so the positions of the entries after it don't shift.
void AddMenuItem(CPngMenu& menu, UINT id, const CString& text, bool enabled = true, bool checked = false)
{
    UINT flags = MF_BYPOSITION | MF_STRING;
    if (!enabled) flags |= MF_GRAYED;
    if (checked) flags |= MF_CHECKED;
    menu.InsertItem(UINT(menu.GetItemCount()), flags, id, text);
}

} // namespace

// Fills the menu without showing it; ShowGridMenu tracks it and hands the chosen id to
// OnBoardCommand. What is offered depends on whether the tab is the favourites block, on whether a
// row is selected and on the configured product type.
void CReportView::BuildGridMenu(CPngMenu& menu)
{
    const bool fav = GetBlockKey() == PAGE_KEY_FAVOURITES;
    // Without a valid page the row counts as not selected, so the tests below must allow for null.
    const tagQuote* row = HasValidPage() ? m_grid.GetSelectedQuote() : nullptr;
    const int type = CConfig::GetInstance()->m_nPrdType;
    if (!fav)
        AddMenuItem(menu, ID_BOARD_ADD_FAVOURITE, LoadLangText(72001));
    else if (type != 3 && type != 5)
        AddMenuItem(menu, ID_BOARD_FAVOURITES_MANAGER, LoadLangText(72002));
    // The null test has to come first, because the class bytes are read through the row.
    const bool quoteOnly = row && row->cls[0] == 3;
    const bool noRowOnFav = fav && !row;
    AddMenuItem(menu, ID_BOARD_SPECIFICATION, LoadTextResText(7510),
                !(noRowOnFav || quoteOnly || GetBlockKey() == 525059));
    const CString texts[6] = {LoadTextResText(64300), LoadTextResText(64303), LoadTextResText(40800),
                              LoadLangText(314),      LoadLangText(315),      LoadTextResText(64306)};
    for (int k = 0; k < 6; ++k) {
        const UINT id = ID_BOARD_TOGGLE_FIRST + UINT(k);
        // 52224 is the third toggle, column 5. It is greyed on a favourites tab with no selected
        // row; the other five can be switched without a row.
        const bool enabled = !(id == 52224 && noRowOnFav);
        AddMenuItem(menu, id, texts[k], enabled, m_toggles[size_t(k)] != 0);
    }
    // The entries are greyed by position, not by id, so an entry inserted further up changes which
    // ones this reaches. GetItem may answer null, hence the test.
    if (m_bMaximised)
        for (int pos : {3, 4})
            if (tagPNGMENUITEM* it = menu.GetItem(pos)) it->bEnabled = 0;
}

CString BoardFavouritesFullText()
{
    CString text;
    text.Format(CTextRes::GetInstance()->LoadStringW(IDS_FAVOURITES_FULL).GetString(), kBoardFavouritesLimit);
    return text;
}

// Adds the selected product of the shown mode, list or tiles, to the favourites block and saves
// the store. Both limits are reported to the user in a message box, and neither refusal reaches
// Save.
void CReportView::OnAddFavourite()
{
    CZiXuan& fav = CData::GetInstance()->m_ziXuan;
    const CString block = kFavouritesBlockName;
    // Tested before the selection is read, so a full block is reported even with nothing selected.
    // With 19 products one more goes in; with 20 the message appears.
    if (fav.GetBlockCodeCount(block) >= kBoardFavouritesLimit) {
        ShowMessageBoxOwned(BoardFavouritesFullText(), 0, nullptr);
        return;
    }
    const DWORD code = GetSelectedProduct();
    if (code == 0) return;
    // The store's own limit (the held products' block is the one that meets it).
    if (fav.AddCode(block, int32_t(code)) == CZiXuan::ZX_FULL) {
        CString text;
        text.Format(u"%s%d,%s", LoadLangText(33640).GetString(), CZiXuan::kMaxCodes,
                    LoadLangText(33642).GetString());
        ShowMessageBoxOwned(text, 0, nullptr);
        return;
    }
    fav.Save();
}

// Works on the favourites tab alone: the page's name doubles as the block name in the store. The
// quote subscription is built anew at the end, as the set of products shown may have changed.
void CReportView::OnRemoveFavourite()
{
    if (!HasValidPage() || GetBlockKey() != PAGE_KEY_FAVOURITES) return;
    CZiXuan& fav = CData::GetInstance()->m_ziXuan;
    fav.RemoveCode(GetCurrentPage().strName, int32_t(GetSelectedProduct()));
    fav.Save();
    Resubscribe();
}

// Flips one switch and then brings the visible column list into line with all six switches. Ids
// outside the toggle range are ignored, which also keeps the index below within the array.
void CReportView::OnToggleColumn(UINT id)
{
    if (id < ID_BOARD_TOGGLE_FIRST || id > ID_BOARD_TOGGLE_LAST) return;
    const size_t k = id - ID_BOARD_TOGGLE_FIRST;
    m_toggles[k] = m_toggles[k] ? 0 : 1;
    ColumnPairList& cols = VisibleColumns();
    // Each switch is compared with the list, so a column is neither added twice nor erased when
    // absent. A column switched on again goes to the end of the list with its table width, not
    // back to its former place.
    for (size_t i = 0; i < 6; ++i) {
        const auto [cid, width] = kToggles[i];
        auto it = std::find_if(cols.begin(), cols.end(), [c = cid](const auto& e) { return e.first == c; });
        if (m_toggles[i] && it == cols.end())
            cols.emplace_back(cid, width);
        else if (!m_toggles[i] && it != cols.end())
            cols.erase(it);
    }
    // Sent once, after the list is complete, so that listeners don't see a half-changed set of
    // columns.
    CConfig::GetInstance()->NotifyColumnsChanged();
}

// Builds a chart layout record for the product and the current block. With linked set it is first
// offered to the layout manager; if that declines, or linked is false, the record is posted to the
// parent as a request to switch this view's kind.
void CReportView::OpenProductView(int mode, bool linked)
{
    DWORD code = GetSelectedProduct();
    if (!code) {
        // With nothing selected the first product of the shown mode's page stands in. An empty
        // page leaves the code at 0 and nothing opens.
        if (m_nListMode)
            code = m_grid.CurrentPage().nCount > 0 ? m_grid.CurrentPage().rows[0].nCodeId : 0;
        else
            code = m_cellWnd.GetQuotes().nCount > 0 ? m_cellWnd.GetQuotes().rows[0].nCodeId : 0;
    }
    if (!code) return;
    LayoutRecord rec = NewLayoutRecord(VIEW_KIND_CHART, kChartFixedSize);
    auto* c = reinterpret_cast<tagChartPageLayout*>(rec.get());
    c->base.bMaximised = m_bMaximised;
    c->base.bLinkage = m_bLinkage;
    c->nBlockOffset = kChartFixedSize;
    c->nCodeId = int32_t(code);
    const tagPageInfo page = GetCurrentPage();
    // The low three bytes of the page key become the class bytes, lowest first: key 0x030201 gives
    // cls[0] = 1, cls[1] = 2, cls[2] = 3.
    const DWORD key = DWORD(page.nKey) & 0xFFFFFF;
    c->cls[0] = BYTE(key & 0xFF);
    c->cls[1] = BYTE((key >> 8) & 0xFF);
    c->cls[2] = BYTE((key >> 16) & 0xFF);
    c->nChartMode = mode;
    c->nSwitch1 = -1;
    // The name is cut to 29 characters, the most this code writes into the record's name field.
    const int n = std::min(page.strName.GetLength(), 29);
    std::copy_n(page.strName.GetString(), n, c->szBlockName);
    c->nSwitch2 = c->nSwitch3 = -1;
    // Either mark is enough: 255 in the page's reserved field or 255 as the lowest byte of its
    // key.
    c->bFavBlock = (page.nReserved == 255 || c->cls[0] == 255) ? 1 : 0;
    CMainView* mv = CMainView::GetMainView();
    if (linked && mv && mv->GetLayoutManager().ApplyProductToAll(rec, this)) return;
    // release() gives the record up to the message, so it must not be touched afterwards. The
    // lambda takes the raw pointer back into a LayoutRecord, which frees it when PostMessageOwned
    // calls it.
    if (CWnd* parent = GetParent())
        PostMessageOwned(parent->GetSafeHwnd(), WM_SWITCH_VIEW_KIND,
                         reinterpret_cast<WPARAM>(static_cast<CBusinessWnd*>(this)),
                         reinterpret_cast<LPARAM>(rec.release()),
                         [](WPARAM, LPARAM l) { LayoutRecord owned(reinterpret_cast<tagBusinessWndLayout*>(l)); });
}

// Sorts a left click into three cases: a price cell opens an order ticket, the corner cell of the
// title row changes the display mode, and any other title sorts.
void CReportView::OnGridClick(int row, int col)
{
    CGridCtrl* g = m_grid.GetGrid();
    if (!g) return;
    if (row >= g->GetFixedRowCount()) {
        const int id = m_grid.ColumnIdAt(col);
        // Columns are told apart by id, not by position, because toggles and the column editor can
        // move them. Ids 2 and 3 open a ticket; a click on any other data cell ends here.
        if (id != 2 && id != 3) return;
        const tagQuote* q = m_grid.GetSelectedQuote();
        // A row whose quote has not been filled yet opens no ticket.
        if (!q || !q->nFilled) return;
        if (CGoldTraderDlg* dlg = GetGoldTraderDlg()) {
            tagSymbolTradeInfo info;
            CTradeData::GetInstance()->GetSymbolTradeInfo(q->nCodeId, info);
            // The clicked column picks the ticket's second argument: column id 2 passes 1, column
            // id 3 passes 2.
            dlg->OpenOrderTicket(q->nCodeId, BYTE(id == 2 ? 1 : 2), 0, info.strTradeName.ToUtf8());
        }
    } else if (row == 0 && col == 0) {
        WriteLog(1, u"click reportview head");
        CConfig::GetInstance()->CycleDisplayMode();
        Refresh(FALSE);
    } else if (row == 0 && col > 0 && col < g->GetColumnCount()) {
        // Any other title sorts by its column: largest first, and the same
        // title again turns the order round. The grid moves its sort mark and
        // asks this view for the page in the new order.
        const BOOL ascending = g->GetSortColumn() == col ? !g->GetSortAscending() : FALSE;
        g->SortItems(col, ascending, 0, TRUE);
        g->Invalidate(TRUE);
    }
}

// Takes the text of an edited lots cell and stores its number for the selected product. It returns
// false for text without a leading number, for infinity or NaN, for a value that rounds to
// nothing, and when the row has no filled quote or known product.
bool CReportView::ApplyEditedLots(const CString& text)
{
    const std::string utf8 = text.ToUtf8();
    char* end = nullptr;
    const double value = std::strtod(utf8.c_str(), &end);
    // strtod leaves end at the start when it finds no number, as with "abc". Text after a number
    // is ignored, so "0.5x" is read as 0.5.
    if (end == utf8.c_str() || !std::isfinite(value)) return false;
    // The rounded value serves the lower limit test alone; what is stored further down is the
    // value as typed.
    const double rounded = RoundPrice(4, value);
    const tagQuote* q = m_grid.GetSelectedQuote();
    if (rounded <= 0.00001 || !q || !q->nFilled) return false;
    auto product = FindBoardProduct(q->nCodeId);
    if (!product) return false;
    // The trade settings announce the product's lots to every board and tile.
    return CTradeSettings::GetInstance()->SetProductLots(product->strSourceName, value);
}

// Moves the focused product to the place of the target row. Row numbers arrive counted with the
// title rows, so these come off first; a drag from or onto a title row is dropped.
void CReportView::OnMoveFavourite(int sourceRow, int targetRow)
{
    CGridCtrl* g = m_grid.GetGrid();
    if (!g) return;
    const int source = sourceRow - g->GetFixedRowCount();
    const int target = targetRow - g->GetFixedRowCount();
    if (source < 0 || target < 0) return;
    // A place in the stored favourites order means something only while the rows show that order,
    // so another sort is given up before the move.
    if (g->GetSortColumnId() != 26) g->SortByDefaultColumn();
    const DWORD code = CurrentRowCode();
    if (!code) return;
    // Turns the row on the page into a zero-based place in the whole block. With one title row,
    // target row 4 and first record 21, target is 3 and the place is 3 + 21 - 1 = 23. A first
    // record of 0 counts as 1.
    CData::GetInstance()->m_ziXuan.MoveCode(GetCurrentPage().strName, int32_t(code),
                                            target + std::max(1, g->GetFirstRecord()) - 1);
}

LRESULT CReportView::OnRowsDragged(WPARAM wParam, LPARAM lParam)
{
    OnMoveFavourite(int(wParam), int(lParam));
    return 0;
}

// Builds, shows and carries out the tiles' menu. On the favourites tab the product entries need a
// selected tile. On other tabs the chart entries stay enabled without one, since OpenProductView
// then takes the first product.
void CReportView::ShowTileMenu(CPoint pt)
{
    CPngMenu menu;
    UseMenuCheckPicture(menu);
    const bool fav = GetBlockKey() == PAGE_KEY_FAVOURITES;
    const bool hit = m_cellWnd.GetHost().GetSelectedTile() != nullptr;
    AddMenuItem(menu, ID_BOARD_CHART, LoadLangText(72004), !(fav && !hit));
    if (!fav) AddMenuItem(menu, ID_BOARD_ADD_FAVOURITE, LoadLangText(72001));
    if (fav) AddMenuItem(menu, ID_BOARD_REMOVE_FAVOURITE, LoadLangText(72005), hit);
    AddMenuItem(menu, ID_BOARD_SPECIFICATION, LoadTextResText(7510), !(GetBlockKey() == 525059 || (fav && !hit)));
    AddMenuItem(menu, ID_BOARD_CHART_TICK, LoadLangText(50102), !(fav && !hit));
    // Of the six column toggles the tiles offer this one, the toggle of column 5, and it shares
    // its switch with the list.
    AddMenuItem(menu, ID_BOARD_TOGGLE_FIRST + 2, LoadTextResText(40800), !(fav && !hit), m_toggles[2] != 0);
    // The board's two modes, the one shown checked.
    AddMenuItem(menu, ID_BOARD_SHOW_LIST, LoadLangText(88742), true, m_nListMode != 0);
    AddMenuItem(menu, ID_BOARD_SHOW_TILES, LoadLangText(88743), true, m_nListMode == 0);
    // The call returns the chosen id, or 0 when the menu is dismissed. The two mode ids are
    // handled right here, because OnBoardCommand has no case for them and would ignore them.
    const UINT cmd = menu.TrackPopupMenu(pt.x, pt.y, this);
    if (cmd == ID_BOARD_SHOW_LIST || cmd == ID_BOARD_SHOW_TILES)
        SetListMode(cmd == ID_BOARD_SHOW_LIST ? 1 : 0);
    else if (cmd)
        OnBoardCommand(cmd);
}

void CReportView::ShowGridMenu(CPoint pt)
{
    CPngMenu menu;
    UseMenuCheckPicture(menu);
    BuildGridMenu(menu);
    if (const UINT cmd = menu.TrackPopupMenu(pt.x, pt.y, this)) OnBoardCommand(cmd);
}

// The context-menu key: the menu of the board as it shows, tiles or list.
LRESULT CReportView::OnContextMenu(WPARAM, LPARAM lParam)
{
    // From the keyboard (the Menu key, Shift+F10) the menu is about the row
    // or tile in hand, and opens there rather than where the mouse rests.
    const POINT pt = lParam == -1 ? POINT(KeyboardMenuPoint()) : ContextMenuPoint(lParam);
    if (m_nListMode)
        ShowGridMenu(CPoint(pt.x, pt.y));
    else
        ShowTileMenu(CPoint(pt.x, pt.y));
    return 0;
}

// Tries the item in hand first and falls back step by step: the focused row, then the grid's
// corner, or the selected tile, then the board's corner. The result is in screen coordinates.
CPoint CReportView::KeyboardMenuPoint()
{
    if (m_nListMode) {
        CGridCtrl* g = m_grid.GetGrid();
        if (g && g->GetSafeHwnd()) {
            const CCellID f = g->GetFocusCell();
            CRect cell;
            // The focus may rest on a title row, past the last row or on a row scrolled out of
            // view; in each case there is no cell to open the menu at.
            if (f.row >= g->GetFixedRowCount() && f.row < g->GetRowCount() && g->IsCellVisible(f.row, 0) &&
                g->GetCellRect(f.row, 0, &cell)) {
                // Below the row's first cell, so that the row stays readable.
                CPoint at(cell.left + cell.Width() / 2, cell.bottom);
                g->ClientToScreen(&at);
                return at;
            }
            CRect rc;
            g->GetWindowRect(&rc);
            return rc.TopLeft();
        }
    } else if (IBoardTile* t = m_cellWnd.GetHost().GetSelectedTile()) {
        CRect tile = t->GetWidget()->GetClientRect();
        t->GetWidget()->LocalRectToHost(tile);
        CRect view;
        m_cellWnd.GetHost().GetClientRect(&view);
        // The centre is taken from the visible part of the tile. If a tile spans 0 to 200 and the
        // view ends at 50, the menu opens at 25, not at the hidden 100. A tile wholly out of view
        // falls through to the board's corner.
        if (CRect shown; shown.IntersectRect(tile, view)) {
            CPoint at = shown.CenterPoint();
            m_cellWnd.GetHost().ClientToScreen(&at);
            return at;
        }
    }
    CRect rc;
    GetWindowRect(&rc);
    return rc.TopLeft();
}

// Handles the notices of two children: a right click from the tile window, and clicks, selection
// changes and lot edits from the grid. Other senders get 0.
LRESULT CReportView::OnNotify(WPARAM, LPARAM lParam)
{
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (!hdr) return 0;
    if (hdr->idFrom == IDC_CELL_WINDOW && hdr->code == NM_RCLICK) {
        CPoint pt;
        GetCursorPos(&pt);
        if (IBoardTile* t = m_cellWnd.GetHost().GetSelectedTile()) {
            CPoint local = pt;
            m_cellWnd.GetHost().ScreenToClient(&local);
            local = t->GetWidget()->HostToLocal(local.x, local.y);
            // A right click on a tile's button region opens no menu. The cursor is first taken
            // from screen to host and then to tile coordinates, as the region test expects the
            // last.
            if (t->IsOnButtonRegion(local.x, local.y)) return 0;
        }
        ShowTileMenu(pt);
        return 0;
    }
    if (hdr->idFrom != IDC_BOARD_GRID) return 0;
    const auto* nm = reinterpret_cast<const NM_GRIDVIEW*>(lParam);
    CGridCtrl* g = m_grid.GetGrid();
    switch (hdr->code) {
    case NM_CLICK:
        // A click counts only while the grid window itself has the focus; with the focus in
        // another window, a child of the grid included, no ticket opens and no sort starts.
        if (g && GetFocus() != g) return 0;
        OnGridClick(nm->iRow, nm->iColumn);
        return 0;
    case NM_RCLICK: {
        CPoint pt;
        GetCursorPos(&pt);
        ShowGridMenu(pt);
        return 0;
    }
    case LVN_ITEMCHANGED: OnSelectionChanged(); return 0;
    // Before an edit starts, the cell's drop-down is filled with the product's preset volumes.
    // This needs a combo cell, a selected quote, a known trading symbol and a tradable product; if
    // one is missing, the options stay as they were.
    case LVN_BEGINLABELEDIT: {
        if (!g) return 0;
        auto* combo = dynamic_cast<CGridCellCombo*>(g->GetCell(nm->iRow, nm->iColumn));
        const tagQuote* q = m_grid.GetSelectedQuote();
        if (!combo || !q) return 0;
        auto product = FindBoardProduct(q->nCodeId);
        if (!product || !product->pSymbol) return 0;
        int err = 0;
        // The trade data knows a product's trading state by its display name.
        if (!CTradeData::GetInstance()->IsSymbolTradable(&err, CStringToAnsi(product->strDisplayName))) return 0;
        std::vector<CString> options;
        for (double v : product->pSymbol->PresetVolumes) {
            CString s;
            // Two decimals, so a preset of 0.1 is listed as "0.10". ApplyEditedLots turns the text
            // back into a number when the edit ends.
            s.Format(u"%.2f", v);
            options.push_back(s);
        }
        combo->SetOptions(options);
        return 0;
    }
    case LVN_ENDLABELEDIT:
        if (g) ApplyEditedLots(g->GetItemText(nm->iRow, nm->iColumn));
        return 0;
    default: return 0;
    }
}

// The first parameter picks the notice: 0 opens the chart of the tile that the second one points
// to, 1 refreshes the board. Whatever the notice, the answer says whether the board has a valid
// page.
LRESULT CReportView::OnTileHost(WPARAM wParam, LPARAM lParam)
{
    if (wParam == 0) {
        // A pointer to a tile pointer, so both levels are tested before the product is asked for.
        auto* const* tile = reinterpret_cast<IBoardTile* const*>(lParam);
        if (tile && *tile && (*tile)->GetProductCode()) OpenProductView(0, true);
    } else if (wParam == 1) {
        Refresh(FALSE);
    }
    return HasValidPage() ? 1 : 0;
}

LRESULT CReportView::OnCollapse(WPARAM, LPARAM)
{
    // The main view's board pane folds to a line or opens again at its old
    // size; the chart's left collapse button opens it as well.
    CMainView* mv = CMainView::GetMainView();
    // Ignored unless this board is the one the layout manager holds as its board pane.
    if (!mv || mv->GetLayoutManager().m_pBoard != this) return 0;
    // The new state is the opposite of the present one: a collapsed board is to be shown. It is
    // read before ApplyVisibility runs, so that both calls below get the same value.
    const bool show = m_bCollapsed != 0;
    mv->ApplyVisibility(this, show);
    SetMainGridViewShow(0, show);
    return 0;
}

// The common end of both menus and of WM_COMMAND. Commands for the main view and the active view
// are posted, so they run after this handler has returned.
void CReportView::OnBoardCommand(UINT id)
{
    CMainView* mv = CMainView::GetMainView();
    switch (id) {
    case ID_BOARD_CHART: OpenProductView(0, false); break;
    // The pane's time-sharing request reaches the board as this command.
    case ID_BOARD_CHART_FENSHI: OpenProductView(1, false); break;
    case ID_BOARD_CHART_TICK: OpenProductView(2, false); break;
    case ID_BOARD_TO_MAINVIEW:
        if (mv) mv->PostMessage(WM_COMMAND, ID_VIEW_TO_MAINVIEW, 0);
        break;
    case ID_BOARD_ACTIVE_VIEW:
        if (CBusinessWnd* active = CBusinessWnd::GetActive()) active->PostMessage(WM_COMMAND, ID_VIEW_NOTHING, 0);
        break;
    case ID_BOARD_ADD_FAVOURITE: OnAddFavourite(); break;
    case ID_BOARD_REMOVE_FAVOURITE: OnRemoveFavourite(); break;
    case ID_BOARD_COLUMN_EDITOR: OpenColumnEditor(); break;
    case ID_BOARD_FAVOURITES_MANAGER: OpenFavouritesEditor(); break;
    case ID_BOARD_SPECIFICATION: CGoldTraderDlg::ShowSymbolSpecification(CurrentRowCode()); break;
    default:
        // Two id ranges have no case of their own: the toggles, and the link commands, which go to
        // the main view with the product of the current row or tile, 0 if there is none. Other ids
        // do nothing.
        if (id >= ID_BOARD_TOGGLE_FIRST && id <= ID_BOARD_TOGGLE_LAST)
            OnToggleColumn(id);
        else if (id >= ID_BOARD_LINK_FIRST && id <= ID_BOARD_LINK_LAST && mv)
            mv->PostMessage(WM_BOARD_TO_MAINVIEW, id, LPARAM(CurrentRowCode()));
        break;
    }
}

// Routes a command by its low word: edit chords to the list, pane ids to the pane handler, and the
// rest to OnBoardCommand. The order matters if ranges ever overlap, as the first match wins.
LRESULT CReportView::OnCommandMsg(WPARAM wParam, LPARAM)
{
    const UINT id = LOWORD(wParam);
    // The edit chords are the list's: it copies its selected row.
    if (id == ID_EDIT_COPY || id == ID_EDIT_CUT || id == ID_EDIT_PASTE || id == ID_EDIT_SELECT_ALL) {
        // The grid gets the whole wParam, notification code included. Without a grid window the
        // chord is swallowed.
        if (m_grid.HasGridWindow()) m_grid.GetGrid()->SendMessage(WM_COMMAND, wParam, 0);
        return 0;
    }
    if (id >= ID_PANE_BOARD_HERE - 1 && id <= ID_VIEW_PARENT_LAST) {
        OnPaneCommand(id);
        return 0;
    }
    OnBoardCommand(id);
    return 0;
}
