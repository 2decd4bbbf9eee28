/*
 * Shows the disclaimer pages in two dialogs, each an HTML view with skinned buttons around it. The
 * login disclaimer is a single modeless object kept in the login state: GetLoginDisclaimer makes
 * it hidden, ShowLoginDisclaimer gives it the current skin and page and brings it up, and
 * DestroyLoginDisclaimer ends it. Agreeing saves the user's choice and lets the application go on
 * with the login, while refusing asks the main window to close. The other dialog is modal and
 * built anew for each call. RegisterDisclaimerPage hands these entry points to the status bar and
 * the login code, and has to run before they can be reached that way.
 */
#include "login/LoginDisclaimer.h"
#include "login/LoginState.h"

#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/ImageHelpers.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "shell/LoginDialogLink.h"
#include "shell/MainFrm.h"
#include "shell/SorvandApp.h"
#include "shell/StatusBar.h"
#include "web/ZQHtmlView.h"
#include "widgets/MemDCLy.h"
#include "win/AppFolder.h"
#include "win/QtString.h"

#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QScreen>
#include <QWidget>

BEGIN_MESSAGE_MAP(CDlgLoginSM, CDialog)
ON_MESSAGE(WM_SYSCOLORCHANGE, OnSysColorChange)
ON_WM_PAINT()
ON_WM_SIZE()
ON_MESSAGE(WM_LOGIN_SM_AGREE, OnAgree)
ON_MESSAGE(WM_LOGIN_SM_DISAGREE, OnDisagree)
ON_MESSAGE(WM_LOGIN_SM_CHECK, OnCheck)
ON_MESSAGE(WM_LOGIN_SM_PAGE_DONE, OnPageDone)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
ON_MESSAGE(WM_NCHITTEST, OnNcHitTest)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CDialogMZSM, CDialog)
ON_WM_SIZE()
ON_WM_PAINT()
END_MESSAGE_MAP()

namespace {

// Template 337: the page with the hidden OK button below it. Template 232 of
// the login disclaimer is shared with the trade disclaimer and registered
// there; the disclaimer makes what that template lacks itself.
const DialogTemplate kDialogMzsmTemplate{IDD_DIALOG_MZSM,
                                         401,
                                         275,
                                         u"免责声明",
                                         8,
                                         true,
                                         {
                                             {IDOK, u"DEFBUTTON", 176, 252, 50, 18, 0, u"确定"},
                                             {IDC_DIALOG_MZSM_PAGE, u"STATIC", 0, 0, 401, 246, 0, u""},
                                         }};
RAVN5_DIALOG_TEMPLATE(kDialogMzsmTemplate);

// Template 232 for a program without the trade disclaimer's registration.
const DialogTemplate kLoginSmTemplate{IDD_LOGIN_SM,
                                      433,
                                      341,
                                      u"",
                                      8,
                                      false,
                                      {
                                          {IDOK, u"DEFBUTTON", 125, 318, 50, 16, 0, u"同意"},
                                          {IDCANCEL, u"BUTTON", 231, 318, 50, 16, 0, u"不同意"},
                                          {IDC_LOGIN_SM_PAGE, u"STATIC", 7, 7, 419, 307, 0, u""},
                                          {IDC_LOGIN_SM_SMALL_PAGE, u"STATIC", 382, 323, 28, 11, 0, u""},
                                          {IDC_LOGIN_SM_CHECK, u"BUTTON", 23, 318, 74, 16, 0, u"以后不再显示"},
                                      }};

// The places of the disclaimer's template controls (dialog units).
const CRect kSmPageDlu(7, 7, 7 + 419, 7 + 307);
const CRect kSmSmallPageDlu(382, 323, 382 + 28, 323 + 11);
// The template gives width and height but CRect takes right and bottom, so 23, 318, 74, 16 becomes
// 23, 318, 97, 334. A control moved in the template must be moved here too.
const CRect kSmCheckDlu(23, 318, 23 + 74, 318 + 16);

// Colour roles of the skin scheme used here.
constexpr int kSmRoleDialogBack = 2, kSmRoleTitle = 6, kSmRoleButtonText = 89;

// Names the slot in the login state itself, so it can be assigned as well as read.
#define g_pLoginSM (LoginState().pLoginSM)

// A path from the configuration wins; the fallback, relative to the program folder, is used only
// when that path is empty. Whether the file exists is not checked here.
CString SmPicture(int kind, const char16_t* fallback)
{
    CString path = CClientConfig::GetInstance()->GetPicturePath(kind);
    if (path.IsEmpty()) path = GetAppFolder() + fallback;
    return path;
}

// Without a widget or an icon file the window keeps the icon it has.
void SmSetIcon(CWnd* wnd)
{
    const CString path = SmPicture(PIC_MAIN_ICO, u"img/main.ico");
    if (wnd->GetWidget() && QFileInfo::exists(ToQString(path))) wnd->GetWidget()->setWindowIcon(QIcon(ToQString(path)));
}

// Centres in the part of the primary screen that the desktop's own bars leave free. With an area
// of 1920 by 1040 at 0, 0, a window of 680 by 580 goes to 620, 230. Without a screen the area
// equals the window, which then lands at 0, 0.
void SmCentre(CWnd* wnd, int width, int height)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, width, height);
    wnd->MoveWindow(area.x() + (area.width() - width) / 2, area.y() + (area.height() - height) / 2, width, height,
                    FALSE);
}

