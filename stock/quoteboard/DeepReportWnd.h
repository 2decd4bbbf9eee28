// The quote board's cell mode: the tradable products of the current block as
// trading tiles. The window fetches the block's page of quotes and hands each
// tile the quote of the product in its cell. Tiles exist for the visible
// cells only (a pool that follows the host's size, never one per product);
// the host reports scrolls and resizes and the window rebinds the products
// to the tiles, so that going back to a larger view creates no tile once the
// largest view has been shown.
//
// Its outstanding page request is its own (each board's cell window cancels
// only what it asked for).
#pragma once

#include "grid/GridDefs.h"
#include "marketdata/MarketData.h"
#include "quoteboard/BoardTile.h"
#include "tradesession/TradeSettings.h"
#include "widgets/PageWnd.h"

#include <deque>
#include <memory>
#include <vector>

constexpr UINT IDC_CELL_WINDOW = 50005;
constexpr UINT WM_CELL_LOTBOXES = 0x465;
constexpr UINT_PTR CELL_TIMER_FLASH = 2;
constexpr UINT_PTR CELL_TIMER_201 = 201;

class CGridManager;

class CDeepReportWnd : public CWnd
{
public:
    static constexpr int kTileWidth = 242;
    static constexpr int kTileHeight = 160;

    CDeepReportWnd();
    ~CDeepReportWnd() override;

    BOOL Create(const RECT& rect, CWnd* board);
    void SetPage(int count, const tagPageInfo* page);
    void SetCellCount(int n);
    void UpdateRptMarketData(const tagPageInfo& page, BOOL force);
    int CollectSubscriptionCodes(std::vector<DWORD>& out) const;
    void CancelPendingPageRequest();
    GV_PAGEREQUEST GetRequestWindow();

    // The board's grid model decides the order of the rows: the tiles show
    // the products in the order the grid shows them, its sort column and
    // direction included (without one, the store's order).
    void SetOrderSource(CGridManager* grid) { m_pOrder = grid; }
    CTradeVirtualWnd& GetHost() { return m_host; }
    const std::vector<std::unique_ptr<IBoardTile>>& GetActiveTiles() const { return m_active; }
    size_t GetSpareCount() const { return m_spare.size(); }
    int GetCreatedTiles() const { return m_nCreated; }
    const tagMarketPage& GetQuotes() const { return *m_pQuotes; }
    int32_t GetPendingRequestId() const { return m_request.nReqId; }
    const tagPageInfo& GetPageInfo() const { return m_page; }
    int GetSelectedTile() const { return m_host.GetSelected(); }
    void SelectTile(int index) { m_host.SetSelectedCell(index); }
    // The product whose tile is selected once a refresh shows it (a restored
    // layout's): it stays selected wherever the order puts it, until the
    // person picks another tile or the board shows another block.
    void KeepSelectedProduct(DWORD code);
    int GetProductCount() const { return m_nProductCount; }

protected:
    void OnPaint();
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnClose(WPARAM, LPARAM) { return 0; }
    LRESULT OnDataChanged(WPARAM wParam, LPARAM);
    void OnTimer(UINT_PTR id);
    LRESULT OnNotify(WPARAM, LPARAM lParam);
    LRESULT OnHostResized(WPARAM wParam, LPARAM);
    LRESULT OnLotBoxes(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    void ResetTile(IBoardTile& tile);
    // The pool the view of the host needs.
    void SizePool();
    // The tiles follow the account's trade settings: a new mode or fixed
    // lots re-lays every tile, a product's new lots reach its tiles.
    void OnTradeSettingChanged(const tagTradeSettingChange& change);

    tagPageInfo m_page;
    // The selected product kept through refreshes and re-shows of the block,
    // and the tile index it had when last placed (another index means the
    // person chose another tile).
    DWORD m_keepCode = 0;
    int m_keptIndex = -1;
    // The selection is still the first tile a block starts on, not chosen.
    bool m_bDefaultSelection = true;
    DWORD SelectedCode() const;
    void PlaceKeptSelection();
    std::vector<std::unique_ptr<IBoardTile>> m_active;
    std::deque<std::unique_ptr<IBoardTile>> m_spare;
    CTradeVirtualWnd m_host;
    int m_nProductCount = 0;
    CWnd* m_pBoard = nullptr;
    std::unique_ptr<tagMarketPage> m_pQuotes;
    std::unique_ptr<GV_PAGEREQUEST> m_pRequestWindow;
    tagRequester m_request{};
    CGridManager* m_pOrder = nullptr;
    std::vector<int> m_order; // the page's records in display order
    int m_nCreated = 0;
    CTradeSettings::CSubscription m_tradeSettingsNotice;
};
