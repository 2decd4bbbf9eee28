// One way for every part of the program to ask the user: modal skinned
// message boxes. Also the about box, print setup and the document of the
// single-document frame.
#pragma once

#include "win/Dialog.h"
#include "win/Gdi.h"
#include "widgets/PngButtons.h"

constexpr UINT ID_APP_ABOUT = 57664;
constexpr UINT ID_FILE_PRINT_SETUP = 57606;
constexpr UINT IDS_OLE_INIT_FAILED = 101;
constexpr UINT IDS_NO_DEFAULT_PRINTER = 4753;
constexpr UINT IDD_ABOUTBOX = 100;
// The about box's version line (a format of the three numbers) and its button.
constexpr UINT IDS_ABOUT_VERSION = 79750, IDS_ABOUT_OK = 23711;

// Styles and results follow the Windows message-box convention (Win/Dialog.h):
// results 1 OK, 2 Cancel, 6 Yes, 7 No.
int ShowMessageBox(const CString& text, const CString& caption, UINT style);
int ShowMessageBoxOwned(const CString& text, UINT style, HWND owner);
int ShowMessageBoxButtons(const CString& text, const CString& caption, HWND owner, const CString& first,
                          const CString& second);
int ShowOleInitFailedBox();

// A feature this version does not have: the user is told so, by the
// feature's name (a language text), instead of the command doing nothing.
constexpr UINT IDS_FEATURE_UNAVAILABLE = 76200;
constexpr UINT IDS_FEATURE_WITHDRAW = 76201, IDS_FEATURE_DEPOSIT = 76202, IDS_FEATURE_CUSTOMER_CENTRE = 76203,
               IDS_FEATURE_RECOMMEND = 76204, IDS_FEATURE_REPORTS = 76205, IDS_FEATURE_MESSAGE_CENTRE = 76206,
               IDS_FEATURE_SPECIFICATION = 76207, IDS_FEATURE_PASSWORD = 76208, IDS_FEATURE_PERSONAL = 76209,
               IDS_FEATURE_ONLINE_SERVICE = 76210, IDS_FEATURE_TRADE_PAGES = 76211, IDS_FEATURE_ACCOUNT_PAGE = 76212,
               IDS_FEATURE_PROFIT_CALCULATOR = 76213, IDS_FEATURE_PERIOD_CYCLE = 76214;
void ShowFeatureUnavailable(UINT nFeatureText, HWND owner = nullptr);

// The desktop found no program to open an address or a file: the person is
// told which (a web address without its query and user information).
void ShowDesktopOpenFailed(const CString& target, HWND owner = nullptr);

// Tests: instead of running a box, the hook answers with a button number of
// the box (1 first, 2 second) and sees its text and style.
using MessageBoxAnswerHook = int (*)(const CString& text, UINT style);
void SetMessageBoxAnswerHook(MessageBoxAnswerHook hook);

// The result a box of that style gives for its ending button (1 first, 2
// second or Esc, 8 the close command).
int MessageBoxResult(UINT style, int ended);

class CAboutDlg : public CDialog
{
public:
    CAboutDlg();
    BOOL OnInitDialog() override;

    CPngButtonEx m_btnOk;
    CString m_strVersion;
    CString m_strLine2;
    CFont m_font;

protected:
    void OnPaint();
    LRESULT OnOkClicked(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};

// The version line of the language with the server ini's [Version] Major,
// Minor and ThirdVer.
CString AboutVersionLine();

// Print setup: without a default printer the user is told so and no dialog
// opens. Returns false in that case.
bool RunPrintSetup(HWND owner);
// Tests: the default printer's presence (default: the system's answer).
void SetDefaultPrinterProbe(bool (*probe)());
// Whether a default printer exists (the probe's answer).
bool HasDefaultPrinter();

class CImageList;

// The document's 16 x 16 tree pictures (bitmaps 148, 150, 149 and 156, white
// transparent): 1 a group, 2 a formula. Made at first use and never changed
// after, so one list serves the whole program.
CImageList& GetDocumentImageList();

class CStockDoc
{
public:
    CStockDoc();
    BOOL OnNewDocument() { return TRUE; }
    int32_t m_nValue = 0;
};
