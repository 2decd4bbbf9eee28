/*
 * Builds and runs the caption strip of the main frame from three nested windows. CTitlBar is the
 * frame's child and lays out a logo, the menu and CTopLogoWnd, which carries the window buttons,
 * the account menu and an advertisement. A button's message is turned into a system command for
 * the frame, and a press on an empty spot is passed on as a caption press so that the frame can be
 * dragged. The colours come from the current scheme each time they are needed, so a change of
 * scheme has to call ApplySkin and Layout again to reach the buttons and the menu.
 */
#include "shell/TitleBar.h"

#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/ImageHelpers.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/UserUsageHabit.h"
#include "marketdata/State.h"
#include "platform/TextRes.h"
#include "shell/MiniModeHost.h"
#include "shell/ChromeMenu.h"
#include "shell/MainFrm.h"
#include "tradesession/AccountSwitchFlows.h"
#include "tradesession/TradeWindows.h"
#include "toolkit/CommandBars.h"
#include "widgets/MemDCLy.h"
#include "win/AppFolder.h"
#include "win/Dialog.h"
#include "win/Files.h"
#include "win/GdiplusImage.h"
#include "win/PopupWindow.h"

#include <QPalette>
#include <QWidget>

#include <filesystem>

namespace {
constexpr UINT IDS_ACCOUNT_REAL = 7160, IDS_ACCOUNT_DEMO = 7163, IDS_GUEST = 75004, IDS_MENU_REAL = 75005,
               IDS_MENU_DEMO = 75006;
// The frame's system menu: restore, minimise, maximise, close.
constexpr UINT IDS_SYS_RESTORE = 79640, IDS_SYS_MINIMIZE = 79641, IDS_SYS_MAXIMIZE = 79642, IDS_SYS_CLOSE = 79643;
constexpr int kLogoWidth = 220;

// One button's place and pictures. Both offsets count leftwards from the right edge, so "left" is
// the larger number. A picture number of 0 marks a button that shows text instead.
struct tagTopButton
{
    int right; // offset from the client right edge
    int left;
    UINT white;
    UINT black;
};
// Close, maximise, minimise, mini mode, account, positions.
constexpr tagTopButton kTopButtons[6] = {{1, 26, 668, 5670},  {26, 51, 667, 5669},  {51, 76, 666, 5672},
                                         {76, 101, 663, 664}, {101, 181, 0, 0}, {185, 211, 688, 687}};

COLORREF CaptionColor() { return CColorManager::GetInstance()->GetColor(6); }

// Gives false for a missing frame or one without a widget, so callers may pass Frame() unchecked.
bool FrameZoomed(CWnd* frame)
{
    return frame && frame->GetWidget() && frame->GetWidget()->isMaximized();
}
} // namespace

// ---- logo ------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTitleLogo, CWnd)
ON_WM_PAINT()
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
END_MESSAGE_MAP()

CTitleLogo::CTitleLogo()
{
    // A picture named in the client configuration wins; an empty path falls back to the file in
    // the program folder. Index 0 is for the dark scheme and index 1 for the white one.
    CClientConfig* cc = CClientConfig::GetInstance();
    CString black = cc->GetPicturePath(PIC_MAIN_LOGO);
    if (black.IsEmpty()) black = GetAppFolder() + u"img/main-logo.png";
    CString white = cc->GetPicturePath(PIC_MAIN_LOGO_WHITE);
    if (white.IsEmpty()) white = GetAppFolder() + u"img/main-logo-white.png";
    LoadImageFromFile(black, &m_pLogo[0]);
    LoadImageFromFile(white, &m_pLogo[1]);
}

CTitleLogo::~CTitleLogo()
{
    // The window goes before the pictures because OnPaint reads them.
    DestroyWindow();
    for (Gdiplus::Image*& i : m_pLogo) delete i;
}

