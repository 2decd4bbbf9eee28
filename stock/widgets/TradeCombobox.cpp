/*
 * Runs a combo box whose typed text can be held to a number within limits, and paints it in skin
 * colours when m_bSkin is set. Each edit change passes through OnEditChange, which accepts the
 * text, rewrites it or puts back m_strLastValid, the last text that passed. The box's own writes
 * go through WriteText, whose m_bUpdating flag keeps a number box from checking them again.
 * Accepted text and list choices are reported to the owner by message or through the handler.
 */
#include "widgets/TradeCombobox.h"

#include <cstdlib>
#include <string_view>
#include <string>

namespace {

// The number at the start of the text, as the C library reads it (0 when none).
double LeadingNumber(const CString& text)
{
    const std::string s = text.ToUtf8();
    return std::strtod(s.c_str(), nullptr);
}

bool StartsWith(const CString& text, const char16_t* prefix)
{
    const std::u16string_view t(text.GetString(), static_cast<size_t>(text.GetLength()));
    // substr stops at the end of a shorter text, so "0" is compared whole and does not match "00".
    return t.substr(0, std::char_traits<char16_t>::length(prefix)) == prefix;
}

bool IsAsciiDigit(unsigned c) { return c >= '0' && c <= '9'; }
bool IsAsciiLetter(unsigned c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

} // namespace

CTradeCombobox::CTradeCombobox()
{
    m_brBack.CreateSolidBrush(m_crBack);
    m_brFrame.CreateSolidBrush(m_crFrame);
}

CTradeCombobox::~CTradeCombobox() = default;

void CTradeCombobox::SetColors(COLORREF crBack, COLORREF crText, COLORREF crFrame, COLORREF crOther)
{
    m_crBack = crBack;
    m_crText = crText;
    m_crFrame = crFrame;
    m_crOther = crOther;
    // A brush object holds one GDI handle, so the old brush has to go before a new one is created.
    m_brBack.DeleteObject();
    m_brBack.CreateSolidBrush(crBack);
    m_brFrame.DeleteObject();
    m_brFrame.CreateSolidBrush(crFrame);
    // Before the window exists the colours are just stored; the first paint uses them.
    if (GetSafeHwnd()) Invalidate(FALSE);
}

bool CTradeCombobox::IsCharAllowed(char16_t ch) const
{
    const unsigned c = static_cast<unsigned char>(ch);
    if (GetStyle() & CBS_UPPERCASE) {
        // Not settled for upper-case boxes (no owner makes one): letters
        // only in alphanumeric mode, no digits or backspace otherwise.
        if (m_bAlphaNumeric) return true;
        return !(IsAsciiDigit(c) || c == VK_BACK);
    }
    // Backspace counts as a character here, so a filter on typed characters must let it through
    // for deleting to work.
    if (m_bAlphaNumeric) return IsAsciiDigit(c) || IsAsciiLetter(c) || c == VK_BACK;
    if (m_bNumeric) {
        if (c == VK_BACK || IsAsciiDigit(c)) return true;
        // With m_bDecimals off the point passes this test, and OnEditChange then refuses it.
        if (c == '.') return !(m_bDecimals && m_nMaxDecimals == 0);
        return false;
    }
    return true;
}

void CTradeCombobox::WriteText(const CString& text)
{
    // Must enclose the write: a change notice that arrives while it is set makes OnEditChange
    // return before its checks.
    m_bUpdating = 1;
    SetWindowText(text);
    SetEditSel(-1, -1);
    m_bUpdating = 0;
    Invalidate(FALSE);
}

void CTradeCombobox::Flicker()
{
    // Disabling hands the keyboard on to the next window; the person is still
    // typing here, so it comes back.
    const bool typing = GetFocus() == this;
    EnableWindow(FALSE);
    EnableWindow(TRUE);
    if (typing) SetFocus();
}

// Nothing is reported, because the text goes back to m_strLastValid. A caller that wants another
// text in the box stores it there first.
void CTradeCombobox::Reject()
{
    WriteText(m_strLastValid);
    Flicker();
}

void CTradeCombobox::ReportChange()
{
    // A message number takes precedence over the handler. The message carries neither text nor
    // control id, so the receiver has to read the box itself.
    if (m_nNotifyMsg != 0) {
        if (GetParent()) ::PostMessage(GetParent()->GetSafeHwnd(), m_nNotifyMsg, 0, 0);
    } else if (m_pHandler) {
        m_pHandler->OnTradeComboboxValueChanged(GetDlgCtrlID());
    }
}

void CTradeCombobox::OnEditChange()
{
    // Without m_bNumeric no check applies and each change is reported as it stands.
    if (!m_bNumeric) {
        ReportChange();
        return;
    }
    if (m_bUpdating) {
        SetFocus();
        return;
    }
    CString t;
    GetWindowText(t);
    // A number box holds digits and a point only, wherever the caret was: a
    // pasted "0x1" or "0-" must not reach the leading-zero rule below, which
    // would strip the zero and keep the rest.
    for (int i = 0; i < t.GetLength(); ++i)
        if (!IsAsciiDigit(t[i]) && t[i] != u'.') {
            Reject();
            return;
        }
    if (StartsWith(t, u"00")) { // also "00."
        Reject();
        return;
    }
    if (StartsWith(t, u"0")) {
        const int dot = t.Find(u'.');
        // After a leading zero a point may stand only at index 1: "0.5" goes on, while "01.5" and
        // "0.1.2" are refused.
        for (int i = 0; i < t.GetLength(); ++i)
            if (t[i] == u'.' && i != 1) {
                Reject();
                return;
            }
        // "05" has no point and two characters, so it becomes "5". "00" was refused above, so the
        // rest cannot begin with another zero.
        if (dot != 1 && t.GetLength() > 1) {
            // A leading zero before more digits goes.
            const CString rest = t.Mid(1);
            if (LeadingNumber(rest) > m_dMax) {
                Reject();
                return;
            }
            // Stored by hand, since the change caused by WriteText returns early and would not
            // record it.
            m_strLastValid = rest;
            WriteText(rest);
            Flicker();
            ReportChange();
            return;
        }
    }
    if (LeadingNumber(t) > m_dMax) {
        WriteText(m_strLastValid);
        return;
    }
    // Empty text skips this block, the minimum included, and counts as valid, so the box can be
    // cleared.
    if (!t.IsEmpty()) {
        // The end of the selection is the caret after typing, so the character before it is the
        // one just entered: in "12.5" with the caret at 3 that is the point.
        const int end = HIWORD(GetEditSel());
        if (end > 0 && end <= t.GetLength() && !IsCharAllowed(t[end - 1])) {
            Reject();
            return;
        }
        const int dot = t.Find(u'.');
        if (dot >= 0) {
            if (!m_bDecimals || t.Find(u'.', dot + 1) >= 0) {
                Reject();
                return;
            }
            if (dot == 0) {
                // A lone "." turns into "0.": the new text is made the last valid one, and Reject
                // then writes it out.
                m_strLastValid = u"0.";
                Reject();
                return;
            }
            // "1.234" has length 5 and its point at 1, which makes 3 decimals, too many when
            // m_nMaxDecimals is 2.
            if (t.GetLength() - dot - 1 > m_nMaxDecimals) {
                Reject();
                return;
            }
        }
        const double v = LeadingNumber(t);
        if (v > m_dMax || v < m_dMin) {
            Reject();
            SetFocus();
            return;
        }
    }
    m_strLastValid = t;
    ReportChange();
}

void CTradeCombobox::OnSelChange()
{
    CString text;
    // At CBN_SELCHANGE the edit part does not hold the new choice yet, so the text comes from the
    // list and is written before the owner hears of it.
    GetLBText(GetCurSel(), text);
    WriteText(text);
    m_strLastValid = text;
    // Here the handler comes before the message, the reverse of ReportChange.
    if (m_pHandler)
        m_pHandler->OnTradeComboboxValueChanged(GetDlgCtrlID());
    else if (GetParent())
        ::PostMessage(GetParent()->GetSafeHwnd(), m_nNotifyMsg, 0, 0);
}

BOOL CTradeCombobox::OnNotifyReflect(UINT code)
{
    switch (code) {
    case CBN_EDITCHANGE: OnEditChange(); return TRUE;
    case CBN_SELCHANGE: OnSelChange(); return TRUE;
    default: return FALSE;
    }
}

LRESULT CTradeCombobox::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // The second press of a quick pair arrives as a double click, so both messages are swallowed
    // to keep the mouse from opening the list.
    if (!m_bClickable && (message == WM_LBUTTONDOWN || message == WM_LBUTTONDBLCLK)) return 1;
    if (m_bSkin && message == WM_ERASEBKGND) return 1;
    if (message == WM_KILLFOCUS) {
        // The base class finishes its own focus work before the handler hears of the loss.
        const LRESULT r = CComboBox::WindowProc(message, wParam, lParam);
        if (m_pHandler) m_pHandler->OnTradeComboboxKillFocus(GetDlgCtrlID());
        return r;
    }
    return CComboBox::WindowProc(message, wParam, lParam);
}

