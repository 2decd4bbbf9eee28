/*
 * Edits the user's named product blocks in a dialog, with the selected block's products on one
 * side and a category or search result on the other. Each block is read once into a working copy
 * in m_copies, and the add, remove and move buttons change only that copy. OnConfirm compares the
 * copies with the store and writes the differences as one unit. Creating, deleting and renaming a
 * block go straight to the store instead, and OnStoreChanged then rebuilds the block combo. The
 * combo's order must match the store's name order, because a selection is turned back into a name
 * by its index.
 */
#include "quoteboard/EditBlockStock.h"
#include "win/AppContext.h"

#include "core/ClientConfig.h"
#include "core/LangPublic.h"
#include "core/Log.h"
#include "core/SettingsBlobs.h"
#include "marketdata/Data.h"
#include "quoteboard/DlgEditBlockName.h"
#include "shell/MessageBoxes.h"
#include "win/ControlMessages.h"

#include <algorithm>
#include <map>

namespace {

// Texts of the template without a number of their own elsewhere.
constexpr UINT kFavTextNewBlock = 72811; // "新增"
constexpr UINT kFavTextDeleteBlock = 72812; // "删除"
constexpr UINT kFavTextRenameBlock = 72813; // "重命名"

// The middle buttons and the lists' titles are wide enough for the longest
// of the three languages (English "Remove all ->", "Products of the block").
const DialogTemplate kEditBlockStockTemplate{
    IDD_EDIT_BLOCK_STOCK,
    410,
    324,
    u"自选管理",
    8,
    true,
    {
        {IDC_FAV_CONFIRM, u"BUTTON", 102, 300, 50, 16, 4649, nullptr},
        {IDC_FAV_CANCEL, u"BUTTON", 244, 300, 50, 16, 2062, nullptr},
        {2048, u"STATIC", 244, 49, 41, 8, 4998, nullptr},
        {IDC_FAV_ADD, u"BUTTON", 167, 93, 66, 15, 0, nullptr},
        {IDC_FAV_REMOVE, u"BUTTON", 167, 112, 66, 15, 0, nullptr},
        {IDC_FAV_ADD_ALL, u"BUTTON", 380, 305, 22, 9, 0, nullptr},
        {IDC_FAV_REMOVE_ALL, u"BUTTON", 167, 131, 66, 15, 0, nullptr},
        {IDC_FAV_UP, u"BUTTON", 167, 169, 66, 15, 4037, nullptr},
        {IDC_FAV_DOWN, u"BUTTON", 167, 188, 66, 15, 4038, nullptr},
        {IDC_FAV_TOP, u"BUTTON", 167, 207, 66, 15, 50108, nullptr},
        {IDC_FAV_BOTTOM, u"BUTTON", 167, 226, 66, 15, 50109, nullptr},
        {2059, u"STATIC", 6, 20, 56, 8, 50110, nullptr},
        {2061, u"STATIC", 234, 20, 63, 8, 50111, nullptr},
        {IDC_FAV_NEW_BLOCK, u"BUTTON", 15, 43, 34, 16, kFavTextNewBlock, nullptr},
        {IDC_FAV_DELETE_BLOCK, u"BUTTON", 66, 43, 34, 16, kFavTextDeleteBlock, nullptr},
        {IDC_FAV_RENAME_BLOCK, u"BUTTON", 117, 43, 34, 16, kFavTextRenameBlock, nullptr},
        {2049, u"STATIC", 9, 75, 149, 8, 50112, nullptr},
        {2050, u"STATIC", 244, 74, 100, 8, 50113, nullptr},
        {2062, u"STATIC", 7, 268, 213, 17, 50114, nullptr},
    }};
RAVN5_DIALOG_TEMPLATE(kEditBlockStockTemplate);

// In dialog units, as left, top, left plus width, top plus height. These controls are not in the
// template; OnInitDialog creates them after mapping the rectangles to pixels.
const CRect kFavChosenRect(7, 87, 7 + 151, 87 + 174);
const CRect kFavAvailableRect(244, 86, 244 + 151, 86 + 174);
const CRect kFavCategoryRect(302, 17, 302 + 93, 17 + 12);
const CRect kFavBlocksRect(63, 17, 63 + 93, 17 + 12);
const CRect kFavSearchRect(302, 47, 302 + 73, 47 + 12);

// The sorted codes of one category, kept so that changing category does not read and sort them
// again.
struct tagFavCacheRecord
{
    std::vector<DWORD> codes;
    int nStoreCount = -1; // the classification store's count when read
};
// The cache of the current context: a new program's store starts unread.
struct tagFavCacheState
{
    // Keyed by the 24-bit category key that ReadFavCategories produces.
    std::map<DWORD, tagFavCacheRecord> records;
};
constinit CContextSlot<tagFavCacheState> kFavCacheSlot;
// Reads like a variable, but looks up the current context's state at each use.
#define g_favCache (kFavCacheSlot.State().records)

void ShowFavMessage(const CString& text) { ShowMessageBoxOwned(text, 0, nullptr); }

// Products are compared by code alone; symbol and name play no part.
bool CopyHolds(const tagFavCopy& copy, int32_t code)
{
    return std::any_of(copy.begin(), copy.end(), [&](const tagDictItemEntry& e) { return e.nCodeId == code; });
}

// Gives end() when the code is absent. The iterator is good only until the copy is next changed.
tagFavCopy::iterator FindInCopy(tagFavCopy& copy, int32_t code)
{
    return std::find_if(copy.begin(), copy.end(), [&](const tagDictItemEntry& e) { return e.nCodeId == code; });
}

} // namespace