void CTitleLogo::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    if (m_pTitleBar)
        m_pTitleBar->FillBackground(&mem, rc);
    else
        mem.FillSolidRect(&rc, CaptionColor());
    // A logo that did not load leaves the plain caption background.
    if (Gdiplus::Image* logo = m_pLogo[CConfig::GetInstance()->IsWhiteSkin() ? 1 : 0]) DrawImageAt(&mem, logo, 5, 2);
}

// ---- account bar -------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTopLogoWnd, CWnd)
ON_WM_SIZE()
ON_WM_PAINT()
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
ON_MESSAGE(WM_SETCURSOR, OnSetCursor)
ON_MESSAGE(WM_TOPLOGO_MINIMIZE, OnMinimize)
ON_MESSAGE(WM_TOPLOGO_MAXRESTORE, OnMaxRestore)
ON_MESSAGE(WM_TOPLOGO_CLOSE, OnCloseFrame)
ON_MESSAGE(WM_TOPLOGO_MINIMODE, OnMiniMode)
ON_MESSAGE(WM_TOPLOGO_POSITIONS, OnPositions)
ON_MESSAGE(WM_TOPLOGO_ACCOUNT, OnAccountMenu)
ON_MESSAGE(WM_USER + 1, OnChange)
ON_COMMAND(ID_SWITCH_DEMO_TO_REAL, OnSwitchDemoToReal)
ON_COMMAND(ID_SWITCH_REAL_TO_DEMO, OnSwitchRealToDemo)
END_MESSAGE_MAP()

CTopLogoWnd::CTopLogoWnd() { m_fontAccount.CreateFont(13, 0, 0, 0, 400, 0, 1, 0, 136, 0, 0, 2, 0x20, u"宋体"); }

CTopLogoWnd::~CTopLogoWnd()
{
    // The advertisement's window is taken down before this bar, its parent, and before its picture
    // file is removed.
    if (m_pAdvert) m_pAdvert->DestroyWindow();
    // The advertisement's picture is a downloaded copy: it goes with the bar.
    if (!m_strAdvertPath.IsEmpty()) {
        // With an error code passed in, a failed removal is ignored instead of throwing out of the
        // destructor.
        std::error_code ec;
        std::filesystem::remove(m_strAdvertPath.ToUtf8(), ec);
    }
    DestroyWindow();
}

// The frame is two levels up: this bar's parent is the title bar, and the title bar's parent is
// the frame. It is null while either link is missing.
CWnd* CTopLogoWnd::Frame() const
{
    CWnd* bar = GetParent();
    return bar ? bar->GetParent() : nullptr;
}

// With a right edge of 1000 the close button spans 974 to 999 and the positions button 789 to 815,
// each over the full height. OnSize places the buttons with this and WindowProc tests presses with
// it, so the two cannot drift apart.
void CTopLogoWnd::ButtonRects(int r, int b, CRect rects[6])
{
    for (int i = 0; i < 6; ++i) rects[i].SetRect(r - kTopButtons[i].left, 0, r - kTopButtons[i].right, b);
}

