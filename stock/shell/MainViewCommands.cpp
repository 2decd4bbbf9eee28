// The main view's commands and menus: the command table (most chart and
// board commands go on to the active business view), the main menu loaded
// and pruned by language and switches, hot-key texts in menu items, page
// cycling, printing and the screenshot.
#include "shell/MainView.h"

#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "marketdata/Data.h"
#include "marketdata/MarketFormat.h"
#include "platform/TextRes.h"
#include "shell/AppHotKeys.h"
#include "shell/DialogCommands.h"
#include "shell/BusinessViews.h"
#include "shell/ChromeBitmap.h"
#include "shell/MainFrm.h"
#include "shell/MessageBoxes.h"
#include "shell/ShellHost.h"
#include "shell/StatusBar.h"
#include "toolkit/MenuItems.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/ProductGroup.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeWindows.h"
#include "win/AppFolder.h"
#include "win/Clock.h"
#include "win/Menu.h"
#include "win/QtString.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QPainter>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QScreen>
#include <QWidget>

#include <filesystem>

namespace {
constexpr UINT IDS_NEW_PAGE = 4628, IDS_NO_ACTIVE_SPLIT = 4736, IDS_NO_ACTIVE_CLOSE = 4737, IDS_ASK_SAVE_PAGE = 4744,
               IDS_ASK_SAVE_CAPTION = 4964, IDS_MENU_LOAD_FAILED = 5008, IDS_CMD_SYSTEM_PAGE_V = 7156,
               IDS_CMD_SYSTEM_PAGE_H = 7154, IDS_FAVOURITES = 50028, IDS_HELD = 50027, IDS_SAVED_FILE = 75000,
               IDS_SCREENSHOT = 75001;
// One menu resource for each language number 0 to 2. LoadMainMenu clamps the language to this
// range before indexing, so a new language needs both an entry here and a wider clamp.
constexpr UINT kMainMenuByLanguage[3] = {129, 1426, 1427};
constexpr int kBlockTabCount = 12;
// The trade menu's preferences item.
constexpr UINT kCmdTradePreferences = 33724;

void PostToActive(UINT id)
{
    // Posted rather than sent, so the view handles the command after the current handler has
    // returned. Without an active view the command is dropped.
    if (CBusinessWnd* active = CBusinessWnd::GetActive()) active->PostMessage(WM_COMMAND, id, 0);
}

void TellPageName(const CString& name)
{
    if (IShellHost* host = GetShellHost()) host->SetCurrentPageName(name);
}

void HostRefreshCommandBars()
{
    if (IShellHost* host = GetShellHost()) host->RefreshCommandBars();
}

// The product of a new chart or order: the active board's selection with its
// block, else the first-query product.
void ProductForNewChart(CBusinessWnd* active, tagChartPageLayout* rec)
{
    DWORD code = 0;
    // Only a board fills the block fields of the record. For any other view they stay as the
    // caller set them, and the code stays 0 for the fallback below.
    if (auto* board = dynamic_cast<CQuoteBoardBase*>(active)) {
        code = board->GetSelectedProduct();
        CString name;
        int kind = 0;
        board->GetCurrentBlock(rec->cls, name, kind);
        // At most 29 characters are copied and no terminator is written, so the end of the name
        // rests on what the record already holds.
        const int n = std::min(name.GetLength(), 29);
        for (int i = 0; i < n; ++i) rec->szBlockName[i] = name[i];
        rec->bFavBlock = (kind == 255 || rec->cls[0] == 0xFF) ? 1 : 0;
    }
    // Zero covers both cases: the active view is not a board, or it is a board with no product
    // selected.
    if (code == 0) code = CData::GetInstance()->m_dict.GetFirstQueryCode();
    rec->nCodeId = static_cast<int32_t>(code);
}
} // namespace

// ---- main menu -------------------------------------------------------------------

