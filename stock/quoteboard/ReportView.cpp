// The board view itself: creation and destruction, the block tabs, the two
// modes, the layout, keys and wheel, the layout record and the skin.
#include "quoteboard/ReportView.h"
#include "quoteboard/QuoteBoardState.h"

#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/SettingsBlobs.h"
#include "core/StockPublic.h"
#include "core/UserUsageHabit.h"
#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "marketdata/DeepReportData.h"
#include "marketdata/MarketFormat.h"
#include "quoteboard/DlgEditBlockName.h"
#include "quoteboard/DlgKeyAngel.h"
#include "quoteboard/MiniModeWnd.h"
#include "tradesession/TradeData.h"
#include "shell/FavouriteRequests.h"
#include "shell/MainView.h"
#include "win/Input.h"
#include "win/Sync.h"

#include <algorithm>
#include <cstring>

namespace {

// Stands for a field of the context's state, so reads and assignments through this name both reach
// the current context's value.
#define g_lastBoardKey (QuoteBoardState().nLastBoardKey)

constexpr int kPageBarHeight = 22;
constexpr int kHeaderStrip = 36;
// A block key packs three class bytes, lowest first: 0x030301 is class 1, then 3, then 3.
constexpr DWORD kKeyHeaderStrip = 197377; // 0x030301

// Byte offsets of the board's layout record.
constexpr int kRecTab = kBoardRecordTabOffset, kRecFocusCode = kBoardRecordFocusCodeOffset,
              kRecWindow = kBoardRecordWindowOffset, kRecFocusRecord = kBoardRecordFocusRowOffset,
              kRecTopRecord = kBoardRecordTopRowOffset, kRecMode = kBoardRecordModeOffset,
              kRecTile = kBoardRecordTileOffset;

// The offsets are plain byte positions, so values are copied with memcpy instead of through an int
// pointer, which would assume alignment.
void PutRecordInt(tagBusinessWndLayout* r, int at, int32_t v) { std::memcpy(RecordBytes(r) + at, &v, 4); }
int32_t GetRecordInt(const tagBusinessWndLayout* r, int at)
{
    int32_t v = 0;
    std::memcpy(&v, RecordBytes(r) + at, 4);
    return v;
}

// An ordinary function whose address the constructor stores in m_tick; the Tab key's delay reads
// the time through that pointer.
DWORD BoardTick() { return GetTickCount(); }

// Tradable products among codes (the board's own test of tradability).
int CountTradable(const std::vector<DWORD>& codes)
{
    return int(std::count_if(codes.begin(), codes.end(), [](DWORD c) { return IsBoardProductTradable(c); }));
}

// The class model is asked with the low 24 bits, so anything above the three class bytes of a key
// is dropped.
int CountTradableInClass(DWORD key)
{
    std::vector<DWORD> codes;
    CData::GetInstance()->m_fenLei.GetCodes(key & 0xFFFFFF, codes);
    return CountTradable(codes);
}

// The favourites model gives signed ids; they are copied into DWORDs so that the same tradability
// count serves both kinds of block.
int CountTradableFavourites(const CString& block)
{
    std::vector<int32_t> ids;
    CData::GetInstance()->m_ziXuan.GetBlockCodes(block, ids);
    std::vector<DWORD> codes(ids.begin(), ids.end());
    return CountTradable(codes);
}

} // namespace

DWORD CReportView::GetLastBoardKey() { return g_lastBoardKey; }
// Keeps the three class bytes only. RebuildBlockTabs reads them later to choose the tab to open.
void CReportView::SetLastBoardKey(DWORD key) { g_lastBoardKey = key & 0xFFFFFF; }

// The drag of a row or a tile out of the board.
class CBoardDragHandler : public IDragMoveCellHander
{
public:
    explicit CBoardDragHandler(CReportView& view) : m_view(view) {}
    void BeginDrag(int x, int y, int nOffsetX, int nOffsetY) override
    {
        // Arming records the start point and the offset; the picture is drawn later, in MoveDrag,
        // while the capture is still pending.
        m_view.m_dragImage.Arm(CPoint(x, y), CPoint(nOffsetX, nOffsetY));
    }
    bool MoveDrag(int x, int y, const CRect& rectStrip) override
    {
        CDragCellMoveWnd& img = m_view.m_dragImage;
        // The row or tile is drawn once per drag, at the first move that finds the capture
        // pending; later moves just shift the finished picture.
        if (img.IsCapturePending()) {
            const CRect local(0, 0, rectStrip.Width(), rectStrip.Height());
            CClientDC screen(&m_view);
            CDC mem;
            mem.CreateCompatibleDC(&screen);
            CBitmap bmp;
            // The bitmap is made from the screen DC because a new memory DC holds a monochrome
            // one. The size is at least 1 by 1, so an empty strip still gives a usable bitmap.
            bmp.CreateCompatibleBitmap(&screen, std::max(1, local.Width()), std::max(1, local.Height()));
            mem.SelectObject(&bmp);
            // In list mode the grid draws the dragged row; otherwise the selected tile paints
            // itself. With neither at hand the bitmap stays as created.
            if (m_view.m_nListMode) {
                if (CGridCtrl* g = m_view.m_grid.GetGrid()) g->DrawRowStrip(&mem);
            } else if (IBoardTile* t = m_view.m_cellWnd.GetHost().GetSelectedTile()) {
                t->PaintTo(&mem);
            }
            img.MoveWindow(rectStrip.left, rectStrip.top, local.Width(), local.Height(), FALSE);
            img.CaptureImage(&mem, local);
        }
        return img.OnDragMove(x, y) != FALSE;
    }
    void EndDrag(int x, int y, bool bInside) override { m_view.m_dragImage.EndDrag(bInside ? TRUE : FALSE, x, y); }
    bool IsDragging() override { return m_view.m_dragImage.IsArmed() != FALSE; }
    void DropOnWindow(int x, int y) override
    {
        if (CWnd* target = m_view.m_dragImage.FindDropTarget(x, y)) DropOn(target);
    }
    // A drop on a chart view shows the board's selected product there.
    void DropOn(CWnd* target)
    {
        auto* chart = dynamic_cast<CChartPageBase*>(target);
        if (!chart || !chart->GetSafeHwnd()) return;
        const DWORD code = m_view.GetSelectedProduct();
        if (!code) return;
        // The chart's own saved layout is taken, only its product and block fields are replaced,
        // and the result is restored, so the chart's other settings survive the drop.
        LayoutRecord rec = chart->SaveLayout();
        // The record must be at least as long as the fixed chart part before it is read as
        // tagChartPageLayout; a shorter one would be written past its end.
        if (!rec || rec->nTotalSize < kChartFixedSize) return;
        auto* c = reinterpret_cast<tagChartPageLayout*>(rec.get());
        const tagPageInfo page = m_view.GetCurrentPage();
        c->nCodeId = int32_t(code);
        // Unpacks the block key lowest byte first: 0x030301 gives 1, 3, 3.
        c->cls[0] = BYTE(page.nKey & 0xFF);
        c->cls[1] = BYTE((page.nKey >> 8) & 0xFF);
        c->cls[2] = BYTE((page.nKey >> 16) & 0xFF);
        // The whole name is zeroed first, so nothing of a longer earlier name remains behind a
        // shorter one. At most 29 characters are then copied.
        std::fill(std::begin(c->szBlockName), std::end(c->szBlockName), u'\0');
        const int n = std::min(page.strName.GetLength(), 29);
        std::copy_n(page.strName.GetString(), n, c->szBlockName);
        c->bFavBlock = (page.nReserved == 255 || c->cls[0] == 255) ? 1 : 0;
        chart->RestoreLayout(rec.get());
    }

private:
    CReportView& m_view;
};

