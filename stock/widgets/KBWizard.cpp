/*
 * Turns typed text into a list of hot keys, formulas and products and tells the host window when
 * an entry is chosen. The input line upper-cases its text and calls OnInputChanged, which refills
 * the list through FillList. Key presses in the input line go to the wizard's PreTranslateMessage
 * first, so the selection can move while the focus stays in the input. The host gets a message
 * without arguments and can read the choice through the GetSelectedItem methods. A row's data
 * value tells its kind: one of two reserved values for formulas and hot keys, otherwise a
 * product's code id.
 */
#include "widgets/KBWizard.h"

#include "core/Config.h"
#include "core/HotKeys.h"
#include "widgets/KBWizardSearch.h"
#include "widgets/MemDCLy.h"
#include "win/ControlMessages.h"

#include <algorithm>

namespace {

// COLORREF keeps red in the low byte: 0xB99D7F is red 0x7F, green 0x9D, blue 0xB9. The hexadecimal
// colours below read the same way.
constexpr COLORREF kFrameColor = 0xB99D7F;
constexpr COLORREF kHighlight = RGB(51, 153, 255);
constexpr COLORREF kHighlightText = RGB(255, 255, 255);
constexpr COLORREF kEvenText = 0x0C0F80, kEvenBack = 0xEEF1E3;
constexpr COLORREF kOddText = 0xFF8000, kOddBack = 0xE3E3E3;
constexpr int kInputHeight = 16;
// Results at which column 1 leaves room for the vertical scroll bar.
constexpr size_t kScrollBarResults = 14;

CString HotKeyText(const tagHotKeyItem& item) { return GetHotKeyText(item.szKey, 40); }

} // namespace

// ---- CCustomListCtrl ------------------------------------------------------------

CCustomListCtrl::CCustomListCtrl() = default;

int CCustomListCtrl::InsertItem(const CString& col0, const CString& col1, intptr_t data)
{
    m_rows.push_back({{col0, col1}, data});
    if (m_bRedraw) Invalidate(FALSE);
    return GetItemCount() - 1;
}

// Selection and scroll position are row indexes, so they go with the rows. The window check
// matters in the wizard's destructor, where OnDestroy calls this after the list's own window is
// gone.
void CCustomListCtrl::DeleteAllItems()
{
    m_rows.clear();
    m_nSelected = -1;
    m_nTop = 0;
    if (m_bRedraw && GetSafeHwnd()) Invalidate(FALSE);
}

int CCustomListCtrl::VisibleRows() const
{
    CRect rc;
    GetClientRect(&rc);
    return std::max(1, rc.Height() / RowHeight());
}

void CCustomListCtrl::SelectRow(int i)
{
    m_nSelected = i >= 0 && i < GetItemCount() ? i : -1;
    if (m_nSelected >= 0) {
        // Into view; a partly visible row counts as visible.
        const int visible = VisibleRows();
        // With 8 whole rows visible from row 0, selecting row 8 does not scroll, while row 9 moves
        // the top to 1.
        if (m_nSelected < m_nTop)
            m_nTop = m_nSelected;
        else if (m_nSelected > m_nTop + visible)
            m_nTop = m_nSelected - visible;
    }
    if (m_bRedraw && GetSafeHwnd()) Invalidate(FALSE);
}

void CCustomListCtrl::SetColumnWidth(int col, int width)
{
    if (col < 0 || col >= 2) return;
    m_nColWidth[col] = width;
    if (m_bRedraw && GetSafeHwnd()) Invalidate(FALSE);
}

// While redraw is off, changes to rows, selection and column widths skip their invalidation;
// turning it on repaints once for all of them, which FillList relies on.
void CCustomListCtrl::SetRedraw(BOOL redraw)
{
    m_bRedraw = redraw;
    if (redraw && GetSafeHwnd()) Invalidate(TRUE);
}

