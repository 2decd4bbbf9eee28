/*
 * Runs the formula manager dialog and its tree, and the export, import and overwrite dialogs, over
 * the one formula store in CData. Tree items carry plain pointers to store records, so removing or
 * replacing a record must be followed by deleting or rebuilding its items. Buttons, tabs and trees
 * report through private messages to each dialog's WindowProc, whose handlers change the record,
 * its item and the buttons, then notify CConfig. The manager's title text selects its mode:
 * manage, add common or delete common. The tree also counts the common sub-chart formulas, and the
 * handlers use that count to refuse a drop below four.
 */
#include "formuladlg/FormulaManager.h"

#include "core/ColorManager.h"
#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "platform/FileDialogLanguage.h"
#include "platform/TextRes.h"
#include "formula/FormulaExport.h"
#include "formula/FormulaLibrary.h"
#include "formula/FormulaRecord.h"
#include "formuladlg/FormulaDlgLook.h"
#include "formuladlg/FormulaEditor.h"
#include "formuladlg/FormulaHelp.h"
#include "marketdata/Data.h"
#include "shell/BusinessWnd.h"
#include "shell/DialogCommands.h"
#include "shell/MainView.h"
#include "shell/MessageBoxes.h"
#include "widgets/MemDCLy.h"
#include "win/AppFolder.h"
#include "win/Files.h"
#include "win/QtString.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <algorithm>
#include <map>

using formuladlg::ChildRect;
using formuladlg::FillDialogBackground;
using formuladlg::PlaceDialogButton;

namespace {

constexpr UINT WM_FM_CLOSE = 0x46F;
constexpr UINT WM_FM_EXIT = 0x470;
constexpr UINT WM_FM_COMMON = 0x471;
constexpr UINT WM_FM_EDIT = 0x472;
constexpr UINT WM_FM_NEW = 0x473;
constexpr UINT WM_FM_DELETE = 0x474;
constexpr UINT WM_FM_IMPORT = 0x475;
constexpr UINT WM_FM_EXPORT = 0x476;
constexpr UINT WM_FM_TAB = 0x464;
constexpr UINT WM_FM_TREE = WM_USER + 0x330; // the tree's notifications
// These two values equal WM_FM_CLOSE and WM_FM_EXIT. Each message goes to the window procedure of
// its own dialog, so 0x46F means close in the manager and export in the export dialog.
constexpr UINT WM_FE_EXPORT = 0x46F;
constexpr UINT WM_FE_CLOSE = 0x470;
constexpr UINT WM_FE_TREE = WM_USER + 0x331;

// Texts of this dialog family that the templates name.
constexpr UINT IDS_SET_PASSWORD = 49030, IDS_FULL_ENCRYPT = 49031, IDS_SOURCE_LABEL = 49032,
               IDS_EXPORT_NOT_WRITTEN = 49033, IDS_SKIP_ALL = 49034, IDS_PASSWORD_LABEL = 49035;

// The document's tree pictures of a category group and of a formula.
constexpr int kGroupImage = 1, kFormulaImage = 2;

// Item colours: dark indigo groups, blue common and black other formulas on
// the white skin's light ground; on the black skin's dark ground the same
// hues light enough to be read, and the other formulas in the dialog's text.
COLORREF GroupColour()
{
    return CColorManager::GetInstance()->IsWhiteSkin() ? RGB(20, 0, 100) : RGB(180, 170, 255);
}
COLORREF CommonColour() { return CColorManager::GetInstance()->IsWhiteSkin() ? RGB(0, 0, 255) : RGB(90, 170, 255); }
COLORREF PlainColour()
{
    CColorManager* cm = CColorManager::GetInstance();
    return cm->IsWhiteSkin() ? RGB(0, 0, 0) : cm->GetColor(89);
}

// Stays: a test's chooser and watch in place of the file dialog, set and cleared by the test.
FormulaFileChooser g_chooser = nullptr;
FormulaDialogWatch g_watch = nullptr;

// A dialog that tells the test watch when it shows.
template <class D>
class Watched : public D
{
public:
    using D::D;
    // The watch runs from a zero timer, so it is called from the event loop after initialisation
    // has returned. The dialog may be gone by then, so the handle is copied and tested with
    // IsWindow before the object is touched, and g_watch is tested again because the test may have
    // cleared it.
    BOOL OnInitDialog() override
    {
        const BOOL r = D::OnInitDialog();
        if (g_watch) {
            const HWND h = this->GetSafeHwnd();
            QTimer::singleShot(0, [this, h] {
                if (IsWindow(h) && g_watch) g_watch(*this);
            });
        }
        return r;
    }
};

// These buttons only mark places: OnInitDialog reads each rectangle, hides the button and puts a
// picture button with the same id there. Positions and sizes are in dialog units, and the number
// after them is the language text id.
const DialogTemplate kManagerTemplate = {IDD_FORMULA_MANAGER,
                                         329,
                                         206,
                                         u"公式管理",
                                         8,
                                         true,
                                         {{IDOK, u"BUTTON", 257, 163, 57, 14, 4046, nullptr},
                                          {IDC_FM_NEW, u"BUTTON", 257, 23, 57, 14, 4052, nullptr},
                                          {IDC_FM_EDIT, u"BUTTON", 258, 43, 57, 14, 4053, nullptr},
                                          {IDC_FM_DELETE, u"BUTTON", 258, 64, 57, 14, 4054, nullptr},
                                          {IDC_FM_COMMON, u"BUTTON", 257, 85, 57, 14, 4055, nullptr},
                                          {IDC_FM_EXPORT, u"BUTTON", 257, 111, 57, 14, 4056, nullptr},
                                          {IDC_FM_IMPORT, u"BUTTON", 257, 135, 57, 14, 4057, nullptr},
                                          {IDCANCEL, u"BUTTON", 257, 185, 57, 14, 4153, nullptr}}};
RAVN5_DIALOG_TEMPLATE(kManagerTemplate);

// Only the one-line fields, labels and buttons come from the template. The tree, the two
// multi-line boxes and the check boxes are created in OnInitDialog in the room left free here.
const DialogTemplate kExportTemplate = {IDD_FORMULA_EXPORT,
                                        330,
                                        214,
                                        u"导出公式",
                                        8,
                                        true,
                                        {{1054, u"STATIC", 155, 9, 100, 10, 5010, nullptr},
                                         {1002, u"EDIT", 155, 20, 168, 13, 0, u""},
                                         {1055, u"STATIC", 155, 38, 100, 10, 5011, nullptr},
                                         {1056, u"STATIC", 155, 94, 100, 10, IDS_SOURCE_LABEL, nullptr},
                                         {1057, u"STATIC", 160, 181, 36, 10, IDS_PASSWORD_LABEL, nullptr},
                                         {1000, u"EDIT", 197, 179, 62, 13, 0, u""},
                                         {IDOK, u"BUTTON", 200, 195, 55, 14, 23711, nullptr},
                                         {IDCANCEL, u"BUTTON", 265, 195, 55, 14, 23714, nullptr}}};
RAVN5_DIALOG_TEMPLATE(kExportTemplate);

// The four ids are the ones that CDlgFormularFugai::Answer switches on, so a changed id has to be
// changed there and in its WindowProc too.
const DialogTemplate kClashTemplate = {IDD_FORMULA_CLASH,
                                       230,
                                       70,
                                       u"重复",
                                       8,
                                       true,
                                       {{2063, u"BUTTON", 8, 48, 50, 14, 5124, nullptr},
                                        {3, u"BUTTON", 63, 48, 50, 14, 5125, nullptr},
                                        {4, u"BUTTON", 118, 48, 50, 14, 2062, nullptr},
                                        {2064, u"BUTTON", 173, 48, 50, 14, IDS_SKIP_ALL, nullptr}}};
RAVN5_DIALOG_TEMPLATE(kClashTemplate);

// An item's data is the record's address as an integer, and 0 marks a category group, for which
// this returns null. The tree does not own the record.
CFormularContent* FormulaOf(const CKlineColorTreeCtrl& tree, HTREEITEM item)
{
    return reinterpret_cast<CFormularContent*>(tree.GetItemData(item));
}

// Empty for a formula that is not common, so the label functions can append the result without a
// test.
CString CommonMarker(const CFormularContent& f)
{
    return f.m_block.commonFlag ? CString(u"（") + LoadLangText(4050) + u"）" : CString();
}

// The formulas that count towards the limit of four: common ones whose mainChart is 0. Common
// main-chart formulas can be added and removed freely.
bool IsCommonSubChart(const CFormularContent& f) { return f.m_block.commonFlag != 0 && f.m_block.mainChart == 0; }

// The file name part of a path has a point (a folder's point does not count).
bool FileNameHasPoint(const CString& path)
{
    // Without a slash ReverseFind gives -1, so Mid starts at 0 and the whole path is the file
    // name. "/a.b/list" is cut to "list" and has no point; "/a.b/list.xj" has one.
    const int slash = path.ReverseFind(u'/');
    return path.Mid(slash + 1).Find(u'.') >= 0;
}

// An empty result means that the choice was cancelled, and callers must test for it. A chooser set
// by a test takes precedence, and then no dialog is created.
CString ChooseFile(bool save)
{
    if (g_chooser) return g_chooser(save);
    QFileDialog dlg(nullptr);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    FollowLanguageInFileDialog(dlg);
    dlg.setDirectory(ToQString(GetAppFolder()));
    dlg.setNameFilter(QStringLiteral("*.xj"));
    // The export asks itself before it replaces a file.
    dlg.setOption(QFileDialog::DontConfirmOverwrite, true);
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty()) return CString();
    return FromQString(dlg.selectedFiles().front());
}

