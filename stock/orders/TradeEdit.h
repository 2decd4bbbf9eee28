// The numeric edit of the trade dialogs. Its dialog hears of it as of a
// platform edit: a change of its text arrives as WM_COMMAND with EN_CHANGE,
// gaining and losing the focus as EN_SETFOCUS and EN_KILLFOCUS. The Up and
// Down keys step the value through the dialog's stepper instead of moving
// the caret.
#pragma once

#include "win/Dialog.h"

#include <functional>

// The focus notifications of an edit (the high word of WM_COMMAND's wParam).
constexpr UINT kEnSetFocus = 0x0100;
constexpr UINT kEnKillFocus = 0x0200;

class CTradeEdit2 : public CEdit
{
public:
    CTradeEdit2();

    // Called with true for Up, false for Down; returns whether it stepped
    // (otherwise the key goes on to the edit).
    std::function<bool(bool up)> m_onStep;

    // The value of the text (0 when it holds no number).
    double GetValue() const;
    // The largest value the entry holds (0: no bound): a larger typed or
    // stepped value is replaced by it, written with the given decimals.
    void SetBounds(double maximum, int digits);
    // The value plus or minus a step, written with the given decimals.
    void AddValue(double step, int digits);
    void MinusValue(double step, int digits);
    // Empties a text that holds no value (a placeholder, nothing, a zero such
    // as "0.00") so that the user can type; a typed "0" stays.
    void ClearForTyping();
    // The colour of the typed text (a value outside its range shows red).
    void SetTextColor(COLORREF color);
    COLORREF GetTextColor() const { return m_crText; }
    // Whether the keyboard focus is in the edit (as its focus messages said).
    bool HasFocus() const { return m_bFocused; }
    // The box right of the edit where its dialog paints the up and down
    // arrows, in the dialog's client coordinates.
    CRect GetArrowRect() const;
    // Which arrow a point of the dialog's client area is on: 1 up (the upper
    // half), 2 down, 0 neither or no window.
    int HitArrow(CPoint point) const;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

private:
    void NotifyParent(UINT code);
    void CapToBounds();
    bool m_bFocused = false;
    COLORREF m_crText = 0;
    double m_dMax = 0;
    int m_nDigits = 2;
};
