/*
 * Shows one block of products as tiles, using a pool of tiles no larger than what the host can
 * show at once. SetPage takes the block and its product count and sizes the pool through
 * SetCellCount; UpdateRptMarketData then fetches the rows, puts them in display order and gives
 * each active tile the quote for its cell. This window owns the tiles while the host holds bare
 * pointers to them, so both lists must keep the same order: a host index is also an index into
 * m_active. Notices about data, settings and timers are passed on to the active tiles only.
 */
#include "quoteboard/DeepReportWnd.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "marketdata/DeepReportData.h"
#include "marketdata/MarketFormat.h"
#include "quoteboard/GridManager.h"
#include "tradesession/TradeData.h"
#include "widgets/MemDCLy.h"
#include "win/ControlMessages.h"

BEGIN_MESSAGE_MAP(CDeepReportWnd, CWnd)
ON_WM_PAINT()
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
ON_WM_SIZE()
ON_MESSAGE(WM_CLOSE, OnClose)
ON_MESSAGE(WM_DATA_CHANGED, OnDataChanged)
ON_WM_TIMER()
ON_MESSAGE(WM_NOTIFY, OnNotify)
ON_MESSAGE(WM_BOARD_CHILD_RESIZED, OnHostResized)
ON_MESSAGE(WM_CELL_LOTBOXES, OnLotBoxes)
END_MESSAGE_MAP()

CDeepReportWnd::CDeepReportWnd() : m_pQuotes(std::make_unique<tagMarketPage>()) {}

CDeepReportWnd::~CDeepReportWnd()
{
    // The tiles' lot boxes are children of the host: they go before it.
    m_host.SetTiles({});
    // The host's list is emptied first because it holds bare pointers to the tiles deleted here.
    m_active.clear();
    m_spare.clear();
    m_host.DestroyWindow();
    DestroyWindow();
}

BOOL CDeepReportWnd::Create(const RECT& rect, CWnd* board)
{
    if (!CreateWnd(board, rect, u"", true)) return FALSE;
    SetDlgCtrlID(IDC_CELL_WINDOW);
    m_pBoard = board;
    const HWND h = GetSafeHwnd();
    CDeepReportData::GetInstance()->AddObserver(h);
    CData* data = CData::GetInstance();
    data->m_marketData.AddObserver(h);
    data->AddObserver(h);
    data->m_ziXuan.AddObserver(h);
    CLangPublic::GetInstance()->AddObserver(h);
    CConfig::GetInstance()->AddObserver(h);
    if (!m_host.Create(CRect(0, 0, 100, 100), this)) return FALSE;
    m_host.SetTileSize(kTileWidth, kTileHeight);
    CRect client;
    GetClientRect(&client);
    m_host.MoveWindow(client, FALSE);
    m_host.SetNotifyWindow(board);
    m_host.SetRefreshTimerSwitch(TRUE);
    // Posted, so it is handled only after Create has returned and messages are being dispatched
    // again.
    PostMessage(WM_DATA_CHANGED, DC_USER_CONFIG, 0);
    SetTimer(CELL_TIMER_FLASH, 2000);
    CTradeData::GetInstance()->AddObserver(h);
    m_tradeSettingsNotice = CTradeSettings::GetInstance()->Listen(
        [this](const tagTradeSettingChange& change) { OnTradeSettingChanged(change); });
    return TRUE;
}

void CDeepReportWnd::OnTradeSettingChanged(const tagTradeSettingChange& change)
{
    if (!GetSafeHwnd()) return;
    switch (change.kind) {
    case TS_TRADE_MODE:
    case TS_FIXED_LOTS:
        m_host.SetTileSize(kTileWidth, kTileHeight);
        for (auto& t : m_active) t->ApplyTradeSettings();
        m_host.RecalcLayout();
        // Posted too: OnLotBoxes reads each tile's trade mode after this notice has been dealt
        // with.
        PostMessage(WM_CELL_LOTBOXES, 0, 0);
        break;
    case TS_LAST_LOTS:
        for (auto& t : m_active) {
            if (!t->GetWidget()->m_bVisible || t->GetTradeMode() == 0) continue;
            // The change names its product by source name and the tile knows only a code, so the
            // product is looked up to compare the two. A code that finds no product is skipped.
            auto product = CTradeData::GetInstance()->FindProductByName(CodeIntToString(t->GetProductCode()));
            if (product && product->strSourceName == change.strProduct) t->ShowRememberedLots();
        }
        break;
    default: break;
    }
}

