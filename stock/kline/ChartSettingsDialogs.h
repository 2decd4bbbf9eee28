// The chart settings dialogs: the period cycle (which periods the cycle key
// steps through, in which order) and the indicator bar settings (which
// formulas the switch bar under a chart offers). Both edit copies and write
// back only on OK; their lists are drawn by the dialog itself.
#pragma once

#include "core/HotKeys.h"
#include "widgets/PngButtons.h"
#include "win/Dialog.h"
#include "win/Gdi.h"

#include <functional>
#include <memory>
#include <set>
#include <vector>

class CFormularContent;

// ---- period cycle ----

constexpr UINT IDD_PERIOD_CYCLE = 449;
constexpr UINT IDC_CYCLE_UP = 1010;
constexpr UINT IDC_CYCLE_DOWN = 1011;
constexpr int kCycleHotKeyId = 34;

class CDlgZhouQiCiXu : public CDialog
{
public:
    explicit CDlgZhouQiCiXu(CWnd* pParent = nullptr);
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The list as the user works it.
    int GetSelection() const { return m_nSel; }
    // Selects a row; when the selection changes and the point lies in the
    // row's check image, the row's shown flag flips.
    void SelectRow(int nRow, CPoint pt);
    void MoveUp();
    void MoveDown();
    // The rectangle of the list and of one row's check image (client pixels).
    CRect GetListRect() const;
    CRect GetCheckRect(int nRow) const;
    // The line above the list.
    CString GetHintText() const;

    std::vector<tagPeriodCycleItem> m_items;
    CString m_strHotKey;
    int m_nSel = -1;
    int m_nTop = 0; // first row shown

    // The wheel scrolls the list by three rows a notch (delta as Windows
    // gives it, 120 a notch; positive upwards); the arrow keys, Page Up and
    // Page Down, Home and End move the selection and keep it in view.
    void ScrollRows(int nRows);
    void OnWheel(int nDelta);
    bool OnListKey(UINT nKey);
    int VisibleRows() const;

private:
    void OnPaint();
    int RowAt(CPoint pt) const;
    void EnsureVisible(int nRow);
};

// ---- indicator bar settings ----

constexpr UINT IDD_INDICATOR_BAR = 735;
constexpr UINT IDC_ZB_SEARCH_EDIT = 737;
constexpr UINT IDC_ZB_SEARCH = 738;
constexpr UINT IDC_ZB_SHOW_ALL = 743;
constexpr UINT IDC_ZB_SHOW = 744;
constexpr UINT IDC_ZB_HIDE = 745;
constexpr UINT IDC_ZB_HIDE_ALL = 746;
constexpr UINT IDC_ZB_DEFAULTS = 747;
constexpr int kZhibiaoShowAllLimit = 30;
// The fewest common sub-chart formulas the formula manager lets remain.
constexpr int kMinCommonSubCharts = 4;

// The switch-bar marks of the user formulas, by formula name (the formula
// record has no field of its own for them). They live in the user's
// settings, so they outlast the run.
std::set<CString> LoadSwitchBarMarks();
void SaveSwitchBarMarks(const std::set<CString>& marks);

class CDlgZhibiaoSetting : public CDialog
{
public:
    explicit CDlgZhibiaoSetting(CWnd* pParent = nullptr);
    ~CDlgZhibiaoSetting() override;
    BOOL OnInitDialog() override;
    void OnOK() override;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // One row of a list: its text and formula copy.
    struct Row
    {
        CString strText;
        CFormularContent* pFormula = nullptr;
        bool bSelected = false;
    };

    // The operations of the buttons.
    void LoadCopies(bool bFromLoaded);
    void FillLists();
    void ShowSelected(bool bShow);
    void ShowAll();
    void HideAll();
    void RestoreDefaults();
    void Search(const CString& text);
    void Apply();
    // Selects, in a list (0 left, 1 right), the rows whose text begins with
    // the name.
    void SelectByName(int nList, const CString& name);
    void DoubleClickRow(int nList, int nRow);

    bool IsMarked(const CFormularContent* f) const;
    void SetMarked(CFormularContent* f, bool bOn);

    int m_nMode = 0; // 0 common mode, 1 bar mode
    std::vector<std::unique_ptr<CFormularContent>> m_copies;
    std::vector<CFormularContent*> m_userCopies;
    std::set<const CFormularContent*> m_marks; // bar mode: copies with the mark
    std::vector<Row> m_left, m_right;
    // Shows a message box (tests answer it).
    std::function<void(const CString&)> m_onMessage;

    // Scrolling: the first row shown of each list, the list the keys work
    // (the one last clicked), rows a list shows. The wheel scrolls the list
    // under the pointer (screen point); the arrow keys, Page Up and Page
    // Down, Home and End move the selection of the key list.
    int m_nTop[2] = {0, 0};
    int m_nKeyList = 0;
    int VisibleRows(int nList) const;
    void ScrollList(int nList, int nRows);
    void OnWheel(int nDelta, CPoint ptScreen);
    bool OnListKey(UINT nKey);
    // The row of a list at a client point (-1 outside its rows).
    int RowAt(int nList, CPoint pt) const;
    void EnsureVisible(int nList, int nRow);
    // A list's rectangle (client pixels).
    CRect ListRect(int nList) const;

private:
    void Message(const CString& text);
    void OnPaint();
    std::vector<CFormularContent*>& ModeList();
    std::vector<CFormularContent*> m_allCopies;
    int CommonSubCharts() const;
    void ClearMark(CFormularContent* f, bool& refused);
};
