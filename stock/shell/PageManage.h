// The page manager: saves the current layout of the main view as a named
// page (save mode), or reorders, deletes and picks the start page among the
// saved pages (manage mode). The pages are the main view's page list; the
// dialog edits those records and asks the main view to save and refresh.
#pragma once

#include "platform/ClientStore.h"
#include "win/Dialog.h"
#include "win/Gdi.h"

#include <vector>

class CMainView;

constexpr UINT IDD_PAGE_MANAGE = 162;
constexpr UINT IDC_PAGE_UP = 996, IDC_PAGE_NAME = 997, IDC_PAGE_LIST = 998, IDC_PAGE_DOWN = 1012,
               IDC_PAGE_DELETE = 1008, IDC_PAGE_DEFAULT = 2017, IDC_PAGE_NAME_LABEL = 1049,
               IDC_PAGE_SAVED_LABEL = 1050;
constexpr UINT LBN_SELCHANGE = 1;
constexpr int kMaxSavedPages = 100;

// The owner-drawn list of pages: one line per entry, its record as item
// data. A click selects and tells the parent (WM_COMMAND, LBN_SELCHANGE).
class CPageListBox : public CWnd
{
public:
    struct Entry
    {
        CString strText;
        _LayoutInfo* pRecord = nullptr;
    };
    BOOL Create(const RECT& rect, CWnd* pParent, UINT nId);
    int GetCount() const { return static_cast<int>(m_entries.size()); }
    int GetCurSel() const { return m_nSel; }
    void SetCurSel(int n);
    void InsertEntry(int at, const CString& text, _LayoutInfo* pRecord);
    void DeleteEntry(int at);
    void ResetContent();
    static constexpr int kItemHeight = 18;

    std::vector<Entry> m_entries;
    int m_nSel = -1;

protected:
    void OnPaint();
    void OnLButtonDown(UINT flags, CPoint point);
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    DECLARE_MESSAGE_MAP()
};

class CPageManage;
// Tests: runs the page manager the main view opens (modeless, driven by the
// test) instead of a modal run; the hook's result is the run's result.
void SetPageManagerHook(int (*hook)(CPageManage&));

class CPageManage : public CDialog
{
public:
    explicit CPageManage(CMainView* pView);
    ~CPageManage() override;

    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    // The dialog in a modal run (null otherwise), for tests.
    static CPageManage* GetRunning();
    INT_PTR DoModal() override;

    void OnSelChange();
    void OnMoveUp();
    void OnMoveDown();
    void OnDelete();
    void OnSetDefault();

    // The line of a record: its name, with the default mark's text.
    CString EntryText(const _LayoutInfo* pRecord) const;
    // The text of the invalid-name message for the name, 0 when it is valid.
    UINT ValidateName(const CString& strName) const;

    bool m_bSaveMode = true;
    CMainView* m_pView;
    CPageListBox m_list;
    CString m_strName;
    std::vector<_LayoutInfo*> m_order;
    bool m_bChanged = false;
    _LayoutInfo m_builtIn; // the layout used when no saved page is the default
    CEdit m_edit;
    CFont m_font;

protected:
    // Saves the layout under the new name in place of the old page; false
    // when the save failed (shown).
    bool ReplacePage(const CString& strOld, const CString& strNew);
    bool AddPage(const CString& strName);
    void FinishSave(const CString& strName);
    void RefillList();
    // After the page list changed under the entries: each entry finds its
    // record again by name.
    void RebindEntries();
    CString CurrentPageName() const;
    void OnPaint();
    DECLARE_MESSAGE_MAP()
};