bool CMainView::LoadMainMenu()
{
    // Popups are found by position, not by id, and RemoveChartMenu shifts these positions. They
    // must go back to their start values before a newly loaded menu is searched. The -1 in slot 2
    // means there is no chart popup, so slot 3 starts at position 2.
    static constexpr int32_t kInitialMenuPos[8] = {0, 1, -1, 2, 3, 4, 5, 6};
    std::copy(std::begin(kInitialMenuPos), std::end(kInitialMenuPos), m_nMenuPos);
    const int lang = std::clamp(g_nLanguage, 0, 2);
    std::unique_ptr<CMenu> menu = LoadLangMenu(kMainMenuByLanguage[lang]);
    // A failed load returns before m_mainMenu is assigned, so the previous items stay in place.
    if (!menu) {
        ShowMessageBoxOwned(LoadLangText(IDS_MENU_LOAD_FAILED), MB_OK, nullptr);
        return false;
    }
    m_mainMenu = MenuItemsFromMenu(*menu);
    if (GetFuncCtlSwitch(FUNCCTL_ONLYCHSIMPLE)) DeleteMenuCommand(m_mainMenu, 32861);
    if (CConfig::GetInstance()->IsDemo()) {
        DeleteMenuCommand(m_mainMenu, 33712);
        DeleteMenuCommand(m_mainMenu, 33780);
    }
    const int custom = FindCustomToolbarButton();
    if (custom > 0)
        if (tagMenuItem* trade = MenuPopupAt(m_mainMenu, m_nMenuPos[3]); trade && trade->subItems.size() > 2) {
            // The third item of this popup gives way to the custom button. Its sub-items are
            // cleared because an item that has them counts as a popup, and ApplyHotKeyTexts would
            // then pass over its own command.
            tagMenuItem& item = trade->subItems[2];
            item.subItems.clear();
            item.nId = kCustomToolbarCommand;
            item.strText = GetToolbarButtonName(custom);
        }
    // The items name their keys from the hot-key table as it stands, and the
    // language in use is checked.
    ApplyHotKeyTexts(m_mainMenu);
    // The language items run in step with the language number: with lang 1, 32861 is checked and
    // 32860 and 32862 are unchecked.
    for (UINT id = 32860; id <= 32862; ++id) CheckMenuCommand(m_mainMenu, id, id == 32860u + static_cast<UINT>(lang));
    return true;
}

void CMainView::ReloadMainMenu()
{
    // The new menu holds again the items that pruning had taken out, so the active view is
    // announced once more before the bars are refreshed. With no active view that pruning waits
    // for the next one.
    LoadMainMenu();
    if (CBusinessWnd* active = CBusinessWnd::GetActive()) OnActiveViewChanged(active);
    RefreshCommandBars();
}

void CMainView::PruneMenuForActiveView()
{
    if (tagMenuItem* system = MenuPopupAt(m_mainMenu, m_nMenuPos[0])) {
        // The iterator continues from what erase returns, because erasing invalidates the old one.
        // An item with this id that has sub-items is kept.
        for (auto it = system->subItems.begin(); it != system->subItems.end();)
            it = (it->subItems.empty() && it->nId == 33212) ? system->subItems.erase(it) : it + 1;
        // This runs at each change of the active view on the same menu, so the size test also ends
        // the removal: with five items the first goes, and the next run finds four and leaves
        // them.
        if (GetFuncCtlSwitch(FUNCCTL_MN_RM0ITEM) && system->subItems.size() >= 5)
            system->subItems.erase(system->subItems.begin());
    }
    if (tagMenuItem* trade = MenuPopupAt(m_mainMenu, m_nMenuPos[3])) {
        // This item goes whatever the switches say, while the two below stay only when their
        // switch is on. Deleting by id makes it harmless to prune a menu that was pruned before.
        DeleteMenuCommand(trade->subItems, 33843);
        if (!GetFuncCtlSwitch(FUNCCTL_MN_LIVING)) DeleteMenuCommand(trade->subItems, 33778);
        if (!GetFuncCtlSwitch(FUNCCTL_MN_FINANCEVIDEO)) DeleteMenuCommand(trade->subItems, 33846);
    }
}

void CMainView::OnActiveViewChanged(CBusinessWnd* pView)
{
    if (pView && pView->GetViewType() == VIEW_KIND_CHART) {
        const int mode = static_cast<CChartPageBase*>(pView)->GetChartMode();
        // Only a change between modes 0, 1 and 2 acts here. A chart in another mode, such as the
        // trade-detail list (4), leaves the palette and the remembered mode as they were.
        if (mode >= 0 && mode <= 2 && mode != m_nLastChartMode) {
            // The frame's palette comes back with a chart when a tool was chosen.
            if (IShellHost* host = GetShellHost()) host->ShowDrawingPalette(m_bDrawToolbarShown != 0);
            m_nLastChartMode = mode;
            RefreshCommandBarsNow();
        }
    } else {
        // A null view also comes this way. RemoveChartMenu sets the last chart mode to -1, so
        // going back to a chart in the same mode counts as a change and brings its palette back.
        RemoveChartMenu();
        if (IShellHost* host = GetShellHost()) host->ShowDrawingPalette(false);
    }
    PruneMenuForActiveView();
}

