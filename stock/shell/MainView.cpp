/*
 * Runs the central window of the shell, which shows one page as a tree: the leaves are views and
 * the inner nodes are separator bars. A page starts as a blob, stored or built in. BuildPage turns
 * it into views, AdoptPage ties those views to m_layout and gives them sizes and products, and
 * NotePageBuilt posts a message that leads to a snapshot of the finished arrangement. Pane
 * requests arrive as messages carrying a raw view pointer, which is looked up in the tree before
 * use. Changes of view kind go through SwitchViewKind, ReplaceView and GoBack, which can delete
 * the view they were given. The root, board, primary chart and maximised view are shared through
 * m_layout and must follow each such change.
 */
#include "shell/MainView.h"
#include "shell/ShellState.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/UserUsageHabit.h"
#include "marketdata/Data.h"
#include "platform/TextRes.h"
#include "shell/BuiltInPages.h"
#include "shell/MessageBoxes.h"
#include "shell/MiniModeHost.h"
#include "shell/PageLayout.h"
#include "shell/SeparateBar.h"
#include "shell/ShellHost.h"
#include "shell/TradePaneContainer.h"
#include "tradesession/GoldTraderDlg.h"
#include "win/PopupWindow.h"
#include "widgets/MemDCLy.h"

#include <algorithm>
#include <cstring>

namespace {
// Expands to a field of the shared shell state, so an assignment through this name is seen by
// other users of that state.
#define g_pMainView (ShellState().pMainView)

constexpr UINT IDS_LATEST_PAGE = 4630;
constexpr UINT IDS_PANE_TOO_SMALL = 4735;
constexpr UINT IDS_DEFAULT_PAGE_NAME = 7156;
// Key under which the store keeps the latest page, the same in every language. The translated text
// replaces it in memory for display and must be turned back before the store is asked for the
// page.
constexpr const char16_t* kLatestPageName = u"最新页面";
// Taken off each side of the client area before a built-in page is computed: 800 x 600 leaves 794
// x 594.
constexpr int kWorkInset = 3;
// Smallest size a pane may have in the direction of the cut: 99 is refused, 100 is split.
constexpr int kMinSplitSize = 100;
// Both the default for the stored LeftFrameWidth and its lower bound.
constexpr int kMinBoardWidth = 400;
constexpr int kTradeDetailWidth = 300;
constexpr int kPageNameMax = 259;
constexpr UINT IDS_NO_OTHER_SAVED_PAGE = 79605;
constexpr UINT IDC_TOOLS_VIEW = 99;
constexpr UINT IDC_TRADE_DETAIL_VIEW = 102;

// Does nothing while no shell host is registered.
void RefreshCommandBars()
{
    if (IShellHost* host = GetShellHost()) host->RefreshCommandBars();
}

// Every view of the subtree, first subtree before second.
void CollectViews(CTreeNode* pStart, std::vector<CBusinessWnd*>& list)
{
    if (!pStart) return;
    if (pStart->IsLeaf()) {
        list.push_back(static_cast<CBusinessWnd*>(pStart));
        return;
    }
    // A node that is not a leaf is taken to be a separator bar; the tree has no third kind of node
    // here.
    auto* bar = static_cast<CSeparateBar*>(pStart);
    CollectViews(bar->m_pFirst, list);
    CollectViews(bar->m_pSecond, list);
}
} // namespace

BEGIN_MESSAGE_MAP(CMainView, CWnd)
ON_MESSAGE(WM_CREATE, OnCreate)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_DESTROY()
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
ON_MESSAGE(WM_USER + 1, OnChange)
ON_MESSAGE(WM_PANE_REQUEST, OnPaneRequest)
ON_MESSAGE(WM_SWITCH_VIEW_KIND, OnSwitchViewKind)
ON_MESSAGE(WM_FAVOURITES_REQUEST, OnFavouritesRequest)
ON_MESSAGE(WM_PAGE_BUILT, OnPageBuilt)
ON_MESSAGE(WM_NCHITTEST, OnNcHitTest)
ON_MESSAGE(WM_SETCURSOR, OnSetCursor)
ON_WM_LBUTTONDOWN()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
END_MESSAGE_MAP()

CMainView::CMainView()
{
    WriteLog(1, u"cmainview construct...");
    g_pMainView = this;
    WriteLog(1, u"cmainframe end...");
}

CMainView::~CMainView()
{
    // Destroying the window runs OnDestroy, which already empties the page. The ResetPage after it
    // covers an object whose window never existed and finds nothing to do otherwise.
    DestroyWindow();
    ResetPage();
    // Another instance may have taken the pointer since, and then it has to stay.
    if (g_pMainView == this) g_pMainView = nullptr;
}

CMainView* CMainView::GetMainView() { return g_pMainView; }

BOOL CMainView::Create(CWnd* pFrame, const RECT& rect, UINT nID)
{
    // The global pointer and the layout's back pointers are set before CreateWnd, because messages
    // such as WM_CREATE are handled inside that call and must already find them.
    g_pMainView = this;
    m_layout.m_pParentWnd = this;
    m_layout.m_pPlacer = this;
    SetDlgCtrlID(nID);
    if (!CreateWnd(pFrame, rect)) return FALSE;
    SetDlgCtrlID(nID);
    return TRUE;
}

// ---- window -----------------------------------------------------------------

LRESULT CMainView::OnCreate(WPARAM, LPARAM)
{
    // A result of -1 from WM_CREATE makes the window creation fail, so Create returns FALSE. The
    // menu is loaded first, so nothing has been registered or allocated yet when this happens.
    if (!LoadMainMenu()) {
        WriteLog(1, u"cmainframe oncreate loadlangmainmenu fail...");
        return -1;
    }
    CLangPublic::GetInstance()->AddObserver(GetSafeHwnd());
    CConfig::GetInstance()->AddObserver(GetSafeHwnd());
    m_pPaneManager = std::make_unique<CPaneManager>();
    // A pane manager that cannot be created is dropped, so later code meets a null pointer and not
    // an object without a window. The view itself still opens.
    if (!m_pPaneManager->Create(CRect(0, 0, 0, 0), this)) m_pPaneManager.reset();
    // The drag windows float the positions panel over the frame that holds
    // this view.
    m_pDragWnds = std::make_unique<tagTradeDragWnds>();
    m_pDragWnds->Create(GetParent(), m_pPaneManager.get());
    CBusinessWnd::LoadSharedResources();
    WriteLog(1, u"cmainview oncreate end...");
    return 0;
}

void CMainView::OnSize(UINT, int, int)
{
    // The size passed in is not used; the current trade pane height is simply applied again for
    // the new client area.
    SetTradePaneHeight(m_nTradePaneHeight);
    // Null before OnCreate has made the drag windows and again once OnDestroy has dropped them.
    if (m_pDragWnds) m_pDragWnds->LayoutInParent();
}