BOOL CTopLogoWnd::CreateBar(const RECT& rect, CTitlBar* pParent)
{
    // Set before the window is created, since painting asks the title bar for the background.
    m_pTitleBar = pParent;
    SetDlgCtrlID(1);
    if (!CreateWnd(pParent, rect)) return FALSE;
    CLangPublic::GetInstance()->AddObserver(GetSafeHwnd());
    // The order must match kTopButtons as well as the two arrays below; ApplySkin and OnSize
    // repeat the same list and rely on the same index.
    CPngButtonEx* buttons[6] = {&m_btnClose, &m_btnMax, &m_btnMin, &m_btnMini, &m_btnAccount, &m_btnPositions};
    const UINT ids[6] = {IDC_TOPLOGO_CLOSE,  IDC_TOPLOGO_MAX,     IDC_TOPLOGO_MIN,
                         IDC_TOPLOGO_MINI,   IDC_TOPLOGO_ACCOUNT, IDC_TOPLOGO_POSITIONS};
    const UINT msgs[6] = {WM_TOPLOGO_CLOSE,    WM_TOPLOGO_MAXRESTORE, WM_TOPLOGO_MINIMIZE,
                          WM_TOPLOGO_MINIMODE, WM_TOPLOGO_ACCOUNT,    WM_TOPLOGO_POSITIONS};
    for (int i = 0; i < 6; ++i) {
        // Each button is created empty and without a size, with the message its click stands for;
        // OnSize gives it its place and shows it.
        buttons[i]->Create(u"", CRect(0, 0, 0, 0), this, ids[i], static_cast<int>(msgs[i]));
        if (kTopButtons[i].white) buttons[i]->m_image.SetImage(kTopButtons[i].white, 3, 1, u"png");
        buttons[i]->m_crBack = CaptionColor();
    }
    m_btnAccount.m_pTextFont = &m_fontAccount;
    m_btnAccount.m_bLeftAlign = 1;
    m_btnAccount.m_bDropArrow = 1;
    m_btnAccount.m_bFramed = 1;
    m_btnAccount.m_crText = RGB(255, 255, 255);
    m_btnAccount.m_crTextDisabled = RGB(255, 255, 255);
    m_btnAccount.m_crBack = RGB(74, 140, 191); // white text stands out from it
    UpdateAccountLabel();
    // Runs last and replaces the white pictures set in the loop by those of the current scheme. It
    // passes over the account button, whose own blue background therefore stays.
    ApplySkin(CColorManager::GetInstance()->IsWhiteSkin() ? 1 : 0);
    return TRUE;
}

// The text is loaded in the current language, so a change of language has to call this again.
void CTopLogoWnd::UpdateAccountLabel()
{
    const UINT id = CConfig::GetInstance()->IsDemo() ? IDS_ACCOUNT_DEMO : IDS_ACCOUNT_REAL;
    m_btnAccount.SetWindowText(CTextRes::GetInstance()->LoadStringW(id, CTextRes::GetInstance()->GetLangType()));
    m_btnAccount.Invalidate(FALSE);
}

// Must run after the frame has changed its state, because it reads whether the frame is maximised
// at that moment. A maximised frame gets the restore picture, 665 or 5671, and otherwise the
// maximise picture, 667 or 5669.
void CTopLogoWnd::SetMaxImage()
{
    const bool white = CUserUsageHabit::GetInstance()->GetTheme() != 0;
    const bool zoomed = FrameZoomed(Frame());
    m_btnMax.m_image.SetImage(white ? (zoomed ? 665u : 667u) : (zoomed ? 5671u : 5669u), 3, 1, u"png");
    m_btnMax.m_crBack = CaptionColor();
    m_btnMax.Invalidate(FALSE);
}

void CTopLogoWnd::ApplySkin(int scheme)
{
    const bool white = scheme == 1;
    CPngButtonEx* buttons[6] = {&m_btnClose, &m_btnMax, &m_btnMin, &m_btnMini, &m_btnAccount, &m_btnPositions};
    const bool zoomed = FrameZoomed(Frame());
    for (int i = 0; i < 6; ++i) {
        // Skips the account button, which has no picture and keeps its own colours.
        if (!kTopButtons[i].white) continue;
        UINT image = white ? kTopButtons[i].white : kTopButtons[i].black;
        // Entry 1 is the maximise button; its table entry covers only the normal state, so a
        // maximised frame needs the other picture here.
        if (i == 1) image = white ? (zoomed ? 665u : 667u) : (zoomed ? 5671u : 5669u);
        buttons[i]->m_image.SetImage(image, 3, 1, u"png");
        buttons[i]->m_crBack = CaptionColor();
        buttons[i]->Invalidate(FALSE);
    }
    Invalidate(FALSE);
}