// WM_CREATE and WM_SETFOCUS come as raw messages, so their handlers call OnCreate and
// OnFocusChange themselves. The mouse wheel has no entry here: WindowProc takes it before the map
// is searched.
BEGIN_MESSAGE_MAP(CReportView, CQuoteBoardBase)
ON_MESSAGE(WM_CREATE, OnCreateBoard)
ON_WM_SIZE()
ON_MESSAGE(WM_SETFOCUS, OnSetFocusBoard)
ON_WM_KEYDOWN()
ON_WM_DESTROY()
ON_WM_TIMER()
ON_MESSAGE(WM_BOARD_CHILD_RESIZED, OnChildResized)
ON_MESSAGE(WM_PAGEWND_ACTIVATED, OnTabActivated)
ON_MESSAGE(WM_BOARD_ROW_PRODUCT, OnRowProduct)
ON_MESSAGE(WM_GRID_PAGEREQUEST, OnPageRequest)
ON_MESSAGE(WM_NOTIFY, OnNotify)
ON_MESSAGE(WM_CONTEXTMENU, OnContextMenu)
ON_MESSAGE(WM_GRID_ROWDRAGGED, OnRowsDragged)
ON_MESSAGE(WM_TILE_HOST_NOTIFY, OnTileHost)
ON_MESSAGE(WM_BOARD_COLLAPSE, OnCollapse)
ON_MESSAGE(WM_BOARD_SHOW_GRID, OnAnswerZero)
ON_MESSAGE(0x6BC, OnAnswerOne)
ON_MESSAGE(WM_DATA_CHANGED, OnDataUpdate)
ON_MESSAGE(WM_COMMAND, OnCommandMsg)
END_MESSAGE_MAP()

CReportView::CReportView() : m_pDragHandler(std::make_unique<CBoardDragHandler>(*this)), m_tick(&BoardTick)
{
    // Starts the Tab delay at construction, so a Tab key within the first 299 ms is ignored.
    m_dwLastTab = m_tick();
}

CReportView::~CReportView()
{
    // The codes this board subscribed to are withdrawn and the reduced subscription is sent before
    // the list is cleared; RemoveCodes needs the list.
    if (!m_subscribed.empty()) {
        CDataInterface* di = CDataInterface::GetInstance();
        di->m_subscription.RemoveCodes(false, 0, m_subscribed);
        di->SendSubscription(true);
        m_subscribed.clear();
    }
    // The window is destroyed here, while this class and its members still exist, so that
    // OnDestroy below can still run and use the grid, the tiles and the page bar.
    DestroyWindow();
}

