/*
 * Shows the proxy settings in a form and writes them back to ini files. LoadSettings fills a
 * setting with usable defaults, OnInitDialog puts it into the controls, and SaveSettings checks
 * the controls before it writes anything. The kind's list index is itself the stored value, and
 * index 0 greys the other fields. OK saves and closes, Save leaves the dialog open, and the
 * caption's close button takes the same path as Cancel.
 */
#include "orders/DlgSetWeb.h"

#include "core/Config.h"
#include "platform/TextRes.h"
#include "shell/MessageBoxes.h"
#include "win/AppFolder.h"
#include "win/PrivateFiles.h"
#include "win/Profile.h"

#include <cstdlib>

BEGIN_MESSAGE_MAP(CDlgSetWeb, CDialog)
ON_COMMAND(IDC_WEB_OK, OnButtonOk)
ON_COMMAND(IDC_WEB_CANCEL, OnButtonCancel)
ON_COMMAND(IDC_WEB_SAVE, OnButtonSave)
ON_MESSAGE(WM_SYSCOMMAND, OnSysCommand)
{WM_COMMAND, IDC_WEB_KIND, IDC_WEB_KIND,
 [](CCmdTarget* p, WPARAM w, LPARAM l) -> LRESULT { return static_cast<ThisClass*>(p)->OnKindCommand(w, l); }},
END_MESSAGE_MAP()

namespace {

constexpr UINT kWebTextBadPort = 70001;
constexpr UINT kWebTextNoAddr = 70002;

// The template's own captions are replaced from the language tables.
const DialogTemplate kSetWebTemplate{IDD_SET_WEB,
                                     220,
                                     150,
                                     u"",
                                     8,
                                     true,
                                     {
                                         {1319, u"STATIC", 10, 12, 60, 12, 8015, nullptr},
                                         {1320, u"STATIC", 10, 32, 60, 12, 7996, nullptr},
                                         {IDC_WEB_ADDR, u"EDIT", 75, 30, 135, 14, 0, nullptr},
                                         {1321, u"STATIC", 10, 52, 60, 12, 7999, nullptr},
                                         {IDC_WEB_PORT, u"EDIT", 75, 50, 60, 14, 0, nullptr},
                                         {1051, u"STATIC", 10, 72, 60, 12, 8002, nullptr},
                                         {IDC_WEB_USER, u"EDIT", 75, 70, 135, 14, 0, nullptr},
                                         {1323, u"STATIC", 10, 92, 60, 12, 8005, nullptr},
                                         {IDC_WEB_PASSWORD, u"EDIT", 75, 90, 135, 14, 0, nullptr},
                                         {IDC_WEB_OK, u"BUTTON", 40, 124, 50, 16, 7730, nullptr},
                                         {IDC_WEB_CANCEL, u"BUTTON", 95, 124, 50, 16, 7956, nullptr},
                                         {IDC_WEB_SAVE, u"BUTTON", 150, 124, 50, 16, 8009, nullptr},
                                     }};
// The kind list is not in the template; OnInitDialog creates it beside its label at run time.
RAVN5_DIALOG_TEMPLATE(kSetWebTemplate);

CString WebText(UINT id) { return CTextRes::GetInstance()->LoadStringW(id); }

// 1..65535 written in digits only, else 0.
int WebParsePort(const CString& text)
{
    CString t = text;
    t.Trim();
    // Five digits at most keep the sum below 100000, so it cannot overflow. " 8080 " gives 8080,
    // "00080" gives 80, and "65536" passes this test but fails the range at the end.
    if (t.IsEmpty() || t.GetLength() > 5) return 0;
    int port = 0;
    for (int i = 0; i < t.GetLength(); ++i) {
        const char16_t c = t[i];
        if (c < u'0' || c > u'9') return 0;
        port = port * 10 + (c - u'0');
    }
    return port >= 1 && port <= 65535 ? port : 0;
}

} // namespace

