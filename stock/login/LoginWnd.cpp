/*
 * Runs the login window, from typing an account until the main frame takes over. A request is
 * checked, sorted by the form of the account, and goes either through the phone login or straight
 * to _startlogin, which sets the user's paths and enters OnTypeStates(0) to start the trade
 * module. The trade side reports back by posted messages; its success starts the quote server
 * test, then the data sources, and the loaded dictionary ends in LoginDone. Timers bound the quote
 * and dictionary waits. Answers travel as tokens into stores; LoginState() holds the shared state.
 */
#include "login/LoginWnd.h"
#include "login/LoginState.h"
#include "win/Clock.h"

#include "core/BehaviorReport.h"
#include "core/ClientConfig.h"
#include "core/Config.h"
#include "core/Des.h"
#include "core/HttpFileDownload.h"
#include "core/ImageHelpers.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/UserName.h"
#include "core/UserUsageHabit.h"
#include "formula/FormulaLibrary.h"
#include "kdata/KDataCache.h"
#include "login/LoginAdCache.h"
#include "login/LoginDisclaimer.h"
#include "login/LoginServers.h"
#include "login/StartLog.h"
#include "login/VersionCheck.h"
#include "login/RealDemoLogic.h"
#include "login/DlgTestServerSpeed.h"
#include "login/LoginSpeedTest.h"
#include "login/ServerListRequest.h"
#include "marketdata/Data.h"
#include "orders/DlgSetWeb.h"
#include "marketdata/DataInterface.h"
#include "marketdata/DataSourceStart.h"
#include "marketdata/State.h"
#include "platform/ClientStore.h"
#include "platform/KDataInterface.h"
#include "shell/DlgDefaultSetting.h"
#include "shell/LogUpload.h"
#include "shell/MainFrm.h"
#include "shell/MessageBoxes.h"
#include "shell/ShellHost.h"
#include "shell/SorvandApp.h"
#include "tls/TlsChannel.h"
#include "tradesession/ControllerTypes.h"
#include "tradesession/TradeWindows.h"
#include "tradesession/GoldTraderDlg.h"
#include "tradesession/ProductGroup.h"
#include "tradesession/TradeData.h"
#include "tradesession/TradeStartParam.h"
#include "widgets/MemDCLy.h"
#include "win/AppFolder.h"
#include "win/Profile.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QImage>
#include <QUrl>
#include <QWidget>
#include <QLineEdit>
#include <QPixmap>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>

namespace {

constexpr COLORREF kLoginBandColor = RGB(0x1F, 0x3A, 0x5F), kLoginFaceColor = RGB(0xF4, 0xF6, 0xF9),
                   kLoginTextColor = RGB(0x33, 0x33, 0x33), kLoginTipColor = RGB(0xC0, 0x39, 0x2B),
                   kLoginLinkColor = RGB(0x1E, 0x6F, 0xD9), kLoginHoverColor = RGB(0xE0, 0x4B, 0x3A),
                   kLoginNewFaceColor = RGB(0x1B, 0x2B, 0x45);

// Only the password box comes from the template, with a placeholder size; OnInitDialog makes the
// account box and the button in code, and PlaceControls moves all three to their rectangles.
const DialogTemplate kDlgLoginTemplate = {
    IDD_DLG_LOGIN, 280, 195, u"RAVN5", 8, false, {{IDC_LOGIN_PASSWORD, u"EDIT", 0, 0, 10, 10, 0, u""}}};
RAVN5_DIALOG_TEMPLATE(kDlgLoginTemplate);

#define g_nLoginDoneOnce (LoginState().nLoginDoneOnce)
// How long the first product is watched after a hand-over, and the
// requester key of its subscription meanwhile.
constexpr int64_t kLoginWatchMs = 30000;
constexpr DWORD kLoginWatchKey = 0x4C0631;

// Server-list answers waiting for the login window, by token.
#define g_listAnswerLock (LoginState().listAnswerLock)
#define g_listAnswers (LoginState().listAnswers)
#define g_nNextListAnswer (LoginState().nNextListAnswer)

// Removes the answer as it hands it over, so a token works once. An unknown or used token gives an
// empty string, which the list handlers treat as a list that cannot be used. Token 0 is never
// stored, since the numbering starts at 1.
std::string LgnTakeListAnswer(LPARAM token)
{
    std::lock_guard<std::mutex> g(g_listAnswerLock);
    auto it = g_listAnswers.find(token);
    if (it == g_listAnswers.end()) return std::string();
    std::string text = std::move(it->second);
    g_listAnswers.erase(it);
    return text;
}

#define g_pLoginWnd (LoginState().pLoginWnd)

void LgnPhoneLoginCallback(HWND cookie, tagPhoneLoginResult* record)
{
    // Ownership is taken on the first line, so the record is freed on the early return too. The
    // cookie is the handle that StartPhoneLogin was given; an answer for a window that has gone or
    // been replaced is dropped here.
    std::unique_ptr<tagPhoneLoginResult> owned(record);
    if (!g_pLoginWnd || !cookie || cookie != g_pLoginWnd->GetSafeHwnd()) return;
    const LPARAM token = g_pLoginWnd->KeepPhoneAnswer(std::move(owned));
    g_pLoginWnd->PostMessage(WM_LOGIN_PHONE_ANSWER, 0, token);
}

ILoginWindow* CreateLoginWindow()
{
    auto* wnd = new CDlgLogin;
    if (!wnd->Create(IDD_DLG_LOGIN, nullptr)) {
        delete wnd;
        return nullptr;
    }
    return wnd;
}

void LgnCenter(QWidget* w)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!w || !screen) return;
    const QRect area = screen->availableGeometry();
    w->move(area.center() - QPoint(w->width() / 2, w->height() / 2));
}

int64_t LgnNowMs() { return static_cast<int64_t>(GetClock().TickCount64()); }

// Test and support runs ask for pictures of the login window and of the
// main frame with RAVN5_SNAPSHOT_DIR (a folder that exists); a normal run
// writes nothing.
void LgnSnapshot(QWidget* w, const char* name)
{
    const char* dir = std::getenv("RAVN5_SNAPSHOT_DIR");
    if (!w || !dir || !*dir || !std::filesystem::is_directory(dir)) return;
    w->grab().save(QString::fromUtf8(dir) + u'/' + QString::fromLatin1(name));
}

// Web pages and advertisement links open in the user's browser, and only
// as web addresses.
void LgnOpenLink(const std::string& url)
{
    // Strict parsing rejects malformed text instead of repairing it. QUrl keeps the scheme in
    // lower case, so HTTP passes as well, while file or mailto opens nothing.
    const QUrl u(QString::fromStdString(url), QUrl::StrictMode);
    if (!u.isValid() || (u.scheme() != u"http" && u.scheme() != u"https")) return;
    QDesktopServices::openUrl(u);
}

// The look is read once per program.
#define g_nLgnNewLook (LoginState().nLgnNewLook)

bool LgnNewLook()
{
    // -1 means not read yet; 0 and 1 are the classic and the new look. Any value other than 0 in
    // the ini counts as the new look. The answer is kept because OnInitDialog chooses the window's
    // size, fonts and rectangles by it, and these must go on matching.
    if (g_nLgnNewLook < 0) g_nLgnNewLook = GetClientIniInt(u"FUNCCTL", u"newloginbk", 0) != 0 ? 1 : 0;
    return g_nLgnNewLook == 1;
}

CMainFrame* LgnFrame() { return CMainFrame::GetMainFrame(); }

void LgnResetFrame()
{
    if (CMainFrame* f = LgnFrame()) f->ResetData();
}

} // namespace

void RegisterLoginWindow()
{
    SetLoginWindowFactory(&CreateLoginWindow);
    InstallLoginSpeedTester();
    SetServerSpeedDialogRunner([](CWnd* parent) { RunServerSpeedTest(parent); });
    // The uploaded logs are cleaned of the phone number the login used.
    SetLogUploadPhoneSource([] { return CRealDemoLogic::GetInstance()->GetPhoneNumber(); });
}

int IsLoginDoneOnce() { return g_nLoginDoneOnce; }

void ResetLoginLookForTest() { g_nLgnNewLook = -1; }

// Hands an answer from a request thread to the window: the text goes into the locked store and the
// message carries only its length and token. Other message numbers are refused with FALSE before
// anything is stored.
BOOL PostServerListAnswer(HWND login, UINT message, std::string answer)
{
    if (message != WM_LOGIN_TRADE_LIST && message != WM_LOGIN_QUOTE_LIST && message != WM_LOGIN_LIST_DOWNLOADED)
        return FALSE;
    const WPARAM length = answer.size();
    LPARAM token = 0;
    // An empty answer stores nothing and is posted with length 0 and token 0, which tells the
    // handlers that the download brought no list.
    if (length) {
        std::lock_guard<std::mutex> g(g_listAnswerLock);
        token = g_nNextListAnswer++;
        g_listAnswers[token] = std::move(answer);
    }
    return ::PostMessage(login, message, length, token);
}

tagGuestAccount GetGuestAccount()
{
    // The installation decides the guest account; nothing is built in.
    const CString ini = GetClientIniPath();
    // A read takes at most 127 units of the 128, so the text stays terminated; buf[0] is cleared
    // before the buffer is used again for the password.
    char16_t buf[128] = {};
    tagGuestAccount guest;
    GetPrivateProfileStringW(u"GUEST", u"account", u"", buf, 127, ini);
    guest.strAccount = buf;
    buf[0] = 0;
    GetPrivateProfileStringW(u"GUEST", u"password", u"", buf, 127, ini);
    guest.strPassword = buf;
    guest.strAccount.Trim();
    // Both parts or none: a guest account without a password, or with a name that IsSafeUserName
    // refuses, comes back empty, and callers test only strAccount. OnLoginRequest relies on this,
    // because a guest login skips CheckData.
    if (!IsSafeUserName(guest.strAccount) || guest.strPassword.IsEmpty()) return {};
    return guest;
}

// Tells the kind of login from the text alone: 1 is a phone number, 0 an account number, 2 any
// other name. The phone test comes first, so a text that would satisfy both counts as a phone
// number. OnLoginRequest sends 0 to the demo and 2 to the real environment.
int ClassifyLoginAccount(const CString& account)
{
    if (CRealDemoLogic::IsPhoneNumber(account)) return 1;
    return CRealDemoLogic::IsAccountNumber(account) ? 0 : 2;
}

// ---- hooks ------------------------------------------------------------------------------

void CLoginTradeHooks::ShowConnectState(int state, int code)
{
    // The login progress window words the step and relays it to this window
    // (a progress text, or an error text that ends the busy state).
    ShowTradeLoginProgress(state, code);
    if (state == PROGRESS_LOGIN_FAILED || state == PROGRESS_CONNECT_FAILED || state == PROGRESS_GAVE_UP) {
        // Without the progress window nothing relays an error text, so it is posted from here. It
        // goes first: report 1 ends the busy state and shows the text, and report 2 with 0 then
        // resets the frame.
        if (!GetTradeLoginDlg()) {
            const UINT text = state == PROGRESS_LOGIN_FAILED ? IDS_LOGIN_FAILED : IDS_LOGIN_CONNECT_FAILED;
            m_pWnd->PostMessage(WM_LOGIN_TRADE_REPORT, 1, m_pWnd->KeepReportText(LoadLangText(text)));
        }
        m_pWnd->PostMessage(WM_LOGIN_TRADE_REPORT, 2, 0);
    }
}

