/*
 * Builds the title row of the quote grid and gives title and data cells their look. InitGridList
 * turns a list of column ids and widths into title cells and stores each id as the cell's item
 * data. ColumnIdAt reads that id back, and styling, title reloads, price tips, widths and the sort
 * mark find their columns through it, not by position. ApplyStyle first refreshes the colour and
 * font members, then has StyleDataRow apply them row by row. CreateGrid has to succeed first,
 * since the styling and column methods return early without a grid.
 */
#include "quoteboard/GridManager.h"

#include "core/BoardScheme.h"
#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/StockPublic.h"
#include "grid/GridCellCombo.h"
#include "marketdata/MarketFormat.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeSettings.h"

tagBoardColors GetBoardColors()
{
    const tagBoardScheme& s = GetBoardScheme();
    // The values are matched to the struct by position: back, altBack, text, line, selection,
    // header. All six are COLORREF, so a swapped pair would still compile and merely paint
    // wrongly.
    return {s.back, s.altBack, s.text, s.line, s.selection, s.header};
}

std::shared_ptr<tagTradeProduct> FindBoardProduct(DWORD code)
{
    // The trade store keys its products by the quote code's text.
    return CTradeData::GetInstance()->FindProductByName(CodeIntToString(code));
}

bool IsBoardProductTradable(DWORD code)
{
    if (code == 0) return false;
    tagSymbolTradeInfo info;
    // A failed lookup counts as not tradable, so a product unknown to the trade data is left out
    // of the board's rows.
    return CTradeData::GetInstance()->GetSymbolTradeInfo(code, info) && info.nTradable != 0;
}

int BoardDigitsOf(DWORD code)
{
    tagSymbolTradeInfo info;
    CTradeData::GetInstance()->GetSymbolTradeInfo(code, info);
    return info.nDigits;
}

namespace {

LOGFONTW BoardFont(int height, int weight)
{
    LOGFONTW lf{};
    // A negative height asks GDI for the character height; a positive one would mean the cell
    // height, including internal leading.
    lf.lfHeight = height;
    lf.lfWeight = weight;
    lf.lfCharSet = GB2312_CHARSET;
    const char16_t face[] = u"微软雅黑";
    // The array includes its terminating zero, so the copy also ends the face name.
    std::copy(std::begin(face), std::end(face), lf.lfFaceName);
    return lf;
}

// A configured font entry, or the board's default when the entry is empty.
LOGFONTW ConfigFont(int index, int height, int weight)
{
    const LOGFONTW& lf = CConfig::GetInstance()->m_fonts[index];
    return lf.lfFaceName[0] ? lf : BoardFont(height, weight);
}

} // namespace

CGridManager::CGridManager()
    : m_pCurrent(std::make_unique<tagMarketPage>()), m_pPrevious(std::make_unique<tagMarketPage>()),
      m_pGrid(std::make_unique<CGridCtrl>())
{
    // Both pages start out initialised because BeginPage swaps them: on the first refresh this one
    // becomes the previous page.
    for (tagQuote& q : m_pCurrent->rows) InitMarketRecord(q);
    for (tagQuote& q : m_pPrevious->rows) InitMarketRecord(q);
    // These fonts hold until ApplyStyle reloads the data, name and header fonts. It does not
    // reload m_lfPrice, so the price boxes keep the bold font set here.
    m_lfData = BoardFont(-14, FW_NORMAL);
    m_lfName = m_lfData;
    m_lfHeader = BoardFont(-12, FW_NORMAL);
    m_lfPrice = BoardFont(-16, FW_BOLD);
    ReadModelColours();
}

CGridManager::~CGridManager() = default;

void CGridManager::ReadModelColours()
{
    const tagBoardScheme& s = GetBoardScheme();
    m_crHeaderText = s.header;
    m_crName = s.name;
    m_crTime = s.time;
    m_crVolume = s.volume;
    m_crVolumeChange = s.volumeChange;
    m_crValue = s.value;
    m_crSecondVolume = s.secondVolume;
    m_crFlash = s.flash;
}