// A null page means the current block again. Only the low 24 bits of the key tell blocks apart, so
// 0x02000005 and 0x00000005 are the same block. The selected code is read before anything else
// changes, because selecting tile 0 further down would hide it.
void CDeepReportWnd::SetPage(int count, const tagPageInfo* page)
{
    // The block shown again (after a trade-data, skin or language change)
    // keeps its selected product; another block starts at its first tile.
    const bool sameBlock = !page || m_page.nKey == -1 || (page->nKey & 0xFFFFFF) == (m_page.nKey & 0xFFFFFF);
    const DWORD keep = sameBlock ? SelectedCode() : 0;
    if (!sameBlock || m_page.nKey == -1) m_bDefaultSelection = true;
    if (page) m_page = *page;
    if (!sameBlock && m_host.GetScrollPosition() != 0) m_host.ScrollTo(0);
    SetCellCount(count);
    // Tile 0 is the fallback. PlaceKeptSelection moves the selection at once if a tile already
    // shows the kept product; otherwise the code waits in m_keepCode for the next
    // UpdateRptMarketData.
    if (!m_active.empty()) m_host.SetSelectedCell(0);
    m_keepCode = keep;
    PlaceKeptSelection();
}

// m_keptIndex is the selection as this window last left it. If it is 0 and the host now reports 3,
// the person picked tile 3 and that tile's product is returned instead of the kept one. The result
// is 0 when nothing is selected.
DWORD CDeepReportWnd::SelectedCode() const
{
    // A kept product not yet shown is still the one in hand, unless the
    // person has picked a tile since.
    if (m_keepCode && m_host.GetSelected() == m_keptIndex) return m_keepCode;
    IBoardTile* t = m_host.GetSelectedTile();
    return t ? t->GetProductCode() : 0;
}

void CDeepReportWnd::KeepSelectedProduct(DWORD code)
{
    // With the flag still set, the next UpdateRptMarketData would replace the code with 0.
    m_bDefaultSelection = false;
    m_keepCode = code;
    PlaceKeptSelection();
}

void CDeepReportWnd::PlaceKeptSelection()
{
    if (m_keepCode)
        for (size_t i = 0; i < m_active.size(); ++i)
            if (m_active[i]->GetProductCode() == m_keepCode) {
                if (m_host.GetSelected() != int(i)) m_host.SetSelectedCell(int(i));
                break;
            }
    // Recorded even when the product was not found, so that only a later move of the selection
    // counts as the person's choice.
    m_keptIndex = m_host.GetSelected();
}

// Does not unbind: a tile with a product keeps it through ResetState. Callers that want the tile
// empty call ClearBinding first.
void CDeepReportWnd::ResetTile(IBoardTile& tile)
{
    tile.ResetState();
    tile.UpdateTradeButtons(TRUE);
    tile.UpdateTradableState();
    tile.ApplySkin();
}

// With 30 products and room for 12 tiles the pool is 12; with 5 products it is 5. Surplus tiles
// are hidden, unbound and kept for reuse, not destroyed, so the host's pointers stay valid until
// SetCellCount hands it the new list.
void CDeepReportWnd::SizePool()
{
    const int want = std::min(m_nProductCount, m_host.GetVisibleCapacity());
    while (int(m_active.size()) > want) {
        m_active.back()->GetWidget()->SetVisible(FALSE, TRUE);
        m_active.back()->ClearBinding();
        m_spare.push_back(std::move(m_active.back()));
        m_active.pop_back();
    }
    while (int(m_active.size()) < want) {
        std::unique_ptr<IBoardTile> tile;
        if (!m_spare.empty()) {
            tile = std::move(m_spare.front());
            m_spare.pop_front();
        } else {
            tile = NewBoardTile();
            // If a tile cannot be made, the pool stays smaller than wanted and the rest works with
            // the tiles there are.
            if (!tile || !tile->Create(&m_host, kTileWidth, kTileHeight)) break;
            ++m_nCreated;
        }
        m_active.push_back(std::move(tile));
    }
}