CString CLoginTradeHooks::GetLoginAccount() const { return CRealDemoLogic::GetInstance()->GetLoginAccount(); }
CString CLoginTradeHooks::GetLoginPassword() const { return CRealDemoLogic::GetInstance()->GetLoginPassword(); }
// Shows nothing itself: report 2 with 1 tells OnTradeReport that the trade session is logged in,
// and the quote side starts from there.
void CLoginTradeHooks::ShowMainWindow() { m_pWnd->PostMessage(WM_LOGIN_TRADE_REPORT, 2, 1); }
void CLoginTradeHooks::ShowReloginPrompt(UINT textId)
{
    if (CMainFrame* f = LgnFrame()) f->ShowReLoginDlg(LoadLangText(textId));
}
void CLoginTradeHooks::ShowMessage(const CString& text)
{
    // The text is kept in the report store and the message carries its token; OnTradeReport shows
    // it in a message box on the window's own turn, not inside the trade side's call.
    m_pWnd->PostMessage(WM_LOGIN_TRADE_REPORT, kLoginReportRefusal, m_pWnd->KeepReportText(text));
}
// Leads to OnNetBreak, which waits kLoginNetBreakMs before the trade module is started again.
void CLoginTradeHooks::RestartLoginStateMachine() { m_pWnd->PostMessage(WM_LOGIN_NETBREAK, 0, 0); }

// SetLoginInfo sets the whole identity at once, so the phone number, password, environment and
// phone flag are read back and passed on unchanged. An equal account changes nothing.
void CLoginTradeHooks::SetLoginAccount(const CString& account)
{
    CRealDemoLogic* logic = CRealDemoLogic::GetInstance();
    if (logic->GetLoginAccount() == account) return;
    logic->SetLoginInfo(logic->GetPhoneNumber(), account, logic->GetLoginPassword(), logic->IsLoginReal(),
                        logic->IsPhoneLogin());
}

void CLoginTradeHooks::SetLoginPassword(const CString& password)
{
    CRealDemoLogic* logic = CRealDemoLogic::GetInstance();
    if (logic->GetLoginPassword() == password) return;
    logic->SetLoginInfo(logic->GetPhoneNumber(), logic->GetLoginAccount(), password, logic->IsLoginReal(),
                        logic->IsPhoneLogin());
}

// The tip line under the login button tells how the login goes.
CString CLoginTradeHooks::GetProgressText() const { return m_pWnd->GetTipText(); }

void CLoginTradeHooks::CloseTradePane() { TradePanes().ShowPositionsPane(0); }

void CLoginTradeHooks::ClearTradePanes() { TradePanes().ClearPanes(); }

// ---- window -----------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgLogin, CDialog)
ON_WM_PAINT()
ON_WM_TIMER()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_COMMAND(IDCANCEL, OnEscape)
ON_MESSAGE(WM_LOGIN_REQUEST, OnLoginRequest)
ON_MESSAGE(WM_LOGIN_DATASOURCE, OnDataSourceCommand)
ON_MESSAGE(WM_LOGIN_TRADE_REPORT, OnTradeReport)
ON_MESSAGE(WM_LOGIN_NETBREAK, OnNetBreak)
ON_MESSAGE(WM_USER + 1, OnDataNotify)
ON_MESSAGE(WM_LOGIN_LANGUAGE, OnLanguageMessage)
ON_MESSAGE(WM_LOGIN_PHONE_ANSWER, OnPhoneAnswer)
ON_MESSAGE(WM_BIND_REAL_RESULT, OnBindAnswer)
ON_MESSAGE(WM_BIND_DEMO_RESULT, OnBindAnswer)
ON_MESSAGE(WM_LOGIN_TRADE_LIST, OnTradeServerList)
ON_MESSAGE(WM_LOGIN_QUOTE_LIST, OnQuoteServerList)
ON_MESSAGE(WM_LOGIN_LIST_DOWNLOADED, OnServerListDownloaded)
ON_MESSAGE(WM_LOGIN_DELETE_ACCOUNT, OnDeleteAccount)
ON_MESSAGE(WM_LOGIN_ACCOUNT_CHANGED, OnAccountChangedMessage)
ON_MESSAGE(WM_NCHITTEST, OnNcHitTest)
ON_MESSAGE(0x226C, OnShowInputs)
ON_MESSAGE(0x28B8, OnAdRefresh)
END_MESSAGE_MAP()

CDlgLogin::CDlgLogin() : CDialog(IDD_DLG_LOGIN, nullptr), m_hooks(this)
{
    m_nLanguage = GetClientIniInt(u"FUNCCTL", u"onlychsimple", 0) ? 0 : CLangPublic::GetInstance()->m_nLangType;
}

CDlgLogin::~CDlgLogin()
{
    // Only this window's own entry is cleared; a newer window that has registered itself in the
    // meantime stays reachable.
    if (g_pLoginWnd == this) g_pLoginWnd = nullptr;
    CRealDemoLogic::GetInstance()->SetPhoneLoginCallback(nullptr);
    // The disclaimer lives as long as the login window.
    DestroyLoginDisclaimer();
    // Destroyed here, while the members and this class's handlers still exist; by the time the
    // base destructor runs they are gone.
    DestroyWindow();
}

CString CDlgLogin::LoadText(UINT id) const { return LoadLangText(id); }

namespace {
// The account box's delete callback: a person clicked an entry's delete mark.
// The window asks and deletes when it handles the message.
int OnAccountItemDelete(HWND hWnd, CNewComboBox* box, int index, const CString&, DWORD_PTR)
{
    // Posted, because the box is still inside its own click handling here, and the deletion asks a
    // question and changes the list. OnDeleteAccount checks the index again when the message
    // arrives.
    if (box && index >= 0 && index < box->GetCount() && IsWindow(hWnd))
        ::PostMessageW(hWnd, WM_LOGIN_DELETE_ACCOUNT, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(box));
    return 0;
}
} // namespace

CString CDlgLogin::LoginButtonText() const
{
    // Two characters stand apart on the wide button ("登  录"); a text in
    // letters keeps them together.
    const CString text = LoadText(IDS_LOGIN_BTN);
    // Code units above 0x2E7F are taken as ideographs, so 登录 becomes 登  录, while a two-letter text
    // such as OK stays as it is. Three or more characters are never spread.
    if (text.GetLength() == 2 && text[0] > 0x2E7F && text[1] > 0x2E7F) return text.Left(1) + u"  " + text.Mid(1);
    return text;
}

// The order matters: the window gets its size first, because the layouts measure the client area;
// the rectangles exist before the controls created in them; and the texts and accounts are filled
// in last, when the controls stand.
BOOL CDlgLogin::OnInitDialog()
{
    CDialog::OnInitDialog();
    g_pLoginWnd = this;
    CDataExchange dx(this, FALSE);
    DDX_Control(&dx, IDC_LOGIN_PASSWORD, m_editPassword);
    if (auto* line = qobject_cast<QLineEdit*>(m_editPassword.GetWidget())) line->setEchoMode(QLineEdit::Password);
    m_bNewLook = LgnNewLook();
    MoveWindow(0, 0, m_bNewLook ? kLoginNewWidth : kLoginClassicWidth,
               m_bNewLook ? kLoginNewHeight : kLoginClassicHeight);
    // The classic rectangles are needed even for the new look: the account box and the button are
    // created in them. The new look replaces the table further down, and PlaceControls then moves
    // the controls to whichever table is in force.
    LayoutClassic();
    m_cmbAccount.Create(CBS_DROPDOWN, m_rcItems[LOGIN_ITEM_ACCOUNT], this, IDC_LOGIN_ACCOUNT);
    m_cmbAccount.SetDeleteItemCallback(this, &OnAccountItemDelete);
    InstallInputRepaint();
    // The login button is a strip of four pictures (normal, hover, pressed,
    // disabled) with the text drawn over it, in the look's colours.
    m_fontLoginButton.CreateFont(m_bNewLook ? 28 : 14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0,
                                 PROOF_QUALITY, 0, m_bNewLook ? u"微软雅黑" : u"宋体");
    m_btnLogin.m_pFont = &m_fontLoginButton;
    m_btnLogin.m_crText = m_bNewLook ? RGB(255, 255, 255) : RGB(55, 47, 23);
    // The button reports its click with WM_LOGIN_REQUEST, so it shares OnLoginRequest with OnOK,
    // the guest link and the command line.
    m_btnLogin.m_nNotifyMsg = WM_LOGIN_REQUEST;
    m_btnLogin.Create(LoginButtonText(), m_rcItems[LOGIN_ITEM_BUTTON], this, IDC_LOGIN_BUTTON);
    m_btnLogin.SetPngImage(GetAppFolder() + (m_bNewLook ? u"img/login-btn2.png" : u"img/login-btn.png"), 4, 1);
    if (m_bNewLook) LayoutNewLook();
    PlaceControls();
    // Tab goes from the account to the password, then to the login button,
    // and round again, as the boxes stand, not in the order they were made
    // (the account box is made after the template's password box).
    if (m_cmbAccount.GetWidget() && m_editPassword.GetWidget() && m_btnLogin.GetWidget()) {
        QWidget::setTabOrder(m_cmbAccount.GetWidget(), m_editPassword.GetWidget());
        QWidget::setTabOrder(m_editPassword.GetWidget(), m_btnLogin.GetWidget());
    }
    OnAdRefresh(kLoginAdKind, 0);
    LgnCenter(GetWidget());
    CState::GetInstance()->AddObserver(GetSafeHwnd());
    CData::GetInstance()->m_dict.AddObserver(GetSafeHwnd());
    CLangPublic::GetInstance()->AddObserver(GetSafeHwnd());
    CConfig* cfg = CConfig::GetInstance();
    // A remembered real account goes before a demo one. This is only the starting value:
    // FillAccountBox below replaces it with the most recently used saved account, so it stays only
    // when there is no saved account to offer.
    if (cfg->m_nRealRemember && !cfg->m_strLastRealUser.IsEmpty()) {
        m_strAccount = cfg->m_strLastRealUser;
        m_bRemember = 1;
    } else if (cfg->m_nDemoRemember && !cfg->m_strLastDemoUser.IsEmpty()) {
        m_strAccount = cfg->m_strLastDemoUser;
        m_bRemember = 1;
    }
    CRealDemoLogic::GetInstance()->SetPhoneLoginCallback(&LgnPhoneLoginCallback);
    // The language menu under the language button; the choice comes back as 0x469.
    if (m_wndLanguageMenu.Create(this, IDC_LOGIN_LANGUAGE_MENU)) {
        m_wndLanguageMenu.m_crBack = RGB(0xFF, 0xFF, 0xFF);
        m_wndLanguageMenu.m_crHover = 0xEDEDED;
        m_wndLanguageMenu.m_crText = 0x555555;
        m_wndLanguageMenu.m_crFrame = 0xC7CC8C;
        m_wndLanguageMenu.m_nItemHeight = 26;
        m_wndLanguageMenu.m_nWidth = 75;
        m_wndLanguageMenu.m_hOwner = GetSafeHwnd();
        m_wndLanguageMenu.m_nNotifyMsg = WM_LOGIN_LANGUAGE;
        m_fontMenu.CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, PROOF_QUALITY, 0, u"宋体");
        m_wndLanguageMenu.m_pFont = &m_fontMenu;
        // Each item shows its language's icon; a missing icon leaves only the name.
        static const UINT kIcons[] = {IDB_LOGIN_LANG_SIMPLIFIED, IDB_LOGIN_LANG_TRADITIONAL, IDB_LOGIN_LANG_ENGLISH};
        for (int i = 0; i < 3; ++i) LoadBitmapResource(m_bmpLanguage[i], kIcons[i]);
        m_wndLanguageMenu.AddItem(u"简体", 1, &m_bmpLanguage[0]);
        if (!GetClientIniInt(u"FUNCCTL", u"onlychsimple", 0)) {
            m_wndLanguageMenu.AddItem(u"繁體", 1, &m_bmpLanguage[1]);
            m_wndLanguageMenu.AddItem(u"English", 1, &m_bmpLanguage[2]);
        }
    }
    // ReloadTexts sets the label from the language table, since the ini labels are not read yet;
    // LoadAccountLabel then reads them and applies the label again.
    ReloadTexts();
    LoadAccountLabel();
    m_cmbAccount.SetWindowText(m_strAccount);
    FillAccountBox();
    // The start report and the version check, once per window.
    SetTimer(TIMER_LOGIN_START_LOG, kStartLogDelayMs);
    StartVersionQuery(GetSafeHwnd());
    return FALSE;
}

