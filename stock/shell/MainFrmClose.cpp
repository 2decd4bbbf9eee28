// Closing the main frame: back to the login while a login runs, hiding to
// the tray or asking, and the exit sequence; the tray icon and its menu.
#include "shell/MainFrm.h"
#include "shell/ShellState.h"

#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/GridPublic.h"
#include "core/ImageHelpers.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/StockPublic.h"
#include "marketdata/Data.h"
#include "marketdata/DataInterface.h"
#include "marketdata/State.h"
#include "platform/TextRes.h"
#include "shell/ChromeMenu.h"
#include "shell/ExitMarket.h"
#include "shell/LoginDialogLink.h"
#include "shell/MainView.h"
#include "shell/MiniModeHost.h"
#include "shell/NetTip.h"
#include "shell/SorvandApp.h"
#include "tradesession/GoldTraderDlg.h"
#include "win/AppFolder.h"
#include "win/GdiplusImage.h"
#include "win/Input.h"
#include "win/PopupWindow.h"
#include "win/Profile.h"
#include "win/QtString.h"

#include <QApplication>
#include <QIcon>
#include <QSystemTrayIcon>
#include <QWidget>

namespace {
constexpr UINT IDS_LATEST_PAGE_TEXT = 4630, IDS_LATEST_PAGE_INDEX = 4135, IDS_TRAY_DEPOSIT = 7072,
               IDS_TRAY_MAIN = 75002, IDS_TRAY_CUSTOMER = 75003, IDS_TRAY_EXIT = 4153;
constexpr const char16_t* kLatestPage = u"最新页面";
constexpr int kTrayTipMax = 127;
#define g_nTrayMenuEnv (ShellState().nTrayMenuEnv)

bool SystemTrayAvailable() { return QSystemTrayIcon::isSystemTrayAvailable(); }
bool (*g_trayProbe)() = &SystemTrayAvailable;

bool LoginSucceeded()
{
    CSorvandApp* app = CSorvandApp::GetApp();
    return app && app->m_bLoginSucceeded;
}

// The mini mode is the trade side's: the flag of its last switch.
bool MiniMode() { return IsMiniModeActive(); }

ILoginWindow* CloseLoginWindow()
{
    if (CLoginDialogManager::IsDestroyed()) return nullptr;
    CLoginDialogManager* m = CLoginDialogManager::GetInstance();
    return m ? m->GetLoginDlg() : nullptr;
}

// The environment kind the tray menu was built for: demo environments (1)
// offer only the main window and exit.
int EnvironmentKind() { return CConfig::GetInstance()->IsDemo() ? 1 : 0; }

// The bars' state kept in place of the toolkit's "CommandBars" record.
CString CommandBarsStatePath() { return GetAppFolder() + u"UserData/CommandBars.ini"; }
} // namespace

void SetTrayAvailabilityProbe(bool (*probe)()) { g_trayProbe = probe ? probe : &SystemTrayAvailable; }

// The tray icon: a system tray entry whose clicks come back to the frame as
// its tray call-back message.
class CTrayIcon
{
public:
    CTrayIcon(HWND frame, const CString& tip) : m_icon(new QSystemTrayIcon())
    {
        QIcon icon = QApplication::windowIcon();
        const CString file = GetAppFolder() + u"img/main.ico";
        if (icon.isNull()) icon = QIcon(ToQString(file));
        m_icon->setIcon(icon);
        m_icon->setToolTip(ToQString(tip.Left(kTrayTipMax)));
        QObject::connect(m_icon.get(), &QSystemTrayIcon::activated, [frame](QSystemTrayIcon::ActivationReason r) {
            if (r == QSystemTrayIcon::Trigger)
                PostMessageW(frame, WM_TRAY_NOTIFY, ID_TRAY_ICON, WM_LBUTTONUP);
            else if (r == QSystemTrayIcon::Context)
                PostMessageW(frame, WM_TRAY_NOTIFY, ID_TRAY_ICON, WM_RBUTTONUP);
        });
        m_icon->show();
    }
    QString Tip() const { return m_icon->toolTip(); }

private:
    std::unique_ptr<QSystemTrayIcon> m_icon;
};

void CMainFrame::TrayDeleter::operator()(CTrayIcon* p) const { delete p; }

void CMainFrame::InitTray()
{
    m_pTray = std::unique_ptr<CTrayIcon, TrayDeleter>(new CTrayIcon(GetSafeHwnd(), CClientConfig::GetInstance()->GetText(TEXT_MAIN_TITLE)));
    WriteLog(1, u"cmainframe inittray ...");
    WriteLog(1, u"cmainframe inittraydata ...");
}