void CMainView::RemoveChartMenu()
{
    if (m_nMenuPos[2] >= 0 && m_nMenuPos[2] < static_cast<int>(m_mainMenu.size())) {
        m_mainMenu.erase(m_mainMenu.begin() + m_nMenuPos[2]);
        // Popups behind the erased one move up by one, so their slots must follow: if slot 2 held
        // 2 and slot 3 held 3, slot 3 becomes 2. Slot 2 is set to -1 only after the loop, which
        // still compares against it.
        for (int i = 3; i < 8; ++i)
            if (m_nMenuPos[i] > m_nMenuPos[2]) --m_nMenuPos[i];
        m_nMenuPos[2] = -1;
        RefreshCommandBarsNow();
    }
    // Done even when no popup was removed, since OnActiveViewChanged relies on it to notice the
    // next chart.
    m_nLastChartMode = -1;
}

void CMainView::RefreshCommandBarsNow() { HostRefreshCommandBars(); }

void CMainView::UpdateCommandStates()
{
    // Without an active chart the mode is -1 and the pane count 0, so none of the pane count items
    // is checked.
    auto* chart = dynamic_cast<CChartPageBase*>(CBusinessWnd::GetActive());
    const int mode = chart ? chart->GetChartMode() : -1;
    const int panes = chart ? chart->GetActivePaneCount() : 0;
    // The ids stand for 1 to 5 panes: with 3 panes, 33326 is the one checked, as 33326 - 33324
    // equals 3 - 1.
    for (UINT id = 33324; id <= 33328; ++id) {
        EnableMenuCommand(m_mainMenu, id, true);
        CheckMenuCommand(m_mainMenu, id, static_cast<int>(id - 33324) == panes - 1);
    }
    // True only when there is a chart, because the mode is -1 otherwise. The check below depends
    // on this when it uses the chart pointer.
    const bool withOverlay = mode == 0 || mode == 1;
    EnableMenuCommand(m_mainMenu, 33267, withOverlay);
    CheckMenuCommand(m_mainMenu, 33267, withOverlay && chart->IsSeveralMainOn());
    EnableMenuCommand(m_mainMenu, 32919, mode == 0);
    const int rights = CConfig::GetInstance()->m_nRightsMode;
    // The three ids match rights modes 0, 1 and 2, so a mode outside that range leaves all of them
    // unchecked.
    for (UINT id = 33245; id <= 33247; ++id) CheckMenuCommand(m_mainMenu, id, rights == static_cast<int>(id - 33245));
    for (UINT id : {33738u, 33715u}) EnableMenuCommand(m_mainMenu, id, true);
}

void CMainView::ApplyHotKeyTexts(MenuItems& items)
{
    for (tagMenuItem& item : items) {
        // A popup's own text never gets a key; only the items inside it do.
        if (!item.subItems.empty()) {
            ApplyHotKeyTexts(item.subItems);
            continue;
        }
        if (item.nId == 0) continue;
        CString name = item.strText;
        // Any key text from an earlier run is cut off first, so repeated calls replace the key
        // instead of adding another. The two label replacements below compare the whole name and
        // so need this cut as well.
        const int tab = name.Find(u'\t');
        if (tab >= 0) name = name.Left(tab);
        if (name == u"启用") name = u"坐标反转";
        if (name == u"啟用") name = u"座標反轉";
        // The key that runs the command, from the tables the key route reads.
        const CString key = MenuKeyText(item.nId);
        item.strText = key.IsEmpty() ? name : name + u"\t" + key;
    }
}

// ---- pages of the list --------------------------------------------------------------

int CMainView::MarkStartPage(const CString& strName)
{
    // Each record is rewritten, so a name that matches none clears the old start mark and gives 0.
    // If two records share the name, both are marked.
    int marked = 0;
    for (_LayoutInfo& info : m_pageList) {
        info.nNumber2 = info.strName == strName ? 1 : 0;
        marked |= info.nNumber2;
    }
    return marked;
}