// Reads the numbered entries of the BLOCK section from 1 upward. The first missing or zero blockid
// ends the list, so with blockid1 and blockid3 set but no blockid2, only the first is read.
std::vector<tagFavCategory> ReadFavCategories()
{
    std::vector<tagFavCategory> categories;
    for (int i = 1;; ++i) {
        CString idKey, showKey;
        idKey.Format(u"blockid%d", i);
        showKey.Format(u"blockshow%d", i);
        const int key = GetClientIniInt(u"BLOCK", idKey, 0);
        if (key == 0) break;
        // Only the low 24 bits form the key: 0x010203FF becomes 0x0203FF, which the next test
        // drops for its low byte 0xFF.
        const DWORD k = DWORD(key) & 0xFFFFFF;
        // The favourites block is what the editor fills, not a category.
        if ((k & 0xFF) == 0xFF || (k >> 16) == 0xFF) continue;
        // A block without a blockshow entry counts as shown; only an explicit 0 hides it.
        if (GetClientIniInt(u"BLOCK", showKey, 1) == 0) continue;
        // The name is asked for by the ini number, not by the position in the result, since
        // skipped entries make the two differ.
        categories.push_back({GetBlockName(i), k});
    }
    return categories;
}

// Returns a reference into the cache, not a copy; a later call for the same key may refill the
// vector behind it.
const std::vector<DWORD>& GetFavCategoryCodes(DWORD key)
{
    tagFavCacheRecord& rec = g_favCache[key];
    CFenLei& fenLei = CData::GetInstance()->m_fenLei;
    const int count = fenLei.GetCodeCount(key);
    // The record starts at -1, so the first call reads the store even for a category with 0 codes.
    // After that a changed count triggers a new read.
    if (count != rec.nStoreCount) {
        rec.codes.clear();
        fenLei.GetCodes(key, rec.codes);
        std::sort(rec.codes.begin(), rec.codes.end());
        rec.nStoreCount = count;
    }
    return rec.codes;
}

BOOL CFavSearchEdit::CreateRouted(const RECT& rect, CWnd* parent, UINT id)
{
    SetRoutedInput(TRUE);
    return Create(ES_LEFT | ES_AUTOHSCROLL, rect, parent, id);
}

// The edit receives its own change notice back as OCM_COMMAND. It is sent on to the parent as
// WM_COMMAND, with the control id low and the notice code high, so that the dialog's message map
// entry for the search line finds it.
LRESULT CFavSearchEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == OCM_COMMAND && HIWORD(wParam) == EN_CHANGE && GetParent())
        GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), EN_CHANGE), LPARAM(GetSafeHwnd()));
    return CEdit::WindowProc(message, wParam, lParam);
}

