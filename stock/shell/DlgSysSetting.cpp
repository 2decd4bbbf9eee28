/*
 * Shows the settings dialog and moves its values in and out. OnInitDialog creates the skinned
 * buttons, the switches, the tab bar and the page, lets LoadGeneralSettings fill the switches,
 * then sizes the window so that OnSize can lay the children out. The buttons and the tab bar
 * report through private messages in the message map. A switch's new state stays in its check box
 * until OnConfirm writes it to the autostart service and the configuration, so cancelling just
 * ends the dialog.
 */
#include "shell/DlgSysSetting.h"

#include "core/ColorManager.h"
#include "core/ImageHelpers.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/ServerLists.h"
#include "core/UserUsageHabit.h"
#include "platform/TextRes.h"
#include "shell/AutoRun.h"
#include "widgets/MemDCLy.h"

namespace {
// Just the minutes field and its label come from the template; the other controls are created in
// OnInitDialog. The size given here is replaced there too, by a fixed pixel size.
const DialogTemplate kSysSettingTemplate = {IDD_SYS_SETTING,
                                            309,
                                            202,
                                            u"",
                                            9,
                                            true,
                                            {{IDC_SYS_MINUTES, u"EDIT", 100, 80, 30, 12, 0, u""},
                                             {IDC_SYS_MINUTES_LABEL, u"STATIC", 135, 82, 80, 8, 0, u""}}};
RAVN5_DIALOG_TEMPLATE(kSysSettingTemplate);

constexpr UINT IDS_SS_TITLE = 2043, IDS_SS_PAGE_TAB = 63511, IDS_SS_OK = 23711, IDS_SS_CANCEL = 23714;
constexpr UINT IDB_SS_MARKS_WHITE = 53107, IDB_SS_MARKS_BLACK = 491, IDP_SS_BUTTON_WHITE = 640, IDP_SS_BUTTON_BLACK = 645;
constexpr UINT IDS_SS_AUTO_START = 79600, IDS_SS_TRAY = 79601, IDS_SS_IDLE_LOCK = 79602, IDS_SS_MINUTES = 79603,
               IDS_SS_GENERAL_TAB = 79604;
// The three box messages share a handler that does nothing: OnConfirm reads the boxes, so a toggle
// needs no work of its own.
constexpr UINT WM_SYS_AUTO_START_BOX = 1574, WM_SYS_TRAY_BOX = 1575, WM_SYS_IDLE_BOX = 1576;

// The desktop's autostart entry of this program, unless another one is set.
// Stays: the desktop's autostart service (a test sets its fake).
tagAutoStartService g_autoStart{[] { return IsAutoRunPresent(GetAutoRunName()); },
                                [] { return ApplyAutoRun(true, GetAutoRunName()); },
                                [] { ApplyAutoRun(false, GetAutoRunName()); }};
} // namespace

// Replaces the whole table, null entries included, which is why the code below tests each function
// pointer before it calls through it.
void SetAutoStartService(const tagAutoStartService& service) { g_autoStart = service; }
const tagAutoStartService& GetAutoStartService() { return g_autoStart; }

BEGIN_MESSAGE_MAP(CDlgSysSetting, CDialog)
ON_WM_PAINT()
ON_WM_SIZE()
ON_MESSAGE(WM_SYS_CONFIRM, OnConfirm)
ON_MESSAGE(WM_SYS_CANCEL, OnCancelButton)
ON_MESSAGE(WM_SYS_TAB, OnTabChanged)
ON_MESSAGE(WM_SYS_AUTO_START_BOX, OnBoxToggled)
ON_MESSAGE(WM_SYS_TRAY_BOX, OnBoxToggled)
ON_MESSAGE(WM_SYS_IDLE_BOX, OnBoxToggled)
END_MESSAGE_MAP()