void CTopLogoWnd::OnSize(UINT, int cx, int cy)
{
    // A guest has neither a real nor a demo account, so the label is overwritten with the guest
    // text.
    if (CState::s_bGuestLogin.load()) m_btnAccount.SetWindowText(LoadLangText(IDS_GUEST));
    CRect rects[6];
    ButtonRects(cx, cy, rects);
    CPngButtonEx* buttons[6] = {&m_btnClose, &m_btnMax, &m_btnMin, &m_btnMini, &m_btnAccount, &m_btnPositions};
    for (int i = 0; i < 6; ++i) {
        // A size message can arrive while the bar is being created, before the buttons have
        // windows.
        if (!buttons[i]->GetSafeHwnd()) continue;
        buttons[i]->MoveWindow(rects[i], TRUE);
        buttons[i]->ShowWindow(SW_SHOW);
    }
    // The advertisement's spot is 210 by 25 px. At a width of 1000 it runs from 535 to 745 and so
    // ends left of the positions button at 789.
    m_rcAdvert.SetRect(cx - 465, 0, cx - 255, 25);
}

void CTopLogoWnd::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    if (m_pTitleBar)
        m_pTitleBar->FillBackground(&mem, rc);
    else
        mem.FillSolidRect(&rc, CaptionColor());
    // OnSize only computes the new spot; the advertisement's widget is moved there here, at the
    // next paint.
    if (m_pAdvert && m_pAdvert->GetSafeHwnd() && m_pAdvert->GetWidget())
        m_pAdvert->GetWidget()->move(m_rcAdvert.left, m_rcAdvert.top);
}

// Sorts a left press by what lies under it: a button, the system-menu spot, the advertisement, or
// bare caption. Only a press on a button and other messages reach the base class; the rest are
// answered here.
LRESULT CTopLogoWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
        const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        CRect rc;
        GetClientRect(&rc);
        CRect rects[6];
        ButtonRects(rc.right, rc.bottom, rects);
        bool onButton = false;
        for (const CRect& r : rects) onButton = onButton || r.PtInRect(pt);
        // The system-menu spot lies at the left end of this bar but belongs
        // to the title bar: a press there opens the frame's system menu
        // rather than dragging the frame.
        if (!onButton && m_pTitleBar && m_pTitleBar->GetSafeHwnd()) {
            // The title bar's rectangle is in its own coordinates, so the point goes through
            // screen coordinates before it is tested and sent on.
            CPoint inBar = pt;
            ClientToScreen(&inBar);
            m_pTitleBar->ScreenToClient(&inBar);
            if (m_pTitleBar->m_rcSysMenu.PtInRect(inBar))
                return m_pTitleBar->SendMessage(message, wParam, MAKELPARAM(inBar.x, inBar.y));
        }
        if (!onButton) {
            if (message == WM_LBUTTONDBLCLK) {
                // Posted, so the frame changes its size only after this press has been dealt with.
                PostMessage(WM_TOPLOGO_MAXRESTORE, 0, 0);
            } else if (m_nAdvertMode != 0 && !m_strAdvertLink.IsEmpty() && m_rcAdvert.PtInRect(pt)) {
                OpenWebLink(m_strAdvertLink);
            } else if (CWnd* frame = Frame()) {
                CPoint screen = pt;
                ClientToScreen(&screen);
                // To the frame this looks like a press on a native caption, which starts a window
                // move. The message carries screen coordinates, hence the conversion.
                frame->SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
            }
            return 0;
        }
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

LRESULT CTopLogoWnd::OnMinimize(WPARAM, LPARAM)
{
    if (CWnd* frame = Frame()) frame->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE_CMD, 0);
    return 0;
}

LRESULT CTopLogoWnd::OnMaxRestore(WPARAM, LPARAM)
{
    if (CWnd* frame = Frame())
        frame->SendMessage(WM_SYSCOMMAND, FrameZoomed(frame) ? SC_RESTORE_CMD : SC_MAXIMIZE_CMD, 0);
    // SendMessage returns only once the frame has handled the command, so the picture chosen here
    // matches the new state.
    SetMaxImage();
    Invalidate(FALSE);
    return 0;
}