void CTradeCombobox::PaintBox(CDC& dc, const CRect& rc)
{
    if (!m_bSkin) {
        CComboBox::PaintBox(dc, rc);
        return;
    }
    dc.FillRect(&rc, &m_brBack);
    dc.FillSolidRect(rc.left, rc.top, rc.Width(), 1, m_crFrame);
    dc.FillSolidRect(rc.left, rc.bottom - 1, rc.Width(), 1, m_crFrame);
    dc.FillSolidRect(rc.left, rc.top, 1, rc.Height(), m_crFrame);
    dc.FillSolidRect(rc.right - 1, rc.top, 1, rc.Height(), m_crFrame);
    CString text;
    GetWindowText(text);
    CRect area = rc;
    // The 16 px on the right keep the text clear of the arrow, which takes up the strip from 12 to
    // 4 px before the edge.
    area.DeflateRect(3, 1, 16, 1);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(m_crText);
    dc.DrawText(text, &area, DT_SINGLELINE | DT_VCENTER | DT_LEFT);
    // The drop-down arrow: 8 x 4, its right edge 4 px in from the right.
    const int right = rc.right - 4, top = (rc.Height() - 4) / 2;
    // In a box 100 x 24 at the origin, right is 96 and top is 10, so the corners are 88,10 and
    // 96,10 and 92,14.
    POINT tri[3] = {{right - 8, top}, {right, top}, {right - 4, top + 4}};
    CBrush brush(m_crBack);
    CPen pen(PS_SOLID, 1, m_crFrame);
    CBrush* ob = dc.SelectObject(&brush);
    CPen* op = dc.SelectObject(&pen);
    dc.Polygon(tri, 3);
    if (op) dc.SelectObject(op);
    if (ob) dc.SelectObject(ob);
}