void CMainView::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, CColorManager::GetInstance()->GetColor(2));
}

void CMainView::OnDestroy()
{
    // The views go while the shared resources loaded in OnCreate are still there;
    // ReleaseSharedResources follows further down.
    ResetPage();
    // The floating window goes first: it stores its size while the
    // container still knows that the panel floats.
    m_pDragWnds.reset();
    // The drag windows were given a raw pointer to the pane manager, so it may only go after them.
    m_pPaneManager.reset();
    CBusinessWnd::ReleaseSharedResources();
    m_layout.ClearAllPanes();
    m_layout.m_linkedCharts.clear();
    // The list goes to the store under the fixed name, so the translated title is turned back
    // first. Otherwise the next start in another language would not recognise the entry.
    const CString latest = LoadLangText(IDS_LATEST_PAGE);
    bool renamed = false;
    for (_LayoutInfo& info : m_pageList)
        if (!latest.IsEmpty() && info.strName == latest) {
            info.strName = kLatestPageName;
            renamed = true;
        }
    (void)renamed;
    // An empty list is not written, so it does not replace what the store holds.
    if (!m_pageList.empty()) CClientStore::GetInstance()->SaveUserAllLayoutBlobInfo(DB_CONFIG_PAGE_LAYOUT, &m_pageList);
}

LRESULT CMainView::OnChange(WPARAM wParam, LPARAM)
{
    CBusinessWnd* active = CBusinessWnd::GetActive();
    switch (wParam) {
    case CHANGE_REFRESH_CHARTS:
        if (active && active->GetViewType() == VIEW_KIND_BOARD) RefreshCommandBars();
        // With no active view no chart is told to refresh. The charts are copied to a list first
        // and the message is posted, so each one refreshes after this handler has returned.
        if (active) {
            std::vector<CBusinessWnd*> charts;
            for (auto& [id, v] : m_layout.m_registeredCharts)
                if (v) charts.push_back(v);
            for (CBusinessWnd* v : charts)
                if (v->CanRefresh()) v->PostMessage(WM_USER + 1, CHANGE_REFRESH_CHARTS, 0);
        }
        break;
    case CHANGE_MINI_MODE:
        // The mini window refreshes its list with the favourites.
        if (GetGoldTraderDlg())
            if (IMiniModeHost* mini = GetMiniModeWindowHost()) mini->PostDataUpdate(CHANGE_MINI_MODE, 0);
        break;
    case CHANGE_REPAINT_ERASE:
        // Also the configuration's notice that the user's settings were read
        // (the same code): the user's own hot-key table comes with them, and
        // the menu names its keys whether or not the language changed.
        Invalidate(TRUE);
        // The menu texts are updated in place here, while a change of language below loads the
        // menu again.
        ApplyHotKeyTexts(m_mainMenu);
        RefreshCommandBars();
        break;
    case CHANGE_LANGUAGE:
        CConfig::GetInstance()->LoadLanguageNames();
        LocaliseLatestPageName();
        ReloadMainMenu();
        CTextRes::GetInstance()->SetLangType(g_nLanguage);
        break;
    case CHANGE_DATA_RESET:
    case CHANGE_QUOTE_RESET:
        // The chart reloads the product it shows (a reload of product 0 would
        // reload nothing).
        if (CChartPageBase* chart = m_layout.m_pPrimaryChart; chart && chart->GetSafeHwnd())
            chart->SendMessage(WM_USER + 1, CHANGE_PRIMARY_RELOAD, LPARAM(chart->GetProductCodeId()));
        break;
    default: break;
    }
    return 1;
}

// Swaps the fixed name of the latest page for its text in the current language, in the page list
// and in the current page name. Only the copies in memory change: RestoreSavedPage still has to be
// given kLatestPageName. When the text cannot be loaded the names stay as they are, so a page
// never ends up with an empty title.
void CMainView::LocaliseLatestPageName()
{
    const CString latest = LoadLangText(IDS_LATEST_PAGE);
    if (latest.IsEmpty()) return;
    for (_LayoutInfo& info : m_pageList)
        if (info.strName == kLatestPageName || info.strName == latest) info.strName = latest;
    if (m_strPageName == kLatestPageName) m_strPageName = latest;
}

// ---- pages --------------------------------------------------------------------

void CMainView::ResetPage()
{
    // The pointers into the page are cleared before the views are destroyed. Calling this on an
    // empty page changes nothing, which the destructor and BuildPage rely on.
    m_layout.m_pMaximised = nullptr;
    m_pHotBar = nullptr;
    CBusinessWnd::SetActive(nullptr);
    m_layout.ClearAllPanes();
    m_layout.m_linkedCharts.clear();
    m_layout.m_pBoard = nullptr;
    m_layout.m_pTradeDetail = nullptr;
    // The root is taken out of the layout before it is deleted, so code that runs during the
    // destruction and asks for the page finds none.
    CTreeNode* root = m_layout.m_pRoot;
    m_layout.m_pRoot = nullptr;
    if (root) {
        // A page of a single view has that view as its root, and its window is destroyed before
        // the object is deleted.
        if (root->IsLeaf()) static_cast<CBusinessWnd*>(root)->DestroyWindow();
        delete root;
    }
    m_pToolsView = nullptr;
}

// Tries three sources in turn: the page as the last exit left it, the chosen start page from the
// store, and the default page. With start page A and A also the page last open, the latest blob is
// shown under the name A, unsaved changes included. If B was open last, the stored A is loaded.
void CMainView::ShowStartPage()
{
    m_nLastChartMode = -1;
    m_pageList.clear();
    CClientStore* store = CClientStore::GetInstance();
    store->LoadUserAllLayoutBlobInfo(DB_CONFIG_PAGE_LAYOUT, m_pageList);
    CString name;
    // The first entry marked with 1 wins; later marks are not looked at.
    for (const _LayoutInfo& info : m_pageList)
        if (info.nNumber2 == 1) {
            name = info.strName;
            break;
        }
    // The list may hold the translated title, while the store knows the page by its fixed name.
    if (!name.IsEmpty() && name == LoadLangText(IDS_LATEST_PAGE)) name = kLatestPageName;

    // Without a chosen start page, or when the start page is the one the
    // person left, the program opens on the page as the last exit stored it
    // (the board's mode and block, the charts), under that page's name.
    const CString start = name;
    // start keeps the choice as it was, since name is also the output and receives the title of
    // the page shown. On failure name is unchanged and the next step can still use it.
    bool shown = RestorePageAsLeft(start, name);
    if (!shown && !name.IsEmpty()) {
        shown = RestoreSavedPage(name);
        // A start page missing from the store shows the default page, not an empty view.
        if (!shown) WriteLog(1, u"start page \"%s\" not in the store, default page shown", name.GetString());
    }
    if (!shown) {
        name = CTextRes::GetInstance()->LoadStringW(IDS_DEFAULT_PAGE_NAME, 1);
        RestoreDefaultPage();
    }
    // The name is translated before the host receives it, so the title never shows the store's
    // fixed key when a translation exists.
    m_strPageName = name.Left(kPageNameMax);
    LocaliseLatestPageName();
    if (IShellHost* host = GetShellHost()) host->SetCurrentPageName(m_strPageName);
    RefreshCommandBars();
}