// The last three WM_COMMAND entries use lambdas to pass wParam through, because OnControlNotice
// needs the notice code in its high word.
BEGIN_MESSAGE_MAP(CEditBlockStock, CDialog)
ON_COMMAND(IDC_FAV_CONFIRM, OnConfirm)
ON_COMMAND(IDC_FAV_CANCEL, OnCancel)
ON_COMMAND(IDC_FAV_ADD, OnAdd)
ON_COMMAND(IDC_FAV_ADD_ALL, OnAddAll)
ON_COMMAND(IDC_FAV_REMOVE, OnRemove)
ON_COMMAND(IDC_FAV_REMOVE_ALL, OnRemoveAll)
ON_COMMAND(IDC_FAV_UP, OnMoveUp)
ON_COMMAND(IDC_FAV_DOWN, OnMoveDown)
ON_COMMAND(IDC_FAV_TOP, OnToTop)
ON_COMMAND(IDC_FAV_BOTTOM, OnToBottom)
ON_COMMAND(IDC_FAV_NEW_BLOCK, OnNewBlock)
ON_COMMAND(IDC_FAV_DELETE_BLOCK, OnDeleteBlock)
ON_COMMAND(IDC_FAV_RENAME_BLOCK, OnRenameBlock)
{WM_COMMAND, IDC_FAV_CATEGORY, IDC_FAV_CATEGORY,
 [](CCmdTarget* p, WPARAM w, LPARAM l) -> LRESULT { return static_cast<ThisClass*>(p)->OnControlNotice(w, l); }},
{WM_COMMAND, IDC_FAV_BLOCKS, IDC_FAV_BLOCKS,
 [](CCmdTarget* p, WPARAM w, LPARAM l) -> LRESULT { return static_cast<ThisClass*>(p)->OnControlNotice(w, l); }},
{WM_COMMAND, IDC_FAV_SEARCH, IDC_FAV_SEARCH,
 [](CCmdTarget* p, WPARAM w, LPARAM l) -> LRESULT { return static_cast<ThisClass*>(p)->OnControlNotice(w, l); }},
ON_MESSAGE(WM_DATA_CHANGED, OnStoreChanged)
END_MESSAGE_MAP()

CEditBlockStock::CEditBlockStock(CWnd* pParent) : CDialog(IDD_EDIT_BLOCK_STOCK, pParent) {}

// Covers an editor destroyed without DestroyWindow having run; the flag keeps the observer from
// being removed twice.
CEditBlockStock::~CEditBlockStock()
{
    if (m_bObserving) {
        CData::GetInstance()->m_ziXuan.RemoveObserver(m_hWnd);
        m_bObserving = false;
    }
}

// Translates the two built-in blocks for display only. Lookups in the store and in m_copies need
// the untranslated name.
CString CEditBlockStock::DisplayName(const CString& name)
{
    if (name == kFavouritesBlockName) return LoadLangText(50028);
    if (name == kHoldingsBlockName) return LoadLangText(50027);
    return name;
}

