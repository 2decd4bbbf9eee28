// The three defaults of the client in one small page: the skin (white or
// black), the chart layout of a chart page (one, two or four charts) and the
// rise/fall colours. CDlgDefaultSetting is the first tab of the system
// settings; CDlgDefaultSettingFirst is the pop-up after the first login.
#pragma once

#include "widgets/PngButtons.h"
#include "win/Dialog.h"
#include "win/Gdi.h"

constexpr UINT IDD_DEFAULT_SETTING_PAGE = 649;
constexpr UINT IDD_DEFAULT_SETTING_FIRST = 646;
constexpr UINT IDC_DS_WHITE = 4001, IDC_DS_BLACK = 4002, IDC_DS_CHART1 = 4003, IDC_DS_CHART2 = 4004,
               IDC_DS_CHART4 = 4005, IDC_DS_RED_UP = 4006, IDC_DS_RED_DOWN = 4007, IDC_DS_CONFIRM = 4100;
// Notifications of the seven boxes (1325 + box index) and of the confirm button.
constexpr UINT WM_DS_BOX_FIRST = 1325;
constexpr UINT WM_DS_APPLY = 1424;

// A box of the page. Without its picture (the artwork is not installed) it
// draws a stand-in: a frame, thicker and highlighted when checked.
class CDefaultSettingBox : public CPngCheckBox
{
protected:
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};

class CDlgDefaultSetting : public CDialog
{
public:
    explicit CDlgDefaultSetting(CWnd* pParent = nullptr, UINT nTemplate = IDD_DEFAULT_SETTING_PAGE);
    ~CDlgDefaultSetting() override;

    BOOL OnInitDialog() override;
    // Enter and Esc neither apply nor close the page.
    void OnOK() override {}
    void OnCancel() override {}
    // Writes the choices (theme, skin, colour scheme, chart layout, colours),
    // applies the theme to a visible main frame and ends with OK.
    LRESULT ApplySettings(WPARAM wParam, LPARAM lParam);
    // The box of that control id (4001..4007), null for others.
    CDefaultSettingBox* Box(UINT nId);
    // The pop-up's footer note (its head, the settings page's name and its
    // tail) as laid out in this font and language: one line left of the
    // confirm button, or two when the language's words need more room.
    void LayoutNote(CDC& dc, const CRect& content, CString (&pieces)[3], CRect (&places)[3]) const;

    // white, black, one, two, four charts, red rises, red falls
    CDefaultSettingBox m_box[7];
    CPngButtonEx m_btnConfirm;
    CRect m_rcControls[8];
    CFont m_font;
    int m_bPopup = 0;

protected:
    LRESULT OnBox(WPARAM wParam, LPARAM lParam);
    LRESULT OnConfigChange(WPARAM wParam, LPARAM lParam);
    LRESULT OnNcHitTest(WPARAM wParam, LPARAM lParam);
    void OnPaint();
    void OnSize(UINT nType, int cx, int cy);
    void LoadConfirmImage();
    DECLARE_MESSAGE_MAP()
};

class CDlgDefaultSettingFirst : public CDlgDefaultSetting
{
public:
    explicit CDlgDefaultSettingFirst(CWnd* pParent = nullptr)
        : CDlgDefaultSetting(pParent, IDD_DEFAULT_SETTING_FIRST)
    {}
};

// After a login, while the main frame is still hidden: the pop-up runs
// modally when the user has never confirmed the defaults. Its result, or 0
// when it was not needed.
int ShowFirstUseDefaultSetting(CWnd* pParent);

// Makes a dialog a child window of its parent (or a pop-up again).
void SetDialogChildStyle(CDialog& dlg, bool bChild);
