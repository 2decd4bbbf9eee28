/*
 * Runs the dialog over the main view's saved pages in two modes chosen by m_bSaveMode. The list
 * box holds pointers into the view's m_pageList plus one to the dialog's own m_builtIn record, so
 * the pointers must be found again whenever that list changes. In manage mode, deleting and
 * setting the default take effect at once, while moves only reorder the list entries until OnOK
 * numbers the records and hands the order to the view. In save mode, OnOK checks the name, then
 * replaces a page or adds one, and FinishSave publishes the new name and closes the dialog.
 */
#include "shell/PageManage.h"
#include "shell/ShellState.h"

#include "core/LangPublic.h"
#include "shell/MainView.h"
#include "shell/MessageBoxes.h"
#include "shell/ShellHost.h"
#include "shell/StatusBar.h"
#include "widgets/MemDCLy.h"
#include "win/SysColors.h"

#include <algorithm>

namespace {
// The pointer lives in the shared shell state, so every use reads the current value from there.
#define g_pRunningPageManage (ShellState().pRunningPageManage)

constexpr UINT IDS_PM_DEFAULT_MARK = 4627, IDS_PM_NEW_PAGE = 4628, IDS_PM_BUILT_IN = 4629, IDS_PM_LATEST = 4630,
               IDS_PM_NO_DELETE_DEFAULT = 4631, IDS_PM_NO_DELETE_BUILT_IN = 4632, IDS_PM_NO_DELETE_LATEST = 4633,
               IDS_PM_NAME_HAS_MARK = 4634, IDS_PM_NAME_LATEST = 4635, IDS_PM_NAME_NEW = 4636, IDS_PM_BUILT_IN_DEFAULT = 4638,
               IDS_PM_NO_DELETE_SHOWN = 4738, IDS_PM_ASK_DELETE = 4739, IDS_PM_ASK_DELETE_TAIL = 4740,
               IDS_PM_NAME_BUILT_IN = 4741, IDS_PM_NAME_EMPTY = 4742, IDS_PM_ASK_REPLACE = 4743, IDS_PM_ASK_CAPTION = 4744,
               IDS_PM_SAVE_FAILED = 4745, IDS_PM_TOO_MANY_PAGES = 4746, IDS_PM_NO_SELECTION = 5044,
               IDS_PM_ASK_REPLACE_SELECTED = 5078, IDS_PM_ASK_REPLACE_SELECTED_TAIL = 5079;
constexpr UINT IDS_PM_MANAGE_CAPTION = 4043, IDS_PM_SAVE_CAPTION = 4181, IDS_PM_CLOSE = 4046, IDS_PM_SAVE = 4649,
               IDS_PM_CANCEL = 2062, IDS_PM_UP = 4037, IDS_PM_DOWN = 4038, IDS_PM_DELETE = 4036, IDS_PM_NAME_LABEL = 4044,
               IDS_PM_SAVED_LABEL = 4045, IDS_PM_SET_DEFAULT = 4659;

// The OK and Cancel buttons share the place 183,138. Manage mode hides Cancel; save mode moves OK
// away before it shows Cancel. The list box is missing here because OnInitDialog creates it from
// kListDlu.
const DialogTemplate kPageManageTemplate = {IDD_PAGE_MANAGE,
                                            228,
                                            159,
                                            u"页面管理",
                                            9,
                                            true,
                                            {{IDOK, u"DEFBUTTON", 183, 138, 38, 14, 0, u"关闭"},
                                             {IDC_PAGE_UP, u"BUTTON", 8, 138, 36, 14, 0, u"上移"},
                                             {IDC_PAGE_DOWN, u"BUTTON", 50, 138, 34, 14, 0, u"下移"},
                                             {IDC_PAGE_DELETE, u"BUTTON", 89, 138, 31, 14, 0, u"删除"},
                                             {IDC_PAGE_NAME_LABEL, u"STATIC", 7, 9, 41, 8, 0, u"页面名称："},
                                             {IDC_PAGE_SAVED_LABEL, u"STATIC", 7, 25, 53, 8, 0, u"已保存的页面"},
                                             {IDC_PAGE_NAME, u"EDIT", 80, 7, 141, 12, 0, u""},
                                             {IDCANCEL, u"BUTTON", 183, 138, 38, 14, 0, u"取消"},
                                             {IDC_PAGE_DEFAULT, u"BUTTON", 125, 138, 54, 14, 0, u"设为默认页面"}}};
RAVN5_DIALOG_TEMPLATE(kPageManageTemplate);

// The list box's place in the template, in dialog units.
const CRect kListDlu(7, 35, 7 + 214, 35 + 93);

int AskOwned(const CString& text, UINT style) { return ShowMessageBoxOwned(text, style, nullptr); }

// GetWindowRect answers in screen coordinates while MoveWindow on a child expects the parent's
// client coordinates, so both corners are converted.
CRect ChildRect(CWnd* dlg, CWnd* child)
{
    CRect rc;
    child->GetWindowRect(&rc);
    CPoint tl(rc.left, rc.top), br(rc.right, rc.bottom);
    dlg->ScreenToClient(&tl);
    dlg->ScreenToClient(&br);
    return CRect(tl.x, tl.y, br.x, br.y);
}

// A control that does not exist is skipped without an error.
void SetItemText(CWnd* dlg, UINT id, UINT textId)
{
    if (CWnd* w = dlg->GetDlgItem(static_cast<int>(id))) w->SetWindowText(LoadLangText(textId).GetString());
}
} // namespace

