// The model behind the quote board's list mode: it owns the board's grid
// control, builds its column set from the user's column list, styles it with
// the board's fonts and colours, fetches the active block's page of quotes
// from the market store and writes each record into one grid row.
//
// The page just fetched and the page before it are fixed arrays of 500
// records, filled in place. Move colours, the flash and the remembered move
// direction of the buy and sell boxes always compare a product with its own
// previous quote (looked up by product code), never with whatever product
// stood at that row before.
//
// GUI thread only.
#pragma once

#include "core/SettingsBlobs.h"
#include "grid/GridCtrl.h"
#include "marketdata/MarketData.h"
#include "widgets/PageWnd.h"

#include <memory>
#include <unordered_map>
#include <vector>

// Grid control id of the board and the messages the model sends its parent.
constexpr UINT IDC_BOARD_GRID = 12348;
constexpr UINT WM_BOARD_ROW_PRODUCT = 0x54D; // wParam 1 or 2
constexpr UINT WM_BOARD_CHILD_RESIZED = 0x369; // wParam the control id

// Crypto classification with its own display order.
constexpr DWORD kBoardCryptoKey = 0x080306;

// The board's colours of one skin.
struct tagBoardColors
{
    COLORREF back, altBack, text, line, selection, header;
};
tagBoardColors GetBoardColors();

class CGridManager
{
public:
    CGridManager();
    virtual ~CGridManager();
    CGridManager(const CGridManager&) = delete;
    CGridManager& operator=(const CGridManager&) = delete;

    // ---- grid, column set and style ----
    BOOL CreateGrid(CWnd* parent);
    CGridCtrl* GetGrid() const { return m_pGrid.get(); }
    bool HasGridWindow() const { return m_pGrid && IsWindow(m_pGrid->GetSafeHwnd()); }
    void ApplyStyle();
    void StyleDataRow(int row);
    BOOL InitGridList(const ColumnPairList& list);
    void ResetGridTitle(const ColumnPairList& list);
    void ReloadTitles();
    void SetSortMark(int columnId, int direction);
    void ApplyColumnWidths(const ColumnPairList& list);
    // The column id of a grid column (the item data of its title cell), -1 none.
    int ColumnIdAt(int col) const;

    // ---- row formatting ----
    void FormatRow(int row, int index, int kind);
    void FormatKind4Row(int row, int index);
    void FormatKind123Row(int row, int index, int kind);
    void SetPriceState(DWORD code, int digits, double newPrice, double previousPrice);
    int GetPriceState(DWORD code) const;
    COLORREF PriceStateColor(int state) const;

    // ---- refresh, rows and subscriptions ----
    int UpdateMarketDataEx(const tagPageInfo& page, const GV_PAGEREQUEST* request, BOOL active);
    // The same display of a page fetched elsewhere (tests, benchmarks).
    int ShowPage(const tagPageInfo& page, const GV_PAGEREQUEST& request, const tagMarketPage& fetched);
    void CancelPageRequest();
    // The board's one order of rows, which the tiles follow too: the indexes
    // of the page's tradable records in the order a sort column (0 the
    // store's own order) and direction (1 up, 2 down) give them.
    void BuildDisplayOrder(DWORD key, const tagMarketPage& page, int sortId, int order, std::vector<int>& out);
    // The grid's sort as its next page request carries it: column id (0 the
    // store's order) and direction (1 up, 2 down); {0, 1} without a grid.
    void GetSortOrder(int& sortId, int& direction) const;
    int CollectSubscriptionCodes(std::vector<DWORD>& out) const;
    const tagQuote* GetSelectedQuote();
    int FindRowByCode(DWORD code, BOOL select);
    void ResetRows(int n);
    void SyncRowCount();
    void RefreshLayout();
    void Redraw();

    // The pages (current and the one before the last refresh).
    tagMarketPage& CurrentPage() { return *m_pCurrent; }
    tagMarketPage& PreviousPage() { return *m_pPrevious; }
    // The previous record of the same product, or null.
    const tagQuote* PreviousOf(DWORD code) const;

    int32_t m_nPageRequestId = 0;
    int32_t m_nPageRequestKey = 0;
    CWnd* m_pParent = nullptr;
    // Set while the board answers a 0x54D; the refresh that answer runs then
    // reports no further product change, so the two cannot loop.
    int m_nQuietReports = 0;

    LOGFONTW m_lfData{};
    LOGFONTW m_lfName{};
    LOGFONTW m_lfPrice{};
    LOGFONTW m_lfHeader{};
    COLORREF m_crHeaderText = 0;
    COLORREF m_crName = 0;
    COLORREF m_crTime = 0;
    COLORREF m_crVolume = 0;
    COLORREF m_crVolumeChange = 0;
    COLORREF m_crValue = 0;
    COLORREF m_crSecondVolume = 0;
    COLORREF m_crFlash = 0;

private:
    void ReadModelColours();
    void BeginPage();
    int ShowCurrentPage(DWORD key, const GV_PAGEREQUEST& request);
    void SetCell(int row, int col, const CString& text, COLORREF fg);
    void TipPriceColumns(const CString& tip);
    CString TradeModeTip() const;
    void SortDisplayOrder(const tagMarketPage& page, std::vector<int>& order, int sortId, int direction) const;
    void CryptoOrder(const tagMarketPage& page, std::vector<int>& out);
    // Rise/fall colour whose "unchanged" case is the board text (visible on both skins).
    COLORREF MoveColour(int digits, double value, double reference) const;

    std::unique_ptr<tagMarketPage> m_pCurrent;
    std::unique_ptr<tagMarketPage> m_pPrevious;
    std::unordered_map<DWORD, int> m_previousIndex;
    std::unordered_map<DWORD, int> m_priceState;
    std::unique_ptr<CGridCtrl> m_pGrid;
    std::vector<int> m_order;
    // The product each grid row showed at the last refresh.
    std::vector<DWORD> m_rowCodes;
    std::vector<uint8_t> m_changed;
    // The data rows on screen at this refresh: only they are invalidated, and
    // when most of them change the grid is repainted once instead.
    int m_nVisibleFirst = 0;
    int m_nVisibleLast = 1 << 30;
};

struct tagTradeProduct;
// The trade data's product of a quote code (by the code's text); null when
// none.
std::shared_ptr<tagTradeProduct> FindBoardProduct(DWORD code);
// The record's spread in its product's points, as the spread column shows
// it (the sort compares these, not raw price differences); an empty quote
// sorts first.
double BoardSpreadPoints(const tagQuote& q);
// Whether the trade data reports the product as tradable.
bool IsBoardProductTradable(DWORD code);
// The digits the board writes a product's prices with.
int BoardDigitsOf(DWORD code);