int CMainView::GetPageIndex(const CString& strName) const
{
    // The result is the number stored in the record, not its place in the list. An unknown name
    // gives the list's size, so with three pages the answer is 3.
    for (const _LayoutInfo& info : m_pageList)
        if (info.strName == strName) return info.nNumber1;
    return static_cast<int>(m_pageList.size());
}

void CMainView::SetPageList(const LayoutInfoList& list) { m_pageList = list; }

void CMainView::AskSaveModifiedPage()
{
    if (IsPageModified()) {
        // 0x24 is a Yes/No box with the question icon. Any answer but Yes skips the page manager,
        // yet the page is still taken as unchanged afterwards.
        if (ShowMessageBox(LoadLangText(IDS_ASK_SAVE_PAGE), LoadLangText(IDS_ASK_SAVE_CAPTION), 0x24) == IDYES)
            RunPageManager(true);
    }
    // Asked once: the page as it is now is the one later changes count from.
    MarkPageSaved();
}

// ---- commands ---------------------------------------------------------------------

void CMainView::NoteDrawingToolChosen()
{
    // The flag is set once and also read by OnActiveViewChanged, which shows the palette again
    // when a chart becomes active. Later choices of a tool return here.
    if (m_bDrawToolbarShown) return;
    if (IShellHost* host = GetShellHost()) host->ShowDrawingPalette(true);
    m_bDrawToolbarShown = 1;
}