// ---- the list box -----------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPageListBox, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
END_MESSAGE_MAP()

BOOL CPageListBox::Create(const RECT& rect, CWnd* pParent, UINT nId)
{
    // The control id can only be set once the window exists; OnLButtonDown sends it to the parent
    // to say which control was clicked.
    if (!CreateWnd(pParent, rect, u"", true)) return FALSE;
    SetDlgCtrlID(nId);
    return TRUE;
}

void CPageListBox::SetCurSel(int n)
{
    // Any index outside the list clears the selection to -1, so a selection of 0 or more can index
    // m_entries. The parent is not told; only a click does that.
    m_nSel = (n >= 0 && n < GetCount()) ? n : -1;
    Invalidate(FALSE);
}

void CPageListBox::InsertEntry(int at, const CString& text, _LayoutInfo* pRecord)
{
    // The position is clamped, so GetCount() appends and a negative one inserts at the top.
    at = std::clamp(at, 0, GetCount());
    m_entries.insert(m_entries.begin() + at, Entry{text, pRecord});
    // The selection stays on the same entry: with row 2 selected, an insert at 0 makes it row 3.
    if (m_nSel >= at) ++m_nSel;
    Invalidate(FALSE);
}

void CPageListBox::DeleteEntry(int at)
{
    if (at < 0 || at >= GetCount()) return;
    m_entries.erase(m_entries.begin() + at);
    // Deleting the selected row leaves nothing selected. Deleting above it shifts the index: row 3
    // becomes row 2 when row 1 goes.
    if (m_nSel == at)
        m_nSel = -1;
    else if (m_nSel > at)
        --m_nSel;
    Invalidate(FALSE);
}

void CPageListBox::ResetContent()
{
    m_entries.clear();
    m_nSel = -1;
    Invalidate(FALSE);
}

void CPageListBox::OnLButtonDown(UINT, CPoint point)
{
    // Rows have a fixed height and the list does not scroll, so the row follows from y alone: y =
    // 40 gives 40 / 18 = 2. A click below the last row keeps the old selection.
    const int n = point.y / kItemHeight;
    if (n < 0 || n >= GetCount()) return;
    // The selection is set before the parent is told, because its handler reads GetCurSel().
    SetCurSel(n);
    if (CWnd* parent = GetParent())
        parent->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), LBN_SELCHANGE), 0);
}