void SmMakeButtonFont(CFont& font)
{
    font.CreateFont(13, 0, 0, 0, FW_BOLD, 0, 0, 0, CHINESEBIG5_CHARSET, 0, 0, PROOF_QUALITY, FF_SWISS, u"宋体");
}

// The dialogs' three-state face (stacked states), colour roles 48 and 89.
void SmSkinButton(CPngButtonEx& button, UINT whitePng, UINT blackPng)
{
    // The button's own font is handed back to it, so m_pTextFont must be set before the button is
    // skinned; both dialogs do that in OnInitDialog.
    button.UseDialogLook(CColorManager::GetInstance()->IsWhiteSkin() ? whitePng : blackPng, button.m_pTextFont);
    button.Invalidate(FALSE);
}

} // namespace

// ---- the login disclaimer ---------------------------------------------------------------------------

CDlgLoginSM::CDlgLoginSM(CWnd* pParent) : CDialog(IDD_LOGIN_SM, pParent)
{
    // Done in the constructor so that the template is known before GetLoginDisclaimer calls
    // Create. One that is already registered is kept.
    if (!FindDialogTemplate(IDD_LOGIN_SM)) RegisterDialogTemplate(&kLoginSmTemplate);
    LoadBackground();
    SmMakeButtonFont(m_fontButton);
    m_fontCheck.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, CHINESEBIG5_CHARSET, 0, 0, PROOF_QUALITY, FF_SWISS, u"宋体");
}

CDlgLoginSM::~CDlgLoginSM()
{
    // The views go before the dialog's window, which is their parent.
    m_pPage.reset();
    m_pSmallPage.reset();
    if (m_pLoadingNote) m_pLoadingNote->DestroyWindow();
}

namespace {
// The disclaimer's page, which tells its dialog when the page is there or
// could not be loaded; the blank document a browser starts with is neither.
class CDisclaimerPageView : public CZQHtmlView
{
public:
    explicit CDisclaimerPageView(HWND dialog) : m_hDialog(dialog) {}
    void OnDocumentComplete(LPCTSTR url) override
    {
        CZQHtmlView::OnDocumentComplete(url);
        const CString address(url);
        // Posted, so the note is hidden from the message loop and not inside the browser's
        // callback. Counting the blank document would uncover the view before the real page is
        // there.
        if (!address.IsEmpty() && address != u"about:blank") ::PostMessage(m_hDialog, WM_LOGIN_SM_PAGE_DONE, 0, 0);
    }
    void OnLoadFailed(const CString& url) override
    {
        // A failed load sends the same message, otherwise the loading note would stay over the
        // view for good.
        CZQHtmlView::OnLoadFailed(url);
        ::PostMessage(m_hDialog, WM_LOGIN_SM_PAGE_DONE, 0, 0);
    }

private:
    HWND m_hDialog;
};
} // namespace

