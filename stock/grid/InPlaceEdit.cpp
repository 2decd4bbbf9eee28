/*
 * Runs the edit box that opens over one grid cell, from the first key to the report of the new
 * text to the parent window. Typed characters are filtered in OnChar, and the resulting text is
 * judged in OnChangeReflect, where m_sLastValid follows the accepted numeric texts. Keys that
 * leave the cell move the focus to the parent, and the loss of focus leads to EndEdit, which sends
 * the text and obeys a refusal. The object deletes itself once its window is gone, so it must be
 * created with new and not be used after that.
 */
#include "grid/InPlaceEdit.h"

#include "grid/GridCell.h"
#include "grid/GridValue.h"
#include "win/KeyState.h"
#include "win/NumSpinCtrl.h"

#include <algorithm>

namespace {
// One ending at a time, for all editors: ending moves the focus, which may
// try to end again. Stays: a guard, set only while one ending runs.
bool g_bEnding = false;
} // namespace

BEGIN_MESSAGE_MAP(CInPlaceEdit, CEdit)
ON_WM_KEYDOWN()
ON_WM_CHAR()
ON_MESSAGE(WM_KILLFOCUS, OnKillFocus)
ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCode)
ON_MESSAGE(WM_SYSCHAR, OnSysChar)
ON_MESSAGE(OCM_COMMAND, OnChangeReflect)
END_MESSAGE_MAP()

CInPlaceEdit::CInPlaceEdit(CWnd* pParent, const CRect& rect, DWORD dwStyle, UINT nID, int nRow, int nColumn,
                           const CString& sInitText, UINT nFirstChar, BOOL bWithSpin, UINT nSpinID)
    : m_nRow(nRow), m_nColumn(nColumn), m_sInitText(sInitText), m_bExitOnArrows(nFirstChar != 1), m_Rect(rect),
      m_bWithSpin(bWithSpin), m_sLastValid(sInitText)
{
    SetRoutedInput(TRUE);
    if (!Create(dwStyle | ES_AUTOHSCROLL, rect, pParent, nID)) return;
    if (bWithSpin) {
        m_pSpin = std::make_unique<CNumSpinCtrl>();
        if (!m_pSpin->Create(UDS_ALIGNRIGHT | UDS_ARROWKEYS | UDS_HOTTRACK, CRect(0, 0, 0, 0), this, nSpinID)) {
            // Without its spin control the editor stays without the rest of its set-up.
            m_pSpin.reset();
            return;
        }
        m_pSpin->SetRangeAndDelta(0, 99999, 1);
        m_pSpin->SetPos(0);
        MoveEditor(rect);
    }
    if (pParent) SendMessage(WM_SETFONT, static_cast<WPARAM>(pParent->SendMessage(WM_GETFONT, 0, 0)), 0);
    WriteOwn(sInitText);
    // Reads back what the control really holds, which the caret positions below depend on.
    GetWindowText(m_sLastValid);
    SetFocus();

    // The key that opened the editor decides the caret. A typed character is posted back with all
    // text selected, so it replaces the old content; Backspace is posted with the caret at the end
    // and removes one character. The value 1 also turns off leaving by plain arrow keys.
    switch (nFirstChar) {
    case 1:
    case VK_RETURN: SetSel(m_sLastValid.GetLength(), m_sLastValid.GetLength()); break;
    case VK_BACK:
        SetSel(m_sLastValid.GetLength(), m_sLastValid.GetLength());
        PostMessage(WM_CHAR, VK_BACK, 1);
        break;
    case VK_TAB:
    case VK_SPACE:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_END:
    case VK_HOME:
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN: SetSel(0, -1); break;
    default:
        SetSel(0, -1);
        PostMessage(nFirstChar < 128 ? WM_CHAR : WM_IME_CHAR, nFirstChar, 1);
        break;
    }
}

CInPlaceEdit::~CInPlaceEdit()
{
    // The spin window has to go before its object is freed with the other members.
    if (m_pSpin) m_pSpin->DestroyWindow();
}

void CInPlaceEdit::PostNcDestroy() { delete this; }

// Only stores the rules. Text already in the editor is not checked against them until it changes
// or the edit ends.
void CInPlaceEdit::SetEditSettings(const GV_EDITSETTINGS& s)
{
    m_bNumeric = s.bNumeric;
    m_bLetters = s.bLetters;
    m_bDecimalPoint = s.bDecimalPoint;
    m_bKeepAtMinimum = s.bKeepAtMinimum;
    m_bValidate = s.bValidate;
    m_dMax = s.dMax;
    m_dMin = s.dMin;
    m_nDecimals = s.nDecimals;
}

void CInPlaceEdit::MoveEditor(const CRect& rect)
{
    m_Rect = rect;
    MoveWindow(rect, TRUE);
    // Setting the buddy again makes the spin control line up with the new right edge.
    if (m_pSpin) m_pSpin->SetBuddy(this);
}