bool CMainView::OnCommand(UINT id)
{
    CBusinessWnd* active = CBusinessWnd::GetActive();
    // The second range takes in the indicator commands, which start at 41000. These ids count as
    // handled even with no active view, so they are not routed further.
    if ((id >= 32888 && id <= 32899) || (id >= 41000 && id <= 50000)) {
        PostToActive(id);
        return true;
    }
    if (id >= 699 && id <= 729) {
        PostToActive(id);
        // A tool chosen with no view to receive it does not bring up the palette.
        if (active) NoteDrawingToolChosen();
        return true;
    }
    // The page list's entries number from 40000, one per saved page; the
    // frame's own commands above them (40026 the log upload, 40027 the region
    // screenshot) pass on to the frame.
    if (id >= 40000 && id < 40000 + static_cast<UINT>(m_pageList.size())) {
        HostRefreshCommandBars();
        TellPageName(m_strPageName);
        return true;
    }
    if (id >= 33508 && id <= 33519) {
        // The tab by its place among the board's block tabs, never past them.
        const int index = static_cast<int>(id) - 33508;
        if (auto* board = dynamic_cast<CQuoteBoardBase*>(active); board && index < kBlockTabCount)
            board->ActivatePageByIndex(index);
        return true;
    }
    switch (id) {
    // Only 57609 asks for the preview; the other two ids open the print dialog.
    case 57607:
    case 57609:
    case 57608: PrintView(id == 57609); return true;
    case 33324:
    case 33325:
    case 33326:
    case 33327:
    case 33328:
    case 33244:
    case 33443:
    case 33267:
    case 33245:
    case 33246:
    case 33247:
    case 32919: PostToActive(id); return true;
    case 33423: PostToActive(33350); return true;
    case 33204: NewEmptyPage(); return true;
    case 33205:
    case 33206: RunPageManager(id == 33205); return true;
    case 32980:
    case 33227:
        // The question must come before the page is replaced, because saving works on the page
        // still on screen. The name also changes only afterwards, so a save still sees the old
        // one.
        AskSaveModifiedPage();
        if (id == 32980)
            RestoreDefaultPage();
        else
            InitDefaultPage2();
        m_strPageName = CTextRes::GetInstance()->LoadStringW(id == 32980 ? IDS_CMD_SYSTEM_PAGE_V : IDS_CMD_SYSTEM_PAGE_H, 1);
        TellPageName(m_strPageName);
        HostRefreshCommandBars();
        return true;
    case 32974: OpenNextSavedPage(); return true;
    case 32977:
        if (auto* chart = dynamic_cast<CChartPageBase*>(active)) {
            // The full trade-detail list always goes back to a chart; any
            // other mode steps back through the chart's own back command.
            if (chart->GetChartMode() == 4) {
                // A negative previous mode means there is none to go back to, and mode 0 is used.
                const int prev = chart->GetPrevChartMode();
                chart->SetChartMode(prev < 0 ? 0 : prev);
            } else {
                chart->SendMessage(WM_COMMAND, 33337, 0);
            }
        } else if (active) {
            // A view that is not a chart has no back command of its own, so the pane's history is
            // used.
            GoBack(active);
        }
        return true;
    case 33208:
    case 33209:
        if (!active) {
            HostMessageBox(LoadLangText(IDS_NO_ACTIVE_SPLIT), 0, this);
            return true;
        }
        // The request carries the view itself as its lParam, which is why a missing view is turned
        // away with a message first. The call is direct, so the pointer cannot go stale in a
        // message queue.
        OnPaneRequest(id == 33208 ? 3 : 4, reinterpret_cast<LPARAM>(active));
        return true;
    case 33210:
        if (!active) {
            HostMessageBox(LoadLangText(IDS_NO_ACTIVE_CLOSE), 0, this);
            return true;
        }
        OnPaneRequest(0, reinterpret_cast<LPARAM>(active));
        return true;
    case 33418: AddEdgePane(0.3, 0); return true;
    case 33419: AddEdgePane(0.7, 1); return true;
    case 33420: AddEdgePane(0.7, 2); return true;
    case 33421: AddEdgePane(0.3, 3); return true;
    case 33228:
    case 33236: return active != nullptr;
    case 33229:
    case 33230: {
        if (!active) return true;
        const int listMode = id == 33229 ? 1 : 0;
        CBusinessWnd* target = active;
        // Switching the kind puts another view in the pane, so the code goes on with the returned
        // pointer and not with the active one. If no board results, the list mode is skipped and
        // the layout is still recalculated.
        if (target->GetViewType() != VIEW_KIND_BOARD) target = SwitchViewKind(target, VIEW_KIND_BOARD, nullptr);
        if (auto* board = dynamic_cast<CQuoteBoardBase*>(target)) board->SetListMode(listMode);
        m_layout.RecalcLayout(nullptr);
        return true;
    }
    case 33231:
    case 33232:
    case 33233: {
        if (!active) return true;
        // The ids count down as the modes count up: 33233 is mode 0, 33232 mode 1 and 33231 mode
        // 2.
        const int mode = 33233 - static_cast<int>(id);
        if (active->GetViewType() == VIEW_KIND_CHART) {
            active->PostMessage(WM_COMMAND, id, 0);
            return true;
        }
        // The record is owned by rec and chartRec only points into it. Once rec is moved into
        // SwitchViewKind, chartRec must not be used any more.
        LayoutRecord rec = NewChartRequestRecord(mode);
        auto* chartRec = reinterpret_cast<tagChartPageLayout*>(rec.get());
        // The new chart takes over the maximised and linkage state of the view it replaces.
        chartRec->base.bMaximised = active->m_bMaximised;
        chartRec->base.bLinkage = active->m_bLinkage;
        chartRec->nSwitch1 = chartRec->nSwitch2 = chartRec->nSwitch3 = -1;
        // Cleared before the product is chosen, because ProductForNewChart writes this flag only
        // when the active view is a board.
        chartRec->bFavBlock = 0;
        ProductForNewChart(active, chartRec);
        if (auto* chart = dynamic_cast<CChartPageBase*>(SwitchViewKind(active, VIEW_KIND_CHART, std::move(rec))))
            chart->SetChartMode(mode);
        return true;
    }
    case 33235: {
        if (!active) return true;
        // Each chart reloads its data, at most once in its refresh interval;
        // the event line says which of the two it was.
        int reloaded = 0;
        for (auto& [key, chart] : m_layout.m_registeredCharts)
            if (chart && chart->CanRefresh()) {
                ++reloaded;
                chart->PostMessage(WM_USER + 1, CHANGE_REFRESH_CHARTS, 0);
            }
        // With no chart registered the count is also 0, so the line then says the same as when all
        // of them are still waiting.
        const CString said = LoadLangText(reloaded > 0 ? kTextChartsRefreshed : kTextChartsJustRefreshed);
        CZQStatusBar::ShowTradeEvent(ClockNow(), said, said, {});
        return true;
    }
    case 33237:
        if (active) OpenConfiguredWebPage(5);
        return true;
    case 50900:
    case 33763: OnNewOrder(); return true;
    case 32935:
        if (active && active->GetViewType() == VIEW_KIND_BOARD) active->PostMessage(WM_COMMAND, 50009, 0);
        return true;
    case 33334:
        // A dialog command that is not carried out only leaves a log line here, while 33364 below
        // tells the person that the feature is unavailable.
        if (!RunDialogCommand(id, this)) WriteLog(3, u"dialog %u asked", id);
        return true;
    case 33364:
        if (!RunDialogCommand(id, this)) ShowFeatureUnavailable(IDS_FEATURE_PERIOD_CYCLE, GetSafeHwnd());
        return true;
    case 33332: OnScreenshot(); return true;
    case 33713: OpenAccountMenuPage(u"取款"); return true;
    case 33714: OpenAccountMenuPage(u"更改密码"); return true;
    case 33715: OpenAccountMenuPage(u"更改个人资料"); return true;
    case 33716: OpenAccountMenuPage(u"合约细则"); return true;
    case 33719: OpenAccountMenuPage(u"在线客服"); return true;
    case 33721:
    case 33732: TradeReportWindows().ShowAccountPane(); return true;
    case 33723: TradeReportWindows().ShowReportWindow(0, 0); return true;
    case kCmdTradePreferences: TradeDialogs().OpenTradeSetting(); return true;
    case 33842:
    case 33843:
    case 33845:
    case 33846: {
        // A page of -1 selects window 2 at page 0, and the others open window 1 at their page. So
        // 33842 calls ShowReportWindow(2, 0) and 33845 calls ShowReportWindow(1, 5).
        static const std::pair<UINT, int> kPages[] = {{33842, -1}, {33843, 3}, {33845, 5}, {33846, 6}};
        for (const auto& [command, page] : kPages)
            if (command == id) TradeReportWindows().ShowReportWindow(page < 0 ? 2 : 1, page < 0 ? 0 : page);
        return true;
    }
    case 33722:
        TradePanes().ShowPositionsPane(1);
        return true;
    case 33841: return true;
    default: break;
    }
    if (id >= 33520 && id <= 33530) {
        auto* board = dynamic_cast<CQuoteBoardBase*>(active);
        if (!board) return true;
        CString text;
        // The block is chosen by the text of its menu item, not by its id, so the hot-key part
        // after the tab has to be cut off before the name is looked up.
        if (const tagMenuItem* item = FindMenuCommand(m_mainMenu, id)) text = item->strText;
        const int tab = text.Find(u'\t');
        if (tab >= 0) text = text.Left(tab);
        // These two blocks are shown in the current language but looked up on the board under one
        // fixed name, so the translated text is changed back first.
        if (text == LoadLangText(IDS_FAVOURITES)) text = u"自选板块";
        if (text == LoadLangText(IDS_HELD)) text = u"持有品种";
        board->SelectPageByName(text);
        return true;
    }
    // Tells the caller that the command is not the view's own, so that it can be routed further.
    return false;
}