// Returns the answer stored in the dialog and not DoModal's result, because IDOK stands for both
// overwrite answers and IDCANCEL for both skip and stop.
int AskClash(const CString& name)
{
    Watched<CDlgFormularFugai> dlg;
    dlg.m_strName = name;
    dlg.DoModal();
    return dlg.m_nAnswer;
}

// The texts of every formula in the user's language again, and the category list rebuilt.
void ApplyLanguageToStore() { CData::GetInstance()->m_kline.ApplyFormulaLanguage(GetFormulaLanguage()); }

} // namespace

void SetFormulaFileChooser(FormulaFileChooser chooser) { g_chooser = chooser; }

void SetFormulaDialogWatch(FormulaDialogWatch watch) { g_watch = watch; }

// ---- the tree ----------------------------------------------------------------------------

CString CKlineTreeCtl::GroupedLabel(const CFormularContent& f)
{
    // Leaves out the category, which the parent item already shows.
    return f.m_name + u" " + f.m_description + CommonMarker(f);
}

CString CKlineTreeCtl::FlatLabel(const CFormularContent& f)
{
    // For lists without groups: a name MA, category Trend and description Average give "MA (Trend)
    // Average", plus the marker when the formula is common.
    return f.m_name + u" (" + f.m_category + u") " + f.m_description + CommonMarker(f);
}

CString CKlineTreeCtl::LabelFor(const CFormularContent& f) const
{
    // View kind 0 is the only one with category groups; the others are flat lists.
    return m_nViewKind == 0 ? GroupedLabel(f) : FlatLabel(f);
}

// Colour and pointer are both taken from the record, so this has to run again whenever the common
// flag changes or the editor hands back a record for the item.
void CKlineTreeCtl::StyleFormulaItem(HTREEITEM item, CFormularContent* f)
{
    SetItemColor(item, f->m_block.commonFlag ? CommonColour() : PlainColour());
    SetItemData(item, reinterpret_cast<uintptr_t>(f));
    SetItemImage(item, kFormulaImage);
}

// Adds items without clearing old ones; Rebuild deletes them first. View kind 0 groups by
// category, 1 lists every name, 2 only common formulas and 3 only those without the system flag.
// The root code does not filter anything here: it is remembered so that Rebuild can repeat the
// call.
void CKlineTreeCtl::BuildTree(int rootCode, int expand, int viewKind)
{
    // Counted afresh from the store, over all names and not just those the view shows, so the
    // limit of four holds on every tab.
    m_nCommonSubCharts = 0;
    m_nViewKind = viewKind;
    if (std::find(m_rootCodes.begin(), m_rootCodes.end(), rootCode) == m_rootCodes.end())
        m_rootCodes.push_back(rootCode);
    // Each name once, in ascending order; the first of the store's list wins.
    std::map<CString, CFormularContent*> byName;
    // emplace leaves an existing key alone. If the store lists two records with the same name, the
    // second gets no item and is not counted.
    for (CFormularContent* f : CData::GetInstance()->m_kline.GetFormulaList())
        if (f) byName.emplace(f->m_name, f);
    for (auto& [name, f] : byName)
        if (IsCommonSubChart(*f)) ++m_nCommonSubCharts;
    if (viewKind == 0) {
        // Guarantees at least one category, because groups.back() below would be undefined on an
        // empty list.
        if (CategoryList::Get(0).empty()) CategoryList::Add(LoadLangText(4660), 0);
        std::vector<HTREEITEM> groups;
        const std::vector<CString> categories = CategoryList::Get(0);
        for (const CString& c : categories) {
            HTREEITEM g = InsertItem(c);
            // The 0 is what tells a group from a formula in GetSelection, CollectChecked,
            // ExportChecked and the export dialog's check handling.
            SetItemData(g, 0);
            SetItemImage(g, kGroupImage);
            SetItemColor(g, GroupColour());
            groups.push_back(g);
        }
        for (auto& [name, f] : byName) {
            // This writes the default category into the store's own record and not just into the
            // label.
            if (f->m_category.IsEmpty()) f->m_category = LoadLangText(4660);
            // A category that is missing from the list falls back to the last group. With
            // categories A, B and C, a formula of category D appears under C while its record
            // still says D.
            HTREEITEM parent = groups.back();
            for (size_t i = 0; i < categories.size(); ++i)
                if (categories[i] == f->m_category) {
                    parent = groups[i];
                    break;
                }
            HTREEITEM item = InsertItem(GroupedLabel(*f), parent);
            StyleFormulaItem(item, f);
        }
        // The export dialog asks for opened groups with 1; the manager and Rebuild pass 0.
        if (expand == 1)
            for (HTREEITEM g : groups) Expand(g);
        return;
    }
    for (auto& [name, f] : byName) {
        // Both filters only leave items out. The records stay in byName, and the count above has
        // already included them.
        if (viewKind == 2 && !f->m_block.commonFlag) continue;
        if (viewKind == 3 && f->m_block.systemFlag != 0) continue;
        HTREEITEM item = InsertItem(FlatLabel(*f));
        StyleFormulaItem(item, f);
    }
}

// Discards every item, and with them the pointers they hold, then builds from the store again.
// Needed after anything that may have replaced records, such as an import.
void CKlineTreeCtl::Rebuild(int viewKind)
{
    DeleteAllItems();
    // A copy, because BuildTree can append to m_rootCodes, which would invalidate the iterators of
    // this loop.
    const std::vector<int> codes = m_rootCodes;
    for (int code : codes) BuildTree(code, 0, viewKind);
    if (HTREEITEM first = GetRootItem(0)) SelectItem(first);
}

