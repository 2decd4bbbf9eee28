// The single view of the main frame. It fills the frame's client area and is
// tiled by the pane tree of business views; it shows no page until the start
// page is built after login. Pages (the whole tree) are saved to and restored
// from the client store as blobs.
#pragma once

#include "platform/ClientStore.h"
#include "shell/LayoutManager.h"
#include "toolkit/MenuItems.h"
#include "win/Dialog.h"
#include "win/Window.h"

#include <memory>
#include <vector>

struct tagPageNode;
class CPaneManager;
using CTradePaneContainer = CPaneManager;
struct tagTradeDragWnds;

// Messages of the main view.
constexpr UINT WM_SWITCH_VIEW_KIND = 0x4C8; // wParam the pane, lParam a heap record
constexpr UINT WM_TOOLS_VIEW_RESTORE = 0x7E9;
// Posted to itself once a page is built (wParam the build's number): the
// page as its views finished it is the one later changes count from.
constexpr UINT WM_PAGE_BUILT = 0x4CA;
// Change codes of WM_USER+1 handled here.
constexpr WPARAM CHANGE_MINI_MODE = 13;
constexpr WPARAM CHANGE_REFRESH_CHARTS = 15;
constexpr WPARAM CHANGE_LANGUAGE = 23;
constexpr WPARAM CHANGE_DATA_RESET = 25;
constexpr WPARAM CHANGE_QUOTE_RESET = 29;
constexpr WPARAM CHANGE_PRIMARY_RELOAD = 30;
// Commands of a quote board that open its selected product in a chart mode.
// What the status bar's event line says after Refresh charts: the charts
// asked for their data again, or they did a moment ago and wait.
constexpr UINT kTextChartsRefreshed = 79630;
constexpr UINT kTextChartsJustRefreshed = 79631;

// The page on screen at the last exit and whether it had unsaved changes,
// in the user's settings.
constexpr const char16_t* kPageSection = u"MainGrid";
constexpr const char16_t* kLeftPageKey = u"LeftPage";
constexpr const char16_t* kLeftPageChangedKey = u"LeftPageChanged";

constexpr UINT ID_BOARD_OPEN_KLINE = 50001;
constexpr UINT ID_BOARD_OPEN_KIND3 = 50004;
// From the chart and board context menus: wParam 32760..32765 adds the
// product (lParam, a code id) to favourites block 0..5, 32766 asks for a new block.
constexpr UINT WM_FAVOURITES_REQUEST = 0x52C;
constexpr UINT ID_FAVOURITES_ADD_FIRST = 32760;
constexpr UINT ID_FAVOURITES_NEW_BLOCK = 32766;
// Commands of the indicator menus: 41000 + n (type 1), 42000 + n (sub-chart
// formulas), 43000 + n (by category), 45000 + n (the plain list).
constexpr UINT ID_INDICATOR_TYPE1_FIRST = 41000;
constexpr UINT ID_INDICATOR_SUBCHART_FIRST = 42000;
constexpr UINT ID_INDICATOR_CATEGORY_FIRST = 43000;
constexpr UINT ID_INDICATOR_LIST_FIRST = 45000;
// To the trade pane container: wParam 3 closes the trade pane.
constexpr UINT WM_TRADE_PANE_CONTAINER = 0x66C;

// "%04d%02d%02d%02d%02d%02d.bmp" of the time.
CString ScreenshotFileName(const SYSTEMTIME& t);

class CMainView : public CWnd, public IChartPlacer
{
public:
    CMainView();
    ~CMainView() override;

    // The view of the running program's frame (null before the frame creates it).
    static CMainView* GetMainView();

    // A child of the frame over rect, with the frame's view id.
    BOOL Create(CWnd* pFrame, const RECT& rect, UINT nID);
    // Builds the page shown after login.
    void ShowStartPage();

    // ---- pages ----
    void InitDefaultPage();
    void InitDefaultPage2();
    // Replaces the page by the one in the blob; a damaged blob is logged and
    // the default page shown instead. Always 1.
    int RestorePage(const void* pData, int nSize);
    // The page saved under that name in the user's store; false when the
    // store has none.
    bool RestoreSavedPage(const CString& name);
    // The next page of the saved list after the one on screen (the next-page
    // command); a message when there is no other.
    void OpenNextSavedPage();
    // The installation's default page, or the built-in one when the store
    // has none (or only a damaged one).
    void RestoreDefaultPage();
    // Stores the current page under the name; the store's result, 0 without a page.
    int SavePage(const CString& strName, int nNumber, int bStart, int& nOutSize);
    void ResetPage();
    // Names of the latest page in the current language go back to the fixed name.
    void LocaliseLatestPageName();