// Fills the table of areas, in the order of the LOGIN_ITEM values; the hit test, the painters and
// PlaceControls read it. The empty last entry contains no point, so the hit test never returns it.
// A client width of 0 falls back to the fixed width, so the entries measured from the right edge
// keep sensible places.
void CDlgLogin::LayoutClassic()
{
    CRect client;
    GetClientRect(&client);
    const int w = client.Width() > 0 ? client.Width() : kLoginClassicWidth;
    const CRect table[LOGIN_ITEM_COUNT] = {
        {460, 10, 481, 31},      {485, 10, 506, 31},   {22, 116, 140, 144},  {150, 116, 268, 144},
        {w - 80, 54, w - 5, 77}, {429, 141, 494, 164}, {20, 283, 110, 303},  {32, 12, 244, 30},
        {49, 150, 365, 180},     {200, 98, 300, 121},  {200, 141, 300, 164}, {300, 98, 420, 121},
        {300, 141, 420, 164},    {300, 173, 365, 189}, {241, 215, 434, 247}, {200, 260, w - 5, 280},
        {200, 85, 300, 108},     {300, 85, 420, 185},  {315, 283, 400, 303}, {220, 283, 305, 303},
        {410, 283, 495, 303},    {0, 0, 0, 0}};
    std::copy(std::begin(table), std::end(table), m_rcItems);
}

namespace {
void CreateLinkFont(CFont& font, int height)
{
    font.CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 1, 0, DEFAULT_CHARSET, 0, 0, PROOF_QUALITY, 0, u"");
}
} // namespace

// Makes the three links fit in the current language. The standard places are tried first; if a
// text is wider than its area, the font shrinks one pixel at a time until the row fits or the
// smallest height is reached, and the links are then set from right to left. ReloadTexts calls it
// after the texts change.
void CDlgLogin::FitClassicLinks()
{
    m_nLinkFontHeight = kLoginLinkFontHeight;
    if (m_bNewLook) return;
    // Starts again from the standard rectangles, since an earlier language may have left the links
    // moved; PaintClassic uses both these rectangles and the font height kept here.
    LayoutClassic();
    const int items[] = {LOGIN_ITEM_REGISTER, LOGIN_ITEM_GUEST, LOGIN_ITEM_FORGOT};
    const CString texts[] = {LoadText(60739), LoadText(IDS_LOGIN_GUEST), LoadText(60742)};
    CClientDC dc(this);
    int widths[3] = {};
    auto measure = [&](int height) {
        CFont font;
        CreateLinkFont(font, height);
        CFont* old = dc.SelectObject(&font);
        for (int i = 0; i < 3; ++i) widths[i] = dc.GetTextExtent(texts[i]).cx;
        if (old) dc.SelectObject(old);
    };
    measure(kLoginLinkFontHeight);
    bool fits = true;
    for (int i = 0; i < 3; ++i) fits = fits && widths[i] <= m_rcItems[items[i]].Width();
    if (fits) return;
    // Each link has its mark (12 px) before it and a gap after it; the row
    // runs from the left panel's edge to the window's right margin.
    constexpr int kMark = 12, kGap = 10, kSmallest = 11;
    CRect client;
    GetClientRect(&client);
    const int left = kLoginPanelWidth + 5, right = client.right - 5;
    int height = kLoginLinkFontHeight;
    // The row needs the three texts, a mark before each and two gaps: with widths 60, 70 and 80
    // that is 210 + 36 + 20 = 266 px. The widths are measured anew at each height, as they need
    // not shrink evenly.
    while (height > kSmallest && widths[0] + widths[1] + widths[2] + 3 * kMark + 2 * kGap > right - left)
        measure(--height);
    m_nLinkFontHeight = height;
    int x = right;
    // With a right edge of 505 and widths 60, 70 and 80, the forgot link gets 425 to 505, the
    // guest link 333 to 403 and the register link 251 to 311; the 22 px between them hold the gap
    // and the next mark. The max keeps a row that is still too long from starting inside the left
    // panel.
    for (int i = 2; i >= 0; --i) {
        CRect& r = m_rcItems[items[i]];
        r.right = x;
        r.left = std::max(left + kMark, x - widths[i]);
        x = r.left - kMark - kGap;
    }
}

// The same table for the new look. The caption buttons hang on the right edge and the tip is
// centred, so for a width of 650 it runs from 100 to 550; the input fields have fixed places.
void CDlgLogin::LayoutNewLook()
{
    CRect client;
    GetClientRect(&client);
    const int w = client.Width() > 0 ? client.Width() : kLoginNewWidth;
    const int tipLeft = (w - 450) / 2;
    const CRect table[LOGIN_ITEM_COUNT] = {
        {w - 77, 8, w - 43, 42}, {w - 43, 8, w - 9, 42}, {22, 116, 140, 144},  {150, 116, 268, 144},
        {w - 80, 54, w - 5, 77}, {429, 85, 494, 108},    {20, 366, 110, 386},  {32, 12, 244, 30},
        {49, 150, 365, 180},     {120, 148, 150, 178},   {120, 202, 150, 232}, {166, 149, 484, 174},
        {170, 208, 470, 233},    {166, 252, 256, 268},   {165, 279, 485, 329}, {tipLeft, 336, tipLeft + 450, 360},
        {200, 85, 300, 108},     {300, 85, 420, 185},    {195, 366, 255, 386}, {390, 366, 450, 386},
        {494, 212, 579, 242},    {7, 60, 647, 120}};
    std::copy(std::begin(table), std::end(table), m_rcItems);
}

void CDlgLogin::PlaceControls()
{
    if (m_cmbAccount.GetSafeHwnd()) m_cmbAccount.MoveWindow(m_rcItems[LOGIN_ITEM_ACCOUNT]);
    if (m_editPassword.GetSafeHwnd()) m_editPassword.MoveWindow(m_rcItems[LOGIN_ITEM_PASSWORD]);
    if (m_btnLogin.GetSafeHwnd()) m_btnLogin.MoveWindow(m_rcItems[LOGIN_ITEM_BUTTON]);
}

// Returns the first area that contains the point, so with overlapping areas the lower item number
// wins; -1 means none. The new look does not paint a language button or the environment items, so
// points on their areas count as the advertisement.
int HitTestItems(const CRect (&items)[LOGIN_ITEM_COUNT], CPoint point, bool newLook)
{
    for (int i = 0; i < LOGIN_ITEM_COUNT; ++i) {
        if (!items[i].PtInRect(point)) continue;
        if (newLook && (i == LOGIN_ITEM_LANGUAGE || i == LOGIN_ITEM_ENV_LABEL || i == LOGIN_ITEM_ENV_BOX))
            return LOGIN_ITEM_AD;
        return i;
    }
    return -1;
}

int CDlgLogin::GetHitItem(CPoint point) const { return HitTestItems(m_rcItems, point, m_bNewLook); }

// The top band answers as a caption, so the window can be dragged there. The minimise and close
// areas are left out: as caption they would not send the client mouse messages on which the hover
// and OnLButtonUp depend.
LRESULT CDlgLogin::HitTestBand(CPoint client) const
{
    CRect rc;
    GetClientRect(&rc);
    const bool inBand = client.x >= 0 && client.x < rc.Width() && client.y >= 0 && client.y < kLoginDragBand;
    if (inBand && !m_rcItems[LOGIN_ITEM_MIN].PtInRect(client) && !m_rcItems[LOGIN_ITEM_CLOSE].PtInRect(client))
        return HTCAPTION;
    return HTCLIENT;
}

LRESULT CDlgLogin::OnNcHitTest(WPARAM, LPARAM lParam)
{
    CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
    ScreenToClient(&pt);
    return HitTestBand(pt);
}

LRESULT CDlgLogin::OnShowInputs(WPARAM, LPARAM)
{
    m_cmbAccount.ShowWindow(SW_SHOW);
    m_editPassword.ShowWindow(SW_SHOW);
    Invalidate();
    return 0;
}

LRESULT CDlgLogin::OnAdRefresh(WPARAM kind, LPARAM)
{
    if (kind != kLoginAdKind) return 0;
    std::string text;
    CLoginAdCache::GetInstance()->GetAd(kLoginAdKind, 0, text, m_strAdLink, m_strAdImage);
    InvalidateRect(&m_rcItems[LOGIN_ITEM_AD], TRUE);
    return 0;
}

void CDlgLogin::OpenWebPage(int kind) const { LgnOpenLink(CClientConfig::GetInstance()->GetWebPageUrl(kind).ToUtf8()); }

void CDlgLogin::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    if (m_bNewLook)
        PaintNewLook(mem);
    else
        PaintClassic(mem);
}

