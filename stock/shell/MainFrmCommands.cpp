// The main frame's commands: bars, language, web pages and account pages,
// dialogs of other subsystems, and the chart-mode layout.
#include "shell/MainFrm.h"

#include "core/BehaviorReport.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/UserUsageHabit.h"
#include "marketdata/State.h"
#include "shell/BusinessViews.h"
#include "shell/DialogCommands.h"
#include "shell/FullScreen.h"
#include "shell/LogUpload.h"
#include "shell/LoginDialogLink.h"
#include "shell/MainView.h"
#include "shell/MessageBoxes.h"
#include "shell/RegionScreenshot.h"
#include "shell/SorvandApp.h"
#include "toolkit/MenuItems.h"
#include "tradesession/AccountSwitchFlows.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeWindows.h"
#include "widgets/PngButtons.h"
#include "win/AppFolder.h"
#include "win/Files.h"
#include "win/QtString.h"

#include <QDesktopServices>
#include <QUrl>

namespace {
// Turns command ids and menu texts into actions and keeps the menu's check marks in step with the
// frame. OnFrameCommand offers an id to OnSettingsCommand first and then to its own switch, which
// passes the work to web pages, account pages, trade windows or the active view. Account pages are
// chosen by menu text, not by id, so several ids can lead to one page. Files and web addresses go
// to g_shellOpenHook when it is set and otherwise to the desktop. Bar, layout and upload handlers
// work on the frame itself and read its state afresh on each call.
void (*g_shellOpenHook)(const CString&) = nullptr;

constexpr UINT kTextNoWebPageAddress = 76471;
constexpr UINT kTextFileMissing = 76472; // "%s": the file's path
constexpr UINT kTextNoScreenCapture = 79610;

// A file of the program folder, opened by the desktop's handler for it.
void OpenProgramFile(const CString& path)
{
    // Tested before the hook, so a hook is called only for a file that exists; a missing one ends
    // in a message naming its path.
    if (!FileExists(path)) {
        WriteLog(2, u"file to open is missing: %s", path);
        CString text;
        text.Format(LoadLangText(kTextFileMissing), path);
        CMainFrame* frame = CMainFrame::GetMainFrame();
        ShowMessageBoxOwned(text, MB_OK, frame ? frame->GetSafeHwnd() : nullptr);
        return;
    }
    // The hook takes the place of the desktop handler and returns nothing, so no failure message
    // can follow it.
    if (g_shellOpenHook) {
        g_shellOpenHook(path);
        return;
    }
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(ToQString(path)))) {
        CMainFrame* frame = CMainFrame::GetMainFrame();
        ShowDesktopOpenFailed(path, frame ? frame->GetSafeHwnd() : nullptr);
    }
}

bool GuestLogin() { return CState::s_bGuestLogin.load(); }

} // namespace

// Passing nullptr brings the desktop's own handling back, for files and web pages alike.
void SetShellOpenHook(void (*hook)(const CString&)) { g_shellOpenHook = hook; }

// A web page of the client configuration, opened in the desktop's browser
// (http and https only).
void OpenConfiguredWebPage(int kind)
{
    const CString url = CClientConfig::GetInstance()->GetWebPageUrl(kind);
    // An empty address ends here, ahead of the hook and the browser, so neither is handed an empty
    // string.
    if (url.IsEmpty()) {
        // The installation names no page: the person is told so.
        WriteLog(2, u"web page %d has no address", kind);
        CMainFrame* frame = CMainFrame::GetMainFrame();
        ShowMessageBoxOwned(LoadLangText(kTextNoWebPageAddress), MB_OK, frame ? frame->GetSafeHwnd() : nullptr);
        return;
    }
    if (g_shellOpenHook) {
        g_shellOpenHook(url);
        return;
    }
    if (!OpenWebLink(url)) {
        WriteLog(2, u"web page %d not opened: not an http or https address, or no program for it", kind);
        CMainFrame* frame = CMainFrame::GetMainFrame();
        ShowDesktopOpenFailed(url, frame ? frame->GetSafeHwnd() : nullptr);
    }
}


