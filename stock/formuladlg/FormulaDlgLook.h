// Shared by the formula dialogs' sources only: the skin's look of their
// hosted controls and the place of a template control.
#pragma once

#include "core/ColorManager.h"
#include "win/Window.h"

class CDialog;
class CFont;
class CPngButtonEx;

#include <QString>

namespace formuladlg {

// Texts on the dialog's own background in the skin's dialog text colour.
inline QString SkinTextStyle()
{
    const COLORREF text = CColorManager::GetInstance()->GetColor(89);
    return QStringLiteral("color: rgb(%1,%2,%3); background: transparent;")
        .arg(GetRValue(text))
        .arg(GetGValue(text))
        .arg(GetBValue(text));
}

// Check boxes and radio buttons in the skin's text colour, with an
// indicator that shows on both skins' backgrounds.
inline QString SkinCheckStyle(bool radio = false)
{
    const COLORREF text = CColorManager::GetInstance()->GetColor(89);
    const QString c = QStringLiteral("rgb(%1,%2,%3)").arg(GetRValue(text)).arg(GetGValue(text)).arg(GetBValue(text));
    const QString round = radio ? QStringLiteral("border-radius: 6px;") : QString();
    return QStringLiteral("QAbstractButton { color: %1; background: transparent; }"
                          "QAbstractButton::indicator { width: 11px; height: 11px; border: 1px solid %1; %2 }"
                          "QAbstractButton::indicator:checked { background: %1; }"
                          "QAbstractButton:disabled { color: gray; }")
        .arg(c, round);
}

// A child's rectangle in the dialog's client coordinates (empty when absent).
inline CRect ChildRect(const CWnd& dlg, UINT id)
{
    CWnd* w = dlg.GetDlgItem(static_cast<int>(id));
    if (!w) return CRect();
    CRect r;
    w->GetWindowRect(&r);
    CPoint tl(r.left, r.top);
    dlg.ScreenToClient(&tl);
    return CRect(tl.x, tl.y, tl.x + r.Width(), tl.y + r.Height());
}

// A PNG button over a template button (hidden then), in the dialog look of
// the skin, with a language text.
void PlaceDialogButton(CDialog& dlg, CPngButtonEx& button, UINT textId, UINT id, UINT message, UINT templateId,
                       CFont* font);
// Paints a dialog's client area in the skin's dialog background colour.
void FillDialogBackground(CWnd& wnd);

} // namespace formuladlg
