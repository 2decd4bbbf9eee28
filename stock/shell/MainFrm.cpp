// The main frame's creation, layout, skin and colour-scheme switch.
#include "shell/MainFrm.h"
#include "shell/ShellState.h"

#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/UserUsageHabit.h"
#include "marketdata/State.h"
#include "shell/BusinessWnd.h"
#include "shell/FullScreen.h"
#include "shell/LogUpload.h"
#include "shell/LoginDialogLink.h"
#include "shell/MainView.h"
#include "shell/MessageBoxes.h"
#include "shell/NetTip.h"
#include "shell/ToolDrawPalette.h"
#include "widgets/PngMenu.h"
#include "win/PopupWindow.h"
#include "shell/SorvandApp.h"
#include "toolkit/MenuItems.h"
#include "toolkit/SkinManager.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/TradeData.h"
#include "win/AppFolder.h"
#include "win/SysColorBroadcast.h"
#include "win/Files.h"
#include "win/QtString.h"

#include <QApplication>
#include <QIcon>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

namespace {

#define g_pMainFrame (ShellState().pMainFrame)
// Stays: a provider the login installs once at start-up.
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
ON_MESSAGE(WM_LOG_UPLOAD_DONE, OnLogUploadDone)
ON_MESSAGE(WM_QUERYOPEN, OnQueryOpen)
ON_MESSAGE(WM_CLOSE, OnClose)
ON_MESSAGE(WM_TRAY_NOTIFY, OnTrayNotify)
ON_MESSAGE(WM_SYSCOMMAND, OnSysCommand)
ON_MESSAGE(WM_NCLBUTTONDOWN, OnNcLButtonDown)
ON_MESSAGE(WM_MOVE, OnMove)
ON_MESSAGE(WM_SHOWWINDOW, OnShowWindowMsg)
ON_MESSAGE(0x2AAD, OnToolkitQuery)
ON_COMMAND_RANGE(ID_COLOR_SCHEME_FIRST, ID_COLOR_SCHEME_LAST, OnColorSchemeCommand)
ON_COMMAND_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnBarCommand)
ON_COMMAND_RANGE(ID_LANGUAGE_FIRST, ID_LANGUAGE_LAST, OnLanguageCommand)
ON_COMMAND_RANGE(ID_TRAY_RESTORE, ID_TRAY_EXIT, OnTrayCommand)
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
    if (GetShellHost() == this) SetShellHost(nullptr);
    // The floating toolbar's window lives inside the frame's.
    DestroyFloatingToolbar();
    CDlgNetTip::Destroy();
    RemoveTray();
    m_pTrayMenu.reset();
    m_pPalette.reset();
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
    SetShellHost(this);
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
    if (!m_wndTitleBar.CreateBar(this)) {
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
        // The view's main menu, when it has one already, replaces menu 129.
        if (m_pView && !m_pView->GetMainMenu().empty()) m_pMenuBar->LoadMenu(m_pView->GetMainMenu());
        WriteLog(1, u"cmainframe oncreate 7...");
        // The menu is drawn inside the custom title bar.
        m_wndTitleBar.SetMenuBar(m_pMenuBar);
        m_pMenuBar->SetParentWnd(&m_wndTitleBar);
        WriteLog(1, u"cmainframe oncreate 8...");
    }
    if (!bars) WriteLog(1, u"cmainframe oncreate create commandbars fail...");
    WriteLog(1, u"cmainframe oncreate 9...");

    if (!m_wndToolBar.CreateBar(this)) {
        WriteLog(1, u"cmainframe oncreate toolbar fail...");
        return -1;
    }
    RestoreCommandBarsState(&m_wndToolBar, &m_wndStatusBar);
    // The menu marks the bars as they are from the start, not from the first toggle.
    MarkFrameCommands();
    if (m_pMenuBar && m_pView) m_pMenuBar->LoadMenu(m_pView->GetMainMenu());
    WriteLog(1, u"cmainframe oncreate 10...");

    SetPaintTheme(3);
    WriteLog(1, u"cmainframe oncreate 11...");
    if (bars) {
        bars->GetPaintManager()->m_bShowShadow = FALSE;
        bars->GetPaintManager()->m_bThickCheckMark = FALSE;
    }
    WriteLog(1, u"cmainframe oncreate 12...");

    if (bars) bars->GetShortcutManager()->LoadAcceleratorTable(IDR_MAINFRAME);
    // The menu was read before the frame's key rows existed.
    ShowMenuKeys();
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
    CUserUsageHabit::GetInstance()->AddObserver(GetSafeHwnd());
    WriteLog(1, u"cmainframe oncreate 18...");

    if (g_pSpeedTester) g_pSpeedTester->RegisterNotify(GetSafeHwnd(), WM_SPEED_TEST_DONE);
    WriteLog(1, u"cmainframe oncreate 19...");

    UpdateTitle();
    WriteLog(1, u"cmainframe oncreate 20...");

    InitTray();
    WriteLog(1, u"cmainframe oncreate 21...");
    PlaceNetTip();
    WriteLog(1, u"cmainframe oncreate 22...");

    KillTimer(TIMER_QUOTE_FLUSH);
    SetTimer(TIMER_QUOTE_FLUSH, 500);
    WriteLog(1, u"cmainframe oncreate 23...");
    WriteLog(1, u"cmainframe oncreate end...");
    return 0;
}