// Restores the latest page unless a different start page was chosen. An empty startName, the name
// of the page last open and the latest page itself all pass; any other name returns false and
// leaves name alone.
bool CMainView::RestorePageAsLeft(const CString& startName, CString& name)
{
    const CString left = GetUserSettingString(kPageSection, kLeftPageKey, u"");
    if (!startName.IsEmpty() && startName != left && startName != kLatestPageName) return false;
    if (!RestoreSavedPage(kLatestPageName)) return false;
    // The blob is always the latest page, but it is shown under the name of the page it was made
    // from, if one was recorded.
    name = left.IsEmpty() ? CString(kLatestPageName) : left;
    // Changes the person had not saved are still changes.
    m_bPageModified = GetUserSettingInt(kPageSection, kLeftPageChangedKey, 0) != 0 ? 1 : 0;
    return true;
}

// Reads the blob in two calls: the first, without a buffer, gives the size, and the second fills a
// buffer of that size. True means that the store delivered a blob, not that it could be parsed:
// RestorePage shows the default page in place of a damaged one.
bool CMainView::RestoreSavedPage(const CString& name)
{
    CClientStore* store = CClientStore::GetInstance();
    int size = 0;
    if (!store->LoadUserLayoutBlobInfo(DB_CONFIG_PAGE_LAYOUT, name, nullptr, size) || size <= 0) return false;
    std::vector<uint8_t> data(static_cast<size_t>(size));
    if (!store->LoadUserLayoutBlobInfo(DB_CONFIG_PAGE_LAYOUT, name, data.data(), size)) return false;
    RestorePage(data.data(), size);
    return true;
}

void CMainView::OpenNextSavedPage()
{
    // The saved pages in the list's order, one further at each press; the
    // page on screen is passed over. The counter keeps where the last press
    // stopped.
    const int count = static_cast<int>(m_pageList.size());
    // One round over the list at most, so the search ends when no entry can be shown.
    for (int tried = 0; tried < count; ++tried) {
        // The counter is the list index plus 40000. With three pages the valid values are 40000 to
        // 40002; after the last one it stands at 40003 and the next pass starts again at 40000.
        // The same test brings it back in range when the list has become shorter.
        if (m_nPageCycle < 40000 || m_nPageCycle >= 40000 + count) m_nPageCycle = 40000;
        const CString name = m_pageList[static_cast<size_t>(m_nPageCycle - 40000)].strName;
        // Moved on before the entry is tested, so an entry that is skipped or fails to load is not
        // tried again in this round.
        ++m_nPageCycle;
        const bool latest = name == kLatestPageName || name == LoadLangText(IDS_LATEST_PAGE);
        if (name == m_strPageName || (latest && m_strPageName == LoadLangText(IDS_LATEST_PAGE))) continue;
        // Asked before RestoreSavedPage, which destroys the current views and clears the modified
        // flag.
        AskSaveModifiedPage();
        // The list shows the latest page under its name in the language; the
        // store keeps it under its fixed one.
        const CString stored = latest ? CString(kLatestPageName) : name;
        if (!RestoreSavedPage(stored)) continue;
        m_strPageName = stored.Left(kPageNameMax);
        LocaliseLatestPageName();
        if (IShellHost* host = GetShellHost()) {
            host->SetCurrentPageName(m_strPageName);
            host->RefreshCommandBars();
        }
        return;
    }
    // Nothing to step to: the person is told how to get a second page.
    ShowMessageBoxOwned(LoadLangText(IDS_NO_OTHER_SAVED_PAGE), MB_OK, GetSafeHwnd());
}

// Prefers the default page held in the store's configuration. If that is missing, empty or cannot
// be built, InitDefaultPage computes one from the client area.
void CMainView::RestoreDefaultPage()
{
    int size = 0;
    CClientStore* store = CClientStore::GetInstance();
    if (store->LoadDefaultConfigParamBlobInfo(DB_CONFIG_PAGE_LAYOUT, nullptr, size) && size > 0) {
        std::vector<uint8_t> data(static_cast<size_t>(size));
        if (store->LoadDefaultConfigParamBlobInfo(DB_CONFIG_PAGE_LAYOUT, data.data(), size) &&
            BuildPage(data.data(), size)) {
            AdoptPage(true);
            NotePageBuilt();
            return;
        }
    }
    InitDefaultPage();
}