CDlgSysSetting::CDlgSysSetting(CWnd* pParent) : CDialog(IDD_SYS_SETTING, pParent), m_page(nullptr)
{
    // The fonts are members because the buttons and boxes keep pointers to them.
    m_font14.CreateFont(14, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");
    m_font13.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");
    m_strTitle = LoadLangText(IDS_SS_TITLE);
}

CDlgSysSetting::~CDlgSysSetting()
{
    // The page goes first, while its parent window still exists. Both windows are destroyed in the
    // body because the fonts and mark images that the controls point at are released right after
    // it.
    m_page.DestroyWindow();
    DestroyWindow();
}

void CDlgSysSetting::SetButtonSkin()
{
    const bool white = CUserUsageHabit::GetInstance()->GetTheme() != 0;
    const COLORREF text = CColorManager::GetInstance()->GetColor(89);
    for (CPngButtonEx* b : {&m_btnOk, &m_btnCancel}) {
        b->m_image.SetImage(white ? IDP_SS_BUTTON_WHITE : IDP_SS_BUTTON_BLACK, 3, 1, u"png");
        b->m_pTextFont = &m_font14;
        b->m_crText = text;
    }
}

BOOL CDlgSysSetting::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_strTitle.GetString());
    CTextRes* texts = CTextRes::GetInstance();
    m_btnOk.Create(texts->LoadStringW(IDS_SS_OK, 1).GetString(), CRect(0, 0, 90, 26), this, IDOK,
                   static_cast<int>(WM_SYS_CONFIRM));
    m_btnCancel.Create(texts->LoadStringW(IDS_SS_CANCEL, 1).GetString(), CRect(0, 0, 90, 26), this, IDCANCEL,
                       static_cast<int>(WM_SYS_CANCEL));
    SetButtonSkin();

    // The switches speak the interface's language.
    CColorManager* cm = CColorManager::GetInstance();
    const bool white = CUserUsageHabit::GetInstance()->GetTheme() != 0;
    struct Box
    {
        CMySkinCheckBox* box;
        UINT id, notify;
        UINT text;
    } boxes[3] = {{&m_chkAutoStart, IDC_SYS_AUTO_START, WM_SYS_AUTO_START_BOX, IDS_SS_AUTO_START},
                  {&m_chkTray, IDC_SYS_TRAY, WM_SYS_TRAY_BOX, IDS_SS_TRAY},
                  {&m_chkIdleLock, IDC_SYS_IDLE_LOCK, WM_SYS_IDLE_BOX, IDS_SS_IDLE_LOCK}};
    for (int i = 0; i < 3; ++i) {
        Box& b = boxes[i];
        b.box->Create(LoadLangText(b.text).GetString(), CRect(0, 0, 140, 28), this, b.id, static_cast<int>(b.notify));
        b.box->m_crBackground = cm->GetColor(87);
        b.box->m_crTextColor = cm->GetColor(112);
        b.box->m_pTextFont = &m_font13;
        CBitmap marks;
        // Each box gets its own two-picture list of 14 by 14 marks with magenta as the transparent
        // colour. When the bitmap does not load, the list stays empty but the box still points at
        // it.
        m_marks[i].Create(14, 14, ILC_COLOR24 | ILC_MASK, 2, 0);
        if (LoadBitmapResource(marks, white ? IDB_SS_MARKS_WHITE : IDB_SS_MARKS_BLACK))
            m_marks[i].Add(&marks, RGB(255, 0, 255));
        b.box->m_pMarks = &m_marks[i];
    }
    if (CWnd* label = GetDlgItem(IDC_SYS_MINUTES_LABEL)) label->SetWindowText(LoadLangText(IDS_SS_MINUTES).GetString());
    // The idle lock is not offered: its box, minutes and label stay hidden.
    for (CWnd* w : {static_cast<CWnd*>(&m_chkAutoStart), static_cast<CWnd*>(&m_chkTray),
                    static_cast<CWnd*>(&m_chkIdleLock), GetDlgItem(IDC_SYS_MINUTES_LABEL), GetDlgItem(IDC_SYS_MINUTES)})
        if (w) w->ShowWindow(SW_HIDE);

    m_tabBar.Create(CRect(0, 0, 200, 24), this, IDC_SYS_TABBAR);
    // Has to be set before the selection below, whose notice is what calls OnTabChanged for the
    // first time.
    m_tabBar.m_nNotifyMsg = WM_SYS_TAB;
    m_tabBar.m_crBack = cm->GetColor(90);
    m_tabBar.m_crSelFill = cm->GetColor(91);
    m_tabBar.m_crText = cm->GetColor(148);
    m_tabBar.m_crSelText = cm->GetColor(151);
    m_tabBar.m_crOtherText = cm->GetColor(152);
    m_tabBar.m_crFrame = cm->GetColor(166);
    m_tabBar.m_nTabHeight = 24;
    m_tabBar.AddTab(texts->LoadStringW(IDS_SS_PAGE_TAB, 1));
    m_tabBar.AddTab(LoadLangText(IDS_SS_GENERAL_TAB) + u"     ");
    // A new bar has no current tab: selecting the first posts 1564 with 0,
    // which brings up the page once the dialog runs.
    if (m_tabBar.GetCurSel() != 0) m_tabBar.SetCurSel(0);
    m_tabBar.ShowWindow(SW_SHOW);

    // Comes after the boxes are created, since it sets their state and repaints them.
    LoadGeneralSettings();

    // The constructor gave the page a null parent, as the dialog had no window then; the real one
    // is filled in before the page is created.
    m_page.m_pParentWnd = this;
    m_page.Create(IDD_DEFAULT_SETTING_PAGE, this);
    SetDialogChildStyle(m_page, true);

    CRect rc;
    GetWindowRect(&rc);
    // Keeps the top left corner and sets the size in pixels. It stands last so that the resulting
    // OnSize finds every control created.
    MoveWindow(rc.left, rc.top, 410, 350);
    return TRUE;
}