namespace {
#define g_bPaletteBuilt (ShellState().bPaletteBuilt)
} // namespace

BOOL CMainFrame::CreateToolDrawLine()
{
    if (g_bPaletteBuilt) return m_pPalette != nullptr;
    g_bPaletteBuilt = true;
    auto palette = std::make_unique<CToolDrawPalette>(this);
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect(0, 0, 1280, 800);
    // Three columns of the 29 tools' buttons, floating near the right edge.
    if (!palette->CreatePalette(area.width() - 400, area.height() / 4)) {
        WriteLog(1, u"cmainframe createtooldrawline fail...");
        return FALSE;
    }
    // The floating frame shows its own title rather than the bar's.
    palette->SetWindowText(LoadLangText(IDS_PALETTE_FRAME_TITLE));
    palette->ShowWindow(SW_HIDE);
    m_pPalette = std::move(palette);
    m_pToolDrawLine = m_pPalette.get();
    WriteLog(1, u"cmainframe createtooldrawline end...");
    return TRUE;
}

void CMainFrame::PlaceNetTip()
{
    if (CLoginDialogManager::IsDestroyed()) return;
    CDlgNetTip* tip = CDlgNetTip::GetInstance();
    if (!tip || !tip->GetSafeHwnd()) return;
    CRect frame, place;
    GetWindowRect(&frame);
    if (NetTipPlacement(frame, place)) tip->MoveWindow(place, TRUE);
}

LRESULT CMainFrame::OnMove(WPARAM, LPARAM)
{
    PlaceNetTip();
    return 0;
}

LRESULT CMainFrame::OnSysCommand(WPARAM wParam, LPARAM)
{
    QWidget* w = GetWidget();
    switch (wParam & 0xFFF0) {
    case SC_MINIMIZE_CMD:
        if (w) w->showMinimized();
        break;
    case SC_MAXIMIZE_CMD:
        if (w) w->showMaximized();
        break;
    case SC_RESTORE_CMD:
        if (w) w->showNormal();
        break;
    case SC_CLOSE_CMD: SendMessage(WM_CLOSE, 0, 0); break;
    default: break;
    }
    return 0;
}

LRESULT CMainFrame::OnNcLButtonDown(WPARAM hit, LPARAM lParam)
{
    if (hit == HTCAPTION) BeginCaptionDrag(CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)));
    return 0;
}

// ---- what the main view asks of the frame ---------------------------------------

int CMainFrame::ShowMessageBoxOwned(const CString& strText, UINT nStyle, CWnd* pOwner)
{
    return ::ShowMessageBoxOwned(strText, nStyle, pOwner ? pOwner->GetSafeHwnd() : GetSafeHwnd());
}

void CMainFrame::ShowMenuKeys()
{
    if (!m_pView) return;
    m_pView->ApplyHotKeyTexts(m_pView->GetMainMenu());
    if (m_pMenuBar) m_pMenuBar->LoadMenu(m_pView->GetMainMenu());
}

