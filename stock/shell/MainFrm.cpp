// The main frame's creation, layout, skin and colour-scheme switch.
#include "shell/MainFrm.h"

#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/UserUsageHabit.h"
#include "marketdata/State.h"
#include "shell/LoginDialogLink.h"
#include "shell/MainView.h"
#include "shell/MessageBoxes.h"
#include "shell/SorvandApp.h"
#include "toolkit/SkinManager.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeData.h"
#include "win/AppFolder.h"
#include "win/Files.h"
#include "win/QtString.h"

#include <QApplication>
#include <QIcon>
#include <QWidget>

namespace {

CMainFrame* g_pMainFrame = nullptr;
ISpeedTester* g_pSpeedTester = nullptr;

// Accelerator table 128 and the menu resource 129 of the frame.
struct FrameResources
{
    FrameResources()
    {
        RegisterAcceleratorTable(IDR_MAINFRAME, {{FCONTROL | FALT, 'X', ID_APP_EXIT},
                                                 {FCONTROL, 'C', 57634},
                                                 {FCONTROL, VK_INSERT, 57634},
                                                 {FSHIFT, VK_DELETE, 57635},
                                                 {FCONTROL, 'V', 57637},
                                                 {FSHIFT, VK_INSERT, 57637},
                                                 {FALT, VK_BACK, 57643},
                                                 {FCONTROL, 'Z', 57643},
                                                 {FCONTROL, 'N', 57600},
                                                 {FCONTROL, 'O', 57601},
                                                 {FCONTROL, 'P', 57607},
                                                 {0, VK_F1 + 5, 57680},
                                                 {FSHIFT, VK_F1 + 5, 57681},
                                                 {FCONTROL, VK_F1 + 3, 33210}});
    }
};
const FrameResources g_frameResources;

constexpr UINT IDS_MENU_SYSTEM = 61420, IDS_MENU_EXIT = 61421, IDS_MENU_HELP = 61422, IDS_MENU_ABOUT = 61423;

// Menu 129 until the main view brings its own menu: built when the frame is
// created, in the language then in force.
void RegisterFrameMenu()
{
    tagMenuItem system;
    system.strText = LoadLangText(IDS_MENU_SYSTEM);
    tagMenuItem exitItem;
    exitItem.nId = ID_APP_EXIT;
    exitItem.strText = LoadLangText(IDS_MENU_EXIT);
    system.subItems.push_back(exitItem);
    tagMenuItem help;
    help.strText = LoadLangText(IDS_MENU_HELP);
    tagMenuItem about;
    about.nId = ID_APP_ABOUT;
    about.strText = LoadLangText(IDS_MENU_ABOUT);
    help.subItems.push_back(about);
    RegisterMenuResource(IDR_MAIN_MENU, {system, help});
}

struct SkinFile
{
    const char16_t* file;
    const char16_t* ini;
};
constexpr SkinFile kSkinFiles[] = {
    {u"DeepBeaut.cjstyles", u"Normalorange.ini"}, {u"LiveXP.cjstyles", u"NormalDefault.ini"},
    {u"DzVista.cjstyles", u"NormalDzVista.ini"},  {u"Aquanox.cjstyles", u"NormalShallow.ini"},
    {u"Vista.cjstyles", u"NormalBlack2.ini"},     {u"market_Pink.cjstyles", u"NormalBlue.ini"},
    {u"market_green.cjstyles", u"NormalBlue.ini"},
};

} // namespace

void SetSpeedTester(ISpeedTester* tester) { g_pSpeedTester = tester; }
ISpeedTester* GetSpeedTester() { return g_pSpeedTester; }

BEGIN_MESSAGE_MAP(CMainFrame, CCommandBarsFrame)
ON_MESSAGE(WM_CREATE, OnCreate)
ON_WM_TIMER()
ON_WM_SIZE()
ON_MESSAGE(WM_USER + 1, OnDataChange)
ON_MESSAGE(WM_SPEED_TEST_DONE, OnServerTestResult)
ON_MESSAGE(WM_ACTIVE_SHOW, OnActiveShow)
ON_MESSAGE(WM_NET_BREAK, OnNetBreakProcess)
ON_MESSAGE(WM_MINI_MODE_SWITCH, OnMiniModeSwitch)
ON_MESSAGE(WM_QUERYOPEN, OnQueryOpen)
ON_MESSAGE(WM_CLOSE, OnClose)
ON_COMMAND_RANGE(ID_COLOR_SCHEME_FIRST, ID_COLOR_SCHEME_LAST, OnColorSchemeCommand)
ON_COMMAND_RANGE(ID_SKIN_FIRST, ID_SKIN_LAST, OnSkinCommand)
ON_COMMAND(ID_APP_EXIT, OnAppExit)
ON_COMMAND(ID_APP_ABOUT, OnAbout)
ON_COMMAND(ID_FILE_PRINT_SETUP, OnPrintSetup)
END_MESSAGE_MAP()