LRESULT CTopLogoWnd::OnCloseFrame(WPARAM, LPARAM)
{
    if (CWnd* frame = Frame()) frame->SendMessage(WM_SYSCOMMAND, SC_CLOSE_CMD, 0);
    // The main frame is looked up afresh, as the close command has already run by now and the
    // earlier pointer should not be relied on.
    if (CMainFrame* f = CMainFrame::GetMainFrame()) f->m_bMainShownFlag = 0;
    return 0;
}

LRESULT CTopLogoWnd::OnMiniMode(WPARAM, LPARAM)
{
    // The mini-mode window comes with the quote board; without one only the
    // flags change.
    if (IMiniModeHost* mini = GetMiniModeWindowHost()) mini->ShowMiniModeWindow(true);
    if (CMainFrame* f = CMainFrame::GetMainFrame()) {
        f->m_bMiniModeFlag = 1;
        f->m_bMainShownFlag = 0;
    }
    return 0;
}

LRESULT CTopLogoWnd::OnPositions(WPARAM, LPARAM)
{
    TradePanes().ShowPositionsPane(1);
    return 0;
}

LRESULT CTopLogoWnd::OnAccountMenu(WPARAM, LPARAM)
{
    if (CState::s_bGuestLogin.load()) return 0;
    CPngMenu menu;
    const bool demo = CConfig::GetInstance()->IsDemo();
    // The single entry offers the other kind of account: a demo login gets the switch to real, and
    // a real login the switch to demo.
    menu.InsertItem(0, MF_BYPOSITION, demo ? ID_SWITCH_DEMO_TO_REAL : ID_SWITCH_REAL_TO_DEMO,
                    LoadLangText(demo ? IDS_MENU_REAL : IDS_MENU_DEMO));
    CRect r;
    m_btnAccount.GetWindowRect(&r);
    // The menu opens at the button's lower left corner in screen coordinates. A result of 0 means
    // nothing was chosen; any other is the command number, which the next line sends through this
    // window's own message map.
    const UINT chosen = TrackChromeMenu(CHROME_MENU_ACCOUNT, menu, r.left, r.bottom, this);
    if (chosen) SendMessage(WM_COMMAND, chosen, 0);
    return 0;
}

void CTopLogoWnd::OnSwitchDemoToReal()
{
    // Tested again because the command can reach this handler without passing through the menu.
    // Without an installed flow object only the log line is written.
    if (CState::s_bGuestLogin.load()) return;
    WriteLog(1, u"[realdemo] maindlg::switchaccountlogin 'demo->real' start");
    if (IAccountSwitchFlows* flows = GetAccountSwitchFlows()) flows->SwitchDemoToReal();
}

void CTopLogoWnd::OnSwitchRealToDemo()
{
    if (CState::s_bGuestLogin.load()) return;
    WriteLog(1, u"[realdemo] maindlg::switchaccountlogin 'real->demo' start");
    if (IAccountSwitchFlows* flows = GetAccountSwitchFlows()) flows->SwitchRealToDemo();
}

LRESULT CTopLogoWnd::OnChange(WPARAM code, LPARAM)
{
    // Code 23 is the change of language, the only one that affects the label.
    if (code == 23) {
        UpdateAccountLabel();
        Invalidate(FALSE);
    }
    return 1;
}