BOOL CEditBlockStock::OnInitDialog()
{
    CDialog::OnInitDialog();
    const std::vector<tagPickerColumn> cols{{LoadLangText(50106), 80}, {LoadLangText(50107), 120}};
    m_listChosen.CreateList(MapDialogUnits(kFavChosenRect), this, IDC_FAV_CHOSEN, cols, TRUE, TRUE);
    m_listAvailable.CreateList(MapDialogUnits(kFavAvailableRect), this, IDC_FAV_AVAILABLE, cols, TRUE, TRUE);
    m_comboCategory.Create(0, MapDialogUnits(kFavCategoryRect), this, IDC_FAV_CATEGORY);
    m_comboBlocks.Create(0, MapDialogUnits(kFavBlocksRect), this, IDC_FAV_BLOCKS);
    m_editSearch.CreateRouted(MapDialogUnits(kFavSearchRect), this, IDC_FAV_SEARCH);

    // The blocks and their copies must be loaded before OnBlockSelection, which reads the selected
    // copy, and the categories before ShowCategoryProducts.
    LoadBlocks();
    m_categories = ReadFavCategories();
    for (const tagFavCategory& c : m_categories) m_comboCategory.AddString(c.strName);
    m_comboCategory.SetCurSel(0);
    m_nCategory = 0;
    OnBlockSelection();
    ShowCategoryProducts();

    if (CWnd* w = GetDlgItem(IDC_FAV_ADD)) w->SetWindowText(LoadLangText(4035) + u"<-");
    if (CWnd* w = GetDlgItem(IDC_FAV_REMOVE)) w->SetWindowText(LoadLangText(4036) + u"->");
    // Labelled like the others but kept hidden.
    if (CWnd* w = GetDlgItem(IDC_FAV_ADD_ALL)) {
        w->SetWindowText(LoadLangText(4995) + u"<-");
        w->ShowWindow(SW_HIDE);
    }
    if (CWnd* w = GetDlgItem(IDC_FAV_REMOVE_ALL)) w->SetWindowText(LoadLangText(4996) + u"->");
    SetWindowText(LoadLangText(50115));

    // Registered last, so the lists and combos that OnStoreChanged fills exist before a store
    // notice can arrive.
    CData::GetInstance()->m_ziXuan.AddObserver(m_hWnd);
    m_bObserving = true;
    return TRUE;
}

BOOL CEditBlockStock::DestroyWindow()
{
    // A closed editor no longer hears the store.
    if (m_bObserving) {
        // Done before the base call, while m_hWnd still names the window that was registered.
        CData::GetInstance()->m_ziXuan.RemoveObserver(m_hWnd);
        m_bObserving = false;
    }
    return CDialog::DestroyWindow();
}

// Reads a block's products from the store the first time its name is seen. LoadBlocks and
// OnStoreChanged call it for every name, so after a store change only new names are read and
// unsaved edits stay.
void CEditBlockStock::FillCopy(const CString& name)
{
    auto& slot = m_copies[name];
    if (slot) return; // an existing copy keeps its edits
    slot = std::make_unique<tagFavCopy>();
    GetClassifiedSymbolList(name, *slot);
}

void CEditBlockStock::LoadBlocks()
{
    m_comboBlocks.ResetContent();
    std::vector<CString> names;
    CData::GetInstance()->m_ziXuan.GetBlockNames(names);
    for (const CString& n : names) {
        m_comboBlocks.AddString(DisplayName(n));
        FillCopy(n);
    }
    m_comboBlocks.SetCurSel(0);
}

// Goes by index, since the combo may show a translated text. Gives an empty name when nothing is
// selected, the combo does not exist yet, or the store now has fewer blocks than the index needs.
CString CEditBlockStock::GetSelectedBlockName() const
{
    const int sel = m_comboBlocks.GetSafeHwnd() ? m_comboBlocks.GetCurSel() : -1;
    if (sel < 0) return CString();
    std::vector<CString> names;
    CData::GetInstance()->m_ziXuan.GetBlockNames(names);
    return sel < static_cast<int>(names.size()) ? names[size_t(sel)] : CString();
}

// Null means that no copy was loaded under this name; OnConfirm then leaves the block's codes as
// they are.
const tagFavCopy* CEditBlockStock::GetCopy(const CString& name) const
{
    const auto it = m_copies.find(name);
    return it == m_copies.end() ? nullptr : it->second.get();
}

// The copy that the editing buttons work on, or null without a selected block. It is looked up
// anew on each call, so it follows the combo.
tagFavCopy* CEditBlockStock::SelectedCopy()
{
    const CString name = GetSelectedBlockName();
    if (name.IsEmpty()) return nullptr;
    const auto it = m_copies.find(name);
    return it == m_copies.end() ? nullptr : it->second.get();
}