void CMainFrame::RemoveTray() { m_pTray.reset(); }

bool CMainFrame::HasTrayIcon() const { return m_pTray != nullptr; }

CPngMenu* CMainFrame::BuildTrayMenu()
{
    const int env = EnvironmentKind();
    if (env != g_nTrayMenuEnv && m_pTrayMenu) m_pTrayMenu.reset();
    g_nTrayMenuEnv = env;
    if (m_pTrayMenu) return m_pTrayMenu.get();
    auto menu = std::make_unique<CPngMenu>();
    const CString folder = GetAppFolder() + u"img";
    CTextRes* texts = CTextRes::GetInstance();
    struct Item
    {
        UINT id;
        CString text;
        const char16_t* picture;
    };
    std::vector<Item> items = {{ID_TRAY_RESTORE, LoadLangText(IDS_TRAY_MAIN), u"/main_icon.png"}};
    if (env != 1 && env != 3) {
        items.push_back({ID_TRAY_CUSTOMER, LoadLangText(IDS_TRAY_CUSTOMER), u"/contact_icon.png"});
        items.push_back({ID_TRAY_DEPOSIT, texts->LoadStringW(IDS_TRAY_DEPOSIT, 1), u"/deposit_icon.png"});
    }
    items.push_back({ID_TRAY_EXIT, LoadLangText(IDS_TRAY_EXIT), u"/exit_icon.png"});
    UINT pos = 0;
    for (const Item& item : items) {
        menu->InsertItem(pos, MF_BYPOSITION, item.id, item.text);
        Gdiplus::Image* icon = nullptr;
        if (LoadImageFromFile(folder + item.picture, &icon)) menu->GetItem(static_cast<int>(pos))->pIcon = icon;
        ++pos;
    }
    m_pTrayMenu = std::move(menu);
    return m_pTrayMenu.get();
}

LRESULT CMainFrame::OnTrayNotify(WPARAM id, LPARAM mouse)
{
    if (id != ID_TRAY_ICON) return 1;
    if (mouse == WM_LBUTTONUP) {
        RestoreFromTray();
    } else if (mouse == WM_RBUTTONUP) {
        CPngMenu* menu = BuildTrayMenu();
        POINT pt{0, 0};
        GetCursorPos(&pt);
        ActivateFrame();
        const UINT chosen = TrackChromeMenu(CHROME_MENU_TRAY, *menu, pt.x, pt.y, this);
        if (chosen) SendMessage(WM_COMMAND, chosen, 0);
    }
    return 0;
}

void CMainFrame::OnTrayCommand(UINT nId)
{
    switch (nId) {
    case ID_TRAY_RESTORE: RestoreFromTray(); break;
    case ID_TRAY_CUSTOMER:
    case ID_TRAY_DEPOSIT:
        // The account pages open only while the trading controller runs.
        if (GetGoldTraderDlg()) OnFrameCommand(nId == ID_TRAY_CUSTOMER ? 33780 : 33712);
        break;
    case ID_TRAY_EXIT:
        m_pTrayMenu.reset();
        m_bExitApp = 1;
        PostMessage(WM_CLOSE, 0, 0);
        break;
    default: break;
    }
}

void CMainFrame::RestoreFromTray()
{
    if (m_bFirstRunDialog) return;
    if (!LoginSucceeded()) {
        if (ILoginWindow* login = CloseLoginWindow()) login->ShowLogin();
        return;
    }
    QWidget* w = GetWidget();
    IMiniModeHost* mini = GetMiniModeWindowHost();
    if (IsIconic()) {
        // In mini mode the mini window stands in for the frame.
        if (MiniMode() && mini) {
            mini->ShowMiniModeWindow(true);
            return;
        }
        if (w) w->showNormal();
        ActivateFrame();
        return;
    }
    if (IsWindowVisible()) return;
    if (MiniMode()) {
        CGoldTraderDlg* controller = GetGoldTraderDlg();
        if (controller && controller->GetSafeHwnd() && controller->IsWindowVisible()) return;
    }
    // Hidden: shown again only when hide-to-tray put it there.
    if (GetServerIniIntByEnv(u"system", u"tray") == 0) return;
    if (MiniMode() && mini)
        mini->ShowMiniModeWindow(true);
    else if (!MiniMode())
        ShowWindow(SW_SHOW);
}

void CMainFrame::OnAppExit()
{
    m_bExitApp = 1;
    OnClose(0, 0);
}