LRESULT CCustomListCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_PAINT: OnPaint(); return 0;
    // OnPaint covers the whole client area through a memory DC, so erasing first would only add
    // flicker.
    case WM_ERASEBKGND: return 1;
    case WM_LBUTTONDOWN: {
        SetFocus();
        const int row = m_nTop + GET_Y_LPARAM(lParam) / RowHeight();
        if (row < GetItemCount()) SelectRow(row);
        return 0;
    }
    case WM_LBUTTONDBLCLK:
        if (GetParent()) GetParent()->SendMessage(WM_KBWIZARD_CHOSEN + 1, 0, 0);
        return 0;
    case WM_MOUSEWHEEL: {
        const int delta = GET_WHEEL_DELTA_WPARAM(wParam) / 120;
        // One wheel notch moves three rows. With 20 rows and 8 visible the top stops at 12, so a
        // notch down from 11 gives 12, not 14.
        m_nTop = std::clamp(m_nTop - delta * 3, 0, std::max(0, GetItemCount() - VisibleRows()));
        Invalidate(FALSE);
        return 0;
    }
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

void CCustomListCtrl::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paint, rc);
    dc.FillSolidRect(&rc, RGB(255, 255, 255));
    CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
    dc.SetBkMode(TRANSPARENT);
    // Striping follows the row index, not the place on screen, so a row keeps its colours when the
    // list scrolls. The last row drawn may be cut off.
    for (int i = m_nTop, y = 0; i < GetItemCount() && y < rc.bottom; ++i, y += RowHeight()) {
        const bool highlighted = i == m_nSelected;
        CRect row(0, y, rc.right, y + RowHeight());
        dc.FillSolidRect(&row, highlighted ? kHighlight : (i % 2 == 0 ? kEvenBack : kOddBack));
        dc.SetTextColor(highlighted ? kHighlightText : (i % 2 == 0 ? kEvenText : kOddText));
        int x = 0;
        for (int c = 0; c < 2; ++c) {
            CRect label(x + 2, y, x + m_nColWidth[c] - 1, y + RowHeight());
            dc.DrawText(m_rows[static_cast<size_t>(i)].text[c], &label,
                        DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_LEFT);
            x += m_nColWidth[c];
        }
    }
    if (old) dc.SelectObject(old);
}

// ---- CKBInputLine -----------------------------------------------------------------

void CKBInputLine::SetText(const CString& text)
{
    CString upper = text;
    upper.MakeUpper();
    if (upper == m_strText) return;
    // Stored before the wizard is called, because OnInputChanged reads the text back through
    // GetText.
    m_strText = upper;
    Invalidate(FALSE);
    if (m_pWizard) m_pWizard->OnInputChanged();
}

LRESULT CKBInputLine::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_GETDLGCODE:
        // Enter chooses the wizard's selected entry; the host dialog must
        // not take it as its OK first.
        if (wParam == VK_RETURN) return DLGC_WANTALLKEYS;
        return CWnd::WindowProc(message, wParam, lParam);
    case WM_KEYDOWN: {
        // The wizard sees the key first: it consumes Up and Down, while Enter notifies the host
        // and still goes on to the default handling.
        MSG msg{GetSafeHwnd(), message, wParam, lParam, 0, {0, 0}};
        if (m_pWizard && m_pWizard->PreTranslateMessage(&msg)) return 0;
        return CWnd::WindowProc(message, wParam, lParam);
    }
    case WM_CHAR:
        if (wParam == VK_BACK) {
            if (!m_strText.IsEmpty()) SetText(m_strText.Left(m_strText.GetLength() - 1));
        } else if (wParam >= 0x20) {
            SetText(m_strText + CString(std::u16string(1, static_cast<char16_t>(wParam)).c_str()));
        }
        return 0;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        CPaintDC paint(this);
        CRect rc;
        GetClientRect(&rc);
        CMemDCLy dc(&paint, rc);
        dc.FillSolidRect(&rc, RGB(255, 255, 255));
        CFont* old = m_pFont ? dc.SelectObject(m_pFont) : nullptr;
        dc.SetBkMode(TRANSPARENT);
        dc.SetTextColor(RGB(0, 0, 0));
        CRect text = rc;
        text.left += 2;
        dc.DrawText(m_strText, &text, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX);
        // The caret after the last character.
        const int x = 2 + dc.GetTextExtent(m_strText).cx;
        dc.FillSolidRect(x, 2, 1, rc.Height() - 4, RGB(0, 0, 0));
        if (old) dc.SelectObject(old);
        return 0;
    }
    default: return CWnd::WindowProc(message, wParam, lParam);
    }
}