void CDeepReportWnd::SetCellCount(int n)
{
    if (n < 0) return;
    m_nProductCount = n;
    // The host needs the tile size before SizePool asks it for the visible capacity.
    m_host.SetTileSize(kTileWidth, kTileHeight);
    m_host.SetProductCount(n);
    SizePool();
    std::vector<IBoardTile*> tiles;
    for (auto& t : m_active) {
        tiles.push_back(t.get());
        ResetTile(*t);
    }
    m_host.SetTiles(std::move(tiles));
    for (auto& t : m_active) t->ApplyTradeSettings();
    m_host.RecalcLayout();
    // Tiles that just joined the pool also need their lot boxes switched to match their trade
    // mode.
    PostMessage(WM_CELL_LOTBOXES, 0, 0);
}

// Without tiles it asks for 500 rows from the start; without an order source, for column 0 in
// direction 1.
GV_PAGEREQUEST CDeepReportWnd::GetRequestWindow()
{
    if (!m_pRequestWindow) m_pRequestWindow = std::make_unique<GV_PAGEREQUEST>(GV_PAGEREQUEST{});
    int column = 0, direction = 1;
    if (m_pOrder) m_pOrder->GetSortOrder(column, direction);
    if (!m_active.empty())
        *m_pRequestWindow = {m_host.GetFirstVisibleIndex(), int32_t(m_active.size()), column, direction};
    else
        *m_pRequestWindow = {0, 500, column, direction};
    return *m_pRequestWindow;
}

void CDeepReportWnd::UpdateRptMarketData(const tagPageInfo& page, BOOL force)
{
    WriteLog(5, u"CDeepReportWnd::UpdateRptMarketData(). Active:%d", force ? 1 : 0);
    // The product the person selected (or the page kept) stays selected
    // wherever the new order puts it; the first tile a block starts on is
    // no choice, and stays the first whatever product the order brings there.
    if (m_host.GetSelected() != m_keptIndex) m_bDefaultSelection = false;
    const DWORD selected = SelectedCode();
    m_keepCode = m_bDefaultSelection ? 0 : selected;
    const GV_PAGEREQUEST win = GetRequestWindow();
    m_pQuotes->nCount = 0;
    const DWORD key = DWORD(page.nKey) & 0xFFFFFF;
    tagRequester ids{};
    if (force) ids = {m_request.nReqId, m_request.nKey, NextRequestId()};
    CMarketData& md = CData::GetInstance()->m_marketData;
    // The page comes in the store's order, as the grid fetches it, and is
    // put in the grid's order below: both views show one order.
    const int direction = win.nSortDirection == 2 ? 2 : 1;
    if (key == PAGE_KEY_FAVOURITES) {
        for (tagQuote& q : m_pQuotes->rows) InitMarketRecord(q);
        md.GetSortedMarkets(page.strName, key, 0, direction, 0, *m_pQuotes, force ? &ids : nullptr, force != 0);
    } else {
        // The rows up to the last visible tile: the page starts at the
        // block's first product and the walk below skips to the view.
        const int rows = std::min(int(kKDataMaxPageRows), std::max(100, win.nFirst + win.nCount + 50));
        md.GetMarketPage(key, 0, direction, 0, rows, *m_pQuotes, force ? &ids : nullptr, force != 0);
    }
    // The id is read back from the structure the fetch was given, so that CancelPendingPageRequest
    // can name this request.
    if (force) m_request = {ids.nReqId, int32_t(key), 0};
    // Holds row indexes into m_pQuotes, so it must be rebuilt whenever the page is fetched again.
    m_order.clear();
    if (m_pOrder) {
        m_pOrder->BuildDisplayOrder(key, *m_pQuotes, win.nSortColumnId, direction, m_order);
    } else {
        for (int i = 0; i < m_pQuotes->nCount && i < kKDataMaxPageRows; ++i)
            if (IsBoardProductTradable(m_pQuotes->rows[i].nCodeId)) m_order.push_back(i);
    }

    // Each tile gets the quote of the product in its cell. A tile whose cell
    // now shows another product forgets the old one first, so that it never
    // trades a product it no longer shows.
    size_t tile = 0;
    int counted = 0;
    for (size_t k = 0; k < m_order.size() && tile < m_active.size(); ++k) {
        const tagQuote& q = m_pQuotes->rows[m_order[k]];
        // A row of another class takes up no cell and is not counted. Favourites may mix classes,
        // so they skip this test.
        if (key != PAGE_KEY_FAVOURITES && q.nCodeId != 0 && q.ClassKey() != key) continue;
        // With a first visible index of 6, the first six accepted rows are passed over and the
        // seventh goes to tile 0.
        if (counted++ < win.nFirst) continue;
        IBoardTile& t = *m_active[tile++];
        // A row without a code still uses up its cell, which is shown empty.
        if (q.nCodeId == 0) {
            t.ClearBinding();
            ResetTile(t);
            continue;
        }
        if (t.GetProductCode() != q.nCodeId) t.ClearBinding();
        t.ApplyQuote(q);
    }
    // Fewer rows than tiles: the rest must not keep products from the previous order.
    for (; tile < m_active.size(); ++tile) {
        m_active[tile]->ClearBinding();
        ResetTile(*m_active[tile]);
    }
    // Has to follow the binding, since it searches the tiles by their new product codes.
    PlaceKeptSelection();
}