// Language 2 has one page for both skins, and values other than 1 and 2 get the last pair. The
// path is relative; NavigateDisclaimer puts the program folder in front.
CString CDlgLoginSM::PagePath(int language, bool white)
{
    if (language == 2) return u"htmlpage/Disclaimer_en.html";
    if (language == 1) return white ? u"htmlpage/Disclaimer_tr_white.html" : u"htmlpage/Disclaimer_tr.html";
    return white ? u"htmlpage/Disclaimer_white.html" : u"htmlpage/Disclaimer.html";
}

void CDlgLoginSM::LoadBackground()
{
    // Runs again at each skin change, so the previous bitmap is released first. When no bitmap is
    // held afterwards, OnPaint fills the ground with a plain colour.
    m_bmpBack.DeleteObject();
    const bool white = CColorManager::GetInstance()->IsWhiteSkin();
    LoadBitmapFile(m_bmpBack,
                   white ? SmPicture(PIC_MZSM_BK_WHITE, u"img/mianzeshengming-white-bk.bmp")
                         : SmPicture(PIC_MZSM_BK, u"img/mianzeshengming-bk.bmp"));
}

// Takes over the view, which lets the caller pass a derived class. It first tries to stand in for
// the template's placeholder, then creates a window at the given dialog units converted to pixels.
// If both fail the view is destroyed and null comes back, so users of the page pointers test them.
std::unique_ptr<CZQHtmlView> CDlgLoginSM::MakePage(UINT id, const CRect& dlu, std::unique_ptr<CZQHtmlView> view)
{
    if (view->CreateFromPlaceholder(id, this)) return view;
    if (!view->Create(this, MapDialogUnits(dlu), id)) return nullptr;
    view->m_bViewMode = FALSE;
    view->SetSilent(true);
    return view;
}

BOOL CDlgLoginSM::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_rcCheck = MapDialogUnits(kSmCheckDlu);
    // The placed control, when there is one, overrides the converted units. GetWindowRect answers
    // in screen coordinates, so the corner is converted to client ones; width and height are the
    // same in both.
    if (CWnd* check = GetDlgItem(IDC_LOGIN_SM_CHECK)) {
        CRect r;
        check->GetWindowRect(&r);
        CPoint tl(r.left, r.top);
        ScreenToClient(&tl);
        m_rcCheck = CRect(tl.x, tl.y, tl.x + r.Width(), tl.y + r.Height());
    }
    // The skinned controls created below take the place of these three.
    for (int id : {IDOK, IDCANCEL, static_cast<int>(IDC_LOGIN_SM_CHECK)})
        if (CWnd* w = GetDlgItem(id)) w->ShowWindow(SW_HIDE);

    m_pSmallPage = MakePage(IDC_LOGIN_SM_SMALL_PAGE, kSmSmallPageDlu, std::make_unique<CZQHtmlView>());
    if (m_pSmallPage) {
        m_pSmallPage->ShowWindow(SW_HIDE);
        m_pSmallPage->Navigate2(GetAppFolder() + u"htmlpage/sysmsgpage2.html");
    }
    m_pPage = MakePage(IDC_LOGIN_SM_PAGE, kSmPageDlu, std::make_unique<CDisclaimerPageView>(GetSafeHwnd()));
    // Must follow the page, since the note copies its geometry and is not made without it.
    MakeLoadingNote();

    // Created with empty rectangles; the OnSize call at the end of this method gives both buttons
    // their places.
    m_btnAgree.Create(LoadLangText(IDS_LOGIN_SM_AGREE), CRect(), this, IDC_LOGIN_SM_AGREE, WM_LOGIN_SM_AGREE);
    m_btnDisagree.Create(LoadLangText(IDS_LOGIN_SM_DISAGREE), CRect(), this, IDC_LOGIN_SM_DISAGREE,
                         WM_LOGIN_SM_DISAGREE);
    m_btnAgree.m_pTextFont = &m_fontButton;
    m_btnDisagree.m_pTextFont = &m_fontButton;
    m_btnAgree.SetFocus();

    m_chkNoShow.m_bMarkLeft = 1;
    m_chkNoShow.m_bChecked = 0;
    // Only the address is stored: the image list is filled later, by RefreshSkin, and lives as
    // long as the dialog.
    m_chkNoShow.m_pMarks = &m_imgMarks;
    m_chkNoShow.m_pTextFont = &m_fontCheck;
    m_chkNoShow.Create(LoadTextResText(IDS_LOGIN_SM_NOSHOW), m_rcCheck, this, IDC_LOGIN_SM_NOSHOW, WM_LOGIN_SM_CHECK);

    SetWindowText(LoadLangText(IDS_LOGIN_SM_TITLE));
    SmSetIcon(this);
    SmCentre(this, 680, 580);
    CRect rc;
    GetClientRect(&rc);
    // Called directly so that the layout is done here whether or not the move above brought a size
    // message.
    OnSize(SIZE_RESTORED, rc.Width(), rc.Height());
    return FALSE; // the focus is set
}