// ---- CKBWizard ----------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CKBWizard, CWnd)
ON_WM_SIZE()
ON_WM_PAINT()
ON_WM_DESTROY()
ON_MESSAGE(WM_KBWIZARD_CHOSEN + 1, OnListDblClk)
END_MESSAGE_MAP()

CKBWizard::CKBWizard()
{
    m_font.CreateFont(12, 0, 0, 0, FW_DONTCARE, 0, 0, 0, ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS,
                      PROOF_QUALITY, 0x20, u"宋体");
}

CKBWizard::~CKBWizard()
{
    m_edit.DestroyWindow();
    m_list.DestroyWindow();
    DestroyWindow();
}

BOOL CKBWizard::Create(const CRect& rect, CWnd* pHost, int, int)
{
    m_rect = rect;
    m_pHost = pHost;
    m_nNotifyMsg = WM_KBWIZARD_CHOSEN;
    if (!CreateWnd(pHost, rect, u"", true)) return 0;
    CRect client;
    GetClientRect(&client);
    if (!m_list.CreateWnd(this, client, u"", true)) return 0;
    m_list.SetFont(&m_font);
    m_list.SetColumnWidth(0, 60);
    m_list.SetColumnWidth(1, 80);
    m_edit.m_pWizard = this;
    if (!m_edit.CreateWnd(this, CRect(1, 1, client.right - 1, 1 + kInputHeight), u"", true)) return 0;
    m_edit.SetFont(&m_font);
    OnSize(SIZE_RESTORED, client.Width(), client.Height());
    return 1;
}

void CKBWizard::OnSize(UINT, int cx, int cy)
{
    // The input line covers rows 1 to 16 and the list starts at 18, so the frame colour from
    // OnPaint shows as a one-pixel border around the input, with row 17 as the divider.
    if (m_edit.GetSafeHwnd()) m_edit.MoveWindow(1, 1, cx - 2, kInputHeight);
    if (m_list.GetSafeHwnd()) m_list.MoveWindow(0, 18, cx, std::max(0, cy - 18));
}

void CKBWizard::OnPaint()
{
    CPaintDC paint(this);
    CRect rc;
    GetClientRect(&rc);
    CMemDCLy dc(&paint, rc);
    dc.FillSolidRect(&rc, kFrameColor);
}

void CKBWizard::OnDestroy() { m_list.DeleteAllItems(); }

void CKBWizard::SetInputText(const CString& text)
{
    m_edit.SetText(text);
    m_edit.SetFocus();
}

intptr_t CKBWizard::GetSelectedItemData() const
{
    const int i = m_list.GetSelected();
    return i >= 0 ? m_list.GetRow(i).data : 0;
}

// A data value other than the two reserved ones is a code id, and such a row is reported as kind
// 1; the reserved values are returned as they are.
int CKBWizard::GetSelectedItemKind() const
{
    const int i = m_list.GetSelected();
    if (i < 0) return -1;
    const intptr_t data = m_list.GetRow(i).data;
    return data != KBWIZARD_FORMULA && data != KBWIZARD_HOTKEY ? 1 : static_cast<int>(data);
}

// Only formula and hot-key rows are identified by their text; a product row gives an empty string,
// and its code id comes from GetSelectedItemData.
CString CKBWizard::GetSelectedItemText() const
{
    const int i = m_list.GetSelected();
    if (i < 0) return CString();
    const CCustomListCtrl::tagRow& row = m_list.GetRow(i);
    return row.data == KBWIZARD_FORMULA || row.data == KBWIZARD_HOTKEY ? row.text[0] : CString();
}

void CKBWizard::Notify()
{
    if (m_pHost) m_pHost->SendMessage(m_nNotifyMsg, 0, 0);
}