// Returns 0 only when there are exactly as many codes as active tiles, otherwise -1; the list is
// filled either way.
int CDeepReportWnd::CollectSubscriptionCodes(std::vector<DWORD>& out) const
{
    out.clear();
    for (const int i : m_order)
        if (IsBoardProductTradable(m_pQuotes->rows[i].nCodeId)) out.push_back(m_pQuotes->rows[i].nCodeId);
    return out.size() == m_active.size() ? 0 : -1;
}

void CDeepReportWnd::CancelPendingPageRequest()
{
    if (m_request.nReqId != 0) {
        WriteLog(3, u"REQ Cancel, ID:%d, CodeID:%d.", m_request.nReqId, 0);
        CDataInterface::GetInstance()->SendCancelRequest(m_request.nReqId, m_request.nKey, 0);
    }
    // Clearing the id makes a second call send nothing.
    m_request = {};
}

void CDeepReportWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, GetBoardColors().back);
}

void CDeepReportWnd::OnSize(UINT, int cx, int cy)
{
    // A size message can arrive while this window is being created, before the host exists.
    if (m_host.GetSafeHwnd()) {
        m_host.MoveWindow(0, 0, cx, cy, FALSE);
        m_host.ShowWindow(SW_SHOW);
    }
    Invalidate(FALSE);
}

LRESULT CDeepReportWnd::OnDataChanged(WPARAM wParam, LPARAM)
{
    switch (wParam) {
    case 1:
    case DC_USER_CONFIG:
        for (auto& t : m_active) {
            t->RefreshColours();
            t->ApplySkin();
        }
        // The host redraws only areas reported as changed, so a change of look must mark the whole
        // view.
        m_host.InvalidateAll();
        break;
    case 13:
        for (auto& t : m_active) t->OnMessage(WM_DATA_CHANGED, 13, 0);
        break;
    case 23:
        for (auto& t : m_active) t->ReloadTexts();
        m_host.InvalidateAll();
        break;
    case 152:
        for (auto& t : m_active) {
            t->UpdateTradeButtons(TRUE);
            t->UpdateTradableState();
        }
        for (auto& t : m_active)
            if (t->GetWidget()->m_bVisible && t->GetTradeMode() != 0) t->SetLotText();
        break;
    default: break;
    }
    return 1;
}

void CDeepReportWnd::OnTimer(UINT_PTR id)
{
    if (id == CELL_TIMER_FLASH)
        for (auto& t : m_active) t->RestoreFlashImages();
    else if (id == CELL_TIMER_201)
        KillTimer(CELL_TIMER_201);
}

LRESULT CDeepReportWnd::OnNotify(WPARAM, LPARAM lParam)
{
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (!hdr || hdr->idFrom != IDC_TILE_HOST || hdr->code != NM_RCLICK || !m_pBoard) return 0;
    // The board gets the click as coming from this window, not from the host. The structure can
    // live on the stack because SendMessage returns only after it has been handled.
    NMHDR fwd{GetSafeHwnd(), IDC_CELL_WINDOW, NM_RCLICK};
    return m_pBoard->SendMessage(WM_NOTIFY, IDC_CELL_WINDOW, reinterpret_cast<LPARAM>(&fwd));
}

LRESULT CDeepReportWnd::OnHostResized(WPARAM wParam, LPARAM)
{
    // The product count is the same but the capacity may not be, so the pool is sized and laid out
    // again.
    if (wParam == IDC_TILE_HOST) SetCellCount(m_nProductCount);
    return 0;
}

LRESULT CDeepReportWnd::OnLotBoxes(WPARAM, LPARAM)
{
    // The lot boxes show while one-click trading is on.
    for (auto& t : m_active) t->SetLotBoxAllowed(t->GetTradeMode() != 0);
    m_host.InvalidateAll();
    return 0;
}