BOOL CGridManager::CreateGrid(CWnd* parent)
{
    if (!m_pGrid) return FALSE;
    if (!m_pGrid->Create(CRect(0, 0, 0, 0), parent, IDC_BOARD_GRID)) {
        // Dropping the object makes the m_pGrid checks elsewhere return early, and a second
        // CreateGrid call return FALSE.
        m_pGrid.reset();
        return FALSE;
    }
    m_pParent = parent;
    return TRUE;
}

int CGridManager::ColumnIdAt(int col) const
{
    if (!m_pGrid) return -1;
    const CGridCellBase* head = m_pGrid->GetCell(0, col);
    return head ? static_cast<int>(head->GetData()) : -1;
}

void CGridManager::ApplyStyle()
{
    if (!HasGridWindow()) return;
    CGridCtrl& g = *m_pGrid;
    g.SetRedraw(FALSE);
    // The colours must be reread before the loop below, because StyleDataRow and the flash colour
    // take them from the members.
    ReadModelColours();
    m_lfData = ConfigFont(9, -14, FW_NORMAL);
    // Only the remaining attributes, such as the face, come from the configured entry: one set to
    // -18 bold still ends as -14 normal. The name and header fonts keep their configured size.
    m_lfData.lfHeight = -14;
    m_lfData.lfWeight = FW_NORMAL;
    m_lfName = ConfigFont(7, -14, FW_NORMAL);
    m_lfHeader = ConfigFont(6, -12, FW_NORMAL);
    const tagBoardColors c = GetBoardColors();
    // Three of the four default cells get the selection colour; the one for fixed row and fixed
    // column together is left out.
    for (BOOL fr : {FALSE, TRUE})
        for (BOOL fc : {FALSE, TRUE})
            if (!(fr && fc)) g.GetDefaultCell(fr, fc)->SetSelBackClr(c.selection);
    g.SetGridBkColor(c.back);
    g.SetGridLineColor(c.back);
    g.SetHeaderLineColor(c.line);
    g.SetFlashColour(m_crFlash);
    for (int r = 0; r < g.GetRowCount(); ++r) {
        if (r < g.GetFixedRowCount()) {
            for (int col = 0; col < g.GetColumnCount(); ++col) {
                g.SetItemFgColour(r, col, m_crHeaderText);
                g.SetItemFont(r, col, &m_lfHeader);
                g.SetItemBkColour(r, col, c.altBack);
            }
        } else {
            StyleDataRow(r);
        }
    }
    g.AutoSizeRows();
    g.SetRedraw(TRUE, TRUE);
    g.Invalidate();
}

void CGridManager::StyleDataRow(int row)
{
    // Only data rows pass: title rows, negative numbers and rows past the end are ignored.
    if (!m_pGrid || row < m_pGrid->GetFixedRowCount() || row >= m_pGrid->GetRowCount()) return;
    CGridCtrl& g = *m_pGrid;
    const tagBoardColors c = GetBoardColors();
    for (int col = 0; col < g.GetColumnCount(); ++col) {
        const int id = ColumnIdAt(col);
        switch (id) {
        // A column without a title cell reports -1 and is styled like a name column.
        case -1:
        case 0:
        case 8:
            g.SetItemFont(row, col, &m_lfName);
            g.SetItemFgColour(row, col, m_crName);
            break;
        case 2:
        case 3: g.SetItemFont(row, col, &m_lfPrice); break;
        case 5:
        case 26:
            g.SetItemFont(row, col, &m_lfData);
            g.SetItemFgColour(row, col, m_crTime);
            break;
        case 6:
        case 7:
        case 13:
        case 533:
            g.SetItemFont(row, col, &m_lfData);
            g.SetItemFgColour(row, col, m_crVolume);
            break;
        default:
            g.SetItemFont(row, col, &m_lfData);
            g.SetItemFgColour(row, col, m_crValue);
            break;
        }
        // The bid and ask boxes keep the colour of their last move (the row's
        // formatting sets it): white box text must never land on the light
        // background of the white skin.
        if (id != 2 && id != 3) g.SetItemBkColour(row, col, c.altBack);
    }
    g.SetRowHeight(row, 30);
}