void CDlgSysSetting::LoadGeneralSettings()
{
    // What the desktop really has decides and the ini key follows it; with
    // no way to ask the desktop the key is shown as it stands, never rewritten.
    bool autoStart = GetAutoRun();
    // Example: the key says 1 but the user has deleted the desktop entry. IsEnabled returns false,
    // the box is shown clear and the key becomes 0. When both agree nothing is written.
    if (g_autoStart.IsEnabled) {
        autoStart = g_autoStart.IsEnabled();
        if (GetAutoRun() != autoStart) SetAutoRun(autoStart ? 1 : 0);
    }
    // The state is assigned straight to the member, so the box has to be told to repaint.
    m_chkAutoStart.m_bChecked = autoStart ? 1 : 0;
    m_chkAutoStart.Invalidate(FALSE);
    m_chkTray.m_bChecked = GetHideToTray() ? 1 : 0;
    m_chkTray.Invalidate(FALSE);
    m_chkIdleLock.ShowWindow(SW_HIDE);
}

LRESULT CDlgSysSetting::OnTabChanged(WPARAM, LPARAM)
{
    // Index 1 is the general tab. Any other value, also that of a bar with no selection, brings up
    // the page.
    const bool general = m_tabBar.GetCurSel() == 1;
    if (m_page.GetSafeHwnd()) m_page.ShowWindow(general ? SW_HIDE : SW_SHOW);
    m_chkAutoStart.ShowWindow(general ? SW_SHOW : SW_HIDE);
    m_chkTray.ShowWindow(general ? SW_SHOW : SW_HIDE);
    m_chkIdleLock.ShowWindow(SW_HIDE);
    for (UINT id : {IDC_SYS_MINUTES_LABEL, IDC_SYS_MINUTES})
        if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->ShowWindow(SW_HIDE);
    return 0;
}

LRESULT CDlgSysSetting::OnConfirm(WPARAM, LPARAM)
{
    // The frame and the windows follow the owner's notices of what changed.
    m_page.ApplySettings(0, 0);
    // No privilege is raised: the entry lives in the user's own folders.
    const bool autoStart = m_chkAutoStart.m_bChecked != 0;
    // A missing or failing Enable is logged and the dialog still closes with the key set to 1. The
    // next LoadGeneralSettings asks the desktop again and corrects the key.
    if (autoStart) {
        if (!g_autoStart.Enable || !g_autoStart.Enable()) WriteLog(2, u"start with the desktop could not be set");
    } else if (g_autoStart.Disable) {
        g_autoStart.Disable();
    }
    SetAutoRun(autoStart ? 1 : 0);
    SetHideToTray(m_chkTray.m_bChecked ? 1 : 0);
    EndDialog(IDOK);
    return 0;
}

LRESULT CDlgSysSetting::OnCancelButton(WPARAM, LPARAM)
{
    EndDialog(IDCANCEL);
    return 0;
}

// Sizes can arrive before OnInitDialog has created the children, hence the test of each handle.
// Example with a client area of 400 by 300: the page takes y 46 to 250, leaving 50 pixels for the
// buttons at y 265; they start at x 90 and 220, which leaves a gap of 40 around the middle.
void CDlgSysSetting::OnSize(UINT, int cx, int cy)
{
    if (m_tabBar.GetSafeHwnd()) m_tabBar.MoveWindow(0, 0, cx, 45);
    if (m_page.GetSafeHwnd()) m_page.MoveWindow(0, 46, cx, cy - 50 - 46);
    if (m_btnOk.GetSafeHwnd()) m_btnOk.MoveWindow(cx / 2 - 110, cy - 35, 90, 26);
    if (m_btnCancel.GetSafeHwnd()) m_btnCancel.MoveWindow(cx / 2 + 20, cy - 35, 90, 26);
    // Both boxes lie inside the page's area; OnTabChanged sees to it that the page and the boxes
    // are not shown together.
    if (m_chkAutoStart.GetSafeHwnd()) m_chkAutoStart.MoveWindow(40, 85, 350, 28);
    if (m_chkTray.GetSafeHwnd()) m_chkTray.MoveWindow(40, 133, 350, 28);
}

void CDlgSysSetting::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    // Colour 87 is also the background given to the check boxes, so they blend into the dialog.
    mem.FillSolidRect(&rc, CColorManager::GetInstance()->GetColor(87));
}