void CPageListBox::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    // The rows are drawn into a memory context; with OnEraseBkgnd reporting the background as
    // done, a repaint does not flash.
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, RGB(255, 255, 255));
    // The font belongs to the dialog. Under another kind of parent the context's own font is used.
    auto* dlg = dynamic_cast<CPageManage*>(GetParent());
    CFont* old = dlg ? mem.SelectObject(&dlg->m_font) : nullptr;
    mem.SetBkMode(TRANSPARENT);
    for (int i = 0; i < GetCount(); ++i) {
        const Entry& e = m_entries[static_cast<size_t>(i)];
        CRect item(rc.left, i * kItemHeight, rc.right, (i + 1) * kItemHeight);
        // Rows are drawn from the top down, so the first one starting below the client area ends
        // the loop.
        if (item.top >= rc.bottom) break;
        mem.FillSolidRect(&item, i == m_nSel ? RGB(51, 153, 255) : RGB(255, 255, 255));
        const bool marked = e.pRecord && e.pRecord->nNumber2 != 0;
        // The name comes from the record where there is one, and the mark is added here. strText
        // is drawn only for an entry without a record, so a stale strText does not show on the
        // other rows.
        CString text = e.pRecord ? e.pRecord->strName : e.strText;
        if (marked) text += LoadLangText(IDS_PM_DEFAULT_MARK);
        mem.SetTextColor(marked ? RGB(0, 0, 255) : RGB(0, 0, 0));
        CRect textRect = item;
        textRect.left += 2;
        mem.DrawText(text, &textRect, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
    }
    // The dialog's font must be out of the context again before the context is destroyed.
    if (old) mem.SelectObject(old);
}

// ---- the dialog ---------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPageManage, CDialog)
ON_WM_PAINT()
ON_COMMAND(IDC_PAGE_LIST, OnSelChange)
ON_COMMAND(IDC_PAGE_UP, OnMoveUp)
ON_COMMAND(IDC_PAGE_DOWN, OnMoveDown)
ON_COMMAND(IDC_PAGE_DELETE, OnDelete)
ON_COMMAND(IDC_PAGE_DEFAULT, OnSetDefault)
END_MESSAGE_MAP()

CPageManage::CPageManage(CMainView* pView) : CDialog(IDD_PAGE_MANAGE, pView), m_pView(pView)
{
    m_font.CreateFont(12, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");
}

CPageManage::~CPageManage()
{
    // The window is destroyed here, while the list, edit and font members still exist; the base
    // destructor would run after they are gone.
    DestroyWindow();
    if (g_pRunningPageManage == this) g_pRunningPageManage = nullptr;
}

CPageManage* CPageManage::GetRunning() { return g_pRunningPageManage; }

INT_PTR CPageManage::DoModal()
{
    // The former pointer is kept and restored, so a run nested in another one hands back to the
    // outer dialog when it ends.
    CPageManage* previous = g_pRunningPageManage;
    g_pRunningPageManage = this;
    const INT_PTR result = CDialog::DoModal();
    g_pRunningPageManage = previous;
    return result;
}

void CPageManage::DoDataExchange(CDataExchange* pDX)
{
    // The control is attached before its text is exchanged. UpdateData(FALSE) then writes
    // m_strName to the box, and UpdateData(TRUE) reads it back.
    DDX_Control(pDX, IDC_PAGE_NAME, m_edit);
    DDX_Text(pDX, IDC_PAGE_NAME, m_strName);
}

void CPageManage::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, GetSysColor(COLOR_BTNFACE));
}

CString CPageManage::CurrentPageName() const
{
    // The status bar's name wins; the view's own copy serves only when there is no status bar.
    if (CZQStatusBar* bar = CZQStatusBar::GetInstance()) return bar->GetPageName();
    return m_pView ? m_pView->m_strPageName : CString();
}

CString CPageManage::EntryText(const _LayoutInfo* pRecord) const
{
    if (!pRecord) return CString();
    return pRecord->nNumber2 ? pRecord->strName + LoadLangText(IDS_PM_DEFAULT_MARK) : pRecord->strName;
}