LRESULT CReportView::OnCreateBoard(WPARAM w, LPARAM l)
{
    // A result of -1 from the base makes Windows abandon the creation, so nothing further is
    // built.
    if (OnCreate(w, l) == -1) return -1;
    if (m_grid.CreateGrid(this)) {
        // The tiles take their order from the grid, which is why the grid is made before them and
        // keeps its columns and sort even while hidden.
        m_cellWnd.SetOrderSource(&m_grid);
        CGridCtrl* g = m_grid.GetGrid();
        g->SetDragHandler(m_pDragHandler.get());
        // A pasted lot value is checked against the bounds of that row's own product.
        g->SetEditRangeProvider([this](int row, float& lo, float& hi) {
            CGridCtrl* grid = m_grid.GetGrid();
            // The product code is stored as item data of column 0. A row without a code, or a
            // product without a symbol, supplies no bounds and returns false.
            const DWORD code = grid ? DWORD(grid->GetItemData(row, 0)) : 0;
            if (!code) return false;
            auto product = FindBoardProduct(code);
            if (!product || !product->pSymbol) return false;
            lo = float(product->pSymbol->MinVolume);
            hi = float(product->pSymbol->MaxVolume);
            return true;
        });
    }
    m_pCollapse = std::make_unique<CPngButtonEx>();
    if (m_pCollapse->Create(u"", CRect(0, 0, 0, 0), this, IDC_BOARD_COLLAPSE, WM_BOARD_COLLAPSE)) SkinCollapseButton();

    m_dragImage.Create(this);
    m_dragImage.AddDropTargetClass([](CWnd* w) { return dynamic_cast<CChartPageBase*>(w) != nullptr; });
    // A drop found by the drag window itself goes the same way as DropOnWindow: both end in
    // DropOn.
    m_dragImage.SetDropHandler(
        [this](CWnd* target) { static_cast<CBoardDragHandler*>(m_pDragHandler.get())->DropOn(target); });
    // The tiles start empty and hidden. RecalcLayout gives them their place and shows them when
    // the board is not in list mode.
    m_cellWnd.Create(CRect(0, 0, 0, 0), this);
    m_cellWnd.ShowWindow(SW_HIDE);
    m_cellWnd.GetHost().SetDragHandler(m_pDragHandler.get());

    const HWND h = GetSafeHwnd();
    CData* data = CData::GetInstance();
    // The board's window handle is registered with each model whose changes it shows. This needs
    // the created window, so it cannot move to the constructor.
    data->AddObserver(h);
    data->m_marketData.AddObserver(h);
    data->m_ziXuan.AddObserver(h);
    data->m_buySell.AddObserver(h);
    CConfig::GetInstance()->AddObserver(h);
    CLangPublic::GetInstance()->AddObserver(h);
    data->m_dict.AddObserver(h);
    CDeepReportData::GetInstance()->AddObserver(h);
    CTradeData::GetInstance()->AddObserver(h);
    // The callback uses this board, so it returns early once m_bDestroyed is set. Changes other
    // than the trade mode leave the columns as they are and are skipped.
    m_tradeSettingsNotice = CTradeSettings::GetInstance()->Listen([this](const tagTradeSettingChange& change) {
        if (change.kind != TS_TRADE_MODE || m_bDestroyed) return;
        // The one-click lots column comes or goes; the rows stay in order.
        OnShowTypeInner(true);
        m_grid.RefreshLayout();
    });

    m_grid.ApplyStyle();
    // The page bar must exist before the next two calls: RecalcLayout gives it its size, and
    // LoadBlockTabs returns at once without it.
    m_pPageBar = std::make_unique<CPageWnd>();
    m_pPageBar->Create(u" ", 0, CRect(0, 0, 0, 0), this);
    RecalcLayout();
    LoadBlockTabs();

    m_btnMax.ShowWindow(SW_HIDE);
    // A timer of the same id is stopped first, then the refresh runs every 250 ms, four times a
    // second.
    KillTimer(BOARD_TIMER_REFRESH);
    SetTimer(BOARD_TIMER_REFRESH, 250);
    SetSizeLimits(300, 0, 0, 0);
    return 0;
}

void CReportView::OnDestroy()
{
    // The flag makes a second call harmless and also tells the trade settings callback that the
    // board has gone.
    if (m_bDestroyed) return;
    m_bDestroyed = true;
    if (CBusinessWnd::GetActive() == this) CBusinessWnd::SetActive(nullptr);
    if (m_pPageBar) {
        // One cancel of the board's own request (the model forgets it afterwards).
        m_grid.CancelPageRequest();
        m_cellWnd.CancelPendingPageRequest();
    }
    // The block key is read from the page bar before the base class takes the window down, so that
    // the next board can open on a matching tab.
    SetLastBoardKey(GetBlockKey());
    CBusinessWnd::OnDestroy();
}

// True for a window two levels below the tile host: its parent's parent must be the host itself. A
// null or unrelated handle gives false.
bool CReportView::IsInCellHost(HWND hWnd)
{
    CWnd* w = CWnd::FromHandle(hWnd);
    CWnd* parent = w ? w->GetParent() : nullptr;
    CWnd* grand = parent ? parent->GetParent() : nullptr;
    return grand && grand == &m_cellWnd.GetHost();
}

// ---- blocks ----------------------------------------------------------------------

tagPageInfo CReportView::GetCurrentPage() const
{
    if (!m_pPageBar) return tagPageInfo{};
    return m_pPageBar->GetActivePageInfo();
}

// The test uses the full signed key. After masking to 24 bits, -1 becomes 0xFFFFFF and can no
// longer be told from a key by comparing with -1.
bool CReportView::HasValidPage() const { return m_pPageBar && GetCurrentPage().nKey != -1; }

// Without a page bar the result is 0. Callers that act on the block ask HasValidPage first, since
// this value alone does not show whether a page is active.
DWORD CReportView::GetBlockKey() const
{
    if (!m_pPageBar) return 0;
    return DWORD(GetCurrentPage().nKey) & 0xFFFFFF;
}

void CReportView::GetCurrentBlock(uint8_t cls[3], CString& strName, int& nKind)
{
    const tagPageInfo p = GetCurrentPage();
    const DWORD key = DWORD(p.nKey) & 0xFFFFFF;
    cls[0] = BYTE(key & 0xFF);
    cls[1] = BYTE((key >> 8) & 0xFF);
    cls[2] = BYTE((key >> 16) & 0xFF);
    strName = p.strName;
    // The kind is the top class byte, except for favourites, which report 255. Key 0x030301 gives
    // kind 3.
    nKind = key == PAGE_KEY_FAVOURITES ? 255 : int(key >> 16);
}

int CReportView::CountBlockProducts(bool tradableOnly) const
{
    const tagPageInfo p = GetCurrentPage();
    // The tradable count walks every code of the block; the plain count comes directly from the
    // model. The tiles are sized by the first, the grid's request window by the second.
    if (p.nKey == -1) return 0;
    CData* data = CData::GetInstance();
    const DWORD key = DWORD(p.nKey) & 0xFFFFFF;
    if (key == PAGE_KEY_FAVOURITES)
        return tradableOnly ? CountTradableFavourites(p.strName) : data->m_ziXuan.GetBlockCodeCount(p.strName);
    return tradableOnly ? CountTradableInClass(key) : data->m_fenLei.GetCodeCount(key);
}

