/*
 * Two settings dialogs that work on copies and write back on OK. The period-cycle dialog copies
 * the configuration's list, reorders and ticks it, and stores it whole. The indicator dialog
 * clones the formulas into m_copies; its other lists, marks and rows hold pointers into it. In
 * mode 1 a formula is chosen when it is in m_marks, otherwise by its commonFlag. Changes go to the
 * clones, FillLists then splits them into a left list (not chosen) and a right list (chosen), and
 * Apply carries the result back by name. Both dialogs paint their own lists.
 */
#include "kline/ChartSettingsDialogs.h"

#include "core/Config.h"
#include "core/LangPublic.h"
#include "core/UserUsageHabit.h"
#include "formula/FormulaRecord.h"
#include "marketdata/Data.h"
#include "shell/MessageBoxes.h"
#include "widgets/MemDCLy.h"
#include "win/Messages.h"

#include <algorithm>

namespace {

const DialogTemplate kPeriodCycleTemplate = {IDD_PERIOD_CYCLE,
                                             241,
                                             190,
                                             u"周期循环次序",
                                             8,
                                             true,
                                             {{IDOK, u"DEFBUTTON", 140, 169, 42, 14, 2061, nullptr},
                                              {IDCANCEL, u"BUTTON", 192, 169, 42, 14, 2062, nullptr},
                                              {IDC_CYCLE_UP, u"BUTTON", 7, 170, 42, 14, 4037, nullptr},
                                              {IDC_CYCLE_DOWN, u"BUTTON", 59, 169, 42, 14, 4038, nullptr}}};
RAVN5_DIALOG_TEMPLATE(kPeriodCycleTemplate);

// The two lists have no control here: OnPaint draws them in ListRect, to the left and right of the
// button column. The headings 739 and 740 and the buttons with empty text get theirs in
// OnInitDialog, since the wording depends on the mode.
const DialogTemplate kIndicatorBarTemplate = {IDD_INDICATOR_BAR,
                                              456,
                                              246,
                                              u"指标设置",
                                              8,
                                              true,
                                              {{736, u"STATIC", 21, 24, 55, 10, 60838, nullptr},
                                               {IDC_ZB_SEARCH_EDIT, u"EDIT", 78, 20, 93, 16, 0, u""},
                                               {739, u"STATIC", 79, 44, 100, 10, 0, u""},
                                               {740, u"STATIC", 297, 44, 100, 10, 0, u""},
                                               {IDOK, u"DEFBUTTON", 171, 225, 50, 14, 23711, nullptr},
                                               {IDCANCEL, u"BUTTON", 239, 225, 50, 14, 23714, nullptr},
                                               {IDC_ZB_SEARCH, u"BUTTON", 181, 20, 50, 14, 60790, nullptr},
                                               {IDC_ZB_SHOW_ALL, u"BUTTON", 194, 65, 50, 14, 0, u""},
                                               {IDC_ZB_SHOW, u"BUTTON", 194, 86, 50, 14, 0, u""},
                                               {IDC_ZB_HIDE, u"BUTTON", 194, 160, 50, 14, 0, u""},
                                               {IDC_ZB_HIDE_ALL, u"BUTTON", 194, 180, 50, 14, 60796, nullptr},
                                               {IDC_ZB_DEFAULTS, u"BUTTON", 16, 224, 50, 14, 60799, nullptr}}};
RAVN5_DIALOG_TEMPLATE(kIndicatorBarTemplate);

// Pixels, whereas the list rectangle comes from dialog units, so the number of rows that fit
// depends on the mapping.
constexpr int kCycleRowHeight = 18;
constexpr int kCycleCheckWidth = 16;

constexpr COLORREF kDialogBack = RGB(240, 240, 240);

// A one-pixel frame just inside the rectangle.
void CycleFrame(CDC& dc, const CRect& r, COLORREF color)
{
    dc.FillSolidRect(r.left, r.top, r.Width(), 1, color);
    dc.FillSolidRect(r.left, r.bottom - 1, r.Width(), 1, color);
    dc.FillSolidRect(r.left, r.top, 1, r.Height(), color);
    dc.FillSolidRect(r.right - 1, r.top, 1, r.Height(), color);
}

void CycleSetText(CWnd* dlg, int id, const CString& text)
{
    if (CWnd* w = dlg->GetDlgItem(id)) w->SetWindowText(text.GetString());
}

} // namespace

