// The login disclaimer: after a successful login, before the main frame is
// shown, the user accepts the disclaimer page (agree runs the application's
// login-success step; disagree closes the main window). A check box stores
// the user's wish not to see it again. Modeless, made once, shown by the
// login completion each time it is due.
//
// The page dialog CDialogMZSM shows the same kind of page at any time after
// the login, modally, with one OK button.
#pragma once

#include "widgets/PngButtons.h"
#include "widgets/SkinControls.h"
#include "win/Dialog.h"
#include "win/ImageList.h"

#include <memory>

class CZQHtmlView;

constexpr UINT IDD_LOGIN_SM = 232;
constexpr UINT IDC_LOGIN_SM_PAGE = 2010, IDC_LOGIN_SM_SMALL_PAGE = 2011, IDC_LOGIN_SM_CHECK = 4078;
// Notifications of the skinned buttons and the check box.
constexpr UINT WM_LOGIN_SM_AGREE = 0x5F5, WM_LOGIN_SM_DISAGREE = 0x5F6, WM_LOGIN_SM_CHECK = 0x6C3;
// The page has loaded (or could not be): its loading note goes.
constexpr UINT WM_LOGIN_SM_PAGE_DONE = 0x5F7;
constexpr UINT IDC_LOGIN_SM_AGREE = 1001, IDC_LOGIN_SM_DISAGREE = 1002, IDC_LOGIN_SM_NOSHOW = 2001;
constexpr UINT IDS_LOGIN_SM_AGREE = 33665, IDS_LOGIN_SM_DISAGREE = 33666, IDS_LOGIN_SM_TITLE = 4637,
               IDS_LOGIN_SM_HEADING = 33664, IDS_LOGIN_SM_NOSHOW = 46183, IDS_LOGIN_SM_LOADING = 33667;

class CDlgLoginSM : public CDialog
{
public:
    explicit CDlgLoginSM(CWnd* pParent = nullptr);
    ~CDlgLoginSM() override;

    // The page of a language (0 simplified Chinese and anything above 2,
    // 1 traditional Chinese, 2 English) and skin, relative to the program folder.
    static CString PagePath(int language, bool white);

    BOOL OnInitDialog() override;
    void OnOK() override; // Enter: agree
    void OnCancel() override; // Escape and disagree
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // Before each showing: skin pictures and colours, then the page.
    void RefreshSkin();
    void NavigateDisclaimer();
    LRESULT OnAgree(WPARAM = 0, LPARAM = 0);

    // Tests and the login completion.
    CZQHtmlView* GetPageView() { return m_pPage.get(); }
    CString GetPageShown() const { return m_strPage; }
    bool IsNoShowChecked() const { return m_chkNoShow.m_bChecked != 0; }
    void SetNoShowChecked(bool on) { m_chkNoShow.m_bChecked = on ? 1 : 0; }
    CWnd* GetCheckBox() { return &m_chkNoShow; }
    CPngButtonEx* GetAgreeButton() { return &m_btnAgree; }
    CPngButtonEx* GetDisagreeButton() { return &m_btnDisagree; }
    bool HasBackground() const { return m_bmpBack.GetSafeHandle() != nullptr; }
    // The note that stands over the page until its text is there.
    bool IsLoadingNoteShown() const;

protected:
    void OnPaint();
    void OnSize(UINT type, int cx, int cy);
    LRESULT OnDisagree(WPARAM, LPARAM);
    LRESULT OnCheck(WPARAM, LPARAM) { return 1; }
    LRESULT OnPageDone(WPARAM, LPARAM);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    LRESULT OnNcHitTest(WPARAM, LPARAM) { return HTCAPTION; }
    // A change of skin (sent to every window) re-applies this window's colours.
    LRESULT OnSysColorChange(WPARAM, LPARAM)
    {
        RefreshSkin();
        return 0;
    }
    DECLARE_MESSAGE_MAP()

private:
    void LoadBackground();
    // A browser view in place of the template's placeholder, or at the
    // template's rectangle when the placeholder is missing.
    std::unique_ptr<CZQHtmlView> MakePage(UINT id, const CRect& dlu, std::unique_ptr<CZQHtmlView> view);
    void MakeLoadingNote();

    CBitmap m_bmpBack;
    std::unique_ptr<CZQHtmlView> m_pPage;
    std::unique_ptr<CZQHtmlView> m_pSmallPage;
    // Until the engine has drawn the page (half a second or more at the
    // session's first page) the person reads that it is coming, not a blank.
    std::unique_ptr<CWnd> m_pLoadingNote;
    CPngButtonEx m_btnAgree;
    CPngButtonEx m_btnDisagree;
    CFont m_fontButton;
    CFont m_fontCheck;
    CMySkinCheckBox m_chkNoShow;
    CImageList m_imgMarks;
    CBitmap m_bmpMarks;
    CRect m_rcCheck; // the template check box's place (client pixels)
    CString m_strPage;
};

// The login completion: the disclaimer is due when the user has not asked
// to skip it (and the frame has not been shown in this session), or when
// the login window is still visible.
bool IsLoginDisclaimerDue(bool loginVisible);
// The disclaimer of the process, made on first use; null when its window
// cannot be made. DestroyLoginDisclaimer goes with the login window.
CDlgLoginSM* GetLoginDisclaimer();
void DestroyLoginDisclaimer();
// Refreshes skin and page, centres it and shows it on top.
void ShowLoginDisclaimer(CDlgLoginSM* dlg);

// ---- the disclaimer page dialog ---------------------------------------------------------------

constexpr UINT IDD_DIALOG_MZSM = 337;
constexpr UINT IDC_DIALOG_MZSM_PAGE = 2031, IDC_DIALOG_MZSM_OK = 1001;
constexpr UINT WM_DIALOG_MZSM_OK = 0x5F5;
constexpr UINT IDS_DIALOG_MZSM_OK = 2061;

class CDialogMZSM : public CDialog
{
public:
    CDialogMZSM();
    ~CDialogMZSM() override;

    // The page of a language (1 traditional Chinese, anything else the
    // simplified page) and skin, relative to the program folder.
    static CString PagePath(int language, bool white);

    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    CZQHtmlView* GetPageView() { return m_pPage.get(); }
    CString GetPageShown() const { return m_strPage; }
    CPngButtonEx* GetOkButton() { return &m_btnOk; }

protected:
    void OnSize(UINT type, int cx, int cy);
    void OnPaint();
    DECLARE_MESSAGE_MAP()

private:
    std::unique_ptr<CZQHtmlView> m_pPage;
    CPngButtonEx m_btnOk;
    CFont m_fontButton;
    CString m_strPage;
};

// The main frame's command 32932 and the status bar's disclaimer area:
// runs the page dialog modally.
void ShowDisclaimerPage();
// The status bar's disclaimer area opens the page dialog (start-up).
void RegisterDisclaimerPage();