// The bar takes charge of the picture file and deletes it in its destructor, so the caller must
// pass a copy that may go. The ending decides the kind of window, in any letter case: ".GIF" gives
// an animated picture and mode 2, anything else a still one and mode 1.
void CTopLogoWnd::ShowAdvert(const CString& link, const CString& picturePath)
{
    m_strAdvertLink = link;
    m_strAdvertPath = picturePath;
    m_nAdvertMode = 1;
    CRect rc;
    GetClientRect(&rc);
    // The same offsets as in OnSize, so the picture is in place without waiting for a size change.
    m_rcAdvert.SetRect(rc.right - 465, 0, rc.right - 255, 25);
    if (picturePath.Right(4).CompareNoCase(u".gif") == 0) {
        m_nAdvertMode = 2;
        auto gif = std::make_unique<CGifImage>();
        gif->LoadImageFile(picturePath.GetString());
        gif->Create(this, m_rcAdvert.left, m_rcAdvert.top, 210, 25);
        m_pAdvert = std::move(gif);
    } else {
        auto still = std::make_unique<CSkinImage>();
        still->LoadImageFile(picturePath.GetString());
        still->Create(this, m_rcAdvert.left, m_rcAdvert.top, 210, 25);
        m_pAdvert = std::move(still);
    }
    // The link opens only as http or https (the picture window checks it).
    m_pAdvert->m_strLink = link;
    Invalidate(FALSE);
}

// ---- title bar --------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CTitlBar, CWnd)
ON_WM_SIZE()
ON_WM_PAINT()
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
END_MESSAGE_MAP()

CTitlBar::CTitlBar() = default;

CTitlBar::~CTitlBar() { DestroyWindow(); }

// The logo and the account bar are made without a size and placed by Layout at the next size
// change. FALSE is returned as soon as one of the three windows cannot be made.
BOOL CTitlBar::CreateBar(CWnd* pFrame)
{
    m_pFrame = pFrame;
    SetDlgCtrlID(AFX_IDW_TITLE_BAR);
    if (!CreateWnd(pFrame, CRect(0, 0, 10, kTitleBarHeight))) return FALSE;
    // Given before the logo's window exists, so that its first paint already finds the title bar.
    m_wndLogo.m_pTitleBar = this;
    if (!m_wndLogo.CreateWnd(this, CRect(0, 0, 0, 0))) return FALSE;
    if (!m_wndTopLogo.CreateBar(CRect(0, 0, 0, 0), this)) return FALSE;
    return TRUE;
}

void CTitlBar::FillBackground(CDC* dc, const CRect& rect)
{
    // Paints nothing while the bar has no parent.
    if (GetParent()) dc->FillSolidRect(&rect, CaptionColor());
}

// Places the parts from left to right, the menu taking the width it asks for. If it needs 300 px,
// the logo covers 0 to 220, the menu 220 to 522 and the account bar the rest from 522; the
// system-menu spot is then 525 to 541, on top of the account bar. Without a menu the width counts
// as 0.
void CTitlBar::Layout()
{
    CRect rc;
    GetClientRect(&rc);
    const int W = m_pMenuBar ? m_pMenuBar->GetNeededWidth() : 0;
    m_rcLogo.SetRect(rc.left, rc.top, rc.left + kLogoWidth, rc.bottom);
    m_rcMenu.SetRect(rc.left + kLogoWidth, rc.top, rc.left + kLogoWidth + 2 + W, rc.bottom);
    m_rcAccount.SetRect(m_rcMenu.right, rc.top, rc.right, rc.bottom);
    m_rcSysMenu.SetRect(m_rcAccount.left + 3, rc.top, m_rcAccount.left + 19, rc.bottom);
    if (m_pMenuBar && m_pMenuBar->GetWidget()) {
        QWidget* w = m_pMenuBar->GetWidget();
        // The menu sits on the caption's colour.
        const COLORREF back = CaptionColor();
        // The limit of 384 is three times 128, a middle grey: a background of 40, 40, 40 adds up
        // to 120 and gets light text, while 222, 222, 222 adds up to 666 and gets dark text.
        const bool dark = GetRValue(back) + GetGValue(back) + GetBValue(back) < 384;
        QPalette pal = w->palette();
        pal.setColor(QPalette::Window, QColor(GetRValue(back), GetGValue(back), GetBValue(back)));
        pal.setColor(QPalette::Button, QColor(GetRValue(back), GetGValue(back), GetBValue(back)));
        pal.setColor(QPalette::WindowText, dark ? QColor(230, 230, 230) : QColor(30, 30, 30));
        pal.setColor(QPalette::ButtonText, dark ? QColor(230, 230, 230) : QColor(30, 30, 30));
        w->setPalette(pal);
        w->setAutoFillBackground(true);
        // The widget reaches one pixel past its rectangle on every side: 219 to 523 for a
        // rectangle of 220 to 522. Raising it keeps that overlap above the neighbouring windows.
        w->setGeometry(rc.left + kLogoWidth - 1, rc.top - 1, W + 4, rc.Height() + 2);
        w->raise();
    }
    if (m_wndLogo.GetSafeHwnd()) m_wndLogo.MoveWindow(m_rcLogo, TRUE);
    if (m_wndTopLogo.GetSafeHwnd()) m_wndTopLogo.MoveWindow(m_rcAccount, TRUE);
}