// ---- period cycle ----

CDlgZhouQiCiXu::CDlgZhouQiCiXu(CWnd* pParent) : CDialog(IDD_PERIOD_CYCLE, pParent) {}

BOOL CDlgZhouQiCiXu::OnInitDialog()
{
    CDialog::OnInitDialog();
    std::vector<tagHotKeyItem*> keys;
    CConfig::GetInstance()->GetHotKeyList(keys);
    m_strHotKey.Empty();
    for (const tagHotKeyItem* k : keys)
        if (k && k->nId == kCycleHotKeyId) {
            m_strHotKey = CString(k->szKey);
            break;
        }
    // Every period of the cycle is kept, however many the configuration holds.
    m_items = CConfig::GetInstance()->m_periodCycle;
    m_nSel = m_items.empty() ? -1 : 0;
    SetWindowText(LoadLangText(50262).GetString());
    CycleSetText(this, IDOK, LoadLangText(2061));
    CycleSetText(this, IDC_CYCLE_UP, LoadLangText(4037));
    CycleSetText(this, IDC_CYCLE_DOWN, LoadLangText(4038));
    return TRUE;
}

CRect CDlgZhouQiCiXu::GetListRect() const { return MapDialogUnits(CRect(7, 28, 234, 159)); }

int CDlgZhouQiCiXu::VisibleRows() const { return std::max(1, int(GetListRect().Height() / kCycleRowHeight)); }

// Shared by painting and clicking, so the tick box drawn is the one hit. With m_nTop 2, row 5
// starts 3 * 18 = 54 pixels below the list's top; a row above m_nTop gets a rectangle above the
// list.
CRect CDlgZhouQiCiXu::GetCheckRect(int nRow) const
{
    const CRect list = GetListRect();
    const int y = list.top + (nRow - m_nTop) * kCycleRowHeight;
    return CRect(list.left, y, list.left + kCycleCheckWidth + 2, y + kCycleRowHeight);
}

CString CDlgZhouQiCiXu::GetHintText() const
{
    CString text;
    text.Format(LoadLangText(50261).GetString(), m_strHotKey.GetString());
    return text;
}

// With m_nTop 2, a click 40 pixels below the top gives 2 + 40 / 18 = 4. Outside the list or below
// the last item the result is -1, which SelectRow ignores.
int CDlgZhouQiCiXu::RowAt(CPoint pt) const
{
    const CRect list = GetListRect();
    if (!list.PtInRect(pt)) return -1;
    const int row = m_nTop + (pt.y - list.top) / kCycleRowHeight;
    return row < int(m_items.size()) ? row : -1;
}

// Scrolls by the least amount that shows the row: with 7 rows visible from 0, row 9 gives 9 - 7 +
// 1 = 3, so rows 3 to 9 show. It does not redraw; the callers do.
void CDlgZhouQiCiXu::EnsureVisible(int nRow)
{
    if (nRow < 0) return;
    if (nRow < m_nTop) m_nTop = nRow;
    if (nRow >= m_nTop + VisibleRows()) m_nTop = nRow - VisibleRows() + 1;
}

void CDlgZhouQiCiXu::ScrollRows(int nRows)
{
    // The last allowed top row fills the list to its end: 10 items with 7 visible give 3, and a
    // list that fits gives 0.
    const int last = std::max(0, int(m_items.size()) - VisibleRows());
    const int top = std::clamp(m_nTop + nRows, 0, last);
    if (top == m_nTop) return;
    m_nTop = top;
    if (GetSafeHwnd()) Invalidate(FALSE);
}