namespace {

// The n-th block of the client ini's list (from 1); 0 past its end.
int ConfiguredBlockId(int n)
{
    // Number 1 reads "blockid1", number 2 "blockid2" and so on. The default 0 for a missing key
    // ends the loops that call this, so a gap in the numbering ends the list.
    CString key;
    key.Format(u"%s%d", u"blockid", n);
    return GetClientIniInt(u"BLOCK", key, 0);
}

// Whether the account's kind of products has the block at all.
bool BlockForAccountType(int id)
{
    // Favourites exist for every type. Type 1 has all other blocks too, type 2 lacks two of them,
    // type 4 lacks one, and the remaining types have none.
    if (id == int(PAGE_KEY_FAVOURITES)) return true;
    const int type = CConfig::GetInstance()->m_nPrdType;
    if (type == 3 || type == 5) return false;
    if (type == 2 && (id == 525058 || id == 525062)) return false;
    if (type == 4 && id == 525062) return false;
    return type == 1 || type == 2 || type == 4;
}

} // namespace

CString CReportView::TabNameWithAllProducts(int index) const
{
    // Counts tabs as LoadBlockTabs does but without dropping blocks that have no tradable
    // products. If the second of three blocks is empty, index 2 names the third block here, while
    // the bar shows that block at index 1. A negative or too large index gives an empty name.
    int at = 0;
    for (int n = 1; index >= 0; ++n) {
        const int id = ConfiguredBlockId(n);
        if (id == 0) break;
        if (!BlockForAccountType(id)) continue;
        if (at++ == index) return GetBlockName(n);
    }
    return {};
}

void CReportView::LoadBlockTabs()
{
    if (!m_pPageBar) return;
    // The bar and m_pageInfos are emptied together, because both are filled again under the same
    // indexes.
    m_pPageBar->RemoveAllPages();
    m_pageInfos.clear();
    CData* data = CData::GetInstance();
    // Two counters run here: n is the number in the ini list and gives the name, index is the
    // place on the bar. A skipped block advances n only, so the tabs stay without gaps.
    int index = 0;
    for (int n = 1;; ++n) {
        const int id = ConfiguredBlockId(n);
        if (id == 0) break;
        if (!BlockForAccountType(id)) continue;
        if (id != int(PAGE_KEY_FAVOURITES) && CountTradableInClass(DWORD(id)) == 0) continue;
        // Tab places must stay below kBoardMaxTabs, since the per-tab memory in m_tabs is indexed
        // by them.
        if (index >= kBoardMaxTabs) break;
        m_pageInfos[index] = tagPageInfo{GetBlockName(n), -1, id};
        m_pPageBar->InsertPage(index++, GetBlockName(n), DWORD(id));
    }
    // An empty default block gets the client ini's default watch list.
    CZiXuan& fav = data->m_ziXuan;
    const CString defaultName = kFavouritesBlockName;
    // Only a block that exists and is empty is filled, so the user's own list is never mixed with
    // the defaults. It is saved only if the ini supplied any codes.
    if (fav.HasBlock(defaultName) && fav.GetBlockCodeCount(defaultName) == 0) {
        std::vector<int> ids;
        GetDefaultWatchList(ids);
        for (int id : ids) fav.AddCode(defaultName, id);
        if (!ids.empty()) fav.Save();
    }
    m_pPageBar->Invalidate(FALSE);
}

void CReportView::RebuildBlockTabs()
{
    // Chooses the tab to open and fills the view for it; the tabs themselves are the ones
    // LoadBlockTabs made.
    if (!m_pPageBar) return;
    int index = 0;
    CZiXuan& fav = CData::GetInstance()->m_ziXuan;
    if (GetClientIniInt(u"FUNCCTL", u"add-zixuan", 0) != 0) {
        // This value is a permission mask. It is widened with its sign below, so -1 matches any
        // permission bit of the 64, while a positive value tests just its own bits.
        const int c = CClientConfig::GetInstance()->GetConfigInt(1);
        if (fav.GetBlockCodeCount(kFavouritesBlockName) == 0 && CUserUsageHabit::GetInstance()->m_bFirstMzsm) {
            // All matching codes are collected before the first is added to the favourites. A code
            // is followed by a save only when AddCode reports success.
            std::vector<DWORD> codes;
            CDict& dict = CData::GetInstance()->m_dict;
            for (DWORD k : CData::GetInstance()->m_fenLei.GetKeys()) {
                std::vector<DWORD> cs;
                CData::GetInstance()->m_fenLei.GetCodes(k, cs);
                for (DWORD code : cs) {
                    tagDictItem item;
                    if (dict.GetItem(code, item) && (item.nPermission & uint64_t(int64_t(c))) != 0)
                        codes.push_back(code);
                }
            }
            for (DWORD code : codes)
                if (fav.AddCode(kFavouritesBlockName, int32_t(code)) == CZiXuan::ZX_OK) fav.Save();
        }
        // With tradable favourites the last tab is opened, for example index 4 of five; otherwise
        // the first. The lower bound of 0 covers a bar without pages.
        index = CountTradableFavourites(kFavouritesBlockName) > 0 ? std::max(0, m_pPageBar->GetPageCount() - 1) : 0;
    } else {
        const DWORD key = g_lastBoardKey;
        // The remembered key counts only if its middle byte is set. Its low byte then picks the
        // tab: 0x030301 opens tab 1, 0x030303 opens tab 2, and other low bytes open tab 0.
        if (key != 0 && ((key >> 8) & 0xFF) != 0) {
            const int b0 = int(key & 0xFF);
            index = b0 == 1 ? 1 : (b0 == 3 ? 2 : 0);
        }
    }
    m_pPageBar->SetActivePage(index);
    m_pPageBar->Invalidate(FALSE);
    FitColumns();
    // The grid's columns and sort exist in both modes: the tiles take its order.
    m_grid.ResetGridTitle(VisibleColumns());
    if (m_nListMode) {
        ApplyBlock(nullptr, 1);
    } else if (HasValidPage()) {
        // The tiles need the product count before the refresh can fill them, and their layout is
        // computed last.
        m_cellWnd.SetPage(CountBlockProducts(true), nullptr);
        Refresh(TRUE);
        m_cellWnd.GetHost().RecalcLayout();
    }
}

