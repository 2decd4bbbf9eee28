/*
 * Puts message boxes on the screen and turns the way each one ended into a Windows result code.
 * The public box functions build a CDlgMessage with their own caption, owner or button texts and
 * pass it to RunBox, which runs it and maps the ending through MessageBoxResult. The about box
 * hides its template controls and paints their texts itself, and print setup first asks a
 * replaceable probe whether a default printer exists. The document class shares one static picture
 * list with the whole program.
 */
#include "shell/MessageBoxes.h"

#include "core/ClientConfig.h"
#include "core/ColorManager.h"
#include "core/HttpRequest.h"
#include "core/LangPublic.h"
#include "core/PublicDraw.h"
#include "core/UserUsageHabit.h"
#include "shell/MainFrm.h"
#include "widgets/DlgMessage.h"
#include "widgets/MemDCLy.h"
#include "core/ImageHelpers.h"
#include "win/AppFolder.h"
#include "win/ImageList.h"
#include "win/Profile.h"

#include <QPageSetupDialog>
#include <QPrinter>
#include <QPrinterInfo>

namespace {

// Stays: a test's runner in place of the modal dialog, set and cleared by the test.
MessageBoxAnswerHook g_answerHook = nullptr;

bool SystemHasDefaultPrinter() { return !QPrinterInfo::defaultPrinter().isNull(); }
// Never null: it starts at the system's answer and SetDefaultPrinterProbe puts that back for null,
// so callers call through it unchecked.
bool (*g_printerProbe)() = &SystemHasDefaultPrinter;

// Text and style must be in the dialog before DoModal, as that call returns only when the box has
// ended. A hook's answer goes through the same mapping as a real button, so a test gets the code a
// user would have produced.
int RunBox(CDlgMessage& dlg, const CString& text, UINT style)
{
    dlg.m_strText = text;
    dlg.m_nStyle = style;
    // A box asked without an owner still belongs to the main frame: it
    // opens in front of it.
    if (!dlg.m_pParentWnd) dlg.SetTransientOwner(CMainFrame::GetMainFrame());
    const int ended = g_answerHook ? g_answerHook(text, style) : static_cast<int>(dlg.DoModal());
    return MessageBoxResult(style, ended);
}

} // namespace

void SetMessageBoxAnswerHook(MessageBoxAnswerHook hook) { g_answerHook = hook; }

// Only the low four bits of the style choose the buttons, so icon flags do not matter. Everything
// except button 1 counts as the second answer: MB_YESNO ended by 2 gives IDNO, and MB_OKCANCEL
// ended by the close command 8 gives IDCANCEL. A plain MB_OK box gives IDOK however it was closed.
int MessageBoxResult(UINT style, int ended)
{
    const bool first = ended == 1;
    switch (style & 0x0F) {
    case MB_OKCANCEL: return first ? IDOK : IDCANCEL;
    case MB_YESNO: return first ? IDYES : IDNO;
    default: return IDOK;
    }
}

int ShowMessageBox(const CString& text, const CString& caption, UINT style)
{
    CDlgMessage dlg(nullptr);
    dlg.m_strTitle = caption;
    return RunBox(dlg, text, style);
}

void ShowFeatureUnavailable(UINT nFeatureText, HWND owner)
{
    CString text;
    // The first language text is the format and the feature's name its argument, so each
    // translation must keep exactly one string placeholder.
    text.Format(LoadLangText(IDS_FEATURE_UNAVAILABLE).GetString(), LoadLangText(nFeatureText).GetString());
    ShowMessageBoxOwned(text, MB_OK, owner);
}

void ShowDesktopOpenFailed(const CString& target, HWND owner)
{
    constexpr UINT kTextDesktopOpenFailed = 79611;
    // Only web addresses pass through HttpUrlForLog; a file path is shown whole, because the
    // person needs it to find the file.
    const bool web = target.Left(7) == u"http://" || target.Left(8) == u"https://";
    const CString shown = web ? CString(HttpUrlForLog(target.ToUtf8())) : target;
    CString text;
    text.Format(LoadLangText(kTextDesktopOpenFailed).GetString(), shown.GetString());
    ShowMessageBoxOwned(text, MB_OK, owner);
}

int ShowMessageBoxOwned(const CString& text, UINT style, HWND owner)
{
    CDlgMessage dlg(CWnd::FromHandle(owner));
    return RunBox(dlg, text, style);
}

// The captions are free, but the style is fixed to MB_YESNO: the caller gets IDYES for the first
// button and IDNO for any other ending.
int ShowMessageBoxButtons(const CString& text, const CString& caption, HWND owner, const CString& first,
                          const CString& second)
{
    CDlgMessage dlg(CWnd::FromHandle(owner), first.GetString(), second.GetString());
    dlg.m_strTitle = caption;
    return RunBox(dlg, text, MB_YESNO);
}

int ShowOleInitFailedBox() { return ShowMessageBox(LoadLangText(IDS_OLE_INIT_FAILED), CString(), MB_OK); }

// ---- about box ------------------------------------------------------------

namespace {
// A box with the system's caption and frame: its title is the window
// text that the initialisation sets, and the person moves and closes it there.
const DialogTemplate kAboutTemplate = {IDD_ABOUTBOX,
                                       230,
                                       90,
                                       u"",
                                       8,
                                       true,
                                       {{4079, u"STATIC", 40, 10, 150, 12, 0, u"RAVN5"},
                                        {4084, u"STATIC", 40, 30, 150, 12, 0, u"RAVN5"},
                                        {IDOK, u"DEFBUTTON", 190, 2, 36, 14, 0, u"OK"}}};
RAVN5_DIALOG_TEMPLATE(kAboutTemplate);
} // namespace

