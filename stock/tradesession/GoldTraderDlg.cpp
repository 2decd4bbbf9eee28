// The controller window: module start, session open, server lists, the
// session life cycle and the timers.
#include "tradesession/GoldTraderDlg.h"

#include "win/AppFolder.h"
#include "core/Config.h"
#include "win/Gdi.h"
#include "core/HttpRequest.h"
#include "core/ImageHelpers.h"
#include "win/ImageList.h"
#include "widgets/MemDCLy.h"
#include "platform/TextRes.h"
#include "core/Log.h"
#include "win/Profile.h"
#include "win/Sync.h"
#include "core/UserName.h"
#include "tradesession/TradeData.h"
#include "tls/TlsChannel.h"
#include "platform/ClientStore.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <cstdlib>
#include <ctime>

int64_t g_tradeClockMs = 0;
tagTradeLoginInfo g_tradeLoginInfo;
int g_nWebLangSelector = 2;
int g_bLoginSwitchingAccount = 0;

namespace {

CGoldTraderDlg* g_pController = nullptr;

std::string Narrow(const CString& s)
{
    return s.ToUtf8();
}

} // namespace

// The address of the first network adapter (by name order, the loopback
// left out) as "%02X-%02X-%02X-%02X-%02X-%02X"; empty when none can be read.
CString GetMacAddress()
{
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator("/sys/class/net", ec))
        if (e.path().filename() != "lo") names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    for (const std::string& n : names) {
        std::FILE* f = std::fopen(("/sys/class/net/" + n + "/address").c_str(), "r");
        if (!f) continue;
        unsigned b[6] = {};
        const int got = std::fscanf(f, "%x:%x:%x:%x:%x:%x", &b[0], &b[1], &b[2], &b[3], &b[4], &b[5]);
        std::fclose(f);
        if (got != 6 || (b[0] | b[1] | b[2] | b[3] | b[4] | b[5]) == 0) continue;
        CString text;
        text.Format(u"%02X-%02X-%02X-%02X-%02X-%02X", b[0], b[1], b[2], b[3], b[4], b[5]);
        return text;
    }
    return CString();
}

namespace {

} // namespace

BEGIN_MESSAGE_MAP(CGoldTraderDlg, CWnd)
    ON_WM_TIMER()
    ON_WM_PAINT()
    ON_WM_SIZE()
    ON_MESSAGE(WM_TRADE_RECONNECT_NOW, OnReconnectNow)
    ON_MESSAGE(WM_TRADE_SHOW_ERROR, OnShowErrorText)
    ON_MESSAGE(WM_TRADE_START_CONNECT, OnStartConnect)
    ON_MESSAGE(WM_TRADE_KEEPALIVE, OnKeepaliveAnswer)
    ON_MESSAGE(WM_TRADE_CONNECT0, OnConnect)
    ON_MESSAGE(WM_TRADE_CONNECT1, OnConnect)
    ON_MESSAGE(WM_TRADE_DISCONNECT0, OnDisconnect)
    ON_MESSAGE(WM_TRADE_DISCONNECT1, OnDisconnect)
    ON_MESSAGE(WM_TRADE_LOGIN0, OnLogin)
    ON_MESSAGE(WM_TRADE_LOGIN1, OnLogin)
    ON_MESSAGE(WM_TRADE_KICKOUT, OnKickOut)
    ON_MESSAGE(WM_TRADE_COMMAND, OnTradeCommand)
    ON_MESSAGE(WM_TRADE_PUSH, OnPushMessage)
END_MESSAGE_MAP()

CGoldTraderDlg::CGoldTraderDlg(const CString& env) : m_strEnv(env)
{
    m_tick = [] { return GetTickCount(); };
}

CGoldTraderDlg::~CGoldTraderDlg()
{
    // The library's threads are joined before this object's handler base goes.
    if (m_pSession) {
        m_pSession->Close();
        m_pSession = nullptr;
    }
    if (g_pController == this) g_pController = nullptr;
}

BOOL CGoldTraderDlg::Create()
{
    // A hidden top-level window: it only receives messages and timers until
    // someone shows it, and then paints its panel.
    if (!CreateWnd(nullptr, CRect(0, 0, 501, 164), u"", false)) return FALSE;
    OnInitDialog();
    return TRUE;
}

void CGoldTraderDlg::OnInitDialog()
{
    m_strErrorFormat = CTextRes::GetInstance()->LoadStringW(60751);
    if (m_strErrorFormat.IsEmpty()) m_strErrorFormat = u"Trading session error";
    InitTradeState();
    OpenTradeSession();
    CreatePanelResources();
    LayoutPanel(501, m_bExpanded ? 164 : 90);
    StartTimer(TIMER_PARENT_CHECK, 1000);
}

void CGoldTraderDlg::OnClose()
{
    for (UINT_PTR id : std::vector<UINT_PTR>(m_activeTimers)) StopTimer(id);
    if (m_pSession) {
        if (m_nSessionState[0] == 3) m_pSession->LogOut2(m_nAccountId, CTradeData::GetInstance()->m_nLoginCompanyId);
        m_pSession->Close();
        m_pSession = nullptr;
    }
    m_nSessionState[0] = m_nSessionState[1] = 0;
}

// ---------------------------------------------------------------------------
// timers

void CGoldTraderDlg::StartTimer(UINT_PTR id, UINT ms)
{
    if (!IsTimerActive(id)) m_activeTimers.push_back(id);
    if (m_bRealTimers && m_hWnd) SetTimer(id, ms);
}