void CMainFrame::RefreshCommandBars()
{
    if (!IsWindowVisible() || m_bFullScreen) return;
    if (m_pMenuBar && m_pView) {
        // The frame's command-state updates, applied as the menu is shown.
        for (UINT id : {32935u, 33210u}) EnableMenuCommand(m_pView->GetMainMenu(), id, IsCommandEnabled(id));
        m_pView->UpdateCommandStates();
        MarkFrameCommands();
        m_pMenuBar->LoadMenu(m_pView->GetMainMenu());
    }
    m_wndTitleBar.Layout();
}

void CMainFrame::SetCurrentPageName(const CString& strName)
{
    if (m_wndStatusBar.GetSafeHwnd())
        m_wndStatusBar.SendMessage(WM_SET_PAGE_NAME, reinterpret_cast<WPARAM>(strName.GetString()), 0);
}

void CMainFrame::SelectPeriodButton(UINT nCommand) { CZQToolBar::SelectPeriodButton(nCommand); }

void CMainFrame::ShowDrawingPalette(bool bShow)
{
    if (m_pPalette) m_pPalette->ShowWindow(bShow ? SW_SHOWNA : SW_HIDE);
}

LRESULT CMainFrame::OnShowWindowMsg(WPARAM bShow, LPARAM)
{
    m_bMainShownFlag = bShow ? 1 : 0;
    if (bShow) return 0;
    // A hidden frame takes every floating palette with it: its own and the
    // chart pages' (they come back when a person opens them again), and the
    // network tip, which tells of the frame's links.
    ShowDrawingPalette(false);
    CDlgNetTip::HideWithFrame();
    if (m_pView) m_pView->HideChartDrawPalettes();
    return 0;
}

void CMainFrame::UpdateTitle()
{
    SetWindowText(CClientConfig::GetInstance()->GetText(TEXT_MAIN_TITLE));
}

namespace {
// A bar the user has not hidden (its frame may still be hidden).
bool BarShown(const CWnd& bar) { return bar.GetWidget() && !bar.GetWidget()->isHidden(); }
} // namespace

bool CMainFrame::IsBarShown(const CWnd& bar) const { return BarShown(bar); }

void CMainFrame::RecalcLayout()
{
    CRect rc;
    GetClientRect(&rc);
    int top = rc.top;
    int bottom = rc.bottom;
    if (m_wndTitleBar.GetSafeHwnd() && BarShown(m_wndTitleBar)) {
        const int h = m_wndTitleBar.GetBarHeight();
        m_wndTitleBar.MoveWindow(rc.left, top, rc.Width(), h);
        m_wndTitleBar.Layout();
        top += h;
    }
    if (m_wndToolBar.GetSafeHwnd() && BarShown(m_wndToolBar)) {
        const int h = m_wndToolBar.GetBarHeight();
        m_wndToolBar.MoveWindow(rc.left, top, rc.Width(), h);
        top += h;
    }
    if (m_wndStatusBar.GetSafeHwnd() && BarShown(m_wndStatusBar)) {
        const int h = m_wndStatusBar.GetBarHeight();
        m_wndStatusBar.MoveWindow(rc.left, bottom - h, rc.Width(), h);
        bottom -= h;
    }
    if (m_pView && m_pView->GetSafeHwnd()) m_pView->MoveWindow(rc.left, top, rc.Width(), std::max(0, bottom - top));
}

void CMainFrame::OnSize(UINT, int, int)
{
    RecalcLayout();
    PlaceNetTip();
    if (CFloatingToolbar* bar = GetFloatingToolbar()) {
        CRect rc;
        GetWindowRect(&rc);
        bar->PlaceOverFrame(rc);
    }
}

LRESULT CMainFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Commands go to the main view first, then to the frame's own table.
    if (message == WM_COMMAND && lParam == 0) {
        const UINT id = LOWORD(wParam);
        // The edit chords (copy, cut, paste, select all) arrive here through
        // the frame's key table; they belong to where the person works: a
        // window of ours that has the keyboard, else the active view (the
        // quote board hands them to its list).
        if (id == ID_EDIT_COPY || id == ID_EDIT_CUT || id == ID_EDIT_PASTE || id == ID_EDIT_SELECT_ALL) {
            CWnd* focus = ::GetFocus();
            CWnd* target = focus && focus != this ? focus : CBusinessWnd::GetActive();
            if (target) target->SendMessage(WM_COMMAND, wParam, 0);
            return 0;
        }
        if (m_pView && m_pView->OnCommand(id)) return 0;
        if (OnFrameCommand(id)) return 0;
    }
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
    MarkFrameCommands();
    RefreshCommandBars();
    const SkinFile& f = kSkinFiles[nId - ID_SKIN_FIRST];
    // A skin file that cannot be read keeps the current skin (the manager logs why).
    CSkinManager::GetInstance()->LoadSkin(GetAppFolder() + u"toolkit/styles/" + f.file, f.ini);
    SkinChanged();
}