// Kind is 0 for a group and -1 both for a formula and for no selection, so callers must look at
// the formula pointer to tell the last two apart. The formula is set only for a childless item
// with data.
void CKlineTreeCtl::GetSelection(int& kind, CFormularContent*& formula) const
{
    HTREEITEM item = GetSelectedItem();
    formula = nullptr;
    kind = -1;
    if (!item) return;
    const uintptr_t data = GetItemData(item);
    if (data == 0) kind = 0;
    if (GetChildCount(item) == 0 && data != 0) formula = reinterpret_cast<CFormularContent*>(data);
}

// Returns the record the editor produced, or null when the password prompt or the editor was not
// confirmed. A null formula means a new one, whose starting category comes from the category
// argument.
CFormularContent* CKlineTreeCtl::OpenEditor(CFormularContent* formula, const CString& name, int kind,
                                            const CString* category, int extra)
{
    // Only an existing formula with the password flag is asked for. The expected password must be
    // set before DoModal, and any result other than IDOK ends the call before the editor is
    // created.
    if (kind == 0 && formula && formula->m_block.passwordFlag) {
        Watched<CDialogGSGLMM> ask(GetParent());
        ask.m_strExpected = formula->m_password;
        if (ask.DoModal() != IDOK) return nullptr;
    }
    Watched<CKlineDlgEditIndecator> dlg(GetParent());
    dlg.m_strEditName = name;
    dlg.m_nMode = 2;
    dlg.m_nPeriodKey = extra;
    dlg.m_nCommonSubCharts = m_nCommonSubCharts;
    // An existing formula keeps its own category. For a new one the given category is used unless
    // it equals text 4927, ignoring case; then the editor's category field is left untouched.
    if (formula)
        dlg.m_strCategory = formula->m_category;
    else if (category && category->CompareNoCase(LoadLangText(4927)) != 0)
        dlg.m_strCategory = *category;
    const bool ok = dlg.DoModal() == IDOK;
    // The count travels into the editor and back, and it is taken back after a cancel as well, so
    // the tree follows whatever the editor left in it.
    m_nCommonSubCharts = dlg.m_nCommonSubCharts;
    return ok ? dlg.m_pFormula : nullptr;
}

// The new formula starts in the category of the selected formula or in the selected group; without
// a selection it gets the default category, text 4660.
void CKlineTreeCtl::NewFormula()
{
    int kind = -1;
    CFormularContent* selected = nullptr;
    GetSelection(kind, selected);
    HTREEITEM item = GetSelectedItem();
    CString category;
    if (selected)
        category = selected->m_category;
    else if (item && kind == 0)
        category = GetItemText(item);
    else
        category = LoadLangText(4660);
    CFormularContent* f = OpenEditor(nullptr, CString(), 0, &category, -1);
    if (!f) return;
    if (f->m_category.IsEmpty()) f->m_category = LoadLangText(4660);
    // The category may have been typed in the editor, so it is added to the list that BuildTree
    // makes its groups from.
    CategoryList::Add(f->m_category, 0);
    // A selected group becomes the parent, and a selected formula lends its own parent. In a flat
    // view there is no group, the parent stays null, and the item goes to the top level with the
    // label that names its category.
    HTREEITEM parent = nullptr;
    if (item && kind == 0)
        parent = item;
    else if (item && selected)
        parent = GetParentItem(item);
    HTREEITEM added = InsertItem(parent ? GroupedLabel(*f) : FlatLabel(*f), parent);
    StyleFormulaItem(added, f);
    SortChildren(parent);
    SelectItem(added);
}

void CKlineTreeCtl::EditFormula()
{
    int kind = -1;
    CFormularContent* selected = nullptr;
    GetSelection(kind, selected);
    // A record with a read-only text is not opened. The edit button is disabled for it too, but a
    // double click or Enter in the tree still arrives here.
    if (!selected || !selected->m_readOnlyText.IsEmpty()) return;
    HTREEITEM item = GetSelectedItem();
    CFormularContent* f = OpenEditor(selected, selected->m_name, 0, nullptr, -1);
    if (!f) return;
    CategoryList::Add(f->m_category, 0);
    // The short label fits only where a group above names the category, which is the manager's
    // tree in view kind 0.
    SetItemText(item, m_bInManager && m_nViewKind == 0 ? GroupedLabel(*f) : FlatLabel(*f));
    // The editor may return another record than the one selected, so the item's pointer is set
    // again along with its colour.
    StyleFormulaItem(item, f);
    if (HTREEITEM parent = GetParentItem(item)) SortChildren(parent);
}

// Returns 1 when the formula was deleted, 2 when it is a system formula, and 0 for every other
// refusal, a cancelled question or a failed removal. A null item means the selected one; groups
// with children and items without a record are ignored.
int CKlineTreeCtl::DeleteFormula(HTREEITEM item)
{
    if (!item) item = GetSelectedItem();
    if (!item || GetChildCount(item) != 0) return 0;
    CFormularContent* f = FormulaOf(*this, item);
    if (!f) return 0;
    if (f->m_block.systemFlag != 0) {
        ShowMessageBoxOwned(LoadLangText(4724), MB_OK, nullptr);
        return 2;
    }
    // Worked out before the removal, because the record must not be read after it and the count is
    // adjusted only at the end.
    const bool commonSub = IsCommonSubChart(*f);
    // Tested with <= since one is about to go: with 5 common sub-chart formulas the deletion
    // leaves 4 and is allowed, with 4 it is refused.
    if (commonSub && m_nCommonSubCharts <= 4) {
        ShowMessageBoxOwned(LoadLangText(4719), MB_OK, nullptr);
        return 0;
    }
    if (ShowMessageBoxOwned(LoadLangText(4725), MB_OKCANCEL | MB_ICONQUESTION, nullptr) != IDOK) return 0;
    // The record is gone after the removal: the item must not outlive it.
    if (!CData::GetInstance()->m_kline.RemoveFormula(f)) {
        ShowMessageBoxOwned(LoadLangText(4726), MB_OK, nullptr);
        return 0;
    }
    DeleteItem(item);
    if (commonSub) --m_nCommonSubCharts;
    CConfig::GetInstance()->NotifyFormulasChanged();
    return 1;
}

// Gathers ticked formulas from the leaves. An empty group is childless as well, and the test of
// its data keeps a null record out of the list.
void CKlineTreeCtl::CollectChecked(HTREEITEM item, std::vector<CFormularContent*>& out) const
{
    const int n = GetChildCount(item);
    if (n == 0) {
        if (GetCheck(item) && GetItemData(item) != 0) out.push_back(FormulaOf(*this, item));
        return;
    }
    for (int i = 0; i < n; ++i) CollectChecked(GetChildItem(item, i), out);
}

// Sets the boxes at every depth below the item but not the item's own.
void CKlineTreeCtl::CheckDescendants(HTREEITEM item, bool on)
{
    for (int i = 0; i < GetChildCount(item); ++i) {
        HTREEITEM child = GetChildItem(item, i);
        SetCheck(child, on);
        CheckDescendants(child, on);
    }
}

// False means only that nothing was ticked. True covers a cancelled file choice, which
// m_bExportCancelled reports, and an export whose outcome is not passed on, so it does not prove
// that a file was written.
bool CKlineTreeCtl::ExportChecked(int encrypt, const CString& password)
{
    // ExportFormulas takes three lists; this tree fills just the first and leaves the other two
    // empty.
    std::vector<CFormularContent*> lists[3];
    for (int i = 0; i < GetRootCount(); ++i) {
        HTREEITEM root = GetRootItem(i);
        // Only groups are searched at the top level, which is enough for the grouped view that the
        // export dialog builds.
        if (GetItemData(root) == 0) CollectChecked(root, lists[0]);
    }
    if (lists[0].empty() && lists[1].empty() && lists[2].empty()) return false;
    CString path = ChooseFile(true);
    m_bExportCancelled = path.IsEmpty();
    if (path.IsEmpty()) return true;
    // Added before the call, so a name chosen here never gets the other ending that ExportFormulas
    // appends to a name without a point.
    if (!FileNameHasPoint(path)) path += u".xj";
    ExportFormulas(path, encrypt, password, lists);
    return true;
}