// Returns the shared working set by reference, so FitColumns changes the widths in place for
// everyone who reads it.
ColumnPairList& CReportView::VisibleColumns() { return CStockPublic::GetInstance()->GetWorkingColumnSet(); }

void CReportView::OnShowTypeInner(bool bKeepSort)
{
    // Applies the current block again after a tab, column or skin change. Without a valid page
    // there is nothing to fill.
    if (!HasValidPage()) return;
    WriteLog(4, u"--OnShowTypeInner:%d", int(GetBlockKey()));
    int sortId = 0, direction = 1;
    // The order is read before the titles are reset and handed back through the callback of
    // ApplyBlock. Without bKeepSort the block is applied with no such callback.
    if (bKeepSort) m_grid.GetSortOrder(sortId, direction);
    if (m_nListMode) {
        const ColumnPairList& cols = VisibleColumns();
        // The position in this list is the index in m_toggles: m_toggles[0] tells whether column
        // 10 is present, m_toggles[5] whether column 14 is.
        const int ids[6] = {10, 11, 5, 15, 16, 14};
        for (int k = 0; k < 6; ++k)
            m_toggles[size_t(k)] =
                std::any_of(cols.begin(), cols.end(), [&](const auto& e) { return e.first == ids[k]; });
        m_grid.ResetGridTitle(cols);
    } else {
        const tagPageInfo page = GetCurrentPage();
        m_cellWnd.SetPage(CountBlockProducts(true), &page);
    }
    if (bKeepSort)
        ApplyBlock(nullptr, 1, [&] { m_grid.SetSortMark(sortId, direction); });
    else
        ApplyBlock(nullptr, 1);
    FitColumns();
    RestoreSelection();
}

void CReportView::ApplyBlockGridFlags()
{
    CGridCtrl* g = m_grid.GetGrid();
    if (!g || !HasValidPage()) return;
    const tagPageInfo p = GetCurrentPage();
    const DWORD key = DWORD(p.nKey) & 0xFFFFFF;
    // Favourites follow their own stored order by default, and rows can be dragged there. The
    // holdings block is the exception: it has the favourites key but does not allow dragging.
    g->SetDefaultSortById(key == PAGE_KEY_FAVOURITES);
    g->SetRowDrag(key == PAGE_KEY_FAVOURITES && p.strName != kHoldingsBlockName);
    if (key == kKeyHeaderStrip) {
        // The flag is set before RecalcLayout because the layout reads it to move the body down by
        // 36 pixels for the strip.
        m_bHeaderStrip = 1;
        RecalcLayout();
        g->SetHeaderSort(FALSE);
    } else {
        m_bHeaderStrip = 0;
        RecalcLayout();
        // Other blocks sort by header click again after the strip block.
        g->SetHeaderSort(TRUE);
    }
}

void CReportView::SetListMode(int nListMode)
{
    // The mode is stored even when no page is valid, so that later layouts already follow it. Any
    // non-zero value counts as list mode.
    m_nListMode = nListMode ? 1 : 0;
    if (!HasValidPage()) return;
    // The order the person chose by a column title stays when the board
    // turns from grid to tiles or back: both show the same order.
    int sortId = 0, direction = 1;
    // Read before ResetGridTitle below, then set again while the block is applied. The tiles need
    // it as well, since they use the grid's order.
    m_grid.GetSortOrder(sortId, direction);
    RecalcLayout();
    CGridCtrl* g = m_grid.GetGrid();
    if (m_nListMode) {
        if (g) g->ShowWindow(SW_SHOW);
        m_cellWnd.ShowWindow(SW_HIDE);
        m_grid.ResetGridTitle(VisibleColumns());
    } else {
        if (g) g->ShowWindow(SW_HIDE);
        m_cellWnd.ShowWindow(SW_SHOW);
        // Tiles show tradable products only, so their number is the tradable count and not the
        // block's full size.
        m_cellWnd.SetCellCount(CountBlockProducts(true));
    }
    ApplyBlock(nullptr, 1, [&] { m_grid.SetSortMark(sortId, direction); });
}