// The list sends this to its parent on a double click. The host is hidden before it is told,
// whereas Enter notifies it without hiding it.
LRESULT CKBWizard::OnListDblClk(WPARAM, LPARAM)
{
    if (m_pHost) m_pHost->ShowWindow(SW_HIDE);
    Notify();
    return 0;
}

// Empty text hides the host and leaves the old rows in place. With m_bSearching off, the text
// changes without refilling the list.
void CKBWizard::OnInputChanged()
{
    const CString& text = m_edit.GetText();
    if (text.IsEmpty()) {
        if (m_pHost) m_pHost->ShowWindow(SW_HIDE);
        return;
    }
    if (!m_bSearching) return;
    FillList(text);
    m_list.Invalidate(TRUE);
}

// Rows come in a fixed order: hot keys, then at most 50 formulas, then products. When
// GetKBWizardSearch gives nothing, only hot keys are listed.
void CKBWizard::FillList(const CString& text)
{
    m_list.SetRedraw(FALSE);
    m_list.DeleteAllItems();
    size_t results = 0;

    std::vector<tagHotKeyItem*> hotKeys;
    CConfig::GetInstance()->MatchEnterHotKeys(hotKeys, text);
    results += hotKeys.size();
    for (const tagHotKeyItem* item : hotKeys) m_list.InsertItem(HotKeyText(*item), CString(), KBWIZARD_HOTKEY);

    if (IKBWizardSearch* search = GetKBWizardSearch()) {
        std::vector<std::pair<CString, CString>> formulas;
        search->SearchFormulas(text, formulas);
        if (formulas.size() > 50) formulas.resize(50);
        results += formulas.size();
        for (const auto& [name, description] : formulas) m_list.InsertItem(name, description, KBWIZARD_FORMULA);

        std::vector<tagKBWizardProduct> products;
        search->SearchProducts(text, products);
        results += products.size();
        const KBWizardTradeQuery query = GetKBWizardTradeQuery();
        for (const tagKBWizardProduct& p : products) {
            // A code id of 0 or -1 would read as a formula or hot-key row.
            if (p.nCodeId == 0 || p.nCodeId == 0xFFFFFFFFu) continue;
            bool tradable = false;
            // The query returns whether it has an answer and writes that answer to tradable. A
            // product is dropped only on a definite no; without a query or an answer it stays.
            if (query && query(p.strSymbol.ToUtf8(), tradable) && !tradable) continue;
            m_list.InsertItem(p.strSymbol, p.strName, static_cast<intptr_t>(p.nCodeId));
        }
    }
    if (m_list.GetItemCount() > 0) m_list.SelectRow(0);
    m_list.SetColumnWidth(1, results < kScrollBarResults ? 102 : 86);
    m_list.SetRedraw(TRUE);
    // An entry whose first column equals the typed text takes over from the default first row. The
    // comparison minds case and the input is upper case, so a name with lower-case letters does
    // not match.
    for (int i = 0; i < m_list.GetItemCount(); ++i)
        if (m_list.GetRow(i).text[0] == text) {
            MoveSelection(i);
            break;
        }
}

// Wraps at both ends: with 5 rows, index 5 becomes 0 and -1 becomes 4. The early return for an
// empty list also covers Up, which passes -1 when there are no rows.
void CKBWizard::MoveSelection(int i)
{
    const int count = m_list.GetItemCount();
    if (count == 0) return;
    if (i >= count) i = 0;
    if (i < 0) i = count - 1;
    m_list.SelectRow(i);
}

BOOL CKBWizard::PreTranslateMessage(MSG* pMsg)
{
    if (!pMsg || pMsg->message != WM_KEYDOWN) return FALSE;
    switch (pMsg->wParam) {
    case VK_RETURN: Notify(); return FALSE;
    case VK_UP: {
        const int sel = m_list.GetSelected();
        MoveSelection(sel < 0 ? m_list.GetItemCount() - 1 : sel - 1);
        return TRUE;
    }
    case VK_DOWN: {
        const int sel = m_list.GetSelected();
        MoveSelection(sel < 0 ? 0 : sel + 1);
        return TRUE;
    }
    default: return FALSE;
    }
}
