// The program's providers of the trading controller's window roles. Each
// forwards to the library that owns the window; a feature whose window is
// not in this version says so by name rather than doing nothing.
#include "app/AppTradeWindows.h"

#include "app/AppWebPages.h"

#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/UserUsageHabit.h"
#include "quoteboard/MiniModeWnd.h"
#include "shell/MainFrm.h"
#include "shell/MainView.h"
#include "shell/MessageBoxes.h"
#include "shell/StatusBar.h"
#include "shell/MiniModeHost.h"
#include "shell/TradePaneContainer.h"
#include "tradepanels/DlgAccount.h"
#include "tradepanels/DlgIndent.h"
#include "tradepanels/DlgIntrest.h"
#include "tradepanels/DlgSpecifications.h"
#include "tradepanels/IndentEventList.h"
#include "tradepanels/IndentFeed.h"
#include "tradepanels/IndentPane.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeJournal.h"
#include "web/MessageCentre.h"
#include "web/NoticePopup.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <mutex>
#include <set>

void LogFeatureNotBuilt(UINT featureText)
{
    static std::mutex lock;
    static std::set<UINT> logged;
    {
        std::lock_guard<std::mutex> guard(lock);
        if (!logged.insert(featureText).second) return;
    }
    WriteLog(2, u"Feature not built: %s", LoadLangText(featureText));
}

namespace {

// The status bar's strip shows the session's newest trade event, worded as
// the list words it in the language in use (again after a language switch),
// with its product's key so that the product keeps the name form chosen;
// after a reset it is empty.
void ShowNewestTradeEvent()
{
    const tagIndentEventLine* line = CIndentEventList::GetInstance()->GetNewest();
    if (!line) {
        CZQStatusBar::ClearTradeEvent();
        return;
    }
    CString kindText, text;
    WordRealInfoItem(*line, kindText, text);
    CZQStatusBar::ShowTradeEvent(line->time, text, text, line->strSymbol.ToUtf8());
}

} // namespace

// ---- the order side ----

void CAppTradeDialogs::OnQuoteUpdate(const tagQuoteSnapshot& quote)
{
    COrderWindows::OnQuoteUpdate(quote);
    IndentOnQuoteUpdate(quote);
}

void CAppTradeDialogs::ReloadTexts()
{
    COrderWindows::ReloadTexts();
    IndentReloadTexts();
    ShowNewestTradeEvent();
    if (CDlgIntrest* table = GetSwapTable(false); table && table->GetSafeHwnd()) table->ChangeLanguage();
    RefreshNoticePagesLanguage();
    ReloadWebReportPages();
}

// The trade dialogs, then the mini window, follow a skin or colour-scheme switch.
void CAppTradeDialogs::ApplyColourScheme()
{
    COrderWindows::ApplyColourScheme();
    if (CDlgMiniMode* mini = CDlgMiniMode::GetInstance()) mini->ApplySkin();
    RefreshNoticePagesSkin();
}

// ---- the positions panel ----

void CAppTradePanes::PaneInsertOrder(const RAVN5_DATA_ORDER& order) { IndentPaneInsertOrder(order); }
void CAppTradePanes::PaneRemoveOrder(DWORD id) { IndentPaneRemoveOrder(id); }
void CAppTradePanes::PaneUpdateOrder(const RAVN5_DATA_ORDER& order) { IndentPaneUpdateOrder(order); }
void CAppTradePanes::PaneInsertRow(const RAVN5_CHICANG_INDENT& row) { IndentPaneInsertRow(row); }
void CAppTradePanes::PaneUpdateRow(const RAVN5_CHICANG_INDENT& row) { IndentPaneUpdateRow(row); }

void CAppTradePanes::PaneRemoveRow(const CString& idText) { IndentPaneRemoveRow(idText); }

void CAppTradePanes::PaneAddDeal(const RAVN5_DATA_DEAL& deal) { IndentPaneAddDeal(deal); }
void CAppTradePanes::PaneAddProfit(const RAVN5_DATA_DEAL& deal) { IndentPaneAddProfit(deal); }

CString CAppTradePanes::GetJournalGridText(int grid, int column) const
{
    CDlgIndent* panel = GetPositionsPanel();
    if (!panel) return {};
    const CGridCtrl2* g = nullptr;
    switch (grid) {
    case JG_HOLDINGS: g = &panel->m_gridChiCang; break;
    case JG_TODAY_DEALS: g = &panel->m_gridTodayDeal; break;
    case JG_TODAY_PROFIT: g = &panel->m_gridTodayWin; break;
    case JG_REAL_TIME: g = &panel->m_gridRealInfo; break;
    case JG_PENDING_ORDERS: g = &panel->m_gridGuaDan; break;
    default: return {};
    }
    if (g->GetDataRowCount() == 0 || column < 0 || column >= g->GetColumnCount()) return {};
    return g->GetItemText(g->GetFixedRowCount(), column);
}