void CReportView::RecalcLayout()
{
    if (!GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    // Leaves one pixel free on each side for the frame.
    rc.DeflateRect(1, 1);
    // The collapse button ends the page bar's row at the right.
    const bool collapse = m_pCollapse && m_pCollapse->GetSafeHwnd() && rc.Width() > 2 * kPageBarHeight;
    // The button appears only if the row is wider than 44 pixels. A client width of 302 leaves 300
    // after the frame: the bar gets 278 and the button the last 22.
    const int barWidth = rc.Width() - (collapse ? kPageBarHeight : 0);
    if (m_pPageBar && m_pPageBar->GetSafeHwnd())
        m_pPageBar->MoveWindow(rc.left, rc.bottom - kPageBarHeight, barWidth, kPageBarHeight, TRUE);
    if (m_pCollapse && m_pCollapse->GetSafeHwnd()) {
        if (collapse)
            m_pCollapse->MoveWindow(rc.left + barWidth, rc.bottom - kPageBarHeight, kPageBarHeight, kPageBarHeight,
                                    TRUE);
        m_pCollapse->ShowWindow(collapse ? SW_SHOW : SW_HIDE);
    }
    // Grid and tiles share this rectangle, between the optional strip and the page bar; the mode
    // decides which of them is visible.
    CRect body(rc.left, rc.top + (m_bHeaderStrip ? kHeaderStrip : 0), rc.right, rc.bottom - kPageBarHeight);
    if (CGridCtrl* g = m_grid.GetGrid(); g && g->GetSafeHwnd()) {
        g->MoveWindow(body, TRUE);
        // A collapsed pane hides its grid; opened again, the grid shows in list mode.
        if (m_nListMode) g->ShowWindow(m_bCollapsed ? SW_HIDE : SW_SHOW);
    }
    if (m_cellWnd.GetSafeHwnd()) {
        m_cellWnd.MoveWindow(body, TRUE);
        m_cellWnd.ShowWindow(m_nListMode ? SW_HIDE : SW_SHOW);
    }
    // Column widths depend on the grid's client width, so they are fitted after the grid has been
    // moved.
    FitColumns();
}

void CReportView::FitColumns()
{
    CGridCtrl* g = m_grid.GetGrid();
    if (!g || !g->GetSafeHwnd()) return;
    CRect rc;
    g->GetClientRect(&rc);
    ColumnPairList& cols = VisibleColumns();
    // A copy is kept because the fit works on the shared set itself. The grid is touched only when
    // some width really changed, which spares a redraw at every layout.
    const ColumnPairList before = cols;
    FitColumnWidths(cols, rc.Width());
    if (cols != before) m_grid.ApplyColumnWidths(cols);
}

void CReportView::OnSize(UINT type, int cx, int cy)
{
    CBusinessWnd::OnSize(type, cx, cy);
    RecalcLayout();
}

LRESULT CReportView::OnSetFocusBoard(WPARAM w, LPARAM l)
{
    OnFocusChange(w, l);
    Invalidate(FALSE);
    // In list mode the keyboard focus is passed on to the grid, so that its own key handling works
    // without a click.
    if (CGridCtrl* g = m_grid.GetGrid(); g && g->GetSafeHwnd() && m_nListMode) g->SetFocus();
    return 0;
}

LRESULT CReportView::OnChildResized(WPARAM wParam, LPARAM)
{
    // A new grid height changes how many rows fit, so the row count is brought in line; other
    // children need nothing here.
    if (wParam == IDC_BOARD_GRID) m_grid.SyncRowCount();
    return 0;
}

// A block tab by its place or its name: the tab bar selects it and tells
// the board as a click does.
bool CReportView::ActivatePageByIndex(int nIndex)
{
    if (!m_pPageBar) return false;
    // An empty name means there is no such page, and the selection is not tried.
    const CString name = m_pPageBar->GetPageName(nIndex);
    if (name.IsEmpty()) return false;
    m_pPageBar->SelectPageByName(name);
    return true;
}

bool CReportView::SelectPageByName(const CString& strName)
{
    if (!m_pPageBar || !m_pPageBar->HasPage(strName)) return false;
    m_pPageBar->SelectPageByName(strName);
    return true;
}

LRESULT CReportView::OnTabActivated(WPARAM, LPARAM)
{
    // Another tab: the product a restored record left is not on it.
    if (m_pPageBar && m_pPageBar->GetActivePage() != m_nRestoredTab) m_nRestoredCode = 0;
    // The block is applied before the tab's memory is updated, so CurrentRowCode below already
    // refers to the new tab.
    OnShowTypeInner();
    if (!HasValidPage()) return 0;
    const int tab = m_pPageBar->GetActivePage();
    if (tab < 0 || tab >= kBoardMaxTabs) return 0;
    tagTabMemory& mem = m_tabs[size_t(tab)];
    // The first visit to a tab only marks it. From the second on, the product current after the
    // block was applied is stored.
    if (mem.bRemembered) mem.nCode = int32_t(CurrentRowCode());
    mem.bRemembered = 1;
    return 0;
}

// ---- keys and wheel ----------------------------------------------------------------

void CReportView::OnTabKey()
{
    const DWORD now = m_tick();
    // The unsigned difference stays right when the tick counter wraps: from 4294967196 to 100 is
    // 200 ms, so that key is still ignored. At least 300 ms must pass between two switches.
    if (now - m_dwLastTab <= 299 || !m_pPageBar || m_pPageBar->GetPageCount() == 0) return;
    m_dwLastTab = now;
    // Wraps to the first tab after the last: with five tabs, 4 is followed by 0. The page count
    // was checked above, so the division is never by zero.
    const int next = (m_pPageBar->GetActivePage() + 1) % m_pPageBar->GetPageCount();
    m_pPageBar->SetActivePage(next);
    // The message is posted, so the block is loaded after the key handler has returned, through
    // the same OnTabActivated as a click.
    PostMessage(WM_PAGEWND_ACTIVATED, WPARAM(next), 0);
}

void CReportView::OnKeyDown(UINT nChar, UINT, UINT)
{
    CGridCtrl* g = m_grid.GetGrid();
    // Keys that reach the board while the grid lacks the focus are posted to it. Tab and Return
    // are held back because the board handles them itself below.
    if (g && g->GetSafeHwnd() && GetFocus() != g && nChar != VK_TAB && nChar != VK_RETURN)
        g->PostMessage(WM_KEYDOWN, nChar, 1);
    if (nChar == VK_RETURN && HasValidPage() && m_grid.GetSelectedQuote()) OpenProductView(0, true);
    if (nChar == VK_TAB) OnTabKey();
}

void CReportView::OnMouseWheelStep(int delta)
{
    CGridCtrl* g = m_grid.GetGrid();
    // Only the grid is moved by the wheel, and only when it has data rows; the wrap below relies
    // on there being at least one.
    if (!g || !m_nListMode || g->GetRowCount() <= g->GetFixedRowCount()) return;
    const int first = g->GetFixedRowCount(), last = g->GetRowCount() - 1;
    int row = g->GetFocusCell().row;
    // With the focus on a heading row or nowhere, a step down lands on the first data row and a
    // step up on the last.
    if (row < first) row = first - 1;
    // A wheel turned towards the user (negative delta) moves down.
    row = delta < 0 ? (row >= last ? first : row + 1) : (row <= first ? last : row - 1);
    g->SelectDataRow(row);
    g->SetFocusCell(row, 0);
    g->EnsureVisible(row, 0);
    // Called directly so that the rest of the board follows the new row as it does for other
    // selections.
    OnSelectionChanged();
}

LRESULT CReportView::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The message still goes on to the base class after the step.
    if (message == WM_MOUSEWHEEL) OnMouseWheelStep(GET_WHEEL_DELTA_WPARAM(wParam));
    return CQuoteBoardBase::WindowProc(message, wParam, lParam);
}