// Ties a freshly built tree to the layout manager. Roles and pane ids are assigned anew from the
// tree, fixed sizes are set before the first RecalcLayout, and products and visibility follow.
// bFreshPage marks a default page: chart linkage then comes from the settings and not from the
// page's records, linked charts start on the first product, and the chart layout of the system
// settings is applied.
void CMainView::AdoptPage(bool bFreshPage)
{
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    m_layout.m_bShowBidLine = GetUserSettingInt(u"ChartParas", u"BidPrice", 1) != 0;
    m_layout.m_bShowAskLine = GetUserSettingInt(u"ChartParas", u"AskPrice", 1) != 0;

    // Every view of the page, in the tree's order, as a view that takes a pane.
    m_layout.m_registeredCharts.clear();
    // Numbering starts again with each page and has to be reset before AdoptView asks for ids.
    m_layout.m_nNextPaneId = 103;
    m_layout.m_pPrimaryChart = nullptr;
    m_layout.m_pBoard = nullptr;
    m_layout.m_pTradeDetail = nullptr;
    m_pToolsView = nullptr;
    std::vector<CBusinessWnd*> views;
    CollectViews(GetRoot(), views);
    for (CBusinessWnd* view : views) AdoptView(view);

    CQuoteBoardBase* board = m_layout.m_pBoard;
    CTradeDetailBase* detail = m_layout.m_pTradeDetail;
    if (board) {
        // A stored width of 250 becomes 400, while 620 is kept.
        int width = GetUserSettingInt(u"MainGrid", u"LeftFrameWidth", kMinBoardWidth);
        if (width < kMinBoardWidth) width = kMinBoardWidth;
        board->m_nFixedWidth = width;
        habit->m_nLeftFrameWidth = width;
        // The board's bar is the one the user drags most: it gets its grip back.
        if (board->parent && board->parent == GetRoot()) board->parent->m_nThickness = 2;
    }
    if (detail) detail->m_nFixedWidth = kTradeDetailWidth;
    if (m_pToolsView) m_pToolsView->m_nFixedHeight = 3;

    std::vector<CChartPageBase*> charts;
    CollectCharts(charts);
    if (bFreshPage) {
        for (CChartPageBase* chart : charts) {
            // The flag is stored under the chart's number, which BuildNode assigned by its place
            // in the tree.
            chart->m_bLinkage = GetChartFlag(chart->GetChartNumber(), u"Linkage", 1) ? 1 : 0;
            m_layout.SetLinked(chart, chart->m_bLinkage != 0);
        }
        // The primary chart is linked whatever its stored flag says, so a fresh page has a chart
        // that follows the selected product.
        if (m_layout.m_pPrimaryChart) m_layout.SetLinked(m_layout.m_pPrimaryChart, true);
    }

    m_layout.RecalcLayout(nullptr);
    ActivateRestoredPage();

    // Views without a product show the first product to query; on a fresh
    // page every linked chart shows it.
    CDict& dict = CData::GetInstance()->m_dict;
    // Zero means that there is no product to query yet; the views then keep what they have.
    const DWORD first = dict.GetFirstQueryCode();
    if (first) {
        tagDictItem item;
        dict.GetItem(first, item);
        for (CChartPageBase* chart : charts)
            if (chart->GetProductCodeId() == 0 || (bFreshPage && chart->m_bLinkage))
                chart->ChangeSymbol(first, item.cls, chart->GetChartMode());
        // The trade detail follows the primary chart so that both show the same product, and falls
        // back to the first product when that chart is absent or empty.
        const DWORD primaryCode = m_layout.m_pPrimaryChart ? m_layout.m_pPrimaryChart->GetProductCodeId() : 0;
        if (detail && (bFreshPage || detail->GetSymbol() == 0)) detail->SetSymbol(primaryCode ? primaryCode : first);
    }
    if (bFreshPage) {
        if (board) board->RebuildBlockTabs();
        // The chart layout of the system settings shapes a page the user
        // has not arranged yet.
        if (habit->GetChartMode() == 1)
            m_layout.MakeTwoChartLayout();
        else if (habit->GetChartMode() == 2)
            m_layout.MakeFourChartLayout();
        // Modes 1 and 2 have just changed the tree, so the positions computed above no longer fit.
        // Other modes leave the page alone.
        if (habit->GetChartMode() == 1 || habit->GetChartMode() == 2) m_layout.RecalcLayout(nullptr);
    }
    // Comes after the fixed widths are set, because hiding a view stores its current width for the
    // day it is shown again.
    ApplyVisibility(board, GetUserSettingInt(u"MainGrid", u"ReportViewShow", 1) != 0);
    ApplyVisibility(detail, GetUserSettingInt(u"MainGrid", u"FenbiViewShow", 1) != 0);
    if (CBusinessWnd::GetActive()) RefreshCommandBars();
}

// Gives a view its role in the page. The first board, trade detail and tools view met keeps its
// role, and so does the first chart as primary. A later one takes over only if the recorded view
// is no longer in the tree, which is how a view made by ReplaceView inherits the role of the one
// it replaced. Charts are registered in any case.
void CMainView::AdoptView(CBusinessWnd* pView)
{
    if (!pView) return;
    // Trade events, the tools strip's switches, resets and the layout menu
    // reach every chart the layout manager knows.
    if (auto* chart = dynamic_cast<CChartPageBase*>(pView)) {
        m_layout.RegisterChart(m_layout.AllocPaneId(), chart);
        chart->SetShowBidLine(m_layout.m_bShowBidLine);
        chart->SetShowAskLine(m_layout.m_bShowAskLine);
        // The recorded pointer may be null or refer to a view already deleted. IsViewInPage only
        // compares addresses, so both cases count as vacant.
        if (!IsViewInPage(m_layout.m_pPrimaryChart)) m_layout.m_pPrimaryChart = chart;
    } else if (auto* board = dynamic_cast<CQuoteBoardBase*>(pView)) {
        if (!IsViewInPage(m_layout.m_pBoard)) m_layout.m_pBoard = board;
    } else if (auto* detail = dynamic_cast<CTradeDetailBase*>(pView)) {
        if (!IsViewInPage(m_layout.m_pTradeDetail)) m_layout.m_pTradeDetail = detail;
    } else if (pView->GetViewType() == VIEW_KIND_TOOLS && !IsViewInPage(m_pToolsView)) {
        m_pToolsView = pView;
    }
}

CChartPageBase* CMainView::PlaceFirstChart()
{
    // Gives the page a chart by turning the first suitable pane into one, and splits the page's
    // board when there is no such pane. Returns null when the board is missing as well or the
    // chart's window cannot be created.
    std::vector<CBusinessWnd*> panes;
    // The panes are listed before the loop because a conversion changes the tree and deletes the
    // view it replaces.
    CollectViews(GetRoot(), panes);
    for (CBusinessWnd* pane : panes) {
        const int kind = pane->GetViewType();
        if (pane == m_layout.m_pBoard || kind == VIEW_KIND_TRADE_DETAIL || kind == VIEW_KIND_TOOLS) continue;
        // A quote list in a chart's place gives it back; any other view
        // goes to the pane's history, where the back command finds it.
        CBusinessWnd* view = pane->GetViewType() == VIEW_KIND_BOARD ? ShowInPageChart(pane, nullptr)
                                                                    : SwitchViewKind(pane, VIEW_KIND_CHART, nullptr);
        if (auto* chart = dynamic_cast<CChartPageBase*>(view)) return chart;
    }
    // Only the page's own views are left: the chart goes beside the board.
    CBusinessWnd* beside = m_layout.m_pBoard;
    if (!IsViewInPage(beside) || !GetRoot()) return nullptr;
    auto* chart = static_cast<CChartPageBase*>(NewBusinessView(VIEW_KIND_CHART));
    // Set before CreateView, since the chart reads the settings kept under its number when it is
    // created.
    chart->SetChartNumber(1);
    if (!chart->CreateView(this, beside->rect, IDC_BUSINESS_VIEW)) {
        delete chart;
        return nullptr;
    }
    m_layout.Split(beside, chart, SPLIT_FIRST_LEFT, 0.5);
    chart->RestoreLayout(NewLayoutRecord(VIEW_KIND_PANE, kLayoutBaseSize).get());
    AdoptView(chart);
    m_layout.RecalcLayout(nullptr);
    return chart;
}

