// The quote board: the business view of kind 1. It shows the products of one
// block at a time (the tabs of the page bar along its bottom: classification
// blocks from the client ini and the user's favourites), either as grid rows
// (list mode) or as trading tiles (cell mode). It keeps the quote
// subscriptions of exactly the products it shows, a memory of the selection
// of each tab, and follows the main view's product linkage.
#pragma once

#include "quoteboard/DeepReportWnd.h"
#include "quoteboard/DragCellMoveWnd.h"
#include "quoteboard/GridManager.h"
#include "tradesession/TradeSettings.h"
#include "shell/BusinessViews.h"
#include "widgets/PageWnd.h"
#include "widgets/PngButtons.h"
#include "marketdata/ZiXuan.h"

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <vector>

class CPngMenu;

constexpr UINT IDC_BOARD_COLLAPSE = 1001;
// The collapse button's notice (the pane's close button already uses 0x465).
constexpr UINT WM_BOARD_COLLAPSE = 0x466;
constexpr UINT WM_BOARD_TO_MAINVIEW = 0x52C;
constexpr UINT_PTR BOARD_TIMER_REFRESH = 123;
constexpr UINT_PTR BOARD_TIMER_DICT = 8080;
constexpr int kBoardMaxTabs = 20;
// A person adds at most 20 products to the favourites block through the
// board and its picker; the store itself keeps more (CZiXuan::kMaxCodes).
constexpr int kBoardFavouritesLimit = 20;
// The board's and the picker's refusal of one product more than that.
CString BoardFavouritesFullText();

// Board commands.
enum EBoardCommand : UINT
{
    ID_BOARD_CHART = 50001,
    ID_BOARD_CHART_FENSHI = 50002,
    ID_BOARD_CHART_TICK = 50003,
    ID_BOARD_TO_MAINVIEW = 50004,
    ID_BOARD_ACTIVE_VIEW = 50005,
    ID_BOARD_ADD_FAVOURITE = 50006,
    ID_BOARD_REMOVE_FAVOURITE = 50007,
    ID_BOARD_FAVOURITES_MANAGER = 50008,
    ID_BOARD_COLUMN_EDITOR = 50009,
    ID_BOARD_MAIN_WINDOW = 50012,
    ID_BOARD_HINT = 51021,
    ID_BOARD_SPECIFICATION = 52221,
    ID_BOARD_TOGGLE_FIRST = 52222, // toggles of columns 10, 11, 5, 15, 16, 14
    ID_BOARD_TOGGLE_LAST = 52227,
    ID_BOARD_LINK_FIRST = 32760,
    ID_BOARD_LINK_LAST = 32766,
    // The tile menu's list and tile modes (the main view's commands of the
    // same numbers switch the active view).
    ID_BOARD_SHOW_LIST = 33229,
    ID_BOARD_SHOW_TILES = 33230,
};

// What a tab remembers of its selection.
struct tagTabMemory
{
    int nFocusRow = 0;
    int32_t nCode = -1;
    int bRemembered = 0;
};

class CReportView : public CQuoteBoardBase
{
public:
    CReportView();
    ~CReportView() override;

    // ---- the business view ----
    LayoutRecord SaveLayout() override;
    void RestoreLayout(const tagBusinessWndLayout* pRecord) override;
    void UpdateTitleButtons() override;
    void SetListMode(int nListMode) override;
    void RebuildBlockTabs() override;
    DWORD GetSelectedProduct() override;
    void SelectProduct(DWORD nCodeId) override;
    void GetCurrentBlock(uint8_t cls[3], CString& strName, int& nKind) override;
    bool ActivatePageByIndex(int nIndex) override;
    bool SelectPageByName(const CString& strName) override;
    int RequestRefresh();
    // Whether a window belongs to a tile of the cell mode (its grandparent is the tile host).
    bool IsInCellHost(HWND hWnd);

    // ---- blocks ----
    tagPageInfo GetCurrentPage() const;
    DWORD GetBlockKey() const;
    bool HasValidPage() const;
    void LoadBlockTabs();
    // Shows the block again in the columns of now; with bKeepSort the rows
    // keep the order the person chose by a column title.
    void OnShowTypeInner(bool bKeepSort = false);
    void ApplyBlockGridFlags();
    void RecalcLayout();
    void FitColumns();
    // Products of the current block (all, or only the tradable ones).
    int CountBlockProducts(bool tradableOnly) const;

    // ---- updates, refresh and subscriptions ----
    LRESULT OnDataUpdate(WPARAM code, LPARAM);
    void Refresh(BOOL force, const GV_PAGEREQUEST* window = nullptr);
    // sortAfter, when given, sets the sort after the block's default one and
    // before the page is fetched.
    void ApplyBlock(const GV_PAGEREQUEST* window, int topRecord, const std::function<void()>& sortAfter = {});
    void ApplyBlockSort(int column, int direction);
    void Resubscribe();
    bool IsSubscriptionStale() const;
    void RestoreSelection();
    void SelectProductInBlocks(DWORD code);
    void OnSelectionChanged();

    // ---- commands ----
    void OnAddFavourite();
    void OnRemoveFavourite();
    void OnToggleColumn(UINT id);
    void OpenProductView(int mode, bool linked);
    // The grid's right-click menu as it would open now.
    void BuildGridMenu(CPngMenu& menu);
    void OnMoveFavourite(int sourceRow, int targetRow);
    // Writes an edited lot value into the product's one-click lots; false when refused.
    bool ApplyEditedLots(const CString& text);
    void OnBoardCommand(UINT id);
    // The editors of the board: columns of its pages, and the favourites.
    void OpenColumnEditor();
    void OpenFavouritesEditor();
    // The pages of the page bar by index, as the tabs were loaded.
    const std::map<int, tagPageInfo>& GetPageMap() const { return m_pageInfos; }