BOOL CPageManage::OnInitDialog()
{
    // The base call comes first, as the code below looks up and moves the template's controls.
    CDialog::OnInitDialog();
    if (m_bSaveMode) {
        // Save mode offers no reordering or deleting, so these buttons are hidden.
        for (UINT id : {IDC_PAGE_UP, IDC_PAGE_DOWN, IDC_PAGE_DELETE})
            if (CWnd* w = GetDlgItem(static_cast<int>(id))) w->ShowWindow(SW_HIDE);
        CWnd* ok = GetDlgItem(IDOK);
        CWnd* setDefault = GetDlgItem(IDC_PAGE_DEFAULT);
        if (ok && setDefault) {
            CRect rcOk = ChildRect(this, ok);
            // OK moves left by its own width plus 10, which frees the shared place for Cancel: a
            // button 60 wide moves by 70. The default button is then placed from the moved
            // rectangle, not from the old one.
            rcOk.OffsetRect(-(rcOk.Width() + 10), 0);
            ok->MoveWindow(rcOk);
            const CRect rcDef = ChildRect(this, setDefault);
            setDefault->MoveWindow(rcOk.left - 130, rcOk.top, rcDef.Width() + 20, rcDef.Height());
        }
        SetItemText(this, IDOK, IDS_PM_SAVE);
        if (CWnd* cancel = GetDlgItem(IDCANCEL)) {
            cancel->ShowWindow(SW_SHOW);
            cancel->SetWindowText(LoadLangText(IDS_PM_CANCEL).GetString());
        }
        SetWindowText(LoadLangText(IDS_PM_SAVE_CAPTION).GetString());
    } else {
        // In manage mode the name box only shows the selected page; OnOK does not read it there.
        if (CWnd* edit = GetDlgItem(IDC_PAGE_NAME)) edit->EnableWindow(FALSE);
        if (CWnd* cancel = GetDlgItem(IDCANCEL)) cancel->ShowWindow(SW_HIDE);
        SetWindowText(LoadLangText(IDS_PM_MANAGE_CAPTION).GetString());
        SetItemText(this, IDOK, IDS_PM_CLOSE);
        SetItemText(this, IDC_PAGE_UP, IDS_PM_UP);
        SetItemText(this, IDC_PAGE_DOWN, IDS_PM_DOWN);
        SetItemText(this, IDC_PAGE_DELETE, IDS_PM_DELETE);
    }
    SetItemText(this, IDC_PAGE_NAME_LABEL, IDS_PM_NAME_LABEL);
    SetItemText(this, IDC_PAGE_SAVED_LABEL, IDS_PM_SAVED_LABEL);
    SetItemText(this, IDC_PAGE_DEFAULT, IDS_PM_SET_DEFAULT);

    // The list must have its window before it is filled. Its rectangle is mapped from dialog units
    // with the template's font size of 9.
    m_list.Create(MapDialogUnits(kListDlu, 9), this, IDC_PAGE_LIST);
    RefillList();

    const CString current = CurrentPageName();
    // The name of a page not saved yet is not offered, since ValidateName refuses it as a page
    // name.
    if (current != LoadLangText(IDS_PM_NEW_PAGE)) {
        m_strName = current;
        UpdateData(FALSE);
    }
    return TRUE;
}

void CPageManage::RefillList()
{
    // Rebuilds the list with the saved pages in the view's order and the built-in layout on top.
    // The entries keep addresses of the view's records, hence the loop by reference.
    m_list.ResetContent();
    bool anyDefault = false;
    if (m_pView)
        for (_LayoutInfo& info : m_pView->m_pageList) {
            m_list.InsertEntry(m_list.GetCount(), EntryText(&info), &info);
            anyDefault = anyDefault || info.nNumber2 != 0;
        }
    // The built-in layout is the default exactly when no saved page is marked, so its record can
    // be filled only after the loop. It lives in the dialog and is not part of m_pageList.
    m_builtIn.strName = LoadLangText(IDS_PM_BUILT_IN);
    m_builtIn.nNumber1 = 0;
    m_builtIn.nNumber2 = anyDefault ? 0 : 1;
    m_list.InsertEntry(0, LoadLangText(anyDefault ? IDS_PM_BUILT_IN : IDS_PM_BUILT_IN_DEFAULT), &m_builtIn);
}

void CPageManage::RebindEntries()
{
    // Matches each entry's text against the view's records and takes the first that fits. The
    // built-in entry keeps its pointer, since m_builtIn does not move. An entry without a match
    // ends with a null record, which the handlers check for.
    for (CPageListBox::Entry& e : m_list.m_entries) {
        if (e.pRecord == &m_builtIn || !m_pView) continue;
        e.pRecord = nullptr;
        // strText may hold the plain name or the name with the default mark, so both forms are
        // compared.
        for (_LayoutInfo& info : m_pView->m_pageList)
            if (info.strName == e.strText || EntryText(&info) == e.strText) {
                e.pRecord = &info;
                break;
            }
    }
}