CDlgSetWeb::CDlgSetWeb(CWnd* pParent) : CDialog(IDD_SET_WEB, pParent) {}

void CDlgSetWeb::LoadSettings(tagProxySetting& setting)
{
    // The session's own reader, over the environment in force.
    const CString ini = CConfig::GetInstance()->GetEnvServerIniPath();
    CHostRotation hosts;
    hosts.SetServerIniPath(ini);
    setting = hosts.ReadProxy();
    if (setting.nKind < 0 || setting.nKind > 2) setting.nKind = 0;
    // 0 stands for "no usable port" and is shown as 8080.
    if (setting.nPort == 0) setting.nPort = 8080;
    char16_t buf[260] = {};
    // The address is read again from the ini so that a missing key yields DefaultAddress; this
    // replaces the host ReadProxy returned.
    GetPrivateProfileStringW(u"SetWeb", u"Addr", DefaultAddress(), buf, 260, ini);
    setting.strHost = CString(buf).ToUtf8();
}

// The checks come before the first write, so a refusal leaves the files as they were. False can
// also mean that a write failed, and then other values may already be stored. The port is tested
// before the address, so when both are bad the user hears of the port first.
bool CDlgSetWeb::SaveSettings()
{
    int kind = m_comboKind.GetSafeHwnd() ? m_comboKind.GetCurSel() : 0;
    if (kind < 0) kind = 0; // no row chosen: no proxy
    CString addr, port, user, password;
    m_editAddr.GetWindowText(addr);
    m_editPort.GetWindowText(port);
    m_editUser.GetWindowText(user);
    m_editPassword.GetWindowText(password);
    addr.Trim();
    port.Trim();
    if (kind != 0) {
        if (WebParsePort(port) == 0) {
            ShowMessageBox(WebText(kWebTextBadPort), WebText(7978), MB_ICONWARNING);
            return false;
        }
        if (addr.IsEmpty()) {
            ShowMessageBox(WebText(kWebTextNoAddr), WebText(7978), MB_ICONWARNING);
            return false;
        }
    } else if (WebParsePort(port) == 0) {
        port = u"8080"; // the fields are unused without a proxy; keep a valid port
    }
    // Each write stands to the left of "&& ok", so it is carried out even after an earlier one
    // failed; ok only remembers that something went wrong. Removing the old password key does not
    // count towards it.
    bool ok = true;
    CConfig* cfg = CConfig::GetInstance();
    for (const bool demo : {false, true}) {
        const CString ini = cfg->GetServerIniPath(demo);
        CString num;
        num.Format(u"%d", m_nWebType);
        ok = WritePrivateProfileStringW(u"SetWeb", u"nWebType", num.GetString(), ini.GetString()) && ok;
        num.Format(u"%d", kind);
        ok = WritePrivateProfileStringW(u"SetWeb", u"nType", num.GetString(), ini.GetString()) && ok;
        ok = WritePrivateProfileStringW(u"SetWeb", u"Addr", addr.GetString(), ini.GetString()) && ok;
        ok = WritePrivateProfileStringW(u"SetWeb", u"Port", port.GetString(), ini.GetString()) && ok;
        ok = WritePrivateProfileStringW(u"SetWeb", u"Name", user.GetString(), ini.GetString()) && ok;
        // A password left in the shared file by an older version is removed.
        WritePrivateProfileStringW(u"SetWeb", u"Password", nullptr, ini.GetString());
    }
    const CString priv = ProxyPasswordIniPath();
    const std::string privPath = priv.ToUtf8();
    const size_t slash = privPath.rfind('/');
    // The folder has to be there before the password file can be written into it. Cutting at the
    // last slash turns "a/b/proxy.ini" into "a/b"; a path without a slash needs no folder.
    if (slash != std::string::npos) CreatePrivateFolder(privPath.substr(0, slash));
    ok = WritePrivateProfileStringW(u"SetWeb", u"Password", password.GetString(), priv.GetString()) && ok;
    // Owner-only also when the file lies outside the user-data folder.
    MakeFilePrivate(privPath);
    return ok;
}