// The text must equal one of the fixed names exactly. Callers in OnFrameCommand pass these
// literals whatever display language is chosen, so a translated label must not be passed instead.
void OpenAccountMenuPage(const CString& text)
{
    if (text == u"在线客服") {
        OpenConfiguredWebPage(WEB_ONLINE_SERVICE);
        ReportBehaviorEvent("Advisory", "Begin", "Live800", "");
        return;
    }
    // The account pages open through the web back office's login in the
    // trading controller's first report window.
    static const std::pair<const char16_t*, int> kWebPages[] = {{u"存款", 100},     {u"取款", 200},
                                                                 {u"更改密码", 300}, {u"更改个人资料", 400},
                                                                 {u"客户中心", 500}, {u"推荐好友", 600}};
    // The number beside the name selects the page in report window 0: command 33712 passes 存款,
    // which matches the first entry and ends in ShowReportWindow(0, 100).
    for (const auto& [name, page] : kWebPages) {
        if (text != name) continue;
        if (page == 100) ReportBehaviorEvent("RiskControl", "ClickIncomeMoney", "", "1");
        TradeReportWindows().ShowReportWindow(0, page);
        return;
    }
    // The pages without a window in this version: the user is told which.
    static const struct
    {
        const char16_t* text;
        UINT feature;
    } kPages[] = {{u"合约细则", IDS_FEATURE_SPECIFICATION}, {u"report0", IDS_FEATURE_REPORTS}};
    // The general feature id stands for a text found in neither table, such as 首页 from command
    // 51053 outside a demo environment.
    UINT feature = IDS_FEATURE_ACCOUNT_PAGE;
    for (const auto& page : kPages)
        if (text == page.text) feature = page.feature;
    CMainFrame* frame = CMainFrame::GetMainFrame();
    ShowFeatureUnavailable(feature, frame ? frame->GetSafeHwnd() : nullptr);
}

void CMainFrame::OnBarCommand(UINT nId)
{
    // Every id other than ID_VIEW_TOOLBAR lands on the status bar, so only the two bar commands
    // may be routed here.
    CWnd* bar = nId == ID_VIEW_TOOLBAR ? static_cast<CWnd*>(&m_wndToolBar) : static_cast<CWnd*>(&m_wndStatusBar);
    bar->ShowWindow(IsBarShown(*bar) ? SW_HIDE : SW_SHOW);
    // Runs after the bar was switched because the marks are read from IsBarShown; the command bars
    // are then redrawn from the new marks, and the layout last shares out the space gained or
    // lost.
    MarkFrameCommands();
    RefreshCommandBars();
    RecalcLayout();
}

void CMainFrame::MarkFrameCommands()
{
    CMainView* view = m_pView.get();
    if (!view) return;
    MenuItems& menu = view->GetMainMenu();
    CheckMenuCommand(menu, ID_VIEW_TOOLBAR, IsBarShown(m_wndToolBar));
    // In full screen a hidden toolbar cannot be switched on from the menu, while one that is
    // showing can still be switched off.
    EnableMenuCommand(menu, ID_VIEW_TOOLBAR, IsBarShown(m_wndToolBar) || !m_bFullScreen);
    CheckMenuCommand(menu, ID_VIEW_STATUS_BAR, IsBarShown(m_wndStatusBar));
    CheckMenuCommand(menu, ID_VIEW_FULLSCREEN, m_bFullScreen != 0);
    // Black or white: the user's theme, which the frame applies.
    const UINT scheme = ID_COLOR_SCHEME_FIRST + (CUserUsageHabit::GetInstance()->GetTheme() != 0 ? 1u : 0u);
    // Each id in the range is set either way, which also clears the mark of the previous choice.
    // With a theme other than 0 the mark moves to ID_COLOR_SCHEME_FIRST + 1.
    for (UINT id = ID_COLOR_SCHEME_FIRST; id <= ID_COLOR_SCHEME_LAST; ++id) CheckMenuCommand(menu, id, id == scheme);
    for (UINT id = ID_SKIN_FIRST; id <= ID_SKIN_LAST; ++id) CheckMenuCommand(menu, id, id == m_nSkinCommand);
}