// ---- the manager ---------------------------------------------------------------------------

CKlineIndicatorsManage::CKlineIndicatorsManage(CWnd* pParent) : CDialog(IDD_FORMULA_MANAGER, pParent)
{
    m_font.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");
    // The title doubles as the mode. RunFormulaManager replaces it before DoModal for the other
    // two modes, and it must not change while the dialog is open, since the handlers compare it
    // again.
    m_strTitle = CTextRes::GetInstance()->LoadStringW(IDS_FM_MANAGE, 1);
}

// The window is destroyed here while the member controls still exist; by the time the base
// destructor runs they are already gone.
CKlineIndicatorsManage::~CKlineIndicatorsManage() { DestroyWindow(); }

// Compares the texts themselves, so the three mode titles have to differ in each language.
bool CKlineIndicatorsManage::IsManageMode() const
{
    return m_strTitle == CTextRes::GetInstance()->LoadStringW(IDS_FM_MANAGE, 1);
}

CPngButtonEx& CKlineIndicatorsManage::Button(UINT id)
{
    // The order must match the button table in OnInitDialog, where m_buttons[i] is created from
    // entry i. If the two drift apart, the handlers enable or rename the wrong button.
    static const UINT ids[8] = {IDOK, IDCANCEL, IDC_FM_COMMON, IDC_FM_EDIT, IDC_FM_NEW, IDC_FM_DELETE, IDC_FM_IMPORT,
                                IDC_FM_EXPORT};
    for (int i = 0; i < 8; ++i)
        if (ids[i] == id) return m_buttons[i];
    // An unknown id yields the IDOK button and no error, so a new button has to be added to the
    // list above.
    return m_buttons[0];
}

void CKlineIndicatorsManage::StyleButton(CPngButtonEx& button)
{
    const bool white = CUserUsageHabit::GetInstance()->GetTheme() == 1;
    button.UseDialogLook(white ? 640 : 645, &m_font);
}

// Only the direction to the screen exists, as the explanation is read-only. The cast gives null
// while the box has no such widget, and the call then does nothing.
void CKlineIndicatorsManage::DoDataExchange(CDataExchange* pDX)
{
    if (!pDX->m_bSaveAndValidate)
        if (auto* e = qobject_cast<QPlainTextEdit*>(m_explanation.GetWidget())) e->setPlainText(ToQString(m_strExplanation));
}

BOOL CKlineIndicatorsManage::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(m_strTitle);
    CColorManager* cm = CColorManager::GetInstance();
    m_tabBar.m_nNotifyMsg = WM_FM_TAB;
    m_tabBar.Create(CRect(0, 0, 200, 24), this, IDC_FM_TABS);
    // Tabs in the dialog's own colours: its text on its background, the
    // tab shown a shade apart and underlined.
    const bool white = cm->IsWhiteSkin();
    m_tabBar.m_crBack = cm->GetColor(48);
    m_tabBar.m_crSelFill = white ? RGB(0xE6, 0xE3, 0xDD) : RGB(0x3D, 0x3D, 0x3D);
    m_tabBar.m_crSelLine = RGB(0x50, 0x50, 0xFF);
    m_tabBar.m_crText = cm->GetColor(89);
    m_tabBar.m_crSelText = cm->GetColor(89);
    m_tabBar.m_crOtherText = cm->GetColor(89);
    m_tabBar.m_crFrame = cm->GetColor(53);
    // Rectangles are written as left, top, left + width, top + height in dialog units. The bar
    // spans 7 to 19 vertically, the tree follows at 19 to 137 and the explanation fills 145 to
    // 199, within the template's height of 206.
    m_tabBar.MoveWindow(MapDialogUnits(CRect(7, 7, 7 + 235, 7 + 12)));

    m_tree.m_bInManager = true;
    m_tree.Create(MapDialogUnits(CRect(7, 19, 7 + 235, 19 + 118)), this, IDC_FM_TREE);
    m_tree.SetImageList(&GetDocumentImageList());
    m_tree.SetNotifyMessage(WM_FM_TREE);
    formuladlg::ApplySkinBoxLook(m_tree.GetWidget());
    auto* explanation = new QPlainTextEdit;
    explanation->setReadOnly(true);
    formuladlg::ApplySkinBoxLook(explanation);
    m_explanation.CreateOverWidget(this, explanation, MapDialogUnits(CRect(7, 145, 7 + 234, 145 + 54)),
                                   IDC_FM_EXPLANATION);

    struct
    {
        UINT text, id, message;
    } buttons[8] = {{4046, IDOK, WM_FM_CLOSE},          {4153, IDCANCEL, WM_FM_EXIT},
                    {4055, IDC_FM_COMMON, WM_FM_COMMON}, {4053, IDC_FM_EDIT, WM_FM_EDIT},
                    {4052, IDC_FM_NEW, WM_FM_NEW},       {4054, IDC_FM_DELETE, WM_FM_DELETE},
                    {4057, IDC_FM_IMPORT, WM_FM_IMPORT}, {4056, IDC_FM_EXPORT, WM_FM_EXPORT}};
    for (int i = 0; i < 8; ++i) {
        // After this loop two children share each id, the hidden template button and the picture
        // button on its place. The handlers therefore reach the picture buttons through Button()
        // and not by GetDlgItem.
        const CRect place = ChildRect(*this, buttons[i].id);
        if (CWnd* t = GetDlgItem(static_cast<int>(buttons[i].id))) t->ShowWindow(SW_HIDE);
        m_buttons[i].Create(LoadLangText(buttons[i].text), place, this, buttons[i].id,
                            static_cast<int>(buttons[i].message));
        StyleButton(m_buttons[i]);
    }

    CTextRes* res = CTextRes::GetInstance();
    // Read before anything moves: the two smaller modes put their main button on this place.
    const CRect newPlace = ChildRect(*this, IDC_FM_NEW);
    // Used by the modes without an explanation box. The window loses the box's height and 12
    // pixels more: a window 500 high with a box of 90 becomes 398.
    auto shorten = [this] {
        CRect wr;
        GetWindowRect(&wr);
        const CRect edit = ChildRect(*this, IDC_FM_EXPLANATION);
        m_explanation.ShowWindow(SW_HIDE);
        MoveWindow(wr.left, wr.top, wr.Width(), wr.Height() - edit.Height() - 12);
    };
    int viewKind = -1;
    if (m_strTitle == res->LoadStringW(IDS_FM_MANAGE, 1)) {
        // The order of the four tabs is the order of the view kinds, grouped, all, common and
        // non-system, because OnTabChanged passes the tab index on as the view kind.
        for (UINT t : {4048u, 4049u, 4050u, 4051u}) m_tabBar.AddTab(LoadLangText(t));
        viewKind = 0;
    } else if (m_strTitle == LoadLangText(IDS_FM_ADD_COMMON)) {
        m_tabBar.AddTab(LoadLangText(4049));
        viewKind = 1;
        for (UINT id : {IDC_FM_NEW, IDC_FM_DELETE, IDC_FM_EDIT, IDC_FM_IMPORT, IDC_FM_EXPORT, IDC_FM_COMMON})
            Button(id).ShowWindow(SW_HIDE);
        Button(IDOK).MoveWindow(newPlace);
        Button(IDOK).SetWindowText(LoadLangText(4152));
        // The exit button sits 50 pixels below the place that the main button took over.
        Button(IDCANCEL).MoveWindow(CRect(newPlace.left, newPlace.top + 50, newPlace.right, newPlace.bottom + 50));
        Button(IDCANCEL).SetWindowText(LoadLangText(4153));
        Button(IDCANCEL).ShowWindow(SW_SHOW);
        shorten();
    } else if (m_strTitle == LoadLangText(IDS_FM_DELETE_COMMON)) {
        m_tabBar.AddTab(LoadLangText(4050));
        viewKind = 2;
        for (UINT id : {IDC_FM_NEW, IDC_FM_EDIT, IDC_FM_IMPORT, IDC_FM_EXPORT, IDC_FM_COMMON})
            Button(id).ShowWindow(SW_HIDE);
        // There is nothing to confirm in this mode: the delete button acts at once and the exit
        // button closes.
        Button(IDOK).ShowWindow(SW_HIDE);
        Button(IDC_FM_DELETE).MoveWindow(newPlace);
        Button(IDC_FM_DELETE).SetWindowText(LoadLangText(4036));
        Button(IDCANCEL).MoveWindow(CRect(newPlace.left, newPlace.top + 50, newPlace.right, newPlace.bottom + 50));
        Button(IDCANCEL).SetWindowText(LoadLangText(4153));
        Button(IDCANCEL).ShowWindow(SW_SHOW);
        shorten();
    }
    // A title that matches no mode leaves the kind at -1, with no tabs and an empty tree.
    if (viewKind >= 0) {
        // The bar shows its first tab without telling the dialog: the tree is built here.
        m_tabBar.m_nCurSel = 0;
        m_tabBar.Invalidate();
        // A new formula takes its common flag from the tab shown now, not
        // from a manager that ran before.
        SetFormulaManagerTab(0);
        m_tree.BuildTree(0, 0, viewKind);
    }
    if (HTREEITEM first = m_tree.GetRootItem(0)) m_tree.SelectItem(first);
    // Called directly so that the buttons and the explanation fit the starting selection, an empty
    // tree included.
    OnTreeSelChanged();
    return TRUE;
}

