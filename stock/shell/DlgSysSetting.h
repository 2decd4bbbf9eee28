// The system settings: the default-settings page on the first tab, the
// start-with-the-desktop and hide-to-tray switches on the second. Confirming
// applies both tabs; cancelling applies nothing.
#pragma once

#include "shell/DlgDefaultSetting.h"
#include "widgets/PngButtons.h"
#include "widgets/SkinControls.h"
#include "widgets/TabCtlBarEx.h"
#include "win/Dialog.h"
#include "win/ImageList.h"

constexpr UINT IDD_SYS_SETTING = 114;
constexpr UINT IDC_SYS_AUTO_START = 8030, IDC_SYS_TRAY = 8031, IDC_SYS_IDLE_LOCK = 8032, IDC_SYS_TABBAR = 1033,
               IDC_SYS_MINUTES = 1001, IDC_SYS_MINUTES_LABEL = 1002, IDC_SYS_SPIN = 1003;
constexpr UINT WM_SYS_CONFIRM = 1555, WM_SYS_CANCEL = 1556, WM_SYS_TAB = 1564;

// Start with the desktop session. The program's implementation (desktop
// autostart entries) registers itself at start-up; without one the switch
// reads as off and changing it is only logged.
struct tagAutoStartService
{
    bool (*IsEnabled)() = nullptr; // an entry that starts this program exists
    bool (*Enable)() = nullptr; // creates the entry; false when it cannot
    void (*Disable)() = nullptr; // removes every entry of this program
};
void SetAutoStartService(const tagAutoStartService& service);
const tagAutoStartService& GetAutoStartService();

class CDlgSysSetting : public CDialog
{
public:
    explicit CDlgSysSetting(CWnd* pParent = nullptr);
    ~CDlgSysSetting() override;

    BOOL OnInitDialog() override;
    LRESULT OnConfirm(WPARAM wParam, LPARAM lParam);
    LRESULT OnTabChanged(WPARAM wParam, LPARAM lParam);
    void LoadGeneralSettings();

    CPngButtonEx m_btnOk, m_btnCancel;
    CFont m_font14, m_font13;
    CString m_strTitle;
    CDlgDefaultSetting m_page;
    CMySkinCheckBox m_chkAutoStart, m_chkTray, m_chkIdleLock;
    CImageList m_marks[3];
    CTabCtlBarEx m_tabBar;

protected:
    LRESULT OnCancelButton(WPARAM wParam, LPARAM lParam);
    LRESULT OnBoxToggled(WPARAM, LPARAM) { return 0; }
    void OnSize(UINT nType, int cx, int cy);
    void OnPaint();
    void SetButtonSkin();
    DECLARE_MESSAGE_MAP()
};
