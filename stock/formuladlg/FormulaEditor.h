// The formula editor: name, texts, placement, parameters, horizontal lines,
// usable periods and the source of one indicator formula; it tests the
// source against the formula engine and saves it into the formula store.
// It works on copies: the stored record changes only when OK saves.
#pragma once

#include "formuladlg/FormulaControls.h"
#include "widgets/PngButtons.h"
#include "win/Dialog.h"
#include "win/Gdi.h"

#include <memory>

class CFormularContent;

constexpr UINT IDD_FORMULA_EDITOR = 141;
constexpr UINT IDD_FORMULA_NEW = 152;

constexpr UINT IDC_FE_NAME = 917;
constexpr UINT IDC_FE_PASSWORD_CHECK = 877;
constexpr UINT IDC_FE_PASSWORD = 875;
constexpr UINT IDC_FE_DESCRIPTION = 1106;
constexpr UINT IDC_FE_CATEGORY = 1000;
constexpr UINT IDC_FE_COMMON = 1086;
constexpr UINT IDC_FE_MAIN = 973;
constexpr UINT IDC_FE_SUB = 974;
constexpr UINT IDC_FE_TABS = 933;
constexpr UINT IDC_FE_LINES = 990;
constexpr UINT IDC_FE_RESULT = 870;
constexpr UINT IDC_FE_SOURCE = 922;
constexpr UINT IDC_FE_PERIODS = 1132;
constexpr UINT IDC_FE_EXPLANATION = 876;
constexpr UINT IDC_FE_TEST = 1126;
constexpr UINT IDC_FE_INSERT_FUNCTION = 4;
constexpr UINT IDC_FE_INSERT_COLOUR = 3;
constexpr UINT IDC_FE_GUIDE = 1127;
constexpr UINT IDC_FE_EXPLAIN = 879;

// The visible parameter cells by row (1-4) and column (name, maximum,
// minimum, default).
extern const int kFormulaCellIds[16];

class CKlineDlgEditScreenStock : public CDialog
{
public:
    CKlineDlgEditScreenStock(UINT nIDTemplate, CWnd* pParent = nullptr);
    ~CKlineDlgEditScreenStock() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void DoDataExchange(CDataExchange* pDX) override;

    void TestFormula();
    bool CheckParameterName(const CString& name);
    static bool IsNumberText(const CString& text);
    void ColourSource();
    void OnSourceChange();
    // Target 0: the visible cells (rows 1-4); 2: the parameter texts (rows 1-8).
    void LoadParameters(int target);
    // The page switch (0 parameters 1-4, 1 parameters 5-8).
    void OnTabBarChanged(int index);
    void OnPasswordCheck();
    void OnUsablePeriods();
    void OnInsertFunction();
    void OnInsertColour();
    void OnEditGuideText();
    void OnEditExplanation();

    // The text to insert for a colour (blue in the high byte).
    static CString ColourInsertText(COLORREF colour);
    // The horizontal lines of a line text (at most seven).
    static std::vector<float> ParseLineText(const CString& text);

    BYTE m_bCommonAtOpen = 0;
    BYTE m_bMainAtOpen = 0;
    int m_nPeriodKey = -1;
    int m_nPage = 0;
    int m_nCommonSubCharts = 0;
    CFormularContent* m_pFormula = nullptr;
    int m_nErrorPos = -1;
    CString m_strError;
    CString m_strEditName;
    int m_nMode = 2;
    CString m_strParams[8][4];
    BYTE m_periods[16];
    CString m_strGuide;
    CPngButtonEx m_buttons[8];
    CFont m_font;
    CFloatEdit m_paramEdits[12];
    CRichEditFormular m_source;
    int m_bPassword = 0;
    int m_bCommon = 0;
    CString m_strDescription;
    CString m_strExplanation;
    CString m_strName;
    CString m_strPassword;
    CString m_strLines;
    CString m_strResult;
    CString m_strTerm;
    CString m_strCategory;
    int m_nCellIds[16];
    // The source as it stood when the dialog opened (trimmed; the record
    // keeps its own text until OK).
    CString m_strSourceAtOpen;

    // Tests and the chart: the controls that the dialog hosts itself.
    bool IsChecked(UINT id) const;
    void SetChecked(UINT id, bool on);
    bool IsControlEnabled(UINT id) const;
    int GetTabIndex() const;
    void SelectTab(int index);
    // The control that has the keyboard focus (0 none).
    UINT GetFocusId() const;

protected:
    void OnPaint();
    void OnSize();
    void StyleButton(CPngButtonEx& button);
    void StoreVisibleCells(int firstRow);
    void ShowRows(int firstRow);
    void FocusCell(int row, int column);
    bool IsSourceFocused() const;

    CWnd m_boxPassword, m_boxCommon, m_radioMain, m_radioSub, m_tabs;
    bool m_bColouring = false;
};

class CKlineDlgEditIndecator : public CKlineDlgEditScreenStock
{
public:
    explicit CKlineDlgEditIndecator(CWnd* pParent = nullptr) : CKlineDlgEditScreenStock(IDD_FORMULA_EDITOR, pParent) {}
    BOOL OnInitDialog() override;
};

// The process-wide switch that OnInitDialog clears while it colours the
// source (the GUI thread's only).
bool IsFormulaColouringEnabled();
// The formula manager's current tab (2: its common tab), which a new formula
// takes its common flag from.
void SetFormulaManagerTab(int tab);
int GetFormulaManagerTab();
