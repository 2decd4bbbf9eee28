/*
 * Lets a phone user bind trading accounts in modal dialogs: one asks for the password of a real
 * account, the other offers demo accounts as radio buttons and hands over to a password
 * confirmation. The shared base draws the look, keeps the error text and turns buttons, Enter and
 * Esc into one confirm and one cancel path. Confirming starts a request in CRealDemoLogic with the
 * dialog's window handle, and the answer comes back later as a window message carrying a record. A
 * refused binding leaves the dialog open, while a successful one either starts the next binding or
 * passes a copy of the record to the parent and closes.
 */
#include "login/BindDialogs.h"

#include "core/ColorManager.h"
#include "core/ImageHelpers.h"
#include "core/LangPublic.h"
#include "core/StringConv.h"
#include "core/UserUsageHabit.h"
#include "login/DlgConfirmPwd.h"
#include "login/RealDemoLogic.h"
#include "platform/TextRes.h"
#include "shell/MessageBoxes.h"
#include "widgets/MemDCLy.h"

#include <QWidget>

#include <algorithm>

namespace {

constexpr UINT IDS_BIND_CAPTION = 64630, IDS_BIND_OK = 23711, IDS_BIND_CANCEL_TEXT = 23714;
// IDS_BIND_NO_PASSWORD is loaded with LoadLangText, the other texts of this group with BindText.
constexpr UINT IDS_BIND_NO_PASSWORD = 4156, IDS_BIND_FAILED = 64657, IDS_BIND_CHOOSE_DEMO = 64639;
constexpr UINT IDS_BIND_REAL_PROMPT = 64696, IDS_BIND_DEMO_PROMPT = 64693;

// The template's size and buttons are only a start: InitLook hides both buttons, creates its own
// and resizes the window in pixels.
const DialogTemplate kBindRealTemplate = {IDD_BIND_REAL_ACCOUNT,
                                          217,
                                          160,
                                          u"",
                                          9,
                                          false,
                                          {{IDOK, u"DEFBUTTON", 27, 140, 60, 14, 0, u"OK"},
                                           {IDCANCEL, u"BUTTON", 110, 140, 60, 14, 0, u"Cancel"}}};
const DialogTemplate kBindDemoTemplate = {IDD_BIND_DEMO_ACCOUNT,
                                          233,
                                          146,
                                          u"",
                                          9,
                                          false,
                                          {{IDOK, u"DEFBUTTON", 27, 126, 60, 14, 0, u"OK"},
                                           {IDCANCEL, u"BUTTON", 110, 126, 60, 14, 0, u"Cancel"}}};
const DialogTemplate kConfirmTemplate = {IDD_CONFIRM_PWD,
                                         213,
                                         160,
                                         u"",
                                         9,
                                         false,
                                         {{IDOK, u"DEFBUTTON", 27, 140, 60, 14, 0, u"OK"},
                                          {IDCANCEL, u"BUTTON", 110, 140, 60, 14, 0, u"Cancel"}}};
RAVN5_DIALOG_TEMPLATE(kBindRealTemplate);
RAVN5_DIALOG_TEMPLATE(kBindDemoTemplate);
RAVN5_DIALOG_TEMPLATE(kConfirmTemplate);

CString BindText(UINT id) { return CTextRes::GetInstance()->LoadStringW(id, 1); }

} // namespace

// ---- the password edit ---------------------------------------------------------------

LRESULT CBindPasswordEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The edit's own change notice, reflected back to it, is passed on as a plain WM_COMMAND with
    // the edit's handle. CBindDialogBase::WindowProc needs it to clear the error line as soon as
    // the user types.
    if (message == OCM_COMMAND && HIWORD(wParam) == EN_CHANGE) {
        if (CWnd* parent = GetParent()) parent->SendMessage(WM_COMMAND, wParam, reinterpret_cast<LPARAM>(m_hWnd));
        return 0;
    }
    return CEdit::WindowProc(message, wParam, lParam);
}

// ---- the shared look -----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CBindDialogBase, CDialog)
ON_WM_PAINT()
ON_WM_SIZE()
END_MESSAGE_MAP()

CBindDialogBase::CBindDialogBase(UINT nIDTemplate, CWnd* pParent) : CDialog(nIDTemplate, pParent)
{
    m_font.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");
}

// The derived part is already gone here, so the base version is named outright. It has to run
// before DestroyWindow, because it empties the edit through its window handle.
CBindDialogBase::~CBindDialogBase()
{
    CBindDialogBase::ForgetPassword();
    DestroyWindow();
}

