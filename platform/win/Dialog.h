// Dialogs: a window built from a template of controls declared in code,
// run modally (DoModal runs a nested event loop until EndDialog) or modeless
// (Create), with OnInitDialog, OK/Cancel and data exchange with the controls.
//
// A template gives the dialog's size and controls in dialog units; each
// dialog registers its template under its number in its own source file
// (RAVN5_DIALOG_TEMPLATE). Enter ends the dialog through IDOK and Esc
// through IDCANCEL (WM_COMMAND), the close box through WM_SYSCOMMAND
// SC_CLOSE, which a dialog may handle itself.
//
// A window that answers HTCAPTION to WM_NCHITTEST is dragged by that point,
// as a caption is.
#pragma once

#include "win/CaptionDrag.h"
#include "win/ControlMessages.h"
#include "win/Window.h"

#include <memory>
#include <vector>

class QWidget;

constexpr UINT WM_INITDIALOG = 0x0110;
constexpr UINT WM_SYSCOMMAND = 0x0112;
constexpr UINT WM_NCCALCSIZE = 0x0083;

constexpr WPARAM SC_CLOSE = 0xF060;

constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// Message-box style bits as callers pass them.
constexpr UINT MB_OK = 0x00;
constexpr UINT MB_OKCANCEL = 0x01;
constexpr UINT MB_YESNO = 0x04;
constexpr UINT MB_ICONHAND = 0x10;
constexpr UINT MB_ICONERROR = MB_ICONHAND;
constexpr UINT MB_ICONQUESTION = 0x20;
constexpr UINT MB_ICONEXCLAMATION = 0x30;
constexpr UINT MB_ICONWARNING = MB_ICONEXCLAMATION;

// A control of a template. Rectangles are in dialog units. The text is the
// language text textId when that is not 0, else `text`.
struct DialogItem
{
    UINT nId;
    const char16_t* kind; // "BUTTON", "DEFBUTTON", "EDIT", "STATIC", "SysMonthCal32"
    int x, y, cx, cy;
    UINT nTextId;
    const char16_t* text;
};

struct DialogTemplate
{
    UINT nId;
    int cx, cy; // dialog units
    const char16_t* caption;
    int fontSize; // points of the dialog font (8: "MS Shell Dlg")
    bool bCaptionFrame; // system caption and frame; false: the dialog draws its own
    std::vector<DialogItem> items;
    // WS_VISIBLE: Create shows the dialog. Off, a modeless dialog is made
    // hidden and first appears when it is shown; DoModal shows it either way.
    bool bVisible = true;
};

// Registers a template under its number (static objects of the dialogs'
// source files); the last registration wins.
void RegisterDialogTemplate(const DialogTemplate* tmpl);
const DialogTemplate* FindDialogTemplate(UINT nId);
struct DialogTemplateRegistrar
{
    explicit DialogTemplateRegistrar(const DialogTemplate* t) { RegisterDialogTemplate(t); }
};
#define RAVN5_DIALOG_TEMPLATE(var) static const DialogTemplateRegistrar var##_registrar(&var)

// Template texts given by number come from the program's language tables,
// which sit above the layer; the text service registers its loader.
using DialogTextLoader = CString (*)(UINT nId);
void SetDialogTextLoader(DialogTextLoader loader);

// Pixels of dialog units in the template font (8 points: 6 x 13 base units).
CRect MapDialogUnits(const CRect& dlu, int fontSize = 8);

struct SYSTEMTIME
{
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};

class CDataExchange
{
public:
    CDataExchange(CWnd* dlg, BOOL bSave) : m_pDlgWnd(dlg), m_bSaveAndValidate(bSave) {}
    CWnd* m_pDlgWnd;
    BOOL m_bSaveAndValidate;
};

class CDialog : public CWnd
{
public:
    explicit CDialog(UINT nIDTemplate, CWnd* pParent = nullptr);
    ~CDialog() override;

    // Runs the dialog modally and returns the EndDialog result; -1 when the
    // template is unknown or the window cannot be created.
    virtual INT_PTR DoModal();
    // Creates the dialog modeless (shown when the template is not hidden).
    BOOL Create(UINT nIDTemplate, CWnd* pParent = nullptr);
    // Ends a modal run with the result; a modeless dialog is hidden.
    void EndDialog(int nResult);

    virtual BOOL OnInitDialog();
    virtual void OnOK();
    virtual void OnCancel();
    virtual void DoDataExchange(CDataExchange* pDX) { (void)pDX; }
    // FALSE: controls to members' values; TRUE: members from the controls.
    BOOL UpdateData(BOOL bSaveAndValidate = TRUE);

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    BOOL DestroyWindow() override;