CMainFrame::CMainFrame()
{
    WriteLog(1, u"cmainframe construct...");
    if (CLangPublic* lang = CLangPublic::GetInstance()) m_nLangKind = lang->m_nLangType == 9999 ? 0 : lang->m_nLangType;
    LoadSkinEntry(0);
    WriteLog(1, u"cmainframe construct end...");
}

CMainFrame::~CMainFrame()
{
    if (g_pMainFrame == this) g_pMainFrame = nullptr;
    m_pView.reset();
    DestroyWindow();
}

CMainFrame* CMainFrame::GetMainFrame() { return g_pMainFrame; }

void CMainFrame::LoadSkinEntry(int number)
{
    const CString dir = GetClientIniString(u"skin", u"dir", u".");
    CString key;
    key.Format(u"skin-%d-%s", number, u"filename");
    const CString file = GetClientIniString(u"skin", key.GetString(), u"");
    key.Format(u"skin-%d-%s", number, u"ini");
    const CString ini = GetClientIniString(u"skin", key.GetString(), u"");
    CString path;
    path.Format(u"%s/%s", dir, file);
    WriteLog(1, u"cmainframe loadskin<%s>...", path);
    // A relative skin folder is the program folder's.
    if (!path.IsEmpty() && path[0] != u'/') path = GetAppFolder() + path;
    CSkinManager::GetInstance()->LoadSkin(path, ini);
}

BOOL CMainFrame::LoadFrame()
{
    g_pMainFrame = this;
    RegisterFrameMenu();
    // The frame's window class is the application's: the instance socket
    // stands in for the class search here, the name stays for the logs.
    if (!CreateFrame(CString(u"Sorvand"), CRect(0, 0, 1280, 800))) {
        g_pMainFrame = nullptr;
        return FALSE;
    }
    QWidget* w = GetWidget();
    w->setObjectName(ToQString(g_strWndClassName));
    CString icon = CClientConfig::GetInstance()->GetPicturePath(PIC_MAIN_ICO);
    if (icon.IsEmpty() || !FileExists(icon)) icon = GetAppFolder() + u"img/main.ico";
    if (FileExists(icon)) w->setWindowIcon(QIcon(ToQString(icon)));
    return TRUE;
}