// ---- layout record ------------------------------------------------------------------

LayoutRecord CReportView::SaveLayout()
{
    LayoutRecord r = NewLayoutRecord(VIEW_KIND_BOARD, kBoardRecordSize);
    r->bMaximised = m_bMaximised;
    r->bLinkage = m_bLinkage;
    PutRecordInt(r.get(), kRecTab, m_pPageBar ? m_pPageBar->GetActivePage() : 0);
    CGridCtrl* g = m_grid.GetGrid();
    int32_t focusCode = 0;
    // The window kept when the grid has no data rows to ask about: from record 1, 500 records, no
    // sort column, direction 1.
    GV_PAGEREQUEST win{1, 500, 0, 1};
    if (g) {
        const CCellID f = g->GetFocusCell();
        // Row 0 and a focus cell beyond the present rows give no code. The item data -1 is also
        // turned into 0, the value for no product.
        if (f.row > 0 && f.row < g->GetRowCount()) focusCode = int32_t(g->GetItemData(f.row, 0));
        if (focusCode == -1) focusCode = 0;
        if (g->GetRowCount() > g->GetFixedRowCount() && g->GetSafeHwnd()) win = *g->GetPageRequest();
        // The tiles take the grid's order; their own rows are never the grid's.
        if (!m_nListMode) {
            int sortId = 0, direction = 1;
            m_grid.GetSortOrder(sortId, direction);
            win.nSortColumnId = sortId;
            win.nSortDirection = direction;
        }
        PutRecordInt(r.get(), kRecFocusRecord, f.row);
        PutRecordInt(r.get(), kRecTopRecord, g->GetFirstRecord());
    }
    // With the tiles shown, the product of the selected tile is the one the
    // board had in hand (the hidden grid has no rows).
    if (!m_nListMode) focusCode = int32_t(CurrentRowCode());
    PutRecordInt(r.get(), kRecFocusCode, focusCode);
    // The request window is stored as four integers in a row, at offsets 0, 4, 8 and 12;
    // RestoreLayout reads them back in the same order.
    PutRecordInt(r.get(), kRecWindow, win.nFirst);
    PutRecordInt(r.get(), kRecWindow + 4, win.nCount);
    PutRecordInt(r.get(), kRecWindow + 8, win.nSortColumnId);
    PutRecordInt(r.get(), kRecWindow + 12, win.nSortDirection);
    PutRecordInt(r.get(), kRecMode, m_nListMode);
    PutRecordInt(r.get(), kRecTile, m_cellWnd.GetSelectedTile());
    return r;
}

void CReportView::RestoreLayout(const tagBusinessWndLayout* pRecord)
{
    if (!pRecord) return;
    CBusinessWnd::RestoreLayout(pRecord);
    // A pane's record carries no board fields, so the opening tab is chosen as for a new board and
    // the rest is skipped.
    if (pRecord->nKind == VIEW_KIND_PANE) {
        RebuildBlockTabs();
        return;
    }
    // A record of another base size or total size is normalised first.
    LayoutRecord rec = NewLayoutRecord(VIEW_KIND_BOARD, kBoardRecordSize);
    // The two parts are copied separately, because the tail begins at the record's own base size
    // but must land at the base size used here. Sizes are clamped to the target, so a longer
    // record is cut and a shorter one leaves the remaining fields as NewLayoutRecord set them.
    const int base = std::clamp(pRecord->nBaseSize, 0, kLayoutBaseSize);
    std::memcpy(RecordBytes(rec.get()), pRecord, size_t(base));
    const int tail = std::clamp(pRecord->nTotalSize - pRecord->nBaseSize, 0, kBoardRecordSize - kLayoutBaseSize);
    if (pRecord->nBaseSize >= 0 && tail > 0)
        std::memcpy(RecordBytes(rec.get()) + kLayoutBaseSize, RecordBytes(pRecord) + pRecord->nBaseSize, size_t(tail));

    if (m_pPageBar) {
        const int tab = GetRecordInt(rec.get(), kRecTab);
        m_pPageBar->SetActivePage(tab);
        m_pPageBar->Invalidate(FALSE);
        // The record names the tab by its place among the tabs of a board
        // with all its products. Before the trade login brings them, blocks
        // without any are not shown yet, and the place may hold another tab:
        // the one left is shown when its products come.
        const CString left = TabNameWithAllProducts(tab);
        // Both names are kept: the tab that was left, and the one standing in for it until its
        // products arrive.
        if (!left.IsEmpty() && left != GetCurrentPage().strName) {
            m_strVanishedTab = left;
            m_strStandInTab = GetCurrentPage().strName;
        }
    }
    FitColumns();
    m_grid.ResetGridTitle(VisibleColumns());
    GV_PAGEREQUEST win{GetRecordInt(rec.get(), kRecWindow), GetRecordInt(rec.get(), kRecWindow + 4),
                       GetRecordInt(rec.get(), kRecWindow + 8), GetRecordInt(rec.get(), kRecWindow + 12)};
    const int top = GetRecordInt(rec.get(), kRecTopRecord);
    CGridCtrl* g = m_grid.GetGrid();
    // With a saved top row the request starts there and covers as many records as the grid has
    // rows now. Otherwise it starts at record 1 and asks for the block's size, at most 500.
    if (top > 0 && g) {
        win.nFirst = top;
        win.nCount = g->GetRowCount() - g->GetFixedRowCount();
    } else {
        win.nFirst = 1;
        win.nCount = std::min(CountBlockProducts(false), 500);
    }
    ApplyBlock(&win, top);
    // The order the record kept is the block's own from now on (a later
    // re-application of the block, after the trade login, keeps it).
    RememberBlockSort(win.nSortColumnId, win.nSortDirection);
    // Must come before SetListMode, which reads the grid's sort order and applies the block again
    // with it.
    m_grid.SetSortMark(win.nSortColumnId, win.nSortDirection);
    SetListMode(GetRecordInt(rec.get(), kRecMode));
    // At start the record is read before any quote has come: the product
    // left focused (or on the selected tile) is taken by the refreshes that
    // bring it, at whatever row the order puts it then.
    const DWORD code = DWORD(std::max(0, GetRecordInt(rec.get(), kRecFocusCode)));
    // Cleared first, because in tile mode the tiles keep the product themselves and
    // TakeRestoredSelection must have nothing to do.
    m_nRestoredCode = 0;
    if (!m_nListMode) {
        const int tile = GetRecordInt(rec.get(), kRecTile);
        // The product code has priority over the tile number, since the order may differ by the
        // time the quotes arrive.
        if (code)
            m_cellWnd.KeepSelectedProduct(code);
        else if (tile >= 0)
            m_cellWnd.SelectTile(tile);
        return;
    }
    m_nRestoredCode = code;
    m_nRestoredTab = m_pPageBar ? m_pPageBar->GetActivePage() : -1;
    // The saved row number is a last resort, used only when the record names no product. With a
    // code still waiting for its quote, focusing that row could pick a different product.
    if (TakeRestoredSelection() || !g || code) return;
    const int focus = GetRecordInt(rec.get(), kRecFocusRecord);
    if (focus > 0 && focus < g->GetRowCount()) {
        g->EnsureVisible(focus, 0);
        g->SetFocusCell(focus, 0);
    }
}

