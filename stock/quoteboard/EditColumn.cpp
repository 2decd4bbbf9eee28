/*
 * Lets the user pick and order a page's columns by moving rows between two lists, on working
 * tables held in memory. SetPages must run before the dialog opens, because it sizes and fills the
 * tables that OnInitDialog turns into tabs and rows. A button handler takes the selected rows out
 * of a list, inserts them at their new place and calls ReadBack, which copies both lists into the
 * shown page's tables. Those tables are indexed by a page's rank in the map, not by its map key.
 * The stored column sets change only in ApplyColumns, which no handler here calls.
 */
#include "quoteboard/EditColumn.h"

#include "core/LangPublic.h"
#include "core/StockPublic.h"
#include "shell/MessageBoxes.h"
#include "win/ControlMessages.h"
#include "win/SysColors.h"
#include "win/WindowKeyWatch.h"

#include <algorithm>

namespace {

// Texts of the editor without a number of their own elsewhere.
constexpr UINT kColTextLotsLocked = 72810; // "手数不允许编辑"

const DialogTemplate kEditColumnTemplate{IDD_EDIT_COLUMN,
                                         337,
                                         242,
                                         u"栏目设置",
                                         8,
                                         true,
                                         {
                                             {IDOK, u"DEFBUTTON", 224, 222, 50, 14, 4649, nullptr},
                                             {IDCANCEL, u"BUTTON", 280, 222, 50, 14, 2062, nullptr},
                                             {1051, u"STATIC", 49, 25, 41, 8, 0, nullptr},
                                             {IDC_COLUMN_SETNAME, u"EDIT", 100, 23, 151, 14, 0, nullptr},
                                             {1052, u"STATIC", 12, 41, 41, 8, 0, nullptr},
                                             {2046, u"STATIC", 202, 41, 41, 8, 0, nullptr},
                                             {IDC_COLUMN_ADD, u"BUTTON", 142, 63, 50, 17, 0, nullptr},
                                             {IDC_COLUMN_REMOVE, u"BUTTON", 142, 92, 50, 17, 0, nullptr},
                                             {IDC_COLUMN_UP, u"BUTTON", 141, 149, 50, 17, 4037, nullptr},
                                             {IDC_COLUMN_DOWN, u"BUTTON", 141, 178, 50, 17, 4038, nullptr},
                                         }};
RAVN5_DIALOG_TEMPLATE(kEditColumnTemplate);

// Where the tab bar and the two lists stand (dialog units).
const CRect kColTabsRect(7, 7, 7 + 323, 7 + 14);
// The tab bar and both lists are not part of the template; OnInitDialog creates them from these
// rectangles. The offered columns stand on the right (x 201) and the chosen ones on the left (x
// 11), hence the "<-" on the add button and the "->" on the remove button.
const CRect kColAvailableRect(201, 52, 201 + 118, 52 + 151);
const CRect kColChosenRect(11, 52, 11 + 110, 52 + 151);

// Must stay a reference: ReadBack compares the addresses of these sets to learn which pages share
// one, and a copy would break that test.
const ColumnPairList& ColSetOfPage(const tagPageInfo& page)
{
    return CStockPublic::GetInstance()->GetColumnSet(static_cast<uint32_t>(page.nKey));
}

void ColSetItemText(CWnd* dlg, UINT id, const CString& text)
{
    if (CWnd* w = dlg->GetDlgItem(static_cast<int>(id))) w->SetWindowText(text);
}

} // namespace

BEGIN_MESSAGE_MAP(CEditColumn, CDialog)
ON_COMMAND(IDC_COLUMN_ADD, OnAdd)
ON_COMMAND(IDC_COLUMN_REMOVE, OnRemove)
ON_COMMAND(IDC_COLUMN_UP, OnMoveUp)
ON_COMMAND(IDC_COLUMN_DOWN, OnMoveDown)
ON_MESSAGE(WM_COLUMN_TAB_CHANGED, OnTabMessage)
ON_MESSAGE(WM_NOTIFY, OnNotifyMsg)
END_MESSAGE_MAP()

CEditColumn::CEditColumn(CWnd* pParent, int nTab) : CDialog(IDD_EDIT_COLUMN, pParent), m_nCurTab(nTab)
{
    // This text stays in the name field only while there are no pages; otherwise OnInitDialog
    // replaces it with the name of the current tab.
    m_strSetName = LoadLangText(4001);
}

// Defined here and not in the header, where CWindowKeyWatch is only declared: the unique_ptr needs
// the complete type to delete it.
CEditColumn::~CEditColumn() = default;