// One wheel notch is 120 and moves three rows; away from the user is positive and scrolls up.
// Multiplying before dividing lets a delta of 40 still move one row, while smaller ones are
// dropped.
void CDlgZhouQiCiXu::OnWheel(int nDelta) { ScrollRows(-3 * nDelta / 120); }

// Returns false for keys it has no use for and for an empty list, so that WindowProc passes them
// to the base. Rows past either end are clamped: Page Up from row 2 lands on 0.
bool CDlgZhouQiCiXu::OnListKey(UINT nKey)
{
    const int count = int(m_items.size());
    if (count == 0) return false;
    int row = m_nSel < 0 ? 0 : m_nSel;
    switch (nKey) {
    case VK_UP: --row; break;
    case VK_DOWN: ++row; break;
    case VK_PRIOR: row -= VisibleRows(); break;
    case VK_NEXT: row += VisibleRows(); break;
    case VK_HOME: row = 0; break;
    case VK_END: row = count - 1; break;
    default: return false;
    }
    m_nSel = std::clamp(row, 0, count - 1);
    EnsureVisible(m_nSel);
    if (GetSafeHwnd()) Invalidate(FALSE);
    return true;
}

void CDlgZhouQiCiXu::SelectRow(int nRow, CPoint pt)
{
    if (nRow < 0 || nRow >= int(m_items.size()) || nRow == m_nSel) return;
    m_nSel = nRow;
    // Tested before EnsureVisible, which can change m_nTop and with it the rectangle of this row
    // under the same point.
    if (GetCheckRect(nRow).PtInRect(pt)) m_items[size_t(nRow)].nShow = m_items[size_t(nRow)].nShow ? 0 : 1;
    EnsureVisible(nRow);
    if (GetSafeHwnd()) Invalidate(FALSE);
}

// The whole item moves, its nShow tick included, and the selection follows it, so repeated presses
// carry one period upward. The first row and an empty selection are left alone.
void CDlgZhouQiCiXu::MoveUp()
{
    if (m_nSel <= 0 || m_nSel >= int(m_items.size())) return;
    std::swap(m_items[size_t(m_nSel)], m_items[size_t(m_nSel - 1)]);
    --m_nSel;
    EnsureVisible(m_nSel);
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CDlgZhouQiCiXu::MoveDown()
{
    if (m_nSel < 0 || m_nSel + 1 >= int(m_items.size())) return;
    std::swap(m_items[size_t(m_nSel)], m_items[size_t(m_nSel + 1)]);
    ++m_nSel;
    EnsureVisible(m_nSel);
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CDlgZhouQiCiXu::OnOK()
{
    CConfig::GetInstance()->m_periodCycle = m_items;
    EndDialog(IDOK);
}

void CDlgZhouQiCiXu::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, kDialogBack);
    const CRect list = GetListRect();
    mem.SetBkMode(TRANSPARENT);
    mem.SetTextColor(RGB(0, 0, 0));
    CRect hint(list.left, rc.top + 8, list.right, list.top - 5);
    mem.DrawText(GetHintText(), hint, DT_LEFT | DT_VCENTER | DT_WORDBREAK);
    mem.FillSolidRect(&list, RGB(255, 255, 255));
    for (int row = m_nTop; row < int(m_items.size()) && row < m_nTop + VisibleRows(); ++row) {
        const tagPeriodCycleItem& it = m_items[size_t(row)];
        const CRect check = GetCheckRect(row);
        CRect box(check.left + 2, check.top + 2, check.left + 2 + kCycleCheckWidth - 4, check.bottom - 3);
        CycleFrame(mem, box, RGB(80, 80, 80));
        if (it.nShow) {
            CRect mark = box;
            mark.DeflateRect(3, 3);
            mem.FillSolidRect(&mark, RGB(0, 0, 0));
        }
        CRect text(check.right + 1, check.top, list.right, check.bottom - 1);
        mem.FillSolidRect(&text, row == m_nSel ? RGB(51, 153, 255) : RGB(255, 255, 255));
        mem.DrawText(it.strName, text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    }
    // Drawn last, as the row backgrounds reach the list's right edge and would cover the frame
    // there.
    CRect frame = list;
    CycleFrame(mem, frame, RGB(160, 160, 160));
}

LRESULT CDlgZhouQiCiXu::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: OnPaint(); return 0;
    case WM_LBUTTONDOWN: {
        const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        // The list takes the keys once clicked.
        if (GetListRect().PtInRect(pt)) SetFocus();
        SelectRow(RowAt(pt), pt);
        return 0;
    }
    // The cast to short keeps the sign: HIWORD yields 0xFF88 for one notch toward the user, which
    // must be read as -120.
    case WM_MOUSEWHEEL: OnWheel(short(HIWORD(wParam))); return 0;
    case WM_KEYDOWN:
        if (OnListKey(UINT(wParam))) return 0;
        break;
    case WM_COMMAND:
        if (LOWORD(wParam) == IDC_CYCLE_UP) {
            MoveUp();
            return 0;
        }
        if (LOWORD(wParam) == IDC_CYCLE_DOWN) {
            MoveDown();
            return 0;
        }
        break;
    default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}