bool CReportView::TakeRestoredSelection()
{
    CGridCtrl* g = m_grid.GetGrid();
    if (!m_nRestoredCode || !m_nListMode || !g || !HasValidPage()) return false;
    // If the product is already selected, nothing is scrolled, so repeated refreshes do not pull
    // the list back to it.
    if (const tagQuote* q = m_grid.GetSelectedQuote(); q && q->nCodeId == m_nRestoredCode) return true;
    const int row = m_grid.FindRowByCode(m_nRestoredCode, FALSE);
    // The product has no row yet; m_nRestoredCode stays set, so a later call can try again.
    if (row < 0) return false;
    // Selected as the person's click left it; it stays the product in hand
    // through the rebuilds of the rows that follow the trade login, until
    // the person picks another row or tab.
    g->SelectDataRow(row);
    g->EnsureVisible(row, 0);
    const int tab = m_pPageBar->GetActivePage();
    // The tab's memory is updated with the same row and code, so that it agrees with the selection
    // just made.
    if (tab >= 0 && tab < kBoardMaxTabs) m_tabs[size_t(tab)] = tagTabMemory{row, int32_t(m_nRestoredCode), 1};
    return true;
}

// ---- skin ------------------------------------------------------------------------------

void CReportView::UpdateTitleButtons()
{
    if (m_pPageBar) {
        m_pPageBar->LoadSkinBitmaps();
        // A new skin redraws the list in the order it had.
        OnShowTypeInner(true);
        m_grid.Redraw();
    }
    // Grid style and button colours are renewed even without a page bar, as neither depends on it.
    m_grid.ApplyStyle();
    SkinCollapseButton();
}

void CReportView::SkinCollapseButton()
{
    if (!m_pCollapse || !m_pCollapse->GetSafeHwnd()) return;
    CPngButtonEx& b = *m_pCollapse;
    const bool white = CConfig::GetInstance()->IsWhiteSkin();
    // Colours are in Windows order, blue in the high byte: the frame value 0xCBC4B9 below is red
    // 185, green 196, blue 203.
    b.m_crText = b.m_crTextDisabled = white ? 0x000000 : 0xFFFFFF;
    b.m_crBack = white ? 0xFFFFFF : 0x1A1A1A;
    b.m_crPressedBack = white ? 0xF5F5F5 : 0x141414;
    b.m_crArrowFill = white ? 0x000000 : 0xFFFFFF;
    b.m_crArrowFrame = white ? 0x646464 : 0xC8C8C8;
    // The old brush must be released first, since this runs again at each skin change and a brush
    // object holds one handle at a time.
    b.m_brFrame.DeleteObject();
    b.m_brFrame.CreateSolidBrush(white ? 0xCBC4B9 : 0x4C4C4C);
    b.m_image.SetImage(CConfig::GetInstance()->GetSkinImageFolder() + u"Size_left.png", 2, 0, u"png");
    b.Invalidate(FALSE);
}

void RegisterQuoteBoard()
{
    // Only the way to make a board is registered; each call of the function creates a new,
    // separate view.
    RegisterBusinessView(VIEW_KIND_BOARD, [] { return static_cast<CBusinessWnd*>(new CReportView); });
    RegisterMiniMode();
    InstallKeyWizard();
    RegisterBoardDialogCommands();
    // The main view's "new block" asks for the name with the board's dialog.
    SetBlockNameDialog([](CWnd* parent, CString& name) {
        CDlgEditBlockName dlg(parent, 0);
        // On cancel the caller's name is left untouched and false is returned; it is written only
        // after OK.
        if (dlg.DoModal() != IDOK) return false;
        name = dlg.GetName();
        return true;
    });
}