LRESULT CMainFrame::OnCreate(WPARAM, LPARAM)
{
    // The base frame creation: the single view over the client area.
    m_pView = std::make_unique<CMainView>();
    CRect client;
    GetClientRect(&client);
    if (!m_pView->Create(this, client, AFX_IDW_PANE_FIRST)) return -1;

    WriteLog(1, u"cmainframe oncreate 1...");
    SetCaptionVisible(false);
    WriteLog(1, u"cmainframe oncreate 2...");

    WriteLog(1, u"zqstatusbar::init ");
    if (!m_wndStatusBar.Create(this, 0x50008200, AFX_IDW_STATUS_BAR)) {
        WriteLog(1, u"zqstatusbar::init create fail");
        WriteLog(1, u"cmainframe oncreate create statusbar fail...");
        return -1;
    }
    if (!m_wndStatusBar.Init()) {
        WriteLog(1, u"cmainframe oncreate create statusbar fail...");
        return -1;
    }

    WriteLog(1, u"cmainframe oncreate 1...");
    if (!m_wndTitleBar.Create(this)) {
        WriteLog(1, u"cmainframe oncreate create toolbar fail...");
        return -1;
    }

    WriteLog(1, u"cmainframe oncreate 4...");
    if (!InitCommandBars()) {
        WriteLog(1, u"cmainframe oncreate 5...");
        return -1;
    }
    WriteLog(1, u"cmainframe oncreate 6...");

    CCommandBars* bars = GetCommandBars();
    m_pMenuBar = bars ? bars->SetMenu(u"Menu Bar", IDR_MAIN_MENU) : nullptr;
    if (m_pMenuBar) {
        m_pMenuBar->SetFlags(0, xtpFlagAlignAny);
        m_pMenuBar->ShowGripper(FALSE);
        WriteLog(1, u"cmainframe oncreate 7...");
        // The menu is drawn inside the custom title bar.
        m_pMenuBar->SetParentWnd(&m_wndTitleBar);
        WriteLog(1, u"cmainframe oncreate 8...");
    }
    if (!bars) WriteLog(1, u"cmainframe oncreate create commandbars fail...");
    WriteLog(1, u"cmainframe oncreate 9...");

    if (!m_wndToolBar.CreateBar(this)) WriteLog(1, u"cmainframe oncreate toolbar fail...");
    WriteLog(1, u"cmainframe oncreate 10...");

    SetPaintTheme(3);
    WriteLog(1, u"cmainframe oncreate 11...");
    if (bars) {
        bars->GetPaintManager()->m_bShowShadow = FALSE;
        bars->GetPaintManager()->m_bThickCheckMark = FALSE;
    }
    WriteLog(1, u"cmainframe oncreate 12...");

    if (bars) bars->GetShortcutManager()->LoadAcceleratorTable(IDR_MAINFRAME);
    WriteLog(1, u"cmainframe oncreate 13...");

    CreateToolDrawLine();
    WriteLog(1, u"cmainframe oncreate 14...");

    SetMinTrackSize(1024, 580);
    RecalcLayout();
    WriteLog(1, u"cmainframe oncreate 15...");

    SetTimer(TIMER_SERVER_CLOCK, 60000);
    WriteLog(1, u"cmainframe oncreate 16...");

    // The trade panes' drag windows come with the trade pane container.
    WriteLog(1, u"cmainframe oncreate 17...");

    CState::GetInstance()->AddObserver(GetSafeHwnd());
    CLangPublic::GetInstance()->AddObserver(GetSafeHwnd());
    CConfig::GetInstance()->AddObserver(GetSafeHwnd());
    CTradeData::GetInstance()->AddObserver(GetSafeHwnd());
    WriteLog(1, u"cmainframe oncreate 18...");

    if (g_pSpeedTester) g_pSpeedTester->RegisterNotify(GetSafeHwnd(), WM_SPEED_TEST_DONE);
    WriteLog(1, u"cmainframe oncreate 19...");

    UpdateTitle();
    WriteLog(1, u"cmainframe oncreate 20...");

    // The tray icon comes with its own window.
    WriteLog(1, u"cmainframe oncreate 21...");
    WriteLog(1, u"cmainframe oncreate 22...");

    KillTimer(TIMER_QUOTE_FLUSH);
    SetTimer(TIMER_QUOTE_FLUSH, 500);
    WriteLog(1, u"cmainframe oncreate 23...");
    WriteLog(1, u"cmainframe oncreate end...");
    return 0;
}

BOOL CMainFrame::CreateToolDrawLine()
{
    // The drawing-tool palette belongs to the chart drawing tools; it is
    // built with them.
    return FALSE;
}

void CMainFrame::UpdateTitle()
{
    SetWindowText(CClientConfig::GetInstance()->GetText(TEXT_MAIN_TITLE));
}

void CMainFrame::RecalcLayout()
{
    CRect rc;
    GetClientRect(&rc);
    int top = rc.top;
    int bottom = rc.bottom;
    if (m_wndTitleBar.GetSafeHwnd()) {
        const int h = m_wndTitleBar.GetBarHeight();
        m_wndTitleBar.MoveWindow(rc.left, top, rc.Width(), h);
        if (m_pMenuBar && m_pMenuBar->GetWidget())
            m_pMenuBar->GetWidget()->setGeometry(8, (h - 24) / 2, m_pMenuBar->GetNeededWidth(), 24);
        top += h;
    }
    if (m_wndToolBar.GetSafeHwnd()) {
        const int h = m_wndToolBar.GetBarHeight();
        m_wndToolBar.MoveWindow(rc.left, top, rc.Width(), h);
        top += h;
    }
    if (m_wndStatusBar.GetSafeHwnd()) {
        const int h = m_wndStatusBar.GetBarHeight();
        m_wndStatusBar.MoveWindow(rc.left, bottom - h, rc.Width(), h);
        bottom -= h;
    }
    if (m_pView && m_pView->GetSafeHwnd()) m_pView->MoveWindow(rc.left, top, rc.Width(), std::max(0, bottom - top));
}