// ---- indicator bar settings ----

std::set<CString> LoadSwitchBarMarks()
{
    std::set<CString> marks;
    const CString text = GetUserSettingString(u"ZhiBiaoBar", u"Marks", u"");
    int start = 0;
    // The bound includes the text's length, so an empty text passes once and yields nothing. For
    // "A, ,B" the pieces are A, a blank that is dropped after trimming, and B; the last piece has
    // no comma, so end becomes the length and start steps past it.
    while (start <= text.GetLength()) {
        int end = text.Find(u',', start);
        if (end < 0) end = text.GetLength();
        CString name = text.Mid(start, end - start);
        name.Trim();
        if (!name.IsEmpty()) marks.insert(name);
        start = end + 1;
    }
    return marks;
}

// Joins the names with commas, the form LoadSwitchBarMarks splits. A name with a comma would come
// back as two, so it is left out; an empty set stores an empty text.
void SaveSwitchBarMarks(const std::set<CString>& marks)
{
    CString text;
    for (const CString& name : marks) {
        if (name.IsEmpty() || name.Find(u',') >= 0) continue; // a name the list cannot hold
        if (!text.IsEmpty()) text += u",";
        text += name;
    }
    SetUserSettingString(u"ZhiBiaoBar", u"Marks", text.GetString());
}

CDlgZhibiaoSetting::CDlgZhibiaoSetting(CWnd* pParent) : CDialog(IDD_INDICATOR_BAR, pParent) {}

CDlgZhibiaoSetting::~CDlgZhibiaoSetting() = default;

// Rebuilds the clones from the current formula list or, with bFromLoaded, from the store's loaded
// copies. The rows and pointer lists are emptied before m_copies, which owns what they point to.
// The rows stay empty until the caller runs FillLists.
void CDlgZhibiaoSetting::LoadCopies(bool bFromLoaded)
{
    m_left.clear();
    m_right.clear();
    m_userCopies.clear();
    m_allCopies.clear();
    m_marks.clear();
    m_copies.clear();
    const std::set<CString> marks = LoadSwitchBarMarks();
    CKLineData& store = CData::GetInstance()->m_kline;
    const std::vector<CFormularContent*> source = bFromLoaded ? store.GetLoadedCopies() : store.GetFormulaList();
    for (CFormularContent* f : source) {
        if (!f) continue;
        auto copy = std::make_unique<CFormularContent>();
        copy->CopyFrom(f);
        // Moving the unique_ptr into the vector, or the vector growing, does not move the formula
        // itself, so c stays valid until m_copies is cleared.
        CFormularContent* c = copy.get();
        m_copies.push_back(std::move(copy));
        m_allCopies.push_back(c);
        if (f->m_block.systemFlag == 0) m_userCopies.push_back(c);
        if (marks.count(f->m_name)) m_marks.insert(c);
    }
}

std::vector<CFormularContent*>& CDlgZhibiaoSetting::ModeList() { return m_nMode == 1 ? m_userCopies : m_allCopies; }