BOOL CGridManager::InitGridList(const ColumnPairList& list)
{
    if (!HasGridWindow()) return FALSE;
    CGridCtrl& g = *m_pGrid;
    const tagBoardColors c = GetBoardColors();
    g.SetDefaultCellType(&CGridCellCombo::CreateObject);
    g.EnableTitleTips(FALSE);
    g.SetGridBkColor(c.back);
    g.SetRowStripes(TRUE, c.altBack, c.back);
    g.SetListMode(TRUE);
    g.SetFixedColumnSelection(TRUE);
    g.SetColumnMove(TRUE);
    g.SetSingleRowSelection(TRUE);
    g.SetGridLines(GVL_HORZ | GVL_VERT);
    g.SetGridLineColor(c.back);
    g.SetHeaderSort(TRUE);
    g.SetButtonCells(TRUE);
    g.SetOwnerSort(TRUE);
    g.SetOwnHorzScrollBar(TRUE);
    g.SetScrollBarOverHeader(FALSE);
    g.SetRowsIncludeFixedColumns(TRUE);
    g.EnableRowResize(FALSE);
    g.SetEditableColumn(-1);
    WriteLog(4, u"CGridManager::InitGridList");

    const int tradeMode = CTradeSettings::GetInstance()->GetTradeMode();
    // Column 30 is left out in trade mode 0. The counting loop and the filling loop must share
    // this test: for ids 8, 2, 3, 30 in mode 0 the count is 3 and exactly three titles are
    // written.
    auto skip = [&](int id) { return id == 30 && tradeMode == 0; };
    int count = 0;
    for (const auto& e : list)
        if (!skip(e.first)) ++count;
    // The rows go to zero before the column count changes, so nothing of the old column set
    // remains; the one fixed row is the title row filled below.
    if (!g.SetRowCount(0) || !g.SetColumnCount(count) || !g.SetFixedRowCount(1) || !g.SetFixedColumnCount(0))
        return FALSE;
    g.AddLocalSortId(30);

    g.SetRedraw(FALSE);
    CStockPublic* sp = CStockPublic::GetInstance();
    const ColumnTitleMap& titles = sp->GetFullTitleMap();
    int col = 0;
    for (const auto& [id, width] : list) {
        if (skip(id)) continue;
        auto t = titles.find(id);
        if (t == titles.end()) {
            // Drawing was suspended above, so this early exit has to resume it. Titles written
            // before the unknown id stay in place.
            g.SetRedraw(TRUE, TRUE);
            return FALSE;
        }
        GV_ITEM item{};
        item.mask = GVIF_TEXT | GVIF_FONT | GVIF_FORMAT;
        item.row = 0;
        item.col = col;
        item.strText = t->second;
        item.nFormat = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS;
        item.lfFont = m_lfHeader;
        g.SetItem(&item);
        if (id == 14) g.SetColumnKind(col, 3);
        // This is the id ColumnIdAt returns; without it the column would be styled and sorted as
        // an unknown one.
        g.SetItemData(0, col, id);
        g.SetModified(0, col);
        // A negative width means none was saved, and the column keeps the width the grid gave it.
        if (width >= 0) g.SetColumnWidth(col, width);
        if (id == 30) g.MakeColumnEditable(col);
        ++col;
    }
    g.SortByDefaultColumn();
    g.SetGridLines(GVL_HORZ | GVL_VERT);
    g.SetGridLineColor(c.back);
    g.SetHeaderLineColor(c.back);
    // Unlike the selection colour in ApplyStyle, this covers the corner cell too and leaves out
    // only the plain data cell.
    for (auto [fr, fc] : {std::pair{TRUE, FALSE}, std::pair{FALSE, TRUE}, std::pair{TRUE, TRUE}}) {
        g.GetDefaultCell(fr, fc)->SetBackClr(c.back);
        g.GetDefaultCell(fr, fc)->SetTextClr(c.text);
    }
    g.SetRedraw(TRUE, TRUE);
    g.Invalidate();
    WriteLog(4, u"out CGridManager::InitGridList");
    return TRUE;
}