void CInPlaceEdit::WriteOwn(const CString& text, bool selectAll)
{
    // SetWindowText raises EN_CHANGE before it returns; the flag makes OnChangeReflect ignore the
    // editor's own writes, which would otherwise be judged like typing.
    m_bOwnChange = TRUE;
    SetWindowText(text);
    m_bOwnChange = FALSE;
    if (selectAll)
        SetSel(0, -1);
    else
        SetSel(text.GetLength(), text.GetLength());
}

CString CInPlaceEdit::MinimumText() const
{
    CString fmt, text;
    // The first format builds the second: two decimals give "%.2f", and a minimum of 1.5 then
    // reads "1.50". Negative decimals count as 0.
    fmt.Format(u"%%.%df", std::max(0, m_nDecimals));
    text.Format(fmt, m_dMin);
    return text;
}

void CInPlaceEdit::OnKeyDown(UINT nChar, UINT, UINT)
{
    const bool ctrl = GetKeyState(VK_CONTROL) < 0;
    // Page and arrow keys leave the cell if the editor was opened that way, or with Ctrl held;
    // otherwise they move the caret.
    if ((nChar == VK_PRIOR || nChar == VK_NEXT || (nChar >= VK_LEFT && nChar <= VK_DOWN)) &&
        (m_bExitOnArrows || ctrl)) {
        EndWithKey(nChar);
        return;
    }
    DefEditProc(WM_KEYDOWN, nChar, 0);
}

void CInPlaceEdit::OnChar(UINT nChar, UINT, UINT)
{
    if (nChar == VK_TAB || nChar == VK_RETURN) {
        EndWithKey(nChar);
        return;
    }
    if (nChar == VK_ESCAPE) {
        // Escape still ends through the normal report, so the initial text must be back in place
        // first.
        WriteOwn(m_sInitText);
        m_sLastValid = m_sInitText;
        EndWithKey(nChar);
        return;
    }
    const bool digit = nChar >= '0' && nChar <= '9';
    const bool letter = (nChar >= 'A' && nChar <= 'Z') || (nChar >= 'a' && nChar <= 'z');
    const bool numberStyle = (GetStyle() & ES_NUMBER) != 0;
    bool pass;
    if (m_bLetters)
        pass = numberStyle || digit || letter || nChar == VK_BACK;
    else if (numberStyle)
        pass = digit || nChar == VK_BACK;
    else if (!m_bNumeric)
        pass = true;
    else
        pass = digit || nChar == VK_BACK || (nChar == '.' && !(m_bDecimalPoint && m_nDecimals == 0));
    if (!pass) return;
    DefEditProc(WM_CHAR, nChar, 0);
    Grow();
}

void CInPlaceEdit::EndWithKey(UINT nChar)
{
    // Must be set before the focus moves, because EndEdit reports it to the owner.
    m_nLastChar = nChar;
    // Giving the focus away ends the edit; where the focus does not move
    // (the window is not active), the edit ends here.
    if (GetParent()) GetParent()->SetFocus();
    // After a refusal EndEdit has reset m_nLastChar to 0, so this test keeps the same key from
    // offering the value twice.
    if (!m_bEnded && m_nLastChar == nChar && m_hWnd) EndEdit();
}

// Widens the editor to fit its text plus two blanks, up to the parent's right edge, and never
// narrows it. With left 100, a text 180 wide and the parent ending at 250, the right edge becomes
// 250, not 280.
void CInPlaceEdit::Grow()
{
    CString text;
    GetWindowText(text);
    CSize size;
    {
        CClientDC dc(this);
        CFont* font = CFont::FromHandle(reinterpret_cast<HFONT>(GetParent() ? GetParent()->SendMessage(WM_GETFONT, 0, 0) : 0));
        CFont* old = font ? dc.SelectObject(font) : nullptr;
        size = dc.GetTextExtent(text + u"  ");
        if (old) dc.SelectObject(old);
    }
    CRect rc;
    GetClientRect(&rc);
    if (size.cx <= rc.Width() || !GetParent()) return;
    CRect parentRect;
    GetParent()->GetClientRect(&parentRect);
    CRect grown = m_Rect;
    grown.right = std::min<int>(parentRect.right, grown.left + size.cx);
    if (grown.right > m_Rect.right) MoveEditor(grown);
}

// Asks the parent about a text while it is being typed. A negative answer refuses it; without a
// parent it is accepted.
bool CInPlaceEdit::Offer(const CString& text)
{
    CWnd* owner = GetParent();
    if (!owner) return true;
    GV_ITEMINFO info{};
    info.hdr.hwndFrom = m_hWnd;
    info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    info.hdr.code = GVN_VALUEOFFERED;
    info.item.row = m_nRow;
    info.item.col = m_nColumn;
    info.item.mask = GVIF_TEXT | GVIF_PARAM;
    info.item.lParam = static_cast<LPARAM>(m_nLastChar);
    info.item.strText = text;
    return owner->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&info)) >= 0;
}

