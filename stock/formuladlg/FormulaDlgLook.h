// Shared by the formula dialogs' sources only: the skin's look of their
// hosted controls and the place of a template control.
#pragma once

#include "core/ColorManager.h"
#include "win/Window.h"

class CDialog;
class CFont;
class CPngButtonEx;

#include <QAbstractButton>
#include <QColor>
#include <QWidget>
#include <QPalette>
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

// Check boxes and radio buttons: the label in the skin's text colour; the
// box keeps the toolkit's light face with its tick, which reads as ticked
// or not on both skins' backgrounds.
inline void ApplySkinCheckLook(QAbstractButton* button)
{
    const COLORREF text = CColorManager::GetInstance()->GetColor(89);
    QPalette p = button->palette();
    const QColor c(GetRValue(text), GetGValue(text), GetBValue(text));
    p.setColor(QPalette::Active, QPalette::WindowText, c);
    p.setColor(QPalette::Inactive, QPalette::WindowText, c);
    p.setColor(QPalette::Disabled, QPalette::WindowText, Qt::gray);
    p.setColor(QPalette::Base, Qt::white);
    p.setColor(QPalette::Text, Qt::black);
    button->setPalette(p);
}

// Lists and text boxes hosted by a formula dialog: inside, the dialog's
// ground and text colour of the skin; the scroll bars in the skin's frame
// colour on that ground. The toolkit's white box would stand out of the
// black skin's dark dialog with its texts meant for a light ground. The
// toolkit draws the outlines of the box and of a list's check boxes a shade
// darker than the window colour: that colour is set so they come out in the
// skin's frame colour.
inline void ApplySkinBoxLook(QWidget* box)
{
    CColorManager* cm = CColorManager::GetInstance();
    const auto colour = [](COLORREF c) { return QColor(GetRValue(c), GetGValue(c), GetBValue(c)); };
    const QColor ground = colour(cm->GetColor(48)), text = colour(cm->GetColor(89)), frame = colour(cm->GetColor(53));
    QPalette p = box->palette();
    for (const QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        p.setColor(g, QPalette::Base, ground);
        p.setColor(g, QPalette::AlternateBase, ground);
        p.setColor(g, QPalette::Window, frame.lighter(140));
        p.setColor(g, QPalette::Text, text);
        p.setColor(g, QPalette::WindowText, text);
        p.setColor(g, QPalette::Button, frame);
        p.setColor(g, QPalette::ButtonText, text);
    }
    box->setPalette(p);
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
