// The main frame: the single top-level window. It holds the main view and the
// bars around it, keeps them placed, switches skin and colour scheme, runs
// the frame's timers and supervises the connection (re-login prompt, network
// break, activation by a second start).
#pragma once

#include "shell/FrameBars.h"
#include "shell/ShellHost.h"
#include "shell/SpeedTester.h"
#include "toolkit/FrameWnd.h"

#include <memory>
#include <vector>

class CMainView;
class CTrayIcon;
class CPngMenu;

constexpr UINT TIMER_SERVER_CLOCK = 206;
constexpr UINT TIMER_QUOTE_RETEST = 207;
constexpr UINT TIMER_QUOTE_FLUSH = 208;
constexpr UINT WM_SPEED_TEST_DONE = 0x464;
constexpr UINT WM_ACTIVE_SHOW = 0x5BC;
constexpr UINT WM_NET_BREAK = 0x5BD;
constexpr UINT WM_MINI_MODE_SWITCH = 0x5BE;
constexpr UINT WM_LOGIN_SPEED_RESULT = 0x465;
constexpr UINT IDS_NET_BREAK = 33725;
constexpr UINT IDR_MAINFRAME = 128;
constexpr UINT IDR_MAIN_MENU = 129;
constexpr UINT ID_COLOR_SCHEME_FIRST = 33211, ID_COLOR_SCHEME_LAST = 33220;
constexpr UINT ID_SKIN_FIRST = 33447, ID_SKIN_LAST = 33453;
constexpr UINT ID_APP_EXIT = 57665;
constexpr UINT ID_LOG_UPLOAD = 40026;
constexpr UINT WM_TRAY_NOTIFY = 0x214C;
constexpr UINT ID_TRAY_RESTORE = 8525, ID_TRAY_CUSTOMER = 8526, ID_TRAY_DEPOSIT = 8527, ID_TRAY_EXIT = 8528;
constexpr UINT ID_TRAY_ICON = 128;
constexpr UINT ID_VIEW_TOOLBAR = 33221, ID_VIEW_STATUS_BAR = 33222, ID_VIEW_FULLSCREEN = 33226;
constexpr UINT ID_LANGUAGE_FIRST = 32860, ID_LANGUAGE_LAST = 32862;
constexpr UINT IDS_PALETTE_FRAME_TITLE = 2046;

struct tagQuoteServerEntry
{
    int nKind = 1;
    CString strAddress;
    int nPort = 0;
};

class CMainFrame : public CCommandBarsFrame, public IShellHost
{
public:
    CMainFrame();
    ~CMainFrame() override;

    // The running program's frame (null before it is created).
    static CMainFrame* GetMainFrame();

    // Creates the frame hidden with its view and bars (the creation order
    // below runs inside). False when a step failed.
    BOOL LoadFrame();

    // ---- creation and skin ----
    LRESULT OnCreate(WPARAM, LPARAM);
    // Re-skins every window in the user's theme as its owner holds it.
    void ApplyUserTheme();
    // The answer to the display-mode owner's notice (EDisplayModeChange).
    void OnDisplayModeChange(int what);
    void OnSkinCommand(UINT nId);
    void RecalcLayout();
    BOOL CreateToolDrawLine();

    // ---- timers, messages, supervision ----
    void OnTimer(UINT_PTR id);
    LRESULT OnDataChange(WPARAM code, LPARAM lParam);
    LRESULT OnServerTestResult(WPARAM, LPARAM kind);
    LRESULT OnActiveShow(WPARAM wParam, LPARAM);
    LRESULT OnNetBreakProcess(WPARAM textId, LPARAM);
    LRESULT OnMiniModeSwitch(WPARAM wParam, LPARAM);
    // The log upload's worker is done: the person is told the outcome.
    LRESULT OnLogUploadDone(WPARAM result, LPARAM accepted);
    LRESULT OnQueryOpen(WPARAM, LPARAM);
    // The system-command gate of the message pre-translation: true when
    // the command (maximise, minimise, restore) is swallowed.
    bool FilterSysCommand(WPARAM command);
    void ResetData();
    void ShowReLoginDlg(const CString& text);
    void StartServerTest(int mode);
    void RestartServerTest(int mode);
    void ResetServerTest();
    void DismissPopups();
    void DismissPopupsKeepTrade();
    void DismissPopupWindows(bool bKeepTrade);
    // The server clock check of timer 206 on a given clock (seconds since
    // 1970, UTC): asks for the daily reset when 04:05 lies between the last
    // check and this one. True when it asked.
    bool CheckServerClock(uint32_t serverTime);
    // Shows the frame after a login (shown, then maximised).
    void ShowAfterLogin();
    // The exit sequence: tray icon removed, data sources told, the page
    // saved, the bars' state kept, stores cleared, the trade side shut down,
    // the settings saved; then the message loop ends.
    void CloseFrame();
    // The frame's close (WM_CLOSE): back to the login while a login runs,
    // hide to the tray or ask, then the exit sequence.
    LRESULT OnClose(WPARAM, LPARAM);
    void InitTray();
    void RemoveTray();
    bool HasTrayIcon() const;
    LRESULT OnTrayNotify(WPARAM id, LPARAM mouse);
    void RestoreFromTray();
    // The tray menu for the current environment (rebuilt when it changed).
    CPngMenu* BuildTrayMenu();
    void ApplyChartModeLayout();
    // The settings dialogs: system (32933, 33773, 51062) and hot keys (32936).
    bool OnSettingsCommand(UINT nId);
    void PlaceNetTip();