void CKlineIndicatorsManage::ShowExplanation() { UpdateData(FALSE); }

void CKlineIndicatorsManage::OnTreeSelChanged()
{
    // Off while an import runs: until the rebuild the items may point at records that no longer
    // exist, and the code below reads the record.
    if (!m_bSelectionOn) return;
    int kind = -1;
    CFormularContent* f = nullptr;
    m_tree.GetSelection(kind, f);
    m_pSelected = f;
    if (f) {
        Button(IDC_FM_DELETE).EnableAndRefresh(TRUE);
        Button(IDC_FM_COMMON).EnableAndRefresh(TRUE);
        Button(IDC_FM_EDIT).EnableAndRefresh(f->m_readOnlyText.IsEmpty());
        // The same button adds and removes the common mark, so its text follows the flag of the
        // selected formula.
        Button(IDC_FM_COMMON).SetWindowText(LoadLangText(f->m_block.commonFlag ? 4748 : 4055));
        Button(IDC_FM_COMMON).Invalidate();
        m_strExplanation = f->m_explanation;
    } else {
        Button(IDC_FM_DELETE).EnableAndRefresh(FALSE);
        Button(IDC_FM_EDIT).EnableAndRefresh(FALSE);
        // Only a selected group disables this button here. With no selection kind is -1 and the
        // button keeps its state; OnTabChanged disables it for that case.
        if (kind == 0) Button(IDC_FM_COMMON).EnableAndRefresh(FALSE);
        m_strExplanation.Empty();
    }
    ShowExplanation();
}

void CKlineIndicatorsManage::OnTabChanged(int index)
{
    SetFormulaManagerTab(index);
    if (index >= 0) {
        // The tabs of the manage mode are its view kinds in order.
        m_tree.Rebuild(index);
    }
    if (m_tree.GetRootCount() == 0) {
        m_strExplanation.Empty();
        ShowExplanation();
    }
    // Reached when the chosen view has no formulas, for example the common tab when none is
    // marked.
    if (!m_tree.GetSelectedItem()) {
        Button(IDC_FM_DELETE).EnableAndRefresh(FALSE);
        Button(IDC_FM_EDIT).EnableAndRefresh(FALSE);
        Button(IDC_FM_COMMON).EnableAndRefresh(FALSE);
    }
    OnTreeSelChanged();
}

// Flips the common flag of the selected formula, then brings the item, the button text and the
// sub-chart count into line. A group only gets a message.
void CKlineIndicatorsManage::OnToggleCommon()
{
    int kind = -1;
    CFormularContent* f = nullptr;
    m_tree.GetSelection(kind, f);
    HTREEITEM item = m_tree.GetSelectedItem();
    if (!item) return;
    if (!f) {
        ShowMessageBoxOwned(LoadLangText(4720), MB_OK, nullptr);
        return;
    }
    const int tab = m_tabBar.GetCurSel();
    const bool sub = f->m_block.mainChart == 0;
    bool itemGone = false;
    if (f->m_block.commonFlag) {
        // Refused before anything is changed, so flag, label and count stay as they were. Only
        // sub-chart formulas are limited.
        if (sub && m_tree.m_nCommonSubCharts <= 4) {
            ShowMessageBoxOwned(LoadLangText(4719), MB_OK, nullptr);
            return;
        }
        f->m_block.commonFlag = 0;
        // On the common tab an unmarked formula no longer belongs in the list, so its item goes.
        // The handle is invalid afterwards, and itemGone keeps the last line from styling it.
        if (tab == 2) {
            m_tree.DeleteItem(item);
            itemGone = true;
        } else {
            // The label is built after the flag has changed, because the marker at its end comes
            // from the flag.
            m_tree.SetItemText(item, tab == 0 ? CKlineTreeCtl::GroupedLabel(*f) : CKlineTreeCtl::FlatLabel(*f));
            Button(IDC_FM_COMMON).SetWindowText(LoadLangText(4055));
        }
        if (sub) --m_tree.m_nCommonSubCharts;
    } else {
        f->m_block.commonFlag = 1;
        m_tree.SetItemText(item, tab == 0 ? CKlineTreeCtl::GroupedLabel(*f) : CKlineTreeCtl::FlatLabel(*f));
        Button(IDC_FM_COMMON).SetWindowText(LoadLangText(4748));
        if (sub) ++m_tree.m_nCommonSubCharts;
    }
    Button(IDC_FM_COMMON).Invalidate();
    CConfig::GetInstance()->NotifyFormulasChanged();
    if (!itemGone) m_tree.StyleFormulaItem(item, f);
}

// In the add mode this button marks the selected formula as common and leaves the dialog open for
// the next one; in the other modes it closes the dialog.
void CKlineIndicatorsManage::OnOK()
{
    if (m_strTitle != LoadLangText(IDS_FM_ADD_COMMON)) {
        EndDialog(IDOK);
        return;
    }
    int kind = -1;
    CFormularContent* f = nullptr;
    m_tree.GetSelection(kind, f);
    HTREEITEM item = m_tree.GetSelectedItem();
    // Three refusals in order: no item, an item without a record, and a formula that is already
    // common. The last also prevents the count from being raised twice for one formula.
    if (!item) return (void)ShowMessageBoxOwned(LoadLangText(4720), MB_OK, nullptr);
    if (!f) return (void)ShowMessageBoxOwned(LoadLangText(4722), MB_OK, nullptr);
    if (f->m_block.commonFlag) return (void)ShowMessageBoxOwned(LoadLangText(4721), MB_OK, nullptr);
    f->m_block.commonFlag = 1;
    if (f->m_block.mainChart == 0) ++m_tree.m_nCommonSubCharts;
    m_tree.SetItemText(item, CKlineTreeCtl::FlatLabel(*f));
    m_tree.StyleFormulaItem(item, f);
    CConfig::GetInstance()->NotifyFormulasChanged();
}