void CAppTradePanes::RefreshAccountLine()
{
    IndentRefreshAccountLine();
    // The mini window's account line follows the same figures.
    if (CDlgMiniMode* mini = CDlgMiniMode::GetInstance()) mini->UpdateAccountLine();
}

void CAppTradePanes::UpdatePositionSummary(const std::string& symbol) { IndentUpdatePositionSummary(symbol); }
void CAppTradePanes::OnDictionaryArrived()
{
    if (CDlgMiniMode* mini = CDlgMiniMode::GetInstance(); mini && mini->GetSafeHwnd())
        mini->PostMessage(WM_USER + 1, 13, 0);
    if (CDlgIndent* panel = GetPositionsPanel(); panel && panel->GetSafeHwnd()) panel->RefreshAllSymbolNames();
}

void CAppTradePanes::OnDisplayTimeZoneChanged() { IndentTimeZoneChanged(); }

void CAppTradePanes::ClearPanes()
{
    IndentClearPanes();
    ShowNewestTradeEvent();
    // The swap table belongs to the session that ends.
    if (CDlgIntrest* table = GetSwapTable(false); table && table->GetSafeHwnd()) table->ShowWindow(SW_HIDE);
}
void CAppTradePanes::ClearTodayLists() { IndentClearTodayLists(); }

void CAppTradePanes::ShowPositionsPane(int show)
{
    IndentShowPositionsPane(show);
    if (!show) return;
    // A shown panel goes where the user left it: floating when the user's
    // preferences say it floated, else docked at the bottom of the main view.
    CPaneManager* container = CPaneManager::GetInstance();
    CDlgIndent* panel = GetPositionsPanel();
    if (!container || !container->GetSafeHwnd() || !panel) return;
    const CSize extra = container->GetFloatFrameExtra();
    SetIndentFloatFrameExtra(extra.cx, extra.cy);
    const bool floating = CUserUsageHabit::GetInstance()->m_bFloatPane == 1;
    if (floating && container->m_nState == 1 && container->GetFloatWnd() && container->GetFloatWnd()->m_pPane) return;
    if (!floating && container->m_pDockPane == panel && container->IsWindowVisible()) return;
    if (floating && container->m_pDockPane != panel) {
        // The panel takes its stored floating size before it floats.
        panel->ApplyFloatSize();
        CRect rc;
        panel->GetWindowRect(&rc);
        container->m_rcFloat = rc;
    }
    container->PostMessage(WM_TRADE_PANE_CONTAINER, floating ? TRADE_PANE_FLOAT : TRADE_PANE_DOCK,
                           reinterpret_cast<LPARAM>(panel->GetSafeHwnd()));
}

bool CAppTradePanes::IsPositionsPaneVisible() const { return IsIndentPaneVisible(); }
bool CAppTradePanes::HasPositionsPanel() const { return GetPositionsPanel() != nullptr; }

void CAppTradePanes::SetPositionsTab(int tab)
{
    CDlgIndent* panel = GetPositionsPanel();
    if (!panel) return;
    switch (tab) {
    case 0: panel->ShowPositionsTab(); break;
    case 1: panel->ShowPendingOrdersTab(); break;
    case 3: panel->ShowTodayWinTab(); break;
    case 4: panel->ShowRealInfoTab(); break;
    default: WriteLog(2, u"Positions panel: no tab %d", tab); break;
    }
}

void CAppTradePanes::ShowPositionsPanelCentred(bool floatSize)
{
    // The panel lives in the main view's trade pane: showing it there is
    // what centring it means in this layout; a floating size docks it.
    (void)floatSize;
    ShowPositionsPane(5);
}

void CAppTradePanes::PostPaneContainer(int wParam)
{
    // The request carries the panel, as every request to move it does.
    CDlgIndent* panel = GetPositionsPanel();
    if (wParam == TRADE_PANE_FLOAT && panel && panel->GetSafeHwnd()) {
        // The panel was made before the user's settings were known: a float
        // takes the floating window's size the user left, read now (a
        // docked panel floats at it unless the container remembers a
        // rectangle; an undocked one gives the floating window its own).
        CDlgIndent::LoadFloatSize();
        const CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
        CPaneManager* container = CPaneManager::GetInstance();
        if (container && container->m_pDockPane != panel)
            panel->MoveWindow(0, 0, habit->m_nFloatWidth, habit->m_nFloatHeight);
    }
    if (HWND manager = GetIndentPaneManager())
        ::PostMessageW(manager, WM_TRADE_PANE_CONTAINER, static_cast<WPARAM>(wParam),
                       reinterpret_cast<LPARAM>(panel ? panel->GetSafeHwnd() : nullptr));
}