    // ---- pane requests, kinds and linkage ----
    LRESULT OnPaneRequest(WPARAM wParam, LPARAM lParam);
    LRESULT OnSwitchViewKind(WPARAM wParam, LPARAM lParam);
    CBusinessWnd* SwitchViewKind(CBusinessWnd* pPane, int nKind, LayoutRecord pRecord);
    CBusinessWnd* ReplaceView(CBusinessWnd* pPane, int nKind, LayoutRecord pRecord);
    // The page's chart (the primary one while it is on the page) shows the
    // record's product and mode and becomes the active view; null without one.
    CBusinessWnd* ShowInPageChart(CBusinessWnd* pFrom, const tagBusinessWndLayout* pRecord);
    void ClosePane(CBusinessWnd* pView);
    void SplitPane(CBusinessWnd* pView, int nOrientation);
    // The view that took the pane's place (null when none did).
    CBusinessWnd* GoBack(CBusinessWnd* pPane);
    void RestorePane(CBusinessWnd* pView);
    void CollectViewsByType(CTreeNode* pStart, int nKind, std::vector<CBusinessWnd*>& list);
    // A chart where the page's first chart stood (the first pane that is not
    // the page's board, trade detail or tools strip; what it showed goes to
    // the pane's history), or beside the board when there is no such pane.
    CChartPageBase* PlaceFirstChart() override;
    // A drawing tool was chosen (on a chart's menu or the frame's palette):
    // the frame's palette shows, and comes back with the chart pages.
    void NoteDrawingToolChosen();
    // Every chart page of the layout hides its drawing palette.
    void HideChartDrawPalettes();
    void SetLinkedProduct(DWORD nCodeId, bool bSkipBoard);
    void ReloadAllCharts();
    void RefreshTradeDetailViews();
    void CollectCharts(std::vector<CChartPageBase*>& list);
    void RefreshFirstBoard();
    void UpdateAllTitleButtons(CTreeNode* pNode);

    // Called for every new active view.
    void OnActiveViewChanged(CBusinessWnd* pView);

    // ---- commands and menus ----
    // The view's part of the command routing; false when not its command.
    bool OnCommand(UINT id);
    bool LoadMainMenu();
    // Loads the main menu again for the language and environment in effect,
    // prunes it for the active view and gives it to the frame's bars.
    void ReloadMainMenu();
    MenuItems& GetMainMenu() { return m_mainMenu; }
    // Enables and marks the main menu's items by the active chart and the
    // configuration (pane count, several main indicators, rights mode).
    void UpdateCommandStates();
    void ApplyHotKeyTexts(MenuItems& items);
    // Replaces the item at nPos by a popup titled strTitle holding the user's
    // formulas chosen by the two mode bytes ((0,0) by category, (0,1)
    // sub-chart formulas, (1,0) formulas of type 1). With a filter, a
    // restricted formula is offered only when the filter names it.
    static void BuildIndicatorCategoryMenu(MenuItems& menu, int nPos, const uint8_t mode[2], const CString& strTitle,
                                           const std::vector<CString>* pFilter);
    // Replaces the item at nPos by the popup of text 4172 with every formula
    // that is not restricted; greyed when empty.
    static void BuildIndicatorListMenu(MenuItems& menu, int nPos, const std::vector<CString>* pFilter);
    // Message 0x52C: a favourites request; always 1.
    LRESULT OnFavouritesRequest(WPARAM wParam, LPARAM lParam);
    void RemoveChartMenu();
    // Asks whether to save the page on screen when it was changed since it
    // was built or saved (or is a new page); the question is asked once.
    void AskSaveModifiedPage();
    bool IsPageModified() const;
    // The page on screen was saved: it is unchanged from here on.
    void MarkPageSaved();
    // At exit, after the latest page was stored: which page the person left,
    // and whether it was changed, so that the next start shows it so.
    void NoteLeftPage() const;
    int MarkStartPage(const CString& strName);
    int GetPageIndex(const CString& strName) const;
    void SetPageList(const LayoutInfoList& list);
    // The page manager's operations on the page list: the start mark by name
    // (whether a saved page took it), the order of its records (the list is
    // sorted by their new numbers), both stored at once; the page bar redrawn.
    int SetDefaultPage(const CString& strName);
    void ApplyPageOrder(const std::vector<_LayoutInfo*>& order);
    void RefreshPageBar();
    // Runs the page manager in save or manage mode; its result.
    int RunPageManager(bool bSaveMode);
    void NewEmptyPage();
    void OnNewOrder();
    void OnScreenshot();
    void PrintView(bool bPreview);

