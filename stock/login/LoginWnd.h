// The login window: account (with the remembered accounts), password,
// remember-me, guest entry, the login button and a status line. It drives the
// login from the click to the hand-over: the input checks, the trade login,
// the quote-server test, the start of both data sources, the dictionary, and
// the completion that shows the main frame.
#pragma once

#include "core/RememberedAccounts.h"
#include "login/AccountRecords.h"
#include "shell/LoginDialogLink.h"
#include "tradesession/TradeSideHooks.h"
#include "widgets/OwnerButtons.h"
#include "widgets/PopMenuWnd.h"
#include "win/Dialog.h"
#include "win/NewComboBox.h"

#include <map>
#include <memory>

class CHttpFileDownload;
#include <string>

constexpr UINT IDD_DLG_LOGIN = 231;
// The login button keeps the template's id: the window layer takes no
// control id past 16 bits, which a click's notification could not carry.
constexpr UINT IDC_LOGIN_ACCOUNT = 890, IDC_LOGIN_PASSWORD = 1076, IDC_LOGIN_BUTTON = 1001, IDC_LOGIN_REAL = 1086,
               IDC_LOGIN_DEMO = 1087, IDC_LOGIN_LANGUAGE_MENU = 1003;
// Window messages of the login road.
constexpr UINT WM_LOGIN_DATASOURCE = 0x465, WM_LOGIN_REQUEST = 0x466, WM_LOGIN_LANGUAGE = 0x469,
               WM_LOGIN_NETBREAK = 0x46A, WM_LOGIN_TRADE_REPORT = 0x46B, WM_LOGIN_PHONE_ANSWER = 0x78B,
               WM_LOGIN_TRADE_LIST = 0xBD0, WM_LOGIN_QUOTE_LIST = 0xBD1, WM_LOGIN_LIST_DOWNLOADED = 0xBD2;
constexpr WPARAM LOGIN_GUEST = 888;
// The trade report (0x46B) that carries a refusal of the trade side to show
// in a message box; 0 and 1 are the login progress window's texts.
constexpr WPARAM kLoginReportRefusal = 4;
// Timers of the login window.
constexpr UINT_PTR TIMER_LOGIN_DICT = 103, TIMER_LOGIN_QUOTE = 105, TIMER_LOGIN_NETBREAK = 106,
                   TIMER_LOGIN_FIRST_QUOTE = 110;
constexpr UINT kLoginDictTimeoutMs = 60000, kLoginQuoteTimeoutMs = 120000, kLoginNetBreakMs = 10000;
constexpr int kMaxNetRetries = 10;
// Texts (language tables).
constexpr UINT IDS_LOGIN_FAILED = 61406, IDS_LOGIN_CONNECT_FAILED = 61407, IDS_LOGIN_BTN = 33645,
               IDS_LOGIN_LINKING = 33656, IDS_LOGIN_QUOTE_ERROR = 33659, IDS_LOGIN_ABANDONED = 33661,
               IDS_LOGIN_DICT_TIMEOUT = 33799, IDS_LOGIN_NETBREAK = 33730, IDS_LOGIN_QUOTE_REFUSED = 50130,
               IDS_LOGIN_REMEMBER = 62000, IDS_LOGIN_QUOTE_TIMEOUT = 10171, IDS_LOGIN_NO_PASSWORD = 60003,
               IDS_LOGIN_NO_ACCOUNT = 60006, IDS_LOGIN_NO_SERVER = 71000, IDS_LOGIN_QUOTE_LINKING = 71001,
               IDS_LOGIN_NO_GUEST = 71002, IDS_LOGIN_DICT_LOADING = 71003, IDS_LOGIN_GUEST = 71004,
               IDS_LOGIN_PASSWORD_LABEL = 71006, IDS_LOGIN_DELETE_CAPTION = 71009, IDS_LOGIN_DELETE_ASK = 71010,
               IDS_LOGIN_ACCOUNT_LABEL = 64633;
// Bitmap resources: the languages' icons (18 x 12).
constexpr UINT IDB_LOGIN_LANG_SIMPLIFIED = 261, IDB_LOGIN_LANG_TRADITIONAL = 260, IDB_LOGIN_LANG_ENGLISH = 259;
constexpr UINT WM_LOGIN_DELETE_ACCOUNT = 0x34D4, WM_LOGIN_ACCOUNT_CHANGED = 0x34D5;