// Starts again from empty tables, one per page. The two fill methods only append, so running one
// again without these assigns would list its columns twice.
void CEditColumn::SetPages(const std::map<int, tagPageInfo>& pages)
{
    m_pages = pages;
    const size_t n = m_pages.size();
    m_tabNames.assign(n, CString());
    m_chosen.assign(n, {});
    m_available.assign(n, {});
    FillAvailableColumns();
    FillChosenColumns();
}

// Offers every named column of the page's type, the chosen ones included; OnInitDialog takes those
// out later.
void CEditColumn::FillAvailableColumns()
{
    size_t i = 0;
    for (const auto& [index, page] : m_pages) {
        (void)index;
        for (const auto& [id, name] : CStockPublic::GetInstance()->GetTitleMap(static_cast<uint32_t>(page.nKey)))
            if (!name.IsEmpty()) m_available[i].push_back({id, name});
        ++i;
    }
}

void CEditColumn::FillChosenColumns()
{
    // Every page starts from the column set of its own type, so that what
    // it stores is what it shows the next time.
    size_t i = 0;
    for (const auto& [index, page] : m_pages) {
        (void)index;
        const ColumnPairList set = ColSetOfPage(page);
        for (const auto& [id, width] : set) {
            (void)width;
            m_chosen[i].push_back(
                {id, CStockPublic::GetInstance()->GetColumnTitle(id, static_cast<uint32_t>(page.nKey))});
        }
        ++i;
    }
}

BOOL CEditColumn::OnInitDialog()
{
    CDialog::OnInitDialog();
    if (GetWidget() && !m_pEnterFilter) {
        // Enter in the editor is dropped before the dialog turns it into
        // OK: only the button confirms.
        m_pEnterFilter = std::make_unique<CWindowKeyWatch>(
            GetWidget(), [](int key) { return key == Qt::Key_Return || key == Qt::Key_Enter; });
    }
    m_tabs.Create(MapDialogUnits(kColTabsRect), this, IDC_COLUMN_TABS);
    m_tabs.m_nNotifyMsg = WM_COLUMN_TAB_CHANGED;
    // A plain tab control's look on the plain dialog's face: dark names, the
    // page shown on white (the bar's own defaults, black on black, hid it).
    m_tabs.m_crBack = GetSysColor(COLOR_BTNFACE);
    m_tabs.m_crText = RGB(0, 0, 0);
    m_tabs.m_crSelText = RGB(0, 0, 0);
    m_tabs.m_crSelFill = RGB(255, 255, 255);
    m_tabs.m_crSelLine = RGB(0, 120, 215);
    m_tabs.m_crFrame = RGB(160, 160, 160);
    size_t i = 0;
    for (const auto& [index, page] : m_pages) {
        (void)index;
        m_tabNames[i++] = page.strName;
        m_tabs.AddTab(page.strName);
    }
    const std::vector<tagPickerColumn> one{{CString(), 100}};
    m_listAvailable.CreateList(MapDialogUnits(kColAvailableRect), this, IDC_COLUMN_AVAILABLE, one, FALSE, TRUE);
    m_listChosen.CreateList(MapDialogUnits(kColChosenRect), this, IDC_COLUMN_CHOSEN, one, FALSE, TRUE);

    // Remove what is chosen from what is offered, by column.
    for (size_t p = 0; p < m_chosen.size(); ++p)
        for (const tagColumnEntry& c : m_chosen[p]) {
            auto& avail = m_available[p];
            // The match is by id alone, since a chosen column may carry an empty name and would
            // then not be found by its text.
            auto it = std::find_if(avail.begin(), avail.end(), [&](const tagColumnEntry& a) { return a.nId == c.nId; });
            if (it != avail.end()) avail.erase(it);
        }

    // The tab comes from the caller and may not fit the pages: 5 with three pages falls back to
    // the first tab.
    if (m_nCurTab < 0 || m_nCurTab >= GetPageCount()) m_nCurTab = 0;
    // Selecting posts the tab notice; the tab shown already is that one.
    m_tabs.m_nCurSel = m_nCurTab;
    m_tabs.Invalidate();
    if (GetPageCount() > 0) m_strSetName = m_tabNames[size_t(m_nCurTab)];
    ColSetItemText(this, IDC_COLUMN_SETNAME, m_strSetName);
    ShowTables();

    ColSetItemText(this, 1051, LoadLangText(4005) + u"：");
    ColSetItemText(this, 1052, LoadLangText(4006) + u"：");
    ColSetItemText(this, 2046, LoadLangText(4007) + u"：");
    ColSetItemText(this, IDC_COLUMN_ADD, LoadLangText(4035) + u"<-");
    ColSetItemText(this, IDC_COLUMN_REMOVE, LoadLangText(4036) + u"->");
    SetWindowText(LoadLangText(4000));
    return TRUE;
}