bool CDlgZhibiaoSetting::IsMarked(const CFormularContent* f) const
{
    if (!f) return false;
    return m_nMode == 1 ? m_marks.count(f) != 0 : f->m_block.commonFlag != 0;
}

void CDlgZhibiaoSetting::SetMarked(CFormularContent* f, bool bOn)
{
    if (!f) return;
    if (m_nMode == 1) {
        if (bOn)
            m_marks.insert(f);
        else
            m_marks.erase(f);
    } else {
        f->m_block.commonFlag = bOn ? 1 : 0;
    }
}

// Counts over the clones, so changes not yet applied count too.
int CDlgZhibiaoSetting::CommonSubCharts() const
{
    int n = 0;
    for (const CFormularContent* f : m_allCopies) n += (f->m_block.commonFlag != 0 && f->m_block.mainChart == 0) ? 1 : 0;
    return n;
}

// In common mode a sub-chart formula stays common while the formula manager's
// minimum would be undercut, as the manager itself refuses it.
void CDlgZhibiaoSetting::ClearMark(CFormularContent* f, bool& refused)
{
    if (!f || !IsMarked(f)) return;
    // At the minimum the next removal would go below it, hence <=. refused is set but never reset
    // here, so a caller can run through many formulas and report once.
    if (m_nMode == 0 && f->m_block.mainChart == 0 && CommonSubCharts() <= kMinCommonSubCharts) {
        refused = true;
        return;
    }
    SetMarked(f, false);
}

// Splits the mode's formulas by IsMarked. Rows are made anew, unselected, so a caller that wants a
// selection sets it afterwards. The text starts with the name and an opening parenthesis, which
// ZbRowName and SelectByName rely on.
void CDlgZhibiaoSetting::FillLists()
{
    m_left.clear();
    m_right.clear();
    for (CFormularContent* f : ModeList()) {
        if (m_nMode == 1 && f->m_block.systemFlag != 0) continue;
        CString text;
        text.Format(u"%s(%s)%s", f->m_name.GetString(), f->m_category.GetString(), f->m_description.GetString());
        (IsMarked(f) ? m_right : m_left).push_back(Row{text, f, false});
    }
    // Just the left list is sorted, by its text; the right one keeps the order of the source list.
    std::stable_sort(m_left.begin(), m_left.end(), [](const Row& a, const Row& b) { return a.strText < b.strText; });
    for (int list = 0; list < 2; ++list) ScrollList(list, 0); // a shorter list keeps no empty tail in view
    if (GetSafeHwnd()) Invalidate(FALSE);
}

namespace {
CString ZbRowName(const CString& text)
{
    // Undoes the format of FillLists: A(B)C gives A. A text without a parenthesis gives an empty
    // name, which ShowSelected skips.
    const int open = text.Find(u'(');
    return open < 0 ? CString() : text.Left(open);
}
} // namespace

void CDlgZhibiaoSetting::SelectByName(int nList, const CString& name)
{
    std::vector<Row>& rows = nList == 0 ? m_left : m_right;
    for (size_t i = 0; i < rows.size(); ++i) {
        // Rows match when their text starts with the name; an empty name clears the selection of
        // the list.
        rows[i].bSelected = !name.IsEmpty() && rows[i].strText.Find(name) == 0;
        if (rows[i].bSelected) EnsureVisible(nList, int(i));
    }
    if (GetSafeHwnd()) Invalidate(FALSE);
}

// Moves the selected rows of one list to the other. The loop changes marks but not the rows it
// walks through; FillLists replaces those after the loop. The last name handled is then looked up
// in the target list to select it, and a refusal is reported once, after the lists are up to date.
void CDlgZhibiaoSetting::ShowSelected(bool bShow)
{
    std::vector<Row>& from = bShow ? m_left : m_right;
    CString last;
    bool refused = false;
    for (const Row& r : from) {
        if (!r.bSelected) continue;
        const CString name = ZbRowName(r.strText);
        if (name.IsEmpty()) continue;
        auto& list = ModeList();
        auto it = std::find_if(list.begin(), list.end(), [&](CFormularContent* f) { return f->m_name == name; });
        if (it == list.end()) continue;
        if (bShow)
            SetMarked(*it, true);
        else
            ClearMark(*it, refused);
        last = name;
    }
    FillLists();
    SelectByName(bShow ? 1 : 0, last);
    if (refused) Message(LoadLangText(78032));
}

