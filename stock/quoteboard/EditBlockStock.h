// The favourites editor: creates, renames and deletes the favourites blocks
// at once, and edits the products of every block on working copies that reach
// the store only when the user confirms (all blocks together, then saved).
#pragma once

#include "marketdata/ZiXuan.h"
#include "quoteboard/PickerList.h"
#include "win/ComboBox.h"
#include "win/Dialog.h"

#include <functional>
#include <map>
#include <memory>
#include <vector>

constexpr UINT IDD_EDIT_BLOCK_STOCK = 176;
constexpr UINT IDC_FAV_CONFIRM = 2065;
constexpr UINT IDC_FAV_CANCEL = 2066;
constexpr UINT IDC_FAV_CHOSEN = 1014;
constexpr UINT IDC_FAV_AVAILABLE = 988;
constexpr UINT IDC_FAV_CATEGORY = 993;
constexpr UINT IDC_FAV_SEARCH = 1001;
constexpr UINT IDC_FAV_ADD = 981;
constexpr UINT IDC_FAV_REMOVE = 978;
constexpr UINT IDC_FAV_ADD_ALL = 975;
constexpr UINT IDC_FAV_REMOVE_ALL = 1009;
constexpr UINT IDC_FAV_UP = 1010;
constexpr UINT IDC_FAV_DOWN = 1011;
constexpr UINT IDC_FAV_TOP = 1013;
constexpr UINT IDC_FAV_BOTTOM = 1012;
constexpr UINT IDC_FAV_BLOCKS = 2060;
constexpr UINT IDC_FAV_NEW_BLOCK = 2057;
constexpr UINT IDC_FAV_DELETE_BLOCK = 2058;
constexpr UINT IDC_FAV_RENAME_BLOCK = 1229;

// A product category the editor offers: its name and classification key.
// The categories are the quote board's product blocks ([BLOCK] of the client
// ini, the favourites block left out), so that the editor offers the groups
// the products are filed under and names them as the board's tabs do.
struct tagFavCategory
{
    CString strName;
    DWORD nKey;
};
std::vector<tagFavCategory> ReadFavCategories();

// The codes of a category, ascending, as the process last read them; read
// again whenever the classification store holds another number of codes for
// it (a category first shown before the products arrived fills later).
const std::vector<DWORD>& GetFavCategoryCodes(DWORD key);

using tagFavCopy = std::vector<tagDictItemEntry>;

// The search line: every change of its text reaches the parent as
// WM_COMMAND with EN_CHANGE.
class CFavSearchEdit : public CEdit
{
public:
    BOOL CreateRouted(const RECT& rect, CWnd* parent, UINT id);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

class CEditBlockStock : public CDialog
{
public:
    explicit CEditBlockStock(CWnd* pParent = nullptr);
    ~CEditBlockStock() override;

    // Asks for a block name (mode 0 new, 1 rename with the old name); true
    // with a name. The default runs the block-name dialog.
    using NameAsker = std::function<bool(int nMode, const CString& oldName, CString& name)>;
    void SetNameAsker(NameAsker asker) { m_askName = std::move(asker); }
    // Pages of the board, which a block name must not take.
    void SetTakenNames(std::vector<CString> names) { m_taken = std::move(names); }

    BOOL OnInitDialog() override;
    BOOL DestroyWindow() override;

    // ---- actions ----
    void LoadBlocks();
    CString GetSelectedBlockName() const;
    void ShowChosenProducts();
    void ShowCategoryProducts();
    void OnCategoryChange();
    void OnSearchChange();
    void OnBlockSelection();
    void OnAdd();
    void OnAddAll();
    void OnRemove();
    void OnRemoveAll();
    void OnMoveUp();
    void OnMoveDown();
    void OnToTop();
    void OnToBottom();
    void OnNewBlock();
    void OnDeleteBlock();
    void OnRenameBlock();
    // All blocks or none: false (and the store as it was) when a block could
    // not take its working copy.
    bool OnConfirm();
    void OnOK() override;

    CPickerList& GetChosenList() { return m_listChosen; }
    CPickerList& GetAvailableList() { return m_listAvailable; }
    CComboBox& GetBlockCombo() { return m_comboBlocks; }
    CComboBox& GetCategoryCombo() { return m_comboCategory; }
    CFavSearchEdit& GetSearchEdit() { return m_editSearch; }
    const tagFavCopy* GetCopy(const CString& name) const;

protected:
    LRESULT OnStoreChanged(WPARAM code, LPARAM);
    LRESULT OnControlNotice(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

private:
    tagFavCopy* SelectedCopy();
    // The chosen list's first selected row and its product's entry in the
    // selected block's copy; false when there is none.
    bool FindSelectedEntry(int& row, tagFavCopy*& copy, tagFavCopy::iterator& entry);
    void FillCopy(const CString& name);
    int AddRows(const std::vector<int>& rows, bool checkFullFirst);
    void EnableBlockButtons();
    static CString DisplayName(const CString& name);
    bool AskName(int nMode, const CString& oldName, CString& name);

    CComboBox m_comboCategory;
    CComboBox m_comboBlocks;
    CPickerList m_listChosen;
    CPickerList m_listAvailable;
    CFavSearchEdit m_editSearch;
    std::map<CString, std::unique_ptr<tagFavCopy>> m_copies;
    std::vector<tagFavCategory> m_categories;
    int m_nCategory = 0;
    int m_nSavedBlock = 0;
    CString m_strLastSearch;
    bool m_bObserving = false;
    NameAsker m_askName;
    std::vector<CString> m_taken;
};