// The id goes in as the row's data, where ListEntries reads it back, so a column keeps its
// identity on the way through the list even when its name is empty.
void CEditColumn::FillList(CPickerList& list, const std::vector<tagColumnEntry>& entries)
{
    list.DeleteAllRows();
    for (const tagColumnEntry& e : entries) list.InsertItem(-1, e.strName, CString(), e.nId);
    list.Invalidate();
}

std::vector<tagColumnEntry> CEditColumn::ListEntries(const CPickerList& list)
{
    std::vector<tagColumnEntry> out;
    for (int i = 0; i < list.GetItemCount(); ++i)
        out.push_back({static_cast<int>(list.GetItemData(i)), list.GetItemText(i)});
    return out;
}

void CEditColumn::ShowTables()
{
    if (m_nCurTab < 0 || m_nCurTab >= GetPageCount()) {
        m_listAvailable.DeleteAllRows();
        m_listChosen.DeleteAllRows();
        return;
    }
    FillList(m_listAvailable, m_available[size_t(m_nCurTab)]);
    FillList(m_listChosen, m_chosen[size_t(m_nCurTab)]);
}

// Moves the selected rows from one list into that side's scratch list, which the caller clears
// first because rows are appended to it. The lots check returns before a row is deleted, so a
// refused selection leaves list and scratch as they were. Modes 0 and 1 skip that check, which is
// why the move handlers can ignore the result.
bool CEditColumn::CollectSelected(bool bChosenSide, int nMode)
{
    CPickerList& list = bChosenSide ? m_listChosen : m_listAvailable;
    std::vector<tagColumnEntry>& scratch = bChosenSide ? m_scratchChosen : m_scratchAvailable;
    const std::vector<int> rows = list.GetSelectedItems();
    std::vector<tagColumnEntry> collected;
    for (int r : rows) {
        const tagColumnEntry e{static_cast<int>(list.GetItemData(r)), list.GetItemText(r)};
        if ((nMode == 2 || nMode == 3) && e.nId == kLotsColumnId) return false;
        collected.push_back(e);
    }
    // The chosen list never empties: its first row stays where it is.
    if (bChosenSide && !collected.empty() && static_cast<int>(collected.size()) == list.GetItemCount())
        collected.erase(collected.begin());
    // A chosen list with a single row gives up nothing. With three rows, all selected, the first
    // has been dropped from the collection above and the other two leave.
    if (!(bChosenSide && list.GetItemCount() <= 1)) {
        // Each deletion shifts the rows below it, so the row numbers gathered earlier no longer
        // hold and every entry is looked up again by id and name.
        for (const tagColumnEntry& e : collected) {
            for (int i = 0; i < list.GetItemCount(); ++i)
                if (static_cast<int>(list.GetItemData(i)) == e.nId && list.GetItemText(i) == e.strName) {
                    list.DeleteItem(i);
                    break;
                }
        }
    } else {
        collected.clear();
    }
    scratch.insert(scratch.end(), collected.begin(), collected.end());
    return true;
}

// A negative nAt means the end of the list. The position advances with each insert, so the entries
// keep their order.
void CEditColumn::AppendEntries(CPickerList& list, const std::vector<tagColumnEntry>& entries, int nAt)
{
    list.ClearSelection();
    int at = nAt < 0 ? list.GetItemCount() : nAt;
    for (const tagColumnEntry& e : entries) list.InsertItem(at++, e.strName, CString(), e.nId);
    list.Invalidate();
}

// Has to follow each change to the lists: OnTabChanged refills them from the tables without saving
// first, so an edit not read back would be lost on a tab switch.
void CEditColumn::ReadBack()
{
    if (m_nCurTab < 0 || m_nCurTab >= GetPageCount()) return;
    const size_t cur = size_t(m_nCurTab);
    m_chosen[cur] = ListEntries(m_listChosen);
    m_available[cur] = ListEntries(m_listAvailable);
    // Pages whose type shares one column set show and store the same set:
    // the edit of one is the edit of all of them.
    auto page = m_pages.begin();
    std::advance(page, m_nCurTab);
    // Sharing is told by address and not by content, so two separate sets that happen to hold the
    // same columns are edited separately.
    const ColumnPairList* target = &ColSetOfPage(page->second);
    size_t j = 0;
    for (const auto& [index, other] : m_pages) {
        (void)index;
        if (j != cur && &ColSetOfPage(other) == target) {
            m_chosen[j] = m_chosen[cur];
            m_available[j] = m_available[cur];
        }
        ++j;
    }
}

void CEditColumn::OnAdd()
{
    m_scratchAvailable.clear();
    if (!CollectSelected(false, 2)) {
        ShowMessageBoxOwned(LoadLangText(kColTextLotsLocked), 0, nullptr);
        return;
    }
    AppendEntries(m_listChosen, m_scratchAvailable, -1);
    ReadBack();
}