// Leaves just this row selected first, so ShowSelected moves it alone.
void CDlgZhibiaoSetting::DoubleClickRow(int nList, int nRow)
{
    std::vector<Row>& list = nList == 0 ? m_left : m_right;
    if (nRow < 0 || nRow >= int(list.size())) return;
    for (Row& r : list) r.bSelected = false;
    list[size_t(nRow)].bSelected = true;
    ShowSelected(nList == 0);
}

void CDlgZhibiaoSetting::ShowAll()
{
    // The limit is checked against the rows still on the left, before anything is marked, so a
    // refusal changes nothing.
    if (int(m_left.size()) > kZhibiaoShowAllLimit) {
        Message(LoadLangText(78031));
        return;
    }
    for (CFormularContent* f : ModeList())
        if (m_nMode == 0 || f->m_block.systemFlag == 0) SetMarked(f, true);
    FillLists();
}

void CDlgZhibiaoSetting::HideAll()
{
    bool refused = false;
    // In common mode ClearMark recounts for each formula, so with two sub-charts above the minimum
    // the first two in list order are cleared and the others stay. Main-chart formulas are not
    // held back.
    for (CFormularContent* f : ModeList()) ClearMark(f, refused);
    FillLists();
    if (refused) Message(LoadLangText(78032));
}

void CDlgZhibiaoSetting::RestoreDefaults()
{
    if (m_nMode != 0) return;
    LoadCopies(true);
    FillLists();
}

void CDlgZhibiaoSetting::Search(const CString& text)
{
    if (text.IsEmpty()) {
        Message(LoadTextResText(60802));
        return;
    }
    CString lower = text;
    lower.MakeLower();
    auto it = std::find_if(m_allCopies.begin(), m_allCopies.end(), [&](CFormularContent* f) {
        CString n = f->m_name;
        n.MakeLower();
        return n == lower;
    });
    if (it == m_allCopies.end()) {
        Message(LoadTextResText(60805));
        return;
    }
    const CString name = (*it)->m_name;
    for (int list = 0; list < 2; ++list) {
        std::vector<Row>& rows = list == 0 ? m_left : m_right;
        auto row = std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.strText.Find(name) == 0; });
        if (row == rows.end()) continue;
        for (Row& r : rows) r.bSelected = false;
        row->bSelected = true;
        // The arrow keys go on from the row found, in whichever list it is.
        m_nKeyList = list;
        EnsureVisible(list, int(row - rows.begin()));
        if (GetSafeHwnd()) Invalidate(FALSE);
        return;
    }
}

// Carries the choices to the formulas in use, matched by name. A formula without a clone in the
// mode's list is passed over, and in mode 1 its saved mark survives, because marks starts from the
// stored set and not from m_marks.
void CDlgZhibiaoSetting::Apply()
{
    auto& list = ModeList();
    std::set<CString> marks = LoadSwitchBarMarks();
    for (CFormularContent* f : CData::GetInstance()->m_kline.GetFormulaList()) {
        if (!f) continue;
        auto it = std::find_if(list.begin(), list.end(), [&](CFormularContent* c) { return c->m_name == f->m_name; });
        if (it == list.end()) continue;
        if (m_nMode == 1) {
            if (IsMarked(*it))
                marks.insert(f->m_name);
            else
                marks.erase(f->m_name);
        } else {
            // Just this flag is copied back; other fields of a clone, such as those reloaded by
            // RestoreDefaults, are not.
            f->m_block.commonFlag = (*it)->m_block.commonFlag;
        }
    }
    if (m_nMode == 1) SaveSwitchBarMarks(marks);
}