    // ---- splitter dragging, edge panes, trade pane ----
    void AddEdgePane(double dShare, int nSide);
    void SetTradePaneHeight(int h);
    void ComputeEdgeStrips();
    // The hit test of the dragging: the hot strip or bar at a client point.
    void HitTestDrag(CPoint point);
    void BeginDrag(CPoint point);
    void MoveDrag(CPoint point);
    void EndDrag(CPoint point);
    // The first child's share of a bar for a drop at pos (the bar's node
    // rectangle and orientation).
    static double ShareForDrop(const CRect& node, int nOrientation, int pos);
    CWnd* GetToolsWndHandle() const;
    void UpdateToolsStripHover(CPoint screenPoint);
    CTradePaneContainer* GetTradePaneContainer() const { return m_pPaneManager.get(); }
    tagTradeDragWnds* GetTradeDragWnds() const { return m_pDragWnds.get(); }
    // The drag line drawn over the view while a bar or strip is dragged.
    CRect GetDragLineRect() const;

    CLayoutManager& GetLayoutManager() { return m_layout; }
    CTreeNode* GetRoot() const { return m_layout.m_pRoot; }
    CBusinessWnd* GetMaximisedView() const { return m_layout.m_pMaximised; }
    // Whether the node is a live view of the current page.
    bool IsViewInPage(CBusinessWnd* pView) const;

    CLayoutManager m_layout;
    CRect m_rcEdge[4]; // left, bottom, right, top
    int32_t m_nHotEdge = -1;
    CSeparateBar* m_pHotBar = nullptr;
    int32_t m_bDragging = 0;
    int32_t m_nDragPos = 0;
    int32_t m_bTracking = 0;
    CRect m_rcTradePane;
    int32_t m_nTradePaneHeight = 0;
    CBusinessWnd* m_pToolsView = nullptr;
    int32_t m_nMenuPos[8] = {0, 1, -1, 2, 3, 4, 5, 6};
    LayoutInfoList m_pageList; // name, page number, start flag
    CString m_strPageName;
    int32_t m_nLastChartMode = -1;
    int32_t m_bDrawToolbarShown = 0;
    int32_t m_bPageModified = 0;
    int32_t m_nPageCycle = 40000;
    int32_t m_nHighlightPeriod = -1;
    // Frame docking sides compared with the bottom strip (3 = bottom).
    int32_t m_nDockSides[4] = {0, 0, 0, 0};
    int32_t m_nDragStart = 0;
    bool m_bDragVertical = false;

    // Collapses (bShow false) or expands a view of the default page.
    void ApplyVisibility(CBusinessWnd* pView, bool bShow);

protected:
    LRESULT OnCreate(WPARAM, LPARAM);
    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();
    void OnDestroy();
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    LRESULT OnChange(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcHitTest(WPARAM, LPARAM);
    LRESULT OnSetCursor(WPARAM, LPARAM);
    void OnLButtonDown(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    void OnLButtonUp(UINT flags, CPoint point);

private:
    CTreeNode* BuildNode(const tagPageNode& node, CBusinessWnd*& pMaximised);
    // Replaces the page by the tree of the blob; false (and no page) when
    // the blob is damaged.
    bool BuildPage(const void* pData, int nSize);
    // The one step after every page is built: the layout manager learns the
    // page's views (every chart registered, the primary chart picked) and
    // the user's settings are applied. A fresh page (the installation's or a
    // built-in one) also takes the first product and the chart layout of the
    // system settings.
    void AdoptPage(bool bFreshPage);
    // The step every view that joins the page takes, one at a time in a page
    // being adopted or alone when it takes a pane: a chart is registered with
    // the price-line switches and becomes the primary chart when the page has
    // none; the first board, trade detail and tools strip are the page's.
    void AdoptView(CBusinessWnd* pView);
    void ActivateRestoredPage();
    // The page just built is the one later changes are told from, once the
    // views ran what they posted themselves as they joined it (a chart its
    // chart number's period); TakePageAsBuilt takes the page as it is now.
    void NotePageBuilt();
    void TakePageAsBuilt();
    LRESULT OnPageBuilt(WPARAM wParam, LPARAM lParam);
    uint32_t m_nPageBuilds = 0;
    // The latest page under the name of the page left at the last exit,
    // when that page is to be shown; false when it is not (or not stored).
    bool RestorePageAsLeft(const CString& startName, CString& name);
    std::vector<uint8_t> m_pageAsBuilt;
    CBusinessWnd* FirstViewOfKind(int nKind);
    void PruneMenuForActiveView();
    void RefreshCommandBarsNow();
    int m_nBuiltCharts = 0;
    MenuItems m_mainMenu;
    std::unique_ptr<CTradePaneContainer> m_pPaneManager;
    std::unique_ptr<tagTradeDragWnds> m_pDragWnds;
    DECLARE_MESSAGE_MAP()
};

// A product for the main view's linkage from the trade side: only while the
// trade controller's window and the main view exist.
void ForwardLinkedProduct(DWORD nCodeId, bool bSkipBoard);