BEGIN_MESSAGE_MAP(CAboutDlg, CDialog)
ON_WM_PAINT()
ON_MESSAGE(0x464, OnOkClicked)
END_MESSAGE_MAP()

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX, nullptr) {}

// Each number is read on its own and falls back to 1 when the ini file or its key is missing, so
// without the file the line shows 1, 1 and 1. The language text must take three integers in this
// order.
CString AboutVersionLine()
{
    const CString ini = GetAppFolder() + u"config/zqsvr.ini";
    CString line;
    // "Version: 1.2.3" in the words and punctuation of the language.
    line.Format(LoadLangText(IDS_ABOUT_VERSION).GetString(), static_cast<int>(GetPrivateProfileIntW(u"Version", u"Major", 1, ini.GetString())),
                static_cast<int>(GetPrivateProfileIntW(u"Version", u"Minor", 1, ini.GetString())),
                static_cast<int>(GetPrivateProfileIntW(u"Version", u"ThirdVer", 1, ini.GetString())));
    return line;
}

// The base call comes first because it makes the template's controls, which are then read,
// measured and hidden. From there on OnPaint draws the two texts and m_btnOk stands in for the
// template's button.
BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(CClientConfig::GetInstance()->GetText(TEXT_ABOUT_TIP));
    if (CWnd* w = GetDlgItem(4079)) m_strVersion = w->GetWindowTextString();
    if (CWnd* w = GetDlgItem(4084)) m_strLine2 = w->GetWindowTextString();
    m_strVersion = AboutVersionLine();
    // Used as the button's size when the template's button cannot be found.
    CRect okRect(0, 0, 60, 22);
    for (int id : {4079, 4084, IDOK}) {
        if (CWnd* w = GetDlgItem(id)) {
            // These are screen coordinates, but only the width and height are used below, so they
            // need no conversion.
            if (id == IDOK) w->GetWindowRect(&okRect);
            w->ShowWindow(SW_HIDE);
        }
    }
    m_font.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");
    CRect client;
    GetClientRect(&client);
    const int w = okRect.Width(), h = okRect.Height();
    // Sits two pixels from the top and right edges: with a client width of 400 and a button width
    // of 60 it spans 338 to 398. A click comes back as message 0x464, which the message map sends
    // to OnOkClicked.
    m_btnOk.Create(LoadLangText(IDS_ABOUT_OK), CRect(client.right - 2 - w, 2, client.right - 2, 2 + h), this, IDOK, 0x464);
    m_btnOk.UseDialogLook(CUserUsageHabit::GetInstance()->GetTheme() == 1 ? 640 : 645, &m_font);
    return TRUE;
}

LRESULT CAboutDlg::OnOkClicked(WPARAM, LPARAM)
{
    OnOK();
    return 0;
}

void CAboutDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    CColorManager* cm = CColorManager::GetInstance();
    mem.FillSolidRect(&rc, cm->GetColor(48));
    // The ground is the dialogs' own, which is also the ground of the charts
    // behind the box: its edge, in the dialogs' border colour, shows where it ends.
    DrawSolidFrame(&mem, cm->GetColor(166), rc);
    CFont* old = mem.SelectObject(&m_font);
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(cm->GetColor(89));
    // Two boxes of 150 x 25 with five pixels between them; text that is too long ends in an
    // ellipsis.
    CRect r1(rc.left + 62, rc.top + 20, rc.left + 212, rc.top + 45);
    CRect r2(rc.left + 62, rc.top + 50, rc.left + 212, rc.top + 75);
    const UINT fmt = DT_SINGLELINE | DT_CENTER | DT_VCENTER | DT_END_ELLIPSIS;
    mem.DrawText(m_strVersion, &r1, fmt);
    mem.DrawText(m_strLine2, &r2, fmt);
    // The dialog's font must be out of the device context before that context is destroyed at the
    // end of the function.
    mem.SelectObject(old);
}

// ---- print setup ----------------------------------------------------------------

bool HasDefaultPrinter() { return g_printerProbe(); }

void SetDefaultPrinterProbe(bool (*probe)()) { g_printerProbe = probe ? probe : &SystemHasDefaultPrinter; }

// The result tells whether the dialog could be opened, not how it was closed: the value of exec is
// ignored.
bool RunPrintSetup(HWND owner)
{
    if (!g_printerProbe()) {
        ShowMessageBoxOwned(LoadLangText(IDS_NO_DEFAULT_PRINTER), MB_OK, nullptr);
        return false;
    }
    CWnd* w = CWnd::FromHandle(owner);
    QPrinter printer;
    QPageSetupDialog dlg(&printer, w ? w->GetWidget() : nullptr);
    dlg.exec();
    return true;
}

// ---- document ---------------------------------------------------------------------

CImageList& GetDocumentImageList()
{
    static CImageList list;
    // The list is a function static, so the pictures are added in the first call alone. The order
    // of the ids fixes the indexes that tree items use: with all four loaded, 148 is 0, 150 is 1,
    // 149 is 2 and 156 is 3.
    if (!list.IsCreated()) {
        list.Create(16, 16, ILC_COLOR24 | ILC_MASK, 21, 2);
        for (UINT id : {148u, 150u, 149u, 156u}) {
            CBitmap bitmap;
            if (LoadBitmapResource(bitmap, id)) list.Add(&bitmap, 0xFFFFFF);
        }
    }
    return list;
}

// Builds the shared list along with the document, so it is filled before a tree asks for it.
CStockDoc::CStockDoc() { GetDocumentImageList(); }