void CPageManage::OnSelChange()
{
    // An entry without a record, or no selection, leaves the name box as it is.
    const int sel = m_list.GetCurSel();
    if (sel < 0) return;
    const _LayoutInfo* rec = m_list.m_entries[static_cast<size_t>(sel)].pRecord;
    if (!rec) return;
    m_strName = rec->strName;
    UpdateData(FALSE);
    if (m_bSaveMode) {
        // The whole name is selected, so that typing replaces it and the chosen page serves as a
        // starting point.
        m_edit.SetSel(0, -1);
        m_edit.SetFocus();
    }
}

void CPageManage::OnMoveUp()
{
    const int i = m_list.GetCurSel();
    // Covers both no selection (-1) and the top row, which has nothing above it.
    if (i <= 0) return;
    // Text and record pointer travel together. With row 2 selected, rows 1 and 2 change places and
    // row 1 becomes selected. The view's page list is untouched until OnOK.
    std::swap(m_list.m_entries[static_cast<size_t>(i - 1)], m_list.m_entries[static_cast<size_t>(i)]);
    for (int k : {i - 1, i}) {
        CPageListBox::Entry& e = m_list.m_entries[static_cast<size_t>(k)];
        // The text is refreshed from the record because RebindEntries later finds the record by
        // it.
        if (e.pRecord && e.pRecord != &m_builtIn) e.strText = EntryText(e.pRecord);
    }
    m_list.SetCurSel(i - 1);
    m_bChanged = true;
}

void CPageManage::OnMoveDown()
{
    const int i = m_list.GetCurSel();
    // The last row has nothing below it; this check also keeps i + 1 inside the list for the swap.
    if (i < 0 || i >= m_list.GetCount() - 1) return;
    std::swap(m_list.m_entries[static_cast<size_t>(i)], m_list.m_entries[static_cast<size_t>(i + 1)]);
    for (int k : {i, i + 1}) {
        CPageListBox::Entry& e = m_list.m_entries[static_cast<size_t>(k)];
        if (e.pRecord && e.pRecord != &m_builtIn) e.strText = EntryText(e.pRecord);
    }
    // The selection follows the moved page, so repeated presses carry the same page further down.
    m_list.SetCurSel(i + 1);
    m_bChanged = true;
}

void CPageManage::OnDelete()
{
    const int sel = m_list.GetCurSel();
    if (sel < 0 || !m_pView) return;
    const _LayoutInfo* rec = m_list.m_entries[static_cast<size_t>(sel)].pRecord;
    if (!rec) return;
    // A copy is needed: the record is erased below, while the name still serves the question, the
    // store and the comparison in erase_if.
    const CString name = rec->strName;
    UINT refusal = 0;
    // The first reason that applies is shown. The built-in layout, when it is the default, is
    // therefore refused as the default page and otherwise as the built-in one.
    if (rec->nNumber2 != 0)
        refusal = IDS_PM_NO_DELETE_DEFAULT;
    else if (name == LoadLangText(IDS_PM_BUILT_IN))
        refusal = IDS_PM_NO_DELETE_BUILT_IN;
    else if (name == LoadLangText(IDS_PM_LATEST))
        refusal = IDS_PM_NO_DELETE_LATEST;
    else if (name == CurrentPageName())
        refusal = IDS_PM_NO_DELETE_SHOWN;
    if (refusal) {
        AskOwned(LoadLangText(refusal), MB_OK);
        return;
    }
    const CString question = LoadLangText(IDS_PM_ASK_DELETE) + name + LoadLangText(IDS_PM_ASK_DELETE_TAIL) + u"?";
    if (AskOwned(question, MB_YESNO) != IDYES) return;
    // The stored page, the view's record and the list entry all go, in this order; after the erase
    // rec must not be used.
    CClientStore::GetInstance()->DelUserLayoutBlobInfo(DB_CONFIG_PAGE_LAYOUT, name);
    std::erase_if(m_pView->m_pageList, [&](const _LayoutInfo& info) { return info.strName == name; });
    m_list.DeleteEntry(sel);
    // The page list moved its records: every entry finds its own again.
    RebindEntries();
    m_pView->RefreshPageBar();
    m_bChanged = true;
}