// A maximised view must be the active one, because the rest of the page is hidden behind it.
// Without one the root passes the activation on to a view of its choice.
void CMainView::ActivateRestoredPage()
{
    CBusinessWnd* maximised = GetMaximisedView();
    if (maximised && maximised->GetSafeHwnd())
        CBusinessWnd::SetActive(maximised);
    else if (GetRoot())
        GetRoot()->Activate();
}

// Builds the subtree depth first, first child before second, so charts are numbered in the tree's
// order. pMaximised is shared by the whole recursion. Returns null when none of the subtree's
// views could be created.
CTreeNode* CMainView::BuildNode(const tagPageNode& node, CBusinessWnd*& pMaximised)
{
    if (node.bLeaf) {
        const tagBusinessWndLayout* rec = node.record.get();
        CBusinessWnd* view = NewBusinessView(rec->nKind);
        // A chart's own settings (pane counts, indicators, linkage) are kept
        // by its place among the page's charts, read when it is created.
        if (auto* chart = dynamic_cast<CChartPageBase*>(view)) chart->SetChartNumber(std::min(++m_nBuiltCharts, 4));
        if (rec->bMaximised) {
            // One view fills the page: a later one in the blob wins.
            if (pMaximised) pMaximised->m_bMaximised = 0;
            view->m_bMaximised = 1;
            pMaximised = view;
        }
        // The size is a placeholder; RecalcLayout gives the view its real place once the tree is
        // complete.
        if (!view->CreateView(this, CRect(0, 0, 10, 10), IDC_BUSINESS_VIEW)) {
            // The view is about to be deleted and must not stay behind as the page's maximised
            // view.
            if (pMaximised == view) pMaximised = nullptr;
            delete view;
            return nullptr;
        }
        view->RestoreLayout(rec);
        return view;
    }
    CTreeNode* first = node.pFirst ? BuildNode(*node.pFirst, pMaximised) : nullptr;
    CTreeNode* second = node.pSecond ? BuildNode(*node.pSecond, pMaximised) : nullptr;
    // A bar that lost a child gives its place to the other one.
    if (!first || !second) return first ? first : second;
    return new CSeparateBar(node.dRatio, node.rc, node.nOrientation, first, second, nullptr, kDragBarThickness);
}

// Replaces the current page by the one in the blob. The old page is gone before the blob is
// parsed, so after a false result there is no page and the caller has to supply another. After
// success AdoptPage must follow, since the views have no roles or positions yet.
bool CMainView::BuildPage(const void* pData, int nSize)
{
    ResetPage();
    m_layout.m_pParentWnd = this;
    std::unique_ptr<tagPageNode> page;
    CString error;
    if (nSize <= 0 || !pData ||
        !ParsePageBlob(static_cast<const uint8_t*>(pData), static_cast<size_t>(nSize), page, error)) {
        WriteLog(1, u"page blob damaged (%s)", error.GetString());
        return false;
    }
    CBusinessWnd* maximised = nullptr;
    // Chart numbers start again at 1 for each page.
    m_nBuiltCharts = 0;
    m_layout.m_pRoot = BuildNode(*page, maximised);
    // RestoreLayout ran after the mark was set, so the mark is read again before the view is
    // accepted as maximised.
    if (maximised && !maximised->m_bMaximised) maximised = nullptr;
    m_layout.m_pMaximised = maximised;
    if (maximised && maximised->GetSafeHwnd()) {
        // The whole tree is hidden first and then the one view shown; the other order would hide
        // that view too.
        if (GetRoot()) GetRoot()->Show(SW_HIDE);
        maximised->ShowWindow(SW_SHOW);
    }
    return GetRoot() != nullptr;
}

// Shows the stored page with its own linkage and products, or the default page when the blob
// cannot be built. The result is 1 either way.
int CMainView::RestorePage(const void* pData, int nSize)
{
    if (BuildPage(pData, nSize)) {
        AdoptPage(false);
        NotePageBuilt();
    } else {
        RestoreDefaultPage();
    }
    return 1;
}

// Ends each build: the page counts as unmodified and the old snapshot is dropped. The new one is
// taken through a posted message, after the current handler is done. If builds 4 and 5 follow each
// other closely, both notes arrive but only 5 equals m_nPageBuilds, so the page is recorded once,
// in its last state.
void CMainView::NotePageBuilt()
{
    m_bPageModified = 0;
    m_pageAsBuilt.clear();
    PostMessage(WM_PAGE_BUILT, ++m_nPageBuilds, 0);
}

LRESULT CMainView::OnPageBuilt(WPARAM wParam, LPARAM)
{
    // Only the last page built: one built since has its own note coming.
    if (static_cast<uint32_t>(wParam) == m_nPageBuilds) TakePageAsBuilt();
    return 0;
}

// Keeps the result of ArrangedPage, not the raw blob that SavePage stores.
void CMainView::TakePageAsBuilt() { m_pageAsBuilt = ArrangedPage(SerializePage(GetRoot())); }

// Writes the page as it stands now. Without a page, or when it serialises to nothing, the result
// and nOutSize are both 0 and the store is not called. Otherwise the store's own result is
// returned.
int CMainView::SavePage(const CString& strName, int nNumber, int bStart, int& nOutSize)
{
    nOutSize = 0;
    if (!GetRoot()) return 0;
    std::vector<uint8_t> blob = SerializePage(GetRoot());
    if (blob.empty()) return 0;
    nOutSize = static_cast<int>(blob.size());
    return CClientStore::GetInstance()->SavUserLayoutBlobInfo(DB_CONFIG_PAGE_LAYOUT, strName, nNumber, bStart,
                                                              blob.data(), nOutSize);
}

// Hides a view by narrowing it to a width of 1, so it stays in the tree with its role. Hiding a
// board 400 wide saves 400 and sets 1; showing it sets 400 again. The collapsed flag keeps a
// second call from saving the 1 as the width to restore.
void CMainView::ApplyVisibility(CBusinessWnd* pView, bool bShow)
{
    if (!pView) return;
    bool changed = false;
    if (!bShow && !pView->m_bCollapsed) {
        pView->m_bCollapsed = 1;
        pView->m_nSavedSize = pView->m_nFixedWidth;
        pView->m_nFixedWidth = 1;
        changed = true;
    } else if (bShow && pView->m_bCollapsed) {
        pView->m_bCollapsed = 0;
        pView->m_nFixedWidth = pView->m_nSavedSize;
        changed = true;
    }
    if (!changed) return;
    pView->Arrange();
    // Only the part under the view's own bar is laid out again, or the whole page when the view is
    // the root.
    if (GetRoot() && GetRoot()->Find(pView)) m_layout.RecalcLayout(pView->parent ? pView->parent : GetRoot());
}