// Brings everything that depends on skin or language up to date. It needs the controls of
// OnInitDialog, and ShowLoginDisclaimer runs it before each showing because the dialog object is
// reused.
void CDlgLoginSM::RefreshSkin()
{
    CColorManager* cm = CColorManager::GetInstance();
    const bool white = cm->IsWhiteSkin();
    // The list is rebuilt from nothing; adding to the old one would leave the former skin's marks
    // in front.
    m_imgMarks.DeleteImageList();
    m_imgMarks.Create(14, 14, ILC_COLOR24 | ILC_MASK, 0, 2);
    if (white) {
        // The white marks are borrowed from the colour manager and not deleted here, while the
        // others are loaded into m_bmpMarks, which is emptied first. Magenta is the mask colour
        // that turns transparent.
        if (CBitmap* marks = cm->GetSkinBitmap(19)) m_imgMarks.Add(marks, RGB(255, 0, 255));
    } else {
        m_bmpMarks.DeleteObject();
        if (LoadBitmapResource(m_bmpMarks, 635)) m_imgMarks.Add(&m_bmpMarks, RGB(255, 0, 255));
    }
    SmSkinButton(m_btnAgree, 640, 645);
    SmSkinButton(m_btnDisagree, 641, 644);
    LoadBackground();
    m_chkNoShow.m_crBackground = cm->GetColor(kSmRoleDialogBack);
    m_chkNoShow.m_crTextColor = cm->GetColor(kSmRoleButtonText);
    m_chkNoShow.Invalidate(FALSE);
    NavigateDisclaimer();
    Invalidate(FALSE);
}

// Compares the new path with m_strPage before storing it, so the order matters. The same page is
// still navigated to again, but without raising the note.
void CDlgLoginSM::NavigateDisclaimer()
{
    const CString page =
        GetAppFolder() + PagePath(CLangPublic::GetInstance()->m_nLangType, CColorManager::GetInstance()->IsWhiteSkin());
    // Another page (language or skin) is loaded afresh: the note stands over
    // it until it is there.
    if (page != m_strPage && m_pLoadingNote) {
        // The cast gives null for a widget that is not a label; text and colours are then skipped,
        // though the window is still shown.
        if (auto* note = qobject_cast<QLabel*>(m_pLoadingNote->GetWidget())) {
            const COLORREF back = CColorManager::GetInstance()->GetColor(kSmRoleDialogBack),
                           text = CColorManager::GetInstance()->GetColor(kSmRoleButtonText);
            note->setText(ToQString(LoadLangText(IDS_LOGIN_SM_LOADING)));
            note->setStyleSheet(QStringLiteral("background: rgb(%1,%2,%3); color: rgb(%4,%5,%6);")
                                    .arg(GetRValue(back))
                                    .arg(GetGValue(back))
                                    .arg(GetBValue(back))
                                    .arg(GetRValue(text))
                                    .arg(GetGValue(text))
                                    .arg(GetBValue(text)));
            // The note and the page view cover the same rectangle, so the note has to be lifted
            // above its sibling to be seen.
            note->raise();
        }
        m_pLoadingNote->ShowWindow(SW_SHOW);
    }
    m_strPage = page;
    if (m_pPage) m_pPage->Navigate2(m_strPage);
}