// In the delete-common mode this takes only the common mark away: the item disappears but the
// record stays in the store. In the other modes the formula itself is deleted.
void CKlineIndicatorsManage::OnDeleteFormula()
{
    if (m_strTitle == LoadLangText(IDS_FM_DELETE_COMMON)) {
        int kind = -1;
        CFormularContent* f = nullptr;
        m_tree.GetSelection(kind, f);
        HTREEITEM item = m_tree.GetSelectedItem();
        if (!item) return (void)ShowMessageBoxOwned(LoadLangText(4720), MB_OK, nullptr);
        if (!f || !f->m_block.commonFlag) return;
        if (f->m_block.mainChart == 0) {
            // The limit is tested before the count and the flag change, so a refusal leaves
            // everything as it was.
            if (m_tree.m_nCommonSubCharts <= 4) return (void)ShowMessageBoxOwned(LoadLangText(4719), MB_OK, nullptr);
            --m_tree.m_nCommonSubCharts;
        }
        f->m_block.commonFlag = 0;
        m_tree.DeleteItem(item);
        CConfig::GetInstance()->NotifyFormulasChanged();
        return;
    }
    // Null stands for the selected item. The method shows its own messages, so its result is not
    // needed here.
    m_tree.DeleteFormula(nullptr);
}

void CKlineIndicatorsManage::OnEditSelected()
{
    int kind = -1;
    CFormularContent* f = nullptr;
    m_tree.GetSelection(kind, f);
    if (f) m_tree.EditFormula();
    // The editor may have changed the explanation or handed back another record, so the panel is
    // filled again.
    OnTreeSelChanged();
}

void CKlineIndicatorsManage::OnImport()
{
    // Switched off before the store changes and on again after the rebuild, so that selection
    // notices in between do not read replaced records.
    m_bSelectionOn = 0;
    const CString path = ChooseFile(false);
    if (!path.IsEmpty()) {
        m_pSelected = nullptr;
        // The 1 allows the overwrite question and the messages. Texts are set in the user's
        // language only if at least one formula was taken in.
        if (ImportFormulas(path, 1)) ApplyLanguageToStore();
        // The items point at records that the import may have replaced,
        // whatever its outcome: the tree is built again from the store.
        const int tab = m_tabBar.GetCurSel();
        // The tab index equals the view kind only in the manage mode. The other modes have one
        // tab, index 0, so they rebuild with the kind the tree already has.
        m_tree.Rebuild(tab >= 0 ? (IsManageMode() ? tab : m_tree.m_nViewKind) : m_tree.m_nViewKind);
    }
    m_bSelectionOn = 1;
    // Catches up on the notices ignored during the import, and sets m_pSelected again from the new
    // items.
    OnTreeSelChanged();
}

void CKlineIndicatorsManage::OnExport()
{
    Watched<CExportFormular> dlg(this);
    dlg.DoModal();
}

void CKlineIndicatorsManage::OnPaint() { FillDialogBackground(*this); }

LRESULT CKlineIndicatorsManage::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_FM_CLOSE: OnOK(); return 0;
    case WM_FM_EXIT: OnCancel(); return 0;
    case WM_FM_COMMON:
        // The other modes mark and unmark through their own buttons.
        if (IsManageMode()) OnToggleCommon();
        return 0;
    case WM_FM_EDIT: OnEditSelected(); return 0;
    case WM_FM_NEW:
        m_tree.NewFormula();
        OnTreeSelChanged();
        return 0;
    case WM_FM_DELETE:
        OnDeleteFormula();
        // Until this call m_pSelected may still hold the address of the deleted record.
        OnTreeSelChanged();
        return 0;
    case WM_FM_IMPORT: OnImport(); return 0;
    case WM_FM_EXPORT: OnExport(); return 0;
    case WM_FM_TAB: OnTabChanged(static_cast<int>(wParam)); return 0;
    case WM_FM_TREE:
        switch (wParam) {
        case CKlineColorTreeCtrl::kNotifySelChanged: OnTreeSelChanged(); return 0;
        case CKlineColorTreeCtrl::kNotifyDoubleClick:
        case CKlineColorTreeCtrl::kNotifyReturn:
            // Enter in the tree never closes the dialog; it edits in the manage mode.
            if (IsManageMode()) OnEditSelected();
            return 0;
        default: return 0;
        }
    case WM_COMMAND:
        // A command sent by a control carries its window handle in lParam, so zero means that it
        // came from the keyboard and not from a button.
        if (lParam == 0 && LOWORD(wParam) == IDOK) return 0; // Enter elsewhere closes nothing
        break;
    case WM_PAINT: OnPaint(); return 0;
    default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// ---- the overwrite question ------------------------------------------------------------------

CDlgFormularFugai::CDlgFormularFugai(CWnd* pParent) : CDialog(IDD_FORMULA_CLASH, pParent) {}

CDlgFormularFugai::~CDlgFormularFugai() { DestroyWindow(); }

BOOL CDlgFormularFugai::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(LoadLangText(5123));
    // The starting answer is stop, so a question that ends without one of the four buttons imports
    // nothing more.
    m_nAnswer = kClashStop;
    return TRUE;
}

// The stored answer is what counts; the EndDialog code only separates overwriting from not
// overwriting. Other ids leave the question open.
void CDlgFormularFugai::Answer(UINT button)
{
    switch (button) {
    case 2063: m_nAnswer = kClashOverwrite; EndDialog(IDOK); break;
    case 3: m_nAnswer = kClashOverwriteAll; EndDialog(IDOK); break;
    case 4: m_nAnswer = kClashSkip; EndDialog(IDCANCEL); break;
    case 2064: m_nAnswer = kClashStop; EndDialog(IDCANCEL); break;
    default: break;
    }
}