// Layout rectangles of the window (pixels), indexed as the mouse routing
// and the painting use them.
enum ELoginItem : int
{
    LOGIN_ITEM_MIN = 0,
    LOGIN_ITEM_CLOSE = 1,
    LOGIN_ITEM_LANGUAGE = 4,
    LOGIN_ITEM_ENV_CHANGE = 5,
    // The proxy settings of the trading connection (a link at the lower left).
    LOGIN_ITEM_PROXY = 6,
    LOGIN_ITEM_ACCOUNT_LABEL = 9,
    LOGIN_ITEM_PASSWORD_LABEL = 10,
    LOGIN_ITEM_ACCOUNT = 11,
    LOGIN_ITEM_PASSWORD = 12,
    LOGIN_ITEM_REMEMBER = 13,
    LOGIN_ITEM_BUTTON = 14,
    LOGIN_ITEM_TIP = 15,
    LOGIN_ITEM_ENV_LABEL = 16,
    LOGIN_ITEM_ENV_BOX = 17,
    LOGIN_ITEM_GUEST = 18,
    LOGIN_ITEM_REGISTER = 19,
    LOGIN_ITEM_FORGOT = 20,
    LOGIN_ITEM_AD = 21,
    LOGIN_ITEM_COUNT = 22
};
// Window sizes of the two looks (the background pictures' sizes).
// The classic look's left panel, and the height of its links' font.
constexpr int kLoginPanelWidth = 180, kLoginLinkFontHeight = 16;
constexpr int kLoginClassicWidth = 510, kLoginClassicHeight = 310, kLoginNewWidth = 654, kLoginNewHeight = 400;
// The drag band at the top of the borderless window.
constexpr int kLoginDragBand = 40;

// The first rectangle of the table that holds the point (-1 none); in the
// new look the language, environment label and environment box areas lie
// over the advertisement and count as it.
int HitTestItems(const CRect (&items)[LOGIN_ITEM_COUNT], CPoint point, bool newLook);

class CDlgLogin;

// The trading controller's questions and reports. Reports become the
// window's trade-report messages, handled in message order.
class CLoginTradeHooks : public ITradeSideHooks
{
public:
    explicit CLoginTradeHooks(CDlgLogin* wnd) : m_pWnd(wnd) {}
    void ShowConnectState(int state, int code) override;
    CString GetLoginAccount() const override;
    CString GetLoginPassword() const override;
    void ShowMainWindow() override;
    void ShowReloginPrompt(UINT textId) override;
    void ShowMessage(const CString& text) override;
    void RestartLoginStateMachine() override;
    void RefreshWindowsAfterAccountSwitch() override;
    void OnTradeAccountSwitch(int env, const CString& account, const CString& password) override;
    void StartSwitchedLogin() override;
    void ApplySwitchedDisplayModes() override;
    void ReapplyUserTheme() override;
    // The account and password the login logic holds are the ones the trade
    // module starts with; a phone login reaches the trade session already
    // resolved to its account (the config centre's answer).
    void SetLoginAccount(const CString& account) override;
    void SetLoginPassword(const CString& password) override;
    bool IsPhoneLogin() const override { return false; }
    // The login window shows the login's progress itself (ShowConnectState).
    void SetLoginShowState(int) override {}
    CString GetProgressText() const override;
    // The positions pane: closed at a kick-out, emptied at a session reset.
    void CloseTradePane() override;
    void ClearTradePanes() override;
    // Trade results and pushes reach the trade windows through the
    // controller itself; the login window has nothing to show of them.
    void OnPush(int, const std::string&) override {}
    void OnOrderReply(WORD, const RAVN5_DATA_ORDER&, DWORD) override {}
    void OnPositionReply(WORD, const _st_Data2_Pos&, DWORD) override {}
    void OnSimpleResponse(WORD, DWORD, DWORD, const std::string&, DWORD) override {}
    // The controller sends the device report itself (libcurl).
    int PostDeviceReport(const std::string&, const std::string&) override { return -1; }

private:
    CDlgLogin* m_pWnd;
};

// The guest account of the installation (client ini [GUEST]); empty when
// none is configured.
struct tagGuestAccount
{
    CString strAccount;
    CString strPassword;
};
tagGuestAccount GetGuestAccount();

// Which way a typed account goes: 1 phone login, 2 real account, 0 demo account.
int ClassifyLoginAccount(const CString& account);