void CDlgLoginSM::MakeLoadingNote()
{
    if (!m_pPage || !m_pPage->GetSafeHwnd()) return;
    auto* label = new QLabel;
    label->setAlignment(Qt::AlignCenter);
    m_pLoadingNote = std::make_unique<CWnd>();
    CRect place;
    if (QWidget* page = m_pPage->GetWidget()) {
        const QRect g = page->geometry();
        place = CRect(g.left(), g.top(), g.left() + g.width(), g.top() + g.height());
    }
    // On failure the pointer goes back to null, which the other methods take as "no note".
    if (!m_pLoadingNote->CreateOverWidget(this, label, place, 0, false)) m_pLoadingNote.reset();
}

LRESULT CDlgLoginSM::OnPageDone(WPARAM, LPARAM)
{
    if (m_pLoadingNote) m_pLoadingNote->ShowWindow(SW_HIDE);
    return 0;
}

bool CDlgLoginSM::IsLoadingNoteShown() const { return m_pLoadingNote && m_pLoadingNote->IsWindowVisible(); }

void CDlgLoginSM::OnSize(UINT, int cx, int cy)
{
    const CRect rc(0, 0, cx, cy);
    // For a client area of 680 by 580 the page is 616 by 423 and ends at y 488, above the buttons,
    // which start at 515. When either size would not be positive, page and note keep their old
    // place. The note must follow the page exactly to cover it.
    if (m_pPage && m_pPage->GetSafeHwnd() && rc.Width() - 64 > 0 && rc.Height() - 157 > 0) {
        m_pPage->MoveWindow(rc.left + 32, rc.top + 65, rc.Width() - 64, rc.Height() - 157);
        if (m_pLoadingNote) m_pLoadingNote->MoveWindow(rc.left + 32, rc.top + 65, rc.Width() - 64, rc.Height() - 157);
    }
    if (m_pSmallPage && m_pSmallPage->GetSafeHwnd()) m_pSmallPage->MoveWindow(rc.right - 77, rc.bottom - 57, 45, 20);
    if (m_btnAgree.GetSafeHwnd()) m_btnAgree.MoveWindow(175, rc.bottom - 65, 130, 28);
    if (m_btnDisagree.GetSafeHwnd()) m_btnDisagree.MoveWindow(385, rc.bottom - 65, 130, 28);
    // Unlike the buttons, the check box is not tied to the bottom edge; it stays where
    // OnInitDialog measured it.
    if (m_chkNoShow.GetSafeHwnd()) m_chkNoShow.MoveWindow(m_rcCheck);
}

void CDlgLoginSM::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    CColorManager* cm = CColorManager::GetInstance();
    if (m_bmpBack.GetSafeHandle()) {
        CDC src;
        src.CreateCompatibleDC(&mem);
        CBitmap* old = src.SelectObject(&m_bmpBack);
        BITMAP bm{};
        m_bmpBack.GetBitmap(&bm);
        mem.StretchBlt(0, 0, rc.Width(), rc.Height(), &src, 0, 0, bm.bmWidth, bm.bmHeight, SRCCOPY);
        // Takes the member bitmap out of the temporary DC, since later paints select it again and
        // LoadBackground deletes it.
        if (old) src.SelectObject(old);
    } else {
        mem.FillSolidRect(&rc, cm->GetColor(kSmRoleDialogBack));
    }
    mem.SetBkMode(TRANSPARENT);
    CFont title;
    title.CreateFont(14, 0, 0, 0, FW_BOLD, 0, 0, 0, 0, 0, 0, 0, 0, u"");
    CFont* oldFont = mem.SelectObject(&title);
    mem.SetTextColor(cm->GetColor(kSmRoleTitle));
    const CString heading = LoadLangText(IDS_LOGIN_SM_HEADING);
    const CSize extent = mem.GetTextExtent(heading);
    // The rectangle is cut to the measured text, so the heading starts at 40, 65 in each language:
    // an extent of 96 by 14 gives 40, 65, 136, 79.
    CRect r(40, 65, 40 + extent.cx, 65 + extent.cy);
    mem.DrawText(heading, &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    // The title font is declared after mem and so destroyed before it; it must be out of the DC by
    // then.
    if (oldFont) mem.SelectObject(oldFont);
    // The label follows the language in force.
    const CString label = LoadTextResText(IDS_LOGIN_SM_NOSHOW);
    // Only a changed text is set, otherwise each paint of the dialog would cause another one of
    // the check box.
    if (m_chkNoShow.GetSafeHwnd() && m_chkNoShow.GetWindowTextString() != label) {
        m_chkNoShow.SetWindowText(label);
        m_chkNoShow.Invalidate(FALSE);
    }
}