void CDlgSetWeb::DoDataExchange(CDataExchange* pDX)
{
    // Binds the template's edits only; m_comboKind is created in OnInitDialog.
    DDX_Control(pDX, IDC_WEB_ADDR, m_editAddr);
    DDX_Control(pDX, IDC_WEB_PORT, m_editPort);
    DDX_Control(pDX, IDC_WEB_USER, m_editUser);
    DDX_Control(pDX, IDC_WEB_PASSWORD, m_editPassword);
}

BOOL CDlgSetWeb::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(WebText(7978));
    for (UINT id : {IDC_WEB_OK, IDC_WEB_CANCEL}) {
        CString t = WebText(id == IDC_WEB_OK ? 7730 : 7956);
        // The captions of OK and Cancel are shown without the spaces the language table has in
        // them.
        t.Remove(u' ');
        if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->SetWindowText(t);
    }
    m_editPassword.ModifyStyle(0, ES_PASSWORD);
    // A port: digits only, at most five of them.
    m_editPort.ModifyStyle(0, ES_NUMBER);
    m_editPort.SetLimitText(5);
    // The rectangle is in dialog units, like the template's, so the list lines up with the edits:
    // both start at 75 and end at 210.
    m_comboKind.Create(0, MapDialogUnits(CRect(75, 10, 210, 24)), this, IDC_WEB_KIND);
    // The order of these three rows is the stored format: SaveSettings writes the index as nType
    // and LoadSettings accepts 0..2. Moving a row would change the meaning of saved settings.
    m_comboKind.AddString(WebText(7987));
    m_comboKind.AddString(WebText(8012));
    m_comboKind.AddString(WebText(7990));
    tagProxySetting s;
    LoadSettings(s);
    m_nWebType = 1;
    m_comboKind.SetCurSel(s.nKind);
    m_editAddr.SetWindowText(CString(s.strHost));
    CString port;
    port.Format(u"%d", s.nPort);
    m_editPort.SetWindowText(port);
    m_editUser.SetWindowText(CString(s.strUser));
    m_editPassword.SetWindowText(CString(s.strPassword));
    // Comes after SetCurSel, because it reads the selected row.
    EnableFields();
    return TRUE;
}

void CDlgSetWeb::EnableFields()
{
    // No selection gives -1, which counts as no proxy, just as in SaveSettings.
    const BOOL on = m_comboKind.GetCurSel() > 0 ? TRUE : FALSE;
    for (CEdit* e : {&m_editAddr, &m_editPort, &m_editUser, &m_editPassword})
        if (e->GetSafeHwnd()) e->EnableWindow(on);
}

void CDlgSetWeb::OnKindChanged() { EnableFields(); }

LRESULT CDlgSetWeb::OnKindCommand(WPARAM w, LPARAM)
{
    // The high word holds the notification code; the list's other notifications change nothing
    // here.
    if (HIWORD(w) == CBN_SELCHANGE) OnKindChanged();
    return 0;
}

LRESULT CDlgSetWeb::OnSysCommand(WPARAM w, LPARAM l)
{
    // Windows uses the low four bits of the command itself, so they are masked off. OnCancel is
    // empty in this class, so closing has to be routed to the Cancel button's handler.
    if ((w & 0xFFF0) == SC_CLOSE) {
        OnButtonCancel();
        return 0;
    }
    return CDialog::DefWindowProc(WM_SYSCOMMAND, w, l);
}

void CDlgSetWeb::OnButtonOk()
{
    // A refused or failed save keeps the dialog open with the typed values.
    if (SaveSettings()) EndDialog(IDOK);
}

// What an earlier click on Save wrote stays written.
void CDlgSetWeb::OnButtonCancel() { EndDialog(IDCANCEL); }

void CDlgSetWeb::OnButtonSave() { SaveSettings(); }