    // ---- IShellHost ----
    int ShowMessageBoxOwned(const CString& strText, UINT nStyle, CWnd* pOwner) override;
    void RefreshCommandBars() override;
    void SetCurrentPageName(const CString& strName) override;
    void SelectPeriodButton(UINT nCommand) override;
    void ShowDrawingPalette(bool bShow) override;

    // ---- commands ----
    void OnBarCommand(UINT nId);
    // A bar the user has not hidden (the frame itself may be hidden).
    bool IsBarShown(const CWnd& bar) const;
    // The main menu's marks of what the frame has in force: the tool bar,
    // the status bar, full screen, the colour scheme and the skin. Applied
    // whenever the menu bar takes the menu, so a menu loaded afresh (after
    // the login, on a language change) shows them too.
    void MarkFrameCommands();
    // The menu shows the keys the key route runs its commands by.
    void ShowMenuKeys();
    void OnLanguageCommand(UINT nId);
    // The frame's own command table; false when the command is not the frame's.
    bool OnFrameCommand(UINT nId);
    void OnTrayCommand(UINT nId);
    // The enabled state of a command as the frame's update handlers give it.
    bool IsCommandEnabled(UINT nId) const;

    CMainView* GetMainView() const { return m_pView.get(); }
    CZQStatusBar& GetStatusBar() { return m_wndStatusBar; }
    CZQToolBar& GetToolBar() { return m_wndToolBar; }
    CTitlBar& GetTitleBar() { return m_wndTitleBar; }
    const std::vector<tagQuoteServerEntry>& GetQuoteServerList() const { return m_quoteServers; }
    int GetDailyResetCount() const { return m_nDailyResets; }

    int32_t m_bExitApp = 0;
    int32_t m_bFullScreen = 0;
    UINT m_nSkinCommand = 0;
    int32_t m_nLangKind = 0;
    int32_t m_bLoggedIn = 1;
    int32_t m_bFirstRunDialog = 0;
    int32_t m_bPreviewMode = 0;
    int32_t m_nTestAttempts = 0;
    uint8_t m_bRetest = 0;
    CString m_strDataSource[2];
    int32_t m_nSavedTestMode = 0;
    int32_t m_bMainShownFlag = 0;
    int32_t m_bMiniModeFlag = 0;
    CWnd* m_pToolDrawLine = nullptr;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy);
    void OnColorSchemeCommand(UINT nId);
    void OnAppExit();
    void OnAbout();
    void OnPrintSetup();
    LRESULT OnSysCommand(WPARAM, LPARAM);
    LRESULT OnNcLButtonDown(WPARAM, LPARAM);
    LRESULT OnMove(WPARAM, LPARAM);
    // Shown or hidden: the shown flag follows; hidden, the drawing palettes go.
    LRESULT OnShowWindowMsg(WPARAM bShow, LPARAM);
    LRESULT OnToolkitQuery(WPARAM, LPARAM) { return 0; }
    DECLARE_MESSAGE_MAP()

private:
    void LoadSkinEntry(int number);
    void SkinChanged();
    void UpdateTitle();

    CZQStatusBar m_wndStatusBar;
    CZQToolBar m_wndToolBar;
    CTitlBar m_wndTitleBar;
    CMenuBar* m_pMenuBar = nullptr;
    std::unique_ptr<CMainView> m_pView;
    struct TrayDeleter
    {
        void operator()(CTrayIcon* p) const;
    };
    std::unique_ptr<CTrayIcon, TrayDeleter> m_pTray;
    std::unique_ptr<CPngMenu> m_pTrayMenu;
    std::unique_ptr<CWnd> m_pPalette;
    std::vector<tagQuoteServerEntry> m_quoteServers;
    uint32_t m_nLastClockCheck = 0;
    int m_nDailyResets = 0;
};

// Tests: whether the desktop offers a tray (default: the system's answer).
void SetTrayAvailabilityProbe(bool (*probe)());
// Shows or hides the bars as the last exit left them.
void RestoreCommandBarsState(CWnd* toolBar, CWnd* statusBar);
// Tests: opening of web pages and files by the frame's commands; the hook
// sees the address (a page) or the path (a file) instead of the desktop.
void SetShellOpenHook(void (*hook)(const CString& target));
// A web page of the client configuration by its kind, opened in the
// desktop's browser (http and https only); a kind without an address is
// told to the person.
void OpenConfiguredWebPage(int kind);
// An account page of the trading side by its menu text ("存款", "取款",
// "客户中心", ...), as the account menu and the frame's commands open it.
void OpenAccountMenuPage(const CString& text);