int CAppTradePanes::GetPaneContainerMode() const { return GetIndentPaneMode(); }

void CAppTradePanes::RefreshPositionsPanel()
{
    // The store has loaded the account's preferences: the panel shows them.
    IndentReloadTexts();
    IndentRefreshAccountLine();
}


void CAppTradePanes::AddTradeEvent(ETradeEvent kind, DWORD id, const CString& symbol, int code, bool, int64_t time)
{
    IndentAddTradeEvent(kind, id, symbol, code, time);
    ShowNewestTradeEvent();
}

// ---- report windows ----

void CAppTradeReportWindows::ShowSwapTable()
{
    CDlgIntrest* table = GetSwapTable(true);
    if (!table) return;
    QWidget* w = table->GetWidget();
    if (!table->IsWindowVisible()) {
        // Centred on the desktop when it comes up.
        if (QScreen* screen = QGuiApplication::primaryScreen(); screen && w) {
            const QRect area = screen->availableGeometry();
            w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
        }
        table->ShowWindow(SW_SHOW);
    }
    if (w) {
        w->raise();
        w->activateWindow();
    }
}

bool CAppTradeReportWindows::IsSwapTableVisible() const
{
    CDlgIntrest* table = GetSwapTable(false);
    return table && table->GetSafeHwnd() && table->IsWindowVisible();
}
void CAppTradeReportWindows::ShowAccountPane() { ShowAccountSummaryWindow(); }
void CAppTradeReportWindows::ShowReportWindow(int index, int page) { ShowWebReportWindow(index, page); }

// ---- chart trade lines ----

namespace {

void RefreshChartTradeLines()
{
    if (CMainView* view = CMainView::GetMainView()) view->GetLayoutManager().RefreshTradeLinesAll();
}

} // namespace

// Only the chart views that show the product take the change.
void CAppTradeChartLines::ChartsTradeEvent(DWORD codeId, DWORD id, int change, int what)
{
    if (CMainView* view = CMainView::GetMainView()) view->GetLayoutManager().ForwardTradeEventToCharts(codeId, id, change, what);
}
void CAppTradeChartLines::RefreshTradeLinesAll() { RefreshChartTradeLines(); }

// ---- notices and pages ----

bool CAppTradeNotices::IsLatestNoticePageVisible() const { return IsLatestNoticePageShown(); }

void CAppTradeNotices::ShowNotice(const tagPushNotice& notice, const CString& caption)
{
    // The notice's texts come from the server: arguments, never the format.
    WriteLog(2, u"Notice [%s] %d: %s", caption, notice.nDataId, notice.strTitle);
    ShowNoticePopup(notice);
}

void CAppTradeNotices::ShowMessageCenter(int id, const CString&) { OpenMessageCentre(id); }
void CAppTradeNotices::QueryLatestNotices() { StartNoticeQuery(); }
void CAppTradeNotices::ShowSpecification(DWORD codeId, const std::string& json) { ShowSpecificationDialog(codeId, json); }
bool CAppTradeNotices::HasLiveRoom() const { return HasWebLiveRoom(); }
bool CAppTradeNotices::IsLiveRoomVisible() const { return IsWebLiveRoomVisible(); }
void CAppTradeNotices::ShowLiveRoom() { ShowWebLiveRoom(); }
void CAppTradeNotices::ShowLiveProgramme(const tagLiveItem& item) { ShowWebLiveProgramme(item); }

// ---- the mini mode, the main window ----

void CAppTradeMiniMode::SwitchMiniMode(bool on)
{
    // The mini window stands in for the frame while the mini mode is on.
    if (IMiniModeHost* mini = GetMiniModeHost())
        mini->ShowMiniModeWindow(on);
    else if (CMainFrame* frame = CMainFrame::GetMainFrame())
        frame->ShowWindow(on ? SW_HIDE : SW_SHOW);
    if (CMainFrame* frame = CMainFrame::GetMainFrame()) frame->PostMessage(WM_MINI_MODE_SWITCH, on ? 0 : 1, 0);
}

void CAppTradeMiniMode::CloseMainWindow()
{
    if (CMainFrame* frame = CMainFrame::GetMainFrame()) frame->CloseFrame();
}

// Every box and dialog of this program is the framework's own: no foreign
// pop-up can be open.
bool CAppTradeMiniMode::IsForeignPopupOpen() const { return false; }

int CAppTradeMiniMode::ShowMessageBox(const CString& text, const CString& caption, UINT style)
{
    return ::ShowMessageBox(text, caption, style);
}