void CGoldTraderDlg::StopTimer(UINT_PTR id)
{
    for (auto it = m_activeTimers.begin(); it != m_activeTimers.end(); ++it)
        if (*it == id) {
            m_activeTimers.erase(it);
            break;
        }
    if (m_hWnd) KillTimer(id);
}

bool CGoldTraderDlg::IsTimerActive(UINT_PTR id) const
{
    for (UINT_PTR t : m_activeTimers)
        if (t == id) return true;
    return false;
}

void CGoldTraderDlg::Progress(int state, int code)
{
    m_nProgress = state;
    m_nProgressCode = code;
    m_pHooks->ShowConnectState(state, code);
}

// ---------------------------------------------------------------------------
// panel layout and hit test

void CGoldTraderDlg::LayoutPanel(int width, int height)
{
    const CRect client(0, 0, width, height);
    for (CRect& r : m_rcItems) r = CRect();
    m_rcItems[0] = CRect(client.right - 19, 4, client.right - 4, 19);
    m_rcItems[16] = CRect(m_rcItems[0].left - 16, 4, m_rcItems[0].right - 16, 19);
    const bool english = g_nWebLangSelector == 1;
    // Items 14 .. 11 from the right, left of the expand button.
    int right = m_rcItems[16].left - 4;
    for (int item = 14; item >= 11; --item) {
        const int w = english ? (item == 14 ? 60 : 43) : 40;
        m_rcItems[item] = CRect(right - w, 5, right, 20);
        right -= english ? w + 5 : 45;
    }
    const int shift = english ? 45 : 0;
    m_rcItems[15] = CRect(client.left + 91 + shift, 5, client.left + 141 + shift, 20);
    m_rcTradeWnd = m_bExpanded ? CRect(client.left + 1, 21, client.right - 3, 157)
                               : CRect(client.left + 1, 19, client.right - 3, 85);
    const int cx = (client.left + client.right) / 2, cy = (client.top + client.bottom) / 2;
    const int top = cy + 9 - 21 / 2;
    m_rcReconnect = CRect(cx - 33, top, cx - 33 + 69, top + 23);
}

int CGoldTraderDlg::HitTestPanel(const CPoint& pt)
{
    const int width = m_rcItems[0].right + 4;
    const CRect strip(1, 1, width - 1, 21);
    if (!strip.PtInRect(pt)) return kHitClient;
    for (int item : {0, 11, 12, 13, 14, 15, 16})
        if (m_rcItems[item].PtInRect(pt)) return kHitClient;
    if (m_nHoverItem != -1) {
        m_nHoverItem = -1;
        m_bPressed = 0;
        if (m_hWnd) Invalidate();
    }
    return kHitCaption;
}

// ---------------------------------------------------------------------------
// panel painting

namespace {

constexpr COLORREF kPanelBack = 0xC7D0D4;
constexpr COLORREF kTitleBack = 0xA54932;
constexpr COLORREF kItemText = RGB(255, 255, 255);
constexpr COLORREF kItemHover = 0x00FFFF;
constexpr COLORREF kItemPressed = 0x80FF00;

void FrameSolid(CDC& dc, const CRect& r, COLORREF color)
{
    dc.FillSolidRect(r.left, r.top, r.Width(), 1, color);
    dc.FillSolidRect(r.left, r.bottom - 1, r.Width(), 1, color);
    dc.FillSolidRect(r.left, r.top, 1, r.Height(), color);
    dc.FillSolidRect(r.right - 1, r.top, 1, r.Height(), color);
}

// Face 0 normal, 1 hovered, 2 hovered and pressed.
int FaceState(int hover, int pressed, int item)
{
    if (hover != item) return 0;
    return pressed ? 2 : 1;
}

} // namespace

void CGoldTraderDlg::CreatePanelResources()
{
    auto makeFont = [](int height, int weight, BYTE underline) {
        auto font = std::make_unique<CFont>();
        font->CreateFont(height, 0, 0, 0, weight, FALSE, underline, FALSE, CHINESEBIG5_CHARSET, 0, 0, PROOF_QUALITY,
                         FF_SWISS, u"宋体");
        return font;
    };
    m_fontBold = makeFont(13, FW_BOLD, FALSE);
    m_fontUnderline = makeFont(12, 400, TRUE);
    // A missing bitmap leaves its list empty: that button is then not drawn.
    auto makeList = [](UINT bitmapId, int grow) {
        auto list = std::make_unique<CImageList>();
        list->Create(16, 16, ILC_COLOR24 | ILC_MASK, 0, grow);
        CBitmap bitmap;
        if (LoadBitmapResource(bitmap, bitmapId)) list->Add(&bitmap, RGB(255, 255, 255));
        else WriteLog(1, u"panel bitmap %u missing", bitmapId);
        return list;
    };
    m_imgClose = makeList(33522, 3);
    m_imgExpand = makeList(450, 8);
}

void CGoldTraderDlg::OnSize(UINT, int cx, int cy)
{
    LayoutPanel(cx, cy);
    Invalidate();
}