void CDlgZhibiaoSetting::OnOK()
{
    Apply();
    EndDialog(IDOK);
}

void CDlgZhibiaoSetting::Message(const CString& text)
{
    if (m_onMessage)
        m_onMessage(text);
    else
        ShowMessageBoxOwned(text, MB_OK, nullptr);
}

// m_nMode must be set before the dialog runs, as the lists, the captions and the visible buttons
// depend on it.
BOOL CDlgZhibiaoSetting::OnInitDialog()
{
    CDialog::OnInitDialog();
    LoadCopies(false);
    FillLists();
    if (!m_left.empty()) m_left.front().bSelected = true;
    const bool bar = m_nMode == 1;
    SetWindowText(LoadTextResText(bar ? 33391 : 33394).GetString());
    CycleSetText(this, 740, LoadTextResText(bar ? 60817 : 60832));
    CycleSetText(this, 739, LoadTextResText(bar ? 60820 : 60835));
    CycleSetText(this, IDC_ZB_SHOW_ALL, LoadTextResText(bar ? 60808 : 60823));
    CycleSetText(this, IDC_ZB_SHOW, LoadTextResText(bar ? 60811 : 60826));
    CycleSetText(this, IDC_ZB_HIDE, LoadTextResText(bar ? 60814 : 60829));
    if (bar)
        if (CWnd* w = GetDlgItem(IDC_ZB_DEFAULTS)) w->ShowWindow(SW_HIDE);
    return TRUE;
}

// The single source of the list positions for painting, hit tests and page size. Between the
// lists, from 187 to 253, lies the button column (194 to 244).
CRect CDlgZhibiaoSetting::ListRect(int nList) const
{
    return nList == 0 ? MapDialogUnits(CRect(18, 60, 187, 213)) : MapDialogUnits(CRect(253, 61, 422, 214));
}

// The row height of 16 pixels is written out here, in RowAt and in OnPaint; the three must agree.
int CDlgZhibiaoSetting::VisibleRows(int nList) const { return std::max(1, ListRect(nList).Height() / 16); }

void CDlgZhibiaoSetting::ScrollList(int nList, int nRows)
{
    const int count = int((nList == 0 ? m_left : m_right).size());
    // An nRows of 0 just brings the top row back in range: top 5 with 8 rows left and 6 visible
    // becomes 2.
    const int top = std::clamp(m_nTop[nList] + nRows, 0, std::max(0, count - VisibleRows(nList)));
    if (top == m_nTop[nList]) return;
    m_nTop[nList] = top;
    if (GetSafeHwnd()) Invalidate(FALSE);
}

void CDlgZhibiaoSetting::OnWheel(int nDelta, CPoint ptScreen)
{
    CPoint pt = ptScreen;
    // Wheel messages carry screen coordinates, unlike the button messages. A pointer outside both
    // lists scrolls the one that has the keys.
    if (GetSafeHwnd()) ScreenToClient(&pt);
    int list = m_nKeyList;
    for (int k = 0; k < 2; ++k)
        if (ListRect(k).PtInRect(pt)) list = k;
    ScrollList(list, -3 * nDelta / 120);
}

int CDlgZhibiaoSetting::RowAt(int nList, CPoint pt) const
{
    const CRect box = ListRect(nList);
    if (!box.PtInRect(pt)) return -1;
    const int row = m_nTop[nList] + (pt.y - box.top) / 16;
    return row < int((nList == 0 ? m_left : m_right).size()) ? row : -1;
}

void CDlgZhibiaoSetting::EnsureVisible(int nList, int nRow)
{
    if (nRow < 0) return;
    int& top = m_nTop[nList];
    if (nRow < top) top = nRow;
    if (nRow >= top + VisibleRows(nList)) top = nRow - VisibleRows(nList) + 1;
}