// Rebuilds the whole list in the order of the copy. Each row carries its product code as item
// data, which OnRemove and FindSelectedEntry use to get back from a row to its entry.
void CEditBlockStock::ShowChosenProducts()
{
    m_listChosen.DeleteAllRows();
    if (const tagFavCopy* copy = SelectedCopy())
        for (const tagDictItemEntry& e : *copy)
            m_listChosen.InsertItem(-1, e.item.strSymbol, e.item.strName, e.nCodeId);
    m_listChosen.Invalidate();
}

void CEditBlockStock::ShowCategoryProducts()
{
    m_listAvailable.DeleteAllRows();
    CDict& dict = CData::GetInstance()->m_dict;
    // Without a block in the client ini there is no category to list.
    const std::vector<DWORD> none;
    // Both branches are existing const vectors, so the reference binds without copying. The empty
    // one is a named local so that it lives as long as the loop needs it.
    const std::vector<DWORD>& codes = m_nCategory >= 0 && m_nCategory < int(m_categories.size())
        ? GetFavCategoryCodes(m_categories[size_t(m_nCategory)].nKey)
        : none;
    for (DWORD code : codes) {
        tagDictItem item;
        // Codes of 0 and codes without a dictionary entry get no row.
        if (code != 0 && dict.GetItem(code, item))
            m_listAvailable.InsertItem(-1, item.strSymbol, item.strName, LPARAM(int32_t(code)));
    }
    m_listAvailable.Invalidate();
}

void CEditBlockStock::OnCategoryChange()
{
    // No selection is -1 and becomes 0. The category is set before the search text is cleared, so
    // that a change notice caused by the clearing already lists the new category.
    m_nCategory = std::max(0, m_comboCategory.GetCurSel());
    m_editSearch.SetWindowText(u"");
    ShowCategoryProducts();
}

void CEditBlockStock::OnSearchChange()
{
    CString text;
    m_editSearch.GetWindowText(text);
    if (text.IsEmpty()) {
        // Empty text after empty text changes nothing. The category list is put back only when a
        // search had replaced it.
        if (m_strLastSearch.IsEmpty()) return;
        m_strLastSearch.Empty();
        ShowCategoryProducts();
        return;
    }
    m_strLastSearch = text;
    m_listAvailable.DeleteAllRows();
    std::map<int, std::unique_ptr<tagDictItem>> found;
    // The search covers the whole dictionary, not just the chosen category, and the rows follow
    // the keys of the result map.
    CData::GetInstance()->m_dict.SearchByPinyin(text, found);
    for (const auto& [order, item] : found) {
        (void)order;
        if (item) m_listAvailable.InsertItem(-1, item->strSymbol, item->strName, LPARAM(int32_t(item->nCodeId)));
    }
    // With the first hit selected, Enter in the search line adds it at once through OnOK.
    if (m_listAvailable.GetItemCount() > 0) m_listAvailable.SelectItem(0);
    m_listAvailable.Invalidate();
}

// The holdings block takes no additions or removals and cannot be deleted or renamed. The
// favourites block can be filled and emptied, but keeps its name and cannot be deleted. Without a
// selected block the buttons stay as they were.
void CEditBlockStock::EnableBlockButtons()
{
    const CString name = GetSelectedBlockName();
    if (name.IsEmpty()) return;
    const bool holdings = name == kHoldingsBlockName;
    const bool fixedName = holdings || name == kFavouritesBlockName;
    for (UINT id : {IDC_FAV_ADD, IDC_FAV_REMOVE, IDC_FAV_REMOVE_ALL})
        if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->EnableWindow(holdings ? FALSE : TRUE);
    for (UINT id : {IDC_FAV_DELETE_BLOCK, IDC_FAV_RENAME_BLOCK})
        if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->EnableWindow(fixedName ? FALSE : TRUE);
}

void CEditBlockStock::OnBlockSelection()
{
    EnableBlockButtons();
    ShowChosenProducts();
}