void CEditColumn::OnRemove()
{
    m_scratchChosen.clear();
    if (!CollectSelected(true, 3)) {
        ShowMessageBoxOwned(LoadLangText(kColTextLotsLocked), 0, nullptr);
        return;
    }
    AppendEntries(m_listAvailable, m_scratchChosen, -1);
    ReadBack();
}

void CEditColumn::OnMoveUp()
{
    const int f = m_listChosen.GetFirstSelected();
    // Row 3 is the first that can rise. With A B C D and D selected, f is 3, D is taken out and
    // put in at 2, giving A B D C; the two leading rows are never displaced by a move up.
    if (f <= 2) return;
    m_scratchChosen.clear();
    CollectSelected(true, 0);
    AppendEntries(m_listChosen, m_scratchChosen, f - 1);
    ReadBack();
}

void CEditColumn::OnMoveDown()
{
    const int f = m_listChosen.GetFirstSelected();
    if (f < 0 || f + 1 == m_listChosen.GetItemCount()) return;
    m_scratchChosen.clear();
    CollectSelected(true, 1);
    // The count is read after the rows were taken out. With A B C D and B selected, B goes in at 2
    // and gives A C B D. With C and D selected only two rows remain, so the position 3 is cut to
    // 2.
    AppendEntries(m_listChosen, m_scratchChosen, std::min(f + 1, m_listChosen.GetItemCount()));
    ReadBack();
}

void CEditColumn::OnTabChanged(int nTab)
{
    if (nTab < 0 || nTab >= GetPageCount()) return;
    m_nCurTab = nTab;
    // Needed when the change does not come from the bar itself. Setting the member directly moves
    // the highlight without posting another tab notice.
    if (m_tabs.GetCurSel() != nTab) {
        m_tabs.m_nCurSel = nTab;
        m_tabs.Invalidate();
    }
    ShowTables();
    m_strSetName = m_tabNames[size_t(nTab)];
    ColSetItemText(this, IDC_COLUMN_SETNAME, m_strSetName);
}

LRESULT CEditColumn::OnTabMessage(WPARAM wParam, LPARAM)
{
    OnTabChanged(static_cast<int>(wParam));
    return 0;
}

void CEditColumn::LockButtons(bool bLock)
{
    for (UINT id : {IDC_COLUMN_ADD, IDC_COLUMN_REMOVE, IDC_COLUMN_UP, IDC_COLUMN_DOWN})
        if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->EnableWindow(bLock ? FALSE : TRUE);
}

// One such row in a larger selection is enough to disable all four buttons. Ids 0 and 8 are the
// columns the board fills with a product's symbol or name.
void CEditColumn::OnChosenClick()
{
    bool lock = false;
    for (int r : m_listChosen.GetSelectedItems()) {
        const int id = static_cast<int>(m_listChosen.GetItemData(r));
        if (id == 0 || id == 8 || id == kLotsColumnId) lock = true;
    }
    LockButtons(lock);
}

void CEditColumn::OnAvailableClick()
{
    bool lock = false;
    for (int r : m_listChosen.GetSelectedItems())
        if (static_cast<int>(m_listChosen.GetItemData(r)) == kLotsColumnId) lock = true;
    LockButtons(lock);
}

LRESULT CEditColumn::OnNotifyMsg(WPARAM wParam, LPARAM lParam)
{
    const auto* hdr = reinterpret_cast<const NMHDR*>(lParam);
    if (!hdr || hdr->code != NM_CLICK) return 0;
    if (wParam == IDC_COLUMN_CHOSEN)
        OnChosenClick();
    else if (wParam == IDC_COLUMN_AVAILABLE)
        OnAvailableClick();
    return 0;
}

void CEditColumn::ApplyColumns()
{
    CStockPublic* sp = CStockPublic::GetInstance();
    size_t i = 0;
    for (const auto& [index, page] : m_pages) {
        (void)index;
        const uint32_t key = static_cast<uint32_t>(page.nKey);
        std::map<int, int> widths;
        // Widths are carried over by id, so a column that was only moved keeps its width. A column
        // new to the set gets 80, or 140 for id 5, whose cells hold both a date and a time.
        for (const auto& [id, width] : sp->GetColumnSet(key)) widths.emplace(id, width);
        ColumnPairList list;
        for (const tagColumnEntry& e : m_chosen[i]) {
            if (e.nId < 0) continue; // never a column without an id
            const auto w = widths.find(e.nId);
            list.emplace_back(e.nId, w != widths.end() ? w->second : (e.nId == 5 ? 140 : 80));
        }
        // An empty list is not stored and the old set stays. Pages that share a set write it
        // repeatedly with the same columns, because ReadBack keeps their tables equal.
        if (!list.empty()) sp->StoreColumnSet(key, list);
        ++i;
    }
}