// Draws m_bRememberNew, not m_bRemember. The box is 16 px with a 1 px grey edge; the mark is what
// remains after 3 more pixels on each side, an 8 px square.
void CDlgLogin::PaintRemember(CDC& dc, COLORREF textColor)
{
    const CRect& rem = m_rcItems[LOGIN_ITEM_REMEMBER];
    CRect box(rem.left, rem.top, rem.left + 16, rem.top + 16);
    dc.FillSolidRect(&box, RGB(0x88, 0x88, 0x88));
    CRect inner = box;
    inner.DeflateRect(1, 1);
    dc.FillSolidRect(&inner, RGB(0xFF, 0xFF, 0xFF));
    if (m_bRememberNew) {
        inner.DeflateRect(3, 3);
        dc.FillSolidRect(&inner, kLoginLinkColor);
    }
    dc.SetTextColor(textColor);
    CRect text(box.right + 4, rem.top - 2, box.right + 84, rem.top + 18);
    dc.DrawText(LoadText(IDS_LOGIN_REMEMBER), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
}

// Minimise and close: a lighter square only under the mouse, white strokes
// inset from the square's edges.
void CDlgLogin::PaintCaptionButtons(CDC& mem, COLORREF minHover, int inset)
{
    for (int i : {LOGIN_ITEM_MIN, LOGIN_ITEM_CLOSE}) {
        const CRect& r = m_rcItems[i];
        if (m_nHoverItem == i) mem.FillSolidRect(&r, i == LOGIN_ITEM_CLOSE ? kLoginHoverColor : minHover);
        CPen pen(PS_SOLID, 2, RGB(0xFF, 0xFF, 0xFF));
        CPen* op = mem.SelectObject(&pen);
        if (i == LOGIN_ITEM_MIN) {
            mem.MoveTo(r.left + inset, r.CenterPoint().y);
            mem.LineTo(r.right - inset, r.CenterPoint().y);
        } else {
            mem.MoveTo(r.left + inset, r.top + inset);
            mem.LineTo(r.right - inset, r.bottom - inset);
            mem.MoveTo(r.right - inset, r.top + inset);
            mem.LineTo(r.left + inset, r.bottom - inset);
        }
        mem.SelectObject(op);
    }
}

void CDlgLogin::PaintClassic(CDC& mem)
{
    CRect rc;
    GetClientRect(&rc);
    mem.FillSolidRect(&rc, kLoginFaceColor);
    CRect band(0, 0, rc.Width(), kLoginDragBand);
    mem.FillSolidRect(&band, kLoginBandColor);
    // The left panel of the classic background, with the product's name.
    CRect panel(0, kLoginDragBand, kLoginPanelWidth, rc.Height());
    mem.FillSolidRect(&panel, RGB(0xE3, 0xE9, 0xF1));
    CRect accent(0, kLoginDragBand, 4, rc.Height());
    mem.FillSolidRect(&accent, kLoginLinkColor);
    mem.SetBkMode(TRANSPARENT);
    CFont titleFont, song12, song13, link;
    titleFont.CreateFont(16, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, PROOF_QUALITY, 0, u"微软雅黑");
    song12.CreateFont(12, 0, 0, 0, FW_NORMAL, 0, 0, 0, CHINESEBIG5_CHARSET, 0, 0, PROOF_QUALITY, 0, u"宋体");
    song13.CreateFont(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, CHINESEBIG5_CHARSET, 0, 0, PROOF_QUALITY, 0, u"宋体");
    CreateLinkFont(link, m_nLinkFontHeight);
    CFont* old = mem.SelectObject(&titleFont);
    mem.SetTextColor(RGB(0xFF, 0xFF, 0xFF));
    CRect title(16, 0, rc.Width() - 100, kLoginDragBand);
    mem.DrawText(GetWindowTextString(), &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    PaintCaptionButtons(mem, RGB(0x3A, 0x5A, 0x85), 5);
    CFont brand;
    brand.CreateFont(30, 0, 0, 0, FW_BOLD, 0, 0, 0, DEFAULT_CHARSET, 0, 0, PROOF_QUALITY, 0, u"Arial");
    mem.SelectObject(&brand);
    mem.SetTextColor(kLoginBandColor);
    CRect brandRect(0, 120, 180, 170);
    mem.DrawText(u"RAVN5", &brandRect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    mem.SelectObject(&song12);
    mem.SetTextColor(RGB(0x37, 0x2F, 0x17));
    CRect label = m_rcItems[LOGIN_ITEM_ACCOUNT_LABEL];
    mem.DrawText(m_strAccountLabel, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    label = m_rcItems[LOGIN_ITEM_PASSWORD_LABEL];
    mem.DrawText(LoadText(IDS_LOGIN_PASSWORD_LABEL), &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    // The language button with the current language's name.
    CRect lang = m_rcItems[LOGIN_ITEM_LANGUAGE];
    mem.FillSolidRect(&lang, m_nHoverItem == LOGIN_ITEM_LANGUAGE ? RGB(0xDD, 0xE3, 0xEA) : RGB(0xE9, 0xED, 0xF2));
    static const char16_t* const kNames[] = {u"简体", u"繁體", u"English"};
    const int language = std::clamp(m_nLanguage, 0, 2);
    // The icon at the button's top-left corner, the name centred beside it.
    if (m_bmpLanguage[language].GetSafeHandle()) {
        BITMAP bm{};
        m_bmpLanguage[language].GetBitmap(&bm);
        DrawBitmapInRect(&mem, &m_bmpLanguage[language],
                         CRect(lang.left + 5, lang.top + 5, lang.left + 5 + bm.bmWidth, lang.top + 5 + bm.bmHeight));
    }
    CRect name(lang.left + 8, lang.top, lang.right, lang.bottom);
    mem.DrawText(kNames[language], &name, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    for (int i : {LOGIN_ITEM_ACCOUNT, LOGIN_ITEM_PASSWORD}) {
        CRect r = m_rcItems[i];
        r.InflateRect(1, 1);
        mem.FillSolidRect(&r, RGB(0x58, 0x58, 0x58));
    }
    PaintRemember(mem, RGB(0x37, 0x2F, 0x17));
    if (!m_bLinking) {
        mem.SelectObject(&link);
        mem.SetTextColor(RGB(0x88, 0x88, 0x88));
        const std::pair<int, CString> links[] = {{LOGIN_ITEM_GUEST, LoadText(IDS_LOGIN_GUEST)},
                                                 {LOGIN_ITEM_REGISTER, LoadText(60739)},
                                                 {LOGIN_ITEM_FORGOT, LoadText(60742)},
                                                 {LOGIN_ITEM_PROXY, LoadText(7978)}};
        for (const auto& [item, text] : links) {
            CRect r = m_rcItems[item];
            CRect icon(r.left - 12, r.top + 4, r.left, r.top + 16);
            icon.DeflateRect(3, 3);
            mem.FillSolidRect(&icon, kLoginLinkColor);
            mem.DrawText(text, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
    }
    mem.SelectObject(&song13);
    CRect tip = m_rcItems[LOGIN_ITEM_TIP];
    // The dots have precedence: a tip set during a login, such as the connecting text, is stored
    // but not drawn until the busy state ends. GetProgressText still returns it.
    if (m_bLinking) {
        // The busy mark: three dots in place of the status text.
        for (int i = 0; i < 3; ++i) {
            CRect dot(240 + i * 12, 266, 246 + i * 12, 272);
            mem.FillSolidRect(&dot, kLoginLinkColor);
        }
    } else if (!m_strTipText.IsEmpty()) {
        mem.SetTextColor(RGB(0xE6, 0x0A, 0x0A));
        mem.DrawText(m_strTipText, &tip, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    mem.SelectObject(old);
}

void CDlgLogin::PaintNewLook(CDC& mem)
{
    CRect rc;
    GetClientRect(&rc);
    mem.FillSolidRect(&rc, kLoginNewFaceColor);
    mem.SetBkMode(TRANSPARENT);
    CFont font, tipFont;
    font.CreateFont(13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, PROOF_QUALITY, 0, u"微软雅黑");
    tipFont.CreateFont(14, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, PROOF_QUALITY, 0, u"微软雅黑");
    CFont* old = mem.SelectObject(&font);
    mem.SetTextColor(RGB(0xFF, 0xFF, 0xFF));
    CRect title(16, 8, rc.Width() / 2, 42);
    mem.DrawText(GetWindowTextString(), &title, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    PaintCaptionButtons(mem, RGB(0x2E, 0x4C, 0x74), 10);
    // The advertisement, when enabled and its picture is there.
    if (IsLoginAdEnabled() && !m_strAdImage.IsEmpty()) {
        CBitmap ad;
        const QImage picture(QString::fromStdU16String(m_strAdImage.str()));
        // A picture that is missing or cannot be read leaves the plain face. The bitmap is copied
        // without scaling, so one larger than the area is cut off at its right and bottom.
        if (!picture.isNull() && ad.CreateFromImage(picture)) {
            CDC src;
            src.CreateCompatibleDC(&mem);
            CBitmap* ob = src.SelectObject(&ad);
            const CRect& r = m_rcItems[LOGIN_ITEM_AD];
            mem.BitBlt(r.left, r.top, r.Width(), r.Height(), &src, 0, 0, SRCCOPY);
            src.SelectObject(ob);
        }
    }
    // Input backgrounds, labels as text where the label pictures would be.
    for (int i : {LOGIN_ITEM_ACCOUNT, LOGIN_ITEM_PASSWORD}) {
        CRect r = m_rcItems[i];
        r.InflateRect(4, 6);
        mem.FillSolidRect(&r, RGB(0xFF, 0xFF, 0xFF));
    }
    CRect label = m_rcItems[LOGIN_ITEM_ACCOUNT_LABEL];
    label.right += 10;
    mem.DrawText(m_strAccountLabel, &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    label = m_rcItems[LOGIN_ITEM_PASSWORD_LABEL];
    label.right += 10;
    mem.DrawText(LoadText(IDS_LOGIN_PASSWORD_LABEL), &label, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    const std::pair<int, CString> links[] = {{LOGIN_ITEM_FORGOT, LoadText(60742)},
                                             {LOGIN_ITEM_GUEST, LoadText(IDS_LOGIN_GUEST)},
                                             {LOGIN_ITEM_REGISTER, LoadText(60739)},
                                             {LOGIN_ITEM_PROXY, LoadText(7978)}};
    for (const auto& [item, text] : links) {
        CRect r = m_rcItems[item];
        // Centred on its area; a longer text reaches past it on both sides.
        if (item == LOGIN_ITEM_FORGOT || item == LOGIN_ITEM_PROXY) {
            r.right += 40;
            mem.DrawText(text, &r, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        } else {
            r.InflateRect(20, 0);
            mem.DrawText(text, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
    }
    for (int item : {LOGIN_ITEM_GUEST, LOGIN_ITEM_REGISTER}) {
        const CRect& r = m_rcItems[item];
        const int y = r.top + r.Height() / 2;
        CRect left(r.left - 45, y, r.left - 15, y + 1), right(r.right + 15, y, r.right + 45, y + 1);
        mem.FillSolidRect(&left, RGB(0xFF, 0xFF, 0xFF));
        mem.FillSolidRect(&right, RGB(0xFF, 0xFF, 0xFF));
    }
    PaintRemember(mem, RGB(0xDE, 0xE7, 0xFF));
    if (m_bLinking) {
        for (int i = 0; i < 3; ++i) {
            CRect dot(m_rcItems[LOGIN_ITEM_BUTTON].left + 70 + i * 12, m_rcItems[LOGIN_ITEM_TIP].top + 10,
                      m_rcItems[LOGIN_ITEM_BUTTON].left + 76 + i * 12, m_rcItems[LOGIN_ITEM_TIP].top + 16);
            mem.FillSolidRect(&dot, RGB(0xFF, 0xFF, 0xFF));
        }
    } else if (!m_strTipText.IsEmpty()) {
        mem.SelectObject(&tipFont);
        mem.SetTextColor(RGB(0xFF, 0xFF, 0xFF));
        CRect tip = m_rcItems[LOGIN_ITEM_TIP];
        tip.bottom -= 2;
        mem.DrawText(m_strTipText, &tip, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    mem.SelectObject(old);
}

// Repaints only the area left and the area entered; -1 stands for no area and is skipped. A move
// inside the same area returns early, so it causes no repaint.
void CDlgLogin::OnMouseMove(UINT, CPoint point)
{
    const int hit = GetHitItem(point);
    if (hit == m_nHoverItem) return;
    for (int i : {m_nHoverItem, hit})
        if (i >= 0) InvalidateRect(&m_rcItems[i], FALSE);
    m_nHoverItem = hit;
}

// Acts on release, by the place of the release alone. While a login runs, remember, guest,
// register and proxy do nothing, so the account and settings in use do not change under it.
void CDlgLogin::OnLButtonUp(UINT, CPoint point)
{
    const int hit = GetHitItem(point);
    for (int i : {m_nHoverItem, hit})
        if (i >= 0) InvalidateRect(&m_rcItems[i], FALSE);
    m_nHoverItem = hit;
    switch (hit) {
    case LOGIN_ITEM_MIN:
        m_nHoverItem = -1;
        if (GetWidget()) GetWidget()->showMinimized();
        break;
    case LOGIN_ITEM_CLOSE: OnCancel(); break;
    case LOGIN_ITEM_REMEMBER:
        if (!m_bLinking) SetRememberChecked(!m_bRememberNew);
        break;
    case LOGIN_ITEM_GUEST:
        if (!m_bLinking) SendMessage(WM_LOGIN_REQUEST, LOGIN_GUEST, 0);
        break;
    case LOGIN_ITEM_REGISTER:
        if (!m_bLinking) OpenWebPage(1);
        break;
    case LOGIN_ITEM_FORGOT: OpenWebPage(3); break;
    case LOGIN_ITEM_PROXY:
        if (!m_bLinking) OpenProxySettings();
        break;
    case LOGIN_ITEM_LANGUAGE: ToggleLanguageMenu(); break;
    case LOGIN_ITEM_AD:
        if (IsLoginAdEnabled() && !m_strAdLink.empty()) LgnOpenLink(m_strAdLink);
        break;
    default: break;
    }
}

// Sets the user's choice and its painted copy together, since PaintRemember reads only
// m_bRememberNew and LoginDone only m_bRemember. LoginDone writes the config values again and then
// saves the user ini.
void CDlgLogin::SetRememberChecked(bool on)
{
    m_bRemember = m_bRememberNew = on ? 1 : 0;
    // The choice belongs to the environment; unchecking forgets its account.
    CConfig* cfg = CConfig::GetInstance();
    (m_bDemo ? cfg->m_nDemoRemember : cfg->m_nRealRemember) = m_bRemember;
    if (!on) (m_bDemo ? cfg->m_strLastDemoUser : cfg->m_strLastRealUser).Empty();
    InvalidateRect(&m_rcItems[LOGIN_ITEM_REMEMBER], FALSE);
}

void CDlgLogin::OpenProxySettings()
{
    // The trade login progress window that the proxy settings belong to is
    // never shown inside the program, so they open from here, before the
    // login that uses them. The controller reads them at every connect.
    m_nHoverItem = -1;
    CDlgSetWeb dlg(this);
    dlg.DoModal();
}

void CDlgLogin::OnOK() { OnLoginRequest(0, 0); }

void CDlgLogin::OnEscape()
{
    // Escape in the login window (often meant for a list or a field) does not
    // end the program; the close box and the system's close command do.
}

void CDlgLogin::OnCancel()
{
    // Closing the login window ends the application.
    if (CMainFrame* f = LgnFrame()) {
        f->m_bExitApp = 1;
        if (!f->IsWindowVisible()) {
            HideLogin();
            ShowWindow(SW_HIDE);
            f->CloseFrame();
        }
    }
}

// ---- texts, accounts, display ------------------------------------------------------------

void CDlgLogin::ReloadTexts()
{
    // The program's name in the language (the client ini's main title), as
    // the main window has it: the button alone speaks of logging in.
    SetWindowText(CClientConfig::GetInstance()->GetText(TEXT_MAIN_TITLE));
    m_btnLogin.SetWindowText(LoginButtonText());
    m_nLanguage = GetClientIniInt(u"FUNCCTL", u"onlychsimple", 0) ? 0 : CLangPublic::GetInstance()->m_nLangType;
    ApplyAccountLabel();
    FitClassicLinks();
    Invalidate();
    if (GetGoldTraderDlg()) ChangeTradeLanguage(m_nLanguage);
}

void CDlgLogin::RefreshFromConfig()
{
    CConfig* cfg = CConfig::GetInstance();
    SetDemoMode(cfg->IsDemo());
    FillAccountBox();
    if (m_cmbAccount.GetWindowTextString().IsEmpty() && !cfg->GetUserName().IsEmpty())
        m_cmbAccount.SetWindowText(cfg->GetUserName());
}

void CDlgLogin::SetDemoMode(BOOL demo) { m_bDemo = demo ? 1 : 0; }

// Rebuilds the list with the latest account first, selects that one and lets OnAccountChanged fill
// in its password and remember mark. With no account to offer it only sets the focus and leaves
// m_strAccount as it was.
void CDlgLogin::FillAccountBox()
{
    CConfig::GetInstance()->Init();
    LoadAccountList(m_lstAccounts);
    std::stable_sort(m_lstAccounts.begin(), m_lstAccounts.end(), [](const tagAccountItem& a, const tagAccountItem& b) {
        return static_cast<uint64_t>(a.nLastTime) > static_cast<uint64_t>(b.nLastTime);
    });
    m_cmbAccount.ResetContent();
    const tagGuestAccount guest = GetGuestAccount();
    for (const tagAccountItem& a : m_lstAccounts) {
        // The guest account is never offered.
        if (!guest.strAccount.IsEmpty() && a.strName == guest.strAccount) continue;
        m_cmbAccount.AddString(a.strName);
    }
    if (m_cmbAccount.GetCount() == 0) {
        m_cmbAccount.SetFocus();
        return;
    }
    m_cmbAccount.SetCurSel(0);
    m_cmbAccount.GetLBText(0, m_strAccount);
    m_cmbAccount.SetWindowText(m_strAccount);
    OnAccountChanged();
}

// The password and both remember flags are cleared first, so nothing of the previous account is
// left when the new one has no saved password or is not in the list. A saved password is decrypted
// only for an account marked to be remembered.
void CDlgLogin::OnAccountChanged()
{
    m_editPassword.SetWindowText(u"");
    m_strPassword.Empty();
    m_bRemember = 0;
    m_bRememberNew = 0;
    const int sel = m_cmbAccount.GetCurSel();
    if (sel < 0 || sel >= m_cmbAccount.GetCount()) {
        Invalidate(FALSE);
        return;
    }
    CString name;
    m_cmbAccount.GetLBText(sel, name);
    for (const tagAccountItem& a : m_lstAccounts) {
        if (a.strName != name) continue; // case counts: two spellings are two accounts
        if (a.bRemember && !a.strEncrypt.IsEmpty()) {
            m_strPassword = DesDecryptFromHex(a.strEncrypt);
            m_editPassword.SetWindowText(m_strPassword);
        }
        m_bRemember = m_bRememberNew = a.bRemember ? 1 : 0;
        break;
    }
    Invalidate();
}

// A typed change of the name drops the password, so the one filled in for a saved account is not
// sent with another name.
void CDlgLogin::OnAccountEdited()
{
    m_strPassword.Empty();
    m_editPassword.SetWindowText(u"");
}

LRESULT CDlgLogin::OnAccountChangedMessage(WPARAM, LPARAM)
{
    OnAccountChanged();
    return 0;
}

// Handles what the message map does not: one message number, WM_LOGIN_VERSION_FILE, serves two
// downloads told apart by lParam, and the control notices come as WM_COMMAND. The server list's id
// must be tested first, or OnVersionFile would receive that answer.
LRESULT CDlgLogin::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LOGIN_VERSION_FILE && lParam == kServerListRequestId) {
        DeliverServerListAnswer(GetSafeHwnd(), wParam != 0);
        return 0;
    }
    if (message == WM_LOGIN_VERSION_FILE) return OnVersionFile(wParam, lParam);
    if (message == WM_COMMAND && (LOWORD(wParam) == IDC_LOGIN_REAL || LOWORD(wParam) == IDC_LOGIN_DEMO)) {
        // The environment cannot change while a login runs.
        if (!m_bLinking) {
            m_bDemo = LOWORD(wParam) == IDC_LOGIN_DEMO ? 1 : 0;
            SetTipText(CString(), 0);
            Invalidate(FALSE);
        }
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDC_LOGIN_ACCOUNT) {
        if (HIWORD(wParam) == CBN_SELCHANGE) OnAccountChanged();
        if (HIWORD(wParam) == CBN_EDITCHANGE) OnAccountEdited();
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// Deletes one saved account after asking. The list entry goes only when the deletion from the user
// ini has reported 1, so the box does not lose an account that is still on file.
LRESULT CDlgLogin::OnDeleteAccount(WPARAM index, LPARAM)
{
    const int item = static_cast<int>(index);
    if (item < 0 || item >= m_cmbAccount.GetCount()) return 0;
    CString name;
    m_cmbAccount.GetLBText(item, name);
    CString ask;
    ask.Format(LoadText(IDS_LOGIN_DELETE_ASK), name);
    if (ShowMessageBox(ask, LoadText(IDS_LOGIN_DELETE_CAPTION), MB_YESNO | MB_ICONEXCLAMATION) != IDYES) return 0;
    if (DeleteAccountFromUserIni(name) != 1) return 0;
    m_cmbAccount.DeleteOneItem(item);
    if (m_cmbAccount.GetCount() == 0) {
        m_cmbAccount.SetCurSel(-1);
        m_cmbAccount.SetWindowText(u"");
        m_editPassword.SetWindowText(u"");
    } else {
        // The entry that moved up takes the selection, or the new last one when the last was
        // deleted: deleting index 2 of three leaves two entries and selects min(2, 1) = 1;
        // deleting index 0 selects 0 again.
        const int next = std::min(item, m_cmbAccount.GetCount() - 1);
        m_cmbAccount.SetCurSel(next);
        CString text;
        m_cmbAccount.GetLBText(next, text);
        m_cmbAccount.SetWindowText(text);
    }
    m_strPassword = m_editPassword.GetWindowTextString();
    m_strAccount = m_cmbAccount.GetWindowTextString();
    // Reloaded before OnAccountChanged, which looks up the newly selected account's password and
    // remember mark in m_lstAccounts.
    LoadAccountList(m_lstAccounts);
    OnAccountChanged();
    return 0;
}

void CDlgLogin::LoadAccountLabel()
{
    const CString ini = GetClientIniPath();
    char16_t buf[261] = {};
    GetPrivateProfileStringW(u"login-text", u"static-phone", u"", buf, 260, ini);
    m_strAccountLabelText = buf;
    buf[0] = 0;
    GetPrivateProfileStringW(u"login-text", u"static-phone2", u"", buf, 260, ini);
    m_strAccountLabelText2 = buf;
    ApplyAccountLabel();
}

void CDlgLogin::ApplyAccountLabel()
{
    // The installation's own label (first for simplified, second for
    // traditional Chinese) where it gives one, else the language table's.
    if (m_nLanguage == 0 && !m_strAccountLabelText.IsEmpty())
        m_strAccountLabel = m_strAccountLabelText;
    else if (m_nLanguage == 1 && !m_strAccountLabelText2.IsEmpty())
        m_strAccountLabel = m_strAccountLabelText2;
    else
        m_strAccountLabel = LoadText(IDS_LOGIN_ACCOUNT_LABEL);
}

CString CDlgLogin::GetAccountItem(int index) const
{
    CString text;
    m_cmbAccount.GetLBText(index, text);
    return text;
}

void CDlgLogin::HideLogin()
{
    m_cmbAccount.SetFocus();
    SetLinkingState(0);
    LgnCenter(GetWidget());
    ShowWindow(SW_HIDE);
}

void CDlgLogin::ShowLogin()
{
    ShowWindow(SW_SHOW);
    if (GetWidget()) {
        GetWidget()->raise();
        GetWidget()->activateWindow();
        LgnSnapshot(GetWidget(), "login.png");
    }
}

void CDlgLogin::SetLoginParams(const CString& lang, const CString& accountType, const CString& loginName,
                               const CString& password)
{
    FillFromCommandLine(lang, accountType, loginName, password);
}

void CDlgLogin::FillFromCommandLine(const CString& language, const CString&, const CString& account,
                                    const CString& password)
{
    // zh_CN gives simplified (0), a text beginning with en, such as en_US, English (2), and
    // anything else, zh_TW or an empty text included, traditional (1).
    OnLanguageChosen(language.CompareNoCase(u"zh_CN") == 0 ? 0 : (language.Left(2).CompareNoCase(u"en") == 0 ? 2 : 1));
    m_cmbAccount.SetWindowText(account);
    m_editPassword.SetWindowText(password);
    m_bDemo = ClassifyLoginAccount(account) == 2 ? 0 : 1;
    // A link that carries both the account and its password (the web page's
    // "open the client" link) logs in at once.
    if (!account.IsEmpty() && !password.IsEmpty()) PostMessage(WM_LOGIN_REQUEST, 0, 0);
}

void CDlgLogin::ToggleLanguageMenu()
{
    if (!m_wndLanguageMenu.GetSafeHwnd()) return;
    m_wndLanguageMenu.m_nHot = m_nLanguage;
    m_wndLanguageMenu.Invalidate();
    if (m_wndLanguageMenu.IsWindowVisible()) {
        m_wndLanguageMenu.ShowPopup(FALSE, 0, 0);
        return;
    }
    // Below the button, at its left edge; the button itself does not close it.
    const CRect button = m_rcItems[LOGIN_ITEM_LANGUAGE];
    CPoint topLeft(button.left, button.top), bottomRight(button.right, button.bottom);
    ClientToScreen(&topLeft);
    ClientToScreen(&bottomRight);
    m_wndLanguageMenu.m_rcAnchor = CRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    m_wndLanguageMenu.ShowPopup(TRUE, button.left, button.bottom);
}

// Also reached from the command line, with no menu open. Returns 1 when the language was taken; a
// number outside 0 to 2 closes an open menu, changes nothing else and returns 0.
int CDlgLogin::OnLanguageChosen(int index)
{
    if (m_wndLanguageMenu.GetSafeHwnd() && m_wndLanguageMenu.IsWindowVisible())
        m_wndLanguageMenu.ShowPopup(FALSE, 0, 0);
    // The login window speaks the three languages of the tables, like the
    // rest of the program.
    if (index < 0 || index > 2) return 0;
    m_nLanguage = index;
    if (CLangPublic::GetInstance()->m_nLangType != index) CLangPublic::GetInstance()->ChooseLanguage(index);
    ApplyAccountLabel();
    Invalidate();
    return 1;
}

LRESULT CDlgLogin::OnLanguageMessage(WPARAM index, LPARAM) { return OnLanguageChosen(static_cast<int>(index)); }

void CDlgLogin::SetTipText(const CString& text, int kind)
{
    m_strTipText = text;
    m_nTipKind = kind;
    InvalidateRect(&m_rcItems[LOGIN_ITEM_TIP], TRUE);
}

// The switch for the busy state: it locks the account, the password and the button, and m_bLinking
// makes a second request return early. A path that ends a login must call it with 0, or the window
// stays locked. Ending a login leaves m_bLoginEnded alone; starting one clears it, so that
// downloaded server lists may start a server test again.
void CDlgLogin::SetLinkingState(int flag)
{
    m_bLinking = flag ? 1 : 0;
    if (flag) m_bLoginEnded = false; // a new login runs
    m_cmbAccount.EnableWindow(!flag);
    m_editPassword.EnableWindow(!flag);
    m_btnLogin.EnableWindow(!flag);
    Invalidate();
}

void CDlgLogin::FocusPassword() { m_editPassword.SetFocus(); }

CString CDlgLogin::GetAccount() const
{
    CString s = m_cmbAccount.GetWindowTextString();
    s.Trim();
    return s;
}

CString CDlgLogin::GetPassword() const { return m_editPassword.GetWindowTextString(); }

LPARAM CDlgLogin::KeepReportText(const CString& text) { return KeepTradeReportText(text); }

// The window owns the record until OnPhoneAnswer takes it out by its token, and frees it with
// itself if the message never arrives. The message thus carries a number and no pointer.
LPARAM CDlgLogin::KeepPhoneAnswer(std::unique_ptr<tagPhoneLoginResult> record)
{
    const LPARAM token = m_nNextReport++;
    m_phoneAnswers[token] = std::move(record);
    return token;
}

// ---- login request -----------------------------------------------------------------------

LRESULT CDlgLogin::OnLoginRequest(WPARAM wParam, LPARAM)
{
    // The sequence for a login: reload the servers and the log level, take the input, reset the
    // marks of the previous attempt, then choose by the account's kind. LOGIN_GUEST in wParam uses
    // the ini's guest account; any other value uses the boxes.
    CConfig* cfg = CConfig::GetInstance();
    cfg->LoadTradeServers();
    cfg->LoadClientLogLevel();
    if (cfg->m_nClientLogLevel > 0) g_nLogLevel = cfg->m_nClientLogLevel;
    WriteLog(1, u"Login btn Click begin!");
    // A login is already running; the values it works with must not be replaced halfway.
    if (m_bLinking) return 0;
    m_strAccount = m_cmbAccount.GetWindowTextString();
    m_strPassword = m_editPassword.GetWindowTextString();
    if (wParam == LOGIN_GUEST) {
        const tagGuestAccount guest = GetGuestAccount();
        if (guest.strAccount.IsEmpty()) {
            SetTipText(LoadText(IDS_LOGIN_NO_GUEST), 1);
            return 0;
        }
        // CheckData would refuse the guest account's name, so this path leaves it out;
        // GetGuestAccount has already checked the name and that a password exists.
        CState::s_bGuestLogin = true;
        m_strAccount = guest.strAccount;
        m_strPassword = guest.strPassword;
        m_bDemo = 1;
    } else if (!CheckData()) {
        WriteLog(1, u"Login CheckData return!");
        return 0;
    }
    SetTipText(CString(), 0);
    // A first choice, from the environment the window is in. It holds for a phone login; for the
    // other kinds the account's form decides, and both calls are repeated below.
    cfg->SetDemo(m_bDemo != 0);
    if (ISpeedTester* t = GetSpeedTester()) t->SetEnvironment(m_bDemo);
    // Marks of one attempt: a quote test may be repeated once, no trade start is under way yet and
    // no downloaded trade list has been applied. A reconnect flag left at 1 would make
    // OnTradeReport swallow this login's result, so it is cleared too.
    m_bMarketRetry = 0;
    m_bTradeStarted = false;
    GetServerListMarks().m_bDownloadedTradeListApplied = 0;
    CState::GetInstance()->m_nLoginFlowFlag = 0;
    CRealDemoLogic* logic = CRealDemoLogic::GetInstance();
    const int kind = ClassifyLoginAccount(m_strAccount);
    // Only the low byte is kept, so 257 in the ini becomes 1; a missing entry gives 1 too.
    logic->SetCompanyId(GetClientIniInt(u"CONFIGVALUE", u"login-companyid", 1) & 0xFF);
    if (kind == 1 && wParam != LOGIN_GUEST) {
        // The trade account is still unknown, so it is passed empty, and the login goes on in
        // OnPhoneAnswer when the answer comes. The busy state is set before the request, so that
        // even a quick answer finds it.
        logic->SetLoginInfo(m_strAccount, CString(), m_strPassword, 1, 1);
        SetLinkingState(1);
        WriteLog(1, u"[realdemo] login::IsPhoneNumber %s", m_strAccount);
        logic->StartPhoneLogin(m_strAccount, m_strPassword, GetSafeHwnd());
        return 0;
    }
    // From here the name alone decides: an account number (0) or the guest is demo, any other name
    // (2) is real. The config, the speed tester and m_bDemo must agree, since LoginDone files the
    // account by m_bDemo while the data sources take the environment from the config.
    const bool demo = wParam == LOGIN_GUEST || kind == 0;
    WriteLog(1, u"[realdemo] login::IsAccountNumber %s, env=%s", m_strAccount, demo ? u"demo" : u"real");
    m_bDemo = demo ? 1 : 0;
    cfg->SetDemo(demo);
    if (ISpeedTester* t = GetSpeedTester()) t->SetEnvironment(m_bDemo);
    logic->SetLoginMode(0, logic->GetPhoneNumber());
    logic->SetLoginInfo(CString(), m_strAccount, m_strPassword, demo ? 0 : 1, 0);
    _startlogin(!demo, m_strAccount, m_strPassword);
    WriteLog(1, u"Login btn Click !");
    return 0;
}

// Works on m_strAccount and m_strPassword, which the caller has just read from the boxes, and
// trims them. Each refusal except that of the guest's name puts a tip on the window and clears the
// busy state; TRUE means that name and password are present and the name can serve as a folder.
BOOL CDlgLogin::CheckData()
{
    const tagGuestAccount guest = GetGuestAccount();
    CString typed = m_strAccount;
    typed.Trim();
    // The guest account cannot be typed in: the request ends without a tip, and the guest link is
    // the way to use it.
    if (!guest.strAccount.IsEmpty() && typed == guest.strAccount) return FALSE;
    CState::s_bGuestLogin = false;
    m_strAccount.Trim();
    if (m_strAccount.IsEmpty()) {
        SetTipText(LoadText(IDS_LOGIN_NO_ACCOUNT), 1);
        SetLinkingState(0);
        m_cmbAccount.SetFocus();
        return FALSE;
    }
    m_strPassword.Trim();
    if (m_strPassword.IsEmpty()) {
        CString text = LoadText(IDS_LOGIN_NO_PASSWORD);
        if (m_bNewLook) text.Replace(u"\r\n", u" ");
        SetTipText(text, 1);
        SetLinkingState(0);
        m_editPassword.SetFocus();
        return FALSE;
    }
    // A name that could leave the user folder never becomes a path.
    if (!IsSafeUserName(m_strAccount)) {
        SetTipText(LoadText(IDS_LOGIN_FAILED), 1);
        SetLinkingState(0);
        return FALSE;
    }
    return TRUE;
}

// Common to direct logins and those that OnBindAnswer completes: fixes the user and environment in
// the config, points the per-user stores at that user, loads the settings and enters the state
// machine. Returns with a tip when SetCurrentUser refuses the name.
void CDlgLogin::_startlogin(BOOL real, const CString& account, const CString& password)
{
    WriteLog(1, u"[realdemo] login::_startlogin breal=%d, account=%s", real ? 1 : 0, account);
    CRealDemoLogic* logic = CRealDemoLogic::GetInstance();
    // A phone login keeps the phone number as the user's name for folders and the account box; the
    // trade account stays in the account logic, where OnTypeStates(0) reads it.
    const CString name = logic->m_bPhoneLogin ? logic->GetPhoneNumber() : account;
    m_cmbAccount.SetWindowText(name);
    m_editPassword.SetWindowText(password);
    m_strAccount = name;
    m_strPassword = password;
    CConfig* cfg = CConfig::GetInstance();
    cfg->SetDemo(!real);
    // Every per-user path follows the checked login name: the user's ini
    // files, the client store, the formula library and the K-line cache.
    if (!cfg->SetCurrentUser(name, DesEncryptToHex(password), m_bRemember)) {
        SetTipText(LoadText(IDS_LOGIN_FAILED), 1);
        SetLinkingState(0);
        return;
    }
    SetFormulaUserFolderName(name);
    SetKDataCacheDemo(!real);
    if (!logic->m_bPhoneLogin) {
        CClientStore* store = CClientStore::GetInstance();
        store->OpenDb(name);
        // When the default settings are still pending, the user's store is closed, deleted and
        // opened anew, so the user starts without stored values from before.
        if (cfg->IsDefaultSettingPending()) {
            store->CloseDb();
            store->DelUserDb();
            store->OpenDb(name);
        }
    }
    cfg->LoadUserDataInfo();
    cfg->LoadProductTypeSettings();
    // An account the account service has not reported as activated has the
    // non-activated product kind (the service's answer, when it comes, sets
    // the kind itself); without a kind the board offers no product tabs.
    if (cfg->m_nPrdType == 0) cfg->m_nPrdType = cfg->m_nPrdTypeNonAct;
    GetServerListMarks().m_bUserServerIniReady = 0;
    // Counted after the user's files are in force and before OnTypeStates(0), which gives up when
    // the count is 0.
    m_nServerCount = static_cast<int>(GetLoginTradeServers().size());
    OnTypeStates(0);
}

// executelogin: LoginPhoneAnswer.cpp.

LRESULT CDlgLogin::OnPhoneAnswer(WPARAM, LPARAM token)
{
    // The record leaves the map before executelogin runs, so a token works once and the map stays
    // consistent if that call handles further messages.
    auto it = m_phoneAnswers.find(token);
    if (it == m_phoneAnswers.end()) return 0; // not an answer this window was given
    std::unique_ptr<tagPhoneLoginResult> record = std::move(it->second);
    m_phoneAnswers.erase(it);
    executelogin(std::move(record));
    return 0;
}

// Result 0 with a record continues the login with the bound account; 0 without a record is
// ignored, and any other result ends the busy state and shows the record's error text and code, or
// nothing when there is no record.
LRESULT CDlgLogin::OnBindAnswer(WPARAM result, LPARAM lParam)
{
    // Only a record the account logic posted is read.
    std::unique_ptr<tagBindResult> record = CRealDemoLogic::TakeBindRecord(lParam);
    if (result == 0) {
        if (!record) return 0;
        const int real = record->bReal ? 1 : 0;
        const CString account(record->strAccount), password(record->strPassword);
        record.reset();
        CRealDemoLogic* logic = CRealDemoLogic::GetInstance();
        logic->SetLoginInfo(logic->GetPhoneNumber(), account, password, real, 1);
        logic->SetLoginMode(0, logic->GetPhoneNumber());
        _startlogin(real, account, password);
        return 0;
    }
    const CString text = record ? CString(record->strErrorMessage + record->strErrorCode) : CString();
    SetLinkingState(0);
    SetTipText(text, 0);
    return 0;
}

// ---- connection state machine -------------------------------------------------------------

void CDlgLogin::OnTypeStates(int state)
{
    // State 0 starts the trade module. 6 and 8 end the quote wait, by failure and by timeout; 7
    // replaces it with the wait for the dictionary, which 9 ends by timeout; 13 gives up the
    // login. Success has no number here: it comes through LoginDone. Other numbers do nothing.
    switch (state) {
    case 0: {
        if (m_nServerCount < 1) {
            // Nothing to connect to: say so instead of waiting for ever.
            SetTipText(LoadText(IDS_LOGIN_NO_SERVER), 1);
            SetLinkingState(0);
            break;
        }
        SetTipText(LoadText(IDS_LOGIN_LINKING), 0);
        SetLinkingState(1);
        CRealDemoLogic* logic = CRealDemoLogic::GetInstance();
        // The account logic's values go first, because a phone login shows the phone number in the
        // window but logs in with another account. The window's own values are the fallback.
        const CString account = logic->GetLoginAccount().IsEmpty() ? m_strAccount : logic->GetLoginAccount();
        const CString password = logic->GetLoginPassword().IsEmpty() ? m_strPassword : logic->GetLoginPassword();
        WriteLog(1, u"[login]: OnTypeStates StartLinkSrv GoldTrade::start acc=%s,phone=%s,bloginbyphone=%d", account,
                 logic->GetPhoneNumber(), logic->m_bPhoneLogin);
        CConfig* cfg = CConfig::GetInstance();
        const std::vector<tagLoginServer> servers = GetLoginTradeServers();
        // The first listed server is used unless the config names one and a downloaded trade list
        // is in use; without that list a configured host is replaced by the first entry too.
        if (!servers.empty() && (cfg->m_strServerHost.IsEmpty() || !GetServerListMarks().m_bUseDownloadedTradeList)) {
            cfg->m_strServerHost = servers[0].strHost;
            cfg->m_nTradePort = static_cast<uint16_t>(servers[0].nPort);
        }
        cfg->m_strLastEnv = m_bDemo ? u"Demo" : u"Real";
        tagTradeStartParam* param = GetTradeStartParam();
        param->hNotifyWnd = GetSafeHwnd();
        param->nNotifyMsg = WM_LOGIN_TRADE_REPORT;
        param->strProgramFolder = GetAppFolder();
        param->strLoginAccount = account;
        // Set before the start, so a failure reported for it is not dropped by OnTradeReport,
        // which ignores failures when no start is pending.
        m_bTradeStarted = true;
        StartTradeModule(&m_hooks, account.ToUtf8(), password.ToUtf8(), g_nLanguage, 1, cfg->m_strLastEnv);
        break;
    }
    case 6: {
        // A quote failure with no login under way on a shown window (the
        // speed test or connection of a session that a forced logout ended,
        // reporting late) leaves the reason the window gives for that end.
        const bool showFailure = m_bLinking || !IsWindowVisible();
        SetLinkingState(0);
        KillTimer(TIMER_LOGIN_QUOTE);
        if (showFailure) SetTipText(LoadText(IDS_LOGIN_QUOTE_ERROR), 1);
        WriteLog(4, u"ERR: connect market server.");
        ResetDataSources();
        break;
    }
    case 7:
        WriteLog(1, u"Success connect market server, start get init information...");
        KillTimer(TIMER_LOGIN_QUOTE);
        SetTimer(TIMER_LOGIN_DICT, kLoginDictTimeoutMs);
        if (m_bLinking) SetTipText(LoadText(IDS_LOGIN_DICT_LOADING), 0);
        break;
    case 8:
        SetLinkingState(0);
        KillTimer(TIMER_LOGIN_QUOTE);
        ResetDataSources();
        SetTipText(LoadText(IDS_LOGIN_QUOTE_TIMEOUT), 1);
        WriteLog(1, u"ERR: connect market server timeout.");
        break;
    case 9:
        SetLinkingState(0);
        KillTimer(TIMER_LOGIN_DICT);
        SetTipText(LoadText(IDS_LOGIN_DICT_TIMEOUT), 1);
        WriteLog(1, u"ERR: load dictionary timeout.");
        ResetDataSources();
        break;
    case 13:
        SetTipText(LoadText(IDS_LOGIN_ABANDONED), 1);
        SetLinkingState(0);
        break;
    default: break;
    }
}

void CDlgLogin::ResetDataSources()
{
    KillLoginTimers();
    LgnResetFrame();
}

// The network-break, start-log and first-quote timers are not in the list, so a pending reconnect
// goes on when a quote attempt is given up.
void CDlgLogin::KillLoginTimers()
{
    for (UINT_PTR id : {UINT_PTR(102), TIMER_LOGIN_DICT, UINT_PTR(104), TIMER_LOGIN_QUOTE}) KillTimer(id);
}

void CDlgLogin::StartQuoteWait()
{
    // The quote side must answer in time, whatever restarted the test: a
    // login never stays busy for ever.
    SetTimer(TIMER_LOGIN_QUOTE, kLoginQuoteTimeoutMs);
}

// Receives what the hooks and the trade module post. 0, 1 and the refusal carry a text token; 2 is
// the outcome of a trade login, with an lParam other than 0 for success; 3 is a change of the
// trade server's state.
LRESULT CDlgLogin::OnTradeReport(WPARAM wParam, LPARAM lParam)
{
    CState* st = CState::GetInstance();
    switch (wParam) {
    case 0:
    case 1:
    case kLoginReportRefusal: {
        // Only texts handed over through the report store are read; any
        // other value is a number, never a pointer.
        CString text;
        TakeTradeReportText(lParam, text);
        if (wParam == 1) {
            SetLinkingState(0);
            SetTipText(text, text.IsEmpty() ? 0 : 1);
        } else if (wParam == kLoginReportRefusal && !text.IsEmpty()) {
            // A refusal of the trade side (not logged in, market closed, a
            // product that cannot be traded...): the user must see it.
            HostMessageBox(text, 0, nullptr);
        }
        // wParam 0: a progress step of the login progress window (connecting,
        // logging in, the reconnect countdown); the busy mark already shows it.
        break;
    }
    case 2:
        // Report 3 with lParam 0 marked a reconnect; the outcome that follows is used up here, so
        // it neither starts a quote test nor resets the running frame.
        if (st->m_nLoginFlowFlag.load() == 1) {
            st->m_nLoginFlowFlag = 0;
            break;
        }
        if (lParam) {
            st->SetTradeServerState(1);
            // The trade login is over, so a late failure report for it is ignored.
            m_bTradeStarted = false;
            // A session that logged in again on its own after the hand-over
            // has no login waiting for the quote side.
            if (!m_bLinking) break;
            // The trade session is logged in: the quote side follows.
            WriteLog(1, u"Start test market server....");
            // The timeout is set before the test starts, so the wait is bounded even if the test
            // never answers.
            StartQuoteWait();
            SetTipText(LoadText(IDS_LOGIN_QUOTE_LINKING), 0);
            if (CMainFrame* f = LgnFrame()) f->RestartServerTest(0);
        } else {
            // One failed start can bring several failure reports; only the first one resets the
            // window and the frame.
            if (!m_bTradeStarted) break;
            m_bTradeStarted = false;
            SetLinkingState(0);
            LgnResetFrame();
            // The box shows the user's own choice: a failed login saved nothing.
            m_bRememberNew = m_bRemember;
            m_cmbAccount.Invalidate();
            m_editPassword.Invalidate();
        }
        break;
    case 3:
        if (lParam == 0) {
            WriteLog(1, u"Set trade server reconnect state!!!");
            st->m_nLoginFlowFlag = 1;
        }
        st->SetTradeServerState(static_cast<int>(lParam));
        break;
    default: break;
    }
    return 0;
}

LRESULT CDlgLogin::OnNetBreak(WPARAM, LPARAM)
{
    // A new break restarts the same timer, so several within kLoginNetBreakMs lead to one retry.
    SetTimer(TIMER_LOGIN_NETBREAK, kLoginNetBreakMs);
    return 1;
}

// The timer repeats, so it is stopped first. The count is compared before it is raised: from 0,
// kMaxNetRetries + 1 attempts are made, and after them the main frame is sent WM_NET_BREAK
// instead. LoginDone sets the count back to 0.
void CDlgLogin::RetryAfterNetBreak()
{
    KillTimer(TIMER_LOGIN_NETBREAK);
    if (m_nNetRetryCount <= kMaxNetRetries) {
        OnTypeStates(0);
        ++m_nNetRetryCount;
        return;
    }
    CState::GetInstance()->m_nLoginFlowFlag = 0;
    if (CMainFrame* f = LgnFrame()) f->PostMessage(WM_NET_BREAK, IDS_LOGIN_NETBREAK, 0);
}

void CDlgLogin::OnTimer(UINT_PTR id)
{
    // The dictionary and quote timers have no KillTimer here because states 9 and 8 stop them.
    switch (id) {
    case TIMER_LOGIN_DICT: OnTypeStates(9); break;
    case TIMER_LOGIN_QUOTE: OnTypeStates(8); break;
    case TIMER_LOGIN_NETBREAK: RetryAfterNetBreak(); break;
    case TIMER_LOGIN_START_LOG:
        KillTimer(TIMER_LOGIN_START_LOG);
        SendStartLog();
        break;
    case TIMER_LOGIN_FIRST_QUOTE: {
        tagQuote q;
        // Polls the watched product until its quote changes or the time is up. An m_nWatchedPrice
        // of 0 means that no quote has been seen; the first one is logged and remembered, and a
        // later differing value is logged as live.
        int64_t waited = LgnNowMs() - m_nWatchStartMs;
        const bool have = GetQuoteOfTradeSymbol(m_strWatchedProduct, q);
        if (have && m_nWatchedPrice == 0) {
            m_nWatchedPrice = q.U(14) ? q.U(14) : 1;
            WriteLog(1, u"first quote of %s after %d ms, buy %.5f, sell %.5f", CString(m_strWatchedProduct),
                     static_cast<int>(waited), static_cast<double>(q.F(10)), static_cast<double>(q.F(11)));
        } else if (have && q.U(14) != m_nWatchedPrice) {
            WriteLog(1, u"live quote of %s after %d ms", CString(m_strWatchedProduct), static_cast<int>(waited));
            // Pushes the time past the limit, so the block below ends the watch at once: 30001 >
            // 30000.
            waited = kLoginWatchMs + 1;
        }
        if (waited > kLoginWatchMs) {
            KillTimer(TIMER_LOGIN_FIRST_QUOTE);
            // The watch's own subscription ends with it; the views keep theirs.
            DWORD code = 0;
            if (GetQuoteIdByTradeSymbol(m_strWatchedProduct, code) && code) {
                CDataInterface::GetInstance()->m_subscription.RemoveCodes(false, kLoginWatchKey, {code});
                CDataInterface::GetInstance()->SendSubscription(true);
            }
        }
        break;
    }
    default: break;
    }
}

LRESULT CDlgLogin::OnDataNotify(WPARAM code, LPARAM lParam)
{
    CState* st = CState::GetInstance();
    switch (code) {
    case DC_SERVER_STATE:
        // While the window is hidden, changes of the quote connection do not move the login's
        // states, so those of a running session are left alone.
        if (!IsWindowVisible()) break;
        if (st->m_nQuoteServerState.load() == 4)
            OnTypeStates(6);
        else if (st->m_nQuoteServerState.load() == 1)
            OnTypeStates(7);
        break;
    case DC_LOGIN_REFUSED:
        // Only these two codes end the login here. The tip shows the code without its sign in
        // hexadecimal: -4147 becomes 1033 and -4116 becomes 1014.
        if (lParam == -4147 || lParam == -4116) {
            WriteLog(4, u"ERR: login market server.");
            CString tip;
            tip.Format(u"%s-%x)", LoadText(IDS_LOGIN_QUOTE_REFUSED),
                       static_cast<unsigned>(lParam < 0 ? -lParam : lParam));
            SetTipText(tip, 1);
            SetLinkingState(0);
            ResetDataSources();
        }
        break;
    case DC_LANGUAGE:
        SetTipText(CString(), 0);
        ReloadTexts();
        break;
    case DC_DICT_3: LoginDone(); break;
    case DC_SERVER_STATE_REPORT: {
        CDataInterface* di = CDataInterface::GetInstance();
        // State 3 sends the subscription again in any case, state 1 only when something is
        // subscribed, so an empty one is not sent.
        if (st->m_nQuoteServerState.load() == 3)
            di->SendSubscription(false);
        else if (st->m_nQuoteServerState.load() == 1 && !di->m_subscription.GetSubscribedCodes().empty())
            di->SendSubscription(false);
        break;
    }
    default: break;
    }
    return 0;
}

// ---- data-source start ------------------------------------------------------------------------

LRESULT CDlgLogin::OnDataSourceCommand(WPARAM wParam, LPARAM)
{
    // 3 goes straight to LoginDone, 2 starts the data sources with the frame's quote servers, and
    // other values do nothing.
    if (wParam == 3) {
        LoginDone();
        return 1;
    }
    if (wParam != 2) return 1;
    CMainFrame* frame = LgnFrame();
    std::vector<tagDataSourceServer> servers;
    if (frame)
        for (const tagQuoteServerEntry& e : frame->GetQuoteServerList())
            servers.push_back({e.nKind, e.strAddress, e.nPort});
    if (servers.empty()) {
        // An empty list gets one more server test per login request. The second time the login
        // ends with an error, so the test and this handler do not restart each other for ever.
        if (!m_bMarketRetry) {
            m_bMarketRetry = 1;
            if (frame) frame->RestartServerTest(1);
        } else {
            SetTipText(LoadText(IDS_LOGIN_QUOTE_ERROR), 1);
            SetLinkingState(0);
            WriteLog(4, u"ERR: test connect market server.");
            LgnResetFrame();
        }
        return 0;
    }
    // The libraries check the quote server against the trust of the
    // environment being logged in to.
    const ravn5tls::TlsTrust trust = ravn5tls::ReadTlsTrust(CConfig::GetInstance()->GetEnvServerIniPath().GetString());
    SetKDataServerTrust(trust.caFile.c_str(), trust.pinSha256.c_str());
    // The market stores hand the libraries' data over through their window,
    // which must exist before the first dictionary arrives.
    CData::GetInstance()->Init();
    // The record carries the servers and the environment, 1 for demo; the trust and the market
    // stores must be set up before Start, as above.
    const std::vector<uint8_t> record = BuildServerRecord(servers, CConfig::GetInstance()->IsDemo() ? 1 : 0);
    CDataSourceStarter::GetInstance()->Start(record);
    return 1;
}

// Starts the data sources again with the given server moved to the front of the frame's list;
// without a frame there is no list and nothing happens.
void CDlgLogin::RestartDataSources(const CString& host, int port)
{
    CMainFrame* frame = LgnFrame();
    if (!frame) return;
    std::vector<tagDataSourceServer> servers;
    for (const tagQuoteServerEntry& e : frame->GetQuoteServerList())
        servers.push_back({e.nKind, e.strAddress, e.nPort});
    CDataSourceStarter::GetInstance()->Start(
        BuildServerRecord(PutServerFirst(servers, host, port), CConfig::GetInstance()->IsDemo() ? 1 : 0));
}

void CDlgLogin::SetChosenTradeServer(const CString& host, uint16_t port)
{
    CConfig* cfg = CConfig::GetInstance();
    // The host and port must be in the config before ReconnectTradeSide, which starts from the
    // configured host.
    cfg->m_nServerChosen = 1;
    cfg->m_strServerHost = host;
    cfg->m_nTradePort = port;
    // The trade side starts again against the chosen server (its host
    // rotation starts at the configured one).
    if (CGoldTraderDlg* c = GetGoldTraderDlg(); c && c->GetSafeHwnd()) c->ReconnectTradeSide();
}

// ---- server lists -----------------------------------------------------------------------------

LRESULT CDlgLogin::OnTradeServerList(WPARAM length, LPARAM token)
{
    const std::string text = LgnTakeListAnswer(token);
    tagServerListMarks& marks = GetServerListMarks();
    // A list that parses is marked as in use and a server test follows; otherwise the mark is
    // withdrawn, so OnTypeStates(0) goes back to the first listed server, and the trade module is
    // reset.
    if (length && !text.empty() && ParseServerListAnswer(text.data(), text.size(), false) == SERVER_LIST_OK) {
        marks.m_bUseDownloadedTradeList = 1;
        marks.m_bDownloadedTradeListApplied = 1;
        if (CMainFrame* f = LgnFrame()) f->StartServerTest(1);
        WriteLog(1, u"Login With backini!");
        return 1;
    }
    marks.m_bUseDownloadedTradeList = 0;
    GetTradeStartParam();
    ResetTradeModule();
    return 0;
}

// A usable list goes on as data-source command 2, posted so that it runs after this handler;
// anything else counts as a failed quote connection, state 6.
LRESULT CDlgLogin::OnQuoteServerList(WPARAM length, LPARAM token)
{
    const std::string text = LgnTakeListAnswer(token);
    if (length && !text.empty() && ParseServerListAnswer(text.data(), text.size(), false) == SERVER_LIST_OK) {
        PostMessage(WM_LOGIN_DATASOURCE, 2, 0);
        WriteLog(1, u"Marekt Server Login With backini!");
        return 1;
    }
    OnTypeStates(6);
    return 0;
}

LRESULT CDlgLogin::OnServerListDownloaded(WPARAM length, LPARAM token)
{
    const std::string text = LgnTakeListAnswer(token);
    tagServerListMarks& marks = GetServerListMarks();
    // A downloaded text must parse to count. With length 0 nothing new came, and a user server
    // file that already exists is accepted; the error_code overload makes a failing check count as
    // absent instead of throwing.
    if (length) {
        marks.m_bUserServerIniReady =
            !text.empty() && ParseServerListAnswer(text.data(), text.size(), true) == SERVER_LIST_OK ? 1 : 0;
    } else {
        const CString ini = GetUserServerIniPath();
        std::error_code ec;
        marks.m_bUserServerIniReady =
            !ini.IsEmpty() && std::filesystem::exists(std::filesystem::path(ini.ToUtf8()), ec) ? 1 : 0;
    }
    // Once a login has ended (the frame may still wait for the disclaimer),
    // a list that comes now waits for the next login: a server test would
    // move the running session and run the login's end a second time.
    if (m_bLoginEnded || CConfig::GetInstance()->m_bAppLoggedIn) return 0;
    if (CMainFrame* f = LgnFrame()) f->StartServerTest(0);
    return 0;
}

// ---- completion ---------------------------------------------------------------------------------

void CDlgLogin::LoginDone()
{
    // Called for each DC_DICT_3 notice and for data-source command 3, so it first works out
    // whether a login is really waiting. After the checks come the settings, the pages, hiding the
    // window, the time zone, the first-use questions and the main frame, and only then is the
    // account saved. An early return before that point saves no account.
    CState* st = CState::GetInstance();
    const int quote = st->m_nQuoteServerState.load();
    if (quote != 1 && quote != 3) return;
    KillTimer(TIMER_LOGIN_DICT);
    KillTimer(TIMER_LOGIN_QUOTE);
    LoginDoneAccountKind(m_strAccount);
    // A session that came back after a break already has its window and settings; the flag is used
    // up and the rest is skipped.
    if (st->m_nLoginFlowFlag.load() == 1 || quote == 3) {
        st->m_nLoginFlowFlag = 0;
        return;
    }
    if (!m_bLinking && !IsWindowVisible()) return; // no login is waiting for this dictionary
    CConfig* cfg = CConfig::GetInstance();
    LoginDonePreferences();
    cfg->LoadUserConfig();
    // Favourites of products the dealer no longer lists are dropped.
    CData::GetInstance()->m_ziXuan.PurgeUnknownCodes();
    LoginDoneReloadPages();
    cfg->NotifyFormulasChanged();
    cfg->NotifyColumnsChanged();
    cfg->NotifyUserSettingsLoaded();
    cfg->m_bLoginRecorded = 1;
    // A successful login starts the network-break retries afresh.
    m_nNetRetryCount = 0;
    SetLinkingState(0);
    SetTipText(CString(), 0);
    m_editPassword.SetWindowText(u"");
    HideLogin();
    // Set before the questions below, during which a downloaded server list can arrive;
    // OnServerListDownloaded then does not start a server test.
    m_bLoginEnded = true;
    CSorvandApp* app = CSorvandApp::GetApp();
    CMainFrame* frame = LgnFrame();
    // The user's display time zone before any question is asked: what shows
    // meanwhile (the welcome notice's pop-up) tells its time in it.
    LoginDoneSyncTimeZone();
    if (frame && !frame->IsWindowVisible() && NeedFirstUseDefaultSetting()) {
        // A user who never confirmed the display defaults chooses them once,
        // before the frame shows.
        frame->m_bFirstRunDialog = 1;
        ShowFirstUseDefaultSetting(frame);
        frame->m_bFirstRunDialog = 0;
        if (frame->IsWindowVisible()) frame->ApplyUserTheme();
    }
    if (frame && !frame->IsWindowVisible()) {
        // The disclaimer, when due, comes first; agreeing to it shows the frame.
        CDlgLoginSM* disclaimer = IsLoginDisclaimerDue(IsLoginVisible()) ? GetLoginDisclaimer() : nullptr;
        if (disclaimer) {
            ShowLoginDisclaimer(disclaimer);
        } else {
            CUserUsageHabit::GetInstance()->SetMzsmLastTime();
            // OnLoginSucceeded takes over when no disclaimer is asked. If it fails, the login
            // window comes back and the account is not saved.
            if (!app || !app->OnLoginSucceeded()) {
                ShowLogin();
                return;
            }
        }
    }
    // The last account of the environment just used.
    if (m_bDemo) {
        cfg->m_strLastDemoUser = m_bRemember ? m_strAccount : CString();
        cfg->m_nDemoRemember = m_bRemember;
    } else {
        cfg->m_strLastRealUser = m_bRemember ? m_strAccount : CString();
        cfg->m_nRealRemember = m_bRemember;
    }
    cfg->SaveAccountToUserIni();
    // The account centre's server list for this user, kept for the next login.
    if (!m_pServerList) m_pServerList = std::make_unique<CHttpFileDownload>();
    // The download is a member because it runs on after this call; its answer comes later as
    // WM_LOGIN_LIST_DOWNLOADED, and m_bLoginEnded keeps that from starting a test.
    AskServerList(*m_pServerList, GetSafeHwnd(), cfg->GetUserName());
    g_nLoginDoneOnce = 1;
    ++m_nLoginDone;
    CTradeData* trade = CTradeData::GetInstance();
    WriteLog(1, u"Login done: account=%s products=%d accounts=%d", m_strAccount,
             static_cast<int>(trade->GetProductsCopy().size()), static_cast<int>(trade->GetAccountList().size()));
    if (frame) LgnSnapshot(frame->GetWidget(), "mainframe.png");
    const auto products = trade->GetProductsCopy();
    if (!products.empty() && products.begin()->second) {
        // The store keys products by their source (the quote code's text);
        // the watch asks for the quote by the trade symbol.
        m_strWatchedProduct = products.begin()->second->strTradeName;
        m_nWatchStartMs = LgnNowMs();
        m_nWatchedPrice = 0;
        // Subscribed while watched, so that the watch sees the stream itself.
        DWORD code = 0;
        // A product whose quote code is not known yet is watched without a subscription of its
        // own.
        if (GetQuoteIdByTradeSymbol(m_strWatchedProduct, code) && code) {
            CDataInterface::GetInstance()->m_subscription.AddCodes(false, kLoginWatchKey, {code});
            CDataInterface::GetInstance()->SendSubscription(true);
        }
        SetTimer(TIMER_LOGIN_FIRST_QUOTE, 20);
    }
    ReportBehaviorEvent("Main", "Login", "", "");
}
