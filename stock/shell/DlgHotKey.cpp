/*
 * Edits the hot key table in a modal dialog with two tabs, a key list and a help view. The rows
 * live in the dialog's m_table; the list holds only its scroll position and selection and reads
 * the rows through its owner. One edit control, a child of the dialog, is laid over the cell being
 * edited: BeginEdit places it and EndEdit hands its text to the table or drops it. Actions that
 * would move or hide the cell end the edit first. The table's SaveToTable runs only when the
 * dialog is confirmed.
 */
#include "shell/DlgHotKey.h"

#include "core/ColorManager.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "platform/TextRes.h"
#include "widgets/MemDCLy.h"

#include <algorithm>

namespace {
const DialogTemplate kHotKeyTemplate = {IDD_HOT_KEY, 341, 242, u"设置快捷键", 9, true, {}};
RAVN5_DIALOG_TEMPLATE(kHotKeyTemplate);

constexpr UINT IDS_HK_TITLE = 2066, IDS_HK_COLUMN_NAME = 2018, IDS_HK_COLUMN_KEY = 2019, IDS_HK_TAB_KEYS = 2000,
               IDS_HK_TAB_HELP = 2001, IDS_HK_OK = 23711, IDS_HK_CANCEL = 23714;
// The help stand-in's lines: the accepted forms of a key.
constexpr UINT IDS_HK_HELP_FIRST = 75800, IDS_HK_HELP_LAST = 75805;
constexpr UINT IDP_HK_OK_WHITE = 640, IDP_HK_CANCEL_WHITE = 641, IDP_HK_OK_BLACK = 645, IDP_HK_CANCEL_BLACK = 644;

// Stays: a provider slot the composition fills at start-up.
HotKeyHelpViewFactory g_helpFactory = nullptr;

// The help page until the browser view is registered: its accepted forms as text.
class CHotKeyHelpText : public CWnd
{
public:
    // Borrowed from the dialog, which must keep the font alive; null leaves the device context's
    // own font in use.
    CFont* m_pFont = nullptr;

protected:
    void OnPaint()
    {
        CPaintDC dc(this);
        CRect rc;
        GetClientRect(&rc);
        CMemDCLy mem(&dc, rc);
        CColorManager* cm = CColorManager::GetInstance();
        mem.FillSolidRect(&rc, cm->GetColor(48));
        CFont* old = m_pFont ? mem.SelectObject(m_pFont) : nullptr;
        mem.SetBkMode(TRANSPARENT);
        mem.SetTextColor(cm->GetColor(89));
        int y = 10;
        // Six lines, 24 pixels apart: the first starts at 10, the last at 130. The texts' ids must
        // stay consecutive.
        for (UINT id = IDS_HK_HELP_FIRST; id <= IDS_HK_HELP_LAST; ++id, y += 24) {
            CRect line(12, y, rc.right - 12, y + 22);
            mem.DrawText(LoadLangText(id), &line, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
        }
        if (old) mem.SelectObject(old);
    }
    // Reports the ground as erased, since OnPaint fills the whole client area; erasing first would
    // flicker.
    LRESULT OnEraseBkgnd(WPARAM, LPARAM) { return 1; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CHotKeyHelpText, CWnd)
ON_WM_PAINT()
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
END_MESSAGE_MAP()
} // namespace

// Read when a dialog initialises, so a dialog already open keeps its view. Null brings back the
// text page.
void SetHotKeyHelpViewFactory(HotKeyHelpViewFactory fn) { g_helpFactory = fn; }

// Returns IDOK after the keys were saved, IDCANCEL when the dialog was left by Cancel or Esc.
int RunHotKeyDialog(CWnd* pParent)
{
    CDlgHotKey dlg(pParent);
    return static_cast<int>(dlg.DoModal());
}

// ---- the key list ------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CHotKeyList, CWnd)
ON_WM_PAINT()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONDBLCLK()
ON_MESSAGE(WM_MOUSEWHEEL, OnMouseWheel)
ON_MESSAGE(WM_ERASEBKGND, OnEraseBkgnd)
END_MESSAGE_MAP()

BOOL CHotKeyList::Create(const RECT& rect, CDlgHotKey* pOwner, UINT nId)
{
    // Set before the window is created, because the handlers reach rows and font through it. The
    // owner must outlive the list.
    m_pOwner = pOwner;
    if (!CreateWnd(pOwner, rect, u"", true)) return FALSE;
    SetDlgCtrlID(nId);
    return TRUE;
}

// In the list's client coordinates. The row at m_nTopRow sits directly below the header; rows
// scrolled off above it get a smaller y, so callers must not expect a visible cell for each row.
CRect CHotKeyList::CellRect(int nRow, int nColumn) const
{
    const int x = nColumn == 0 ? 0 : kColumnWidth[0];
    const int y = kHeaderHeight + (nRow - m_nTopRow) * kRowHeight;
    return CRect(x, y, x + kColumnWidth[nColumn == 0 ? 0 : 1], y + kRowHeight);
}

// The reverse of CellRect: with m_nTopRow 3, a point one row height below the header's lower edge
// is row 4. On a miss both results are -1. The header is ruled out first, because the division
// rounds towards zero and would take its points for the top row.
bool CHotKeyList::HitCell(CPoint point, int& nRow, int& nColumn) const
{
    nRow = nColumn = -1;
    if (!m_pOwner || point.y < kHeaderHeight || point.x < 0 || point.x >= kColumnWidth[0] + kColumnWidth[1]) return false;
    const int row = m_nTopRow + (point.y - kHeaderHeight) / kRowHeight;
    if (row < 0 || row >= static_cast<int>(m_pOwner->m_table.m_rows.size())) return false;
    nRow = row;
    nColumn = point.x < kColumnWidth[0] ? 0 : 1;
    return true;
}

void CHotKeyList::OnLButtonDown(UINT, CPoint point)
{
    int row = -1, column = -1;
    // Comes before the hit test, so a click on the header or on empty ground accepts the open edit
    // too.
    if (m_pOwner && m_pOwner->IsEditing()) m_pOwner->EndEdit(true);
    if (!HitCell(point, row, column)) return;
    m_nSelRow = row;
    Invalidate(FALSE);
}

void CHotKeyList::OnLButtonDblClk(UINT, CPoint point)
{
    int row = -1, column = -1;
    // Only key cells are edited: a name never changes.
    if (HitCell(point, row, column) && column == 1 && m_pOwner) m_pOwner->BeginEdit(row);
}

LRESULT CHotKeyList::OnMouseWheel(WPARAM wParam, LPARAM)
{
    if (!m_pOwner) return 0;
    // The edit control does not move with the rows; left open, it would cover another row's key
    // after the scroll.
    if (m_pOwner->IsEditing()) m_pOwner->EndEdit(true);
    CRect rc;
    GetClientRect(&rc);
    // At least 1, so that a list too low for a single row still gives a sensible scroll limit.
    const int visible = std::max(1, (rc.Height() - kHeaderHeight) / kRowHeight);
    const int rows = static_cast<int>(m_pOwner->m_table.m_rows.size());
    const int step = GET_WHEEL_DELTA_WPARAM(wParam) > 0 ? -3 : 3;
    // Stops with the last page full: 20 rows with 8 visible allow a top row of at most 12, so 11
    // plus a step of 3 becomes 12. With fewer rows than fit, the top row stays 0.
    m_nTopRow = std::clamp(m_nTopRow + step, 0, std::max(0, rows - visible));
    Invalidate(FALSE);
    return 0;
}

void CHotKeyList::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    CColorManager* cm = CColorManager::GetInstance();
    mem.FillSolidRect(&rc, cm->GetColor(94));
    if (!m_pOwner) return;
    CFont* old = mem.SelectObject(&m_pOwner->m_font);
    mem.SetBkMode(TRANSPARENT);
    const CString titles[2] = {LoadLangText(IDS_HK_COLUMN_NAME), LoadLangText(IDS_HK_COLUMN_KEY)};
    CRect header(0, 0, rc.right, kHeaderHeight);
    mem.FillSolidRect(&header, cm->GetColor(90));
    mem.SetTextColor(cm->GetColor(89));
    for (int c = 0; c < 2; ++c) {
        CRect cell(c == 0 ? 0 : kColumnWidth[0], 0, c == 0 ? kColumnWidth[0] : kColumnWidth[0] + kColumnWidth[1],
                   kHeaderHeight);
        mem.DrawText(titles[c], &cell, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    }
    const auto& rows = m_pOwner->m_table.m_rows;
    // Starts at the top row, so no row is drawn over the header, and stops at the first one below
    // the window.
    for (int r = m_nTopRow; r < static_cast<int>(rows.size()); ++r) {
        const CRect name = CellRect(r, 0), key = CellRect(r, 1);
        if (name.top >= rc.bottom) break;
        CRect line(0, name.top, rc.right, name.bottom);
        mem.FillSolidRect(&line, cm->GetColor(r == m_nSelRow ? 100 : 94));
        mem.SetTextColor(cm->GetColor(98));
        CRect t = name;
        t.left += 6;
        mem.DrawText(rows[static_cast<size_t>(r)].strName, &t, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
        t = key;
        t.left += 6;
        mem.DrawText(rows[static_cast<size_t>(r)].strKey, &t, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
    }
    if (old) mem.SelectObject(old);
}

// ---- the dialog -----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CDlgHotKey, CDialog)
ON_WM_PAINT()
ON_WM_SIZE()
ON_WM_MOUSEMOVE()
ON_WM_LBUTTONUP()
ON_MESSAGE(WM_HOT_KEY_CONFIRM, SaveToTable)
ON_MESSAGE(WM_HOT_KEY_CANCEL, OnCancelButton)
END_MESSAGE_MAP()

CDlgHotKey::CDlgHotKey(CWnd* pParent) : CDialog(IDD_HOT_KEY, pParent) {}

CDlgHotKey::~CDlgHotKey()
{
    // A view held by m_pOwnHelp is deleted with that member, so it is left out here.
    if (m_pHelp && m_pHelp != m_pOwnHelp.get()) m_pHelp->DestroyWindow();
    DestroyWindow();
}

BOOL CDlgHotKey::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText(LoadLangText(IDS_HK_TITLE).GetString());
    m_font.CreateFont(13, 0, 0, 0, 400, 0, 0, 0, 136, 0, 0, 2, 0x20, u"宋体");
    // The sizes here are placeholders; OnSize gives the controls their real places.
    m_grid.Create(CRect(0, 0, 10, 10), this, IDC_HOT_KEY_GRID);
    m_edit.Create(ES_AUTOHSCROLL, CRect(0, 0, 10, 10), this, IDC_HOT_KEY_EDIT);
    m_edit.ShowWindow(SW_HIDE);

    m_strHelpUrl = HotKeyHelpPagePath();
    if (g_helpFactory) {
        // The view the factory made is the dialog's to delete.
        m_pHelp = g_helpFactory(this, CRect(0, 0, 10, 10), m_strHelpUrl);
        m_pOwnHelp.reset(m_pHelp);
    }
    // Reached without a factory or when the factory returned null. The text page is kept only if
    // its window could be created; otherwise m_pHelp stays null and ShowTab ignores the help tab.
    if (!m_pHelp) {
        auto text = std::make_unique<CHotKeyHelpText>();
        text->m_pFont = &m_font;
        if (text->CreateWnd(this, CRect(0, 0, 10, 10), u"", false)) {
            text->SetDlgCtrlID(IDC_HOT_KEY_HELP);
            m_pHelp = text.get();
            m_pOwnHelp = std::move(text);
        }
    }
    if (m_pHelp) m_pHelp->ShowWindow(SW_HIDE);

    m_table.LoadRows();

    CTextRes* texts = CTextRes::GetInstance();
    const bool white = CUserUsageHabit::GetInstance()->GetTheme() != 0;
    m_btnOk.Create(texts->LoadStringW(IDS_HK_OK, 1).GetString(), CRect(0, 0, 70, 20), this, IDOK,
                   static_cast<int>(WM_HOT_KEY_CONFIRM));
    m_btnCancel.Create(texts->LoadStringW(IDS_HK_CANCEL, 1).GetString(), CRect(0, 0, 70, 20), this, IDCANCEL,
                       static_cast<int>(WM_HOT_KEY_CANCEL));
    m_btnOk.UseDialogLook(white ? IDP_HK_OK_WHITE : IDP_HK_OK_BLACK, &m_font);
    m_btnCancel.UseDialogLook(white ? IDP_HK_CANCEL_WHITE : IDP_HK_CANCEL_BLACK, &m_font);
    // The layout follows once the dialog is up.
    PostMessage(WM_SIZE, SIZE_RESTORED, 0);
    return TRUE;
}

// Ignores its arguments and asks the window for its size, which is why the message posted from
// OnInitDialog can carry a size of 0. With a client width of 500, OK lies at 330 to 400 and Cancel
// at 410 to 480.
void CDlgHotKey::OnSize(UINT, int, int)
{
    CRect rc;
    GetClientRect(&rc);
    m_rcTab[0] = CRect(rc.left + 15, rc.top + 10, rc.left + 75, rc.top + 35);
    m_rcTab[1] = CRect(rc.left + 75, rc.top + 10, rc.left + 135, rc.top + 35);
    m_rcContent = CRect(rc.left + 15, rc.top + 35, rc.right - 15, rc.bottom - 40);
    if (m_grid.GetSafeHwnd()) m_grid.MoveWindow(m_rcContent);
    if (m_pHelp && m_pHelp->GetSafeHwnd()) m_pHelp->MoveWindow(m_rcContent);
    if (m_btnCancel.GetSafeHwnd()) m_btnCancel.MoveWindow(rc.right - 90, rc.bottom - 30, 70, 20);
    if (m_btnOk.GetSafeHwnd()) m_btnOk.MoveWindow(rc.right - 170, rc.bottom - 30, 70, 20);
    Invalidate(FALSE);
}

// Switches only when the wanted view is hidden, so a click on the current tab changes no view,
// though it still accepts an open edit.
void CDlgHotKey::ShowTab(int nTab)
{
    if (IsEditing()) EndEdit(true);
    if (nTab == 0 && !m_grid.IsWindowVisible()) {
        m_grid.ShowWindow(SW_SHOW);
        if (m_pHelp) m_pHelp->ShowWindow(SW_HIDE);
    } else if (nTab == 1 && m_pHelp && !m_pHelp->IsWindowVisible()) {
        m_grid.ShowWindow(SW_HIDE);
        m_pHelp->ShowWindow(SW_SHOW);
    } else {
        return;
    }
    m_nCurTab = nTab;
    Invalidate(FALSE);
}

void CDlgHotKey::OnMouseMove(UINT, CPoint point)
{
    m_nHoverTab = m_rcTab[0].PtInRect(point) ? 0 : m_rcTab[1].PtInRect(point) ? 1 : -1;
}

void CDlgHotKey::OnLButtonUp(UINT, CPoint point)
{
    // The tabs share an edge, but a rectangle does not contain its right edge, so a point hits one
    // tab at most.
    if (m_rcTab[0].PtInRect(point)) ShowTab(0);
    if (m_rcTab[1].PtInRect(point)) ShowTab(1);
}

void CDlgHotKey::BeginEdit(int nRow)
{
    if (nRow < 0 || nRow >= static_cast<int>(m_table.m_rows.size())) return;
    // Must come before m_nEditRow is set, because EndEdit resets it to -1.
    if (IsEditing()) EndEdit(true);
    m_nEditRow = nRow;
    CRect cell = m_grid.CellRect(nRow, 1);
    // CellRect answers in the list's coordinates, while the edit control is a child of the dialog;
    // the list fills m_rcContent, so its corner is the offset.
    cell.OffsetRect(m_rcContent.left, m_rcContent.top);
    m_edit.MoveWindow(cell);
    m_edit.SetWindowText(m_table.m_rows[static_cast<size_t>(nRow)].strKey.GetString());
    m_edit.ShowWindow(SW_SHOW);
    m_edit.SetSel(0, -1);
    m_edit.SetFocus();
}

void CDlgHotKey::EndEdit(bool bAccept)
{
    if (!IsEditing()) return;
    // The row is copied and m_nEditRow cleared before the table checks the text, so nothing that
    // runs during the check finds the old row still set.
    const int row = m_nEditRow;
    m_nEditRow = -1;
    m_edit.ShowWindow(SW_HIDE);
    // A refused text leaves the cell as it was (the check says why).
    if (bAccept) m_table.OnEndEditKey(row, 1, m_edit.GetWindowTextString());
    m_grid.Invalidate(FALSE);
}

// Enter during an edit only accepts the cell; a second Enter saves and closes. The OK button goes
// straight to SaveToTable and does both at once.
void CDlgHotKey::OnOK()
{
    if (IsEditing()) {
        EndEdit(true);
        return;
    }
    SaveToTable(0, 0);
}

// Esc works in two steps as well: the first drops the typed text, the next closes the dialog.
void CDlgHotKey::OnCancel()
{
    if (IsEditing()) {
        EndEdit(false);
        return;
    }
    EndDialog(IDCANCEL);
}

LRESULT CDlgHotKey::SaveToTable(WPARAM, LPARAM)
{
    // Brings text still in the edit control into the table first; otherwise the last key typed
    // would be missing from what is saved.
    if (IsEditing()) EndEdit(true);
    m_table.SaveToTable();
    EndDialog(IDOK);
    return 0;
}

LRESULT CDlgHotKey::OnCancelButton(WPARAM, LPARAM)
{
    // Drops an open edit without handing its text to the table.
    m_nEditRow = -1;
    EndDialog(IDCANCEL);
    return 0;
}

void CDlgHotKey::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    CColorManager* cm = CColorManager::GetInstance();
    mem.FillSolidRect(&rc, cm->GetColor(48));
    // Covers exactly the two tab rectangles OnSize sets, 15 to 75 and 75 to 135; the numbers must
    // change together.
    CRect strip(15, 10, 135, 35);
    mem.FillSolidRect(&strip, cm->GetColor(90));
    mem.FillSolidRect(&m_rcTab[m_nCurTab == 1 ? 1 : 0], cm->GetColor(91));
    CFont* old = mem.SelectObject(&m_font);
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(cm->GetColor(89));
    const UINT tabTexts[2] = {IDS_HK_TAB_KEYS, IDS_HK_TAB_HELP};
    for (int i = 0; i < 2; ++i) {
        CRect t = m_rcTab[i];
        mem.DrawText(LoadLangText(tabTexts[i]), &t, DT_SINGLELINE | DT_VCENTER | DT_CENTER | DT_END_ELLIPSIS);
    }
    if (old) mem.SelectObject(old);
    CPen pen(PS_SOLID, 1, cm->GetColor(166));
    CPen* oldPen = mem.SelectObject(&pen);
    CRect frame = m_rcContent;
    // One pixel outside the content, because the list or help window covers m_rcContent and would
    // hide the line.
    frame.InflateRect(1, 1);
    mem.MoveTo(frame.left, frame.top);
    mem.LineTo(frame.right, frame.top);
    mem.LineTo(frame.right, frame.bottom);
    mem.LineTo(frame.left, frame.bottom);
    mem.LineTo(frame.left, frame.top);
    // Three sides only: the side towards the content stays open.
    for (const CRect& tab : m_rcTab) {
        mem.MoveTo(tab.left, tab.bottom);
        mem.LineTo(tab.left, tab.top);
        mem.LineTo(tab.right, tab.top);
        mem.LineTo(tab.right, tab.bottom);
    }
    // The pen is declared after mem and so is destroyed before it; it must not still be selected
    // then.
    mem.SelectObject(oldPen);
}