void CMainFrame::OnSize(UINT, int, int) { RecalcLayout(); }

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A settings broadcast is not passed on while the frame is minimised.
    if (message == WM_SETTINGCHANGE && IsIconic()) return 1;
    if (message == WM_SYSCOMMAND && FilterSysCommand(wParam)) return 0;
    return CCommandBarsFrame::WindowProc(message, wParam, lParam);
}

// ---- skin and colour scheme ---------------------------------------------------

void CMainFrame::OnSkinCommand(UINT nId)
{
    if (nId < ID_SKIN_FIRST || nId > ID_SKIN_LAST) return;
    m_nSkinCommand = nId;
    const SkinFile& f = kSkinFiles[nId - ID_SKIN_FIRST];
    CSkinManager::GetInstance()->LoadSkin(GetAppFolder() + u"toolkit/styles/" + f.file, f.ini);
    SkinChanged();
}

void CMainFrame::SkinChanged()
{
    if (CCommandBars* bars = GetCommandBars()) {
        bars->GetPaintManager()->RefreshMetrics();
        bars->RedrawCommandBars();
    }
    Invalidate();
    m_wndTitleBar.Invalidate();
    m_wndToolBar.Invalidate();
    m_wndStatusBar.Invalidate();
}

void CMainFrame::ApplyColorScheme(int scheme)
{
    CConfig* cfg = CConfig::GetInstance();
    cfg->m_nColorScheme = scheme;
    m_nColorScheme = scheme;
    const std::vector<tagColorSetEntry>& sets =
        cfg->m_userColorSets.empty() ? cfg->m_defaultColorSets : cfg->m_userColorSets;
    // A list shorter than the scheme's record keeps the current colours.
    const size_t record = scheme == 0 ? 0 : 2;
    if (record < sets.size()) std::copy(std::begin(sets[record].colors), std::end(sets[record].colors), cfg->m_curColors);
    LoadSkinEntry(scheme);
    CColorManager* colors = CColorManager::GetInstance();
    colors->m_nSkin = scheme == 1 ? 1 : 0;
    cfg->m_curColors[0] = colors->GetColor(48);
    cfg->m_curColors[2] = colors->GetColor(49);
    cfg->m_curColors[3] = colors->GetColor(51);
    cfg->m_curColors[4] = colors->GetColor(66);
    cfg->m_curColors[5] = cfg->m_curColors[7] = cfg->m_curColors[23] = colors->GetColor(84);
    cfg->m_curColors[20] = colors->GetColor(68);
    cfg->NotifyObservers(DC_USER_CONFIG, 0);
    m_wndToolBar.ApplySkin(scheme);
    m_wndTitleBar.Invalidate();
    SkinChanged();
}

void CMainFrame::ApplyUserTheme()
{
    CUserUsageHabit* habit = CUserUsageHabit::GetInstance();
    const int theme = habit->m_nTheme;
    habit->SetTheme(theme);
    CColorManager::GetInstance()->SetRiseFallShades(theme);
    ApplyColorScheme(theme != 0 ? 1 : 0);
}

// ---- commands and closing ------------------------------------------------------------

void CMainFrame::OnAbout()
{
    CAboutDlg dlg;
    dlg.DoModal();
}

void CMainFrame::OnPrintSetup() { RunPrintSetup(GetSafeHwnd()); }

LRESULT CMainFrame::OnClose(WPARAM, LPARAM)
{
    CloseFrame();
    return 0;
}

void CMainFrame::CloseFrame()
{
    m_bExitApp = 1;
    KillTimer(TIMER_SERVER_CLOCK);
    KillTimer(TIMER_QUOTE_FLUSH);
    KillTimer(TIMER_QUOTE_RETEST);
    // The exit save of the configuration (user settings after a login).
    CConfig::GetInstance()->Release();
    ShowWindow(SW_HIDE);
    if (QCoreApplication::instance()) QCoreApplication::instance()->exit(0);
}