void CMainView::InitDefaultPage()
{
    WriteLog(1, u"MainView::InitDefaultPage start.");
    CRect work;
    GetClientRect(&work);
    work.DeflateRect(kWorkInset, kWorkInset);
    // The computed page is a blob as well, so it takes the same path through BuildPage as a stored
    // one.
    const std::vector<uint8_t> blob = DefaultPageBlob(work, 1);
    if (BuildPage(blob.data(), int(blob.size()))) AdoptPage(true);
    NotePageBuilt();
    WriteLog(1, u"MainView::InitDefaultPage end.");
}

void CMainView::InitDefaultPage2()
{
    WriteLog(1, u"MainView::InitDefaultPage2 start.");
    CRect work;
    GetClientRect(&work);
    work.DeflateRect(kWorkInset, kWorkInset);
    const std::vector<uint8_t> blob = BoardOverChartPageBlob(work);
    if (!BuildPage(blob.data(), int(blob.size()))) return;
    if (GetRoot() && !GetRoot()->IsLeaf()) static_cast<CSeparateBar*>(GetRoot())->m_nThickness = 0;
    AdoptPage(true);
    m_layout.MakeFourChartLayout();
    // The four-chart layout changes the tree after AdoptPage has laid it out, so the positions are
    // computed again.
    m_layout.RecalcLayout(nullptr);
    // Comes last so that the added charts belong to the page as built and do not count as the
    // user's change.
    NotePageBuilt();
}

// ---- pane requests --------------------------------------------------------------

bool CMainView::IsViewInPage(CBusinessWnd* pView) const
{
    // Only pointers are compared: a request may name a view that is gone.
    return pView && GetRoot() && GetRoot()->Find(pView) != nullptr;
}

LRESULT CMainView::OnPaneRequest(WPARAM wParam, LPARAM lParam)
{
    auto* view = reinterpret_cast<CBusinessWnd*>(lParam);
    // The pointer may outlive its view, so it is looked up in the tree before it is dereferenced.
    if (!IsViewInPage(view)) return 0;
    const int code = static_cast<int>(wParam);
    switch (code) {
    case PANE_CLOSE: ClosePane(view); break;
    case PANE_MAXIMISE: m_layout.Maximise(view); break;
    case PANE_RESTORE: RestorePane(view); break;
    case PANE_SPLIT_HORZ: SplitPane(view, SPLIT_FIRST_TOP); break;
    case PANE_SPLIT_VERT: SplitPane(view, SPLIT_FIRST_RIGHT); break;
    case PANE_SHOW_BOARD_HERE: {
        // Switching the kind deletes the old view, so from here the code works with the view that
        // SwitchViewKind returns.
        CBusinessWnd* target = view;
        if (target->GetViewType() != VIEW_KIND_BOARD) target = SwitchViewKind(target, VIEW_KIND_BOARD, nullptr);
        if (auto* board = dynamic_cast<CQuoteBoardBase*>(target)) board->SetListMode(1);
        break;
    }
    case PANE_CHART_KLINE:
    case PANE_CHART_FENSHI:
    case PANE_CHART_TICK:
        if (view->GetViewType() == VIEW_KIND_BOARD) {
            // The three request codes and the three board commands are taken to run in the same
            // order, so the distance from PANE_CHART_KLINE selects the command. For a chart the
            // same distance is its mode: 0, 1 or 2.
            view->PostMessage(WM_COMMAND, ID_BOARD_OPEN_KLINE + static_cast<UINT>(code - PANE_CHART_KLINE), 0);
        } else if (auto* chart = dynamic_cast<CChartPageBase*>(SwitchViewKind(view, VIEW_KIND_CHART, nullptr))) {
            chart->SetChartMode(code - PANE_CHART_KLINE);
        }
        break;
    case PANE_KIND3:
        if (view->GetViewType() == VIEW_KIND_BOARD)
            view->PostMessage(WM_COMMAND, ID_BOARD_OPEN_KIND3, 0);
        else
            SwitchViewKind(view, VIEW_KIND_3, nullptr);
        break;
    case PANE_KIND4: SwitchViewKind(view, VIEW_KIND_4, nullptr); break;
    case PANE_GO_BACK: GoBack(view); break;
    case PANE_SWITCH_TO_BOARD:
        if (CBusinessWnd* board = SwitchViewKind(view, VIEW_KIND_BOARD, nullptr))
            board->PostMessage(WM_BOARD_SHOW_GRID, 0, 0);
        break;
    default: break;
    }
    // Only the code is tested, because view may have been deleted by the request.
    if (code <= PANE_RESTORE && CBusinessWnd::GetActive()) RefreshCommandBars();
    return 0;
}

LRESULT CMainView::OnSwitchViewKind(WPARAM wParam, LPARAM lParam)
{
    // The record belongs to this view on every path.
    LayoutRecord record(reinterpret_cast<tagBusinessWndLayout*>(lParam));
    auto* pane = reinterpret_cast<CBusinessWnd*>(wParam);
    if (!record || !IsViewInPage(pane)) return 0;
    // Read before the call: the record is moved into an argument of it, and the order in which
    // arguments are evaluated is not fixed.
    const int kind = record->nKind;
    SwitchViewKind(pane, kind, std::move(record));
    return 0;
}

void CMainView::ClosePane(CBusinessWnd* pView)
{
    m_layout.RemoveView(pView);
    // Removing the active view can leave none active. The choice is then the same as after a
    // restore: the maximised view, else one picked by the root.
    if (!CBusinessWnd::GetActive() && GetRoot()) {
        CBusinessWnd* max = GetMaximisedView();
        if (max && max->GetSafeHwnd())
            CBusinessWnd::SetActive(max);
        else
            GetRoot()->Activate();
    }
}

void CMainView::RestorePane(CBusinessWnd* pView)
{
    // The hidden part of the tree is shown again and the maximised state cleared before
    // RecalcLayout, so the page is laid out with all its panes.
    if (GetRoot()) GetRoot()->Show(SW_SHOW);
    m_layout.m_pMaximised = nullptr;
    pView->m_bMaximised = 0;
    pView->UpdateTitleButtons();
    m_layout.RecalcLayout(nullptr);
    if (m_pToolsView && m_pToolsView->GetSafeHwnd()) m_pToolsView->PostMessage(WM_TOOLS_VIEW_RESTORE, 0, 1);
}

void CMainView::SplitPane(CBusinessWnd* pView, int nOrientation)
{
    const CRect rc = pView->rect;
    // Only the direction of the cut is checked: a pane 500 wide and 90 high can be split side by
    // side but not one above the other.
    if ((nOrientation == SPLIT_FIRST_TOP && rc.Height() < kMinSplitSize) ||
        (nOrientation == SPLIT_FIRST_RIGHT && rc.Width() < kMinSplitSize)) {
        if (IShellHost* host = GetShellHost()) host->ShowMessageBoxOwned(LoadLangText(IDS_PANE_TOO_SMALL), 0, this);
        return;
    }
    // The new half is a plain pane without content; a later request can switch its kind.
    auto* pane = new CBusinessWnd;
    if (!pane->CreateView(this, rc, IDC_BUSINESS_VIEW)) {
        delete pane;
        return;
    }
    m_layout.Split(pView, pane, nOrientation, 0.5);
}

