/*
 * Runs the drop-down editor of a grid cell as two cooperating windows: a combo box that holds the
 * text and the options, and an optional edit field on top of it that takes the typing. A typed
 * character goes from the field to the list, which applies its rules, and Mirror then copies the
 * resulting text and caret back. Tab, Return and Escape act on release, and losing the focus ends
 * the edit as well. Both routes meet in EndEdit, which reports the text to the parent once and
 * posts the close; the list object deletes itself after its window is destroyed.
 */
#include "grid/InPlaceList.h"

#include "win/KeyState.h"
#include "win/SysColors.h"

#include <algorithm>

namespace {
// Stays: a guard, set only while one ending runs.
bool g_bListEnding = false;
}

// ---- the edit field -------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CComboEdit, CEdit)
ON_WM_KEYDOWN()
ON_MESSAGE(WM_KEYUP, OnKeyUp)
ON_WM_CHAR()
ON_MESSAGE(WM_KILLFOCUS, OnKillFocus)
ON_MESSAGE(WM_SYSCHAR, OnSysChar)
ON_MESSAGE(OCM_COMMAND, OnChangeReflect)
ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
END_MESSAGE_MAP()

CComboEdit::CComboEdit(CInPlaceList* list) : m_pList(list) { SetRoutedInput(TRUE); }

BOOL CComboEdit::Create(const RECT& rect, CWnd* parent, UINT id) { return CEdit::Create(ES_AUTOHSCROLL, rect, parent, id); }

void CComboEdit::Mirror()
{
    CString text;
    m_pList->GetWindowText(text);
    // SetWindowText sends EN_CHANGE before it returns. The flag lets OnChangeReflect tell this
    // write from a paste; without it the text would go back to the list and be mirrored again.
    m_bMirroring = TRUE;
    if (GetWindowTextString() != text) SetWindowText(text);
    m_bMirroring = FALSE;
    const DWORD sel = m_pList->GetEditSel();
    SetSel(LOWORD(sel), HIWORD(sel));
}

void CComboEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // With Ctrl held, the paging and arrow keys go to the list, where up, down and the page keys
    // step through the options. Without Ctrl they stay in the field and move its caret.
    if ((nChar == VK_PRIOR || nChar == VK_NEXT || (nChar >= VK_LEFT && nChar <= VK_DOWN)) &&
        GetKeyState(VK_CONTROL) < 0) {
        m_pList->SendMessage(WM_KEYDOWN, nChar, MAKELPARAM(static_cast<int>(nRepCnt), static_cast<int>(nFlags)));
        return;
    }
    DefEditProc(WM_KEYDOWN, nChar, 0);
}

LRESULT CComboEdit::OnKeyUp(WPARAM wParam, LPARAM lParam)
{
    if (wParam == VK_TAB || wParam == VK_RETURN || wParam == VK_ESCAPE) m_pList->SendMessage(WM_KEYUP, wParam, lParam);
    return 0;
}

void CComboEdit::OnChar(UINT nChar, UINT, UINT)
{
    if (nChar == VK_TAB || nChar == VK_RETURN || nChar == VK_ESCAPE) return; // handled on release
    // The list types the character under its own rules; the field shows it.
    int start = 0, end = 0;
    // The field's selection is copied to the list first, so that the character replaces the same
    // range there. The checking flag spans the whole SendMessage, because a focus loss inside it
    // would otherwise end the edit.
    GetSel(start, end);
    m_pList->SetEditSel(start, end);
    m_pList->SetChecking(TRUE);
    m_pList->SendMessage(WM_CHAR, nChar, 1);
    m_pList->SetChecking(FALSE);
    Mirror();
    if (::GetFocus() != this && ::GetFocus() != nullptr) SetFocus();
}

LRESULT CComboEdit::OnKillFocus(WPARAM, LPARAM)
{
    if (m_pList->IsChecking()) return 0;
    m_pList->EndEdit();
    return 0;
}

LRESULT CComboEdit::OnChangeReflect(WPARAM wParam, LPARAM)
{
    // A change not typed through the list (a paste): the list checks it.
    if (HIWORD(wParam) != EN_CHANGE || m_bMirroring) return 0;
    m_pList->SetChecking(TRUE);
    m_pList->TakeEditText(GetWindowTextString());
    m_pList->SetChecking(FALSE);
    Mirror();
    return 0;
}

// ---- the list ---------------------------------------------------------------------------