class CDlgLogin : public CDialog, public ILoginWindow
{
public:
    CDlgLogin();
    ~CDlgLogin() override;

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnOK() override;
    void OnCancel() override;
    void OnEscape();
    // The account label in the language shown.
    void ApplyAccountLabel();
    void OnPaint();
    void OnTimer(UINT_PTR id);
    void OnLButtonUp(UINT flags, CPoint point);
    void OnMouseMove(UINT flags, CPoint point);
    LRESULT OnLoginRequest(WPARAM wParam, LPARAM);
    // The login button's text: the language's, two characters set apart.
    CString LoginButtonText() const;
    LRESULT OnDataSourceCommand(WPARAM wParam, LPARAM);
    LRESULT OnTradeReport(WPARAM wParam, LPARAM lParam);
    LRESULT OnNetBreak(WPARAM, LPARAM);
    LRESULT OnDataNotify(WPARAM code, LPARAM lParam);
    LRESULT OnLanguageMessage(WPARAM index, LPARAM);
    LRESULT OnNcHitTest(WPARAM, LPARAM lParam);
    LRESULT OnShowInputs(WPARAM, LPARAM);
    LRESULT OnAdRefresh(WPARAM kind, LPARAM);
    LRESULT OnPhoneAnswer(WPARAM, LPARAM lParam);
    LRESULT OnBindAnswer(WPARAM result, LPARAM lParam);
    LRESULT OnTradeServerList(WPARAM wParam, LPARAM lParam);
    LRESULT OnQuoteServerList(WPARAM wParam, LPARAM lParam);
    LRESULT OnServerListDownloaded(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    // ---- ILoginWindow ----
    CWnd* GetWindow() override { return this; }
    void HideLogin() override;
    void ShowLogin() override;
    bool IsLoginVisible() const override { return IsWindowVisible(); }
    void SetLoginParams(const CString& lang, const CString& accountType, const CString& loginName,
                        const CString& password) override;
    void KillLoginTimers() override;
    void SetTipText(const CString& text, int kind) override;
    void SetLinkingState(int flag) override;
    void ReloadTexts() override;
    void RefreshFromConfig() override;
    void FocusPassword() override;
    void OnTypeStates(int state) override;

    // ---- the login road ----
    BOOL CheckData();
    void _startlogin(BOOL real, const CString& account, const CString& password);
    void executelogin(std::unique_ptr<tagPhoneLoginResult> record);
    void RetryAfterNetBreak();
    void LoginDone();
    // Steps of LoginDone (LoginDoneSteps.cpp): the account kind from the
    // account's activation, the user's preferences, the page list and the
    // status bar's time zone.
    void LoginDoneAccountKind(const CString& account);
    void LoginDonePreferences();
    void LoginDoneReloadPages();
    void LoginDoneSyncTimeZone();

    // ---- input repaint (LoginInputRepaint.cpp) ----
    // Keys typed anywhere in the window repaint the account and password
    // boxes, so that the password box's hint shows or goes with its text.
    void InstallInputRepaint();
    void OnInputKey(UINT key);
    int GetInputRepaintCount() const { return m_nInputRepaints; }
    void RestartDataSources(const CString& host, int port) override;
    void SetChosenTradeServer(const CString& host, uint16_t port) override;
    void FillFromCommandLine(const CString& language, const CString& accountType, const CString& account,
                             const CString& password);
    // A switch of the trade login: the account and password boxes and
    // members take the new account's.
    void TakeSwitchedIdentity(const CString& account, const CString& password);
    int OnLanguageChosen(int index);
    // The language button: opens its menu, or closes it when open.
    void ToggleLanguageMenu();
    void SetDemoMode(BOOL demo);

    // ---- remembered accounts ----
    void FillAccountBox();
    void OnAccountChanged();
    void OnAccountEdited();
    LRESULT OnDeleteAccount(WPARAM index, LPARAM);
    LRESULT OnAccountChangedMessage(WPARAM, LPARAM);
    void LoadAccountLabel();
    CString GetAccountLabel() const { return m_strAccountLabel; }
    bool IsRememberChecked() const { return m_bRemember != 0; }
    // What the "remember me" box shows.
    bool IsRememberShownTicked() const { return m_bRememberNew != 0; }
    void SetRememberChecked(bool on);
    // The proxy settings of the trading connection, modal; the next connect
    // reads them.
    void OpenProxySettings();

    // A text handed over with a trade report (the trade side's report store);
    // the handler reads only a text kept there, once.
    LPARAM KeepReportText(const CString& text);
    // The hooks this window hands to the trade controller at the trade start.
    ITradeSideHooks* GetTradeHooks() { return &m_hooks; }
    // The same for a phone-login answer (the account logic's callback).
    LPARAM KeepPhoneAnswer(std::unique_ptr<tagPhoneLoginResult> record);

    // ---- state for the shell, tests and the benchmark ----
    void StartLogin() { SendMessage(WM_LOGIN_REQUEST, 0, 0); }
    CString GetAccount() const;
    CString GetPassword() const;
    CString GetTipText() const { return m_strTipText; }
    int GetTipKind() const { return m_nTipKind; }
    int GetLanguageChoice() const { return m_nLanguage; }
    bool IsRealChosen() const { return m_bDemo == 0; }
    int GetServerCount() const { return m_nServerCount; }
    int32_t IsLoginRunning() const { return m_bLinking; }
    int GetNetRetryCount() const { return m_nNetRetryCount; }
    int GetHitItem(CPoint point) const;
    const CRect& GetItemRect(int index) const { return m_rcItems[index]; }
    int GetAccountCount() const { return m_cmbAccount.GetCount(); }
    CComboBox* GetAccountBox() { return &m_cmbAccount; }
    CString GetAccountItem(int index) const;
    int GetLoginDoneCount() const { return m_nLoginDone; }

    int32_t m_bDemo = 0;
    int32_t m_bMarketRetry = 0;
    int32_t m_nServerCount = 0;
    int32_t m_bRememberNew = 0;

    void LayoutClassic();
    void LayoutNewLook();
    // The classic look's bottom row (open an account, guest login, forgot
    // password) stays at its places while each text fits its own; a longer
    // language's texts are laid end to end against the right edge instead, in
    // the largest link font that holds them all right of the left panel.
    void FitClassicLinks();
    int GetLinkFontHeight() const { return m_nLinkFontHeight; }
    bool IsNewLook() const { return m_bNewLook; }
    // Answer of the drag-band test for a client point (HTCAPTION or HTCLIENT).
    LRESULT HitTestBand(CPoint client) const;

private:
    void PlaceControls();
    void PaintCaptionButtons(CDC& mem, COLORREF minHover, int inset);
    void PaintClassic(CDC& dc);
    void PaintNewLook(CDC& dc);
    void PaintRemember(CDC& dc, COLORREF textColor);
    void OpenWebPage(int kind) const;
    void ResetDataSources();
    void StartQuoteWait();
    CString LoadText(UINT id) const;

    CLoginTradeHooks m_hooks;
    CNewComboBox m_cmbAccount;
    CEdit m_editPassword;
    CPngButton2 m_btnLogin; // posts WM_LOGIN_REQUEST
    CFont m_fontLoginButton;
    CString m_strAccount;
    CString m_strPassword;
    CString m_strTipText;
    int m_nTipKind = 0;
    int m_nLanguage = 0;
    int32_t m_bLinking = 0;
    int32_t m_bRemember = 0;
    int m_nNetRetryCount = 0;
    int m_nHoverItem = -1;
    int m_nLinkFontHeight = kLoginLinkFontHeight;
    bool m_bNewLook = false;
    CPopMenuWnd m_wndLanguageMenu;
    // The languages' icons (simplified, traditional, English), shown on the
    // language button and beside the menu's items; the menu's font.
    CBitmap m_bmpLanguage[3];
    CFont m_fontMenu;
    std::string m_strAdLink;
    CString m_strAdImage;
    int m_nLoginDone = 0;
    // The first product of the session, watched after the hand-over until
    // its quote is in the quote store (logged once, with the time it took).
    std::string m_strWatchedProduct;
    int64_t m_nWatchStartMs = 0;
    uint32_t m_nWatchedPrice = 0;
    // The trade module was started for this login (a failure before that
    // has nothing to reset).
    bool m_bTradeStarted = false;
    AccountList m_lstAccounts;
    CString m_strAccountLabel, m_strAccountLabelText, m_strAccountLabelText2;
    CRect m_rcItems[LOGIN_ITEM_COUNT];
    std::map<LPARAM, std::unique_ptr<tagPhoneLoginResult>> m_phoneAnswers;
    LPARAM m_nNextReport = 1;
    int m_nInputRepaints = 0;
    // The account centre's server list, asked after each login.
    std::unique_ptr<CHttpFileDownload> m_pServerList;
    // This login has run its end: server lists that come now are kept for
    // the next login and start no server test.
    bool m_bLoginEnded = false;
};

// Hands a server-list answer (UTF-8 XML) to the login window with one of
// the three server-list messages; the window takes it by its token.
BOOL PostServerListAnswer(HWND login, UINT message, std::string answer);

// Registers the window with the shell's login holder and the speed tester
// with the main frame (start-up, before the main frame is created).
void RegisterLoginWindow();
// The process-wide login-done flag (1 after the first completion).
int IsLoginDoneOnce();
// Tests: the look is read again from the client ini by the next window.
void ResetLoginLookForTest();