void CTitlBar::OnSize(UINT, int, int) { Layout(); }

void CTitlBar::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    FillBackground(&mem, rc);
}

// Restore is greyed unless the frame is maximised, and maximise is greyed while it is. The point
// comes in this bar's client coordinates and is converted for the menu.
void CTitlBar::TrackSystemMenu(CPoint clientPoint)
{
    CPngMenu menu;
    UINT pos = 0;
    const bool zoomed = FrameZoomed(m_pFrame);
    menu.InsertItem(pos++, MF_BYPOSITION | (zoomed ? 0u : MF_GRAYED), SC_RESTORE_CMD, LoadLangText(IDS_SYS_RESTORE));
    menu.InsertItem(pos++, MF_BYPOSITION, SC_MINIMIZE_CMD, LoadLangText(IDS_SYS_MINIMIZE));
    menu.InsertItem(pos++, MF_BYPOSITION | (zoomed ? MF_GRAYED : 0u), SC_MAXIMIZE_CMD, LoadLangText(IDS_SYS_MAXIMIZE));
    menu.InsertItem(pos++, MF_BYPOSITION | MF_SEPARATOR, 0, u"");
    menu.InsertItem(pos++, MF_BYPOSITION, SC_CLOSE_CMD, LoadLangText(IDS_SYS_CLOSE) + u"\tAlt+F4");
    CPoint screen = clientPoint;
    ClientToScreen(&screen);
    const UINT chosen = TrackChromeMenu(CHROME_MENU_SYSTEM, menu, screen.x, screen.y, this);
    // The chosen command reaches the frame as its own system command.
    if (chosen && m_pFrame) {
        // Posted rather than sent: a close command could otherwise end the frame before the next
        // line uses it and before this call has returned.
        m_pFrame->PostMessage(WM_SYSCOMMAND, chosen, 0);
        if (QWidget* w = m_pFrame->GetWidget()) w->activateWindow();
    }
}

// The logo area acts as a caption: a press starts a drag and a double click toggles the maximised
// state. The toggle goes through the account bar, whose handler also renews the button's picture.
// The system-menu spot also answers presses that the account bar forwards, already converted to
// this bar's coordinates.
LRESULT CTitlBar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK) {
        const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        if (m_rcLogo.PtInRect(pt)) {
            if (message == WM_LBUTTONDOWN) {
                CPoint screen = pt;
                ClientToScreen(&screen);
                if (m_pFrame) m_pFrame->SendMessage(WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(screen.x, screen.y));
            } else if (m_wndTopLogo.GetSafeHwnd()) {
                m_wndTopLogo.PostMessage(WM_TOPLOGO_MAXRESTORE, 0, 0);
            }
        } else if (m_rcSysMenu.PtInRect(pt)) {
            TrackSystemMenu(pt);
        }
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