void CDlgFormularFugai::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, CColorManager::GetInstance()->GetColor(48));
    const CRect b = ChildRect(*this, 3);
    // The line of text is placed relative to the second button and is as high as it. With that
    // button's top at 100 and a height of 28, the text runs from 52 to 80.
    CRect text(b.left - 15, b.top - 20 - b.Height(), rc.right, b.top - 20);
    CFont font;
    font.CreateFont(-13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体"); // 10 points
    CFont* old = mem.SelectObject(&font);
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(CColorManager::GetInstance()->GetColor(89));
    mem.DrawText(LoadLangText(5121) + m_strName + LoadLangText(5122), &text,
                 DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    // The font is declared after the memory context and so is destroyed first; it must be
    // deselected before that happens.
    mem.SelectObject(old);
}

LRESULT CDlgFormularFugai::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_COMMAND: {
        const UINT id = LOWORD(wParam);
        if (id == 2063 || id == 3 || id == 4 || id == 2064) {
            Answer(id);
            return 0;
        }
        // Enter and Esc: the question stays unanswered, as closing it does.
        if (id == IDOK || id == IDCANCEL) {
            m_nAnswer = kClashStop;
            EndDialog(IDCANCEL);
            return 0;
        }
        break;
    }
    case WM_SYSCOMMAND:
        // Windows uses the low four bits of wParam for itself in this message, so they are masked
        // off before the comparison.
        if ((wParam & 0xFFF0) == SC_CLOSE) {
            m_nAnswer = kClashStop;
            EndDialog(IDCANCEL);
            return 0;
        }
        break;
    case WM_PAINT: OnPaint(); return 0;
    default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// ---- the export dialog -----------------------------------------------------------------------

CExportFormular::CExportFormular(CWnd* pParent) : CDialog(IDD_FORMULA_EXPORT, pParent)
{
    m_font.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");
}

CExportFormular::~CExportFormular() { DestroyWindow(); }

// The order of the tests matters: a locked or read-only formula shows nothing even if it also has
// a password. One with only a password shows text 4661 in place of its source.
CString CExportFormular::GetSourceText(const CFormularContent& f)
{
    if (!f.m_lockedText.IsEmpty() || !f.m_readOnlyText.IsEmpty()) return CString();
    if (f.m_block.passwordFlag) return LoadLangText(4661);
    return f.m_source;
}

void CExportFormular::DoDataExchange(CDataExchange* pDX)
{
    auto box = [](CWnd& w) { return qobject_cast<QCheckBox*>(w.GetWidget()); };
    auto plain = [](CWnd& w) { return qobject_cast<QPlainTextEdit*>(w.GetWidget()); };
    // Only the password and the two boxes are input and are read back. The description,
    // explanation and source are written to the screen only.
    if (pDX->m_bSaveAndValidate) {
        if (CWnd* e = GetDlgItem(1000)) e->GetWindowText(m_strPassword);
        if (auto* b = box(m_boxSetPassword)) m_bSetPassword = b->isChecked() ? 1 : 0;
        if (auto* b = box(m_boxFullEncrypt)) m_bFullEncrypt = b->isChecked() ? 1 : 0;
        return;
    }
    if (CWnd* e = GetDlgItem(1000)) e->SetWindowText(m_strPassword);
    if (CWnd* e = GetDlgItem(1002)) e->SetWindowText(m_strDescription);
    if (auto* e = plain(m_editExplanation)) e->setPlainText(ToQString(m_strExplanation));
    if (auto* e = plain(m_editSource)) e->setPlainText(ToQString(m_strSource));
    if (auto* b = box(m_boxSetPassword)) b->setChecked(m_bSetPassword != 0);
    if (auto* b = box(m_boxFullEncrypt)) b->setChecked(m_bFullEncrypt != 0);
}

BOOL CExportFormular::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_tree.SetCheckBoxes(true);
    m_tree.Create(MapDialogUnits(CRect(7, 7, 7 + 140, 7 + 165)), this, IDC_FM_TREE);
    m_tree.SetImageList(&GetDocumentImageList());
    m_tree.SetNotifyMessage(WM_FE_TREE);
    formuladlg::ApplySkinBoxLook(m_tree.GetWidget());
    // The grouped view with all groups open. ExportChecked relies on the groups, since it starts
    // from top-level items that have no record.
    m_tree.BuildTree(0, 1, 0);
    if (HTREEITEM first = m_tree.GetRootItem(0)) m_tree.EnsureVisible(first);
    auto makePlain = [this](CWnd& w, UINT id, const CRect& dlu) {
        auto* e = new QPlainTextEdit;
        e->setReadOnly(true);
        formuladlg::ApplySkinBoxLook(e);
        w.CreateOverWidget(this, e, MapDialogUnits(dlu), id);
    };
    // Both boxes take the left edge 155 and the width 168 of the description field. The first
    // spans 49 to 89 between its label and the next at 94, the second 105 to 173, above the
    // password row at 179.
    makePlain(m_editExplanation, 1230, CRect(155, 49, 155 + 168, 49 + 40));
    makePlain(m_editSource, 1004, CRect(155, 105, 155 + 168, 105 + 68));
    if (CWnd* w = GetDlgItem(1002))
        if (auto* e = qobject_cast<QLineEdit*>(w->GetWidget())) {
            e->setReadOnly(true);
            formuladlg::ApplySkinBoxLook(e);
        }
    // The password is typed masked and never shown again.
    if (CWnd* w = GetDlgItem(1000))
        if (auto* e = qobject_cast<QLineEdit*>(w->GetWidget())) {
            e->setEchoMode(QLineEdit::Password);
            formuladlg::ApplySkinBoxLook(e);
        }
    auto makeBox = [this](CWnd& w, UINT id, UINT text, const CRect& dlu) {
        auto* b = new QCheckBox(ToQString(LoadLangText(text)));
        formuladlg::ApplySkinCheckLook(b);
        w.CreateOverWidget(this, b, MapDialogUnits(dlu), id);
    };
    makeBox(m_boxSetPassword, 1086, IDS_SET_PASSWORD, CRect(7, 181, 7 + 150, 181 + 12));
    makeBox(m_boxFullEncrypt, 1087, IDS_FULL_ENCRYPT, CRect(263, 181, 263 + 64, 181 + 12));
    for (UINT id : {1054u, 1055u, 1056u, 1057u})
        if (CWnd* w = GetDlgItem(static_cast<int>(id)))
            if (w->GetWidget()) w->GetWidget()->setStyleSheet(formuladlg::SkinTextStyle());
    PlaceDialogButton(*this, m_btnExport, 23711, IDOK, WM_FE_EXPORT, IDOK, &m_font);
    PlaceDialogButton(*this, m_btnClose, 23714, IDCANCEL, WM_FE_CLOSE, IDCANCEL, &m_font);
    SetWindowText(LoadLangText(5012));
    if (CWnd* w = GetDlgItem(1054)) w->SetWindowText(LoadLangText(5010));
    if (CWnd* w = GetDlgItem(1055)) w->SetWindowText(LoadLangText(5011));
    return TRUE;
}

void CExportFormular::OnSelectionChanged()
{
    int kind = -1;
    CFormularContent* f = nullptr;
    m_tree.GetSelection(kind, f);
    // Reads the password and the boxes into the members first, because UpdateData(FALSE) below
    // writes them back and would otherwise undo what the user has just typed or ticked.
    UpdateData(TRUE);
    if (f) {
        m_strDescription = f->m_description;
        m_strExplanation = f->m_explanation;
        m_strSource = GetSourceText(*f);
    } else {
        // The password typed stays: ticking a group selects it, and an
        // export would otherwise protect formulas with an empty password.
        m_strDescription.Empty();
        m_strExplanation.Empty();
        m_strSource.Empty();
    }
    UpdateData(FALSE);
}

void CExportFormular::OnOK()
{
    UpdateData(TRUE);
    // Cleared first, because ExportChecked returns without touching the flag when nothing is
    // ticked.
    m_tree.m_bExportCancelled = false;
    // False means that no formula is ticked; the dialog stays open after the message.
    if (!m_tree.ExportChecked(m_bSetPassword, m_strPassword)) {
        ShowMessageBoxOwned(LoadLangText(4940), MB_OK, nullptr);
        return;
    }
    // A cancelled file choice exports nothing: the ticks stay for another try.
    if (m_tree.m_bExportCancelled) return;
    EndDialog(IDOK);
}

void CExportFormular::OnPaint() { FillDialogBackground(*this); }

LRESULT CExportFormular::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_FE_EXPORT: OnOK(); return 0;
    case WM_FE_CLOSE: OnCancel(); return 0;
    case WM_FE_TREE: {
        HTREEITEM item = reinterpret_cast<HTREEITEM>(lParam);
        if (wParam == CKlineColorTreeCtrl::kNotifySelChanged) {
            // Selecting an item refreshes the texts only. Ticks are handled separately below, and
            // just for groups: a formula's own box does not change its group's box.
            OnSelectionChanged();
        } else if (wParam == CKlineColorTreeCtrl::kNotifyCheckClicked && item && m_tree.GetItemData(item) == 0) {
            // A group's box ticks or clears the whole group.
            m_tree.CheckDescendants(item, m_tree.GetCheck(item));
        }
        return 0;
    }
    case WM_COMMAND:
        if (lParam == 0 && LOWORD(wParam) == IDOK) return 0; // Enter exports nothing by itself
        break;
    case WM_PAINT: OnPaint(); return 0;
    default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// ---- export and import -----------------------------------------------------------------------