LRESULT CMainFrame::OnClose(WPARAM, LPARAM)
{
    CGoldTraderDlg* controller = GetGoldTraderDlg();
    // A login in progress: closing stops the trade side and brings the login back.
    if (!LoginSucceeded() && !m_bExitApp && controller && controller->GetSafeHwnd()) {
        controller->ShowWindow(SW_HIDE);
        ShowWindow(SW_HIDE);
        StopTradeSession();
        CDataInterface::GetInstance()->InformExit();
        if (ILoginWindow* login = CloseLoginWindow()) {
            login->KillLoginTimers();
            login->SetTipText(CString(), 0);
            login->FocusPassword();
            login->SetLinkingState(0);
            login->RefreshFromConfig();
            login->ShowLogin();
        }
        return 0;
    }
    if ((IsWindowVisible() || MiniMode()) && !m_bExitApp) {
        const bool hideToTray = GetServerIniIntByEnv(u"system", u"tray") != 0;
        // Hiding needs a tray to come back from; a desktop without one asks.
        if (hideToTray && HasTrayIcon() && g_trayProbe()) {
            ShowWindow(SW_HIDE);
            if (IMiniModeHost* mini = GetMiniModeWindowHost()) mini->HideMiniWindow();
            ShowDrawingPalette(false);
            m_bMainShownFlag = 0;
            m_bMiniModeFlag = 0;
            return 0;
        }
        CWnd* parent = MiniMode() ? static_cast<CWnd*>(controller) : this;
        if (AskExitConfirmation(parent) != IDOK) return 0;
    }
    CloseFrame();
    return 0;
}

void CMainFrame::CloseFrame()
{
    m_bExitApp = 1;
    RemoveTray();

    CDataInterface* di = CDataInterface::GetInstance();
    di->m_bQuoteLogin = di->m_bHistoryLogin = false;
    WriteLog(3, u"Inform Exit!");
    di->InformExit();
    CState::GetInstance()->m_bDataReady = false;

    if (m_pView) {
        // The latest page is stored under its fixed name; its number is that
        // of the list entry of that name (in either spelling).
        int index = m_pView->GetPageIndex(kLatestPage);
        if (index >= static_cast<int>(m_pView->m_pageList.size()))
            index = m_pView->GetPageIndex(LoadLangText(IDS_LATEST_PAGE_TEXT));
        if (index >= static_cast<int>(m_pView->m_pageList.size()))
            index = m_pView->GetPageIndex(LoadLangText(IDS_LATEST_PAGE_INDEX));
        if (LoginSucceeded()) {
            // The new blob replaces the old one in one write: a failed save
            // keeps the previous page instead of losing both.
            int size = 0;
            if (m_pView->SavePage(kLatestPage, index, 0, size)) {
                m_pView->NoteLeftPage();
                WriteLog(1, u"MainFrm: OnClose. BlobInfo");
            } else {
                WriteLog(1, u"MainFrm: OnClose. page not saved, the previous one kept");
            }
        }
    }

    const CString bars = CommandBarsStatePath();
    WritePrivateProfileStringW(u"CommandBars", u"ToolBar", IsBarShown(m_wndToolBar) ? u"1" : u"0",
                               bars.GetString());
    WritePrivateProfileStringW(u"CommandBars", u"StatusBar", IsBarShown(m_wndStatusBar) ? u"1" : u"0",
                               bars.GetString());

    KillTimer(TIMER_SERVER_CLOCK);
    KillTimer(TIMER_QUOTE_FLUSH);
    KillTimer(TIMER_QUOTE_RETEST);
    CData::GetInstance()->Clear();
    if (GetGoldTraderDlg()) ShutdownTradeModule();
    // The mini window goes with the trade module.
    if (IMiniModeHost* mini = GetMiniModeHost()) mini->DestroyMiniWindow();
    CConfig::GetInstance()->Release();
    CStockPublic::Clear();
    CGridPublic::GetInstance()->ReleaseResources();
    CDlgNetTip::Destroy();
    if (!CLoginDialogManager::IsDestroyed()) CLoginDialogManager::DestroyAll();
    ShowWindow(SW_HIDE);
    if (QCoreApplication::instance()) QCoreApplication::instance()->exit(0);
}

// Restores the bars as the last exit left them.
void RestoreCommandBarsState(CWnd* toolBar, CWnd* statusBar)
{
    const CString bars = CommandBarsStatePath();
    if (toolBar && GetPrivateProfileIntW(u"CommandBars", u"ToolBar", 1, bars.GetString()) == 0)
        toolBar->ShowWindow(SW_HIDE);
    if (statusBar && GetPrivateProfileIntW(u"CommandBars", u"StatusBar", 1, bars.GetString()) == 0)
        statusBar->ShowWindow(SW_HIDE);
}