// Replaces the first "%s" or "%d" by first and the second by second, and copies all other
// characters. "Bind %s to %d" with "1001" and "2002" gives "Bind 1001 to 2002". A third
// placeholder stays in the text as written, and a '%' inside an account number has no effect,
// since inserted text is not scanned again.
CString CBindDialogBase::FormatAccountText(UINT id, const CString& first, const CString& second)
{
    // The accounts are put in as they stand, never read as a format.
    const CString text = BindText(id);
    CString out;
    int used = 0;
    for (int i = 0; i < text.GetLength(); ++i) {
        if (text.GetAt(i) == u'%' && i + 1 < text.GetLength() &&
            (text.GetAt(i + 1) == u's' || text.GetAt(i + 1) == u'd') && used < 2) {
            out += used++ == 0 ? first : second;
            ++i;
            continue;
        }
        out += text.GetAt(i);
    }
    return out;
}

// Called from OnInitDialog of the derived dialogs, once the template's controls exist. The
// password edit and error line are created only when withPassword is set, so the other methods
// test their handles before using them.
void CBindDialogBase::InitLook(bool withPassword, int width, int height)
{
    SetWindowText(BindText(IDS_BIND_CAPTION));
    // This must come before m_btnOk is created: that button also has the id IDOK, and GetDlgItem
    // could otherwise find and hide the new one.
    for (int id : {IDOK, IDCANCEL})
        if (CWnd* item = GetDlgItem(id)) item->ShowWindow(SW_HIDE);
    const bool white = CUserUsageHabit::GetInstance()->GetTheme() == 1;
    const CRect none(0, 0, 10, 10);
    // The controls get a dummy rectangle, as LayoutControls places them below. The last argument
    // is the message a click sends, which WindowProc handles.
    m_btnOk.Create(BindText(IDS_BIND_OK), none, this, IDOK, static_cast<int>(WM_BIND_OK));
    m_btnCancel.Create(BindText(IDS_BIND_CANCEL_TEXT), none, this, IDC_BIND_CANCEL, static_cast<int>(WM_BIND_CANCEL));
    for (CPngButtonEx* b : {&m_btnOk, &m_btnCancel}) b->UseDialogLook(white ? 640 : 645, &m_font);
    m_bWithPassword = withPassword;
    if (withPassword) {
        m_edtPassword.Create(ES_PASSWORD | ES_AUTOHSCROLL, none, this, IDC_BIND_PASSWORD);
        m_stcError.Create(u"", 0, none, this, IDC_BIND_ERROR);
        // The error line is red on the dialog's background.
        if (QWidget* w = m_stcError.GetWidget()) w->setStyleSheet(QStringLiteral("color: #FF0000;"));
        m_strError.Empty();
    }
    MoveWindow(0, 0, width, height);
    // The zeros do no harm, because OnSize ignores its arguments and measures the client area. The
    // layout thus runs once now with the requested size and again later with the real one.
    PostMessage(WM_SIZE, 0, 0);
    LayoutControls(width, height);
}

// Buttons hang from the bottom edge, the rest from the top. With W = 325 and H = 240 the OK button
// spans y 195 to 223 and the password edit x 20 to 305. A size message may arrive before InitLook
// has created the controls, hence the handle checks.
void CBindDialogBase::LayoutControls(int W, int H)
{
    m_rcPrompt = CRect(20, 15, W - 20, 85);
    if (m_btnOk.GetSafeHwnd()) m_btnOk.MoveWindow(CRect(40, H - 45, 135, H - 17));
    if (m_btnCancel.GetSafeHwnd()) m_btnCancel.MoveWindow(CRect(165, H - 45, 260, H - 17));
    if (m_bWithPassword) {
        if (m_edtPassword.GetSafeHwnd()) m_edtPassword.MoveWindow(CRect(20, 80, W - 20, 110));
        if (m_stcError.GetSafeHwnd()) m_stcError.MoveWindow(CRect(20, 120, 290, 146));
    }
}

void CBindDialogBase::OnSize(UINT, int, int)
{
    CRect rc;
    GetClientRect(&rc);
    LayoutControls(rc.Width(), rc.Height());
    Invalidate();
}

void CBindDialogBase::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    CColorManager* cm = CColorManager::GetInstance();
    mem.FillSolidRect(&rc, cm->GetColor(48));
    CFont* old = mem.SelectObject(&m_font);
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(cm->GetColor(89));
    DrawTextInLines(&mem, m_strPrompt, m_rcPrompt);
    // The old font goes back in before mem is destroyed, so m_font is not left selected in a
    // device context.
    mem.SelectObject(old);
}