void CPageManage::OnSetDefault()
{
    const int sel = m_list.GetCurSel();
    if (sel < 0 || !m_pView) {
        AskOwned(LoadLangText(IDS_PM_NO_SELECTION), MB_OK);
        return;
    }
    const _LayoutInfo* rec = m_list.m_entries[static_cast<size_t>(sel)].pRecord;
    // An entry without a record offers only its line text, which may carry the default mark; the
    // mark is cut off below to get the bare name.
    CString name = rec ? rec->strName : m_list.m_entries[static_cast<size_t>(sel)].strText;
    const CString mark = LoadLangText(IDS_PM_DEFAULT_MARK);
    // An empty mark is not searched for. Otherwise everything from the mark on is dropped: a name
    // followed by the mark becomes the name alone.
    if (const int at = mark.IsEmpty() ? -1 : name.Find(mark.GetString()); at >= 0) name = name.Left(at);
    name.Trim();
    const int marked = m_pView->SetDefaultPage(name);
    // When the view marked no page, the default falls to the built-in layout.
    m_builtIn.nNumber2 = marked ? 0 : 1;
    // The old default's text still ends with the mark. Left so, it would equal neither the name
    // nor EntryText of its now unmarked record, and RebindEntries would lose it after a deletion.
    for (CPageListBox::Entry& e : m_list.m_entries)
        if (e.pRecord && e.pRecord != &m_builtIn) e.strText = EntryText(e.pRecord);
    m_list.m_entries.front().strText = LoadLangText(marked ? IDS_PM_BUILT_IN : IDS_PM_BUILT_IN_DEFAULT);
    m_list.Invalidate(FALSE);
    Invalidate(FALSE);
}

UINT CPageManage::ValidateName(const CString& strName) const
{
    // The mark is refused anywhere in a name, because OnSetDefault cuts a name at the mark. The
    // reserved names are refused only as a whole, so a longer name containing one passes. Callers
    // trim the name first.
    const CString mark = LoadLangText(IDS_PM_DEFAULT_MARK);
    if (!mark.IsEmpty() && strName.Find(mark.GetString()) >= 0) return IDS_PM_NAME_HAS_MARK;
    if (strName == LoadLangText(IDS_PM_BUILT_IN)) return IDS_PM_NAME_BUILT_IN;
    if (strName == LoadLangText(IDS_PM_LATEST)) return IDS_PM_NAME_LATEST;
    if (strName == LoadLangText(IDS_PM_NEW_PAGE)) return IDS_PM_NAME_NEW;
    if (strName.IsEmpty()) return IDS_PM_NAME_EMPTY;
    return 0;
}

bool CPageManage::ReplacePage(const CString& strOld, const CString& strNew)
{
    // The new page is written first: while it is not safely stored, the old
    // page and its entry stay as they were.
    _LayoutInfo* entry = nullptr;
    for (_LayoutInfo& info : m_pView->m_pageList)
        if (info.strName == strOld) {
            entry = &info;
            break;
        }
    int size = 0;
    // The replaced page keeps its place number; without a record it gets 0.
    if (!m_pView->SavePage(strNew, entry ? entry->nNumber1 : 0, 0, size)) {
        AskOwned(LoadLangText(IDS_PM_SAVE_FAILED), MB_OK);
        return false;
    }
    // With equal names the save has already overwritten the old page, and deleting it here would
    // remove what was just written.
    if (strOld != strNew) CClientStore::GetInstance()->DelUserLayoutBlobInfo(DB_CONFIG_PAGE_LAYOUT, strOld);
    if (entry) entry->strName = strNew;
    return true;
}