void CGridManager::ResetGridTitle(const ColumnPairList& list)
{
    if (!HasGridWindow()) return;
    CGridCtrl& g = *m_pGrid;
    WriteLog(4, u"CGridManager::ResetGridTitle size(%d)", static_cast<int>(list.size()));
    g.SetRecordCount(0);
    g.SetFirstRecord(0);
    g.SetRedraw(FALSE);
    g.DeleteAllItems();
    g.SetHorzOffset(0);
    g.Invalidate();
    // The grid's remembered request is overwritten in place with sort column 0 and direction 1, so
    // a sort picked on the old column set does not linger in it.
    if (GV_PAGEREQUEST* req = const_cast<GV_PAGEREQUEST*>(g.GetLastPageRequest()))
        *req = GV_PAGEREQUEST{g.GetFirstRecord(), g.GetRowCount() - g.GetFixedRowCount(), 0, 1};
    InitGridList(list);
    // InitGridList can fail before it touches drawing, so drawing is resumed here whatever it
    // returned.
    g.SetRedraw(TRUE, TRUE);
    WriteLog(4, u"out CGridManager::ResetGridTitle");
}

CString CGridManager::TradeModeTip() const
{
    switch (CTradeSettings::GetInstance()->GetTradeMode()) {
    case 1: return LoadTextResText(46129).Left(4);
    case 2: return LoadTextResText(46132).Left(4);
    // TipPriceColumns writes the empty tip as well, which replaces one left over from mode 1 or 2.
    default: return CString();
    }
}

void CGridManager::TipPriceColumns(const CString& tip)
{
    // The grid is used unchecked here; callers must have tested m_pGrid, as ReloadTitles and
    // ResetRows do.
    CGridCtrl& g = *m_pGrid;
    for (int col = 0; col < g.GetColumnCount(); ++col) {
        const int id = ColumnIdAt(col);
        if (id != 2 && id != 3) continue;
        for (int r = g.GetFixedRowCount(); r < g.GetRowCount(); ++r) g.SetItemTip(r, col, FALSE, tip, 100);
    }
}

void CGridManager::ReloadTitles()
{
    if (!m_pGrid) return;
    CGridCtrl& g = *m_pGrid;
    g.SetRedraw(FALSE);
    const ColumnTitleMap& titles = CStockPublic::GetInstance()->GetFullTitleMap();
    for (int col = 0; col < g.GetColumnCount(); ++col) {
        auto t = titles.find(ColumnIdAt(col));
        // Only the text changes: ids, widths and column order stay, and a column whose id has no
        // title keeps its old text.
        if (t != titles.end()) g.SetItemText(0, col, t->second);
    }
    TipPriceColumns(TradeModeTip());
    g.SetRedraw(TRUE, TRUE);
    g.Invalidate();
}

void CGridManager::SetSortMark(int columnId, int direction)
{
    if (!m_pGrid) return;
    CGridCtrl& g = *m_pGrid;
    int col = -1;
    for (int c = 0; c < g.GetColumnCount() && col < 0; ++c)
        if (ColumnIdAt(c) == columnId) col = c;
    // An id that is not on the board leaves the present mark untouched.
    if (col < 0) return;
    // Any direction other than 1 is shown as descending.
    g.SetSortAscending(direction == 1);
    g.SetSortColumn(col);
}

void CGridManager::ApplyColumnWidths(const ColumnPairList& list)
{
    if (!m_pGrid) return;
    for (int col = 0; col < m_pGrid->GetColumnCount(); ++col) {
        const int id = ColumnIdAt(col);
        for (const auto& [lid, width] : list) {
            if (lid != id) continue;
            if (width >= 0) m_pGrid->SetColumnWidth(col, width);
            // The first entry for an id wins, even when its negative width changes nothing.
            break;
        }
    }
    // The scroll range depends on the total column width, so it is recomputed once all widths are
    // set.
    m_pGrid->ResetScrollBars();
}

void CGridManager::RefreshLayout()
{
    if (!HasGridWindow()) return;
    m_pGrid->ResetScrollBars();
    m_pGrid->Invalidate();
}

void CGridManager::Redraw() { RefreshLayout(); }
