// Proxy settings of the trading connection: the kind (none, or one of the
// session library's proxy types), address, port, user and password. The
// trading controller reads them with LoadSettings before each connect; the
// login progress window opens the dialog from its caption.
//
// The kind, address, port and user live in the environment's server ini
// (section "SetWeb"); the password is kept only in the user's own file
// (UserData/proxy.ini, owner-only), never in the shared server ini, and the
// edit that shows it is masked.
//
// The dialog is opened from the login window, before the login decides the
// environment (a demo or a real account, or a phone number the account
// service resolves): a proxy is a matter of the person's network, so it is
// saved to the server ini of both environments, and the login that follows
// connects through it whichever account it is.
#pragma once

#include "tradesession/HostRotation.h"
#include "win/ComboBox.h"
#include "win/Dialog.h"

constexpr UINT IDD_SET_WEB = 1577;
constexpr UINT IDC_WEB_KIND = 993;
constexpr UINT IDC_WEB_ADDR = 1310;
constexpr UINT IDC_WEB_PORT = 1312;
constexpr UINT IDC_WEB_USER = 986;
constexpr UINT IDC_WEB_PASSWORD = 1313;
constexpr UINT IDC_WEB_OK = 1314;
constexpr UINT IDC_WEB_CANCEL = 1315;
constexpr UINT IDC_WEB_SAVE = 1316;


class CDlgSetWeb : public CDialog
{
public:
    explicit CDlgSetWeb(CWnd* pParent = nullptr);

    // The controller's reader with the dialog's defaults: never fails; a
    // missing address reads as the default one, a stored port outside
    // 1..65535 as 8080, a kind outside 0..2 as 0 (no proxy).
    static void LoadSettings(tagProxySetting& setting);
    // Writes the dialog's controls. False (nothing written, the user told)
    // when a proxy is chosen and the port is not a number in 1..65535 or the
    // address is empty.
    bool SaveSettings();

    static const char16_t* DefaultAddress() { return u"192.168.1.1"; }

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    // Enter and Esc belong to the focused control, not to the dialog.
    void OnOK() override {}
    void OnCancel() override {}

    void OnKindChanged();
    void OnButtonOk();
    void OnButtonCancel();
    void OnButtonSave();

    CComboBox m_comboKind;
    CEdit m_editAddr;
    CEdit m_editPort;
    CEdit m_editUser;
    CEdit m_editPassword;
    int m_nWebType = 1;

protected:
    LRESULT OnKindCommand(WPARAM w, LPARAM l);
    LRESULT OnSysCommand(WPARAM w, LPARAM l);
    DECLARE_MESSAGE_MAP()

private:
    void EnableFields();
};