// Changes what a pane shows and returns the view now in charge, or null when no other view took
// over. After a non-null result pPane may have been deleted. Callers pass a null record when there
// is no state to apply.
CBusinessWnd* CMainView::SwitchViewKind(CBusinessWnd* pPane, int nKind, LayoutRecord pRecord)
{
    if (!pPane) return nullptr;
    // A quote board keeps its pane: a chart asked for in its place (its own
    // chart commands, the chart buttons while it is the active view) shows
    // in the page's chart, else those commands would do nothing at all.
    if (pPane->GetViewType() == VIEW_KIND_BOARD)
        return nKind == VIEW_KIND_CHART ? ShowInPageChart(pPane, pRecord.get()) : nullptr;
    LayoutRecord own = pPane->SaveLayout();
    // The pane already has the wanted kind: the record is applied in place and no view is
    // replaced.
    if (own && own->nKind == nKind) {
        pPane->RestoreLayout(pRecord.get());
        return nullptr;
    }
    // The old state is remembered for GoBack, except for a plain pane, which has nothing to return
    // to. An entry of the target kind is removed first, since that kind is about to be on screen.
    // A pane of kind C with history A, B that is switched to A ends with B, C, and going back
    // restores C.
    if (own && own->nKind != VIEW_KIND_PANE) {
        std::vector<LayoutRecord>& history = pPane->History();
        auto it = std::find_if(history.begin(), history.end(),
                               [nKind](const LayoutRecord& r) { return r && r->nKind == nKind; });
        if (it != history.end()) history.erase(it);
        history.push_back(std::move(own));
    }
    return ReplaceView(pPane, nKind, std::move(pRecord));
}

// Returns the chart that now shows the request, or null when the page has no chart with a window.
// A null record only brings the chart forward and leaves its product and mode alone.
CBusinessWnd* CMainView::ShowInPageChart(CBusinessWnd* pFrom, const tagBusinessWndLayout* pRecord)
{
    CChartPageBase* chart = nullptr;
    // A quote list standing in a chart's place (any board but the page's
    // own) gives the place back to a chart: the one it replaced, or a new
    // one when that is not known (a page restored from the store).
    if (pFrom && pFrom != m_layout.m_pBoard) {
        // GoBack can delete pFrom. From here on it is looked up with IsViewInPage before it is
        // dereferenced, and the order of the tests below matters for that.
        CBusinessWnd* back = pFrom->HasHistory() ? GoBack(pFrom) : nullptr;
        if (!dynamic_cast<CChartPageBase*>(back) && IsViewInPage(pFrom) && pFrom->GetViewType() == VIEW_KIND_BOARD)
            back = ReplaceView(pFrom, VIEW_KIND_CHART, nullptr);
        chart = dynamic_cast<CChartPageBase*>(back);
    }
    if (!chart) chart = m_layout.m_pPrimaryChart;
    // The primary chart may have been closed: any chart of the page will do.
    if (!IsViewInPage(chart) || !chart->GetSafeHwnd())
        chart = dynamic_cast<CChartPageBase*>(FirstViewOfKind(VIEW_KIND_CHART));
    if (!chart || !chart->GetSafeHwnd()) return nullptr;
    // The cast alone reads nothing. The fields are used only after the kind and the size have been
    // checked, as a shorter record would be read past its end.
    const auto* rec = reinterpret_cast<const tagChartPageLayout*>(pRecord);
    if (pRecord && pRecord->nKind == VIEW_KIND_CHART && pRecord->nTotalSize >= kChartFixedSize) {
        // A record without a product changes the mode only.
        if (rec->nCodeId)
            chart->ChangeSymbol(static_cast<DWORD>(rec->nCodeId), rec->cls, rec->nChartMode);
        else
            chart->SetChartMode(rec->nChartMode);
    }
    // A maximised board hands the screen to the chart it opened.
    if (pFrom == m_layout.m_pMaximised && IsViewInPage(pFrom)) m_layout.Maximise(chart);
    CBusinessWnd::SetActive(chart);
    return chart;
}

// Puts a new board or chart in the place of pPane. On success pPane is deleted and the new view
// returned. For other kinds, or when the window cannot be created, the result is null and pPane
// stays as it was.
CBusinessWnd* CMainView::ReplaceView(CBusinessWnd* pPane, int nKind, LayoutRecord pRecord)
{
    if (!pPane) return nullptr;
    // Without a record the new view starts from a bare one that carries over only the maximised
    // and linkage flags of the pane.
    if (!pRecord) {
        pRecord = NewLayoutRecord(VIEW_KIND_PANE, kLayoutBaseSize);
        pRecord->bMaximised = pPane->m_bMaximised;
        pRecord->bLinkage = pPane->m_bLinkage;
    }
    if (nKind != VIEW_KIND_BOARD && nKind != VIEW_KIND_CHART) return nullptr;
    CBusinessWnd* view = NewBusinessView(nKind);
    if (!view->CreateView(this, pPane->rect, IDC_BUSINESS_VIEW)) {
        delete view;
        return nullptr;
    }
    // The history belongs to the place in the page, so it moves on to the new view. This waits
    // until the window exists, so a failure leaves the old view its history.
    view->m_pHistory = std::move(pPane->m_pHistory);
    view->rect = pPane->rect;
    // The old view leaves the tree here, which makes its role vacant for the AdoptView call below.
    m_layout.ReplaceNode(pPane, view);
    if (m_layout.m_pMaximised == pPane) {
        m_layout.m_pMaximised = view;
        view->m_bMaximised = 1;
    }
    // Noted before the old window is destroyed, which could itself change the active view.
    const bool wasActive = CBusinessWnd::GetActive() == pPane;
    pPane->DestroyWindow();
    delete pPane;
    if (wasActive) CBusinessWnd::SetActive(view);
    view->Arrange();
    view->RestoreLayout(pRecord.get());
    // A view that takes a pane is one of the page's views like any other.
    AdoptView(view);
    view->SetFocus();
    return view;
}