// Reads the label itself and not m_strError, so a dialog without an error line gives an empty text
// even when m_strError is set.
CString CBindDialogBase::GetErrorLine() const
{
    return m_stcError.GetSafeHwnd() ? m_stcError.GetWindowTextString() : CString();
}

void CBindDialogBase::ShowError(const CString& text)
{
    m_strError = text;
    if (m_stcError.GetSafeHwnd()) m_stcError.SetWindowText(text);
}

// Blanks at both ends are dropped, so a password made only of blanks counts as missing in
// TakePassword.
CString CBindDialogBase::ReadPassword() const
{
    CString text;
    if (m_edtPassword.GetSafeHwnd()) m_edtPassword.GetWindowText(text);
    text.Trim();
    return text;
}

// With the whole text selected, the next key typed replaces the refused password.
void CBindDialogBase::SelectPasswordForRetry()
{
    if (!m_edtPassword.GetSafeHwnd()) return;
    m_edtPassword.SetSel(0, -1);
    m_edtPassword.SetFocus();
}

// password is overwritten in either case: on false it is empty and the error line asks for input,
// so the caller must not start a request.
bool CBindDialogBase::TakePassword(CString& password)
{
    password = ReadPassword();
    if (!password.IsEmpty()) return true;
    ShowError(LoadLangText(IDS_BIND_NO_PASSWORD));
    return false;
}

// A null record means that there is no answer to quote, so the general failure text is shown
// instead.
void CBindDialogBase::ShowRefusal(const tagBindResult* record)
{
    ShowError(record ? CRealDemoLogic::GetRealDemoErrorText(record->strErrorCode, record->strErrorMessage)
                     : BindText(IDS_BIND_FAILED));
    SelectPasswordForRetry();
}

// The parent gets its own heap copy, so the caller keeps its record. It goes through
// PostBindRecord because a receiver takes records back with TakeBindRecord. Without a parent
// window the answer is dropped.
void CBindDialogBase::ForwardToParent(UINT message, const tagBindResult& record)
{
    CWnd* parent = m_pParentWnd ? m_pParentWnd : GetParent();
    if (!parent || !parent->GetSafeHwnd()) return;
    CRealDemoLogic::PostBindRecord(parent->GetSafeHwnd(), message, 0, std::make_unique<tagBindResult>(record));
}

void CBindDialogBase::ForgetPassword()
{
    if (m_edtPassword.GetSafeHwnd()) m_edtPassword.SetWindowText(u"");
}

// The password is wiped first, while the edit still has its window; CDialog::OnOK then ends the
// modal loop. OnCancel keeps the same order.
void CBindDialogBase::OnOK()
{
    ForgetPassword();
    CDialog::OnOK();
}

void CBindDialogBase::OnCancel()
{
    ForgetPassword();
    CDialog::OnCancel();
}

// The drawn buttons arrive as WM_BIND_OK and WM_BIND_CANCEL, the keyboard as WM_COMMAND with IDOK
// or IDCANCEL, and both end in the same two methods. Handled messages return here, so CDialog does
// not close the dialog on Enter before the binding is answered.
LRESULT CBindDialogBase::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_BIND_OK: OnBindOk(); return 0;
    case WM_BIND_CANCEL: OnCancel(); return 0;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_BIND_PASSWORD && HIWORD(wParam) == EN_CHANGE) {
            m_strError.Empty();
            if (m_stcError.GetSafeHwnd()) m_stcError.SetWindowText(u"");
            return 0;
        }
        // Enter binds as the OK button does; Esc and the close box cancel.
        if (LOWORD(wParam) == IDOK && HIWORD(wParam) == 0) {
            OnBindOk();
            return 0;
        }
        if (LOWORD(wParam) == IDCANCEL) {
            OnCancel();
            return 0;
        }
        break;
    // wParam is the result, 0 for success. The record may be null, so the handlers test it before
    // reading it.
    case WM_BIND_REAL_RESULT:
    case WM_BIND_DEMO_RESULT:
        // Only a record the account logic posted is read.
        OnBindAnswer(message, wParam, CRealDemoLogic::TakeBindRecord(lParam));
        return 0;
    default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// ---- real account ------------------------------------------------------------------------

CDlgBindRealAccount::CDlgBindRealAccount(CWnd* pParent) : CBindDialogBase(IDD_BIND_REAL_ACCOUNT, pParent) {}

BOOL CDlgBindRealAccount::OnInitDialog()
{
    CDialog::OnInitDialog();
    InitLook(true, 325, 240);
    return TRUE;
}