void CMainView::NewEmptyPage()
{
    HostRefreshCommandBars();
    ResetPage();
    auto* pane = new CBusinessWnd;
    // The small rectangle is only a start size; RecalcLayout gives the pane its place. If creation
    // fails the pane is deleted here, and the old page is already gone by then.
    if (!pane->CreateView(this, CRect(0, 0, 10, 10), IDC_BUSINESS_VIEW)) {
        delete pane;
        return;
    }
    m_layout.m_pRoot = pane;
    CBusinessWnd::SetActive(pane);
    m_layout.RecalcLayout(nullptr);
    m_strPageName = LoadLangText(IDS_NEW_PAGE);
    TellPageName(m_strPageName);
    NotePageBuilt();
    // A page never saved asks to be saved however little it holds.
    m_bPageModified = 1;
}

void CMainView::OnNewOrder()
{
    CBusinessWnd* active = CBusinessWnd::GetActive();
    if (!active) return;
    DWORD code = 0;
    // With a board active, its selection counts. Otherwise the layout's first chart gives the
    // product, which need not be the active view. A board without a selection goes straight to the
    // configured product and does not try the chart.
    if (auto* board = dynamic_cast<CQuoteBoardBase*>(active)) {
        code = board->GetSelectedProduct();
    } else if (auto* chart = dynamic_cast<CChartPageBase*>(m_layout.FindFirstChart())) {
        code = chart->GetProductCodeId();
    }
    if (code == 0) code = static_cast<DWORD>(GetClientIniInt(u"CONFIGVALUE", u"firstqueryid", 3223601));
    // As every other way to the ticket: a product the dictionary knows, and
    // the controller's checks (logged in, quote server ready, a tradable
    // product that is not quote-only, no trade dialog open) before it shows.
    tagDictItem item;
    if (!CData::GetInstance()->m_dict.GetItem(code, item)) return;
    CGoldTraderDlg* controller = GetGoldTraderDlg();
    if (!controller || !controller->GetSafeHwnd()) return;
    std::string symbol;
    // The lookup by quote id comes first; only when it fails is the product searched by the text
    // form of its code. If both fail, the ticket is opened with an empty symbol.
    if (!GetTradeSymbolByQuoteId(code, symbol))
        if (auto product = CTradeData::GetInstance()->FindProductByName(CodeIntToString(code)))
            symbol = product->strTradeName;
    controller->OpenOrderTicket(code, 1, 0, symbol); // direction 0: buy
}