bool ExportFormulas(const CString& path, int setPassword, const CString& password,
                    const std::vector<CFormularContent*> lists[3])
{
    const size_t total = lists[0].size() + lists[1].size() + lists[2].size();
    if (total == 0) return false;
    CString file = path;
    // For callers that pass a bare name; the export dialog's path already has a point when it gets
    // here.
    if (!FileNameHasPoint(file)) file += u".fnc";
    if (FileExists(file) &&
        ShowMessageBoxOwned(file + LoadLangText(4703), MB_YESNO | MB_ICONQUESTION, nullptr) != IDYES)
        return false;
    // The three lists become one in list order, and from here on a record's list plays no part.
    std::vector<CFormularContent*> records;
    for (int l = 0; l < 3; ++l) records.insert(records.end(), lists[l].begin(), lists[l].end());
    // Unprotected formulas get the password in the file and in the store;
    // the store keeps its old state when the file cannot be written.
    struct Protected
    {
        CFormularContent* f;
        CString old;
    };
    // Remembers each record changed here with its former password. Only records whose flag was 0
    // enter, so the way back can set the flag to 0 without having stored it; formulas that already
    // had a password keep it.
    std::vector<Protected> changed;
    if (setPassword)
        for (CFormularContent* f : records)
            if (f && IsFormulaExportable(*f) && f->m_block.passwordFlag == 0 &&
                std::none_of(changed.begin(), changed.end(), [f](const Protected& p) { return p.f == f; })) {
                changed.push_back({f, f->m_password});
                f->m_block.passwordFlag = 1;
                f->m_password = password;
            }
    int written = 0;
    // Must come after the loop above, because the bytes are made from the records and have to
    // contain the new password state.
    const std::vector<uint8_t> bytes = WriteFormulaExportBytes(records, written);
    const std::string target = file.ToUtf8();
    // Any result but kReplaceWritten counts as failure. The flags and passwords are then put back
    // before the message appears, so a failed export leaves the store as it was.
    if (ReplaceFileWithBytes(target, bytes, target + ".part") != kReplaceWritten) {
        for (const Protected& p : changed) {
            p.f->m_block.passwordFlag = 0;
            p.f->m_password = p.old;
        }
        CString text;
        text.Format(LoadLangText(IDS_EXPORT_NOT_WRITTEN).GetString(), file.GetString());
        ShowMessageBoxOwned(text, MB_OK | MB_ICONWARNING, nullptr);
        return false;
    }
    // Some records were left out of the file. With 5 ticked and 3 written this message comes
    // first, then the one with the count 3.
    if (static_cast<size_t>(written) < total) ShowMessageBoxOwned(LoadLangText(4704), MB_OK, nullptr);
    CString done;
    done.Format(u"%s%d%s", LoadLangText(4705).GetString(), written, LoadLangText(4706).GetString());
    ShowMessageBoxOwned(done, MB_OK, nullptr);
    return written > 0;
}

// Reads a file and puts its records into the store. A missing file leaves opened false; a file
// that exists but cannot be read gives opened and broken together. Broken does not rule out
// imported formulas, so callers have to look at both.
tagFormulaImport ImportFormulaFile(const CString& path, const std::function<int(const CString&)>& ask)
{
    tagFormulaImport result;
    std::vector<uint8_t> bytes;
    if (!FileExists(path)) return result;
    result.opened = true;
    if (!ReadFormulaFile(path.ToUtf8(), bytes, kMaxExportFileBytes)) {
        result.broken = true;
        return result;
    }
    std::vector<std::unique_ptr<CFormularContent>> records;
    const FormulaExportRead read = ReadFormulaExportBytes(bytes.data(), bytes.size(), records);
    // An incomplete read is only noted: the records that were obtained still go through the loop
    // below.
    result.broken = read != FormulaExportRead::kComplete;
    CKLineData& store = CData::GetInstance()->m_kline;
    // Without a callback every clash is overwritten silently. An overwrite-all answer clears this
    // flag for the rest of the file: if A, B and C all exist and A is answered that way, B and C
    // are replaced unasked.
    bool asking = static_cast<bool>(ask);
    for (auto& r : records) {
        if (asking && store.FindFormula(r->m_name)) {
            // Skip leaves out this one record, while stop ends the loop and keeps what was already
            // imported. A plain overwrite falls through to the replacement, and the next clash
            // asks again.
            const int answer = ask(r->m_name);
            if (answer == kClashOverwriteAll)
                asking = false;
            else if (answer == kClashSkip)
                continue;
            else if (answer == kClashStop)
                break;
        }
        // Ownership passes to the store, so r must not be used after this. Pointers to a record of
        // the same name held elsewhere, such as in tree items, have to be renewed by the caller.
        store.ReplaceFormula(std::move(r));
        ++result.imported;
    }
    // One notification for the whole file, and none when the store was left alone.
    if (result.imported > 0) CConfig::GetInstance()->NotifyFormulasChanged();
    return result;
}

bool ImportFormulas(const CString& path, int ask)
{
    // With ask equal to 1 clashes are put to the user; any other value passes an empty function,
    // so existing formulas are replaced without a question.
    const tagFormulaImport r = ImportFormulaFile(path, ask == 1 ? std::function<int(const CString&)>(&AskClash)
                                                                : std::function<int(const CString&)>());
    if (!r.opened) {
        // The silent form reports a missing file only through its result; the messages further
        // down appear in both forms.
        if (ask == 1) ShowMessageBoxOwned(path + LoadLangText(5117), MB_OK, nullptr);
        return false;
    }
    if (r.broken) ShowMessageBoxOwned(LoadLangText(5118), MB_OK | MB_ICONWARNING, nullptr);
    // True is returned only if something was imported. A broken file with 2 usable records shows
    // the warning, then the count 2, and still returns true.
    if (r.imported <= 0) return false;
    CString text;
    text.Format(u"%s%d%s!", LoadLangText(5119).GetString(), r.imported, LoadLangText(5120).GetString());
    ShowMessageBoxOwned(text, MB_OK, nullptr);
    return true;
}

// ---- the frame's commands --------------------------------------------------------------------

void RunFormulaManager(CWnd* pOwner, UINT titleText)
{
    Watched<CKlineIndicatorsManage> dlg(pOwner);
    // The constructor has already set the manage title. The other titles must be in place before
    // DoModal, because OnInitDialog chooses the tabs, the buttons and the view from them.
    if (titleText != IDS_FM_MANAGE) dlg.m_strTitle = LoadLangText(titleText);
    dlg.DoModal();
    // The chart menus follow what the dialog changed once the chart is active again.
    CBusinessWnd* active = CBusinessWnd::GetActive();
    // After the manage mode the menu is dropped only if a chart is the active view. The add and
    // delete modes go on with any view, and with no active window they skip just the reactivation.
    if (titleText == IDS_FM_MANAGE && (!active || active->GetViewType() != VIEW_KIND_CHART)) return;
    if (CMainView* view = CMainView::GetMainView()) view->RemoveChartMenu();
    if (active) CBusinessWnd::SetActive(active);
}

void RegisterFormulaManagerCommands()
{
    // Two command numbers open the manage mode. The other two commands run the same dialog and
    // differ only in the title text, which selects the mode.
    RegisterDialogCommand(33333, [](CWnd* owner) { RunFormulaManager(owner, IDS_FM_MANAGE); });
    RegisterDialogCommand(51061, [](CWnd* owner) { RunFormulaManager(owner, IDS_FM_MANAGE); });
    RegisterDialogCommand(33265, [](CWnd* owner) { RunFormulaManager(owner, IDS_FM_ADD_COMMON); });
    RegisterDialogCommand(33266, [](CWnd* owner) { RunFormulaManager(owner, IDS_FM_DELETE_COMMON); });
}