CInPlaceList::CInPlaceList(CWnd* pParent, const CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nColumn,
                           const std::vector<CString>& options, const CString& sInitText, UINT nFirstChar)
    : m_nRow(nRow), m_nCol(nColumn), m_sInitText(sInitText)
{
    m_bNumeric = 1;
    m_bDecimals = 1;
    m_nMaxDecimals = 2;
    m_dMax = 9999.0;
    m_dMin = 0;
    m_bAlphaNumeric = 0;
    m_bSkin = 0;
    // The list drops in a window of its own below the box, so the box
    // itself keeps the cell's size.
    if (!Create(dwStyle, rect, pParent, nID)) return;
    for (const CString& option : options) AddString(option);
    int found = -1;
    for (int i = 0; i < GetCount(); ++i) {
        CString text;
        GetLBText(i, text);
        if (text == sInitText) {
            found = i;
            break;
        }
    }
    if (found >= 0) {
        SetCurSel(found);
    } else {
        m_bUpdating = 1;
        SetWindowText(sInitText);
        m_bUpdating = 0;
    }
    m_strLastValid = sInitText;
    ShowDropDown(TRUE);

    if ((dwStyle & 0x3) == CBS_DROPDOWNLIST) {
        SetFocus();
        return;
    }
    m_pEdit = std::make_unique<CComboEdit>(this);
    // The field stops short of the right edge by the width of a scroll bar, which leaves the combo
    // box's arrow free for the mouse.
    CRect field(0, 0, rect.Width() - GetSystemMetrics(SM_CXVSCROLL), rect.Height());
    if (!m_pEdit->Create(field, this, IDC_COMBOEDIT)) {
        m_pEdit.reset();
        SetFocus();
        return;
    }
    m_pEdit->Mirror();
    m_pEdit->SetFocus();
    const int len = GetWindowTextString().GetLength();
    // The key that opened the editor is replayed. A click or Return puts the caret behind the
    // text, Backspace also deletes the last character, and another key replaces the whole text,
    // except that codes from VK_PRIOR to VK_DOWN just select it.
    switch (nFirstChar) {
    case 1:
    case VK_RETURN:
        SetEditSel(len, len);
        m_pEdit->Mirror();
        break;
    case VK_BACK:
        SetEditSel(len, len);
        SendMessage(WM_CHAR, VK_BACK, 1);
        m_pEdit->Mirror();
        break;
    default:
        SetEditSel(0, -1);
        if (nFirstChar < VK_PRIOR || nFirstChar > VK_DOWN) SendMessage(WM_CHAR, nFirstChar, 1);
        m_pEdit->Mirror();
        break;
    }
}

CInPlaceList::~CInPlaceList()
{
    if (m_pEdit) m_pEdit->DestroyWindow();
}

void CInPlaceList::PostNcDestroy() { delete this; }

int CInPlaceList::GetDroppedWidthWanted() const
{
    CClientDC dc(const_cast<CInPlaceList*>(this));
    int widest = 0;
    for (int i = 0; i < GetCount(); ++i) {
        CString text;
        GetLBText(i, text);
        widest = std::max<int>(widest, dc.GetTextExtent(text).cx);
    }
    return std::min<int>(200, widest + GetSystemMetrics(SM_CXVSCROLL) + dc.GetTextExtent(CString(u"0")).cx);
}

void CInPlaceList::TakeEditText(const CString& text)
{
    SetWindowText(text);
    SetEditSel(text.GetLength(), text.GetLength());
    Notify(CBN_EDITCHANGE);
}

void CInPlaceList::RestoreInitialText()
{
    m_bUpdating = 1;
    SetWindowText(m_sInitText);
    m_bUpdating = 0;
    m_strLastValid = m_sInitText;
    if (m_pEdit) m_pEdit->Mirror();
}

BOOL CInPlaceList::OnNotifyReflect(UINT code)
{
    const BOOL handled = CTradeCombobox::OnNotifyReflect(code);
    if (m_pEdit && code == CBN_SELCHANGE) m_pEdit->Mirror();
    return handled;
}

LRESULT CInPlaceList::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_KEYUP:
        if (wParam == VK_TAB || wParam == VK_RETURN || wParam == VK_ESCAPE) {
            if (wParam == VK_ESCAPE) RestoreInitialText();
            m_nLastChar = static_cast<UINT>(wParam);
            // Moving the focus can already end the edit through the focus-loss handlers, so the
            // text and the key must be set before it. The EndEdit below then returns at once.
            if (GetParent()) GetParent()->SetFocus();
            EndEdit();
            return 0;
        }
        break;
    case WM_KEYDOWN:
        if (wParam == VK_UP || wParam == VK_DOWN || wParam == VK_PRIOR || wParam == VK_NEXT) {
            const int step = (wParam == VK_UP || wParam == VK_PRIOR) ? -1 : 1;
            // With nothing selected GetCurSel gives -1, so a step down chooses item 0, and a step
            // up gives -2, which is clamped to 0 too.
            const int next = std::clamp(GetCurSel() + step, 0, std::max(0, GetCount() - 1));
            if (GetCount() > 0) ChooseItem(next);
            return 0;
        }
        break;
    case WM_KILLFOCUS:
        // Without an edit field the list itself ends on losing the focus.
        if (!m_pEdit) {
            const LRESULT r = CTradeCombobox::WindowProc(message, wParam, lParam);
            EndEdit();
            return r;
        }
        break;
    default: break;
    }
    return CTradeCombobox::WindowProc(message, wParam, lParam);
}

void CInPlaceList::EndEdit()
{
    if (g_bListEnding || m_bEnded || !m_hWnd) return;
    g_bListEnding = true;
    m_bEnded = TRUE;
    CString str;
    GetWindowText(str);
    GV_ITEMINFO info{};
    info.hdr.hwndFrom = m_hWnd;
    info.hdr.idFrom = static_cast<UINT_PTR>(CComboBox::GetDlgCtrlID());
    info.hdr.code = LVN_ENDLABELEDIT;
    info.item.row = m_nRow;
    info.item.col = m_nCol;
    info.item.mask = GVIF_TEXT | GVIF_PARAM;
    info.item.lParam = 0; // the list reports no ending key
    info.item.strText = str;
    // The parent may destroy the window while it handles the report, and this object goes with it.
    // The handle is therefore kept in a local and tested before a member is touched again.
    // WM_CLOSE is posted so that the calls now running can return first.
    const HWND self = m_hWnd;
    if (CWnd* owner = GetParent())
        owner->SendMessage(WM_NOTIFY, static_cast<WPARAM>(info.hdr.idFrom), reinterpret_cast<LPARAM>(&info));
    g_bListEnding = false;
    if (IsWindow(self)) {
        ShowDropDown(FALSE);
        PostMessage(WM_CLOSE, 0, 0);
    }
}
