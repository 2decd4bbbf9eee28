// The formula manager: the library by category, common indicators marked,
// formulas created, edited and deleted; and the exchange of formulas with
// other installations through export files (the export dialog, the writer,
// the import with its question before a formula is overwritten).
#pragma once

#include "formuladlg/FormulaControls.h"
#include "widgets/PngButtons.h"
#include "widgets/TabCtlBarEx.h"
#include "win/Dialog.h"
#include "win/Gdi.h"

#include <functional>
#include <vector>

class CFormularContent;

constexpr UINT IDD_FORMULA_MANAGER = 146;
constexpr UINT IDD_FORMULA_EXPORT = 214;
constexpr UINT IDD_FORMULA_CLASH = 436;

constexpr UINT IDC_FM_TREE = 1001;
constexpr UINT IDC_FM_EXPLANATION = 994;
constexpr UINT IDC_FM_TABS = 1226;
constexpr UINT IDC_FM_NEW = 999;
constexpr UINT IDC_FM_EDIT = 1126;
constexpr UINT IDC_FM_DELETE = 1127;
constexpr UINT IDC_FM_COMMON = 4;
constexpr UINT IDC_FM_EXPORT = 879;
constexpr UINT IDC_FM_IMPORT = 3;

// The three titles that choose the manager's mode (language texts).
constexpr UINT IDS_FM_MANAGE = 63513;
constexpr UINT IDS_FM_ADD_COMMON = 4151;
constexpr UINT IDS_FM_DELETE_COMMON = 4154;

// The formula list of the manager and of the export dialog: groups by
// category or flat lists, a formula's record as its item's data.
class CKlineTreeCtl : public CKlineColorTreeCtrl
{
public:
    // View kinds: 0 grouped by category, 1 all, 2 common, 3 the user's own.
    void BuildTree(int rootCode, int expand, int viewKind);
    void Rebuild(int viewKind);
    // The selected item: kind 0 for a group, -1 otherwise; the formula of a
    // formula item (null for a group or nothing).
    void GetSelection(int& kind, CFormularContent*& formula) const;
    void NewFormula();
    void EditFormula();
    // 0 not deleted, 1 deleted, 2 refused as a system formula.
    int DeleteFormula(HTREEITEM item);
    CFormularContent* OpenEditor(CFormularContent* formula, const CString& name, int kind, const CString* category,
                                 int extra);
    bool ExportChecked(int encrypt, const CString& password);
    // Ticks or clears every descendant of a group, as a click on its box does.
    void CheckDescendants(HTREEITEM item, bool on);

    static CString GroupedLabel(const CFormularContent& f);
    static CString FlatLabel(const CFormularContent& f);
    // The label of an item in the view shown (grouped in the manager's tab 0).
    CString LabelFor(const CFormularContent& f) const;
    void StyleFormulaItem(HTREEITEM item, CFormularContent* f);

    std::vector<int> m_rootCodes;
    int m_nCommonSubCharts = 0;
    int m_nViewKind = 0;
    bool m_bInManager = false;
    bool m_bDispatching = false;
    // The last ExportChecked ended at a cancelled file choice.
    bool m_bExportCancelled = false;

private:
    void CollectChecked(HTREEITEM item, std::vector<CFormularContent*>& out) const;
};

class CKlineIndicatorsManage : public CDialog
{
public:
    explicit CKlineIndicatorsManage(CWnd* pParent = nullptr);
    ~CKlineIndicatorsManage() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DoDataExchange(CDataExchange* pDX) override;

    void OnTreeSelChanged();
    void OnTabChanged(int index);
    void OnToggleCommon();
    void OnDeleteFormula();
    void OnImport();
    void OnExport();
    void OnEditSelected();
    bool IsManageMode() const;

    // Tests and the frame: the controls the dialog hosts.
    CPngButtonEx& Button(UINT id);
    int GetTabCount() const { return m_tabBar.GetTabCount(); }

    CTabCtlBarEx m_tabBar;
    CPngButtonEx m_buttons[8];
    CFont m_font;
    CKlineTreeCtl m_tree;
    CString m_strExplanation;
    CString m_strTitle;
    CFormularContent* m_pSelected = nullptr;
    int m_bSelectionOn = 1;

private:
    void StyleButton(CPngButtonEx& button);
    void OnPaint();
    void ShowExplanation();
    CWnd m_explanation;
};

// The overwrite question of an import, for one formula name.
enum
{
    kClashOverwrite = 0,
    kClashOverwriteAll = 1,
    kClashSkip = 2,
    kClashStop = 3
};

class CDlgFormularFugai : public CDialog
{
public:
    explicit CDlgFormularFugai(CWnd* pParent = nullptr);
    ~CDlgFormularFugai() override;
    BOOL OnInitDialog() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    // A button of the dialog as a click gives it (2063, 3, 4 or 2064).
    void Answer(UINT button);

    int m_nAnswer = kClashStop;
    CString m_strName;

private:
    void OnPaint();
};

class CExportFormular : public CDialog
{
public:
    explicit CExportFormular(CWnd* pParent = nullptr);
    ~CExportFormular() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DoDataExchange(CDataExchange* pDX) override;
    static CString GetSourceText(const CFormularContent& f);

    CString m_strPassword;
    CString m_strDescription;
    CString m_strExplanation;
    CString m_strSource;
    int m_bSetPassword = 0;
    int m_bFullEncrypt = 0; // shown and exchanged; no effect on the export
    CKlineTreeCtl m_tree;
    CPngButtonEx m_btnExport;
    CPngButtonEx m_btnClose;
    CFont m_font;

private:
    void OnSelectionChanged();
    void OnPaint();
    CWnd m_boxSetPassword, m_boxFullEncrypt, m_editExplanation, m_editSource;
};

// Writes the ticked formulas to a file (".fnc" added to a file name
// without a point); asks before it replaces a file. True when a formula
// was written. The file is replaced whole or not at all; a file that cannot
// be written is reported.
bool ExportFormulas(const CString& path, int setPassword, const CString& password,
                    const std::vector<CFormularContent*> lists[3]);
// Reads an export into the formula store, asking before a formula of the
// same name is replaced when ask is 1. True when a formula was imported.
bool ImportFormulas(const CString& path, int ask);
// The same with the question answered by a function (kClash...; null: never asked).
struct tagFormulaImport
{
    bool opened = false;
    bool broken = false;
    int imported = 0;
};
tagFormulaImport ImportFormulaFile(const CString& path, const std::function<int(const CString&)>& ask);

// The file dialogs of the manager ("*.xj" in the program folder): the path
// chosen, empty when cancelled. Tests put a chooser of their own here.
using FormulaFileChooser = CString (*)(bool save);
void SetFormulaFileChooser(FormulaFileChooser chooser);
// Tests: called with each dialog the manager opens (export, overwrite
// question, editor) once it shows, inside its modal run.
using FormulaDialogWatch = void (*)(CDialog& shown);
void SetFormulaDialogWatch(FormulaDialogWatch watch);

// Runs the manager for a title (one of the three texts above) and returns
// when the user closes it.
void RunFormulaManager(CWnd* pOwner, UINT titleText);
// The frame's commands 33333 and 51061 (manage), 33265 (add common) and
// 33266 (delete common) run the manager.
void RegisterFormulaManagerCommands();