    // ---- parts, for the program and its tests ----
    CGridManager& GetGridManager() { return m_grid; }
    // The button that folds the board's pane (null before creation).
    CPngButtonEx* GetCollapseButton() const { return m_pCollapse.get(); }
    CPageWnd* GetPageBar() const { return m_pPageBar.get(); }
    CDeepReportWnd& GetCellWnd() { return m_cellWnd; }
    CDragCellMoveWnd& GetDragImage() { return m_dragImage; }
    const std::vector<DWORD>& GetSubscribedCodes() const { return m_subscribed; }
    int IsListMode() const { return m_nListMode; }
    int IsResubscribePending() const { return m_bResubscribe; }
    int IsDirty() const { return m_bDirty; }
    int HasHeaderStrip() const { return m_bHeaderStrip; }
    const tagTabMemory& GetTabMemory(int index) const { return m_tabs[size_t(index)]; }
    const std::array<uint8_t, 6>& GetColumnToggles() const { return m_toggles; }
    // The tick source of the Tab key and RequestRefresh (tests step it).
    void SetTickSource(DWORD (*tick)()) { m_tick = tick; }
    // The block key the last destroyed board showed (the next board's default tab).
    static DWORD GetLastBoardKey();
    static void SetLastBoardKey(DWORD key);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

protected:
    LRESULT OnCreateBoard(WPARAM, LPARAM);
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnSetFocusBoard(WPARAM, LPARAM);
    void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    void OnDestroy();
    void OnTimer(UINT_PTR id);
    LRESULT OnChildResized(WPARAM, LPARAM);
    LRESULT OnTabActivated(WPARAM, LPARAM);
    LRESULT OnRowProduct(WPARAM, LPARAM);
    LRESULT OnPageRequest(WPARAM, LPARAM);
    LRESULT OnNotify(WPARAM, LPARAM);
    LRESULT OnContextMenu(WPARAM, LPARAM);
    // The tiles' and the list's menus at a screen point.
    void ShowTileMenu(CPoint pt);
    void ShowGridMenu(CPoint pt);
    LRESULT OnRowsDragged(WPARAM, LPARAM);
    LRESULT OnTileHost(WPARAM, LPARAM);
    LRESULT OnCollapse(WPARAM, LPARAM);
    // The collapse button in the current skin's colours and picture.
    void SkinCollapseButton();
    LRESULT OnAnswerZero(WPARAM, LPARAM) { return 0; }
    LRESULT OnAnswerOne(WPARAM, LPARAM) { return 1; }
    LRESULT OnCommandMsg(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    friend class CBoardDragHandler;
    void OnMouseWheelStep(int delta);
    void OnGridClick(int row, int col);
    void ForwardToLinkage(DWORD code);
    DWORD CurrentRowCode() const;
    void OnTabKey();
    ColumnPairList& VisibleColumns();
    void RefreshAfterFavouritesChange(bool refocus);
    // After a trade-data change: true when tabs or rows had to be rebuilt.
    bool ReloadTabsIfProductsChanged();
    // The name of the tab at the index on a board that shows every block of
    // the account's kind (all their products there); empty past the last.
    CString TabNameWithAllProducts(int index) const;
    // Stores a column and direction as the current block's sort record.
    void RememberBlockSort(int column, int direction);
    // Selects the row of the product a restored layout names, once a
    // refresh has brought it; true when it is the row in hand.
    bool TakeRestoredSelection();
    // The place on screen where a menu asked for from the keyboard opens:
    // at the focused row or the selected tile, else at the board's corner.
    CPoint KeyboardMenuPoint();

    std::unique_ptr<CPngButtonEx> m_pCollapse;
    CGridManager m_grid;
    std::unique_ptr<CPageWnd> m_pPageBar;
    std::map<int, tagPageInfo> m_pageInfos;
    std::array<tagTabMemory, kBoardMaxTabs> m_tabs{};
    std::vector<DWORD> m_subscribed;
    int m_bResubscribe = 0;
    DWORD m_dwLastTab = 0;
    int m_bDirty = 0;
    int m_bHeaderStrip = 0;
    CDragCellMoveWnd m_dragImage;
    CDeepReportWnd m_cellWnd;
    int m_nListMode = 0;
    // A tab the person was on that went while the trade login's products
    // were gone (a reconnect), and the tab shown in its stead: the board goes
    // back to it when it returns, unless the person has moved on meanwhile.
    CString m_strVanishedTab;
    CString m_strStandInTab;
    std::array<uint8_t, 6> m_toggles{};
    std::unique_ptr<IDragMoveCellHander> m_pDragHandler;
    bool m_bDestroyed = false;
    // The product a restored layout left focused in the list, on its tab:
    // the record is read at start, before the quotes have brought any row.
    DWORD m_nRestoredCode = 0;
    int m_nRestoredTab = -1;
    DWORD (*m_tick)() = nullptr;
    // A new trade mode shows or hides the lots column and the price tips.
    CTradeSettings::CSubscription m_tradeSettingsNotice;
};

// Runs the favourites editor modally (the main view's command 33334); names
// of pages a new block must not take.
void OpenFavouritesManager(std::vector<CString> takenNames = {});
// The main view's favourites editor (33334) and the frame's code table
// (32967) open this library's dialogs.
void RegisterBoardDialogCommands();

// Registers the board as business view kind 1 (once at start-up).
void RegisterQuoteBoard();