// OnInitDialog does not build this prompt, so the owner calls this after setting m_strRealAccount
// and before the dialog is shown.
void CDlgBindRealAccount::SetPrompt() { m_strPrompt = FormatAccountText(IDS_BIND_REAL_PROMPT, m_strRealAccount); }

// The password lives in two places, the member passed to the request and the edit, and both have
// to be emptied.
void CDlgBindRealAccount::ForgetPassword()
{
    m_strPassword.Empty();
    CBindDialogBase::ForgetPassword();
}

// The first argument of StartBindCustomer is 1 for a real account and 0 for a demo one, the
// reverse of tagLinkedAccount::nEnv. The call only starts the request; the dialog stays open until
// OnBindAnswer gets the outcome.
void CDlgBindRealAccount::OnBindOk()
{
    ShowError(CString());
    if (!TakePassword(m_strPassword)) return;
    CRealDemoLogic* logic = CRealDemoLogic::GetInstance();
    // Once the real account is bound, a retry binds only the demo account.
    if (m_bRealBound && IsTwoStepState(m_nState))
        logic->StartBindCustomer(0, m_strDemoAccount, m_strPassword, GetSafeHwnd());
    else
        logic->StartBindCustomer(1, m_strRealAccount, m_strPassword, GetSafeHwnd());
}

// In a two-step state a full run is: real request, WM_BIND_REAL_RESULT with 0, demo request,
// WM_BIND_DEMO_RESULT with 0, close. If the demo step is refused, m_bRealBound stays set and the
// next OK starts there. In other states the first success closes the dialog.
void CDlgBindRealAccount::OnBindAnswer(UINT message, WPARAM result, std::unique_ptr<tagBindResult> record)
{
    if (result != 0) {
        ShowRefusal(record.get());
        return;
    }
    if (IsTwoStepState(m_nState) && message == WM_BIND_REAL_RESULT) {
        // The real account is bound; the demo account follows with the same
        // password.
        m_bRealBound = true;
        CRealDemoLogic::GetInstance()->StartBindCustomer(0, m_strDemoAccount, ReadPassword(), GetSafeHwnd());
        return;
    }
    // The last binding: the demo one of the two-step states (answered on
    // 0x14CE, never bound again), else the real one.
    if (record) ForwardToParent(IsTwoStepState(m_nState) ? WM_BIND_DEMO_RESULT : WM_BIND_REAL_RESULT, *record);
    OnOK();
}

// ---- demo account ------------------------------------------------------------------------

CDLgBindDemoAccount::CDLgBindDemoAccount(CWnd* pParent) : CBindDialogBase(IDD_BIND_DEMO_ACCOUNT, pParent)
{
    // All the radio objects exist from the start, even those that never get a window, so the array
    // can be dereferenced after a mere index check.
    for (auto& r : m_rdoAccounts) r = std::make_unique<CMySkinRadioButton>();
}

// Has to be called before the dialog opens, because OnInitDialog creates the radios and sizes the
// window from this list.
void CDLgBindDemoAccount::SetDemoAccounts(const LinkedAccountList& accounts)
{
    m_lstAccounts = accounts;
    // One radio per account, at most as many as there are radios.
    m_nCount = std::min(static_cast<int>(m_lstAccounts.size()), kBindMaxAccounts);
}

BOOL CDLgBindDemoAccount::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_strPrompt = BindText(IDS_BIND_CHOOSE_DEMO);
    CColorManager* cm = CColorManager::GetInstance();
    // The count is held against the list once more, so the index below cannot run past its end.
    const int shown = std::min(m_nCount, static_cast<int>(m_lstAccounts.size()));
    for (int i = 0; i < shown; ++i) {
        CString text;
        text.Format(u"%s", CString(m_lstAccounts[static_cast<size_t>(i)].strCustomerNumber));
        CMySkinRadioButton& r = *m_rdoAccounts[i];
        // Radio i reports its click as WM_BIND_RADIO_FIRST + i, from which WindowProc gets the
        // index back.
        r.Create(text, CRect(20, 50 + 30 * i, 330, 80 + 30 * i), this, IDC_BIND_RADIO_FIRST + static_cast<UINT>(i),
                 static_cast<int>(WM_BIND_RADIO_FIRST) + i);
        r.m_crBack = cm->GetColor(48);
        r.m_crText = cm->GetColor(89);
        r.m_pTextFont = &m_font;
    }
    // Each account adds one row of 30 pixels. Three accounts give a height of 220: the rows cover
    // y 50 to 140 and the buttons start at 175.
    InitLook(false, 350, 30 * m_nCount + 130);
    return TRUE;
}