void CGoldTraderDlg::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    if (rc.Width() <= 0 || rc.Height() <= 0) return;
    if (!m_fontBold) CreatePanelResources();
    CMemDCLy dc(&paint, rc);
    CTextRes* texts = CTextRes::GetInstance();

    dc.FillSolidRect(&rc, kPanelBack);
    FrameSolid(dc, rc, RGB(0, 0, 0));
    const CRect title(2, 2, rc.right - 2, 21);
    dc.FillSolidRect(&title, kTitleBack);
    FrameSolid(dc, title, kPanelBack);

    dc.SetBkMode(TRANSPARENT);
    CFont* oldFont = dc.SelectObject(m_fontBold.get());
    dc.SetTextColor(kItemText);
    CRect titleText(5, 4, 125, 24);
    dc.DrawText(texts->LoadStringW(12000, 1), &titleText, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);

    dc.SelectObject(m_fontUnderline.get());
    static constexpr UINT kItemTexts[] = {12003, 12006, 12009, 12066};
    for (int item = 11; item <= 15; ++item) {
        const UINT id = item == 15 ? (m_bMiniMode ? 40363 : 40360) : kItemTexts[item - 11];
        const int state = FaceState(m_nHoverItem, m_bPressed, item);
        dc.SetTextColor(state == 2 ? kItemPressed : state == 1 ? kItemHover : kItemText);
        CRect r = m_rcItems[item];
        dc.DrawText(texts->LoadStringW(id, 1), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }

    const int closeFace = FaceState(m_nHoverItem, m_bPressed, 0);
    if (closeFace < m_imgClose->GetImageCount())
        m_imgClose->Draw(&dc, closeFace, m_rcItems[0].TopLeft(), ILD_TRANSPARENT);
    const int expandFace = FaceState(m_nHoverItem, m_bPressed, 16) + (m_bExpanded ? 0 : 3);
    if (expandFace < m_imgExpand->GetImageCount())
        m_imgExpand->Draw(&dc, expandFace, m_rcItems[16].TopLeft(), ILD_TRANSPARENT);

    // The status line, centred below the title (the trade window covers it
    // once it is shown).
    dc.SelectObject(m_fontBold.get());
    dc.SetTextColor(RGB(0, 0, 0));
    CRect status(rc.left + 1, 21, rc.right - 1, rc.bottom - 1);
    dc.DrawText(GetStatusLine(), &status, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if (oldFont) dc.SelectObject(oldFont);
}

// ---------------------------------------------------------------------------
// the panel's status line

CString CGoldTraderDlg::GetStatusLine() const
{
    CTextRes* tr = CTextRes::GetInstance();
    switch (m_nSessionState[0]) {
    case 0:
        if (m_bAutoReconnect) {
            CString text;
            text.Format(tr->LoadStringW(23221).GetString(), m_nReconnectCountdown);
            return text;
        }
        if (!m_bKickedOut) return m_pHooks->GetProgressText();
        return tr->LoadStringW(m_nKickReason == 1 ? 32027 : 12012);
    case 1: return tr->LoadStringW(12015);
    case 2: return tr->LoadStringW(12018);
    default: return tr->LoadStringW(8839);
    }
}

// ---------------------------------------------------------------------------
// session open and server lists

void CGoldTraderDlg::InitTradeState()
{
    for (int i = 0; i < 2; ++i) {
        m_nSessionState[i] = 0;
        m_nHostTries[i] = 0;
        m_dwLastKeepalive[i] = 0;
    }
    m_bListVersionKnown = m_bSymbolListComplete = m_bTradeTimeListComplete = 0;
    m_bDealsComplete = m_bPositionsComplete = m_bOrdersComplete = 0;
    m_bAllListsRequested = false;
    m_nGroupId = -1;
    g_tradeLoginInfo.Reset();
    ravn5::CGroupSymbolListAckCmd::Shared().Free();
    ravn5::CGroupTradeTimeListAckCmd::Shared().Free();
}

void CGoldTraderDlg::OpenTradeSession()
{
    if (!m_pSession) m_pSession = CZqConSession::Open(this);
    m_pSession->SetTradeData(CTradeData::GetInstance());
    m_nProgress = -1;
    m_bAutoReconnect = 0;
    m_bKickedOut = 0;
    m_nKickReason = 0;
    LoadServerLists();
}

CString CGoldTraderDlg::EnvServerIni() const
{
    return m_strServerIni.IsEmpty() ? CConfig::GetInstance()->GetEnvServerIniPath() : m_strServerIni;
}

CString CGoldTraderDlg::ChooseServerIni() const
{
    if (!m_strServerIni.IsEmpty()) return m_strServerIni;
    CConfig* cfg = CConfig::GetInstance();
    // The built-in list wins; else a downloaded list of the account.
    // The account name becomes a folder name: one that could leave "config"
    // falls back to the environment's list.
    if (!cfg->m_nBackupList && cfg->m_nServerListFlag && IsSafeUserName(cfg->GetUserName()))
        return GetAppFolder() + u"config/" + cfg->GetUserName() + u"/zqsvr.ini";
    return cfg->GetEnvServerIniPath();
}

static int ReadCount(const CString& ini, const char16_t* section)
{
    const int n = static_cast<int>(GetPrivateProfileIntW(section, u"count", 1, ini));
    // A count of 0 or below is taken as one host (the random pick needs one).
    return n >= 1 ? (n > 1000 ? 1000 : n) : 1;
}

void CGoldTraderDlg::LoadServerLists()
{
    const CString ini = ChooseServerIni();
    for (int i = 0; i < 2; ++i) {
        m_nSessionState[i] = 0;
        m_nHostIndex[i] = 1;
        m_nHostCount[i] = ReadCount(ini, i == 0 ? u"ZQGAMESVR" : u"ZQMARKETSVR");
        m_nHostTries[i] = 0;
    }
    std::srand(static_cast<unsigned>(GetTickCount()));
    m_nHostCount[1] = ReadCount(EnvServerIni(), u"ZQMARKETSVR");
    m_nHostIndex[1] = std::rand() % m_nHostCount[1] + 1;
    m_nHostIndex[0] = FindConfiguredTradeServer();
}

int CGoldTraderDlg::FindConfiguredTradeServer()
{
    const CString ini = ChooseServerIni();
    CConfig* cfg = CConfig::GetInstance();
    const CString want = cfg->GetServerHost();
    for (int i = 1; i <= m_nHostCount[0]; ++i) {
        std::string host;
        uint16_t port = 0;
        if (!ReadHost(0, i, host, port)) continue;
        if (!want.IsEmpty() && CString(host) == want && port == cfg->m_nTradePort) return i;
    }
    return std::rand() % (m_nHostCount[0] > 0 ? m_nHostCount[0] : 1) + 1;
}

bool CGoldTraderDlg::ReadHost(int session, int index, std::string& host, uint16_t& port) const
{
    const CString ini = session == 0 ? ChooseServerIni() : EnvServerIni();
    const char16_t* section = session == 0 ? u"ZQGAMESVR" : u"ZQMARKETSVR";
    char16_t buf[260] = {};
    CString key;
    key.Format(u"host%d", index);
    GetPrivateProfileStringW(section, key, u"0.0.0.0", buf, 259, ini);
    key.Format(u"port%d", index);
    const UINT p = GetPrivateProfileIntW(section, key, 0, ini);
    host = CString(buf).ToUtf8();
    port = static_cast<uint16_t>(p);
    // "0.0.0.0" with port 0, an empty text or a port out of range is an empty entry.
    return !host.empty() && host != "0.0.0.0" && p > 0 && p <= 65535;
}

// ---------------------------------------------------------------------------
// connect, rotation

bool CGoldTraderDlg::ConnectCurrent(int session)
{
    std::string host;
    uint16_t port = 0;
    if (!ReadHost(session, m_nHostIndex[session], host, port)) {
        WriteLog(1, u"Connect: host %d of session %d is an empty entry, skipped", m_nHostIndex[session], session);
        return false;
    }
    m_nSessionState[session] = 1;
    WriteLog(1, u"Connect IP:%S Port:%d!", host, static_cast<int>(port));
    // The proxy settings of the environment's server ini; kinds other than 0,
    // 1 and 2 are taken as no proxy.
    const CString ini = EnvServerIni();
    char16_t buf[260] = {};
    const int kind = static_cast<int>(GetPrivateProfileIntW(u"SetWeb", u"nType", 0, ini));
    GetPrivateProfileStringW(u"SetWeb", u"Addr", u"", buf, 259, ini);
    const std::string proxyHost = CString(buf).ToUtf8();
    const UINT proxyPort = GetPrivateProfileIntW(u"SetWeb", u"Port", 8080, ini);
    GetPrivateProfileStringW(u"SetWeb", u"Name", u"", buf, 259, ini);
    const std::string proxyUser = CString(buf).ToUtf8();
    GetPrivateProfileStringW(u"SetWeb", u"Password", u"", buf, 259, ini);
    const std::string proxyPassword = CString(buf).ToUtf8();
    // The dealer's certificate is checked against the environment's list
    // (never a downloaded one): a CA file or a pinned fingerprint.
    const ravn5tls::TlsTrust trust = ravn5tls::ReadTlsTrust(ini);
    m_pSession->SetServerTrust(trust.caFile.c_str(), trust.pinSha256.c_str());
    m_pSession->Connect(session, host.c_str(), port, (kind == 1 || kind == 2) ? kind : PROXY_NONE, proxyHost.c_str(),
                        static_cast<uint16_t>(proxyPort <= 65535 ? proxyPort : 0), proxyUser.c_str(),
                        proxyPassword.c_str());
    if (session == 0) Progress(PROGRESS_CONNECTING);
    return true;
}

bool CGoldTraderDlg::NextHost(int session)
{
    m_nHostIndex[session] = m_nHostIndex[session] % (m_nHostCount[session] > 0 ? m_nHostCount[session] : 1) + 1;
    ++m_nHostTries[session];
    return m_nHostTries[session] <= m_nHostCount[session];
}

LRESULT CGoldTraderDlg::OnStartConnect(WPARAM wParam, LPARAM)
{
    if (wParam == 1) {
        Progress(PROGRESS_RESET);
        WriteLog(1, u"Reset.");
        ResetSession();
        m_bAutoReconnect = 0;
        StopTimer(TIMER_RECONNECT);
        m_pHooks->SetLoginShowState(m_nShowState);
        return 0;
    }
    if (m_nSessionState[0] != 0) return 0;
    m_bKickedOut = 0;
    m_nKickReason = 0;
    StopTimer(TIMER_RECONNECT);
    StopTimer(TIMER_MSG_RECONNECT);
    m_bReconnectButtonVisible = false;
    m_nShowState = 1;
    m_pHooks->SetLoginShowState(1);
    Progress(PROGRESS_START);
    m_nHostTries[0] = 1;
    m_nSessionState[0] = 1;
    // An empty entry is a failed connect: the rotation moves on instead of
    // leaving the session waiting in "connecting" for good.
    if (!ConnectCurrent(0)) OnConnect(0, 1);
    return 0;
}

LRESULT CGoldTraderDlg::OnConnect(WPARAM wParam, LPARAM failed)
{
    const int session = wParam == 1 ? 1 : 0;
    if (m_nSessionState[session] != 1) return 0;
    WriteLog(3, u"OnConnect socket=%d, nCode=%d", session, static_cast<int>(failed));
    if (!failed) {
        if (session == 0) {
            Progress(PROGRESS_CONNECTED);
            m_nSessionState[0] = 2;
            CString account = m_pHooks->GetLoginAccount();
            const CString password = m_pHooks->GetLoginPassword();
            if (m_strEnv.IsEmpty()) m_strEnv = CConfig::GetInstance()->IsDemo() ? u"Demo" : u"Real";
            RAVN5_USERLOGIN login;
            if (m_pHooks->IsPhoneLogin()) {
                account = CString(u"86") + account;
                m_pHooks->SetLoginAccount(account);
                login.LoginType = 3;
                login.Phone = account;
            }
            CTradeData* store = CTradeData::GetInstance();
            store->SetSessionString1(account);
            m_bListVersionKnown = m_bSymbolListComplete = m_bTradeTimeListComplete = 0;
            const DWORD company = static_cast<DWORD>(std::strtoul(Narrow(CConfig::GetInstance()->GetCompanyId()).c_str(), nullptr, 10));
            store->m_nLoginCompanyId = company;
            login.Account = account;
            login.Password = password;
            login.Mac = GetMacAddress();
            login.CompanyId = company;
            login.Time = static_cast<int64_t>(std::time(nullptr));
            m_pSession->Login2(login);
            StartTimer(TIMER_LOGIN0, 15000);
            Progress(PROGRESS_LOGGING_IN);
            // The cached notice answers belong to the previous login.
            std::error_code ec;
            std::filesystem::remove(std::filesystem::path((GetAppFolder() + u"config/webmsg.txt").ToUtf8()), ec);
            std::filesystem::remove(std::filesystem::path((GetAppFolder() + u"config/webmsgD.txt").ToUtf8()), ec);
        } else {
            m_nSessionState[1] = 2;
            if (CConfig::GetInstance()->m_strWebToken.IsEmpty()) StartTimer(TIMER_MSG_LOGIN_RETRY, 1000);
            else LoginMsgSession();
            StartTimer(TIMER_LOGIN1, 15000);
            StopTimer(TIMER_MSG_RECONNECT);
        }
        return 0;
    }
    WriteLog(1, u"OnConnect Fail! socket=%d", session);
    DisconnectSession(session);
    while (NextHost(session)) {
        if (ConnectCurrent(session)) return 0;
    }
    RoundFailed(session);
    return 0;
}

void CGoldTraderDlg::LoginMsgSession()
{
    CConfig* cfg = CConfig::GetInstance();
    const int company = static_cast<int>(GetPrivateProfileIntW(u"CONFIGVALUE", u"login-companyid", 1,
                                                                GetAppFolder() + u"config/zqclt.ini"));
    const std::string companyText = std::to_string(company);
    // The message server opens with the token of this trade login, which the
    // dealer checks; the web-login token only tells that the web side is ready.
    m_pSession->LoginMsgSvr(1, 0, Narrow(m_strToken).c_str(),
                            Narrow(CTradeData::GetInstance()->GetSessionString(1)).c_str(), companyText.c_str(),
                            cfg->IsDemo() ? "demo" : "real");
}

void CGoldTraderDlg::RoundFailed(int session)
{
    if (session == 1) {
        m_nSessionState[1] = 0;
        m_nMsgReconnectCountdown = 30;
        m_nHostTries[1] = 0;
        StartTimer(TIMER_MSG_RECONNECT, 1000);
        return;
    }
    CConfig* cfg = CConfig::GetInstance();
    cfg->m_nBackupLogin = 1;        // all servers failed
    if (!cfg->m_nBackupList && cfg->m_nServerListFlag && m_strServerIni.IsEmpty()) {
        cfg->m_nBackupList = 1;
        LoadServerLists();
        m_pHooks->RestartLoginStateMachine();
        WriteLog(1, u"Login With backini!");
        return;
    }
    m_nSessionState[0] = 0;
    if (cfg->m_nBackupList) {
        ResetSession();
        m_pHooks->SetLoginShowState(m_nShowState);
        if (m_bAutoReconnect) StartReconnectCountdown(-1);
        return;
    }
    if (m_bAutoReconnect) {
        StartReconnectCountdown(-1);
        return;
    }
    ResetSession();
    m_pHooks->SetLoginShowState(m_nShowState);
    Progress(PROGRESS_CONNECT_FAILED, 1);
}

// seconds < 0: the random 5 to 20 seconds with button text 12024; else that
// many seconds with text 12021.
void CGoldTraderDlg::StartReconnectCountdown(int seconds)
{
    if (seconds < 0) {
        std::srand(static_cast<unsigned>(GetTickCount()));
        m_nReconnectCountdown = std::rand() % 16 + 5;
        m_nReconnectButtonText = 12024;
    } else {
        m_nReconnectCountdown = seconds;
        m_nReconnectButtonText = 12021;
    }
    StartTimer(TIMER_RECONNECT, 1000);
    m_bReconnectButtonVisible = true;
    Progress(PROGRESS_WAIT_RECONNECT);
    if (m_hWnd) Invalidate();
}

void CGoldTraderDlg::DisconnectSession(int session)
{
    if (m_pSession) m_pSession->Disconnect(session);
    if (session == 0) {
        StopTimer(TIMER_LOGIN0);
        StopTimer(TIMER_KEEPALIVE0);
    } else {
        StopTimer(TIMER_LOGIN1);
        StopTimer(TIMER_KEEPALIVE1);
        StopTimer(TIMER_MSG_LOGIN_RETRY);
    }
    m_dwLastKeepalive[session] = 0;
}

void CGoldTraderDlg::ResetSession()
{
    m_pHooks->ClearTradePanes();
    DisconnectSession(0);
    DisconnectSession(1);
    StopTimer(TIMER_MSG_RECONNECT);
    StopTimer(TIMER_SERVER_TIME);
    StopTimer(TIMER_TRADE_CLOCK);
    StopTimer(TIMER_QUOTE_CLOCK);
    InitTradeState();
    LoadServerLists();
}

LRESULT CGoldTraderDlg::OnDisconnect(WPARAM wParam, LPARAM)
{
    const int session = wParam == 1 ? 1 : 0;
    // A session already torn down (reset, kick-out) has nothing left to drop;
    // a late event of its old connection must not start a new round.
    if (m_nSessionState[session] == 0) return 0;
    if (session == 1) {
        DisconnectSession(1);
        m_nSessionState[1] = 0;
        m_nMsgReconnectCountdown = 30;
        m_nHostTries[1] = 0;
        StopTimer(TIMER_MSG_RECONNECT);
        if (m_nSessionState[0] == 3) StartTimer(TIMER_MSG_RECONNECT, 1000);
        return 0;
    }
    WriteLog(1, u"CGoldTraderDlg::OnDisconnect!");
    ravn5::CGroupSymbolListAckCmd::Shared().Free();
    ravn5::CGroupTradeTimeListAckCmd::Shared().Free();
    if (m_bAutoReconnect) {
        WriteLog(1, u"Reset.");
        ResetSession();
        m_pHooks->SetLoginShowState(m_nShowState);
        StartReconnectCountdown(-1);
        return 0;
    }
    DisconnectSession(0);
    while (NextHost(0)) {
        if (ConnectCurrent(0)) return 0;
    }
    CConfig* cfg = CConfig::GetInstance();
    cfg->m_nBackupLogin = 1;
    if (!cfg->m_nBackupList && cfg->m_nServerListFlag && m_strServerIni.IsEmpty()) {
        cfg->m_nBackupList = 1;
        LoadServerLists();
        m_pHooks->RestartLoginStateMachine();
        WriteLog(1, u"Login With backini!");
        return 0;
    }
    ResetSession();
    m_pHooks->SetLoginShowState(m_nShowState);
    Progress(PROGRESS_CONNECT_FAILED, 1);
    return 0;
}

LRESULT CGoldTraderDlg::OnLogin(WPARAM wParam, LPARAM lParam)
{
    const int session = wParam == 1 ? 1 : 0;
    int result = 0;
    DWORD id = 0;
    if (session == 0) {
        std::unique_ptr<RAVN5_USERLOGININFO> info(reinterpret_cast<RAVN5_USERLOGININFO*>(lParam));
        if (!info) return 0;
        result = info->ret;
        id = info->id;
        CTradeData* store = CTradeData::GetInstance();
        if (info->ret == 0) {
            store->SetUser(info->User);
            store->SetCurrentAccount(info->Account);
            m_loginUser = info->User;
        }
    } else {
        result = static_cast<int>(lParam);
    }
    if (m_nSessionState[session] != 2) return 0;
    StopTimer(session == 0 ? TIMER_LOGIN0 : TIMER_LOGIN1);
    if (result == 0) {
        m_nSessionState[session] = 3;
        StartTimer(session == 0 ? TIMER_KEEPALIVE0 : TIMER_KEEPALIVE1, 10000);
        if (session == 0) {
            Progress(PROGRESS_LOGGED_IN);
            WriteLog(2, u"OnLogin id(%u) ret(%d) len(%d)", id, result, 1177);
            CTradeData::GetInstance()->ClearLists();
            m_pSession->InitLoginInfo();
        } else {
            StopTimer(TIMER_MSG_LOGIN_RETRY);
        }
        return 0;
    }
    if (session == 0) {
        Progress(PROGRESS_LOGIN_FAILED, result);
        WriteLog(1, u"Reset.");
        ResetSession();
        m_pHooks->SetLoginShowState(m_nShowState);
        if (m_bAutoReconnect) {
            StartReconnectCountdown(10);
        } else {
            m_nReconnectButtonText = 12027;
            if (m_hWnd) Invalidate();
        }
        return 0;
    }
    DisconnectSession(1);
    m_nSessionState[1] = 0;
    m_nHostTries[1] = 0;
    m_nMsgReconnectCountdown = 30;
    if (m_nSessionState[0] == 3) StartTimer(TIMER_MSG_RECONNECT, 1000);
    return 0;
}

LRESULT CGoldTraderDlg::OnKickOut(WPARAM wParam, LPARAM code)
{
    const int session = wParam == 1 ? 1 : 0;
    // The token stays out of the log.
    WriteLog(1, u"Notify KickOut .code=%d", static_cast<int>(code));
    if (session != 1) Progress(PROGRESS_KICKED_OUT);
    WriteLog(1, u"Reset.");
    ResetSession();
    m_bAutoReconnect = 0;
    m_bKickedOut = 1;
    m_nKickReason = code != 0 ? 2 : 0;
    m_pHooks->SetLoginShowState(m_nShowState);
    m_nReconnectButtonText = 12027;
    m_bReconnectButtonVisible = true;
    StopTimer(TIMER_RECONNECT);
    const UINT text = (code == 1 || code == 2) ? 26012 : code == 3 ? 62576 : 60027;
    m_pHooks->ShowReloginPrompt(text);
    return 0;
}

LRESULT CGoldTraderDlg::OnKeepaliveAnswer(WPARAM wParam, LPARAM)
{
    const int session = wParam == 1 ? 1 : 0;
    m_dwLastKeepalive[session] = Tick();
    if (session == 1) m_nMsgReconnectCountdown = 30;
    return 0;
}

LRESULT CGoldTraderDlg::OnShowErrorText(WPARAM, LPARAM lParam)
{
    std::unique_ptr<CString> text(reinterpret_cast<CString*>(lParam));
    if (text) m_pHooks->ShowMessage(*text);
    return 0;
}

LRESULT CGoldTraderDlg::OnReconnectNow(WPARAM, LPARAM)
{
    m_bReconnectButtonVisible = false;
    OnStartConnect(0, 0);
    if (m_hWnd) Invalidate();
    return 0;
}

LRESULT CGoldTraderDlg::OnPushMessage(WPARAM wParam, LPARAM lParam)
{
    std::unique_ptr<char[]> text(reinterpret_cast<char*>(lParam));
    if (text) m_pHooks->OnPush(static_cast<int>(wParam), std::string(text.get()));
    return 0;
}

void CGoldTraderDlg::ConnectMsgSession()
{
    if (m_nSessionState[1] != 0) return;
    m_nHostTries[1] = 1;
    m_nSessionState[1] = 1;
    if (!ConnectCurrent(1)) OnConnect(1, 1);
}

void CGoldTraderDlg::KeepaliveCheck(int session)
{
    const DWORD last = m_dwLastKeepalive[session];
    if (last != 0 && static_cast<DWORD>(Tick() - last) >= 180000) {
        WriteLog(4, u"KEEPALIVE timeout DestroySocket");
        if (m_hWnd) PostMessage(session == 0 ? WM_TRADE_DISCONNECT0 : WM_TRADE_DISCONNECT1, session, 0);
        else OnDisconnect(session, 0);
    }
}

void CGoldTraderDlg::OnTimer(UINT_PTR id)
{
    switch (id) {
    case TIMER_SERVER_TIME:
        if (m_pSession) m_pSession->GetServerTime(0);
        break;
    case TIMER_TRADE_CLOCK: {
        CTradeData* store = CTradeData::GetInstance();
        if (store->GetSessionTime())
            g_tradeClockMs = (store->GetSessionTime() + (GetTickCount() - store->GetSessionTimeTick()) / 1000) * 1000;
        break;
    }
    case TIMER_LOGIN0:
        if (m_nSessionState[0] != 2) break;
        DisconnectSession(0);
        while (NextHost(0)) {
            if (ConnectCurrent(0)) return;
        }
        StopTimer(TIMER_LOGIN0);
        WriteLog(4, u" CGoldTraderDlg::OnTimer DestroySocket");
        m_nSessionState[0] = 0;
        Progress(PROGRESS_GAVE_UP);
        if (m_bAutoReconnect) StartReconnectCountdown(10);
        break;
    case TIMER_RECONNECT:
        if (m_nSessionState[0] != 0) break;
        if (--m_nReconnectCountdown <= 0) {
            StopTimer(TIMER_RECONNECT);
            OnStartConnect(0, 0);
        }
        if (m_hWnd) Invalidate();
        break;
    case TIMER_KEEPALIVE0:
        if (m_pSession) m_pSession->KeepLive(m_loginUser.uID);
        KeepaliveCheck(0);
        break;
    case TIMER_KEEPALIVE1:
        if (m_pSession) m_pSession->Keepalive(1);
        KeepaliveCheck(1);
        break;
    case TIMER_MSG_RECONNECT:
        --m_nMsgReconnectCountdown;
        std::printf("### reconnect %d\n", m_nMsgReconnectCountdown);
        if (m_nMsgReconnectCountdown <= 0) {
            StopTimer(TIMER_MSG_RECONNECT);
            ConnectMsgSession();
        }
        if (m_hWnd) Invalidate();
        break;
    case TIMER_MSG_LOGIN_RETRY:
        if (!CConfig::GetInstance()->m_strWebToken.IsEmpty()) {
            LoginMsgSession();
            StopTimer(TIMER_MSG_LOGIN_RETRY);
        }
        break;
    case TIMER_DEVICE_REPORT:
        StopTimer(TIMER_DEVICE_REPORT);
        DeviceReport();
        break;
    case TIMER_PARENT_CHECK:
    case TIMER_AFTER_LOGIN:
        StopTimer(id);
        break;
    default:
        break;
    }
}

void CGoldTraderDlg::DeviceReport()
{
    const CString folder = GetAppFolder();
    char16_t base[1024] = {};
    GetPrivateProfileStringW(u"log", u"Url", u"", base, 1023, folder + u"config/zqclt.ini");
    const CString ini = folder + u"config/zqsvr.ini";
    const std::string version = std::to_string(GetPrivateProfileIntW(u"Version", u"Major", 0, ini)) +
                                std::to_string(GetPrivateProfileIntW(u"Version", u"Minor", 0, ini)) +
                                std::to_string(GetPrivateProfileIntW(u"Version", u"ThirdVer", 0, ini));
    auto jsonText = [](const std::string& s) {
        std::string o;
        for (char c : s) {
            if (c == '"' || c == '\\') o += '\\';
            if (static_cast<unsigned char>(c) < 0x20) continue;
            o += c;
        }
        return o;
    };
    const std::string body = "{\"phone\":\"" + jsonText(Narrow(m_loginUser.strTexts[1])) + "\",\"loginname\":\"" +
                             jsonText(Narrow(m_loginUser.strTexts[0])) +
                             "\",\"appName\" : \"org.ravn5.client\",\"appVersion\" : \"" + version +
                             "\",\"deviceType\" : \"Kitu\"}";
    const std::string url = CString(base).ToUtf8() + "/public/app/updateImei";
    int rc = m_pHooks->PostDeviceReport(url, body);
    if (rc == -1) {
        if (CString(base).IsEmpty()) {
            // No web-service host configured: nothing to report to.
            WriteLog(1, u"Login last log (%d)", rc);
            return;
        }
        std::string answer;
        int answerLength = 0;
        rc = CurlHttpRequest("", url.c_str(), body.c_str(), answer, answerLength, true, true, true);
    }
    WriteLog(1, u"Login last log (%d)", rc);
}

// ---------------------------------------------------------------------------
// library callbacks: post only

void CGoldTraderDlg::NotifyConnected(int session)
{
    ::PostMessage(m_hWnd, session == 0 ? WM_TRADE_CONNECT0 : WM_TRADE_CONNECT1, session, 0);
}

void CGoldTraderDlg::NotifyConnectFailed(int session)
{
    ::PostMessage(m_hWnd, session == 0 ? WM_TRADE_CONNECT0 : WM_TRADE_CONNECT1, session, 1);
}

void CGoldTraderDlg::NotifyDisconnected(int session)
{
    ::PostMessage(m_hWnd, session == 0 ? WM_TRADE_DISCONNECT0 : WM_TRADE_DISCONNECT1, session, 0);
}

void CGoldTraderDlg::NotifyError(int code)
{
    auto* text = new CString();
    text->Format(u"%s %x", m_strErrorFormat, code);
    ::PostMessageOwned(m_hWnd, WM_TRADE_SHOW_ERROR, 0, reinterpret_cast<LPARAM>(text),
                       [](WPARAM, LPARAM l) { delete reinterpret_cast<CString*>(l); });
}

void CGoldTraderDlg::NotifyLoginResult(int session, BYTE result)
{
    // The trade login is reported through the login information only.
    if (session == 1) ::PostMessage(m_hWnd, WM_TRADE_LOGIN1, 1, result);
}

void CGoldTraderDlg::NotifyKeepalive(int session)
{
    ::PostMessage(m_hWnd, WM_TRADE_KEEPALIVE, session, 0);
}

void CGoldTraderDlg::NotifyDataQueued(int)
{
    ::PostMessage(m_hWnd, WM_TRADE_COMMAND, 0, 0);
}

void CGoldTraderDlg::NotifyLoginInfo(int, const RAVN5_USERLOGININFO& info)
{
    auto* copy = new RAVN5_USERLOGININFO(info);
    ::PostMessageOwned(m_hWnd, WM_TRADE_LOGIN0, 0, reinterpret_cast<LPARAM>(copy),
                       [](WPARAM, LPARAM l) { delete reinterpret_cast<RAVN5_USERLOGININFO*>(l); });
}

void CGoldTraderDlg::NotifyPush(int type, char* text)
{
    ::PostMessageOwned(m_hWnd, WM_TRADE_PUSH, static_cast<WPARAM>(type), reinterpret_cast<LPARAM>(text),
                       [](WPARAM, LPARAM l) { delete[] reinterpret_cast<char*>(l); });
}

// ---------------------------------------------------------------------------
// module start

CGoldTraderDlg* StartTradeModule(ITradeSideHooks* hooks, const std::string& account, const std::string& password,
                                 int language, int connect, const CString& env)
{
    if (language == 0) g_nWebLangSelector = 2;
    else if (language == 1) g_nWebLangSelector = 3;
    else if (language == 2) g_nWebLangSelector = 1;
    if (g_pController) {
        if (hooks) g_pController->SetHooks(hooks);
        g_pController->ResetSession();
        g_pController->KillTimer(TIMER_RECONNECT);
    } else {
        g_pController = new CGoldTraderDlg(env);
        g_pController->SetHooks(hooks);
        g_pController->Create();
    }
    if (connect) {
        if (hooks) {
            hooks->SetLoginAccount(CString(account));
            hooks->SetLoginPassword(CString(password));
        }
        g_pController->PostMessage(WM_TRADE_START_CONNECT, 0, 0);
    }
    return g_pController;
}

CGoldTraderDlg* GetGoldTraderDlg()
{
    return g_pController;
}

void ShutdownTradeModule()
{
    if (!g_pController) return;
    CGoldTraderDlg* c = g_pController;
    g_pController = nullptr;
    c->OnClose();
    c->DestroyWindow();
    delete c;
}