// Returns to the last remembered view. Without a history a chart or other view becomes a board, a
// quote list in another view's place becomes a chart, and the page's own board stays, with null as
// the result.
CBusinessWnd* CMainView::GoBack(CBusinessWnd* pPane)
{
    if (!pPane) return nullptr;
    if (pPane->HasHistory()) {
        LayoutRecord rec = std::move(pPane->m_pHistory->back());
        pPane->m_pHistory->pop_back();
        // The empty entry has already been removed, so the next call reaches the one before it.
        if (!rec) return nullptr;
        // The saved flags date from when the view was left. The pane's present maximised and
        // linkage states replace them, so going back does not undo a later change of either.
        rec->nBaseSize = kLayoutBaseSize;
        rec->bMaximised = pPane->m_bMaximised;
        rec->bLinkage = pPane->m_bLinkage;
        const int kind = rec->nKind;
        return ReplaceView(pPane, kind, std::move(rec));
    }
    if (pPane->GetViewType() != VIEW_KIND_BOARD) return ReplaceView(pPane, VIEW_KIND_BOARD, nullptr);
    // A quote list in another view's place without its history (a page
    // restored from the store) goes back to a chart; the page's own board stays.
    if (pPane != m_layout.m_pBoard) return ReplaceView(pPane, VIEW_KIND_CHART, nullptr);
    return nullptr;
}

// Appends the matching leaves to list without clearing it, first subtree before second.
// FirstViewOfKind depends on that order.
void CMainView::CollectViewsByType(CTreeNode* pStart, int nKind, std::vector<CBusinessWnd*>& list)
{
    if (!pStart) return;
    if (pStart->IsLeaf()) {
        auto* view = static_cast<CBusinessWnd*>(pStart);
        if (view->GetViewType() == nKind) list.push_back(view);
        return;
    }
    auto* bar = static_cast<CSeparateBar*>(pStart);
    CollectViewsByType(bar->m_pFirst, nKind, list);
    CollectViewsByType(bar->m_pSecond, nKind, list);
}

void CMainView::HideChartDrawPalettes()
{
    std::vector<CBusinessWnd*> charts;
    CollectViewsByType(GetRoot(), VIEW_KIND_CHART, charts);
    // The unchecked cast relies on each view of kind VIEW_KIND_CHART being a CChartPageBase.
    for (CBusinessWnd* chart : charts) static_cast<CChartPageBase*>(chart)->HideDrawPalette();
}

CBusinessWnd* CMainView::FirstViewOfKind(int nKind)
{
    std::vector<CBusinessWnd*> list;
    CollectViewsByType(GetRoot(), nKind, list);
    return list.empty() ? nullptr : list.front();
}

// Entry point for code that has no pointer to the view. The call is dropped while the trader
// dialog has no window or the main view does not exist.
void ForwardLinkedProduct(DWORD nCodeId, bool bSkipBoard)
{
    const CGoldTraderDlg* controller = GetGoldTraderDlg();
    CMainView* view = CMainView::GetMainView();
    if (controller && controller->GetSafeHwnd() && view) view->SetLinkedProduct(nCodeId, bSkipBoard);
}

// Carries a product to the first board, the trade detail and the linked charts. bSkipBoard leaves
// the board's selection untouched, for a caller that does not want it moved.
void CMainView::SetLinkedProduct(DWORD nCodeId, bool bSkipBoard)
{
    if (!bSkipBoard)
        if (auto* board = dynamic_cast<CQuoteBoardBase*>(FirstViewOfKind(VIEW_KIND_BOARD)))
            board->SelectProduct(nCodeId);
    auto* detail = dynamic_cast<CTradeDetailBase*>(FirstViewOfKind(VIEW_KIND_TRADE_DETAIL));
    if (!detail) return;
    detail->SetSymbol(nCodeId);
    // The class key stays zero unless the page has exactly one board, because with several it is
    // not clear whose current block applies.
    uint8_t cls[3] = {0, 0, 0};
    std::vector<CBusinessWnd*> boards;
    CollectViewsByType(GetRoot(), VIEW_KIND_BOARD, boards);
    if (boards.size() == 1)
        if (auto* board = dynamic_cast<CQuoteBoardBase*>(boards.front())) {
            CString name;
            int kind = 0;
            board->GetCurrentBlock(cls, name, kind);
        }
    std::vector<CChartPageBase*> charts;
    CollectCharts(charts);
    // A chart without a product takes the new one even when it is not linked, so it does not stay
    // empty.
    for (CChartPageBase* chart : charts)
        if (chart->m_bLinkage || chart->GetProductCodeId() == 0)
            chart->ChangeSymbol(nCodeId, cls, chart->GetChartMode());
}

void CMainView::CollectCharts(std::vector<CChartPageBase*>& list)
{
    std::vector<CBusinessWnd*> views;
    CollectViewsByType(GetRoot(), VIEW_KIND_CHART, views);
    for (CBusinessWnd* v : views)
        if (auto* c = dynamic_cast<CChartPageBase*>(v)) list.push_back(c);
}

void CMainView::ReloadAllCharts()
{
    std::vector<CChartPageBase*> charts;
    CollectCharts(charts);
    for (CChartPageBase* chart : charts) {
        // Product, class key and mode are read before the chart is set to product 0. That step in
        // between makes the second call a change of product and not a request for the one already
        // shown.
        const DWORD code = chart->GetProductCodeId();
        uint8_t cls[3];
        chart->GetClassKey(cls);
        const int mode = chart->GetChartMode();
        const uint8_t none[3] = {0, 0, 0};
        chart->ChangeSymbol(0, none, mode);
        chart->ChangeSymbol(code, cls, mode);
    }
}

void CMainView::RefreshTradeDetailViews()
{
    if (auto* detail = dynamic_cast<CTradeDetailBase*>(FirstViewOfKind(VIEW_KIND_TRADE_DETAIL)))
        detail->SetSymbol(detail->GetSymbol());
    std::vector<CChartPageBase*> charts;
    CollectCharts(charts);
    for (CChartPageBase* chart : charts) chart->SendMessage(WM_USER + 1, 38, 0);
    if (CBusinessWnd* board = FirstViewOfKind(VIEW_KIND_BOARD)) board->SendMessage(WM_USER + 1, 1, 0);
}

void CMainView::RefreshFirstBoard()
{
    // Only the first board in the tree's order is asked, and only if it reports that it can
    // refresh.
    if (CBusinessWnd* board = FirstViewOfKind(VIEW_KIND_BOARD))
        if (board->CanRefresh()) board->SendMessage(WM_USER + 1, 17, 0);
}

// Walks the subtree and updates the buttons of each leaf; the bars have none. A null node ends the
// branch, so an empty page may be passed.
void CMainView::UpdateAllTitleButtons(CTreeNode* pNode)
{
    if (!pNode) return;
    if (pNode->IsLeaf()) {
        static_cast<CBusinessWnd*>(pNode)->UpdateTitleButtons();
        return;
    }
    auto* bar = static_cast<CSeparateBar*>(pNode);
    UpdateAllTitleButtons(bar->m_pFirst);
    UpdateAllTitleButtons(bar->m_pSecond);
}