LRESULT CInPlaceEdit::OnChangeReflect(WPARAM wParam, LPARAM)
{
    if (HIWORD(wParam) != EN_CHANGE || m_bOwnChange) return 0;
    CString str;
    GetWindowText(str);

    if (!m_bNumeric) {
        if (m_bValidate && !Offer(str)) Restore();
        return 0;
    }
    if (str.Left(2) == u"00") {
        Restore();
        return 0;
    }
    // "05" becomes "5" and "0.5" is left alone, while "05.3" is refused.
    if (str.GetLength() > 1 && str[0] == u'0' && str[1] != u'.') {
        if (str.Find(u'.') >= 0) {
            Restore();
            return 0;
        }
        // A superfluous leading zero goes.
        str = str.Mid(1);
        double v = 0;
        if (ParseGridNumber(str, v) && v <= m_dMax) {
            m_sLastValid = str;
            WriteOwn(str);
        } else {
            Restore();
        }
        return 0;
    }
    if (str.IsEmpty()) {
        if (m_bKeepAtMinimum) {
            // The minimum is written selected, so that the next digit replaces it.
            WriteOwn(MinimumText(), true);
            m_sLastValid = MinimumText();
        } else {
            m_sLastValid.Empty();
        }
        return 0;
    }
    if (const int point = str.Find(u'.'); point >= 0) {
        if (!m_bDecimalPoint || str.Find(u'.', point + 1) >= 0) {
            Restore();
            return 0;
        }
        // A point typed into an empty field becomes "0." with the caret behind it.
        if (point == 0) {
            m_sLastValid = u"0.";
            WriteOwn(m_sLastValid);
            return 0;
        }
        // Surplus decimals are cut, not refused: with two allowed, "3.456" becomes "3.45".
        if (str.GetLength() - point - 1 > m_nDecimals) {
            str = str.Left(point + 1 + m_nDecimals);
            WriteOwn(str);
        }
    }
    double value = 0;
    if (!ParseGridNumber(str, value)) {
        Restore();
        return 0;
    }
    // A value above the maximum is refused at once: more digits only make it
    // larger. A value below the minimum may still be on its way to a larger
    // one, so it is judged only when the edit ends.
    if (value > m_dMax) {
        Restore();
        return 0;
    }
    if (m_bValidate && !Offer(str)) {
        Restore();
        return 0;
    }
    m_sLastValid = str;
    return 0;
}

LRESULT CInPlaceEdit::OnKillFocus(WPARAM, LPARAM)
{
    // A click on the own spin control keeps the edit going.
    if (m_pSpin && ::GetFocus() == m_pSpin.get()) {
        SetFocus();
        return 0;
    }
    EndEdit();
    return 0;
}

void CInPlaceEdit::EndEdit()
{
    // m_bEnded covers the time between the posted WM_CLOSE and the end of the window, when the
    // focus may be lost once more.
    if (g_bEnding || m_bEnded || !m_hWnd) return;
    g_bEnding = true;
    CString str;
    GetWindowText(str);
    // Below the minimum with keep-at-minimum, the minimum stands.
    double value = 0;
    // With a minimum of 10, "5" is reported as "10". Text that is no number, including an empty
    // one, goes to the owner unchanged.
    if (m_bNumeric && m_bKeepAtMinimum && ParseGridNumber(str, value) && value < m_dMin) {
        str = MinimumText();
        WriteOwn(str);
    }
    GV_ITEMINFO info{};
    info.hdr.hwndFrom = m_hWnd;
    info.hdr.idFrom = static_cast<UINT_PTR>(GetDlgCtrlID());
    info.hdr.code = LVN_ENDLABELEDIT;
    info.item.row = m_nRow;
    info.item.col = m_nColumn;
    info.item.mask = GVIF_TEXT | GVIF_PARAM;
    info.item.lParam = static_cast<LPARAM>(m_nLastChar);
    info.item.strText = str;
    // The owner may destroy the editor while it handles the notification, so the handle is kept in
    // a local and tested before any member is used again.
    const HWND self = m_hWnd;
    CWnd* owner = GetParent();
    const LRESULT answer =
        owner ? owner->SendMessage(WM_NOTIFY, static_cast<WPARAM>(GetDlgCtrlID()), reinterpret_cast<LPARAM>(&info))
              : 0;
    g_bEnding = false;
    if (!IsWindow(self)) return;
    if (answer < 0 && m_nLastChar != 0) {
        // A refused value typed to the end with a key: the edit stays open
        // so that it can be put right.
        m_nLastChar = 0;
        SetFocus();
        SetSel(0, -1);
        return;
    }
    m_bEnded = TRUE;
    // Posted, not sent, so that the handlers now running return before the window goes and the
    // object deletes itself.
    PostMessage(WM_CLOSE, 0, 0);
}