LRESULT CDlgLoginSM::OnAgree(WPARAM, LPARAM)
{
    UpdateData(TRUE);
    // The choice and the time are saved before the application is asked, so they stand even when
    // it answers false. In that case the dialog remains on screen; on success it is only hidden,
    // not ended, because the object is kept for reuse.
    SetMzsmNotShowAgain(m_chkNoShow.m_bChecked != 0);
    CUserUsageHabit::GetInstance()->SetMzsmLastTime();
    CSorvandApp* app = CSorvandApp::GetApp();
    if (app && app->OnLoginSucceeded()) ShowWindow(SW_HIDE);
    return 0;
}

// Does not call the base class, which would end the dialog; Enter thus acts just like the agree
// button.
void CDlgLoginSM::OnOK() { OnAgree(); }

LRESULT CDlgLoginSM::OnDisagree(WPARAM, LPARAM)
{
    OnCancel();
    return 0;
}

void CDlgLoginSM::OnCancel()
{
    // Posted, not sent: the frame's close ends the login dialogs, this one
    // among them, which must not happen inside its own handler.
    CSorvandApp* app = CSorvandApp::GetApp();
    // Without a main window no close is posted and only this dialog ends.
    if (app && app->GetMainWnd() && app->GetMainWnd()->GetSafeHwnd())
        ::PostMessage(app->GetMainWnd()->GetSafeHwnd(), WM_CLOSE, 0, 0);
    UpdateData(TRUE);
    // The result is IDOK for a refusal too, so a caller cannot tell it from the result; what
    // carries the refusal is the posted WM_CLOSE.
    EndDialog(IDOK);
}

