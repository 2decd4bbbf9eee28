/*
 * Reads, limits and steps the number of an edit whose text is the one place the value is kept. A
 * change is capped first and reported to the parent afterwards, so that the parent reads a value
 * already brought to the bound.
 */
#include "orders/TradeEdit.h"

#include <QPalette>
#include <QWidget>

#include <cmath>
#include <cstdlib>

CTradeEdit2::CTradeEdit2() { SetRoutedInput(TRUE); }

double CTradeEdit2::GetValue() const
{
    // Reads the leading number, so "12abc" gives 12; an infinity or a NaN counts as 0 like a text
    // without a number.
    const std::string text = GetWindowTextString().ToUtf8();
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    return end == text.c_str() || !std::isfinite(v) ? 0.0 : v;
}

namespace {
CString FormatWithDigits(double value, int digits)
{
    CString format, text;
    // The first pass builds the pattern, "%.2f" for two digits, and the second fills in the value.
    format.Format(u"%%.%df", digits < 0 ? 0 : digits);
    text.Format(format.GetString(), value);
    return text;
}
} // namespace

void CTradeEdit2::SetBounds(double maximum, int digits)
{
    // A maximum that is negative or not finite switches the bound off.
    m_dMax = std::isfinite(maximum) && maximum > 0 ? maximum : 0;
    m_nDigits = digits;
    CapToBounds();
}

void CTradeEdit2::CapToBounds()
{
    // The slack of 1e-9 leaves a text equal to the maximum alone despite binary rounding.
    if (m_dMax > 0 && GetSafeHwnd() && GetValue() > m_dMax + 1e-9) SetWindowText(FormatWithDigits(m_dMax, m_nDigits));
}

void CTradeEdit2::AddValue(double step, int digits)
{
    double v = GetValue() + step;
    // With a maximum of 5, 4.8 plus 0.5 gives 5; 0.3 minus 0.5 gives 0.
    if (m_dMax > 0 && v > m_dMax) v = m_dMax;
    if (v < 0) v = 0;
    SetWindowText(FormatWithDigits(v, digits));
}

void CTradeEdit2::MinusValue(double step, int digits) { AddValue(-step, digits); }

CRect CTradeEdit2::GetArrowRect() const
{
    CRect rc;
    GetWindowRect(&rc);
    CPoint tl(rc.left, rc.top), br(rc.right, rc.bottom);
    if (const CWnd* dialog = GetParent()) {
        dialog->ScreenToClient(&tl);
        dialog->ScreenToClient(&br);
    }
    // A box 14 pixels wide: an edit ending at 100 has it from 102 to 116.
    return CRect(br.x + 2, tl.y, br.x + 16, br.y);
}

int CTradeEdit2::HitArrow(CPoint point) const
{
    if (!GetSafeHwnd()) return 0;
    const CRect box = GetArrowRect();
    if (!box.PtInRect(point)) return 0;
    // With a height of 21 the first 10 pixel rows are up and the other 11 down.
    return point.y >= box.top + box.Height() / 2 ? 2 : 1;
}

void CTradeEdit2::ClearForTyping()
{
    // Rounded to four decimals, so 0.00004 counts as no value.
    const double v = std::round(GetValue() * 10000.0) / 10000.0;
    if (std::fabs(v) < 1e-5 && GetWindowTextString() != u"0") SetWindowText(u"");
}

void CTradeEdit2::SetTextColor(COLORREF color)
{
    if (color == m_crText) return;
    m_crText = color;
    QWidget* w = GetWidget();
    if (!w) return;
    // The platform edit has no colour of its own: its palette carries it.
    QPalette palette = w->palette();
    palette.setColor(QPalette::Text, QColor(GetRValue(color), GetGValue(color), GetBValue(color)));
    w->setPalette(palette);
}

void CTradeEdit2::NotifyParent(UINT code)
{
    CWnd* parent = GetParent();
    if (!parent || !parent->GetSafeHwnd()) return;
    ::SendMessageW(parent->GetSafeHwnd(), WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), static_cast<int>(code)),
                   reinterpret_cast<LPARAM>(GetSafeHwnd()));
}

LRESULT CTradeEdit2::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case OCM_COMMAND:
        if (HIWORD(wParam) == EN_CHANGE) {
            CapToBounds();
            NotifyParent(EN_CHANGE);
        }
        return 0;
    case WM_SETFOCUS:
    case WM_KILLFOCUS: {
        // Set before the parent is told, so that HasFocus already answers for the new state.
        m_bFocused = message == WM_SETFOCUS;
        const LRESULT r = CEdit::WindowProc(message, wParam, lParam);
        NotifyParent(message == WM_SETFOCUS ? kEnSetFocus : kEnKillFocus);
        return r;
    }
    case WM_KEYDOWN:
        if ((wParam == VK_UP || wParam == VK_DOWN) && m_onStep && m_onStep(wParam == VK_UP)) return 0;
        break;
    default: break;
    }
    return CEdit::WindowProc(message, wParam, lParam);
}