bool CDlgZhibiaoSetting::OnListKey(UINT nKey)
{
    std::vector<Row>& rows = m_nKeyList == 0 ? m_left : m_right;
    const int count = int(rows.size());
    if (count == 0) return false;
    // The first selected row is the starting point; without one, -1 makes the arrow and page keys
    // start at row 0.
    int row = -1;
    for (int i = 0; i < count && row < 0; ++i)
        if (rows[size_t(i)].bSelected) row = i;
    const int page = VisibleRows(m_nKeyList);
    switch (nKey) {
    case VK_UP: row = row < 0 ? 0 : row - 1; break;
    case VK_DOWN: row = row < 0 ? 0 : row + 1; break;
    case VK_PRIOR: row = row < 0 ? 0 : row - page; break;
    case VK_NEXT: row = row < 0 ? 0 : row + page; break;
    case VK_HOME: row = 0; break;
    case VK_END: row = count - 1; break;
    default: return false;
    }
    row = std::clamp(row, 0, count - 1);
    for (int i = 0; i < count; ++i) rows[size_t(i)].bSelected = i == row;
    EnsureVisible(m_nKeyList, row);
    if (GetSafeHwnd()) Invalidate(FALSE);
    return true;
}

void CDlgZhibiaoSetting::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy mem(&dc, rc);
    mem.FillSolidRect(&rc, kDialogBack);
    mem.SetBkMode(TRANSPARENT);
    for (int list = 0; list < 2; ++list) {
        const CRect box = ListRect(list);
        mem.FillSolidRect(&box, RGB(255, 255, 255));
        CRect frame = box;
        // One pixel outside the list, so the row fills cannot cover the frame.
        frame.InflateRect(1, 1);
        CycleFrame(mem, frame, RGB(160, 160, 160));
        int y = box.top;
        const std::vector<Row>& rows = list == 0 ? m_left : m_right;
        for (size_t i = size_t(std::max(0, m_nTop[list])); i < rows.size(); ++i) {
            const Row& r = rows[i];
            if (y + 16 > box.bottom) break;
            CRect line(box.left, y, box.right, y + 16);
            if (r.bSelected) mem.FillSolidRect(&line, RGB(51, 153, 255));
            mem.SetTextColor(list == 0 ? RGB(0, 0, 0) : RGB(99, 149, 255));
            mem.DrawText(r.strText, line, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
            y += 16;
        }
    }
}

LRESULT CDlgZhibiaoSetting::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: OnPaint(); return 0;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        const CPoint pt(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam));
        for (int list = 0; list < 2; ++list) {
            const CRect box = ListRect(list);
            if (!box.PtInRect(pt)) continue;
            // Rows count from the first one shown; the list takes the keys.
            m_nKeyList = list;
            SetFocus();
            const int row = RowAt(list, pt);
            if (message == WM_LBUTTONDBLCLK) {
                DoubleClickRow(list, row);
            } else {
                std::vector<Row>& rows = list == 0 ? m_left : m_right;
                // RowAt gives -1 below the last row, so a click there clears the selection.
                for (int i = 0; i < int(rows.size()); ++i) rows[size_t(i)].bSelected = i == row;
                Invalidate(FALSE);
            }
        }
        return 0;
    }
    case WM_MOUSEWHEEL: OnWheel(short(HIWORD(wParam)), CPoint(GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam))); return 0;
    case WM_KEYDOWN:
        if (OnListKey(UINT(wParam))) return 0;
        break;
    case WM_COMMAND:
        switch (LOWORD(wParam)) {
        case IDC_ZB_SEARCH: {
            CString text;
            if (CWnd* e = GetDlgItem(IDC_ZB_SEARCH_EDIT)) e->GetWindowText(text);
            Search(text);
            return 0;
        }
        case IDC_ZB_SHOW_ALL: ShowAll(); return 0;
        case IDC_ZB_SHOW: ShowSelected(true); return 0;
        case IDC_ZB_HIDE: ShowSelected(false); return 0;
        case IDC_ZB_HIDE_ALL: HideAll(); return 0;
        case IDC_ZB_DEFAULTS: RestoreDefaults(); return 0;
        default: break;
        }
        break;
    default: break;
    }
    return CDialog::WindowProc(message, wParam, lParam);
}