    bool IsModalRunning() const { return m_pLoop != nullptr; }
    int GetModalResult() const { return m_nModalResult; }
    UINT GetTemplateId() const { return m_nIDTemplate; }
    // A dialog without a parent stays a window of its own, but the window
    // system is told it belongs to the owner (kept in front of it, also
    // without a window manager); the owner does not own its lifetime.
    // Applies now when the dialog exists, else when it is created.
    void SetTransientOwner(CWnd* owner);
    CWnd* GetTransientOwner() const;
    // A dialog that shows takes the keyboard: its window becomes the active
    // one (also without a window manager) and the window that had the focus
    // is noted; when the dialog ends or hides, that window gets it back.
    void TakeFocus();
    // Shows the dialog in front with the keyboard; one that was hidden opens
    // centred on its owner (a dialog made hidden at start-up was centred on
    // what stood then).
    void ShowCentred();
    void GiveFocusBack();

    UINT m_nIDTemplate;
    CWnd* m_pParentWnd;

private:
    BOOL CreateFromTemplate();
    void CenterOnOwner();
    void ShowAndInit(bool show);

    int m_nModalResult = -1;
    class QEventLoop* m_pLoop = nullptr;
    class CWindowKeyWatch* m_pKeyFilter = nullptr;
    std::vector<std::unique_ptr<CWnd>> m_ownedControls;
    CCaptionDrag m_captionDrag;
    bool m_bInClose = false;
    HWND m_hTransientOwner = nullptr; // a handle: an owner gone is simply none
    // The window that had the keyboard when the dialog last took it, and
    // whether it is still owed it back.
    HWND m_hFocusBefore = nullptr; // a handle: a window gone gets nothing back
    bool m_bHasFocusBefore = false;
    void ApplyTransientOwner();
};

// ---- common controls, each over a toolkit widget ---------------------------

// Edit styles and the change notification.
constexpr DWORD ES_LEFT = 0x0000;
constexpr DWORD ES_CENTER = 0x0001;
constexpr DWORD ES_RIGHT = 0x0002;
constexpr DWORD ES_PASSWORD = 0x0020; // typed text shown masked
constexpr DWORD ES_AUTOHSCROLL = 0x0080;
constexpr DWORD ES_NUMBER = 0x2000;
constexpr UINT EN_CHANGE = 0x0300;
// A control's own notification reflected back to it (WM_COMMAND's code).
constexpr UINT OCM_COMMAND = 0x2111;

// An edit line. Its text is the window text.
class CEdit : public CWnd
{
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetWindowText(LPCTSTR text) override;
    void GetWindowText(CString& text) const override;
    void SetSel(int start, int end);
    // The selection: start and end; the caret stands at the end.
    void GetSel(int& start, int& end) const;
    DWORD GetStyle() const { return m_dwStyle; }
    // Takes effect at once, as on a live control: ES_PASSWORD masks the text,
    // ES_NUMBER lets only digits be typed or pasted.
    BOOL ModifyStyle(DWORD remove, DWORD add);
    // The most characters the person can enter (0: no limit of ours); text
    // the program sets is cut to it.
    void SetLimitText(UINT nMax);

protected:
    // An edit created with routed input passes its keys and characters
    // through its window procedure (WM_KEYDOWN, WM_CHAR, WM_KEYUP, focus
    // messages) before anything is typed; the default processing types them.
    // Every change of its text reaches it as OCM_COMMAND with EN_CHANGE.
    // Set before Create.
    void SetRoutedInput(BOOL on) { m_bRouteInput = on; }
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // The edit's own handling of a message (typing, caret keys, paste, font).
    LRESULT DefEditProc(UINT message, WPARAM wParam, LPARAM lParam);

private:
    void AttachRouting();
    void ApplyStyle();
    BOOL m_bRouteInput = FALSE;
    DWORD m_dwStyle = 0;
};

// A push button: a click sends WM_COMMAND with its id to the parent.
class CButton : public CWnd
{
public:
    BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetWindowText(LPCTSTR text) override;
    // Presses the button as a click does.
    void Click();
};

class CStatic : public CWnd
{
public:
    BOOL Create(LPCTSTR text, DWORD style, const RECT& rect, CWnd* parent, UINT id);
    void SetWindowText(LPCTSTR text) override;
};

// A month calendar with one selected day.
class CMonthCalCtrl : public CWnd
{
public:
    BOOL Create(DWORD style, const RECT& rect, CWnd* parent, UINT id);
    BOOL SetCurSel(const SYSTEMTIME& day);
    BOOL GetCurSel(SYSTEMTIME& day) const;
};

// The modal dialogs running now (nested loops included), and ending them all,
// innermost first, with a result: a stop request of the system unwinds the
// loops before the program closes, so no code returns from a loop into
// windows that are already gone.
int GetRunningModalCount();
void EndRunningModals(int nResult);


// Binds a control of the template to a control member: the member takes the
// template's window over (once).
void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl);
void DDX_Text(CDataExchange* pDX, int nIDC, CString& value);
void DDX_MonthCalCtrl(CDataExchange* pDX, int nIDC, SYSTEMTIME& value);

// Ends, as cancelled, every modal dialog of the GUI thread that has no window
// object of the program (the toolkit's own dialogs: print, file); returns how
// many. The program's dialogs stay open.
int EndForeignModalDialogs();