LRESULT CDlgLoginSM::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The template's hidden buttons still answer Enter and Escape.
    if (message == WM_COMMAND && LOWORD(wParam) == IDOK) {
        // Returning at once keeps the base class from handling the same command a second time.
        OnOK();
        return 0;
    }
    if (message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) {
        OnCancel();
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// False in one case only: the login is not visible and the user has ticked not to be shown the
// page again.
bool IsLoginDisclaimerDue(bool loginVisible) { return loginVisible || !GetMzsmNotShowAgain(); }

// Creates the dialog at the first call and hands out the same one later. The pointer is stored
// before Create, so after a failed creation the slot stays filled and further calls return null
// without a new try until DestroyLoginDisclaimer empties it.
CDlgLoginSM* GetLoginDisclaimer()
{
    if (g_pLoginSM) return g_pLoginSM->GetSafeHwnd() ? g_pLoginSM : nullptr;
    CSorvandApp* app = CSorvandApp::GetApp();
    g_pLoginSM = new CDlgLoginSM(app ? app->GetMainWnd() : nullptr);
    if (g_pLoginSM->Create(IDD_LOGIN_SM, nullptr)) g_pLoginSM->ShowWindow(SW_HIDE);
    return g_pLoginSM->GetSafeHwnd() ? g_pLoginSM : nullptr;
}

void DestroyLoginDisclaimer()
{
    CDlgLoginSM* dlg = g_pLoginSM;
    // Emptied before the window goes, so that code reached during DestroyWindow cannot pick up the
    // dying dialog. A second call finds null and does nothing.
    g_pLoginSM = nullptr;
    if (!dlg) return;
    if (dlg->GetSafeHwnd()) dlg->DestroyWindow();
    delete dlg;
}

void ShowLoginDisclaimer(CDlgLoginSM* dlg)
{
    if (!dlg || !dlg->GetSafeHwnd()) return;
    // Comes before ShowWindow, so the window does not appear in the former skin or language.
    dlg->RefreshSkin();
    dlg->ShowWindow(SW_SHOW);
    dlg->UpdateWindow();
    if (QWidget* w = dlg->GetWidget()) {
        w->raise();
        w->activateWindow();
    }
}

// ---- the disclaimer page dialog ----------------------------------------------------------------------

CDialogMZSM::CDialogMZSM() : CDialog(IDD_DIALOG_MZSM, nullptr) { SmMakeButtonFont(m_fontButton); }

CDialogMZSM::~CDialogMZSM() { m_pPage.reset(); }

// Here language 2 also has a page for each skin: PagePath(2, true) gives
// "htmlpage/Disclaimer_meg_en_white.html".
CString CDialogMZSM::PagePath(int language, bool white)
{
    if (language == 1) return white ? u"htmlpage/Disclaimer_meg_tr_white.html" : u"htmlpage/Disclaimer_meg_tr.html";
    // In English the page is English too, not the simplified Chinese one.
    if (language == 2) return white ? u"htmlpage/Disclaimer_meg_en_white.html" : u"htmlpage/Disclaimer_meg_en.html";
    return white ? u"htmlpage/Disclaimer_meg_white.html" : u"htmlpage/Disclaimer_meg.html";
}

BOOL CDialogMZSM::OnInitDialog()
{
    CDialog::OnInitDialog();
    auto view = std::make_unique<CZQHtmlView>();
    // There is no second way of creating the view here; if the placeholder cannot be used, m_pPage
    // stays null and the dialog opens with its button alone.
    if (view->CreateFromPlaceholder(IDC_DIALOG_MZSM_PAGE, this)) m_pPage = std::move(view);
    m_strPage =
        GetAppFolder() + PagePath(CLangPublic::GetInstance()->m_nLangType, CColorManager::GetInstance()->IsWhiteSkin());
    // The flags keep the page out of the history and bypass the cache in both directions, so the
    // file is read afresh at each opening.
    if (m_pPage) m_pPage->Navigate2(m_strPage, navNoHistory | navNoReadFromCache | navNoWriteToCache);
    m_btnOk.Create(LoadLangText(IDS_DIALOG_MZSM_OK), CRect(), this, IDC_DIALOG_MZSM_OK, WM_DIALOG_MZSM_OK);
    m_btnOk.m_pTextFont = &m_fontButton;
    SmSkinButton(m_btnOk, 640, 645);
    m_btnOk.SetFocus();
    if (CWnd* ok = GetDlgItem(IDOK)) ok->ShowWindow(SW_HIDE);
    // The button still has an empty rectangle. Posting lets OnSize run after this method has
    // finished; the zero size in the message does no harm because OnSize asks for the client area
    // itself.
    PostMessage(WM_SIZE, SIZE_RESTORED, 0);
    SetWindowText(LoadLangText(IDS_LOGIN_SM_TITLE));
    return TRUE;
}

// The band under the page, around the button, takes the skin's panel ground
// (it showed black in the white skin).
void CDialogMZSM::OnPaint()
{
    constexpr int kRolePanelBack = 167;
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, CColorManager::GetInstance()->GetColor(kRolePanelBack));
}

void CDialogMZSM::OnSize(UINT, int, int)
{
    // A size message can come before OnInitDialog has created the button.
    if (!m_btnOk.GetSafeHwnd()) return;
    CRect rc;
    GetClientRect(&rc);
    // In a client area of 600 by 450 the button goes to 250, 415 and leaves 10 pixels below it.
    m_btnOk.MoveWindow(rc.Width() / 2 - 50, rc.bottom - 35, 100, 25);
}

LRESULT CDialogMZSM::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The skinned button's click message is handled here, as the message map has no entry for it.
    if (message == WM_DIALOG_MZSM_OK) {
        EndDialog(IDOK);
        return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

void ShowDisclaimerPage()
{
    // Built for each call, so language and skin are those in force at that moment; the call
    // returns when the dialog is closed.
    CDialogMZSM dlg;
    dlg.DoModal();
}

namespace {
// Kinds other than 0 and 1 are ignored.
void SmStatusBarDialog(int kind)
{
    if (kind == 1)
        ShowDisclaimerPage();
    else if (kind == 0)
        RunServerSpeedDialog(CMainFrame::GetMainFrame());
}
} // namespace

void RegisterDisclaimerPage()
{
    SetStatusBarDialogHook(&SmStatusBarDialog);
    SetDisclaimerPageRunner(&ShowDisclaimerPage);
    // The parent passed in is ignored, since GetLoginDisclaimer uses the application's main
    // window. The factory's result may be null.
    SetLoginDisclaimerFactory([](CWnd*) -> CWnd* { return GetLoginDisclaimer(); });
}