// Appends the products of the given rows of the available list to the selected copy and returns
// how many went in. Products that are unknown to the dictionary or already held are skipped
// silently. With checkFullFirst a full copy is reported before any row is looked at.
int CEditBlockStock::AddRows(const std::vector<int>& rows, bool checkFullFirst)
{
    tagFavCopy* copy = SelectedCopy();
    if (!copy) return 0;
    const int limit = CZiXuan::kMaxCodes;
    if (checkFullFirst && static_cast<int>(copy->size()) >= limit) {
        CString text;
        text.Format(LoadLangText(50204), limit);
        ShowFavMessage(text);
        return 0;
    }
    int added = 0;
    CDict& dict = CData::GetInstance()->m_dict;
    for (int r : rows) {
        const int32_t code = static_cast<int32_t>(m_listAvailable.GetItemData(r));
        tagDictItemEntry e;
        if (!dict.GetItem(DWORD(code), e.item)) continue;
        if (CopyHolds(*copy, code)) continue;
        // Tested after the duplicate check, so a product already held never raises the message.
        // With room for one and the rows new, held, new, the first is added, the second skipped,
        // and the third stops the loop with 1 returned.
        if (static_cast<int>(copy->size()) >= limit) {
            CString text;
            text.Format(u"%s%d,%s", LoadLangText(33640).GetString(), limit, LoadLangText(33641).GetString());
            ShowFavMessage(text);
            break;
        }
        e.nCodeId = code;
        copy->push_back(std::move(e));
        ++added;
    }
    return added;
}

void CEditBlockStock::OnAdd()
{
    if (AddRows(m_listAvailable.GetSelectedItems(), true) > 0) ShowChosenProducts();
}

void CEditBlockStock::OnAddAll()
{
    if (!SelectedCopy()) return;
    std::vector<int> rows(size_t(m_listAvailable.GetItemCount()));
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = static_cast<int>(i);
    // Without the check up front, a full copy is reported only when a row really holds a new
    // product.
    AddRows(rows, false);
    ShowChosenProducts();
}

void CEditBlockStock::OnRemove()
{
    tagFavCopy* copy = SelectedCopy();
    if (!copy) return;
    bool removed = false;
    // The list is left alone until the loop ends, so the row numbers stay valid while entries
    // leave the copy. Entries are found by code, because erasing shifts their positions.
    for (int r : m_listChosen.GetSelectedItems()) {
        const int32_t code = static_cast<int32_t>(m_listChosen.GetItemData(r));
        if (code == 0) continue;
        const auto it = FindInCopy(*copy, code);
        if (it != copy->end()) {
            copy->erase(it);
            removed = true;
        }
    }
    if (removed) ShowChosenProducts();
}

// Empties the working copy only; the store keeps its codes until OnConfirm.
void CEditBlockStock::OnRemoveAll()
{
    m_listChosen.DeleteAllRows();
    if (tagFavCopy* copy = SelectedCopy()) {
        copy->clear();
        ShowChosenProducts();
    }
}

// Shared start of the four move commands: finds the first selected row and its entry in the copy
// by code. On false the entry must not be used, as it may be unset or end().
bool CEditBlockStock::FindSelectedEntry(int& row, tagFavCopy*& copy, tagFavCopy::iterator& entry)
{
    copy = SelectedCopy();
    row = m_listChosen.GetFirstSelected();
    if (!copy || row < 0) return false;
    entry = FindInCopy(*copy, static_cast<int32_t>(m_listChosen.GetItemData(row)));
    return entry != copy->end();
}

void CEditBlockStock::OnMoveUp()
{
    int a = -1;
    tagFavCopy* copy = nullptr;
    tagFavCopy::iterator it;
    if (!FindSelectedEntry(a, copy, it) || a == 0 || it == copy->begin()) return;
    // Swaps with the entry above: A B C with C selected becomes A C B. The rebuild replaces the
    // rows, so the selection is set again one row higher and repeated clicks keep moving the same
    // product.
    std::iter_swap(it, it - 1);
    ShowChosenProducts();
    m_listChosen.SelectItem(a - 1);
}