void CDLgBindDemoAccount::LayoutControls(int W, int H)
{
    CBindDialogBase::LayoutControls(W, H);
    for (int i = 0; i < m_nCount; ++i)
        if (m_rdoAccounts[i]->GetSafeHwnd()) m_rdoAccounts[i]->MoveWindow(20, 50 + 30 * i, W - 40, 30);
}

// Makes the radios exclude one another. States 1 and 3 count as checked, here and in
// GetSelectedAccount, and clearing maps 1 to 0 and 3 to 2, so the other half of the state
// survives. An index outside the shown radios changes nothing.
void CDLgBindDemoAccount::SelectRadio(int i)
{
    if (i < 0 || i >= m_nCount) return;
    m_rdoAccounts[i]->SetCheck(TRUE);
    for (int k = 0; k < m_nCount; ++k) {
        if (k == i) continue;
        CMySkinRadioButton& r = *m_rdoAccounts[k];
        if (r.m_nState == 1 || r.m_nState == 3) {
            r.m_nState = r.m_nState == 1 ? 0 : 2;
            r.Invalidate();
        }
    }
}

// Empty when no radio is checked, which makes OnBindOk return without doing anything.
CString CDLgBindDemoAccount::GetSelectedAccount() const
{
    const int shown = std::min(m_nCount, static_cast<int>(m_lstAccounts.size()));
    for (int i = 0; i < shown; ++i)
        if (m_rdoAccounts[i]->m_nState == 1 || m_rdoAccounts[i]->m_nState == 3)
            return CString(m_lstAccounts[static_cast<size_t>(i)].strCustomerNumber);
    return CString();
}

LRESULT CDLgBindDemoAccount::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Every radio shown reacts to its click.
    if (message >= WM_BIND_RADIO_FIRST && message < WM_BIND_RADIO_FIRST + kBindMaxAccounts) {
        SelectRadio(static_cast<int>(message - WM_BIND_RADIO_FIRST));
        return 0;
    }
    return CBindDialogBase::WindowProc(message, wParam, lParam);
}

// The password is asked for in a second modal dialog on top of this one. Its return value is not
// used: this dialog closes on a successful answer in OnBindAnswer or on cancel.
void CDLgBindDemoAccount::OnBindOk()
{
    const CString account = GetSelectedAccount();
    if (account.IsEmpty()) return;
    CDlgConfirmPwd dlg(this);
    dlg.m_nState = m_nState;
    dlg.SetLoginAccount(m_strLoginAccount);
    dlg.SetBindAccount(account);
    dlg.m_bBindRealFirst = IsRealFirstState(m_nState) ? 1 : 0;
    dlg.m_bRealMode = 0;
    dlg.m_strPrompt = FormatAccountText(IDS_BIND_DEMO_PROMPT, account);
    RunConfirmPwd(dlg);
}

// This dialog has no error line, so a refusal appears in a message box, the message followed by
// its code. The radios stay as they are and the user can try again.
void CDLgBindDemoAccount::OnBindAnswer(UINT message, WPARAM result, std::unique_ptr<tagBindResult> record)
{
    if (result != 0) {
        m_strError = record ? AnsiToCString(record->strErrorMessage) + AnsiToCString(record->strErrorCode)
                            : BindText(IDS_BIND_FAILED);
        ShowMessageBoxOwned(m_strError, 0, nullptr);
        return;
    }
    if (message == WM_BIND_REAL_RESULT) {
        // The phone user's real account was bound first: the chosen demo
        // account follows with the password of the current trade login.
        const CString account = GetSelectedAccount();
        if (!account.IsEmpty())
            CRealDemoLogic::GetInstance()->StartBindCustomer(
                0, account, CRealDemoLogic::GetInstance()->GetLoginPassword(), GetSafeHwnd());
        // The dialog stays open here, since the demo answer still has to arrive at this window and
        // closes it below.
        return;
    }
    if (record) ForwardToParent(WM_BIND_DEMO_RESULT, *record);
    OnOK();
}

namespace {
// Stays: a test's runner in place of the modal dialog, set and cleared by the test.
BindDialogRunner g_bindRunner = nullptr;
} // namespace

// Passing nullptr brings the modal dialog back.
void SetBindDialogRunner(BindDialogRunner runner) { g_bindRunner = runner; }

// The caller owns dlg, so it can still read the dialog's members after the call returns.
INT_PTR RunBindDialog(CBindDialogBase& dlg) { return g_bindRunner ? g_bindRunner(dlg) : dlg.DoModal(); }