void CMainFrame::OnLanguageCommand(UINT nId)
{
    // The ids run in step with the language kinds, so ID_LANGUAGE_FIRST + 2 means kind 2.
    // m_nLangKind stays unchanged here: the DC_LANGUAGE branch of OnDataChange still needs the old
    // value to clear its check mark.
    const int kind = static_cast<int>(nId - ID_LANGUAGE_FIRST);
    if (kind == m_nLangKind) return;
    // The texts follow through change code 23.
    CLangPublic::GetInstance()->ChooseLanguage(kind);
}

// True means the id is known, even if a condition inside its case kept anything from happening;
// false is returned just for ids that neither OnSettingsCommand nor this switch lists.
bool CMainFrame::OnFrameCommand(UINT nId)
{
    CMainView* view = m_pView.get();
    CGoldTraderDlg* controller = GetGoldTraderDlg();
    if (OnSettingsCommand(nId)) return true;
    switch (nId) {
    // OnAppExit sets m_bExitApp before closing, so this path skips both the hide-to-tray step and
    // the exit question.
    case ID_APP_EXIT: OnAppExit(); return true;
    case 33738: RunServerSpeedDialog(this); return true;
    case 32967: RunDialogCommand(nId, this); return true;
    // The formula manager: manage, add common and delete common indicators.
    case 33333:
    case 51061:
    case 33265:
    case 33266: RunDialogCommand(nId, this); return true;
    case 32932: RunDisclaimerPage(); return true;
    case 33454:
        // The profit calculator is a Windows program of the installation.
        ShowFeatureUnavailable(IDS_FEATURE_PROFIT_CALCULATOR, GetSafeHwnd());
        return true;
    case 32965: {
        CString pdf = CClientConfig::GetInstance()->GetConfigString(CFG_HELP_PDF);
        if (pdf.IsEmpty()) pdf = u"RAVN5-help.pdf";
        // Only a file inside the program folder.
        if (pdf.Find(u"..") >= 0 || (!pdf.IsEmpty() && pdf[0] == u'/')) return true;
        // The name has passed the test above, so it is relative and has no "..": "docs/a.pdf" is
        // looked up as docs/a.pdf below the program folder. A refused name counts as handled and
        // shows nothing.
        OpenProgramFile(GetAppFolder() + pdf);
        return true;
    }
    case 33752: OpenConfiguredWebPage(WEB_COMMON_QUESTION); return true;
    case 33753:
    case 33428:
        OpenConfiguredWebPage(WEB_ONLINE_SERVICE);
        ReportBehaviorEvent("Advisory", "Begin", "Live800", "");
        return true;
    case 33765:
        OpenConfiguredWebPage(WEB_QQ_SERVICE);
        ReportBehaviorEvent("Advisory", "Begin", "QQ", "");
        return true;
    case 33424: OpenConfiguredWebPage(WEB_NEWS_COMMENT); return true;
    case 51058:
    case 33778:
        // Tested here as well because OpenConfiguredWebPage would show a message for an empty
        // address; without a live room this command stays silent.
        if (!CClientConfig::GetInstance()->GetWebPageUrl(WEB_LIVE_ROOM).IsEmpty()) OpenConfiguredWebPage(WEB_LIVE_ROOM);
        return true;
    case 51053:
        if (CConfig::GetInstance()->IsDemo())
            OpenConfiguredWebPage(WEB_REG_REAL);
        else
            OpenAccountMenuPage(u"首页");
        return true;
    case 51064:
        // A guest is sent to the registration page on the web; other logins use the account switch
        // flows, and nothing happens if none are installed.
        if (GuestLogin())
            OpenConfiguredWebPage(WEB_REG_REAL);
        else if (IAccountSwitchFlows* flows = GetAccountSwitchFlows())
            flows->RegisterRealAccount();
        return true;
    case 51056:
    // The tray menu's deposit entry arrives here too, as OnTrayCommand translates it to 33712; its
    // customer entry becomes 33780.
    case 33712: OpenAccountMenuPage(u"存款"); return true;
    case 51063:
    case 33780: OpenAccountMenuPage(u"客户中心"); return true;
    case 51066: OpenAccountMenuPage(u"推荐好友"); return true;
    case 33429: TradeReportWindows().ShowReportWindow(1, 4); return true;
    case 51054:
        TradePanes().ShowPositionsPane(1);
        return true;
    case 51055:
        if (!GuestLogin() && !CConfig::GetInstance()->IsDemo()) TradeReportWindows().ShowReportWindow(0, 0);
        return true;
    case 51060:
        if (controller) controller->ShowMessageCenter(0, CString());
        return true;
    case 50900:
        if (view) view->OnNewOrder();
        return true;
    case 32978:
        // Posted under another id, so the active window deals with it after this handler has
        // returned.
        if (CBusinessWnd* active = CBusinessWnd::GetActive()) active->PostMessage(WM_COMMAND, 33228, 0);
        return true;
    case ID_TOOLBAR_OVERFLOW: CZQToolBar::ShowOverflowMenu(this); return true;
    case 33774:
        // The map may hold entries without a chart, hence the null test on each.
        if (view)
            for (auto& [id, chart] : view->m_layout.m_registeredCharts)
                if (chart) chart->CanRefresh();
        return true;
    case 33775:
        if (view) view->OnScreenshot();
        return true;
    case ID_LOG_UPLOAD:
        // The outcome comes back as WM_LOG_UPLOAD_DONE.
        StartLogUpload(GetSafeHwnd());
        return true;
    case ID_REGION_SCREENSHOT:
        // A display that gives no picture of its screen (a headless or
        // locked-down one) is named to the person instead of doing nothing.
        if (!StartRegionScreenshot() && !IsRegionScreenshotActive())
            ShowMessageBoxOwned(LoadLangText(kTextNoScreenCapture), MB_OK, this);
        return true;
    case ID_VIEW_FULLSCREEN: SwitchFullScreen(*this); return true;
    case 51052:
    case 33690:
    case 32968:
    case 33841: return true;
    default: return false;
    }
}

