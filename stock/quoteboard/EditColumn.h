// The column-set editor: one tab per page of the quote board, each with the
// columns it shows (in order) and the columns it could show; on confirm the
// board stores the chosen columns as the column sets of the pages' types.
#pragma once

#include "quoteboard/PickerList.h"
#include "widgets/PageWnd.h"
#include "widgets/TabCtlBarEx.h"
#include "win/Dialog.h"

#include <map>
#include <memory>
#include <vector>

class CWindowKeyWatch;

constexpr UINT IDD_EDIT_COLUMN = 177;
constexpr UINT IDC_COLUMN_TABS = 933;
constexpr UINT IDC_COLUMN_AVAILABLE = 992;
constexpr UINT IDC_COLUMN_CHOSEN = 1014;
constexpr UINT IDC_COLUMN_SETNAME = 1000;
constexpr UINT IDC_COLUMN_ADD = 981;
constexpr UINT IDC_COLUMN_REMOVE = 978;
constexpr UINT IDC_COLUMN_UP = 1010;
constexpr UINT IDC_COLUMN_DOWN = 1011;
// The tab bar's notice of a newly selected tab (wParam the index).
constexpr UINT WM_COLUMN_TAB_CHANGED = WM_USER + 0x4C9;
// The column that holds the lots and may be neither added nor removed.
constexpr int kLotsColumnId = 30;

// A column as the editor lists it: its id travels with its name, so a column
// without a name in the page's map keeps its id.
struct tagColumnEntry
{
    int nId = -1;
    CString strName;
    bool operator==(const tagColumnEntry& o) const { return nId == o.nId && strName == o.strName; }
};

class CEditColumn : public CDialog
{
public:
    CEditColumn(CWnd* pParent, int nTab);
    ~CEditColumn() override;

    // Takes a copy of the board's pages and fills every page's tables.
    void SetPages(const std::map<int, tagPageInfo>& pages);
    void FillAvailableColumns();
    void FillChosenColumns();
    // Writes every page's chosen columns into the column sets (after IDOK).
    void ApplyColumns();

    BOOL OnInitDialog() override;

    // ---- actions (buttons and lists), public for the board's tests ----
    void OnAdd();
    void OnRemove();
    void OnMoveUp();
    void OnMoveDown();
    void OnTabChanged(int nTab);
    void OnChosenClick();
    void OnAvailableClick();
    // Mode 2 add, 3 remove, 0 up, 1 down; false when the lots column was
    // among the selection (nothing moved).
    bool CollectSelected(bool bChosenSide, int nMode);

    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    int GetCurrentTab() const { return m_nCurTab; }
    const std::vector<tagColumnEntry>& GetChosen(int nTab) const { return m_chosen[size_t(nTab)]; }
    const std::vector<tagColumnEntry>& GetAvailable(int nTab) const { return m_available[size_t(nTab)]; }
    CPickerList& GetChosenList() { return m_listChosen; }
    CPickerList& GetAvailableList() { return m_listAvailable; }
    CTabCtlBarEx& GetTabBar() { return m_tabs; }
    const CString& GetSetName() const { return m_strSetName; }

protected:
    LRESULT OnTabMessage(WPARAM wParam, LPARAM lParam);
    LRESULT OnNotifyMsg(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    void ShowTables();
    void ReadBack();
    void LockButtons(bool bLock);
    static void FillList(CPickerList& list, const std::vector<tagColumnEntry>& entries);
    static std::vector<tagColumnEntry> ListEntries(const CPickerList& list);
    void AppendEntries(CPickerList& list, const std::vector<tagColumnEntry>& entries, int nAt);

    std::vector<CString> m_tabNames;
    std::vector<std::vector<tagColumnEntry>> m_chosen;
    std::vector<std::vector<tagColumnEntry>> m_available;
    std::vector<tagColumnEntry> m_scratchChosen;
    std::vector<tagColumnEntry> m_scratchAvailable;
    std::map<int, tagPageInfo> m_pages;
    CTabCtlBarEx m_tabs;
    CPickerList m_listChosen;
    CPickerList m_listAvailable;
    CString m_strSetName;
    int m_nCurTab = 0;
    std::unique_ptr<CWindowKeyWatch> m_pEnterFilter;
};