bool CPageManage::AddPage(const CString& strName)
{
    // At 100 pages a further one is refused, before anything is written.
    if (static_cast<int>(m_pView->m_pageList.size()) >= kMaxSavedPages) {
        AskOwned(LoadLangText(IDS_PM_TOO_MANY_PAGES), MB_OK);
        return false;
    }
    const int number = static_cast<int>(m_pView->m_pageList.size());
    int size = 0;
    if (!m_pView->SavePage(strName, number, 0, size)) {
        AskOwned(LoadLangText(IDS_PM_SAVE_FAILED), MB_OK);
        return false;
    }
    // The record is added only after the save succeeded, so a failed save leaves no page in the
    // list that cannot be loaded.
    m_pView->m_pageList.push_back(_LayoutInfo{strName, number, 0});
    return true;
}

void CPageManage::FinishSave(const CString& strName)
{
    // The host is told if there is one, otherwise the status bar directly. SendMessage returns
    // only after the message was handled, so the pointer to the text stays valid for it.
    if (IShellHost* host = GetShellHost())
        host->SetCurrentPageName(strName);
    else if (CZQStatusBar* bar = CZQStatusBar::GetInstance())
        bar->SendMessage(WM_SET_PAGE_NAME, reinterpret_cast<WPARAM>(strName.GetString()), 0);
    // The view takes the new name before it is marked as saved and the page bar is refreshed.
    m_pView->m_strPageName = strName;
    m_pView->MarkPageSaved();
    m_pView->RefreshPageBar();
    EndDialog(IDOK);
}

void CPageManage::OnOK()
{
    if (!m_pView) {
        EndDialog(IDOK);
        return;
    }
    if (!m_bSaveMode) {
        // Collects the records in the order shown, leaving out the built-in layout, and numbers
        // them from 1: with the lines built-in, C, A, page C gets 1 and A gets 2.
        m_order.clear();
        const CString builtIn = LoadLangText(IDS_PM_BUILT_IN);
        for (const CPageListBox::Entry& e : m_list.m_entries)
            if (e.pRecord && e.pRecord != &m_builtIn && e.pRecord->strName != builtIn) m_order.push_back(e.pRecord);
        int number = 1;
        for (_LayoutInfo* rec : m_order) rec->nNumber1 = number++;
        m_pView->ApplyPageOrder(m_order);
        m_order.clear(); // the records moved with the new order
        m_pView->RefreshPageBar();
        EndDialog(IDOK);
        return;
    }
    // The dialog stays open after a refused name, a declined overwrite or a failed save, so the
    // person can correct the name and try again.
    UpdateData(TRUE);
    CString name = m_strName;
    name.Trim();
    if (const UINT bad = ValidateName(name)) {
        AskOwned(LoadLangText(bad), MB_OK);
        return;
    }
    const bool exists = std::any_of(m_pView->m_pageList.begin(), m_pView->m_pageList.end(),
                                    [&](const _LayoutInfo& info) { return info.strName == name; });
    if (exists) {
        if (ShowMessageBox(LoadLangText(IDS_PM_ASK_REPLACE), LoadLangText(IDS_PM_ASK_CAPTION), MB_YESNO) != IDYES) return;
        // Old and new name are the same here: the page is overwritten in place and keeps its
        // record.
        if (ReplacePage(name, name)) FinishSave(name);
        return;
    }
    const int sel = m_list.GetCurSel();
    const _LayoutInfo* selected = sel >= 0 ? m_list.m_entries[static_cast<size_t>(sel)].pRecord : nullptr;
    // The name is new but a row is selected: Yes stores the layout under the new name in place of
    // the selected page, No goes on to add a separate page.
    if (selected) {
        const CString selectedName = selected->strName;
        CString question;
        question.Format(u"%s%s，%s。", LoadLangText(IDS_PM_ASK_REPLACE_SELECTED).GetString(), selectedName.GetString(),
                        LoadLangText(IDS_PM_ASK_REPLACE_SELECTED_TAIL).GetString());
        if (ShowMessageBox(question, LoadLangText(IDS_PM_ASK_CAPTION), MB_YESNO | MB_ICONQUESTION) == IDYES) {
            // The selected page is checked too, since the built-in layout can be selected but is
            // no saved page that could be replaced.
            if (const UINT bad = ValidateName(selectedName)) {
                AskOwned(LoadLangText(bad), MB_OK);
                return;
            }
            if (ReplacePage(selectedName, name)) FinishSave(name);
            return;
        }
    }
    if (AddPage(name)) FinishSave(name);
}