void CEditBlockStock::OnMoveDown()
{
    int a = -1;
    tagFavCopy* copy = nullptr;
    tagFavCopy::iterator it;
    // Both ends are tested, the list's and the copy's, because the swap below reads the entry
    // after this one.
    if (!FindSelectedEntry(a, copy, it) || a + 1 >= m_listChosen.GetItemCount() || it + 1 == copy->end()) return;
    std::iter_swap(it, it + 1);
    ShowChosenProducts();
    m_listChosen.SelectItem(a + 1);
}

void CEditBlockStock::OnToTop()
{
    int a = -1;
    tagFavCopy* copy = nullptr;
    tagFavCopy::iterator it;
    if (!FindSelectedEntry(a, copy, it) || a == 0) return;
    // A rotation keeps the order of the others, which a swap with the first would not: A B C D
    // with C selected becomes C A B D.
    std::rotate(copy->begin(), it, it + 1);
    ShowChosenProducts();
    m_listChosen.SelectItem(0);
    m_listChosen.EnsureItemVisible(0);
}

void CEditBlockStock::OnToBottom()
{
    int a = -1;
    tagFavCopy* copy = nullptr;
    tagFavCopy::iterator it;
    if (!FindSelectedEntry(a, copy, it) || a + 1 >= m_listChosen.GetItemCount()) return;
    // The mirror of OnToTop: A B C D with B selected becomes A C D B.
    std::rotate(it, it + 1, copy->end());
    ShowChosenProducts();
    const int last = m_listChosen.GetItemCount() - 1;
    m_listChosen.SelectItem(last);
    m_listChosen.EnsureItemVisible(last);
}

// Asks for a block name, with mode 0 for a new block and 1 for a rename. If m_askName is set it
// answers in place of the dialog. False means the user gave up, and name is then not to be used.
bool CEditBlockStock::AskName(int nMode, const CString& oldName, CString& name)
{
    if (m_askName) return m_askName(nMode, oldName, name);
    CDlgEditBlockName dlg(this, nMode, oldName);
    dlg.SetTakenNames(m_taken);
    if (dlg.DoModal() != IDOK) return false;
    name = dlg.GetName();
    return true;
}

void CEditBlockStock::OnNewBlock()
{
    CZiXuan& store = CData::GetInstance()->m_ziXuan;
    std::vector<CString> names;
    store.GetBlockNames(names);
    // The block limit is tested before the user is asked to type a name.
    if (static_cast<int>(names.size()) >= CZiXuan::kMaxBlocks) {
        ShowFavMessage(LoadLangText(50031));
        return;
    }
    CString name;
    if (!AskName(0, CString(), name) || name.IsEmpty()) return;
    // Stored before the call into the store, because OnStoreChanged reads it to choose the
    // selection after rebuilding the combo.
    m_nSavedBlock = m_comboBlocks.GetCurSel();
    store.AddBlock(name);
}

void CEditBlockStock::OnDeleteBlock()
{
    const CString name = GetSelectedBlockName();
    if (name.IsEmpty()) return;
    CString text;
    text.Format(LoadLangText(50036), name.GetString());
    if (ShowMessageBox(text, LoadLangText(50037), MB_OKCANCEL) != IDOK) return;
    // Selects the block before the deleted one: deleting index 3 leaves 2. Deleting index 0 gives
    // -1, which OnStoreChanged turns into 0.
    m_nSavedBlock = m_comboBlocks.GetCurSel() - 1;
    CData::GetInstance()->m_ziXuan.DeleteBlock(name);
}

void CEditBlockStock::OnRenameBlock()
{
    const CString old = GetSelectedBlockName();
    if (old.IsEmpty()) return;
    CString name;
    if (!AskName(1, old, name) || name.IsEmpty() || name == old) return;
    CZiXuan& store = CData::GetInstance()->m_ziXuan;
    // A name that is already in use ends the rename without a message.
    if (store.HasBlock(name)) return;
    m_nSavedBlock = m_comboBlocks.GetCurSel();
    // The working copy follows its block to the new name.
    auto it = m_copies.find(old);
    // Moved only if the store accepted the rename and no copy stands under the new name. Handing
    // over the pointer carries the unsaved edits along.
    if (store.RenameBlock(old, name) == CZiXuan::ZX_OK && it != m_copies.end() && !m_copies.count(name)) {
        m_copies[name] = std::move(it->second);
        m_copies.erase(old);
    }
}

