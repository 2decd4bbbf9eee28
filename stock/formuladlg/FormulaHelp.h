// The function help table (one text per function of the formula language,
// from the language tables) and the small formula dialogs around it: the
// insert-function dialog, the password prompt and the note dialog.
#pragma once

#include "widgets/PngButtons.h"
#include "win/Dialog.h"
#include "win/Gdi.h"

#include <cstdint>
#include <memory>

struct tagFunctionHelp
{
    char16_t title[512]; // "NAME(ARGS)---title"; a header: the category name
    int32_t kind; // -1 category header, 0 function
    char16_t description[512];
};

constexpr int kFunctionHelpCount = 230;
// The entries the tree and the hover tips offer (the distribution functions
// at the end of the table are not).
constexpr int kFunctionHelpShown = 227;

// The table as last refreshed (built-in texts before the first refresh).
const tagFunctionHelp* GetFunctionHelpTable();
// Fills the texts from the language tables.
void RefreshFunctionHelp();
// The name an entry stands for in a formula (the built-in one, upper-case,
// with its argument list): "MA(X,N)"; a header's is empty.
CString FunctionHelpName(int index);
// The entry that the hover tip shows for a word (upper-cased): its title
// starts with the word followed by "-" or "("; -1 when none.
int FindFunctionHelpForWord(const CString& upperWord);
// The tip's text for an entry: the title's two parts on their own lines.
CString FunctionTipText(int index, const CString& word);
// The part of a title that the editor inserts: up to the first "--"
// (empty when there is none), with the editor's three expansions.
CString InsertTextOfTitle(const CString& title);

// The functions of the engine that the table has no entry for; the tree
// lists them under a category of their own so that it offers every function.
struct tagExtraFunction
{
    CString name; // upper-case with an argument list: "BEELINE(A,B,C,D)"
};
std::vector<tagExtraFunction> ExtraEngineFunctions();

// ---- the insert-function dialog ----

constexpr UINT IDD_INSERT_FUNCTION = 140;
constexpr UINT IDC_FUNCTION_TREE = 1001;
constexpr UINT IDC_FUNCTION_DESCRIPTION = 1000;

class CDialogEDITZBGSHS : public CDialog
{
public:
    explicit CDialogEDITZBGSHS(CWnd* pParent = nullptr);
    ~CDialogEDITZBGSHS() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DoDataExchange(CDataExchange* pDX) override;

    // Selects the tree item of an entry (the first one shown under a
    // category; -1 a category header by its index) as a click does.
    bool SelectEntry(int index);
    bool SelectHeader(int headerIndex);
    bool IsOkEnabled() const;
    // Every function the tree offers (texts of the function items).
    std::vector<CString> GetTreeFunctionTexts() const;

    CString m_strSelected; // the chosen entry's title text
    CString m_strDescription;
    CPngButtonEx m_btnOk;
    CPngButtonEx m_btnCancel;
    CFont m_font;

private:
    struct Tree;
    void OnSelectionChanged();
    void OnPaint();
    std::unique_ptr<Tree> m_tree;
};

// ---- the password prompt ----

constexpr UINT IDD_FORMULA_PASSWORD = 154;
constexpr UINT IDC_PASSWORD_EDIT = 1000;

class CDialogGSGLMM : public CDialog
{
public:
    explicit CDialogGSGLMM(CWnd* pParent = nullptr);
    ~CDialogGSGLMM() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* pDX) override;

    // The password the typed one must equal; never shown or logged.
    CString m_strExpected;
    CString m_strTyped;
    CEdit m_edit;
};

// Equality of two passwords in a time that does not depend on where they differ.
bool PasswordsEqual(const CString& a, const CString& b);

// ---- the note dialog ----

constexpr UINT IDD_FORMULA_NOTE = 139;
constexpr UINT IDC_NOTE_EDIT = 1000;

class CDialogLOGGSSM : public CDialog
{
public:
    explicit CDialogLOGGSSM(CWnd* pParent = nullptr);
    ~CDialogLOGGSSM() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    BYTE m_bReadOnly = 1;
    int m_nCaptionKind = 0; // 1 the explanation's caption, 0 the guide's
    CString m_strText;
    CPngButtonEx m_btnOk;
    CPngButtonEx m_btnCancel;
    CFont m_font;

private:
    void OnPaint();
    CWnd m_wndEdit; // a multi-line edit
};