bool CMainFrame::IsCommandEnabled(UINT nId) const
{
    // With no active window both commands below stay enabled. Otherwise 32935 needs a board view
    // and 33210 a window that has a parent; other ids are not restricted here.
    CBusinessWnd* active = CBusinessWnd::GetActive();
    switch (nId) {
    case 32935: return !active || active->GetViewType() == VIEW_KIND_BOARD;
    case 33210: return !active || active->parent != nullptr;
    default: return true;
    }
}

void CMainFrame::ApplyChartModeLayout()
{
    if (!m_pView) return;
    CLayoutManager& layout = m_pView->m_layout;
    // Counts charts rather than map entries, since an entry may be null.
    int count = 0;
    for (auto& [id, chart] : layout.m_registeredCharts)
        if (chart) ++count;
    // Modes 0, 1 and 2 want one, two and four charts. The layout is rebuilt just when the number
    // differs: mode 2 with two charts open builds four, but with four already open the present
    // arrangement is kept.
    switch (CUserUsageHabit::GetInstance()->GetChartMode()) {
    case 0:
        if (count != 1) layout.ClosePanesExceptRoot();
        break;
    case 1:
        if (count != 2) layout.MakeTwoChartLayout();
        break;
    case 2:
        if (count != 4) layout.MakeFourChartLayout();
        break;
    default: break;
    }
}

LRESULT CMainFrame::OnLogUploadDone(WPARAM result, LPARAM accepted)
{
    // The result travelled as an unsigned WPARAM; going through UINT keeps its low 32 bits, so a
    // code of -1 comes out as -1 again.
    ShowMessageBoxOwned(LogUploadOutcomeText(static_cast<int>(static_cast<UINT>(result)), accepted != 0), MB_OK, this);
    return 0;
}