// Rebuilds the combo after the set of blocks has changed; other store notices are ignored. The
// product list is drawn from the working copies, so edits not yet confirmed stay visible.
LRESULT CEditBlockStock::OnStoreChanged(WPARAM code, LPARAM)
{
    if (code != DC_ZIXUAN_BLOCKS) return 0;
    m_comboBlocks.ResetContent();
    std::vector<CString> names;
    CData::GetInstance()->m_ziXuan.GetBlockNames(names);
    for (const CString& n : names) {
        m_comboBlocks.AddString(n);
        FillCopy(n);
    }
    const int count = m_comboBlocks.GetCount();
    // A saved index outside the new list falls back to the first block.
    m_comboBlocks.SetCurSel(m_nSavedBlock >= 0 && m_nSavedBlock < count ? m_nSavedBlock : 0);
    ShowChosenProducts();
    return 0;
}

bool CEditBlockStock::OnConfirm()
{
    CZiXuan& store = CData::GetInstance()->m_ziXuan;
    // Held to the end, so that the codes read into before are still the right ones to compare with
    // and to restore.
    CMyAutoLock lock(&store.Lock());
    std::vector<CString> names;
    store.GetBlockNames(names);
    // Every block's new codes first; codes the dictionary does not know were
    // never shown, so they stay behind the edited ones.
    CDict& dict = CData::GetInstance()->m_dict;
    // Old and new codes of every block, in the order of names. All are worked out before the first
    // write, so a refused write can be undone from before.
    std::vector<std::vector<int32_t>> before(names.size()), after(names.size());
    for (size_t i = 0; i < names.size(); ++i) {
        store.GetBlockCodes(names[i], before[i]);
        const tagFavCopy* copy = GetCopy(names[i]);
        if (!copy) {
            after[i] = before[i]; // not edited here
            continue;
        }
        for (const tagDictItemEntry& e : *copy) after[i].push_back(e.nCodeId);
        for (int32_t c : before[i]) {
            tagDictItem item;
            // With 5, 9, 7 in the store, 9 unknown to the dictionary and 5 removed by the user,
            // the copy holds 7 and the result is 7, 9. The second test keeps a code that is
            // already there from being added twice.
            if (!dict.GetItem(DWORD(c), item) && std::find(after[i].begin(), after[i].end(), c) == after[i].end())
                after[i].push_back(c);
        }
    }
    bool ok = true;
    size_t done = 0;
    for (; done < names.size(); ++done) {
        // The comparison includes the order, so a block that was only rearranged is written too.
        if (after[done] == before[done]) continue;
        if (store.SetBlockCodes(names[done], after[done]) != CZiXuan::ZX_OK) {
            ok = false;
            break;
        }
    }
    if (!ok) {
        // Back to what every block held: nothing half-written.
        for (size_t i = 0; i <= done && i < names.size(); ++i) store.SetBlockCodes(names[i], before[i]);
        WriteLog(2, u"favourites not saved: block %s refused its codes", names[done]);
        // The dialog stays open with its copies, so the edits are not lost.
        return false;
    }
    // Saved once, after every block has been accepted.
    store.Save();
    EndDialog(IDOK);
    return true;
}

void CEditBlockStock::OnOK()
{
    // Enter never confirms; in the search line it adds the selection.
    if (GetFocus() == &m_editSearch) OnAdd();
}

// Sorts the notices of the two combos and the search line by control id and notice code; others
// are ignored.
LRESULT CEditBlockStock::OnControlNotice(WPARAM wParam, LPARAM)
{
    const UINT id = LOWORD(wParam), code = HIWORD(wParam);
    if (id == IDC_FAV_CATEGORY && code == CBN_SELCHANGE)
        OnCategoryChange();
    else if (id == IDC_FAV_BLOCKS && code == CBN_SELCHANGE)
        OnBlockSelection();
    else if (id == IDC_FAV_SEARCH && code == EN_CHANGE)
        OnSearchChange();
    return 0;
}