void CMainFrame::SkinChanged()
{
    if (CCommandBars* bars = GetCommandBars()) {
        bars->GetPaintManager()->RefreshMetrics();
        bars->RedrawCommandBars();
    }
    // Every window of the program, the frame's and the dialogs open or
    // hidden, takes the new colours and paints again in them.
    BroadcastSysColorChange();
    Invalidate();
    m_wndTitleBar.Invalidate();
    m_wndToolBar.Invalidate();
    m_wndStatusBar.Invalidate();
}

void CMainFrame::OnColorSchemeCommand(UINT nId)
{
    // Black and white chosen here are the user's theme: its owner stores it
    // and announces the change, and the frame's answer to that notice
    // re-skins every window, as for a choice made in the display settings.
    CUserUsageHabit::GetInstance()->SetTheme(static_cast<int>(nId - ID_COLOR_SCHEME_FIRST));
}

void CMainFrame::ApplyUserTheme()
{
    // The user's theme as its owner holds it; applying it changes nothing stored.
    const int theme = CUserUsageHabit::GetInstance()->GetTheme();
    CConfig* cfg = CConfig::GetInstance();
    const std::vector<tagColorSetEntry>& sets =
        cfg->m_userColorSets.empty() ? cfg->m_defaultColorSets : cfg->m_userColorSets;
    // A list shorter than the theme's record keeps the current colours.
    const size_t record = theme == 0 ? 0 : 2;
    if (record < sets.size()) std::copy(std::begin(sets[record].colors), std::end(sets[record].colors), cfg->m_curColors);
    LoadSkinEntry(theme);
    const CColorManager* colors = CColorManager::GetInstance();
    cfg->m_curColors[0] = colors->GetColor(48);
    cfg->m_curColors[2] = colors->GetColor(49);
    cfg->m_curColors[3] = colors->GetColor(51);
    cfg->m_curColors[4] = colors->GetColor(66);
    cfg->m_curColors[5] = cfg->m_curColors[7] = cfg->m_curColors[23] = colors->GetColor(84);
    cfg->m_curColors[20] = colors->GetColor(68);
    // The trade side's panes and dialogs and the mini window take the scheme.
    if (CGoldTraderDlg* trader = GetGoldTraderDlg(); trader && trader->GetSafeHwnd())
        CGoldTraderDlg::ApplyColourSchemeToTradeViews();
    cfg->NotifyObservers(DC_USER_CONFIG, 0);
    RefreshCommandBars();
    if (m_pView && m_pView->GetRoot()) m_pView->UpdateAllTitleButtons(m_pView->GetRoot());
    m_wndToolBar.ApplySkin(theme);
    m_wndTitleBar.m_wndLogo.Invalidate();
    m_wndTitleBar.m_wndTopLogo.ApplySkin(theme);
    m_wndTitleBar.Invalidate();
    SkinChanged();
}

void CMainFrame::OnDisplayModeChange(int what)
{
    switch (what) {
    case DISPLAY_MODE_THEME: ApplyUserTheme(); break;
    case DISPLAY_MODE_CHART_LAYOUT:
        // Before the frame shows, the page being built takes the layout itself.
        if (IsWindowVisible()) ApplyChartModeLayout();
        break;
    case DISPLAY_MODE_UPDOWN_COLOURS:
        // Every window reads the convention at its next paint.
        SkinChanged();
        break;
    default: break;
    }
}

// ---- commands ----------------------------------------------------------------------------

void CMainFrame::OnAbout()
{
    CAboutDlg dlg;
    dlg.DoModal();
}

void CMainFrame::OnPrintSetup() { RunPrintSetup(GetSafeHwnd()); }