// ---- printing and the screenshot ----------------------------------------------------------

void CMainView::PrintView(bool bPreview)
{
    if (!HasDefaultPrinter()) {
        HostMessageBox(LoadLangText(IDS_NO_DEFAULT_PRINTER), 0, this);
        return;
    }
    QWidget* w = GetWidget();
    if (!w) return;
    // The picture is taken before a dialog opens, so preview and print both show the view as it
    // was when the command came.
    QImage copy = w->grab().toImage();
    CConfig* cfg = CConfig::GetInstance();
    // The chart background and line slots of the current colour set.
    const COLORREF backgrounds[4] = {cfg->m_curColors[0], cfg->m_curColors[2], cfg->m_curColors[3], cfg->m_curColors[4]};
    const COLORREF lines[4] = {cfg->m_curColors[5], cfg->m_curColors[7], cfg->m_curColors[20], cfg->m_curColors[23]};
    const QImage page = ConvertForPrinting(copy, backgrounds, lines);
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    // The image is captured by value, because the preview may ask for the painting again whenever
    // its settings change. It is scaled to fit and placed at the top left: 1600 x 900 on a 6400 x
    // 4800 page becomes 6400 x 3600.
    auto paint = [page](QPrinter* p) {
        QPainter painter(p);
        const QRect target = painter.viewport();
        painter.drawImage(QRect(QPoint(0, 0), page.size().scaled(target.size(), Qt::KeepAspectRatio)), page);
    };
    if (bPreview) {
        QPrintPreviewDialog dlg(&printer, w);
        QObject::connect(&dlg, &QPrintPreviewDialog::paintRequested, paint);
        dlg.exec();
    } else {
        QPrintDialog dlg(&printer, w);
        // Cancelling the dialog prints nothing.
        if (dlg.exec() == QDialog::Accepted) paint(&printer);
    }
}

CString ScreenshotFileName(const SYSTEMTIME& t)
{
    CString name;
    // Zero padding keeps the names in time order: 5 March 2024, 09:07:02 gives 20240305090702.bmp.
    // Two pictures within the same second get the same name.
    name.Format(u"%04d%02d%02d%02d%02d%02d.bmp", t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
    return name;
}

void CMainView::OnScreenshot()
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) return;
    // Window 0 stands for the whole screen, so the picture is not limited to the program's own
    // window.
    QImage shot = screen->grabWindow(0).toImage();
    if (shot.isNull()) return;
    // No separator is added here, so the application folder has to end with one.
    const CString folder = GetAppFolder() + u"screen";
    std::error_code ec;
    // With the error code passed in, a failure does not throw, and a folder that already exists is
    // no error. If the folder cannot be made, the write below is what fails.
    std::filesystem::create_directories(folder.ToUtf8(), ec);
    // The clock is read once, so all parts belong to the same moment. It is UTC: at UTC+8, a
    // picture taken at 17:30 local time is named with 0930.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    SYSTEMTIME t{};
    t.wYear = static_cast<WORD>(now.date().year());
    t.wMonth = static_cast<WORD>(now.date().month());
    t.wDay = static_cast<WORD>(now.date().day());
    t.wHour = static_cast<WORD>(now.time().hour());
    t.wMinute = static_cast<WORD>(now.time().minute());
    t.wSecond = static_cast<WORD>(now.time().second());
    const CString path = folder + u"/" + ScreenshotFileName(t);
    // A failed write ends without a message; the box below appears only for a file that was
    // written.
    if (!WriteBmpFile(path, shot, screen->depth())) return;
    CString text;
    // The loaded text serves as the format string, so each translation must keep exactly one
    // string placeholder for the path.
    text.Format(LoadLangText(IDS_SAVED_FILE).GetString(), path.GetString());
    ShowMessageBox(text, LoadLangText(IDS_SCREENSHOT), MB_OK);
}
